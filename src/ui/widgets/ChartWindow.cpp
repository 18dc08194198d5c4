/*
 * Shows layers over a movable view of the plot plane. Mouse, size and menu handlers change view_
 * and ask for a repaint; OnPaint then lets the layers draw themselves through that view, in the
 * order they were added. The scales compute their value labels separately from drawing them, so
 * that the x scale can avoid those of the y scale. The right button serves both panning and the
 * menu, told apart by dragging_ and dragged_, which the button, motion and capture handlers share.
 */
#include "ui/widgets/ChartWindow.h"

#include "core/Translate.h"
#include "ui/widgets/UiText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <wx/dcbuffer.h>
#include <wx/menu.h>

namespace talvex {

namespace {

constexpr double kZoomStep = 1.5;
constexpr double kWheelZoom = 1.1;
constexpr int kDragThreshold = 3;
constexpr int kTickLength = 4;
constexpr int kMinTickSpacingX = 80, kMinTickSpacingY = 40;

// A step of 0.5 gives one decimal, 0.02 gives two and 20 gives none. The 1e-9 keeps a rounding
// error in the logarithm from adding a decimal at exact powers of ten such as 0.1.
wxString TickLabel(double value, double step)
{
    // As many decimals as the step needs, and no "-0".
    const int decimals = std::clamp(int(std::ceil(-std::log10(step) - 1e-9)), 0, 9);
    // Tick positions carry rounding errors: -1e-17 at a step of 0.5 would otherwise print as -0.0.
    if (std::fabs(value) < step * 1e-6)
        value = 0;
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return wxString::FromUTF8(text);
}

} // namespace

// ---- layers ----------------------------------------------------------------------------------

namespace {

// The row of the x scale's line: y = 0, kept inside the window with room for the values below.
int ScaleXRow(wxDC& dc, const ChartView& view)
{
    const int textHeight = dc.GetTextExtent("0").y;
    // In a window 200 pixels high with text 13 high, the row lies between 0 and 182, which leaves
    // space for the tick and the value beneath it.
    return std::clamp(int(std::lround(view.YToPixel(0))), 0, view.Height() - textHeight - kTickLength - 1);
}

constexpr int kScaleYColumn = 1;

} // namespace

// Text is measured with the font set in the context, so that font has to be the one used for
// drawing, or the overlap test and the centring go wrong.
std::vector<ChartTickLabel> ChartScaleX::Labels(wxDC& dc, const ChartView& view)
{
    const int y = ScaleXRow(dc, view);
    // Worked out afresh from the same view, so the result does not depend on whether a y scale has
    // been drawn, or even added.
    const std::vector<ChartTickLabel> yLabels = ChartScaleY::Labels(dc, view);
    std::vector<ChartTickLabel> labels;
    const ChartBox shown = view.Visible();
    const double step = ChartView::TickStep(view.ScaleX(), kMinTickSpacingX);
    for (double x : ChartView::Ticks(shown.minX, shown.maxX, step)) {
        const int px = int(std::lround(view.XToPixel(x)));
        const wxString text = TickLabel(x, step);
        const wxSize size = dc.GetTextExtent(text);
        const wxRect rect(px - size.x / 2, y + kTickLength, size.x, size.y);
        const bool clear = std::none_of(yLabels.begin(), yLabels.end(),
                                        [&rect](const ChartTickLabel& other) { return other.rect.Intersects(rect); });
        if (clear)
            labels.push_back({text, rect});
    }
    return labels;
}

void ChartScaleX::Draw(wxDC& dc, const ChartView& view) const
{
    const int w = view.Width();
    const int y = ScaleXRow(dc, view);
    dc.SetPen(GetPen());
    dc.DrawLine(0, y, w, y);
    const ChartBox shown = view.Visible();
    const double step = ChartView::TickStep(view.ScaleX(), kMinTickSpacingX);
    // The marks come from the full tick list, so a tick whose value Labels left out still has its
    // mark.
    for (double x : ChartView::Ticks(shown.minX, shown.maxX, step)) {
        const int px = int(std::lround(view.XToPixel(x)));
        dc.DrawLine(px, y - kTickLength, px, y + kTickLength);
    }
    for (const ChartTickLabel& label : Labels(dc, view))
        dc.DrawText(label.text, label.rect.GetPosition());
    // The name ends 2 pixels from the right border and sits above the line, out of the way of the
    // values below it.
    const wxString name = wxString::FromUTF8(Name());
    dc.DrawText(name, w - dc.GetTextExtent(name).x - 2, y - dc.GetTextExtent("0").y - kTickLength);
}

std::vector<ChartTickLabel> ChartScaleY::Labels(wxDC& dc, const ChartView& view)
{
    std::vector<ChartTickLabel> labels;
    const ChartBox shown = view.Visible();
    const double step = ChartView::TickStep(view.ScaleY(), kMinTickSpacingY);
    for (double y : ChartView::Ticks(shown.minY, shown.maxY, step)) {
        const int py = int(std::lround(view.YToPixel(y)));
        const wxString text = TickLabel(y, step);
        const wxSize size = dc.GetTextExtent(text);
        // The values start at column 7, just right of the tick marks, and are centred on their
        // tick's row.
        labels.push_back({text, wxRect(kScaleYColumn + kTickLength + 2, py - size.y / 2, size.x, size.y)});
    }
    return labels;
}

void ChartScaleY::Draw(wxDC& dc, const ChartView& view) const
{
    const int h = view.Height();
    dc.SetPen(GetPen());
    const int x = kScaleYColumn;
    dc.DrawLine(x, 0, x, h);
    const ChartBox shown = view.Visible();
    const double step = ChartView::TickStep(view.ScaleY(), kMinTickSpacingY);
    for (double y : ChartView::Ticks(shown.minY, shown.maxY, step)) {
        const int py = int(std::lround(view.YToPixel(y)));
        dc.DrawLine(x, py, x + kTickLength, py);
    }
    // The widest value decides where the name starts; with no values it starts at column 15.
    int widest = 0;
    for (const ChartTickLabel& label : Labels(dc, view)) {
        widest = std::max(widest, label.rect.width);
        dc.DrawText(label.text, label.rect.GetPosition());
    }
    // Beside the values, clear of the top one.
    dc.DrawText(wxString::FromUTF8(Name()), x + kTickLength + widest + 10, 2);
}

// The layer does not know its window, so new data appears only at the next repaint, and the view
// follows it only after FitView. The lists may differ in length: Box and Draw use the pairs up to
// the shorter one.
void ChartPoints::SetData(std::vector<double> xs, std::vector<double> ys)
{
    xs_ = std::move(xs);
    ys_ = std::move(ys);
}

ChartBox ChartPoints::Box() const
{
    ChartBox box;
    const std::size_t n = std::min(xs_.size(), ys_.size());
    // A point goes in as a box without extent; without points the box stays as constructed.
    for (std::size_t i = 0; i < n; ++i)
        box.Add({xs_[i], xs_[i], ys_[i], ys_[i], false});
    return box;
}

void ChartPoints::Draw(wxDC& dc, const ChartView& view) const
{
    const wxPen& pen = GetPen();
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(pen.GetColour()));
    // Pen widths 1, 3 and 4 give radii 1, 2 and 2; a width of 0 still gives a visible dot.
    const int radius = std::max((pen.GetWidth() + 1) / 2, 1);
    const std::size_t n = std::min(xs_.size(), ys_.size());
    for (std::size_t i = 0; i < n; ++i) {
        const double px = view.XToPixel(xs_[i]), py = view.YToPixel(ys_[i]);
        // Such a point is far outside the window, and its coordinates could exceed what an int or
        // the drawing layer can hold.
        if (std::fabs(px) > 1e6 || std::fabs(py) > 1e6)
            continue;
        dc.DrawCircle(int(std::lround(px)), int(std::lround(py)), radius);
    }
    dc.SetBrush(wxNullBrush);
}

// Takes one sample for each pixel column, both borders included. Columns without a finite value
// are left out, and the line joins the samples on either side of them.
void ChartFunction::Draw(wxDC& dc, const ChartView& view) const
{
    std::vector<wxPoint> line;
    line.reserve(std::size_t(view.Width()) + 1);
    for (int px = 0; px <= view.Width(); ++px) {
        // Far values are limited here, not skipped as in ChartPoints, so that the line still runs
        // off the window in the right direction.
        const double py = view.YToPixel(Value(view.PixelToX(px)));
        if (std::isfinite(py))
            line.emplace_back(px, int(std::lround(std::clamp(py, -1e6, 1e6))));
    }
    dc.SetPen(GetPen());
    if (line.size() > 1)
        dc.DrawLines(int(line.size()), line.data());
}

// ---- window ----------------------------------------------------------------------------------

ChartWindow::ChartWindow(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size,
                         const wxString& name)
    : wxWindow(parent, id, pos, size, wxFULL_REPAINT_ON_RESIZE | wxBORDER_SUNKEN, name)
{
    // Needed by the buffered context in OnPaint, which paints the background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &ChartWindow::OnPaint, this);
    Bind(wxEVT_SIZE, &ChartWindow::OnSize, this);
    Bind(wxEVT_RIGHT_DOWN, &ChartWindow::OnRightDown, this);
    Bind(wxEVT_MOTION, &ChartWindow::OnMotion, this);
    Bind(wxEVT_RIGHT_UP, &ChartWindow::OnRightUp, this);
    Bind(wxEVT_MOUSEWHEEL, &ChartWindow::OnWheel, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &ChartWindow::OnCaptureLost, this);
    const wxSize client = GetClientSize();
    view_.SetSize(client.x, client.y);
}

// Call this once the layers have their data, since AddLayer only repaints. The size is taken again
// first because the fit depends on it.
void ChartWindow::FitView()
{
    const wxSize client = GetClientSize();
    view_.SetSize(client.x, client.y);
    ChartBox all;
    for (const auto& layer : layers_)
        all.Add(layer->Box());
    view_.Fit(all);
    Refresh();
}

void ChartWindow::ZoomIn()
{
    view_.ZoomAt(view_.Width() / 2.0, view_.Height() / 2.0, kZoomStep);
    Refresh();
}

void ChartWindow::ZoomOut()
{
    // The reciprocal of the ZoomIn factor, so one step in and one step out restore the scale.
    view_.ZoomAt(view_.Width() / 2.0, view_.Height() / 2.0, 1 / kZoomStep);
    Refresh();
}

void ChartWindow::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    // Set before the layers draw, because the scales measure their labels with this font.
    dc.SetFont(GetFont());
    dc.SetTextForeground(*wxBLACK);
    for (const auto& layer : layers_)
        layer->Draw(dc, view_);
}

void ChartWindow::OnSize(wxSizeEvent& event)
{
    // The plot point at the top left corner and the scale stay.
    const wxSize client = GetClientSize();
    view_.SetSize(client.x, client.y);
    Refresh();
    event.Skip();
}

void ChartWindow::OnRightDown(wxMouseEvent& event)
{
    // A press counts as a click until OnMotion sees enough movement.
    dragFrom_ = event.GetPosition();
    dragging_ = true;
    dragged_ = false;
    // A window not on screen cannot hold the pointer.
    if (!HasCapture() && IsShownOnScreen())
        CaptureMouse();
}

void ChartWindow::OnMotion(wxMouseEvent& event)
{
    if (!dragging_ || !event.RightIsDown())
        return;
    // Offsets of 1 and 1 add up to 2 and are ignored; 2 and 1 reach the threshold. Until then
    // dragFrom_ stays put, so slow movement adds up and the first pan covers the whole distance.
    const wxPoint delta = event.GetPosition() - dragFrom_;
    if (!dragged_ && std::abs(delta.x) + std::abs(delta.y) < kDragThreshold)
        return;
    dragged_ = true;
    view_.Pan(delta.x, delta.y);
    // The next event must pan only by what has been added since this one.
    dragFrom_ = event.GetPosition();
    Refresh();
}

void ChartWindow::OnRightUp(wxMouseEvent& event)
{
    if (HasCapture())
        ReleaseMouse();
    // Read before dragging_ is cleared. The pointer is released above because the popup menu needs
    // the mouse for itself.
    const bool menu = dragging_ && !dragged_;
    dragging_ = false;
    if (menu)
        ShowMenu(event.GetPosition());
}

// The toolkit expects a window that captures the mouse to handle this event. The capture is
// already gone, so only the drag is ended, and a later release opens no menu.
void ChartWindow::OnCaptureLost(wxMouseCaptureLostEvent&)
{
    dragging_ = false;
}

void ChartWindow::OnWheel(wxMouseEvent& event)
{
    // Plain wheel turns are passed on, so a scrolling parent can still use them.
    if (!event.ControlDown() || event.GetWheelRotation() == 0) {
        event.Skip();
        return;
    }
    const double factor = event.GetWheelRotation() > 0 ? kWheelZoom : 1 / kWheelZoom;
    view_.ZoomAt(event.GetPosition().x, event.GetPosition().y, factor);
    Refresh();
}

void ChartWindow::ShowMenu(const wxPoint& at)
{
    wxMenu menu;
    const int fit = wxWindow::NewControlId(), zoomIn = wxWindow::NewControlId(),
              zoomOut = wxWindow::NewControlId();
    menu.Append(fit, UiText("Fit"));
    menu.Append(zoomIn, UiText("Zoom in"));
    menu.Append(zoomOut, UiText("Zoom out"));
    // Blocks until the menu closes; if it is dismissed, the result matches none of the three ids
    // and the view stays as it is.
    const int chosen = GetPopupMenuSelectionFromUser(menu, at);
    if (chosen == fit)
        FitView();
    else if (chosen == zoomIn)
        ZoomIn();
    else if (chosen == zoomOut)
        ZoomOut();
    // The ids were reserved for this one menu and are handed back, or each opening would use up
    // three more.
    for (int id : {fit, zoomIn, zoomOut})
        wxWindow::UnreserveControlId(id);
}

} // namespace talvex

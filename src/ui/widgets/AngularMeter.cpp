/*
 * Paints a round gauge from stored settings. The setters record their value and ask for a repaint
 * through Changed, and OnPaint passes a buffered context to Draw, which reads that state without
 * altering it. Draw works from back to front, so the needle ends up over the sectors, rim, ticks
 * and number. Angles stay in gauge terms until the last moment, when ArcAngle converts them for
 * toolkit arcs and Along turns them into pixels.
 */
#include "ui/widgets/AngularMeter.h"

#include <wx/dc.h>
#include <wx/dcbuffer.h>

#include <algorithm>
#include <cmath>

namespace talvex {

namespace {

constexpr double kFullTurn = 360;

// The toolkit's arc angles run anticlockwise from 3 o'clock.
double ArcAngle(double gaugeAngle)
{
    // 12 o'clock is 90 in both systems, while the default ends swap: -45 becomes 225 and 225
    // becomes -45.
    return 180 - gaugeAngle;
}

wxPoint Along(const wxPoint& centre, double angle, double radius)
{
    double dx = 0, dy = 0;
    GaugeDirection(angle, dx, dy);
    return wxPoint(centre.x + static_cast<int>(std::lround(dx * radius)),
                   centre.y + static_cast<int>(std::lround(dy * radius)));
}

} // namespace

kwxAngularMeter::kwxAngularMeter(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE)
{
    // The buffered paint context in OnPaint requires this style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetInitialSize(size);
    Bind(wxEVT_PAINT, &kwxAngularMeter::OnPaint, this);
}

void kwxAngularMeter::Changed()
{
    // No background erase is needed because Draw clears the whole area itself.
    Refresh(false);
}

void kwxAngularMeter::SetRange(int minValue, int maxValue)
{
    scale_.minValue = minValue;
    scale_.maxValue = maxValue;
    Changed();
}

void kwxAngularMeter::SetAngle(int startAngle, int endAngle)
{
    scale_.startAngle = startAngle;
    scale_.endAngle = endAngle;
    Changed();
}

void kwxAngularMeter::SetNumTick(int ticks)
{
    // Zero still leaves the two end ticks. A negative count could bring the step count that Draw
    // divides by down to zero.
    ticks_ = std::max(0, ticks);
    Changed();
}

void kwxAngularMeter::SetNumSectors(int sectors)
{
    // At least one sector remains. Colours already set survive, except those cut off when the
    // count shrinks.
    sectors_.resize(static_cast<std::size_t>(std::max(1, sectors)), *wxWHITE);
    Changed();
}

void kwxAngularMeter::SetSectorColor(int sector, const wxColour& colour)
{
    // A colour for a sector that does not exist yet is dropped, so SetNumSectors has to come
    // first.
    if (sector < 0 || sector >= static_cast<int>(sectors_.size()))
        return;
    sectors_[static_cast<std::size_t>(sector)] = colour;
    Changed();
}

void kwxAngularMeter::SetNeedleColor(const wxColour& colour)
{
    needle_ = colour;
    Changed();
}

void kwxAngularMeter::DrawCurrent(bool show)
{
    showValue_ = show;
    Changed();
}

void kwxAngularMeter::SetValue(int value)
{
    if (value == value_)
        return;
    value_ = value;
    Changed();
}

void kwxAngularMeter::Draw(wxDC& dc, const wxSize& size) const
{
    dc.SetBackground(wxBrush(GetParent() ? GetParent()->GetBackgroundColour() : GetBackgroundColour()));
    dc.Clear();
    const int radius = std::max(4, std::min(size.x, size.y) / 2 - 2);
    const wxPoint centre(size.x / 2, size.y / 2);
    const double start = scale_.startAngle, end = scale_.endAngle;
    const double span = end - start;
    const bool fullCircle = std::fabs(span) >= kFullTurn;
    const wxColour rim(90, 90, 90);

    // The sectors, each an equal share of the arc.
    const int count = static_cast<int>(sectors_.size());
    dc.SetPen(*wxTRANSPARENT_PEN);
    for (int k = 0; k < count; ++k) {
        dc.SetBrush(wxBrush(sectors_[static_cast<std::size_t>(k)]));
        // The two ends of this sector point the same way, so it is drawn as a circle instead of an
        // arc.
        if (fullCircle && count == 1) {
            dc.DrawCircle(centre, radius);
            continue;
        }
        // Gauge angles grow clockwise and arc angles anticlockwise, so the ends trade places. With
        // three sectors on the default arc, the first runs from -45 to 45, giving a0 = 225 and a1
        // = 135, and is drawn from 135 to 225.
        const double a0 = ArcAngle(start + span * k / count), a1 = ArcAngle(start + span * (k + 1) / count);
        dc.DrawEllipticArc(centre.x - radius, centre.y - radius, 2 * radius, 2 * radius, std::min(a0, a1),
                           std::max(a0, a1));
    }
    dc.SetPen(wxPen(rim, 1));
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    dc.DrawCircle(centre, radius);

    // Ticks with their values; on a full circle the end tick is the start tick.
    wxFont font = GetFont();
    font.SetPointSize(std::max(5, radius / 6));
    dc.SetFont(font);
    dc.SetTextForeground(rim);
    // Three ticks between the ends make four steps: a range of 0 to 100 on the default arc gets 0,
    // 25, 50, 75 and 100 at -45, 22.5, 90, 157.5 and 225 degrees.
    const int steps = ticks_ + 1;
    for (int k = 0; k <= steps; ++k) {
        if (fullCircle && k == steps)
            break;
        const double angle = start + span * k / steps;
        dc.DrawLine(Along(centre, angle, radius * 0.88), Along(centre, angle, radius));
        const double value = scale_.minValue + (scale_.maxValue - scale_.minValue) * k / steps;
        const wxString text = wxString::Format("%ld", std::lround(value));
        const wxSize extent = dc.GetTextExtent(text);
        const wxPoint at = Along(centre, angle, radius * 0.52);
        dc.DrawText(text, at.x - extent.x / 2, at.y - extent.y / 2);
    }

    if (showValue_) {
        wxFont bold = font;
        bold.SetWeight(wxFONTWEIGHT_BOLD);
        dc.SetFont(bold);
        dc.SetTextForeground(*wxBLACK);
        const wxString text = wxString::Format("%d", value_);
        const wxSize extent = dc.GetTextExtent(text);
        dc.DrawText(text, centre.x - extent.x / 2, centre.y + radius / 4);
    }

    // The needle over everything, with a cap on the centre.
    dc.SetPen(wxPen(needle_, std::max(2, radius / 20)));
    dc.DrawLine(centre, Along(centre, scale_.AngleOf(value_), radius * 0.8));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(needle_));
    dc.DrawCircle(centre, std::max(2, radius / 12));
}

void kwxAngularMeter::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Draw(dc, GetClientSize());
}

} // namespace talvex

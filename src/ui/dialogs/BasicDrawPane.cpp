/*
 * Paints the owner's current drawing and turns mouse drags with either button into changes of its
 * view. The mouse handlers pass positions to mouse_ together with the view held by the owner, and
 * its answer decides whether to repaint. Each paint builds the display list anew from the
 * processor, the view and the client size, then draws it stroke by stroke.
 */
#include "ui/dialogs/BasicDrawPane.h"

#include "importers/PostProcessor.h"

#include <wx/dcclient.h>
#include <wx/graphics.h>

namespace talvex {

BasicDrawPane::BasicDrawPane(wxWindow* parent, DrawPaneOwner& owner)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER), owner_(owner)
{
    Bind(wxEVT_MOTION, &BasicDrawPane::OnMouseMove, this);
    Bind(wxEVT_LEFT_DOWN, &BasicDrawPane::OnMouseDown, this);
    Bind(wxEVT_RIGHT_DOWN, &BasicDrawPane::OnMouseDown, this);
    Bind(wxEVT_LEFT_UP, &BasicDrawPane::OnMouseUp, this);
    Bind(wxEVT_RIGHT_UP, &BasicDrawPane::OnMouseUp, this);
    Bind(wxEVT_PAINT, &BasicDrawPane::OnPaint, this);
}

void BasicDrawPane::PaintNow()
{
    // No background erase is needed because OnPaint clears the whole area; Update then paints at
    // once instead of waiting for the event loop.
    Refresh(false);
    Update();
}

void BasicDrawPane::OnMouseDown(wxMouseEvent& event)
{
    mouse_.Down(event.GetButton() == wxMOUSE_BTN_RIGHT ? DragButton::Right : DragButton::Left, event.GetX(),
                event.GetY());
}

void BasicDrawPane::OnMouseUp(wxMouseEvent&)
{
    if (mouse_.Up(owner_.DrawView()))
        PaintNow();
}

void BasicDrawPane::OnMouseMove(wxMouseEvent& event)
{
    // Only marks the pane as outdated, so several quick movements can share one paint.
    if (mouse_.Motion(owner_.DrawView(), event.GetX(), event.GetY()))
        Refresh(false);
    event.Skip();
}

void BasicDrawPane::OnPaint(wxPaintEvent&)
{
    // Has to be created even when there is nothing to draw, since a paint handler must make a
    // paint context.
    wxPaintDC dc(this);
    ++paints_;
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    const PostProcessor* pp = owner_.DrawnProcessor();
    if (!pp) {
        list_.Clear();
        return;
    }
    const wxSize size = GetClientSize();
    BuildDisplayList(*pp, owner_.DrawView(), size.x, size.y, list_);
    // One-pixel lines as the drawing's own, without smoothing, which also draws fastest.
    if (wxGraphicsContext* gc = dc.GetGraphicsContext())
        gc->SetAntialiasMode(wxANTIALIAS_NONE);
    dc.SetBrush(*wxTRANSPARENT_BRUSH);
    // Remembers the last colour so that a run of strokes in one colour shares a single pen.
    int pen = -1;
    for (const DrawStroke& stroke : list_.strokes) {
        if (static_cast<int>(stroke.colour) != pen) {
            pen = static_cast<int>(stroke.colour);
            const DrawRgb rgb = ColourRgb(stroke.colour);
            dc.SetPen(wxPen(wxColour(rgb.r, rgb.g, rgb.b), 1, wxPENSTYLE_SOLID));
        }
        const PanelPoint* points = list_.points.data() + stroke.first;
        // A polyline needs two points, so a lone point is drawn as a pixel.
        if (stroke.count == 1) {
            dc.DrawPoint(points->x, points->y);
            continue;
        }
        // The buffer is a member, so its memory is reused across strokes and paints.
        buffer_.resize(stroke.count);
        for (std::uint32_t i = 0; i < stroke.count; ++i)
            buffer_[i] = wxPoint(points[i].x, points[i].y);
        dc.DrawLines(static_cast<int>(stroke.count), buffer_.data());
    }
}

} // namespace talvex

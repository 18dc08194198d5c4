/*
 * Turns mouse drags into changes of the owner's view state and paints the owner's drawing from
 * that state. A press reaches only `mouse_`; motion and release also hand it the owner's view, and
 * a true result asks for a repaint. OnPaint builds `list_` from the current processor and view and
 * renders it into `pixels_`.
 */
#include "ui/dialogs/import/BasicDrawPane.h"

#include "importers/post/PostProcessor.h"

#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/image.h>

namespace talvex {

BasicDrawPane::BasicDrawPane(wxWindow* parent, DrawPaneOwner& owner)
    : wxPanel(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL | wxNO_BORDER),
      owner_(owner)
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
    if (mouse_.Motion(owner_.DrawView(), event.GetX(), event.GetY()))
        Refresh(false);
    event.Skip();
}

void BasicDrawPane::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    ++paints_;
    const wxSize size = GetClientSize();
    const PostProcessor* pp = owner_.DrawnProcessor();
    // Cleared first, so that a null processor paints plain background instead of the previous
    // drawing.
    list_.Clear();
    if (pp)
        BuildDisplayList(*pp, owner_.DrawView(), size.x, size.y, list_);
    if (size.x <= 0 || size.y <= 0)
        return;
    const wxColour back = GetBackgroundColour();
    // Fills three bytes a pixel, which wxImage then reads in place: a 200 x 100 panel needs 60000.
    RenderDisplayList(list_, size.x, size.y, {back.Red(), back.Green(), back.Blue()}, pixels_);
    // The picture borrows the pixels for the moment it is shown.
    const wxImage picture(size.x, size.y, pixels_.data(), true);
    dc.DrawBitmap(wxBitmap(picture), 0, 0);
}

} // namespace talvex

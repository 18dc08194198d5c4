/*
 * Shows the dialog's picture and passes mouse positions to `modes_`, which decides what they mean.
 * SetImage and SetScale have to describe the same picture, because a release is evaluated with the
 * stored zoom and size; neither of them redraws. Results reach the dialog through `ended_`.
 */
#include "ui/dialogs/import/BitmapWindows.h"

#include <wx/dcclient.h>

namespace talvex {

BitmapWindows::BitmapWindows(wxWindow* parent)
    : wxScrolledWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHSCROLL | wxVSCROLL)
{
    SetBackgroundColour(wxColour(0, 80, 60));
    ClearBackground();
    Bind(wxEVT_MOTION, &BitmapWindows::OnMouseMove, this);
    Bind(wxEVT_LEFT_DOWN, &BitmapWindows::OnLeftDown, this);
    Bind(wxEVT_LEFT_UP, &BitmapWindows::OnLeftUp, this);
    Bind(wxEVT_RIGHT_UP, &BitmapWindows::OnRightUp, this);
    Bind(wxEVT_PAINT, &BitmapWindows::OnPaint, this);
}

void BitmapWindows::SetImage(const wxImage& image)
{
    image_ = image.Copy();
    bitmap_ = image_.IsOk() ? wxBitmap(image_) : wxBitmap();
}

void BitmapWindows::SetScale(double zoom, int width, int height)
{
    zoom_ = zoom;
    width_ = width;
    height_ = height;
}

void BitmapWindows::OnMouseMove(wxMouseEvent& event)
{
    event.Skip();
    if (modes_.Move({event.GetX(), event.GetY()}))
        Refresh(true);
}

void BitmapWindows::OnLeftDown(wxMouseEvent& event)
{
    event.Skip();
    modes_.LeftDown({event.GetX(), event.GetY()});
}

void BitmapWindows::OnLeftUp(wxMouseEvent& event)
{
    event.Skip();
    const PreviewModes::Done done = modes_.LeftUp({event.GetX(), event.GetY()}, zoom_, width_, height_);
    Refresh(false);
    // A release that completes nothing is not reported, whereas a right click on an armed mode
    // reports kNothing.
    if (done != PreviewModes::Done::kNothing && ended_)
        ended_(done);
}

void BitmapWindows::OnRightUp(wxMouseEvent& event)
{
    event.Skip();
    Refresh(false);
    if (!modes_.Armed())
        return;
    // Disarmed before the callback, so the owner already finds the mode off when it is told.
    modes_.Disarm();
    if (ended_)
        ended_(PreviewModes::Done::kNothing);
}

void BitmapWindows::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    if (bitmap_.IsOk())
        dc.DrawBitmap(bitmap_, 0, 0, true);
    // The four lines join two opposite corners, in whichever direction the drag went.
    if (modes_.Dragging()) {
        const ViewPoint a = modes_.Corner1();
        const ViewPoint b = modes_.Corner2();
        dc.DrawLine(a.x, a.y, b.x, a.y);
        dc.DrawLine(a.x, a.y, a.x, b.y);
        dc.DrawLine(a.x, b.y, b.x, b.y);
        dc.DrawLine(b.x, a.y, b.x, b.y);
    }
}

} // namespace talvex

/*
 * Keeps one bitmap and a mode, and redraws the whole panel through Paint whenever either is set;
 * the paint event uses the same drawing code as a caller with its own context.
 */
#include "ui/widgets/ImagePanel.h"

#include <wx/dcclient.h>

namespace talvex {

wxIMPLEMENT_ABSTRACT_CLASS(wxImagePanel, wxPanel);

wxImagePanel::wxImagePanel(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size, long style,
                           const wxString& name)
    : wxPanel(parent, id, pos, size, style, name)
{
    Bind(wxEVT_PAINT, &wxImagePanel::OnPaint, this);
}

void wxImagePanel::SetBitmap(const wxBitmap& bitmap)
{
    bitmap_ = bitmap;
    Refresh(true);
}

void wxImagePanel::SetMode(std::uint8_t mode)
{
    mode_ = mode;
    Refresh(true);
}

void wxImagePanel::Paint(wxDC& dc, const wxSize& panelSize) const
{
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    if (!bitmap_.IsOk())
        return;
    const int width = bitmap_.GetWidth();
    const int height = bitmap_.GetHeight();
    // The two axes scale separately: a 640x480 bitmap in a 320x960 panel gets the factors 0.5 and
    // 2.0. The size tests keep a zero side out of the division.
    if (mode_ != 0 && width > 0 && height > 0)
        dc.SetUserScale(static_cast<double>(panelSize.x) / width, static_cast<double>(panelSize.y) / height);
    dc.DrawBitmap(bitmap_, 0, 0, false);
    // Back to 1:1, since the context belongs to the caller.
    dc.SetUserScale(1.0, 1.0);
}

void wxImagePanel::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    Paint(dc, GetSize());
}

} // namespace talvex

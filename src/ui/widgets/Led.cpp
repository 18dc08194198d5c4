/*
 * Paints a round lamp whose colour is worked out at each paint from the enabled flag and the on
 * flag, so a change of either needs no more than a repaint. Switch and Enable ask for that
 * repaint, and OnPaint hands a buffered context to Draw.
 */
#include "ui/widgets/Led.h"

#include <wx/dc.h>
#include <wx/dcbuffer.h>

#include <algorithm>

namespace talvex {

wxLed::wxLed(wxWindow* parent, wxWindowID id, const wxColour& disabledColour, const wxColour& onColour,
             const wxColour& offColour, const wxPoint& pos, const wxSize& size)
    : wxControl(parent, id, pos, size, wxBORDER_NONE), disabled_(disabledColour), onColour_(onColour),
      offColour_(offColour)
{
    // wxAutoBufferedPaintDC requires this style.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    SetInitialSize(size);
    Bind(wxEVT_PAINT, &wxLed::OnPaint, this);
}

void wxLed::Switch(bool on)
{
    // Only the lamp's own enabled flag counts here and in ShownColour, not that of a disabled
    // parent.
    if (!IsThisEnabled() || on == on_)
        return;
    on_ = on;
    Refresh(false);
}

wxColour wxLed::ShownColour() const
{
    if (!IsThisEnabled())
        return disabled_;
    return on_ ? onColour_ : offColour_;
}

bool wxLed::Enable(bool enable)
{
    // The base class answers false when the state did not change, so there is nothing to repaint.
    if (!wxControl::Enable(enable))
        return false;
    Refresh(false);
    return true;
}

void wxLed::Draw(wxDC& dc, const wxSize& size) const
{
    dc.SetBackground(wxBrush(GetParent() ? GetParent()->GetBackgroundColour() : GetBackgroundColour()));
    dc.Clear();
    // A 16x16 lamp gets diameter 14, so radius 7 around (8, 8), and a highlight of radius 2 at (5,
    // 5).
    const int diameter = std::max(4, std::min(size.x, size.y) - 2);
    const wxPoint centre(size.x / 2, size.y / 2);
    const wxColour fill = ShownColour();
    const wxColour rim = fill.ChangeLightness(60);
    dc.SetPen(wxPen(rim, 1));
    dc.SetBrush(wxBrush(fill));
    dc.DrawCircle(centre, diameter / 2);
    // The highlight stays clear of the centre, which shows the plain colour.
    const int spot = std::max(1, diameter / 6);
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.SetBrush(wxBrush(fill.ChangeLightness(160)));
    dc.DrawCircle(wxPoint(centre.x - diameter / 4, centre.y - diameter / 4), spot);
}

void wxLed::OnPaint(wxPaintEvent&)
{
    wxAutoBufferedPaintDC dc(this);
    Draw(dc, GetClientSize());
}

} // namespace talvex

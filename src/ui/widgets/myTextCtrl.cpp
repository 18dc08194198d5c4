#include "ui/widgets/myTextCtrl.h"

namespace talvex {

myTextCtrl::myTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value, const wxPoint& pos,
                       const wxSize& size, long style, const wxValidator& validator, const wxString& name)
    : wxTextCtrl(parent, id, value, pos, size, style, validator, name)
{
    Bind(wxEVT_RIGHT_DOWN, &myTextCtrl::OnRightDown, this, GetId());
}

void myTextCtrl::OnRightDown(wxMouseEvent&)
{
    // Consumed: not skipped, so the native control never sees the press.
}

} // namespace talvex

#pragma once
// The numeric entry field of every dialog: a text control that swallows right mouse button
// presses, so no context menu can paste around its validator.
#include <wx/textctrl.h>

namespace talvex {

class myTextCtrl : public wxTextCtrl {
public:
    myTextCtrl(wxWindow* parent, wxWindowID id, const wxString& value = wxEmptyString,
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize, long style = 0,
               const wxValidator& validator = wxDefaultValidator, const wxString& name = wxTextCtrlNameStr);

private:
    void OnRightDown(wxMouseEvent& event);
};

} // namespace talvex

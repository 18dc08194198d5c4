#pragma once
// A new name for an account: the old one shown, the new one editable, OK and Cancel. The
// caller decides whether the name can be used.
#include <wx/dialog.h>

#include <string>

class wxPanel;

namespace talvex {

class myTextCtrl;

class ChgUsrnameDialog : public wxDialog {
public:
    ChgUsrnameDialog(wxWindow* parent, const std::string& current, wxWindowID id = wxID_ANY,
                     const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);

    std::string GetNewName() const;

    myTextCtrl* TextCtrl1 = nullptr; // old
    myTextCtrl* TextCtrl2 = nullptr; // new
    wxPanel* Panel1 = nullptr;
};

} // namespace talvex

#pragma once
// A new password typed twice, after the old one was proven when the request asks for it.
// Enter or Tab in the old field checks it, Enter in the new one goes on to the repeat field, and
// Enter in the repeat field or OK ends it once both agree; Cancel and the close box cancel.
// It never sees a stored password: the old one goes to the request's check function.
#include "core/users/UserManagement.h"

#include <wx/dialog.h>

class wxPanel;
class wxStaticText;

namespace talvex {

class myTextCtrl;

class ChgPwdDialog : public wxDialog {
public:
    ChgPwdDialog(wxWindow* parent, PasswordRequest request, wxWindowID id = wxID_ANY,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~ChgPwdDialog() override;

    // The new password after OK; the fields are emptied.
    std::string TakePassword();

    myTextCtrl* TextCtrl1 = nullptr; // old
    myTextCtrl* TextCtrl2 = nullptr; // new
    myTextCtrl* TextCtrl3 = nullptr; // repeat
    wxStaticText* StaticText1 = nullptr;
    wxPanel* Panel1 = nullptr;

private:
    void OnCheckOldPassword(wxCommandEvent& event);
    void OnNewEntered(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
    // OK before the old password was checked checks it.
    void OnOkButton(wxCommandEvent& event);
    void OnOldFieldKey(wxKeyEvent& event);
    void EnableNewFields(bool enable);

    PasswordRequest request_;
};

} // namespace talvex

#pragma once
// The login: a drop-down of the offered accounts and a masked password field. Enter in the
// field or "Login" ends it with OK; the close box cancels. It checks nothing itself.
#include "core/users/UserManagement.h"

#include <wx/dialog.h>

#include <functional>

class wxButton;
class wxChoice;
class wxPanel;

namespace talvex {

class myTextCtrl;

class LoginDialog : public wxDialog {
public:
    LoginDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition);
    ~LoginDialog() override;

    // Appends an entry carrying `index`; gives its position in the choice.
    int AddUser(const std::string& name, int index);
    // The index of the chosen entry (-1 for none) and the password as typed.
    void GetSelection(int& index, std::string& password) const;

    wxChoice* Choice1 = nullptr;
    myTextCtrl* TextCtrl2 = nullptr;
    wxButton* Button1 = nullptr;
    wxPanel* Panel1 = nullptr;

private:
    void OnUserChosen(wxCommandEvent& event);
    void OnOk(wxCommandEvent& event);
};

// The login port of the application: a LoginDialog over the window that `parent` gives,
// placed from the window slot "userLogin".
class LoginDialogPort : public LoginPort {
public:
    explicit LoginDialogPort(std::function<wxWindow*()> parent) : parent_(std::move(parent)) {}
    std::optional<LoginAnswer> AskLogin(const std::vector<LoginOffer>& offers, int preselected) override;

private:
    std::function<wxWindow*()> parent_;
};

} // namespace talvex

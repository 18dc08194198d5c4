#pragma once
// "User Management": the accounts, the rights of the selected one as a check-box tree, and
// the four account operations. It holds only controls; every handler calls UserManagement,
// which drives it through UserDialogView. Stores its window slot when it goes.
#include "core/users/UserManagement.h"

#include <wx/dialog.h>
#include <wx/treebase.h>

#include <map>

class wxButton;
class wxListBox;
class wxPanel;

namespace talvex {

class CheckTreeCtrl;

class UserDialog : public wxDialog, public UserDialogView {
public:
    UserDialog(wxWindow* parent, UserManagement& users, wxWindowID id = wxID_ANY,
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~UserDialog() override;

    // UserDialogView
    bool RunModal() override;
    void ShowUsers(const std::vector<std::string>& names) override;
    void SelectLine(int position) override;
    void BuildTree(std::vector<RightNode>& nodes) override;
    void ClearTree() override;
    void ShowCheckState(TreeItemId item, bool checked, bool partlyChecked) override;
    void EnableButtons(const UserDialogButtons& buttons) override;

    wxTreeItemId ItemOf(TreeItemId item) const;

    wxPanel* Panel1 = nullptr;
    wxListBox* ListBox2 = nullptr;
    wxButton* Button4 = nullptr; // "Change PwD"
    wxButton* Button1 = nullptr; // "Rename"
    wxButton* Button2 = nullptr; // "Copy User"
    wxButton* Button3 = nullptr; // "Delete User"
    CheckTreeCtrl* Tree = nullptr;

private:
    void OnUserSelected(wxCommandEvent& event);
    void OnChangePassword(wxCommandEvent& event);
    void OnRename(wxCommandEvent& event);
    void OnCopyUser(wxCommandEvent& event);
    void OnDeleteUser(wxCommandEvent& event);
    void OnRightChecked(wxTreeEvent& event);

    UserManagement& users_;
    std::map<TreeItemId, wxTreeItemId> items_;
};

// The dialogs of the account operations over the window that `parent` gives, each placed
// from its window slot and stored there after.
class AccountDialogs : public AccountDialogPort {
public:
    AccountDialogs(UserManagement& users, std::function<wxWindow*()> parent)
        : users_(users), parent_(std::move(parent))
    {
    }
    std::optional<std::string> AskUserName(const std::string& current) override;
    std::optional<std::string> AskPassword(const PasswordRequest& request) override;
    std::unique_ptr<UserDialogView> MakeUserDialog() override;

private:
    wxWindow* Parent() const { return parent_ ? parent_() : nullptr; }
    UserManagement& users_;
    std::function<wxWindow*()> parent_;
};

} // namespace talvex

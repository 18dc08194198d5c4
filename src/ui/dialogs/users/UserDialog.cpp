/*
 * Shows the accounts and their rights, and passes what the operator does on to UserManagement.
 * UserDialog is the view: its handlers forward the selected line or the toggled right, while
 * ShowUsers, BuildTree, ShowCheckState and EnableButtons are called from outside to change what is
 * seen. Tree items cross this border as plain TreeItemId values, which items_ maps back to the
 * toolkit's items. AccountDialogs makes this dialog and runs the two small ones for a name and a
 * password. The place of each window is kept in its own slot of the GUI parameters.
 */
#include "ui/dialogs/users/UserDialog.h"

#include "core/GuiParameters.h"
#include "core/Translate.h"
#include "ui/dialogs/users/ChgPwdDialog.h"
#include "ui/dialogs/users/ChgUsrnameDialog.h"
#include "ui/widgets/CheckTreeCtrl.h"
#include "ui/widgets/UiText.h"

#include <wx/button.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

namespace talvex {

namespace {

// Saves size and place together, even for a window whose size is not restored later.
void StoreSlot(wxWindow& window, int slot)
{
    const wxRect rect = window.GetRect();
    GetGuiParameters().SaveWindowPosAndSize(slot, rect.width, rect.height, rect.x, rect.y, false);
}

// Size and place are applied separately, each only if the loaded slot says so. Without withSize
// the window keeps the size its layout gave it.
void RestoreSlot(wxWindow& window, int slot, bool withSize)
{
    GuiParameters& gui = GetGuiParameters();
    const WindowRestore r = withSize ? gui.LoadWindowPosAndSize(slot, false) : gui.LoadWindowPos(slot, false);
    if (r.resize)
        window.SetSize(r.width, r.height);
    if (r.move)
        window.Move(r.x, r.y);
}

} // namespace

UserDialog::UserDialog(wxWindow* parent, UserManagement& users, wxWindowID id, const wxPoint& pos,
                       const wxSize& size)
    : users_(users)
{
    Create(parent, id, UiText("User Management"), wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    Panel1 = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* top = new wxBoxSizer(wxHORIZONTAL);
    auto* usersBox = new wxStaticBoxSizer(wxVERTICAL, Panel1, UiText("Users:"));
    ListBox2 = new wxListBox(usersBox->GetStaticBox(), wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr,
                             wxLB_SINGLE, wxDefaultValidator, "ID_LISTBOX2");
    ListBox2->SetMinSize(Panel1->ConvertDialogToPixels(wxSize(150, 70)));
    usersBox->Add(ListBox2, 1, wxALL | wxEXPAND, 0);
    top->Add(usersBox, 1, wxALL | wxEXPAND, 0);
    auto* buttons = new wxBoxSizer(wxVERTICAL);
    struct B {
        wxButton** button;
        const char* label;
        const char* name;
    };
    // Each entry pairs a member pointer with its label and window name; the order here is the
    // order on screen. The buttons start disabled and stay so until EnableButtons is called.
    for (const B& b : {B{&Button4, "Change PwD", "ID_BUTTON4"}, B{&Button1, "Rename", "ID_BUTTON1"},
                       B{&Button2, "Copy User", "ID_BUTTON2"}, B{&Button3, "Delete User", "ID_BUTTON3"}}) {
        *b.button = new wxButton(Panel1, wxID_ANY, UiText(b.label), wxDefaultPosition, wxDefaultSize, 0,
                                 wxDefaultValidator, b.name);
        (*b.button)->Disable();
        buttons->Add(*b.button, 0, wxALL | wxEXPAND, 5);
    }
    top->Add(buttons, 0, wxALL | wxALIGN_CENTER_VERTICAL, 0);
    column->Add(top, 0, wxALL | wxEXPAND, 5);
    auto* rightsBox = new wxStaticBoxSizer(wxVERTICAL, Panel1, UiText("Security Rights"));
    // The root is hidden, so the nodes of depth 1 appear as the top level.
    Tree = new CheckTreeCtrl(rightsBox->GetStaticBox(), wxID_ANY, wxDefaultPosition,
                             Panel1->ConvertDialogToPixels(wxSize(150, 150)),
                             wxTR_HAS_BUTTONS | wxTR_HIDE_ROOT | wxTR_LINES_AT_ROOT | wxBORDER_NONE);
    rightsBox->Add(Tree, 1, wxALL | wxEXPAND, 0);
    column->Add(rightsBox, 1, wxALL | wxEXPAND, 5);
    Panel1->SetSizer(column);
    column->Fit(Panel1);
    column->SetSizeHints(Panel1);
    outer->Add(Panel1, 1, wxALL | wxEXPAND, 0);
    auto* row = new wxStdDialogButtonSizer();
    row->AddButton(new wxButton(this, wxID_OK, UiText("Save")));
    row->AddButton(new wxButton(this, wxID_CANCEL, UiText("Cancel")));
    row->Realize();
    outer->Add(row, 0, wxALL | wxALIGN_RIGHT, 5);
    SetSizer(outer);
    outer->Fit(this);
    outer->SetSizeHints(this);
    if (size != wxDefaultSize)
        SetSize(size);
    if (pos != wxDefaultPosition)
        Move(pos);

    ListBox2->Bind(wxEVT_LISTBOX, &UserDialog::OnUserSelected, this);
    Button4->Bind(wxEVT_BUTTON, &UserDialog::OnChangePassword, this);
    Button1->Bind(wxEVT_BUTTON, &UserDialog::OnRename, this);
    Button2->Bind(wxEVT_BUTTON, &UserDialog::OnCopyUser, this);
    Button3->Bind(wxEVT_BUTTON, &UserDialog::OnDeleteUser, this);
    Tree->Bind(EVT_CHECKTREE_TOGGLED, &UserDialog::OnRightChecked, this);
}

// Runs however the dialog was closed, so Save and Cancel both keep the window's size and place.
UserDialog::~UserDialog()
{
    StoreSlot(*this, kUserManagementWindow);
}

bool UserDialog::RunModal()
{
    return ShowModal() == wxID_OK;
}

// Emptying the list also drops the selection; SelectLine has to be called afterwards to set one.
void UserDialog::ShowUsers(const std::vector<std::string>& names)
{
    ListBox2->Clear();
    for (const std::string& name : names)
        ListBox2->Append(wxString::FromUTF8(name));
}

// With three users 0 to 2 are accepted, and other values leave the selection as it is. Setting it
// from code sends no list event, so OnUserSelected does not run.
void UserDialog::SelectLine(int position)
{
    if (position >= 0 && position < static_cast<int>(ListBox2->GetCount()))
        ListBox2->SetSelection(position);
}

// Builds the tree in one pass, so a parent has to stand before its children in the vector. The
// item made for each node is written back into it, which lets the caller name that item later in
// ShowCheckState.
void UserDialog::BuildTree(std::vector<RightNode>& nodes)
{
    ClearTree();
    wxTreeItemId root;
    for (RightNode& node : nodes) {
        wxTreeItemId item;
        if (node.depth == 0) {
            item = root = Tree->AddRoot(wxString::FromUTF8(node.text));
        } else {
            // The last ancestor is the direct parent, given as an index into nodes: a node of
            // depth 2 reads ancestors[1].
            const int parent = node.ancestors[node.depth - 1];
            // A node without a parent item is left out, and so are its children as long as its own
            // item is null.
            if (parent < 0 || !nodes[parent].item)
                continue;
            item = Tree->AppendItem(ItemOf(nodes[parent].item), wxString::FromUTF8(node.text));
            Tree->SetChecked(item, node.checked);
            if (node.readOnly)
                Tree->Disable(item);
        }
        // The toolkit's item pointer serves as the key, so it is valid just until the tree is next
        // cleared.
        node.item = reinterpret_cast<TreeItemId>(item.GetID());
        items_[node.item] = item;
    }
}

// Both are emptied together, since the ids in the map point to items that no longer exist once the
// tree is cleared.
void UserDialog::ClearTree()
{
    Tree->DeleteAllItems();
    items_.clear();
}

// An unknown id gives an invalid item, which callers can test with IsOk.
wxTreeItemId UserDialog::ItemOf(TreeItemId item) const
{
    const auto it = items_.find(item);
    return it == items_.end() ? wxTreeItemId() : it->second;
}

void UserDialog::ShowCheckState(TreeItemId item, bool checked, bool partlyChecked)
{
    const wxTreeItemId id = ItemOf(item);
    // Ids from before the last ClearTree are passed over here unless a new item has the same one.
    if (id.IsOk())
        Tree->ShowState(id, checked, partlyChecked);
}

void UserDialog::EnableButtons(const UserDialogButtons& b)
{
    Button4->Enable(b.changePassword);
    Button1->Enable(b.rename);
    Button2->Enable(b.copy);
    Button3->Enable(b.remove);
}

// Here and in the button handlers the line is passed on as the list gives it, which is wxNOT_FOUND
// (-1) without a selection.
void UserDialog::OnUserSelected(wxCommandEvent&)
{
    users_.OnUserSelected(ListBox2->GetSelection());
}

void UserDialog::OnChangePassword(wxCommandEvent&)
{
    users_.ChangePassword(ListBox2->GetSelection());
}

void UserDialog::OnRename(wxCommandEvent&)
{
    users_.OnRenameUser(ListBox2->GetSelection());
}

void UserDialog::OnCopyUser(wxCommandEvent&)
{
    users_.OnCopyUser(ListBox2->GetSelection());
}

void UserDialog::OnDeleteUser(wxCommandEvent&)
{
    users_.OnDeleteUser(ListBox2->GetSelection());
}

void UserDialog::OnRightChecked(wxTreeEvent& event)
{
    const wxTreeItemId item = event.GetItem();
    // The state is read from the tree, as the event is used only to find the item.
    users_.OnRightToggled(reinterpret_cast<TreeItemId>(item.GetID()), Tree->IsChecked(item));
}

std::optional<std::string> AccountDialogs::AskUserName(const std::string& current)
{
    ChgUsrnameDialog dialog(Parent(), current);
    RestoreSlot(dialog, kUserModifyWindow, true);
    const int result = dialog.ShowModal();
    // Stored before the result is looked at, so Cancel keeps the window's place and size too.
    StoreSlot(dialog, kUserModifyWindow);
    if (result != wxID_OK)
        return std::nullopt;
    return dialog.GetNewName();
}

std::optional<std::string> AccountDialogs::AskPassword(const PasswordRequest& request)
{
    ChgPwdDialog dialog(Parent(), request);
    // Place only: the height depends on the request, as the row for the old password may be
    // hidden.
    RestoreSlot(dialog, kUserPasswordWindow, false);
    const int result = dialog.ShowModal();
    StoreSlot(dialog, kUserPasswordWindow);
    if (result != wxID_OK)
        return std::nullopt;
    // Has to be taken before the dialog leaves scope, because its destructor empties the fields.
    return dialog.TakePassword();
}

// The dialog is returned without being shown; RunModal does that. Its slot is restored here and
// written again by the destructor, so the caller has nothing to store.
std::unique_ptr<UserDialogView> AccountDialogs::MakeUserDialog()
{
    auto dialog = std::make_unique<UserDialog>(Parent(), users_);
    RestoreSlot(*dialog, kUserManagementWindow, true);
    return dialog;
}

} // namespace talvex

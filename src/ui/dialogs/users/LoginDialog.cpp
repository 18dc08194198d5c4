/*
 * Lets the operator pick an account and type its password, and hands both back unchecked.
 * LoginDialogPort::AskLogin is the entry: it builds a LoginDialog, adds the offers, restores the
 * window's place, runs it and reads the answer. Each entry in the choice carries the caller's own
 * number for the account, so the answer does not depend on the entry's place in the list. The
 * answer has to be read before the dialog is destroyed, because the destructor empties the
 * password field.
 */
#include "ui/dialogs/users/LoginDialog.h"

#include "core/GuiParameters.h"
#include "core/Translate.h"
#include "core/users/PasswordHash.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace talvex {

LoginDialog::LoginDialog(wxWindow* parent, wxWindowID id, const wxPoint& pos)
{
    Create(parent, id, UiText("Login"), wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxSTAY_ON_TOP);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    Panel1 = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* grid = new wxFlexGridSizer(2, 3, 0, 0);
    grid->Add(new wxStaticText(Panel1, wxID_ANY, UiText("Username"), wxDefaultPosition, wxDefaultSize, 0,
                               "ID_STATICTEXT1"),
              0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    Choice1 = new wxChoice(Panel1, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0, wxDefaultValidator,
                           "ID_CHOICE1");
    grid->Add(Choice1, 1, wxALL | wxEXPAND, 5);
    const wxSize spacer = Panel1->ConvertDialogToPixels(wxSize(60, 4));
    // Fills the third cell of the first row. Without it the password label would move up beside
    // the choice, and the field and button would no longer share a row with it.
    grid->Add(spacer.x, spacer.y, 0, wxALL | wxALIGN_CENTER, 5);
    grid->Add(new wxStaticText(Panel1, wxID_ANY, UiText("Password"), wxDefaultPosition, wxDefaultSize, 0,
                               "ID_STATICTEXT2"),
              0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    TextCtrl2 = new myTextCtrl(Panel1, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                               wxTE_PASSWORD | wxTE_PROCESS_ENTER, wxDefaultValidator, "ID_TEXTCTRL2");
    grid->Add(TextCtrl2, 1, wxALL | wxEXPAND, 5);
    Button1 = new wxButton(Panel1, wxID_ANY, UiText("Login"), wxDefaultPosition, wxDefaultSize, 0,
                           wxDefaultValidator, "ID_BUTTON1");
    // Enter then logs in from the choice too, not just from the password field.
    Button1->SetDefault();
    grid->Add(Button1, 1, wxALL | wxEXPAND, 5);
    Panel1->SetSizer(grid);
    grid->Fit(Panel1);
    grid->SetSizeHints(Panel1);
    outer->Add(Panel1, 1, wxALL | wxEXPAND, 5);
    SetSizer(outer);
    outer->Fit(this);
    outer->SetSizeHints(this);
    Center(wxBOTH);
    if (pos != wxDefaultPosition)
        Move(pos);

    Choice1->Bind(wxEVT_CHOICE, &LoginDialog::OnUserChosen, this);
    TextCtrl2->Bind(wxEVT_TEXT_ENTER, &LoginDialog::OnOk, this);
    Button1->Bind(wxEVT_BUTTON, &LoginDialog::OnOk, this);
    TextCtrl2->SetFocus();
}

LoginDialog::~LoginDialog()
{
    // The typed password leaves no copy in the window.
    TextCtrl2->ChangeValue(wxString(TextCtrl2->GetValue().length(), '*'));
    TextCtrl2->Clear();
}

// The number is stored in the pointer value itself, so there is no memory to free. Index 0 becomes
// a null pointer and still reads back as 0.
int LoginDialog::AddUser(const std::string& name, int index)
{
    return Choice1->Append(wxString::FromUTF8(name), reinterpret_cast<void*>(static_cast<std::intptr_t>(index)));
}

void LoginDialog::GetSelection(int& index, std::string& password) const
{
    const int n = Choice1->GetSelection();
    // The client data may be asked for only with a valid entry, so no selection is sorted out
    // first.
    index = n == wxNOT_FOUND ? -1 : static_cast<int>(reinterpret_cast<std::intptr_t>(Choice1->GetClientData(n)));
    password = TextCtrl2->GetValue().utf8_string();
}

// Once the account is chosen, the password is what remains to be typed.
void LoginDialog::OnUserChosen(wxCommandEvent&)
{
    TextCtrl2->SetFocus();
}

void LoginDialog::OnOk(wxCommandEvent&)
{
    EndModal(wxID_OK);
}

std::optional<LoginAnswer> LoginDialogPort::AskLogin(const std::vector<LoginOffer>& offers, int preselected)
{
    // An empty parent function gives a dialog without a parent.
    LoginDialog dialog(parent_ ? parent_() : nullptr);
    for (const LoginOffer& offer : offers) {
        const int n = dialog.AddUser(offer.name, offer.position);
        // Compared with the place in the choice, not with offer.position. With three offers, 1
        // selects the second one, and -1 or 3 selects none.
        if (n == preselected)
            dialog.Choice1->SetSelection(n);
    }
    GuiParameters& gui = GetGuiParameters();
    // Comes after construction, so a stored place wins over the centring done there.
    const WindowRestore restore = gui.LoadWindowPos(kUserLoginWindow, false);
    if (restore.move)
        dialog.Move(restore.x, restore.y);
    const int result = dialog.ShowModal();
    // Stored before the result is looked at, so a cancelled login keeps the window's place as
    // well.
    const wxRect rect = dialog.GetRect();
    gui.SaveWindowPosAndSize(kUserLoginWindow, rect.width, rect.height, rect.x, rect.y, false);
    if (result != wxID_OK)
        return std::nullopt;
    LoginAnswer answer;
    // The position is -1 if OK came without a chosen account; the caller has to expect that.
    dialog.GetSelection(answer.position, answer.password);
    return answer;
}

} // namespace talvex

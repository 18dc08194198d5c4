/*
 * Asks for a new password twice and closes with OK once both entries agree. The request given to
 * the constructor decides the start: either the old password has to pass the request's check
 * first, or its field is hidden and the new fields are open at once. Whether TextCtrl2 is enabled
 * is the state the handlers share: while it is disabled, OK and Tab lead to the check, and OnOk
 * does nothing. After OK the caller fetches the result with TakePassword before the dialog goes.
 */
#include "ui/dialogs/users/ChgPwdDialog.h"

#include "core/MessageBoxHook.h"
#include "core/Translate.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

// Overwrites the text with as many stars as it has characters before emptying the field, so the
// last text the control held is not the password. An empty field simply stays empty.
void WipeField(wxTextCtrl* field)
{
    field->ChangeValue(wxString(field->GetValue().length(), '*'));
    field->Clear();
}

} // namespace

ChgPwdDialog::ChgPwdDialog(wxWindow* parent, PasswordRequest request, wxWindowID id, const wxPoint& pos,
                           const wxSize& size)
    : request_(std::move(request))
{
    Create(parent, id, UiText("Change Password"), wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxSTAY_ON_TOP);
    auto* outer = new wxBoxSizer(wxHORIZONTAL);
    Panel1 = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* column = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(3, 2, 0, 0);
    const char* labels[] = {"old password", "new password", "repeat password"};
    // Addresses of the member pointers, so that the loop can set TextCtrl1 to TextCtrl3 while it
    // builds the rows.
    myTextCtrl** fields[] = {&TextCtrl1, &TextCtrl2, &TextCtrl3};
    for (int i = 0; i < 3; ++i) {
        const std::string n = std::to_string(i + 1);
        auto* label = new wxStaticText(Panel1, wxID_ANY, UiText(labels[i]), wxDefaultPosition, wxDefaultSize,
                                       0, "ID_STATICTEXT" + n);
        if (i == 0)
            StaticText1 = label;
        grid->Add(label, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
        *fields[i] = new myTextCtrl(Panel1, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize,
                                    wxTE_PASSWORD | wxTE_PROCESS_ENTER, wxDefaultValidator, "ID_TEXTCTRL" + n);
        grid->Add(*fields[i], 1, wxALL | wxEXPAND, 5);
    }
    column->Add(grid, 1, wxALL | wxALIGN_CENTER, 5);
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(Panel1, wxID_OK));
    buttons->AddButton(new wxButton(Panel1, wxID_CANCEL));
    buttons->Realize();
    column->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 5);
    Panel1->SetSizer(column);
    outer->Add(Panel1, 1, wxALL | wxALIGN_CENTER, 5);
    SetSizer(outer);

    TextCtrl1->Bind(wxEVT_TEXT_ENTER, &ChgPwdDialog::OnCheckOldPassword, this);
    TextCtrl2->Bind(wxEVT_TEXT_ENTER, &ChgPwdDialog::OnNewEntered, this);
    TextCtrl3->Bind(wxEVT_TEXT_ENTER, &ChgPwdDialog::OnOk, this);
    TextCtrl1->Bind(wxEVT_KEY_DOWN, &ChgPwdDialog::OnOldFieldKey, this);
    Bind(wxEVT_BUTTON, &ChgPwdDialog::OnOkButton, this, wxID_OK);

    // A reset skips the old password even if the request brings a check function. This comes
    // before the Fit calls below, because hidden controls take no room in the sizers and the
    // window then shrinks to two rows.
    if (request_.reset || !request_.checkOld) {
        StaticText1->Hide();
        TextCtrl1->Hide();
        if (request_.reset)
            SetTitle(UiText("Reset Password"));
        TextCtrl2->SetFocus();
    } else {
        EnableNewFields(false);
        TextCtrl1->SetFocus();
    }
    column->Fit(Panel1);
    column->SetSizeHints(Panel1);
    outer->Fit(this);
    outer->SetSizeHints(this);
    Center(wxBOTH);
    // Applied last, since Fit and Center would otherwise replace what the caller asked for.
    if (size != wxDefaultSize)
        SetSize(size);
    if (pos != wxDefaultPosition)
        Move(pos);
}

ChgPwdDialog::~ChgPwdDialog()
{
    // The child controls still exist here; the base class destroys them after this body.
    for (wxTextCtrl* field : {TextCtrl1, TextCtrl2, TextCtrl3})
        WipeField(field);
}

// Works once per entry: the fields are emptied on the way, so a second call gives an empty string.
std::string ChgPwdDialog::TakePassword()
{
    std::string password = TextCtrl2->GetValue().utf8_string();
    WipeField(TextCtrl2);
    WipeField(TextCtrl3);
    return password;
}

void ChgPwdDialog::EnableNewFields(bool enable)
{
    TextCtrl2->Enable(enable);
    TextCtrl3->Enable(enable);
}

void ChgPwdDialog::OnCheckOldPassword(wxCommandEvent&)
{
    if (!request_.checkOld)
        return;
    std::string typed = TextCtrl1->GetValue().utf8_string();
    const OldPasswordCheck result = request_.checkOld(typed);
    // The local copy is wiped as soon as the check has seen it, whatever the result.
    WipeText(typed);
    if (result == OldPasswordCheck::Right) {
        EnableNewFields(true);
        TextCtrl2->SetFocus();
        return;
    }
    // Any result but Right empties the field and leaves the new fields closed, so the next try
    // starts afresh.
    WipeField(TextCtrl1);
    // A wait was told by the check itself.
    if (result == OldPasswordCheck::Wrong)
        ShowMessageBox(Translate("Message"), Translate("The entered password is wrong."));
    TextCtrl1->SetFocus();
}

void ChgPwdDialog::OnOldFieldKey(wxKeyEvent& event)
{
    // The new fields open only once the old password is right: Tab checks it as Enter does,
    // instead of passing over the fields still closed.
    if (event.GetKeyCode() == WXK_TAB && !event.ShiftDown() && !TextCtrl2->IsEnabled()) {
        // The handler ignores its event, so an empty one will do. Returning without Skip keeps the
        // toolkit from moving the focus a second time after the check has placed it.
        wxCommandEvent check;
        OnCheckOldPassword(check);
        return;
    }
    event.Skip();
}

// Takes the place of the toolkit's own OK handling, which would close the dialog without comparing
// the fields.
void ChgPwdDialog::OnOkButton(wxCommandEvent& event)
{
    if (TextCtrl2->IsEnabled())
        OnOk(event);
    else
        OnCheckOldPassword(event);
}

void ChgPwdDialog::OnNewEntered(wxCommandEvent&)
{
    TextCtrl3->SetFocus();
}

void ChgPwdDialog::OnOk(wxCommandEvent&)
{
    if (!TextCtrl2->IsEnabled())
        return;
    const char* refusal = nullptr;
    // The empty case is tested first, so just one message appears. With emptyAllowed, two empty
    // fields agree and are accepted; "abc" against "abd" is refused by the second test.
    if (!request_.emptyAllowed && TextCtrl2->IsEmpty())
        refusal = "The passwort must not be empty.";
    else if (TextCtrl2->GetValue() != TextCtrl3->GetValue())
        refusal = "The new passwort don\u00b4t match.";
    if (!refusal) {
        EndModal(wxID_OK);
        return;
    }
    ShowMessageBox(Translate("Message"), Translate(refusal));
    // Both entries go, since the masked text does not show which of them was mistyped.
    WipeField(TextCtrl2);
    WipeField(TextCtrl3);
    TextCtrl2->SetFocus();
}

} // namespace talvex

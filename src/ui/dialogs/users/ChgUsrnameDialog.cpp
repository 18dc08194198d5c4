/*
 * Shows an account's present name in a disabled field and offers the same text for editing in a
 * second one. The caller runs the dialog modally and, after OK, reads the second field with
 * GetNewName while the dialog still exists.
 */
#include "ui/dialogs/users/ChgUsrnameDialog.h"

#include "core/Translate.h"
#include "ui/widgets/myTextCtrl.h"

#include <wx/button.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace talvex {

ChgUsrnameDialog::ChgUsrnameDialog(wxWindow* parent, const std::string& current, wxWindowID id, const wxPoint& pos,
                                   const wxSize& size)
{
    // Created at default place and size; the caller's values are applied at the end, after Fit and
    // Center, which would override them.
    Create(parent, id, wxString::FromUTF8(Translate("Change Username")), wxDefaultPosition, wxDefaultSize,
           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    Panel1 = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* grid = new wxFlexGridSizer(2, 2, 0, 0);
    // Measured in dialog units, so the field grows with the font. It is set as the minimum size
    // too, which keeps the layout from squeezing the fields.
    const wxSize fieldSize = Panel1->ConvertDialogToPixels(wxSize(150, 14));
    const char* labels[] = {"old Username:", "new Username:"};
    // The loop fills both members through these addresses and starts both with the current name,
    // so a small correction needs no retyping.
    myTextCtrl** fields[] = {&TextCtrl1, &TextCtrl2};
    for (int i = 0; i < 2; ++i) {
        const std::string n = std::to_string(i + 1);
        grid->Add(new wxStaticText(Panel1, wxID_ANY, wxString::FromUTF8(Translate(labels[i])), wxDefaultPosition,
                                   wxDefaultSize, 0, "ID_STATICTEXT" + n),
                  0, wxALL | wxALIGN_CENTER, 5);
        *fields[i] = new myTextCtrl(Panel1, wxID_ANY, wxString::FromUTF8(current), wxDefaultPosition, fieldSize, 0,
                                    wxDefaultValidator, "ID_TEXTCTRL" + n);
        (*fields[i])->SetMinSize(fieldSize);
        grid->Add(*fields[i], 1, wxALL | wxEXPAND, 5);
    }
    // Shown only: neither editable nor reached by the keyboard.
    TextCtrl1->Disable();
    Panel1->SetSizer(grid);
    grid->Fit(Panel1);
    grid->SetSizeHints(Panel1);
    outer->Add(Panel1, 1, wxALL | wxALIGN_CENTER, 5);
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    outer->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 5);
    SetSizer(outer);
    outer->Fit(this);
    outer->SetSizeHints(this);
    Center(wxBOTH);
    if (size != wxDefaultSize)
        SetSize(size);
    if (pos != wxDefaultPosition)
        Move(pos);
    TextCtrl2->SetFocus();
}

// Gives the text as typed: unchanged it equals the old name, and it may be empty or have blanks
// around it.
std::string ChgUsrnameDialog::GetNewName() const
{
    return TextCtrl2->GetValue().utf8_string();
}

} // namespace talvex

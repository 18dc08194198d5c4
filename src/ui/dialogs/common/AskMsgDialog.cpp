/*
 * Lays out the operator prompt and steers the Enter key through its value fields. The constructor
 * reserves the field ids and leaves the texts and the grid empty for the caller. Once
 * BindEnterNavigation has registered a field, Enter in it arrives at OnTextEnter, which finds the
 * index from the event's id and either moves the focus or ends the dialog.
 */
#include "ui/dialogs/common/AskMsgDialog.h"

#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/font.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace talvex {

AskMsgDialog::AskMsgDialog(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxDialog(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "AskMsgDialog")
{
    // Reserved before any field exists, because the caller creates each field with its id and
    // OnTextEnter tells the fields apart by id alone.
    for (wxWindowIDRef& fieldId : fieldIds)
        fieldId = NewControlId();

    panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    picture = new wxStaticBitmap(panel, wxID_ANY, wxArtProvider::GetBitmap(wxART_HELP, wxART_MESSAGE_BOX),
                                 wxDefaultPosition, wxDefaultSize, 0, "ID_STATICBITMAP1");
    heading = new wxStaticText(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                               "ID_STATICTEXT1");
    heading->SetFont(wxFont(14, wxFONTFAMILY_SWISS, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_BOLD));
    message = new wxStaticText(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                               "ID_STATICTEXT2");
    valueGrid = new wxFlexGridSizer(0, 2, 0, 0);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(heading, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    column->Add(message, 1, wxALL | wxEXPAND, 5);
    column->Add(valueGrid, 0, wxALL | wxEXPAND, 5);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(picture, 0, wxALL, 5);
    row->Add(column, 1, wxEXPAND, 0);
    panel->SetSizer(row);

    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();

    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(panel, 1, wxALL | wxEXPAND, 5);
    main->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizerAndFit(main);
    Centre();
}

int AskMsgDialog::FieldId(int index) const
{
    if (index < 0 || index >= kMaxFields)
        return wxID_NONE;
    return fieldIds[static_cast<std::size_t>(index)].GetValue();
}

void AskMsgDialog::BindEnterNavigation(int index, bool isLast)
{
    if (index < 0 || index >= kMaxFields)
        return;
    // Bound on the dialog, not on the field: command events travel up through the parents, and the
    // id filter picks out this field. The field itself need not exist yet.
    Bind(wxEVT_TEXT_ENTER, &AskMsgDialog::OnTextEnter, this, FieldId(index));
    if (isLast)
        lastField = index;
}

void AskMsgDialog::OnTextEnter(wxCommandEvent& event)
{
    const int id = event.GetId();
    for (int i = 0; i < kMaxFields; ++i) {
        if (FieldId(i) != id)
            continue;
        // With three fields lastField is 2: Enter in field 0 goes to 1, in 1 to 2, and in 2 it
        // answers. As lastField starts at 0, Enter in a bound field answers at once until one is
        // bound as last.
        if (i >= lastField) {
            // The same road as the OK button: a field that holds no acceptable number keeps
            // the dialog open and says why.
            if (Validate() && TransferDataFromWindow())
                EndDialog(wxID_OK);
        } else if (i + 1 < kMaxFields) {
            // The lookup gives null when the next field was never added; the focus then stays
            // where it is.
            if (wxWindow* next = panel->FindWindow(FieldId(i + 1)))
                next->SetFocus();
        }
        return;
    }
}

} // namespace talvex

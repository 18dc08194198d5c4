/*
 * Builds a two-column form from one table and moves its texts between the filter and the controls.
 * The constructor takes the starting texts from GerberImportModel::Texts; OnOk collects the fields
 * again and passes them to Accept, which answers with an empty string or a reason to show. Both
 * directions use the numeric value of GerberField as index, so texts and controls stay matched
 * whatever the display order.
 */
#include "ui/dialogs/import/GERBER_Import.h"

#include "importers/gerber/Gerber_RS274X.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"

#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

// Display order with the names of label and field.
struct FieldNames {
    GerberField field;
    const char* label;
    const char* text;
};
// Row order sets the place on screen and nothing else. Each GerberField needs a row: a missing one
// would leave its entry in fields_ null, and OnOk reads them all.
constexpr FieldNames kFields[] = {
    {GerberField::PcbHeight, "ID_STATICTEXT8", "ID_TEXTCTRL8"},
    {GerberField::NeedleDiameter, "ID_STATICTEXT1", "ID_TEXTCTRL1"},
    {GerberField::ZDispense, "ID_STATICTEXT2", "ID_TEXTCTRL2"},
    {GerberField::ZTravel, "ID_STATICTEXT3", "ID_TEXTCTRL3"},
    {GerberField::DotSize, "ID_STATICTEXT4", "ID_TEXTCTRL4"},
    {GerberField::DotRetract, "ID_STATICTEXT5", "ID_TEXTCTRL5"},
    {GerberField::DotSpeed, "ID_STATICTEXT9", "ID_TEXTCTRL9"},
    {GerberField::Approach, "ID_STATICTEXT6", "ID_TEXTCTRL6"},
    {GerberField::Retract, "ID_STATICTEXT7", "ID_TEXTCTRL7"},
};

} // namespace

GERBER_Import::GERBER_Import(wxWindow* parent, Gerber_RS274X& filter)
    : wxDialog(parent, wxID_ANY, UiText("Gerber Dispenser Import"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      filter_(filter)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* stack = new wxBoxSizer(wxVERTICAL);
    auto* grid = new wxFlexGridSizer(0, 2, 0, 0);
    const GerberTexts texts = GerberImportModel::Texts(filter_);
    for (const FieldNames& f : kFields) {
        const auto index = static_cast<std::size_t>(f.field);
        grid->Add(new wxStaticText(panel, wxID_ANY, UiText(GerberImportModel::Label(f.field)),
                                   wxDefaultPosition, wxDefaultSize, 0, f.label),
                  0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
        fields_[index] = new myTextCtrl(panel, wxID_ANY, wxString::FromUTF8(texts[index]), wxDefaultPosition,
                                        wxDefaultSize, 0, wxDefaultValidator, f.text);
        grid->Add(fields_[index], 1, wxALL | wxEXPAND | wxALIGN_CENTER_VERTICAL, 5);
    }
    stack->Add(grid, 1, wxEXPAND);
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(panel, wxID_OK));
    buttons->AddButton(new wxButton(panel, wxID_CANCEL));
    buttons->Realize();
    stack->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 5);
    panel->SetSizer(stack);
    top->Add(panel, 1, wxALL | wxEXPAND, 5);
    SetSizer(top);
    // Needs the finished sizer, since it fits the dialog to the controls; Centre then works with
    // the final size.
    top->SetSizeHints(this);
    Centre(wxBOTH);
    // This handler comes before wxDialog's own handling of OK and does not skip the event, so a
    // refusal can keep the dialog open. Cancel stays with wxDialog.
    Bind(wxEVT_BUTTON, &GERBER_Import::OnOk, this, wxID_OK);
}

void GERBER_Import::OnOk(wxCommandEvent&)
{
    GerberTexts texts;
    for (std::size_t i = 0; i < kGerberFieldCount; ++i)
        texts[i] = fields_[i]->GetValue().utf8_string();
    // The dialog closes on an empty answer alone; after a refusal the fields keep what was typed.
    const std::string refusal = GerberImportModel::Accept(texts, filter_);
    if (!refusal.empty()) {
        wxMessageBox(wxString::FromUTF8(refusal), UiText("Gerber Dispenser Import"), wxOK | wxICON_ERROR,
                     this);
        return;
    }
    EndModal(wxID_OK);
}

} // namespace talvex

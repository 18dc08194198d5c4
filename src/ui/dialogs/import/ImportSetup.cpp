/*
 * Shows the name, layer count and reader's notes of a DXF file and lets the operator choose
 * between converting and setting up first. The opener fills it through the setters before the
 * modal run. Both buttons end that run with wxID_OK, so the result code alone does not tell them
 * apart: SetupRequested() has to be asked as well.
 */
#include "ui/dialogs/import/ImportSetup.h"

#include "core/Translate.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"

#include <wx/button.h>
#include <wx/font.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace talvex {

ImportSetup::ImportSetup(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, UiText("DXF-Import Settings"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE)
{
    auto* outer = new wxBoxSizer(wxHORIZONTAL);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* column = new wxBoxSizer(wxVERTICAL);

    auto* grid = new wxFlexGridSizer(2, 0, 0);
    grid->Add(new wxStaticText(panel, wxID_ANY, UiText("DXF-Filename:")), 1, wxALL | wxALIGN_CENTER_VERTICAL,
              5);
    // The text is a placeholder until SetFileName. Wrapping by character lets a long path without
    // spaces break inside the box.
    fileName_ = new myTextCtrl(panel, wxID_ANY, UiText("Text"), wxDefaultPosition, wxSize(254, 35),
                               wxTE_MULTILINE | wxTE_CHARWRAP, wxDefaultValidator, "ID_TEXTCTRL1");
    grid->Add(fileName_, 1, wxALL | wxEXPAND, 5);
    grid->Add(new wxStaticText(panel, wxID_ANY, UiText("Layer count:")), 1, wxALL | wxALIGN_CENTER_VERTICAL,
              5);
    layerCount_ =
        new wxStaticText(panel, wxID_ANY, "5", wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT5");
    grid->Add(layerCount_, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    column->Add(grid, 0, wxALL | wxEXPAND, 5);
    notes_ = new wxStaticText(panel, wxID_ANY, wxString(), wxDefaultPosition, wxDefaultSize, 0, "ID_NOTES");
    // A sizer gives hidden items no room, so the dialog has no gap here until SetNotes brings a
    // text.
    notes_->Hide();
    // In line with the labels above, which stand inside the grid's own margin.
    column->Add(notes_, 0, wxALL | wxEXPAND, 10);

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    setupButton_ = new wxButton(panel, wxID_ANY, UiText("Setup Importfilter"), wxDefaultPosition,
                                wxDefaultSize, 0, wxDefaultValidator, "ID_BUTTON1");
    // Starts disabled, so an opener that never calls EnableSetup offers no setup.
    setupButton_->Disable();
    startButton_ = new wxButton(panel, wxID_ANY, UiText("Start conversion"), wxDefaultPosition,
                                wxDefaultSize, 0, wxDefaultValidator, "ID_BUTTON2");
    buttons->Add(setupButton_, 1, wxALL, 5);
    buttons->Add(startButton_, 1, wxALL, 5);
    column->Add(buttons, 0, wxALL | wxEXPAND, 5);

    auto* hintRow = new wxBoxSizer(wxHORIZONTAL);
    auto* hint = new wxStaticText(
        panel, wxID_ANY,
        UiText("Hint: Setup is only possible with correct\nuser rights, like Administrator."),
        wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT1");
    hint->SetFont(wxFont(8, wxFONTFAMILY_SWISS, wxFONTSTYLE_ITALIC, wxFONTWEIGHT_NORMAL, false, "Arial"));
    hintRow->Add(hint, 1, wxALL, 5);
    column->Add(hintRow, 0, wxALL | wxEXPAND, 5);

    panel->SetSizer(column);
    column->Fit(panel);
    outer->Add(panel, 1, wxEXPAND);
    SetSizerAndFit(outer);
    Centre(wxBOTH);

    setupButton_->Bind(wxEVT_BUTTON, &ImportSetup::OnSetupImportFilter, this);
    startButton_->Bind(wxEVT_BUTTON, &ImportSetup::OnStartConversion, this);
}

// ChangeValue, unlike SetValue, sends no text event.
void ImportSetup::SetFileName(const std::string& name)
{
    fileName_->ChangeValue(wxString::FromUTF8(name));
}

void ImportSetup::SetLayerCount(int count)
{
    layerCount_->SetLabel(wxString::Format("%d", count));
}

// May be called again with another text: the window is refitted each time, and an empty text hides
// the line and gives its room back.
void ImportSetup::SetNotes(const std::string& notes)
{
    notes_->SetLabel(wxString::FromUTF8(notes));
    notes_->Show(!notes.empty());
    // The panel caches its best size; without dropping it, Fit could measure the layout from
    // before the notes changed.
    notes_->GetParent()->InvalidateBestSize();
    GetSizer()->Fit(this);
}

void ImportSetup::EnableSetup(bool enable)
{
    setupButton_->Enable(enable);
}

// Sets the flag before closing, so it is ready when ShowModal returns. Nothing here clears it
// again, so one dialog object serves one question.
void ImportSetup::OnSetupImportFilter(wxCommandEvent&)
{
    setupRequested_ = true;
    EndModal(wxID_OK);
}

// Leaves setupRequested_ false, which is how the opener recognises a plain conversion.
void ImportSetup::OnStartConversion(wxCommandEvent&)
{
    EndModal(wxID_OK);
}

} // namespace talvex

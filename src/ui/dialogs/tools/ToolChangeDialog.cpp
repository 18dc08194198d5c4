/*
 * Lets the operator choose a tool, the kind of change and whether to measure the length; it
 * carries out no change itself. The controls are public, so the opener can preset them and read
 * them after Execute. The first kind comes from the machine settings, while a kind picked later
 * also passes through OnModeSelected, which may alter the measuring tick.
 */
#include "ui/dialogs/tools/ToolChangeDialog.h"

#include "core/Translate.h"
#include "machine/MachineSettings.h"
#include "ui/dialogs/tools/ToolSelectCtrl.h"
#include "ui/tools/ToolSelectModel.h"
#include "ui/dialogs/tools/ToolTypeList.h"
#include "ui/widgets/UiText.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/imaglist.h>
#include <wx/panel.h>
#include <wx/sizer.h>

namespace talvex {

ToolChangeDialog::ToolChangeDialog(wxWindow* parent, wxWindowID id, const wxPoint&, const wxSize&)
    : wxDialog(parent, id, UiText("Change Tool"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER)
{
    auto* top = new wxBoxSizer(wxVERTICAL);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* column = new wxBoxSizer(wxVERTICAL);
    toolList = new ToolSelectCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL,
                                  wxDefaultValidator, "ID_LISTCTRL1");
    toolList->SetMinSize(panel->ConvertDialogToPixels(wxSize(250, 133)));
    // Proportion 1 here and on the panel gives the list the extra height when the dialog is
    // resized; the row of options below keeps its own.
    column->Add(toolList, 1, wxALL | wxEXPAND, 5);
    auto* grid = new wxFlexGridSizer(0, 3, 0, 0);
    modeChoice = new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0, wxDefaultValidator,
                              "ID_CHOICE1");
    // The order of the three entries is their number: 0 manual, 1 automatic, 2 number only.
    // InitialToolChangeKind and MeasureAfterKindChosen work with these numbers, so reordering the
    // entries means changing those functions too.
    modeChoice->Append(UiText("manual Toolchange"));
    modeChoice->Append(UiText("automatic Toolchange"));
    modeChoice->Append(UiText("change number only"));
    grid->Add(modeChoice, 1, wxALL | wxALIGN_CENTER, 5);
    measureLength = new wxCheckBox(panel, wxID_ANY, UiText("measure Length"), wxDefaultPosition,
                                   wxDefaultSize, 0, wxDefaultValidator, "ID_CHECKBOX1");
    measureLength->SetValue(false);
    grid->Add(measureLength, 1, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    column->Add(grid, 0, wxALL, 5);
    panel->SetSizer(column);
    top->Add(panel, 1, wxALL | wxEXPAND, 5);
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, UiText("Execute")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    top->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizerAndFit(top);

    modeChoice->Bind(wxEVT_CHOICE, &ToolChangeDialog::OnModeSelected, this);
    // The dialog keeps ownership and the list only borrows the pictures, so the destructor
    // detaches them first.
    imageList = MakeToolTypeImages();
    toolList->SetImageList(imageList.get(), wxIMAGE_LIST_SMALL);
    // Raises no choice event: "measure Length" stays as its opener sets it.
    modeChoice->SetSelection(InitialToolChangeKind(GetMachineSettings().ToolChangeMode));
}

ToolChangeDialog::~ToolChangeDialog()
{
    // The list goes with the window, after the pictures it was lent.
    toolList->SetImageList(nullptr, wxIMAGE_LIST_SMALL);
}

void ToolChangeDialog::OnModeSelected(wxCommandEvent&)
{
    // The new tick depends on both the kind just picked and the present tick, so the current value
    // is passed in and the result written back. SetValue raises no checkbox event.
    measureLength->SetValue(MeasureAfterKindChosen(modeChoice->GetSelection(), measureLength->GetValue()));
}

} // namespace talvex

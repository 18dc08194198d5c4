/*
 * Runs the trajectory settings window over model_, which holds the values, the rights and the tool
 * lines. The constructor builds the controls, lists the tools and applies the rights; ShowModal
 * then loads the values, fills the controls, runs the dialog and passes the result back to the
 * model. Drum sizes, the drum box, the select-all box and tool ticks reach the model as they
 * change, while the remaining controls are collected once at the end by PassControls. Field and
 * box arrays are indexed by the model's own enumerations, so the order of those governs layout,
 * names and loops alike.
 */
#include "ui/dialogs/setup/TrajectoryDialog.h"

#include "ui/dialogs/tools/ToolOvrFSDialog.h"
#include "ui/widgets/EntryValidators.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"

#include <cstdint>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

using TS = TrajectorySettings;

// Tolerance, F, S, diameter, radius, circumference; CV, replace F, replace S, drum, select all.
const char* const kFieldNames[] = {"ID_TEXTCTRL1", "ID_TEXTCTRL2", "ID_TEXTCTRL3",
                                   "ID_TEXTCTRL4", "ID_TEXTCTRL5", "ID_TEXTCTRL6"};
// Indexed by TS::Box like kBoxTexts below; the two must stay in the same order, whatever the
// numbers in the names suggest.
const char* const kBoxNames[] = {"ID_CHECKBOX1", "ID_CHECKBOX2", "ID_CHECKBOX3", "ID_CHECKBOX5",
                                 "ID_CHECKBOX4"};
const char* const kBoxTexts[] = {"CV mode default on", "globally replace feed rate F by",
                                 "globally replace speed/power S by", "Drum engraving active", "select all"};

wxStaticText* Label(wxWindow* parent, const char* text)
{
    return new wxStaticText(parent, wxID_ANY, UiText(text));
}

// Writes only a text that differs, so a field that is already right keeps its caret. Clearing the
// modified state matters to PassControls, which passes a drum size only if its field counts as
// modified.
void ShowEntry(wxTextCtrl* field, const FieldEntry& entry)
{
    const wxString text = wxString::FromUTF8(entry.text);
    if (field->GetValue() != text)
        field->ChangeValue(text);
    if (!entry.edited)
        field->DiscardEdits(); // the toolkit keeps a typed state over ChangeValue
}

} // namespace

// The rights are fixed when the model is constructed; the values themselves are not loaded until
// ShowModal.
TrajectoryDialog::TrajectoryDialog(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : model_(TS::SilentRights())
{
    Create(parent, id, UiText("Trajectory Settings"), pos, size, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER);
    const int kCell = wxALL | wxALIGN_CENTER_VERTICAL;
    auto* main = new wxBoxSizer(wxVERTICAL);
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* panelSizer = new wxBoxSizer(wxVERTICAL);
    notebook_ = new wxNotebook(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "ID_NOTEBOOK1");
    auto* trajectory =
        new wxPanel(notebook_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL2");
    auto* drum =
        new wxPanel(notebook_, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL3");
    // Fields before kDiameter go on the trajectory page, kDiameter and those after it on the drum
    // page. The parent must match the page whose sizer later holds the field.
    for (int i = 0; i < TS::kFieldCount; ++i) {
        wxWindow* page = i < TS::kDiameter ? trajectory : drum;
        fields_[i] = new myTextCtrl(page, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                    wxTE_RIGHT, wxDefaultValidator, kFieldNames[i]);
        // The key filter takes its limits from the model's rule for the same field, so the ranges
        // are not repeated here.
        const EntryRule rule = model_.Rule(TS::Field(i));
        SetFloatKeyFilter(fields_[i], rule.Minimum(), rule.Maximum());
    }
    // Same split for the boxes: those before kDrumActive, then kDrumActive itself, and the rest on
    // the outer panel, outside the notebook.
    for (int i = 0; i < TS::kBoxCount; ++i) {
        wxWindow* page = i < TS::kDrumActive    ? trajectory
                         : i == TS::kDrumActive ? drum
                                                : static_cast<wxWindow*>(panel);
        boxes_[i] = new wxCheckBox(page, wxID_ANY, UiText(kBoxTexts[i]), wxDefaultPosition, wxDefaultSize, 0,
                                   wxDefaultValidator, kBoxNames[i]);
    }

    // Three columns filled strictly left to right: a row without a field or a unit needs its empty
    // spacers, or the next controls would slide into the gap.
    auto* grid = new wxFlexGridSizer(0, 3, 0, 0);
    grid->Add(boxes_[TS::kDefaultCv], 0, kCell, 5);
    grid->AddSpacer(0);
    grid->AddSpacer(0);
    grid->Add(Label(trajectory, "CV mode corner tolerance"), 0, kCell, 5);
    grid->Add(fields_[TS::kTolerance], 1, kCell | wxEXPAND, 5);
    grid->Add(Label(trajectory, "mm"), 0, kCell, 5);
    grid->Add(boxes_[TS::kDoReplaceF], 0, kCell, 5);
    grid->Add(fields_[TS::kReplaceF], 1, kCell | wxEXPAND, 5);
    grid->AddSpacer(0);
    grid->Add(boxes_[TS::kDoReplaceS], 0, kCell, 5);
    grid->Add(fields_[TS::kReplaceS], 1, kCell | wxEXPAND, 5);
    grid->AddSpacer(0);
    grid->Add(Label(trajectory, "replace F/S"), 0, kCell, 5);
    const wxString entries[] = {UiText("Apply permanently"), UiText("Only for this job")};
    choice_ = new wxChoice(trajectory, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, entries, 0,
                           wxDefaultValidator, "ID_CHOICE1");
    grid->Add(choice_, 1, kCell | wxEXPAND, 5);
    trajectory->SetSizer(grid);
    grid->Fit(trajectory);

    auto* drumGrid = new wxGridBagSizer(0, 0);
    drumGrid->Add(boxes_[TS::kDrumActive], wxGBPosition(0, 0), wxDefaultSpan, kCell, 5);
    // Placeholder text, replaced by ShowFields before the dialog is shown.
    drumAxis_ = new wxStaticText(drum, wxID_ANY, UiText("Label"), wxDefaultPosition, wxDefaultSize, 0,
                                 "ID_STATICTEXT10");
    drumGrid->Add(drumAxis_, wxGBPosition(0, 1), wxGBSpan(1, 2), kCell, 5);
    const char* const drumLabels[] = {"Drum diameter", "Drum radius", "Drum circumference"};
    // Wide enough for a circumference with all its decimals.
    const wxSize drumFieldSize(drum->ConvertDialogToPixels(wxSize(80, -1)).x, -1);
    // Relies on diameter, radius and circumference being consecutive: row 1 is kDiameter + 1 and
    // lands in grid row 2, because grid row 0 holds the drum box.
    for (int row = 0; row < 3; ++row) {
        fields_[TS::kDiameter + row]->SetMinSize(drumFieldSize);
        drumGrid->Add(Label(drum, drumLabels[row]), wxGBPosition(row + 1, 0), wxDefaultSpan, kCell, 5);
        drumGrid->Add(fields_[TS::kDiameter + row], wxGBPosition(row + 1, 1), wxDefaultSpan, kCell | wxEXPAND,
                      5);
        drumGrid->Add(Label(drum, "mm"), wxGBPosition(row + 1, 2), wxDefaultSpan, kCell, 5);
    }
    drum->SetSizer(drumGrid);
    drumGrid->Fit(drum);
    notebook_->AddPage(trajectory, UiText("Trajectory"), true);
    notebook_->AddPage(drum, UiText("Drum Engraving"), false);
    panelSizer->Add(notebook_, 1, wxALL | wxEXPAND, 5);

    auto* selection = new wxStaticBoxSizer(wxHORIZONTAL, panel, UiText("Tool selection"));
    tools_ =
        new wxCheckListBox(panel, wxID_ANY, wxDefaultPosition, panel->ConvertDialogToPixels(wxSize(200, 100)),
                           0, nullptr, 0, wxDefaultValidator, "ID_CHECKLISTBOX1");
    tools_->SetMinSize(panel->ConvertDialogToPixels(wxSize(200, 100)));
    tools_->SetToolTip(UiText("Double click to edit tool specific F or S overrides"));
    selection->Add(tools_, 1, wxALL | wxEXPAND, 5);
    // Controls inside a static box sizer should be children of its box. This one and the tool list
    // were created on the panel, so both are moved over.
    boxes_[TS::kSelectAll]->Reparent(selection->GetStaticBox());
    selection->Add(boxes_[TS::kSelectAll], 0, wxALL | wxALIGN_TOP, 5);
    tools_->Reparent(selection->GetStaticBox());
    panelSizer->Add(selection, 1, wxALL | wxEXPAND, 5);
    panel->SetSizer(panelSizer);
    panelSizer->Fit(panel);
    main->Add(panel, 1, wxALL | wxEXPAND, 5);
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    main->Add(buttons, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    SetSizer(main);
    main->Fit(this);
    main->SetSizeHints(this);

    // The lines are appended in order to an unsorted list, so a list index is also an index into
    // model_.Lines(). OnToolChecked, OnToolDoubleClick and ShowLines depend on that.
    for (const TS::ToolLine& line : model_.Lines()) {
        const int at = tools_->Append(wxString::FromUTF8(line.text));
        // The tool number itself is stored in the pointer value; nothing is allocated, so there is
        // nothing to free or dereference.
        tools_->SetClientData(at, reinterpret_cast<void*>(static_cast<std::intptr_t>(line.number)));
    }
    ShowLines();
    // Set once here, as ShowModal leaves this box out when it fills the others.
    boxes_[TS::kSelectAll]->SetValue(model_.BoxValue(TS::kSelectAll));
    // Applied once: the enabled states are not refreshed when the dialog is shown again.
    const TS::Enabled& enabled = model_.Enables();
    boxes_[TS::kDrumActive]->Enable(enabled.drumActive);
    boxes_[TS::kDefaultCv]->Enable(enabled.cv);
    fields_[TS::kTolerance]->Enable(enabled.cv);
    boxes_[TS::kDoReplaceF]->Enable(enabled.replaceF);
    fields_[TS::kReplaceF]->Enable(enabled.replaceF);
    boxes_[TS::kDoReplaceS]->Enable(enabled.replaceS);
    fields_[TS::kReplaceS]->Enable(enabled.replaceS);
    tools_->Enable(enabled.tools);
    boxes_[TS::kSelectAll]->Enable(enabled.tools);

    boxes_[TS::kDrumActive]->Bind(wxEVT_CHECKBOX, &TrajectoryDialog::OnDrumActive, this);
    boxes_[TS::kSelectAll]->Bind(wxEVT_CHECKBOX, &TrajectoryDialog::OnSelectAll, this);
    for (int i = TS::kDiameter; i <= TS::kCircumference; ++i)
        fields_[i]->Bind(wxEVT_TEXT, &TrajectoryDialog::OnDrumText, this);
    tools_->Bind(wxEVT_CHECKLISTBOX, &TrajectoryDialog::OnToolChecked, this);
    tools_->Bind(wxEVT_LISTBOX_DCLICK, &TrajectoryDialog::OnToolDoubleClick, this);
}

// Wraps the base call so that loading and finishing belong to every run of the dialog. The
// controls are filled after Load and read after the base call returns, when the window is hidden
// but its controls still exist.
int TrajectoryDialog::ShowModal()
{
    model_.Load();
    ShowFields();
    for (int i = 0; i < TS::kBoxCount; ++i)
        if (i != TS::kSelectAll)
            boxes_[i]->SetValue(model_.BoxValue(TS::Box(i)));
    choice_->SetSelection(model_.Choice());
    notebook_->SetSelection(static_cast<std::size_t>(model_.StartPage()));
    const int result = wxDialog::ShowModal();
    // Runs after Cancel as well; what becomes of the values is decided by the flag given to
    // Finish.
    PassControls();
    // A non-empty text is shown as an error, yet the result still tells which button closed the
    // dialog.
    if (const std::string unwritten = model_.Finish(result == wxID_OK); !unwritten.empty())
        wxMessageBox(wxString::FromUTF8(unwritten), UiText("System error!"), wxOK | wxICON_ERROR, this);
    return result;
}

void TrajectoryDialog::ShowFields()
{
    for (int i = 0; i < TS::kFieldCount; ++i)
        ShowEntry(fields_[i], model_.Entry(TS::Field(i)));
    drumAxis_->SetLabel(wxString::FromUTF8(model_.DrumAxisText()));
}

// Needs one list entry for each model line, as the constructor made them. Check sends no event, so
// ticks set here do not come back through OnToolChecked.
void TrajectoryDialog::ShowLines()
{
    const auto& lines = model_.Lines();
    for (unsigned i = 0; i < lines.size(); ++i) {
        const wxString text = wxString::FromUTF8(lines[i].text);
        if (tools_->GetString(i) != text)
            tools_->SetString(i, text);
        tools_->Check(i, lines[i].checked);
    }
}

// The drum sizes are passed as they are typed; the other fields and the boxes at the end.
void TrajectoryDialog::PassControls()
{
    // These fields are passed whether typed in or not, with the modified state telling the model
    // which it was.
    for (int i = TS::kTolerance; i < TS::kDiameter; ++i)
        model_.SetField(TS::Field(i), fields_[i]->GetValue().utf8_string(), fields_[i]->IsModified());
    // A drum size that ShowEntry filled in from a sibling is skipped, so a derived text does not
    // arrive as if it had been typed.
    for (int i = TS::kDiameter; i <= TS::kCircumference; ++i)
        if (fields_[i]->IsModified())
            model_.SetField(TS::Field(i), fields_[i]->GetValue().utf8_string(), true);
    // The two boxes left out have handlers that passed their value at each click.
    for (int i = 0; i < TS::kBoxCount; ++i)
        if (i != TS::kDrumActive && i != TS::kSelectAll)
            model_.SetBox(TS::Box(i), boxes_[i]->GetValue());
    model_.SetChoice(choice_->GetSelection());
}

void TrajectoryDialog::OnDrumActive(wxCommandEvent&)
{
    model_.SetBox(TS::kDrumActive, boxes_[TS::kDrumActive]->GetValue());
    // The axis text is asked for again because it may depend on the box just passed.
    drumAxis_->SetLabel(wxString::FromUTF8(model_.DrumAxisText()));
}

// Keeps the three drum sizes consistent while one is typed. Typing in the diameter field passes
// its text to EditDrum, then the radius and circumference fields are refreshed from the model. The
// field being typed in is not rewritten, so its caret stays where it is.
void TrajectoryDialog::OnDrumText(wxCommandEvent& event)
{
    for (int i = TS::kDiameter; i <= TS::kCircumference; ++i) {
        if (event.GetEventObject() != fields_[i])
            continue;
        model_.EditDrum(TS::Field(i), fields_[i]->GetValue().utf8_string());
        // ChangeValue sends no text event: the three never trigger one another.
        for (int other = TS::kDiameter; other <= TS::kCircumference; ++other)
            if (other != i)
                ShowEntry(fields_[other], model_.Entry(TS::Field(other)));
    }
}

void TrajectoryDialog::OnSelectAll(wxCommandEvent&)
{
    model_.SetBox(TS::kSelectAll, boxes_[TS::kSelectAll]->GetValue());
    ShowLines();
}

void TrajectoryDialog::OnToolChecked(wxCommandEvent& event)
{
    // The event carries the list index, checked against the model before it is used.
    const int line = event.GetInt();
    if (line >= 0 && static_cast<std::size_t>(line) < model_.Lines().size())
        model_.CheckLine(static_cast<std::size_t>(line), tools_->IsChecked(static_cast<unsigned>(line)));
}

void TrajectoryDialog::OnToolDoubleClick(wxCommandEvent&)
{
    const int line = tools_->GetSelection();
    // No selected line or no right to edit tools ends it before a dialog is built.
    if (line == wxNOT_FOUND || !model_.MayEditTools())
        return;
    // A reference into the model's list, used only to fill the dialog and not touched after
    // ConfirmTool, which may change that line.
    const TS::ToolLine& tool = model_.Lines().at(static_cast<std::size_t>(line));
    ToolOvrFSDialog dialog(this, wxID_ANY);
    dialog.SetTool(tool.number, tool.overrideF, tool.overrideS);
    if (dialog.ShowModal() != wxID_OK)
        return;
    // Only OK gets here. The line is named by its index, and ShowLines then fetches its text and
    // tick again.
    model_.ConfirmTool(static_cast<std::size_t>(line), dialog.Form(), dialog.FeedEntry(),
                       dialog.SpeedEntry());
    ShowLines();
}

} // namespace talvex

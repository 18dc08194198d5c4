/*
 * Edits which module pin belongs to a numbered input or output signal, or lets the user pick a
 * Modbus register, with one window serving all three uses. Each mode call prepares the model, runs
 * the dialog modally, takes the result only after OK and then ends the call in the model. While
 * the window is open, handlers pass the user's actions to the model and redraw from it, so the
 * controls hold no rules of their own. Typed text is the exception: it stays in the fields until
 * ReadFields copies it, which must happen before a step that uses it or redraws it. A timer keeps
 * the pin rows current.
 */
#include "ui/dialogs/hardware/IoAssignDialog.h"

#include "core/Translate.h"
#include "core/users/UserManagement.h"
#include "driver/TalvDriver.h"
#include "io/IoMapping.h"
#include "io/Modbus.h"
#include "motionrules/LogicArray.h"
#include "ui/widgets/EntryValidators.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"

#include <algorithm>
#include <climits>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/gbsizer.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

// Model texts are UTF-8. ReadFields goes the other way with utf8_string, so non-ASCII descriptions
// survive the round trip whatever the locale.
wxString AssignWx(const std::string& text)
{
    return wxString::FromUTF8(text);
}

constexpr const char* kHint =
    "Checkboxes show current state of in/output.\nClick on the name to select a pin.";
// Window names indexed by range field: value from, value to, register from, register to. The last
// two are not in numeric order, so sorting them would swap the names of the register fields.
constexpr const char* kRangeNames[4] = {"ID_TEXTCTRL3", "ID_TEXTCTRL4", "ID_TEXTCTRL6", "ID_TEXTCTRL5"};
// Milliseconds between timer ticks, about ten refreshes a second.
constexpr int kRefreshMs = 100;

// A module that is not connected (id 0) has nothing to switch: only its word changes.
void SwitchModuleOutput(std::uint32_t moduleId, int bit, bool on)
{
    if (TalvDriver* driver = ActiveDriver(); driver && moduleId != 0)
        driver->UBufOutput(moduleId, static_cast<std::uint8_t>(bit), on ? 1 : 0);
}

// Handed to the model as a function rather than a value, so the model can ask for the right at the
// moment it needs the answer.
bool MaySwitchOutputs()
{
    return GetUserManagement().CheckRight(Rights::ActionOutputsChangeOutputs, false);
}

// Negative values become 0. A bare cast would wrap, turning -1 into 4294967295.
std::uint32_t ToRegister(int value)
{
    return static_cast<std::uint32_t>(std::max(value, 0));
}

// The model works with int, so larger register numbers are capped at INT_MAX: 3000000000 becomes
// 2147483647 instead of a negative number.
int FromRegister(std::uint32_t value)
{
    return static_cast<int>(std::min<std::uint32_t>(value, INT_MAX));
}

} // namespace

// The controls must be built before ShowModel, which writes to them without a null check. The
// timer has its own id, and the binding is limited to it, so other timers' events do not reach
// OnTimer.
IoAssignDialog::IoAssignDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "wxID_ANY"),
      model_(GetIoMapping(), GetLogicArray(), GetModbus(), SwitchModuleOutput, MaySwitchOutputs),
      timer_(this, wxNewId())
{
    BuildControls();
    ShowModel();
    Bind(wxEVT_TIMER, &IoAssignDialog::OnTimer, this, timer_.GetId());
    timer_.Start(kRefreshMs);
}

// Ends the ticks before the model and the controls that OnTimer uses are torn down.
IoAssignDialog::~IoAssignDialog()
{
    timer_.Stop();
}

// Puts the entry controls on one panel in three blocks (head, ranges, lists) and the OK and Cancel
// buttons below it on the dialog. Handlers are bound at the end, when all controls exist; the
// range fields are the exception and get their focus handler as they are created.
void IoAssignDialog::BuildControls()
{
    auto* panel = new wxPanel(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* column = new wxBoxSizer(wxVERTICAL);
    const int border = 4;

    // Number, type, polarity; description and the e-stop box.
    auto* head = new wxGridBagSizer(0, 0);
    head->Add(new wxStaticText(panel, wxID_ANY, UiText("Signal #"), wxDefaultPosition, wxDefaultSize, 0,
                               "ID_STATICTEXT1"),
              wxGBPosition(0, 0), wxDefaultSpan, wxALL | wxALIGN_CENTER_VERTICAL, border);
    number_ = new myTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxTE_RIGHT,
                             wxDefaultValidator, "ID_TEXTCTRL1");
    head->Add(number_, wxGBPosition(0, 1), wxDefaultSpan, wxALL | wxEXPAND, border);
    head->Add(new wxStaticText(panel, wxID_ANY, UiText("Type"), wxDefaultPosition, wxDefaultSize,
                               wxALIGN_RIGHT, "ID_STATICTEXT6"),
              wxGBPosition(0, 2), wxDefaultSpan, wxALL | wxALIGN_CENTER_VERTICAL | wxALIGN_RIGHT, border);
    type_ = new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0, wxDefaultValidator,
                         "ID_CHOICE1");
    // The order matters: ShowRanges selects index 1 for analog, and OnTypeSelected reads an index
    // above 0 as analog.
    type_->Append(UiText("digital 0/1"));
    type_->Append(UiText("analog/range"));
    head->Add(type_, wxGBPosition(0, 3), wxDefaultSpan, wxALL | wxEXPAND, border);
    activeLow_ = new wxCheckBox(panel, wxID_ANY, UiText("active Low"), wxDefaultPosition, wxDefaultSize,
                                wxALIGN_RIGHT, wxDefaultValidator, "ID_CHECKBOX1");
    activeLow_->SetToolTip(UiText("Outputs can not be inverted due to security laws."));
    head->Add(activeLow_, wxGBPosition(0, 4), wxDefaultSpan, wxALL | wxALIGN_CENTER_VERTICAL, border);
    head->Add(new wxStaticText(panel, wxID_ANY, UiText("Description"), wxDefaultPosition, wxDefaultSize, 0,
                               "ID_STATICTEXT2"),
              wxGBPosition(1, 0), wxDefaultSpan, wxALL | wxALIGN_CENTER_VERTICAL, border);
    description_ = new wxTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, 0,
                                  wxDefaultValidator, "ID_TEXTCTRL2");
    head->Add(description_, wxGBPosition(1, 1), wxGBSpan(1, 3), wxALL | wxEXPAND, border);
    clearedOnEstop_ = new wxCheckBox(panel, wxID_ANY, UiText("cleared on Estop"), wxDefaultPosition,
                                     wxDefaultSize, wxALIGN_RIGHT, wxDefaultValidator, "ID_CHECKBOX2");
    // Display only: the box is disabled and never read back. ShowModel later sets its tick and
    // whether it is visible.
    clearedOnEstop_->SetValue(true);
    clearedOnEstop_->Disable();
    head->Add(clearedOnEstop_, wxGBPosition(1, 4), wxDefaultSpan, wxALL | wxALIGN_CENTER_VERTICAL, border);
    head->AddGrowableCol(3);
    column->Add(head, 0, wxALL | wxEXPAND, border);

    // The two ranges and the hint.
    auto* ranges = new wxFlexGridSizer(5, 0, 0);
    // Dialog units follow the font size, so the fields stay wide enough on other displays. The -1
    // leaves the height at its default.
    const wxSize fieldSize(panel->ConvertDialogToPixels(wxSize(50, -1)).GetWidth(), -1);
    const char* rangeLabels[2] = {"Value Range from", "Register Range from"};
    const char* rangeLabelNames[2] = {"ID_STATICTEXT7", "ID_STATICTEXT9"};
    const char* toNames[2] = {"ID_STATICTEXT8", "ID_STATICTEXT10"};
    for (int line = 0; line < 2; ++line) {
        ranges->Add(new wxStaticText(panel, wxID_ANY, UiText(rangeLabels[line]), wxDefaultPosition,
                                     wxDefaultSize, 0, rangeLabelNames[line]),
                    0, wxALL | wxALIGN_CENTER_VERTICAL, border);
        for (int end = 0; end < 2; ++end) {
            const int f = line * 2 + end;
            auto* field = new myTextCtrl(panel, wxID_ANY, wxEmptyString, wxDefaultPosition, fieldSize,
                                         wxTE_RIGHT, wxDefaultValidator, kRangeNames[f]);
            field->SetMinSize(fieldSize);
            // The key filter takes its limits from the model's rule for this field, so typing and
            // checking work with the same bounds. Rules that are not Float are treated as whole
            // numbers, and their limits are narrowed to int.
            const EntryRule rule = IoAssignModel::RangeRule(static_cast<IoAssignModel::RangeField>(f));
            if (rule.Kind() == EntryKind::Float)
                SetFloatKeyFilter(field, rule.Minimum(), rule.Maximum());
            else
                SetIntKeyFilter(field, static_cast<int>(rule.Minimum()), static_cast<int>(rule.Maximum()));
            field->Bind(wxEVT_KILL_FOCUS, &IoAssignDialog::OnFieldLeft, this);
            ranges_[static_cast<std::size_t>(f)] = field;
            ranges->Add(field, 0, wxALL | wxEXPAND, border);
            if (end == 0)
                ranges->Add(new wxStaticText(panel, wxID_ANY, UiText("to"), wxDefaultPosition, wxDefaultSize,
                                             0, toNames[line]),
                            0, wxALL | wxALIGN_CENTER_VERTICAL, border);
        }
        // The grid has five columns: label, field, "to", field and this last cell. Without the
        // empty spacer in the first row, the next label would slide up into it and shift the whole
        // second row.
        if (line == 0)
            ranges->AddSpacer(0);
        else
            ranges->Add(new wxStaticText(panel, wxID_ANY, UiText(kHint), wxDefaultPosition, wxDefaultSize, 0,
                                         "ID_STATICTEXT11"),
                        0, wxALL | wxALIGN_CENTER_VERTICAL, border);
    }
    column->Add(ranges, 0, wxALL | wxEXPAND, border);

    // The three lists under their headers.
    auto* lists = new wxFlexGridSizer(3, 0, 0);
    lists->Add(new wxStaticText(panel, wxID_ANY, UiText("Module"), wxDefaultPosition, wxDefaultSize, 0,
                                "ID_STATICTEXT4"),
               0, wxLEFT | wxRIGHT | wxTOP, border);
    lists->Add(new wxStaticText(panel, wxID_ANY, UiText("Register"), wxDefaultPosition, wxDefaultSize, 0,
                                "ID_STATICTEXT3"),
               0, wxLEFT | wxRIGHT | wxTOP, border);
    pinHeader_ = new wxStaticText(panel, wxID_ANY, UiText("Pin"), wxDefaultPosition, wxDefaultSize, 0,
                                  "ID_STATICTEXT5");
    lists->Add(pinHeader_, 0, wxLEFT | wxRIGHT | wxTOP, border);
    const wxSize wide = panel->ConvertDialogToPixels(wxSize(150, 100));
    const wxSize narrow = panel->ConvertDialogToPixels(wxSize(80, 100));
    modules_ = new wxListBox(panel, wxID_ANY, wxDefaultPosition, wide, 0, nullptr, wxLB_SINGLE | wxLB_HSCROLL,
                             wxDefaultValidator, "ID_LISTBOX2");
    registers_ = new wxListBox(panel, wxID_ANY, wxDefaultPosition, narrow, 0, nullptr, wxLB_SINGLE,
                               wxDefaultValidator, "ID_LISTBOX1");
    pins_ = new wxCheckListBox(panel, wxID_ANY, wxDefaultPosition, narrow, 0, nullptr, 0, wxDefaultValidator,
                               "ID_CHECKLISTBOX2");
    pins_->SetToolTip(UiText(kHint));
    // The starting size becomes the minimum, so the lists do not shrink below it. The width is
    // capped at 300 pixels, and the -1 leaves the height free.
    for (wxWindow* list : std::initializer_list<wxWindow*>{modules_, registers_, pins_}) {
        list->SetMinSize(list->GetSize());
        list->SetMaxSize(wxSize(300, -1));
        lists->Add(list, 1, wxALL | wxEXPAND, border);
    }
    // Row 0 holds the headers and row 1 the lists, so extra height goes to the lists alone.
    lists->AddGrowableRow(1);
    for (int c = 0; c < 3; ++c)
        lists->AddGrowableCol(static_cast<std::size_t>(c));
    column->Add(lists, 1, wxALL | wxEXPAND, border);
    panel->SetSizer(column);

    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(panel, 1, wxEXPAND);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, border);
    SetSizerAndFit(top);

    // The number field has no key filter: one would drop the digits past its maximum as they
    // are typed and so save another number. OK tells a text it cannot take instead.
    number_->Bind(wxEVT_KILL_FOCUS, &IoAssignDialog::OnFieldLeft, this);
    modules_->Bind(wxEVT_LISTBOX, &IoAssignDialog::OnModuleSelected, this);
    registers_->Bind(wxEVT_LISTBOX, &IoAssignDialog::OnRegisterSelected, this);
    // One list box sends two kinds of event: clicking a name chooses the pin for the signal, while
    // clicking a tick box asks the model to toggle that pin.
    pins_->Bind(wxEVT_LISTBOX, &IoAssignDialog::OnPinSelected, this);
    pins_->Bind(wxEVT_CHECKLISTBOX, &IoAssignDialog::OnPinToggled, this);
    activeLow_->Bind(wxEVT_CHECKBOX, &IoAssignDialog::OnActiveLowClicked, this);
    type_->Bind(wxEVT_CHOICE, &IoAssignDialog::OnTypeSelected, this);
    // This handler runs before wxDialog's own OK handling, which closes the window only if OnOk
    // skips the event.
    Bind(wxEVT_BUTTON, &IoAssignDialog::OnOk, this, wxID_OK);
}

// An OK that would give no result says why, and the dialog stays open for the choice.
void IoAssignDialog::OnOk(wxCommandEvent& event)
{
    // The refusal is judged on the model's texts, so what is in the fields has to be copied over
    // first.
    ReadFields();
    const std::string refusal = model_.OkRefusal();
    if (refusal.empty()) {
        // Skipping passes the click on to wxDialog, which ends the modal loop with wxID_OK.
        // Without it OK would do nothing.
        event.Skip();
        return;
    }
    wxMessageBox(AssignWx(refusal), GetTitle(), wxOK | wxCENTRE, this);
}

// --- the mode calls ------------------------------------------------------------------------

bool IoAssignDialog::RunModal()
{
    // The mode call has just prepared the model, so the controls are filled again here. Layout
    // follows because ShowModel may have shown or hidden the e-stop box.
    ShowModel();
    Layout();
    const bool ok = ShowModal() == wxID_OK;
    // Copies the final field contents, so the Finish call that follows an OK works on what the
    // user last saw.
    ReadFields();
    return ok;
}

// FinishInput runs only after OK, because && stops at a cancelled RunModal, and it can still turn
// the result into false. EndCall runs on both paths, and the rows are then redrawn to match the
// model's state after the call.
bool IoAssignDialog::EditInputSignal(int mode, int& number, IoPin& pin, std::string& description,
                                     bool& inverted, const IoPin& freePin)
{
    model_.PrepareInput(mode == kAddMode, number, pin, description, inverted, freePin);
    const bool ok = RunModal() && model_.FinishInput(number, pin, description, inverted);
    model_.EndCall();
    ShowPinRows();
    return ok;
}

// Same sequence as for inputs, but with a safety level going in and no polarity coming back.
bool IoAssignDialog::EditOutputSignal(int mode, int& number, IoPin& pin, std::string& description,
                                      int safetyLevel)
{
    model_.PrepareOutput(mode == kAddMode, number, pin, description, safetyLevel);
    const bool ok = RunModal() && model_.FinishOutput(number, pin, description);
    model_.EndCall();
    ShowPinRows();
    return ok;
}

// Uses the same window for choosing a register. reg refers to the caller's own pointer, and
// FinishRegisterPick gets it only after OK.
bool IoAssignDialog::SelectModbusRegister(ModbusRegister*& reg)
{
    model_.PrepareRegisterPick(reg);
    const bool ok = RunModal() && model_.FinishRegisterPick(reg);
    model_.EndCall();
    return ok;
}

// Register numbers above INT_MAX are capped on the way in, and the controls are redrawn at once
// from the new range.
void IoAssignDialog::SetAnalogRange(bool analog, double minVal, double maxVal, std::uint32_t minReg,
                                    std::uint32_t maxReg)
{
    model_.SetAnalogRange(analog, minVal, maxVal, FromRegister(minReg), FromRegister(maxReg));
    ShowModel();
}

void IoAssignDialog::GetAnalogRange(double& minVal, double& maxVal, std::uint32_t& minReg,
                                    std::uint32_t& maxReg)
{
    // These starting values stand if the model leaves them unwritten. Negative results come back
    // to the caller as 0.
    int from = 0, to = 1;
    model_.GetAnalogRange(minVal, maxVal, from, to);
    minReg = ToRegister(from);
    maxReg = ToRegister(to);
}

// --- model and controls --------------------------------------------------------------------

void IoAssignDialog::ShowModel()
{
    // Writes the whole state of the model into the controls. ChangeValue is used for text because,
    // unlike SetValue, it sends no text event. Text typed since the last ReadFields is overwritten
    // here, so callers that must keep it read the fields first.
    SetTitle(AssignWx(model_.Title()));
    number_->ChangeValue(AssignWx(model_.NumberText()));
    number_->Enable(model_.NumberEnabled());
    description_->ChangeValue(AssignWx(model_.Description()));
    description_->Enable(model_.DescriptionEnabled());
    activeLow_->SetValue(model_.ActiveLow());
    activeLow_->Enable(model_.ActiveLowEnabled());
    clearedOnEstop_->Show(model_.EstopBoxShown());
    clearedOnEstop_->SetValue(model_.EstopBoxChecked());
    modules_->Enable(model_.ModuleListEnabled());
    pins_->Enable(model_.PinListEnabled());
    ShowRanges();
    ShowPinRows();
}

// Redraws the type, the four range fields and the polarity box from the model. A field that is not
// flagged gets wxNullColour, which restores the default background after an earlier mark.
void IoAssignDialog::ShowRanges()
{
    type_->SetSelection(model_.IsAnalog() ? 1 : 0);
    for (int f = 0; f < 4; ++f) {
        const auto field = static_cast<IoAssignModel::RangeField>(f);
        wxTextCtrl* control = ranges_[static_cast<std::size_t>(f)];
        control->ChangeValue(AssignWx(model_.RangeText(field)));
        control->Enable(model_.RangesEnabled());
        // A stored value the field cannot hold stands out until it is mended.
        control->SetBackgroundColour(model_.RangeFlagged(field) ? wxColour(255, 200, 200) : wxNullColour);
        control->Refresh();
    }
    // Repeated from ShowModel because OnTypeSelected and OnFieldLeft call only this method, and
    // the polarity box must follow the model there too.
    activeLow_->SetValue(model_.ActiveLow());
    activeLow_->Enable(model_.ActiveLowEnabled());
}

// Brings the three lists in line with the model in two stages: a full refill only when the list
// revision has moved, then a row by row comparison for texts and ticks. This runs up to ten times
// a second, and refilling each time would make the lists flicker and lose their scroll position.
void IoAssignDialog::ShowPinRows()
{
    const auto& moduleRows = model_.ModuleRows();
    const auto& registerRows = model_.RegisterRows();
    const auto& pinRows = model_.PinRows();
    if (shownRevision_ != model_.ListRevision()) {
        shownRevision_ = model_.ListRevision();
        wxArrayString texts;
        for (const auto& row : moduleRows)
            texts.Add(AssignWx(row.text));
        // The module list is replaced only if its texts really differ, so it keeps its scroll
        // position when just the registers or pins have changed.
        if (modules_->GetStrings() != texts)
            modules_->Set(texts);
        texts.Clear();
        for (const auto& row : registerRows)
            texts.Add(AssignWx(row.text));
        registers_->Set(texts);
        texts.Clear();
        for (const auto& row : pinRows)
            texts.Add(AssignWx(row.text));
        pins_->Set(texts);
        pinHeader_->SetLabel(AssignWx(model_.PinHeader()));
    }
    // A row outside the list clears the selection instead of reaching wx as a bad index: with 4
    // entries, 0 to 3 are selected, while -1 and 4 give wxNOT_FOUND. Selecting from code sends no
    // list event, so the selection handlers are not entered again.
    const auto select = [](wxListBox* list, int row) {
        if (row >= 0 && row < static_cast<int>(list->GetCount()))
            list->SetSelection(row);
        else
            list->SetSelection(wxNOT_FOUND);
    };
    select(modules_, model_.SelectedModuleRow());
    select(registers_, model_.SelectedRegisterRow());
    select(pins_, model_.SelectedPinRow());
    // Bounded by both the model's rows and the list's entries, in case the counts differ. Only
    // rows that changed are touched, and Check sends no event, so redrawing a tick never comes
    // back as a toggle through OnPinToggled.
    for (std::size_t r = 0; r < pinRows.size() && r < pins_->GetCount(); ++r) {
        const auto row = static_cast<unsigned>(r);
        if (pins_->GetString(row) != AssignWx(pinRows[r].text))
            pins_->SetString(row, AssignWx(pinRows[r].text));
        if (pins_->IsChecked(row) != pinRows[r].checked)
            pins_->Check(row, pinRows[r].checked);
    }
}

// Copies the typed texts into the model as they stand, without checking them; judging them is left
// to the model. The type, the polarity and the list selections are not read here because their own
// handlers pass them on at each click.
void IoAssignDialog::ReadFields()
{
    model_.SetNumberText(number_->GetValue().utf8_string());
    model_.SetDescription(description_->GetValue().utf8_string());
    for (int f = 0; f < 4; ++f)
        model_.SetRangeText(static_cast<IoAssignModel::RangeField>(f),
                            ranges_[static_cast<std::size_t>(f)]->GetValue().utf8_string());
}

// --- handlers ------------------------------------------------------------------------------

void IoAssignDialog::Tell(IoAssignModel::Notice notice)
{
    // The dialog is the parent, so the box stays in front of it.
    if (notice == IoAssignModel::Notice::ProbeWarning)
        wxMessageBox(UiText("It is recommended to connect home switches and\nmeasurement probes to the main "
                            "module to ensure\nminimum latency. Using extension modules for this\nsignals "
                            "can result in imprecise measuremnts due\nto network transmission delays."),
                     UiText("Assign input pin"), wxOK | wxCENTRE, this);
    else if (notice == IoAssignModel::Notice::InputHint)
        wxMessageBox(UiText(kHint), wxMessageBoxCaptionStr, wxOK | wxCENTRE, this);
}

void IoAssignDialog::OnModuleSelected(wxCommandEvent&)
{
    // The model gets the typed texts first, so it handles the new module with the current entries.
    ReadFields();
    const IoAssignModel::Notice notice = model_.SelectModule(modules_->GetSelection());
    ShowPinRows();
    // The message box comes last because it blocks this handler: by then the lists behind it
    // already show the chosen module.
    Tell(notice);
}

void IoAssignDialog::OnRegisterSelected(wxCommandEvent&)
{
    model_.SelectRegister(registers_->GetSelection());
}

void IoAssignDialog::OnPinSelected(wxCommandEvent&)
{
    // Only the selection changes, and the list box already shows it, so no redraw is needed.
    model_.SelectPinRow(pins_->GetSelection());
}

void IoAssignDialog::OnPinToggled(wxCommandEvent& event)
{
    // The event carries the row whose box was clicked, which need not be the selected one. It is
    // checked against the list before IsChecked uses it.
    const int row = event.GetInt();
    if (row < 0 || row >= static_cast<int>(pins_->GetCount()))
        return;
    // wx has already flipped the box when this event arrives, so IsChecked gives the state the
    // user wants. If the model ends up with another state, the ShowPinRows call below sets the
    // tick back.
    const IoAssignModel::Notice notice = model_.TogglePin(row, pins_->IsChecked(static_cast<unsigned>(row)));
    ShowPinRows();
    Tell(notice);
}

void IoAssignDialog::OnActiveLowClicked(wxCommandEvent&)
{
    model_.SetActiveLow(activeLow_->GetValue());
    // Redrawn at once, so ticks that the new polarity alters in the model do not wait for the next
    // timer tick.
    ShowPinRows();
}

void IoAssignDialog::OnTypeSelected(wxCommandEvent&)
{
    // Must come before ShowRanges, which rewrites the four range fields from the model and would
    // otherwise discard what was typed.
    ReadFields();
    // Index 1 is analog; index 0 and wxNOT_FOUND (-1) both count as digital.
    model_.SetType(type_->GetSelection() > 0);
    ShowRanges();
}

void IoAssignDialog::OnTimer(wxTimerEvent&)
{
    // Refresh reports whether there is something new to show, so quiet ticks leave the controls
    // alone.
    if (model_.Refresh())
        ShowPinRows();
}

void IoAssignDialog::OnFieldLeft(wxFocusEvent& event)
{
    // The number field is tidied only when OK can take its number: one it cannot take stays as
    // typed, for OK to name. The range fields rewrite themselves.
    auto* field = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    if (field == number_ && number_->IsEnabled() &&
        model_.NumberRule().ReadAccepted(number_->GetValue().utf8_string()))
        number_->ChangeValue(AssignWx(model_.NumberRule().TextOnLeave(number_->GetValue().utf8_string())));
    // Fields 2 and 3 are the register limits, which are tidied here by their own rule. The value
    // limits (0 and 1) are rewritten only by the ShowRanges call below.
    for (int f = 2; f < 4; ++f)
        if (field == ranges_[static_cast<std::size_t>(f)])
            field->ChangeValue(AssignWx(IoAssignModel::RangeRule(static_cast<IoAssignModel::RangeField>(f))
                                            .TextOnLeave(field->GetValue().utf8_string())));
    // The focus event has to go on, since the native control needs it to finish losing the focus.
    event.Skip();
    // Put off until the focus change is complete, because ShowRanges rewrites and enables or
    // disables fields, possibly the one just gaining the focus. Reading first keeps the other
    // fields' typed text from being overwritten.
    CallAfter([this] {
        ReadFields();
        ShowRanges();
    });
}

// Runs the register choice in a dialog that lives only for this call. The result comes back
// through reg, and false means that the user cancelled or the model gave no register.
bool PickModbusRegister(wxWindow* parent, ModbusRegister*& reg)
{
    IoAssignDialog dialog(parent);
    return dialog.SelectModbusRegister(reg);
}

} // namespace talvex

/*
 * Shows the state of an AxisOptions object and feeds the user's choices back into it. SetAxis
 * loads a channel into options_, UpdateControls copies the resulting state to the controls, and
 * the handlers pass a choice on and, where other controls depend on it, copy the state back again.
 * In the other direction options_ reaches the user through the dialog itself, which implements
 * AxisOptionsPort with a register picker and a message box. The controls hold no state of their
 * own that Save would need.
 */
#include "ui/dialogs/setup/AxisOptionsDialog.h"

#include "ui/dialogs/hardware/IoAssignDialog.h"
#include "ui/widgets/UiText.h"

#include <initializer_list>
#include <string>
#include <vector>
#include <wx/button.h>
#include <wx/msgdlg.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace talvex {

// An empty pick falls back to PickModbusRegister, so PickRegister can call pick_ without testing
// it. options_ is handed the dialog as its port while the control pointers are still null; the
// controls show a channel's state after SetAxis.
AxisOptionsDialog::AxisOptionsDialog(wxWindow* parent, wxWindowID id, RegisterPick pick)
    : wxDialog(parent, id, UiText("Advanced Axis Configuration"), wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE),
      pick_(pick ? std::move(pick) : RegisterPick(PickModbusRegister)), options_(*this)
{
    const int kLabel = wxALL | wxALIGN_CENTER_VERTICAL;
    // Read-only fields wide enough for the sample text with the entry's own frame.
    const auto shown = [](wxWindow* parent, const char* name, const char* sample) {
        auto* field = new wxTextCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                                     wxTE_READONLY, wxDefaultValidator, name);
        field->SetMinSize(field->GetSizeFromTextSize(field->GetTextExtent(sample)));
        return field;
    };
    // Makes one radio group: just the first button carries wxRB_GROUP, and those created after it
    // join it. The window names count up from firstName, read before the button is appended, so
    // firstName 4 with three labels gives ID_RADIOBUTTON4 to ID_RADIOBUTTON6.
    const auto radios = [](wxWindow* parent, std::initializer_list<const char*> labels, int firstName) {
        std::vector<wxRadioButton*> buttons;
        for (const char* label : labels) {
            const std::string name = "ID_RADIOBUTTON" + std::to_string(firstName + static_cast<int>(buttons.size()));
            buttons.push_back(new wxRadioButton(parent, wxID_ANY, UiText(label), wxDefaultPosition, wxDefaultSize,
                                                buttons.empty() ? wxRB_GROUP : 0, wxDefaultValidator, name));
        }
        return buttons;
    };

    auto* axisRow = new wxBoxSizer(wxHORIZONTAL);
    axisRow->Add(new wxStaticText(this, wxID_ANY, UiText("Selected Axis"), wxDefaultPosition, wxDefaultSize, 0,
                                  "ID_STATICTEXT1"),
                 0, kLabel, 5);
    axisField = shown(this, "ID_TEXTCTRL1", "00: XX");
    axisRow->Add(axisField, 1, kLabel, 5);

    auto* stepGroup = new wxStaticBoxSizer(wxVERTICAL, this, UiText("Step/Dir Signal Mode"));
    const std::vector<wxRadioButton*> steps = radios(stepGroup->GetStaticBox(),
                                                     {"Incremental (classical stepper or servo), no MODBUS",
                                                      "Servo, single turn absolute, with MODBUS",
                                                      "Servo, multi turn absolute, with MODBUS"},
                                                     1);
    // The position in the label list becomes the index that UpdateControls and OnStepModeSelected
    // use, so the labels have to stay in the order of the AxisOptions mode values.
    for (std::size_t i = 0; i < steps.size(); ++i) {
        stepModeButtons[i] = steps[i];
        stepGroup->Add(steps[i], 0, wxALL, 5);
    }

    auto* modbusGroup = new wxStaticBoxSizer(wxVERTICAL, this, UiText("MODBUS Configuration"));
    wxWindow* box = modbusGroup->GetStaticBox();
    // Four columns make two rows of label, name, label, number. Column 1 holds the two names and
    // takes the spare width.
    auto* grid = new wxFlexGridSizer(4);
    grid->AddGrowableCol(1);
    const auto label = [box](const char* english, const char* name) {
        return new wxStaticText(box, wxID_ANY, UiText(english), wxDefaultPosition, wxDefaultSize, 0, name);
    };
    // Each slot is indexed by AxisOptions::Field because UpdateControls walks the fields by that
    // number. A new field needs a control here, or that loop meets a null pointer.
    modbusFields[AxisOptions::kDeviceName] = shown(box, "ID_TEXTCTRL2", "MMMMMMMMMMMMMMMM");
    modbusFields[AxisOptions::kDeviceAddress] = shown(box, "ID_TEXTCTRL3", "000");
    modbusFields[AxisOptions::kRegisterName] = shown(box, "ID_TEXTCTRL4", "MMMMMMMMMMMMMMMM");
    modbusFields[AxisOptions::kRegisterNumber] = shown(box, "ID_TEXTCTRL5", "000000");
    grid->Add(label("MODBUS Device", "ID_STATICTEXT2"), 0, kLabel, 5);
    grid->Add(modbusFields[AxisOptions::kDeviceName], 1, kLabel | wxEXPAND, 5);
    grid->Add(label("Address", "ID_STATICTEXT3"), 0, kLabel, 5);
    grid->Add(modbusFields[AxisOptions::kDeviceAddress], 0, kLabel, 5);
    grid->Add(label("Position Register", "ID_STATICTEXT4"), 0, kLabel, 5);
    grid->Add(modbusFields[AxisOptions::kRegisterName], 1, kLabel | wxEXPAND, 5);
    grid->Add(label("Address", "ID_STATICTEXT5"), 0, kLabel, 5);
    grid->Add(modbusFields[AxisOptions::kRegisterNumber], 0, kLabel, 5);
    changeButton = new wxButton(box, wxID_ANY, UiText("Change..."), wxDefaultPosition, wxDefaultSize, 0,
                                wxDefaultValidator, "ID_BUTTON1");
    // Stays locked until UpdateControls asks ChangeEnabled for the loaded channel.
    changeButton->Disable();
    grid->Add(changeButton, 0, wxALL, 5);
    modbusGroup->Add(grid, 1, wxEXPAND | wxRIGHT, 5);

    auto* homingGroup = new wxStaticBoxSizer(wxVERTICAL, this, UiText("Homing Options"));
    const std::vector<wxRadioButton*> homing = radios(homingGroup->GetStaticBox(),
                                                      {"Homing whenever required after drive disabled/enabled",
                                                       "Homing only once after power up",
                                                       "No homing, battery buffered absolute encoder"},
                                                      4);
    for (std::size_t i = 0; i < homing.size(); ++i) {
        homingButtons[i] = homing[i];
        homingGroup->Add(homing[i], 0, wxALL, 5);
    }
    // Selected, unseen, while the option in force is none of the three: a group always has one.
    noHomingButton_ = new wxRadioButton(homingGroup->GetStaticBox(), wxID_ANY, wxEmptyString, wxDefaultPosition,
                                        wxDefaultSize, 0, wxDefaultValidator, "ID_RADIOBUTTON7");
    // Created after the three homing buttons and without wxRB_GROUP, it belongs to their group, so
    // selecting it clears them. It is in no sizer and takes no space.
    noHomingButton_->Hide();

    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, UiText("Save")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(axisRow, 0, wxALL | wxEXPAND, 5);
    for (wxSizer* group : {static_cast<wxSizer*>(stepGroup), static_cast<wxSizer*>(modbusGroup),
                           static_cast<wxSizer*>(homingGroup)})
        column->Add(group, 0, wxALL | wxEXPAND, 5);
    column->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 5);
    SetSizer(column);
    column->SetSizeHints(this);

    // Setting a radio button from code sends no wxEVT_RADIOBUTTON, so UpdateControls can select
    // buttons without running these handlers again.
    for (wxRadioButton* button : stepModeButtons)
        button->Bind(wxEVT_RADIOBUTTON, &AxisOptionsDialog::OnStepModeSelected, this);
    for (wxRadioButton* button : homingButtons)
        button->Bind(wxEVT_RADIOBUTTON, &AxisOptionsDialog::OnHomingOptionSelected, this);
    changeButton->Bind(wxEVT_BUTTON, &AxisOptionsDialog::OnChangeRegister, this);
    // A handler bound to the dialog object runs before wxDialog's own handling of wxID_OK, which
    // lets OnSave hold the dialog open.
    Bind(wxEVT_BUTTON, &AxisOptionsDialog::OnSave, this, wxID_OK);
}

// options_ has to be loaded first, since UpdateControls reads everything but the axis text from
// it.
void AxisOptionsDialog::SetAxis(int axis, const std::string& text)
{
    options_.SetAxis(axis, text);
    axisField->ChangeValue(wxString::FromUTF8(text));
    UpdateControls();
}

// No control is read here: the handlers have already passed each choice to options_ when it was
// made.
void AxisOptionsDialog::Save()
{
    options_.Save();
}

// Forwards the port's request with this dialog as the picker's parent; reg is passed by reference,
// so the picker can replace the pointer.
bool AxisOptionsDialog::PickRegister(ModbusRegister*& reg)
{
    return pick_(this, reg);
}

void AxisOptionsDialog::ShowMessage(const std::string& text, const std::string& caption)
{
    wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), wxOK, this);
}

// Copies one way, from options_ to the controls, and may be repeated at any time.
void AxisOptionsDialog::UpdateControls()
{
    for (int f = 0; f < AxisOptions::kFieldCount; ++f)
        modbusFields[static_cast<std::size_t>(f)]->ChangeValue(
            wxString::FromUTF8(options_.FieldText(static_cast<AxisOptions::Field>(f))));
    changeButton->Enable(options_.ChangeEnabled());
    // The step mode is used as an index without a test, so it has to lie between 0 and
    // kStepModeCount - 1. The homing option may be negative, which selects the hidden button
    // instead.
    stepModeButtons[static_cast<std::size_t>(options_.SelectedStepMode())]->SetValue(true);
    const int homing = options_.SelectedHomingOption();
    (homing < 0 ? noHomingButton_ : homingButtons[static_cast<std::size_t>(homing)])->SetValue(true);
}

// Reads the mode from the buttons, not from the event, with incremental as the result when neither
// servo button is set. The controls are refreshed because the register fields and the Change
// button follow options_.
void AxisOptionsDialog::OnStepModeSelected(wxCommandEvent&)
{
    int mode = AxisOptions::kIncremental;
    if (stepModeButtons[AxisOptions::kSingleTurn]->GetValue())
        mode = AxisOptions::kSingleTurn;
    else if (stepModeButtons[AxisOptions::kMultiTurn]->GetValue())
        mode = AxisOptions::kMultiTurn;
    options_.SelectStepMode(mode);
    UpdateControls();
}

// Passes on 0, 1 or 2 in button order, so once the user has chosen, the negative "none of the
// three" case is no longer sent. No other control is refreshed after it.
void AxisOptionsDialog::OnHomingOptionSelected(wxCommandEvent&)
{
    int option = 0;
    if (homingButtons[1]->GetValue())
        option = 1;
    else if (homingButtons[2]->GetValue())
        option = 2;
    options_.SelectHomingOption(option);
}

// The controls are refreshed whatever ChangeRegister did, so a cancelled pick just shows the same
// state again.
void AxisOptionsDialog::OnChangeRegister(wxCommandEvent&)
{
    options_.ChangeRegister();
    UpdateControls();
}

// Skipping the event passes it on to wxDialog, which then ends the modal run with wxID_OK.
void AxisOptionsDialog::OnSave(wxCommandEvent& event)
{
    // Not skipped while refused: the dialog stays open with its choices.
    if (options_.CheckSave())
        event.Skip();
}

} // namespace talvex

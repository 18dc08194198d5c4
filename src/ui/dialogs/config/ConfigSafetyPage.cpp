/*
 * Builds the panel for stop, homing, door, circuit and soft limit options, and carries them
 * between the controls and a SafetyValues record. Load fills the controls from the settings and
 * axes; Store sends what Values reads back to the same two places. Radio buttons stand for
 * numbers: the homing warnings and door modes use their array index, the two-way choices 0 or 1.
 * Two handlers keep dependent controls enabled or disabled as the operator clicks, and Load sets
 * the same states itself.
 */
#include "ui/dialogs/config/ConfigSafetyPage.h"

#include "ui/config/ConfigModel.h"
#include "ui/config/SafetySettings.h"
#include "ui/dialogs/config/ConfigDialog.h"
#include "ui/dialogs/config/ConfigPageControls.h"
#include "ui/dialogs/config/ConfigText.h"
#include "ui/widgets/myTextCtrl.h"

#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

// A row indented under the control it belongs to: label, field, unit.
myTextCtrl* IndentedField(wxStaticBoxSizer* sizer, const char* label, const char* labelName, const char* name,
                          double minimum, double maximum, const char* unit, const char* unitName)
{
    wxWindow* box = sizer->GetStaticBox();
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    // The indent is 10 dialog units turned into pixels, so it keeps its proportion to the font.
    row->Add(box->ConvertDialogToPixels(wxSize(10, 10)).x, 0);
    row->Add(PageLabel(box, label, labelName), 0, kPageCell, 5);
    myTextCtrl* field = NumberField(box, name, minimum, maximum);
    row->Add(field, 0, kPageCell, 5);
    row->Add(PageLabel(box, unit, unitName), 0, kPageCell, 5);
    sizer->Add(row, 0, wxEXPAND, 0);
    return field;
}

} // namespace

ConfigSafetyPage::ConfigSafetyPage(ConfigDialog& dialog, wxWindow* notebook)
    : ConfigPage(dialog, notebook, "ID_PANEL9")
{
    // The static box, not the page, is the parent of the control, as wxStaticBoxSizer expects for
    // what it encloses.
    const auto box = [](wxStaticBoxSizer* sizer, const char* english, const char* name) {
        wxCheckBox* b = PageBox(sizer->GetStaticBox(), english, name);
        sizer->Add(b, 0, wxALL, 5);
        return b;
    };
    // Puts a radio button on a row of its own. Groups follow the order of these calls: one with
    // first set opens a group, and later ones join it until the next such call. The indent is in
    // dialog units, and 0 adds no spacer.
    const auto radio = [](wxStaticBoxSizer* sizer, const char* english, const char* name, bool first,
                          int indent = 0) {
        wxWindow* parent = sizer->GetStaticBox();
        wxRadioButton* r = PageRadio(parent, english, name, first);
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        if (indent)
            row->Add(parent->ConvertDialogToPixels(wxSize(indent, 10)).x, 0);
        row->Add(r, 0, kPageCell, 5);
        sizer->Add(row, 0, wxEXPAND, 0);
        return r;
    };

    auto* stopSizer = new wxStaticBoxSizer(wxVERTICAL, this, ConfigText("At program stop..."));
    spindleOffBox = box(stopSizer, "stop spindle", "ID_CHECKBOX14");
    coolantOffBox = box(stopSizer, "coolant off", "ID_CHECKBOX15");
    retractZBox = box(stopSizer, "lift Z to safe level after stop", "ID_CHECKBOX13");
    safeZLevelField = IndentedField(stopSizer, "Z axis safety level", "ID_STATICTEXT80", "ID_TEXTCTRL20",
                                    -999.999, 999.999, "mm", "ID_STATICTEXT81");
    saveZResetBox = box(stopSizer, "lift Z after coordinate reset", "ID_CHECKBOX22");
    runFromRapidBox = box(stopSizer, "allow rapid moves for \"run from here\"", "ID_CHECKBOX44");

    auto* homingSizer = new wxStaticBoxSizer(wxVERTICAL, this, ConfigText("Homing"));
    // A braced list is evaluated from left to right, so the buttons are created in array order and
    // the first one opens the group. The index is the warnHome number: the value 2 selects
    // ID_RADIOBUTTON7.
    warnHomeRadios = {
        radio(homingSizer, "Warn if no homing performed at power up only", "ID_RADIOBUTTON5", true),
        radio(homingSizer, "Warn each time when homing status unclear", "ID_RADIOBUTTON6", false),
        radio(homingSizer, "Don't care (NOT recommended)", "ID_RADIOBUTTON7", false),
        radio(homingSizer, "Enforce homing at power up", "ID_RADIOBUTTON19", false)};
    // It stands for no "WarnHomeMode" the system acts on.
    warnHomeRadios[kEnforceHoming]->Disable();
    homeAfterStopBox = box(homingSizer, "New Homing after E-stop required", "ID_CHECKBOX18");
    // Opens a second group within the same static box; otherwise a choice made here would clear
    // the homing warning chosen above.
    homeWhenMovingRadio =
        radio(homingSizer, "only if E-stop has been triggered while moving", "ID_RADIOBUTTON15", true, 10);
    homeAlwaysRadio =
        radio(homingSizer, "always when E-stop has been triggered", "ID_RADIOBUTTON16", false, 10);

    // The index is the door mode, and the number in the window name is not: mode 1 is
    // ID_RADIOBUTTON3 and mode 2 is ID_RADIOBUTTON2. Reordering the array would change the meaning
    // of stored values.
    auto* doorSizer = new wxStaticBoxSizer(wxVERTICAL, this, ConfigText("Safety Door"));
    doorRadios[0] = radio(doorSizer, "no Safety Door", "ID_RADIOBUTTON1", true);
    doorRadios[1] =
        radio(doorSizer, "temporary Feed Hold when Door open, auto resume", "ID_RADIOBUTTON3", false);
    doorRadios[1]->Disable(); // shown when stored, not offered
    // Mode 1 is not built: the door stops as in mode 2 and nothing resumes by itself.
    doorRadios[1]->SetLabel(doorRadios[1]->GetLabel() + "\n" +
                            ConfigText("(acts as \"Stop Program/Motion when door is opened\")"));
    doorRadios[2] = radio(doorSizer, "Stop Program/Motion when door is opened", "ID_RADIOBUTTON2", false);
    doorRadios[3] = radio(doorSizer, "Stop Program/Motion, but allow slow Jogging", "ID_RADIOBUTTON4", false);
    reducedSpeedField = IndentedField(doorSizer, "reduce Speed to", "ID_STATICTEXT82", "ID_TEXTCTRL32", 0,
                                      2000, "mm/min", "ID_STATICTEXT96");
    // Disabled until Load or a click on a door mode decides otherwise.
    reducedSpeedField->Disable();

    auto* signalsSizer = new wxStaticBoxSizer(wxVERTICAL, this, ConfigText("Safety Signals"));
    // Opens a group of its own, so the circuit choice is independent of the door mode.
    noCircuitRadio = radio(signalsSizer, "no Safety Circuit", "ID_RADIOBUTTON11", true);
    redundantCircuitRadio = radio(signalsSizer, "redundant Safety Circuit", "ID_RADIOBUTTON13", false);
    enablePermanentBox = box(signalsSizer, "Servos enabled permanently", "ID_CHECKBOX17");
    brakeDelayField = IndentedField(signalsSizer, "Holding brake delay", "ID_STATICTEXT140", "ID_TEXTCTRL51",
                                    0, 2, "s", "ID_STATICTEXT141");

    auto* limitsSizer = new wxStaticBoxSizer(wxVERTICAL, this, ConfigText("Soft Limits"));
    enforceSoftLimitsBox = box(limitsSizer, "Enforce soft limits", "ID_CHECKBOX27");

    auto* left = new wxBoxSizer(wxVERTICAL);
    left->Add(stopSizer, 0, wxALL | wxEXPAND, 5);
    left->Add(homingSizer, 0, wxALL | wxEXPAND, 5);
    auto* right = new wxBoxSizer(wxVERTICAL);
    right->Add(doorSizer, 0, wxALL | wxEXPAND, 5);
    right->Add(signalsSizer, 0, wxALL | wxEXPAND, 5);
    right->Add(limitsSizer, 0, wxALL | wxEXPAND, 5);
    auto* page = new wxBoxSizer(wxHORIZONTAL);
    // Both columns have proportion 1, so they share the width of the page equally.
    page->Add(left, 1, wxALL | wxEXPAND, 5);
    page->Add(right, 1, wxALL | wxEXPAND, 5);
    SetSizer(page);
    page->Fit(this);

    homeAfterStopBox->Bind(wxEVT_CHECKBOX, &ConfigSafetyPage::OnHomeAfterStopToggled, this);
    // Bound to all four buttons, so the speed field is updated on the way out of a mode as well as
    // into it.
    for (wxRadioButton* door : doorRadios)
        door->Bind(wxEVT_RADIOBUTTON, &ConfigSafetyPage::OnDoorModeChanged, this);
}

void ConfigSafetyPage::Load()
{
    const SafetyValues v = LoadSafetyValues(Model().Settings(), Model().Axes());
    spindleOffBox->SetValue(v.spindleOff);
    coolantOffBox->SetValue(v.coolantOff);
    retractZBox->SetValue(v.retractZ);
    ShowNumber(safeZLevelField, v.safeZLevel);
    saveZResetBox->SetValue(v.saveZReset);
    runFromRapidBox->SetValue(v.runFromRapid);
    homeAfterStopBox->SetValue(v.homeAfterStop);
    (v.homeAfterStopMode == 1 ? homeAlwaysRadio : homeWhenMovingRadio)->SetValue(true);
    // SetValue sends no event, so OnHomeAfterStopToggled does not run during a load and the
    // enabled states have to be set here.
    homeWhenMovingRadio->Enable(HomeAfterStopChoicesEnabled(v.homeAfterStop));
    homeAlwaysRadio->Enable(HomeAfterStopChoicesEnabled(v.homeAfterStop));
    (v.circuit == 1 ? redundantCircuitRadio : noCircuitRadio)->SetValue(true);
    // The array access is unchecked, so LoadSafetyValues has to deliver a number from 0 to 3 here,
    // and likewise for the door below.
    warnHomeRadios[static_cast<std::size_t>(v.warnHome)]->SetValue(true);
    doorRadios[static_cast<std::size_t>(v.door)]->SetValue(true);
    ShowNumber(reducedSpeedField, v.reducedSpeed);
    // Uses the same rule as OnDoorModeChanged, so the field looks the same after a load as after a
    // click on that mode.
    reducedSpeedField->Enable(ReducedSpeedEnabled(v.door));
    enablePermanentBox->SetValue(v.enablePermanent);
    ShowNumber(brakeDelayField, v.brakeDelay);
    enforceSoftLimitsBox->SetValue(v.enforceSoftLimits);
}

// The mode is the index of the selected button, so with the third one on the result is 2. It is -1
// if none is selected.
int ConfigSafetyPage::DoorMode() const
{
    for (std::size_t mode = 0; mode < doorRadios.size(); ++mode)
        if (doorRadios[mode]->GetValue())
            return static_cast<int>(mode);
    return -1;
}

SafetyValues ConfigSafetyPage::Values() const
{
    // ReadNumberField is a static member, so a plain function pointer serves as a short name for
    // it.
    const auto number = &ConfigDialog::ReadNumberField;
    SafetyValues v;
    v.spindleOff = spindleOffBox->GetValue();
    v.coolantOff = coolantOffBox->GetValue();
    v.retractZ = retractZBox->GetValue();
    v.safeZLevel = number(safeZLevelField);
    v.saveZReset = saveZResetBox->GetValue();
    v.runFromRapid = runFromRapidBox->GetValue();
    // Stays -1 if no button of the group is on, as with DoorMode.
    v.warnHome = -1;
    for (std::size_t entry = 0; entry < warnHomeRadios.size(); ++entry)
        if (warnHomeRadios[entry]->GetValue())
            v.warnHome = static_cast<int>(entry);
    v.homeAfterStop = homeAfterStopBox->GetValue();
    // Read even while the two buttons are disabled, so the choice is kept when the box above them
    // is off. Anything but homeAlwaysRadio counts as 0.
    v.homeAfterStopMode = homeAlwaysRadio->GetValue() ? 1 : 0;
    v.door = DoorMode();
    // Also read while the field is disabled, so the speed shown goes into the record under the
    // other door modes too.
    v.reducedSpeed = number(reducedSpeedField);
    v.circuit = redundantCircuitRadio->GetValue() ? 1 : 0;
    v.enablePermanent = enablePermanentBox->GetValue();
    v.brakeDelay = number(brakeDelayField);
    v.enforceSoftLimits = enforceSoftLimitsBox->GetValue();
    return v;
}

void ConfigSafetyPage::Store()
{
    StoreSafetyValues(Values(), Model().Settings(), Model().Axes());
}

void ConfigSafetyPage::OnHomeAfterStopToggled(wxCommandEvent&)
{
    // Only the enabled state changes; the selected button stays selected and is back in use when
    // the box is ticked again.
    const bool enabled = HomeAfterStopChoicesEnabled(homeAfterStopBox->GetValue());
    homeWhenMovingRadio->Enable(enabled);
    homeAlwaysRadio->Enable(enabled);
}

// Choosing the slow jog door first passes the text of the speed field through SlowJogReducedSpeed,
// then enables or disables the field. Other modes leave the text alone.
void ConfigSafetyPage::OnDoorModeChanged(wxCommandEvent&)
{
    const int door = DoorMode();
    if (door == kSlowJogDoor) {
        const std::string text = reducedSpeedField->GetValue().utf8_string();
        const std::string speed = SlowJogReducedSpeed(text);
        // Writes only on a difference, because ShowText clears the edited state. A typed speed
        // that stands keeps that state, so the key filter still brings it into the range from 0 to
        // 2000 when the field is left.
        if (speed != text)
            ShowText(reducedSpeedField, ConfigWx(speed));
    }
    reducedSpeedField->Enable(ReducedSpeedEnabled(door));
}

} // namespace talvex

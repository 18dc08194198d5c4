#pragma once
// The "Safety" page of the machine configuration dialog: the actions at a program stop, the
// homing warning, re-homing after an E-stop, the safety door with its reduced jog speed, the
// safety circuit, the brake delay and the soft limits. "Z axis safety level" and the rapid moves
// of "run from here" live in the axis parameters' copy, the rest in the machine settings.
#include "ui/dialogs/config/ConfigPage.h"

#include <array>

class wxCheckBox;
class wxCommandEvent;
class wxRadioButton;

namespace talvex {

class myTextCtrl;
struct SafetyValues;

class ConfigSafetyPage : public ConfigPage {
public:
    ConfigSafetyPage(ConfigDialog& dialog, wxWindow* notebook);

    void Load() override;
    void Store() override;

    wxCheckBox* spindleOffBox = nullptr;
    wxCheckBox* coolantOffBox = nullptr;
    wxCheckBox* retractZBox = nullptr;
    myTextCtrl* safeZLevelField = nullptr;
    wxCheckBox* saveZResetBox = nullptr;
    wxCheckBox* runFromRapidBox = nullptr;
    // "Warn ... at power up only", "Warn each time ...", "Don't care ...", "Enforce homing ...":
    // the last is shown disabled and never selected.
    std::array<wxRadioButton*, 4> warnHomeRadios{};
    wxCheckBox* homeAfterStopBox = nullptr;
    wxRadioButton* homeWhenMovingRadio = nullptr;
    wxRadioButton* homeAlwaysRadio = nullptr;
    // By door mode 0..3; mode 1 is shown disabled.
    std::array<wxRadioButton*, 4> doorRadios{};
    myTextCtrl* reducedSpeedField = nullptr;
    wxRadioButton* noCircuitRadio = nullptr;
    wxRadioButton* redundantCircuitRadio = nullptr;
    wxCheckBox* enablePermanentBox = nullptr;
    myTextCtrl* brakeDelayField = nullptr;
    wxCheckBox* enforceSoftLimitsBox = nullptr;

private:
    SafetyValues Values() const;
    int DoorMode() const;
    void OnHomeAfterStopToggled(wxCommandEvent& event);
    void OnDoorModeChanged(wxCommandEvent& event);
};

} // namespace talvex

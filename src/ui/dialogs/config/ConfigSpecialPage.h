#pragma once
// The "Special" page of the machine configuration dialog: drum engraving, laser bias, foam wire
// length, plasma torch height control and the tangential knife. Each group is editable only for
// its machine kinds (the kind the dialog applies), the others stay visible and disabled and save
// what they show. The drum values live in the axis parameters' copy, the rest in the machine
// settings.
#include "ui/dialogs/config/ConfigPage.h"

class wxCheckBox;
class wxChoice;
class wxCommandEvent;
class wxRadioButton;

namespace talvex {

class myTextCtrl;
struct SpecialValues;

class ConfigSpecialPage : public ConfigPage {
public:
    ConfigSpecialPage(ConfigDialog& dialog, wxWindow* notebook);

    void Load() override;
    void Store() override;
    void KindChanged() override;

    myTextCtrl* rotDiaField = nullptr;
    wxRadioButton* drumXRadio = nullptr;
    myTextCtrl* drumPosXField = nullptr;
    wxRadioButton* drumYRadio = nullptr;
    wxRadioButton* noDrumRadio = nullptr;
    myTextCtrl* drumPosYField = nullptr;
    myTextCtrl* drumPosZField = nullptr;
    wxCheckBox* autoDrumPosBox = nullptr;
    myTextCtrl* laserBiasField = nullptr;
    myTextCtrl* foamWireLenField = nullptr;
    myTextCtrl* thcDividerField = nullptr;
    myTextCtrl* thcGainField = nullptr;
    wxCheckBox* thcUseLimitsBox = nullptr;
    myTextCtrl* thcMinVoltField = nullptr;
    myTextCtrl* thcMaxVoltField = nullptr;
    myTextCtrl* thcDeadbandField = nullptr;
    myTextCtrl* thcJogSpeedField = nullptr;
    wxChoice* thcAutoModeChoice = nullptr;
    myTextCtrl* tanStopAngleField = nullptr;
    myTextCtrl* tanSkipAngleField = nullptr;
    wxChoice* tangentialModeChoice = nullptr;

private:
    SpecialValues Values() const;
    int DrumAxis() const;
    // Every group by the dialog's kind, the voltage window by its box and the drum positions by
    // the turning axis.
    void ApplyEnableState();
    void OnControlChanged(wxCommandEvent& event);
};

} // namespace talvex

#pragma once
// The "Extras" page of the machine configuration dialog: trajectory angles and tolerances, the
// CV-mode acceleration (held below the smallest stop acceleration of X, Y and Z), circle centres,
// default feed and spindle speed, spindle limits, delays and ramp, PWM, the main window's
// displays, the M4 and M7 buttons, CV default, ignoring D, mist nozzles and the jog S-curve.
// Every value is a machine setting.
#include "ui/dialogs/config/ConfigPage.h"

class wxCheckBox;
class wxChoice;
class wxCommandEvent;

namespace talvex {

class myTextCtrl;
struct ExtrasValues;

class ConfigExtrasPage : public ConfigPage {
public:
    ConfigExtrasPage(ConfigDialog& dialog, wxWindow* notebook);

    void Load() override;
    void Store() override;

    myTextCtrl* maxStopAngleField = nullptr;
    myTextCtrl* minSField = nullptr;
    myTextCtrl* trajectTolField = nullptr;
    myTextCtrl* maxSField = nullptr;
    myTextCtrl* maxBendAngleField = nullptr;
    myTextCtrl* spindleDelayField = nullptr;
    wxCheckBox* cvAccLimitedBox = nullptr;
    myTextCtrl* cvAccelerField = nullptr;
    myTextCtrl* spindleRampField = nullptr;
    myTextCtrl* centerToleranceField = nullptr;
    myTextCtrl* coolantDelayField = nullptr;
    wxCheckBox* centerAbsBox = nullptr;
    myTextCtrl* defaultFeedField = nullptr;
    myTextCtrl* pwmFreqField = nullptr;
    myTextCtrl* defaultRpmField = nullptr;
    wxCheckBox* displayFBox = nullptr;
    wxCheckBox* displaySBox = nullptr;
    wxCheckBox* defaultCvBox = nullptr;
    wxCheckBox* displayM4Box = nullptr;
    wxCheckBox* displayOvrBox = nullptr;
    wxCheckBox* invertPwmBox = nullptr;
    wxCheckBox* ignoreDBox = nullptr;
    wxCheckBox* displayM7Box = nullptr;
    myTextCtrl* sCurveTimeField = nullptr;
    wxChoice* mistNozzlesChoice = nullptr;
    myTextCtrl* sCurveRateField = nullptr;
    myTextCtrl* sCurveSpeedField = nullptr;

private:
    ExtrasValues Values() const;
    // The field editable while its box is ticked, and cut to the smallest stop acceleration.
    void UpdateAccelerationLimit();
    void OnCvAccelerationToggled(wxCommandEvent& event);
    void OnDisplayFeedToggled(wxCommandEvent& event);

    bool cvAccelerTyped_ = false;
};

} // namespace talvex

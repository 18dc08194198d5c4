#pragma once
// "Calculation of axis parameters": from one axis drive's motor, gear, screw or belt, moved mass
// and supply voltage, the steps per millimetre and rule-of-thumb limits for speed, acceleration
// and braking (CalculateDrive), recalculated after every change. Wrong inputs are marked light red
// and listed with the advice in the hints box; they never block. A pure calculator: it takes
// nothing from its opener and gives nothing back, OK and Cancel only close it.
#include "ui/setup/DriveCalculation.h"

#include <array>
#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxStaticText;
class wxTextCtrl;

namespace talvex {

class CalcDrive : public wxDialog {
public:
    // Centred over the parent; position and size are not used.
    CalcDrive(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
              const wxSize& size = wxDefaultSize);

    // Reads the inputs, marks the wrong ones and writes the results and the hints.
    void Calculate();
    // Appends the message to the hints, colours the field light red and focuses it.
    void MarkError(wxTextCtrl* field, const wxString& message);
    // Every field Calculate can mark back to its normal background (white when editable).
    void ClearErrors();

    // The field of an input.
    wxTextCtrl* InputField(DriveInput input) const { return inputFields[static_cast<int>(input)]; }

    wxChoice* motorTypeChoice = nullptr;    // "Stepping motor", "Servo motor"
    wxCheckBox* gearBox = nullptr;          // gear reduction on or off
    wxTextCtrl* gearRatioField = nullptr;   // always locked
    wxChoice* transmissionChoice = nullptr; // gear efficiency
    wxChoice* motorChoice = nullptr;        // "custom values" or a table motor
    std::array<wxStaticText*, 6> motorLabels{};
    wxStaticText* pulsesLabel = nullptr; // microsteps or encoder pulses
    wxChoice* driveTypeChoice = nullptr; // ball screw, acme screw, belt
    wxChoice* bearingChoice = nullptr;
    wxChoice* spindleChoice = nullptr; // "custom values" or a table screw
    wxCheckBox* brakingBox = nullptr;
    wxButton* calculateButton = nullptr;
    wxTextCtrl* hintsField = nullptr;
    // Results: steps/mm, critical rpm, inertia ratio, corner rpm, pulse frequency, max. velocity,
    // acceleration, braking distance, braking velocity.
    wxTextCtrl* stepsField = nullptr;
    wxTextCtrl* criticalRpmField = nullptr;
    wxTextCtrl* inertiaField = nullptr;
    wxTextCtrl* cornerRpmField = nullptr;
    wxTextCtrl* pulseFrequencyField = nullptr;
    wxTextCtrl* velocityField = nullptr;
    wxTextCtrl* accelerationField = nullptr;
    wxTextCtrl* brakingDistanceField = nullptr;
    wxTextCtrl* brakingVelocityField = nullptr;

private:
    // Handlers of the choices and check boxes; each ends in a calculation.
    void UpdateMotorLabels();
    void ShowMotorValues();
    void OnGearReduction();
    void OnTransmission();
    void OnDriveType();
    void OnBearing();
    void ShowSpindleValues();
    void OnBrakingDistance();

    std::array<wxTextCtrl*, kDriveInputCount> inputFields{};

    bool isStepper = true;
    bool isScrewDrive = true;
    double driveEfficiency = 0.8;
    bool hasGear = false;
    double gearEfficiency = 1.0;
    bool calcBraking = false;
    double bearingFactor = 220000000.0;
};

} // namespace talvex

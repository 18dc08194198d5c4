#pragma once
// The PWM output calibration without its window. While it lives, the operator's slider position
// drives the PWM output of the back end and a box switches the spindle, so the real speed or
// laser power can be measured; the five limits of the speed-to-duty mapping are edited here and
// stored by SaveCalibration. The window passes the operator's actions in and shows the texts
// again after each. GUI thread only.
#include "core/EntryRule.h"

#include <array>
#include <string>

namespace talvex {

class BackEnd;
class MachineState;

class PwmCalibration {
public:
    static constexpr int kSpindleForward = 3, kSpindleReverse = 4, kPwmOutput = 5;
    static constexpr int kCoarseMax = 1000, kFineMin = -100, kFineMax = 100;
    enum Limit { kMinS, kMaxS, kMinPwm, kMaxPwm, kMaxVolt, kLimitCount };

    // Loads and repairs the limits and drives the output at once; on a laser kind the bias is off
    // while the calibration runs. A null back end is sent nothing. `view` shows the machine whose
    // spindle the dialog switches (the simulation's in Demo mode).
    PwmCalibration(BackEnd* backEnd, MachineState& view);
    PwmCalibration(const PwmCalibration&) = delete;
    PwmCalibration& operator=(const PwmCalibration&) = delete;

    // The range a limit field's key filter keeps to.
    static EntryRule Rule(Limit limit);

    // The sliders and their arrows: each corrects the minima and updates the output. Moving the
    // coarse slider puts the fine one back to 0; its arrows do not.
    void SetCoarse(int position);
    void StepCoarse(int delta);
    void SetFine(int position);
    void StepFine(int delta);
    int Coarse() const { return coarse_; }
    int Fine() const { return fine_; }

    // A limit field's text as the window holds it; edited is true once the operator typed there.
    void SetField(Limit limit, const std::string& text, bool edited);
    const std::string& FieldText(Limit limit) const { return fields_[limit].text; }
    bool FieldEdited(Limit limit) const { return fields_[limit].edited; }
    double Value(Limit limit) const { return limits_[limit]; }

    // Enter in a field: a minimum corrects the maxima, a maximum the minima; none sends the
    // output. Enter in "max. V" reads the limits and updates the output.
    void Enter(Limit limit);
    // The PWM display's text into "min. PWM" (or "max. PWM"), then the correction of the other
    // side. The output keeps its duty.
    void InsertCurrentPwm(bool intoMax);

    // "PWM inverted": the setting at once (the back end reads it live), then the output.
    void SetInverted(bool on);
    bool Inverted() const { return inverted_; }
    // "M3 Output": switches the spindle forward; M4 goes off first, as an M3 does.
    void SetM3(bool on);
    bool M3() const { return m3_; }

    const std::string& SpeedText() const { return speedText_; }
    const std::string& PwmText() const { return pwmText_; }
    const std::string& VoltText() const { return voltText_; }

    // Every way out: output 3 off, M3 cleared, the PWM output at the duty of S = 0 and the laser
    // bias back. Without save the inversion goes back to its value at opening.
    void Exit(bool save);
    // Corrects the minima and stores the limits and the inversion in "ParameterTable.txt"; false
    // when the file could not be written (the settings are in force all the same).
    bool SaveCalibration();

private:
    struct Field {
        std::string text;
        bool edited = false;
    };

    void ReadLimits();
    void ShowLimits();
    void AdjustMaxLimits();
    void AdjustMinLimits();
    void UpdateOutput();
    void SetOutput(int output, bool on);

    BackEnd* backEnd_;
    MachineState& view_;
    std::array<double, kLimitCount> limits_{};
    std::array<Field, kLimitCount> fields_{};
    int coarse_ = 0, fine_ = 0;
    bool laser_ = false;
    double laserBias_ = 0;
    bool inverted_ = false, invertedAtOpening_ = false;
    bool m3_ = false;
    std::string speedText_, pwmText_, voltText_;
};

} // namespace talvex

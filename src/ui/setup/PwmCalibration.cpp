/*
 * Lets the operator drive the PWM output by hand while setting the speed, duty and voltage limits
 * that map onto it. Field texts are the source: ReadLimits turns them into numbers, the two Adjust
 * methods keep each minimum below its maximum, and UpdateOutput computes the output from the
 * numbers and the slider positions. The limits reach the machine settings only through
 * SaveCalibration, whereas the inversion is written at once. Exit must be called in the end, since
 * it switches the spindle output off and sets the analog output for zero speed. Without a back end
 * the calculations still run.
 */
#include "ui/setup/PwmCalibration.h"

#include "core/NumberText.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "machine/AxisConfig.h"
#include "machine/BackEnd.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"

#include <algorithm>

namespace talvex {

namespace {

constexpr double kSpeedLimit = 100000, kDutyLimit = 100;
// The smallest distance kept between a minimum and its maximum, in the units of the speed and duty
// fields.
constexpr double kSpeedGap = 1, kDutyGap = 0.1;

std::string CalibrationText(double value)
{
    return FormatFixed(value, 9, true);
}

} // namespace

PwmCalibration::PwmCalibration(BackEnd* backEnd, MachineState& view) : backEnd_(backEnd), view_(view)
{
    const MachineSettings& settings = GetMachineSettings();
    // Listed in the order of the Limit values that index the array; changing one order without the
    // other would mix up the limits.
    limits_ = {settings.MinS, settings.MaxS, settings.MinPwmDuty, settings.MaxPwmDuty, settings.MaxPwmVolt};
    // Only the working copies are repaired; the settings change when the calibration is saved.
    if (limits_[kMinS] >= limits_[kMaxS]) {
        limits_[kMinS] = 0;
        limits_[kMaxS] = 24000;
    }
    if (limits_[kMinPwm] >= limits_[kMaxPwm]) {
        limits_[kMinPwm] = 0;
        limits_[kMaxPwm] = 100;
    }
    if (limits_[kMaxVolt] < 1)
        limits_[kMaxVolt] = 10;
    laser_ = IsLaserMachineType(settings.MachineType);
    laserBias_ = settings.LaserBias;
    inverted_ = invertedAtOpening_ = settings.InvertPwm;
    m3_ = view_.TestModalBit(kModalSpindleCw);
    // The fields must be filled before any slider moves, because the Adjust methods read the
    // limits back from the texts.
    ShowLimits();
    UpdateOutput();
    // Holds for as long as the calibration is open; Exit replaces it with the stored bias as a
    // fraction, for example 25 as 0.25.
    if (laser_ && backEnd_)
        backEnd_->SetPwmBias(-1.0);
}

EntryRule PwmCalibration::Rule(Limit limit)
{
    switch (limit) {
    case kMinS:
    case kMaxS:
        return EntryRule::Float(0, kSpeedLimit);
    case kMinPwm:
    case kMaxPwm:
        return EntryRule::Float(0, kDutyLimit);
    default:
        return EntryRule::Float(1, 400);
    }
}

void PwmCalibration::SetCoarse(int position)
{
    // A direct move of the coarse slider drops the fine offset, whereas StepCoarse keeps it.
    coarse_ = std::clamp(position, 0, kCoarseMax);
    fine_ = 0;
    AdjustMinLimits();
    UpdateOutput();
}

void PwmCalibration::StepCoarse(int delta)
{
    coarse_ = std::clamp(coarse_ + delta, 0, kCoarseMax);
    AdjustMinLimits();
    UpdateOutput();
}

void PwmCalibration::SetFine(int position)
{
    fine_ = std::clamp(position, kFineMin, kFineMax);
    AdjustMinLimits();
    UpdateOutput();
}

void PwmCalibration::StepFine(int delta)
{
    SetFine(fine_ + delta);
}

void PwmCalibration::SetField(Limit limit, const std::string& text, bool edited)
{
    fields_[limit] = {text, edited};
}

// The limit named here is the one that stays and its partner gives way: a minimum pushes the
// maximum up, a maximum pulls the minimum down. The voltage has no partner, so it is only read and
// the output recomputed.
void PwmCalibration::Enter(Limit limit)
{
    switch (limit) {
    case kMinS:
    case kMinPwm:
        AdjustMaxLimits();
        break;
    case kMaxS:
    case kMaxPwm:
        AdjustMinLimits();
        break;
    default:
        ReadLimits();
        UpdateOutput();
        break;
    }
}

void PwmCalibration::InsertCurrentPwm(bool intoMax)
{
    // Marked as not edited, so the text is read as it stands. With 40 put into the minimum while
    // the maximum is also 40, the maximum moves to 40.1.
    fields_[intoMax ? kMaxPwm : kMinPwm] = {pwmText_, false};
    if (intoMax)
        AdjustMinLimits();
    else
        AdjustMaxLimits();
}

void PwmCalibration::SetInverted(bool on)
{
    inverted_ = on;
    // Written before UpdateOutput, because the back end goes by this setting when it sends the
    // duty.
    GetMachineSettings().InvertPwm = on;
    UpdateOutput();
}

void PwmCalibration::SetM3(bool on)
{
    // Forward and reverse are never switched on together.
    if (on && view_.TestModalBit(kModalSpindleCcw)) {
        SetOutput(kSpindleReverse, false);
        view_.ClearModalFlag(kModalSpindleCcw);
    }
    m3_ = on;
    view_.SetModalFlag(kModalSpindleCw, on);
    SetOutput(kSpindleForward, on);
}

// The `save` flag only decides whether the inversion stays; it stores nothing itself, which is
// SaveCalibration's work.
void PwmCalibration::Exit(bool save)
{
    SetOutput(kSpindleForward, false);
    view_.ClearModalFlag(kModalSpindleCw);
    m3_ = false;
    // The inversion in force first: the back end inverts the duty as it sends it.
    if (!save)
        GetMachineSettings().InvertPwm = inverted_ = invertedAtOpening_;
    // A laser, or a drive that runs from the analog value alone, must not stay driven: the duty
    // the back end sends for S = 0.
    if (backEnd_)
        backEnd_->SetAnalogOutput(kPwmOutput, 0.0);
    // The value the real back end starts with.
    if (laser_ && backEnd_)
        backEnd_->SetPwmBias(laserBias_ / 100.0);
}

bool PwmCalibration::SaveCalibration()
{
    // Takes in text still being edited and restores the gaps before anything is copied. The
    // settings in memory then change even if writing the file fails, which the return value
    // reports.
    AdjustMinLimits();
    MachineSettings& settings = GetMachineSettings();
    settings.MinS = limits_[kMinS];
    settings.MaxS = limits_[kMaxS];
    settings.MinPwmDuty = limits_[kMinPwm];
    settings.MaxPwmDuty = limits_[kMaxPwm];
    settings.MaxPwmVolt = limits_[kMaxVolt];
    settings.InvertPwm = inverted_;
    ParaFile& file = GetParameterFile(ParamFile::ParameterTable);
    settings.Save(file, true);
    return file.Write();
}

// A field the operator edited reads as leaving it would leave it; one the program wrote reads as
// its text.
void PwmCalibration::ReadLimits()
{
    for (int i = 0; i < kLimitCount; ++i) {
        const Field& field = fields_[i];
        // Only edited text goes through the range rule, so a stored value outside the range is not
        // altered merely by being shown.
        limits_[i] = field.edited ? Rule(Limit(i)).ReadClamped(field.text) : TextToDoubleOr0(field.text);
    }
}

void PwmCalibration::ShowLimits()
{
    for (int i = 0; i < kLimitCount; ++i)
        fields_[i] = {CalibrationText(limits_[i]), false};
}

// Keeps the minimum and raises the maximum: 24000 and 24000 become 24000 and 24001. At the top
// there is no room, so a minimum of 100000 ends as 99999 with a maximum of 100000.
void PwmCalibration::AdjustMaxLimits()
{
    ReadLimits();
    bool changed = false;
    if (limits_[kMinS] + kSpeedGap > limits_[kMaxS]) {
        limits_[kMaxS] = limits_[kMinS] + kSpeedGap;
        if (limits_[kMaxS] > kSpeedLimit) {
            limits_[kMaxS] = kSpeedLimit;
            limits_[kMinS] = kSpeedLimit - kSpeedGap;
        }
        changed = true;
    }
    if (limits_[kMinPwm] + kDutyGap > limits_[kMaxPwm]) {
        limits_[kMaxPwm] = limits_[kMinPwm] + kDutyGap;
        if (limits_[kMaxPwm] > kDutyLimit) {
            limits_[kMaxPwm] = kDutyLimit;
            limits_[kMinPwm] = kDutyLimit - kDutyGap;
        }
        changed = true;
    }
    // Rewrites all the fields and clears their edited marks; when nothing moved, the operator's
    // text stays as typed.
    if (changed)
        ShowLimits();
}

// The mirror of AdjustMaxLimits: the maximum is kept, so duties of 50 and 50 become 49.9 and 50. A
// maximum of 0 would push the minimum below zero, so the pair becomes 0 and 0.1.
void PwmCalibration::AdjustMinLimits()
{
    ReadLimits();
    bool changed = false;
    if (limits_[kMinS] + kSpeedGap > limits_[kMaxS]) {
        limits_[kMinS] = limits_[kMaxS] - kSpeedGap;
        if (limits_[kMinS] < 0) {
            limits_[kMinS] = 0;
            limits_[kMaxS] = kSpeedGap;
        }
        changed = true;
    }
    if (limits_[kMinPwm] + kDutyGap > limits_[kMaxPwm]) {
        limits_[kMinPwm] = limits_[kMaxPwm] - kDutyGap;
        if (limits_[kMinPwm] < 0) {
            limits_[kMinPwm] = 0;
            limits_[kMaxPwm] = kDutyGap;
        }
        changed = true;
    }
    if (changed)
        ShowLimits();
}

// The duty sent is the one before any inversion: the back end inverts it while "InvertPwm" is on.
void PwmCalibration::UpdateOutput()
{
    // A coarse step is worth 0.001 and a fine step 0.0005; the clamp keeps their sum within the
    // limits. Coarse 500 with fine 0 gives 0.5: duties of 10 to 90 yield 50, speeds of 0 to 24000
    // yield 12000, and a maximum of 10 V yields 5 V.
    const double f = std::clamp(coarse_ / 1000.0 + fine_ / 2000.0, 0.0, 1.0);
    const double pwm = limits_[kMinPwm] + (limits_[kMaxPwm] - limits_[kMinPwm]) * f;
    const double speed = limits_[kMinS] + (limits_[kMaxS] - limits_[kMinS]) * f;
    const double volt = pwm / 100 * limits_[kMaxVolt];
    speedText_ = CalibrationText(speed);
    pwmText_ = CalibrationText(pwm);
    voltText_ = CalibrationText(volt);
    if (backEnd_)
        backEnd_->SetAnalogOutput(kPwmOutput, pwm);
}

void PwmCalibration::SetOutput(int output, bool on)
{
    if (backEnd_)
        backEnd_->SetOutputNow(output, on);
}

} // namespace talvex

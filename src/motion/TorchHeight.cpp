// The real machine's torch height control: its parameters for the module (record 20), sent when
// the control is switched or the torch goes on or off, and the voltage the module measured in
// automatic mode taken back as the nominal one. Worker thread.
#include "motion/RealMachine.h"

#include "core/Logging.h"
#include "driver/CommandRecords.h"
#include "driver/TalvDriver.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"

#include <utility>

namespace talvex {

namespace {

constexpr int kTorchAxis = 2;
// Module parameter 4 holds the arc voltage the control measured, in 1/409.6 of the divided volts.
constexpr int kMeasuredVoltageParam = 4;
constexpr int kTorchVoltageVar = 981;
constexpr double kVoltRaw = 409.6;

} // namespace

void RealMachine::ApplyThc()
{
    const MachineSettings& settings = GetMachineSettings();
    const AxisRecord& z = GetAxisParameters().Axes[kTorchAxis];
    const int channel = GetAxisMap().MasterChannelOfAxis(kTorchAxis);
    const double scale = channel >= 0 && channel < static_cast<int>(stepScale_.size())
                             ? stepScale_[static_cast<std::size_t>(channel)]
                             : 0.0;
    double lower = thcZMin_ * scale;
    double upper = thcZMax_ * scale;
    // An inverted Z turns the range over.
    if (lower > upper)
        std::swap(lower, upper);
    const double vel = z.MaxVelocity * z.Resolution;
    const double acc = z.WorkAcceler * z.Resolution;
    ThcState& thc = GetThc();
    const bool on = thc.IsActive();
    if (on)
        LogMessage(0x43, "THC ON volt=%f vel=%f acc=%f auto=%d", thcVoltage_, vel, acc, thcAuto_ ? 1 : 0);
    else
        LogMessage(0x43, "THC OFF");
    // The divider is at least 1 once the settings are loaded.
    const double divider = settings.ThcDivider > 0 ? settings.ThcDivider : 1.0;
    TalvDriver* driver = ActiveDriver();
    const std::uint32_t id = ModuleId();
    // A refusal (a range the module cannot take) is not acted on.
    if (driver)
        driver->SetThc(id, on, channel, settings.ThcGain, thcVoltage_ / divider,
                       settings.ThcDeadband / divider, TruncInt32(lower), TruncInt32(upper), TruncInt32(vel),
                       TruncInt32(acc), thcAuto_ ? 1 : 0, z.DirInverted);
    if (on || !thc.IsAuto())
        return;
    std::int32_t measured = 0;
    if (!driver || !driver->ReadParams(id, kMeasuredVoltageParam, &measured, 1))
        return;
    thcVoltage_ = measured * settings.ThcDivider / kVoltRaw;
    InterpreterView().SetVar(kTorchVoltageVar, thcVoltage_);
    thc.SetAuto(false);
}

} // namespace talvex

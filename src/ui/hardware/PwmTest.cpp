/*
 * Holds the PWM output for as long as the object lives, through the active back end; without one
 * the calls do nothing.
 */
#include "ui/hardware/PwmTest.h"

#include "machine/AxisConfig.h"
#include "machine/BackEnd.h"
#include "machine/MachineSettings.h"

namespace talvex {

namespace {

void SetPwm(double percent)
{
    if (BackEnd* backEnd = ActiveBackEnd())
        backEnd->SetAnalogOutput(PwmTest::kPwmOutput, percent);
}

void SetBias(double factor)
{
    if (BackEnd* backEnd = ActiveBackEnd())
        backEnd->SetPwmBias(factor);
}

} // namespace

PwmTest::PwmTest()
{
    const MachineSettings& settings = GetMachineSettings();
    laser_ = IsLaserMachineType(settings.MachineType);
    laserBias_ = settings.LaserBias;
    if (laser_)
        SetBias(-1.0);
    SetPwm(0.0);
}

PwmTest::~PwmTest()
{
    // Output to 0 first, so the returning bias does not meet the slider's last value.
    SetPwm(0.0);
    // LaserBias is in percent: 25 becomes 0.25.
    if (laser_)
        SetBias(laserBias_ / 100.0);
}

void PwmTest::SetPercent(int percent)
{
    SetPwm(static_cast<double>(percent));
}

} // namespace talvex

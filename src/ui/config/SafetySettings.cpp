/*
 * Translates the stored safety settings, spread over the machine settings and the axis parameters,
 * into the page's values and back. Loading forces stored mode numbers into the range of their
 * buttons, while storing skips a radio group whose value is out of range.
 */
#include "ui/config/SafetySettings.h"

#include "core/NumberText.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "ui/config/ConfigFields.h"

namespace talvex {

SafetyValues LoadSafetyValues(const MachineSettings& s, const AxisParameters& axes)
{
    SafetyValues v;
    v.spindleOff = s.SpindleOff;
    v.coolantOff = s.CoolantOff;
    v.retractZ = s.RetractZ;
    v.safeZLevel = axes.SafeZLevel;
    v.saveZReset = s.SaveZReset;
    v.runFromRapid = axes.RunFromRapid;
    // One stored number feeds the box and its buttons: 1 ticks the box with mode 0, 2 ticks it
    // with mode 1. Storing reverses this.
    v.homeAfterStop = s.HomeAfterStop != 0;
    v.homeAfterStopMode = s.HomeAfterStop >= 2 ? 1 : 0;
    v.circuit = s.RedundantCircuit == 1 ? 1 : 0;
    v.warnHome = s.WarnHomeMode == 1 || s.WarnHomeMode == 2 ? s.WarnHomeMode : 0;
    v.door = s.SafetyDoorMode >= 1 && s.SafetyDoorMode <= 3 ? s.SafetyDoorMode : 0;
    v.reducedSpeed = s.ReducedSpeed;
    v.enablePermanent = s.EnablePermanent;
    v.brakeDelay = s.BrakeDelay;
    v.enforceSoftLimits = s.EnforceSoftLimits;
    return v;
}

void StoreSafetyValues(const SafetyValues& v, MachineSettings& s, AxisParameters& axes)
{
    axes.SafeZLevel = v.safeZLevel;
    axes.RunFromRapid = v.runFromRapid;
    s.RetractZ = v.retractZ;
    s.SaveZReset = v.saveZReset;
    s.SpindleOff = v.spindleOff;
    s.CoolantOff = v.coolantOff;
    s.HomeAfterStop = !v.homeAfterStop ? 0 : v.homeAfterStopMode == 1 ? 2 : 1;
    s.EnablePermanent = v.enablePermanent;
    s.ReducedSpeed = v.reducedSpeed;
    s.EnforceSoftLimits = v.enforceSoftLimits;
    // With no button selected the value is -1, so the stored mode stays; the door and circuit
    // tests below do the same.
    if (v.warnHome >= 0 && v.warnHome <= 2)
        s.WarnHomeMode = v.warnHome;
    if (v.door >= 0 && v.door <= 3)
        s.SafetyDoorMode = v.door;
    if (v.circuit == 0 || v.circuit == 1)
        s.RedundantCircuit = v.circuit;
    s.BrakeDelay = v.brakeDelay;
}

std::string SlowJogReducedSpeed(const std::string& text)
{
    // A text of "0" is replaced by the default of 1000, while "250" comes back as typed.
    return TextToDoubleOr0(text) > 0 ? text : FieldText(kDefaultReducedSpeed);
}

} // namespace talvex

/*
 * Copies the extra settings between MachineSettings and a plain value struct for the page. Most
 * values pass straight through; the CV acceleration is the exception, because the page may show a
 * derived value that must not be mistaken for the stored one.
 */
#include "ui/config/ExtrasSettings.h"

#include "core/NumberText.h"
#include "machine/MachineSettings.h"
#include "motionrules/CornerVelocity.h"
#include "ui/config/ConfigFields.h"

#include <algorithm>

namespace talvex {

double CvAccelerationLimit()
{
    return MinAxisStopAccelXYZ();
}

std::string CutCvAcceleration(const std::string& text, double limit)
{
    // Only a number above the limit is rewritten: with a limit of 800, "900" becomes "800.0",
    // while "750" comes back exactly as typed.
    return TextToDoubleOr0(text) > limit ? FieldText(limit) : text;
}

ExtrasValues LoadExtrasValues(const MachineSettings& s)
{
    ExtrasValues v;
    v.maxStopAngle = s.MaxStopAngle;
    v.maxBendAngle = s.MaxBendAngle;
    v.trajectTol = s.TrajectTol;
    v.cvAccLimited = s.CvAccLimited;
    // Without the limit switched on, the lowest work acceleration of X, Y and Z is shown instead
    // of the stored value. Both are capped by the stop acceleration, so a stored 900 shows as 800
    // when that is the cap.
    v.cvAcceler = std::min(s.CvAccLimited ? s.CvAcceler : MinAxisWorkAccelXYZ(), CvAccelerationLimit());
    v.centerTolerance = s.CenterTolerance;
    v.displayF = s.DisplayF;
    v.displayOvr = s.DisplayOvr;
    v.displayS = s.DisplayS;
    v.displayM4 = s.DisplayM4;
    v.displayM7 = s.DisplayM7;
    v.centerAbs = s.CenterAbs;
    v.defaultCv = s.DefaultCv;
    v.ignoreD = s.IgnoreD;
    v.defaultFeed = s.DefaultFeed;
    v.defaultRpm = s.DefaultRPM;
    v.minS = s.MinS;
    v.maxS = s.MaxS;
    v.pwmFreq = s.PwmFreq;
    v.sCurveTime = s.SCurveTime;
    v.sCurveRate = s.SCurveRate;
    v.sCurveSpeed = s.SCurveSpeed;
    v.spindleDelay = s.SpindleDelay;
    v.spindleRamp = s.SpindleRamp;
    v.coolantDelay = s.CoolantDelay;
    v.mistNozzles = ChoiceEntry(s.MistNozzles, kMistNozzleEntries);
    v.invertPwm = s.InvertPwm;
    return v;
}

void StoreExtrasValues(const ExtrasValues& v, MachineSettings& s)
{
    s.MaxStopAngle = v.maxStopAngle;
    s.MaxBendAngle = v.maxBendAngle;
    s.TrajectTol = v.trajectTol;
    // While the limit is off and nothing was typed, v holds the derived acceleration; storing it
    // would overwrite the operator's own value.
    if (v.cvAccLimited || v.cvAccelerTyped)
        s.CvAcceler = v.cvAcceler;
    s.CvAccLimited = v.cvAccLimited;
    s.CenterTolerance = v.centerTolerance;
    s.CenterAbs = v.centerAbs;
    s.DefaultFeed = v.defaultFeed;
    s.DefaultRPM = v.defaultRpm;
    s.MinS = v.minS;
    s.MaxS = v.maxS;
    s.DisplayF = v.displayF;
    s.DisplayOvr = v.displayOvr;
    s.DisplayS = v.displayS;
    s.DisplayM4 = v.displayM4;
    s.DisplayM7 = v.displayM7;
    s.DefaultCv = v.defaultCv;
    s.IgnoreD = v.ignoreD;
    s.PwmFreq = v.pwmFreq;
    s.SCurveTime = v.sCurveTime;
    s.SCurveRate = v.sCurveRate;
    s.SCurveSpeed = v.sCurveSpeed;
    s.SpindleDelay = v.spindleDelay;
    s.SpindleRamp = v.spindleRamp;
    s.CoolantDelay = v.coolantDelay;
    // A stored number outside the entries was loaded as -1 and is kept here.
    s.MistNozzles = ChoiceValue(v.mistNozzles, s.MistNozzles);
    s.InvertPwm = v.invertPwm;
}

} // namespace talvex

#pragma once
// The Extras page of the configuration dialog as values: trajectory, spindle, coolant, PWM,
// display and jog S-curve settings, and the CV-mode acceleration held below the smallest stop
// acceleration of X, Y and Z.
#include <string>

namespace talvex {

class MachineSettings;

struct ExtrasValues {
    double maxStopAngle = 0;
    double trajectTol = 0;
    double maxBendAngle = 0;
    bool cvAccLimited = false;
    double cvAcceler = 0;
    // The operator typed into the CV-mode field since the dialog opened.
    bool cvAccelerTyped = false;
    double centerTolerance = 0;
    bool centerAbs = false;
    double defaultFeed = 0;
    double defaultRpm = 0;
    double minS = 0;
    double maxS = 0;
    double spindleDelay = 0;
    double spindleRamp = 0;
    double coolantDelay = 0;
    double pwmFreq = 0;
    bool invertPwm = false;
    bool displayF = false;
    bool displayOvr = false;
    bool displayS = false;
    bool displayM4 = false;
    bool displayM7 = false;
    bool defaultCv = false;
    bool ignoreD = false;
    double sCurveTime = 0;
    double sCurveRate = 0;
    double sCurveSpeed = 0;
    int mistNozzles = -1;
};

// Entries of "Mist coolant nozzles".
inline constexpr int kMistNozzleEntries = 3;

// The CV-mode acceleration's ceiling: the smallest stop acceleration of X, Y and Z of the axis
// parameters in force (those stored, not the dialog's copy).
double CvAccelerationLimit();
// The field's text after the limit was applied: above it, the limit itself; otherwise as it was.
std::string CutCvAcceleration(const std::string& text, double limit);

// The controls for the settings. The CV-mode field shows "CvAcceler" while the box is ticked and
// the smallest work acceleration of X, Y and Z otherwise, cut to the limit either way.
ExtrasValues LoadExtrasValues(const MachineSettings& settings);
// The controls into the settings: "CvAcceler" from the field while the box is ticked or once the
// operator typed into it; unticked and untouched, the field shows the work acceleration in its
// place and "CvAcceler" keeps its stored number. The nozzle choice without a selection keeps its
// stored number.
void StoreExtrasValues(const ExtrasValues& values, MachineSettings& settings);

} // namespace talvex

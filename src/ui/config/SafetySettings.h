#pragma once
// The Safety page of the configuration dialog as values: the actions at a program stop, the
// homing warning and re-homing after an E-stop, the safety door, the safety circuit, the brake
// delay and the soft limits. Radio groups are entries: the index of the selected button in the
// page's order, -1 for none.
#include <string>

namespace talvex {

class AxisParameters;
class MachineSettings;

struct SafetyValues {
    bool spindleOff = false;
    bool coolantOff = false;
    bool retractZ = false;
    double safeZLevel = 0;
    bool saveZReset = false;
    bool runFromRapid = false;
    int warnHome = 0; // 0..2 as "WarnHomeMode"; 3 "Enforce homing at power up"
    bool homeAfterStop = false;
    int homeAfterStopMode = 0; // 0 only when moving, 1 always
    int door = 0;              // the door mode 0..3
    double reducedSpeed = 0;
    int circuit = 0; // 0 none, 1 redundant
    bool enablePermanent = false;
    double brakeDelay = 0;
    bool enforceSoftLimits = false;
};

// The homing choice that the page shows but does not offer.
inline constexpr int kEnforceHoming = 3;
inline constexpr int kSlowJogDoor = 3;
inline constexpr double kDefaultReducedSpeed = 1000.0;

// Stored numbers outside their buttons open as the first button.
SafetyValues LoadSafetyValues(const MachineSettings& settings, const AxisParameters& axes);
// "HomeAfterStop" is 0 while its box is clear, whatever button is selected; a homing choice
// outside 0..2 keeps the stored "WarnHomeMode".
void StoreSafetyValues(const SafetyValues& values, MachineSettings& settings, AxisParameters& axes);

// The two E-stop buttons: editable while re-homing is asked for.
inline bool HomeAfterStopChoicesEnabled(bool homeAfterStop)
{
    return homeAfterStop;
}
// "reduce Speed to": editable in the slow-jogging door mode.
inline bool ReducedSpeedEnabled(int door)
{
    return door == kSlowJogDoor;
}
// The reduced speed's text once slow jogging is chosen: the default for a text that reads as no
// positive number, else as it was.
std::string SlowJogReducedSpeed(const std::string& text);

} // namespace talvex

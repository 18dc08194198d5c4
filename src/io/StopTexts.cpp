/*
 * Builds the operator's text for a stop by looking at the inputs as they are now, not just at the
 * stored error. ComposeStopText picks the function by error code, and each of them falls back to a
 * general sentence when no switch, name or axis can be given.
 */
#include "io/StopTexts.h"

#include "core/Translate.h"
#include "io/IoMapping.h"
#include "machine/AxisMap.h"
#include "machine/BackEnd.h"

namespace talvex {

namespace {

constexpr int kEmergencyStopInput = 1;
// The limit inputs are numbered by axis from these bases: axis 0 has 20 and 40, axis 8 has 28 and
// 48.
constexpr int kMinusLimit = 20;
constexpr int kPlusLimit = 40;

// The display name of an input the mapping knows; false when it has none under the id.
bool InputName(int id, std::string& name)
{
    IoMapping& mapping = GetIoMapping();
    // The signal belongs to the mapping, so its name is copied out while the read lock is held.
    auto lock = mapping.ReadLock();
    const InputSignal* signal = mapping.GetInputSignal(id);
    if (!signal)
        return false;
    name = SignalDisplayName(*signal);
    return true;
}

} // namespace

std::string EmergencyStopText(int code, int detail)
{
    std::string suffix;
    bool estopActive = false;
    // The inputs are read before the mapping is locked: the back end takes that lock itself.
    if (BackEnd* backEnd = ActiveBackEnd()) {
        // An active emergency stop input replaces the code passed in, and the limit switches are
        // not looked at.
        if (backEnd->GetInput(kEmergencyStopInput)) {
            code = kErrEmergencyStop;
            estopActive = true;
        } else {
            const AxisMap& axes = GetAxisMap();
            int taken = 0;
            // Stops at the first hit, with minus tested before plus on each axis. If axis 1 is on
            // its plus switch and axis 2 on its minus switch, taken becomes 41.
            for (int axis = 0; axis < 9 && taken == 0; ++axis) {
                if (!axes.IsAxisUsed(axis))
                    continue;
                if (backEnd->GetInput(kMinusLimit + axis))
                    taken = kMinusLimit + axis;
                else if (backEnd->GetInput(kPlusLimit + axis))
                    taken = kPlusLimit + axis;
            }
            if (taken != 0) {
                code = kErrLimitSwitch;
                // Without a known name the suffix stays empty and the general limit switch text is
                // used alone.
                if (std::string name; InputName(taken, name))
                    suffix = ": " + name;
            }
        }
    }
    // The unread text needs both the detail and an inactive input. If a limit switch was found
    // above, the code has changed and this branch is not taken.
    if (code == kErrEmergencyStop)
        return detail == kEstopUnread && !estopActive ? UnreadStopText() : Translate("emergency stop switch triggered");
    return Translate("limit or home switch triggered") + suffix;
}

std::string AlarmInputText(int signalId)
{
    if (std::string name; InputName(signalId, name))
        return FormatTranslated("Alarm triggered: %s", name.c_str());
    // Signal 2 is alarm input 1; any other id gets the text for input 2.
    return Translate(signalId == 2 ? "alarm input #1 triggered" : "alarm input #2 triggered");
}

// Bit n of the mask stands for axis n. Mask 0x05 with axes 0 and 2 in use and lettered X and Z
// gives "X, Z". Bits of unused axes are ignored, and if no letter is left the general text is
// returned.
std::string ServoNotReadyText(int mask)
{
    const AxisMap& axes = GetAxisMap();
    std::string letters;
    for (int axis = 0; axis < 9; ++axis) {
        if (!axes.IsAxisUsed(axis) || (mask & (1 << axis)) == 0)
            continue;
        if (!letters.empty())
            letters += ", ";
        letters += axes.GetLetter(axis);
    }
    if (letters.empty())
        return Translate("one or more servo drives not ready");
    return FormatTranslated("servo drive of axis %s is not ready", letters.c_str());
}

std::string ComposeStopText(const Error_t& error)
{
    switch (error.code) {
    case kErrEmergencyStop:
    case kErrLimitSwitch:
        return EmergencyStopText(error.code, error.detail);
    case kErrAlarmInput1:
        return AlarmInputText(2);
    case kErrAlarmInput2:
        return AlarmInputText(3);
    case kErrServoNotReady:
        // The meaning of detail depends on the code: an axis mask here, the unread mark for an
        // emergency stop.
        return ServoNotReadyText(error.detail);
    default:
        return FallbackStopText(error.code);
    }
}

} // namespace talvex

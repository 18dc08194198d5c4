/*
 * Decides whether operator-started motion may go ahead, and starts homing. CheckHoming stands in
 * front of other motion and may ask the operator, while StartHoming serves the homing command
 * itself; both set the shared action state before they start the homing. ComputeJogging keeps no
 * state and turns machine status, program flags and user rights into the set of usable controls.
 */
#include "ui/main/control/MotionChecks.h"

#include "core/Logging.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/BackEnd.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "ui/main/control/MainWindowState.h"

namespace talvex {

bool MotionAllowedInStatus(int status, bool inMaintenance, bool withDoorOpen, int safetyDoorMode)
{
    switch (status) {
    case kStatusDemo:
    case kStatusReady:
    case kStatusHandwheel: return true;
    case kStatusMaintenance: return inMaintenance;
    case kStatusDoorOpen: return withDoorOpen && safetyDoorMode == 3;
    default: return false;
    }
}

bool HomingCommands::CheckHoming(bool proceed)
{
    MachineState& view = ActiveState();
    // Answers true whatever proceed says; that argument counts only once the dialog has been
    // shown.
    if (view.TestModalBit(kHomedBit) || GetMachineSettings().WarnHomeMode == 2 || GetMachineSettings().IsDemoMode())
        return true;
    BackEnd* backEnd = ActiveBackEnd();
    if (backEnd && backEnd->GetInput(kAutoHomingDoneInput)) {
        backEnd->SetOutputNow(kHomingCompletedOutput, true);
        return true;
    }
    LogMessage(0x12, "CheckHoming enter");
    port_.SuspendInputDevices();
    LogMessage(0x12, "CheckHoming show dialog");
    const int answer = port_.AskHoming();
    bool success = false;
    if (answer == kAnswerHomeNow) {
        LogMessage(0x12, "CheckHoming start homing");
        // The same guards as the homing command: the right, and a machine that may move.
        if (port_.CheckRight(Rights::ActionHoming, false) && port_.CheckMotionAllowed(true, false) && backEnd) {
            actionState_ = kActionHoming;
            backEnd->Home(0x1FF);
        }
        // Read right after the start, so a homing still under way answers false and the caller's
        // motion does not follow it.
        success = view.TestModalBit(kHomedBit);
        LogMessage(0x12, "CheckHoming homing return early");
    } else if (answer == kAnswerNoHoming) {
        // Going on without homing sets the homed bit itself, so the next check passes without
        // asking while the bit stays set.
        view.SetModalFlag(kHomedBit, true);
        if (backEnd)
            backEnd->SetOutputNow(kHomingCompletedOutput, true);
        success = true;
    }
    LogMessage(0x12, "CheckHoming answer=%d success=%d", answer, success ? 1 : 0);
    port_.ResumeInputDevices();
    return success && proceed;
}

bool HomingCommands::StartHoming(int axis)
{
    if (axis < kAllAxes || axis >= kAxisCount)
        return false;
    // One bit per axis: 0x1FF covers axes 0 to 8, and axis 2 alone gives 1 << 2 = 4.
    const int mask = axis == kAllAxes ? 0x1FF : 1 << axis;
    BackEnd* backEnd = ActiveBackEnd();
    // Any action in progress blocks a new homing; only a homing is stopped by the repeated
    // command.
    if (actionState_ != kActionNone) {
        if (actionState_ == kActionHoming && backEnd)
            backEnd->StopJog();
        return false;
    }
    const std::string letter = axis == kAllAxes ? std::string() : GetAxisMap().GetLetter(axis);
    if (axis != kAllAxes && !port_.ConfirmAxisHoming(letter))
        return false;
    // Checked after the question, because the machine status can change while the operator is
    // answering.
    if (!port_.CheckMotionAllowed(true, false))
        return false;
    actionState_ = kActionHoming;
    if (GetAxisParameters().HomingOrder == 6)
        port_.StartMacro(axis == kAllAxes ? "G74" : "G74 " + letter + "0");
    else if (backEnd)
        backEnd->Home(mask);
    port_.EnableJogging();
    return true;
}

JoggingEnables ComputeJogging(const JoggingInputs& in, const std::function<bool(RightId)>& hasRight)
{
    JoggingEnables e;
    const bool running = (in.execFlags & 0x2u) != 0;
    const int s = in.machineState;
    const bool idle = in.actionState == kActionNone;
    const bool movable = s == 0 || s == 6 || s == -1;
    // An open door, status 5, allows jogging in door mode 3 but stays outside movable, so the
    // spindle, mist and flood controls remain disabled.
    e.ena = idle && !running && (movable || (s == 5 && in.safetyDoorMode == 3));
    e.jogX = e.ena && hasRight(Rights::ActionJogX);
    e.jogY = e.ena && hasRight(Rights::ActionJogY);
    e.diagonals = e.jogX && e.jogY;
    constexpr RightId axisRights[7] = {Rights::ActionJogZ, Rights::ActionJogA, Rights::ActionJogB, Rights::ActionJogC,
                                       Rights::ActionJogU, Rights::ActionJogV, Rights::ActionJogW};
    for (std::size_t i = 0; i < 7; ++i)
        e.jogAxes[i] = in.axisLetters[i] && e.ena && hasRight(axisRights[i]);
    e.park = e.ena && hasRight(Rights::SpecialMoveToPark);
    e.zero = e.ena && hasRight(Rights::SpecialMoveToZero);
    // Stays enabled while homing runs so that a second press can reach StartHoming and stop it.
    e.homeAll = ((e.ena || in.servoReadySharesEstop) && hasRight(Rights::ActionHoming)) ||
                in.actionState == kActionHoming;
    e.toolChange = e.ena && hasRight(Rights::SpecialManualToolChange);
    // Mist and flood stay usable during an MDI action or a running program; the spindle controls
    // need both to be absent.
    const bool v = (idle || in.actionState == kActionMdi) && movable;
    const bool w = v && !running && idle;
    e.spindleCw = w && hasRight(Rights::ActionOutputsSpindleCW);
    e.spindleCcw = w && hasRight(Rights::ActionOutputsSpindleCCW);
    e.mist = v && hasRight(Rights::ActionOutputsMist);
    e.flood = v && hasRight(Rights::ActionOutputsFlood);
    e.outputList = (w || (s == 3 && (idle || in.actionState == kActionMdi))) &&
                   hasRight(Rights::ActionOutputsChangeOutputs);
    e.maintenance = s == 3 || s == 5 || s == 6;
    if (in.actionState == kActionMdi) {
        e.macroStop = true;
    } else {
        const bool h = idle && !running && hasRight(Rights::SpecialStartMacros) && (s == 0 || s == 5 || s == 6 || s == -1);
        e.macroList = h;
        e.macroStart = h && in.macroSelected;
    }
    // With status 0, no action and flags 0x11, start and runFrom are both enabled: 0x11 & 0x5 is 1
    // and 0x11 & 0x10 is 0x10.
    e.startAllowed = (s == 0 || s == -1) && idle && (in.execFlags & 0x5u) != 0;
    e.start = e.startAllowed;
    e.stop = running;
    e.runFrom = e.startAllowed && (in.execFlags & 0x10u) != 0;
    e.rewind = (in.editEnabled && idle) || (in.execFlags & 0x20u) != 0;
    return e;
}

} // namespace talvex

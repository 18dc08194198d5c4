/*
 * Turns a requested target into one move sent to the back end, and stops whatever action is
 * running. The public moves all end in StartMove, which refuses unless ActionState is kActionNone,
 * has PlanDirectMove clamp the target and test the path, and then marks the action as a jog.
 * Right, homing and motion checks are not made there but in CanStart, which also supplies the
 * current position, so it has to run before the target is built. Coordinates are machine
 * coordinates throughout; work positions are converted first.
 */
#include "ui/main/control/DirectMoves.h"

#include "core/Error.h"
#include "core/Logging.h"
#include "core/Translate.h"
#include "core/Vector3D.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/BackEnd.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "motionrules/SoftLimits.h"
#include "ui/main/control/Jogging.h"
#include "ui/main/control/MainWindowState.h"

#include <algorithm>
#include <cmath>

namespace talvex {

namespace {

constexpr int kMoveZAxis = 2;
constexpr int kFirstNonXYAxis = 2;

Vector3D MoveXyzOf(const AxisVector& p)
{
    return {p[0], p[1], p[2]};
}

// The W axis when it is lifted like Z, else -1.
int LiftedWAxis()
{
    // A W axis counts only when the machine has one and TreatWasZ is set; the callers test for a
    // negative result before they index with it.
    const int w = GetAxisMap().IndexOfLetter('W');
    return w >= 0 && GetMachineSettings().TreatWasZ ? w : -1;
}

} // namespace

bool IsFinitePosition(const AxisVector& p)
{
    for (int i = 0; i < kAxisCount; ++i)
        if (!std::isfinite(p[i]))
            return false;
    return true;
}

DirectMovePlan PlanDirectMove(const MachineState& view, const AxisVector& cur, const AxisVector& target,
                              bool onlyXY, bool lift)
{
    DirectMovePlan plan;
    AxisVector& tgt = plan.target;
    tgt = target;
    const int w = LiftedWAxis();
    if (onlyXY)
        for (int axis = kFirstNonXYAxis; axis < kAxisCount; ++axis)
            tgt[axis] = cur[axis];
    // The clamp follows the XY-only step, so the positions kept from cur pass through the limits
    // as well.
    for (int axis = 0; axis < kAxisCount; ++axis)
        tgt[axis] = view.ClampToAxisLimits(axis, tgt[axis]);
    // With lift, a move from Z -5 to Z -30 travels at -5, and one from -40 to -10 travels at -10.
    // Without lift the travel height is -30 in the first case.
    double safeZ = lift ? std::max(cur[kMoveZAxis], tgt[kMoveZAxis]) : tgt[kMoveZAxis];
    double safeW = w < 0 ? 0.0 : (lift ? std::max(cur[w], tgt[w]) : tgt[w]);
    // The target is already clamped, but the height may come from cur, which is not.
    safeZ = view.ClampToAxisLimits(kMoveZAxis, safeZ);
    if (w >= 0)
        safeW = view.ClampToAxisLimits(w, safeW);
    plan.safeZ = safeZ;

    // The path has four corners: cur, up (cur at travel height), across (target at travel height)
    // and the target itself.
    AxisVector up = cur;
    AxisVector across = tgt;
    up[kMoveZAxis] = across[kMoveZAxis] = safeZ;
    if (w >= 0)
        up[w] = across[w] = safeW;
    // A leg that covers no distance is left out. Exact comparison works because the travel height
    // is a copy of one of the two values unless the clamp changed it.
    const bool rises = cur[kMoveZAxis] != safeZ || (w >= 0 && cur[w] != safeW);
    const bool descends = tgt[kMoveZAxis] != safeZ || (w >= 0 && tgt[w] != safeW);
    plan.hitsKeepout = (rises && LineHitsKeepout(MoveXyzOf(cur), MoveXyzOf(up))) ||
                       LineHitsKeepout(MoveXyzOf(up), MoveXyzOf(across)) ||
                       (descends && LineHitsKeepout(MoveXyzOf(across), MoveXyzOf(tgt)));
    return plan;
}

bool DirectMoves::StopAny()
{
    BackEnd* backEnd = ActiveBackEnd();
    switch (state_.ActionState) {
    case kActionNone:
        return false;
    case kActionMdi:
    case kActionHoming:
        // Their follow-up ends them; the state must stay until it has.
        return StopDirectAction(state_.ActionState, backEnd);
    case kActionHandwheel:
        port_.EndHandwheelMode();
        break;
    default:
        LogMessage(kLogUserActions | 3, "DirectMove stopped");
        if (backEnd)
            backEnd->StopJog();
        state_.ActionState = kActionNone;
        break;
    }
    state_.DirectMovePending = false;
    state_.CameraMovePending = false;
    // Nothing runs now: no toggle may show a move.
    port_.SetToggle(DirectMoveToggle::Park, false);
    port_.SetToggle(DirectMoveToggle::Zero, false);
    return true;
}

bool DirectMoves::StartMove(const AxisVector& target, bool onlyXY, bool lift)
{
    // This comes before the refusals below, so the handwheel is reset even when no move follows.
    port_.ResetHandWheel();
    if (state_.ActionState != kActionNone)
        return false;
    BackEnd* backEnd = ActiveBackEnd();
    if (!backEnd)
        return false;
    // A damaged park position or camera offset must not reach the drives.
    if (!IsFinitePosition(target)) {
        port_.PrintMessage(Translate("The target of the move is not a number: nothing moves"));
        return false;
    }
    AxisVector cur;
    backEnd->GetActPos(cur);
    port_.StartTimer1();
    const DirectMovePlan plan = PlanDirectMove(ActiveState(), cur, target, onlyXY, lift);
    if (plan.hitsKeepout) {
        Error_t error;
        error.code = kErrKeepoutCollision;
        port_.PrintMessage(ErrorText(error));
        return false;
    }
    backEnd->MoveTo(plan.target, port_.ActJogSpeed(), plan.safeZ, false);
    // Set only once the move is sent, so every refusal above leaves the window free for the next
    // action.
    state_.ActionState = kActionJog;
    state_.DirectMovePending = true;
    return true;
}

bool DirectMoves::DirectMove(bool start, const AxisVector& target)
{
    if (!start) {
        StopAny();
        return false;
    }
    return StartMove(target, port_.OnlyXYChoice() == 1, true);
}

bool DirectMoves::MoveAllAxes(const AxisVector& target)
{
    // Goes past CanStart, so the right, homing and motion checks are up to the caller.
    return StartMove(target, false, true);
}

bool DirectMoves::MoveAxesTo(const std::vector<std::pair<int, double>>& targets)
{
    AxisVector target;
    if (state_.ActionState != kActionNone || !CanStart(0, true, target))
        return false;
    // CanStart has filled target with the current position, so an axis not listed stays put.
    // Indexes out of range are ignored, and for a repeated axis the last entry wins.
    for (const auto& [axis, position] : targets)
        if (axis >= 0 && axis < kAxisCount)
            target[axis] = position;
    return StartMove(target, false, true);
}

bool DirectMoves::CanStart(RightId right, bool inMaintenance, AxisVector& cur)
{
    // cur is written only when every check has passed; a caller must not use it after false.
    if (right != 0 && !port_.CheckRight(right, false))
        return false;
    if (!port_.CheckHoming(true) || !port_.CheckMotionAllowed(inMaintenance, false))
        return false;
    BackEnd* backEnd = ActiveBackEnd();
    if (!backEnd)
        return false;
    backEnd->GetActPos(cur);
    return true;
}

void DirectMoves::ToggleMove(DirectMoveToggle toggle, const char* name, RightId right)
{
    LogMessage(kLogUserActions | 3, "UserAction: %s", name);
    if (state_.ActionState != kActionNone) {
        // Any of the toggles stops any direct move.
        StopAny();
        // StopAny returns early for an MDI line or homing without touching the toggles, so the
        // pressed button is reset here.
        port_.SetToggle(toggle, false);
        return;
    }
    bool started = false;
    AxisVector cur;
    if (CanStart(right, true, cur)) {
        AxisVector target;
        if (toggle == DirectMoveToggle::Park)
            target = GetAxisParameters().ParkPos;
        else
            target = ActiveState().GetCurrTransformation().ToMachine(AxisVector());
        started = DirectMove(true, target);
    }
    // Pressed only while its move runs.
    port_.SetToggle(toggle, started);
}

void DirectMoves::OnParkPos()
{
    ToggleMove(DirectMoveToggle::Park, "ParkPos", Rights::SpecialMoveToPark);
}

void DirectMoves::OnZeroPos()
{
    ToggleMove(DirectMoveToggle::Zero, "ZeroPos", Rights::SpecialMoveToZero);
}

void DirectMoves::MoveToZero(int axis)
{
    LogMessage(kLogUserActions | 3, "UserAction: MoveToZero axis=%d", axis);
    if (axis < 0) {
        // The key-up of a held key stops the move even if it has not arrived.
        StopAny();
        return;
    }
    if (axis >= kAxisCount || state_.ActionState != kActionNone)
        return;
    AxisVector cur;
    if (!CanStart(Rights::SpecialMoveToZero, false, cur))
        return;
    // The axis is zeroed in work coordinates and the result converted back. With a plain X shift
    // of 100, machine X 130 is work X 30, and the target becomes machine X 100.
    const Transformation& level = ActiveState().GetCurrTransformation();
    AxisVector work = level.FromMachine(cur);
    work[axis] = 0;
    // Calls StartMove directly, so the XY-only choice cannot hold back the chosen axis, and no
    // lift is made first.
    StartMove(level.ToMachine(work), false, false);
}

bool DirectMoves::OnMoveToCamera(bool forward)
{
    LogMessage(kLogUserActions | 3, "UserAction: MoveToCamera");
    if (state_.ActionState != kActionNone) {
        StopAny();
        return false;
    }
    AxisVector target;
    if (!CanStart(0, true, target))
        return false;
    const MachineState& view = ActiveState();
    const double sign = forward ? 1.0 : -1.0;
    // target still holds the current position. From X 200 with an offset of 50, forward goes to
    // 250 and back to 150.
    target[0] += sign * view.GetVar(kCameraOffsetX);
    target[1] += sign * view.GetVar(kCameraOffsetY);
    if (!DirectMove(true, target))
        return false;
    // Set after the move is accepted, so a refused one leaves no camera move pending.
    state_.CameraMovePending = true;
    return true;
}

} // namespace talvex

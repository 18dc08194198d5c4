/*
 * Moves the work zero and selects the coordinate system, keeping the displays, the stored values
 * and the tool path in step. Zeroing, typed coordinates and the camera zero meet in
 * ChangeOffsetTo, which sets and stores the offset, refreshes the displays through UpdateOffset
 * and lets RebuildIfOffsetsChanged decide about the tool path. SetCoordMode switches the system
 * and makes a simpler rebuild decision of its own. A rotation is sent as a G-code line, and rotary
 * turns chosen with it wait in pendingRotary_ until DirectActionClosed reports how that line
 * ended. NoteMdiStart has to run before an MDI line, since the rebuild decision compares against
 * the system it recorded.
 */
#include "ui/main/control/WorkOffsets.h"

#include "core/Logging.h"
#include "core/NumberText.h"
#include "core/Translate.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/BackEnd.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "ui/main/control/DirectActions.h"
#include "ui/main/control/DirectMoves.h"
#include "ui/main/control/MainWindowState.h"

#include <cmath>

namespace talvex {

namespace {

constexpr int kLogOffsetChanges = 0x1003;
constexpr int kOffsetZAxis = 2;
constexpr double kMmPerInch = 25.4;
// The letter code of A; B and C follow.
constexpr int kFirstRotaryLetter = 4;

// Without a back end the vector comes back as constructed, so callers need no null check.
AxisVector ActMachinePosition()
{
    AxisVector act;
    if (BackEnd* backEnd = ActiveBackEnd())
        backEnd->GetActPos(act);
    return act;
}

} // namespace

std::vector<std::string> OffsetChoiceItems()
{
    std::vector<std::string> items{Translate("G53 (machine coordinates)")};
    const AxisParameters& axes = GetAxisParameters();
    // The system number is one ahead of the comment's index: k = 1 is G54 with OffsetComments[0],
    // k = 6 is G59 with OffsetComments[5].
    for (int k = 1; k <= 6; ++k) {
        const std::string& comment = axes.OffsetComments[static_cast<std::size_t>(k - 1)];
        items.push_back("G" + std::to_string(53 + k) + " (" +
                        (comment.empty() ? Translate("workpiece offset") : comment) + ")");
    }
    return items;
}

void WorkOffsets::SetCoordMode(int index)
{
    MachineState& view = ActiveState();
    const int current = view.GetCurrTransNum();
    LogMessage(kLogUserActions | 3, "UserAction: CoordMode/Offset %d", index);
    // Choosing the current system or an index outside 0..6 is no change: it needs no right and
    // stores nothing, but still ends handwheel mode when no program runs.
    const bool change = index != current && index >= 0 && index <= 6;
    if (!port_.IsProgramRunning() && (!change || port_.CheckRight(Rights::SpecialChangeOffsets, false))) {
        port_.EndHandwheelMode();
        if (change) {
            port_.MarkMoved();
            view.SetCurrOffsetFromFile(index);
            if (!port_.InterpreterValid() || (port_.UsedOffsets() & kMovesBeforeOffset) != 0)
                port_.RebuildToolpath();
            view.SaveToolState();
        }
    }
    // Also after a refusal: the choice the operator changed shows the system in force again.
    UpdateOffset(true);
}

void WorkOffsets::UpdateOffset(bool force)
{
    MachineState& view = ActiveState();
    const int index = view.GetCurrTransNum();
    const bool trans = view.IsTransformActive();
    const bool g43 = view.TestModalBit(kModalToolLength);
    bool changed = true;
    // The chain logs only the first difference it finds, but one difference is enough to refresh
    // everything below.
    if (index != lastOffsetIndex_)
        LogMessage(kLogOffsetChanges, "UpdateOffset() offset change G%d", 53 + index);
    else if (trans != lastTransformActive_)
        LogMessage(kLogOffsetChanges, "UpdateOffset() Trans changed %d", trans ? 1 : 0);
    else if (port_.LengthCompShown() != g43)
        LogMessage(kLogOffsetChanges, "UpdateOffset() LenComp G43 %d", g43 ? 1 : 0);
    else {
        LogMessage(kLogOffsetChanges, "UpdateOffset() NO CHANGE");
        changed = false;
    }
    lastOffsetIndex_ = index;
    lastTransformActive_ = trans;
    if (force || changed) {
        port_.UpdateMachineTransform();
        port_.ShowCoordinateSystem(index);
        port_.SetDisplayState(index == 0 ? 0 : (trans ? 2 : 1));
        port_.ShowLengthComp(g43);
        AxisParameters& axes = GetAxisParameters();
        // The drum centre follows the work zero, lowered in Z by half the default diameter: a zero
        // at Z 10 with diameter 40 gives 10 - 20 = -10.
        if (axes.AutoDrumPos) {
            const AxisVector zero = view.GetCurrTransformation().ToMachine(AxisVector());
            axes.DrumPos = {zero[0], zero[1], zero[2] - GetMachineSettings().DefaultRotDia * 0.5};
        }
    }
    // Stands outside the change test, so the variable follows the Z axis's lower limit on every
    // call.
    view.SetVar(kLowestZVariable, view.GetAxisMinLimit(kOffsetZAxis));
}

// The right is asked first, so a missing right is reported even during a run; the refusals for a
// running program and for G53 are silent.
bool WorkOffsets::MayChangeOffsets()
{
    if (!port_.CheckRight(Rights::SpecialChangeOffsets, false))
        return false;
    return !port_.IsProgramRunning() && ActiveState().GetCurrTransNum() >= 1;
}

// The correction is taken in machine coordinates, after ToMachine has applied the current
// transformation, so a rotated system needs no special case. With no rotation, an X offset of 100,
// the machine at 130 and a wanted work value of 0, ToMachine gives 100 and the new offset is 100 +
// (130 - 100) = 130.
AxisVector WorkOffsets::OffsetFor(const AxisVector& act, const AxisVector& work)
{
    const Transformation& level = ActiveState().GetCurrTransformation();
    return level.GetTotalOffset() + (act - level.ToMachine(work));
}

void WorkOffsets::ResetAxis(int axis)
{
    if (axis < 0)
        LogMessage(kLogUserActions | 3, "UserAction: ResetAll");
    else
        LogMessage(kLogUserActions | 3, "UserAction: ResetAxis=%d", axis);
    if (axis >= kAxisCount || !MayChangeOffsets())
        return;
    port_.EndHandwheelMode();
    const AxisVector act = ActMachinePosition();
    // Starts from the present work position, so with a single axis the others keep the coordinates
    // they show.
    AxisVector target = ActiveState().GetCurrTransformation().FromMachine(act);
    const int w = GetAxisMap().IndexOfLetter('W');
    bool liftApplies = true;
    if (axis < 0) {
        target.Clear();
    } else {
        target[axis] = 0;
        // A machine without W has a negative index here, which cannot match because axis is 0 or
        // more in this branch.
        liftApplies = axis == kOffsetZAxis || axis == w;
    }
    // The lift must come after the new offset is in force, because LiftAfterZero converts its
    // target with the current transformation.
    if (!ChangeOffsetTo(OffsetFor(act, target)))
        return;
    if (liftApplies && GetMachineSettings().SaveZReset)
        LiftAfterZero(target);
}

// The target is the work position just after zeroing. Z, and W when it is treated as Z, is only
// ever raised to the tool length: length 50 over a fresh zero gives 50, while an axis already
// higher stays where it is.
void WorkOffsets::LiftAfterZero(AxisVector target)
{
    const MachineState& view = ActiveState();
    const double t = view.GetCurrToolLength();
    if (t > target[kOffsetZAxis])
        target[kOffsetZAxis] = t;
    const int w = GetAxisMap().IndexOfLetter('W');
    if (w >= 0 && GetMachineSettings().TreatWasZ && t > target[w])
        target[w] = t;
    // A move like any direct move: the machine must be allowed to move, and every stop ends it.
    // The zero stays when it may not.
    if (!port_.CheckMotionAllowed(true, false))
        return;
    moves_.MoveAllAxes(view.GetCurrTransformation().ToMachine(target));
}

// Checks neither the right nor a running program; the caller asks MayChangeOffsets first. Inches
// are converted before the relative sum because work coordinates are in millimetres: "1" typed as
// relative inches at X 10 gives 25.4 + 10 = 35.4.
bool WorkOffsets::TypeCoordinate(int axis, const std::string& text, bool relative)
{
    if (axis < 0 || axis >= kAxisCount)
        return false;
    double v = 0;
    if (!TextToDouble(text, v) || !std::isfinite(v)) {
        port_.PrintMessage(FormatTranslated("Not a number: %s", text.c_str()));
        return false;
    }
    if (GetMachineSettings().DisplayInch)
        v *= kMmPerInch;
    const AxisVector act = ActMachinePosition();
    AxisVector work = ActiveState().GetCurrTransformation().FromMachine(act);
    if (relative)
        v += work[axis];
    work[axis] = v;
    return ChangeOffsetTo(OffsetFor(act, work));
}

bool WorkOffsets::ChangeOffsetTo(const AxisVector& offset)
{
    MachineState& view = ActiveState();
    if (view.GetCurrTransNum() < 1)
        return false;
    if (!IsFinitePosition(offset)) {
        port_.PrintMessage(Translate("The new offset is not a number: the offset is kept"));
        return false;
    }
    LogMessage(kLogOffsetChanges, "ChangeOffsetTo: X=%f Y=%f Z=%f", offset[0], offset[1], offset[2]);
    // The view must hold the new offset first, since the steps after it store, show and compare
    // the view's current one.
    view.SetCurrOffsetGlobal(offset);
    view.PutCurrOffsetToFile();
    UpdateOffset(true);
    LogMessage(kLogOffsetChanges, "ChangeOffsetTo() Rebuild...");
    RebuildIfOffsetsChanged();
    return true;
}

// Outside MDI an invalid interpreter state forces a rebuild. Otherwise it takes a changed offset
// the program uses, any changed offset when the program moves before selecting a system, a changed
// transformation, or an MDI line that switched systems under such a program. An MDI line that
// starts in G54 (1) and ends in G55 (2) therefore rebuilds only if the program moves first.
void WorkOffsets::RebuildIfOffsetsChanged()
{
    const MachineState& view = ActiveState();
    const std::uint32_t used = port_.UsedOffsets();
    const std::uint32_t changed = view.GetChangedOffsetMask();
    const bool mdi = state_.ActionState == kActionMdi;
    const bool movesFirst = (used & kMovesBeforeOffset) != 0;
    if ((!mdi && !port_.InterpreterValid()) || (used & changed) != 0 || (changed != 0 && movesFirst) ||
        view.IsTransformChanged() || (mdi && view.GetCurrTransNum() != mdiStartIndex_ && movesFirst))
        port_.RebuildToolpath();
}

void WorkOffsets::SetOffsetToCamera()
{
    LogMessage(kLogUserActions | 3, "UserAction: Set Offset to Camera");
    // Refused as a zero is: it would shift the work zero under a running program.
    if (!MayChangeOffsets())
        return;
    // The position becomes the offset itself, without OffsetFor: machine X 200 with a camera
    // offset of 35 puts the X zero at 235. Axes other than X and Y take the machine position
    // unshifted.
    AxisVector pos = ActMachinePosition();
    const MachineState& view = ActiveState();
    pos[0] += view.GetVar(DirectMoves::kCameraOffsetX);
    pos[1] += view.GetVar(DirectMoves::kCameraOffsetY);
    ChangeOffsetTo(pos);
}

void WorkOffsets::ApplyLengthCompensation(bool on)
{
    MachineState& view = ActiveState();
    // The flag is set first because the view's own UpdateOffset recomputes from it. That is not
    // this class's UpdateOffset, so no display is refreshed here.
    view.SetModalFlag(kModalToolLength, on);
    view.UpdateOffset();
}

double WorkOffsets::CurrentRotation()
{
    return ActiveState().GetCurrTransformation().TransformAngle(0);
}

void WorkOffsets::OnRotate()
{
    LogMessage(kLogUserActions | 3, "UserAction: RotateDialog");
    if (port_.IsMachineRunning() || !port_.CheckRight(Rights::SpecialChangeOffsets, false))
        return;
    if (state_.ActionState == kActionJog)
        moves_.DirectMove(false, AxisVector());
    RotationChoice choice;
    {
        // The inner scope destroys the dialog, which stores its place, before any command or move
        // starts; the answers live on in choice.
        const std::unique_ptr<RotateDialogPort> dialog = port_.MakeRotateDialog();
        dialog->SetAngle(CurrentRotation());
        if (dialog->ShowModal() != kDialogOk)
            return;
        choice.rotationChanged = dialog->IsAngleChanged();
        choice.angle = dialog->GetAngle();
        for (std::size_t i = 0; i < choice.rotaryChanged.size(); ++i) {
            const int code = kFirstRotaryLetter + static_cast<int>(i);
            choice.rotaryChanged[i] = dialog->IsAxisChanged(code);
            choice.rotaryStep[i] = dialog->GetAxisStep(code);
        }
    }
    ApplyRotation(choice);
}

void WorkOffsets::ApplyRotation(const RotationChoice& choice)
{
    bool lineSent = false;
    // A non-finite angle stops only the rotation line; rotary steps chosen with it still run, and
    // at once, because no line was sent.
    if (choice.rotationChanged && !std::isfinite(choice.angle)) {
        port_.PrintMessage(Translate("The rotation angle is not a number: the rotation is kept"));
    } else if (choice.rotationChanged) {
        // An angle of 0.005 lies within kNoRotation and sends G69, while 15 sends a G68 line with
        // that angle.
        std::string command = "G69";
        if (std::fabs(choice.angle) > kNoRotation)
            command = "G17 G68 R" + FormatFixed(choice.angle, 9, true);
        // The line has to run as an MDI action, because it is the end of such an action that
        // brings DirectActionClosed and releases a waiting turn.
        state_.ActionState = kActionMdi;
        port_.BeginDirectAction();
        port_.ExecuteCommand(command);
        lineSent = true;
    }
    // Each axis turns by its steps from where it stands now: a handwheel jog made while the
    // dialog was open stays.
    const AxisVector position = ActMachinePosition();
    std::vector<std::pair<int, double>> targets;
    const AxisMap& map = GetAxisMap();
    for (std::size_t i = 0; i < choice.rotaryChanged.size(); ++i) {
        const int code = kFirstRotaryLetter + static_cast<int>(i);
        if (!map.HasLetter(code) || !choice.rotaryChanged[i])
            continue;
        const int axis = map.AxisOfLetter(code);
        // An axis standing at 90 with a step of -30 gets the target 60.
        targets.emplace_back(axis, position[axis] + choice.rotaryStep[i]);
    }
    if (targets.empty())
        return;
    if (lineSent)
        pendingRotary_ = std::move(targets);
    else
        moves_.MoveAxesTo(targets);
}

void WorkOffsets::DirectActionClosed(std::uint32_t runFlags)
{
    if (!pendingRotary_)
        return;
    // Moving out of an optional leaves it engaged, so the reset is what makes a turn run once and
    // not again at the next MDI end.
    const std::vector<std::pair<int, double>> targets = std::move(*pendingRotary_);
    pendingRotary_.reset();
    BackEnd* backEnd = ActiveBackEnd();
    const bool faulted = backEnd && IsFaultState(backEnd->GetState());
    // The line must have set the done flag and not the error flag; a run that ended with neither
    // also drops the turn. A missing back end does not count as a fault.
    if ((runFlags & kRunError) != 0 || (runFlags & kRunDone) == 0 || faulted) {
        port_.PrintMessage(
            Translate("The rotary axes were not turned: the rotation command did not end normally."));
        return;
    }
    moves_.MoveAxesTo(targets);
}

void WorkOffsets::NoteMdiStart()
{
    // Until the first call the index is -1, which differs from every real system and would count
    // as a switch.
    mdiStartIndex_ = ActiveState().GetCurrTransNum();
}

} // namespace talvex

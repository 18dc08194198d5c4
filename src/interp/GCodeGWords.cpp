// The G words: word-time handlers of the modal groups and the execution of the motion code.
#include "interp/GCodeParser.h"

#include "core/Logging.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "interp/FrontEnd.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineCommand.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"

#include <cmath>

namespace talvex {

namespace {

constexpr char kAxisLetters[] = "XYZABCUVW";

} // namespace

// Each modal group owns one bit of lineGroups_. The first word of group 3 sets bit value 8; a
// second one on the same line finds it set and raises the error. The group must lie in 0 to 31,
// since a wider shift of a 32-bit value is undefined.
void GCodeParser::UseModalGroup(int group)
{
    const std::uint32_t bit = std::uint32_t{1} << group;
    if ((lineGroups_ & bit) != 0)
        RaiseParserError(*this, kErrMultipleGCodes);
    lineGroups_ |= bit;
}

// Changes the program's own view first, then sends the same change down the chain. The code g
// names the mode, not the word programmed: switching inches off still sends G20, with flag 0.
void GCodeParser::SetModal(int bit, bool on, int g)
{
    ownState_->SetModalFlag(bit, on);
    MachineCommand command('G', g);
    command.flag = on ? 1 : 0;
    // The receiving view keeps its motion code in the G register.
    command.value = ownState_->GetVarByLetter('G');
    chain_->AddCmd(command);
}

void GCodeParser::SetInch(bool on)
{
    // Millimetres per program unit; PlainLetter and ScaleFactors divide by it to recover plain
    // numbers.
    unitFactor_ = on ? 25.4 : 1.0;
    SetModal(kModalInch, on, 20);
}

void GCodeParser::SetIncremental(bool on)
{
    incremental_ = on;
    SetModal(kModalIncremental, on, 91);
}

void GCodeParser::SetPathMode(bool continuous)
{
    SetModal(kModalContinuous, continuous, 62);
}

void GCodeParser::SetToolLengthComp(bool on)
{
    // Queued moves finish under the old length offset before it changes; afterwards the position
    // is read back, because the same machine position has new coordinates.
    WaitForMachine();
    SetModal(kModalToolLength, on, 43);
    ownState_->UpdateOffset();
    ReadbackPos();
}

void GCodeParser::SetRadiusComp(int g)
{
    if (g == 40) {
        if (IsRadiusCompActive()) {
            SwitchRadiusComp(0, 0.0, false);
            chain_->AddCmd(MachineCommand('G', 40));
        }
        return;
    }
    // A programmed diameter is a length in the program's unit; the tool table's is millimetres.
    double radius = HasLetter('D') ? GetLetter('D') * unitFactor_ / 2.0 : ownState_->GetVar(923) / 2.0;
    // A radius below the position tolerance counts as none: nothing is switched and no command is
    // sent.
    if (std::fabs(radius) < GetAxisParameters().PositionTolerance)
        return;
    // A negative radius means the other side. In millimetres, G41 with D-6 gives -3, which becomes
    // radius 3 on side 3 - 1 = 2, so G42 is sent.
    int side = g == 41 ? 1 : 2;
    if (radius < 0) {
        radius = -radius;
        side = 3 - side;
    }
    SwitchRadiusComp(side, radius, false);
    chain_->AddCmd(MachineCommand('G', side == 1 ? 41 : 42));
}

void GCodeParser::RequireNoRadiusComp(bool resuming)
{
    if (ownState_->TestModalBit(kModalCompLeft) || ownState_->TestModalBit(kModalCompRight) ||
        IsRadiusCompActive())
        RaiseParserError(*this, resuming ? kErrResumeInCompensation : kErrCompensationActive);
}

void GCodeParser::SetOffset(int g)
{
    // G53 selects system 0, the machine coordinates, and G54 selects system 1. Sync follows
    // because the standing tool has other coordinates in the new system.
    ownState_->SetCurrOffsetFromFile(g - 53);
    MachineCommand command('G', g);
    command.value = ownState_->GetVarByLetter('G');
    chain_->AddCmd(command);
    Sync();
}

// Changes the current level of both views (once when they share it) while each keeps its
// machine position. The level of G53 never changes: machine coordinates do not move.
void GCodeParser::ChangeTransformation(bool scaling, bool on)
{
    MachineState* views[2] = {attachedState_, ownState_.get()};
    // Machine positions are taken before a level changes. Computed later, they would pass through
    // the new transformation and the tool would seem to have moved.
    AxisVector machine[2] = {views[0]->GetMachinePosition(), views[1]->GetMachinePosition()};
    Transformation* levels[2] = {&views[0]->GetCurrTransformation(), &views[1]->GetCurrTransformation()};
    // With a shared level the loop must run once, or the rotation would be added twice.
    const int count = levels[0] == levels[1] ? 1 : 2;
    const Vector3D fix{target_[0], target_[1], target_[2]};
    for (int i = 0; i < count; ++i) {
        if (views[i]->GetCurrTransNum() == 0) {
            LogMessage(0x1003, "G%d in G53 leaves the machine coordinates alone", scaling ? 51 : 68);
            continue;
        }
        Transformation& level = *levels[i];
        if (scaling) {
            if (!on) {
                level.RemoveScale();
            } else {
                const Vector3D factors = ScaleFactors();
                level.SetScale(factors.x, factors.y, factors.z, fix);
            }
        } else if (on) {
            // The rotation turns about the normal of the active plane: axis 2 for plane 0, axis 1
            // for plane 1, axis 0 otherwise.
            const int axis = plane_ == 0 ? 2 : (plane_ == 1 ? 1 : 0);
            level.AddRotation(axis, GetLetter('R'), fix);
        } else {
            level.RemoveRotations();
        }
    }
    // Both views are visited even when they share a level, since each holds its own position and
    // modal flags.
    for (int i = 0; i < 2; ++i) {
        views[i]->SetPosition(levels[i]->FromMachine(machine[i]));
        views[i]->SetModalFlag(kModalScaling, levels[i]->IsScaled());
        views[i]->SetModalFlag(kModalRotation, levels[i]->IsRotated());
    }
}

Vector3D GCodeParser::ScaleFactors() const
{
    // P takes precedence over I, J and K: P2 scales all three axes by 2.
    if (HasLetter('P')) {
        const double p = GetLetter('P');
        return {p, p, p};
    }
    // The factors are plain numbers, not lengths.
    return {GetLetter('I') / unitFactor_, GetLetter('J') / unitFactor_, GetLetter('K') / unitFactor_};
}

void GCodeParser::SetScaling(bool on)
{
    // Targets already queued are in the old coordinates, so those moves must end before the level
    // changes.
    WaitForMachine();
    if (on && !HasLetter('P') && !(HasLetter('I') && HasLetter('J') && HasLetter('K')))
        RaiseParserError(*this, kErrScaleNeedsIjkOrP);
    // Factors the inverse transformation cannot undo (zero, or nearly) would drop the scaling.
    if (on) {
        // Checked before ChangeTransformation, so a refused factor leaves the present scaling in
        // place.
        const Vector3D factors = ScaleFactors();
        if (!Transformation::IsInvertibleScale(factors.x, factors.y, factors.z))
            RaiseParserError(*this, factors.x == 0 || factors.y == 0 || factors.z == 0 ? kErrScaleFactorZero
                                                                                       : kErrScaleFactorTooSmall);
    }
    ChangeTransformation(true, on);
    SetModal(kModalScaling, on, 51);
    // The words of the line named the fix point, not where the tool is: read it back.
    Sync();
}

void GCodeParser::SetRotation(bool on)
{
    WaitForMachine();
    if (on && !HasLetter('R'))
        RaiseParserError(*this, kErrRotationNeedsR);
    ChangeTransformation(false, on);
    SetModal(kModalRotation, on, 68);
    Sync();
}

void GCodeParser::ExecuteGCode(int g)
{
    // Remembers, one bit per system, which offsets motion codes ran under: with currentOffset_ 2,
    // bit value 4 is set.
    if (g >= 0 && g <= 3)
        usedOffsets_ |= std::uint32_t{1} << currentOffset_;
    // A macro that takes the code ends the work here, without the G53 handling below. When none
    // does, G84 still has a case in the switch, while the others end as unknown codes.
    if (g == 73 || g == 79 || (g >= 81 && g <= 89)) {
        if (RunCodeMacro('G', g))
            return;
    }
    switch (g) {
    case 0:
        // With a knife tool outside a tool change, the Z word goes into R and a lowered knife gets
        // M15 before the rapid move; the compensation check applies only to the other branch.
        if (IsKnifeToolActive() && !inToolChange_) {
            SetVar('R', GetLetter('Z'));
            if (ownState_->TestModalBit(kModalKnifeDown))
                ExecuteM(15);
        } else {
            RequireNoRadiusComp(false);
        }
        if (HasAxisWord())
            AddLine(-1.0);
        break;
    case 1:
        // KnifeAtG1 stands first so that it runs even on a G1 without axis words. F is per minute
        // and AddLine takes it per second: F1200 gives 20.
        if (KnifeAtG1() && HasAxisWord())
            AddLine(GetLetter('F') / 60.0);
        break;
    case 2:
    case 3:
        // Centre words alone are enough, since a full circle ends where it starts and need not
        // name an axis.
        if (HasAxisWord() || HasLetter('I') || HasLetter('J') || HasLetter('K'))
            AddArc(g == 2);
        break;
    case 4: {
        MachineCommand dwell('G', 4);
        // P wins over H. The flag tells whether either word was given, so a dwell of 0 differs
        // from one without a value.
        if (HasLetter('P')) {
            dwell.value = GetLetter('P');
            dwell.flag = 1;
        } else {
            dwell.value = GetLetter('H');
            dwell.flag = HasLetter('H') ? 1 : 0;
        }
        const bool until = HasKeyword(kKeyUntil);
        // The command carries only a pointer to condition_, so the program waits for the dwell to
        // end before another line can change the condition.
        if (until)
            dwell.extra = &condition_;
        chain_->AddCmd(dwell);
        if (until)
            WaitForMachine();
        break;
    }
    case 10:
        SetWorkOffsetG10();
        break;
    case 28:
        MoveToParkPos();
        break;
    case 51:
        SetScaling(true);
        break;
    case 68:
        SetRotation(true);
        break;
    case 52:
    case 74:
        Home(HasLetter('R'));
        break;
    case 63:
    case 65:
    case 66:
    case 84:
        RequireNoRadiusComp(false);
        break;
    case 80:
        Sync();
        break;
    case 92:
        SetPositionG92();
        break;
    default:
        RaiseParserError(*this, kErrUnknownGCode);
    }
    EndNonModalG53AfterMotion();
}

void GCodeParser::EndNonModalG53AfterMotion()
{
    if (!nonModalG53_)
        return;
    LogMessage(0x803, "ExecuteGCode nonmodalG53");
    // Mode 2 returns to the earlier offset after one motion and mode 0 refuses the motion; in
    // other modes G53 stays and only the motion is noted.
    const int mode = GetMachineSettings().ModalG53;
    if (mode == 2) {
        LogMessage(0x803, "ExecuteGCode Set prevOffset");
        SetOffset(g53RestoreCode_);
        ReadbackPos();
        nonModalG53_ = false;
    } else if (mode == 0) {
        RaiseParserError(*this, kErrModalG53WithG);
    }
    g53MotionDone_ = true;
}

void GCodeParser::SetWorkOffsetG10()
{
    if (!HasLetter('L') || lineL_ != 2)
        RaiseParserError(*this, kErrUnknownLCode);
    const double p = GetLetter('P');
    // The negated range also refuses NaN. The fraction of P is cut off, so P2.7 means system 2,
    // and P0 means the current system. When that is G53, no offset is stored.
    if (!HasLetter('P') || !(p >= 0.0 && p <= 6.0))
        RaiseParserError(*this, kErrMissingP);
    const int current = ownState_->GetCurrTransNum();
    int index = static_cast<int>(p);
    if (index == 0)
        index = current;
    if (index != 0) {
        AxisParameters& axes = GetAxisParameters();
        // System 1, which is G54, is kept in slot 0.
        AxisVector& stored = axes.Offsets[static_cast<std::size_t>(index - 1)];
        const AxisVector machine = ownState_->GetCurrTransformation().ToMachine(target_);
        const AxisMap& map = GetAxisMap();
        for (const char letter : std::string_view(kAxisLetters)) {
            const int axis = map.IndexOfLetter(letter);
            if (axis < 0 || !HasLetter(letter))
                continue;
            // Axes without a word keep their stored offset. In absolute mode the target's machine
            // position is stored: if the current level only shifts X by 100, X10 stores 110. In
            // incremental mode the word's increment is added.
            stored[axis] = incremental_ ? stored[axis] + incrementValues_[axis] : machine[axis];
        }
        // Changing the current system means selecting it again; SetOffset synchronises the
        // position, so the reset at the end is not needed on this path.
        if (index == current) {
            ownState_->UpdateOffset();
            SetOffset(53 + index);
            ownState_->PutCurrOffsetToFile();
            return;
        }
        // Another system: its stored offset alone is written; the current level (which may
        // carry a G92 shift) stays out of the stored offsets.
        ParaFile& file = GetParameterFile(ParamFile::ParameterTable);
        axes.SaveOffsets(file);
        // A failed write is only logged, and the new offset stays in memory for the run.
        if (!file.Write())
            LogMessage(kLogAlways | 1, "G10: %s not written: %s",
                       ParameterFileName(ParamFile::ParameterTable), file.LastError().c_str());
        ownState_->SaveStateToVarFile();
    }
    // The axis words named the offset, not a move: the tool stays where it is.
    target_ = lastPosition_;
    ownState_->SetPosition(target_);
}

void GCodeParser::MoveToParkPos()
{
    RequireNoRadiusComp(false);
    LogMessage(0x1003, "MoveToParkPos");
    const AxisVector park = ownState_->GetCurrTransformation().FromMachine(GetAxisParameters().ParkPos);
    // Axis words only choose which axes go to the park position; their values are replaced.
    if (HasAxisWord()) {
        const AxisMap& map = GetAxisMap();
        for (const char letter : std::string_view(kAxisLetters)) {
            const int axis = map.IndexOfLetter(letter);
            if (axis >= 0 && HasLetter(letter))
                target_[axis] = park[axis];
        }
        AddLine(-1.0);
        lastPosition_ = target_;
    } else if (park[2] > target_[2]) {
        // Parking above the tool raises Z first: from Z 5 to a park height of 50, Z rises before
        // the other axes travel.
        target_[2] = park[2];
        AddLine(-1.0);
        lastPosition_ = target_;
        target_ = park;
        AddLine(-1.0);
        lastPosition_ = target_;
    } else {
        // Otherwise the other axes travel at the present height and Z goes down last, so both
        // orders cross at the higher of the two heights.
        const double z = target_[2];
        target_ = park;
        target_[2] = z;
        AddLine(-1.0);
        lastPosition_ = target_;
        target_[2] = park[2];
        AddLine(-1.0);
        lastPosition_ = target_;
    }
    Sync();
}

void GCodeParser::Home(bool hasR)
{
    const AxisMap& map = GetAxisMap();
    // One bit per named axis: indexes 0 and 2 give 1 + 4 = 5. With no axis named, -1 sets all bits
    // and so selects every axis.
    int mask = 0;
    for (const char letter : std::string_view(kAxisLetters)) {
        const int axis = map.IndexOfLetter(letter);
        if (axis >= 0 && HasLetter(letter))
            mask |= 1 << axis;
    }
    if (mask == 0)
        mask = -1;
    // A G74 met during homing must go to the chain, or the macro started below would start itself
    // again.
    if (inHoming_ || GetAxisParameters().HomingOrder != 6) {
        MachineCommand command('G', 74);
        command.flag = hasR ? 1 : 0;
        command.value = mask;
        chain_->AddCmd(command);
        Sync();
        FullForwardSync();
        return;
    }
    macroArgs_.assign(1, static_cast<double>(mask));
    RunCodeMacro('G', 74);
}

void GCodeParser::SetPositionG92()
{
    if (ActiveState().GetCurrTransNum() == 0)
        return;
    // Sync replaces target_ with the actual position, so the programmed values are saved first.
    const AxisVector programmed = target_;
    Sync();
    const AxisVector actual = target_;
    Transformation& level = ownState_->GetCurrTransformation();
    // The shift that makes the actual position read as the programmed one.
    AxisVector offset = level.GetTotalOffset();
    // The difference is taken in machine coordinates, so scaling and rotation are included. With
    // offset 100, actual X 30 and programmed X 0 on an unscaled level: 100 + 130 - 100 = 130, and
    // machine position 130 then reads as 0.
    offset += level.ToMachine(actual) - level.ToMachine(programmed);
    // Read before the offset changes: a shared level changes under the attached view, whose
    // position must then be worked out again. A separate level gets the same offset, unless that
    // view is in G53.
    const AxisVector attachedMachine = attachedState_->GetMachinePosition();
    const bool shared = &attachedState_->GetCurrTransformation() == &level;
    ownState_->SetCurrOffsetVec(offset);
    if (shared)
        attachedState_->SetPosition(level.FromMachine(attachedMachine));
    else if (attachedState_->GetCurrTransNum() > 0)
        attachedState_->SetCurrOffsetVec(offset);
    GetAxisParameters().Offsets[AxisParameters::kG92] = offset;
    ownState_->SaveToolState();
    ReadbackPos();
}

} // namespace talvex

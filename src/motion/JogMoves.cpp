// The real machine's moves outside a program: jogs of one or two axes (a step, or on until the
// operator lets go) and direct moves to a point over a safe height. Both run in the worker as an
// activity; an operator stop holds the module through the feed override and takes the position
// the machine reached. Also the door-open jog speed and the trace entry that ends such a move.
#include "motion/RealMachine.h"

#include "core/Logging.h"
#include "core/MessageList.h"
#include "driver/ModuleStatus.h"
#include "driver/TalvDriver.h"
#include "interp/JogTarget.h"
#include "machine/AxisParameters.h"
#include "machine/AxisMap.h"
#include "machine/MachineSettings.h"
#include "motionrules/SoftLimits.h"
#include "motionrules/TraceBuffer.h"

#include <algorithm>
#include <cmath>

namespace talvex {

namespace {

constexpr double kJogCycle = 0.005;
// Input signals of drive channel n.
constexpr int kJogLimitMinus = 20;
constexpr int kJogLimitPlus = 40;

bool IsMachineError(int code)
{
    return code <= kErrUserBreak && code >= kErrArcGoodLost;
}

} // namespace

void RealMachine::LimitJogSpeedForDoor(double& velocity)
{
    const MachineSettings& settings = GetMachineSettings();
    const double reduced = settings.ReducedSpeed / 60;
    // A door pulled open while the servos were on leaves the logic in its open state, where
    // motion is not refused either: the speed is limited whenever the door is open.
    const bool open = safety_.DoorState() == SafetyPlc::kDoorLimited || safety_.IsDoorOpen(*this);
    if (settings.SafetyDoorMode == 3 && reduced > 0 && open && velocity > reduced) {
        velocity = reduced;
        LogMessage(0x13, "Door open, reducing jog speed to %f", velocity);
    }
}

void RealMachine::WriteTrace(double feed)
{
    if (trace_)
        trace_->WriteWithChange(refNum_.load(), PendingLine(), feed, nullptr);
}

void RealMachine::HoldAfterActivityError(const Error_t& error)
{
    if (error.code == kErrUserBreak)
        CatchBreak(); // the module holds at once through its feed override
    else
        Print(ErrorText(error));
    feedOverrideSent_ = -1;
    runState |= kRunNoBreakException;
    LogMessage(0x23, "Jog catch, m_state|= stateCatch, actFeed=-1");
    WaitStopSync(false);
}

void RealMachine::ExecuteJog(const JogRequest& jog)
{
    if (jog.axis < 0 || jog.axis >= kAxisCount || jog.axis2 >= kAxisCount)
        return;
    if (!BeginMotionChecked())
        return;
    // The operator holds the button: a jog waiting on a link that has gone silent, the window full,
    // would end and tell it only when the driver's repeats ran out, some ten seconds later.
    const BadLinkGivenUp noWait(*this);
    // The jog's own stop condition, made active while the machine stands on a switch; the
    // standard one comes back however the jog ends.
    struct ConditionRestore {
        RealMachine& machine;
        bool replaced = false;
        ~ConditionRestore()
        {
            if (!replaced)
                return;
            CopyStopMasks(machine.activeStopCondition_, machine.stopCondition_);
            machine.SendStopCondition();
        }
    } restore{*this};
    bool networkError = false;
    try {
        const AxisVector start = NominalPosition();
        double velocity = jog.speed;
        AxisVector target = ComputeJogTarget(*this, start, JogDirectionOf(jog), velocity, jog.step, jog.snap);
        LimitJogSpeedForDoor(velocity);

        // Only the limit switches ahead of each moving axis, on each side of a gantry.
        StopCondition condition;
        const AxisMap& map = GetAxisMap();
        const double tol = GetAxisParameters().PositionTolerance;
        for (int a = 0; a < kAxisCount; ++a) {
            const double d = target[a] - start[a];
            if (std::fabs(d) <= tol)
                continue;
            const int first = d > 0 ? kJogLimitPlus : kJogLimitMinus;
            for (const int channel : {map.MasterChannelOfAxis(a), map.SlaveChannel(a)})
                if (channel >= 0)
                    condition.AddSignal(first + channel, true, false);
        }
        // On a switch (or with a stop latched) the standard condition would stop the jog at once:
        // the jog's own lets the operator move off it.
        if (stopCondition_.CheckInputs(false) != 0 || (moduleStatus_.load() & module_status::kStopLatched) != 0) {
            CopyStopMasks(activeStopCondition_, condition);
            restore.replaced = true;
            SendStopCondition();
            ClearBufferWithSync();
            // The status the motion checks must be the one under the jog's condition: the stop
            // the switch latched (an emergency stop for a limit) is gone once the module took it.
            TalvDriver* driver = ActiveDriver();
            Drive(driver && driver->KeepAlive(ModuleId(), true));
            DoPollIo(true);
        }
        SetFeedFactor(1);

        if (JogBlockedByKeepout(InterpreterView(), start, target))
            throw Error_t(kErrKeepoutCollision);

        const Transformation& level = lookahead_.GetCurrTransformation();
        if (!level.IsMappingActive()) {
            PointToPointMove(target, velocity, 100);
        } else if (velocity > 0) {
            // A straight jog in program coordinates bends on the surface map: pieces of about one
            // step, each checked against the limits and the box.
            DropPendingSegment();
            new_.velocity = velocity;
            new_.isArc = false;
            ChangeFeedOvr(100);
            const AxisVector from = level.FromMachine(start);
            const AxisVector way = level.FromMachine(target) - from;
            const double length = way.Length();
            // A piece outside the limits or in the box is told: the jog does not move at all.
            try {
                if (length > 0)
                    QueuePieces(length, velocity * kJogCycle / level.GetScale(), velocity,
                                [&](double s) { return level.ToMachine(from + way * (s / length)); });
            } catch (const Error_t& error) {
                // A released jog button is no fault; a lost link is told below.
                if (error.code != kErrUserBreak && error.code != kErrNetwork)
                    Print(ErrorText(error));
                throw;
            }
        }
        WaitStopSync(false);
    } catch (const Error_t& error) {
        if (IsMachineError(error.code))
            HoldAfterActivityError(error);
        else if (error.code == kErrNetwork)
            networkError = true;
        // Other refusals (the keep-out box, a limit of a mapped piece) end the jog quietly.
        InterpreterView().SetVarByLetter('F', 0);
    }
    // While the jog runs the lost link is told by nobody else: told once, also when the jog's
    // stop came first (the window stops a held jog once the link is closed, and the operator may
    // let go as the module goes quiet).
    if (networkError || LinkFailed())
        Print(ErrorText(Error_t(kErrNetwork)));
    EndMotion();
    LogMessage(0x23, "Jog Trace write");
    WriteTrace(0);
}

void RealMachine::ExecuteMoveTo(const MoveRequest& move)
{
    if (!BeginMotionChecked())
        return;
    double velocity = move.speed > 0 ? move.speed : 3 * LargestMaxVelocity();
    const AxisMap& map = GetAxisMap();
    const int w = map.IndexOfLetter('W');
    const bool hasW = map.IsAxisUsed(w) && GetMachineSettings().TreatWasZ;
    LimitJogSpeedForDoor(velocity);
    SetFeedFactor(1);
    const BadLinkGivenUp noWait(*this);
    try {
        if (!move.direct) {
            // Z goes to the safe height whether it is above or below it.
            const SafeHeightDetour detour = DetourOf(move, NominalPosition(), hasW ? w : -1);
            PointToPointMove(detour.up, velocity, 100);
            PointToPointMove(detour.across, velocity, 100);
        }
        PointToPointMove(move.target, velocity, 100);
        WaitStopSync(false);
    } catch (const Error_t& error) {
        // A limit or an e-stop stopped the module too: the next move starts where it stands.
        if (IsMachineError(error.code))
            HoldAfterActivityError(error);
        else
            Print(ErrorText(error));
    }
    EndMotion();
    WriteTrace(0);
}

} // namespace talvex

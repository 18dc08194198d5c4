// Probing moves of the real machine: a straight move with a stop condition in force that ends at
// its target or where the module stopped on a watched input. G1 UNTIL probes with them, and every
// switch search of homing is one. Worker thread only.
#include "motion/RealMachine.h"

#include "core/Logging.h"
#include "driver/ModuleStatus.h"
#include "machine/AxisParameters.h"
#include "motion/SafetyPlc.h"

#include <cmath>

namespace talvex {

RealMachine::ProbeEnd RealMachine::ProbeMove(const AxisVector& target, double velocity, StopCondition& condition)
{
    LogMessage(0x43, "MoveToProbe");
    DoPollIo(true);
    if (condition.CheckInputs(false) != 0) {
        // The e-stop is in an UNTIL move's condition too: read here, it is the e-stop, not a
        // switch already pressed.
        CheckProbeEstop();
        return ProbeEnd::kSkipped;
    }
    const BadLinkGivenUp noWait(*this);

    // The condition in force is the back end's own copy: it outlives this call, in the module's
    // masks and as the software stop condition.
    SetProbingMove(true);
    activeStopCondition_.Assign(condition);
    SendStopCondition();
    int error = kOk;
    Error_t thrown;
    // The standard condition is in force again after every probing move outside homing.
    const auto restore = [this] {
        SetProbingMove(false);
        if (!homing_)
            activeStopCondition_.Assign(stopCondition_);
    };
    const auto caught = [&](const Error_t& e) {
        runState |= kRunNoBreakException;
        restore();
        // A touch is the move's normal end: what stops the machine after it is told instead.
        if (error == kOk || (error == kErrLimitSwitch && e.code != kErrLimitSwitch)) {
            error = e.code;
            thrown = e;
        }
        LogMessage(0x43, "MoveToProbe catch err=%d", e.code);
        if (e.code == kErrUserBreak)
            CatchBreak();
    };
    try {
        PointToPointMove(target, velocity, 100);
        // A move sent whole may still be cut short: its stop is seen here as it is while
        // streaming, before the wait for standstill takes the module's buffer away.
        ModuleProgress progress;
        for (;;) {
            DoPollIo(true);
            CheckMotionStop(false);
            if ((bufferLevel_.load() & module_status::kLevelMask) == 0 && (moduleStatus_.load() & module_status::kMoving) == 0)
                break;
            // The forced wait below gives up what a stalled module holds.
            if (ModuleStalled(progress, true))
                Raise(kErrNetwork);
            Callback(0);
            clock_->Sleep(kWaitStopPollMs);
        }
    } catch (const Error_t& e) {
        caught(e);
    }
    restore();
    try {
        // After a stop what the module did not execute is thrown away, even where the trace
        // ring happens to expect nothing more (a software stop aborts the module's buffer).
        WaitStopSync(error != kOk);
        if (error == kErrLimitSwitch)
            CheckProbeEstop();
    } catch (const Error_t& e) {
        // A stop during the wait: the machine is held and the wait runs again without throwing.
        caught(e);
        WaitStopSync(true);
    }
    runState &= ~(kRunBreakRequested | kRunNoBreakException);
    // The wait sends the standard condition itself where it cleared the module's: once is
    // enough, each sending being a round trip in which a latch is cleared unread.
    if (!homing_ && !HoldsActiveStopCondition())
        SendStopCondition();
    if (error != kOk && error != kErrLimitSwitch)
        RaiseMotionError(thrown);

    AxisVector actual;
    GetActPos(actual);
    const AxisVector& nominal = NominalPosition();
    LogMessage(0x43, "MTP actPos: X%1.3f Y%1.3f Z%1.3f", actual[0], actual[1], actual[2]);
    LogMessage(0x43, "MTP nomPos: X%1.3f Y%1.3f Z%1.3f", nominal[0], nominal[1], nominal[2]);
    return error == kErrLimitSwitch ? ProbeEnd::kStopped : ProbeEnd::kReached;
}

void RealMachine::CheckProbeEstop()
{
    // The condition sent in the wait may have read the e-stop before any poll: the safety logic
    // takes it first.
    if (GetInput(safety_signal::kInEstop) && !safety_.EstopInput())
        DoPollIo(true);
    if (EstopStop(moduleStatus_.load()))
        CheckMotionStop(false);
}

void RealMachine::MoveToProbe(const AxisVector& target, double velocity, StopCondition& condition)
{
    ProbeMove(target, velocity, condition);
}

bool RealMachine::MoveAxisToProbe(int axis, double distance, double velocity, StopCondition& condition)
{
    AxisVector target = NominalPosition();
    target[axis] += distance;
    LogMessage(0x23, "MoveToProbe s=%1.3f, v=%1.3f", distance, velocity);
    MoveToProbe(target, velocity, condition);
    AxisVector actual;
    GetActPos(actual);
    return std::fabs(target[axis] - actual[axis]) > GetAxisParameters().PositionTolerance;
}

} // namespace talvex

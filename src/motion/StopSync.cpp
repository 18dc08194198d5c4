// The real machine's wait for standstill. The module runs long after the host has sent its
// motion; where the host must know that the machine stands at a known position (end of a run,
// a command that must not overlap motion, a dwell, a new acceleration, a stop) the worker waits
// here. After an abnormal stop the wait also throws away what the module and the host still
// hold, and takes the position the machine really reached. Worker thread only.
#include "motion/RealMachine.h"

#include "core/Logging.h"
#include "driver/ModuleStatus.h"
#include "driver/TalvDriver.h"
#include "interp/GCodeParser.h"
#include "io/IoMapping.h"
#include "machine/AxisConfig.h"
#include "machine/MachineSettings.h"
#include "motion/SafetyPlc.h"
#include "motionrules/TraceBuffer.h"

#include <cstdlib>
#include <optional>

namespace talvex {

namespace {

// The module stopped on its own: an e-stop, a halt or a latched stop condition.
constexpr int kStopSyncStopped = module_status::kStopBits | module_status::kStopLatched;
// Modal bit of the actual-state view: every axis is homed.
constexpr int kStopSyncAllHomed = 9;

} // namespace

void RealMachine::InternalWaitStop(bool force)
{
    LogMessage(0x13, "InternalWaitStop start");
    if ((runState.load() & kRunBreakRequested) == 0)
        DoLastMove(true);
    ChangeVelocity(0);
    waitingForStop_ = true;
    struct WaitEnd {
        std::atomic<bool>& flag;
        ~WaitEnd() { flag = false; }
    } waitEnd{waitingForStop_};
    bool cleared = false;
    bool stalled = false;
    ModuleProgress progress;
    std::int64_t holdingSince = -1;
    for (;;) {
        DoPollIo(true);
        const int level = bufferLevel_.load();
        const int status = moduleStatus_.load();
        const std::uint32_t state = runState.load();
        const bool breakSet = (state & kRunBreakRequested) != 0;
        if (!motionSent_ && level == 0 && !force) {
            if (!trace_ || trace_->IsEmpty()) {
                LogMessage(0x25, "InternalWaitStop shortcut !moving && bufLevel==0");
                break;
            }
            LogMessage(0x22, "InternalWaitStop shortcut TraceBuffer not empty !!!");
        }
        if (LinkFailed() || !safety_.IsReady())
            break;
        // Records the module dropped leave holes in its path: the run's error, not its end.
        if (!cleared && !force && !breakSet && (status & module_status::kOverrun) != 0)
            CheckMotionStop(false);
        // After a break the clearing below takes a standing module by itself.
        const bool standingAfterBreak = breakSet && !cleared && (status & module_status::kMoving) == 0;
        const bool expecting =
            !standingAfterBreak && ((level & module_status::kLevelMask) != 0 || (trace_ && !trace_->IsEmpty()));
        if (ModuleStalled(progress, expecting)) {
            // The module takes nothing more, or lost what the trace ring still expects: given
            // up once; the run ends with the error once the wait is over.
            LogMessage(0x22, "InternalWaitStop module stalled bufLevel=%d ref=$%04X", level,
                       static_cast<unsigned>(lastReportedRef_));
            if (cleared)
                break;
            ClearModuleBuffer();
            cleared = true;
            stalled = !force && !breakSet && (state & kRunNoBreakException) == 0;
            progress = {};
        } else if ((status & module_status::kMoving) == 0) {
            // A stop nobody asked for while the rest of the motion was already sent (the last
            // moves of a run, a cut before M47): the error the streaming would have thrown.
            if (!cleared && !force && !breakSet && !homing_ && !probingMove_ &&
                (status & kStopSyncStopped) != 0)
                CheckMotionStop(false);
            const bool positionsLeft = (level & module_status::kLevelMask) != 0;
            // A module that holds after the break but never says so is cleared all the same.
            bool heldTooLong = false;
            if (breakSet && positionsLeft && (level & module_status::kHoldingLevel) == 0) {
                const std::int64_t now = clock_->Milliseconds();
                if (holdingSince < 0)
                    holdingSince = now;
                heldTooLong = now - holdingSince >= kHoldWithoutFlagMs;
            } else {
                holdingSince = -1;
            }
            if (!cleared && ((status & kStopSyncStopped) != 0 || force ||
                             (breakSet && (level & module_status::kHoldingLevel) != 0) || heldTooLong)) {
                if (heldTooLong)
                    LogMessage(0x22, "InternalWaitStop module holds without flag");
                ClearModuleBuffer();
                cleared = true;
            } else if (positionsLeft) {
                if (breakSet && (state & kRunNoBreakException) == 0) {
                    LogMessage(0x13, "Catch break");
                    CatchBreak();
                }
            } else if (!trace_ || trace_->IsEmpty()) {
                motionSent_ = false;
                LogMessage(0x23, "InternalWaitStop bufLevel==0");
                ChangeFeedOvr(feedOverride_.load());
                break;
            } else if (!cleared && (breakSet || safety_.IsStopped())) {
                // Emptied without a stop bit (the safety logic stopped it, say): what the trace
                // ring still expects never comes.
                LogMessage(0x22, "InternalWaitStop empty, TraceBuffer not empty");
                ClearModuleBuffer();
                cleared = true;
            }
        } else {
            holdingSince = -1;
        }
        Callback(0);
        clock_->Sleep(kWaitStopPollMs);
    }
    LogMessage(0x13, "InternalWaitStop end");
    CheckConnection();
    // Homing keeps its switch condition off the module between its moves.
    if (cleared && !homing_)
        SendStopCondition();
    if (stalled) {
        DropPendingSegment();
        Raise(kErrNetwork);
    }
}

void RealMachine::ClearModuleBuffer()
{
    GetInternalActPos();
    // What was sent but not executed is gone: a channel that drives no axis (a gantry side
    // detached for homing) goes on from where the module stopped it.
    lastSent_ = actCounts_;
    const int line = RealState().GetLineRef();
    pendingLine_ = line;
    lineTag = line;
    LogMessage(0x23, "InternalWaitStop() ClearStopCond");
    ClearModuleStopCondition();
    // The motion not executed yet is abandoned.
    refNum_ = lastReportedRef_;
    TalvDriver* driver = ActiveDriver();
    const std::uint32_t id = moduleId_.load();
    Drive(driver && driver->StopMotion(id));
    std::optional<std::uint32_t> outputs;
    {
        auto lock = GetIoMapping().ReadLock();
        if (const auto* primary = dynamic_cast<const IoModuleBase*>(GetIoMapping().FirstModule()))
            outputs = primary->outputWord.load();
    }
    std::uint16_t ref = refNum_.load();
    Drive(driver && outputs && driver->SetOutputs(id, static_cast<std::uint16_t>(*outputs), &ref, false));
    refNum_ = ref;
    LogMessage(0x8006, "#### ClearBuffer() InternalWaitStop ####");
    Drive(driver && driver->KeepAlive(id, true));
    velocity_ = 0;
    if (safety_.EstopActive()) {
        LogMessage(0xb1, "E-Stop !!!");
        {
            auto lock = GetIoMapping().ReadLock();
            GetIoMapping().AllOutputsOff(false);
        }
        noMotionTime_ = 0;
        accel_ = -1;
        if (safety_.TakeAlarmLatch()) {
            LogMessage(0xb1, "Stall possible, new homing required");
            RealState().ClearModalFlag(kStopSyncAllHomed);
            SetOutput(safety_signal::kOutHomed, false, true);
        }
    }
    feed_ = 0;
    LogMessage(0x26, "Trace Clear ### line=%d ref=$%04X", line, static_cast<unsigned>(refNum_.load()));
    if (trace_)
        trace_->Clear(refNum_.load(), line);
    changeQueue_.Clear();
    ResetTangential();
    AxisVector actual;
    GetActPos(actual);
    LogMessage(0x44, "Position after Stop: X%1.3f Y%1.3f Z%1.3f C%1.3f", actual[0], actual[1], actual[2], actual[5]);
    LogMessage(0x44, "old nomPos: X%1.3f Y%1.3f Z%1.3f C%1.3f", pending_.end[0], pending_.end[1], pending_.end[2],
               pending_.end[5]);
    lastOutput_ = actual;
}

void RealMachine::WaitStopSync(bool force)
{
    InternalWaitStop(force);
    AxisVector actual;
    GetActPos(actual);
    // Pieces still held after a break are given up with the rest.
    held_.clear();
    pending_.end = actual;
    lastOutput_ = actual;
    lookahead_.SetPosition(lookahead_.GetCurrTransformation().FromMachine(actual));
    MachineState& view = InterpreterView();
    view.SetPosition(view.GetCurrTransformation().FromMachine(actual));
}

void RealMachine::SetNominalPosition(const AxisVector& machinePosition)
{
    pending_.end = machinePosition;
    lastOutput_ = machinePosition;
    DropPendingSegment();
    remSegLen_ = 0;
    lookahead_.SetPosition(lookahead_.GetCurrTransformation().FromMachine(machinePosition));
}

void RealMachine::WaitForMachine()
{
    if ((runState.load() & kRunBreakRequested) != 0)
        HandleBreak();
    WaitStopSync(false);
    RaiseLinkLostInRun();
}

void RealMachine::RaiseLinkLostInRun()
{
    // The wait ends at a lost link too, with the module's end unknown: a run must not take that
    // for the end of its motion (a dwell or the last position ends there). Once the run has its
    // error, the waits of its end sequence go on.
    if (LinkFailed() && (runState.load() & kRunExecuting) != 0 && parser_ && parser_->IsOk()) {
        DropPendingSegment();
        Raise(kErrNetwork);
    }
}

void RealMachine::HandleBreak()
{
    LogMessage(0x23, "HandleBreak m_state= %X", static_cast<unsigned>(runState.load()));
    try {
        if ((runState.load() & kRunBreakRequested) != 0) {
            CatchBreak();
        } else {
            LogMessage(0x23, "EndProgram LastMove");
            DoLastMove(true);
        }
        ChangeVelocity(0);
        outputVelocity_ = 0;
        WaitStopSync(false);
    } catch (const Error_t&) {
        // The user break of the wait's break check: the run ends here anyway.
    }
}

void RealMachine::EndProgram()
{
    LogMessage(0x23, "EndProgram m_state= %X", static_cast<unsigned>(runState.load()));
    HandleBreak();
    EndMotion();
    WriteTrace(0);
    LogMessage(0x23, "EndProgram ok");
}

void RealMachine::CatchBreak()
{
    runState |= kRunNoBreakException;
    if (TalvDriver* driver = ActiveDriver())
        Drive(driver->FeedOverrideZero(moduleId_.load()));
    LogMessage(0x23, "CatchBreak, actFeedOvr=-1");
    feedOverrideSent_ = -1;
    velocity_ = 0;
    DropPendingSegment();
}

void RealMachine::ResetTangential()
{
    if (GetMachineSettings().MachineType != kKnifeCutter || !tanOn_ || knifeChannel_ < 0)
        return;
    knifeFilter_.Flush(AxisSteps());
    filtered_ = actCounts_;
    prevRaw_ = actCounts_;
    const std::int32_t reduced = (prevRaw_[knifeChannel_] - revBase_) % countsPerRev_;
    prevRaw_[knifeChannel_] = reduced;
    tanStart_ = 0;
    LogMessage(0x43, "ResetTangential: X%d Y%d Z%d C%d", prevRaw_[0], prevRaw_[1], prevRaw_[2],
               prevRaw_[knifeChannel_]);
}

} // namespace talvex

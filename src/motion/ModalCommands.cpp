// The real machine's modal commands: the module executes motion long after it was planned, so a
// command takes effect where the motion reaches it. Each command finishes the pending move or
// not, acts at once where it must, and its modal change rides behind the motion in the trace
// ring. Also the spindle, laser-power and torch-voltage side: S words, the PWM duty, the laser
// bias, the spindle override and the tool's speed limit.
#include "motion/RealMachine.h"

#include "core/Logging.h"
#include "driver/CommandRecords.h"
#include "driver/TalvDriver.h"
#include "machine/AxisConfig.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineCommand.h"
#include "machine/MachineSettings.h"
#include "motionrules/TraceBuffer.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace talvex {

namespace {

// Below this the spindle stands: duty 0.
constexpr double kLeastSpeed = 0.1;
// Dwells up to this long wait for standstill themselves, behind the pending move.
constexpr double kShortDwell = 3.0;
constexpr int kLaserBiasParam = 0;
constexpr int kThcVoltageParam = 4;
constexpr int kThcVoltageVar = 981;

bool KeepsPendingMove(const MachineCommand& command, bool laserMode)
{
    switch (command.code) {
    case 'G':
        return command.value <= kShortDwell;
    case 'F':
    case 'I':
    case 'J':
    case 'K':
        return true;
    case 'S':
        return laserMode;
    default:
        return false;
    }
}

} // namespace

void RealMachine::AddCmd(const MachineCommand& command)
{
    const char c = command.code;
    const int n = command.number;
    const double v = command.value;
    if (!KeepsPendingMove(command, laserMode_)) {
        DoLastMove(true);
        LogMessage(0x23, "AddCmd ! c=%c n=%d a=%f", c, n, v);
    }

    // Commands that act at once.
    if (c == 'G' && n == 4) {
        InternalDelay(v, command.extra);
        return;
    }
    if (c == 'G' && (n == 51 || n == 68))
        lookahead_.GetCurrTransformation() = InterpreterView().GetCurrTransformation();
    if (c == 'G' && n == 74) {
        ExecuteHome(static_cast<int>(v), command.flag);
        return;
    }
    if (c == 'O') {
        SetOutput(n, command.flag != 0, false);
        return;
    }
    if (c == 'S') {
        if (v == nomS_ && sHeld_ == 0)
            return;
        // Where the power changes: the end of the motion queued so far, in machine
        // coordinates as the position output sees it.
        const AxisVector& end = QueuedEnd();
        LogMessage(0x84, "AddCmd S=%f X=%f", v, end[0]);
        if (sHeld_ == 0)
            sStart_ = end;
        ++sHeld_;
        sSum_ += v;
        nomS_ = sSum_ / sHeld_;
    }

    StateChange* change = StateChange::NewCopy(command);
    change->Execute(lookahead_);

    const MachineState& real = RealState();
    const bool spindleWasOn = real.TestModalBit(kModalSpindleCw) || real.TestModalBit(kModalSpindleCcw);
    if (c == 'M') {
        switch (n) {
        case 0:
        case 1:
            ProgramStop();
            break;
        case 3:
        case 4:
            UpdatePwm(false);
            if (!spindleWasOn)
                MachineState::StartToolTimer();
            break;
        case 5:
            if (thcAvailable_) {
                InternalWaitStop(false);
                stopCondition_.RemoveSignal(safety_signal::kInArcOk);
                ApplyMachineStopCondition();
            }
            UpdatePwm(false);
            if (spindleWasOn)
                MachineState::StopToolTimer();
            break;
        case 46:
            thcVoltage_ = v;
            thcZMin_ = command.value2;
            thcZMax_ = command.value3;
            thcAuto_ = GetThc().IsAuto();
            if (thcAvailable_ && (v >= 0 || thcAuto_) && GetThc().Request()) {
                InternalWaitStop(false);
                ApplyThc();
            }
            break;
        case 47:
            InternalWaitStop(false);
            GetThc().Release();
            ApplyThc();
            WaitStopSync(true);
            break;
        case 50:
            ChangeFeedOvr(feedOverride_.load());
            break;
        case 51:
            ChangeSpindleOvr(spindleOverride_.load());
            break;
        default:
            break;
        }
    } else if (c == 'S') {
        // In laser mode the position output applies the held words on the fly.
        if (!laserMode_)
            UpdatePwm(false);
    } else if (c == 'm' && n == 3 && thcAvailable_) {
        // The cut stops when the arc is lost.
        stopCondition_.AddSignal(safety_signal::kInArcOk, false, true);
        ApplyMachineStopCondition();
    } else if (c == 'G' && ((n >= 53 && n <= 59) || n <= 3)) {
        LogMessage(0x803, "AddCmd G%d a=%f", n, v);
        if (n == -1 && v == 0)
            LogMessage(0x803, "AddCmd G-1 0!!!");
    }
    PropagateChange(change);
}

void RealMachine::PropagateChange(StateChange* change)
{
    const bool g = change->command.code == 'G';
    if (HasPendingSegment()) {
        if (g)
            LogMessage(0x804, "PropagateChange() -> queue G%d", change->command.number);
        changeQueue_.Add(change);
        return;
    }
    if (g)
        LogMessage(0x804, "PropagateChange() -> trace");
    if (trace_) {
        trace_->WriteWithChange(refNum_.load(), PendingLine(), outputVelocity_ * feedFactor_, change);
    } else {
        // No module: nothing moves that the change could wait for.
        change->Execute(RealState());
        change->Dispose();
    }
}

void RealMachine::PushChangeQueue()
{
    LogMessage(0x804, "PushChangeQueue() ref=%d", refNum_.load());
    if (trace_) {
        trace_->WriteWithChanges(refNum_.load(), PendingLine(), outputVelocity_ * feedFactor_, changeQueue_);
    } else {
        changeQueue_.ExecuteAll(RealState());
    }
}

void RealMachine::UpdatePwm(bool onTheFly)
{
    const MachineSettings& settings = GetMachineSettings();
    const double toolMax = toolMaxS_.load();
    if (!onTheFly) {
        if (laserMode_ && nomS_ > 0)
            SetPwmBias(settings.MaxS / nomS_);
        sHeld_ = 0;
        sSum_ = 0;
    }
    if (toolMax != 0) {
        if (nomS_ > toolMax) {
            nomS_ = toolMax;
            LogMessage(0x81, "UpdatePwm S limited to toolMaxS=%f", toolMax);
        }
        // The override goes out at once: not from the middle of the stream.
        if (!onTheFly && nomS_ * spindleOverrideSent_.load() / 100 > toolMax)
            ChangeSpindleOvr(100);
    }
    // On the fly too: the power of the held S words is what the stream must carry.
    actS_ = nomS_;
    if (lookahead_.TestModalBit(kModalSpindleCw))
        pwmSpeed_ = actS_;
    else if (lookahead_.TestModalBit(kModalSpindleCcw))
        pwmSpeed_ = -actS_;
    else
        pwmSpeed_ = 0;
    LogMessage(0x84, "UpdatePwm nom=%f act=%f fly=%d time=%f", nomS_, actS_, onTheFly, pwmFlyFraction_);

    double duty = 0;
    double x = std::abs(pwmSpeed_);
    if (x >= kLeastSpeed) {
        // Unset or equal speed limits leave no range to scale in: the lowest duty.
        if (settings.MaxS > settings.MinS) {
            x = std::min(x, settings.MaxS);
            duty = (x - settings.MinS) * (settings.MaxPwmDuty - settings.MinPwmDuty) / (settings.MaxS - settings.MinS) +
                   settings.MinPwmDuty;
        } else {
            duty = settings.MinPwmDuty;
        }
    }
    SetQueuedOutput(kPwmOutput, onTheFly, duty, pwmFlyFraction_);
    sHeldSent_ = 0;
}

void RealMachine::SetPwmBias(double ratio)
{
    std::int32_t raw = -1;
    if (ratio >= 0)
        raw = static_cast<std::int32_t>(GetMachineSettings().LaserBias * std::min(ratio, 1.0) * 655.35);
    LogMessage(0x83, "UpdatePwm bias=%d", raw);
    // The bias is a refinement: a failed write is not a lost link.
    TalvDriver* driver = ActiveDriver();
    if (driver && moduleId_.load() != 0)
        driver->WriteParams(moduleId_.load(), kLaserBiasParam, &raw, 1);
}

void RealMachine::ChangeSpindleOvr(double percent)
{
    if (InterpreterView().TestModalBit(kModalNoSpindleOverride))
        percent = 100;
    const double toolMax = toolMaxS_.load();
    if (toolMax != 0 && nomS_ > 0 && toolMax < nomS_ * percent / 100) {
        percent = toolMax / nomS_ * 100;
        LogMessage(0x81, "ChangeSpindleOvr rate limited, toolMaxS=%f", toolMax);
    }
    percent = std::clamp(percent, 0.0, 150.0);
    if (percent == spindleOverrideSent_.load())
        return;
    LogMessage(0x84, "ChangeSpindleOvr rate=%f nomS=%f", percent, nomS_);
    // Without a driver there is no module to tell (nor a link to lose).
    if (TalvDriver* driver = ActiveDriver())
        Drive(driver->SetSpindleOverride(moduleId_.load(), percent));
    spindleOverrideSent_ = percent;
    CheckConnection();
}

void RealMachine::SetFeedFactor(double factor)
{
    feedFactorOwed_ = 0;
    if (factor == feedFactor_)
        return;
    feedFactor_ = factor;
    accel_ = -1;
}

void RealMachine::SetFeedFactorAtStart(double factor)
{
    if (factor == feedFactor_) {
        feedFactorOwed_ = 0;
        ChangeFeedOvr(feedOverride_.load());
        return;
    }
    feedFactorOwed_ = factor;
    accel_ = -1;
}

void RealMachine::TakeFeedFactorOwed()
{
    if (feedFactorOwed_ == 0)
        return;
    feedFactor_ = std::exchange(feedFactorOwed_, 0.0);
    ChangeFeedOvr(feedOverride_.load());
}

void RealMachine::ChangeFeedOvr(double percent)
{
    if (InterpreterView().TestModalBit(kModalNoFeedOverride))
        percent = 100;
    const double effective = std::clamp(feedFactor_ * percent, 0.0, 100.0);
    if (effective == feedOverrideSent_.load())
        return;
    LogMessage(0x43, "ChangeFeedOvr eff=%f fact=%f", effective, feedFactor_);
    // Without a driver there is no module to tell (nor a link to lose).
    if (TalvDriver* driver = ActiveDriver())
        Drive(driver->SetFeedOverride(moduleId_.load(), effective));
    feedOverrideSent_ = effective;
    CheckConnection();
}

void RealMachine::SetThcVoltage()
{
    thcVoltage_ = thcVoltage_ * spindleOverrideSent_.load() / 100;
    // As for the torch's own parameters: a divider not set is 1, a voltage beyond the word is
    // its end, and one that is not a number is 0.
    const double divider = GetMachineSettings().ThcDivider > 0 ? GetMachineSettings().ThcDivider : 1.0;
    const std::int32_t raw = TruncInt32(thcVoltage_ / divider * 409.6);
    TalvDriver* driver = ActiveDriver();
    Drive(driver && driver->WriteParams(moduleId_.load(), kThcVoltageParam, &raw, 1));
    InterpreterView().SetVar(kThcVoltageVar, thcVoltage_);
}

void RealMachine::SetMaxRpm(double rpm)
{
    toolMaxS_ = rpm;
    LogMessage(0x84, "SetMaxRpm toolMaxS=%f", rpm);
}

void RealMachine::RefreshParameters()
{
    const AxisMap& map = GetAxisMap();
    const AxisParameters& axes = GetAxisParameters();
    for (int c = 0; c < static_cast<int>(stepScale_.size()); ++c) {
        const int axis = map.AxisOfChannel(c);
        double scale = 1.0;
        if (axis >= 0) {
            const AxisRecord& record = axes.Axes[static_cast<std::size_t>(axis)];
            // A channel that repeats an earlier one is a gantry slave with its own direction.
            const bool inverted = map.HasDuplicate(c) ? record.SlaveInverted : record.DirInverted;
            scale = 4 * record.Resolution * (inverted ? -1 : 1);
        }
        stepScale_[static_cast<std::size_t>(c)] = scale;
    }
    lookahead_.Merge(RealState());
    const MachineSettings& settings = GetMachineSettings();
    laserMode_ = settings.MachineType == kLaserEngraver || settings.MachineType == kVoicecoilEngraver;
    pwmFlyFraction_ = 0;
    SetPwmBias(laserMode_ ? settings.LaserBias / 100 : -1);
    const auto* primary = dynamic_cast<const IoModuleBase*>(GetIoMapping().FirstModule());
    thcAvailable_ = settings.MachineType == kPlasmaCutter && primary && primary->HasThc();
    thcZMin_ = lookahead_.GetAxisMinLimit(2);
    thcZMax_ = lookahead_.GetAxisMaxLimit(2);
    {
        std::lock_guard lock(mistMutex_);
        mistHalfWidth_ = settings.MistNozzles == 1 ? 90 : settings.MistNozzles == 2 ? 0 : 45;
    }
}

} // namespace talvex

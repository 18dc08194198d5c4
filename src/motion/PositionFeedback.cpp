// The real machine's feedback: the I/O poll that reads every module and steps the safety logic,
// the logic array, Modbus and the lubrication pulse; the actual position read back with the trace
// ring up to the executed reference; the checks that stop a run; the dwell; the mist nozzles.
// Worker thread only, apart from the published values the getters read.
#include "motion/RealMachine.h"

#include "core/Logging.h"
#include "driver/ModuleStatus.h"
#include "driver/NetworkBuffer.h"
#include "driver/TalvDriver.h"
#include "interp/Condition.h"
#include "io/IoMapping.h"
#include "io/Modbus.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "motion/SafetyPlc.h"
#include "motionrules/LogicArray.h"
#include "motionrules/TraceBuffer.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace talvex {

using namespace safety_signal;

namespace {

constexpr double kPositionMs = 5;
constexpr int kOutLubrication = 19;
// Mist nozzles blowing along X+, X-, Y+ and Y-.
constexpr int kOutMistXPlus = 20;
constexpr int kOutMistXMinus = 21;
constexpr int kOutMistYPlus = 22;
constexpr int kOutMistYMinus = 23;
constexpr double kMistHysteresis = 5;
// Lubrication pulse: polls per second.
constexpr double kPollsPerSecond = 25;
// The module's analog input comes back as the count of this channel, 409.5 to a volt at the
// divider.
constexpr int kAnalogChannel = 5;
constexpr double kAnalogRawPerVolt = 409.5;

// What an UNTIL condition of a dwell reads: this machine's signals and the logic array.
class DwellConditionInputs : public ConditionInputs {
public:
    explicit DwellConditionInputs(BackEnd& machine) : machine_(machine) {}
    bool GetInput(int index) override { return machine_.GetInput(index); }
    bool GetOutput(int index) override { return machine_.GetOutput(index); }
    bool GetNet(int index) override { return GetLogicArray().GetNet(index); }
    double GetPositionTolerance() override { return GetAxisParameters().PositionTolerance; }

private:
    BackEnd& machine_;
};

bool ModuleUpdating(TalvDriver& driver, std::uint32_t id)
{
    ModuleInfoRecord info;
    return driver.GetModuleInfo(id, &info) && info.state == STAT_UPDATE;
}

struct PolledModule {
    std::uint32_t id = 0;
    bool keepAlive = false;
    bool read = false;
    std::uint32_t word = 0;
};

// The open modules with a pin model, in list order; with keepAlive every one but the primary and
// the handwheel module (which their own calls keep alive) is to be kept alive.
std::vector<PolledModule> PolledModules(const IoMapping& mapping, bool keepAlive, std::uint32_t primary,
                                        const IoModule* handwheel)
{
    std::vector<PolledModule> modules;
    auto lock = mapping.ReadLock();
    for (IoModule* module = mapping.FirstModule(); module; module = mapping.NextModule(module)) {
        const std::uint32_t id = module->GetModuleId();
        // A module that did not open has no link to read.
        if (id == 0 || !dynamic_cast<IoModuleBase*>(module))
            continue;
        modules.push_back({id, keepAlive && id != primary && module != handwheel});
    }
    return modules;
}

} // namespace

// ---- the poll ------------------------------------------------------------------------------

bool RealMachine::PollModule(bool keepAlive, ModulePoll& poll)
{
    TalvDriver* driver = ActiveDriver();
    const std::uint32_t id = moduleId_.load();
    if (!driver || id == 0)
        return false;
    if (keepAlive && !ioUpdating_)
        Drive(driver->KeepAlive(id, false, !idlePoll_));
    int level = 0;
    int status = 0;
    if (Drive(driver->GetStatus(id, &level, &status))) {
        LogMessage(0x86, "DoPollIo bufLevel= %d, status= %d", level, status);
        bufferLevel_ = level;
        moduleStatus_ = status;
        GetInternalActPos();
    }

    // The driver may wait on a bad link until it gives it up: the modules are listed under the
    // mapping's lock and read without it, so that an edit of the mapping never waits that long.
    IoMapping& mapping = GetIoMapping();
    std::vector<PolledModule> modules = PolledModules(mapping, keepAlive, id, handwheelModule_);
    bool updating = false;
    bool bad = false;
    std::uint32_t primaryInputs = 0;
    for (PolledModule& module : modules) {
        if (LinkFailed())
            break;
        if (ModuleUpdating(*driver, module.id)) {
            updating = true;
            continue;
        }
        // The main window tells the operator while the driver still tries, for any module.
        bad = bad || driver->IsConnectionBad(module.id);
        if (module.keepAlive)
            Drive(driver->KeepAlive(module.id, false, !idlePoll_));
        if (Drive(driver->GetInputs(module.id, &module.word))) {
            module.read = true;
            if (module.id == id)
                primaryInputs = module.word;
        }
    }
    {
        auto lock = mapping.ReadLock();
        for (IoModule* m = mapping.FirstModule(); m; m = mapping.NextModule(m)) {
            auto* pins = dynamic_cast<IoModuleBase*>(m);
            for (const PolledModule& module : modules)
                if (pins && module.read && module.id == pins->GetModuleId())
                    pins->inputWord = module.word;
        }
    }
    ioUpdating_ = updating;
    CheckConnection();
    SetConnectionBad(bad);
    poll.bufferLevel = level;
    poll.status = status;
    poll.inputs = primaryInputs;
    return !LinkFailed() && !updating;
}

void RealMachine::DoPollIo(bool keepAlive)
{
    if (!safety_.IsReady()) {
        positionsSincePoll_ = 0;
        return;
    }
    // The window's idle poll never waits for room on the link: what it cannot send now is owed.
    const bool idle = OnWorker() && idlePoll_;
    if (OnWorker())
        PayOwedOutputs(!idle);
    ModulePoll poll;
    if (PollModule(keepAlive, poll)) {
        ReadStopLatch(poll);
        bufferLevel_ = poll.bufferLevel;
        moduleStatus_ = poll.status;
        safety_.Cycle(*this, &poll);
        if (safety_.EstopActive() || safety_.AlarmActive()) {
            // The next motion sends its acceleration again.
            if (accel_ != -1)
                LogMessage(0x8001, "E-Stop or Alarm!!!");
            accel_ = -1;
        }
        if (handwheelModule_ || (runState.load() & kRunHandwheelJog) != 0)
            UpdateHandwheel();
        GetLogicArray().Execute(this);
        if (modbusOn_.load())
            GetModbus().Poll(!idle);
        // The lubrication pulse counts in polls; a new start restarts it.
        const int count = lubeCount_.load();
        if (count != 0) {
            if (count == lubeStart_.load())
                SetOutput(kOutLubrication, true, true);
            if (lubeCount_.fetch_sub(1) == 1)
                SetOutput(kOutLubrication, false, true);
        }
    }
    positionsSincePoll_ = 0;
}

void RealMachine::ReadStopLatch(ModulePoll& poll)
{
    if (GetInput(kInEstop)) {
        latchCause_ = LatchCause::kEstop;
        return;
    }
    if ((poll.status & module_status::kStopLatched) == 0) {
        // A reply from before a condition went out does not show the latch an input watched by it
        // brings: that cause stays while the input is active.
        if (latchCause_ == LatchCause::kInput) {
            auto lock = GetIoMapping().ReadLock();
            if (heldStopCondition_.CheckInputs(false) != 0)
                return;
        }
        latchCause_ = LatchCause::kNone;
        return;
    }
    if (latchCause_ == LatchCause::kPulse) {
        // Found before a new condition and left on the module: an e-stop pulse until its stop
        // is taken.
        poll.estopPulse = true;
        return;
    }
    {
        // Only an input the module watches explains its latch: after a touch it holds the e-stop
        // alone, and the switch still pressed explains nothing.
        auto lock = GetIoMapping().ReadLock();
        if (heldStopCondition_.CheckInputs(false) != 0) {
            if (latchCause_ == LatchCause::kNone)
                latchCause_ = LatchCause::kInput;
            return;
        }
    }
    switch (latchCause_) {
    case LatchCause::kNone:
        // The e-stop is in every condition sent: a latch that no input was ever seen to explain
        // is an e-stop too short for any read, never a switch.
        LogMessage(0x8001, "Stop latched with no input active: e-stop pulse");
        poll.estopPulse = true;
        break;
    case LatchCause::kEstop:
        // The e-stop's own latch, left when it was released: gone before any new motion.
        LogMessage(0x83, "E-stop released, stop condition sent again");
        latchCause_ = LatchCause::kNone;
        SendStopConditionUnread();
        poll.status &= ~module_status::kStopLatched;
        break;
    case LatchCause::kInput:
        // A switch seen and let go: once the safety logic has taken its stop and the module holds
        // nothing, the condition goes again (its cause was read), or every next move would find
        // the module still stopped. Never inside a probing or homing move: its own wait takes it.
        if (safety_.MotionState() == SafetyPlc::kIdle && !homing_ && !probingMove_ &&
            (poll.bufferLevel & module_status::kLevelMask) == 0 && (poll.status & module_status::kMoving) == 0) {
            LogMessage(0x83, "Stop input released, stop condition sent again");
            SendStopConditionUnread();
            poll.status &= ~module_status::kStopLatched;
        }
        break;
    case LatchCause::kPulse:
        break;
    }
}

double RealMachine::GetSpindleAnalog()
{
    return analogRaw_.load() * GetMachineSettings().ThcDivider / kAnalogRawPerVolt;
}

void RealMachine::StartLubePulse()
{
    int n = static_cast<int>(GetMachineSettings().LubePulsSecs * kPollsPerSecond + 1);
    if (n <= 1)
        n = 2;
    lubeStart_ = n;
    lubeCount_ = n;
}

// ---- the actual position ---------------------------------------------------------------------

bool RealMachine::GetInternalActPos()
{
    TalvDriver* driver = ActiveDriver();
    std::array<std::int32_t, TalvDriver::kMaxAxes> counts{};
    std::int16_t ref = 0;
    const int axes = std::clamp(axisCount_, 1, TalvDriver::kMaxAxes);
    if (!Drive(driver && driver->GetActPos(moduleId_.load(), counts.data(), axes, &ref)))
        return false;
    const auto reported = static_cast<std::uint16_t>(ref);
    LogMessage(0x26, "GetInternalActPos ref=$%04X last=$%04X", reported, lastReportedRef_);
    lastReportedRef_ = reported;
    AxisSteps read;
    for (int c = 0; c < axes; ++c)
        read[c] = counts[static_cast<std::size_t>(c)];
    actCounts_ = read;
    analogRaw_ = read[kAnalogChannel];
    if (trace_) {
        double feed = 0;
        trace_->Read(reported, feed);
        feed_ = feed;
        cursor_ = RealState().GetLineRef();
    }
    PublishSpindleSpeed();
    if (IsLogEnabled(0x46))
        LogMessage(0x46, "GetInternalActPos: ref=%d P1=%d P2=%d P3=%d P4=%d P5=%d", reported, read[0], read[1],
                   read[2], read[3], read[4]);
    // The knife's C is shown within one revolution of the base the filter keeps.
    if (tanOn_ && knifeChannel_ < axes) {
        std::int32_t turn = read[knifeChannel_] - revBase_;
        if (turn >= countsPerRev_) {
            turn -= countsPerRev_;
            revBase_ += countsPerRev_;
        } else if (turn <= -countsPerRev_) {
            turn += countsPerRev_;
            revBase_ -= countsPerRev_;
        }
        read[knifeChannel_] = turn;
    }
    AxisVector position;
    ReverseCompensation(read, position);
    {
        std::lock_guard lock(positionMutex_);
        actPos_ = position;
    }
    AxisVector movement;
    if (prevActValid_) {
        movement = position - prevActPos_;
        const double length = movement.Length();
        if (length > 0) {
            double travel = travel_.load();
            while (!travel_.compare_exchange_weak(travel, travel + length)) {
            }
        }
    }
    prevActPos_ = position;
    prevActValid_ = true;
    UpdateMistNozzles(movement);
    if (IsLogEnabled(0x46))
        LogMessage(0x46, "GetInternalActPos: X%1.3f Y%1.3f Z%1.3f C%1.3f", position[0], position[1], position[2],
                   position[5]);
    return true;
}

// ---- stopping a run ---------------------------------------------------------------------------

bool RealMachine::OtherModulesStop()
{
    IoMapping& mapping = GetIoMapping();
    auto lock = mapping.ReadLock();
    StopCondition* others = mapping.SoftwareStopCondition();
    return others && others->CheckInputs(true) != 0;
}

bool RealMachine::StopInputActive()
{
    auto lock = GetIoMapping().ReadLock();
    return activeStopCondition_.CheckInputs(false) != 0;
}

bool RealMachine::EstopStop(int status)
{
    // A latch found unexplained before a new condition is an e-stop pulse, also before the poll
    // that reports it: never a switch (a probing or homing move would take it for its touch).
    const bool pulse = (status & module_status::kStopLatched) != 0 && latchCause_ == LatchCause::kPulse;
    return safety_.EstopInput() || safety_.EstopUnshown() || pulse ||
           ((status & module_status::kEstopSelectActive) != 0 && !StopInputActive());
}

void RealMachine::CheckMotionStop(bool checkServos)
{
    const int status = moduleStatus_.load();
    Error_t error;
    TalvDriver* driver = ActiveDriver();
    const std::uint32_t id = moduleId_.load();
    const bool pulse = (status & module_status::kStopLatched) != 0 && latchCause_ == LatchCause::kPulse;
    if (EstopStop(status)) {
        error = Error_t(kErrEmergencyStop);
        if (!safety_.EstopInput() && ((safety_.EstopUnshown() && safety_.EstopUnread()) || pulse))
            error.SetArg(kEstopUnread);
    } else if (const int mask = checkServos ? ServoReadyMask() : 0; mask != 0) {
        Drive(driver && driver->AbortMotion(id));
        error = Error_t(kErrServoNotReady).SetArg(mask);
    } else if ((status & module_status::kStopLatched) != 0) {
        error = Error_t(kErrLimitSwitch);
    } else if (OtherModulesStop()) {
        Drive(driver && driver->AbortMotion(id));
        error = Error_t(kErrLimitSwitch);
    } else if ((status & module_status::kOverrun) != 0) {
        LogMessage(0x21, "CheckMotionStop module buffer overrun");
        Drive(driver && driver->AbortMotion(id));
        error = Error_t(kErrNetwork);
    }
    if (error.code == kOk)
        return;
    LogMessage(0x21, "CheckMotionStop error=%d status=%x", error.code, static_cast<unsigned>(status));
    // A stop on a plasma cut with the arc-OK input off: the arc went out.
    if (error.code == kErrLimitSwitch && thcAvailable_ && InterpreterView().TestModalBit(kModalSpindleCw) &&
        !GetInput(kInArcOk)) {
        error.code = kErrArcGoodLost;
    } else {
        if (!(error.code == kErrLimitSwitch && probingMove_)) {
            auto lock = GetIoMapping().ReadLock();
            GetIoMapping().AllOutputsOff(false);
        }
        EndMotion();
    }
    runState |= kRunBreakRequested;
    DropPendingSegment();
    velocity_ = 0;
    RaiseMotionError(error);
}

bool RealMachine::ModuleStalled(ModuleProgress& progress, bool expecting)
{
    const std::int64_t now = clock_->Milliseconds();
    const int level = bufferLevel_.load();
    const double override = feedOverrideSent_.load();
    // Held on purpose, or a link the driver still fights for: no stall.
    const bool held = override == 0 || (level & module_status::kHoldingLevel) != 0 || IsConnectionBad();
    const bool moved = level != progress.level || lastReportedRef_ != progress.ref;
    if (!expecting || held || progress.since < 0 || moved) {
        progress = {now, level, lastReportedRef_};
        return false;
    }
    // Not sent yet (-1): the module runs at its own 100 %.
    const double percent = override > 0 ? std::min(override, 100.0) : 100.0;
    const std::int64_t slow = std::llround(kStallPositions * kPositionMs * 100 / percent);
    const std::int64_t bound = std::max<std::int64_t>(kModuleStallMs, slow);
    return now - progress.since >= bound;
}

// ---- the dwell --------------------------------------------------------------------------------

void RealMachine::InternalDelay(double seconds, const Condition* until, bool waitForever)
{
    InternalWaitStop(false);
    if ((runState.load() & kRunBreakRequested) != 0)
        return;
    LogMessage(0x23, "Internal delay start %fs", seconds);
    // The display shows no feed while the machine dwells.
    WriteTrace(0);
    std::int64_t left = std::isfinite(seconds) && seconds > 0 ? std::llround(seconds * 1000) : 0;
    const bool withCondition = until && !until->IsEmpty();
    const int step = withCondition ? kDwellUntilStepMs : kDwellStepMs;
    waitForever = waitForever && withCondition;
    DwellConditionInputs inputs(*this);
    TalvDriver* driver = ActiveDriver();
    while (left > 0 || waitForever) {
        if (!safety_.IsReady()) {
            DropPendingSegment();
            Raise(kErrNetwork);
        }
        if (withCondition) {
            // Polls come every 5 ms: every module is kept alive between them.
            std::vector<std::uint32_t> ids;
            {
                IoMapping& mapping = GetIoMapping();
                auto lock = mapping.ReadLock();
                for (IoModule* module = mapping.FirstModule(); module; module = mapping.NextModule(module))
                    if (module->GetModuleId() != 0)
                        ids.push_back(module->GetModuleId());
            }
            for (std::size_t i = 0; driver && i < ids.size(); ++i)
                Drive(driver->KeepAlive(ids[i], false));
            MachineState& view = InterpreterView();
            if (until->Evaluate(VariableView{view, view.GetViewName()}, inputs))
                break;
        }
        ++positionsSincePoll_;
        const int ms = waitForever ? step : static_cast<int>(std::min<std::int64_t>(left, step));
        clock_->Sleep(ms);
        left -= ms;
        Callback(0);
        DoPollIo(true);
        EndMotionTick();
        CheckMotionStop(false);
        if (LinkFailed()) {
            CheckConnection();
            return;
        }
    }
    LogMessage(0x23, "Internal delay end");
}

// ---- mist nozzles -----------------------------------------------------------------------------

void RealMachine::UpdateMistNozzles(const AxisVector& movement)
{
    std::lock_guard lock(mistMutex_);
    const double length = std::hypot(movement[0], movement[1]);
    const bool on = InterpreterView().TestModalBit(kModalCoolantMist);
    if (length == 0 && on && mistOutput_ != 0)
        return;
    if (!on) {
        if (mistOutput_ != 0)
            SetOutput(mistOutput_, false, true);
        mistOutput_ = 0;
        return;
    }
    double angle = mistAngle_;
    if (length != 0) {
        angle = std::atan2(movement[1], movement[0]) * 180 / std::numbers::pi;
        if (angle < 0)
            angle += 360;
    }
    const double h = mistHalfWidth_;
    double lo = h;
    double a = 180 - h;
    double b = 180 + h;
    double hi = 360 - h;
    // The current sector reaches 5 degrees further, so a path along its border does not flicker.
    switch (mistAngle_) {
    case 0:
        hi -= kMistHysteresis;
        lo += kMistHysteresis;
        break;
    case 90:
        a += kMistHysteresis;
        lo -= kMistHysteresis;
        break;
    case 180:
        b += kMistHysteresis;
        a -= kMistHysteresis;
        break;
    default:
        hi += kMistHysteresis;
        b -= kMistHysteresis;
        break;
    }
    int sector = 0;
    int output = kOutMistXPlus;
    if (angle < lo || angle >= hi) {
        sector = 0;
        output = kOutMistXPlus;
    } else if (angle < a) {
        sector = 90;
        output = kOutMistYPlus;
    } else if (angle < b) {
        sector = 180;
        output = kOutMistXMinus;
    } else {
        sector = 270;
        output = kOutMistYMinus;
    }
    mistAngle_ = sector;
    if (output == mistOutput_)
        return;
    if (mistOutput_ != 0)
        SetOutput(mistOutput_, false, true);
    SetOutput(output, true, true);
    mistOutput_ = output;
}

} // namespace talvex

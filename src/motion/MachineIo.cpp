// The real machine's link to the modules: opening and setting up the primary module, shutting it
// down, the logical signals on module pins, nets and Modbus registers, and the watch on every
// driver call that turns a lost link into one report.
#include "motion/RealMachine.h"

#include "core/Geometry.h"
#include "core/Logging.h"
#include "core/MessageList.h"
#include "driver/ModuleStatus.h"
#include "driver/TalvDriver.h"
#include "io/IoMapping.h"
#include "io/Modbus.h"
#include "io/ModuleType.h"
#include "machine/AxisMap.h"
#include "machine/MachineSettings.h"
#include "motionrules/LogicArray.h"
#include "motionrules/TraceBuffer.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace talvex {

using namespace safety_signal;

namespace {

constexpr int kMaxChannels = 9;
// The limit switches of each axis: 20 + n and 40 + n.
constexpr int kInLimitFirst = 20;
constexpr int kInLimitSecond = 40;
// The trace ring leaves this much of the module's buffer to records between positions.
constexpr int kTraceReserve = 112;
// Below this PWM frequency the period would not fit the module's byte: the default period.
constexpr double kLowestPwmFreq = 0.0392;
constexpr int kDefaultPwmPeriod = 2;

} // namespace

void RealMachine::CopyStopMasks(StopCondition& to, const StopCondition& from)
{
    to.Assign(from);
}

void RealMachine::SendStopCondition()
{
    if (ReadLatchBeforeCondition())
        SendStopConditionUnread();
}

void RealMachine::SendStopConditionUnread()
{
    activeStopCondition_.AddSignal(kInEstop, true, false);
    activeStopCondition_.SetStopCondition();
    heldStopCondition_.Assign(activeStopCondition_);
    ConditionSent();
}

void RealMachine::ConditionSent()
{
    // The module's latch went with the condition: what explained the old one explains nothing of
    // the next (a switch still pressed would pass a later e-stop pulse off as its own stop). A
    // pressed e-stop, or an input the new condition watches, latches it again at once.
    if (GetInput(kInEstop)) {
        latchCause_ = LatchCause::kEstop;
        return;
    }
    auto lock = GetIoMapping().ReadLock();
    latchCause_ = heldStopCondition_.CheckInputs(false) != 0 ? LatchCause::kInput : LatchCause::kNone;
}

bool RealMachine::ClearModuleStopCondition()
{
    if (!ReadLatchBeforeCondition())
        return false;
    StopCondition estopOnly;
    estopOnly.AddSignal(kInEstop, true, false);
    heldStopCondition_.Assign(estopOnly);
    heldStopCondition_.SetStopCondition();
    ConditionSent();
    return true;
}

bool RealMachine::HoldsActiveStopCondition() const
{
    const StopCondition& held = heldStopCondition_;
    StopCondition sent;
    sent.Assign(activeStopCondition_);
    sent.AddSignal(kInEstop, true, false);
    return held.modules == sent.modules && held.selectMasks == sent.selectMasks &&
           held.estopSelectMasks == sent.estopSelectMasks && held.stateMasks == sent.stateMasks;
}

// A latch read here was set before the module's last reply. An e-stop pulse that falls after that
// reply, while the new condition is on its way, is still cleared unseen: the window is one round
// trip of the link (the module answers within a few milliseconds; on a direct cable the whole
// round trip is about one millisecond). A pulse while the module is latched by another input
// leaves no trace of its own either; the module is stopped then anyway.
bool RealMachine::ReadLatchBeforeCondition()
{
    TalvDriver* driver = ActiveDriver();
    const std::uint32_t id = moduleId_.load();
    if (!driver || id == 0 || LinkFailed())
        return true;
    int level = 0;
    int status = 0;
    std::uint32_t inputs = 0;
    if (!Drive(driver->KeepAlive(id, true) && driver->GetStatus(id, &level, &status) && driver->GetInputs(id, &inputs)))
        return true;
    if ((status & module_status::kStopLatched) == 0) {
        if (latchCause_ != LatchCause::kEstop)
            latchCause_ = LatchCause::kNone;
        return true;
    }
    if (latchCause_ != LatchCause::kNone)
        return latchCause_ != LatchCause::kPulse;
    IoMapping& mapping = GetIoMapping();
    {
        auto lock = mapping.ReadLock();
        if (auto* primary = dynamic_cast<IoModuleBase*>(mapping.FirstModule()); primary && primary->GetModuleId() == id)
            primary->inputWord = inputs;
    }
    if (GetInput(kInEstop)) {
        latchCause_ = LatchCause::kEstop;
        return true;
    }
    {
        auto lock = mapping.ReadLock();
        if (heldStopCondition_.CheckInputs(false) != 0) {
            latchCause_ = LatchCause::kInput;
            return true;
        }
    }
    LogMessage(0x8001, "Stop latched with no input active before a new stop condition: e-stop pulse");
    latchCause_ = LatchCause::kPulse;
    moduleStatus_ |= module_status::kStopLatched;
    return false;
}

void RealMachine::ApplyMachineStopCondition()
{
    activeStopCondition_.Assign(stopCondition_);
    SendStopCondition();
}

RealMachine::BadLinkGivenUp::BadLinkGivenUp(RealMachine& machine)
    : machine_(machine), before_(machine.giveUpBadLink_)
{
    machine_.giveUpBadLink_ = true;
    if (TalvDriver* driver = ActiveDriver())
        driver->SetGiveUpWhenBad(machine_.moduleId_.load(), true);
}

RealMachine::BadLinkGivenUp::~BadLinkGivenUp()
{
    machine_.giveUpBadLink_ = before_;
    if (TalvDriver* driver = ActiveDriver())
        driver->SetGiveUpWhenBad(machine_.moduleId_.load(), before_);
}

bool RealMachine::Drive(bool ok)
{
    if (!ok)
        linkOk_ = false;
    return ok;
}

// ---- opening and shutting down ----------------------------------------------------------------

bool RealMachine::InitInOut()
{
    LogMessage(0x8005, "InitInOut OpenModule");
    dropOwed_ = true;
    {
        std::lock_guard lock(connectionMutex_);
        linkClosed_ = false;
        connectionBad_ = false;
    }
    linkOk_ = true;
    // The travel counts from the first position read, not from the origin.
    prevActValid_ = false;
    positionsSincePoll_ = 0;
    ioUpdating_ = false;
    handwheelModule_ = nullptr;
    bool ok = OpenModules();
    if (ok) {
        safety_.SetMotionState(SafetyPlc::kIdle);
        RefreshParameters();
        SetupServoReady();
        ok = SetUpPrimaryModule();
    }
    if (!ok) {
        CheckConnection();
        return false;
    }
    safety_.SetConnectionState(1);
    return true;
}

bool RealMachine::OpenModules()
{
    IoMapping& mapping = GetIoMapping();
    mapping.CheckModulesOpen();
    // Another module that failed to open leaves its signals dead, not the machine.
    const IoModule* first = mapping.FirstModule();
    if (!first || first->GetModuleId() == 0 || !dynamic_cast<const IoModuleBase*>(first))
        return false;
    moduleId_ = first->GetModuleId();
    handwheelModule_ = mapping.FindHandwheelModule();
    if (handwheelModule_)
        mapping.BuildHandwheelSignals();
    return true;
}

void RealMachine::CloseModules()
{
    GetIoMapping().CloseModules();
}

bool RealMachine::SetUpPrimaryModule()
{
    TalvDriver* driver = ActiveDriver();
    if (!driver)
        return Drive(false);
    const std::uint32_t id = moduleId_.load();
    const MachineSettings& settings = GetMachineSettings();
    IoMapping& mapping = GetIoMapping();

    Drive(driver->StopMotion(id));
    Drive(driver->KeepAlive(id, true));

    // Both overrides go out again.
    accel_ = -1;
    SetFeedFactor(1);
    feedOverrideSent_ = -1;
    ChangeFeedOvr(100);
    const double spindle = spindleOverrideSent_.load();
    spindleOverrideSent_ = -1;
    ChangeSpindleOvr(spindle);

    InitCompensation();
    GetInternalActPos();
    InitTangentialFilter();
    AxisVector position;
    GetActPos(position);
    SetNominalPosition(position);
    LogMessage(0x43, "Position read back: X%1.3f Y%1.3f Z%1.3f", position[0], position[1], position[2]);

    // The e-stop and the limit switches stop the module itself.
    stopCondition_.Reset();
    stopCondition_.AddSignal(kInEstop, true, false);
    for (int n = 0; n < kMaxChannels; ++n) {
        stopCondition_.AddSignal(kInLimitFirst + n, true, false);
        stopCondition_.AddSignal(kInLimitSecond + n, true, false);
    }

    ModuleInfoRecord info;
    if (!Drive(driver->GetModuleInfo(id, &info)))
        return false;
    const int type = ModuleTypeOf(info);
    axisCount_ = type == kModuleCncBrik || type == kModuleNetWix2 ? 6 : 4;
    modbusCapable_ = IsNetWix2Fw142(info);
    EnableModbus(true);
    traceSize_ = static_cast<int>(info.bufferSize) - kTraceReserve;
    bufferLimit_ = traceSize_;

    // The first position: where the drives stand.
    const AxisSteps counts = actCounts_;
    lastSent_ = counts;
    const AxisMap& map = GetAxisMap();
    std::uint16_t ref = 0;
    int level = 0;
    Drive(driver->NextPosition(id, counts.Data(), axisCount_, &ref, &level));
    refNum_ = ref;
    bufferLevel_ = level;
    RestartRecordCount();
    LogMessage(0x24, "TraceBuffer newRef=$%04X", ref);
    trace_ = std::make_unique<TraceBuffer>(std::max(traceSize_, 1), ref);

    // PWM: routed to its pin, with its period; without a pin the routing is switched off.
    bool ok = true;
    const OutputSignal* pwm = mapping.GetOutputSignal(kPwmOutput);
    if (pwm && pwm->pins[0].IsAssigned()) {
        const int pin = pwm->pins[0].GetNumber();
        if (settings.InvertPwm)
            Drive(driver->SetPwm(id, 100, nullptr, false, 0));
        if (pin == 1 || pin == 9 || pin == 17 || pin == 37)
            ok = SendMapping(kPwmOutput, pin);
        const double period = settings.PwmFreq > kLowestPwmFreq ? 10 / settings.PwmFreq : kDefaultPwmPeriod;
        ok = ok && SendPwmPeriod(RoundToInt(period));
    } else {
        ok = SendMapping(kPwmOutput, 0);
    }

    // Charge pump: the pins that can carry its clock.
    const OutputSignal* pump = mapping.GetOutputSignal(kOutChargePump);
    if (ok && pump) {
        for (int k = 0; k < kMaxOutputPins && ok; ++k) {
            const IoPin& pin = pump->pins[static_cast<std::size_t>(k)];
            if (pin.IsModulePin() && (pin.GetNumber() == 16 || pin.GetNumber() == 36))
                ok = SendMapping(kOutChargePump, pin.GetNumber());
        }
    }
    if (ok && pump) {
        SetOutputBuffered(kOutServoEnableInverted, true);
        SetOutputBuffered(kOutChargePump, true);
    } else {
        ok = ok && SendMapping(kOutChargePump, 0);
    }

    // The module type's own set-up.
    if (type == kModuleCncBrik) {
        const bool u4 = map.IsAxisUsed(4);
        const bool u5 = map.IsAxisUsed(5);
        ok = ok && SendPinRange(22, 23, u4) && SendPinRange(24, 25, u5) && SendPinRange(26, 29, false) &&
             SendMappingEntry(45, u4 ? 22 : 0) && SendMappingEntry(46, u5 ? 24 : 0);
    } else if (type == kModuleMicroBrik) {
        const InputSignal* estop = mapping.GetInputSignal(kInEstop);
        ok = ok && SendMappingEntry(1, estop && estop->Invert ? 0 : 1);
    } else if (type == kModuleNetWix2) {
        std::array<std::int32_t, 2> masks{};
        for (int n = 0; n < 6; ++n) {
            if (!map.IsAxisUsed(n))
                continue;
            masks[0] |= 1 << n;
            const InputSignal* ready = mapping.GetInputSignal(kInServoReady + n);
            if (ready && ready->Invert)
                masks[1] |= 1 << n;
        }
        ok = ok && Drive(driver->WriteParams(id, 2, masks.data(), 2));
    }
    if (!ok)
        return false;

    SetOutputBuffered(kOutCurrentLow, true);
    Drive(driver->KeepAlive(id, true));
    GetInternalActPos();
    CopyStopMasks(activeStopCondition_, stopCondition_);
    // A latch left from before this link has no cause the host could tell.
    SendStopConditionUnread();
    Drive(driver->FeedOverrideFull(id));
    return !LinkFailed();
}

void RealMachine::ShutdownInOut()
{
    LogMessage(0x8003, "ShutdownInOut()");
    if (safety_.IsReady()) {
        safety_.Freeze();
        ServosOff(true);
        noMotionTime_ = 0;
        // Every output, the safety loops too: the machine is left.
        GetIoMapping().AllOutputsOff(true);
        SetOutputBuffered(kOutServoEnableInverted, true);
        if (TalvDriver* driver = ActiveDriver())
            Drive(driver->KeepAlive(moduleId_.load(), true));
        clock_->Sleep(100);
        safety_.SetConnectionState(0);
    }
    EnableModbus(false);
    CloseModules();
    trace_.reset();
}

void RealMachine::CheckConnection()
{
    if (linkOk_.load())
        return;
    std::lock_guard lock(connectionMutex_);
    if (linkClosed_)
        return;
    linkClosed_ = true;
    // A command in progress ends on this error and tells it itself (a run with its line): the
    // outage is told once.
    if (safety_.IsReady() && !IsRunning())
        Print(ErrorText(Error_t(kErrNetwork)));
    safety_.SetConnectionState(0);
    TalvDriver* driver = ActiveDriver();
    const std::uint32_t id = moduleId_.load();
    if (!driver || id == 0)
        return;
    DriverErrorRecord error;
    if (driver->GetError(id, &error))
        LogMessage(0x21, "Error = %d", error.code);
    driver->CloseModule(id);
    // The record must not claim the module is open: the next InitInOut opens it anew.
    IoMapping& mapping = GetIoMapping();
    auto mappingLock = mapping.ReadLock();
    if (IoModule* first = mapping.FirstModule(); first && first->GetModuleId() == id)
        first->SetModuleId(0);
}

void RealMachine::ForceClose()
{
    linkOk_ = false;
    CheckConnection();
    std::lock_guard lock(connectionMutex_);
    connectionBad_ = false;
}

bool RealMachine::IsConnectionBad()
{
    return connectionBad_.load() || PrimaryLinkBad();
}

bool RealMachine::PrimaryLinkBad()
{
    TalvDriver* driver = ActiveDriver();
    const std::uint32_t id = moduleId_.load();
    if (!driver || id == 0 || !safety_.IsReady())
        return false;
    std::lock_guard lock(connectionMutex_);
    return !linkClosed_ && driver->IsConnectionBad(id);
}

void RealMachine::SetConnectionBad(bool bad)
{
    std::lock_guard lock(connectionMutex_);
    connectionBad_ = bad && !linkClosed_;
}

void RealMachine::ClearBufferWithSync()
{
    TalvDriver* driver = ActiveDriver();
    const std::uint32_t id = moduleId_.load();
    Drive(driver && driver->StopMotion(id));
    LogMessage(0x8004, "#### ClearBufferWithSync() ####");
    std::optional<std::uint32_t> outputs;
    {
        auto lock = GetIoMapping().ReadLock();
        if (const auto* primary = dynamic_cast<const IoModuleBase*>(GetIoMapping().FirstModule()))
            outputs = primary->outputWord.load();
    }
    std::uint16_t ref = refNum_.load();
    Drive(driver && outputs && driver->SetOutputs(id, static_cast<std::uint16_t>(*outputs), &ref, false));
    refNum_ = ref;
    DoPollIo(true);
    CheckConnection();
}

// ---- mapping sends ------------------------------------------------------------------------------

bool RealMachine::SendMapping(int signal, int pin)
{
    LogMessage(0x83, "SendMapping %d %d", signal, pin);
    // The routing table is the same on every motion module that has the functions.
    RoutingPairs pairs{};
    int count = 0;
    if (!CncBrikModule::SpecialOutputMapping(signal, pin, pairs, count) || count == 0)
        return false;
    std::array<std::uint8_t, 2 * std::tuple_size_v<RoutingPairs>> bytes{};
    for (int i = 0; i < count; ++i) {
        const RoutingPair& pair = pairs[static_cast<std::size_t>(i)];
        LogMessage(0x83, "Mapping table: %d, %d", pair.first, pair.second);
        bytes[static_cast<std::size_t>(2 * i)] = pair.first;
        bytes[static_cast<std::size_t>(2 * i + 1)] = pair.second;
    }
    TalvDriver* driver = ActiveDriver();
    if (Drive(driver && driver->SendMapping(moduleId_.load(), bytes.data(), count)))
        return true;
    CheckConnection();
    return false;
}

bool RealMachine::SendMappingEntry(int a, int b)
{
    LogMessage(0x83, "Mapping table: %d, %d", a, b);
    const std::array<std::uint8_t, 2> pair{static_cast<std::uint8_t>(a), static_cast<std::uint8_t>(b)};
    TalvDriver* driver = ActiveDriver();
    if (Drive(driver && driver->SendMapping(moduleId_.load(), pair.data(), 1)))
        return true;
    CheckConnection();
    return false;
}

bool RealMachine::SendPwmPeriod(int period)
{
    LogMessage(0x83, "PWM period: %d, %d", 43, period);
    return SendMappingEntry(43, period);
}

bool RealMachine::SendPinRange(int first, int last, bool axisUsed)
{
    const auto* cnc = dynamic_cast<const CncBrikModule*>(GetIoMapping().FirstModule());
    if (!cnc)
        return true;
    bool ok = true;
    for (int a = first; a <= last; ++a) {
        const bool output = !axisUsed && cnc->IsOutputAllocated(a);
        ok = SendMappingEntry(a + 10, output ? a : 0) && ok;
    }
    return ok;
}

// ---- signals --------------------------------------------------------------------------------------

void RealMachine::SetOutput(int signal, bool on, bool immediate)
{
    IoMapping& mapping = GetIoMapping();
    auto lock = mapping.ReadLock();
    OutputSignal* output = mapping.GetOutputSignal(signal);
    if (!output)
        return;
    if (on == output->IsOn.load() && !immediate && !output->ForceNext.load()) {
        LogMessage(0x86, "  SetOutput #%d isOn=%d", signal, on);
        return;
    }
    const IoModule* primary = mapping.FirstModule();
    bool queued = !immediate;
    for (std::size_t k = 0; k < kMaxOutputPins; ++k) {
        if (!output->pins[k].IsAssigned())
            break;
        if (output->pins[k].IsModulePin()) {
            IoModuleBase* module = output->modules[k];
            if (!module)
                break;
            bool withReference = false;
            if (queued) {
                if (module == primary) {
                    withReference = true;
                } else {
                    // Another module has no place in the primary's stream: its output follows
                    // the motion once the machine stands. Only the worker may wait for that; the
                    // wait polls and takes commands, which lock the mapping themselves, and the
                    // mapping may change meanwhile. The window's idle poll never waits: the
                    // machine stands then.
                    if (OnWorker() && !idlePoll_) {
                        lock.unlock();
                        WaitForMachine();
                        lock.lock();
                        output = mapping.GetOutputSignal(signal);
                        primary = mapping.FirstModule();
                        module = output && output->pins[k].IsModulePin() ? output->modules[k] : nullptr;
                        if (!module)
                            break;
                    }
                    queued = false;
                }
            }
            const IoPin& pin = output->pins[k];
            const int bit = module->OutputBit(pin.GetNumber() - module->GetPinBase());
            if (bit < 0 || bit >= 32)
                continue;
            const std::uint32_t mask = 1u << bit;
            const std::uint32_t word = on ? module->outputWord.fetch_or(mask) | mask
                                          : module->outputWord.fetch_and(~mask) & ~mask;
            if (signal == kOutServoEnable)
                LogMessage(0x83, "InternalSetOutput Enable=%d", on);
            const ModuleOutput write{module->GetModuleId(), static_cast<std::uint8_t>(bit), on, immediate,
                                     withReference, mapping.OutputsOffCount()};
            if (OnWorker())
                SendOrOwe(write);
            else
                SendModuleOutput(write, true);
            LogMessage(0x84, immediate ? "  UBufOutput #%d=%d after %X" : "  SetOutput #%d=%d after %X", signal, on,
                       word);
        } else if (const IoPin& pin = output->pins[k]; pin.IsModbus()) {
            Modbus& modbus = GetModbus();
            ModbusRegister* reg = modbus.FindRegister(pin.RegisterKey(true));
            const int bit = pin.GetBit();
            if (reg && modbusOn_.load() && bit >= 0 && bit < 32) {
                const auto old = static_cast<std::uint32_t>(reg->value.load());
                const std::uint32_t value = on ? old | (1u << bit) : old & ~(1u << bit);
                if (value != old)
                    modbus.ScheduleWrite(reg, static_cast<std::int32_t>(value));
            } else {
                // Not written: the next write must go out whatever its state.
                immediate = true;
            }
        }
        // A net is driven by the logic array.
    }
    if (output) {
        output->IsOn = on;
        output->ForceNext = immediate;
    }
    lock.unlock();
    CheckConnection();
}

bool RealMachine::SendModuleOutput(const ModuleOutput& output, bool mayWait)
{
    TalvDriver* driver = ActiveDriver();
    bool leftOut = false;
    bool* noWait = mayWait ? nullptr : &leftOut;
    if (output.immediate) {
        Drive(driver && driver->UBufOutput(output.id, output.bit, output.on, noWait));
    } else {
        std::uint16_t ref = 0;
        Drive(driver && driver->SetOutputWithEnable(output.id, output.bit, output.on,
                                                    output.withReference ? &ref : nullptr, true, noWait));
        if (leftOut)
            return false;
        if (output.withReference)
            refNum_ = ref;
        velocity_ = 0;
    }
    return !leftOut;
}

bool RealMachine::PayOwedOutputs(bool mayWait)
{
    // Writes for a link that failed, or for the one before the last InitInOut, are void.
    if (dropOwed_.exchange(false) || LinkFailed())
        owedOutputs_.clear();
    while (!owedOutputs_.empty()) {
        // A switch-off of every output since: what it switched off stays off.
        if (owedOutputs_.front().outputsOff != GetIoMapping().OutputsOffCount()) {
            owedOutputs_.pop_front();
            continue;
        }
        if (!SendModuleOutput(owedOutputs_.front(), mayWait))
            return false;
        owedOutputs_.pop_front();
    }
    return true;
}

void RealMachine::SendOrOwe(const ModuleOutput& output)
{
    const bool mayWait = !idlePoll_;
    if (PayOwedOutputs(mayWait) && SendModuleOutput(output, mayWait))
        return;
    // A write equal to the newest owed one of its bit changes nothing: the logic array writes
    // its outputs at every pass.
    const auto same = std::find_if(owedOutputs_.rbegin(), owedOutputs_.rend(), [&](const ModuleOutput& owed) {
        return owed.id == output.id && owed.bit == output.bit;
    });
    if (same != owedOutputs_.rend() && same->on == output.on && same->outputsOff == output.outputsOff)
        return;
    LogMessage(0x84, "  Output bit %d of module %X=%d owed: no room on the link", output.bit, output.id, output.on);
    owedOutputs_.push_back(output);
}

void RealMachine::SetQueuedOutput(int signal, bool flag, double value, double time, bool analog)
{
    if (signal == kPwmOutput) {
        {
            auto lock = GetIoMapping().ReadLock();
            if (OutputSignal* pwm = GetIoMapping().GetOutputSignal(kPwmOutput))
                pwm->IsOn = value > 0;
        }
        const double duty = GetMachineSettings().InvertPwm ? 100 - value : value;
        LogMessage(0x84, "  SetPwm = %f, onTheFly = %d", duty, flag);
        TalvDriver* driver = ActiveDriver();
        std::uint16_t ref = refNum_.load();
        Drive(driver && driver->SetPwm(moduleId_.load(), duty, &ref, flag, time));
        refNum_ = ref;
        CheckConnection();
        return;
    }
    if (analog) {
        auto lock = GetIoMapping().ReadLock();
        if (const OutputSignal* output = GetIoMapping().GetOutputSignal(signal);
            output && output->HasRange && output->pins[0].IsModbus()) {
            SetAnalogRegister(*output, value);
            return;
        }
    }
    // SetOutput takes the lock itself.
    SetOutput(signal, flag, false);
}

bool RealMachine::SetAnalogRegister(const OutputSignal& output, double value)
{
    Modbus& modbus = GetModbus();
    ModbusRegister* reg = modbus.FindRegister(output.pins[0].RegisterKey(true));
    if (!reg)
        return false;
    const std::uint32_t low = std::min(output.MinReg, output.MaxReg);
    const std::uint32_t high = std::max(output.MinReg, output.MaxReg);
    const std::uint32_t raw = std::clamp(ValueToRegister(output, value), low, high);
    LogMessage(0x84, "  SetAnalogOutput #%d=%f reg=%u", output.id, value, raw);
    modbus.ScheduleWrite(reg, static_cast<std::int32_t>(raw));
    return true;
}

bool RealMachine::GetInput(int signal)
{
    auto lock = GetIoMapping().ReadLock();
    const InputSignal* input = GetIoMapping().GetInputSignal(signal);
    if (!input)
        return false;
    const IoPin& pin = input->pin;
    bool high = false;
    if (pin.IsModulePin()) {
        const IoModuleBase* module = input->module;
        if (!module) {
            // The arc-OK signal of a plasma machine without its own pin: the arc voltage lies
            // within the torch height control's window.
            const MachineSettings& settings = GetMachineSettings();
            if (signal == kInArcOk && settings.MachineType == kPlasmaCutter && settings.ThcUseLimits) {
                const double volts = GetSpindleAnalog();
                return settings.ThcMinVolt <= volts && volts <= settings.ThcMaxVolt;
            }
            return input->Invert;
        }
        const int bit = module->InputBit(pin.GetNumber() - module->GetPinBase());
        high = bit >= 0 && bit < 32 && ((module->inputWord.load() >> bit) & 1u) != 0;
    } else if (pin.IsLogicNet()) {
        high = GetLogicArray().GetNet(pin.GetNumber());
    } else if (pin.IsModbus()) {
        // A register that is not configured reads 0.
        const ModbusRegister* reg = GetModbus().FindRegister(pin.RegisterKey(false));
        const int bit = pin.GetBit();
        high = reg && bit >= 0 && bit < 32 && ((static_cast<std::uint32_t>(reg->value.load()) >> bit) & 1u) != 0;
    }
    return high != input->Invert;
}

double RealMachine::GetAnalogInput(int signal)
{
    auto lock = GetIoMapping().ReadLock();
    const InputSignal* input = GetIoMapping().GetInputSignal(signal);
    if (!input || !input->HasRange || !input->pin.IsModbus())
        return 0;
    const ModbusRegister* reg = GetModbus().FindRegister(input->pin.RegisterKey(false));
    return reg ? RegisterToValue(*input, static_cast<std::uint32_t>(reg->value.load())) : 0.0;
}

bool RealMachine::GetOutput(int signal)
{
    auto lock = GetIoMapping().ReadLock();
    const OutputSignal* output = GetIoMapping().GetOutputSignal(signal);
    return output && output->IsOn.load();
}

void RealMachine::EnableModbus(bool on)
{
    Modbus& modbus = GetModbus();
    if (on && !modbusOn_.load()) {
        bool result = false;
        if (modbus.DeviceCount() > 0 && modbusCapable_.load()) {
            GetIoMapping().CompileModbusSchedule();
            const std::int32_t rate = modbus.GetBaudrate();
            TalvDriver* driver = ActiveDriver();
            result = Drive(driver && driver->WriteParams(moduleId_.load(), 6, &rate, 1));
        }
        modbusOn_ = result;
    } else if (!on && modbusOn_.load()) {
        modbus.ClearSchedule();
        modbusOn_ = false;
    }
}

} // namespace talvex

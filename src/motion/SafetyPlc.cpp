/*
 * Steps the interlock, door, circuit and brake logic from one poll of the module at a time. The
 * interlock step turns the module's status and the inputs into a motion state and an e-stop flag,
 * which the door and brake steps then read in the same cycle. Interlock, door, mode flags and
 * connection state share one atomic word, each in its own bit field; the circuit test and the
 * brake delay keep separate counters. Each state machine takes at most one transition per cycle,
 * so recovering from a stop spans several polls. GetError reads the results without changing them.
 */
#include "motion/SafetyPlc.h"

#include "core/Error.h"
#include "core/Logging.h"
#include "driver/ModuleStatus.h"
#include "machine/AxisMap.h"
#include "machine/MachineSettings.h"

#include <algorithm>

namespace talvex {

using namespace safety_signal;

namespace {

constexpr int kLogSafety = 0x13;

// The four masks must not overlap, as each setter rewrites its own field. Example: 0x14211 is
// ready (1), maintenance (0x4000), door locked (0x200) and moving (0x11).
constexpr std::uint32_t kInterlockMask = 0xFF;
constexpr std::uint32_t kDoorMask = 0xF00;
constexpr std::uint32_t kModeMask = 0xF000;
constexpr std::uint32_t kReadyMask = 0xFF0000;

} // namespace

void SafetyPlc::ReplaceBits(std::uint32_t mask, std::uint32_t value)
{
    // A failed exchange reloads old, so the next try rebuilds the word from the other thread's
    // latest bits.
    std::uint32_t old = state_.load();
    while (!state_.compare_exchange_weak(old, (old & ~mask) | (value & mask))) {
    }
}

void SafetyPlc::SetMotionState(std::uint32_t state)
{
    ReplaceBits(kInterlockMask, state);
}

void SafetyPlc::SetDoorState(std::uint32_t door)
{
    ReplaceBits(kDoorMask, door);
}

void SafetyPlc::SetFlag(std::uint32_t mask, bool on)
{
    // Bits outside the mode field are dropped, so a wrong mask cannot alter the interlock or door
    // state.
    mask &= kModeMask;
    if (on)
        state_.fetch_or(mask);
    else
        state_.fetch_and(~mask);
}

void SafetyPlc::SetConnectionState(int ready)
{
    ReplaceBits(kReadyMask, static_cast<std::uint32_t>(ready & 0xFF) << 16);
}

// Adds 0x20 to the current state, for example moving 17 becomes 49. No case in InterlockStep
// matches such a value, so the interlock stays put, and BrakeStep refuses to release. The loop
// ends at once if the bit is already set, so a second call adds nothing.
void SafetyPlc::Freeze()
{
    std::uint32_t old = state_.load();
    while ((old & kShutDown) == 0 &&
           !state_.compare_exchange_weak(old, (old & ~kInterlockMask) | (((old & kInterlockMask) + kShutDown) & 0xFF))) {
    }
}

bool SafetyPlc::IsDoorOpen(SafetyIo& io) const
{
    // With door mode 0 the door counts as closed and its inputs are not read.
    return GetMachineSettings().SafetyDoorMode != 0 && (io.GetInput(kInDoorOpen1) || io.GetInput(kInDoorOpen2));
}

bool SafetyPlc::IsMotionState() const
{
    const std::uint32_t door = DoorState();
    return door == kDoorOpen || door == kDoorActive || door == kDoorLimited;
}

void SafetyPlc::Cycle(SafetyIo& io, const ModulePoll* poll)
{
    if (!poll || !IsReady())
        return;
    const std::uint32_t before = state_.load();
    // The interlock goes first: DoorStep needs the new motion state, and BrakeStep needs that and
    // the new e-stop flag.
    InterlockStep(io, *poll);
    DoorStep(io);
    if (state_.load() != before)
        LogMessage(0x44, "buf=%d status=%x in=%x", poll->bufferLevel, static_cast<unsigned>(poll->status),
                   static_cast<unsigned>(poll->inputs));
    CircuitStep(io);
    BrakeStep(io);
}

void SafetyPlc::LatchAlarm(int status, bool estopPulse)
{
    // An alarm input alone does not set the latch; it takes a module stop bit, the e-stop input or
    // a pulse.
    if ((status & module_status::kStopBits) != 0 || estop_.load() || estopPulse)
        alarmLatch_ = true;
}

void SafetyPlc::InterlockStep(SafetyIo& io, const ModulePoll& poll)
{
    const int status = poll.status;
    const bool estop = io.GetInput(kInEstop);
    const bool alarm = io.GetInput(kInAlarm1) || io.GetInput(kInAlarm2);
    estop_ = estop;
    alarm_ = alarm;
    if (estop || poll.estopPulse) {
        // True only when no earlier e-stop was still waiting to be shown. A pulse that follows a
        // read press therefore leaves estopUnread_ false, while a later read press clears it.
        const bool shownBefore = !estopUnshown_.exchange(true);
        if (estop) {
            estopUnread_ = false;
        } else if (shownBefore) {
            estopUnread_ = true;
            LogMessage(kLogSafety, "E-stop pulse: stop held until shown");
        }
    }
    const bool stopped = (status & module_status::kStopBits) != 0;
    // A stop that stays (a limit switch held) is one stop: only a new one halts again.
    const bool newStop = stopped && !stoppedBefore_;
    stoppedBefore_ = stopped;
    // An e-stop holds the interlock stopped until it was shown.
    const bool stop = stopped || estop || alarm || estopUnshown_.load();
    const bool moving = (status & module_status::kMoving) != 0;
    const MachineSettings& settings = GetMachineSettings();
    const bool warn = settings.WarnHomeMode != 2;

    switch (MotionState()) {
    case kIdle:
        if (stop) {
            SetMotionState(kHalting);
            LogMessage(kLogSafety, "State changed: idle->halting");
            // From idle the latch needs HomeAfterStop 2; from moving any nonzero value will do.
            // WarnHomeMode 2 turns off both.
            if (warn && settings.HomeAfterStop == 2)
                LatchAlarm(status, poll.estopPulse);
        } else if (moving) {
            SetMotionState(kMoving);
            LogMessage(kLogSafety, "State changed: idle->moving");
        }
        break;
    case kMoving:
        if (stop) {
            SetMotionState(kHalting);
            LogMessage(kLogSafety, "State changed: moving->halting");
            if (warn && settings.HomeAfterStop != 0)
                LatchAlarm(status, poll.estopPulse);
        } else if (!moving) {
            SetMotionState(kIdle);
            LogMessage(kLogSafety, "State changed: moving->idle");
        }
        break;
    case kHalting:
        // Waits for the axes to rest and both the e-stop and alarm inputs to go off. Module stop
        // bits or an unshown e-stop do not hold this state; they hold kCleared instead.
        if (!moving && !estop && !alarm) {
            SetMotionState(kBlocked);
            LogMessage(kLogSafety, "State changed: halting->blocked");
            io.StopModuleMotion();
            LogMessage(0x8003, "#### ClearBuffer() SafetyPlc ####");
        }
        break;
    case kBlocked:
        // Runs at the earliest one cycle after StopModuleMotion, so the level tested comes from a
        // later Cycle call than the one that asked for the stop.
        if ((poll.bufferLevel & 0xFFF) == 0) {
            SetMotionState(kCleared);
            LogMessage(kLogSafety, "State changed: blocked->cleared");
        }
        break;
    case kCleared:
        if (!stop) {
            SetMotionState(kIdle);
            // Goes round through halting again so that StopModuleMotion is called once more. A
            // stop bit that merely stays set gives no newStop and waits here.
            LogMessage(kLogSafety, "State changed: cleared->idle");
        } else if ((newStop || poll.estopPulse) && !estop && !alarm) {
            // A further stop, or a further e-stop pulse whose latch must go too.
            SetMotionState(kHalting);
            LogMessage(kLogSafety, "State changed: cleared->halting");
        }
        break;
    default:
        break;
    }
}

void SafetyPlc::DoorStep(SafetyIo& io)
{
    switch (DoorState()) {
    case kDoorSafe:
        if (!IsDoorOpen(io)) {
            io.SetOutput(kOutUnlockDoor, false, false);
            SetDoorState(kDoorLocked);
            LogMessage(kLogSafety, "State changed: safe -> door locked");
        }
        break;
    case kDoorOpen:
        if (MotionState() == kIdle && io.GetInput(kInStandStill)) {
            io.SetOutput(kOutUnlockDoor, false, false);
            SetDoorState(kDoorSafe);
            LogMessage(kLogSafety, "State changed: standstill -> safe");
        }
        break;
    case kDoorLocked:
    case kDoorReady:
    case kDoorActive:
        // Any mode flag, such as maintenance, keeps the door state as it is while the door is
        // open.
        if ((state_.load() & kModeMask) == 0 && IsDoorOpen(io)) {
            SetDoorState(kDoorOpen);
            LogMessage(kLogSafety, "State changed: door pulled opened");
        }
        break;
    case kDoorUnlocked:
        if (IsDoorOpen(io)) {
            SetDoorState(kDoorSafe);
            LogMessage(kLogSafety, "State changed: unlocked -> door open");
        }
        break;
    default:
        break;
    }
}

void SafetyPlc::BrakeStep(SafetyIo& io)
{
    const std::int64_t now = io.Milliseconds();
    if (brakeCount_ > 0) {
        // Only whole steps are taken off and the remainder is kept: after 100 ms, two steps go and
        // the start moves on by 80 ms, leaving 20 ms for the next cycle.
        const std::int64_t steps = (now - brakeCountFrom_) / kBrakeCountMs;
        if (steps > 0) {
            brakeCount_ = static_cast<int>(std::max<std::int64_t>(0, brakeCount_ - steps));
            brakeCountFrom_ += steps * kBrakeCountMs;
        }
    }
    const AxisMap& map = GetAxisMap();
    const int z = map.MasterChannelOfAxis(2);
    const int slave = map.SlaveChannel(2);
    // An enable output counts only if it is mapped; the inverted one signals a fault when on, the
    // plain one when off.
    const bool fault = estop_.load() ||
                       (io.IsOutputMapped(kOutServoEnableInverted) && io.GetOutput(kOutServoEnableInverted)) ||
                       (io.IsOutputMapped(kOutServoEnable) && !io.GetOutput(kOutServoEnable));
    // A machine without a Z drive has nothing for the brake to wait for.
    const bool zReady = z < 0 || io.GetInput(kInServoReady + z);
    const bool slaveReady = slave < 0 || io.GetInput(kInServoReady + slave);
    const bool release = !fault && zReady && slaveReady && (MotionState() & kShutDown) == 0;
    // Engaging while the axes still move cannot wait for the queue.
    io.SetOutput(kOutBrake, release, !release && (MotionState() & 1) != 0);
    if (release != brakeReleased_) {
        // 25 steps of 40 ms make one second, so a delay of 2 gives 50 steps. Both release and
        // engagement restart the count.
        brakeCount_ = static_cast<int>(GetMachineSettings().BrakeDelay * 25);
        brakeCountFrom_ = now;
    }
    brakeReleased_ = release;
}

bool SafetyPlc::HeldFor(bool condition, int cycles)
{
    if (!condition)
        return false;
    // With a limit of 5 the first five calls return false and the sixth returns true. The count
    // restarts on a change of circuit state.
    return ++circuitCount_ > cycles;
}

void SafetyPlc::SetCircuitState(int state)
{
    const int old = circuitState_.load();
    if (state == old)
        return;
    LogMessage(kLogSafety, "Safety circuit state change %d->%d", old, state);
    circuitState_ = state;
    circuitCount_ = 0;
}

void SafetyPlc::FailCircuit(SafetyIo& io, int error)
{
    LogMessage(kLogSafety, "Safety circuit state=%d error=%d", circuitState_.load(), error);
    SetCircuitState(kCircuitFailed);
    circuitError_ = error;
    // Needed because SetCircuitState returns early, without clearing the count, when the state is
    // unchanged.
    circuitCount_ = 0;
    io.SetOutput(kOutLoop1, false, false);
    io.SetOutput(kOutLoop2, false, false);
}

void SafetyPlc::CircuitRestart(SafetyIo& io)
{
    SetCircuitState(kCircuitRestart);
    circuitError_ = 0;
    circuitCount_ = 0;
    io.SetOutput(kOutLoop1, false, false);
    io.SetOutput(kOutLoop2, false, false);
}

void SafetyPlc::CircuitStep(SafetyIo& io)
{
    const bool estop = io.GetInput(kInEstop);
    if (GetMachineSettings().RedundantCircuit == 0) {
        // Without a redundant circuit the test is skipped and the state simply follows the e-stop
        // input.
        circuitState_ = estop ? 0 : kCircuitProven;
        return;
    }
    const bool ch1 = io.GetInput(kInLoop1);
    const bool ch2 = io.GetInput(kInLoop2);
    switch (circuitState_.load()) {
    // Both channels must read off for six cycles before loop 1 is switched on.
    case 0:
        if (ch1)
            FailCircuit(io, 1);
        else if (ch2)
            FailCircuit(io, 5);
        else if (HeldFor(true, 5)) {
            SetCircuitState(1);
            io.SetOutput(kOutLoop1, true, true);
        }
        break;
    case 1:
        if (ch1)
            FailCircuit(io, 2);
        else if (HeldFor(true, 5))
            SetCircuitState(2);
        break;
    // Has no time limit: the test rests here until channel 1 comes on, or fails if channel 2 does
    // first.
    case 2:
        if (ch2)
            FailCircuit(io, 6);
        else if (ch1) {
            SetCircuitState(3);
            io.SetOutput(kOutUnlockDoor, false, true);
        }
        break;
    case 3:
        if (ch2)
            FailCircuit(io, 6);
        else if (HeldFor(true, 5)) {
            SetCircuitState(4);
            io.SetOutput(kOutLoop2, true, true);
        }
        break;
    // Channel 2 must follow loop 2 before the sixth cycle without it, which fails with error 3.
    // Losing channel 1 starts the test over.
    case 4:
        if (!ch1)
            CircuitRestart(io);
        else if (ch2)
            SetCircuitState(5);
        else if (HeldFor(true, 5))
            FailCircuit(io, 3);
        break;
    case 5:
        if (!ch1 || !ch2)
            CircuitRestart(io);
        else if (!estop)
            SetCircuitState(kCircuitProven);
        else if (HeldFor(true, 24))
            FailCircuit(io, 7);
        break;
    case kCircuitProven:
        if (!ch1 || !ch2 || estop)
            CircuitRestart(io);
        break;
    // Both loops are off now, so both channels must drop before the test begins again at 0. One
    // still on at the sixth cycle is an error.
    case kCircuitRestart:
        if (ch1 || ch2) {
            if (HeldFor(true, 5))
                FailCircuit(io, ch1 ? 4 : 5);
        } else {
            SetCircuitState(0);
        }
        break;
    default:
        break;
    }
}

int SafetyPlc::GetError(SafetyIo& io, int machineState) const
{
    // Only state 0 permits motion. States not listed fall through to the alarm inputs, then the
    // circuit, and end as an e-stop error, so a refusal always carries an error.
    switch (machineState) {
    case 0:
        return kOk;
    case 1:
        return kErrEmergencyStop;
    case 2:
        return kErrNetwork;
    case 5:
        return kErrSafetyDoorOpen;
    case 6:
        return kErrMaintenanceMode;
    default:
        break;
    }
    if (io.GetInput(kInAlarm1))
        return kErrAlarmInput1;
    if (io.GetInput(kInAlarm2))
        return kErrAlarmInput2;
    const int error = circuitError_.load();
    if (error >= 1 && error <= 7)
        return SafetyFaultToError(error);
    if (!CircuitOk())
        return kErrSafetyCircuitNotReady;
    return kErrEmergencyStop;
}

} // namespace talvex

#pragma once
// The software safety logic of the real machine: small state machines stepped once per I/O poll.
// They stop and block motion after an e-stop, alarm or module stop until the module's buffer is
// empty (the motion interlock), follow the safety door (the door state, which the servo sequence
// around motion also moves), hold the brake until the Z drive is ready, and prove a redundant
// two-channel safety circuit. GetError tells whether the machine may move.
//
// Threads: Cycle runs in the back end's worker; the GUI thread reads the state word and switches
// maintenance mode. The word is atomic and every change of it is one read-modify-write, so
// neither side loses the other's bits. Everything else is the worker's.
#include <atomic>
#include <cstdint>

namespace talvex {

// The predefined signals of the safety logic and the servo and door sequence.
namespace safety_signal {
constexpr int kInEstop = 1;
constexpr int kInAlarm1 = 2;
constexpr int kInAlarm2 = 3;
constexpr int kInStandStill = 5;
constexpr int kInLoop1 = 6;
constexpr int kInLoop2 = 7;
constexpr int kInServoReady = 10; // + drive channel
constexpr int kInArcOk = 57;       // plasma arc established
constexpr int kInDoorOpen1 = 58;
constexpr int kInDoorOpen2 = 59;
constexpr int kOutServoEnable = 1;
constexpr int kOutCurrentLow = 2;
constexpr int kOutSpindleCw = 3;
constexpr int kOutSpindleCcw = 4;
constexpr int kOutChargePump = 6;
constexpr int kOutMist = 7;
constexpr int kOutFlood = 8;
constexpr int kOutBrake = 9;
constexpr int kOutUnlockDoor = 10;
constexpr int kOutLoop1 = 11;
constexpr int kOutLoop2 = 12;
constexpr int kOutServoEnableInverted = 17;
constexpr int kOutCurrentLowInverted = 18;
constexpr int kOutHomed = 27;
} // namespace safety_signal

// What the safety logic reads and drives: the real machine's signals, module and clock.
class SafetyIo {
public:
    virtual ~SafetyIo() = default;
    virtual bool GetInput(int signal) = 0;
    // immediate: at once (module command 17); otherwise behind the motion already sent.
    virtual void SetOutput(int signal, bool on, bool immediate) = 0;
    virtual bool GetOutput(int signal) = 0;
    virtual bool IsOutputMapped(int signal) = 0;
    // Tells the primary module to stop and drop its buffer, and sends its stop condition again
    // (the latch of a released e-stop goes).
    virtual void StopModuleMotion() = 0;
    // A steady count of milliseconds.
    virtual std::int64_t Milliseconds() = 0;
};

// What the last poll of the primary module reported.
struct ModulePoll {
    int bufferLevel = 0;
    int status = 0; // module_status bits
    // The module latched a stop that no input explains: an e-stop too short to be read.
    bool estopPulse = false;
    std::uint32_t inputs = 0;
};

class SafetyPlc {
public:
    // Motion interlock states (bits 0-7 of the state word).
    enum Interlock : std::uint32_t {
        kIdle = 0,
        kCleared = 2,
        kMoving = 17,
        kBlocked = 18,
        kHalting = 19,
        kShutDown = 0x20, // added to the state: frozen
    };
    // Door states (bits 8-11).
    enum Door : std::uint32_t {
        kDoorSafe = 0,       // the door may open; servos off
        kDoorOpen = 256,     // opened while locked, or open with the current lowered
        kDoorLocked = 512,   // locked, servos off
        kDoorUnlocked = 768, // unlocking requested
        kDoorReady = 1536,   // locked, servos on, current reduced
        kDoorActive = 3584,  // locked, servos on, full current
        kDoorLimited = 3840, // open, servos on, speed limited
    };
    // Mode flags (bits 12-15).
    enum Mode : std::uint32_t {
        kModeEndMacros = 0x1000,
        kModeMaintenance = 0x4000,
    };
    // Circuit test states; 6 proves the circuit, 8 holds an error until the machine is rebuilt.
    static constexpr int kCircuitProven = 6;
    static constexpr int kCircuitRestart = 7;
    static constexpr int kCircuitFailed = 8;
    // The brake delay counts in steps of this length.
    static constexpr int kBrakeCountMs = 40;

    // One step; nothing while the module is not ready or without a poll of the module.
    void Cycle(SafetyIo& io, const ModulePoll* poll);
    // The error that refuses motion for the machine state the back end reports.
    int GetError(SafetyIo& io, int machineState) const;

    void SetMotionState(std::uint32_t state);
    void SetDoorState(std::uint32_t door);
    void SetFlag(std::uint32_t mask, bool on);
    void SetConnectionState(int ready);
    // Returns the alarm latch and clears it.
    bool TakeAlarmLatch() { return alarmLatch_.exchange(false); }
    // Freezes the interlock (after the module was shut down).
    void Freeze();

    std::uint32_t StateWord() const { return state_.load(); }
    std::uint32_t MotionState() const { return state_.load() & 0xFF; }
    std::uint32_t DoorState() const { return state_.load() & 0xF00; }
    bool IsReady() const { return ((state_.load() >> 16) & 0xFF) == 1; }
    bool IsStopped() const { return (state_.load() & 0xEE) != 0; }
    // The e-stop is reported: while its input is active, and after it until the window has
    // shown it (AcknowledgeEstop), so that no press is too short to be seen; a press the input
    // never showed (ModulePoll::estopPulse) too.
    bool EstopActive() const { return IsStopped() && (estop_.load() || estopUnshown_.load()); }
    bool IsDoorOpen(SafetyIo& io) const;
    bool IsMotionState() const;
    bool BrakeSettled() const { return brakeReleased_ && brakeCount_ == 0; }
    bool HasModeFlag(std::uint32_t mask) const { return (state_.load() & mask & 0xF000) != 0; }
    bool CircuitOk() const { return circuitState_.load() == kCircuitProven; }
    int CircuitState() const { return circuitState_.load(); }
    int CircuitError() const { return circuitError_.load(); }
    bool AlarmActive() const { return alarm_.load(); }
    // The e-stop input as the last interlock step read it, whatever the interlock state.
    bool EstopInput() const { return estop_.load(); }
    // An e-stop was reported and not yet shown: it holds the stop until acknowledged.
    bool EstopUnshown() const { return estopUnshown_.load(); }
    // The e-stop held unshown was never read: a latch no input explained (ModulePoll::estopPulse).
    bool EstopUnread() const { return estopUnread_.load(); }
    void AcknowledgeEstop() { estopUnshown_ = false; }

private:
    void InterlockStep(SafetyIo& io, const ModulePoll& poll);
    void DoorStep(SafetyIo& io);
    void CircuitStep(SafetyIo& io);
    void BrakeStep(SafetyIo& io);
    void LatchAlarm(int status, bool estopPulse);
    void SetCircuitState(int state);
    void FailCircuit(SafetyIo& io, int error);
    void CircuitRestart(SafetyIo& io);
    // Counts while the condition holds; true on the cycle the count passes the limit.
    bool HeldFor(bool condition, int cycles);
    void ReplaceBits(std::uint32_t mask, std::uint32_t value);

    std::atomic<std::uint32_t> state_{0};
    std::atomic<bool> estop_{false};
    std::atomic<bool> estopUnshown_{false};
    std::atomic<bool> estopUnread_{false};
    std::atomic<bool> alarm_{false};
    std::atomic<bool> alarmLatch_{false};
    // The module's stop bits at the last interlock step.
    bool stoppedBefore_ = false;
    bool brakeReleased_ = false;
    int brakeCount_ = 0;
    std::int64_t brakeCountFrom_ = 0;
    std::atomic<int> circuitState_{0};
    std::atomic<int> circuitError_{0};
    int circuitCount_ = 0;
};

} // namespace talvex

// The safety logic step by step in virtual time: the motion interlock, the door, the redundant
// circuit test with its cycle counts, the brake and the errors that refuse motion.
#include "motion/SafetyPlc.h"

#include "core/Error.h"
#include "core/Logging.h"
#include "machine/AxisConfig.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace talvex {
namespace {

// One recorded call of SetOutput. The immediate flag separates a write that goes out at once from
// a queued one, and the tests check it along with the value.
struct OutputWrite {
    int signal;
    bool on;
    bool immediate;
    // Compares all three members, so a queued and an immediate write of the same value are
    // different.
    bool operator==(const OutputWrite&) const = default;
};

// Stands in for the machine's inputs and outputs. Tests set the inputs and the clock by hand, then
// look at the latest output states, the log of writes and the number of stops.
class FakeSafetyIo : public SafetyIo {
public:
    // Reading a signal that was not set creates it as off, so a test names only the inputs it
    // needs.
    bool GetInput(int signal) override { return inputs[signal]; }
    void SetOutput(int signal, bool on, bool immediate) override
    {
        // The log keeps repeated writes of the same value too, which lets tests count them. The
        // outputs map holds just the latest state.
        writes.push_back({signal, on, immediate});
        outputs[signal] = on;
    }
    bool GetOutput(int signal) override { return outputs[signal]; }
    // Mapping affects this answer alone: a write to an unmapped signal is still logged.
    bool IsOutputMapped(int signal) override { return mapped.count(signal) != 0; }
    void StopModuleMotion() override { ++stops; }
    std::int64_t Milliseconds() override { return now; }

    // The writes of one signal since the last Clear.
    std::vector<OutputWrite> WritesOf(int signal) const
    {
        // Copies the matching writes in the order they were made, so back() is the latest one.
        // Calling back() needs at least one write.
        std::vector<OutputWrite> found;
        for (const OutputWrite& w : writes)
            if (w.signal == signal)
                found.push_back(w);
        return found;
    }

    std::map<int, bool> inputs;
    std::map<int, bool> outputs;
    std::set<int> mapped;
    std::vector<OutputWrite> writes;
    int stops = 0;
    std::int64_t now = 0;
};

class SafetyPlcTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The axis map is global, so it is built anew for each test. Connection state 1 is needed
        // for the logic to step at all: with 0 a cycle changes nothing, as the first test shows.
        SetLogLevel(2);
        GetAxisMap().Build({1, 2, 3}, kMillingMachine, GetAxisParameters());
        plc_->SetConnectionState(1);
    }
    void TearDown() override
    {
        // The settings and the axis map outlive the fixture. Without this reset a RedundantCircuit
        // or SafetyDoorMode set in one test would change the next.
        GetMachineSettings() = MachineSettings{};
        GetAxisMap() = AxisMap{};
        SetLogLevel(kInitialLogLevel);
    }
    // Runs one step on a poll made from the arguments. The clock moves 40 ms after the step, so
    // the first cycle of a test sees time 0 and the second sees 40.
    void Cycle(int status = 0, int buffer = 0, bool estopPulse = false)
    {
        ModulePoll poll;
        poll.status = status;
        poll.bufferLevel = buffer;
        poll.estopPulse = estopPulse;
        plc_->Cycle(io_, &poll);
        io_.now += 40;
    }
    // The default poll reports a module that stands with an empty buffer.
    void Cycles(int n)
    {
        for (int i = 0; i < n; ++i)
            Cycle();
    }
    // Sets the two feedback inputs of the redundant circuit: signal 6 is input 1 and signal 7 is
    // input 2.
    void Loops(bool ch1, bool ch2)
    {
        io_.inputs[6] = ch1;
        io_.inputs[7] = ch2;
    }
    // The circuit through its proving sequence up to the state (0..6).
    void ProveTo(int state)
    {
        // Needs a new SafetyPlc, because the steps are counted from state 0. They add up: state 4
        // takes 6 + 6 + 1 + 6 = 19 cycles and state 6 takes 21. The inputs stay as the last step
        // left them, so a test sets its own afterwards.
        GetMachineSettings().RedundantCircuit = 1;
        io_.inputs[1] = true; // e-stop pressed until the end
        Loops(false, false);
        if (state >= 1)
            Cycles(6);
        if (state >= 2)
            Cycles(6);
        if (state >= 3) {
            Loops(true, false);
            Cycle();
        }
        if (state >= 4)
            Cycles(6);
        if (state >= 5) {
            Loops(true, true);
            Cycle();
        }
        if (state >= 6) {
            io_.inputs[1] = false;
            Cycle();
        }
        // Stops here if the sequence did not arrive, so a wrong start is not mistaken for a wrong
        // transition.
        ASSERT_EQ(plc_->CircuitState(), state);
        // Drops the writes of the proving sequence, so that a test sees what its own cycles wrote.
        io_.writes.clear();
    }

    FakeSafetyIo io_;
    // Held by pointer so that a test can swap in a new one between cases: a failed circuit does
    // not recover in the same object.
    std::unique_ptr<SafetyPlc> plc_ = std::make_unique<SafetyPlc>();
};

TEST_F(SafetyPlcTest, NothingStepsWhileTheModuleIsNotReadyOrWithoutAPoll)
{
    io_.inputs[1] = true;
    // The e-stop input is on, yet without a poll the interlock stays idle. The second half gives a
    // real poll but takes the connection away, with the same result.
    plc_->Cycle(io_, nullptr);
    EXPECT_EQ(plc_->MotionState(), SafetyPlc::kIdle);
    plc_->SetConnectionState(0);
    Cycle();
    EXPECT_EQ(plc_->StateWord(), 0u);
    EXPECT_TRUE(io_.writes.empty());
    EXPECT_FALSE(plc_->IsReady());
}

TEST_F(SafetyPlcTest, TheMotionInterlockStopsBlocksAndClears)
{
    // One transition: the state before, what the module and the inputs report in a single cycle,
    // the state after, and the number of stop commands the step sends.
    struct Case {
        const char* name;
        std::uint32_t from;
        int status;
        bool estop;
        bool alarm;
        int buffer;
        std::uint32_t to;
        int stopsSent;
    };
    // Leaving kHalting needs the module to stand and both inputs released, and that step sends the
    // one stop. kBlocked then waits for the buffer to empty; a level of 0x8000 counts as empty, so
    // the high bits do not matter. In kCleared a new module stop goes back to kHalting, but not
    // while an e-stop or alarm is still on.
    const Case cases[] = {
        {"idle, module moves", SafetyPlc::kIdle, 1, false, false, 5, SafetyPlc::kMoving, 0},
        {"idle, nothing", SafetyPlc::kIdle, 0, false, false, 0, SafetyPlc::kIdle, 0},
        {"idle, e-stop", SafetyPlc::kIdle, 0, true, false, 0, SafetyPlc::kHalting, 0},
        {"idle, module stopped", SafetyPlc::kIdle, 4, false, false, 0, SafetyPlc::kHalting, 0},
        {"moving, alarm", SafetyPlc::kMoving, 1, false, true, 5, SafetyPlc::kHalting, 0},
        {"moving, stands", SafetyPlc::kMoving, 0, false, false, 0, SafetyPlc::kIdle, 0},
        {"moving, moves on", SafetyPlc::kMoving, 1, false, false, 5, SafetyPlc::kMoving, 0},
        {"halting, still moving", SafetyPlc::kHalting, 1, false, false, 5, SafetyPlc::kHalting, 0},
        {"halting, e-stop held", SafetyPlc::kHalting, 0, true, false, 5, SafetyPlc::kHalting, 0},
        {"halting, alarm held", SafetyPlc::kHalting, 0, false, true, 5, SafetyPlc::kHalting, 0},
        {"halting, stands released", SafetyPlc::kHalting, 2, false, false, 5, SafetyPlc::kBlocked, 1},
        {"blocked, buffer not empty", SafetyPlc::kBlocked, 0, false, false, 3, SafetyPlc::kBlocked, 0},
        {"blocked, high bits only", SafetyPlc::kBlocked, 0, false, false, 0x8000, SafetyPlc::kCleared, 0},
        {"cleared, all released", SafetyPlc::kCleared, 0, false, false, 0, SafetyPlc::kIdle, 0},
        {"cleared, module stops again", SafetyPlc::kCleared, 2, false, false, 0, SafetyPlc::kHalting, 0},
        {"cleared, e-stop held", SafetyPlc::kCleared, 0, true, false, 0, SafetyPlc::kCleared, 0},
        {"cleared, stopped with alarm", SafetyPlc::kCleared, 2, false, true, 0, SafetyPlc::kCleared, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        io_.stops = 0;
        // Puts the interlock straight into the starting state, so the cases do not depend on the
        // result of the one before.
        plc_->SetMotionState(c.from);
        io_.inputs[1] = c.estop;
        io_.inputs[3] = c.alarm;
        // Shown by the window at once.
        plc_->AcknowledgeEstop();
        Cycle(c.status, c.buffer);
        EXPECT_EQ(plc_->MotionState(), c.to);
        EXPECT_EQ(io_.stops, c.stopsSent);
        // The e-stop counts as active when its input is on and the interlock is in a stopped state
        // after the step.
        EXPECT_EQ(plc_->EstopActive(), c.estop && plc_->IsStopped());
    }
}

// An e-stop is reported until the window has shown it, however short: pressed and let go
// between two reads (only the module's latch tells of it), or read pressed once.
TEST_F(SafetyPlcTest, AnEstopIsReportedUntilShownHoweverShort)
{
    for (const bool pulse : {true, false}) {
        SCOPED_TRACE(pulse ? "never read" : "read once");
        // Both passes start from a moving machine and must go through the same states. They differ
        // in how the e-stop is noticed: from the poll's pulse flag or from input 1.
        plc_->SetMotionState(SafetyPlc::kMoving);
        io_.stops = 0;
        io_.inputs[1] = !pulse;
        Cycle(0x08, 5, pulse);
        io_.inputs[1] = false;
        EXPECT_EQ(plc_->MotionState(), SafetyPlc::kHalting);
        EXPECT_TRUE(plc_->EstopActive());
        // The input is released and no new pulse arrives, so halting passes to blocked and the
        // stop is sent.
        Cycle(0x08, 5);
        EXPECT_EQ(plc_->MotionState(), SafetyPlc::kBlocked);
        EXPECT_EQ(io_.stops, 1) << "the module's buffer and latch go as after any e-stop";
        // The first of these cycles sees an empty buffer and goes from blocked to cleared. The
        // other two must not move it on to idle, because the stop has not been acknowledged.
        Cycles(3);
        EXPECT_EQ(plc_->MotionState(), SafetyPlc::kCleared) << "held until shown";
        EXPECT_TRUE(plc_->EstopActive());
        if (pulse) {
            // A second pulse before the first was shown: its latch goes the same way, or every
            // poll would read it as a new pulse and the stop would never end.
            Cycle(0x08, 0, true);
            // Unlike a held e-stop input, which leaves kCleared alone, a new pulse sends the
            // interlock back to halting. The next cycle sends the second stop.
            EXPECT_EQ(plc_->MotionState(), SafetyPlc::kHalting);
            Cycle();
            EXPECT_EQ(io_.stops, 2);
            Cycles(3);
            EXPECT_EQ(plc_->MotionState(), SafetyPlc::kCleared);
        }

        // Acknowledging removes the last thing that held the cleared state, so one more cycle
        // reaches idle.
        plc_->AcknowledgeEstop();
        Cycle();
        EXPECT_EQ(plc_->MotionState(), SafetyPlc::kIdle);
        EXPECT_FALSE(plc_->EstopActive());
    }
    // Shown while still pressed: it stays reported until released and shown again.
    io_.inputs[1] = true;
    // Acknowledging while the button is down does not end the report. It is still active after the
    // release and would need another AcknowledgeEstop.
    Cycle();
    plc_->AcknowledgeEstop();
    Cycle();
    io_.inputs[1] = false;
    Cycle();
    EXPECT_TRUE(plc_->EstopActive());
}

TEST_F(SafetyPlcTest, TheAlarmLatchFollowsTheHomingSettings)
{
    struct Case {
        int warnHomeMode;
        int homeAfterStop;
        std::uint32_t from;
        bool estop;
        bool latched;
        bool pulse = false; // an e-stop too short for any read
    };
    // From these rows, HomeAfterStop 2 latches an e-stop even when idle, 1 does so only while
    // moving and 0 not at all. WarnHomeMode 2 suppresses the latch that HomeAfterStop 2 would set.
    // The last row shows that a pulse counts like a pressed button.
    const Case cases[] = {
        {0, 2, SafetyPlc::kIdle, true, true},   {0, 1, SafetyPlc::kIdle, true, false},
        {0, 1, SafetyPlc::kMoving, true, true}, {0, 0, SafetyPlc::kMoving, true, false},
        {2, 2, SafetyPlc::kMoving, true, false},
        // An alarm input alone is no lost step.
        {0, 2, SafetyPlc::kMoving, false, false},
        {0, 1, SafetyPlc::kMoving, false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.warnHomeMode << "/" << c.homeAfterStop << " from " << c.from);
        GetMachineSettings().WarnHomeMode = c.warnHomeMode;
        GetMachineSettings().HomeAfterStop = c.homeAfterStop;
        plc_->SetMotionState(c.from);
        io_.inputs[1] = c.estop;
        // The alarm input is on just for the row with neither an e-stop nor a pulse, so that row
        // tests an alarm on its own.
        io_.inputs[2] = !c.estop && !c.pulse;
        // The status agrees with the starting state: a moving interlock gets a module that moves.
        Cycle(c.from == SafetyPlc::kMoving ? 1 : 0, 0, c.pulse);
        EXPECT_EQ(plc_->TakeAlarmLatch(), c.latched);
        // The second call shows that reading empties the latch, which also keeps one case from
        // leaking into the next.
        EXPECT_FALSE(plc_->TakeAlarmLatch()) << "taking clears it";
    }
}

TEST_F(SafetyPlcTest, TheDoorFollowsItsInputsAndTheModeFlags)
{
    // The starting states of the door and the interlock, the two inputs and the mode flags, with
    // the door state after one cycle and whether that cycle writes the lock output.
    struct Case {
        const char* name;
        std::uint32_t from;
        bool open;
        bool standStill;
        std::uint32_t interlock;
        std::uint32_t flags;
        std::uint32_t to;
        bool lockWritten; // output 10 off, queued
    };
    // An open door becomes safe only with the stand-still input on and the interlock not busy. A
    // pulled door goes from locked, ready or active to open, unless maintenance or the end macros
    // are flagged. The lock output is written on the steps from safe to locked and from open to
    // safe.
    const Case cases[] = {
        {"safe, closed", SafetyPlc::kDoorSafe, false, false, 0, 0, SafetyPlc::kDoorLocked, true},
        {"safe, open", SafetyPlc::kDoorSafe, true, false, 0, 0, SafetyPlc::kDoorSafe, false},
        {"open, stands", SafetyPlc::kDoorOpen, true, true, 0, 0, SafetyPlc::kDoorSafe, true},
        {"open, no stand-still", SafetyPlc::kDoorOpen, true, false, 0, 0, SafetyPlc::kDoorOpen, false},
        {"open, interlock busy", SafetyPlc::kDoorOpen, true, true, SafetyPlc::kBlocked, 0, SafetyPlc::kDoorOpen,
         false},
        {"locked, pulled", SafetyPlc::kDoorLocked, true, false, 0, 0, SafetyPlc::kDoorOpen, false},
        {"ready, pulled", SafetyPlc::kDoorReady, true, false, 0, 0, SafetyPlc::kDoorOpen, false},
        {"active, pulled", SafetyPlc::kDoorActive, true, false, 0, 0, SafetyPlc::kDoorOpen, false},
        {"active, maintenance", SafetyPlc::kDoorActive, true, false, 0, SafetyPlc::kModeMaintenance,
         SafetyPlc::kDoorActive, false},
        {"locked, end macros", SafetyPlc::kDoorLocked, true, false, 0, SafetyPlc::kModeEndMacros,
         SafetyPlc::kDoorLocked, false},
        {"unlocked, opened", SafetyPlc::kDoorUnlocked, true, false, 0, 0, SafetyPlc::kDoorSafe, false},
        {"unlocked, closed", SafetyPlc::kDoorUnlocked, false, false, 0, 0, SafetyPlc::kDoorUnlocked, false},
        {"limited, no step", SafetyPlc::kDoorLimited, true, true, 0, 0, SafetyPlc::kDoorLimited, false},
    };
    GetMachineSettings().SafetyDoorMode = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        io_.writes.clear();
        plc_->SetMotionState(c.interlock);
        plc_->SetDoorState(c.from);
        // SetFlag adds to what is there, so the flags of the case before are cleared before this
        // one's are set. A case with flags 0 then adds nothing.
        plc_->SetFlag(0xF000, false);
        plc_->SetFlag(c.flags, true);
        // Input 59 reports the open door and input 5 the stand-still.
        io_.inputs[59] = c.open;
        io_.inputs[5] = c.standStill;
        // Keep the interlock where it is: the module reports it blocked with a full buffer.
        Cycle(0, c.interlock == SafetyPlc::kBlocked ? 7 : 0);
        EXPECT_EQ(plc_->DoorState(), c.to);
        const std::vector<OutputWrite> lock = io_.WritesOf(10);
        // Counting the writes also catches a lock output written on a step that should leave it
        // alone.
        EXPECT_EQ(lock.size(), c.lockWritten ? 1u : 0u);
        if (c.lockWritten) {
            EXPECT_EQ(lock[0], (OutputWrite{10, false, false}));
        }
    }
    // Without a door function an open door is no open door.
    GetMachineSettings().SafetyDoorMode = 0;
    plc_->SetFlag(0xF000, false);
    // Input 59 is still on from the last case. With SafetyDoorMode 1 this would go from locked to
    // open, so staying locked shows the effect of mode 0.
    plc_->SetDoorState(SafetyPlc::kDoorLocked);
    Cycle();
    EXPECT_EQ(plc_->DoorState(), SafetyPlc::kDoorLocked);
}

TEST_F(SafetyPlcTest, WithoutTheRedundantCircuitItsStateFollowsTheEstop)
{
    // No proving sequence runs here: the state is 0 while the e-stop is pressed and proven one
    // cycle after its release.
    io_.inputs[1] = true;
    Cycle();
    EXPECT_EQ(plc_->CircuitState(), 0);
    io_.inputs[1] = false;
    Cycle();
    EXPECT_EQ(plc_->CircuitState(), SafetyPlc::kCircuitProven);
    EXPECT_TRUE(plc_->CircuitOk());
}

TEST_F(SafetyPlcTest, TheCircuitIsProvenStepByStepWithItsCycleCounts)
{
    GetMachineSettings().RedundantCircuit = 1;
    io_.inputs[1] = true;
    // The waiting steps are tested on both sides of their limit: five cycles must not be enough
    // and the sixth must step. A change of the count by one in either direction fails the test.
    Cycles(5);
    EXPECT_EQ(plc_->CircuitState(), 0) << "both off for five cycles is not enough";
    Cycle();
    EXPECT_EQ(plc_->CircuitState(), 1);
    // Compares the whole list, so output 11 must have been switched on exactly once, and at once
    // instead of through the queue.
    EXPECT_EQ(io_.WritesOf(11), (std::vector<OutputWrite>{{11, true, true}}));
    Cycles(5);
    EXPECT_EQ(plc_->CircuitState(), 1);
    Cycle();
    EXPECT_EQ(plc_->CircuitState(), 2);
    // Input 1 coming on alone takes the circuit from state 2 to 3 in a single cycle, without a
    // waiting count.
    Loops(true, false);
    Cycle();
    EXPECT_EQ(plc_->CircuitState(), 3);
    // The door step locked the door queued on the first cycle; the circuit writes output 10 at once.
    EXPECT_EQ(io_.WritesOf(10).back(), (OutputWrite{10, false, true}));
    EXPECT_EQ(io_.WritesOf(10).size(), 2u);
    Cycles(5);
    EXPECT_EQ(plc_->CircuitState(), 3);
    Cycle();
    EXPECT_EQ(plc_->CircuitState(), 4);
    EXPECT_EQ(io_.WritesOf(12), (std::vector<OutputWrite>{{12, true, true}}));
    // Input 2 follows after output 12 was switched on, which gives state 5. The circuit is still
    // not ready there, because the e-stop has not been released.
    Loops(true, true);
    Cycle();
    EXPECT_EQ(plc_->CircuitState(), 5);
    EXPECT_EQ(plc_->GetError(io_, 4), kErrSafetyCircuitNotReady);
    // Releasing the e-stop is the last step of the proof.
    io_.inputs[1] = false;
    Cycle();
    EXPECT_TRUE(plc_->CircuitOk());
    EXPECT_EQ(plc_->CircuitError(), 0);
}

TEST_F(SafetyPlcTest, CircuitFaultsAndRestarts)
{
    // Starts in a state reached by ProveTo, then holds one set of inputs for a number of cycles.
    // An error of 0 means that the circuit has not failed, although it may have gone to
    // kCircuitRestart.
    struct Case {
        const char* name;
        int from;
        bool ch1, ch2, estop;
        int cycles;
        int state;
        int error;
    };
    // Pairs of rows pin the time limits. In state 4 input 2 may stay off for 5 cycles and fails on
    // the 6th; in state 5 the e-stop may stay on for 24 cycles and fails on the 25th. The dropped
    // loops and the e-stop pressed in state 6 lead to a restart, not to a fault.
    const Case cases[] = {
        {"both feedback inputs on at the start", 0, true, true, true, 1, SafetyPlc::kCircuitFailed, 1},
        {"input 2 on at the start", 0, false, true, true, 1, SafetyPlc::kCircuitFailed, 5},
        {"start button stuck", 1, true, false, true, 1, SafetyPlc::kCircuitFailed, 2},
        {"cross connection in 2", 2, false, true, true, 1, SafetyPlc::kCircuitFailed, 6},
        {"cross connection in 3", 3, true, true, true, 1, SafetyPlc::kCircuitFailed, 6},
        {"input 2 stays off, not yet", 4, true, false, true, 5, 4, 0},
        {"input 2 stuck off", 4, true, false, true, 6, SafetyPlc::kCircuitFailed, 3},
        {"4: input 1 drops", 4, false, false, true, 1, SafetyPlc::kCircuitRestart, 0},
        {"5: a loop drops", 5, true, false, true, 1, SafetyPlc::kCircuitRestart, 0},
        {"e-stop stuck, not yet", 5, true, true, true, 24, 5, 0},
        {"e-stop stuck on", 5, true, true, true, 25, SafetyPlc::kCircuitFailed, 7},
        {"6: e-stop pressed", 6, true, true, true, 1, SafetyPlc::kCircuitRestart, 0},
        {"6: a loop drops", 6, true, false, false, 1, SafetyPlc::kCircuitRestart, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each case, because the failed state of an earlier one would stay.
        plc_ = std::make_unique<SafetyPlc>();
        plc_->SetConnectionState(1);
        ProveTo(c.from);
        // ProveTo leaves inputs of its own, so the case's inputs have to be set after it.
        Loops(c.ch1, c.ch2);
        io_.inputs[1] = c.estop;
        Cycles(c.cycles);
        EXPECT_EQ(plc_->CircuitState(), c.state);
        EXPECT_EQ(plc_->CircuitError(), c.error);
        if (c.state == SafetyPlc::kCircuitFailed || c.state == SafetyPlc::kCircuitRestart) {
            // ProveTo cleared the log, so these writes come from the case itself. Both test
            // outputs must end up off, and here they go through the queue, while switching them on
            // was immediate.
            EXPECT_EQ(io_.WritesOf(11).back(), (OutputWrite{11, false, false}));
            EXPECT_EQ(io_.WritesOf(12).back(), (OutputWrite{12, false, false}));
        }
        if (c.state == SafetyPlc::kCircuitFailed) {
            EXPECT_EQ(plc_->GetError(io_, 4), SafetyFaultToError(c.error));
            // An error stays until the machine is built again.
            Loops(false, false);
            // These are inputs from which a new circuit would begin its proof or leave a restart.
            // Ten cycles is more than the six a waiting step takes, so a failed circuit that could
            // recover would show it.
            io_.inputs[1] = false;
            Cycles(10);
            EXPECT_EQ(plc_->CircuitState(), SafetyPlc::kCircuitFailed);
        }
    }
}

TEST_F(SafetyPlcTest, AfterARestartTheCircuitStartsOverOrReportsAStuckInput)
{
    struct Case {
        bool ch1, ch2;
        int cycles;
        int state;
        int error;
    };
    // With both loops off, the restart returns to state 0 in one cycle. A loop that stays on is
    // tolerated for five cycles and fails on the sixth, with error 4 for input 1 and error 5 for
    // input 2.
    const Case cases[] = {
        {false, false, 1, 0, 0},
        {true, false, 5, SafetyPlc::kCircuitRestart, 0},
        {true, false, 6, SafetyPlc::kCircuitFailed, 4},
        {false, true, 6, SafetyPlc::kCircuitFailed, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ch1 << c.ch2 << " x" << c.cycles);
        plc_ = std::make_unique<SafetyPlc>();
        plc_->SetConnectionState(1);
        ProveTo(6);
        // Pressing the e-stop on a proven circuit causes the restart. This cycle is not part of
        // the case's count, which begins with the new loop inputs.
        io_.inputs[1] = true;
        Cycle();
        ASSERT_EQ(plc_->CircuitState(), SafetyPlc::kCircuitRestart);
        Loops(c.ch1, c.ch2);
        Cycles(c.cycles);
        EXPECT_EQ(plc_->CircuitState(), c.state);
        EXPECT_EQ(plc_->CircuitError(), c.error);
    }
}

TEST_F(SafetyPlcTest, GetErrorNamesTheReasonForEachState)
{
    struct Case {
        const char* name;
        int state;
        int alarmInput; // 0 none
        int error;
    };
    // The state numbers are passed straight to GetError and no cycle runs in the loop. The circuit
    // is therefore still unproven, which is why state 8 reports it here.
    const Case cases[] = {
        {"ready", 0, 0, kOk},
        {"e-stop", 1, 0, kErrEmergencyStop},
        {"no connection", 2, 0, kErrNetwork},
        {"alarm 1", 3, 2, kErrAlarmInput1},
        {"alarm 2", 3, 3, kErrAlarmInput2},
        {"circuit not proven", 4, 0, kErrSafetyCircuitNotReady},
        {"door", 5, 0, kErrSafetyDoorOpen},
        {"maintenance", 6, 0, kErrMaintenanceMode},
        {"variable 941", 8, 0, kErrSafetyCircuitNotReady},
    };
    GetMachineSettings().RedundantCircuit = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // State 3 stands for either alarm, and the inputs decide which one is named.
        io_.inputs[2] = c.alarmInput == 2;
        io_.inputs[3] = c.alarmInput == 3;
        EXPECT_EQ(plc_->GetError(io_, c.state), c.error);
    }
    // A proven circuit leaves the e-stop as the reason.
    GetMachineSettings().RedundantCircuit = 0;
    // With the redundant circuit off and the e-stop input released, one cycle makes the circuit
    // proven. State 8 then has a different reason from the one in the table.
    io_.inputs = {};
    Cycle();
    EXPECT_EQ(plc_->GetError(io_, 8), kErrEmergencyStop);
}

TEST_F(SafetyPlcTest, TheBrakeReleasesOnlyWithTheZDriveReadyAndSettlesWithTime)
{
    // The release cycle starts the delay. Four further cycles make 160 ms, which is too short, and
    // the fifth reaches 200 ms.
    GetMachineSettings().BrakeDelay = 0.2; // five counts of 40 ms
    // Output 1 is the servo enable and output 9 the brake, where on means released.
    io_.mapped = {1, 9};
    io_.outputs[1] = true;
    Cycle();
    EXPECT_EQ(io_.WritesOf(9).back(), (OutputWrite{9, false, false})) << "Z not ready";
    // With the enable already on, this input was the missing condition, so the next cycle releases
    // the brake.
    io_.inputs[12] = true; // servo ready of Z's channel
    Cycle();
    EXPECT_EQ(io_.WritesOf(9).back(), (OutputWrite{9, true, false}));
    EXPECT_FALSE(plc_->BrakeSettled());
    Cycles(4);
    EXPECT_FALSE(plc_->BrakeSettled());
    Cycle();
    EXPECT_TRUE(plc_->BrakeSettled());

    // A fault while the axes move engages the brake at once.
    struct Case {
        const char* name;
        bool estop;
        bool enable;
        bool enableInverted;
        std::uint32_t interlock;
        bool immediate;
    };
    // Each row takes away one condition for a released brake. From idle the brake output goes off
    // through the queue; with the interlock moving or halting it is written at once.
    const Case cases[] = {
        {"servo enable off, idle", false, false, false, SafetyPlc::kIdle, false},
        {"inverted enable on, moving", false, true, true, SafetyPlc::kMoving, true},
        {"e-stop, halting", true, true, false, SafetyPlc::kHalting, true},
    };
    // Maps the inverted enable as well. It permits the release while it is off, so the second row
    // has output 1 on and still engages the brake.
    io_.mapped = {1, 9, 17};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        io_.inputs[1] = c.estop;
        io_.outputs[1] = c.enable;
        io_.outputs[17] = c.enableInverted;
        plc_->SetMotionState(c.interlock);
        ModulePoll poll;
        // A moving status keeps kMoving and kHalting where they are, so the brake is judged in the
        // state the row asks for.
        poll.status = c.interlock == SafetyPlc::kIdle ? 0 : 1;
        poll.bufferLevel = 5;
        plc_->Cycle(io_, &poll);
        EXPECT_EQ(io_.WritesOf(9).back(), (OutputWrite{9, false, c.immediate}));
        EXPECT_FALSE(plc_->BrakeSettled());
    }
}

TEST_F(SafetyPlcTest, AFrozenInterlockStaysStoppedAndKeepsTheBrakeOn)
{
    // No servo enable is mapped here, so the ready input of the Z drive is enough to release the
    // brake.
    io_.mapped = {9};
    io_.inputs[12] = true;
    Cycle();
    ASSERT_EQ(io_.WritesOf(9).back(), (OutputWrite{9, true, false}));
    plc_->Freeze();
    EXPECT_TRUE(plc_->IsStopped());
    // Moving, standing and stopped are the reports that would take an ordinary interlock to
    // another state. After Freeze none of them does, and the brake output is written off in each
    // cycle.
    for (int status : {1, 0, 2}) {
        Cycle(status);
        EXPECT_EQ(plc_->MotionState(), SafetyPlc::kShutDown);
        EXPECT_EQ(io_.WritesOf(9).back(), (OutputWrite{9, false, false}));
    }
    // Frozen once only.
    plc_->Freeze();
    EXPECT_EQ(plc_->MotionState(), SafetyPlc::kShutDown);
}

TEST_F(SafetyPlcTest, ModeFlagsSetFromAnotherThreadSurviveTheCycle)
{
    // The worker steps while the GUI thread switches maintenance mode on and off.
    std::atomic<bool> done{false};
    // This thread touches plc_ through SetFlag alone. The fake inputs, outputs and clock stay with
    // the main thread.
    std::thread gui([&] {
        for (int i = 0; i < 20000; ++i)
            plc_->SetFlag(SafetyPlc::kModeMaintenance, i % 2 == 0);
        // The last write turns the flag on before done is set, so the value to expect at the end
        // is known.
        plc_->SetFlag(SafetyPlc::kModeMaintenance, true);
        done = true;
    });
    int status = 0;
    while (!done) {
        Cycle(status);
        // Alternating between moving and standing makes the interlock change between idle and
        // moving, so the cycle writes its own state while the flag is being switched. A cycle that
        // wrote back an old copy of the flags could lose the other thread's change.
        status ^= 1;
    }
    // Joined before the check, so the final SetFlag has finished and no cycle runs after it.
    gui.join();
    EXPECT_TRUE(plc_->HasModeFlag(SafetyPlc::kModeMaintenance));
}

} // namespace
} // namespace talvex

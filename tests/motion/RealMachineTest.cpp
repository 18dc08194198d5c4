// The real machine's worker, commands, queries and safety sequence in virtual time, with fake
// signals and a fake module poll, and stand-in activities that run until they are stopped.
#include "motion/RealMachine.h"

#include "interp/InterpreterFixture.h"
#include "core/ParaFile.h"
#include "io/IoMapping.h"
#include "io/Modbus.h"
#include "motionrules/LogicArray.h"
#include "machine/AxisConfig.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace talvex {
namespace {

// Every sleep only moves the time (and gives the processor away for a moment, so that a waiting
// test thread gets its turn).
class VirtualClock : public MachineClock {
public:
    std::int64_t Milliseconds() override { return now.load(); }
    void Sleep(int milliseconds) override
    {
        // The counter is atomic because the worker and the test thread can both sleep on the same
        // clock. Sleeps from different threads add up: two sleeps of 10 ms move the time by 20 ms,
        // even when they overlap in real time.
        now += milliseconds;
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }
    std::atomic<std::int64_t> now{0};
};

// One recorded call of SetOutput. The defaulted comparison lets a test check a whole list of
// writes at once, with signal, value and the immediate flag all having to agree.
struct Write {
    int signal;
    bool on;
    bool immediate;
    bool operator==(const Write&) const = default;
};

// The overrides replace the machine's access to signals, modules and motion, while its interlock,
// worker and commands stay the real ones. The worker and the test thread both reach the fake maps,
// so each access takes mutex_. That mutex is not recursive: no method here may call another
// locking one while it holds the lock.
class TestMachine : public RealMachine {
public:
    TestMachine(GCodeParser& parser, MachineClock& clock) : RealMachine(parser, &clock) {}
    ~TestMachine() override
    {
        // The fakes go with this object: the worker ends first.
        ShutdownInOut();
        // This has to happen in this destructor and not be left to the base class. Once this body
        // returns, the maps and the mutex are destroyed and virtual calls no longer reach these
        // overrides, so a worker still running would use dead members.
        Quit();
    }

    using RealMachine::DoPollIo;
    using RealMachine::IsCommandPending;
    using RealMachine::SafetyLogic;

    // ---- fake signals and module
    bool GetInput(int signal) override
    {
        std::lock_guard lock(mutex_);
        // Indexing the map creates a missing entry as false, so a signal that no test has set
        // reads as off.
        return inputs_[signal];
    }
    void SetOutput(int signal, bool on, bool immediate) override
    {
        std::lock_guard lock(mutex_);
        outputs_[signal] = on;
        // A write is logged even when the value does not change. Tests can therefore tell "written
        // once" from "already had that value", which outputs_ alone cannot show.
        writes_.push_back({signal, on, immediate});
    }
    bool GetOutput(int signal) override
    {
        std::lock_guard lock(mutex_);
        return outputs_[signal];
    }
    bool IsOutputMapped(int signal) override
    {
        std::lock_guard lock(mutex_);
        // The set starts empty, so no output counts as mapped until a test calls Map.
        return mapped_.count(signal) != 0;
    }
    bool OpenModules() override { return true; }
    bool SetUpPrimaryModule() override { return true; }
    bool PollModule(bool, ModulePoll& poll) override
    {
        std::lock_guard lock(mutex_);
        // Nothing in this class changes poll_, so each poll succeeds and delivers the same default
        // contents. What varies between polls comes from the signals.
        poll = poll_;
        return true;
    }
    IoPin InputPin(int signal) override
    {
        std::lock_guard lock(mutex_);
        const auto it = pins_.find(signal);
        // A signal without a pin set by SetPin gets a default IoPin.
        return it == pins_.end() ? IoPin() : it->second;
    }

    // ---- stand-in activities: a continuous jog, a move and homing run until stopped; a
    // stepped jog ends by itself.
    void ExecuteJog(const JogRequest& jog) override
    {
        {
            // The inner scope releases the lock before inActivity runs. The hooks in the tests
            // call SetInput, which locks the same mutex and would otherwise deadlock the worker.
            std::lock_guard lock(mutex_);
            jogs_.push_back(jog);
        }
        // The hook is read here without a lock, so a test has to set it before it starts the jog
        // and leave it alone while the jog runs.
        if (inActivity)
            inActivity();
        if (jog.step <= 0)
            RunUntilStopped();
    }
    void ExecuteMoveTo(const MoveRequest&) override
    {
        // Counted before the loop, so a test that waits for the count to reach 1 knows that the
        // worker has entered the move and that a stop will hit it there.
        ++moves;
        RunUntilStopped();
    }
    void ExecuteHome(int, int) override
    {
        ++homings;
        RunUntilStopped();
    }
    // The loop has no exit of its own: it ends only when Callback throws, which is how a stop
    // reaches an activity. While the break check holds back its exception, the activity goes on,
    // 10 ms of virtual time per round.
    void RunUntilStopped()
    {
        for (;;) {
            Clock().Sleep(10);
            Callback(0);
        }
    }

    void SetInput(int signal, bool on)
    {
        std::lock_guard lock(mutex_);
        inputs_[signal] = on;
    }
    void Map(std::set<int> outputs)
    {
        std::lock_guard lock(mutex_);
        // Replaces the whole set. Outputs mapped by an earlier call are gone unless they are
        // listed again.
        mapped_ = std::move(outputs);
    }
    void SetPin(int signal, const IoPin& pin)
    {
        std::lock_guard lock(mutex_);
        pins_[signal] = pin;
    }
    // Returns a copy in the order of the writes, so the result stays stable while the worker goes
    // on writing.
    std::vector<Write> WritesOf(int signal)
    {
        std::lock_guard lock(mutex_);
        std::vector<Write> found;
        for (const Write& w : writes_)
            if (w.signal == signal)
                found.push_back(w);
        return found;
    }
    // Takes no lock here because GetOutput takes it. Locking twice in one thread would hang.
    bool Output(int signal) { return GetOutput(signal); }
    void ClearWrites()
    {
        std::lock_guard lock(mutex_);
        writes_.clear();
    }
    std::vector<JogRequest> Jogs()
    {
        std::lock_guard lock(mutex_);
        return jogs_;
    }

    // The worker increments these counters while the test thread polls them, hence the atomics.
    std::atomic<int> moves{0};
    std::atomic<int> homings{0};
    // Runs in the worker inside a jog, before it waits.
    std::function<void()> inActivity;

private:
    std::mutex mutex_;
    std::map<int, bool> inputs_;
    std::map<int, bool> outputs_;
    std::set<int> mapped_;
    std::map<int, IoPin> pins_;
    std::vector<Write> writes_;
    std::vector<JogRequest> jogs_;
    ModulePoll poll_;
};

// Fixture for tests on one TestMachine with its own clock. Ready opens the module and polls once,
// for tests that call the motion methods directly. Start initializes the machine and makes it the
// active back end, for tests that go through the worker. A test may use either or both.
class RealMachineTest : public test::InterpreterFixture {
protected:
    void SetUp() override
    {
        InterpreterFixture::SetUp();
        Fresh();
    }
    void TearDown() override
    {
        // The active back end is a plain pointer to the machine, so it is cleared before the
        // machine is destroyed.
        SetActiveBackEnd(nullptr);
        machine_.reset();
        // RealState outlives the test. Variable 941 and the modal flags set by some tests are put
        // back here so that they do not leak into the next one.
        RealState().SetVar(941, 0);
        RealState().ClearModalFlag(kModalNoStop);
        RealState().ClearModalFlag(9);
        InterpreterFixture::TearDown();
    }

    // Gives a table-driven test a new machine for each row, with all fake inputs off, no recorded
    // writes and the time back at 0.
    void Fresh()
    {
        SetActiveBackEnd(nullptr);
        // The old machine goes before its clock is replaced, because its worker may still be using
        // that clock while it shuts down.
        machine_.reset();
        clock_ = std::make_unique<VirtualClock>();
        machine_ = std::make_unique<TestMachine>(parser_, *clock_);
        machine_->SetMachineState(&view_);
    }
    // The module open and one poll of the safety logic behind it.
    void Ready()
    {
        // A fatal assertion in a helper returns from the helper only. The test records the failure
        // but carries on after the call.
        ASSERT_TRUE(machine_->InitInOut());
        machine_->DoPollIo(true);
    }
    void Start()
    {
        ASSERT_TRUE(machine_->Init());
        SetActiveBackEnd(machine_.get());
    }
    // Loads, attaches and rewinds the parser in the calling thread before it asks for the run.
    // Whether the run starts is up to RunProgram, which ignores the request while the machine is
    // busy or holding.
    void StartProgram(const std::string& program)
    {
        parser_.NewMainFile(dir_.Write("prog.nc", program).string());
        parser_.SetRunRange(0, 0);
        parser_.Attach(machine_.get(), &view_);
        parser_.Rewind();
        machine_->RunProgram();
    }
    std::uint32_t Flags() const { return static_cast<std::uint32_t>(machine_->GetFlags()); }
    std::int64_t Now() const { return clock_->now.load(); }
    // Waits for the worker, in real time with a generous bound that only catches a hang.
    static bool WaitFor(const std::function<bool()>& done)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The condition is checked once per real millisecond. On a timeout the result is false and
        // not a failure, so the caller has to assert it or the hang goes unnoticed.
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool WaitForHold() const
    {
        // Both bits matter: a jog or move started in the hold sets kRunExecuting while kRunHold
        // stays on. The hold bit alone would report success while that activity is still running.
        return WaitFor([this] { return (Flags() & kRunHold) != 0 && (Flags() & kRunExecuting) == 0; });
    }
    bool WaitUntilIdle() const
    {
        // A program waiting in a hold is not idle. The check also relies on the start having set
        // kRunExecuting before it returned, otherwise it would succeed before the work had begun.
        return WaitFor([this] { return (Flags() & (kRunExecuting | kRunHold)) == 0; });
    }
    // Lets the worker run for a while of virtual time.
    bool Pass(std::int64_t milliseconds) const
    {
        const std::int64_t from = Now();
        // This does not move the time itself. Another thread has to sleep on the clock, or the
        // wait runs into its timeout. Virtual time can also overshoot by a lot, since a sleep asks
        // for only 20 µs of real time and this looks once per millisecond. Activities meant to
        // outlast a Pass need a generous length.
        return WaitFor([&] { return Now() > from + milliseconds; });
    }

    // Declared before machine_, so it is destroyed after it. The machine refers to this clock
    // until its worker has ended.
    std::unique_ptr<VirtualClock> clock_;
    std::unique_ptr<TestMachine> machine_;
};

// ---- GetState -------------------------------------------------------------------------------

TEST_F(RealMachineTest, WithoutTheModuleTheStateIsNoConnectionAndNothingIsPolled)
{
    Start();
    EXPECT_EQ(machine_->GetState(), 2);
    EXPECT_EQ(machine_->GetStateFlags(), 0x004);
    EXPECT_EQ(machine_->GetMotionError(), kErrNetwork);
    // With the module open, a poll seeing this input would take the interlock out of idle. That it
    // stays idle below is the proof that PollIdle did nothing.
    machine_->SetInput(1, true);
    machine_->PollIdle();
    EXPECT_EQ(machine_->Safety().MotionState(), SafetyPlc::kIdle) << "no poll ran";
    EXPECT_EQ(machine_->BeginMotion(false).code, kErrNetwork);
}

TEST_F(RealMachineTest, GetStateRanksTheConditions)
{
    // One combination of conditions, with the single state that wins and the flags that report the
    // conditions side by side.
    struct Case {
        const char* name;
        bool estop;
        bool door;
        int doorMode;
        bool alarm;
        bool maintenance;
        double var941;
        int state;
        int flags;
    };
    // A value that is not a number compares unequal to zero, so it is expected to count as set,
    // just like 1.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The state picks one winner while the flags combine. Door and alarm give 0x020 + 0x008 =
    // 0x028 in both door modes, but the state is 5 in mode 1 and 3 in mode 3. Maintenance shows in
    // the flags only together with another condition: alone it gives 0x001, with the door 0x040 +
    // 0x020 = 0x060.
    const Case cases[] = {
        {"nothing", false, false, 1, false, false, 0, 0, 0x001},
        {"e-stop and door", true, true, 1, false, false, 0, 1, 0x032},
        {"door, mode 1", false, true, 1, false, false, 0, 5, 0x020},
        {"door and alarm, mode 1", false, true, 1, true, false, 0, 5, 0x028},
        {"door, mode 3", false, true, 3, false, false, 0, 5, 0x020},
        {"door and alarm, mode 3", false, true, 3, true, false, 0, 3, 0x028},
        {"door without a door function", false, true, 0, false, false, 0, 0, 0x001},
        {"alarm", false, false, 1, true, false, 0, 3, 0x008},
        {"maintenance alone", false, false, 1, false, true, 0, 0, 0x001},
        {"maintenance and door", false, true, 1, false, true, 0, 6, 0x060},
        {"#941", false, false, 1, false, false, 1, 8, 0x100},
        {"#941 not a number", false, false, 1, false, false, nan, 8, 0x100},
        {"#941 and maintenance", false, false, 1, false, true, 1, 8, 0x140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        GetMachineSettings().SafetyDoorMode = c.doorMode;
        RealState().SetVar(941, c.var941);
        machine_->SetInput(1, c.estop);
        machine_->SetInput(58, c.door);
        machine_->SetInput(3, c.alarm);
        Ready();
        machine_->SetMaintenanceMode(c.maintenance);
        EXPECT_EQ(machine_->GetState(), c.state);
        EXPECT_EQ(machine_->GetStateFlags(), c.flags);
    }
}

TEST_F(RealMachineTest, TheAlarmLatchClearsTheHomedStateAndOutput27FromEitherThread)
{
    GetMachineSettings().HomeAfterStop = 2;
    Start();
    Ready();
    // Modal flag 9 is the homed state. It is set by hand, so that the test can see it being
    // cleared without running a homing.
    RealState().SetModalFlag(9, true);
    machine_->SetInput(1, true);
    machine_->DoPollIo(true); // idle -> halting with the e-stop: a stall is possible
    // This first call takes the latch and has its effects. GetState is therefore not a pure query:
    // the second call below returns the same state but must not write output 27 again.
    EXPECT_EQ(machine_->GetState(), 1);
    EXPECT_FALSE(RealState().TestModalBit(9));
    EXPECT_EQ(machine_->WritesOf(27), (std::vector<Write>{{27, false, false}}));
    EXPECT_EQ(machine_->GetState(), 1);
    EXPECT_EQ(machine_->WritesOf(27).size(), 1u) << "taken once";

    // In the worker (the motion pre-check) the output is set there, not posted to itself.
    machine_->SetInput(1, false);
    machine_->DoPollIo(true);
    machine_->AcknowledgeEstop(); // the window has shown it
    machine_->DoPollIo(true);
    machine_->ClearWrites();
    std::atomic<int> stateInWorker{-1};
    // The whole sequence runs in the worker, inside the jog. A GetState that posted the output as
    // a command and waited for it would wait for its own thread and never return.
    machine_->inActivity = [&] {
        machine_->SetInput(1, true);
        machine_->DoPollIo(true);
        stateInWorker = machine_->GetState();
    };
    machine_->SetInput(1, false);
    machine_->DoPollIo(true);
    machine_->AcknowledgeEstop();
    machine_->DoPollIo(true);
    // The stall arises on the way from idle to halting, so the interlock has to be back in idle
    // before the jog. Otherwise the hook's e-stop would not produce a new one.
    ASSERT_EQ(machine_->Safety().MotionState(), SafetyPlc::kIdle);
    // A step of 1 makes this a stepped jog, which ends by itself once the hook has returned. No
    // stop is needed before waiting for idle.
    machine_->Jog(0, true, 1, 10, false);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(stateInWorker.load(), 1);
    EXPECT_EQ(machine_->WritesOf(27), (std::vector<Write>{{27, false, false}}));
}

// The actual state is the worker's: a stall found by GetState in the window's thread leaves the
// homed flag to the worker, which clears it as it takes the output, never under its feet.
TEST_F(RealMachineTest, AStallFoundInTheWindowsThreadIsClearedByTheWorker)
{
    GetMachineSettings().HomeAfterStop = 2;
    Start();
    Ready();
    RealState().SetModalFlag(9, true);
    machine_->SetInput(1, true);
    machine_->DoPollIo(true); // a stall is possible
    // The worker is busy in an activity that serves no command meanwhile.
    std::atomic<bool> busy{false};
    std::atomic<bool> release{false};
    // Waits in real time and without Callback, so the worker serves no command until the test sets
    // release. This keeps the posted command pending long enough to be observed.
    machine_->inActivity = [&] {
        busy = true;
        while (!release)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    machine_->Jog(0, true, 1, 10, false);
    ASSERT_TRUE(WaitFor([&] { return busy.load(); }));
    machine_->ClearWrites();
    std::atomic<int> state{-1};
    // GetState does not return until the worker has served its command, so it needs a thread of
    // its own. Called from the test thread, it would block the very thread that has to set
    // release.
    std::thread window([&] { state = machine_->GetState(); });
    // Only an EXPECT, because a fatal assertion would return here with the thread still joinable,
    // which terminates the process, and with the worker waiting for release.
    EXPECT_TRUE(WaitFor([&] { return machine_->IsCommandPending(); }));
    EXPECT_TRUE(RealState().TestModalBit(9)) << "not written by the window's thread";
    release = true;
    // After the join GetState has returned, so the flag and the output can be checked without
    // waiting: the command was completed before the caller went on.
    window.join();
    EXPECT_EQ(state.load(), 1);
    EXPECT_FALSE(RealState().TestModalBit(9));
    EXPECT_EQ(machine_->WritesOf(27), (std::vector<Write>{{27, false, false}}));
}

// ---- around motion --------------------------------------------------------------------------

TEST_F(RealMachineTest, BeginMotionFollowsTheDoorMode)
{
    // One call of BeginMotion, with the error and the door state it must leave behind. The speed
    // limit is not listed, since it follows from the door state kDoorLimited.
    struct Case {
        const char* name;
        int doorMode;
        bool doorOpen;
        bool allowDoorOpen; // a jog
        bool busy;          // the interlock is not idle
        int error;
        std::uint32_t door;
    };
    // The door being open matters only in modes 1 to 3. In mode 3 it does not refuse a jog but
    // limits its speed. A program move is refused in the same mode unless the interlock is already
    // busy, and then it too runs limited.
    const Case cases[] = {
        {"no door function", 0, false, false, false, kOk, SafetyPlc::kDoorActive},
        {"mode 1, closed", 1, false, false, false, kOk, SafetyPlc::kDoorActive},
        {"mode 1, open", 1, true, false, false, kErrSafetyDoorOpen, SafetyPlc::kDoorSafe},
        {"mode 2, open for a jog", 2, true, true, false, kErrSafetyDoorOpen, SafetyPlc::kDoorSafe},
        {"mode 3, a jog with the door open", 3, true, true, false, kOk, SafetyPlc::kDoorLimited},
        {"mode 3, a program move with the door open", 3, true, false, false, kErrSafetyDoorOpen,
         SafetyPlc::kDoorSafe},
        {"mode 3, a program move while the interlock is busy", 3, true, false, true, kOk,
         SafetyPlc::kDoorLimited},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        GetMachineSettings().SafetyDoorMode = c.doorMode;
        machine_->SetInput(59, c.doorOpen);
        Ready();
        if (c.busy) {
            machine_->SetInput(2, true); // an alarm halts the interlock
            machine_->DoPollIo(true);
            // The input goes off without another poll by the test, so the interlock is still in
            // the state the alarm put it in when BeginMotion is called.
            machine_->SetInput(2, false);
        }
        // Drops the writes of the set-up, so that the checks for untouched outputs below see only
        // what BeginMotion itself does.
        machine_->ClearWrites();
        const Error_t error = machine_->BeginMotion(c.allowDoorOpen);
        EXPECT_EQ(error.code, c.error);
        EXPECT_EQ(machine_->Safety().DoorState(), c.door);
        EXPECT_EQ(machine_->IsSpeedLimited(), c.door == SafetyPlc::kDoorLimited);
        if (c.error == kOk) {
            EXPECT_TRUE(machine_->Output(1));
            EXPECT_FALSE(machine_->Output(17));
            EXPECT_TRUE(machine_->Output(6));
            EXPECT_TRUE(machine_->Output(9));
            EXPECT_FALSE(machine_->Output(2)) << "full current";
            EXPECT_TRUE(machine_->Output(18));
            // Output 10 is the door lock. It must be written in modes 1 and 2 and left alone in
            // modes 0 and 3, which the comparison of the two booleans checks in both directions.
            EXPECT_EQ(machine_->WritesOf(10).empty(), c.doorMode != 1 && c.doorMode != 2) << "door locked";
        } else {
            EXPECT_TRUE(machine_->WritesOf(1).empty()) << "servos untouched";
        }
    }
}

TEST_F(RealMachineTest, ServoDrivesNotReadyRefuseMotionWithTheirMask)
{
    // Servo-ready inputs on every drive; Z's stays off.
    for (int n = 0; n < 4; ++n)
        machine_->SetPin(10 + n, IoPin(IoPin::kModulePin, 20 + n, 0, 0, 0));
    // Gives the e-stop a pin of its own. The drives sit on pins 20 to 23, so nothing is shared at
    // first.
    machine_->SetPin(1, IoPin(IoPin::kModulePin, 5, 0, 0, 0));
    for (int n : {10, 11, 13})
        machine_->SetInput(n, true);
    Ready();
    EXPECT_FALSE(machine_->ServoReadySharesEstop());
    const std::int64_t from = Now();
    const Error_t error = machine_->BeginMotion(false);
    EXPECT_EQ(error.code, kErrServoNotReady);
    // The mask has one bit per drive, counted from input 10. Input 12 is the one left off, so bit
    // 12 - 10 = 2 is set and the detail is 4.
    EXPECT_EQ(error.detail, 1 << 2);
    EXPECT_EQ(Now() - from, 20 * 50) << "twenty tries";
    // After the refusal the machine is back in a powered-down state: enable off, its inverse on
    // output 17 on, and the door state locked.
    EXPECT_FALSE(machine_->Output(1));
    EXPECT_TRUE(machine_->Output(17));
    EXPECT_EQ(machine_->Safety().DoorState(), SafetyPlc::kDoorLocked);

    // Ready: one poll, 100 ms to settle, and on.
    machine_->SetInput(12, true);
    const std::int64_t again = Now();
    EXPECT_EQ(machine_->BeginMotion(false).code, kOk);
    EXPECT_EQ(Now() - again, 100);
    // Already powered: nothing to do.
    EXPECT_EQ(machine_->BeginMotion(false).code, kOk);
    EXPECT_EQ(Now() - again, 100);

    // A servo-ready input on the e-stop's pin.
    machine_->SetPin(11, IoPin(IoPin::kModulePin, 5, 0, 0, 0));
    // Input 11 has moved from pin 21 to pin 5, which input 1 has had since the start of the test.
    // SetupServoReady is called after the change and before the question is asked again.
    machine_->SetupServoReady();
    EXPECT_TRUE(machine_->ServoReadySharesEstop());
}

TEST_F(RealMachineTest, BeginMotionWaitsForTheBrakeOnlyWhenItHasNotSettled)
{
    // In seconds: 0.5 is the 500 ms that the first row expects on top of the 100 ms for the drives
    // to settle.
    GetMachineSettings().BrakeDelay = 0.5;
    machine_->Map({1, 9});
    machine_->SetInput(12, true); // Z ready
    struct Case {
        const char* name;
        std::int64_t settle; // ms of polls after the brake was released
        std::int64_t waited;
    };
    const Case cases[] = {
        {"just released", 0, 100 + 500},
        {"released long ago", 1000, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Ready();
        machine_->SetOutput(1, true, false); // servo enable on: no fault
        // Output 9 on means the brake is released. It is forced off first so that the poll below
        // has a release to perform, which starts the settling time afresh in each row.
        machine_->SetOutput(9, false, false);
        machine_->DoPollIo(true); // releases the brake
        ASSERT_TRUE(machine_->Output(9));
        // For 1000 ms this makes 25 rounds of 40 ms, twice the brake delay. BeginMotion then has
        // only the 100 ms of the drives left to wait.
        for (std::int64_t t = 0; t < c.settle; t += 40) {
            clock_->Sleep(40);
            machine_->DoPollIo(true);
        }
        const std::int64_t from = Now();
        ASSERT_EQ(machine_->BeginMotion(false).code, kOk);
        EXPECT_EQ(Now() - from, c.waited);
        // The rows share one machine, so the drives are switched off again here. Left powered,
        // BeginMotion would have nothing to do in the next row and would not wait at all.
        machine_->ServosOff(true);
        ASSERT_EQ(machine_->Safety().DoorState(), SafetyPlc::kDoorLocked);
        EXPECT_FALSE(machine_->Output(9)) << "engaged before the drives let go";
    }
}

TEST_F(RealMachineTest, TheEndOfMotionTimerLowersTheCurrentThenSwitchesTheServosOff)
{
    struct Case {
        const char* name;
        bool enablePermanent;
        bool estop;
        // The door state expected after the last tick. The current is lowered in the same way in
        // all rows, and they differ only in what happens at the end.
        std::uint32_t door;
        bool enabled;
    };
    const Case cases[] = {
        {"servos off", false, false, SafetyPlc::kDoorLocked, false},
        {"enable permanent", true, false, SafetyPlc::kDoorReady, true},
        {"enable permanent with the e-stop pressed", true, true, SafetyPlc::kDoorLocked, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        GetMachineSettings().EnablePermanent = c.enablePermanent;
        Ready();
        ASSERT_EQ(machine_->BeginMotion(false).code, kOk);
        ASSERT_EQ(machine_->Safety().DoorState(), SafetyPlc::kDoorActive);
        machine_->EndMotion();
        // Four ticks must change nothing. The fifth, below, lowers the current, so an error of one
        // in either direction is caught.
        for (int i = 0; i < 4; ++i)
            machine_->EndMotionTick();
        EXPECT_EQ(machine_->Safety().DoorState(), SafetyPlc::kDoorActive);
        machine_->EndMotionTick();
        EXPECT_EQ(machine_->Safety().DoorState(), SafetyPlc::kDoorReady) << "current lowered after 5";
        EXPECT_TRUE(machine_->Output(2));
        EXPECT_FALSE(machine_->Output(18));
        // Pressed after the current was lowered but before the timer ends. The e-stop must then
        // win over EnablePermanent and the servos go off.
        if (c.estop) {
            machine_->SetInput(1, true);
            machine_->DoPollIo(true);
        }
        // Five ticks have passed, and this loop adds 54 for a total of 59. The single tick after
        // it is the 60th, the one that decides about the servos.
        for (int i = 5; i < 59; ++i)
            machine_->EndMotionTick();
        EXPECT_EQ(machine_->Safety().DoorState(), SafetyPlc::kDoorReady);
        machine_->EndMotionTick();
        EXPECT_EQ(machine_->Safety().DoorState(), c.door) << "after 60";
        EXPECT_EQ(machine_->Output(1), c.enabled);
        EXPECT_EQ(machine_->Output(17), !c.enabled);
        EXPECT_EQ(machine_->NoMotionTime(), 0) << "the timer has ended";
    }
}

TEST_F(RealMachineTest, UnlockingTheDoorSwitchesTheServosOffFirst)
{
    struct Case {
        const char* name;
        std::uint32_t from;
        bool unlocked;
        std::uint32_t door;
    };
    // The door may be unlocked from the ready and locked states. While moving at full current, or
    // with the door already open, the call must leave both the door state and output 10 as they
    // are.
    const Case cases[] = {
        {"ready", SafetyPlc::kDoorReady, true, SafetyPlc::kDoorUnlocked},
        {"locked", SafetyPlc::kDoorLocked, true, SafetyPlc::kDoorUnlocked},
        {"moving at full current", SafetyPlc::kDoorActive, false, SafetyPlc::kDoorActive},
        {"open", SafetyPlc::kDoorOpen, false, SafetyPlc::kDoorOpen},
    };
    GetMachineSettings().EnablePermanent = true; // forced off all the same
    Start();
    Ready();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(machine_->BeginMotion(false).code, kOk);
        // BeginMotion has really powered the servos. The door state is then overwritten to get the
        // starting point of the row without going through the timer.
        machine_->SafetyLogic().SetDoorState(c.from);
        machine_->SetOutput(3, true, false);
        machine_->ClearWrites();
        machine_->UnlockDoor();
        EXPECT_EQ(machine_->Safety().DoorState(), c.door);
        EXPECT_EQ(machine_->Output(10), c.unlocked);
        if (c.from == SafetyPlc::kDoorReady) {
            EXPECT_FALSE(machine_->Output(3)) << "spindle off";
            EXPECT_FALSE(machine_->Output(1)) << "servos off";
        }
        // Puts the lock output and the door state back for the next row, because the machine is
        // kept. Without this the next BeginMotion would start from an unlocked or open door.
        machine_->SetOutput(10, false, false);
        machine_->SafetyLogic().SetDoorState(SafetyPlc::kDoorLocked);
    }
}

TEST_F(RealMachineTest, AfterShutdownTheInterlockIsFrozenAndTheBrakeEngaged)
{
    machine_->Map({1, 9});
    machine_->SetInput(12, true);
    Start();
    Ready();
    machine_->SetOutput(1, true, false);
    machine_->DoPollIo(true);
    ASSERT_EQ(machine_->BeginMotion(false).code, kOk);
    ASSERT_TRUE(machine_->Output(9));
    machine_->ShutdownInOut();
    EXPECT_FALSE(machine_->Safety().IsReady());
    // The shutdown offset is added to the state and does not replace it, so the state the
    // interlock had is still contained in the sum.
    EXPECT_EQ(machine_->Safety().MotionState(), SafetyPlc::kIdle + SafetyPlc::kShutDown);
    EXPECT_TRUE(machine_->Safety().IsStopped());
    EXPECT_EQ(machine_->Safety().DoorState(), SafetyPlc::kDoorLocked);
    EXPECT_FALSE(machine_->Output(9));
    EXPECT_TRUE(machine_->Output(17)) << "servo enable inverted on";
    EXPECT_EQ(machine_->GetState(), 2);
    // Open again: the interlock starts idle.
    Ready();
    EXPECT_EQ(machine_->Safety().MotionState(), SafetyPlc::kIdle);
}

// ---- run-state word -------------------------------------------------------------------------

TEST_F(RealMachineTest, AStartWhileBusyIsIgnoredAndJogsPostTheirAxes)
{
    Start();
    // A step of 0 makes the jog continuous. It keeps the machine busy until StopJog, while the
    // starts below are tried.
    machine_->Jog(2, true, 0, 50, true);
    ASSERT_TRUE(machine_->IsRunning());
    machine_->MoveTo(test::Axes({1}), 0, 0, true);
    machine_->Home(7);
    machine_->ExecuteMdi("M0");
    StartProgram("%\nM0\n");
    // Gives the worker time to pick up a start that was wrongly queued. If one of the M0 lines had
    // run, the hold bit would show it below, and the counters do the same for the move and the
    // homing.
    EXPECT_TRUE(Pass(500));
    EXPECT_EQ(machine_->moves.load(), 0);
    EXPECT_EQ(machine_->homings.load(), 0);
    EXPECT_EQ(Flags() & kRunHold, 0u);
    machine_->StopJog();
    ASSERT_TRUE(WaitUntilIdle());

    machine_->JogTwoAxes(0, false, 1, true, 2.5, 30, false);
    ASSERT_TRUE(WaitUntilIdle());
    const std::vector<JogRequest> jogs = machine_->Jogs();
    // Exactly the two jogs. The ignored starts left nothing behind that ran after the first one
    // had stopped.
    ASSERT_EQ(jogs.size(), 2u);
    EXPECT_EQ(jogs[0].axis, 2);
    EXPECT_TRUE(jogs[0].positive);
    EXPECT_EQ(jogs[0].axis2, -1) << "a jog of one axis";
    EXPECT_TRUE(jogs[0].snap);
    EXPECT_EQ(jogs[1].axis, 0);
    EXPECT_FALSE(jogs[1].positive);
    EXPECT_EQ(jogs[1].axis2, 1);
    EXPECT_TRUE(jogs[1].positive2);
    EXPECT_EQ(jogs[1].step, 2.5);
    EXPECT_EQ(jogs[1].speed, 30);
}

TEST_F(RealMachineTest, StopWhileIdleOnlyStartsTheEndOfMotionTimerAndResumeNeedsAHold)
{
    Start();
    machine_->Stop(false);
    EXPECT_EQ(Flags(), 0u);
    // The count starts at 1, and 0 means that the timer is not running. Stop has to start it
    // without leaving a break request that the next run would find.
    EXPECT_EQ(machine_->NoMotionTime(), 1);
    machine_->Resume();
    EXPECT_EQ(Flags(), 0u);
}

TEST_F(RealMachineTest, ARunEndsDoneOrByABreak)
{
    Start();
    Ready(); // a dwell needs the module
    StartProgram("%\n#1=1\n");
    ASSERT_TRUE(WaitUntilIdle());
    // Compared as a whole word: a normal end leaves the done bit and no trace of the execution, an
    // error or a break.
    EXPECT_EQ(Flags(), kRunDone);

    StartProgram("%\nG4 P1000\n");
    ASSERT_TRUE(Pass(100));
    // An override reaches the run through the break check, which does not throw for it.
    machine_->SetFeedOverride(40);
    EXPECT_EQ(machine_->GetFeedOverride(), 40);
    ASSERT_TRUE(Pass(100));
    EXPECT_TRUE(machine_->IsRunning());
    machine_->Stop(false);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(parser_.GetErrorCode(), kErrUserBreak);
    // A run ended by a stop keeps its break request visible and does not count as done.
    EXPECT_EQ(Flags() & (kRunDone | kRunBreakRequested), kRunBreakRequested);
    // The bound takes the dwell as 1000 s, which is 1,000,000 ms of virtual time. A stop that took
    // effect only at the end of the dwell would go past it.
    EXPECT_LT(Now(), 1000 * 1000) << "the dwell was cut short";
}

TEST_F(RealMachineTest, UnderM53AStopIsDeferredButInTheHoldItBreaks)
{
    Start();
    Ready();
    RealState().SetModalFlag(kModalNoStop, true);
    // A dwell long enough in virtual time that the stop surely arrives inside it.
    StartProgram("%\nG4 P300\nM0\n#1=1\n");
    ASSERT_TRUE(Pass(100));
    machine_->Stop(false);
    // The stop is only noted: the deferred bit is on, the request bit is off and the program is
    // still executing. The dwell therefore runs to its end and M0 is reached.
    EXPECT_EQ(Flags() & (kRunExecuting | kRunDeferredBreak | kRunBreakRequested),
              kRunExecuting | kRunDeferredBreak);
    ASSERT_TRUE(WaitForHold());
    // In the hold the same call has to set the real break request, although the no-stop flag is
    // still on. The line after M0 is not needed for the result, since the run ends here.
    machine_->Stop(false);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(parser_.GetErrorCode(), kErrUserBreak);
    EXPECT_NE(Flags() & kRunBreakRequested, 0u);

    // A jog always stops, M53 or not.
    machine_->Jog(0, true, 0, 10, false);
    machine_->StopJog();
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(Flags() & kRunDeferredBreak, 0u);
}

TEST_F(RealMachineTest, AnMdiErrorSetsTheErrorBitAndKeepsTheProgramsInterpreter)
{
    Start();
    machine_->ExecuteMdi("G999");
    ASSERT_TRUE(WaitUntilIdle());
    // A failed MDI line is finished as well as failed, so both bits are on. The exact comparison
    // at the end of the test shows that the next run starts without the old error bit.
    EXPECT_EQ(Flags() & (kRunDone | kRunError), kRunDone | kRunError);
    StartProgram("%\n#1=5\n");
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_TRUE(parser_.IsOk()) << parser_.GetErrorMessage();
    EXPECT_EQ(Flags(), kRunDone);
}

TEST_F(RealMachineTest, NoBreakIsThrownWhileTheEndMacrosRun)
{
    Start();
    machine_->SetRunPhase(2);
    EXPECT_TRUE(machine_->Safety().HasModeFlag(SafetyPlc::kModeEndMacros));
    machine_->Jog(0, true, 0, 10, false);
    machine_->StopJog();
    EXPECT_TRUE(Pass(200));
    // The request is recorded but the jog goes on, since Callback does not throw in this phase.
    // Both bits must still be on after 200 ms.
    EXPECT_EQ(Flags() & (kRunExecuting | kRunBreakRequested), kRunExecuting | kRunBreakRequested);
    // The phase goes back to 0 before the second stop. Otherwise the break check would stay silent
    // and the jog would never end.
    machine_->SetRunPhase(0);
    EXPECT_FALSE(machine_->Safety().HasModeFlag(SafetyPlc::kModeEndMacros));
    machine_->StopJog();
    ASSERT_TRUE(WaitUntilIdle());
}

// ---- the hold -------------------------------------------------------------------------------

TEST_F(RealMachineTest, AnActivityInTheHoldKeepsItAndOnlyResumeContinuesTheProgram)
{
    Start();
    StartProgram("%\nM0\n#1=1\n");
    ASSERT_TRUE(WaitForHold());

    // A stepped jog ends by itself with the program still held.
    machine_->Jog(1, true, 5, 50, false);
    ASSERT_TRUE(WaitForHold());
    // A move stopped in the hold: the stop ends the move only.
    machine_->MoveTo(test::Axes({1}), 0, 0, true);
    // The stop below must find the move running. Sent earlier, it could be taken as a stop of the
    // held program.
    ASSERT_TRUE(WaitFor([&] { return machine_->moves.load() == 1; }));
    EXPECT_EQ(Flags() & (kRunExecuting | kRunHold), kRunExecuting | kRunHold);
    machine_->Resume(); // not while the move runs
    machine_->Stop(false);
    ASSERT_TRUE(WaitForHold());
    // Ending the move has to remove its break request again, otherwise the request would still be
    // there when the program is resumed and would break it.
    EXPECT_EQ(Flags() & (kRunBreakRequested | kRunNoBreakException), 0u);
    // Neither a run nor an MDI line starts under the held program.
    machine_->ExecuteMdi("#2=1");
    machine_->RunProgram();
    ASSERT_TRUE(Pass(1000));
    // Neither start has any effect, not even a done bit: the word holds the hold bit alone after a
    // second of virtual time.
    EXPECT_EQ(Flags(), kRunHold);

    machine_->Resume();
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_TRUE(parser_.IsOk()) << parser_.GetErrorMessage();
    EXPECT_EQ(Flags(), kRunDone);
}

TEST_F(RealMachineTest, AStopInTheHoldEndsTheProgramWithTheUserBreak)
{
    Start();
    StartProgram("%\nM0\n#1=1\n");
    ASSERT_TRUE(WaitForHold());
    machine_->Home(1);
    ASSERT_TRUE(WaitFor([&] { return machine_->homings.load() == 1; }));
    // The two stops are the same call with different effects. With the homing running, this one
    // ends the homing and the hold returns. Only the next one, with nothing running in the hold,
    // reaches the program.
    machine_->Stop(false); // ends the homing
    ASSERT_TRUE(WaitForHold());
    machine_->Stop(false); // ends the program
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(parser_.GetErrorCode(), kErrUserBreak);
    EXPECT_EQ(Flags() & (kRunDone | kRunError | kRunBreakRequested), kRunError | kRunBreakRequested);
}

TEST_F(RealMachineTest, QuittingEndsAHoldAlsoWhileTheEndMacrosRun)
{
    Start();
    StartProgram("%\nM0\n#1=1\n");
    ASSERT_TRUE(WaitForHold());
    machine_->SetRunPhase(2); // the break check does not throw now
    // Destroying the machine shuts down the module and quits the worker. If the hold relied on the
    // ordinary break check alone, the worker would never leave it in this phase and this line
    // would hang.
    machine_.reset();         // returns: the worker has ended
    EXPECT_EQ(machine_, nullptr);
}

} // namespace
} // namespace talvex

namespace talvex {
namespace {

// ---- signals through the mapping --------------------------------------------------------------

IoPin ModbusPin(int device, int reg, int bit)
{
    // The second argument is the module pin, which a Modbus register does not use. Device,
    // register and bit take the remaining places.
    return IoPin(IoPin::kModbus, 0, device, reg, bit);
}

// These tests use RealMachine itself without the fake signals, so a read goes through the global
// mapping to a module word, a logic net or a register. The machine is never initialized: the
// signal methods are called directly.
class RealMachineSignalTest : public test::InterpreterFixture {
protected:
    void SetUp() override
    {
        InterpreterFixture::SetUp();
        IoMapping& mapping = GetIoMapping();
        mapping.ClearModules();
        auto cnc = std::make_unique<CncBrikModule>();
        cnc->address = ParseMac("00:00:00:00:00:01");
        // Taken before the move, since the mapping owns the module from then on. The pointer is
        // good until TearDown clears the modules.
        cnc_ = cnc.get();
        mapping.AddModule(std::move(cnc));
        // The pins are numbered once the module is in place and before the default signals are
        // built.
        mapping.NumberPins();
        mapping.BuildDefaultSignals();
        GetModbus().AddRegister(1, "drive", 0x11, "load", 100, false, false);
        GetModbus().AddRegister(1, "drive", 0x12, "gone", 100, false, false);
    }
    void TearDown() override
    {
        GetIoMapping().ClearModules();
        GetModbus().ClearAll();
        InterpreterFixture::TearDown();
    }
    void SetModuleInput(int pin, bool on)
    {
        // A pin number is not a bit number. The module translates it, so the tests can speak of
        // pins as the mapping does.
        const std::uint32_t bit = 1u << cnc_->InputBit(pin);
        if (on)
            cnc_->inputWord |= bit;
        else
            cnc_->inputWord &= ~bit;
    }
    static void SetRegister(int reg, std::int32_t value)
    {
        // The result is used without a check, so the register has to exist. The tests call this
        // for 0x11 only, because 0x12 gets deleted in one of them.
        GetModbus().FindRegister(ModbusRegisterKey(1, reg, false))->value = value;
    }

    CncBrikModule* cnc_ = nullptr;
    VirtualClock clock_;
};

TEST_F(RealMachineSignalTest, InputsReadTheirPinsTurnedOverByInvert)
{
    IoMapping& mapping = GetIoMapping();
    ASSERT_TRUE(mapping.AssignInputPin(150, IoPin(IoPin::kModulePin, 22, 0, 0, 0), false, "clamp"));
    ASSERT_TRUE(mapping.AssignInputPin(151, IoPin(IoPin::kModulePin, 23, 0, 0, 0), true, "door"));
    ASSERT_TRUE(mapping.AssignInputPin(152, IoPin(IoPin::kLogicNet, 3, 0, 0, 0), false, "net"));
    ASSERT_TRUE(mapping.AssignInputPin(153, ModbusPin(1, 0x11, 2), false, "bit"));
    ASSERT_TRUE(mapping.AssignInputPin(154, ModbusPin(1, 0x12, 0), true, "gone"));
    // Deleted after signal 154 was assigned to it, so the signal now points to a register that is
    // gone. It must read as off, and its invert flag turns that into on, the value in the first
    // row.
    GetModbus().DeleteRegister(ModbusRegisterKey(1, 0x12, false));
    // Net 3 on: the inverse of an input that reads off without a back end.
    ParaFile logic(ParaFile::kUpdate);
    logic.AddLine("OR,#N3,!#X0");
    GetLogicArray().Load(logic);
    GetLogicArray().Execute(nullptr);
    ASSERT_TRUE(GetLogicArray().GetNet(3));

    RealMachine machine(parser_, &clock_);
    struct Case {
        const char* name;
        bool pin22, pin23;
        std::int32_t reg;
        // Lists only the signals the row is about. The others keep reading their sources but are
        // not checked.
        std::map<int, bool> expected;
    };
    const Case cases[] = {
        {"all low", false, false, 0, {{150, false}, {151, true}, {152, true}, {153, false}, {154, true}}},
        {"pins high", true, true, 0, {{150, true}, {151, false}}},
        {"register bit 2", false, false, 4, {{153, true}}},
        {"other register bits", false, false, 0x7FFB, {{153, false}}},
        {"no signal", false, false, 0, {{160, false}, {4000, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both pins and the register are set in each row, so no row depends on what the previous
        // one left behind.
        SetModuleInput(22, c.pin22);
        SetModuleInput(23, c.pin23);
        SetRegister(0x11, c.reg);
        for (const auto& [signal, on] : c.expected)
            EXPECT_EQ(machine.GetInput(signal), on) << "input " << signal;
    }
}

TEST_F(RealMachineSignalTest, AnAnalogInputIsItsRegisterScaled)
{
    IoMapping& mapping = GetIoMapping();
    // The register range 0 to 1000 is mapped onto 0 to 10, so the value 250 gives 0 + 250 * 10 /
    // 1000 = 2.5.
    ASSERT_TRUE(mapping.AssignInputModbus(160, ModbusPin(1, 0x11, 0), 0, 10, 0, 1000, "pressure"));
    ASSERT_TRUE(mapping.AssignInputModbus(161, ModbusPin(1, 0x11, 0), 2, 4, 500, 500, "flat"));
    // The same register but assigned as a digital input, with no scaling range. Asking for its
    // analog value must give 0 and not the raw 250.
    ASSERT_TRUE(mapping.AssignInputPin(162, ModbusPin(1, 0x11, 1), false, "digital"));
    SetRegister(0x11, 250);
    RealMachine machine(parser_, &clock_);
    EXPECT_DOUBLE_EQ(machine.GetAnalogInput(160), 2.5);
    // Equal register limits give the lower end, never a division by zero.
    EXPECT_DOUBLE_EQ(machine.GetAnalogInput(161), 2.0);
    EXPECT_EQ(machine.GetAnalogInput(162), 0.0) << "no range";
    EXPECT_EQ(machine.GetAnalogInput(163), 0.0) << "no signal";
}

// The window remaps a signal while another thread reads and writes it: the readers see the
// signal before or after the change, never a half-made or deleted one.
TEST_F(RealMachineSignalTest, SignalsAreReadAndWrittenWhileTheWindowRemapsThem)
{
    IoMapping& mapping = GetIoMapping();
    RealMachine machine(parser_, &clock_);
    std::atomic<bool> stop{false};
    std::thread reader([&] {
        // The values read are of no interest, since they depend on the timing. What counts is that
        // the calls survive a signal that appears and disappears under them.
        for (bool on = false; !stop; on = !on) {
            machine.GetInput(150);
            machine.GetAnalogInput(150);
            machine.SetOutput(150, on, true);
            machine.GetOutput(150);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        // Each round creates the input and the output, renumbers the pins and removes both again,
        // so the reader can meet the signals at any stage. The last round also ends with both
        // removed.
        mapping.AssignInputPin(150, IoPin(IoPin::kModulePin, 22, 0, 0, 0), false, "clamp");
        mapping.AssignOutputPin(150, IoPin(IoPin::kModulePin, 16, 0, 0, 0), "lamp");
        mapping.NumberPins();
        mapping.UnassignInput(150);
        mapping.UnassignAllOutputPins(150);
    }
    // Set before the join, because the reader has no other way out of its loop.
    stop = true;
    reader.join();
    EXPECT_EQ(mapping.GetInputSignal(150), nullptr);
    EXPECT_EQ(mapping.GetOutputSignal(150), nullptr);
    // The pin's use count has to be back at zero after 2000 assignments and removals. A single
    // unbalanced round would leave it off.
    EXPECT_EQ(cnc_->InputUses(22), 0);
    EXPECT_FALSE(cnc_->IsOutputAllocated(16));
}

} // namespace
} // namespace talvex

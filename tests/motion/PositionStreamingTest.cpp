// The real machine's position streaming and feedback against emulated modules on the
// in-process wire, in virtual time: the machine's sleeps move the wire's clock, so the modules
// execute positions while the machine waits.
#include "MachineIoBench.h"

#include "core/ParaFile.h"
#include "interp/Condition.h"
#include "machine/AxisParameters.h"
#include "machine/MachineCommand.h"
#include "machine/MachineSettings.h"
#include "motionrules/LogicArray.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace talvex::test {
namespace {

using namespace safety_signal;

// Lets a test act from inside the machine. Polls are counted and can be preceded by a hook, and a
// jog is replaced by whatever the test put in `activity`, so streaming, dwells and stop checks can
// run in the worker thread. The fixture hands that activity over, starts the jog, waits for the
// worker to end and then reads the error kept in `result`.
class StreamMachine : public BenchMachine {
public:
    using BenchMachine::BenchMachine;
    using RealMachine::CheckMotionStop;
    using RealMachine::DoPollIo;
    using RealMachine::InternalDelay;
    using RealMachine::IsCommandPending;
    using RealMachine::MistOutput;
    using RealMachine::NextPosition;
    using RealMachine::RestartTraceCounter;
    using RealMachine::SetProbingMove;
    using RealMachine::UpdateMistNozzles;

    bool PollModule(bool keepAlive, ModulePoll& poll) override
    {
        // Counted before the hook, so a hook that looks at the number already sees its own poll.
        ++polls;
        // The hook runs in the thread that polls, ahead of the real poll. Whatever it waits for
        // holds up the machine.
        if (beforePoll)
            beforePoll();
        return RealMachine::PollModule(keepAlive, poll);
    }
    // A jog runs the test's activity in the worker, where the break check serves the mailbox.
    void ExecuteJog(const JogRequest&) override
    {
        try {
            activity();
        } catch (const Error_t& error) {
            // The copy is for the test thread. The error is thrown on so that the worker still
            // ends the jog as a failed one, with the machine's own reaction to it.
            result = error;
            throw;
        }
    }

    // Atomic because the worker can count while the test thread reads or resets it.
    std::atomic<int> polls{0};
    std::function<void()> beforePoll;
    // Must be set before the jog starts: calling an empty function throws std::bad_function_call,
    // which the handler for Error_t does not catch.
    std::function<void()> activity;
    // Written by the worker and read once it no longer runs; a default value means the activity
    // threw no Error_t.
    Error_t result;
};

AxisVector AtX(double x, double y = 0)
{
    return PointAt(x, y);
}

// Fixture around one StreamMachine, owned by the base class pointer `machine_`. A test starts it,
// sends positions directly or in the worker, and lets the wire's time run until the emulated
// modules have executed them.
class StreamingTest : public MachineIoBench {
protected:
    void SetUp() override
    {
        MachineIoBench::SetUp();
        ThousandCountsPerUnit();
        // Joined before a test can start a machine, so the sleeps during its setup already move
        // the wire.
        clock_.wire = &driverClock_;
        log_ = std::make_unique<LogCapture>(2, 0x40);
    }
    void TearDown() override
    {
        MachineIoBench::TearDown();
        // The capture goes after the base teardown, so lines logged during that teardown still
        // have somewhere to land.
        log_.reset();
        // These settings and the logic array outlive the fixture, so what one test puts there
        // would otherwise reach the next one.
        MachineSettings& settings = GetMachineSettings();
        settings.MistNozzles = 0;
        settings.MachineType = kMillingMachine;
        settings.LubePulsSecs = 0;
        ParaFile none(ParaFile::kUpdate);
        GetLogicArray().Load(none);
    }
    // The modules listed (the first is the primary one) and opened; `map` maps signals before
    // the machine is set up.
    StreamMachine& Start(const std::vector<EmulatedSpec>& specs = {{0x101}},
                         const std::function<void(IoMapping&)>& map = {})
    {
        // The order matters: modules are added before the list is opened, and signals are mapped
        // before the machine is initialised with them.
        for (const EmulatedSpec& spec : specs)
            Add(spec);
        OpenList();
        if (map)
            map(GetIoMapping());
        // The old machine is destroyed before the new one is built, so two of them never share the
        // parser and the clock.
        machine_.reset();
        auto machine = std::make_unique<StreamMachine>(parser_, clock_);
        // Taken before the pointer moves into `machine_`. The object itself stays where it is, so
        // the reference holds until `machine_` is reset or replaced.
        StreamMachine& m = *machine;
        machine_ = std::move(machine);
        machine_->SetMachineState(&view_);
        EXPECT_TRUE(machine_->Init());
        EXPECT_TRUE(machine_->InitInOut());
        // Drops the sleeps and polls of the setup, so a test counts from zero.
        clock_.TakeSleeps();
        m.polls = 0;
        return m;
    }
    // The cast holds because the tests here put nothing but a StreamMachine into `machine_`. It
    // needs a started machine.
    StreamMachine& M() { return static_cast<StreamMachine&>(*machine_); }
    // The module takes positions but hardly executes them.
    void Freeze() { bench_->emulator->SetTimeScale(1e-9); }
    // Moves the wire's time in 5 ms steps until the module has executed the reference.
    void RunTo(std::uint16_t reference)
    {
        Settle();
        // At most 1000 steps of 5 ms, so 5 s of wire time. The reference is compared as a signed
        // 16-bit value: 40000 is looked for as -25536. Only equality ends the loop, so the module
        // has to stand at this very reference after a step.
        for (int i = 0; i < 1000 && Module(0).LastRef() != static_cast<std::int16_t>(reference); ++i) {
            driverClock_.Advance(5000);
            Settle();
        }
        ASSERT_EQ(Module(0).LastRef(), static_cast<std::int16_t>(reference));
    }
    // Runs `activity` in the worker (as a jog) and waits until it has ended.
    Error_t RunInWorker(std::function<void()> activity)
    {
        // The jog's own arguments have no effect, since the replaced jog ignores its request.
        // Waiting for the worker to end also keeps alive the locals that the activity captured by
        // reference.
        StreamMachine& m = M();
        m.result = Error_t();
        m.activity = std::move(activity);
        machine_->Jog(0, true, 0, 10, false);
        EXPECT_TRUE(Await([&] { return !machine_->IsRunning(); }));
        return m.result;
    }
    int CountLog(const std::string& text) { return log_->Count(text); }
    // Positions 1 mm apart along X from x0.
    void Stream(StreamMachine& m, int count, double x0 = 0, int mode = 0)
    {
        // Counting starts at 1, so x0 itself is not sent: 19 positions from 0 end at 0.019, and a
        // following call with x0 = 0.019 goes on at 0.020 without a repeat.
        for (int i = 1; i <= count; ++i)
            m.NextPosition(AtX(x0 + i * 0.001), mode);
    }

private:
    std::unique_ptr<LogCapture> log_;
};

// ---- streaming ------------------------------------------------------------------------------------

TEST_F(StreamingTest, EveryTwentiethPositionPollsOnceAndPauses)
{
    StreamMachine& m = Start();
    Stream(m, 19);
    EXPECT_EQ(m.polls.load(), 0);
    EXPECT_TRUE(clock_.TakeSleeps().empty());
    // The count carries over from the call before: this single position is the twentieth.
    Stream(m, 1, 0.019);
    EXPECT_EQ(m.polls.load(), 1);
    EXPECT_EQ(clock_.TakeSleeps(), std::vector<int>{RealMachine::kPollPauseMs});
    // Twenty more give exactly one more poll, so the count starts again after each one.
    Stream(m, 20, 0.02);
    EXPECT_EQ(m.polls.load(), 2);
    EXPECT_EQ(clock_.TakeSleeps(), std::vector<int>{RealMachine::kPollPauseMs});
}

TEST_F(StreamingTest, AMoveWritesTraceEntriesAtItsFirstPositionAndEvery65th)
{
    StreamMachine& m = Start();
    Freeze(); // the module keeps every position
    // Makes the next position the first of a move. Entries then fall on 1, 1 + 65 = 66, 131 and
    // 196.
    m.RestartTraceCounter();
    // Each position belongs to its own line: an entry records the line of its position.
    std::vector<std::uint16_t> refs(201);
    for (int i = 1; i <= 200; ++i) {
        m.SetLineTag(i);
        m.NextPosition(AtX(i * 0.001), 0);
        refs[static_cast<std::size_t>(i)] = m.RefNum();
    }
    // Pairs on both sides of each new entry: position 65 still finds the entry of position 1,
    // while 66 finds its own.
    const struct {
        int position;
        int line;
    } cases[] = {{1, 1}, {65, 1}, {66, 66}, {130, 66}, {131, 131}, {195, 131}, {196, 196}, {200, 196}};
    for (const auto& c : cases) {
        double feed = 0;
        // Reading has a side effect that the check relies on: it puts the line of the entry in
        // force at this reference into the displayed state.
        m.Trace()->Read(refs[static_cast<std::size_t>(c.position)], feed);
        EXPECT_EQ(RealState().GetLineRef(), c.line) << "position " << c.position;
    }
}

TEST_F(StreamingTest, AFullBufferWaitsIn40msStepsAndTheModuleNeverOverflows)
{
    StreamMachine& m = Start();
    const Error_t error = RunInWorker([&] { Stream(m, 800); });
    EXPECT_EQ(error.code, kOk);
    // Taken before the second half, so these are the sleeps of the 800 positions alone.
    const std::vector<int> sleeps = clock_.TakeSleeps();
    EXPECT_GT(std::count(sleeps.begin(), sleeps.end(), RealMachine::kBufferFullWaitMs), 0);
    EXPECT_EQ(Module(0).Motion().overruns, 0u);

    // The module stops taking positions: the wait ends through the break check (a module that
    // never goes on ends it after the stall bound, ProgramRunTest).
    Freeze();
    std::atomic<bool> waiting{false};
    std::thread stopper;
    // Runs in the worker at each poll and acts once, when the buffer holds at least 400 positions.
    // The stop needs a thread of its own, because the worker that would be held up here is the one
    // that has to serve it.
    m.beforePoll = [&] {
        if (waiting || machine_->GetBufferLevel() < 400)
            return;
        // Set before the thread is made, so later polls return early. Assigning to a std::thread
        // that is still joinable would end the process.
        waiting = true;
        stopper = std::thread([&] { machine_->StopJog(); }); // served by the wait's break check
        // The poll goes on only once the stop is in the mailbox, so the break check that follows
        // is sure to find it.
        while (!m.IsCommandPending())
            std::this_thread::yield();
    };
    const Error_t broken = RunInWorker([&] { Stream(m, 1000, 1); });
    // The hook refers to locals of this test, so it is removed before they go. The thread is
    // joinable only if the hook fired, and it must be joined before its destructor runs.
    m.beforePoll = nullptr;
    if (stopper.joinable())
        stopper.join();
    EXPECT_TRUE(waiting.load());
    EXPECT_EQ(broken.code, kErrUserBreak);
    EXPECT_EQ(Module(0).Motion().overruns, 0u);
}

TEST_F(StreamingTest, AHoldingModuleGivesAWarningAndAStopCheckExceptWhenHoming)
{
    // A stop input on a second module: the stop check finds it and aborts.
    StreamMachine& m = Start({{0x101}, {0x102}}, [](IoMapping& mapping) {
        ASSERT_TRUE(mapping.AddInputSignal(9, 40 + 10, false, "probe")); // second module, bit 0
    });
    // Adding the signal only describes the condition; applying it puts it in force.
    machine_->MachineStopCondition().AddSignal(9, false, false);
    machine_->ApplyMachineStopCondition();
    Freeze();
    // Called between two batches in the worker, so the first batch is sent to a running module and
    // the second meets one that is holding.
    const auto holdWithStopInput = [&] {
        Module(1).SetInputs(1);
        bench_->driver->FeedOverrideZero(0x101);
        Settle(); // the status with the holding bit is in, and the second module's input
    };

    // Homing goes on: the warning only.
    Error_t error = RunInWorker([&] {
        // Mode 2 is the homing mode. The same hold and the same stop input end the motion in the
        // other modes' case below.
        Stream(m, 5, 0, 2);
        holdWithStopInput();
        Stream(m, 2, 0.005, 2);
    });
    EXPECT_EQ(error.code, kOk);
    EXPECT_GE(CountLog("NextPosition Warning"), 1);

    // Normal motion checks and stops.
    Module(1).SetInputs(0);
    // Takes back both the hold and the input, and lets the new status arrive, so the second run
    // starts from normal motion.
    bench_->driver->FeedOverrideFull(0x101);
    Settle();
    // Aborts are counted from here, so only those of the second run decide.
    const std::size_t aborts = RecordsOf(5).size();
    error = RunInWorker([&] {
        Stream(m, 5, 1);
        holdWithStopInput();
        Stream(m, 2, 1.005);
    });
    EXPECT_EQ(error.code, kErrLimitSwitch);
    Settle();
    EXPECT_GT(RecordsOf(5).size(), aborts) << "the module aborts";
}

TEST_F(StreamingTest, ALinkLostMidStreamStopsTheStreamWithANetworkError)
{
    StreamMachine& m = Start();
    const Error_t error = RunInWorker([&] {
        Stream(m, 30);
        bench_->driver->CloseModule(0x101);
        // Continues at 0.031 on the closed link. The error leaves the loop at its first position,
        // which is why the log holds one entry and not thirty.
        Stream(m, 30, 0.03);
    });
    EXPECT_EQ(error.code, kErrNetwork);
    EXPECT_EQ(machine_->GetState(), 2);
    EXPECT_EQ(CountLog("NextPosition SetPosition error"), 1) << "the first failure ends the sending";
}

TEST_F(StreamingTest, HeldLaserPowerGoesOutOnceWhereItWasProgrammed)
{
    // Set before the machine is started, which takes its laser mode from it.
    GetMachineSettings().MachineType = kLaserEngraver;
    StreamMachine& m = Start();
    ASSERT_TRUE(m.LaserMode());
    Freeze();
    m.NextPosition(AtX(-0.45), 0);
    // Programmed where the look-ahead stands (the origin): the step from -0.05 to +0.05
    // reaches it halfway.
    MachineCommand s('S', -1);
    s.value = 700;
    machine_->AddCmd(s);
    // Counted after the command was added, so the one new record has to come from the moves.
    const std::size_t before = RecordsOf(13).size();
    // The positions run from -0.35 to 0.35. The fourth is -0.05 and the fifth 0.05, so the origin
    // lies in the middle of the fifth step.
    for (int i = 1; i <= 8; ++i)
        m.NextPosition(AtX(-0.45 + i * 0.1), 0);
    Settle();
    const auto pwm = RecordsOf(13);
    ASSERT_EQ(pwm.size(), before + 1) << "once, on the fly";
    const std::vector<std::uint8_t>& record = pwm.back();
    ASSERT_EQ(record.size(), 6u);
    // The last two bytes give the place within the step, low byte first: 255 and 1 make 255 + 256
    // = 511.
    EXPECT_NEAR(record[4] | record[5] << 8, 511, 1) << "half of the step";
}

// ---- feedback -------------------------------------------------------------------------------------

TEST_F(StreamingTest, TheReportedReferenceAdvancesTheLineAndTheModalState)
{
    StreamMachine& m = Start();
    std::vector<std::uint16_t> refs(20);
    // Each call is a move of its own: restarting the trace counter makes its first position write
    // an entry with the new line.
    const auto move = [&](int line, int from, int to) {
        m.SetLineTag(line);
        m.RestartTraceCounter();
        for (int i = from; i <= to; ++i) {
            m.NextPosition(AtX(i * 0.001), 0);
            refs[static_cast<std::size_t>(i)] = m.RefNum();
        }
    };
    // Cleared first, so a mist flag seen later can only come from the command being reached.
    RealState().SetModalFlag(kModalCoolantMist, false);
    move(10, 1, 10);
    // Mist on behind the tenth position, then a move of line 20.
    machine_->AddCmd(MachineCommand('M', 7));
    move(20, 11, 19);
    ASSERT_FALSE(RealState().TestModalBit(kModalCoolantMist));

    RunTo(refs[5]);
    // The module has moved on by itself; the displayed line and modal state follow only when the
    // machine polls.
    m.DoPollIo(true);
    EXPECT_EQ(machine_->GetCursor(), 10);
    EXPECT_FALSE(RealState().TestModalBit(kModalCoolantMist)) << "not reached yet";
    // The tenth position is the border: the mist command queued behind it takes effect, while the
    // line is still that of the first move.
    RunTo(refs[10]);
    m.DoPollIo(true);
    EXPECT_EQ(machine_->GetCursor(), 10);
    EXPECT_TRUE(RealState().TestModalBit(kModalCoolantMist));
    RunTo(refs[15]);
    m.DoPollIo(true);
    EXPECT_EQ(machine_->GetCursor(), 20);
    AxisVector p;
    machine_->GetActPos(p);
    EXPECT_NEAR(p[0], 0.015, 1e-9);
}

// ---- stop checks ----------------------------------------------------------------------------------

TEST_F(StreamingTest, CheckMotionStopNamesTheCauseAndSwitchesTheOutputs)
{
    // CncBrik pins 10 and 11 are input bits 0 and 1, pin 14 output bit 1.
    enum Setup { kEstopInput, kServo, kLatched, kSecondModule, kPlasma, kProbing };
    // The last two columns tell the reactions apart: the module is aborted for the drive and for
    // the second module's input, and the output stays on when nothing is wrong, when the arc is
    // lost and while probing.
    const struct {
        const char* name;
        Setup setup;
        bool checkServos;
        int code;
        int detail;
        bool abort;
        bool outputsKept;
    } cases[] = {
        {"e-stop input", kEstopInput, true, kErrEmergencyStop, 0, false, false},
        {"drive not ready", kServo, true, kErrServoNotReady, 1, true, false},
        {"drives not checked", kServo, false, kOk, 0, false, true},
        {"stop input latched", kLatched, false, kErrLimitSwitch, 0, false, false},
        {"second module", kSecondModule, false, kErrLimitSwitch, 0, true, false},
        {"plasma arc lost", kPlasma, false, kErrArcGoodLost, 0, false, true},
        {"probing", kProbing, false, kErrLimitSwitch, 0, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        GetMachineSettings().MachineType = c.setup == kPlasma ? kPlasmaCutter : kMillingMachine;
        std::vector<EmulatedSpec> specs{{0x101, c.setup == kPlasma ? "CncBrik+THC Fennick-Electronics" : kNetWixName}};
        if (c.setup == kSecondModule)
            specs.push_back({0x102});
        StreamMachine& m = Start(specs, [&](IoMapping& mapping) {
            bool ok = mapping.AddOutputSignal(kOutSpindleCw, 14, "");
            // Inverted, on bit 1: input word 0 reads as pressed, 2 as released, and the 1 set
            // later as the cause reads as pressed again.
            if (c.setup == kEstopInput)
                ok = ok && mapping.AddInputSignal(kInEstop, 11, true, "emergency stop");
            if (c.setup == kServo)
                ok = ok && mapping.AddInputSignal(kInServoReady, 10, false, "");
            if (c.setup == kLatched || c.setup == kPlasma || c.setup == kProbing)
                ok = ok && mapping.AddInputSignal(9, 10, false, "probe");
            if (c.setup == kSecondModule)
                ok = ok && mapping.AddInputSignal(9, 40 + 10, false, "probe");
            // On bit 1, which stays 0 throughout. The cause sets bit 0 only, so the probe comes on
            // while the arc is missing.
            if (c.setup == kPlasma)
                ok = ok && mapping.AddInputSignal(57, 11, false, "arc OK");
            ASSERT_TRUE(ok);
        });
        if (c.setup == kLatched || c.setup == kSecondModule || c.setup == kPlasma || c.setup == kProbing) {
            machine_->MachineStopCondition().AddSignal(9, false, false);
            machine_->ApplyMachineStopCondition();
        }
        if (c.setup == kEstopInput) {
            // Connected with the e-stop pressed, which the host reads before it is released:
            // the latch it leaves must not stop the next motion.
            Settle();
            m.DoPollIo(true);
            ASSERT_TRUE(machine_->GetInput(kInEstop));
            Module(0).SetInputs(1u << 1); // released
        }
        if (c.setup == kServo)
            Module(0).SetInputs(1); // ready
        Settle();
        m.DoPollIo(true);
        if (c.setup == kEstopInput)
            machine_->AcknowledgeEstop(); // the window has shown the e-stop
        // The same check must pass before the cause is set, otherwise the error below would prove
        // nothing.
        ASSERT_EQ(RunInWorker([&] { m.CheckMotionStop(true); }).code, kOk) << "all well";
        machine_->SetOutput(kOutSpindleCw, true, true);
        // Only the plasma case has this flag on, which makes a missing arc count as a lost one.
        view_.SetModalFlag(kModalSpindleCw, c.setup == kPlasma);
        m.SetProbingMove(c.setup == kProbing);

        // The cause.
        if (c.setup == kSecondModule)
            Module(1).SetInputs(1);
        else if (c.setup == kServo)
            Module(0).SetInputs(0);
        else
            Module(0).SetInputs(1); // e-stop pressed, probe on
        Settle();
        m.DoPollIo(true);
        // Taken after the poll, so only an abort sent by the check itself counts.
        const std::size_t aborts = RecordsOf(5).size();
        const Error_t error = RunInWorker([&] { m.CheckMotionStop(c.checkServos); });
        EXPECT_EQ(error.code, c.code);
        EXPECT_EQ(error.detail, c.detail);
        Settle();
        EXPECT_EQ(RecordsOf(5).size() > aborts, c.abort);
        EXPECT_EQ(machine_->GetOutput(kOutSpindleCw), c.outputsKept);
        EXPECT_EQ((machine_->GetFlags() & kRunBreakRequested) != 0, c.code != kOk);
    }
}

// The arc voltage comes back as the sixth count; without a pin of its own, arc OK is that voltage
// within the window, and a stop of the cut with the arc in it is the stop, not a lost arc.
TEST_F(StreamingTest, TheArcVoltageIsTheSixthCountAndDecidesArcOkWithoutAPin)
{
    MachineSettings& settings = GetMachineSettings();
    settings.MachineType = kPlasmaCutter;
    settings.ThcDivider = 2;
    settings.ThcUseLimits = true;
    settings.ThcMinVolt = 100;
    settings.ThcMaxVolt = 140;
    StreamMachine& m = Start({{0x101, "CncBrik+THC Fennick-Electronics"}}, [](IoMapping& mapping) {
        ASSERT_TRUE(mapping.AddInputSignal(9, 10, false, "probe")); // bit 0
        ASSERT_FALSE(mapping.GetInputSignal(kInArcOk)->pin.IsAssigned());
    });
    machine_->MachineStopCondition().AddSignal(9, false, false);
    view_.SetModalFlag(kModalSpindleCw, true);
    // With the divider at 2, 4095 counts are 20 V: 24570 / 4095 x 20 = 120. Both limits belong to
    // the window, and one count below 20475 or above 28665 falls out of it.
    const struct {
        std::int32_t raw;
        double volts;
        bool arcOk;
    } cases[] = {
        {24570, 120, true},        {20475, 100, true}, {20474, 99.99512, false}, {28665, 140, true},
        {28666, 140.00488, false}, {0, 0, false},      {-4095, -20, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.raw);
        // The probe goes off before the condition is applied again, so the new condition does not
        // meet an input that is still on.
        Module(0).SetInputs(0);
        machine_->ApplyMachineStopCondition(); // a new condition clears the latch
        Module(0).SetAxisCount(5, c.raw);
        Module(0).SetInputs(1); // the probe stops the module
        Settle();
        m.DoPollIo(true);
        EXPECT_NEAR(machine_->GetSpindleAnalog(), c.volts, 1e-5);
        EXPECT_EQ(machine_->GetInput(kInArcOk), c.arcOk);
        // The probe is on in each case; the voltage alone decides which of the two errors is
        // reported.
        EXPECT_EQ(RunInWorker([&] { m.CheckMotionStop(false); }).code, c.arcOk ? kErrLimitSwitch : kErrArcGoodLost);
    }
    view_.SetModalFlag(kModalSpindleCw, false);
    // Without the limits an input without a pin reads its Invert, as any other.
    settings.ThcUseLimits = false;
    EXPECT_EQ(machine_->GetInput(kInArcOk), GetIoMapping().GetInputSignal(kInArcOk)->Invert);

    // A module that reports four counts has no analog channel.
    Fresh();
    StreamMachine& four = Start({{0x101, kNetWixName}});
    // The sixth count is set here too, yet the analog value stays 0 because this module does not
    // report it.
    Module(0).SetAxisCount(5, 24570);
    Settle();
    four.DoPollIo(true);
    EXPECT_EQ(machine_->GetSpindleAnalog(), 0.0);
}

// ---- the poll -----------------------------------------------------------------------------------

TEST_F(StreamingTest, EachPollStepsTheLogicArrayTheLubricationAndReadsEveryModule)
{
    GetMachineSettings().LubePulsSecs = 0.1; // 0.1 x 25 + 1: three polls
    StreamMachine& m = Start({{0x101}, {0x102}}, [](IoMapping& mapping) {
        ASSERT_TRUE(mapping.AddInputSignal(150, 40 + 10, false, "second"));
        ASSERT_TRUE(mapping.AddOutputSignal(19, 14, "lubrication"));
    });
    // A net that turns over at every pass.
    ParaFile file(ParaFile::kUpdate);
    file.AddLine("OR,#N3,!#N3");
    GetLogicArray().Load(file);
    // Only the change is checked: one poll turns the net over and a second one brings it back,
    // whatever it was at first.
    const bool net = GetLogicArray().GetNet(3);

    machine_->StartLubePulse();
    Module(1).SetInputs(1);
    Settle();
    m.DoPollIo(true);
    EXPECT_NE(GetLogicArray().GetNet(3), net);
    EXPECT_TRUE(machine_->GetOutput(19));
    EXPECT_TRUE(machine_->GetInput(150)) << "the second module's inputs";
    m.DoPollIo(true);
    EXPECT_EQ(GetLogicArray().GetNet(3), net);
    EXPECT_TRUE(machine_->GetOutput(19));
    m.DoPollIo(true);
    EXPECT_FALSE(machine_->GetOutput(19)) << "off after three polls";
    Settle();
    EXPECT_EQ(Module(0).OutputBits() & 2u, 0u);
}

TEST_F(StreamingTest, ModbusStepsWithThePolls)
{
    // Built by hand instead of through Start, because the device and the register have to exist
    // before the list is opened.
    Add({0x101, kNetWix2Name, "Sw V1.42"});
    Module(0).AddModbusDevice(1);
    Module(0).SetModbusRegister(1, 0x11, 77);
    GetModbus().AddRegister(1, "drive", 0x11, "load", 100, false, false);
    OpenList();
    ASSERT_TRUE(GetIoMapping().AssignInputPin(155, IoPin(IoPin::kModbus, 0, 1, 0x11, 0), false, "load"));
    machine_.reset();
    machine_ = std::make_unique<StreamMachine>(parser_, clock_);
    machine_->SetMachineState(&view_);
    ASSERT_TRUE(machine_->Init());
    ASSERT_TRUE(machine_->InitInOut());
    const ModbusRegister* reg = GetModbus().FindRegister(ModbusRegisterKey(1, 0x11, false));
    ASSERT_NE(reg, nullptr);
    // A register value may need several polls to arrive, so up to 20 rounds are allowed, each
    // letting the wire settle first.
    for (int i = 0; i < 20 && reg->value.load() != 77; ++i) {
        Settle();
        M().DoPollIo(true);
    }
    EXPECT_EQ(reg->value.load(), 77);
}

TEST_F(StreamingTest, TravelDistanceIsTakenAndCleared)
{
    StreamMachine& m = Start();
    EXPECT_EQ(machine_->TakeTravelDistance(), 0) << "connecting travels nothing";
    // 19 mm along X, read back, then 10 mm along Y.
    Stream(m, 19);
    // The corner has to be read back before the turn. The distance is then 0.019 + 0.010 = 0.029,
    // whereas the straight line from start to end would be only about 0.0215.
    RunTo(m.RefNum());
    m.DoPollIo(true);
    for (int i = 1; i <= 10; ++i)
        m.NextPosition(AtX(0.019, i * 0.001), 0);
    RunTo(m.RefNum());
    m.DoPollIo(true);
    EXPECT_NEAR(machine_->TakeTravelDistance(), 0.029, 1e-9);
    EXPECT_EQ(machine_->TakeTravelDistance(), 0);
}

// ---- mist nozzles -------------------------------------------------------------------------------

TEST_F(StreamingTest, MistNozzlesBlowAlongTheTravel)
{
    StreamMachine& m = Start();
    view_.SetModalFlag(kModalCoolantMist, true);
    // The coordinates are a direction of travel, and the rows build on each other. With four
    // nozzles the border lies at 45 degrees: 47 keeps nozzle 20, 52 changes to 22, 43 keeps 22 and
    // 38 goes back to 20. No travel at all leaves the nozzle as it was.
    const struct {
        int nozzles;
        double x, y;
        int output;
    } steps[] = {
        // Two nozzles on X: never a Y nozzle.
        {1, 1, 0, 20},
        {1, -1, 0, 21},
        {1, 0, 1, 21},
        {1, 0, -1, 20},
        {1, 1, 1.1, 20},
        {1, 0, 0, 20},
        // Two nozzles on Y.
        {2, 0, 1, 22},
        {2, 0, -1, 23},
        {2, 0, 1, 22},
        // Four: a sector holds its nozzle for 5 degrees beyond its border.
        {0, 1, 0, 20},
        {0, 1, std::tan(47 * 3.14159265358979 / 180), 20},
        {0, 1, std::tan(52 * 3.14159265358979 / 180), 22},
        {0, 1, std::tan(43 * 3.14159265358979 / 180), 22},
        {0, 1, std::tan(38 * 3.14159265358979 / 180), 20},
        {0, -1, -0.1, 21},
        {0, 0.1, -1, 23},
    };
    int nozzles = -1;
    for (const auto& s : steps) {
        // The parameters are refreshed only when the number changes, so within a group the nozzle
        // in use carries over from row to row.
        if (s.nozzles != nozzles) {
            nozzles = s.nozzles;
            GetMachineSettings().MistNozzles = nozzles;
            machine_->RefreshParameters();
        }
        m.UpdateMistNozzles(AtX(s.x, s.y));
        EXPECT_EQ(m.MistOutput(), s.output) << nozzles << ": " << s.x << ", " << s.y;
        // Checks all four outputs, so a change of nozzle must also switch the previous one off.
        for (int out = 20; out <= 23; ++out)
            EXPECT_EQ(machine_->GetOutput(out), out == s.output) << out;
    }
    view_.SetModalFlag(kModalCoolantMist, false);
    // A clear direction is given, but with the mist flag off no nozzle may stay on.
    m.UpdateMistNozzles(AtX(1));
    EXPECT_EQ(m.MistOutput(), 0);
    EXPECT_FALSE(machine_->GetOutput(20));
}

// ---- the dwell ----------------------------------------------------------------------------------

TEST_F(StreamingTest, ADwellPollsEvery50msOrEvery5msUntilItsConditionHolds)
{
    StreamMachine& m = Start({{0x101}}, [](IoMapping& mapping) {
        ASSERT_TRUE(mapping.AddInputSignal(9, 10, false, "probe")); // bit 0
    });
    m.InternalDelay(0.5);
    // 0.5 s in steps of 50 ms makes ten sleeps with one poll each.
    EXPECT_EQ(m.polls.load(), 10);
    EXPECT_EQ(clock_.TakeSleeps(), std::vector<int>(10, RealMachine::kDwellStepMs));

    Condition until;
    until.AddPinTerm(kInputTerm, 9, true);
    m.polls = 0;
    const std::int64_t start = clock_.now.load();
    // The input comes on after 100 ms of virtual time, so the condition and not the 10 s limit
    // ends the dwell.
    m.beforePoll = [&] {
        if (clock_.now.load() >= start + 100)
            Module(0).SetInputs(1);
    };
    m.InternalDelay(10, &until);
    m.beforePoll = nullptr;
    const std::int64_t took = clock_.now.load() - start;
    EXPECT_GE(took, 100);
    EXPECT_LT(took, 1000) << "ended when the input came";
    const std::vector<int> sleeps = clock_.TakeSleeps();
    EXPECT_EQ(sleeps, std::vector<int>(sleeps.size(), RealMachine::kDwellUntilStepMs));
    // One poll for each short sleep, however many the dwell took.
    EXPECT_EQ(m.polls.load(), static_cast<int>(sleeps.size()));
}

TEST_F(StreamingTest, TheModuleLostMidDwellIsReportedOnce)
{
    StreamMachine& m = Start();
    const std::int64_t start = clock_.now.load();
    m.beforePoll = [&] {
        if (clock_.now.load() >= start + 200)
            bench_->driver->CloseModule(0x101);
    };
    // Called in the test's own thread: the lost link ends the dwell by a normal return, with a
    // message instead of an Error_t for the caller.
    m.InternalDelay(5);
    m.beforePoll = nullptr;
    EXPECT_LT(clock_.now.load() - start, 5000) << "the dwell ended with the link";
    EXPECT_EQ(CountMessages(ErrorText(Error_t(kErrNetwork))), 1);
    EXPECT_EQ(machine_->GetState(), 2);
}

} // namespace
} // namespace talvex::test

// Programs on the real machine end to end against an emulated CncBrik in profile mode, and the
// wait for standstill with its buffer clearing: a stop, a limit, an e-stop, a module that holds
// without saying so; and runs that lose the module.
#include "PlannerBench.h"

#include "core/Directories.h"
#include "machine/MachineCommand.h"
#include "motion/SafetyPlc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <vector>

namespace talvex::test {
namespace {

using namespace safety_signal;

constexpr int kLimitXPlus = 20; // the first limit input of drive 0

class ProgramRunTest : public PlannerBench {
protected:
    bool AwaitIdle()
    {
        return AwaitReal([&] { return (plan_->GetFlags() & (kRunExecuting | kRunHold)) == 0; });
    }
    int ClearCount() { return static_cast<int>(RecordsOf(10).size()); }
    // How many positions the program hands to the module when nothing disturbs it.
    std::size_t PositionsOfTheWholeRun(const char* program)
    {
        Restart();
        Start(true);
        RunToEnd(program);
        return plan_->SentCount();
    }
    AxisVector Actual()
    {
        AxisVector p;
        plan_->GetActPos(p);
        return p;
    }
    // The operator stops the run when the machine hands over its position `positions`: the
    // worker goes on only once the stop waits in its mailbox. Returns the machine's time then.
    void StopAt(std::size_t positions)
    {
        PlanMachine& m = *plan_;
        m.onSend = [this, &m, positions] {
            if (m.SentCount() != positions)
                return;
            stopTime_ = clock_.now.load();
            stopper_ = std::thread([this] { plan_->Stop(false); });
            while (!m.IsCommandPending())
                std::this_thread::yield();
        };
    }
    bool AwaitStopped()
    {
        const bool idle = AwaitIdle();
        if (stopper_.joinable())
            stopper_.join();
        plan_->onSend = nullptr;
        return idle;
    }

    // The module stops answering; from then on the driver's time runs by itself, as the machine
    // may wait inside the driver until the link is given up.
    void Silence()
    {
        Module(0).SetSilent(true);
        ticking_ = true;
    }
    void SetUp() override
    {
        PlannerBench::SetUp();
        ticker_ = std::thread([this] {
            while (!stopTicker_) {
                if (ticking_)
                    driverClock_.Advance(5000);
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        });
    }
    void TearDown() override
    {
        stopTicker_ = true;
        ticker_.join();
        PlannerBench::TearDown();
    }

    std::thread stopper_;
    std::int64_t stopTime_ = 0;
    std::atomic<bool> ticking_{false};
    std::atomic<bool> stopTicker_{false};
    std::thread ticker_;
};

// ---- the wait for standstill -----------------------------------------------------------------------

TEST_F(ProgramRunTest, NothingSentAndNothingTracedWaitsOnePoll)
{
    PlanMachine& m = Start();
    // The outputs of the connection have run.
    RunStream();
    m.DoPollIo(true);
    m.polls = 0;
    m.InternalWaitStop(false);
    EXPECT_EQ(m.polls.load(), 1);
    EXPECT_EQ(CountLog("InternalWaitStop shortcut !moving"), 1);
    EXPECT_EQ(ClearCount(), 1) << "the stop of the connection only";
}

TEST_F(ProgramRunTest, ForceClearsAnIdleModuleOnceAndM47Forces)
{
    PlanMachine& m = Start();
    const int before = ClearCount();
    m.InternalWaitStop(true);
    Settle();
    EXPECT_EQ(ClearCount(), before + 1);
    EXPECT_TRUE(m.Trace()->IsEmpty());

    // After a normal run to standstill, M47 still clears.
    m.AddLine(PlanAt(1), 10, false, nullptr, false);
    m.WaitForMachine();
    Settle();
    const int after = ClearCount();
    m.AddCmd(MachineCommand('M', 47));
    Settle();
    EXPECT_EQ(ClearCount(), after + 1);
}

TEST_F(ProgramRunTest, AnEstopWithTheAlarmLatchClearsTheHomedStateAndOutput27)
{
    GetMachineSettings().HomeAfterStop = 1;
    PlanMachine& m = Start(false, [](IoMapping& mapping) {
        ASSERT_TRUE(mapping.AddInputSignal(kInEstop, 10, false, "emergency stop")); // bit 0
        ASSERT_TRUE(mapping.AddOutputSignal(kOutHomed, 14, "homed"));
    });
    // The e-stop is in the module's own stop masks: it stops there at once.
    m.MachineStopCondition().AddSignal(kInEstop, true, false);
    m.ApplyMachineStopCondition();
    RealState().SetModalFlag(9, true);
    m.SetOutput(kOutHomed, true, true);
    // The module lags far behind (yet goes on faster than a stall).
    bench_->emulator->SetTimeScale(1e-2);
    m.AddLine(PlanAt(10), 10, false, nullptr, false);
    m.onSend = [&] {
        if (m.SentCount() == 100)
            Module(0).SetInputs(1);
    };
    const Error_t error = [&] {
        try {
            m.AddLine(PlanAt(10, 10), 10, false, nullptr, false);
            m.WaitForMachine();
        } catch (const Error_t& e) {
            return e;
        }
        return Error_t();
    }();
    m.onSend = nullptr;
    EXPECT_EQ(error.code, kErrEmergencyStop);
    m.InternalWaitStop(false);
    EXPECT_FALSE(RealState().TestModalBit(9));
    EXPECT_FALSE(m.GetOutput(kOutHomed));
    EXPECT_EQ(m.AccelerationSent(), -1) << "sent again with the next motion";
    EXPECT_TRUE(m.Trace()->IsEmpty());
    RealState().ClearModalFlag(9);
}

TEST_F(ProgramRunTest, AModuleThatHoldsWithoutItsFlagIsClearedAfterTheBound)
{
    PlanMachine& m = Start(true);
    Module(0).SetHoldingFlag(false);
    StopAt(300);
    RunText("%\nG1 X200 F600\n");
    ASSERT_TRUE(AwaitStopped());
    EXPECT_GE(CountLog("CatchBreak, actFeedOvr=-1"), 1);
    EXPECT_EQ(CountLog("holds without flag"), 1);
    EXPECT_GE(clock_.now.load() - stopTime_, RealMachine::kHoldWithoutFlagMs);
    EXPECT_EQ(Module(0).Gauge(), 0);
    EXPECT_EQ(parser_.GetErrorCode(), kErrUserBreak);
    (void)m;
}

// ---- programs ---------------------------------------------------------------------------------------

TEST_F(ProgramRunTest, GoldenProgramsRunToTheirEndWithTheDisplayedLineFollowing)
{
    const struct {
        const char* file;
        AxisVector end; // machine coordinates (G54 is X100 Y50 Z-20)
    } cases[] = {
        {"moves_basic.nc", PlanAt(120, 65, -21)},
        {"arcs_ijk.nc", PlanAt(115, 55, -20)},
        {"arcs_planes_helix.nc", PlanAt(110, 60, -22)},
        {"radius_square_ccw_g41.nc", PlanAt(100, 40, -20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        Restart();
        PlanMachine& m = Start(true);
        std::vector<int> lines;
        m.beforePoll = [&] { lines.push_back(m.GetCursor()); };
        const std::filesystem::path golden = std::filesystem::path(TALVEX_GOLDEN_DIR) / c.file;
        std::ifstream in(golden);
        std::stringstream text;
        text << in.rdbuf();
        RunText(text.str());
        ASSERT_TRUE(AwaitIdle());
        m.beforePoll = nullptr;
        EXPECT_TRUE(parser_.IsOk()) << parser_.GetErrorMessage();
        EXPECT_EQ(Module(0).Gauge(), 0);
        EXPECT_EQ(Module(0).Motion().overruns, 0u);
        const AxisVector p = Actual();
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(p[i], c.end[i], 0.0015) << i;
        // The line shown moves forward with the machine through the program's moves.
        EXPECT_TRUE(std::is_sorted(lines.begin(), lines.end()));
        EXPECT_GE(std::set<int>(lines.begin(), lines.end()).size(), 3u);
    }
}

TEST_F(ProgramRunTest, AUserStopMidPathClearsEverythingAndRunsTheStopMacro)
{
    dir_.Write(std::filesystem::path("config") / "macros" / "PrgStop.txt", "%\nM8\nM99\n");
    PlanMachine& m = Start(true);
    m.Lookahead().ClearModalFlag(kModalCoolantFlood);
    RealState().ClearModalFlag(kModalCoolantMist);
    StopAt(300);
    RunText("%\nG1 X200 F600\nM7\nG1 Y100\n");
    ASSERT_TRUE(AwaitStopped());
    EXPECT_EQ(parser_.GetErrorCode(), kErrUserBreak);
    EXPECT_NE(plan_->GetFlags() & kRunBreakRequested, 0);
    EXPECT_GE(CountLog("CatchBreak, actFeedOvr=-1"), 1);
    EXPECT_EQ(CountLog("holds without flag"), 0) << "the module told it holds";
    Settle();
    EXPECT_EQ(Module(0).Gauge(), 0);
    EXPECT_TRUE(m.Trace()->IsEmpty());
    EXPECT_TRUE(m.ChangeQueue().IsEmpty());
    EXPECT_FALSE(RealState().TestModalBit(kModalCoolantMist)) << "the M7 behind the stop never came";
    // Where the machine stands is where the next move starts.
    const AxisVector p = Actual();
    EXPECT_GT(p[0], 1);
    EXPECT_LT(p[0], 300 * 0.075) << "short of the last position sent";
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(m.NominalPosition()[i], p[i], 1e-9);
    EXPECT_TRUE(m.Lookahead().TestModalBit(kModalCoolantFlood)) << "the stop macro ran";

    EXPECT_EQ(Module(0).FeedOverride(), 682) << "the override is back";
}

TEST_F(ProgramRunTest, ALimitMidPathStopsTheRunAndClearsTheModule)
{
    PlanMachine& m = Start(true, [](IoMapping& mapping) {
        ASSERT_TRUE(mapping.AddInputSignal(kLimitXPlus, 10, false, "limit X+")); // bit 0
    });
    m.onSend = [&] {
        if (m.SentCount() == 300)
            Module(0).SetInputs(1);
    };
    RunText("%\nG1 X200 F600\n");
    ASSERT_TRUE(AwaitIdle());
    m.onSend = nullptr;
    EXPECT_FALSE(parser_.IsOk());
    const int code = parser_.GetErrorCode();
    EXPECT_TRUE(code == kErrLimitSwitch || code == kErrEmergencyStop) << code;
    Settle();
    EXPECT_EQ(Module(0).Gauge(), 0);
    EXPECT_TRUE(m.Trace()->IsEmpty());
    const AxisVector p = Actual();
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(m.NominalPosition()[i], p[i], 1e-9);
}

// The whole move is sent before the module stops on the limit: the wait for standstill at the end
// of the run finds the stop, and the run ends with it instead of running on as done.
TEST_F(ProgramRunTest, ALimitAfterTheLastPositionWasSentStopsTheRunAsWell)
{
    const auto limit = [](IoMapping& mapping) {
        ASSERT_TRUE(mapping.AddInputSignal(kLimitXPlus, 10, false, "limit X+")); // bit 0
    };
    const char* program = "%\nG1 X10 F600\nG1 Y1\nM30\n";
    Start(true, limit);
    RunToEnd("%\nG1 X10 F600\n");
    const std::size_t last = plan_->SentCount();
    ASSERT_GT(last, 0u);

    Restart();
    PlanMachine& m = Start(true, limit);
    // Once the last position of the X move has been handed over and the worker waits.
    m.beforePoll = [&] {
        if (m.SentCount() >= last && Module(0).Inputs() == 0)
            Module(0).SetInputs(1);
    };
    RunText(program);
    ASSERT_TRUE(AwaitIdle());
    m.beforePoll = nullptr;
    EXPECT_FALSE(parser_.IsOk());
    const int code = parser_.GetErrorCode();
    EXPECT_TRUE(code == kErrLimitSwitch || code == kErrEmergencyStop) << parser_.GetErrorMessage();
    Settle();
    EXPECT_EQ(Module(0).Gauge(), 0);
    const AxisVector p = Actual();
    EXPECT_LT(p[0], 10);
    EXPECT_NEAR(p[1], 0, 1e-9) << "the run went on after the stop";
}

// The window asks for the state and the spindle speed at every tick while the worker runs: it
// sees only speeds the program set, whole (never a new S with the old direction), and 0 after M5.
// The run waits for the window's thread: before it starts, and whenever the speed the worker
// shows has changed, until that thread has read it, so that a loaded machine that schedules the
// thread late cannot hide a speed from it.
TEST_F(ProgramRunTest, TheWindowReadsTheSpindleSpeedWhileTheWorkerRuns)
{
    RealState().ClearModalFlag(kModalSpindleCw);
    RealState().ClearModalFlag(kModalSpindleCcw);
    PlanMachine& m = Start(true);
    // As the main window has it: the machine and the run on the actual state.
    m.SetMachineState(&RealState());
    const char* program = "%\nM3 S1000\nG1 X20 F600\nM4 S2000\nG1 X0\nM5\nG1 X5\nM30\n";
    parser_.NewMainFile(dir_.Write("prog.nc", program).string());
    parser_.SetRunRange(0, 0);
    parser_.Attach(&m, &RealState());
    parser_.Rewind();
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::set<double> seen;
    std::vector<double> strange;
    std::thread window([&] {
        while (!done) {
            m.GetState();
            const double s = m.GetSpindleSpeed();
            if (s == 0 || s == 1000 || s == -2000)
                seen.insert(s);
            else
                strange.push_back(s);
            ++reads;
        }
    });
    // A read that began before the wait may hold the speed before it: the next one is whole.
    const auto readOnceMore = [&] {
        const int from = reads.load();
        while (reads.load() < from + 2 && !done)
            std::this_thread::yield();
    };
    double shown = m.GetSpindleSpeed();
    readOnceMore();
    const auto holdWhileUnread = [&] {
        const double now = m.GetSpindleSpeed();
        if (now != shown) {
            readOnceMore();
            shown = now;
        }
    };
    m.beforePoll = holdWhileUnread;
    m.onSend = holdWhileUnread;
    m.RunProgram();
    const bool idle = AwaitIdle();
    m.beforePoll = nullptr;
    m.onSend = nullptr;
    done = true;
    window.join();
    ASSERT_TRUE(idle);
    EXPECT_TRUE(parser_.IsOk()) << parser_.GetErrorMessage();
    EXPECT_TRUE(strange.empty()) << strange.front();
    EXPECT_EQ(seen, (std::set<double>{0, 1000, -2000}));
    EXPECT_EQ(m.GetSpindleSpeed(), 0);
}

// ---- what the module holds -------------------------------------------------------------------------

// Exact-stop zig-zags of short segments: every stop sends velocity records besides the segment's
// one or two positions, and the module's buffer holds them all alike. Nothing is dropped and
// every position runs.
TEST_F(ProgramRunTest, ExactStopZigZagsOfShortSegmentsNeverOverrunTheModule)
{
    const struct {
        const char* name;
        double step;
        int feed;
    } cases[] = {{"0.05 mm at F600", 0.05, 600}, {"0.2 mm at F3000", 0.2, 3000}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string program = "%\nG54 G61 G1 X0 Y0 F" + std::to_string(c.feed) + "\n";
        for (int i = 1; i <= 2000; ++i) {
            const std::string across = "X" + std::to_string(c.step * (i + 1) / 2) + " Y0\n";
            program += i % 2 != 0 ? across : "Y" + std::to_string(c.step) + "\n";
        }
        Restart();
        Start(true);
        RunStream();
        const std::size_t received = RecordsOf(2).size();
        const std::uint64_t executed = Module(0).Motion().positionsExecuted;
        RunToEnd(program);
        Settle();
        const std::size_t positions = RecordsOf(2).size() - received;
        EXPECT_GT(RecordsOf(4).size(), positions / 2) << "the stops' velocity records";
        EXPECT_EQ(Module(0).Motion().overruns, 0u);
        EXPECT_EQ(Module(0).Motion().positionsExecuted - executed, positions);
        EXPECT_EQ(Module(0).Gauge(), 0);
    }
}

// Stream records pushed behind the machine's back overrun the module, while the machine streams
// or once it waits for the end: the run ends with the network error rather than running a path
// with holes, and the module is aborted.
TEST_F(ProgramRunTest, AnOverrunOfTheModuleIsTheRunsError)
{
    const char* const program = "%\nG1 X60 F600\nM30\n";
    const std::size_t last = PositionsOfTheWholeRun(program);
    const struct {
        const char* name;
        std::size_t at;
    } cases[] = {{"streaming", 100}, {"waiting for the end", last}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        PlanMachine& m = Start(true);
        bool pushed = false;
        m.beforePoll = [&] {
            if (m.SentCount() < c.at || pushed)
                return;
            pushed = true;
            std::uint16_t ref = 0;
            for (int i = 0; i < emu::EmulatedModule::kBufferSize; ++i)
                bench_->driver->SetOutputs(0x101, 0, &ref, true);
        };
        RunText(program);
        ASSERT_TRUE(AwaitIdle());
        m.beforePoll = nullptr;
        EXPECT_TRUE(pushed);
        EXPECT_GT(Module(0).Motion().overruns, 0u);
        EXPECT_EQ(parser_.GetErrorCode(), kErrNetwork);
        EXPECT_EQ(CountLog("module buffer overrun"), 1);
        Settle();
        EXPECT_EQ(Module(0).Status() & emu::kStatusOverrun, 0) << "the abort cleared it";
        EXPECT_EQ(Module(0).Gauge(), 0);
    }
}

// A module that stops taking positions with its buffer full, or after the last one was sent, or
// that lost the rest (idle, empty, the trace ring still expecting it): the run ends with the
// network error at its line within the stall bound of the machine's time, the link still up.
TEST_F(ProgramRunTest, AStalledModuleEndsTheRunWithinTheBound)
{
    const char* const program = "%\nG1 X60 F600\nM30\n";
    // Virtual time alone: where the module stands when it stalls does not depend on the load.
    clock_.settle = [this] { Settle(); };
    const std::size_t last = PositionsOfTheWholeRun(program);
    ASSERT_GT(last, 300u);
    const struct {
        const char* name;
        std::size_t at;
        bool lose;
    } cases[] = {
        {"the buffer full", 300, false},
        {"after the last position", last, false},
        {"the rest lost", last, true},
    };
    const std::string network = ErrorText(Error_t(kErrNetwork));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        PlanMachine& m = Start(true);
        std::atomic<std::int64_t> stalledAt{-1};
        m.beforePoll = [&] {
            if (m.SentCount() < c.at || stalledAt >= 0)
                return;
            stalledAt = clock_.now.load();
            if (c.lose)
                bench_->driver->StopMotion(0x101);
            else
                bench_->emulator->SetTimeScale(1e-9);
        };
        // As the main window runs it: on the actual state, whose line follows the machine.
        parser_.NewMainFile(dir_.Write("prog.nc", program).string());
        parser_.SetRunRange(0, 0);
        parser_.Attach(&m, &RealState());
        parser_.Rewind();
        m.RunProgram();
        ASSERT_TRUE(AwaitIdle());
        m.beforePoll = nullptr;
        ASSERT_GE(stalledAt.load(), 0);
        EXPECT_LE(clock_.now.load() - stalledAt, RealMachine::kModuleStallMs + 1000);
        EXPECT_EQ(parser_.GetErrorCode(), kErrNetwork);
        EXPECT_NE(parser_.GetErrorMessage().find(network + " line 2"), std::string::npos)
            << parser_.GetErrorMessage();
        EXPECT_EQ(CountLog("module stalled"), 1);
        EXPECT_EQ(Module(0).Gauge(), 0) << "cleared";
        EXPECT_NE(m.GetState(), 2) << "the link stays";
    }
}

// ---- a lost link -----------------------------------------------------------------------------------

// The module stops answering as the run ends: halfway through its last move, at its last
// position, in the dwell before M30, or as M0 waits for the machine to stand. The run ends with
// the network error at its line, not as done without one nor held; the run's error is the one
// report of the outage (the back end prints no line of its own while a run goes, nor when its
// stop sequence finds the link closed).
TEST_F(ProgramRunTest, ALinkLostAtTheEndOfARunIsItsError)
{
    const struct {
        const char* name;
        const char* program;
        int line;
        double at; // silent at this share of the run's positions; below 0 in the dwell
    } cases[] = {
        {"halfway through the last move", "%\nG1 X10 F600\nM30\n", 2, 0.5},
        {"the last position", "%\nG1 X10 F600\nM30\n", 2, 1},
        {"the closing dwell", "%\nG1 X1 F600\nG4 P20\nM30\n", 3, -1},
        {"the wait of a program stop", "%\nG1 X10 F600\nM0\nM30\n", 3, 1},
    };
    const std::string network = ErrorText(Error_t(kErrNetwork));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool inDwell = c.at < 0;
        std::size_t last = 0;
        if (!inDwell) {
            Restart();
            Start(true);
            RunToEnd(c.program);
            last = static_cast<std::size_t>(static_cast<double>(plan_->SentCount()) * c.at);
            ASSERT_GT(last, 0u);
        }
        Restart();
        ticking_ = false;
        PlanMachine& m = Start(true);
        const int reports = CountMessages(network);
        const int stopSequences = CountMessages("PrgStop");
        if (inDwell) {
            m.beforePoll = [&] {
                if (m.GetCursor() == 3 && !ticking_)
                    Silence();
            };
        } else {
            m.onSend = [&] {
                if (m.SentCount() == last)
                    Silence();
            };
        }
        // As the main window runs it: on the actual state, whose line follows the machine.
        parser_.NewMainFile(dir_.Write("prog.nc", c.program).string());
        parser_.SetRunRange(0, 0);
        parser_.Attach(&m, &RealState());
        parser_.Rewind();
        m.RunProgram();
        ASSERT_TRUE(AwaitIdle());
        m.beforePoll = nullptr;
        m.onSend = nullptr;
        EXPECT_TRUE(ticking_.load()) << "silenced";
        EXPECT_FALSE(parser_.IsOk());
        EXPECT_EQ(parser_.GetErrorCode(), kErrNetwork);
        EXPECT_NE(parser_.GetErrorMessage().find(network + " line " + std::to_string(c.line)), std::string::npos)
            << parser_.GetErrorMessage();
        EXPECT_NE(m.GetFlags() & kRunError, 0);
        EXPECT_EQ(CountMessages(network), reports);
        EXPECT_EQ(CountMessages("PrgStop"), stopSequences + 1) << "the stop sequence was cut short";
    }
}

// A module that stops answering mid-program: the run stops with the network error, nothing is
// handed on after the failed call, what was queued is given up, and after a new connection
// nothing of the old run goes out until a new run starts.
TEST_F(ProgramRunTest, AModuleThatStopsAnsweringMidProgramEndsTheRunForGood)
{
    PlanMachine& m = Start(true);
    RealState().ClearModalFlag(kModalCoolantFlood);
    const DriverStatistics& stats = bench_->driver->Core().Stats();
    // The positions the driver was handed when the machine first went on after the loss.
    std::atomic<std::int64_t> handedAtLoss{-1};
    m.onSend = [&] {
        if (m.LinkFailed() && handedAtLoss < 0)
            handedAtLoss = StatRead(stats.nextPosition);
        if (m.SentCount() == 300)
            Silence();
    };
    RunText("%\nG1 X200 F600\nM8\nG1 Y100\nM30\n");
    ASSERT_TRUE(AwaitIdle());
    m.onSend = nullptr;
    EXPECT_EQ(parser_.GetErrorCode(), kErrNetwork);
    EXPECT_NE(m.GetFlags() & kRunError, 0);
    if (handedAtLoss >= 0) {
        EXPECT_EQ(StatRead(stats.nextPosition), handedAtLoss.load()) << "nothing handed on after the loss";
    }
    EXPECT_FALSE(m.HasPendingSegment());
    EXPECT_TRUE(m.ChangeQueue().IsEmpty());
    EXPECT_EQ(m.GetState(), 2);

    ticking_ = false;
    Module(0).SetSilent(false);
    const std::size_t before = RecordsOf(2).size();
    ASSERT_TRUE(m.InitInOut());
    for (int i = 0; i < 5; ++i) {
        RunStream();
        m.PollIdle();
    }
    EXPECT_EQ(RecordsOf(2).size(), before + 1) << "the connection's own position only";
    EXPECT_EQ(Module(0).Gauge(), 0);
    EXPECT_FALSE(m.IsRunning());
    EXPECT_FALSE(RealState().TestModalBit(kModalCoolantFlood)) << "the M8 behind the loss never came";

    RunToEnd("%\nG1 X1 F600\n");
    EXPECT_GT(RecordsOf(2).size(), before + 1);
}

} // namespace
} // namespace talvex::test

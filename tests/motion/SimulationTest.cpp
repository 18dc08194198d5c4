#include "motion/Simulation.h"

#include "interp/InterpreterFixture.h"
#include "io/IoMapping.h"
#include "machine/AxisConfig.h"
#include "machine/SurfaceMapping.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

namespace talvex {
namespace {

using test::Axes;
using test::ExpectNear;

// Virtual time: every sleep of the simulated machine only adds to the count (and gives the
// processor away for a moment, so a waiting test thread gets its turn).
class StepClock : public SimulationClock {
public:
    void Sleep(int milliseconds) override
    {
        const long long now = elapsed += milliseconds;
        if (onSleep)
            onSleep(now);
        std::this_thread::sleep_for(std::chrono::microseconds(20));
    }

    std::atomic<long long> elapsed{0};
    // In the worker, after the time has moved.
    std::function<void(long long)> onSleep;
};

class SimulationTest : public test::InterpreterFixture {
protected:
    void SetUp() override
    {
        InterpreterFixture::SetUp();
        Fresh();
    }
    void TearDown() override
    {
        SetActiveBackEnd(nullptr);
        sim_.reset();
        GetIoMapping().ClearSignals();
        InterpreterFixture::TearDown();
    }

    // A new machine at zero with a new clock.
    void Fresh()
    {
        SetActiveBackEnd(nullptr);
        sim_.reset();
        clock_ = std::make_unique<StepClock>();
        sim_ = std::make_unique<Simulation>(parser_, clock_.get());
        sim_->SetMachineState(&view_);
        view_.SetPosition(Axes({}));
    }
    long long Steps() const { return clock_->elapsed / Simulation::kStepMs; }
    double X() const
    {
        AxisVector p;
        sim_->GetActPos(p);
        return p[0];
    }
    AxisVector Position() const
    {
        AxisVector p;
        sim_->GetActPos(p);
        return p;
    }

    // The worker runs; the interpreter sees this machine as the active one.
    void Start()
    {
        ASSERT_TRUE(sim_->Init());
        SetActiveBackEnd(sim_.get());
    }
    void StartProgram(const std::string& program)
    {
        parser_.NewMainFile(dir_.Write("prog.nc", program).string());
        parser_.SetRunRange(0, 0);
        parser_.Attach(sim_.get(), &view_);
        parser_.Rewind();
        sim_->RunProgram();
    }
    std::uint32_t Flags() const { return static_cast<std::uint32_t>(sim_->GetFlags()); }
    // Waits for the worker, in real time with a generous bound that only catches a hang.
    bool WaitFor(const std::function<bool()>& done) const
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return true;
    }
    bool WaitForHold() const
    {
        return WaitFor([this] { return (Flags() & kRunHold) != 0 && (Flags() & kRunExecuting) == 0; });
    }
    bool WaitUntilIdle() const
    {
        return WaitFor([this] { return (Flags() & (kRunExecuting | kRunHold)) == 0; });
    }
    static MachineCommand Command(char code, int number, double value = 0)
    {
        MachineCommand command(code, number);
        command.value = value;
        return command;
    }

    std::unique_ptr<StepClock> clock_;
    std::unique_ptr<Simulation> sim_;
};

// ---- timing ---------------------------------------------------------------------------------

TEST_F(SimulationTest, ALineTakesItsTimeAtTheFeedTimesTheOverride)
{
    struct Case {
        const char* name;
        double override;
        long long changeAtMs; // -1: no change
        double changeTo;
        long long steps;
    };
    const Case cases[] = {
        {"F600 at 100 %", 100, -1, 0, 100},
        {"F600 at 50 %", 50, -1, 0, 200},
        {"100 % down to 50 % half way", 100, 500, 50, 150},
        {"0 % holds until it is raised", 0, 1000, 100, 200},
        {"below 0 % holds like 0 %", -50, 1000, 100, 200},
        {"NaN keeps the override in force", 50, 400, std::nan(""), 200},
        {"infinity keeps the override in force", 50, 400, HUGE_VAL, 200},
        {"above 150 % runs at 150 %", 1000, -1, 0, 67},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        sim_->SetFeedOverride(c.override);
        double xAtChange = -1;
        clock_->onSleep = [&](long long now) {
            if (now == c.changeAtMs) {
                xAtChange = X();
                sim_->SetFeedOverride(c.changeTo);
            }
        };
        // 10 units at F600 (10 per second).
        sim_->AddLine(Axes({10}), 10.0, false, nullptr, false);
        EXPECT_EQ(Steps(), c.steps);
        EXPECT_DOUBLE_EQ(X(), 10.0);
        EXPECT_EQ(sim_->GetFeed(), 600.0);
        if (c.changeAtMs == 500) {
            EXPECT_NEAR(xAtChange, 5.0, 0.1 + 1e-9); // the display follows the move
        }
        if (c.override <= 0) {
            EXPECT_EQ(xAtChange, 0.0);
        }
    }
}

TEST_F(SimulationTest, TimeBeyondAStepCarriesIntoTheNextMoveOrDwell)
{
    // 10.06 units at 10 per second end 4 ms after the 101st step began.
    sim_->AddLine(Axes({10.06}), 10.0, false, nullptr, false);
    EXPECT_EQ(Steps(), 101);
    EXPECT_NEAR(sim_->GetTimeCarry(), 0.004, 1e-9);
    // A 4 ms dwell fits into what was carried: no step, 8 ms carried on.
    sim_->AddCmd(Command('G', 4, 0.004));
    EXPECT_EQ(Steps(), 101);
    EXPECT_NEAR(sim_->GetTimeCarry(), 0.008, 1e-9);
    // A dwell of its own length takes its time.
    sim_->AddCmd(Command('G', 4, 0.5));
    EXPECT_EQ(Steps(), 151);
    EXPECT_NEAR(sim_->GetTimeCarry(), 0.008, 1e-9);
}

TEST_F(SimulationTest, ARapidRunsAtTheSlowestAxisSpeedScaledByTheOverride)
{
    GetAxisParameters().Axes[1].MaxVelocity = 50; // Y: 100 units take 2 s
    for (const double override : {100.0, 50.0}) {
        SCOPED_TRACE(override);
        Fresh();
        sim_->SetFeedOverride(override);
        sim_->AddLine(Axes({100, 100}), -1, true, nullptr, false);
        EXPECT_EQ(Steps(), static_cast<long long>(200 * 100 / override));
        ExpectNear(Position(), Axes({100, 100}), 1e-12, "end");
        EXPECT_NEAR(sim_->GetFeed(), 60 * std::sqrt(2.0) * 100 / 2, 1e-9);
    }
    // Above 100 % a rapid stays at the axis speed.
    Fresh();
    sim_->SetFeedOverride(150);
    sim_->AddLine(Axes({100, 100}), -1, true, nullptr, false);
    EXPECT_EQ(Steps(), 200);
}

TEST_F(SimulationTest, AnArcFollowsItsCircleInTimeAndEndsOnItsTarget)
{
    // A half circle of radius 10 about (10, 0): 31.4 units at 10 per second.
    double maxRadiusError = 0;
    clock_->onSleep = [&](long long) {
        const AxisVector p = Position();
        maxRadiusError = std::max(maxRadiusError, std::fabs(std::hypot(p[0] - 10, p[1]) - 10));
    };
    sim_->SetArcStart({0, 0, 0}, true);
    sim_->AddArc(Axes({20}), {10, 0, 0}, 10.0, 2, true);
    EXPECT_EQ(Steps(), 315);
    EXPECT_LT(maxRadiusError, 1e-9);
    ExpectNear(Position(), Axes({20}), 1e-12, "end");
    ExpectNear(view_.GetPosition(), Axes({20}), 1e-12, "view");
}

// ---- queries and commands --------------------------------------------------------------------

TEST_F(SimulationTest, InputsReadIdleOutputsAreStoredAndTheStateIsNoMachine)
{
    IoMapping& mapping = GetIoMapping();
    mapping.ClearSignals();
    mapping.BuildDefaultSignals();
    EXPECT_EQ(sim_->GetState(), -1);
    EXPECT_FALSE(sim_->GetInput(1)) << "the emergency stop is inverted but never pressed";
    EXPECT_TRUE(sim_->GetInput(10)) << "an inverted input reads true";
    EXPECT_FALSE(sim_->GetInput(20));
    EXPECT_FALSE(sim_->GetInput(1500)) << "no such input";
    EXPECT_FALSE(sim_->GetOutput(8));
    sim_->SetOutputNow(8, true);
    EXPECT_TRUE(sim_->GetOutput(8));
    sim_->SetOutputBuffered(8, false); // no machine stream to queue in
    EXPECT_TRUE(sim_->GetOutput(8));
    sim_->SetOutputNow(1500, true);
    EXPECT_FALSE(sim_->GetOutput(1500));
}

// The window adds and removes a user signal while the worker reads and sets it.
TEST_F(SimulationTest, SignalsAreReadAndSetWhileTheWindowRemapsThem)
{
    IoMapping& mapping = GetIoMapping();
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        for (bool on = false; !stop; on = !on) {
            sim_->GetInput(150);
            sim_->SetOutputNow(150, on);
            sim_->GetOutput(150);
        }
    });
    for (int i = 0; i < 2000; ++i) {
        mapping.AssignInputPin(150, IoPin(IoPin::kLogicNet, 3, 0, 0, 0), true, "clamp");
        mapping.AssignOutputPin(150, IoPin(IoPin::kLogicNet, 4, 0, 0, 0), "lamp");
        mapping.UnassignInput(150);
        mapping.UnassignAllOutputPins(150);
    }
    stop = true;
    worker.join();
    EXPECT_EQ(mapping.GetInputSignal(150), nullptr);
    EXPECT_EQ(mapping.GetOutputSignal(150), nullptr);
}

TEST_F(SimulationTest, SpindleCommandsAndTheMaximumSpeed)
{
    sim_->SetMaxRpm(10000);
    struct Step {
        MachineCommand command;
        double speed;
    };
    const Step steps[] = {
        {Command('S', -1, 12000), 0},
        {Command('M', 3), 10000},
        {Command('M', 4), -10000},
        {Command('M', 5), 0},
    };
    for (const Step& s : steps) {
        sim_->AddCmd(s.command);
        EXPECT_EQ(sim_->GetSpindleSpeed(), s.speed) << s.command.code << s.command.number;
    }
    // The override is kept so that the spindle stays within the maximum.
    sim_->AddCmd(Command('S', -1, 8000));
    sim_->SetSpindleOverride(150);
    EXPECT_DOUBLE_EQ(sim_->GetSpindleOverride(), 125.0);
    // An S that the override would carry past the maximum puts the override back to 100 %.
    sim_->AddCmd(Command('S', -1, 9000));
    EXPECT_DOUBLE_EQ(sim_->GetSpindleOverride(), 100.0);
}

TEST_F(SimulationTest, HomingSetsTheSwitchPositionWithoutMoving)
{
    GetAxisParameters().Axes[0].HomeSwitchMode = 1;
    GetAxisParameters().Axes[1].HomeSwitchMode = 2;
    sim_->AddLine(Axes({1, 2}), 100.0, false, nullptr, false);
    const long long before = Steps();
    sim_->AddCmd(Command('G', 74, 1));
    EXPECT_EQ(Steps(), before);
    ExpectNear(Position(), Axes({-500, 2}), 1e-12, "X homed");
    sim_->AddCmd(Command('G', 74, -1));
    ExpectNear(Position(), Axes({-500, 500}), 1e-12, "all homed");
}

// ---- errors raised in the simulated moves ----------------------------------------------------

TEST_F(SimulationTest, MovesOutsideTheLimitsRaiseTheirErrorThroughTheInterpreter)
{
    const auto codeOf = [this](const std::function<void()>& move) {
        try {
            move();
        } catch (const Error_t& error) {
            EXPECT_FALSE(parser_.IsOk());
            EXPECT_EQ(parser_.GetErrorCode(), error.code);
            return error.code;
        }
        return 0;
    };
    // Knife arcs only in the XY plane.
    SetTangentialToolActive(true);
    EXPECT_EQ(codeOf([this] { sim_->AddArc(Axes({20}), {10, 0, 0}, 10.0, 1, true); }), kErrKnifeNotXy);
    SetTangentialToolActive(false);
    // An arc through X 510 (the limit is 500).
    Fresh();
    view_.SetPosition(Axes({500, -10}));
    EXPECT_EQ(codeOf([this] {
                  sim_->AddArc(Axes({500, 10}), {500, 0, 0}, 10.0, 2, false);
              }),
              kErrArcOutOfRange);
    // An arc through the keep-out box.
    GetMachineSettings().AtcHasKeepout = true;
    GetMachineSettings().AtcKeepoutMin = {8, 5, -50};
    GetMachineSettings().AtcKeepoutMax = {12, 20, 50};
    Fresh();
    EXPECT_EQ(codeOf([this] { sim_->AddArc(Axes({20}), {10, 0, 0}, 10.0, 2, true); }), kErrKeepoutCollision);
}

class MappedSimulationTest : public SimulationTest {
protected:
    void SetUp() override
    {
        SimulationTest::SetUp();
        SurfaceMapping& map = GetSurfaceMapping();
        ASSERT_TRUE(map.SetBoundaries(0, 0, 100, 100, 3, 3));
        for (int iy = 0; iy < 3; ++iy)
            for (int ix = 0; ix < 3; ++ix)
                map.SetValue(ix, iy, -(ix + iy) * 2.0);
        // Mapped G54 without an offset: program and machine differ by the surface alone.
        GetAxisParameters().Offsets[0] = Axes({});
        GetAxisParameters().Level(1).Recalculate();
        view_.SetCurrOffsetFromFile(1);
        view_.SetSurfaceMapping(true);
        view_.SetCurrOffsetFromFile(1);
        ASSERT_TRUE(view_.GetCurrTransformation().IsMappingActive());
    }
    void TearDown() override
    {
        view_.SetSurfaceMapping(false);
        SimulationTest::TearDown();
    }
};

TEST_F(MappedSimulationTest, AMappedLineEndsExactlyOnItsTargetInPiecesOfOneStep)
{
    double longestPiece = 0;
    AxisVector last = Position();
    clock_->onSleep = [&](long long) {
        const AxisVector p = Position();
        longestPiece = std::max(longestPiece, (p - last).Length());
        last = p;
    };
    const AxisVector target = Axes({33.333, 12.345, -1});
    sim_->AddLine(target, 10.0, false, nullptr, false);
    ExpectNear(Position(), view_.GetCurrTransformation().ToMachine(target), 1e-12, "end");
    // One step at 10 per second is 0.1 units; the pieces stay close to that.
    EXPECT_LT(longestPiece, 0.25);
    EXPECT_GT(Steps(), 300);
}

// Demo mode lays a mapped move's pieces as the machine does: where the map bends they shorten,
// so the shown path keeps to the mapped one within the trajectory tolerance. A step 2 high over
// one cell of 1, crossed at F6000.
TEST_F(MappedSimulationTest, AMappedLineOverAStepKeepsToTheMappedPath)
{
    GetMachineSettings().TrajectTol = 0.0125;
    SurfaceMapping& map = GetSurfaceMapping();
    map.Apply(false);
    ASSERT_TRUE(map.SetBoundaries(0, 0, 8, 20, 9, 3));
    for (int iy = 0; iy < 3; ++iy)
        for (int ix = 0; ix < 9; ++ix)
            map.SetValue(ix, iy, ix >= 4 ? 2.0 : 0.0);
    map.Apply(true);
    const Transformation& level = view_.GetCurrTransformation();
    sim_->AddLine(Axes({1, 10, 0}), 100.0, false, nullptr, false);
    std::vector<AxisVector> path;
    for (int k = 0; k <= 6000; ++k)
        path.push_back(level.ToMachine(Axes({1 + k * 0.001, 10, 0})));
    double worst = 0;
    clock_->onSleep = [&](long long) {
        const AxisVector p = Position();
        double nearest = 1e300;
        for (std::size_t k = 1; k < path.size(); ++k) {
            const AxisVector d = path[k] - path[k - 1];
            double t = 0;
            for (int i = 0; i < 3; ++i)
                t += (p[i] - path[k - 1][i]) * d[i];
            t = std::clamp(t / (d.Length() * d.Length()), 0.0, 1.0);
            nearest = std::min(nearest, (p - (path[k - 1] + d * t)).Length());
        }
        worst = std::max(worst, nearest);
    };
    sim_->AddLine(Axes({7, 10, 0}), 100.0, false, nullptr, false);
    EXPECT_LE(worst, GetMachineSettings().TrajectTol);
}

TEST_F(MappedSimulationTest, AMappedLineAtAFeedOfHundredthsRunsAtItsFeed)
{
    sim_->WaitForMachine(); // the line starts where the machine stands
    // F0.6 over 0.054: a step travels a fifth of the position tolerance.
    const AxisVector target = view_.GetPosition() + Axes({0.05, 0.02});
    const AxisVector end = view_.GetCurrTransformation().ToMachine(target);
    sim_->AddLine(target, 0.01, false, nullptr, false);
    ExpectNear(Position(), end, 1e-12, "end");
    EXPECT_NEAR(Steps(), end.Length() / 0.01 / Simulation::kStepSeconds, 2);
}

TEST_F(MappedSimulationTest, MappedPiecesOutsideTheLimitsRaiseTheirError)
{
    // Both ends lie within Z 2, the surface between them rises above it.
    GetAxisParameters().Axes[2].MaxPosition = 2;
    const Transformation& level = view_.GetCurrTransformation();
    ASSERT_LT(level.ToMachine(Axes({100, 0, 1}))[2], 2.0);
    ASSERT_GT(level.ToMachine(Axes({50, 0, 1}))[2], 2.5);
    view_.SetPosition(Axes({0, 0, 1}));
    try {
        sim_->AddLine(Axes({100, 0, 1}), 50.0, false, nullptr, false);
        ADD_FAILURE() << "no error";
    } catch (const Error_t& error) {
        EXPECT_EQ(error.code, kErrNumberOutOfRange);
    }
    EXPECT_LT(Position()[0], 50.0);
}

// ---- the worker: runs, holds, jogs -----------------------------------------------------------

TEST_F(SimulationTest, AProgramRunsWithItsLineFeedAndSpindleFollowing)
{
    Start();
    std::atomic<int> lineAtFeed{0};
    std::atomic<double> feedSeen{0};
    std::atomic<double> spindleSeen{0};
    clock_->onSleep = [&](long long) {
        if (X() > 5 && X() < 6 && lineAtFeed == 0) {
            lineAtFeed = sim_->GetCursor();
            feedSeen = sim_->GetFeed();
            spindleSeen = sim_->GetSpindleSpeed();
        }
    };
    StartProgram("%\nS2000 M3\nG1 X10 F600\nG2 X30 I10 J0\nG4 P0.5\nM5\nG0 X0\nM30\n");
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_TRUE(parser_.IsOk()) << parser_.GetErrorMessage();
    EXPECT_EQ(Flags() & (kRunDone | kRunError), kRunDone);
    EXPECT_EQ(lineAtFeed.load(), 3);
    EXPECT_EQ(feedSeen.load(), 600.0);
    EXPECT_EQ(spindleSeen.load(), 2000.0);
    EXPECT_EQ(sim_->GetSpindleSpeed(), 0.0);
    EXPECT_EQ(sim_->GetFeed(), 0.0) << "the machine stands";
    ExpectNear(Position(), Axes({}), 1e-9, "end");
    // 10 units, a half circle of 31.4 and 0.5 s at 10 per second: 100 + 315 + 50 steps, the rapid
    // back over 30 units at 100 per second 30 more.
    EXPECT_EQ(Steps(), 495);
}

TEST_F(SimulationTest, AStartWhileBusyIsIgnored)
{
    Start();
    sim_->SetFeedOverride(0); // the jog stands until the override rises
    sim_->Jog(0, true, 10, 50, false);
    ASSERT_TRUE(sim_->IsRunning());
    sim_->MoveTo(Axes({-100}), 0, 0, true);
    StartProgram("%\nG1 Y10 F600\n");
    sim_->ExecuteMdi("G1 Y20 F600");
    sim_->SetFeedOverride(100);
    ASSERT_TRUE(WaitUntilIdle());
    ExpectNear(Position(), Axes({10}), 1e-9, "only the jog ran");
}

TEST_F(SimulationTest, AProgramStopHoldsUntilResume)
{
    Start();
    StartProgram("%\nG1 X1 F600\nM0\nG1 X2\n");
    ASSERT_TRUE(WaitForHold());
    EXPECT_DOUBLE_EQ(X(), 1.0);
    const long long heldAt = clock_->elapsed;
    ASSERT_TRUE(WaitFor([&] { return clock_->elapsed > heldAt + 1000; })); // a second of hold
    EXPECT_DOUBLE_EQ(X(), 1.0);
    EXPECT_NE(Flags() & kRunHold, 0u);
    sim_->Resume();
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_DOUBLE_EQ(X(), 2.0);
    EXPECT_TRUE(parser_.IsOk()) << parser_.GetErrorMessage();
    EXPECT_NE(Flags() & kRunDone, 0u);
}

TEST_F(SimulationTest, AStopInTheHoldEndsTheProgramWithTheUserBreak)
{
    Start();
    StartProgram("%\nG1 X1 F600\nM0\nG1 X2\n");
    ASSERT_TRUE(WaitForHold());
    sim_->Stop(false);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(parser_.GetErrorCode(), kErrUserBreak);
    EXPECT_DOUBLE_EQ(X(), 1.0);
    EXPECT_EQ(Flags() & (kRunDone | kRunError | kRunBreakRequested), kRunError | kRunBreakRequested);
}

TEST_F(SimulationTest, AStopDuringAMoveEndsTheRunWhereTheMachineIs)
{
    Start();
    std::atomic<bool> past{false};
    clock_->onSleep = [&](long long) { past = past || X() > 3; };
    StartProgram("%\nG1 X100 F600\nG1 X200\n");
    ASSERT_TRUE(WaitFor([&] { return past.load(); }));
    sim_->Stop(false);
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(parser_.GetErrorCode(), kErrUserBreak);
    EXPECT_GT(X(), 3.0);
    EXPECT_LT(X(), 100.0);
    EXPECT_NE(parser_.GetErrorMessage().find("line 2"), std::string::npos) << parser_.GetErrorMessage();
}

TEST_F(SimulationTest, AJogInTheHoldKeepsTheHoldAndTheProgramWaitsForResume)
{
    Start();
    StartProgram("%\nG1 X1 F600\nM0\nG1 X2\n");
    ASSERT_TRUE(WaitForHold());

    // A stepped jog runs and ends with the program still held.
    sim_->Jog(1, true, 5, 50, false);
    ASSERT_TRUE(WaitForHold());
    ExpectNear(Position(), Axes({1, 5}), 1e-9, "jogged");
    // A jog stopped in the hold: the stop ends the jog only.
    sim_->SetFeedOverride(0);
    sim_->Jog(1, true, 0, 50, false);
    ASSERT_TRUE(WaitFor([&] { return sim_->IsRunning(); }));
    sim_->StopJog();
    ASSERT_TRUE(WaitForHold());
    sim_->SetFeedOverride(100);
    // Neither a run nor an MDI line starts under the held program.
    sim_->ExecuteMdi("G1 X50 F600");
    sim_->RunProgram();
    const long long heldAt = clock_->elapsed;
    ASSERT_TRUE(WaitFor([&] { return clock_->elapsed > heldAt + 1000; }));
    EXPECT_NE(Flags() & kRunHold, 0u);
    ExpectNear(Position(), Axes({1, 5}), 1e-9, "still held");

    sim_->Resume();
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_TRUE(parser_.IsOk()) << parser_.GetErrorMessage();
    // The program's next move goes from where the jog left the machine.
    ExpectNear(Position(), Axes({2, 0}), 1e-9, "program end");
    EXPECT_NE(Flags() & kRunDone, 0u);
}

TEST_F(SimulationTest, AnMdiErrorSetsTheErrorBitAndKeepsTheProgramsInterpreter)
{
    Start();
    sim_->ExecuteMdi("G999 X10");
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_NE(Flags() & kRunError, 0u);
    EXPECT_DOUBLE_EQ(X(), 0.0);
    sim_->ExecuteMdi("G1 X3 F600");
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_EQ(Flags() & (kRunDone | kRunError), kRunDone);
    EXPECT_DOUBLE_EQ(X(), 3.0);
    StartProgram("%\nG1 X7 F600\n");
    ASSERT_TRUE(WaitUntilIdle());
    EXPECT_TRUE(parser_.IsOk()) << parser_.GetErrorMessage();
    EXPECT_DOUBLE_EQ(X(), 7.0);
}

TEST_F(SimulationTest, DirectMovesGoOverTheSafeHeight)
{
    Start();
    std::atomic<bool> across{false};
    std::atomic<bool> low{false};
    clock_->onSleep = [&](long long) {
        const AxisVector p = Position();
        if (p[0] > 1e-9 && p[0] < 50 - 1e-9) {
            across = true;
            low = low || p[2] != 20.0;
        }
    };
    sim_->MoveTo(Axes({50, 0, -10}), 0, 20, false);
    ASSERT_TRUE(WaitUntilIdle());
    ExpectNear(Position(), Axes({50, 0, -10}), 1e-9, "target");
    EXPECT_TRUE(across.load());
    EXPECT_FALSE(low.load()) << "across at the safe height only";
    EXPECT_EQ(sim_->GetCursor(), 0);
}

TEST_F(SimulationTest, JogErrorsArePrinted)
{
    Start();
    // The keep-out box leaves no room: -1062.
    GetMachineSettings().AtcHasKeepout = true;
    GetMachineSettings().AtcKeepoutMin = {-10, -10, -10};
    GetMachineSettings().AtcKeepoutMax = {10, 10, 10};
    view_.SetModalFlag(kModalToolLength, true);
    view_.SetSoftLimits(false); // the jog target is not held back before the box
    sim_->Jog(0, true, 5, 50, false);
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back(), ErrorText(Error_t(kErrKeepoutCollision)));
    EXPECT_DOUBLE_EQ(X(), 0.0);
    view_.SetModalFlag(kModalToolLength, false);
    GetMachineSettings().AtcHasKeepout = false;
}

TEST_F(MappedSimulationTest, AMappedJogOutsideTheLimitsPrintsTheRangeError)
{
    Start();
    // The jog's path on the surface falls below the Z limit before its end.
    GetAxisParameters().Axes[2].MinPosition = -1;
    const Transformation& level = view_.GetCurrTransformation();
    ASSERT_LT(level.ToMachine(level.FromMachine(Axes({})) + Axes({60}))[2], -2.0);
    view_.SetSoftLimits(false); // the jog target itself is not held back
    sim_->Jog(0, true, 60, 50, false);
    ASSERT_TRUE(WaitUntilIdle());
    ASSERT_FALSE(Messages().empty());
    EXPECT_EQ(Messages().back(), ErrorText(Error_t(kErrNumberOutOfRange)));
    EXPECT_LT(X(), 60.0);
}

} // namespace
} // namespace talvex

// The real machine's planner alone: moves through the look-ahead and the profiles into positions,
// taken where the machine hands them to the driver, with no module pace and no sleeps. Counters:
// segments and positions per second of planning and the time of one AddLine (or AddArc).
// Target: a million positions per second on one core, 5000 times what the module consumes.
//
// The module is emulated on the in-process wire only for what the planner sends besides the
// positions (velocities, overrides, accelerations), so its clock never moves.
//
// The quality of the plan: the trajectory test's programs (square, zig-zag, circle, rapids) run
// on its machine into the emulated module's profile mode, in virtual time. Counters: the planned
// time over the time-optimal bound and the exact stops before the end of each program. The same
// for the limits test's programs on its two machines at 100 % and 150 % feed override. The
// module runs only while the machine sleeps and the wire is settled around every sleep, so these
// figures are the same in every run.
#include "LimitPrograms.h"
#include "TrajectoryPrograms.h"
#include "ModuleMachineBench.h"
#include "interp/GCodeParser.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "motion/RealMachine.h"
#include "motionrules/TraceBuffer.h"
#include "support/ManualClock.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <functional>

namespace {

using namespace talvex;

constexpr std::uint32_t kModuleId = 0x101;

// The time the machine's waits would take passes at once, for the module too.
class InstantClock : public MachineClock {
public:
    explicit InstantClock(test::ManualClock& wire) : wire_(wire) {}
    std::int64_t Milliseconds() override { return now; }
    void Sleep(int milliseconds) override
    {
        now += milliseconds;
        wire_.Advance(std::int64_t{milliseconds} * 1000);
    }
    std::int64_t now = 0;

private:
    test::ManualClock& wire_;
};

class PlanningMachine : public RealMachine {
public:
    using RealMachine::Lookahead;
    using RealMachine::RealMachine;
    using RealMachine::RefNum;
    using RealMachine::Trace;
    ~PlanningMachine() override
    {
        ShutdownInOut();
        Quit();
    }
    // The seam: the positions stop here.
    void SendPosition(const AxisSteps& counts, int) override
    {
        ++positions;
        checksum += counts[0];
    }
    std::uint64_t positions = 0;
    std::int64_t checksum = 0;
};

// Every axis 100 mm/s and 1000 mm/s², 1000 counts per mm; G64 corners within 0.01 mm.
void SetUpPlannerModel()
{
    bench::SetUpBenchAxes(100000, [](AxisRecord& axis) {
        axis.StopAcceler = 2000;
        axis.MaxJumpVel = 10;
    });
    MachineSettings& settings = GetMachineSettings();
    settings.TrajectTol = 0.01;
    settings.CvAcceler = 1000;
    settings.MaxBendAngle = 120;
    settings.MaxStopAngle = 120;
}

// Runs `moves` (one call queues one move and says how many it queued) on a ready machine in
// constant-velocity mode and reports the rates.
void RunPlanner(benchmark::State& state, const std::function<int(PlanningMachine&, int)>& moves)
{
    SetUpPlannerModel();
    test::ManualClock wireClock;
    test::DriverBench driverBench(wireClock, 1);
    const bench::WiredModule wiring(emu::EmulatorMac(kModuleId), driverBench.driver.get());
    {
        InstantClock clock(wireClock);
        GCodeParser parser;
        MachineState view("Bench");
        PlanningMachine machine(parser, &clock);
        machine.SetMachineState(&view);
        if (!machine.Init() || !machine.InitInOut()) {
            state.SkipWithError("the emulated module was not opened");
        } else {
            machine.Lookahead().SetModalFlag(kModalContinuous, true);
            std::uint64_t segments = 0;
            int step = 0;
            machine.positions = 0;
            for (auto _ : state) {
                segments += static_cast<std::uint64_t>(moves(machine, step++));
            }
            machine.WaitForMachine();
            benchmark::DoNotOptimize(machine.checksum);
            state.counters["segments_per_s"] = benchmark::Counter(static_cast<double>(segments), benchmark::Counter::kIsRate);
            state.counters["positions_per_s"] =
                benchmark::Counter(static_cast<double>(machine.positions), benchmark::Counter::kIsRate);
            state.counters["s_per_move"] = benchmark::Counter(static_cast<double>(segments),
                                                              benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
            state.counters["positions_per_move"] =
                segments > 0 ? static_cast<double>(machine.positions) / static_cast<double>(segments) : 0;
        }
        machine.ShutdownInOut();
    }
}

AxisVector At(double x, double y, double z = 0)
{
    AxisVector p;
    p[0] = x;
    p[1] = y;
    p[2] = z;
    return p;
}

// Short lines of the given length (µm) at the given feed (mm/min), turning 10 degrees left and
// right in turn, as a finishing path does.
void BM_ShortLines(benchmark::State& state)
{
    const double length = static_cast<double>(state.range(0)) / 1000;
    const double feed = static_cast<double>(state.range(1)) / 60;
    const double turn = 10 * 3.14159265358979 / 180;
    double x = 0;
    double y = 0;
    RunPlanner(state, [&](PlanningMachine& m, int i) {
        const double angle = (i % 2 == 0 ? 1 : -1) * turn / 2;
        x += length * std::cos(angle);
        y += length * std::sin(angle);
        m.AddLine(At(x, y), feed, false, nullptr, false);
        return 1;
    });
}

// Quarter arcs of radius 5 mm in a row (a circle every four) at F3000.
void BM_Arcs(benchmark::State& state)
{
    RunPlanner(state, [](PlanningMachine& m, int i) {
        const int q = i % 4;
        const double cx = 0;
        const double cy = 0;
        const double a = (q + 1) * 3.14159265358979 / 2;
        if (i == 0)
            m.AddLine(At(5, 0), 50, false, nullptr, false);
        m.SetArcStart({5 * std::cos(a - 1.5707963267948966), 5 * std::sin(a - 1.5707963267948966), 0}, false);
        m.AddArc(At(cx + 5 * std::cos(a), cy + 5 * std::sin(a)), {cx, cy, 0}, 50, 2, false);
        // The arc's G2/G3 change rides in the trace ring until the feedback applies it.
        double feed = 0;
        m.Trace()->Read(m.RefNum(), feed);
        return 1;
    });
}

// A 3-D surface z = sin(x / 5) cos(y / 5) in rows 1 mm apart, 0.2 mm steps at F6000.
void BM_Surface(benchmark::State& state)
{
    RunPlanner(state, [](PlanningMachine& m, int i) {
        constexpr int kPerRow = 250;
        const int row = i / kPerRow;
        const int k = i % kPerRow;
        const double x = (row % 2 == 0 ? k : kPerRow - k) * 0.2;
        const double y = row * 1.0;
        m.AddLine(At(x, y, std::sin(x / 5) * std::cos(y / 5)), 100, false, nullptr, false);
        return 1;
    });
}

// Lines 8 mm long at F6000 across the limits test's hill of the surface map (0: 3 mm high,
// 1: 8 mm high), back and forth in rows 0.5 mm apart: a mapped move is pieces of a step each,
// shorter where the map bends, and each piece is planned on its own.
void BM_MappedLines(benchmark::State& state)
{
    GetSurfaceMapping().Reset();
    if (state.range(0) == 0)
        test::LimitHillMap();
    else
        test::LimitSteepHillMap();
    RunPlanner(state, [](PlanningMachine& m, int i) {
        if (i == 0) {
            m.Lookahead().SetCurrTransNum(1);
            m.Lookahead().GetCurrTransformation().SetMapping(true);
        }
        const double y = (i / 2) % 40 * 0.5;
        m.AddLine(At(i % 2 == 0 ? 8 : 0, y), 100, false, nullptr, false);
        return 1;
    });
    GetSurfaceMapping().Reset();
}

// The trajectory test's fixture outside a test: the same machine, programs and measures.
class TrajectoryBenchRun : public test::TrajectoryRun {
public:
    TrajectoryBenchRun() { TrajectoryRun::SetUp(); }
    ~TrajectoryBenchRun() override { TrajectoryRun::TearDown(); }
    void TestBody() override {}
    using TrajectoryRun::ExactStops;
    using TrajectoryRun::Run;
};

void BM_TrajectoryProgram(benchmark::State& state)
{
    TrajectoryBenchRun runner;
    const std::vector<test::TrajectoryProgram> programs = test::TrajectoryPrograms();
    const test::TrajectoryProgram& program = programs.at(static_cast<std::size_t>(state.range(0)));
    state.SetLabel(program.name);
    double planned = 0;
    int stops = 0;
    for (auto _ : state) {
        const test::MovingSpan span = test::MovingSamples(runner.Run(program.program));
        planned = span.Seconds();
        stops = runner.ExactStops();
    }
    if (!(planned > 0)) {
        state.SkipWithError("the program did not move");
        return;
    }
    state.counters["planned_s"] = planned;
    state.counters["bound_s"] = program.bound;
    state.counters["planned_over_bound"] = planned / program.bound;
    state.counters["exact_stops"] = stops;
}

// The limits test's fixture outside a test.
class LimitBenchRun : public test::LimitRun {
public:
    LimitBenchRun() { LimitRun::SetUp(); }
    ~LimitBenchRun() override { LimitRun::TearDown(); }
    void TestBody() override {}
    using LimitRun::Module;
    using LimitRun::RunProfile;
    using LimitRun::UseMachine;
};

// Arguments: the machine (0 equal axes, 1 slow Z and A), the feed override in percent and the
// program's place in the table. Counter positions: the steps the module ran, where a mapped
// move's pieces show as more of them where the map bends.
void BM_LimitProgram(benchmark::State& state)
{
    LimitBenchRun runner;
    const test::LimitMachine& machine = state.range(0) == 0 ? test::kEqualAxes : test::kSlowZA;
    const double override = static_cast<double>(state.range(1));
    runner.UseMachine(machine);
    const auto index = static_cast<std::size_t>(state.range(2));
    const auto programs = test::LimitPrograms();
    if (index >= programs.size()) {
        state.SkipWithError("no such program in the table");
        return;
    }
    const test::LimitProgram& program = programs[index];
    // Only a program that switches it on finds a map: its own, which its path is built over.
    GetSurfaceMapping().Reset();
    if (program.map)
        program.map();
    state.SetLabel(std::string(machine.name) + " " + std::to_string(state.range(1)) + " % " + program.name);
    double planned = 0;
    for (auto _ : state)
        planned = test::MovingSamples(runner.RunProfile(program.text, override)).Seconds();
    if (!(planned > 0)) {
        state.SkipWithError("the program did not move");
        return;
    }
    const double bound = program.Bound(override);
    state.counters["planned_s"] = planned;
    state.counters["bound_s"] = bound;
    state.counters["planned_over_bound"] = planned / bound;
    // Each run starts a fresh module.
    state.counters["positions"] = static_cast<double>(runner.Module(0).Motion().positionsExecuted);
}

BENCHMARK(BM_ShortLines)->Args({50, 3000})->Args({50, 12000})->Args({500, 3000})->Args({500, 12000});
BENCHMARK(BM_Arcs);
BENCHMARK(BM_Surface);
BENCHMARK(BM_MappedLines)->Arg(0)->Arg(1);
// One run each: virtual time, so the figures do not vary; the wall time is the emulation's.
BENCHMARK(BM_TrajectoryProgram)->DenseRange(0, 3)->Iterations(1)->Unit(benchmark::kMillisecond);
// The table's twelve programs: the surface-mapped ones (4 to 10) each with its own map.
BENCHMARK(BM_LimitProgram)
    ->ArgsProduct({{0, 1}, {100, 150}, benchmark::CreateDenseRange(0, 11, 1)})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

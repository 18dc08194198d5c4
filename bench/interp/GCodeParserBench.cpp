// Interpreting a generated one-million-line surfacing program (G1 with X, Y, Z and F, a few
// arcs) through the preview chain into a counting stage: lines per second, and the peak memory
// of the process against the program text store.
#include "ProgramRunner.h"

#include "interp/GCodeParser.h"
#include "interp/TextControl.h"
#include "machine/MachineState.h"

#include <benchmark/benchmark.h>
#include <string>
#include <sys/resource.h>

namespace {

using namespace talvex;

constexpr int kParserLines = 1'000'000;

// Peak resident memory of the process in bytes.
double PeakMemory()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

void BM_InterpretSurfacing(benchmark::State& state)
{
    bench::BenchMachine machine;
    static const bench::SurfacingProgram program(kParserLines);
    MachineState view("Bench");
    bench::CountingStage stage;
    stage.SetMachineState(&view);
    SetActiveState(view);
    GCodeParser parser;
    parser.NewMainFile(program.Path());
    const double store = static_cast<double>(parser.GetTextControl()->GetMemoryUsage());
    const double loaded = PeakMemory();
    long long lines = 0;
    int stop = 0;
    for (auto _ : state) {
        stage.lines = 0;
        parser.SetRunRange(0, 0);
        parser.Attach(&stage, &view);
        parser.Rewind();
        parser.ClearUsedOffsets();
        stop = parser.ExecuteProgram("%");
        lines += stage.lines;
    }
    if (stop != kStopM30)
        state.SkipWithError(("the program stopped: " + parser.GetErrorMessage()).c_str());
    state.counters["lines_per_s"] =
        benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
    state.counters["text_store_MB"] = store / 1e6;
    state.counters["peak_MB"] = PeakMemory() / 1e6;
    // What interpreting added to the peak once the text was loaded.
    state.counters["run_growth_MB"] = (PeakMemory() - loaded) / 1e6;
    SetActiveState(RealState());
}
BENCHMARK(BM_InterpretSurfacing)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

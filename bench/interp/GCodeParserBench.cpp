// Interpreting a generated one-million-line surfacing program (G1 with X, Y, Z and F, a few
// arcs) through the preview chain into a counting stage: lines per second, and the peak memory
// of the process against the program text store.
#include "ProgramRunner.h"

#include "interp/GCodeParser.h"
#include "interp/TextControl.h"
#include "machine/MachineState.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using namespace talvex;

constexpr int kLines = 1'000'000;

// Peak resident memory of the process in bytes.
double PeakMemory()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

// Rows across a 250 x 250 mm face, stepping down; a round corner (G3) every 250 lines.
class SurfacingProgram {
public:
    SurfacingProgram()
    {
        path_ = std::filesystem::temp_directory_path() /
                ("talvex-surfacing-" + std::to_string(::getpid()) + ".nc");
        std::ofstream out(path_, std::ios::binary);
        out << "(surfacing)\n%\nG54 G17 G21 G90\nG0 X0 Y0 Z5\n";
        char buffer[96];
        double y = 0;
        for (int n = 4; n < kLines - 1; ++n) {
            const int row = n / 250;
            const int step = n % 250;
            if (step == 0) {
                // A half circle of 0.25 mm radius up to the next row, where the last one ended.
                const double x = (row - 1) % 2 == 0 ? 249 : 1;
                std::snprintf(buffer, sizeof buffer, "G3 X%.3f Y%.3f I0 J0.25\n", x, y + 0.5);
                y = y + 0.5 > 250 ? 0 : y + 0.5;
            } else {
                const double x = row % 2 == 0 ? step : 250 - step;
                std::snprintf(buffer, sizeof buffer, "G1 X%.3f Y%.3f Z-%.3f F%d\n", x, y,
                              0.5 + (n % 7) * 0.01, 1200 + (n % 5) * 100);
            }
            out << buffer;
        }
        out << "M30\n";
    }
    ~SurfacingProgram()
    {
        std::error_code ec;
        std::filesystem::remove(path_, ec);
    }
    std::string Path() const { return path_.string(); }

private:
    std::filesystem::path path_;
};

void BM_InterpretSurfacing(benchmark::State& state)
{
    bench::BenchMachine machine;
    static const SurfacingProgram program;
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

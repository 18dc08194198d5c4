// The tool-path preview stage: moves per second fed to it directly, and the generated surfacing
// program through the interpreter into it at the default cut-off; with the memory its segment
// buffers and line-tag table take per drawn segment and per program line.
#include "../interp/ProgramRunner.h"

#include "core/GuiParameters.h"
#include "interp/GCodeParser.h"
#include "machine/MachineState.h"
#include "views/preview/PreviewStage.h"

#include <benchmark/benchmark.h>
#include <string>

namespace {

using namespace talvex;

struct BufferFigures {
    double segments = 0;
    double bytes = 0;
};

BufferFigures Buffers(const PreviewStage& stage)
{
    BufferFigures f;
    for (const DisplayObject& o : stage.DisplayObjects()) {
        f.segments += static_cast<double>(o.segments.SegmentCount());
        f.bytes += static_cast<double>(o.segments.Bytes());
    }
    return f;
}

void Report(benchmark::State& state, const PreviewStage& stage, double lines, double moves)
{
    const BufferFigures f = Buffers(stage);
    state.counters["lines_per_s"] = benchmark::Counter(lines, benchmark::Counter::kIsRate);
    state.counters["moves_per_s"] = benchmark::Counter(moves, benchmark::Counter::kIsRate);
    state.counters["segments"] = f.segments;
    state.counters["bytes_per_segment"] = f.segments > 0 ? f.bytes / f.segments : 0;
    const auto& tags = stage.LineTags();
    state.counters["tag_bytes_per_line"] =
        static_cast<double>(tags.capacity() * sizeof(LineTagEntry)) / static_cast<double>(tags.size());
}

// One million feed moves zig-zagging over a face, one program line each: all of them drawn
// (argument 10000000, PreviewMaxLines), or the first 100000 (the default cut-off).
void BM_StageMoves(benchmark::State& state)
{
    constexpr int kMoves = 1'000'000;
    bench::BenchMachine machine;
    GetGuiParameters().optFlag = false;
    GetGuiParameters().previewMaxLines = static_cast<int>(state.range(0));
    MachineState view("Bench");
    PreviewStage stage;
    stage.SetMachineState(&view);
    double moves = 0;
    double segments = 0;
    for (auto _ : state) {
        stage.SetTotalLines(kMoves);
        stage.StartProgram("");
        AxisVector target;
        for (int i = 1; i <= kMoves; ++i) {
            stage.SetLineTag(i);
            target[0] = (i % 500) * 0.5;
            target[1] = (i / 500) * 0.5;
            target[2] = -0.5 - (i % 7) * 0.01;
            stage.AddLine(target, 20, false, nullptr, false);
        }
        stage.EndProgram();
        moves += kMoves;
        segments += Buffers(stage).segments;
    }
    Report(state, stage, moves, moves);
    state.counters["segments_per_s"] = benchmark::Counter(segments, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_StageMoves)
    ->Arg(10'000'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

constexpr int kSurfacingLines = 5'000'000;

const bench::SurfacingProgram& Surfacing()
{
    static const bench::SurfacingProgram program(kSurfacingLines);
    return program;
}

// The same program into the counting stage: the interpreter's share of the preview's time.
void BM_SurfacingInterpreterOnly(benchmark::State& state)
{
    bench::BenchMachine machine;
    MachineState view("Bench");
    SetActiveState(view);
    bench::CountingStage stage;
    stage.SetMachineState(&view);
    GCodeParser parser;
    parser.NewMainFile(Surfacing().Path());
    double lines = 0;
    for (auto _ : state) {
        parser.SetRunRange(0, 0);
        parser.Attach(&stage, &view);
        parser.Rewind();
        parser.ClearUsedOffsets();
        parser.ExecuteProgram("%");
        lines += kSurfacingLines;
    }
    state.counters["lines_per_s"] = benchmark::Counter(lines, benchmark::Counter::kIsRate);
    SetActiveState(RealState());
}
BENCHMARK(BM_SurfacingInterpreterOnly)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// The generated 5M-line surfacing program through the interpreter into the stage, default
// cut-off (the first 100000 lines drawn).
void BM_SurfacingPreview(benchmark::State& state)
{
    constexpr int kLines = kSurfacingLines;
    bench::BenchMachine machine;
    GetGuiParameters() = GuiParameters{};
    MachineState view("Bench");
    SetActiveState(view);
    PreviewStage stage;
    GCodeParser parser;
    parser.NewMainFile(Surfacing().Path());
    int stop = 0;
    double lines = 0;
    double segments = 0;
    for (auto _ : state) {
        stage.SetTotalLines(kLines);
        parser.SetRunRange(0, 0);
        parser.Attach(&stage, &view);
        parser.Rewind();
        parser.ClearUsedOffsets();
        stop = parser.ExecuteProgram("%");
        lines += kLines;
        segments += Buffers(stage).segments;
    }
    if (stop != kStopM30)
        state.SkipWithError(("the program stopped: " + parser.GetErrorMessage()).c_str());
    Report(state, stage, lines, lines);
    state.counters["segments_per_s"] = benchmark::Counter(segments, benchmark::Counter::kIsRate);
    state.counters["estimated_h"] = stage.GetEstimatedTime() / 3600;
    SetActiveState(RealState());
}
BENCHMARK(BM_SurfacingPreview)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace

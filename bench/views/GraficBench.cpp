// The 3-D view in a window of its own virtual X server (the program restarts itself through
// xvfb-exec, so no display is needed): compiling the preview's segments into display lists, the
// memory a compiled segment takes, frame times by view mode and segment count, the road of a
// rebuild for the generated 5M-line surfacing program up to its first frame, and frames with the
// machine's walls and with a probed surface.
#include "../OwnDisplay.h"
#include "../interp/ProgramRunner.h"
#include "StlFiles.h"

#include "core/GuiParameters.h"
#include "interp/GCodeParser.h"
#include "machine/AxisParameters.h"
#include "machine/MachineState.h"
#include "views/view3d/GCodeGrafic.h"
#include "views/view3d/StlImport.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/utils.h>

namespace {

using namespace talvex;

GCodeGrafic* canvas = nullptr;
MachineState* benchView = nullptr; // the view the canvas's preview runs on

double ResidentBytes()
{
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

// A frame as the idle handler would draw it, finished on the GPU side too.
void DrawFrame()
{
    canvas->Render();
    glFinish();
}

// `segments` lit feed moves zig-zagging over a face, all drawn.
void Feed(int segments)
{
    GetGuiParameters().optFlag = false;
    GetGuiParameters().previewMaxLines = 10'000'000;
    canvas->SetTotalLines(segments);
    canvas->StartProgram("");
    AxisVector target;
    for (int i = 1; i <= segments; ++i) {
        canvas->SetLineTag(i);
        target[0] = (i % 500) * 0.5;
        target[1] = (i / 500) * 0.5;
        target[2] = -0.5 - (i % 7) * 0.01;
        canvas->AddLine(target, 20, false, nullptr, false);
    }
    canvas->EndProgram();
}

// An empty preview and a frame: the lists of the last one are deleted, the memory returned.
void Clear()
{
    canvas->StartProgram("");
    canvas->EndProgram();
    DrawFrame();
    malloc_trim(0);
}

double DrawnSegments()
{
    double n = 0;
    for (const DisplayObject& o : canvas->DisplayObjects())
        n += static_cast<double>(o.segments.SegmentCount());
    return n;
}

// The first frame after a preview: its segments compiled into lists, then drawn once.
void BM_CompileAndFirstFrame(benchmark::State& state)
{
    GetGuiParameters().viewMode = kView3D;
    const auto segments = static_cast<int>(state.range(0));
    double seconds = 0;
    double drawn = 0;
    double bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Clear();
        const double before = ResidentBytes();
        Feed(segments);
        drawn += DrawnSegments();
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        DrawFrame();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.PauseTiming();
        malloc_trim(0);
        bytes += ResidentBytes() - before;
        state.ResumeTiming();
    }
    state.counters["s_per_million_segments"] = seconds / drawn * 1e6;
    state.counters["rss_bytes_per_compiled_segment"] = bytes / drawn;
    Clear();
}
BENCHMARK(BM_CompileAndFirstFrame)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

// Frames of a compiled preview: (view mode, drawn segments).
void BM_Frame(benchmark::State& state)
{
    GetGuiParameters().viewMode = static_cast<int>(state.range(0));
    Clear();
    Feed(static_cast<int>(state.range(1)));
    DrawFrame();
    for (auto _ : state)
        DrawFrame();
    state.counters["segments"] = static_cast<double>(state.range(1));
    Clear();
}
BENCHMARK(BM_Frame)
    ->Args({kView3D, 100'000})
    ->Args({kViewTop, 100'000})
    ->Args({kViewFront, 100'000})
    ->Args({kViewRight, 100'000})
    ->Args({kView3D, 1'000'000})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// The rebuild of the generated surfacing program up to its first frame: the file loaded, the
// interpreter run into the view at the default cut-off, the lists compiled, the frame drawn.
void BM_SurfacingFirstFrame(benchmark::State& state)
{
    constexpr int kLines = 5'000'000;
    static const bench::SurfacingProgram program(kLines);
    GetGuiParameters() = GuiParameters{};
    GetGuiParameters().viewMode = kView3D;
    Clear();
    MachineState view("Bench");
    SetActiveState(view);
    canvas->SetMachineState(&view);
    int stop = 0;
    double grown = 0;
    for (auto _ : state) {
        const double before = ResidentBytes();
        GCodeParser parser;
        parser.NewMainFile(program.Path());
        canvas->SetTotalLines(kLines);
        parser.SetRunRange(0, 0);
        parser.Attach(canvas, &view);
        parser.Rewind();
        parser.ClearUsedOffsets();
        stop = parser.ExecuteProgram("%");
        DrawFrame();
        state.PauseTiming();
        malloc_trim(0);
        grown = ResidentBytes() - before;
        state.ResumeTiming();
    }
    if (stop != kStopM30)
        state.SkipWithError("the program did not reach M30");
    state.counters["rss_bytes_per_line"] = grown / kLines;
    state.counters["estimated_h"] = canvas->GetEstimatedTime() / 3600;
    canvas->SetMachineState(benchView);
    SetActiveState(RealState());
    Clear();
}
BENCHMARK(BM_SurfacingFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// A model of 1M triangles into a display list, and the memory the list keeps once the mesh is
// freed.
void BM_StlCompile(benchmark::State& state)
{
    const auto triangles = static_cast<std::uint32_t>(state.range(0));
    const bench::StlFile file(triangles, false);
    Clear();
    double bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto mesh = std::make_unique<StlMesh>();
        ReadStlBinary(file.Path(), *mesh);
        malloc_trim(0);
        const double before = ResidentBytes();
        const GLuint list = glGenLists(1);
        state.ResumeTiming();
        CompileStlMesh(*mesh, list);
        glFinish();
        state.PauseTiming();
        const double meshBytes = static_cast<double>(mesh->triangles.capacity() * sizeof(StlTriangle));
        mesh.reset();
        malloc_trim(0);
        bytes = ResidentBytes() - before + meshBytes;
        glDeleteLists(list, 1);
        state.ResumeTiming();
    }
    state.counters["rss_bytes_per_triangle"] = bytes / triangles;
}
BENCHMARK(BM_StlCompile)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// Frames with a workpiece model of 1M triangles shown.
void BM_WorkpieceFrame(benchmark::State& state)
{
    GetGuiParameters().viewMode = kView3D;
    const bench::StlFile file(static_cast<std::uint32_t>(state.range(0)), false);
    Clear();
    if (!canvas->LoadWorkpieceModel(file.Path(), false))
        state.SkipWithError("the model was not read");
    DrawFrame();
    for (auto _ : state)
        DrawFrame();
    canvas->LoadWorkpieceModel("", false);
    Clear();
}
BENCHMARK(BM_WorkpieceFrame)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Frames with a trail of 100k and 1M points.
void BM_TrailFrame(benchmark::State& state)
{
    GetGuiParameters().viewMode = kView3D;
    const auto points = static_cast<int>(state.range(0));
    Clear();
    GetGuiParameters().toolPathMaxLines = points + 1;
    canvas->ResetToolPath();
    AxisVector p;
    for (int i = 1; i < points; ++i) {
        p[0] = (i % 1000) * 0.25;
        p[1] = (i / 1000) * 0.25;
        canvas->SetToolPosition(p, (i / 1000) % 2 == 0);
    }
    DrawFrame();
    for (auto _ : state)
        DrawFrame();
    state.counters["points"] = canvas->Trail().Size();
    GetGuiParameters().toolPathMaxLines = 100000;
    canvas->ResetToolPath();
    Clear();
}
BENCHMARK(BM_TrailFrame)->Arg(100'000)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

// Frames of an empty preview in the 3-D view with the chequered walls of a 3000 x 1500 x 300 mm
// machine.
void BM_MachineWallsFrame(benchmark::State& state)
{
    GuiParameters& gui = GetGuiParameters();
    gui.viewMode = kView3D;
    gui.showMachine = true;
    gui.simpleMachine = false;
    AxisParameters& axes = GetAxisParameters();
    const AxisParameters before = axes;
    axes.Axes[0].MinPosition = 0;
    axes.Axes[0].MaxPosition = 3000;
    axes.Axes[1].MinPosition = 0;
    axes.Axes[1].MaxPosition = 1500;
    axes.Axes[2].MinPosition = -300;
    axes.Axes[2].MaxPosition = 0;
    canvas->InvalidateMachine();
    Clear();
    DrawFrame(); // builds the walls
    for (auto _ : state)
        DrawFrame();
    axes = before;
    gui.simpleMachine = true;
    canvas->InvalidateMachine();
    Clear();
}
BENCHMARK(BM_MachineWallsFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// A probed surface of n x n cells over 250 x 250 mm, gently waved.
std::vector<Vector3D> SurfacePoints(int n)
{
    std::vector<Vector3D> points;
    points.reserve(static_cast<std::size_t>(n + 1) * static_cast<std::size_t>(n + 1));
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i) {
            const double x = 250.0 * i / n, y = 250.0 * j / n;
            points.emplace_back(x, y, 0.5 * std::sin(x / 20) * std::cos(y / 30));
        }
    return points;
}

// Frames with the surface shown over an empty preview: (cells per side).
void BM_SurfaceFrame(benchmark::State& state)
{
    GetGuiParameters().viewMode = kView3D;
    const int n = static_cast<int>(state.range(0));
    Clear();
    canvas->SetSurface(n, n, SurfacePoints(n));
    DrawFrame(); // compiles the surface
    for (auto _ : state)
        DrawFrame();
    state.counters["triangles"] = 2.0 * n * n;
    canvas->ClearSurface();
    DrawFrame();
}
BENCHMARK(BM_SurfaceFrame)->Arg(100)->Arg(999)->Unit(benchmark::kMillisecond)->UseRealTime();

// The first frame after the surface was set: the grid compiled into its list, then drawn.
void BM_SurfaceCompile(benchmark::State& state)
{
    GetGuiParameters().viewMode = kView3D;
    const int n = static_cast<int>(state.range(0));
    const std::vector<Vector3D> points = SurfacePoints(n);
    Clear();
    for (auto _ : state) {
        canvas->SetSurface(n, n, points);
        DrawFrame();
        state.PauseTiming();
        canvas->ClearSurface();
        DrawFrame();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SurfaceCompile)->Arg(999)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (!bench::StartInOwnDisplay(argc, argv, TALVEX_XVFB_EXEC))
        return 1;
    {
        bench::BenchMachine machine;
        MachineState view("Bench");
        benchView = &view;
        auto* frame = new wxFrame(nullptr, wxID_ANY, "Talvex bench", wxDefaultPosition, wxSize(800, 600));
        canvas = new GCodeGrafic(frame, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, "", nullptr);
        canvas->SetMachineState(&view);
        frame->Show();
        for (int i = 0; i < 100 && !canvas->IsShownOnScreen(); ++i)
            bench::PumpToolkit();
        canvas->EnableDrawing();
        DrawFrame(); // leaves the start state
        DrawFrame(); // reserves the tool shapes
        benchmark::RunSpecifiedBenchmarks();
        frame->Destroy();
        bench::PumpToolkit();
    }
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}

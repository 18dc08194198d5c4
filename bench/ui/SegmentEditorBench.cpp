// The segment editor over a generated DXF drawing of 100,000 segments (closed squares, arcs and
// open polylines on 10 layers) read by the DXF reader: opening it (list ready, first paint),
// repainting the whole drawing at the fit and at zoom 4, a pan drag of 50 motion events (the
// paints it queues are counted) and the rows rebuilt after "Optimize Segments". The program
// restarts itself inside a virtual X server of its own.
#include "../OwnDisplay.h"
#include "../PrivateFolder.h"

#include "importers/dxf/DXF_Parser.h"
#include "importers/post/SegmentEditor.h"
#include "ui/dialogs/import/SegmentListCtrl.h"
#include "ui/dialogs/import/dxfDrawPanel.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

#include <wx/frame.h>

namespace {

namespace fs = std::filesystem;
using namespace talvex;
using Clock = std::chrono::steady_clock;

// Fills 100,000 / 400 = 250 rows, a sheet of about 4000 x 2500 mm. Shape (i % 3) and layer (i %
// 10) repeat together only every 30 segments, so each layer gets all three shapes.
constexpr int kSegments = 100'000;
constexpr int kColumns = 400; // cells of 10 mm; each shape keeps within its cell

// The drawing in a private folder, removed with it.
class BenchDrawing {
public:
    BenchDrawing() : folder_("talvex-segment-bench"), path_((folder_.Path() / "segments.dxf").string()) { Write(); }
    const std::string& Path() const { return path_; }

private:
    void Write()
    {
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        if (!f)
            throw std::runtime_error("cannot write the drawing");
        std::fputs("0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n10\n", f);
        for (int l = 0; l < 10; ++l)
            std::fprintf(f, "0\nLAYER\n2\nLayer%d\n70\n0\n62\n%d\n6\nCONTINUOUS\n", l, l + 1);
        std::fputs("0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n", f);
        for (int i = 0; i < kSegments; ++i) {
            const int layer = i % 10;
            // The row relies on integer division: i = 401 gives column 1, row 1, so x = 10 and y =
            // 10, and 401 % 3 = 2 makes it an open polyline on Layer1.
            const double x = (i % kColumns) * 10.0, y = (i / kColumns) * 10.0;
            switch (i % 3) {
            case 0: // a closed square
                // Group 70 = 1 closes the outline, so four vertices suffice and the first is not
                // repeated.
                std::fprintf(f, "0\nLWPOLYLINE\n8\nLayer%d\n90\n4\n70\n1\n", layer);
                for (const auto& [dx, dy] : {std::pair{1.0, 1.0}, {7.0, 1.0}, {7.0, 7.0}, {1.0, 7.0}})
                    std::fprintf(f, "10\n%.3f\n20\n%.3f\n", x + dx, y + dy);
                break;
            case 1: // an arc
                // Radius 3 around the cell's (4, 4) keeps the arc between 1 and 7 mm, clear of its
                // neighbours.
                std::fprintf(
                    f, "0\nARC\n8\nLayer%d\n10\n%.3f\n20\n%.3f\n30\n0.0\n40\n3.0\n50\n30.0\n51\n240.0\n",
                    layer, x + 4.0, y + 4.0);
                break;
            default: // an open polyline
                std::fprintf(f, "0\nLWPOLYLINE\n8\nLayer%d\n90\n3\n70\n0\n", layer);
                for (const auto& [dx, dy] : {std::pair{1.0, 1.0}, {4.0, 7.0}, {7.0, 2.0}})
                    std::fprintf(f, "10\n%.3f\n20\n%.3f\n", x + dx, y + dy);
                break;
            }
        }
        std::fputs("0\nENDSEC\n0\nEOF\n", f);
        // Closing writes out the text still buffered, so a failure of that last write shows up
        // only here.
        if (std::fclose(f) != 0)
            throw std::runtime_error("cannot write the drawing");
    }

    // Must stay declared before path_: members are initialised in this order, and path_ is built
    // from folder_.Path().
    PrivateFolder folder_;
    std::string path_;
};

// Registered benchmarks receive only their State, so main passes the frame and the loaded drawing
// through these two pointers. Both are set before the benchmarks run; parser points at a local of
// main.
wxFrame* parentFrame = nullptr;
DXF_Parser* parser = nullptr;

// Gives up after 2000 rounds, at least 2 s, without telling the caller. The condition is tested
// before each round, so one that already holds costs no sleep; otherwise the 1 ms sleep is part of
// whatever time the caller measures.
void PumpUntil(const std::function<bool()>& done)
{
    for (int i = 0; i < 2000 && !done(); ++i) {
        wxTheApp->Yield(true);
        wxMilliSleep(1);
    }
}

// A shown editor over the drawing.
std::unique_ptr<dxfDrawPanel> OpenEditor()
{
    auto editor = std::make_unique<dxfDrawPanel>(parentFrame, parser->pp);
    editor->Show();
    // Waiting for the first paint keeps it out of the paint counts that the benchmarks take
    // afterwards.
    PumpUntil([&] { return editor->IsShownOnScreen() && editor->GetCanvas()->PaintCount() > 0; });
    return editor;
}

void BM_EditorOpen(benchmark::State& state)
{
    for (auto _ : state) {
        const auto start = Clock::now();
        auto editor = OpenEditor();
        // The time is taken before the counters are read and before the editor is destroyed at the
        // end of the iteration, so neither counts as opening.
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
        state.counters["rows"] = editor->GetList()->GetItemCount();
        state.counters["strokes"] = static_cast<double>(editor->GetCanvas()->Drawn().strokes.size());
    }
}
BENCHMARK(BM_EditorOpen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_Repaint(benchmark::State& state)
{
    auto editor = OpenEditor();
    editor->DrawView().zoom = static_cast<double>(state.range(0));
    BasicDrawPane* canvas = editor->GetCanvas();
    for (auto _ : state) {
        const int before = canvas->PaintCount();
        canvas->PaintNow();
        // Exactly one paint per call is required; if PaintNow merely queued the work, the loop
        // would time the request instead of the drawing.
        if (canvas->PaintCount() != before + 1) {
            state.SkipWithError("PaintNow did not paint at once");
            return;
        }
    }
    state.counters["strokes"] = static_cast<double>(canvas->Drawn().strokes.size());
    state.counters["points"] = static_cast<double>(canvas->Drawn().points.size());
}
BENCHMARK(BM_Repaint)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

// 50 motion events of a left drag arrive at once: each is handled at once and only invalidates;
// the toolkit then paints once.
void BM_PanDrag(benchmark::State& state)
{
    auto editor = OpenEditor();
    BasicDrawPane* canvas = editor->GetCanvas();
    int duringMotion = 0, queued = 0;
    for (auto _ : state) {
        const int before = canvas->PaintCount();
        wxMouseEvent down(wxEVT_LEFT_DOWN);
        down.m_x = 100;
        down.m_y = 100;
        down.SetEventObject(canvas);
        // Handing events straight to the handler bypasses the toolkit's queue, so no event loop
        // turn comes between the motions and a paint counted there was made by the handling
        // itself.
        canvas->GetEventHandler()->ProcessEvent(down);
        for (int i = 1; i <= 50; ++i) {
            wxMouseEvent move(wxEVT_MOTION);
            move.m_x = 100 + i;
            move.m_y = 100 + i / 2;
            // A hand-made event knows nothing of the real mouse, so the held button has to be set
            // for the motion to read as a drag.
            move.m_leftDown = true;
            move.SetEventObject(canvas);
            canvas->GetEventHandler()->ProcessEvent(move);
        }
        // The maximum over the iterations is kept, so a single bad drag among the five still fails
        // the check below.
        duringMotion = std::max(duringMotion, canvas->PaintCount() - before);
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.SetEventObject(canvas);
        canvas->GetEventHandler()->ProcessEvent(up);
        PumpUntil([&] { return canvas->PaintCount() > before; });
        // The wait above ends at the first paint; these extra turns let any further queued paint
        // arrive and be counted.
        for (int i = 0; i < 20; ++i)
            wxTheApp->Yield(true);
        queued = std::max(queued, canvas->PaintCount() - before);
    }
    state.counters["paints_during_motion"] = duringMotion;
    state.counters["paints_per_drag"] = queued;
    if (duringMotion > 0 || queued > 1)
        state.SkipWithError("the drag queued more than one repaint");
}
BENCHMARK(BM_PanDrag)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

void BM_RowsAfterOptimize(benchmark::State& state)
{
    auto editor = OpenEditor();
    // Runs once, outside the timed loop, so each iteration measures only the rows being rebuilt
    // and shown.
    editor->Editor().Optimize();
    SegmentListCtrl* list = editor->GetList();
    for (auto _ : state) {
        editor->Editor().RebuildRows();
        list->Refill();
        // Update carries out the pending repaint at once, which puts it inside this iteration's
        // time.
        list->Update();
    }
    state.counters["rows"] = list->GetItemCount();
}
BENCHMARK(BM_RowsAfterOptimize)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (!bench::StartInOwnDisplay(argc, argv, TALVEX_XVFB_EXEC))
        return 1;
    {
        // The block ends the lives of reader and drawing, in that order, before the toolkit is
        // shut down below. The private folder is also removed on the early return.
        const BenchDrawing drawing;
        DXF_Parser reader(drawing.Path());
        if (reader.Load() <= 0) {
            std::fprintf(stderr, "bench_segment_editor: the drawing was not read: %s\n",
                         reader.ReadFault().c_str());
            return 1;
        }
        parser = &reader;
        parentFrame = new wxFrame(nullptr, wxID_ANY, "bench");
        parentFrame->Show();
        bench::PumpToolkit();
        benchmark::RunSpecifiedBenchmarks();
        parentFrame->Destroy();
        // Destroy on a top-level window only schedules the deletion, so the toolkit needs another
        // turn to carry it out.
        bench::PumpToolkit();
    }
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}

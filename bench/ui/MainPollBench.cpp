// One tick of the main window's 40 ms poll on the tests' fake back end: a nine-axis machine with
// 300 mapped signals and the diagnostics page shown, once with nothing changed since the last
// tick and once with every value changed. The tick runs 25 times a second in the GUI thread
// beside the 3-D view. The program restarts itself inside a virtual X server of its own.
#include "../OwnDisplay.h"
#include "support/FakeBackEnd.h"
#include "support/TempConfigDir.h"

#include "io/IoMapping.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/BackEnd.h"
#include "machine/MachineSettings.h"
#include "ui/main/frame/FrameMachineSide.h"
#include "ui/main/frame/Talvex2Frame.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <filesystem>

#include <wx/checklst.h>
#include <wx/notebook.h>
#include <wx/panel.h>

namespace {

using namespace talvex;

constexpr int kInputs = 150, kOutputs = 150, kFirstSignal = 100;

Talvex2Frame* frame = nullptr;
// Two back ends whose every input, output, position and value differ.
test::FakeBackEnd* backEnds[2] = {nullptr, nullptr};

void Fill(test::FakeBackEnd& backEnd, bool phase)
{
    for (int i = 0; i < kInputs; ++i)
        backEnd.inputs[kFirstSignal + i] = ((i % 2) != 0) == phase;
    for (int i = 0; i < kOutputs; ++i)
        backEnd.outputs[kFirstSignal + i] = ((i % 3) != 0) == phase;
    for (int axis = 0; axis < 9; ++axis)
        backEnd.actPos[axis] = phase ? 10.0 * axis + 0.123 : -5.0 * axis - 0.456;
    backEnd.feed = phase ? 1200 : 800;
    backEnd.spindleSpeed = phase ? 12000 : 9000;
    backEnd.bufferLevel = phase ? 120 : 40;
}

void Tick()
{
    wxTimerEvent event(frame->timer1);
    frame->OnTimer1(event);
}

void BM_PollTickUnchanged(benchmark::State& state)
{
    SetActiveBackEnd(backEnds[0]);
    Tick();
    Tick();
    for (auto _ : state)
        Tick();
}
BENCHMARK(BM_PollTickUnchanged)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PollTickAllChanged(benchmark::State& state)
{
    int phase = 0;
    for (auto _ : state) {
        phase = 1 - phase;
        SetActiveBackEnd(backEnds[phase]);
        Tick();
    }
}
BENCHMARK(BM_PollTickAllChanged)->Unit(benchmark::kMicrosecond)->UseRealTime();

void SetUpMachine()
{
    GetMachineSettings().MachineType = 0;
    // X, Y, Z, A, B, C, U, V, W.
    GetAxisMap().Build({1, 2, 3, 4, 5, 6, 7, 8, 9}, 0, GetAxisParameters());
    IoMapping& mapping = GetIoMapping();
    for (int i = 0; i < kInputs; ++i)
        mapping.AssignInputPin(kFirstSignal + i, IoPin(IoPin::kLogicNet, 1 + i, 0, 0, 0), false, "input");
    for (int i = 0; i < kOutputs; ++i)
        mapping.AssignOutputPin(kFirstSignal + i, IoPin(IoPin::kLogicNet, 1 + kInputs + i, 0, 0, 0), "output");
}

} // namespace

int main(int argc, char** argv)
{
    if (!bench::StartInOwnDisplay(argc, argv, TALVEX_XVFB_EXEC))
        return 1;
    {
        // Private folders with the program's pictures, as the tests have them.
        test::TempConfigDir dirs;
        for (const char* folder : {"images", "images_tw"})
            std::filesystem::copy(std::filesystem::path(TALVEX_SOURCE_RESOURCES) / folder, dirs.Resources() / folder,
                                  std::filesystem::copy_options::recursive);
        SetUpMachine();
        test::FakeBackEnd first, second;
        Fill(first, false);
        Fill(second, true);
        backEnds[0] = &first;
        backEnds[1] = &second;

        frame = new Talvex2Frame(nullptr);
        frame->ReconfigureAxisDisplays();
        frame->Show();
        for (int i = 0; i < 100 && !frame->IsShownOnScreen(); ++i)
            bench::PumpToolkit();
        frame->timer1.Stop();
        frame->notebook1->SetSelection(static_cast<std::size_t>(frame->notebook1->FindPage(frame->panel5)));
        SetActiveBackEnd(&first);
        frame->MachineSide().FillIoLists();
        frame->MachineSide().state.DiagnosticsShown = true;
        bench::PumpToolkit();
        std::fprintf(stderr, "bench_ui: %u inputs and %u outputs listed\n", frame->checkListBox2->GetCount(),
                     frame->checkListBox1->GetCount());

        benchmark::RunSpecifiedBenchmarks();
        SetActiveBackEnd(nullptr);
        frame->Destroy();
        bench::PumpToolkit();
    }
    benchmark::Shutdown();
    wxEntryCleanup();
    return 0;
}

// How far the module runs on after the emergency stop is pressed: a program runs on the real
// machine, in real time, to an emulated module over a veth pair; once the module has executed a
// second of it, its e-stop input (a normally closed contact on pin 11) opens. The e-stop is not
// in the module's own stop masks: the host sees it in the inputs of its poll and stops the
// module. Counters: the positions (5 ms each) the module executed after the input was set,
// those it still held in its buffer then, and the error the program ended with.
// Needs root for the network namespaces; without it the benchmark is skipped.
#include "../PrivateFolder.h"
#include "ModuleMachineBench.h"
#include "core/Directories.h"
#include "core/ParameterFiles.h"
#include "interp/GCodeParser.h"
#include "machine/BackEnd.h"
#include "machine/MachineState.h"
#include "motion/RealMachine.h"
#include "motion/SafetyPlc.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace {

using namespace talvex;

constexpr std::uint32_t kModuleId = 0x101;
constexpr int kEstopPin = 11; // a CncBrik's input bit 1
// Ten seconds of motion at 50 units/s; the e-stop opens after one.
constexpr const char* kProgram = "%\nG54 G17 G61\nG1 X250 F3000\nG1 X0\n";
constexpr std::uint64_t kPressAfter = 200;

// Waits in real time (at most a minute) until the condition holds.
bool Await(const std::function<bool()>& condition)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    return true;
}

void BM_PositionsAfterEstop(benchmark::State& state)
{
    // A configured machine in the program's private folder: its parameter files, and the start
    // and stop macros a run calls.
    OpenParameterFiles();
    std::filesystem::create_directories(GetMacroDir());
    for (const char* macro : {"PrgStart.txt", "PrgStop.txt"})
        std::ofstream(std::filesystem::path(GetMacroDir()) / macro) << "%\n";
    bench::SetUpBenchAxes(500, [](AxisRecord& axis) { axis.StopAcceler = 2000; });
    bench::VethModule wire(kModuleId);
    emu::EmulatedModule& module = wire.module;
    wire.driverBench.emulator->SetRecording(false);
    module.SetInputPin(kEstopPin, true); // closed: released
    const bench::WiredModule wiring(wire.mac, wire.driverBench.driver.get());
    const bool wired =
        GetIoMapping().AddInputSignal(safety_signal::kInEstop, kEstopPin, true, "emergency stop");
    PrivateFolder folder("bench-estop");
    const std::string file = (folder.Path() / "estop.nc").string();
    std::ofstream(file) << kProgram;
    {
        GCodeParser parser;
        MachineState view("Bench");
        RealMachine machine(parser);
        machine.SetMachineState(&view);
        if (!wired) {
            state.SkipWithError("the e-stop input could not be wired");
        } else if (!machine.Init() || !machine.InitInOut()) {
            state.SkipWithError("the emulated module was not found or not opened");
        } else {
            for (auto _ : state) {
                module.SetInputPin(kEstopPin, true);
                module.ResetMotionStats();
                parser.NewMainFile(file);
                parser.SetRunRange(0, 0);
                parser.Attach(&machine, &view);
                parser.Rewind();
                machine.RunProgram();
                if (!Await([&] { return module.Motion().positionsExecuted >= kPressAfter; })) {
                    state.SkipWithError("the program did not start moving");
                    break;
                }
                const int buffered = module.Gauge();
                const std::uint64_t before = module.Motion().positionsExecuted;
                module.SetInputPin(kEstopPin, false); // open: pressed
                const bool ended = Await([&] {
                    return (machine.GetFlags() & kRunExecuting) == 0 && (module.Status() & emu::kStatusMoving) == 0;
                });
                if (!ended) {
                    machine.Stop(true);
                    state.SkipWithError("the machine did not stop");
                    break;
                }
                state.counters["positions_after_estop"] =
                    static_cast<double>(module.Motion().positionsExecuted - before);
                state.counters["buffered_at_estop"] = buffered;
                state.counters["error"] = parser.GetErrorCode();
            }
        }
        machine.ShutdownInOut();
        machine.Quit();
    }
}

} // namespace

int main(int argc, char** argv)
{
    return talvex::bench::RunVethBenchmarks(argc, argv, "bench_estop", [] {
        benchmark::RegisterBenchmark("BM_PositionsAfterEstop", BM_PositionsAfterEstop)
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
    });
}

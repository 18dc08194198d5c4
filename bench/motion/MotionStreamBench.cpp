// The real machine streaming a generated path to an emulated module over a veth pair, in real
// time: every position goes through NextPosition (compensation, the poll every 20 positions,
// the 40 ms waits on a full buffer), the module executes one per 5 ms. The counters tell how
// low the module's buffer got and whether it ran dry mid-path, how the driver bundled the
// records and how many packets went again; the argument is the frame loss each way in percent.
// Needs root for the network namespaces; without it the benchmark is skipped.
#include "ModuleMachineBench.h"
#include "interp/GCodeParser.h"
#include "machine/MachineState.h"
#include "motion/RealMachine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <numbers>

namespace {

using namespace talvex;

constexpr std::uint32_t kModuleId = 0x101;
// 24 s of motion: a circle of 40 mm radius at 50 mm/s, one position per 5 ms.
constexpr int kPositions = 4800;
constexpr double kRadius = 40;
constexpr double kStep = 50 * 0.005;
// Positions sent before the buffer counts as filled (the host sends four times as fast as the
// module executes until it reaches its limit of 400).
constexpr int kFilled = 600;

class StreamingMachine : public RealMachine {
public:
    using RealMachine::NextPosition;
    using RealMachine::RealMachine;
};

void BM_StreamPathOverVeth(benchmark::State& state)
{
    const double loss = static_cast<double>(state.range(0)) / 100;
    bench::SetUpBenchAxes(500);
    bench::VethModule wire(kModuleId);
    emu::EmulatedModule& module = wire.module;
    emu::ModuleEmulator& emulator = *wire.driverBench.emulator;
    // No e-stop wired: released.
    const bench::WiredModule wiring(wire.mac, wire.driverBench.driver.get());

    {
        GCodeParser parser;
        MachineState view("Bench");
        StreamingMachine machine(parser);
        machine.SetMachineState(&view);
        if (!machine.Init() || !machine.InitInOut()) {
            state.SkipWithError("the emulated module was not found or not opened");
        } else {
            emulator.SetLoss(loss, loss, 20261215);
            for (auto _ : state) {
                module.ResetMotionStats();
                const std::size_t framesBefore = emulator.FrameCount();
                const std::size_t recordsBefore = emulator.RecordCount();
                const std::size_t repeatsBefore = emulator.Duplicates();
                const auto began = std::chrono::steady_clock::now();
                AxisVector p;
                emu::MotionStats filling;
                for (int i = 1; i <= kPositions; ++i) {
                    const double angle = i * kStep / kRadius;
                    p[0] = kRadius * std::cos(angle) - kRadius;
                    p[1] = kRadius * std::sin(angle);
                    machine.NextPosition(p, 0);
                    // The buffer starts empty: the low levels of its filling are counted apart.
                    if (i == kFilled) {
                        filling = module.Motion();
                        module.ResetMotionStats();
                    }
                }
                // Read before the buffer drains at the end of the path.
                const emu::MotionStats stats = module.Motion();
                const double seconds =
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
                const auto repeats = static_cast<double>(emulator.Duplicates() - repeatsBefore);
                const double packets = static_cast<double>(emulator.FrameCount() - framesBefore) - repeats;
                state.counters["lowest_level"] = stats.lowestLevel;
                state.counters["lowest_filling"] = filling.lowestLevel;
                state.counters["dry_runs"] = static_cast<double>(filling.dryRuns + stats.dryRuns);
                state.counters["records_per_packet"] =
                    packets > 0 ? static_cast<double>(emulator.RecordCount() - recordsBefore) / packets : 0;
                state.counters["packets_per_s"] = seconds > 0 ? packets / seconds : 0;
                state.counters["repeats"] = repeats;
                state.counters["positions"] = static_cast<double>(filling.positionsExecuted + stats.positionsExecuted);
            }
        }
        emulator.SetLoss(0, 0, 1);
        machine.ShutdownInOut();
    }
}

} // namespace

int main(int argc, char** argv)
{
    return talvex::bench::RunVethBenchmarks(argc, argv, "bench_motion", [] {
        benchmark::RegisterBenchmark("BM_StreamPathOverVeth", BM_StreamPathOverVeth)
            ->Arg(0)
            ->Arg(10)
            ->Iterations(1)
            ->Unit(benchmark::kSecond)
            ->UseRealTime();
    });
}

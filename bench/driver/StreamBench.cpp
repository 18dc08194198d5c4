// Position records per second through the driver to an emulated module over a veth pair,
// while the host keeps the module's buffer above half full. The emulator consumes positions
// faster than real time (the argument is its time scale: 20 = 4000 positions a second); the
// counters tell whether its buffer ever ran dry while the host streamed, and how low it got.
// Needs root for the network namespaces; without it the benchmark is skipped.
#include "driver/TalvDriver.h"
#include "driver/VethEnds.h"
#include "module-emulator/ModuleEmulator.h"
#include "support/NetNamespace.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace talvex;

constexpr int kPositionsPerRun = 4000;
constexpr int kHalf = 256;
constexpr int kHighWater = 480;

void BM_StreamPositionsOverVeth(benchmark::State& state)
{
    test::VethPair veth;
    test::WireEnds ends = test::OpenVethEnds(veth);
    emu::ModuleEmulator emulator(std::move(ends.module));
    emulator.SetRecording(false);
    emulator.SetTimeScale(static_cast<double>(state.range(0)));
    emu::EmulatedModule& module = emulator.AddModule({});
    std::vector<OpenedAdapter> adapters;
    adapters.push_back(std::move(ends.adapter));
    PresetAdapterSource source(std::move(adapters));
    DriverOptions options;
    options.adapters = &source;
    TalvDriver driver(options);
    const uint32_t id = driver.SearchFreeModule();
    if (id == 0 || !driver.OpenModule(id, false)) {
        state.SkipWithError("the emulated module was not found or not opened");
        return;
    }

    // Filled to the high-water mark before the clock runs: from here on the host keeps it full.
    int32_t x = 0;
    auto stream = [&](int positions) {
        for (int sent = 0; sent < positions;) {
            int level = 0;
            driver.GetStatus(id, &level, nullptr);
            if (level >= kHighWater) {
                // Full enough: a round trip brings the module's newer level.
                driver.KeepAlive(id, true);
                continue;
            }
            ++x;
            driver.NextPosition(id, &x, 1, nullptr, nullptr);
            ++sent;
        }
    };
    stream(kHighWater);
    module.ResetMotionStats();
    uint64_t streamed = 0;
    for (auto _ : state) {
        stream(kPositionsPerRun);
        streamed += kPositionsPerRun;
    }
    // Read before the buffer drains at the end of the stream.
    const emu::MotionStats stats = module.Motion();
    state.SetItemsProcessed(static_cast<int64_t>(streamed));
    state.counters["dry_runs"] = static_cast<double>(stats.dryRuns);
    state.counters["lowest_level"] = stats.lowestLevel;
    state.counters["above_half"] = stats.dryRuns == 0 && stats.lowestLevel >= kHalf ? 1 : 0;
    driver.CloseModule(id);
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    const std::string why = talvex::test::NetTestBlocker();
    if (!why.empty()) {
        std::printf("bench_driver: %s\n", why.c_str());
        return 0;
    }
    benchmark::RegisterBenchmark("BM_StreamPositionsOverVeth", BM_StreamPositionsOverVeth)
        ->Arg(20)
        ->Arg(100)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

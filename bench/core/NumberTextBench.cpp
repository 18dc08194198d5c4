// Baseline for writing numbers as text: what the library's printf costs per value.
#include <benchmark/benchmark.h>
#include <cstdio>

static void BM_SnprintfFixed(benchmark::State& state)
{
    char buffer[64];
    double value = 1234.56789;
    for (auto _ : state) {
        benchmark::DoNotOptimize(std::snprintf(buffer, sizeof buffer, "%.4f", value));
        value += 0.001;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SnprintfFixed);

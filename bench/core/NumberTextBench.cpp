// Writing and reading numbers as text, against the C library's printf as a baseline.
#include "core/NumberText.h"

#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>

// Three timing loops over numbers as text: snprintf into a stack buffer, FormatFixed, and
// TextToDouble on one fixed string. Both writing loops add 0.001 to the value on each pass, so
// that the digits change while timing; the results go through DoNotOptimize, so that the compiler
// has to keep them.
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

static void BM_FormatFixedNine(benchmark::State& state)
{
    double value = 1234.56789;
    for (auto _ : state) {
        benchmark::DoNotOptimize(talvex::FormatFixed(value, 9, true));
        value += 0.001;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_FormatFixedNine);

static void BM_TextToDouble(benchmark::State& state)
{
    const std::string text = "1234.567890123";
    double value = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(talvex::TextToDouble(text, value));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_TextToDouble);

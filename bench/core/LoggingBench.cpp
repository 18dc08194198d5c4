// What a log call costs when its code is filtered out, and a written line into a null sink.
#include "core/Logging.h"

#include <benchmark/benchmark.h>

static void BM_LogFilteredOut(benchmark::State& state)
{
    talvex::SetLogLevel(3);
    talvex::SetLogMask(0x10);
    int i = 0;
    for (auto _ : state)
        talvex::LogMessage(0x46, "position %d %f", ++i, 1.5);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogFilteredOut);

static void BM_LogWritten(benchmark::State& state)
{
    talvex::ScopedLogSink sink([](std::string_view line) { benchmark::DoNotOptimize(line.data()); });
    int i = 0;
    for (auto _ : state)
        talvex::LogMessage(0x8000, "position %d %f", ++i, 1.5);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogWritten);

// Map and InverseMap run for every interpolated position of every corrected axis.
#include "machine/SpindleMapping.h"

#include <benchmark/benchmark.h>
#include <cmath>

namespace {

// Builds 41 points, 25 apart from 0 to 1000, each off by at most 0.4 along a sine, with the third
// value 0.03 above the second. The mapping is fitted before it is returned, so callers can use it
// at once.
talvex::SpindleMapping FittedScrew()
{
    talvex::SpindleMapping m;
    m.SetBacklashEnabled(true);
    for (double d = 0; d <= 1000; d += 25) {
        const double f = d + 0.4 * std::sin(d / 90);
        m.AddPoint(d, f, f + 0.03);
    }
    m.Fit(0, 1000);
    return m;
}

void BM_Map(benchmark::State& state)
{
    const talvex::SpindleMapping m = FittedScrew();
    double x = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.Map(x, true));
        // Small steps move the lookup through the whole fitted range; the last one before the wrap
        // lies just beyond 1000.
        x = x > 1000 ? 0 : x + 0.731;
    }
}
BENCHMARK(BM_Map);

void BM_InverseMap(benchmark::State& state)
{
    const talvex::SpindleMapping m = FittedScrew();
    double y = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(m.InverseMap(y, false));
        y = y > 1000 ? 0 : y + 0.731;
    }
}
BENCHMARK(BM_InverseMap);

void BM_Fit(benchmark::State& state)
{
    talvex::SpindleMapping m = FittedScrew();
    for (auto _ : state)
        benchmark::DoNotOptimize(m.Fit(0, 1000));
}
BENCHMARK(BM_Fit);

} // namespace

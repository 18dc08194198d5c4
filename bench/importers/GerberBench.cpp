// Joining 50,000 draws into pads: a board of 10,000 pads, each painted with five short draws
// that overlap, in shuffled order.
#include "importers/gerber/Gerber_RS274X.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

std::vector<talvex::GerberArea> PaintedPads()
{
    std::vector<talvex::GerberArea> areas;
    for (int pad = 0; pad < 10000; ++pad) {
        const double x = 3.0 * (pad % 100);
        const double y = 3.0 * (pad / 100);
        for (int k = 0; k < 5; ++k)
            areas.push_back({x + 0.2 * k, x + 0.2 * k + 0.5, y, y + 1.0});
    }
    std::shuffle(areas.begin(), areas.end(), std::mt19937(5));
    return areas;
}

void BM_JoinDraws(benchmark::State& state)
{
    const std::vector<talvex::GerberArea> areas = PaintedPads();
    std::size_t pads = 0;
    for (auto _ : state) {
        // The fresh object and its copy of the areas are made off the clock; passes share no
        // state.
        state.PauseTiming();
        talvex::Gerber_RS274X g("board.gbr");
        g.drawAreas = areas;
        state.ResumeTiming();
        g.JoinDrawAreas();
        pads = g.flashes.size();
    }
    if (pads != 10000)
        state.SkipWithError("the draws did not join into 10000 pads");
    state.counters["draws"] = static_cast<double>(areas.size());
    state.counters["pads"] = static_cast<double>(pads);
}
BENCHMARK(BM_JoinDraws)->Unit(benchmark::kMillisecond);

} // namespace

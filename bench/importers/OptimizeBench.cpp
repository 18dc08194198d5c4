// Optimising a shuffled chain: 50,000 lines collected into 10,000 open segments on one layer
// (the first line of every run of five comes first, in shuffled run order, then the rest of each
// run), merged back into one chain. Before timing, one run is checked against the plain form of
// the optimiser (every open segment against every later one), which takes seconds.
#include "importers/post/PlainOptimize.h"
#include "importers/post/PostProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

namespace {

constexpr int kRun = 5;

std::vector<talvex::LineRecord> RunsOfAChain(int count)
{
    auto point = [](int i, double& x, double& y) {
        const int row = i / 1000;
        const int col = i % 1000;
        x = row % 2 ? 999 - col : col;
        y = row;
    };
    std::mt19937 rng(11);
    auto line = [&](int i) {
        talvex::LineRecord l{};
        point(i, l.x1, l.y1);
        point(i + 1, l.x2, l.y2);
        if (rng() % 2) {
            std::swap(l.x1, l.x2);
            std::swap(l.y1, l.y2);
        }
        return l;
    };
    std::vector<int> runs(count / kRun);
    std::iota(runs.begin(), runs.end(), 0);
    std::shuffle(runs.begin(), runs.end(), rng);
    std::vector<talvex::LineRecord> lines;
    lines.reserve(count);
    for (int r : runs)
        lines.push_back(line(r * kRun));
    for (int r : runs)
        for (int k = 1; k < kRun; ++k)
            lines.push_back(line(r * kRun + k));
    return lines;
}

std::unique_ptr<talvex::PostProcessor> Collected(const std::vector<talvex::LineRecord>& lines)
{
    auto pp = std::make_unique<talvex::PostProcessor>();
    for (const talvex::LineRecord& l : lines)
        pp->AddLine(l, "0");
    return pp;
}

void BM_OptimizeShuffledChain(benchmark::State& state)
{
    const std::vector<talvex::LineRecord> lines = RunsOfAChain(static_cast<int>(state.range(0)));
    {
        auto pp = Collected(lines);
        std::vector<talvex::tLayer> plain = pp->layers;
        talvex::test::PlainOptimize(plain, pp->JoinTolerance());
        pp->Optimize();
        if (!talvex::test::SameLayers(pp->layers, plain)) {
            state.SkipWithError("the optimiser's result differs from the plain form's");
            return;
        }
    }
    std::size_t segments = 0;
    std::size_t chain = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto pp = Collected(lines);
        segments = pp->layers[0].segments.size();
        state.ResumeTiming();
        pp->Optimize();
        state.PauseTiming();
        chain = pp->layers[0].segments[0].elements.size();
        pp.reset();
        state.ResumeTiming();
    }
    state.counters["segments"] = static_cast<double>(segments);
    state.counters["first_chain"] = static_cast<double>(chain);
}

} // namespace

BENCHMARK(BM_OptimizeShuffledChain)->Arg(50000)->Unit(benchmark::kMillisecond)->Iterations(5);

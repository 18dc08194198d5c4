// Collecting drawings of many lines on one layer: an ordered chain, the same chain shuffled with
// random orientation, and disjoint squares. Reports lines per second, the yield calls and the
// peak heap of one collection (the post-processor and everything it holds).
//
// The heap keeps freed memory and one untimed collection runs first: on a virtual machine the
// kernel's first touch of fresh pages can cost more than the collection itself (a plain
// vector of 200,000 elements took 850 ms cold and 7 ms warm on the shared build machine).
#include "importers/post/ImportYield.h"
#include "importers/post/PostProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <random>
#include <vector>

namespace {

// Heap in use and its peak, by a counting global allocator.
std::atomic<long long> heapNow{0};
std::atomic<long long> heapPeak{0};

void* Allocate(std::size_t n)
{
    void* p = std::malloc(n + 16);
    if (!p)
        throw std::bad_alloc();
    *static_cast<std::size_t*>(p) = n;
    const long long now = heapNow += static_cast<long long>(n);
    long long peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
    return static_cast<char*>(p) + 16;
}

void Release(void* p)
{
    if (!p)
        return;
    char* block = static_cast<char*>(p) - 16;
    heapNow -= static_cast<long long>(*reinterpret_cast<std::size_t*>(block));
    std::free(block);
}

enum Kind { kOrdered, kShuffled, kSquares };

// A serpentine walk of unit steps, rows 1 mm apart: no point is visited twice.
std::vector<talvex::LineRecord> Drawing(Kind kind, int count)
{
    std::vector<talvex::LineRecord> lines;
    lines.reserve(count);
    if (kind == kSquares) {
        for (int k = 0; lines.size() < static_cast<std::size_t>(count); ++k) {
            const double x = (k % 500) * 3.0;
            const double y = (k / 500) * 3.0;
            const double c[5][2] = {{x, y}, {x + 1, y}, {x + 1, y + 1}, {x, y + 1}, {x, y}};
            for (int i = 0; i < 4 && lines.size() < static_cast<std::size_t>(count); ++i)
                lines.push_back({c[i][0], c[i][1], 0, c[i + 1][0], c[i + 1][1], 0});
        }
        return lines;
    }
    auto point = [](int i, double& x, double& y) {
        const int row = i / 1000;
        const int col = i % 1000;
        x = row % 2 ? 999 - col : col;
        y = row;
    };
    for (int i = 0; i < count; ++i) {
        talvex::LineRecord l{};
        point(i, l.x1, l.y1);
        point(i + 1, l.x2, l.y2);
        lines.push_back(l);
    }
    if (kind == kShuffled) {
        std::mt19937 rng(42);
        std::shuffle(lines.begin(), lines.end(), rng);
        for (talvex::LineRecord& l : lines) {
            if (rng() % 2) {
                std::swap(l.x1, l.x2);
                std::swap(l.y1, l.y2);
            }
        }
    }
    return lines;
}

std::size_t Collect(const std::vector<talvex::LineRecord>& lines)
{
    talvex::PostProcessor pp;
    for (const talvex::LineRecord& l : lines)
        pp.AddLine(l, "0");
    benchmark::DoNotOptimize(pp.layers.data());
    return pp.layers[0].segments.size();
}

void BM_Collect(benchmark::State& state, Kind kind)
{
    static const bool warmHeap = mallopt(M_MMAP_THRESHOLD, 1 << 30) && mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::DoNotOptimize(warmHeap);
    const std::vector<talvex::LineRecord> lines = Drawing(kind, static_cast<int>(state.range(0)));
    Collect(lines);
    long long yields = 0;
    const auto previous = talvex::SetImportYield([&] { ++yields; });
    long long peak = 0;
    std::size_t segments = 0;
    for (auto _ : state) {
        heapPeak = heapNow.load();
        const long long base = heapNow.load();
        segments = Collect(lines);
        peak = std::max(peak, heapPeak.load() - base);
    }
    talvex::SetImportYield(previous);
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetComplexityN(state.range(0));
    state.counters["yields"] =
        benchmark::Counter(static_cast<double>(yields) / static_cast<double>(state.iterations()));
    state.counters["peak_MB"] = static_cast<double>(peak) / 1e6;
    state.counters["segments"] = static_cast<double>(segments);
}

} // namespace

void* operator new(std::size_t n)
{
    return Allocate(n);
}
void* operator new[](std::size_t n)
{
    return Allocate(n);
}
void operator delete(void* p) noexcept
{
    Release(p);
}
void operator delete[](void* p) noexcept
{
    Release(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    Release(p);
}
void operator delete[](void* p, std::size_t) noexcept
{
    Release(p);
}

BENCHMARK_CAPTURE(BM_Collect, ordered_chain, kOrdered)
    ->Arg(10000)
    ->Arg(50000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_Collect, shuffled_chain, kShuffled)
    ->Arg(10000)
    ->Arg(50000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_Collect, disjoint_squares, kSquares)
    ->Arg(10000)
    ->Arg(50000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

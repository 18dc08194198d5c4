// HP-GL import speed: a generated 20 MB plot of 200,000 paths over 8 pens, parsed from memory
// (bytes per second) and written as a program (points per second).
//
// As in the collection benchmark, the heap keeps freed memory and one untimed run goes first:
// the kernel's first touch of fresh pages on a virtual machine costs more than the parse.
#include "importers/hpgl/HPGL_Parser.h"

#include <benchmark/benchmark.h>

#include <malloc.h>
#include <random>
#include <string>

namespace {

using namespace talvex;

const std::string& Plot()
{
    static const std::string plot = [] {
        std::string text = "IN;";
        std::mt19937 rng(7);
        std::uniform_int_distribution<int> step(-400, 400);
        constexpr int kPaths = 200000;
        for (int i = 0; i < kPaths; ++i) {
            if (i % (kPaths / 8) == 0)
                text += "SP" + std::to_string(i / (kPaths / 8) + 1) + ";";
            int x = 10000 + step(rng) * 20;
            int y = 10000 + step(rng) * 20;
            text += "PU" + std::to_string(x) + "," + std::to_string(y) + ";PD";
            for (int k = 0; k < 8; ++k) {
                x += step(rng);
                y += step(rng);
                text += std::to_string(x) + "," + std::to_string(y) + (k < 7 ? "," : ";\n");
            }
        }
        return text;
    }();
    return plot;
}

void SetPens(HPGL_Parser& parser)
{
    for (HpglPen& pen : parser.pens) {
        pen.tool = pen.number;
        pen.feed = 1200;
        pen.zFeed = 300;
        pen.depth = -0.5;
        pen.spindleSpeed = 18000;
    }
    parser.settings.lineNumbers = true;
    parser.settings.zeroOffset = 1;
}

void WarmHeap()
{
    static const bool warm = mallopt(M_MMAP_THRESHOLD, 1 << 30) && mallopt(M_TRIM_THRESHOLD, 1 << 30);
    benchmark::DoNotOptimize(warm);
}

void BM_HpglParse(benchmark::State& state)
{
    WarmHeap();
    const std::string& plot = Plot();
    HPGL_Parser parser;
    parser.ParseText(plot);
    for (auto _ : state) {
        parser.ParseText(plot);
        benchmark::DoNotOptimize(parser.paths.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<long long>(plot.size()));
    state.counters["paths"] = static_cast<double>(parser.paths.size());
    state.counters["MB"] = static_cast<double>(plot.size()) / 1e6;
}

void BM_HpglWrite(benchmark::State& state)
{
    WarmHeap();
    HPGL_Parser parser;
    parser.ParseText(Plot());
    SetPens(parser);
    std::string program;
    parser.MakeProgram("bench.plt", program);
    for (auto _ : state) {
        parser.MakeProgram("bench.plt", program);
        benchmark::DoNotOptimize(program.data());
    }
    state.SetItemsProcessed(state.iterations() * parser.totalItems);
    state.counters["program_MB"] = static_cast<double>(program.size()) / 1e6;
}

} // namespace

BENCHMARK(BM_HpglParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HpglWrite)->Unit(benchmark::kMillisecond);

// Writing a program: 200,000 elements in 10,000 closed segments of twenty (lines and arcs), each
// cut in three passes along a ramp. Reports written lines and bytes per second.
#include "importers/post/PostProcessor.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// A closed star of ten points, drawn as ten lines and ten arcs, about (cx, cy).
talvex::tSegment Star(double cx, double cy)
{
    talvex::tSegment s;
    s.closed = true;
    constexpr int kPoints = 20;
    auto at = [&](int i) {
        const double a = 2 * M_PI * i / kPoints;
        const double r = i % 2 ? 3.0 : 4.0;
        return talvex::tPoint{cx + r * std::cos(a), cy + r * std::sin(a), 0.0, 0.0};
    };
    for (int i = 0; i < kPoints; ++i) {
        talvex::tElement e;
        e.start = at(i);
        e.end = at((i + 1) % kPoints);
        if (i % 2) {
            // A flat arc bulging outwards: centre on the far side of the chord.
            e.type = talvex::kElementArc;
            const double mx = (e.start.x + e.end.x) / 2, my = (e.start.y + e.end.y) / 2;
            e.centre = {cx + (mx - cx) * 0.2, cy + (my - cy) * 0.2, 0.0, 0.0};
            e.radius = std::hypot(e.start.x - e.centre.x, e.start.y - e.centre.y);
            e.clockwise = false;
            e.sweep = (std::atan2(e.end.y - e.centre.y, e.end.x - e.centre.x) -
                       std::atan2(e.start.y - e.centre.y, e.start.x - e.centre.x)) *
                      180.0 / M_PI;
            if (e.sweep <= 0)
                e.sweep += 360;
        } else {
            e.type = talvex::kElementLine;
        }
        s.elements.push_back(e);
    }
    return s;
}

void BM_WriteProgram(benchmark::State& state)
{
    talvex::PostProcessor pp;
    pp.lineNumbers = true;
    pp.infeedPerPass = 1;
    pp.rampAngle = 15;
    pp.safetyHeight = 20;
    talvex::tLayer& l = pp.layers.emplace_back();
    l.name = "Parts";
    l.tool = 1;
    l.spindleSpeed = 18000;
    l.zValue = -3;
    l.zFeed = 500;
    l.xyFeed = 2000;
    for (int i = 0; i < 10000; ++i)
        l.segments.push_back(Star(10.0 * (i % 100), 10.0 * (i / 100)));
    std::string program;
    std::int64_t lines = 0;
    for (auto _ : state) {
        if (!pp.MakeProgram("parts.dxf", false, 0, program)) {
            state.SkipWithError(pp.GetWriteError().c_str());
            return;
        }
        lines = std::count(program.begin(), program.end(), '\n');
        benchmark::DoNotOptimize(program.data());
    }
    state.counters["lines"] = static_cast<double>(lines);
    state.counters["lines/s"] =
        benchmark::Counter(static_cast<double>(lines) * state.iterations(), benchmark::Counter::kIsRate);
    state.SetBytesProcessed(static_cast<std::int64_t>(program.size()) * state.iterations());
}
BENCHMARK(BM_WriteProgram)->Unit(benchmark::kMillisecond);

} // namespace

// Every planned and every read-back position passes a coordinate level; with the surface map on
// each one also costs a spline evaluation.
#include "machine/SurfaceMapping.h"
#include "machine/Transformation.h"

#include <benchmark/benchmark.h>

namespace talvex {
namespace {

// Links own to outer by pointer, so outer has to outlive it; the caller declares outer first.
// Rotation, scale and offset are all set to non-trivial values, so no level is an identity.
void ChainedLevel(Transformation& outer, Transformation& own)
{
    outer.SetTag(1);
    own.SetTag(7);
    outer.AddRotation(2, 12.0, {10, 20, 0});
    outer.SetScale(1.01, 0.99, 1.0, {});
    own.SetOuter(&outer);
    own.AddRotation(0, 3.0, {});
    AxisVector offset;
    offset[0] = 100;
    offset[2] = -20;
    own.SetOffset(offset);
}

void BM_ToAndFromMachine(benchmark::State& state)
{
    // The map is a shared object, so what is set here would carry over to the next run if it were
    // not reset at the end.
    SurfaceMapping& map = GetSurfaceMapping();
    const bool mapped = state.range(0) != 0;
    if (mapped) {
        map.SetBoundaries(0, 0, 500, 300, 20, 12);
        for (int iy = 0; iy < 12; ++iy)
            for (int ix = 0; ix < 20; ++ix)
                map.SetValue(ix, iy, 0.01 * ((ix * 7 + iy * 3) % 11));
    }
    Transformation outer, own;
    ChainedLevel(outer, own);
    own.SetMapping(mapped);
    AxisVector p;
    double x = 0;
    for (auto _ : state) {
        p[0] = x;
        p[1] = 150;
        p[2] = -3;
        // One iteration is a round trip, so the time reported covers both directions.
        benchmark::DoNotOptimize(own.FromMachine(own.ToMachine(p)));
        x = x > 600 ? -100 : x + 0.37;
    }
    own.SetMapping(false);
    map.Reset();
}
BENCHMARK(BM_ToAndFromMachine)->Arg(0)->Arg(1);

} // namespace
} // namespace talvex

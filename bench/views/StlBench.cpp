// Reading STL models into memory: a binary and a text file of 1M triangles, and the memory a
// binary read takes per triangle.
#include "StlFiles.h"
#include "views/stl/StlReader.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <cstdio>

namespace {

using namespace talvex;

// Resident memory of this process in bytes: the second number in statm is a count of pages,
// multiplied here by the page size. It is 0 when the file cannot be opened or parsed.
double ResidentBytes()
{
    long pages = 0, resident = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE));
}

void BM_StlBinaryRead(benchmark::State& state)
{
    const auto triangles = static_cast<std::uint32_t>(state.range(0));
    const bench::StlFile file(triangles, false);
    double bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Hands free heap pages back to the kernel, so that memory left from the previous
        // iteration's mesh does not sit in the starting figure and hide part of the growth.
        malloc_trim(0);
        const double before = ResidentBytes();
        state.ResumeTiming();
        StlMesh mesh;
        if (!ReadStlBinary(file.Path(), mesh).Ok())
            state.SkipWithError("the file was not read");
        // The mesh must still be alive for this second reading; it is destroyed at the end of the
        // loop body, after timing has resumed.
        state.PauseTiming();
        bytes = ResidentBytes() - before;
        state.ResumeTiming();
    }
    // The figure of the last iteration, not an average.
    state.counters["rss_bytes_per_triangle"] = bytes / triangles;
}
BENCHMARK(BM_StlBinaryRead)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StlTextRead(benchmark::State& state)
{
    const bench::StlFile file(static_cast<std::uint32_t>(state.range(0)), true);
    for (auto _ : state) {
        StlMesh mesh;
        if (!ReadStlText(file.Path(), 0, mesh).Ok())
            state.SkipWithError("the file was not read");
    }
}
BENCHMARK(BM_StlTextRead)->Arg(1'000'000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

} // namespace

// What every program load pays for the pre-filters: a 1,000,000-line program that neither
// recognises, against reading the file once; and a ConstruCAM program of the same size
// rewritten from mm/s to mm/min.
#include "core/Logging.h"
#include "importers/ImportFile.h"
#include "importers/prefilters/ImportDinIso.h"
#include "importers/prefilters/ProgramPreFilters.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace talvex;

constexpr int kLines = 1000000;

// The constructor writes both programs into a fresh temporary folder and the destructor deletes
// that folder with its contents, so the two paths handed out are good only while the object lives.
class ProgramFolder {
public:
    ProgramFolder()
    {
        // The parser's life-cycle lines would swamp the figures.
        SetLogSink({});
        // mkdtemp replaces the six X in place, hence a writable string. root_ takes the finished
        // name and has to be set before Write, which builds its paths from it.
        std::string pattern = (fs::temp_directory_path() / "talvex-bench-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            std::abort();
        root_ = pattern;
        plain_ = Write("plain.nc", false);
        construCam_ = Write("cam.din", true);
    }
    ~ProgramFolder()
    {
        // With an error code, remove_all does not throw a filesystem error out of the destructor
        // when the deletion fails.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    const std::string& Plain() const { return plain_; }
    const std::string& ConstruCam() const { return construCam_; }

private:
    std::string Write(const char* name, bool construCam) const
    {
        const std::string file = (root_ / name).string();
        std::ofstream out(file, std::ios::binary);
        if (construCam)
            out << "(ConstruCAM-3D V2.1)\r\n(Datum)\r\n(Export \"ZozOZ-ED / PC-NC\")\r\n";
        char line[96];
        for (int i = 0; i < kLines; ++i) {
            // The remainders vary the words but keep them short: i = 501 gives N501 G1 X1.125
            // Y207.5 Z-1.25 F41. The longest line stays under 50 characters, so nothing is cut off
            // and n is the exact byte count to write.
            const int n = std::snprintf(line, sizeof line, "N%d G1 X%d.125 Y%d.5 Z-1.25 F%d\r\n", i, i % 500,
                                        (i * 7) % 300, 20 + i % 40);
            out.write(line, n);
        }
        return file;
    }

    fs::path root_;
    std::string plain_;
    std::string construCam_;
};

const ProgramFolder& Folder()
{
    // Built on the first call and kept until the process exits, so the benchmarks share one pair
    // of files.
    static const ProgramFolder folder;
    return folder;
}

void BM_ReadFileOnce(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(ReadWholeFile(Folder().Plain()));
}
BENCHMARK(BM_ReadFileOnce)->Unit(benchmark::kMillisecond);

void BM_PreFiltersUnrecognised(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(RunProgramPreFilters(Folder().Plain(), ""));
}
BENCHMARK(BM_PreFiltersUnrecognised)->Unit(benchmark::kMillisecond);

void BM_ConstruCamToMmPerMinute(benchmark::State& state)
{
    SetConstruCamPrompt([](wxWindow*, const ConstruCamOptions&) {
        ConstruCamOptions options;
        options.feed = ConstruCamOptions::Feed::kMmPerSecond;
        return std::optional(options);
    });
    for (auto _ : state) {
        ImportDinIso filter(Folder().ConstruCam());
        // The || stops at the first failure, so Convert runs only after Detect has recognised the
        // program.
        if (filter.Detect() != ImportFilter::kRecognised || !filter.Convert(nullptr))
            state.SkipWithError("conversion failed");
    }
    SetConstruCamPrompt(nullptr);
}
BENCHMARK(BM_ConstruCamToMmPerMinute)->Unit(benchmark::kMillisecond);

} // namespace

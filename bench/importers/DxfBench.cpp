// DXF import of a generated 50 MB drawing of lines and arcs on 10 layers: read through dxflib,
// collected and joined, written as a program. Reports the seconds of the whole import and the
// process's peak memory against the file's size (the file is written piece by piece, so that
// the peak is the import's own).
#include "../PrivateFolder.h"
#include "core/ParaFile.h"
#include "importers/dxf/DXF_Parser.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace talvex;

constexpr std::uintmax_t kTargetBytes = 50'000'000;

// The drawing in a private folder, removed with it.
class BenchDrawing {
public:
    BenchDrawing() : folder_("talvex-dxf-bench"), path_((folder_.Path() / "large.dxf").string()) { Write(); }
    const std::string& Path() const { return path_; }
    std::uintmax_t Size() const { return fs::file_size(path_); }

private:
    // Chains of 50 elements, each a line followed by a half circle, walking along x; ten layers
    // take their turn chain by chain.
    void Write()
    {
        std::FILE* f = std::fopen(path_.c_str(), "wb");
        if (!f)
            throw std::runtime_error("cannot write the drawing");
        std::fputs("0\nSECTION\n2\nTABLES\n0\nTABLE\n2\nLAYER\n70\n10\n", f);
        for (int l = 0; l < 10; ++l)
            std::fprintf(f, "0\nLAYER\n2\nLayer%d\n70\n0\n62\n%d\n6\nCONTINUOUS\n", l, l + 1);
        std::fputs("0\nENDTAB\n0\nENDSEC\n0\nSECTION\n2\nENTITIES\n", f);
        long written = 0;
        for (int chain = 0; static_cast<std::uintmax_t>(written) < kTargetBytes; ++chain) {
            const int layer = chain % 10;
            const double y = (chain / 10) * 5.0;
            double x = 0.0;
            for (int k = 0; k < 25; ++k) {
                written += std::fprintf(f,
                                        "0\nLINE\n8\nLayer%d\n10\n%.4f\n20\n%.4f\n30\n0.0\n11\n%.4f\n21\n%.4f\n31\n0.0\n",
                                        layer, x, y, x + 3.0, y);
                x += 3.0;
                written += std::fprintf(f, "0\nARC\n8\nLayer%d\n10\n%.4f\n20\n%.4f\n30\n0.0\n40\n1.0\n50\n180.0\n51\n0.0\n",
                                        layer, x + 1.0, y);
                x += 2.0;
            }
        }
        std::fputs("0\nENDSEC\n0\nEOF\n", f);
        if (std::fclose(f) != 0)
            throw std::runtime_error("cannot write the drawing");
    }

    PrivateFolder folder_;
    std::string path_;
};

double PeakMemory()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) * 1024.0;
}

void BM_DxfImport(benchmark::State& state)
{
    static const BenchDrawing drawing;
    std::size_t elements = 0;
    for (auto _ : state) {
        DXF_Parser parser(drawing.Path());
        ParaFile defaults(ParaFile::kUpdate);
        if (parser.Load() <= 0 || !parser.StartConversation(defaults)) {
            state.SkipWithError(parser.GetError().c_str());
            return;
        }
        elements = 0;
        for (const auto& [kind, count] : parser.Report().entities)
            elements += static_cast<std::size_t>(count);
    }
    const double file = static_cast<double>(drawing.Size());
    state.counters["file_MB"] = file / 1e6;
    state.counters["peak_MB"] = PeakMemory() / 1e6;
    state.counters["peak_per_file"] = PeakMemory() / file;
    state.counters["entities"] = static_cast<double>(elements);
    std::error_code ec;
    fs::remove(drawing.Path() + ".nc", ec);
}

} // namespace

BENCHMARK(BM_DxfImport)->Unit(benchmark::kSecond)->Iterations(1);

// Raster engraving of a photo-sized picture: 4000 x 3000 pixels of a gradient with noise onto
// 300 x 200 mm with 0.1 mm lines at 2500 mm/min, both ways; horizontally 1920 x 2000 pixels are
// scanned, diagonally 2121 x 1414. Each run is a whole conversion: grey, flip, resampling, scan
// and the file written.
#include "importers/bitmap/RasterEngraver.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <sys/resource.h>

namespace {

namespace fs = std::filesystem;

talvex::RasterPicture Photo()
{
    // The generator has a fixed seed and the loops draw from it in a fixed order, so repeated
    // calls in one build give the same picture.
    talvex::RasterPicture picture{4000, 3000, {}};
    picture.rgb.resize(4000u * 3000u * 3u);
    std::mt19937 random(11);
    std::uniform_int_distribution<int> noise(-24, 24);
    std::uint8_t* p = picture.rgb.data();
    for (int y = 0; y < 3000; ++y)
        for (int x = 0; x < 4000; ++x)
            for (int c = 0; c < 3; ++c) {
                // Integer arithmetic, left to right: at the last pixel the first channel gets (255
                // + 85) / 2 = 170 and the third 255, before noise. Noise can push a level up to 24
                // outside 0..255; without the clamp the cast would wrap -1 to 255.
                const int level = (x * 255 / 3999 + y * 255 / 2999 * (c + 1) / 3) / 2 + noise(random);
                *p++ = static_cast<std::uint8_t>(std::clamp(level, 0, 255));
            }
    return picture;
}

void BM_RasterEngrave(benchmark::State& state)
{
    std::string folder = (fs::temp_directory_path() / "talvex-raster-XXXXXX").string();
    if (!mkdtemp(folder.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const talvex::RasterPicture picture = Photo();
    talvex::RasterJob job;
    talvex::BMP_Settings& s = job.settings;
    s.BMP_workpieceX = 300;
    s.BMP_workpieceY = 200;
    s.BMP_lineDist = 0.1;
    s.BMP_workFeed = 2500;
    s.BMP_noiseReduction = 1;
    s.BMP_bidirectional = true;
    s.BMP_scanDir = static_cast<std::int32_t>(state.range(0));
    // 2500 mm/min is 41.67 mm/s. The first term of the over-travel is then 0.5 * 41.67² / 1000 =
    // 0.868 mm, each unit of BMP_calibOffs adds 0.0417 mm, and the effective resolution comes to
    // 0.3125 mm.
    const double v = s.BMP_workFeed / 60;
    job.overTravel = 0.5 * v * v / 1000 + s.BMP_calibOffs * s.BMP_workFeed / 60000;
    job.effectiveResolution = v * 0.0075;
    job.maxS = 1000;
    job.sourceName = folder + "/photo.png";
    job.outputName = folder + "/photo.nc";

    for (auto _ : state) {
        talvex::RasterEngraver engraver(job);
        if (!engraver.Convert(picture)) {
            state.SkipWithError(engraver.GetError().c_str());
            // Leaves the loop rather than the function, so the temporary folder is still removed
            // at the end.
            break;
        }
    }
    const talvex::RasterGrid grid = talvex::PlanRaster(job, picture.width, picture.height);
    state.counters["pixels"] = grid.Pixels();
    std::ifstream program(job.outputName, std::ios::binary);
    std::size_t bytes = 0, lines = 0;
    char buffer[1 << 16];
    // The last block is usually short, which makes read fail although bytes arrived; gcount lets
    // it through. A file of 100,000 bytes is counted as 65,536 and then 34,464.
    while (program.read(buffer, sizeof buffer) || program.gcount() > 0) {
        const auto n = static_cast<std::size_t>(program.gcount());
        bytes += n;
        lines += static_cast<std::size_t>(std::count(buffer, buffer + n, '\n'));
    }
    state.counters["program MB"] = static_cast<double>(bytes) / 1e6;
    state.counters["program lines"] = static_cast<double>(lines);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB. It is the peak since the process started, so it includes the
    // source picture and whatever ran earlier.
    state.counters["peak MB"] = static_cast<double>(usage.ru_maxrss) / 1024;
    std::error_code ec;
    fs::remove_all(folder, ec);
}
BENCHMARK(BM_RasterEngrave)->Arg(0)->Arg(2)->ArgName("scanDir")->Unit(benchmark::kMillisecond);

} // namespace

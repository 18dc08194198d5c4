// Generating and writing the program of a list of 10,000 horseshoe holes, 2,000 of each kind,
// beside a small model and outline program.
#include "core/ParaFile.h"
#include "importers/horseshoe/HorseshoeFixture.h"
#include "importers/horseshoe/Horseshoe_Import.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A folder with the shoe's three files, removed with the object.
class ShoeFolder {
public:
    ShoeFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "talvex-shoe-XXXXXX").string();
        if (mkdtemp(pattern.data()))
            root_ = pattern;
        std::string list;
        const char* const kinds[] = {"StudHole", "Nailhole", "SpikeHole", "TrotterHole", "SliderHole"};
        for (int hole = 0; hole < 10000; ++hole)
            list += std::string("*** ") + kinds[hole % 5] + " *** Type: " + std::to_string(hole / 5 % 2) +
                    ", X: " + std::to_string(hole % 100 * 12) + ", Y: " + std::to_string(hole / 100 * 12) +
                    ", Height: 8, Angle: " + std::to_string(hole % 37) + "\n";
        std::ofstream(root_ / "shoe.txt", std::ios::binary) << list;
        std::ofstream(root_ / "shoe.din", std::ios::binary)
            << "%\nG00 Z5\nG00 X0 Y0\nG01 X10 Y0 Z-1 F500\nM30\n";
        std::string model(80, ' ');
        model += std::string("\x01\x00\x00\x00", 4);
        const float triangle[12] = {0, 0, 1, 0, 0, 0, 1200, 0, 2, 0, 1200, 10};
        model.append(reinterpret_cast<const char*>(triangle), sizeof triangle);
        model.append(2, '\0');
        std::ofstream(root_ / "shoe.stl", std::ios::binary) << model;
    }
    ~ShoeFolder()
    {
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    ShoeFolder(const ShoeFolder&) = delete;
    ShoeFolder& operator=(const ShoeFolder&) = delete;
    const fs::path& Root() const { return root_; }

private:
    fs::path root_;
};

void BM_HorseshoeProgram(benchmark::State& state)
{
    // The mill with the second head W that the shoe's program is made for, its table as large
    // as the list's 1.2 m.
    const talvex::test::ShoeMachine machine;
    for (talvex::AxisRecord& axis : talvex::GetAxisParameters().Axes) {
        axis.MinPosition = -2000;
        axis.MaxPosition = 2000;
    }
    const ShoeFolder folder;
    talvex::ParaFile settings(talvex::ParaFile::kUpdate);
    settings.Create(folder.Root() / "GuiSettings.txt");
    long long cut = 0;
    for (auto _ : state) {
        talvex::Horseshoe_Import shoe((folder.Root() / "shoe.txt").string(), nullptr, &settings);
        if (shoe.Load() != 100 || !shoe.Generate()) {
            state.SkipWithError(shoe.GetError().c_str());
            break;
        }
        cut = 0;
        for (int k = 0; k < talvex::kHoleKindCount; ++k)
            cut += shoe.Counts(static_cast<talvex::HoleKind>(k)).cut;
    }
    state.counters["holes cut"] = static_cast<double>(cut);
}
BENCHMARK(BM_HorseshoeProgram)->Unit(benchmark::kMillisecond);

} // namespace

#pragma once
// A horseshoe beside its hole list: a binary STL model and an outline program, written into a
// private folder, with a settings file of the test's own.
#include "core/ParaFile.h"
#include "importers/horseshoe/Horseshoe_Import.h"
#include "machine/AxisConfig.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "machine/ToolTable.h"
#include "support/AxisLetterCodes.h"
#include "support/TempConfigDir.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace talvex::test {

// A binary STL of the triangles (nine floats each); `announced` replaces the header's count.
inline std::string BinaryStl(const std::vector<std::array<float, 9>>& triangles, std::int64_t announced = -1)
{
    std::string bytes(80, ' ');
    const auto count =
        static_cast<std::uint32_t>(announced < 0 ? static_cast<std::int64_t>(triangles.size()) : announced);
    for (int i = 0; i < 4; ++i)
        bytes += static_cast<char>((count >> (8 * i)) & 0xFF);
    for (const auto& t : triangles) {
        char record[50] = {};
        std::memcpy(record + 12, t.data(), sizeof(float) * 9);
        bytes.append(record, sizeof record);
    }
    return bytes;
}

// The model spans x -5..20, y -3..10, z 0..12: offsets 5 and 3, height 12.
inline const std::string kShoeModel = BinaryStl({{-5, -3, 0, 20, -3, 2, 0, 10, 12}});

inline const std::string kShoeOutline = "%\n"
                                        "G00 Z5\n"
                                        "G00 X100 Y50\n"
                                        "G00 X0 Y0\n"
                                        "G64\n"
                                        "G01 X10 Y0 Z-1 F500 (Zone)\n"
                                        "M05\n"
                                        "M30\n";

// The machine a shoe's program is made for, as long as it lives: a mill with the second head W
// (every axis -500..500 mm, 100 mm/s), G53 for one line only, S up to 24000, a centre tolerance
// of 0.01 mm, tools 1 and 2. The import runs its program's first pass on it.
class ShoeMachine {
public:
    ShoeMachine()
    {
        MachineSettings& settings = GetMachineSettings();
        settings.MachineType = kMillingMachine;
        settings.ModalG53 = 2;
        settings.MaxS = 24000;
        settings.DefaultFeed = 1000;
        settings.CenterTolerance = 0.01;
        AxisParameters& axes = GetAxisParameters();
        for (AxisRecord& axis : axes.Axes) {
            axis.Resolution = 1000;
            axis.MaxVelocity = 100;
            axis.WorkAcceler = 1000;
            axis.MinPosition = -500;
            axis.MaxPosition = 500;
        }
        axes.Validate(kMillingMachine);
        GetAxisMap().Build({letters::X, letters::Y, letters::Z, letters::W}, kMillingMachine, axes);
        for (int number = 1; number <= 2; ++number) {
            ToolRecord tool;
            tool.number = tool.place = number;
            tool.dia1 = 2;
            GetToolTable().Put(tool);
        }
    }
    ~ShoeMachine()
    {
        GetToolTable().Clear();
        GetAxisMap() = AxisMap{};
        GetAxisParameters() = AxisParameters{};
        GetMachineSettings() = MachineSettings{};
    }
    ShoeMachine(const ShoeMachine&) = delete;
    ShoeMachine& operator=(const ShoeMachine&) = delete;
};

// The files of shoes in a test's folder, and the settings file the imports read and write.
class ShoeFiles {
public:
    explicit ShoeFiles(const TempConfigDir& dir) : dir_(dir)
    {
        settings.Create(dir_.Root() / "GuiSettings.txt");
        GetHorseshoeSettings() = HorseshoeSettings{};
    }
    ~ShoeFiles() { GetHorseshoeSettings() = HorseshoeSettings{}; }
    ShoeFiles(const ShoeFiles&) = delete;
    ShoeFiles& operator=(const ShoeFiles&) = delete;

    // Writes base.txt (the list), base.din and base.stl; returns the list's name.
    std::string Shoe(const std::string& base, const std::string& list,
                     const std::string& outline = kShoeOutline, const std::string& model = kShoeModel) const
    {
        if (!outline.empty())
            dir_.Write(base + ".din", outline);
        if (!model.empty())
            dir_.Write(base + ".stl", model);
        return dir_.Write(base + ".txt", list).string();
    }

    ParaFile settings{ParaFile::kUpdate};

private:
    const TempConfigDir& dir_;
};

} // namespace talvex::test

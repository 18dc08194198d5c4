/*
 * Builds a complete settings environment for one test and takes it down again. SetUp writes the
 * demo mill and its extra entries into a private folder, opens the parameter files and then loads
 * the process-wide objects from them, so a test that rewrites a file on disk has to reopen and
 * reload before those objects show it. The text helpers cut files into lines and sections for
 * comparison. Because the loaded objects are shared by the whole process, TearDown puts them back
 * to defaults for whichever test runs next.
 */
#pragma once
// The settings files' tests: the demo mill in private folders with a controller address, a module
// list, an offset and a variable, loaded into the process-wide objects as start-up loads them.
#include "ui/setup/SettingsFile.h"

#include "core/Directories.h"
#include "core/GuiParameters.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "core/Parameters.h"
#include "io/IoMapping.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "machine/SpindleMapping.h"
#include "machine/ToolTable.h"
#include "motionrules/LogicArray.h"
#include "support/DemoMill.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace talvex::test {

// Stands in the parameter table as the controller and in the mapping table as module 0, so both
// files name the same device.
inline constexpr const char* kAddress = "00:11:22:33:44:55";
inline constexpr const char* kOtherAddress = "0A:0B:0C:0D:0E:0F";

// Answers with the preset yes and records the question's text; the caption is dropped.
class FakeQuestion final : public SettingsQuestionPort {
public:
    bool AskYesNo(const std::string& text, const std::string&) override
    {
        asked.push_back(text);
        return yes;
    }
    bool yes = true;
    std::vector<std::string> asked;
};

// Splits at line feeds and strips one carriage return, so both line endings compare alike. A final
// line break adds no empty line, but blank lines inside the text are kept: "a\r\n\r\nb" gives "a",
// "" and "b".
inline std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        std::size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(at, end - at);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        at = end + 1;
    }
    return lines;
}

// HOME and XDG_CONFIG_HOME in a private folder (with a "Desktop") while it lives, for the
// desktop icon; both put back at its end.
class PrivateHome {
public:
    explicit PrivateHome(const std::filesystem::path& home)
    {
        // Read before the variables are overwritten below. An unset variable is kept as nullopt,
        // apart from one set to an empty text, so that the destructor can unset it again.
        for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
            const char* value = std::getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
        std::filesystem::create_directories(home / "Desktop");
    }
    ~PrivateHome()
    {
        for (const auto& [name, value] : saved_)
            value ? setenv(name.c_str(), value->c_str(), 1) : unsetenv(name.c_str());
    }
    // A copy would restore the environment a second time, possibly while the other object still
    // needs the private folder.
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

class SettingsFileTest : public ::testing::Test {
protected:
    // Three elements, one of them an interlock's delay.
    static constexpr const char* kLogicLines = "AND,#O20,#I1,#I2\r\nOR,#N3,#I5,#O7\r\nDEL,#O21,#N3,5\r\n";

    void SetUp() override
    {
        CloseParameterFiles(false);
        WriteDemoMill(dirs_, dirs_.Resources().c_str());
        // The demo mill's own table is read back and extended, so its axes stay beside the two
        // added entries.
        dirs_.Write("config/ParameterTable.txt",
                    TempConfigDir::Read(dirs_.Config() / "ParameterTable.txt").value_or("") +
                        "ControllerAdr=" + kAddress + "\r\nOffsetG54_00=5.0\r\n");
        dirs_.Write("config/MappingTable.txt", std::string("moduleNum=1\r\nmoduleAdr_00=") + kAddress + "\r\n");
        dirs_.Write("config/VariableTable.txt", "Var_500=1.5\r\n");
        dirs_.Write("config/LogicArray.txt", kLogicLines);
        OpenParameterFiles();
        LoadAll();
    }
    void TearDown() override
    {
        CloseParameterFiles(false);
        GetAxisParameters() = AxisParameters{};
        GetAxisMap() = AxisMap{};
        GetMachineSettings() = MachineSettings{};
        GetGuiParameters() = GuiParameters{};
        Parameters::ResetForTest();
        // This file object is not opened, so loading from it leaves the logic array without the
        // elements of this test.
        ParaFile none(ParaFile::kUpdate);
        GetLogicArray().Load(none);
    }

    // The process-wide objects from the parameter files, as start-up loads them.
    void LoadAll()
    {
        // Objects are replaced by fresh ones before their load, so a key absent from the file
        // yields the default and not a value from an earlier load. The axis map is read between
        // the axis parameters and the offsets.
        ParaFile& table = GetParameterFile(ParamFile::ParameterTable);
        GetMachineSettings() = MachineSettings{};
        GetMachineSettings().Load(table, true);
        GetAxisParameters() = AxisParameters{};
        GetAxisParameters().Load(table);
        GetAxisMap() = AxisMap{};
        GetAxisMap().Read(table);
        GetAxisParameters().LoadOffsets(table);
        SpindleMappingLoadAll(GetParameterFile(ParamFile::SpindleMapping));
        GetToolTable().Load(GetParameterFile(ParamFile::ToolTable));
        GetGuiParameters() = GuiParameters{};
        GetGuiParameters().Load(GetParameterFile(ParamFile::GuiSettings));
        GetIoMapping().LoadModuleList(GetParameterFile(ParamFile::MappingTable));
        GetIoMapping().ReadMapping(GetParameterFile(ParamFile::MappingTable));
        ParaFile logic(ParaFile::kUpdate); // read from its first line, whatever read it before
        logic.Open(dirs_.Config() / "LogicArray.txt");
        GetLogicArray().Load(logic);
    }

    std::string Config(const std::string& name) const
    {
        // The marker tells an absent file from an empty one in a failed comparison.
        return TempConfigDir::Read(dirs_.Config() / name).value_or("(missing)");
    }
    std::string Path(const std::string& name) const { return (dirs_.Root() / name).string(); }
    std::filesystem::path MacroDir() const { return GetMacroDir(); }

    // The lines of each section of a settings file, in file order.
    std::vector<std::pair<std::string, std::vector<std::string>>> Sections(const std::string& path) const
    {
        std::vector<std::pair<std::string, std::vector<std::string>>> sections;
        // Lines before the first header are dropped, and a missing file yields no sections. A
        // repeated header gives a second entry, which a map would have merged.
        for (const std::string& line : Lines(TempConfigDir::Read(path).value_or(""))) {
            if (line.size() >= 2 && line.front() == '[' && line.back() == ']')
                sections.push_back({line.substr(1, line.size() - 2), {}});
            else if (!sections.empty())
                sections.back().second.push_back(line);
        }
        return sections;
    }
    static bool HasKey(const std::vector<std::string>& lines, const std::string& key)
    {
        // The equals sign is part of the match, so "Var_50" does not find "Var_500=1.5".
        for (const std::string& line : lines)
            if (line.rfind(key + "=", 0) == 0)
                return true;
        return false;
    }

    // Points into this fixture, so the result must not outlive the test.
    SettingsTargets Targets() { return {&view_, nullptr, true}; }

    // Pitch tables of two points for X and Y beside a surface map key, stored as the program
    // stores them.
    void StorePitchTables()
    {
        for (int a = 0; a < 2; ++a) {
            SpindleMapping& mapping = GetSpindleMapping(a);
            mapping.Reset();
            mapping.AddPoint(0.0, 0.0, 0.0);
            mapping.AddPoint(100.0, 100.1, 100.2);
        }
        ParaFile& file = GetParameterFile(ParamFile::SpindleMapping);
        // Set before the save, so the file holds a foreign key when the pitch tables are written
        // into it.
        file.SetRaw("SurfaceMinX", "1.0");
        // A failed assertion leaves just this helper; the calling test goes on, already marked as
        // failed.
        ASSERT_TRUE(SpindleMappingSaveAll(file));
    }

    TempConfigDir dirs_;
    Parameters view_;
};

} // namespace talvex::test

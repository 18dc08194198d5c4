// Golden programs: every golden/*.nc runs through the recording stage, and the calls it makes,
// the operator messages and the result must equal golden/*.calls line for line.
//
// Lines before the "%" line may set up the run: "(setup KEY=VALUE ...)" with the keys
// ExecLevel, ModalG53, StopOnError, CenterAbs, ignoreZPreview, DisplayInch, IgnoreD, HomingOrder,
// MachineType, ThcDivider, MinS; Knife=1 makes a knife cutter (axes X Y Z C) with a tangential
// knife in use (TanStopAngle 5, TanSkipAngle 60); Drum=1 engraves on a drum turned by A
// (1 mm of Y per degree, MaxStopAngle 10). Queries (GetExecLevel) are not recorded.
//
// TALVEX_GOLDEN_UPDATE=1 writes the .calls files from the present results instead of comparing.
#include "InterpreterFixture.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <numbers>
#include <sstream>

namespace talvex {
namespace {

namespace fs = std::filesystem;

const fs::path kGoldenDir = TALVEX_GOLDEN_DIR;

std::vector<std::string> GoldenPrograms()
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(kGoldenDir))
        if (entry.path().extension() == ".nc")
            names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class GCodeGoldenTest : public test::InterpreterFixture, public ::testing::WithParamInterface<std::string> {
protected:
    // The "(setup ...)" directives of the lines before "%".
    void ApplySetup(const std::string& program)
    {
        std::istringstream lines(program);
        std::string line;
        MachineSettings& settings = GetMachineSettings();
        while (std::getline(lines, line) && (line.empty() || line[0] != '%')) {
            if (line.rfind("(setup ", 0) != 0)
                continue;
            std::istringstream words(line.substr(7, line.find(')') - 7));
            std::string word;
            while (words >> word) {
                const auto eq = word.find('=');
                ASSERT_NE(eq, std::string::npos) << word;
                const std::string key = word.substr(0, eq);
                const double value = std::stod(word.substr(eq + 1));
                if (key == "ExecLevel")
                    stage_.execLevel = static_cast<int>(value);
                else if (key == "ModalG53")
                    settings.ModalG53 = static_cast<int>(value);
                else if (key == "StopOnError")
                    settings.StopOnError = value != 0;
                else if (key == "CenterAbs")
                    settings.CenterAbs = value != 0;
                else if (key == "ignoreZPreview")
                    settings.ignoreZPreview = value != 0;
                else if (key == "DisplayInch")
                    settings.DisplayInch = value != 0;
                else if (key == "IgnoreD")
                    settings.IgnoreD = value != 0;
                else if (key == "HomingOrder")
                    GetAxisParameters().HomingOrder = static_cast<int>(value);
                else if (key == "MachineType")
                    settings.MachineType = static_cast<int>(value);
                else if (key == "ThcDivider")
                    settings.ThcDivider = value;
                else if (key == "MinS")
                    settings.MinS = value;
                else if (key == "Knife")
                    UseKnife();
                else if (key == "Drum")
                    UseDrum();
                else
                    FAIL() << "unknown setup key " << key;
            }
        }
    }

    void UseKnife()
    {
        MachineSettings& settings = GetMachineSettings();
        settings.MachineType = kKnifeCutter;
        settings.TanStopAngle = 5;
        settings.TanSkipAngle = 60;
        GetAxisMap().Build({kX, kY, kZ, kC}, kKnifeCutter, GetAxisParameters());
        SetTangentialToolActive(true);
        knife_ = true;
    }
    void UseDrum()
    {
        AxisParameters& axes = GetAxisParameters();
        axes.DrumEngraving = true;
        axes.DrumAxis = 0;
        MachineSettings& settings = GetMachineSettings();
        settings.DefaultRotDia = 360.0 / std::numbers::pi;
        settings.MaxStopAngle = 10;
    }
    void TearDown() override
    {
        if (knife_)
            SetTangentialToolActive(false);
        InterpreterFixture::TearDown();
    }

    std::string Result(int stop) const
    {
        std::string text;
        const std::string folder = kGoldenDir.string() + "/";
        for (std::string line : stage_.lines) {
            if (line == "GetExecLevel")
                continue;
            if (const auto at = line.find(folder); at != std::string::npos)
                line.erase(at, folder.size());
            text += line + "\n";
        }
        for (const auto& message : Messages())
            text += "Print: " + message + "\n";
        text += "Result: " + std::to_string(stop);
        if (stop == kStopError)
            text += " \"" + parser_.GetErrorMessage() + "\"";
        return text + "\n";
    }

    static constexpr int kC = 6;
    bool knife_ = false;
};

TEST_P(GCodeGoldenTest, ProducesTheRecordedCalls)
{
    const fs::path program = kGoldenDir / (GetParam() + ".nc");
    const fs::path expected = kGoldenDir / (GetParam() + ".calls");
    ApplySetup(ReadAll(program));
    parser_.NewMainFile(program.string());
    const std::string result = Result(RunLoaded());
    if (std::getenv("TALVEX_GOLDEN_UPDATE")) {
        std::ofstream(expected, std::ios::binary) << result;
        return;
    }
    ASSERT_TRUE(fs::exists(expected)) << expected;
    EXPECT_EQ(result, ReadAll(expected));
}

INSTANTIATE_TEST_SUITE_P(Programs, GCodeGoldenTest, ::testing::ValuesIn(GoldenPrograms()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

} // namespace
} // namespace talvex

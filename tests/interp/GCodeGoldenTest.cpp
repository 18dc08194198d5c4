// Golden programs: every golden/*.nc runs through the recording stage, and the calls it makes,
// the operator messages and the result must equal golden/*.calls line for line.
//
// Lines before the "%" line may set up the run: "(setup KEY=VALUE ...)" with the keys
// ExecLevel, ModalG53, StopOnError, CenterAbs, ignoreZPreview, DisplayInch, IgnoreD, HomingOrder,
// MachineType, ThcDivider, MinS, ToolChangeMode, AlwaysG79, ToolChangeInt, DoReplaceS,
// ReplaceSby, DoReplaceF, ReplaceFby, SpindleDelay, SpindleRamp, CoolantDelay; Knife=1 makes a
// knife cutter (axes X Y Z C) with a tangential knife in use (TanStopAngle 5, TanSkipAngle 60);
// Drum=1 engraves on a drum turned by A (1 mm of Y per degree, MaxStopAngle 10).
// "(tool N P TYPE DIA LEN S F MAXRPM LIFE USED [skip] [overrideS] [overrideF])" puts a tool into
// the table; "(var N=V)" sets a variable of the view before the run.
// "(macro NAME)" and "(beside NAME)" followed by lines that begin with "|" write a file (the
// lines without their "|") into the macro folder or beside the program. The program runs from a
// private folder; in the results its folder is left out and the macro folder reads "<macros>/".
// Above the preview the stage holds at M0 and M1 as a back end does, and the operator answers the
// pending prompt: it is recorded as an "Ask ..." line and answered by the next
// "(answer ok [VALUE ...])", "(answer no)" or "(answer cancel)" of the setup (OK when none is
// left); a cancelled prompt stops the program with the user break.
// Queries (GetExecLevel) are not recorded.
//
// TALVEX_GOLDEN_UPDATE=1 writes the .calls files from the present results instead of comparing.
#include "InterpreterFixture.h"
#include "core/Directories.h"
#include "interp/AskRequest.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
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
            if (line.rfind("(tool ", 0) == 0) {
                PutGoldenTool(line.substr(6, line.find(')') - 6));
                continue;
            }
            if (line.rfind("(answer ", 0) == 0) {
                answers_.push_back(line.substr(8, line.find(')') - 8));
                continue;
            }
            if (line.rfind("(var ", 0) == 0) {
                const std::string body = line.substr(5, line.find(')') - 5);
                const auto eq = body.find('=');
                ASSERT_NE(eq, std::string::npos) << line;
                view_.SetVar(std::stoi(body.substr(0, eq)), std::stod(body.substr(eq + 1)));
                continue;
            }
            if (line.rfind("(macro ", 0) == 0 || line.rfind("(beside ", 0) == 0) {
                const bool macro = line[1] == 'm';
                const auto open = line.find(' ') + 1;
                currentFile_ = (macro ? MacroFolder() : ProgramFolder()) / line.substr(open, line.find(')') - open);
                fs::create_directories(currentFile_.parent_path());
                std::ofstream(currentFile_, std::ios::binary | std::ios::trunc);
                continue;
            }
            if (!line.empty() && line[0] == '|') {
                ASSERT_FALSE(currentFile_.empty()) << line;
                std::ofstream(currentFile_, std::ios::binary | std::ios::app) << line.substr(1) << "\n";
                continue;
            }
            currentFile_.clear();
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
                else if (key == "ToolChangeMode")
                    settings.ToolChangeMode = static_cast<int>(value);
                else if (key == "AlwaysG79")
                    settings.AlwaysG79 = value != 0;
                else if (key == "ToolChangeInt")
                    settings.ToolChangeInt = value != 0;
                else if (key == "DoReplaceS")
                    settings.DoReplaceS = value != 0;
                else if (key == "ReplaceSby")
                    settings.ReplaceSby = value;
                else if (key == "DoReplaceF")
                    settings.DoReplaceF = value != 0;
                else if (key == "ReplaceFby")
                    settings.ReplaceFby = value;
                else if (key == "SpindleDelay")
                    settings.SpindleDelay = value;
                else if (key == "SpindleRamp")
                    settings.SpindleRamp = value;
                else if (key == "CoolantDelay")
                    settings.CoolantDelay = value;
                else if (key == "Knife")
                    UseKnife();
                else if (key == "Drum")
                    UseDrum();
                else
                    FAIL() << "unknown setup key " << key;
            }
        }
    }

    // number place type dia1 len1 defaultS defaultF maxRpm maxLife useTime [flags]
    void PutGoldenTool(const std::string& fields)
    {
        std::istringstream in(fields);
        ToolRecord tool;
        in >> tool.number >> tool.place >> tool.type >> tool.dia1 >> tool.len1 >> tool.defaultS >> tool.defaultF >>
            tool.maxRpm >> tool.maxLife >> tool.useTime;
        ASSERT_FALSE(in.fail()) << fields;
        std::string flag;
        while (in >> flag) {
            if (flag == "skip")
                tool.skip = true;
            else if (flag == "overrideS")
                tool.overrideS = true;
            else if (flag == "overrideF")
                tool.overrideF = true;
            else
                FAIL() << "unknown tool flag " << flag;
        }
        GetToolTable().Put(tool);
    }
    // The main window at a program stop: it shows the pending prompt and resumes or stops.
    void HoldAtProgramStops()
    {
        stage_.onCommand = [this](const MachineCommand& command) {
            if (command.code == 'M' && (command.number == 0 || command.number == 1) &&
                stage_.execLevel > kExecPreview && !parser_.ShowAskDialog())
                throw Error_t(kErrUserBreak);
        };
        previousPresenter_ = SetAskPresenter([this](AskRequest& request) { return Answer(request); });
    }
    bool Answer(AskRequest& request)
    {
        std::string line = "Ask kind=" + std::to_string(request.GetKind()) +
                           " style=" + std::to_string(request.GetStyle()) + " caption=\"" + request.GetCaption() +
                           "\" message=\"" + request.GetMessage() + "\"";
        if (!request.GetHeading().empty())
            line += " heading=\"" + request.GetHeading() + "\"";
        if (!request.GetPicture().empty())
            line += " picture=\"" + request.GetPicture() + "\"";
        for (int i = 0; i < request.GetCount(); ++i) {
            const AskValue& entry = request.GetEntry(i);
            line += " [" + entry.label + "=" + test::PipelineNumber(entry.value);
            if (entry.minimum > std::numeric_limits<double>::lowest())
                line += " min=" + test::PipelineNumber(entry.minimum);
            if (entry.maximum < std::numeric_limits<double>::max())
                line += " max=" + test::PipelineNumber(entry.maximum);
            line += "]";
        }
        stage_.lines.push_back(line);
        std::istringstream answer(answers_.empty() ? std::string("ok") : answers_.front());
        if (!answers_.empty())
            answers_.erase(answers_.begin());
        std::string word;
        answer >> word;
        if (word == "cancel")
            return false;
        request.SetResult(word == "ok" ? 1 : 0);
        double value = 0;
        for (int i = 0; word == "ok" && answer >> value; ++i)
            request.SetValue(value, i);
        return true;
    }
    void TearDown() override
    {
        SetAskPresenter(previousPresenter_);
        SetPrintDecimals(3);
        InterpreterFixture::TearDown();
    }

    fs::path MacroFolder() const { return fs::path(GetMacroDir()); }
    fs::path ProgramFolder() const { return dir_.Root() / "programs"; }

    void UseKnife()
    {
        MachineSettings& settings = GetMachineSettings();
        settings.MachineType = kKnifeCutter;
        settings.TanStopAngle = 5;
        settings.TanSkipAngle = 60;
        GetAxisMap().Build({kX, kY, kZ, kC}, kKnifeCutter, GetAxisParameters());
        // The tool in the spindle is a tangential knife.
        ToolRecord knife;
        knife.number = 1;
        knife.place = 1;
        knife.type = 13;
        GetToolTable().Put(knife);
        view_.SetVar(920, 1);
        view_.SetVar(921, 1);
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

    std::string Result(int stop) const
    {
        std::string text;
        for (const std::string& line : stage_.lines) {
            if (line != "GetExecLevel")
                text += Folders(line) + "\n";
        }
        for (const auto& message : Messages())
            text += "Print: " + Folders(message) + "\n";
        text += "Result: " + std::to_string(stop);
        if (stop == kStopError)
            text += " \"" + Folders(parser_.GetErrorMessage()) + "\"";
        return text + "\n";
    }
    // The private folders in a line, by their roles.
    std::string Folders(std::string line) const
    {
        const std::pair<std::string, std::string> folders[] = {
            {ProgramFolder().string() + "/", ""},
            {MacroFolder().string() + "/", "<macros>/"},
            {dir_.Root().string(), "<root>"},
        };
        for (const auto& [folder, role] : folders)
            for (auto at = line.find(folder); at != std::string::npos; at = line.find(folder, at + role.size()))
                line.replace(at, folder.size(), role);
        return line;
    }

    static constexpr int kC = 6;
    std::vector<std::string> answers_;
    AskPresenter previousPresenter_;
    fs::path currentFile_;
};

TEST_P(GCodeGoldenTest, ProducesTheRecordedCalls)
{
    const fs::path program = kGoldenDir / (GetParam() + ".nc");
    const fs::path expected = kGoldenDir / (GetParam() + ".calls");
    const std::string text = ReadAll(program);
    ApplySetup(text);
    HoldAtProgramStops();
    const fs::path copy = ProgramFolder() / program.filename();
    fs::create_directories(copy.parent_path());
    std::ofstream(copy, std::ios::binary) << text;
    parser_.NewMainFile(copy.string());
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

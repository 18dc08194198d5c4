// The real start-up of the application, each case in a process and folders of its own, every
// box answered by the modal answerer.
#include "ui/app/Talvex2App.h"
#include "ui/main/frame/FrameJogSide.h"
#include "ui/main/frame/Talvex2Frame.h"
#include "views/MessageList.h"
#include "views/view3d/GCodeGrafic.h"

#include "core/GuiParameters.h"
#include "core/OwnFiles.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "core/lang/LanguageCatalog.h"
#include "machine/AxisMap.h"
#include "machine/MachineSettings.h"
#include "machine/ToolTable.h"
#include "platform/FolderLock.h"
#include "support/DemoMill.h"
#include "support/GuiTest.h"
#include "support/ModalAnswerer.h"
#include "support/TempConfigDir.h"
#include "support/TestDriver.h"
#include "support/TextOrder.h"
#include "ui/dialogs/setup/TreeFileDialog.h"
#include "ui/setup/SettingsFile.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <csignal>
#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <string>
#include <vector>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/treectrl.h>

namespace talvex {
namespace {

using test::ModalAnswerer;
using test::InOrder;
using test::TempConfigDir;

const bool kUsesTalvexApp = test::UseAppForTests(&CreateTalvex2App);

// A configuration of an earlier start: English stored, a three-axis mill, the other files empty.
void WriteStoredEnglishMill(const TempConfigDir& dir)
{
    dir.Write("resources/lang/English.mo", *TempConfigDir::Read(TALVEX_SOURCE_DIR "/resources/lang/English.mo"));
    dir.Write("config/ParameterTable.txt", "Language=English\r\nAxis#0=X\r\nAxis#1=Y\r\nAxis#2=Z\r\n");
    for (const char* name : {"VariableTable.txt", "ToolTable.txt", "MappingTable.txt", "GuiSettings.txt", "Users.txt"})
        dir.Write(std::string("config/") + name, "");
}

// The toolkit's log lines before the program's log takes over.
class ToolkitLogCapture : public wxLog {
public:
    ToolkitLogCapture() : previous_(wxLog::SetActiveTarget(this)) {}
    ~ToolkitLogCapture() override
    {
        if (wxLog::GetActiveTarget() == this)
            wxLog::SetActiveTarget(previous_);
    }
    std::vector<std::string> lines;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& msg) override { lines.push_back(msg.utf8_string()); }
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        DoLogTextAtLevel(level, msg);
    }

private:
    wxLog* previous_;
};

TEST(Talvex2App, AnotherInstanceEndsStartUpAndLeavesTheLogAlone)
{
    ASSERT_TRUE(kUsesTalvexApp);
    TempConfigDir dir;
    test::TestDriver driver; // the hardware selection scans there, never on the host's adapters
    const std::string oldLog(120000, 'o');
    const auto log = dir.Write("data/log.txt", oldLog);
    // The lock of a start beside this one, taken a moment ago: its file is still empty.
    FolderLock other;
    ASSERT_EQ(other.Take(dir.Data().string(), kFolderLockName), FolderLock::Result::kTaken);

    ToolkitLogCapture capture;
    ModalAnswerer answerer;
    EXPECT_FALSE(test::StartApp());
    EXPECT_EQ(capture.lines, std::vector<std::string>{"Talvex2T is already running"});
    EXPECT_EQ(TempConfigDir::Read(log), oldLog);
    EXPECT_FALSE(std::filesystem::exists(dir.Data() / "log.tmp"));
    EXPECT_TRUE(answerer.Seen().empty());
}

// Users with data folders of their own share the machine-wide configuration folder: a second
// program on it ends as one on the same data folder does, naming the folder.
TEST(Talvex2App, AnotherProgramOnTheConfigurationFolderEndsStartUp)
{
    ASSERT_TRUE(kUsesTalvexApp);
    TempConfigDir dir;
    test::TestDriver driver; // the hardware selection scans there, never on the host's adapters
    test::WriteDemoMill(dir, TALVEX_SOURCE_DIR "/resources");
    const std::string table = TempConfigDir::Read(dir.Config() / "ParameterTable.txt").value_or("");
    FolderLock other; // the first program, its own data folder
    ASSERT_EQ(other.Take(dir.Config().string(), kFolderLockName), FolderLock::Result::kTaken);

    ToolkitLogCapture capture;
    ModalAnswerer answerer;
    EXPECT_FALSE(test::StartApp());
    EXPECT_EQ(capture.lines, std::vector<std::string>{"Talvex2T is already running on the configuration folder " +
                                                      dir.Config().string()});
    EXPECT_FALSE(std::filesystem::exists(dir.Data() / "log.txt"));
    EXPECT_EQ(TempConfigDir::Read(dir.Config() / "ParameterTable.txt"), table);
    EXPECT_TRUE(answerer.Seen().empty());
    // The refused start leaves the lock's file, which a second program on another computer
    // meets, where it was.
    EXPECT_TRUE(std::filesystem::is_regular_file(dir.Config() / kFolderLockName));
}

TEST(Talvex2App, FirstStartAsksForTheLanguageAndSetsUpAThreeAxisMill)
{
    ASSERT_TRUE(kUsesTalvexApp);
    TempConfigDir dir;
    test::TestDriver driver; // the hardware selection scans there, never on the host's adapters
    dir.Write("resources/lang/English.mo", *TempConfigDir::Read(TALVEX_SOURCE_DIR "/resources/lang/English.mo"));
    std::filesystem::create_directories(dir.Config() / "defaults"); // no preset: no chooser
    ModalAnswerer answerer;
    answerer.Answer(wxID_CANCEL);
    answerer.Answer(wxID_CANCEL); // the hardware selection: nothing is chosen yet
    answerer.Answer(wxID_OK);     // the two start-up notices
    answerer.Answer(wxID_OK);
    ASSERT_TRUE(test::StartApp());

    ASSERT_GE(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].className, "wxSingleChoiceDialog");
    EXPECT_EQ(answerer.Seen()[0].title, "Talvex2T translation");
    ASSERT_EQ(answerer.Seen().size(), 4u) << answerer.Seen().back().title << ": " << answerer.Seen().back().message;
    EXPECT_EQ(answerer.Seen()[1].title, "Select Controller Hardware");
    EXPECT_EQ(answerer.Seen()[2].title, "Important information");
    EXPECT_EQ(answerer.Seen()[3].title, "Additional hint");
    EXPECT_EQ(GetMachineSettings().Language, "");
    EXPECT_EQ(ActiveLanguageCatalog(), "");

    // The three-axis mill is in force and saved.
    EXPECT_TRUE(GetAxisMap().IsAxisUsed(0) && GetAxisMap().IsAxisUsed(1) && GetAxisMap().IsAxisUsed(2));
    EXPECT_FALSE(GetAxisMap().IsAxisUsed(3));
    const auto table = TempConfigDir::Read(dir.Config() / "ParameterTable.txt");
    ASSERT_TRUE(table);
    EXPECT_NE(table->find("CenterTolerance=0.01"), std::string::npos);

    auto& app = wxGetApp();
    ASSERT_NE(app.MainFrame, nullptr);
    EXPECT_TRUE(app.MainFrame->IsShown());
    EXPECT_EQ(app.ParamSetName, "");
    EXPECT_TRUE(app.InitDone);
    const auto log = TempConfigDir::Read(dir.Data() / "log.txt");
    ASSERT_TRUE(log);
    EXPECT_TRUE(InOrder(*log, {"start of log", "load parameter files", "Talvex2App::OnInit()", "InitMachine()",
                               "Init() ok"}))
        << *log;

    // Closing the window ends the run with the last log line.
    app.MainFrame->Close();
    EXPECT_TRUE(test::PumpUntil([&app] { return app.MainFrame == nullptr; }));
    test::StopApp();
    const auto finished = TempConfigDir::Read(dir.Data() / "log.txt");
    ASSERT_TRUE(finished);
    EXPECT_NE(finished->find("end of log\n", finished->size() - 12), std::string::npos) << *finished;
}

TEST(Talvex2App, NextStartLoadsTheStoredLanguageWithoutAsking)
{
    ASSERT_TRUE(kUsesTalvexApp);
    TempConfigDir dir;
    test::TestDriver driver; // the hardware selection scans there, never on the host's adapters
    WriteStoredEnglishMill(dir);
    ModalAnswerer answerer;
    answerer.Answer(wxID_CANCEL); // the hardware selection: nothing is chosen yet
    answerer.Answer(wxID_OK);     // the two start-up notices, and nothing else
    answerer.Answer(wxID_OK);
    ASSERT_TRUE(test::StartApp());
    ASSERT_EQ(answerer.Seen().size(), 3u) << answerer.Seen().back().title;
    EXPECT_EQ(answerer.Seen()[0].title, "Select Controller Hardware");
    EXPECT_EQ(answerer.Seen()[1].title, "Important information");
    EXPECT_EQ(ActiveLanguageCatalog(), "English");
    EXPECT_EQ(GetMachineSettings().Language, "English");
    ASSERT_NE(wxGetApp().MainFrame, nullptr);
    test::StopApp();
}

TEST(Talvex2App, AJogChoiceSavedForUnorderedListsKeepsItsValueNowAndAtTheNextStart)
{
    ASSERT_TRUE(kUsesTalvexApp);
    TempConfigDir dir;
    dir.Write("resources/lang/English.mo", *TempConfigDir::Read(TALVEX_SOURCE_DIR "/resources/lang/English.mo"));
    dir.Write("config/ParameterTable.txt", "Language=English\r\nAxis#0=X\r\nJogSpeed_00=1000\r\nJogSpeed_01=100\r\n"
                                           "JogSpeed_02=10\r\nJogStep_00=1\r\nJogStep_01=0.1\r\nJogStep_02=10\r\n");
    // 1000 mm/min, and the step list's third item below "continous": 1 mm.
    dir.Write("config/GuiSettings.txt", "JogSpeedIndex=0\r\nJogStepIndex=3\r\n");
    for (const char* name : {"VariableTable.txt", "ToolTable.txt", "MappingTable.txt", "Users.txt"})
        dir.Write(std::string("config/") + name, "");
    ModalAnswerer answerer;
    answerer.Answer(wxID_CANCEL); // the hardware selection
    answerer.Answer(wxID_OK);     // the two start-up notices
    answerer.Answer(wxID_OK);
    ASSERT_TRUE(test::StartApp());
    ASSERT_NE(wxGetApp().MainFrame, nullptr);
    const Jogging& jog = wxGetApp().MainFrame->JogSide().jog;
    EXPECT_DOUBLE_EQ(jog.ActJogSpeed(), 1000.0 / 60);
    EXPECT_EQ(jog.ActJogStep(), 1);

    // Both files hold the order and the moved choice already, so that a next start, also one
    // after a crash, reads them as one.
    ParaFile table(ParaFile::kUpdate), gui(ParaFile::kUpdate);
    ASSERT_TRUE(table.Open(dir.Config() / "ParameterTable.txt"));
    ASSERT_TRUE(gui.Open(dir.Config() / "GuiSettings.txt"));
    double speed = 0, step = 0;
    int speedIndex = -1, stepIndex = -1;
    EXPECT_TRUE(table.GetDouble("JogSpeed_02", speed) && table.GetDouble("JogStep_01", step));
    EXPECT_EQ(speed, 1000);
    EXPECT_EQ(step, 1);
    EXPECT_TRUE(gui.GetInt("JogSpeedIndex", speedIndex) && gui.GetInt("JogStepIndex", stepIndex));
    EXPECT_EQ(speedIndex, 2);
    EXPECT_EQ(stepIndex, 2);
    test::StopApp();
}

// The application as started with one argument on its command line.
auto& StartWithArgument(const std::string& argument)
{
    const char* args[] = {"talvex", argument.c_str(), nullptr};
    auto& app = wxGetApp();
    app.argc = 2;
    app.argv.Init(2, const_cast<char**>(args));
    return app;
}

// The boxes of a first start whose argument is refused.
void AnswerRefusedArgumentFirstStart(ModalAnswerer& answerer)
{
    answerer.Answer(wxID_OK);     // the invalid-argument message
    answerer.Answer(wxID_CANCEL); // the language chooser
    answerer.Answer(wxID_CANCEL); // the hardware selection: nothing is chosen yet
    answerer.Answer(wxID_OK);     // the two start-up notices
    answerer.Answer(wxID_OK);
}

std::string RefusedArgumentMessage(const std::string& argument, const std::string& reason = {})
{
    return "Program was called with invalid argument: " + argument + (reason.empty() ? "" : "\n" + reason) +
           "\nParameters will default to previous settings.";
}

TEST(Talvex2App, AFolderArgumentIsRefusedAndTheFirstStartGoesOn)
{
    ASSERT_TRUE(kUsesTalvexApp);
    TempConfigDir dir;
    test::TestDriver driver; // the hardware selection scans there, never on the host's adapters
    const std::string folder = (dir.Root() / "resources").string();
    auto& app = StartWithArgument(folder);

    ModalAnswerer answerer;
    AnswerRefusedArgumentFirstStart(answerer);
    ASSERT_TRUE(test::StartApp());
    ASSERT_EQ(answerer.Seen().size(), 5u);
    EXPECT_EQ(answerer.Seen()[0].message, RefusedArgumentMessage(folder, "The file is no regular file."));
    EXPECT_EQ(answerer.Seen()[1].title, "Talvex2T translation");
    // The first start's machine is set up all the same, and the window gets no parameter set.
    EXPECT_TRUE(GetAxisMap().IsAxisUsed(2));
    EXPECT_EQ(app.ParamSetName, "");
    test::StopApp();
}

// A readable file that is no settings file, or one cut short, copies nothing: it is told with the
// reason, and a first start goes on.
struct RefusedFile {
    const char* name;
    std::string bytes;
    const char* reason;
};

class NotASettingsFile : public ::testing::TestWithParam<RefusedFile> {};

TEST_P(NotASettingsFile, IsRefusedAndTheFirstStartGoesOn)
{
    ASSERT_TRUE(kUsesTalvexApp);
    TempConfigDir dir;
    test::TestDriver driver; // the hardware selection scans there, never on the host's adapters
    const std::string file = dir.Write("given.ini", GetParam().bytes).string();
    auto& app = StartWithArgument(file);

    ModalAnswerer answerer;
    AnswerRefusedArgumentFirstStart(answerer);
    ASSERT_TRUE(test::StartApp());
    ASSERT_EQ(answerer.Seen().size(), 5u) << answerer.Seen().back().title;
    EXPECT_EQ(answerer.Seen()[0].message, RefusedArgumentMessage(file, GetParam().reason));
    EXPECT_EQ(answerer.Seen()[1].title, "Talvex2T translation");
    EXPECT_TRUE(GetAxisMap().IsAxisUsed(0) && GetAxisMap().IsAxisUsed(1) && GetAxisMap().IsAxisUsed(2));
    EXPECT_EQ(app.ParamSetName, "");
    const auto log = TempConfigDir::Read(dir.Data() / "log.txt");
    ASSERT_TRUE(log);
    EXPECT_EQ(log->find("copied into the parameter files"), std::string::npos) << *log;
    test::StopApp();
}

INSTANTIATE_TEST_SUITE_P(
    Files, NotASettingsFile,
    ::testing::Values(RefusedFile{"GCodeProgram", "G0 X10 Y10\r\nG1 Z-1 F100\r\nM30\r\n", "The file holds no settings."},
                      RefusedFile{"RandomBytes", std::string("\x01\x7f[\x80\xff]\x00\x1b", 8),
                                  "The file holds no settings."},
                      // The launcher's file cut after the "10" of "1000.0" steps per unit.
                      RefusedFile{"CutInsideAValue", "[MachineParameters]\r\nAxis#0=X\r\nResolution_00=10",
                                  "The file ends inside its [MachineParameters] section: it is cut short."},
                      RefusedFile{"ToolListShortOfItsCount", "[ToolList]\r\nnumT_00=3.0\r\nnumTools=2\r\n",
                                  "The file ends inside its [ToolList] section: it is cut short."}),
    [](const auto& info) { return std::string(info.param.name); });

// A start-up copy killed part-way (by the file size limit, as it writes the variable table) left
// some parameter files with the file's settings and the others with their own: the next start
// tells which, unless it copies the same file to its end.
class SettingsCopyCutShort : public ::testing::TestWithParam<bool> {};

TEST_P(SettingsCopyCutShort, IsToldAtTheNextStartUnlessItCopiesTheFileAgain)
{
    ASSERT_TRUE(kUsesTalvexApp);
    const bool again = GetParam();
    TempConfigDir dir;
    test::TestDriver driver; // the hardware selection scans there, never on the host's adapters
    WriteStoredEnglishMill(dir);
    std::string variables = "[UserVariables]\r\n";
    for (int i = 0; i < 3000; ++i)
        variables += "#" + std::to_string(1000 + i) + "=" + std::string(90, '1') + "\r\n";
    const std::string file =
        dir.Write("shop.ini", "[MachineParameters]\r\nMachineDescr=copied\r\n[ToolList]\r\nnumTools=0\r\n" + variables)
            .string();
    const pid_t child = ::fork();
    if (child == 0) {
        const rlimit limit{200000, 200000};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        OpenParameterFiles();
        ImportSettings(file);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    if (again)
        StartWithArgument(file);

    ModalAnswerer answerer;
    if (!again)
        answerer.Answer(wxID_OK); // the copy cut short
    answerer.Answer(wxID_CANCEL); // the hardware selection: nothing is chosen yet
    answerer.Answer(wxID_OK);     // the two start-up notices
    answerer.Answer(wxID_OK);
    ASSERT_TRUE(test::StartApp());
    ASSERT_EQ(answerer.Seen().size(), again ? 3u : 4u) << answerer.Seen().back().title;
    if (again) {
        EXPECT_EQ(answerer.Seen()[0].title, "Select Controller Hardware");
        EXPECT_EQ(TempConfigDir::Read(dir.Config() / "VariableTable.txt").value_or("").find("#1000="), 0u);
    } else {
        EXPECT_EQ(answerer.Seen()[0].title, "Import Parameters");
        const std::string& told = answerer.Seen()[0].message;
        EXPECT_EQ(told.rfind("The copy of the settings file " + file + " at the last start was cut short.", 0), 0u)
            << told;
        for (const char* name : {"ParameterTable.txt", "ToolTable.txt", "VariableTable.txt"})
            EXPECT_NE(told.find("\n" + (dir.Config() / name).string()), std::string::npos) << name << "\n" << told;
        EXPECT_EQ(answerer.Seen()[1].title, "Select Controller Hardware");
    }
    EXPECT_EQ(GetMachineSettings().MachineDescr, "copied");
    test::StopApp();
}

INSTANTIATE_TEST_SUITE_P(Starts, SettingsCopyCutShort, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "WithTheSameFile" : "WithoutAFile"; });

TEST(Talvex2App, ANamedSettingsFileIsCopiedAndNamesTheParameterSet)
{
    ASSERT_TRUE(kUsesTalvexApp);
    TempConfigDir dir;
    test::TestDriver driver; // the hardware selection scans there, never on the host's adapters
    dir.Write("resources/lang/English.mo", *TempConfigDir::Read(TALVEX_SOURCE_DIR "/resources/lang/English.mo"));
    dir.Write("config/defaults/mill.ini", "[MachineParameters]\r\nMachineDescr=preset\r\n");
    const std::string file =
        dir.Write("shop.ini", "[MachineParameters]\r\nLanguage=English\r\nMachineDescr=from the file\r\nAxis#0=X\r\n"
                              "Axis#1=Y\r\nAxis#2=0\r\nAxis#3=0\r\nAxis#4=0\r\nAxis#5=0\r\nAxis#6=0\r\nAxis#7=0\r\n"
                              "Axis#8=0\r\n")
            .string();
    auto& app = StartWithArgument(file);

    ModalAnswerer answerer;
    answerer.Answer(wxID_CANCEL); // the hardware selection: the file chooses no module
    answerer.Answer(wxID_OK);     // the two start-up notices, no preset chooser
    answerer.Answer(wxID_OK);
    ASSERT_TRUE(test::StartApp());
    ASSERT_EQ(answerer.Seen().size(), 3u) << answerer.Seen().back().title;
    EXPECT_EQ(answerer.Seen()[0].title, "Select Controller Hardware");
    EXPECT_EQ(app.ParamSetName, wxString::FromUTF8(file));
    EXPECT_EQ(GetMachineSettings().MachineDescr, "from the file");
    EXPECT_TRUE(GetAxisMap().IsAxisUsed(1));
    EXPECT_FALSE(GetAxisMap().IsAxisUsed(2));
    EXPECT_NE(TempConfigDir::Read(dir.Config() / "ParameterTable.txt").value_or("").find("from the file"),
              std::string::npos);
    test::StopApp();
}

// A file that brings no machine (a colleague's tool list, a machine section without its axis map)
// still gets the first start its machine.
class NoMachineInTheFile : public ::testing::TestWithParam<std::pair<const char*, const char*>> {};

TEST_P(NoMachineInTheFile, AFirstStartGetsTheStarterMachine)
{
    ASSERT_TRUE(kUsesTalvexApp);
    TempConfigDir dir;
    test::TestDriver driver; // the hardware selection scans there, never on the host's adapters
    std::filesystem::create_directories(dir.Config() / "defaults"); // no preset: no chooser
    const std::string file =
        dir.Write("given.ini", std::string(GetParam().second) +
                                   "[ToolList]\r\nnumT_00=3.0\r\nnumP_00=3.0\r\nnumTools=1\r\n")
            .string();
    StartWithArgument(file);

    ModalAnswerer answerer;
    answerer.Answer(wxID_CANCEL); // the language chooser
    answerer.Answer(wxID_CANCEL); // the hardware selection: nothing is chosen yet
    answerer.Answer(wxID_OK);     // the two start-up notices
    answerer.Answer(wxID_OK);
    ASSERT_TRUE(test::StartApp());
    ASSERT_EQ(answerer.Seen().size(), 4u) << answerer.Seen().back().title;
    EXPECT_EQ(answerer.Seen()[0].title, "Talvex2T translation");
    EXPECT_TRUE(GetAxisMap().IsAxisUsed(0) && GetAxisMap().IsAxisUsed(1) && GetAxisMap().IsAxisUsed(2));
    EXPECT_NE(TempConfigDir::Read(dir.Config() / "ParameterTable.txt").value_or("").find("CenterTolerance=0.01"),
              std::string::npos);
    EXPECT_NE(TempConfigDir::Read(dir.Config() / "ToolTable.txt").value_or("").find("numT_00=3.0"),
              std::string::npos);
    test::StopApp();
}

INSTANTIATE_TEST_SUITE_P(
    Files, NoMachineInTheFile,
    ::testing::Values(std::pair<const char*, const char*>{"ALoneToolList", ""},
                      std::pair<const char*, const char*>{"AMachineHeaderAlone", "[MachineParameters]\r\n"},
                      std::pair<const char*, const char*>{"AMachineCutBeforeItsAxes",
                                                          "[MachineParameters]\r\nLanguage=\r\nMachineType=0\r\n"
                                                          "MachineDescr=shop\r\n"}),
    [](const auto& info) { return std::string(info.param.first); });

// The first start's preset chooser: the one preset selected and OK.
std::vector<test::ModalStep> ChoosePreset(wxDialog& dialog)
{
    auto& tree = static_cast<TreeFileDialog&>(dialog);
    return {test::Do([&tree] {
                wxTreeItemIdValue cookie;
                tree.tree->SelectItem(tree.tree->GetFirstChild(tree.tree->GetRootItem(), cookie));
            }),
            test::Press(dialog, wxID_OK)};
}

TEST(Talvex2App, FirstStartImportsTheChosenPreset)
{
    ASSERT_TRUE(kUsesTalvexApp);
    TempConfigDir dir;
    test::TestDriver driver; // the hardware selection scans there, never on the host's adapters
    const std::string preset =
        dir.Write("config/defaults/four axes.ini",
                  "[MachineParameters]\r\nMachineDescr=four axes\r\nAxis#0=X\r\nAxis#1=Y\r\nAxis#2=Z\r\n"
                  "Axis#3=A\r\nAxis#4=0\r\nAxis#5=0\r\nAxis#6=0\r\nAxis#7=0\r\nAxis#8=0\r\nDemoMode=1\r\n"
                  "[GuiParameters]\r\nExportParaPath=/from/the/preset.ini\r\n")
            .string();
    ModalAnswerer answerer;
    answerer.Answer(wxID_CANCEL); // the language chooser
    answerer.Script(&ChoosePreset);
    answerer.Answer(wxID_OK); // the two start-up notices
    answerer.Answer(wxID_OK);
    ASSERT_TRUE(test::StartApp());
    ASSERT_EQ(answerer.Seen().size(), 4u) << answerer.Seen().back().title;
    EXPECT_EQ(answerer.Seen()[1].title, "Predefined parameters");
    EXPECT_EQ(wxGetApp().ParamSetName, wxString::FromUTF8(preset));
    EXPECT_EQ(GetMachineSettings().MachineDescr, "four axes");
    EXPECT_TRUE(GetAxisMap().IsAxisUsed(3));
    // Before the main window the GUI settings are not taken.
    EXPECT_NE(GetGuiParameters().exportParaPath, "/from/the/preset.ini");
    ASSERT_NE(wxGetApp().MainFrame, nullptr);
    test::StopApp();
}

TEST(Talvex2App, FirstStartWithThePresetChooserCancelledSetsUpTheThreeAxisMill)
{
    ASSERT_TRUE(kUsesTalvexApp);
    TempConfigDir dir;
    test::TestDriver driver; // the hardware selection scans there, never on the host's adapters
    dir.Write("config/defaults/four axes.ini", "[MachineParameters]\r\nMachineDescr=four axes\r\nAxis#3=A\r\n");
    ModalAnswerer answerer;
    answerer.Answer(wxID_CANCEL); // the language chooser
    answerer.Answer(wxID_CANCEL); // the preset chooser
    answerer.Answer(wxID_CANCEL); // the hardware selection: nothing is chosen yet
    answerer.Answer(wxID_OK);     // the two start-up notices
    answerer.Answer(wxID_OK);
    ASSERT_TRUE(test::StartApp());
    ASSERT_EQ(answerer.Seen().size(), 5u) << answerer.Seen().back().title;
    EXPECT_EQ(answerer.Seen()[1].title, "Predefined parameters");
    EXPECT_EQ(answerer.Seen()[2].title, "Select Controller Hardware");
    EXPECT_EQ(wxGetApp().ParamSetName, "");
    EXPECT_NE(GetMachineSettings().MachineDescr, "four axes");
    EXPECT_TRUE(GetAxisMap().IsAxisUsed(2));
    EXPECT_FALSE(GetAxisMap().IsAxisUsed(3));
    test::StopApp();
}

// A preset or a named settings file cut inside its axis map (just after "Axis#0=X") is no machine:
// the first start gets the three-axis mill with the file's other settings over it, and is told.
// The named file is given relative to the folder the program was started in.
class CutAxisMap : public ::testing::TestWithParam<bool> {};

TEST_P(CutAxisMap, GoesOverTheThreeAxisMill)
{
    ASSERT_TRUE(kUsesTalvexApp);
    const std::string cut = "[MachineParameters]\r\nMachineDescr=cut short\r\nCenterTolerance=0.05\r\nAxis#0=X\r\n";
    const bool preset = GetParam();
    {
        TempConfigDir dir;
        test::TestDriver driver; // the hardware selection scans there, never on the host's adapters
        std::filesystem::create_directories(dir.Config() / "defaults");
        const std::string file = dir.Write(preset ? "config/defaults/cut.ini" : "given.ini", cut).string();
        std::filesystem::current_path(dir.Root());
        auto& app = preset ? wxGetApp() : StartWithArgument("given.ini");
        if (preset)
            app.argc = 1;
        ModalAnswerer answerer;
        if (!preset)
            answerer.Answer(wxID_OK); // the axis map kept
        answerer.Answer(wxID_CANCEL); // the language chooser
        if (preset) {
            answerer.Script(&ChoosePreset);
            answerer.Answer(wxID_OK); // the axis map kept
        }
        answerer.Answer(wxID_CANCEL); // the hardware selection: nothing is chosen yet
        answerer.Answer(wxID_OK);     // the two start-up notices
        answerer.Answer(wxID_OK);
        ASSERT_TRUE(test::StartApp());
        const std::size_t told = preset ? 2 : 0;
        ASSERT_GT(answerer.Seen().size(), told);
        EXPECT_NE(answerer.Seen()[told].message.find("[MachineParameters]"), std::string::npos)
            << answerer.Seen()[told].title << ": " << answerer.Seen()[told].message;
        EXPECT_EQ(app.ParamSetName, wxString::FromUTF8(file));
        EXPECT_EQ(GetAxisMap().UsedMask(), 0b111);
        EXPECT_EQ(GetMachineSettings().MachineDescr, "cut short");
        const std::string table = TempConfigDir::Read(dir.Config() / "ParameterTable.txt").value_or("");
        for (const char* line : {"Axis#2=Z\r\n", "MachineDescr=cut short\r\n", "CenterTolerance=0.05\r\n"})
            EXPECT_NE(table.find(line), std::string::npos) << line << table;
        test::StopApp();
    }
}

INSTANTIATE_TEST_SUITE_P(Files, CutAxisMap, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "AsPreset" : "AsStartArgument"; });

// A first start writes its machine into the parameter table only at its end: a table without an
// axis map, whatever else it holds, is a first start cut short and starts again; a preset that
// brings no machine is refused with its reason. Each ends with the three-axis mill, saved.
struct OddFirstStart {
    const char* name;
    const char* table;  // ParameterTable.txt as the cut-short start left it; null: none
    const char* preset; // the one file of "defaults"; null: none, no chooser
    const char* reason; // why the preset is refused
};

class InterruptedFirstStart : public ::testing::TestWithParam<OddFirstStart> {};

TEST_P(InterruptedFirstStart, EndsWithTheThreeAxisMill)
{
    ASSERT_TRUE(kUsesTalvexApp);
    const OddFirstStart& c = GetParam();
    TempConfigDir dir;
    test::TestDriver driver; // the hardware selection scans there, never on the host's adapters
    // What a write cut short by the kill left beside the files.
    const std::filesystem::path left = dir.Config() / "MappingTable.txt.tmp4242-0";
    if (c.table) {
        dir.Write("config/ParameterTable.txt", c.table);
        for (const char* name : {"VariableTable.txt", "ToolTable.txt", "MappingTable.txt", "GuiSettings.txt",
                                 "Users.txt"})
            dir.Write(std::string("config/") + name, "");
        dir.Write("config/MappingTable.txt.tmp4242-0", "NumInputs=0\r\n");
    }
    std::filesystem::create_directories(dir.Config() / "defaults");
    if (c.preset)
        dir.Write("config/defaults/preset.ini", c.preset);
    ModalAnswerer answerer;
    answerer.Answer(wxID_CANCEL); // the language chooser
    if (c.preset) {
        answerer.Script(&ChoosePreset);
        answerer.Answer(wxID_OK); // the preset refused
    }
    answerer.Answer(wxID_CANCEL); // the hardware selection: nothing is chosen yet
    answerer.Answer(wxID_OK);     // the two start-up notices
    answerer.Answer(wxID_OK);
    ASSERT_TRUE(test::StartApp());
    ASSERT_GE(answerer.Seen().size(), c.preset ? 3u : 1u);
    EXPECT_EQ(answerer.Seen()[0].title, "Talvex2T translation");
    if (c.preset) {
        EXPECT_EQ(answerer.Seen()[1].title, "Predefined parameters");
        EXPECT_EQ(answerer.Seen()[2].message,
                  "The machine preset " + (dir.Config() / "defaults/preset.ini").string() +
                      " has not been loaded:\n" + c.reason + "\nThe first start goes on with a three-axis mill.");
        EXPECT_EQ(wxGetApp().ParamSetName, "");
    }
    EXPECT_TRUE(GetAxisMap().IsAxisUsed(0) && GetAxisMap().IsAxisUsed(1) && GetAxisMap().IsAxisUsed(2));
    EXPECT_FALSE(GetAxisMap().IsAxisUsed(3));
    // Saved, so that the next start is a configured one.
    const std::string table = TempConfigDir::Read(dir.Config() / "ParameterTable.txt").value_or("");
    EXPECT_NE(table.find("Axis#2=Z"), std::string::npos) << table;
    EXPECT_NE(table.find("CenterTolerance=0.01"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(left));
    test::StopApp();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InterruptedFirstStart,
    ::testing::Values(
        // Killed at the language chooser: every file made and left empty.
        OddFirstStart{"EmptyFiles", "", nullptr, nullptr},
        OddFirstStart{"OneEmptyLine", "\r\n", nullptr, nullptr},
        // Killed at the preset chooser after the language was stored.
        OddFirstStart{"LanguageStoredNoAxisMap",
                      "Language=English\r\nMachineType=0\r\nMachineDescr=\r\nDemoMode=1\r\nMaxS=24000.0\r\n",
                      nullptr, nullptr},
        OddFirstStart{"AnAxisMapOfNoLetters", "Language=\r\nAxis#0=\r\nAxis#1=?\r\n", nullptr, nullptr},
        OddFirstStart{"PresetWithoutAxisMap", nullptr, "[MachineParameters]\r\nMachineDescr=no axes\r\n",
                      "The file holds no machine: its axis map is missing."},
        OddFirstStart{"PresetCutInsideALine", nullptr,
                      "[MachineParameters]\r\nAxis#0=X\r\nAxis#1=Y\r\nAxis#2=Z\r\nResolution_00=10",
                      "The file ends inside its [MachineParameters] section: it is cut short."},
        OddFirstStart{"PresetOfNoSettings", nullptr, "G0 X10\r\nM30\r\n", "The file holds no settings."}),
    [](const auto& info) { return std::string(info.param.name); });

// A configured folder whose parameter table alone was emptied: the first start runs again, and
// the files beside the table are read as at any start, so that neither the run nor its end writes
// defaults over them.
TEST(Talvex2App, AFirstStartOverAnEmptiedTableKeepsTheFilesBesideIt)
{
    ASSERT_TRUE(kUsesTalvexApp);
    TempConfigDir dir;
    test::TestDriver driver; // the hardware selection scans there, never on the host's adapters
    test::WriteDemoMill(dir, TALVEX_SOURCE_DIR "/resources");
    std::filesystem::create_directories(dir.Config() / "defaults"); // no preset: no chooser
    dir.Write("config/GuiSettings.txt", *TempConfigDir::Read(dir.Config() / "GuiSettings.txt") +
                                            "ExportParaPath=/shop/backup.ini\r\n");
    {
        // The tool table as the program writes it, from an object of this test alone.
        ParaFile tools(ParaFile::kUpdate);
        ToolTable table;
        ASSERT_TRUE(tools.Open(dir.Config() / "ToolTable.txt") && table.Load(tools));
        tools.Clear();
        ASSERT_TRUE(table.Save(tools));
    }
    dir.Write("config/ParameterTable.txt", "");
    const auto tools = TempConfigDir::Read(dir.Config() / "ToolTable.txt");
    ASSERT_TRUE(tools);

    ModalAnswerer answerer;
    answerer.AnswerWhenever("Warning!\nact. CPU-core load", wxID_OK);
    answerer.AnswerWhenever("A third party USB Handwheel is not connected", wxID_OK);
    answerer.Answer(wxID_CANCEL); // the language chooser
    answerer.Answer(wxID_CANCEL); // the hardware selection; the notices stay silenced
    ASSERT_TRUE(test::StartApp());
    auto& app = wxGetApp();
    ASSERT_NE(app.MainFrame, nullptr);
    EXPECT_EQ(answerer.Pending(), 0u);
    EXPECT_EQ(answerer.Seen().size(), 2u) << answerer.Seen().back().title;
    EXPECT_TRUE(GetAxisMap().IsAxisUsed(2));
    EXPECT_EQ(GetGuiParameters().exportParaPath, "/shop/backup.ini");
    EXPECT_EQ(GetToolTable().FindNumber(2, -1), 0);
    bool told = false;
    for (int i = 0; i < app.MainFrame->listCtrl2->Count(); ++i)
        told = told || app.MainFrame->listCtrl2->OnGetItemText(i, 0).StartsWith("The machine's parameters were missing");
    EXPECT_TRUE(told);

    // The tool list's Save with no edit writes the same table.
    ParaFile& toolFile = GetParameterFile(ParamFile::ToolTable);
    toolFile.Clear();
    EXPECT_TRUE(GetToolTable().Save(toolFile));
    EXPECT_EQ(TempConfigDir::Read(dir.Config() / "ToolTable.txt"), tools);

    // Quit adds the window's place to the GUI settings and keeps every stored line.
    app.MainFrame->Close();
    EXPECT_TRUE(test::PumpUntil([&app] { return app.MainFrame == nullptr; }));
    test::StopApp();
    const std::string after = TempConfigDir::Read(dir.Config() / "GuiSettings.txt").value_or("");
    for (const char* line : {"ExportParaPath=/shop/backup.ini\r\n", "doNotAnoy_01=1\r\n",
                                    "doNotAnoy_02=1\r\n", "doNotAnoy_06=1\r\n"})
        EXPECT_NE(after.find(line), std::string::npos) << line << after;
    EXPECT_EQ(TempConfigDir::Read(dir.Config() / "ToolTable.txt"), tools);
}

// A folder the program cannot lock (here one it may not list; a file system without locks is
// the other way) is no reason to stop, but a second program on it would not be kept out: said.
TEST(Talvex2App, AConfigurationFolderThatTakesNoLockIsToldInTheMessageList)
{
    ASSERT_TRUE(kUsesTalvexApp);
    TempConfigDir dir;
    test::TestDriver driver; // the hardware selection scans there, never on the host's adapters
    test::WriteDemoMill(dir, TALVEX_SOURCE_DIR "/resources");
    // Root reads every folder: this process gives up that right while the program starts.
    __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct caps[2]{};
    ASSERT_EQ(::syscall(SYS_capget, &head, caps), 0);
    const auto kept = caps[0].effective;
    caps[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
    ASSERT_EQ(::syscall(SYS_capset, &head, caps), 0);
    std::filesystem::permissions(dir.Config(), std::filesystem::perms::owner_write | std::filesystem::perms::owner_exec);

    ModalAnswerer answerer;
    answerer.AnswerWhenever("Warning!\nact. CPU-core load", wxID_OK);
    answerer.AnswerWhenever("A third party USB Handwheel is not connected", wxID_OK);
    answerer.Answer(wxID_CANCEL); // the hardware selection; the notices stay silenced
    const bool started = test::StartApp();
    std::filesystem::permissions(dir.Config(), std::filesystem::perms::owner_all);
    caps[0].effective = kept;
    ::syscall(SYS_capset, &head, caps);
    ASSERT_TRUE(started);
    auto& app = wxGetApp();
    ASSERT_NE(app.MainFrame, nullptr);
    bool told = false;
    for (int i = 0; i < app.MainFrame->listCtrl2->Count(); ++i)
        told = told || app.MainFrame->listCtrl2->OnGetItemText(i, 0) ==
                           "No lock can be taken on the folder " + dir.Config().string() +
                               ": a second program started on it is not kept out.";
    EXPECT_TRUE(told);
    test::StopApp();
}

TEST(Talvex2App, FirstIdleWaitsForTheFirstFrameAndReloadsTheLastProgram)
{
    ASSERT_TRUE(kUsesTalvexApp);
    TempConfigDir dir;
    test::TestDriver driver; // the hardware selection scans there, never on the host's adapters
    test::WriteDemoMill(dir, TALVEX_SOURCE_DIR "/resources");
    const auto program = dir.Write("data/last.nc", "G0 X10\nM30\n");
    dir.Write("config/ParameterTable.txt", *TempConfigDir::Read(dir.Config() / "ParameterTable.txt") + "LoadLastJob=1\r\n");
    dir.Write("config/GuiSettings.txt", *TempConfigDir::Read(dir.Config() / "GuiSettings.txt") + "recentFiles_00=" +
                                            program.string() + "\r\n");
    ModalAnswerer answerer;
    answerer.AnswerWhenever("Warning!\nact. CPU-core load", wxID_OK);
    answerer.AnswerWhenever("A third party USB Handwheel is not connected", wxID_OK);
    ASSERT_TRUE(test::StartApp());
    auto& app = wxGetApp();
    ASSERT_NE(app.MainFrame, nullptr);
    EXPECT_FALSE(app.FirstIdleDone);
    ASSERT_TRUE(test::PumpUntil([&app] { return app.FirstIdleDone; }));
    EXPECT_TRUE(app.MainFrame->glCanvas1->HasRendered());
    EXPECT_NE(app.MainFrame->GetTitle().utf8_string().find("last.nc"), std::string::npos)
        << app.MainFrame->GetTitle();
    EXPECT_EQ(answerer.Pending(), 0u);
    test::StopApp();
}

TEST(Talvex2App, AWindowSizeSavedOnALargerScreenIsFittedToThisOne)
{
    ASSERT_TRUE(kUsesTalvexApp);
    TempConfigDir dir;
    test::TestDriver driver; // the hardware selection scans there, never on the host's adapters
    test::WriteDemoMill(dir, TALVEX_SOURCE_DIR "/resources");
    // Larger than any virtual display of the tests, and reaching past its edges.
    dir.Write("config/GuiSettings.txt",
              *TempConfigDir::Read(dir.Config() / "GuiSettings.txt") +
                  "mainWindowWidth=5000\r\nmainWindowHeight=4000\r\nmainWindowPosX=100\r\n"
                  "mainWindowPosY=50\r\nmainWindowMax=0\r\n");
    ModalAnswerer answerer;
    answerer.AnswerWhenever("Warning!\nact. CPU-core load", wxID_OK);
    answerer.AnswerWhenever("A third party USB Handwheel is not connected", wxID_OK);
    ASSERT_TRUE(test::StartApp());
    Talvex2Frame* frame = wxGetApp().MainFrame;
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(test::WaitUntilDrawn(*frame));
    const int display = wxDisplay::GetFromWindow(frame);
    ASSERT_NE(display, wxNOT_FOUND);
    EXPECT_EQ(frame->GetRect(), wxDisplay(static_cast<unsigned>(display)).GetClientArea());
    test::StopApp();
}

} // namespace
} // namespace talvex

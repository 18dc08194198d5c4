// Macro files, tools and operator prompts where a golden program cannot show the effect: the
// stop held back by a tool change, tool life in the table, tools and offsets restored from
// variables, runaway nesting.
#include "InterpreterFixture.h"
#include "core/Directories.h"
#include "machine/BackEnd.h"
#include "machine/ToolTable.h"

#include <algorithm>
#include <future>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvex {
namespace {

class GCodeMacroTest : public test::InterpreterFixture {
protected:
    void WriteMacro(const std::string& name, const std::string& text)
    {
        dir_.Write(std::filesystem::path("config") / "macros" / name, text);
    }
    static void PutTool(int number, double life, double used)
    {
        ToolRecord tool;
        tool.number = number;
        tool.place = 1;
        tool.maxLife = life;
        tool.useTime = used;
        GetToolTable().Put(tool);
    }
    // Runs the program through a stage of its own that applies its commands to the view.
    template <class Stage>
    int RunOn(Stage& stage, const std::string& program)
    {
        stage.applyCommands = true;
        stage.SetMachineState(&view_);
        parser_.NewMainFile(dir_.Write("prog.nc", program).string());
        parser_.Attach(&stage, &view_);
        parser_.Rewind();
        return parser_.ExecuteProgram("%");
    }
    bool Called(const std::string& line) const
    {
        return std::find(stage_.lines.begin(), stage_.lines.end(), line) != stage_.lines.end();
    }
};

// A stage that is also a back end; the operator presses Stop when the tool change begins, and
// a back end holds the stop back while stopping is disabled.
class DeferringStage : public test::TrackingRecorder, public BackEnd {
public:
    void AddCmd(const MachineCommand& command) override
    {
        TrackingRecorder::AddCmd(command);
        if (command.code == 'M' && command.number == 6)
            flags |= kRunDeferredBreak;
    }
    int GetFlags() override { return flags; }
    int flags = 0;
};

TEST_F(GCodeMacroTest, AStopHeldBackDuringTheToolChangeBreaksAfterItWithTheNewTool)
{
    GetMachineSettings().ToolChangeMode = 1;
    PutTool(3, 0, 0);
    WriteMacro("M6.txt", "%\nM99\nSimulation\nG0 Z0\nM99\n");
    DeferringStage stage;
    EXPECT_EQ(RunOn(stage, "%\nM6 T3\nG0 X5\nM30\n"), kStopError);
    EXPECT_EQ(parser_.GetErrorCode(), kErrUserBreak);
    // Stopping was disabled for the change and enabled again before the break.
    const auto& lines = stage.lines;
    const auto disabled = std::find(lines.begin(), lines.end(), "AddCmd M53 value=0.0 flag=1");
    ASSERT_NE(disabled, lines.end());
    EXPECT_NE(std::find(disabled, lines.end(), "AddCmd M53 value=0.0"), lines.end());
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "AddCmd M6 value=0.0"), 2);
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "AddLine X5.0 Y0.0 Z0.0 F-1.0 rapid"), 0);
    EXPECT_EQ(view_.GetVar(950), 3);
}

TEST_F(GCodeMacroTest, AStopWhileTheProgramHeldStoppingOffWaitsForItsEnd)
{
    GetMachineSettings().ToolChangeMode = 1;
    PutTool(3, 0, 0);
    WriteMacro("M6.txt", "%\nM99\nSimulation\nM99\n");
    DeferringStage stage;
    EXPECT_EQ(RunOn(stage, "%\nM53 P0\nM6 T3\nG0 X5\nM30\n"), kStopM30);
}

TEST_F(GCodeMacroTest, AToolChangeStoresTheUsedTimeOfTheToolWithALife)
{
    GetMachineSettings().ToolChangeMode = 2;
    PutTool(3, 100, 5);
    PutTool(4, 0, 1);
    std::int64_t now = 0;
    MachineState::SetToolTimerClock([&now] { return now; });
    MachineState::StartToolTimer();
    now = 600; // ten minutes on every reading
    EXPECT_EQ(Run("%\nM6 T3\nM6 T4\nM6 T3\nM30\n"), kStopM30);
    MachineState::StopToolTimer();
    MachineState::SetToolTimerClock(nullptr);
    MachineState::SetToolTimeBase(0);
    ToolRecord tool;
    ASSERT_TRUE(GetToolTable().GetTool(tool, 3, 1));
    EXPECT_DOUBLE_EQ(tool.useTime, 15);
    ASSERT_TRUE(GetToolTable().GetTool(tool, 4, 1));
    EXPECT_DOUBLE_EQ(tool.useTime, 1); // no life to account
    EXPECT_NE(OnDisk("ToolTable.txt").find("useTime"), std::string::npos);
}

TEST_F(GCodeMacroTest, L52PutsTheToolOfTheVariablesIntoTheTable)
{
    stage_.execLevel = kExecSimulation;
    EXPECT_EQ(Run("%\n#920=7\n#921=2\n#923=10\n#925=33\n#943=450\nL52\nM30\n"), kStopM30);
    ToolRecord tool;
    ASSERT_TRUE(GetToolTable().GetTool(tool, 7, 2));
    EXPECT_DOUBLE_EQ(tool.dia1, 10);
    EXPECT_DOUBLE_EQ(tool.len1, 33);
    EXPECT_DOUBLE_EQ(tool.defaultF, 450);
    EXPECT_TRUE(Called("AddCmd M6 value=0.0"));
    EXPECT_TRUE(Called("AddCmd L value=33.0"));
}

TEST_F(GCodeMacroTest, L53StoresTheOffsetOfTheVariablesForTheirSystem)
{
    stage_.execLevel = kExecSimulation;
    // Selecting G55 loads its offset into #900..#908 first; the program then changes them.
    EXPECT_EQ(Run("%\n#909=2\n#900=5\n#901=6\nL53\nM30\n"), kStopM30) << parser_.GetErrorMessage();
    EXPECT_EQ(view_.GetCurrTransNum(), 2);
    EXPECT_DOUBLE_EQ(GetAxisParameters().Offsets[1][0], 5);
    EXPECT_DOUBLE_EQ(GetAxisParameters().Offsets[1][1], 6);
}

TEST_F(GCodeMacroTest, AMacroThatCallsItselfEndsAtTheNestingLimit)
{
    WriteMacro("M7.txt", "%\nM99\nSimulation\nM7\nM99\n");
    EXPECT_EQ(Run("%\nM7\nM30\n"), kStopError);
    EXPECT_EQ(parser_.GetErrorCode(), kErrSubProgramFailed);
    const auto messages = Messages();
    ASSERT_FALSE(messages.empty());
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Error in subprogram/macro: M7.txt"), messages.end());
}

// A FIFO (or another file that is not a regular one) named like a macro or a called file would
// block the interpreter, and the window with it, until something writes into it: it is refused
// at the calling line, and the message says what it is rather than calling it missing.
TEST_F(GCodeMacroTest, AFifoNamedLikeAMacroOrACalledFileIsRefusedWithoutWaiting)
{
    const struct {
        const char* fifo; // below the temporary folder
        const char* program;
        int line; // of the error; 0 when not checked
    } cases[] = {
        {"config/macros/PrgStart.txt", "%\nG0 X1\nM30\n", 0},
        {"config/macros/M10.txt", "%\nG0 X1\nM10\nM30\n", 3},
        {"sub.nc", "%\nG0 X1\nCALL \"sub.nc\"\nM30\n", 3},
        {"config/macros/called.nc", "%\nG0 X1\nCALL \"called.nc\"\nM30\n", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fifo);
        const std::filesystem::path fifo = dir_.Root() / c.fifo;
        std::filesystem::create_directories(fifo.parent_path());
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
        auto run = std::async(std::launch::async, [&] { return Run(c.program); });
        const bool blocked = run.wait_for(std::chrono::seconds(30)) == std::future_status::timeout;
        EXPECT_FALSE(blocked) << "opening the FIFO blocked";
        if (blocked) {
            // A writer that leaves at once gives the waiting reader its end of file.
            const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0)
                ::close(fd);
        }
        EXPECT_EQ(run.get(), kStopError);
        EXPECT_EQ(parser_.GetErrorCode(), kErrSubProgramNotRegular);
        // What the window shows of the error says what the file is, not that it is missing.
        EXPECT_EQ(parser_.GetErrorMessage().find("not found"), std::string::npos) << parser_.GetErrorMessage();
        // The error stands at the calling line: the message names the file.
        const auto messages = Messages();
        const std::string named = "Subprogram file is not a regular file: " + fifo.filename().string();
        EXPECT_EQ(std::count(messages.begin(), messages.end(), named), 1) << testing::PrintToString(messages);
        for (const std::string& message : messages)
            EXPECT_EQ(message.find("not found"), std::string::npos) << message;
        if (c.line != 0) {
            int line = 0, column = 0, length = 0;
            parser_.GetErrorPosition(line, column, length);
            EXPECT_EQ(line, c.line);
        }
        std::filesystem::remove(fifo);
    }
}

TEST_F(GCodeMacroTest, LogfileWritesPrintLinesAndAppendsInMode1)
{
    stage_.execLevel = kExecSimulation;
    EXPECT_EQ(Run("%\nLOGFILE \"%appdata%/run.log\";0\nPRINT >1;\"first\"\nM30\n"), kStopM30)
        << parser_.GetErrorMessage();
    EXPECT_EQ(Run("%\nLOGFILE \"%appdata%/run.log\";1\nPRINT >1;\"second\"\nM30\n"), kStopM30)
        << parser_.GetErrorMessage();
    EXPECT_EQ(test::TempConfigDir::Read(dir_.Data() / "run.log").value_or(""), "first\nsecond\n");
    // A new file in mode 0, and the file is closed at the end of each run.
    EXPECT_EQ(Run("%\nLOGFILE \"%appdata%/run.log\";0\nPRINT >1;\"third\"\nM30\n"), kStopM30);
    EXPECT_EQ(test::TempConfigDir::Read(dir_.Data() / "run.log").value_or(""), "third\n");
}

TEST_F(GCodeMacroTest, LogfileNeverWritesIntoTheConfigurationFolder)
{
    stage_.execLevel = kExecSimulation;
    const std::string before = OnDisk("ToolTable.txt");
    const std::string target = (dir_.Config() / "sub" / ".." / "ToolTable.txt").string();
    EXPECT_EQ(Run("%\nLOGFILE \"" + target + "\";0\nM30\n"), kStopError);
    EXPECT_EQ(parser_.GetErrorCode(), kErrLogfileOpenFailed);
    EXPECT_EQ(OnDisk("ToolTable.txt"), before);
}

// A FIFO nobody reads, or a folder, is refused at once: opening it must not hold the worker.
TEST_F(GCodeMacroTest, LogfileRefusesWhatIsNoRegularFileWithoutWaiting)
{
    stage_.execLevel = kExecSimulation;
    const std::filesystem::path fifo = dir_.Data() / "pipe";
    std::filesystem::create_directories(dir_.Data());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::filesystem::create_symlink(fifo, dir_.Data() / "pipe.log");
    for (const std::filesystem::path& target : {fifo, dir_.Data() / "pipe.log", dir_.Data()}) {
        EXPECT_EQ(Run("%\nLOGFILE \"" + target.string() + "\";0\nM30\n"), kStopError) << target;
        EXPECT_EQ(parser_.GetErrorCode(), kErrLogfileOpenFailed) << target;
    }
    // A new file is made, and appending keeps what it has.
    const std::string log = (dir_.Data() / "new.log").string();
    EXPECT_EQ(Run("%\nLOGFILE \"" + log + "\";0\nPRINT >1;\"one\"\nM30\n"), kStopM30) << parser_.GetErrorMessage();
    EXPECT_EQ(Run("%\nLOGFILE \"" + log + "\";1\nPRINT >1;\"two\"\nM30\n"), kStopM30) << parser_.GetErrorMessage();
    const std::string text = test::TempConfigDir::Read(log).value_or("");
    EXPECT_NE(text.find("one"), std::string::npos) << text;
    EXPECT_NE(text.find("two"), std::string::npos) << text;
}

TEST_F(GCodeMacroTest, LogfileNeverTruncatesTheProgramsOwnFiles)
{
    stage_.execLevel = kExecSimulation;
    const std::filesystem::path log = dir_.Write("data/log.txt", "old log\n");
    const std::filesystem::path teach = dir_.Write("data/TeachLog.txt", "taught\n");
    const std::filesystem::path macro = dir_.Write("config/macros/User01.txt", "M30\n");
    const std::filesystem::path outside = dir_.Write("elsewhere/macros/User02.txt", "M30\n");
    const std::filesystem::path icon = dir_.Write("data/myConfig.ini", "[Settings]\n");
    const std::filesystem::path lock = dir_.Write("data/Talvex2T", "4242\n");
    const std::filesystem::path folderLock = dir_.Write("data/.Talvex2T.lock", "");
    SetMacroDir(outside.parent_path().string());
    std::filesystem::create_symlink(log, dir_.Data() / "link.log");
    // Links from elsewhere to a parameter file: a hard link has no path that gives it away.
    std::filesystem::create_hard_link(dir_.Config() / "ToolTable.txt", dir_.Root() / "elsewhere" / "hard.txt");
    std::filesystem::create_symlink(dir_.Root() / "elsewhere" / "hard.txt", dir_.Root() / "elsewhere" / "soft.txt");
    const std::string tools = OnDisk("ToolTable.txt");
    const std::string cases[] = {
        "%appdata%/log.txt",
        "%appdata%/./TeachLog.txt",
        (dir_.Data() / "link.log").string(), // resolved through the link
        macro.string(),                      // the configuration folder's macros
        outside.string(),                    // the chosen macro folder
        "%appdata%/myConfig.ini",            // the settings export of a desktop icon
        "%appdata%/Talvex2T",                // an older version's single-instance lock
        "%appdata%/.Talvex2T.lock",          // the folder's lock, which a running program holds
        (dir_.Root() / "elsewhere" / "hard.txt").string(),
        (dir_.Root() / "elsewhere" / "soft.txt").string(),
    };
    for (const std::string& target : cases) {
        EXPECT_EQ(Run("%\nLOGFILE \"" + target + "\";0\nM30\n"), kStopError) << target;
        EXPECT_EQ(parser_.GetErrorCode(), kErrLogfileOpenFailed) << target;
    }
    SetMacroDir("macros");
    EXPECT_EQ(test::TempConfigDir::Read(log), "old log\n");
    EXPECT_EQ(test::TempConfigDir::Read(teach), "taught\n");
    EXPECT_EQ(test::TempConfigDir::Read(outside), "M30\n");
    EXPECT_EQ(test::TempConfigDir::Read(icon), "[Settings]\n");
    EXPECT_EQ(test::TempConfigDir::Read(lock), "4242\n");
    EXPECT_EQ(test::TempConfigDir::Read(folderLock), "");
    EXPECT_EQ(OnDisk("ToolTable.txt"), tools);
    // Files of its own next to them stay allowed.
    EXPECT_EQ(Run("%\nLOGFILE \"%appdata%/log.txt.copy\";0\nM30\n"), kStopM30) << parser_.GetErrorMessage();
}

TEST_F(GCodeMacroTest, AHoldWithoutAPreparedPromptEndsInStop)
{
    EXPECT_FALSE(parser_.ShowAskDialog());
}

} // namespace
} // namespace talvex

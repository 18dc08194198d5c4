/*
 * Runs the parameter files and the variable views against a temporary configuration folder and
 * compares what ends up on disk, in the log and in the message boxes. The fixture turns boxes,
 * fatal errors and log lines into data that a test can examine after the call. Tests that use
 * views open the file set first, because a view gets its globals from the open variable file. The
 * file set, the handlers, the log settings and the tool time clock are shared by the whole
 * process, so teardown has to reset them before the next test.
 */
#include "core/Assert.h"
#include "core/Logging.h"
#include "core/MessageBoxHook.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "core/Parameters.h"
#include "support/TempConfigDir.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace talvex {
namespace {

namespace fs = std::filesystem;
using test::TempConfigDir;

// Carries the fatal box's caption and text out of the reporting call, so control comes back to the
// test instead of going on after the error.
struct FatalError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ParameterFilesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The earlier handler is kept for TearDown. A box is stored as caption, bar, text, which
        // is the form the tests compare with.
        previousBox_ = SetMessageBoxHandler([this](std::string_view caption, std::string_view text) {
            boxes_.push_back(std::string(caption) + "|" + std::string(text));
        });
        previousFatal_ = SetFatalErrorHandler([](std::string_view caption, std::string_view text) {
            throw FatalError(std::string(caption) + "|" + std::string(text));
        });
        // Tests count log lines, so level and mask are fixed here rather than inherited from
        // whatever ran before.
        SetLogLevel(7);
        SetLogMask(0x3FF0);
    }
    void TearDown() override
    {
        // Runs while the recording handlers are still installed, so a box raised by closing does
        // not reach the previous handler. Some tests have closed the set themselves by now, so
        // this must also work on a closed set.
        CloseParameterFiles(false);
        Parameters::ResetForTest();
        // Detaches a clock that a test installed, so later tests do not read their tool time from
        // it.
        SetToolTimeClock(nullptr);
        SetMessageBoxHandler(std::move(previousBox_));
        SetFatalErrorHandler(std::move(previousFatal_));
        SetLogLevel(kInitialLogLevel);
        SetLogMask(kInitialLogMask);
    }
    // Counts the lines that contain the text anywhere, so callers can leave out parts that vary; a
    // line with two matches counts once.
    int LogCount(const std::string& part) const
    {
        return static_cast<int>(std::count_if(log_.begin(), log_.end(), [&](const std::string& l) {
            return l.find(part) != std::string::npos;
        }));
    }
    // A missing file reads as "?", which keeps it distinct from an empty one.
    std::string VariableFile() const { return TempConfigDir::Read(dir_.Config() / "VariableTable.txt").value_or("?"); }

    // Declared first, so the folder exists before the other members are built and is destroyed
    // after them.
    TempConfigDir dir_;
    std::vector<std::string> boxes_;
    std::vector<std::string> log_;
    // Must stay below log_: members are destroyed in reverse order, so the sink goes before the
    // vector its lambda appends to.
    ScopedLogSink sink_{[this](std::string_view line) { log_.emplace_back(line); }};
    MessageBoxHandler previousBox_, previousFatal_;
};

TEST_F(ParameterFilesTest, FirstStartCreatesTheTwelveFiles)
{
    // False means a first start, not a failure: the files are created and open afterwards.
    EXPECT_FALSE(OpenParameterFiles());
    for (int i = 0; i < kParamFileCount; ++i) {
        const char* name = ParameterFileName(static_cast<ParamFile>(i));
        EXPECT_TRUE(fs::is_regular_file(dir_.Config() / name)) << name;
        EXPECT_EQ(LogCount(std::string("#PARAMETERS new File ") + (dir_.Config() / name).string() + " created."), 1);
        EXPECT_TRUE(GetParameterFile(static_cast<ParamFile>(i)).IsOpened());
    }
    EXPECT_EQ(ParameterFileName(ParamFile::Storage), std::string("storage.txt"));
    CloseParameterFiles(false);
    EXPECT_TRUE(OpenParameterFiles()); // the second start finds them all

    // Only a file after the first six missing: still no first start.
    CloseParameterFiles(false);
    fs::remove(dir_.Config() / "Hotkeys.txt");
    EXPECT_TRUE(OpenParameterFiles());
    CloseParameterFiles(false);
    // Unlike Hotkeys.txt, Users.txt is one of the files whose absence makes the start count as a
    // first one.
    fs::remove(dir_.Config() / "Users.txt");
    EXPECT_FALSE(OpenParameterFiles());
}

TEST_F(ParameterFilesTest, AConfigFolderThatDoesNotExistYetIsAFirstStart)
{
    const fs::path folder = dir_.Root() / "fresh" / "cfg";
    // The folder is looked up when the files are opened, so changing the environment after the
    // fixture was built still takes effect. The 1 lets setenv replace a value already present.
    setenv(TempConfigDir::kConfigEnv, folder.c_str(), 1);
    EXPECT_FALSE(OpenParameterFiles());
    EXPECT_TRUE(fs::exists(folder / "ParameterTable.txt"));
    CloseParameterFiles(false);
}

TEST_F(ParameterFilesTest, UnusableFilesStopTheProgramAndLoseNothing)
{
    // A configuration folder that is a file, or cannot be created below one: the box says so
    // rather than asking for a new installation.
    const fs::path blocked = dir_.Write("blocked", "");
    const struct {
        fs::path folder;
        std::string text;
    } folders[] = {
        {blocked, "The configuration folder " + blocked.string() + " is not a folder but a file."},
        {blocked / "cfg", "The configuration folder " + (blocked / "cfg").string() + " cannot be created: " +
                              blocked.string() + " is a file."},
    };
    for (const auto& folder : folders) {
        setenv(TempConfigDir::kConfigEnv, folder.folder.c_str(), 1);
        try {
            OpenParameterFiles();
            // Reached only if the call returns; the fixture's fatal handler throws and skips it.
            ADD_FAILURE() << "no fatal error: " << folder.folder;
        } catch (const FatalError& e) {
            EXPECT_EQ(std::string(e.what()), "Fatal error|" + folder.text);
        }
        // The searched text includes the folder, so the line logged for the previous entry is not
        // counted again.
        EXPECT_EQ(LogCount("#PARAMETERS Creating file " + (folder.folder / "ParameterTable.txt").string() + " failed."),
                  1);
    }
    EXPECT_EQ(TempConfigDir::Read(blocked), "");

    // A damaged file is neither read nor replaced by an empty one.
    setenv(TempConfigDir::kConfigEnv, dir_.Config().c_str(), 1);
    // The explicit length keeps the zero bytes, at which a plain C string would end. The literal
    // is split because \x00 followed directly by 1 would be read as one longer hex escape.
    const std::string damaged("\xFE\xFF\x00#\x00" "1\x00=\x00", 9);
    dir_.Write("config/ToolTable.txt", damaged);
    EXPECT_THROW(OpenParameterFiles(), FatalError);
    EXPECT_EQ(TempConfigDir::Read(dir_.Config() / "ToolTable.txt"), damaged);
    EXPECT_GE(LogCount("UTF-16"), 1); // the log says why
}

TEST_F(ParameterFilesTest, FreshViewsAndVariableWords)
{
    OpenParameterFiles();
    Parameters view;
    EXPECT_EQ(view.GetVar(36), -1.0); // the letter G
    EXPECT_EQ(view.GetVarByLetter('G'), -1.0);
    // The indices sit at the edges: 35 and 37 beside G, 55 and 56 where the letters end and the P
    // words begin, 99 and 100 where locals meet globals, 999 the last valid one.
    for (int n : {0, 29, 30, 35, 37, 55, 56, 66, 99, 100, 999})
        EXPECT_EQ(view.GetVar(n), 0.0) << n;
    EXPECT_EQ(view.GetVar(-1), 0.0);
    EXPECT_EQ(view.GetVar(1000), 0.0);
    view.SetVar(1000, 5); // ignored
    view.SetVar(-3, 5);

    EXPECT_EQ(Parameters::VarIndexOfLetter('A'), 30);
    EXPECT_EQ(Parameters::VarIndexOfLetter('Z'), 55);
    EXPECT_EQ(Parameters::VarIndexOfLetter('z'), 66);
    EXPECT_EQ(Parameters::VarIndexOfWord('P', 0), 56);
    EXPECT_EQ(Parameters::VarIndexOfWord('P', 9), 65);
    // P takes 0 to 9 only. Number 10 would land on 56 + 10 = 66, the slot of z.
    EXPECT_EQ(Parameters::VarIndexOfWord('P', 10), -1);
    EXPECT_EQ(Parameters::VarIndexOfWord('#', 29), 29);
    // Slot 45 belongs to a letter (30 + 15, P), so a # word cannot reach it.
    EXPECT_EQ(Parameters::VarIndexOfWord('#', 45), -1);
    EXPECT_EQ(Parameters::VarIndexOfWord('#', 100), 100);
    EXPECT_EQ(Parameters::VarIndexOfWord('#', 1000), -1);
    view.SetVarByWord('P', 3, 7.5);
    EXPECT_EQ(view.GetVar(59), 7.5);
    view.SetVarByWord('#', 45, 1); // maps to -1: nothing
    EXPECT_EQ(view.GetVar(45), 0.0);
}

TEST_F(ParameterFilesTest, GlobalsAreReadLazilyAndOnlySetOnesWritten)
{
    dir_.Write("config/VariableTable.txt", "#150=7.0\r\n#200=3.5\r\n");
    OpenParameterFiles();
    Parameters view;
    EXPECT_EQ(view.GetVar(150), 7.0);
    GetParameterFile(ParamFile::VariableTable).SetDouble("#150", 1.0); // loaded: the file is not read again
    EXPECT_EQ(view.GetVar(150), 7.0);
    EXPECT_EQ(view.GetVar(151), 0.0); // absent entry

    // Puts the file object back to 7.0. The view has only read #150, never set it, so the write
    // below leaves that entry as the file object has it.
    GetParameterFile(ParamFile::VariableTable).SetDouble("#150", 7.0);
    view.SetVar(300, 2.5);
    // Needs 13 significant digits, more than the usual six-digit formatting would keep. #200 is
    // already in the file and keeps its place, while #300 is appended.
    view.SetVar(200, 12345678901.25);
    Parameters::WriteVariableFile(view);
    EXPECT_EQ(VariableFile(), "#150=7.0\r\n#200=12345678901.25\r\n#300=2.5\r\n");

    // Nothing new: nothing written (a change made behind the program's back survives).
    dir_.Write("config/VariableTable.txt", "edited by hand\r\n");
    Parameters::WriteVariableFile(view);
    EXPECT_EQ(VariableFile(), "edited by hand\r\n");
}

TEST_F(ParameterFilesTest, ViewsShareTheLoadedSetButNotTheValues)
{
    OpenParameterFiles();
    Parameters a;
    a.SetVar(10, 1);
    a.SetVar(120, 2);
    Parameters b;
    EXPECT_EQ(b.GetVar(120), 0.0); // marked loaded by a; b's value stays its own
    Parameters copy(a);
    EXPECT_EQ(copy.GetVar(10), 1.0);
    EXPECT_EQ(copy.GetVar(120), 2.0);

    Parameters globalsOnly;
    // Start equals end, so no locals are taken: 10 stays 0, while the global 120 is copied all the
    // same.
    globalsOnly.CopyVars(a, 100, 100);
    EXPECT_EQ(globalsOnly.GetVar(10), 0.0);
    EXPECT_EQ(globalsOnly.GetVar(120), 2.0);
    Parameters some;
    some.CopyVars(a, 30, 100);
    EXPECT_EQ(some.GetVar(10), 0.0);
    EXPECT_EQ(some.GetVar(36), -1.0);
    int reports = 0;
    {
        ScopedAssertionHandler catcher([&](const AssertionReport& r) {
            // Compares the literal text of the condition, so rewording that assertion in CopyVars
            // makes this test fail.
            EXPECT_STREQ(r.condition, "start >= 0 && start <= end && end <= MinGlobal");
            EXPECT_STREQ(r.function, "CopyVars");
            ++reports;
        });
        some.CopyVars(a, 50, 120); // broken range: reported and limited, never beyond the locals
        some.CopyVars(a, -1, 5);
    }
    EXPECT_EQ(reports, 2);
}

TEST_F(ParameterFilesTest, SystemBlockIsLoggedAndKeptOnLateImports)
{
    dir_.Write("config/VariableTable.txt", "#905=4.0\r\n#120=1.0\r\n");
    OpenParameterFiles();
    Parameters view;
    Parameters::LoadVariables(view, GetParameterFile(ParamFile::VariableTable));
    // Drops the lines from opening and loading, so the counts below cover just the one set and the
    // one get.
    log_.clear();
    view.SetVar(905, 1);
    EXPECT_EQ(view.GetVar(905), 1.0);
    EXPECT_EQ(LogCount("SetVar view="), 1);
    EXPECT_EQ(LogCount("GetVar view="), 1);
    EXPECT_EQ(LogCount(" #=905 val=1.000000"), 2);

    // After this call LoadVariables still takes #120 from an import but leaves #905 at its current
    // value.
    Parameters::SetStartupComplete();
    const fs::path imported = dir_.Write("set.ini", "#905=99.0\r\n#120=8.0\r\n");
    ParaFile import(ParaFile::kUpdate);
    ASSERT_TRUE(import.Open(imported));
    Parameters::LoadVariables(view, import);
    EXPECT_EQ(view.GetVar(120), 8.0);
    EXPECT_EQ(view.GetVar(905), 1.0); // not the imported 99: the running machine's value stays
    EXPECT_EQ(view.GetVar(130), 0.0); // not in the import nor in the variable file: 0
}

class FakeToolClock : public ToolTimeClock {
public:
    double GetToolTime() override { return time; }
    void SetToolTimeBase(double minutes) override { base = minutes; }
    // The base starts at -1, which the test's file does not contain, so a base that was never set
    // shows up.
    double time = 0, base = -1;
};

TEST_F(ParameterFilesTest, ToolTimeComesFromTheMachineStateClock)
{
    dir_.Write("config/VariableTable.txt", "#929=12.5\r\n");
    OpenParameterFiles();
    auto clock = std::make_shared<FakeToolClock>();
    SetToolTimeClock(clock);
    Parameters view;
    Parameters::LoadVariables(view, GetParameterFile(ParamFile::VariableTable));
    EXPECT_EQ(clock->base, 12.5);
    clock->time = 14.0;
    log_.clear();
    EXPECT_EQ(view.GetVar(929), 14.0);
    EXPECT_EQ(LogCount("GetVar"), 0);

    Parameters::WriteVariableFile(view); // #928 is 0: the tool time is not stored
    EXPECT_EQ(VariableFile(), "#929=12.5\r\n");
    // #928 decides whether the tool time is stored: at 0 the file kept 12.5, at 60 the clock's
    // 14.0 replaces it.
    view.SetVar(928, 60);
    Parameters::WriteVariableFile(view);
    EXPECT_EQ(VariableFile(), "#929=14.0\r\n#928=60.0\r\n");
}

TEST_F(ParameterFilesTest, FailedVariableWriteIsReportedAndRetried)
{
    OpenParameterFiles();
    Parameters view;
    view.SetVar(150, 2.5);
    // A folder in the file's place takes no write.
    const fs::path file = dir_.Config() / "VariableTable.txt";
    fs::remove(file);
    fs::create_directory(file);
    Parameters::WriteVariableFile(view);
    ASSERT_EQ(boxes_.size(), 1u);
    // The box names the file and why.
    EXPECT_EQ(boxes_[0], "System error!|Could not write Parameterfile.\n" +
                             (dir_.Config() / "VariableTable.txt").string() + ": write failed");
    EXPECT_EQ(LogCount("#PARAMETERS Parameterfile could not be written."), 1);
    EXPECT_TRUE(GetParameterFile(ParamFile::VariableTable).IsModified());

    fs::remove(file);
    Parameters::WriteVariableFile(view); // nothing newly set, the file object keeps its change
    EXPECT_EQ(VariableFile(), "?");
    // A newly set variable triggers the next write. The file object still holds #150 from the
    // failed attempt, so both lines arrive together.
    view.SetVar(151, 1);
    Parameters::WriteVariableFile(view);
    EXPECT_EQ(VariableFile(), "#150=2.5\r\n#151=1.0\r\n");

    // A full disk (a file size limit, in a child process) is told as one.
    const auto fullDisk = [&] {
        // The default action of this signal ends the process. Ignored, it lets the write fail with
        // an error that the code can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        setrlimit(RLIMIT_FSIZE, &limit);
        // The box from the earlier failure is still in the vector and would spoil the count of 1.
        boxes_.clear();
        view.SetVar(152, 1);
        Parameters::WriteVariableFile(view);
        // Leaves without running destructors, so the child's copy of the fixture does not touch
        // the folder the parent still uses; the verdict travels back as the exit code.
        std::_Exit(boxes_.size() == 1 && boxes_[0].ends_with("VariableTable.txt: the disk is full") ? 0 : 1);
    };
    EXPECT_EXIT(fullDisk(), testing::ExitedWithCode(0), "");
}

TEST_F(ParameterFilesTest, LastViewWritesAndClosesTheSet)
{
    OpenParameterFiles();
    {
        // Locals die in reverse order: b brings the count to 1, then a to 0, which writes and
        // closes the set.
        Parameters a;
        Parameters b;
        GetParameterFile(ParamFile::Hotkeys).SetInt("Version", 3);
    }
    EXPECT_FALSE(GetParameterFile(ParamFile::Hotkeys).IsOpened());
    EXPECT_EQ(TempConfigDir::Read(dir_.Config() / "Hotkeys.txt"), "Version=3\r\n");
    EXPECT_EQ(LogCount("#PARAMETERS OpenCount on Close is 1."), 1);
    EXPECT_EQ(LogCount("#PARAMETERS Last Close, OpenCount is 0"), 1);
    EXPECT_EQ(LogCount("not written!"), 1);
}

TEST_F(ParameterFilesTest, GuiAndWorkerShareTheVariablesSafely)
{
    OpenParameterFiles();
    Parameters gui;
    Parameters worker(gui);
    std::thread run([&] {
        for (int i = 0; i < 200; ++i) {
            // Each of the 50 variables is set four times; the last round runs from i = 150 to 199,
            // so #500 ends at 150 and #549 at 199.
            worker.SetVar(500 + i % 50, i);
            if (i % 20 == 0)
                Parameters::WriteVariableFile(worker);
        }
        // Stores what was set after the loop's last write, at i = 180.
        Parameters::WriteVariableFile(worker);
    });
    // The GUI reads meanwhile: its first reads go to the file object the worker writes.
    Parameters reader;
    double sum = 0;
    for (int i = 0; i < 200; ++i)
        sum += gui.GetVar(500 + i % 50) + reader.GetVar(700 + i);
    // The final write happens in the thread, so the file is complete only after the join.
    run.join();
    EXPECT_EQ(sum, 0.0); // views do not see each other's values
    // Every entry made it into the file once, whole.
    ParaFile check(ParaFile::kUpdate);
    ASSERT_TRUE(check.Open(dir_.Config() / "VariableTable.txt"));
    for (int n = 500; n < 550; ++n) {
        double v = -1;
        EXPECT_TRUE(check.GetDouble("#" + std::to_string(n), v)) << n;
        EXPECT_EQ(v, 150 + (n - 500)) << n;
    }
    // Repeated writes replace an entry's line instead of adding another, hence 50 lines for 200
    // sets.
    EXPECT_EQ(check.GetLineCount(), 50u);
}

} // namespace
} // namespace talvex

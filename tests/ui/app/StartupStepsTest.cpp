/*
 * Exercises the small steps around the application's start: toolkit assertions and environment,
 * log trimming, start arguments, the processor load warning, key repeats and the manuals. Tests
 * that expect messages create a Recorder before the call under test; it puts log lines and message
 * boxes into one list, so both the text and the order can be checked. File tests run in a
 * TempConfigDir, which the path functions then resolve to. The assertion handler, the environment
 * variables and the translator belong to the whole process, so the tests that change them keep the
 * old value and put it back.
 */
#include "ui/app/StartupSteps.h"

#include "core/Directories.h"
#include "core/Logging.h"
#include "core/MessageBoxHook.h"
#include "core/Translate.h"
#include "platform/CpuTimes.h"
#include "support/TempConfigDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <wx/image.h>

namespace talvex {
namespace {

namespace fs = std::filesystem;
using test::TempConfigDir;

// Records message boxes and log lines in the order they happen.
class Recorder {
public:
    // Both callbacks hold this recorder's address and add to its list. The sink cuts the first 13
    // characters off a log line, so expected texts start with what follows them; a line shorter
    // than that would make substr throw.
    Recorder()
        : sink_([this](std::string_view line) { events.push_back("log " + std::string(line.substr(13))); }),
          previousBox_(SetMessageBoxHandler([this](std::string_view caption, std::string_view text) {
              events.push_back("box " + std::string(caption) + ": " + std::string(text));
          }))
    {
        SetLogLevel(7);
        SetLogMask(0x7FF0);
    }
    // Runs before the members are destroyed, so the box handler that points here is gone while the
    // list still exists.
    ~Recorder() { SetMessageBoxHandler(std::move(previousBox_)); }

    // rfind with position 0 can match only at the start of an entry, which makes this a prefix
    // test. The first word picks the channel: "box" alone matches whatever message box was shown.
    bool Has(const std::string& prefix) const
    {
        for (const std::string& e : events)
            if (e.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
    // Declared before the sink so that it is built first and destroyed last; a line logged while
    // the sink is still active finds a living list.
    std::vector<std::string> events;

private:
    ScopedLogSink sink_;
    MessageBoxHandler previousBox_;
};

// Root passes the permission bits, so a file with mode 0200 stays readable for it and cases built
// on such a file would prove nothing.
bool RunningAsRoot()
{
    return geteuid() == 0;
}

// An empty picture as an icon opened the toolkit's "An assertion failed!" window at every start,
// and its "Stop" ended the program.
TEST(ToolkitAssertions, AreLoggedWithoutTheToolkitsWindow)
{
    Recorder recorder;
    // The call returns the handler it replaces, so passing null is a way to fetch the current one
    // before LogToolkitAssertions sets its own.
    const wxAssertHandler_t previous = wxSetAssertHandler(nullptr);
    LogToolkitAssertions();
    EXPECT_EQ(wxImage().GetWidth(), 0); // asserts on an invalid image
    wxSetAssertHandler(previous);
    EXPECT_TRUE(recorder.Has("log Toolkit assertion failed in ")) << ::testing::PrintToString(recorder.events);
    EXPECT_FALSE(recorder.Has("box"));
}

// The toolkit starts on X11 and with scroll bars that stay in view (a long message line shows
// that it scrolls); what the caller set stays as it is.
TEST(StartupEnvironment, ChoosesX11AndScrollBarsInViewUnlessSetByTheCaller)
{
    const char* names[] = {"GDK_BACKEND", "GTK_OVERLAY_SCROLLING"};
    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
    for (const char* name : names) {
        const char* value = std::getenv(name);
        // The value is copied before unsetenv, which may invalidate getenv's pointer. The optional
        // keeps "not set" apart from "set but empty", so that the restore at the end can tell them
        // apart.
        saved.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        unsetenv(name);
    }
    PrepareToolkitEnvironment();
    EXPECT_STREQ(std::getenv("GDK_BACKEND"), "x11");
    EXPECT_STREQ(std::getenv("GTK_OVERLAY_SCROLLING"), "0");
    // A value other than the default "0" shows that the second call leaves the caller's choice
    // alone.
    setenv("GTK_OVERLAY_SCROLLING", "1", 1);
    PrepareToolkitEnvironment();
    EXPECT_STREQ(std::getenv("GTK_OVERLAY_SCROLLING"), "1");
    for (const auto& [name, value] : saved) {
        if (value)
            setenv(name.c_str(), value->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
}

TEST(PrepareLogFile, KeepsTheLastHundredThousandBytes)
{
    TempConfigDir dir;
    // One byte over the limit, with different first bytes: after the trim the text must start with
    // 'B' and be 100000 bytes long, so exactly the oldest byte went. The case of exactly 100000
    // bytes stays whole.
    std::string big(100001, 'x');
    big[0] = 'A';
    big[1] = 'B';
    const struct {
        std::string before;
        std::string after;
    } cases[] = {
        {std::string(100000, 'y'), std::string(100000, 'y')},
        {big, big.substr(1)},
        {"short\n", "short\n"},
    };
    for (const auto& c : cases) {
        const fs::path log = dir.Write("data/log.txt", c.before);
        EXPECT_EQ(PrepareLogFile("log.txt"), log.string());
        EXPECT_EQ(TempConfigDir::Read(log), c.after) << c.before.size() << " bytes";
        EXPECT_FALSE(fs::exists(dir.Data() / "log.tmp"));
    }
    // No log yet: nothing is created.
    fs::remove(dir.Data() / "log.txt");
    EXPECT_EQ(PrepareLogFile("log.txt"), (dir.Data() / "log.txt").string());
    EXPECT_FALSE(fs::exists(dir.Data() / "log.txt"));
}

TEST(PrepareLogFile, LeavesAnUnreadableLogAlone)
{
    if (RunningAsRoot())
        GTEST_SKIP() << "root reads every file; the unreadable log cannot be made";
    TempConfigDir dir;
    const fs::path log = dir.Write("data/log.txt", std::string(150000, 'z'));
    // Write-only: the log could still be truncated but not read. At 150000 bytes it is over the
    // limit, so a trim that ignored the failed read would show as a changed size.
    chmod(log.c_str(), 0200);
    PrepareLogFile("log.txt");
    chmod(log.c_str(), 0600);
    EXPECT_EQ(fs::file_size(log), 150000u);
}

TEST(AcceptStartArgument, OnlyAReadableFileIsAccepted)
{
    TempConfigDir dir;
    const fs::path file = dir.Write("import/set.txt", "[Machine]\n");
    const fs::path unreadable = dir.Write("import/locked.txt", "x");
    chmod(unreadable.c_str(), 0200);
    // Opening a pipe for reading blocks while nobody writes to it, so the file type has to be
    // checked before a plain open; otherwise this case would hang.
    const fs::path fifo = dir.Root() / "import" / "pipe.ini";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::string notRegular = "The file is no regular file.\n";
    const struct {
        fs::path path;
        bool accepted;
        bool needsNonRoot;
        std::string reason; // told before the default's line
    } cases[] = {
        {file, true, false, ""},
        {dir.Root() / "import", false, false, notRegular},
        {fifo, false, false, notRegular},
        {"/dev/null", false, false, notRegular},
        {dir.Root() / "missing.txt", false, false, ""},
        {unreadable, false, true, ""},
    };
    for (const auto& c : cases) {
        if (c.needsNonRoot && RunningAsRoot())
            continue;
        Recorder rec;
        EXPECT_EQ(AcceptStartArgument(c.path.string()), c.accepted) << c.path;
        EXPECT_TRUE(rec.Has("log argument: " + c.path.string())) << c.path;
        // A reason brings its own line end, so with an empty one the default's line follows the
        // argument directly. The missing and the unreadable file are refused without a reason.
        const std::string box = "box Message: Program was called with invalid argument: " + c.path.string() +
                                "\n" + c.reason + "Parameters will default to previous settings.";
        EXPECT_EQ(rec.Has(box), !c.accepted) << c.path;
    }
}

// Two arguments (or one file twice, as a file manager may pass) are told, not ignored.
TEST(AcceptStartArgument, MoreThanOneArgumentIsToldWithAllThatWasGiven)
{
    TempConfigDir dir;
    const std::string a = dir.Write("a.ini", "[MachineParameters]\n").string();
    const std::string b = dir.Write("b.ini", "[MachineParameters]\n").string();
    const struct {
        std::vector<std::string> arguments;
        // No argument at all is also "not taken", yet shows no box: a false result alone does not
        // mean that something was refused.
        bool taken;
    } cases[] = {{{}, false}, {{a}, true}, {{a, b}, false}, {{a, a}, false}, {{"--reset", a}, false}};
    for (const auto& c : cases) {
        Recorder rec;
        // A leftover value, to prove that the path is emptied when nothing is taken.
        std::string path = "stale";
        EXPECT_EQ(TakeStartArguments(c.arguments, path), c.taken) << c.arguments.size();
        EXPECT_EQ(path, c.taken ? a : "");
        std::string given;
        for (const std::string& argument : c.arguments)
            given += (given.empty() ? "" : " ") + argument;
        const std::string box = "box Message: Program was called with invalid argument: " + given +
                                "\nParameters will default to previous settings.";
        EXPECT_EQ(rec.Has(box), c.arguments.size() > 1) << given;
    }
}

TEST(CpuLoad, WarnsAboveFortyFivePercentOfAllProcessors)
{
    // 4 processors over 10 s of wall time: 18 s of process time is 45.0 percent.
    const CpuTimes before{1000, 500, 700, 4};
    const struct {
        std::int64_t kernel, user;
        double load;
        bool warn;
    } cases[] = {
        {60000000, 120000000, 45.0, false},
        {60000000, 120400000, 45.1, true},
        {0, 0, 0.0, false},
    };
    for (const auto& c : cases) {
        // Times count in units of 100 ns, so 100000000 is 10 s. The starting values are not zero,
        // so only differences may enter the result: 180400000 of 4 x 100000000 gives 45.1 percent,
        // which warns, while 45.0 exactly does not.
        const CpuTimes after{1000 + 100000000, 500 + c.kernel, 700 + c.user, 4};
        const double load = CpuLoadPercent(before, after);
        EXPECT_NEAR(load, c.load, 1e-9);
        EXPECT_EQ(CpuLoadNeedsWarning(load), c.warn) << load;
    }
    // With no wall time between the readings the load is 0, not a division by zero.
    EXPECT_EQ(CpuLoadPercent(before, before), 0.0);
    EXPECT_EQ(CpuLoadWarningText(45.6),
              "Warning!\nact. CPU-core load is: 46 percent\nPlease be sure that you do not run programs in the background!");
}

TEST(CpuLoad, MeasuresThisProcess)
{
    InitCpuLoad();
    // volatile keeps the additions from being optimised away. The loop ends by wall time and not
    // by a count, so it lasts as long on a fast machine as on a slow one.
    volatile double sink = 0;
    const CpuTimes start = ReadCpuTimes();
    while (ReadCpuTimes().wall - start.wall < 200000) // 20 ms of busy work
        sink = sink + 1;
    const double load = GetCpuLoad();
    EXPECT_GT(load, 0.0);
    // The small margin allows for rounding when the process kept every processor busy.
    EXPECT_LE(load, 100.0 + 1e-6);
}

TEST(KeyRepeatFilter, DecidesLikeTheHotkeyFilter)
{
    constexpr int kLetterA = 'A', kEscape = 27, kF5 = 344;
    const struct Step {
        bool active;
        KeyKind kind;
        int key;
        // Escape and F5 come with false here and are still dispatched, even inside a text field.
        bool bindable;
        bool inText;
        KeyDecision expected;
    } steps[] = {
        // A held key: the first key-down is dispatched, its repeats are swallowed, the key-up passes to the table.
        {true, KeyKind::kKeyDown, kLetterA, true, false, KeyDecision::kDispatch},
        {true, KeyKind::kKeyDown, kLetterA, true, false, KeyDecision::kSwallow},
        {true, KeyKind::kKeyDown, kLetterA, true, false, KeyDecision::kSwallow},
        {true, KeyKind::kKeyUp, kLetterA, true, false, KeyDecision::kDispatch},
        // Pressed again after its release: dispatched again.
        {true, KeyKind::kKeyDown, kLetterA, true, false, KeyDecision::kDispatch},
        // Typing into a text field is left alone; Escape and the function keys still act.
        {true, KeyKind::kKeyUp, 'B', true, true, KeyDecision::kPass},
        {true, KeyKind::kKeyDown, kEscape, false, true, KeyDecision::kDispatch},
        {true, KeyKind::kKeyDown, kF5, false, true, KeyDecision::kDispatch},
        // Hotkeys off, or not a key event: nothing is filtered.
        {false, KeyKind::kKeyDown, 'C', true, false, KeyDecision::kPass},
        {false, KeyKind::kKeyDown, 'C', true, false, KeyDecision::kPass},
        {true, KeyKind::kOther, 'C', true, false, KeyDecision::kPass},
    };
    // One filter takes all the rows, because its answer depends on the events before: row 1 is
    // swallowed only since row 0 was the same key-down. Moving or inserting a row can change the
    // results after it.
    KeyRepeatFilter filter;
    Recorder rec;
    int row = 0;
    for (const Step& s : steps) {
        EXPECT_EQ(filter.Decide(s.active, s.kind, s.key, s.bindable, s.inText), s.expected) << "row " << row;
        ++row;
    }
    // Key 65 is the letter A: its repeated key-downs leave this message, its key-up the next one.
    EXPECT_TRUE(rec.Has("log ERRORDEBUG: Filterevent same type 1 key=65"));
    EXPECT_TRUE(rec.Has("log ERRORDEBUG: Filterevent type changed 2 key=65"));
}

TEST(Manuals, OpenTheTranslatedNameInTheHelpFolder)
{
    TempConfigDir dir;
    // Only the reference manual's name is translated; the user manual's comes back unchanged and
    // so keeps its English file name.
    const Translator previous = SetTranslator([](const char* english) {
        return std::string(english) == "Talvex2_ReferenceManualEnglish" ? std::string("Talvex2_Referenzhandbuch")
                                                                        : std::string(english);
    });
    EXPECT_EQ(ManualPath("Talvex2_UserManualEnglish"), GetHelpDir() + "Talvex2_UserManualEnglish.pdf");
    EXPECT_EQ(ManualPath("Talvex2_ReferenceManualEnglish"), GetHelpDir() + "Talvex2_Referenzhandbuch.pdf");
    EXPECT_EQ(GetHelpDir(), (dir.Config() / "Help").string() + "/");

    // A missing manual: the path is logged first, then the error box.
    Recorder rec;
    EXPECT_FALSE(OpenReferenceManual());
    // Put back only after the manual was opened, since the name is translated during that call,
    // and before the ASSERT, which would leave the test early on a failure.
    SetTranslator(previous);
    ASSERT_EQ(rec.events.size(), 2u);
    EXPECT_EQ(rec.events[0], "log Open PDF: " + GetHelpDir() + "Talvex2_Referenzhandbuch.pdf");
    // Only the start of the box is compared; the rest of its text is left open here.
    EXPECT_EQ(rec.events[1].rfind("box Error opening manual: ", 0), 0u) << rec.events[1];
}

} // namespace
} // namespace talvex

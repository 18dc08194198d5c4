/*
 * Checks what the program does once its window is first idle, and when the start-up macro runs.
 * The fake ports write every action as a line into one shared journal, so the order across
 * questions, timer stops and loads can be compared as text. The fixture builds StartupChecks from
 * a settings object, the recent file list and a maintenance timer whose clock the tests move.
 * OnFirstIdle leads through the folder check, the surface map, the last job and the maintenance
 * reminder. The macro is reached separately, either directly or through the emergency stop
 * handling. Many tests build a further StartupChecks, because it remembers what has already run.
 */
#include "ui/main/control/roads/FirstIdle.h"

#include "core/Directories.h"
#include "core/GuiParameters.h"
#include "core/ParameterFiles.h"
#include "machine/MachineStateFixture.h"
#include "machine/MachineTimer.h"
#include "support/FakeBackEnd.h"
#include "ui/main/control/LifecycleFakes.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace talvex {
namespace {

using test::FakeBackEnd;
using test::FakeStartupPort;
using test::FakeStatusPort;
using test::Journal;

constexpr double kDay = 86400;

class FirstIdleTest : public test::MachineStateFixture {
protected:
    void SetUp() override
    {
        MachineStateFixture::SetUp();
        // Below the debug level, which has a warning of its own.
        SetLogLevel(5);
        // The macro runs only on a ready machine, so the fixture starts with that status and a
        // test that needs another one changes it.
        state_.LastMachineStatus = kStatusReady;
        dir_.Write("config/macros/Startup.txt", "%\n");
    }
    // Lines of the journal from the first one that starts with `first`.
    std::vector<std::string> From(const std::string& first) const
    {
        // The search is pinned to position 0, so only a line that begins with the text matches. If
        // there is none, the result is empty.
        auto at = std::find_if(journal_.lines.begin(), journal_.lines.end(),
                               [&](const std::string& line) { return line.rfind(first, 0) == 0; });
        return {at, journal_.lines.end()};
    }
    // Due after 30 days; the clock stands 100 days after the last (never recorded) maintenance.
    void MakeMaintenanceDue()
    {
        settings_.MaintTotDays = 30;
        now_ = 100 * kDay;
    }

    Journal journal_;
    FakeStartupPort port_{journal_};
    MainWindowState state_;
    MachineSettings settings_;
    GuiParameters gui_;
    double now_ = 0;
    // The clock is a function that reads now_ on every call, so a test lets time pass by changing
    // now_, which is declared before the timer for that reason. Its unit is seconds.
    MachineTimer timer_{GetParameterFile(ParamFile::Storage), [this] { return now_; }};
    // Comes last, since it is built from all the members above it.
    StartupChecks checks_{port_, state_, settings_, gui_, &timer_};
};

TEST_F(FirstIdleTest, FirstIdleRunsItsStepsInOrderAndReloadsOnlyOnce)
{
    const auto program = dir_.Write("data/last.nc", "G0 X1\n");
    gui_.recentFiles[0] = program.string();
    settings_.LoadLastJob = true;
    MakeMaintenanceDue();
    port_.surfaceStored = true;
    // One call with every step switched on. The poll timer is stopped only around the load, and
    // the maintenance question comes last, after the timer runs again.
    checks_.OnFirstIdle();
    EXPECT_EQ(journal_.Text(),
              "detect handwheels\nload surface map\nask Surface mapping [|]\ntimer1 stop\nload " +
                  program.string() +
                  "\ntimer1 start\nask Maintenance required [Maintenance done|Remind me later]\n");
    EXPECT_TRUE(checks_.FirstIdleRan());

    // The journal is emptied first, so a load found now could only come from the second call.
    // Reloading then would replace a program the user has opened since.
    journal_.lines.clear();
    checks_.OnFirstIdle();
    EXPECT_FALSE(journal_.Has("load " + program.string()));
}

TEST_F(FirstIdleTest, DebugLogLevelWarnsOnlyForTheCategoriesItSlowsDown)
{
    struct Case {
        int level, mask;
        bool warned;
    };
    // Both conditions are needed: a level of at least 6 and a mask with one of the slow
    // categories. Mask 0xDE0 at level 5 gives no warning, and neither does 0x10 at level 6, while
    // 0x20 at level 6 does.
    const Case cases[] = {{6, 0x10, false}, {6, 0x20, true}, {5, 0xDE0, false}, {7, 0x800, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.level << " " << c.mask);
        StartupChecks checks(port_, state_, settings_, gui_, &timer_);
        journal_.lines.clear();
        SetLogLevel(c.level);
        SetLogMask(c.mask);
        checks.OnFirstIdle();
        EXPECT_EQ(journal_.Has("box Logfile options"), c.warned);
    }
}

TEST_F(FirstIdleTest, MissingFoldersAreMadeAndAnUnwritableOneIsNamed)
{
    checks_.OnFirstIdle();
    EXPECT_TRUE(std::filesystem::is_directory(GetMacroDir()));
    EXPECT_TRUE(std::filesystem::is_directory(GetBackupDir()));
    // Folders that were missing and could be made are no error, so no box appears.
    EXPECT_TRUE(port_.boxes.empty());

    // A file where the backup folder belongs cannot be written into, even by root.
    std::filesystem::remove_all(GetBackupDir());
    dir_.Write("config/backup", "not a folder");
    StartupChecks again(port_, state_, settings_, gui_, &timer_);
    // Turned on so that the last job step leaves a trace in the journal. That step comes after the
    // folder check, so its timer line proves that the box did not end the start-up.
    settings_.LoadLastJob = true;
    again.OnFirstIdle();
    ASSERT_EQ(port_.boxes.size(), 1u);
    EXPECT_EQ(port_.boxes[0].caption, "Critical system error");
    // The text has an acute accent in place of an apostrophe, and the comparison needs that very
    // character. The backup folder follows the heading directly, so folders that can be used are
    // not listed.
    EXPECT_NE(
        port_.boxes[0].text.find("don\u00b4t have\nthe correct access rights:\nBackup Folder has no access "
                                 "rights.\n\nThe program needs"),
        std::string::npos)
        << port_.boxes[0].text;
    // Start-up goes on.
    EXPECT_TRUE(journal_.Has("timer1 start"));
}

TEST_F(FirstIdleTest, StoredSurfaceMapComesBackOnlyUnderAWorkCoordinateSystem)
{
    struct Case {
        const char* name;
        int system;
        bool yes, active;
    };
    // The map comes back only with a yes and a system other than 0. Under G53 the question is
    // still asked, but a yes changes nothing.
    const Case cases[] = {
        {"G54 yes", 1, true, true}, {"G53 yes", 0, true, false}, {"G54 no", 1, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SurfaceMapping& map = GetSurfaceMapping();
        // The surface map is shared by all cases. It is cleared and filled again so that an active
        // map from the G54 case cannot carry over.
        map.Reset();
        ASSERT_TRUE(map.SetBoundaries(0, 0, 100, 100, 3, 3));
        map.SetValue(1, 1, 0.5);
        MachineState& view = ActiveState();
        view.SetCurrTransNum(c.system);
        // The mapping state is held in three places: the view, the current transformation and the
        // modal flag. All are cleared, so what is on afterwards was switched on by this call.
        view.SetSurfaceMapping(false);
        view.GetCurrTransformation().SetMapping(false);
        view.SetModalFlag(kModalMapping, false);
        journal_.lines.clear();
        port_.surfaceStored = true;
        port_.answers = {c.yes};
        StartupChecks checks(port_, state_, settings_, gui_, &timer_);
        checks.OnFirstIdle();
        EXPECT_EQ(journal_.Count("ask Surface mapping [|]"), 1);
        EXPECT_EQ(view.TestModalBit(kModalMapping), c.active);
        EXPECT_EQ(map.IsActive(), c.active);
        EXPECT_EQ(MachineState::GetSurfaceMappingSwitch(c.system), c.active);
        EXPECT_EQ(journal_.Has("show surface map") && journal_.Has("update offset on"), c.active);
    }
    // The text after the check is evaluated only when the check fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(reports_.empty()) << reports_.front();
}

TEST_F(FirstIdleTest, LastJobThatCannotBeLoadedLoadsNothingAndRestartsThePoll)
{
    settings_.LoadLastJob = true;
    // No name at all, a file that is gone, and a folder, which exists but is no program.
    const std::string cases[] = {"", (dir_.Data() / "gone.nc").string(), dir_.Data().string()};
    for (const std::string& last : cases) {
        SCOPED_TRACE(last);
        gui_.recentFiles[0] = last;
        journal_.lines.clear();
        StartupChecks checks(port_, state_, settings_, gui_, &timer_);
        checks.OnFirstIdle();
        // From returns everything after the stop as well, so these two lines alone show that no
        // load came between or after them. The start is needed in each case, or the status poll
        // would stay off.
        EXPECT_EQ(From("timer1"), (std::vector<std::string>{"timer1 stop", "timer1 start"}));
    }
    settings_.LoadLastJob = false;
    journal_.lines.clear();
    // With the setting off, the whole step is passed over and the poll is not even stopped.
    StartupChecks off(port_, state_, settings_, gui_, &timer_);
    off.OnFirstIdle();
    EXPECT_FALSE(journal_.Has("timer1 stop"));
}

TEST_F(FirstIdleTest, MaintenanceReminder)
{
    checks_.CheckMaintenance();
    EXPECT_TRUE(journal_.lines.empty()) << "not due";

    MakeMaintenanceDue();
    // False stands for the second button, Remind me later. It must leave the timer's record alone,
    // so the reminder stays due.
    port_.answers = {false};
    checks_.CheckMaintenance();
    EXPECT_EQ(journal_.Text(), "ask Maintenance required [Maintenance done|Remind me later]\n");
    EXPECT_NE(port_.boxes.back().text.find("more than 100 days"), std::string::npos)
        << port_.boxes.back().text;
    EXPECT_TRUE(timer_.CheckMaintenance(settings_)) << "reminded later: still due";

    journal_.lines.clear();
    // True records the maintenance at the present clock time, and the count of 30 days starts
    // again from there.
    port_.answers = {true};
    checks_.CheckMaintenance();
    EXPECT_FALSE(journal_.Has("open manual.pdf"));
    EXPECT_FALSE(timer_.CheckMaintenance(settings_));

    // With instructions: opened, and done even when the opener fails.
    now_ += 100 * kDay;
    settings_.MaintDsiplayPdf = true;
    settings_.MaintPdfName = "manual.pdf";
    port_.documentOpens = false;
    port_.answers = {true};
    journal_.lines.clear();
    checks_.CheckMaintenance();
    EXPECT_EQ(journal_.Text(),
              "ask Maintenance required [Display instructions|Remind me later]\nopen manual.pdf\n");
    EXPECT_TRUE(LogHas("Open PDF: manual.pdf"));
    EXPECT_FALSE(timer_.CheckMaintenance(settings_));
}

// The status poll's releases reach the start-up macro.
class MacroStatusPort : public FakeStatusPort {
public:
    MacroStatusPort(Journal& journal, StartupChecks& checks) : FakeStatusPort(journal), checks_(checks) {}
    void RunStartupMacro() override { checks_.RunStartupMacro(); }

private:
    StartupChecks& checks_;
};

TEST_F(FirstIdleTest, StartupMacroRunsOnceOrAfterEveryRelease)
{
    for (const bool everyRelease : {false, true}) {
        SCOPED_TRACE(everyRelease);
        settings_.StartupOnEsRel = everyRelease;
        FakeBackEnd backEnd;
        SetActiveBackEnd(&backEnd);
        // A state of its own for each pass, so the second does not begin with the status that the
        // first left behind.
        MainWindowState state;
        StartupChecks checks(port_, state, settings_, gui_, &timer_);
        MacroStatusPort statusPort(journal_, checks);
        EstopHandling estop(state, statusPort, settings_);
        journal_.lines.clear();
        // Each round is one fault and one release. The first release runs the macro and marks it
        // as done; on the second that mark holds it back, unless the setting asks for a run after
        // every release.
        for (int release = 0; release < 2; ++release) {
            backEnd.state = kStatusEstop;
            estop.UpdateEstop();
            backEnd.state = kStatusReady;
            estop.UpdateEstop();
        }
        // The first poll (from -1 to 1) is a fault too, so there are exactly two releases.
        EXPECT_EQ(journal_.Count("CALL \"Startup.txt\""), everyRelease ? 2 : 1);
        SetActiveBackEnd(nullptr);
    }
}

TEST_F(FirstIdleTest, StartupMacroWaitsForAReadyMachine)
{
    // A new installation has none yet: nothing to run, and no error for it.
    std::filesystem::remove(dir_.Config() / "macros" / "Startup.txt");
    checks_.RunStartupMacro();
    EXPECT_TRUE(journal_.lines.empty());
    dir_.Write("config/macros/Startup.txt", "%\n");
    // Cleared so that the call without a macro file, whether or not it counted as a run, has no
    // effect on the steps below.
    checks_.ClearStartupMacroDone();

    state_.LastMachineStatus = kStatusNoConnection;
    checks_.RunStartupMacro();
    EXPECT_TRUE(journal_.lines.empty());
    // A call that came too early must not use up the one run, or the macro would be lost once the
    // machine is ready.
    EXPECT_FALSE(checks_.StartupMacroDone());
    state_.LastMachineStatus = kStatusReady;
    checks_.RunStartupMacro();
    checks_.RunStartupMacro();
    EXPECT_EQ(journal_.Text(), "CALL \"Startup.txt\"\n");
    // A confirmed configuration change lets it run once more, but not while the window closes.
    checks_.ClearStartupMacroDone();
    // A closing window blocks the run but leaves the mark cleared, which is why the later call
    // runs the macro with no further clearing.
    state_.CloseState = 1;
    checks_.RunStartupMacro();
    EXPECT_EQ(journal_.Count("CALL \"Startup.txt\""), 1);
    state_.CloseState = 0;
    checks_.RunStartupMacro();
    EXPECT_EQ(journal_.Count("CALL \"Startup.txt\""), 2);
}

} // namespace
} // namespace talvex

/*
 * Drives MachineTimer tick by tick against a clock the tests move by hand, and checks when its
 * counters, reminders and log lines change. A test writes the storage file as text, builds a timer
 * on it, then ticks or queries it. Results are read from the timer, from the file through a second
 * ParaFile, and from the registry copy of the total. That total is kept scrambled in both places,
 * and the tests damage or shrink one copy to see the other take over. New file text calls for a
 * new storage object and then a new timer.
 */
#include "machine/MachineTimer.h"
#include "core/Encryptions.h"
#include "core/Logging.h"
#include "core/ParaFile.h"
#include "core/Translate.h"
#include "machine/MachineSettings.h"
#include "platform/StoreRegistry.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace talvex {
namespace {

using test::TempConfigDir;

constexpr double kHour = 3600;
constexpr double kDay = 86400;

TEST(MachineTimerDuration, FormatsAndParsesBack)
{
    EXPECT_EQ(MachineTimer::FormatDuration(0), "000-00:00:00  ");
    // 90061 is 86400 + 3600 + 60 + 1, one of each unit. Fractions are cut rather than rounded,
    // negative input becomes zero, and the day field grows past three digits instead of wrapping.
    // The two trailing blanks are part of the format.
    EXPECT_EQ(MachineTimer::FormatDuration(90061), "001-01:01:01  ");
    EXPECT_EQ(MachineTimer::FormatDuration(90061.9), "001-01:01:01  ");
    EXPECT_EQ(MachineTimer::FormatDuration(1234 * kDay + 59), "1234-00:00:59  ");
    EXPECT_EQ(MachineTimer::FormatDuration(-5), "000-00:00:00  ");
    // Whole seconds of this size are exact in a double, so the round trip can be compared without
    // a tolerance.
    for (double s : {0.0, 1.0, 59.0, 90061.0, 500 * kHour, 1234 * kDay + 23 * kHour + 59 * 60 + 59})
        EXPECT_EQ(MachineTimer::ParseDuration(MachineTimer::FormatDuration(s)), s) << s;
}

TEST(MachineTimerDuration, MalformedTextIsNoDuration)
{
    // Zero doubles as the failure result, so a caller cannot tell an unreadable text from a stored
    // duration of zero. Hours stop at 23, minutes and seconds at 59, and trailing characters other
    // than the blanks spoil the whole text.
    for (const char* text : {"", "abc", "-01:01:01", "001-", "001-01:01", "001-1:01:01  ", "001-24:00:00",
                             "001-01:60:00", "001-01:01:60", "001-01:01:01x", "001 01:01:01", "001-01-01:01",
                             "12345678901-00:00:00", "LEN-Error", "CRC-Error"})
        EXPECT_EQ(MachineTimer::ParseDuration(text), 0) << '"' << text << '"';
    EXPECT_EQ(MachineTimer::ParseDuration("001-01:01:01"), 90061); // without the blanks
}

// Holds the storage file, the clock and the captured log for one test. The base state is an empty
// storage file; tests that need stored counters call OpenStorage again before they build their
// timer.
class MachineTimerTest : public ::testing::Test {
protected:
    MachineTimerTest() { OpenStorage(""); }

    void OpenStorage(const std::string& text)
    {
        // The old object writes its unsaved changes when it goes.
        storage_.reset();
        // The write has to come after the reset above; the other way round, the old object's late
        // save could overwrite the new text.
        dir_.Write("config/storage.txt", text);
        storage_ = std::make_unique<ParaFile>(ParaFile::kUpdate);
        ASSERT_TRUE(storage_->Open(StoragePath()));
    }
    std::filesystem::path StoragePath() const { return dir_.Config() / "storage.txt"; }
    std::unique_ptr<MachineTimer> MakeTimer()
    {
        // The lambda reads now_ at the moment of the call, so a test moves the timer's clock
        // simply by changing the member.
        return std::make_unique<MachineTimer>(*storage_, [this] { return now_; });
    }
    // A fresh view of the file on disk.
    double StoredDouble(const char* key)
    {
        // Reading through storage_ would also show changes that are still in memory. If the key is
        // missing, the expectation fails and -1 is returned.
        ParaFile f(ParaFile::kUpdate);
        EXPECT_TRUE(f.Open(StoragePath()));
        double v = -1;
        EXPECT_TRUE(f.GetDouble(key, v)) << key;
        return v;
    }
    double StoredTotal()
    {
        // Undoes Scrambled: decode first, then parse. The result of GetString is not checked, so a
        // missing key does not fail here by itself, unlike in StoredDouble.
        ParaFile f(ParaFile::kUpdate);
        EXPECT_TRUE(f.Open(StoragePath()));
        std::string text;
        f.GetString(MachineTimer::kTotalKey, text);
        return MachineTimer::ParseDuration(encryptions::Decode(text));
    }
    double RegistryTotal()
    {
        std::string text;
        StoreRegistry().ReadSysRun(text);
        return MachineTimer::ParseDuration(encryptions::Decode(text));
    }
    static std::string Scrambled(double seconds)
    {
        return encryptions::Encode(MachineTimer::FormatDuration(seconds));
    }
    bool Logged(const std::string& text) const
    {
        // Searches everything logged since the fixture was built or log_ was last cleared. A test
        // that expects a line to be absent must clear the log first.
        for (const std::string& line : log_)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }
    void RunFor(MachineTimer& timer, int ticks)
    {
        // The clock moves after the tick, so on return it stands one second past the last tick and
        // the next Tick continues the run without a gap. From standstill, n ticks count n - 1
        // seconds; in a run already going they count n.
        for (int i = 0; i < ticks; ++i) {
            timer.Tick(true);
            now_ += 1;
        }
    }

    // Members are destroyed in reverse order: sink_ goes before the log_ it writes to, and
    // storage_ goes before dir_, so its late save still finds the folder object alive.
    TempConfigDir dir_;
    std::unique_ptr<ParaFile> storage_;
    double now_ = 1'700'000'000;
    std::vector<std::string> log_;
    ScopedLogSink sink_{[this](std::string_view line) { log_.emplace_back(line); }};
};

TEST_F(MachineTimerTest, CountsOnlyWholeSecondsOfContinuousRunning)
{
    auto timer = MakeTimer();
    // Construction does not read the file. Loading waits for the first tick or, as later tests
    // show, for the first query of a counter.
    EXPECT_FALSE(timer->IsLoaded());
    // A tick counts only if the one before it was running too, which never happens here. The last
    // of the ten is a stopped tick, so the run below starts unarmed.
    for (int i = 0; i < 10; ++i)
        timer->Tick(i % 2 == 0); // running every other second
    EXPECT_TRUE(timer->IsLoaded());
    EXPECT_EQ(timer->OperatingTotal(), 0);
    EXPECT_EQ(timer->UserRunTime(), 0);

    RunFor(*timer, 5); // the first tick of a run only arms the count
    EXPECT_EQ(timer->OperatingTotal(), 4);
    EXPECT_EQ(timer->UserRunTime(), 4);
    // One stopped tick disarms the count, and the running tick after it only arms it again, so the
    // total stays at 4.
    timer->Tick(false);
    timer->Tick(true);
    EXPECT_EQ(timer->OperatingTotal(), 4);
    EXPECT_EQ(timer->FormatOperatingTime(), "000-00:00:04  ");
}

TEST_F(MachineTimerTest, WritesAfterEveryTwentyOneCountedSeconds)
{
    auto timer = MakeTimer();
    timer->AddTravel(12.5);
    // In memory the counters already stand at 20, but the file still holds the zeros from loading.
    // The write comes with the 21st counted second and covers run time, travel and both copies of
    // the total.
    RunFor(*timer, 21); // 20 counted seconds
    EXPECT_EQ(StoredDouble("RunTime"), 0);
    EXPECT_EQ(StoredTotal(), 0);
    timer->Tick(true); // the 21st
    EXPECT_EQ(StoredDouble("RunTime"), 21);
    EXPECT_EQ(StoredDouble("TravelDistance"), 12.5);
    EXPECT_EQ(StoredTotal(), 21);
    EXPECT_EQ(RegistryTotal(), 21);
    // The run was not interrupted, so these 20 ticks all count: 41 in memory, 21 on disk, until
    // the next tick makes it 42.
    RunFor(*timer, 20);
    EXPECT_EQ(StoredTotal(), 21);
    timer->Tick(true);
    EXPECT_EQ(StoredTotal(), 42);

    // A new program start goes on from the stored counters.
    timer.reset();
    // The argument is read from disk before OpenStorage drops the old object, so the new start
    // sees just what the old timer had saved.
    OpenStorage(*TempConfigDir::Read(StoragePath()));
    auto next = MakeTimer();
    EXPECT_EQ(next->OperatingTotal(), 42);
    EXPECT_EQ(next->UserRunTime(), 42);
    EXPECT_EQ(next->Travel(), 12.5);
}

TEST_F(MachineTimerTest, FirstStartTakesTheTotalFromTheUserRunTime)
{
    OpenStorage("RunTime=7200.0\r\n");
    auto timer = MakeTimer();
    // This query triggers the load. With no total in either place the user run time of 7200
    // seconds becomes the total, and both copies are written at once instead of after 21 seconds.
    EXPECT_EQ(timer->OperatingTotal(), 7200);
    EXPECT_TRUE(Logged("Runtimer newly initialised"));
    EXPECT_EQ(StoredTotal(), 7200);
    EXPECT_EQ(RegistryTotal(), 7200);

    // No "RunTime" at all: it is cleared and written.
    OpenStorage("");
    // The registry still holds 7200 seconds from the first half, so only the user run time is
    // checked here.
    auto bare = MakeTimer();
    EXPECT_EQ(bare->UserRunTime(), 0);
    EXPECT_TRUE(Logged("User Runtimer cleared"));
    EXPECT_EQ(StoredDouble("RunTime"), 0);
}

TEST_F(MachineTimerTest, TheLargerCopyWinsAndRestoresTheOther)
{
    // Registry 500 h, file 400 h: the file copy is rewritten.
    ASSERT_TRUE(StoreRegistry().WriteSysRun(Scrambled(500 * kHour)));
    OpenStorage("RunTime=10.0\r\nSysHiRooT=" + Scrambled(400 * kHour) + "\r\n");
    auto timer = MakeTimer();
    EXPECT_EQ(timer->OperatingTotal(), 500 * kHour);
    // The number in the log line tells which copy was rewritten: 2 is the file, 1 the registry.
    EXPECT_TRUE(Logged("Restore RunTimer 2"));
    std::string fileCopy;
    storage_->GetString(MachineTimer::kTotalKey, fileCopy);
    EXPECT_EQ(MachineTimer::ParseDuration(encryptions::Decode(fileCopy)), 500 * kHour);
    EXPECT_EQ(RegistryTotal(), 500 * kHour);

    // The reverse rewrites the machine-wide copy.
    log_.clear();
    // Without the cleared log, the "Restore RunTimer 2" line of the first half would still be
    // found and fail the check below.
    ASSERT_TRUE(StoreRegistry().WriteSysRun(Scrambled(400 * kHour)));
    OpenStorage("RunTime=10.0\r\nSysHiRooT=" + Scrambled(500 * kHour) + "\r\n");
    auto reverse = MakeTimer();
    EXPECT_EQ(reverse->OperatingTotal(), 500 * kHour);
    EXPECT_TRUE(Logged("Restore RunTimer 1"));
    EXPECT_FALSE(Logged("Restore RunTimer 2"));
    EXPECT_EQ(RegistryTotal(), 500 * kHour);
}

// One character changed: still base64, but the check no longer matches.
std::string Damaged(std::string scrambled)
{
    // Choosing between two letters makes sure the character really changes, whatever it was. The
    // text needs at least three characters.
    scrambled[2] = scrambled[2] == 'A' ? 'B' : 'A';
    return scrambled;
}

TEST_F(MachineTimerTest, DamagedCopiesCountAsAbsent)
{
    struct Case {
        const char* what;
        std::string fileCopy;
    };
    // The failing check hides 900 hours, more than the registry's 300, so it would win if the
    // damage went unnoticed. In "999-99:99:99" the decoding succeeds but the hours are out of
    // range.
    const Case cases[] = {
        {"deleted", ""},
        {"not scrambled", "SysHiRooT=hello world"},
        {"check fails", "SysHiRooT=" + Damaged(Scrambled(900 * kHour))},
        {"no duration inside", "SysHiRooT=" + encryptions::Encode("999-99:99:99")},
        {"short duration inside", "SysHiRooT=" + encryptions::Encode("001-01")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log_.clear();
        // Set again in each round, so that a case cannot profit from what the previous timer
        // wrote. RunTime=10 shows that the total comes from the registry and not from the user run
        // time.
        ASSERT_TRUE(StoreRegistry().WriteSysRun(Scrambled(300 * kHour)));
        OpenStorage("RunTime=10.0\r\n" + c.fileCopy + "\r\n");
        auto timer = MakeTimer();
        EXPECT_EQ(timer->OperatingTotal(), 300 * kHour);
        EXPECT_TRUE(Logged("Restore RunTimer 2"));
        // Nothing else of the file is lost.
        EXPECT_EQ(timer->UserRunTime(), 10);
    }

    // A damaged machine-wide copy is restored from the file.
    log_.clear();
    ASSERT_TRUE(StoreRegistry().WriteSysRun("garbage"));
    OpenStorage("RunTime=10.0\r\nSysHiRooT=" + Scrambled(200 * kHour) + "\r\n");
    auto timer = MakeTimer();
    EXPECT_EQ(timer->OperatingTotal(), 200 * kHour);
    EXPECT_TRUE(Logged("Restore RunTimer 1"));
    EXPECT_EQ(RegistryTotal(), 200 * kHour);
}

TEST_F(MachineTimerTest, LubricationByTravelOperatingTimeAndClock)
{
    MachineSettings distance;
    distance.LubeDistM = 2;
    OpenStorage("RunTime=0.0\r\nLastLubeAbsTime=" + std::to_string(now_ - 10) + "\r\n");
    auto timer = MakeTimer();
    // Travel is added in millimetres while the rule is in metres: 1500 is below 2 m, 2100 is
    // above.
    timer->AddTravel(1500);
    EXPECT_FALSE(timer->CheckLubeRequired(distance));
    timer->AddTravel(600);
    // A check that answers true also records the lubrication: travel goes to zero and the time is
    // set to now. Asking twice therefore gives true, then false, and callers must not query it
    // just for display.
    EXPECT_TRUE(timer->CheckLubeRequired(distance));
    EXPECT_TRUE(Logged("Lubrication timer cleared"));
    EXPECT_EQ(timer->Travel(), 0);
    EXPECT_FALSE(timer->CheckLubeRequired(distance));
    // The next tick writes the lubrication, whether or not the machine runs.
    timer->Tick(false);
    EXPECT_EQ(StoredDouble("LastLubeAbsTime"), now_);
    EXPECT_EQ(StoredDouble("TravelDistance"), 0);

    MachineSettings operating;
    operating.LubeOpMins = 1;
    // The stopped tick above disarmed the count, so 61 ticks give 60 seconds. The limit has to be
    // exceeded, not just reached; the next tick makes 61.
    RunFor(*timer, 61); // 60 counted seconds: not more than a minute yet
    EXPECT_FALSE(timer->CheckLubeRequired(operating));
    RunFor(*timer, 1);
    EXPECT_TRUE(timer->CheckLubeRequired(operating));

    MachineSettings clock;
    clock.LubeTotMins = 10;
    // The clock runs from the lubrication recorded a moment ago: 600 seconds equal the 10 minutes
    // and do not trigger, 601 do.
    now_ += 600;
    EXPECT_FALSE(timer->CheckLubeRequired(clock));
    now_ += 1;
    EXPECT_TRUE(timer->CheckLubeRequired(clock));
    EXPECT_FALSE(timer->CheckLubeRequired(clock));
}

TEST_F(MachineTimerTest, FirstLubricationCheckAfterStart)
{
    // A lubrication stored in the future: the clock went back.
    OpenStorage("RunTime=0.0\r\nLastLubeAbsTime=" + std::to_string(now_ + 3600) + "\r\n");
    auto future = MakeTimer();
    // This holds even with default settings. The check replaces the future time with the present
    // one, so the second call is false.
    EXPECT_TRUE(future->CheckLubeRequired(MachineSettings{}));
    EXPECT_FALSE(future->CheckLubeRequired(MachineSettings{}));

    // The operating-minute rule also counts the time the program was not running.
    MachineSettings operating;
    operating.LubeOpMins = 30;
    OpenStorage("RunTime=0.0\r\nLastLubeAbsTime=" + std::to_string(now_ - 31 * 60) + "\r\n");
    // Nothing has been counted by these new timers, so the 31 minutes come from the stored time
    // alone: 1860 seconds exceed the 1800 allowed, 1740 do not.
    EXPECT_TRUE(MakeTimer()->CheckLubeRequired(operating));
    OpenStorage("RunTime=0.0\r\nLastLubeAbsTime=" + std::to_string(now_ - 29 * 60) + "\r\n");
    EXPECT_FALSE(MakeTimer()->CheckLubeRequired(operating));
}

TEST_F(MachineTimerTest, MaintenanceReminders)
{
    MachineSettings rules;
    rules.MaintOpHours = 100;
    rules.MaintTotDays = 30;
    // Total 150 h less 20 h at the last maintenance gives 130 h, above the limit of 100; 45 days
    // are above 30. With both rules broken, the message names the hours.
    OpenStorage("RunTime=0.0\r\nTravelDistance=77.0\r\nSysHiRooT=" + Scrambled(150 * kHour) +
                "\r\nLastMaintRunTime=" + std::to_string(20 * kHour) +
                "\r\nLastMaintAbsTime=" + std::to_string(now_ - 45 * kDay) + "\r\n");
    ASSERT_TRUE(StoreRegistry().WriteSysRun(Scrambled(150 * kHour)));
    auto timer = MakeTimer();
    // Checked before the first tick: the stored counters count, and the travel survives.
    EXPECT_TRUE(timer->CheckMaintenance(rules));
    EXPECT_TRUE(Logged("Maintenance timer check, required=1"));
    EXPECT_EQ(StoredDouble("TravelDistance"), 77);
    EXPECT_EQ(
        timer->MaintenanceMessage(rules),
        "The machine has been operated for more than 130 hours\nsince the last maintenance. Please schedule "
        "a machine\nmaintenance as soon as possible.");
    rules.MaintOpHours = 200;
    EXPECT_TRUE(timer->CheckMaintenance(rules));
    EXPECT_EQ(timer->MaintenanceMessage(rules),
              "The last maintenance was more than 45 days ago\nPlease schedule a "
              "machine maintenance as soon\nas possible.");
    // Zero switches the day rule off, and 130 h stay below the 200 now allowed.
    rules.MaintTotDays = 0;
    EXPECT_FALSE(timer->CheckMaintenance(rules));

    // The translator receives the English format text before the number is put in, so its answer
    // must keep the %d. MaintenanceMessage does not ask whether maintenance is due: with the hour
    // rule unbroken it falls to the day text, even with that rule off.
    Translator previous = SetTranslator([](const char* english) {
        return std::string(english).starts_with("The last") ? std::string("Wartung vor %d Tagen") : english;
    });
    EXPECT_EQ(timer->MaintenanceMessage(rules), "Wartung vor 45 Tagen");
    // The translator is shared beyond this test, so the previous one is put back.
    SetTranslator(std::move(previous));

    rules.MaintOpHours = 100;
    rules.MaintTotDays = 30;
    timer->ClearMaintenance();
    EXPECT_TRUE(Logged("Maintenance timer cleared"));
    EXPECT_FALSE(timer->CheckMaintenance(rules));
    EXPECT_EQ(StoredDouble("LastMaintRunTime"), 150 * kHour);
    EXPECT_EQ(StoredDouble("LastMaintAbsTime"), now_);
    EXPECT_EQ(timer->HoursSinceMaintenance(), 0);
    // Only days have passed since the clearing, no running hours, so this must come from the day
    // rule.
    now_ += 31 * kDay;
    EXPECT_TRUE(timer->CheckMaintenance(rules));
}

TEST_F(MachineTimerTest, ClearingTheUserRunTimeKeepsTheTotal)
{
    auto timer = MakeTimer();
    RunFor(*timer, 31);
    // Clearing writes at once, and it does not disarm the count: the three ticks below all count,
    // giving 3 and 30 + 3.
    timer->ClearUserRunTimer();
    EXPECT_EQ(timer->UserRunTime(), 0);
    EXPECT_EQ(timer->OperatingTotal(), 30);
    EXPECT_EQ(timer->FormatUserRunTime(), "000-00:00:00  ");
    EXPECT_EQ(StoredDouble("RunTime"), 0);
    RunFor(*timer, 3);
    EXPECT_EQ(timer->UserRunTime(), 3);
    EXPECT_EQ(timer->OperatingTotal(), 33);
}

TEST_F(MachineTimerTest, UnreadableCountersAreNamedAndStartFromZero)
{
    // A number followed by other characters is rejected as a whole, so "12x" gives 0 and not 12.
    // Readable keys beside it keep their values.
    OpenStorage("RunTime=12x\r\nTravelDistance=abc\r\nLastLubeAbsTime=5.0\r\n");
    auto timer = MakeTimer();
    EXPECT_EQ(timer->UserRunTime(), 0);
    EXPECT_EQ(timer->Travel(), 0);
    EXPECT_TRUE(Logged("unreadable value \"abc\" of TravelDistance"));
    EXPECT_TRUE(Logged("unreadable value \"12x\" of RunTime"));
    EXPECT_EQ(StoredDouble("LastLubeAbsTime"), 5);
}

TEST_F(MachineTimerTest, RulesComeFromTheMachineSettings)
{
    MachineSettings& settings = GetMachineSettings();
    // The settings object is shared, so the copy is put back at the end. The calls without
    // arguments below take their rules from it: 999 mm is under 1 m, 1001 mm over.
    const MachineSettings saved = settings;
    settings.LubeDistM = 1;
    settings.MaintTotDays = 10;
    OpenStorage("RunTime=0.0\r\nLastLubeAbsTime=" + std::to_string(now_) +
                "\r\nLastMaintAbsTime=" + std::to_string(now_ - 11 * kDay) + "\r\n");
    auto timer = MakeTimer();
    timer->AddTravel(999);
    EXPECT_FALSE(timer->CheckLubeRequired());
    timer->AddTravel(2);
    EXPECT_TRUE(timer->CheckLubeRequired());
    EXPECT_TRUE(timer->CheckMaintenance());
    EXPECT_NE(timer->MaintenanceMessage().find("more than 11 days"), std::string::npos);
    settings = saved;
}

} // namespace
} // namespace talvex

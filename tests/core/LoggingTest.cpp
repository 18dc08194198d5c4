/*
 * Tests the log from filter to file. A message code combines a level in its low four bits with
 * category bits, and LogMessage compares both with the current level and mask before it formats
 * the text, adds the time and passes the line to the sink. The fixture replaces sink and clock, so
 * lines land in a vector with a known time. Level, mask, clock and sink are shared by the process,
 * which is why they are put back after each fixture test.
 */
#include "core/Logging.h"
#include "support/TempConfigDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace talvex {
namespace {

// Captures the log, fixes the clock and puts level and mask back afterwards.
class LoggingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock reads now_ at the time of each message, so a test sets the time by assigning
        // to it. The lambda refers to the fixture and must be removed again in TearDown.
        previousClock_ = SetLogClock([this] { return now_; });
        SetLogLevel(kInitialLogLevel);
        SetLogMask(kInitialLogMask);
    }
    void TearDown() override
    {
        SetLogClock(std::move(previousClock_));
        SetLogLevel(kInitialLogLevel);
        SetLogMask(kInitialLogMask);
    }

    std::vector<std::string> lines_;
    // Declared after lines_ and therefore destroyed first, so no line can arrive at a vector that
    // is gone.
    ScopedLogSink sink_{[this](std::string_view line) { lines_.emplace_back(line); }};
    std::int64_t now_ = 0;
    LogClock previousClock_;
};

TEST_F(LoggingTest, StartsWithLevelSevenAndUserActionsOnly)
{
    EXPECT_EQ(GetLogLevel(), 7);
    EXPECT_EQ(GetLogMask(), 0x10);
    // 0x17 is category 0x10 at level 7 and just passes. 0x18 has level 8, which is too high, and
    // 0x21 belongs to category 0x20, which is off.
    EXPECT_TRUE(IsLogEnabled(0x17));
    EXPECT_FALSE(IsLogEnabled(0x18));
    EXPECT_FALSE(IsLogEnabled(0x21));
}

TEST_F(LoggingTest, FilterTable)
{
    struct Case {
        int level, mask, code;
        bool written;
    };
    // A code passes when its level isn't above the limit and it shares at least one category bit
    // with the mask; 0x8000 skips both tests. 0xDE6 is level 6 with categories 0xDE0: mask 0x20
    // overlaps them, while 0x3210 in the next-to-last case has no bit in common.
    const Case cases[] = {
        {0, 0, 0x8000, true}, // always written, even with nothing switched on
        {0, 0, 0x8007, true},       {3, 0x10, 0x13, true},
        {3, 0x10, 0x14, false},                               // level too high
        {3, 0x10, 0x43, false},                               // category off
        {3, 0x10, 0xB1, true},                                // carries 0x10 among its categories
        {0, 0x10, 0x10, true},                                // level 0 passes whenever a category is on
        {0, 0, 0x10, false},        {7, 0x3FF0, 0x07, false}, // no category at all
        {6, 0x20, 0xDE6, true},                               // the start-up warning's test
        {5, 0x20, 0xDE6, false},    {6, 0x10 | 0x200 | 0x1000 | 0x2000, 0xDE6, false},
        {15, 0x2000, 0x200F, true},
    };
    for (const Case& c : cases) {
        SetLogLevel(c.level);
        SetLogMask(c.mask);
        lines_.clear();
        LogMessage(c.code, "x");
        EXPECT_EQ(IsLogEnabled(c.code), c.written)
            << std::hex << "code 0x" << c.code << " level " << c.level << " mask 0x" << c.mask;
        EXPECT_EQ(lines_.size(), c.written ? 1u : 0u) << std::hex << "code 0x" << c.code;
    }
}

TEST_F(LoggingTest, SettersKeepOnlyTheirBits)
{
    // The level keeps the low four bits, so 0x27 becomes 7. The mask drops those same bits, so
    // 0x8013 becomes 0x8010.
    SetLogLevel(0x27);
    EXPECT_EQ(GetLogLevel(), 7);
    SetLogMask(0x8013);
    EXPECT_EQ(GetLogMask(), 0x8010);
    // 0x8000 left in the mask is harmless: the always bit is tested before the mask.
    SetLogLevel(3);
    EXPECT_TRUE(IsLogEnabled(0x13));
    EXPECT_FALSE(IsLogEnabled(0x14));
    EXPECT_FALSE(IsLogEnabled(0x23));
}

TEST_F(LoggingTest, SystemClockGivesATimeOfDay)
{
    // Without a clock of its own the log uses the system clock, so the line can be checked by
    // pattern alone.
    SetLogClock(nullptr);
    LogMessage(0x8000, "now");
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_THAT(lines_[0], ::testing::MatchesRegex("[0-2][0-9]:[0-5][0-9]:[0-5][0-9][.][0-9]{3} now"));
}

TEST_F(LoggingTest, LineIsLocalTimeOfDayMillisecondsBlankAndText)
{
    now_ = 5; // 00:00:00.005
    LogMessage(0x13, "UserAction: LogfileOptions");
    // The time of day is 50587 seconds and 42 milliseconds; the 20000 whole days must drop out.
    // The LL suffixes keep the products in 64 bits, as the day part is far beyond 32.
    now_ = ((14 * 60 + 3) * 60 + 7) * 1000LL + 42 + 86400000LL * 20000; // any day
    LogMessage(0x13, "value %d of %s, %.2f%%", 3, "axis", 12.345);
    ASSERT_EQ(lines_.size(), 2u);
    EXPECT_EQ(lines_[0], "00:00:00.005 UserAction: LogfileOptions");
    EXPECT_EQ(lines_[1], "14:03:07.042 value 3 of axis, 12.35%");
}

TEST_F(LoggingTest, TimeStampOfTheLastMillisecondOfADayAndBeforeTheEpoch)
{
    EXPECT_EQ(LogTimeStamp(86400000LL - 1), "23:59:59.999");
    EXPECT_EQ(LogTimeStamp(86400000LL), "00:00:00.000");
    // A plain remainder of -1 would be negative; the stamp has to wrap to the last millisecond of
    // the previous day.
    EXPECT_EQ(LogTimeStamp(-1), "23:59:59.999");
}

TEST_F(LoggingTest, OutsideTextIsLoggedVerbatimThroughPercentS)
{
    // Text from outside goes in as an argument, never as the format, so its percent signs aren't
    // interpreted.
    const std::string fromFile = "G1 X%s Y%n %d%%";
    LogMessage(0x13, "%s", fromFile.c_str());
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0], "00:00:00.000 G1 X%s Y%n %d%%");
}

TEST_F(LoggingTest, LongLinesAreWrittenWhole)
{
    // Long enough to show a line being cut by a small fixed buffer.
    const std::string text(5000, 'a');
    LogMessage(0x8000, "<%s>", text.c_str());
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0], "00:00:00.000 <" + text + ">");
}

TEST_F(LoggingTest, WriteLogLineIgnoresFilterAndAddsNoStamp)
{
    SetLogLevel(0);
    SetLogMask(0);
    // The text isn't a format string here: a lone percent sign passes unchanged.
    WriteLogLine("100% done");
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0], "100% done");
}

TEST_F(LoggingTest, AnEmptySinkDropsLinesAndTheOldSinkComesBack)
{
    {
        // The empty sink is active inside this block only; its destructor brings back the
        // capturing sink.
        ScopedLogSink silent{LogSink{}};
        LogMessage(0x8000, "lost");
    }
    LogMessage(0x8000, "kept");
    ASSERT_EQ(lines_.size(), 1u);
    EXPECT_EQ(lines_[0], "00:00:00.000 kept");
}

TEST_F(LoggingTest, LinesFromManyThreadsArriveWhole)
{
    constexpr int kThreads = 4, kLines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            // lines_ has no lock, so this relies on the log passing lines to the sink one at a
            // time. Lost or mixed lines would show in the count of 800 or in the start and end
            // checks.
            for (int i = 0; i < kLines; ++i)
                LogMessage(0x8000, "thread %d line %03d end", t, i);
        });
    for (auto& thread : threads)
        thread.join();
    ASSERT_EQ(lines_.size(), static_cast<std::size_t>(kThreads * kLines));
    for (const std::string& line : lines_) {
        EXPECT_EQ(line.rfind("00:00:00.000 thread ", 0), 0u) << line;
        EXPECT_EQ(line.substr(line.size() - 4), " end") << line;
    }
}

TEST(LogFile, AppendsFlushedLines)
{
    test::TempConfigDir dir;
    // The existing line must still be there at the end, which shows that opening appends.
    const auto path = dir.Write("data/log.txt", "start of log\n");
    {
        LogFile file(path);
        ASSERT_TRUE(file.IsOpen());
        // Declared after file, so the sink is taken out before the file it writes to is closed.
        ScopedLogSink sink(file.Sink());
        LogMessage(0x8000, "first");
        // Flushed per line: readable before the file is closed.
        const auto contents = test::TempConfigDir::Read(path);
        ASSERT_TRUE(contents);
        // The system clock is in use here, so the search covers the text after the stamp.
        EXPECT_NE(contents->find(" first\n"), std::string::npos);
        WriteLogLine("second");
    }
    const auto contents = test::TempConfigDir::Read(path);
    ASSERT_TRUE(contents);
    EXPECT_EQ(contents->substr(0, 13), "start of log\n");
    EXPECT_EQ(contents->substr(contents->size() - 7), "second\n");
}

TEST(LogFile, AFolderThatDoesNotExistGivesAClosedFileThatIgnoresLines)
{
    test::TempConfigDir dir;
    LogFile file(dir.Root() / "missing" / "log.txt");
    EXPECT_FALSE(file.IsOpen());
    // Passes if the call simply returns; a closed file drops the line.
    file.Write("nothing");
}

} // namespace
} // namespace talvex

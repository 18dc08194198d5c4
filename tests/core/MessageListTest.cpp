/*
 * Checks a bounded message list and the Print function that feeds it, with a fake display in place
 * of the window. A line added on the display's own thread is shown at once. A line or a clear from
 * another thread only changes the stored list and marks an update as pending, until UpdateDisplay
 * or the next GUI line brings the display up to date. The PrintTest cases register a list as
 * Print's target and capture the log through a sink, so they can compare what was logged with what
 * was stored.
 */
#include "core/MessageList.h"
#include "core/Logging.h"

#include <atomic>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace talvex {
namespace {

// Stands for the list control: records what the list asks of the window.
class FakeDisplay : public MessageListDisplay {
public:
    // A fixed width per character makes the expected column widths exact: 20 characters give 140,
    // and the 10 the list adds makes 150.
    static constexpr int kCharWidth = 7;
    int TextWidth(const std::string& text) override
    {
        // Counted instead of asserted here, so a test can check afterwards that no worker thread
        // did any measuring.
        if (std::this_thread::get_id() != gui)
            ++measuredElsewhere;
        ++measured;
        return kCharWidth * static_cast<int>(text.size());
    }
    int PresentColumnWidth() override { return columnWidth; }
    void SetColumnWidth(int width) override { columnWidth = width; }
    void SetRowCount(int rows) override { rowCount = rows; }
    void EnsureVisible(int row) override { visibleRow = row; }
    void Repaint() override { ++repaints; }
    void UpdateMirrors() override { ++mirrorUpdates; }

    // The width the list starts from. "abc" needs only 31, so it stays at 50.
    int columnWidth = 50;
    int rowCount = 0;
    // -1 means that no row has been scrolled to yet, since 0 is a real row.
    int visibleRow = -1;
    int repaints = 0;
    int mirrorUpdates = 0;
    int measured = 0;
    int measuredElsewhere = 0;
    // Set during construction, so whichever thread creates the fake counts as the GUI thread.
    std::thread::id gui = std::this_thread::get_id();
};

void AddNumbered(MessageRing& list, int first, int last)
{
    for (int i = first; i <= last; ++i)
        list.AddLine("line " + std::to_string(i));
}

void InThread(const std::function<void()>& body)
{
    // Joining before the return makes the worker's changes visible to the caller, so the fake's
    // plain counters need no lock.
    std::thread thread(body);
    thread.join();
}

TEST(MessageRing, KeepsTheLastHundredLinesOldestFirst)
{
    MessageRing list;
    AddNumbered(list, 1, 99);
    EXPECT_EQ(list.Count(), 99);
    EXPECT_EQ(list.LineAt(0), "line 1");
    AddNumbered(list, 100, 101);
    EXPECT_EQ(list.Count(), 100);
    EXPECT_EQ(list.LineAt(0), "line 2");
    EXPECT_EQ(list.LineAt(99), "line 101");
    // Of 350 lines the last hundred remain, 251 to 350, after the ring has wrapped several times.
    AddNumbered(list, 102, 350);
    EXPECT_EQ(list.LineAt(0), "line 251");
    EXPECT_EQ(list.LineAt(99), "line 350");
    // A row outside the list reads as empty text, just like a stored empty line, so only Count
    // tells the two apart.
    EXPECT_EQ(list.LineAt(100), "");
    EXPECT_EQ(list.LineAt(-1), "");
}

TEST(MessageRing, FormFeedEmptiesTheListAndAddsNothing)
{
    MessageRing list;
    AddNumbered(list, 1, 120);
    list.AddLine("\fthe rest is dropped");
    EXPECT_EQ(list.Count(), 0);
    EXPECT_EQ(list.LineAt(0), "");
    list.AddLine("");
    // A form feed clears the list only as the first character; further on it is ordinary text.
    list.AddLine("after \f inside");
    ASSERT_EQ(list.Count(), 2);
    EXPECT_EQ(list.LineAt(0), ""); // an empty text is an empty row
    EXPECT_EQ(list.LineAt(1), "after \f inside");
}

TEST(MessageRing, GuiThreadShowsEachLineAtOnce)
{
    MessageRing list;
    FakeDisplay display;
    list.SetDisplay(&display);
    list.AddLine("first");
    EXPECT_EQ(display.rowCount, 1);
    EXPECT_EQ(display.visibleRow, 0);
    EXPECT_GT(display.mirrorUpdates, 0);
    EXPECT_FALSE(list.IsUpdatePending());

    AddNumbered(list, 2, 100);
    // In a full list the row count stays 100 and the last row stays 99, so only a repaint can show
    // that the contents moved.
    const int repaints = display.repaints;
    list.AddLine("101");
    EXPECT_EQ(display.rowCount, 100);
    EXPECT_EQ(display.visibleRow, 99);
    EXPECT_GT(display.repaints, repaints); // every row moved up by one
}

TEST(MessageRing, LinesFromAWorkerWaitForThePoll)
{
    MessageRing list;
    FakeDisplay display;
    list.SetDisplay(&display);
    list.AddLine("gui");
    // A copy serves as a snapshot of the counters; the list still points at the original.
    const FakeDisplay before = display;

    InThread([&] { list.AddLine("worker"); });
    EXPECT_TRUE(list.IsUpdatePending());
    EXPECT_EQ(display.rowCount, before.rowCount);
    EXPECT_EQ(display.repaints, before.repaints);
    EXPECT_EQ(display.mirrorUpdates, before.mirrorUpdates);
    EXPECT_EQ(list.LineAt(1), "worker");

    list.UpdateDisplay(); // the 40 ms poll
    EXPECT_FALSE(list.IsUpdatePending());
    EXPECT_EQ(display.rowCount, 2);
    EXPECT_EQ(display.visibleRow, 1);
    EXPECT_GT(display.mirrorUpdates, before.mirrorUpdates);
}

TEST(MessageRing, AWorkerFillingTheRingIsShownByTheNextGuiLine)
{
    MessageRing list;
    FakeDisplay display;
    list.SetDisplay(&display);
    AddNumbered(list, 1, 99);
    InThread([&] { list.AddLine("worker 100"); });
    list.AddLine("gui 101");
    EXPECT_FALSE(list.IsUpdatePending());
    EXPECT_EQ(display.rowCount, 100);
    EXPECT_EQ(list.LineAt(98), "worker 100");
    EXPECT_EQ(list.LineAt(99), "gui 101");
}

TEST(MessageRing, ClearFromAWorkerEmptiesTheWindowAtThePoll)
{
    MessageRing list;
    FakeDisplay display;
    list.SetDisplay(&display);
    AddNumbered(list, 1, 5);
    InThread([&] { list.Clear(); });
    EXPECT_EQ(list.Count(), 0);
    EXPECT_TRUE(list.IsUpdatePending());
    EXPECT_EQ(display.rowCount, 5);
    list.UpdateDisplay();
    EXPECT_EQ(display.rowCount, 0);
}

TEST(MessageRing, ColumnGrowsWithTheWidestLineAndClearDoesNotNarrowIt)
{
    MessageRing list;
    FakeDisplay display;
    list.SetDisplay(&display);
    EXPECT_EQ(list.ColumnWidth(), 50);
    list.AddLine("abc"); // 21 + 10 fits
    EXPECT_EQ(display.columnWidth, 50);
    const std::string wide(20, 'w');
    list.AddLine(wide);
    EXPECT_EQ(list.ColumnWidth(), 20 * FakeDisplay::kCharWidth + 10);
    EXPECT_EQ(display.columnWidth, 150);

    // 30 characters need 30 * 7 + 10 = 220, but the column keeps its 150 until the poll.
    InThread([&] { list.AddLine(std::string(30, 'x')); });
    EXPECT_EQ(display.columnWidth, 150); // window work waits for the GUI thread
    list.UpdateDisplay();
    EXPECT_EQ(display.columnWidth, 220);

    // Called on the GUI thread, so the rows vanish without a poll, while the width is kept.
    list.Clear();
    EXPECT_EQ(list.ColumnWidth(), 220);
    EXPECT_EQ(display.columnWidth, 220);
    EXPECT_EQ(display.rowCount, 0);

    AddNumbered(list, 1, 100);
    list.AddLine(std::string(40, 'y')); // a wide line into a full list widens it too
    EXPECT_EQ(display.columnWidth, 290);
}

TEST(MessageRing, WorkerLinesAreMeasuredByTheGuiThreadWhenItTakesThem)
{
    MessageRing list;
    FakeDisplay display;
    list.SetDisplay(&display);
    InThread([&] {
        // Measured, this line would widen the column to 430. The hundred lines after it push it
        // out, and the widest one left needs 220.
        list.AddLine(std::string(60, 'x')); // drops off before the poll: never measured
        for (int i = 0; i < MessageRing::kCapacity; ++i)
            list.AddLine(std::string(i == 50 ? 30 : 3, 'w'));
    });
    EXPECT_EQ(display.measured, 0);
    list.UpdateDisplay();
    EXPECT_EQ(display.measuredElsewhere, 0);
    // One call for each surviving line, so the evicted one cost nothing.
    EXPECT_EQ(display.measured, MessageRing::kCapacity);
    EXPECT_EQ(display.columnWidth, 30 * FakeDisplay::kCharWidth + 10);

    // A GUI line measures what workers stored since the last poll, and nothing twice.
    InThread([&] { list.AddLine(std::string(35, 'y')); });
    // Adds two measurements, the worker's 35 characters and "gui" itself; the wider one sets the
    // column to 255.
    list.AddLine("gui");
    EXPECT_EQ(display.measured, MessageRing::kCapacity + 2);
    EXPECT_EQ(display.columnWidth, 35 * FakeDisplay::kCharWidth + 10);
    EXPECT_EQ(display.measuredElsewhere, 0);
}

TEST(MessageRing, LinesStoredBeforeTheWindowAreShownAndMeasuredWhenItComes)
{
    MessageRing list;
    list.AddLine(std::string(20, 'a'));
    list.AddLine("b");
    FakeDisplay display;
    // Attaching the display brings it up to date by itself; no UpdateDisplay call follows.
    list.SetDisplay(&display);
    EXPECT_EQ(display.rowCount, 2);
    EXPECT_EQ(display.columnWidth, 150);
    EXPECT_FALSE(list.IsUpdatePending());
}

// Captures log lines and restores Print's target afterwards.
class PrintTest : public ::testing::Test {
protected:
    // Leaves no list registered for the next test, whatever the body did.
    void TearDown() override { RegisterMessageList(nullptr); }

    std::mutex linesMutex_;
    std::vector<std::string> logLines_;
    // Declared last, so it is destroyed before the mutex and the vector its callback uses. The
    // callback copies the text because a view does not own it.
    ScopedLogSink sink_{[this](std::string_view line) {
        std::lock_guard lock(linesMutex_);
        logLines_.emplace_back(line);
    }};
};

TEST_F(PrintTest, BeforeAnyListPrintOnlyLogs)
{
    Print("hardware connected: 100% ok");
    ASSERT_EQ(logLines_.size(), 1u);
    EXPECT_EQ(logLines_[0], "hardware connected: 100% ok"); // the text is never a format
}

TEST_F(PrintTest, LogsAndStoresTheTextAsItStands)
{
    SetLogLevel(0); // Print is not subject to the log filter
    SetLogMask(0);
    MessageRing list;
    RegisterMessageList(&list);
    // Used as a printf format, this text would make it fetch arguments that were never passed.
    Print("%s %d %n");
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.LineAt(0), "%s %d %n");
    ASSERT_EQ(logLines_.size(), 1u);
    EXPECT_EQ(logLines_[0], "%s %d %n");
    SetLogLevel(kInitialLogLevel);
    SetLogMask(kInitialLogMask);
}

TEST_F(PrintTest, ADestroyedListIsNoLongerReached)
{
    {
        MessageRing list;
        RegisterMessageList(&list);
        Print("kept");
    }
    Print("after the window closed"); // would touch freed memory if still registered
    EXPECT_EQ(logLines_.size(), 2u);
}

TEST_F(PrintTest, ManyThreadsPrintAtOnce)
{
    // 600 lines in all: each one must reach the log, while the ring keeps the last hundred.
    constexpr int kThreads = 4, kLines = 150;
    MessageRing list;
    RegisterMessageList(&list);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kLines; ++i)
                Print("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(logLines_.size(), static_cast<std::size_t>(kThreads * kLines));
    ASSERT_EQ(list.Count(), MessageRing::kCapacity);
    // The update is marked as pending although no display is attached.
    EXPECT_TRUE(list.IsUpdatePending());
    // Each thread's lines keep their order within the ring.
    std::vector<int> lastSeen(kThreads, -1);
    for (int row = 0; row < list.Count(); ++row) {
        int thread = -1, line = -1;
        // A result of 2 means both numbers were read, so the row was not garbled by another
        // thread's text.
        ASSERT_EQ(std::sscanf(list.LineAt(row).c_str(), "thread %d line %d", &thread, &line), 2) << row;
        EXPECT_GT(line, lastSeen[static_cast<std::size_t>(thread)]);
        lastSeen[static_cast<std::size_t>(thread)] = line;
    }
}

TEST_F(PrintTest, TheListMayCloseWhileOtherThreadsPrint)
{
    std::atomic<bool> stop{false};
    std::atomic<int> printed{0};
    // Held by pointer so that it can be destroyed while the threads are still printing.
    auto list = std::make_unique<MessageRing>();
    RegisterMessageList(list.get());
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([&] {
            while (!stop.load()) {
                Print("busy");
                ++printed;
            }
        });
    // Waits until the threads are demonstrably busy, so that the close really happens among
    // running Print calls.
    while (printed.load() < 300)
        std::this_thread::yield();
    list.reset(); // withdraws the registration; a Print in progress finishes first
    const int atClose = printed.load();
    // Another 300 calls show that printing goes on without a list and that nobody is stuck on a
    // lock.
    while (printed.load() < atClose + 300)
        std::this_thread::yield();
    // Must come before the joins, or the loops would never end.
    stop = true;
    for (auto& thread : threads)
        thread.join();
}

} // namespace
} // namespace talvex

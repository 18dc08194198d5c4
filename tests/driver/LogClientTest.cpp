// The trace writer against a segment the test creates the way the trace viewer does.
#include "driver/LogClient.h"
#include "core/Logging.h"
#include "platform/SharedMemory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using talvex::Log_Client;
using talvex::print_message;
using talvex::SharedMemory;

namespace {

// Shared memory names are visible to the whole system: the process id keeps test runs in parallel
// apart, and the counter keeps segments within one run apart.
std::string UniqueName()
{
    static std::atomic<int> counter{0};
    return "TalvexTest_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
}

// Plays the reading side. The segment starts with the 16-bit write index at byte 0 and the read
// index at byte 2; the ring and the counters follow at the client's offsets. It has to exist
// before the Log_Client, which looks for the segment in its constructor.
class Viewer {
public:
    explicit Viewer(size_t size = Log_Client::kSegmentSize) : name_(UniqueName())
    {
        segment_ = SharedMemory::Create(name_, size);
        // A fatal gtest assertion cannot be used in a constructor, so failure is thrown and gtest
        // reports it as a failed test.
        if (!segment_)
            throw std::runtime_error("cannot create " + name_);
    }
    const std::string& Name() const { return name_; }
    uint8_t* Data() const { return segment_->Data(); }
    uint16_t WriteIndex() const { return Index(0); }
    uint16_t ReadIndex() const { return Index(2); }
    // Sets the index the client normally advances, so a test can start with the ring in a chosen
    // state. Copying with memcpy avoids alignment and aliasing trouble on raw bytes.
    void SetWriteIndex(uint16_t v) { std::memcpy(Data(), &v, 2); }
    void SetReadIndex(uint16_t v) { std::memcpy(Data() + 2, &v, 2); }
    // Reads straight on without wrapping, so from + n must stay inside the ring; a wrapped line
    // takes two calls.
    std::string Ring(size_t from, size_t n) const
    {
        return std::string(reinterpret_cast<const char*>(Data() + Log_Client::kRingOffset + from), n);
    }

private:
    uint16_t Index(size_t at) const
    {
        uint16_t v;
        std::memcpy(&v, Data() + at, 2);
        return v;
    }
    std::string name_;
    std::unique_ptr<SharedMemory> segment_;
};

TEST(LogClient, WithoutViewerTracesNothingAndCountsPrivately)
{
    Log_Client client(UniqueName());
    EXPECT_FALSE(client.IsMapped());
    // The counters exist even without a segment, so callers can count without checking for a
    // viewer first.
    ASSERT_NE(client.GetStats(), nullptr);
    client.GetStats()->scans = 3;
    EXPECT_FALSE(client.Write("line"));
    EXPECT_EQ(client.RingFill(), -1);
    EXPECT_EQ(print_message(0x201, "error %d", 1), 0);
}

TEST(LogClient, SegmentTooSmallForTheCountersIsNotUsed)
{
    // Big enough for everything before the counters but ending where they begin. Mapping it would
    // put the counter writes past its end.
    Viewer viewer(Log_Client::kStatsOffset);
    Log_Client client(viewer.Name());
    EXPECT_FALSE(client.IsMapped());
}

TEST(LogClient, MapsTheViewersSegmentAndClearsTheCounters)
{
    Viewer viewer;
    // Filled with a non-zero pattern first, since a new segment may already be zero and would hide
    // a client that clears nothing.
    std::memset(viewer.Data() + Log_Client::kStatsOffset, 0xAA, sizeof(talvex::DriverStatistics));
    Log_Client client(viewer.Name());
    ASSERT_TRUE(client.IsMapped());
    for (size_t i = 0; i < sizeof(talvex::DriverStatistics); ++i)
        ASSERT_EQ(viewer.Data()[Log_Client::kStatsOffset + i], 0) << "byte " << i;
    EXPECT_EQ(client.RingFill(), 0);
    // The viewer sees the counters: scans sit at offset 64 of the block.
    talvex::StatCount(client.GetStats()->scans);
    uint32_t scans = 0;
    std::memcpy(&scans, viewer.Data() + Log_Client::kStatsOffset + 64, 4);
    EXPECT_EQ(scans, 1u);
}

TEST(LogClient, MaskAndLevelFilterLines)
{
    Viewer viewer;
    Log_Client client(viewer.Name());
    EXPECT_EQ(client.Level(), 15u);
    EXPECT_EQ(client.Mask(), 0x10u);
    // The low four bits of a code are its level and the bits above select the category, so the
    // mask keeps 0x200 of 0x20F and the level keeps 3 of 0x23.
    client.SetMask(0x20F);
    EXPECT_EQ(client.Mask(), 0x200u);
    client.SetLevel(0x23);
    EXPECT_EQ(client.Level(), 3u);

    // A code passes when it shares at least one category bit with the mask and its level is not
    // above the limit. 0x303 passes through bit 0x200, 0x103 shares no bit, and 0x204 has level 4
    // against a limit of 3.
    struct Case {
        uint32_t code;
        bool enabled;
    } cases[] = {{0x203, true}, {0x204, false}, {0x201, true}, {0x103, false}, {0x303, true}, {0x200, true}};
    for (const auto& c : cases)
        EXPECT_EQ(client.Enabled(c.code), c.enabled) << std::hex << c.code;

    // print_message reaches the ring through Current, so the checks below depend on this client
    // being the registered one.
    ASSERT_EQ(Log_Client::Current(), &client);
    EXPECT_EQ(print_message(0x204, "hidden"), 0);
    EXPECT_EQ(viewer.WriteIndex(), 0);
    EXPECT_GT(print_message(0x203, "shown %d", 7), 0);
    EXPECT_GT(viewer.WriteIndex(), 0);
}

TEST(LogClient, LineCarriesTheTimeOfDayAndEndsWithNewline)
{
    Viewer viewer;
    Log_Client client(viewer.Name());
    client.SetMask(0x200);
    const char* outside = "%s%n adapter"; // outside text goes in as an argument
    const int n = print_message(0x203, "Adapter found: %s", outside);
    const std::string line = viewer.Ring(0, viewer.WriteIndex());
    // The returned length leaves out the newline, hence n + 1. Reading from 0 up to the write
    // index gives the whole line because the new ring started empty.
    ASSERT_EQ(static_cast<int>(line.size()), n + 1);
    // "hh:mm:ss.uuuuuu "
    ASSERT_GE(line.size(), 16u);
    // Twelve digits, two each for hours, minutes and seconds and six for the fraction; the
    // separators at 2, 5, 8 and 15 are checked next.
    for (size_t i : {0, 1, 3, 4, 6, 7, 9, 10, 11, 12, 13, 14})
        EXPECT_TRUE(isdigit(static_cast<unsigned char>(line[i]))) << line;
    EXPECT_EQ(line.substr(2, 1) + line.substr(5, 1) + line.substr(8, 1) + line.substr(15, 1), "::. ");
    EXPECT_EQ(line.substr(16), "Adapter found: %s%n adapter\n");
}

TEST(LogClient, LongLinesAreCut)
{
    Viewer viewer;
    Log_Client client(viewer.Name());
    client.SetMask(0x200);
    const std::string longText(1000, 'x');
    // The limit covers the time prefix as well as the text, and the newline comes on top of it.
    EXPECT_EQ(print_message(0x203, "%s", longText.c_str()), static_cast<int>(Log_Client::kMaxLine));
    EXPECT_EQ(viewer.WriteIndex(), Log_Client::kMaxLine + 1);
    // A line that was cut still counts as written, and Write applies the same limit as
    // print_message.
    EXPECT_TRUE(client.Write(longText));
    EXPECT_EQ(viewer.WriteIndex(), 2 * (Log_Client::kMaxLine + 1));
}

TEST(LogClient, LinesWrapAroundTheRingEnd)
{
    // The ring holds 4091 bytes, indexes 0 to 4090. Ten characters and a newline from 4088 put 3
    // bytes at the end and 8 at the start, so the next index is 8. From 4080 the line ends at
    // 4091, which becomes 0.
    struct Case {
        uint16_t start;
        std::string atEnd, atStart;
        uint16_t next;
    } cases[] = {
        {4088, "012", "3456789\n", 8},
        // Ending exactly at the end: the index wraps to 0 and stays in range.
        {4080, "0123456789\n", "", 0},
        {4079, "0123456789\n", "", 4090},
    };
    for (const auto& c : cases) {
        Viewer viewer;
        // Equal indexes mean an empty ring. They are set before the client is made, and it carries
        // on from them.
        viewer.SetWriteIndex(c.start);
        viewer.SetReadIndex(c.start);
        Log_Client client(viewer.Name());
        ASSERT_TRUE(client.Write("0123456789"));
        EXPECT_EQ(viewer.Ring(c.start, c.atEnd.size()), c.atEnd) << c.start;
        EXPECT_EQ(viewer.Ring(0, c.atStart.size()), c.atStart) << c.start;
        EXPECT_EQ(viewer.WriteIndex(), c.next) << c.start;
        // The fill is counted across the wrap: from 4088 to the end is 3 bytes, plus 8 at the
        // start, 11 in all.
        EXPECT_EQ(client.RingFill(), 11) << c.start;
        // The counters behind the ring are untouched.
        EXPECT_EQ(client.GetStats()->firstSends, 0u);
    }
}

TEST(LogClient, StalledViewerCostsOneBoundedWaitThenLinesAreDropped)
{
    Viewer viewer;
    // With 4000 bytes unread, at most 91 of the 4091 are free, too few for the 101 bytes of the
    // line and its newline.
    viewer.SetWriteIndex(4000);
    viewer.SetReadIndex(0);
    Log_Client client(viewer.Name());
    const std::string line(100, 'y');
    EXPECT_FALSE(client.Write(line));
    EXPECT_FALSE(client.Write(line)); // no second wait
    EXPECT_EQ(client.DroppedLines(), 2u);
    EXPECT_EQ(viewer.WriteIndex(), 4000);
    EXPECT_TRUE(client.Write("fits")); // 5 bytes still fit
    viewer.SetReadIndex(4000);         // the viewer catches up
    // Room is back once the read index moves, and the earlier drops do not stop the client from
    // writing again.
    EXPECT_TRUE(client.Write(line));
    EXPECT_EQ(client.DroppedLines(), 2u);
}

TEST(LogClient, WriterWaitsForAViewerThatIsReading)
{
    Viewer viewer;
    viewer.SetWriteIndex(4000);
    viewer.SetReadIndex(0);
    Log_Client client(viewer.Name());
    // May run before, during or after the write below, so the test accepts each of these orders.
    std::thread reader([&] { viewer.SetReadIndex(3000); });
    const std::string line(100, 'z');
    // Either the room is there already or it comes within the wait; the writer sees it.
    const bool written = client.Write(line);
    reader.join();
    // After the join the read index is surely 3000, leaving 1000 bytes unread, so a repeat must
    // succeed even if the first attempt ran out of time. It is skipped when the first one worked.
    EXPECT_TRUE(written || client.Write(line));
}

TEST(LogClient, BrokenIndexesNeverWriteOutsideTheRing)
{
    Viewer viewer;
    Log_Client client(viewer.Name());
    // Beyond the last ring index, 4090. The reader's position is then unknown, so the line is
    // refused and the fill is reported as -1.
    viewer.SetReadIndex(5000);
    EXPECT_FALSE(client.Write("lost"));
    EXPECT_EQ(viewer.WriteIndex(), 0);
    EXPECT_EQ(client.RingFill(), -1);

    viewer.SetReadIndex(100);
    // An unusable write index is replaced by the read index, which treats the ring as empty:
    // "kept" and its newline fill bytes 100 to 104 and the index becomes 105.
    viewer.SetWriteIndex(60000);
    ASSERT_TRUE(client.Write("kept"));
    EXPECT_EQ(viewer.Ring(100, 5), "kept\n");
    EXPECT_EQ(viewer.WriteIndex(), 105);
    for (size_t i = 0; i < sizeof(talvex::DriverStatistics); ++i)
        ASSERT_EQ(viewer.Data()[Log_Client::kStatsOffset + i], 0) << "byte " << i;
}

// Restores the application log's filter after a test changes it.
class LogFilter {
public:
    // The old values are read in the initialiser list, before the body overwrites them.
    LogFilter(int mask, int level) : mask_(talvex::GetLogMask()), level_(talvex::GetLogLevel())
    {
        talvex::SetLogMask(mask);
        talvex::SetLogLevel(level);
    }
    // Runs also when a fatal assertion leaves the test early, so a failure does not pass its
    // filter on to later tests.
    ~LogFilter()
    {
        talvex::SetLogMask(mask_);
        talvex::SetLogLevel(level_);
    }

private:
    int mask_;
    int level_;
};

TEST(LogClient, ApplicationLogGetsTheLinesItsOwnFilterLetsThrough)
{
    // Declared before the sink that refers to it, so it outlives the sink. The sink copies each
    // line because it receives only a view.
    std::vector<std::string> logged;
    talvex::ScopedLogSink sink([&](std::string_view line) { logged.emplace_back(line); });
    LogFilter filter(talvex::kLogNetworkDriver, 3);
    Viewer viewer;
    Log_Client client(viewer.Name());
    client.SetMask(0x200);
    client.SetLevel(1); // the ring takes errors only

    // Level 3 passes the application log's filter but not the ring's limit of 1. The result is
    // still positive, since one taker is enough, and the write index stays 0.
    EXPECT_GT(print_message(0x203, "Adapter found: %s", "eth%d%n"), 0);
    EXPECT_EQ(print_message(0x204, "too detailed"), 0);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(logged[0].ends_with(" Adapter found: eth%d%n")) << logged[0];
    EXPECT_EQ(viewer.WriteIndex(), 0);

    // Level 1 passes both filters, so this one line reaches the application log and the ring.
    print_message(0x201, "SetError n=%d", -11);
    ASSERT_EQ(logged.size(), 2u);
    EXPECT_GT(viewer.WriteIndex(), 0);
}

TEST(LogClient, ApplicationLogWorksWithoutAnyClient)
{
    std::vector<std::string> logged;
    talvex::ScopedLogSink sink([&](std::string_view line) { logged.emplace_back(line); });
    LogFilter filter(talvex::kLogNetworkDriver, 3);
    // A precondition: a client left over from another test would make this one prove nothing.
    ASSERT_EQ(Log_Client::Current(), nullptr);
    EXPECT_GT(print_message(0x203, "no viewer"), 0);
    ASSERT_EQ(logged.size(), 1u);
}

TEST(LogClient, OnlyTheFirstClientReceivesPrintMessage)
{
    Viewer first;
    Viewer second;
    {
        // Construction order decides: a registers itself as the current client, and b finds the
        // place taken and gets no lines.
        Log_Client a(first.Name());
        Log_Client b(second.Name());
        a.SetMask(0x200);
        b.SetMask(0x200);
        EXPECT_EQ(Log_Client::Current(), &a);
        print_message(0x201, "to a");
        EXPECT_GT(first.WriteIndex(), 0);
        EXPECT_EQ(second.WriteIndex(), 0);
    }
    // Locals are destroyed in reverse order, b before a. Once a is gone the place is empty again,
    // which the test without a client relies on.
    EXPECT_EQ(Log_Client::Current(), nullptr);
}

} // namespace

// The link over a wire that loses a tenth of the frames in each direction: every record
// arrives, in order, once.
#include "LinkBench.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <vector>

namespace talvex::test {
namespace {

constexpr uint32_t kRecords = 100000;

// Record i carries i; lengths vary so that records often do not fit the bundle's room.
std::vector<uint8_t> NumberedRecord(uint32_t i)
{
    const uint8_t data = static_cast<uint8_t>(4 + (i * 7) % 41);
    std::vector<uint8_t> r(2 + data, static_cast<uint8_t>(i));
    r[0] = i % 3 == 0 ? 9 : 2;
    r[1] = data;
    std::memcpy(r.data() + 2, &i, 4);
    return r;
}

uint32_t NumberOf(const std::vector<uint8_t>& record)
{
    uint32_t i = 0;
    std::memcpy(&i, record.data() + 2, 4);
    return i;
}

TEST(LinkLossTest, EveryRecordArrivesOnceAndInOrder)
{
    LinkBench bench(SystemClock::Instance());
    bench.Connect();
    bench.peer->SetLoss(0.1, 0.1, 20240611);
    NetworkBuffer& link = *bench.link;

    const auto began = std::chrono::steady_clock::now();
    for (uint32_t i = 0; i < kRecords; ++i) {
        const auto record = NumberedRecord(i);
        ASSERT_TRUE(i % 97 == 0 ? link.SendNow(record) : link.SendBundled(record)) << i;
    }
    ASSERT_TRUE(link.FlushAndWait());
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();

    // Keep-alive NOPs may come between the records when the wire stalls.
    std::vector<std::vector<uint8_t>> records;
    for (auto& record : bench.peer->Records()) {
        if (record[0] != 0)
            records.push_back(std::move(record));
    }
    ASSERT_EQ(records.size(), kRecords);
    for (uint32_t i = 0; i < kRecords; ++i) {
        ASSERT_EQ(records[i], NumberedRecord(i)) << "record " << i << " is " << NumberOf(records[i]);
    }
    EXPECT_EQ(bench.peer->Malformed(), 0u);
    EXPECT_EQ(link.GetState(), STAT_CONNECTED);
    EXPECT_EQ(StatRead(bench.stats.linksLost), 0u);
    // The loss was real: packets went again and the module saw some twice.
    EXPECT_GT(StatRead(bench.stats.repeatSends), 0u);
    EXPECT_GT(bench.peer->Duplicates(), 0u);
    RecordProperty("seconds", std::to_string(seconds));
    RecordProperty("packets", std::to_string(StatRead(bench.stats.sendNewBuffer)));
    RecordProperty("repeats", std::to_string(StatRead(bench.stats.repeatSends)));
}

} // namespace
} // namespace talvex::test

// The link over a veth pair through the capture library: a short exchange with the peer.
#include "LinkBench.h"

#include <gtest/gtest.h>

namespace talvex::test {
namespace {

TEST(LinkNetTest, RecordsEndcomAndAcknowledgementsCrossAVethPair)
{
    TALVEX_REQUIRE_NET_ROOT();
    VethPair veth;
    LinkBench bench(SystemClock::Instance(), OpenVethEnds(veth));
    bench.Connect();
    NetworkBuffer& link = *bench.link;

    for (uint8_t i = 0; i < 25; ++i)
        ASSERT_TRUE(link.SendBundled(std::vector<uint8_t>{2, 3, i, 0, 0}));
    ASSERT_TRUE(link.SendNow(std::vector<uint8_t>{9, 3, 1, 0x34, 0x12}));
    ASSERT_TRUE(link.FlushAndWait());
    EXPECT_EQ(bench.peer->Records().size(), 26u);
    EXPECT_EQ(bench.peer->Records().back(), (std::vector<uint8_t>{9, 3, 1, 0x34, 0x12}));
    EXPECT_LT(link.SinceLastReceive(), 5000000);

    // A header-only frame of 20 bytes goes through unpadded.
    ASSERT_TRUE(link.SendEndcom());
    ASSERT_TRUE(bench.peer->WaitFor([&] {
        const auto frames = bench.peer->Frames();
        return !frames.empty() && static_cast<uint16_t>(frames.back().header.llpLen) == kEndcomLength;
    }));
    EXPECT_EQ(bench.peer->Frames().back().bytes.size(), 20u);
    EXPECT_EQ(bench.peer->Frames().back().header.sn, link.Snapshot().lastSentSn);
}

} // namespace
} // namespace talvex::test

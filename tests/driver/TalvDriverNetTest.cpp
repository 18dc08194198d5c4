// The whole driver over a veth pair through the capture library: a broadcast scan finds an
// emulated module (with a MAC the test chose, not the interface's), it is opened, 10000
// positions stream to it while the host keeps its buffer filled, and it is closed.
#include "DriverBench.h"
#include "VethEnds.h"

#include <gtest/gtest.h>

#include <vector>

namespace talvex::test {
namespace {

constexpr int kPositions = 10000;
constexpr int kHighWater = 400; // of the module's 512

TEST(DriverNetTest, ScanOpenStreamAndCloseAnEmulatedModule)
{
    TALVEX_REQUIRE_NET_ROOT();
    VethPair veth;
    DriverBench bench(SystemClock::Instance(), OpenVethEnds(veth));
    emu::EmulatedModule& module = bench.AddModule(0x2024);
    // Twenty times real time: 10000 positions in 2.5 s.
    bench.emulator->SetTimeScale(20);
    bench.emulator->SetRecording(false);
    TalvDriver& driver = *bench.driver;

    const uint32_t id = driver.SearchFreeModule();
    ASSERT_EQ(id, 0x2024u);
    ModuleInfoRecord info;
    ASSERT_TRUE(driver.GetModuleInfo(id, &info));
    EXPECT_STREQ(info.adapterName, VethPair::IfA());
    ASSERT_TRUE(driver.OpenModule(id, false));
    ASSERT_TRUE(driver.SetAccParams(id, 500, 100, 0.01, 1000, 0));

    uint16_t lastRef = 0;
    for (int i = 1; i <= kPositions;) {
        int level = 0;
        ASSERT_TRUE(driver.GetStatus(id, &level, nullptr));
        if (level >= kHighWater) {
            // Full enough: a round trip brings the module's newer level.
            ASSERT_TRUE(driver.KeepAlive(id, true));
            continue;
        }
        const int32_t values[2] = {i * 7, -i};
        ASSERT_TRUE(driver.NextPosition(id, values, 2, &lastRef, nullptr)) << i;
        ++i;
    }
    ASSERT_TRUE(driver.KeepAlive(id, true));
    ASSERT_TRUE(bench.emulator->WaitFor([&] { return module.Gauge() == 0; }));
    ASSERT_TRUE(driver.KeepAlive(id, true));

    int32_t pos[2] = {};
    int16_t ref = 0;
    ASSERT_TRUE(driver.GetActPos(id, pos, 2, &ref));
    EXPECT_EQ(pos[0], kPositions * 7);
    EXPECT_EQ(pos[1], -kPositions);
    EXPECT_EQ(static_cast<uint16_t>(ref), lastRef);
    const emu::MotionStats stats = module.Motion();
    EXPECT_EQ(stats.positionsExecuted, static_cast<uint64_t>(kPositions));
    EXPECT_EQ(stats.overruns, 0u);
    EXPECT_EQ(bench.emulator->Malformed(), 0u);
    EXPECT_EQ(bench.emulator->BadRecords(), 0u);
    EXPECT_FALSE(driver.IsConnectionBad(id));

    ASSERT_TRUE(driver.CloseModule(id));
    EXPECT_TRUE(bench.emulator->WaitFor([&] { return !module.LinkOpen(); }));
    ASSERT_TRUE(driver.GetModuleInfo(id, &info));
    EXPECT_EQ(info.state, STAT_FREE);
}

} // namespace
} // namespace talvex::test

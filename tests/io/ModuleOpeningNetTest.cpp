// The module list opened over a veth pair through the capture library: two emulated modules
// are found, opened and typed, and switching all outputs off reaches both.
#include "ModuleLine.h"
#include "io/ModuleType.h"

#include <gtest/gtest.h>

namespace talvex::test {
namespace {

TEST(ModuleOpeningNetTest, TwoModulesOpenedAndSwitchedOff)
{
    TALVEX_REQUIRE_NET_ROOT();
    VethPair veth;
    DriverBench bench(SystemClock::Instance(), OpenVethEnds(veth));
    struct Uninstall {
        ~Uninstall() { SetActiveDriver(nullptr); }
    } uninstall; // after the mapping has closed its modules
    IoMapping mapping;
    emu::EmulatedModule& primary = AddListed(bench, mapping, {0x2024});
    emu::EmulatedModule& second = AddListed(bench, mapping, {0x2025, "NetWix2 Drevant"});
    SetActiveDriver(bench.driver.get());

    EXPECT_EQ(mapping.CheckModulesOpen(), kModuleCncBrik);
    auto* cnc = dynamic_cast<CncBrikModule*>(mapping.FirstModule());
    ASSERT_NE(cnc, nullptr);
    auto* wix2 = dynamic_cast<NetWix2Module*>(mapping.NextModule(cnc));
    ASSERT_NE(wix2, nullptr);
    EXPECT_EQ(cnc->GetModuleId(), 0x2024u);
    EXPECT_EQ(wix2->GetModuleId(), 0x2025u);
    EXPECT_EQ(wix2->GetPinBase(), 40);
    EXPECT_TRUE(primary.LinkOpen());
    EXPECT_TRUE(second.LinkOpen());

    mapping.BuildDefaultSignals();
    ASSERT_TRUE(mapping.AddOutputSignal(3, 16, ""));     // CncBrik output bit 2
    ASSERT_TRUE(mapping.AddOutputSignal(3, 40 + 2, "")); // NetWix2 output bit 1
    ASSERT_TRUE(mapping.AddOutputSignal(2, 14, ""));     // kept: bit 1
    cnc->outputWord = 0x6;
    wix2->outputWord = 0x2;
    ASSERT_TRUE(bench.driver->SetOutputs(0x2024, 0x6, nullptr, false));
    ASSERT_TRUE(bench.driver->SetOutputs(0x2025, 0x2, nullptr, false));
    EXPECT_TRUE(bench.emulator->WaitFor([&] { return primary.Outputs() == 0x6 && second.Outputs() == 0x2; }));

    mapping.AllOutputsOff(false);
    EXPECT_TRUE(bench.emulator->WaitFor([&] { return primary.Outputs() == 0x2 && second.Outputs() == 0; }));
    EXPECT_FALSE(primary.LastRecord(13).empty()); // PWM 0 %
    EXPECT_TRUE(second.LastRecord(13).empty());

    mapping.ClearModules();
    EXPECT_TRUE(bench.emulator->WaitFor([&] { return !primary.LinkOpen() && !second.LinkOpen(); }));
}

} // namespace
} // namespace talvex::test

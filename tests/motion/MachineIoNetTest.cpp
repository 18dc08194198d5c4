// The real machine sets an emulated CncBrik up and shuts it down over a veth pair through the
// capture library.
#include "MachineIoBench.h"

#include <gtest/gtest.h>

namespace talvex::test {
namespace {

class MachineIoNetTest : public InterpreterFixture {};

TEST_F(MachineIoNetTest, InitInOutThenShutdownInOut)
{
    TALVEX_REQUIRE_NET_ROOT();
    VethPair veth;
    DriverBench bench(SystemClock::Instance(), OpenVethEnds(veth));
    struct Uninstall {
        ~Uninstall()
        {
            GetIoMapping().ClearModules();
            SetActiveDriver(nullptr);
        }
    } uninstall; // after the machine has shut down
    emu::EmulatedModule& module = AddListed(bench, GetIoMapping(), {0x2024});
    SetActiveDriver(bench.driver.get());
    GetIoMapping().CheckModulesOpen();
    GetIoMapping().BuildDefaultSignals();
    ASSERT_TRUE(GetIoMapping().AddOutputSignal(5, 17, ""));
    ASSERT_TRUE(GetIoMapping().AddOutputSignal(3, 16, "")); // output bit 2

    BenchMachineClock clock;
    BenchMachine machine(parser_, clock);
    ASSERT_TRUE(machine.Init());
    ASSERT_TRUE(machine.InitInOut());
    EXPECT_NE(machine.GetState(), 2);
    EXPECT_TRUE(bench.emulator->WaitFor([&] {
        const auto routing = module.Routing();
        return std::find(routing.begin(), routing.end(), std::pair<std::uint8_t, std::uint8_t>(43, 2)) !=
               routing.end();
    })) << "PWM period";
    machine.SetOutput(3, true, true);
    EXPECT_TRUE(bench.emulator->WaitFor([&] { return (module.OutputBits() & 4u) != 0; }));

    machine.ShutdownInOut();
    EXPECT_EQ(machine.GetState(), 2);
    EXPECT_TRUE(bench.emulator->WaitFor([&] { return !module.LinkOpen(); }));
    EXPECT_EQ(module.Outputs(), 0);
    EXPECT_EQ(machine.Trace(), nullptr);
}

} // namespace
} // namespace talvex::test

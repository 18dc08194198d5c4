// The real machine sets an emulated CncBrik up and shuts it down over a veth pair through the
// capture library, and runs a program on it in real time.
#include "MachineIoBench.h"
#include "PlannerBench.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace talvex::test {
namespace {

// Each test lists an emulated module in the shared I/O mapping, makes the bench's driver the
// active one, and only then builds a machine and calls Init and InitInOut. Commands travel from
// the machine through the driver and the veth pair to the emulator, whose own state the tests read
// back. The mapping and the active driver outlive a test, so VethModule's destructor resets both.
class MachineIoNetTest : public InterpreterFixture {};

// One emulated CncBrik over a veth pair, installed as the machine's module; declared before the
// machine, so it is uninstalled only after the machine has shut down.
struct VethModule {
    // Must stay ahead of bench, whose initializer opens the ends of this pair; members are
    // destroyed in reverse, so the pair also outlasts the driver.
    VethPair veth;
    DriverBench bench{SystemClock::Instance(), OpenVethEnds(veth)};

    emu::EmulatedModule& Open(bool profileMode)
    {
        emu::EmulatedModule& module = AddListed(bench, GetIoMapping(), {0x2024});
        module.SetProfileMode(profileMode);
        SetActiveDriver(bench.driver.get());
        GetIoMapping().CheckModulesOpen();
        GetIoMapping().BuildDefaultSignals();
        return module;
    }
    ~VethModule()
    {
        // The members are still alive in the destructor body, so the mapping lets go of its
        // modules while the driver exists, and no pointer to a destroyed driver stays active.
        GetIoMapping().ClearModules();
        SetActiveDriver(nullptr);
    }
};

TEST_F(MachineIoNetTest, InitInOutThenShutdownInOut)
{
    TALVEX_REQUIRE_NET_ROOT();
    VethModule net;
    DriverBench& bench = net.bench;
    emu::EmulatedModule& module = net.Open(false);
    ASSERT_TRUE(GetIoMapping().AddOutputSignal(5, 17, ""));
    ASSERT_TRUE(GetIoMapping().AddOutputSignal(3, 16, "")); // output bit 2

    BenchMachineClock clock;
    BenchMachine machine(parser_, clock);
    ASSERT_TRUE(machine.Init());
    ASSERT_TRUE(machine.InitInOut());
    EXPECT_NE(machine.GetState(), 2);
    // The routing arrives over the wire, so it is awaited rather than read once.
    EXPECT_TRUE(bench.emulator->WaitFor([&] {
        const auto routing = module.Routing();
        return std::find(routing.begin(), routing.end(), std::pair<std::uint8_t, std::uint8_t>(43, 2)) !=
               routing.end();
    })) << "PWM period";
    machine.SetOutput(3, true, true);
    // Mask 4 is 1 << 2, output bit 2.
    EXPECT_TRUE(bench.emulator->WaitFor([&] { return (module.OutputBits() & 4u) != 0; }));

    machine.ShutdownInOut();
    EXPECT_EQ(machine.GetState(), 2);
    EXPECT_TRUE(bench.emulator->WaitFor([&] { return !module.LinkOpen(); }));
    EXPECT_EQ(module.Outputs(), 0);
    EXPECT_EQ(machine.Trace(), nullptr);
}

TEST_F(MachineIoNetTest, AProgramRunsOnTheModuleInProfileMode)
{
    TALVEX_REQUIRE_NET_ROOT();
    for (AxisRecord& axis : GetAxisParameters().Axes)
        axis.Resolution = 250; // 1000 counts per unit
    GetAxisParameters().Offsets[0] = PointAt(0);
    GetAxisParameters().Level(1).Recalculate();
    VethModule net;
    emu::EmulatedModule& module = net.Open(true);
    GetIoMapping().AssignInputPin(safety_signal::kInEstop, IoPin(), false, "emergency stop");

    SteadyMachineClock clock;
    PlanMachine machine(parser_, clock);
    machine.SetMachineState(&view_);
    ASSERT_TRUE(machine.Init());
    ASSERT_TRUE(machine.InitInOut());
    // The arc starts at X4 Y1 with its centre at X5 Y1, giving a half circle of radius 1 to X6 Y1.
    parser_.NewMainFile(dir_.Write("prog.nc", "%\nG54 G64 G1 X2 Y1 F3000\nX4\nG2 X6 Y1 I1 J0\nG0 X0 Y0\n").string());
    parser_.SetRunRange(0, 0);
    parser_.Attach(&machine, &view_);
    parser_.Rewind();
    machine.RunProgram();
    // The deadline turns a stalled program into a failed expectation instead of an endless loop.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (machine.IsRunning() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_FALSE(machine.IsRunning());
    EXPECT_TRUE(parser_.IsOk()) << parser_.GetErrorMessage();
    EXPECT_EQ(module.Gauge(), 0);
    // The program ends where it began, so zero axis counts alone would also pass if nothing had
    // moved; this count shows that motion was sent.
    EXPECT_GT(machine.SentCount(), 30u);
    EXPECT_EQ(module.AxisCount(0), 0);
    EXPECT_EQ(module.AxisCount(1), 0);
    machine.ShutdownInOut();
}

} // namespace
} // namespace talvex::test

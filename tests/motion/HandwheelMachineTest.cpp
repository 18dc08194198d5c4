// The real machine's handwheel jog, handwheel display and torch height control against emulated
// modules on the in-process wire, in virtual time: the jog loop's 10 ms sleeps move the wire's
// clock, so the motion module follows its handwheel-jog records while the loop runs.
#include "MachineIoBench.h"

#include "driver/ModuleInfo.h"
#include "driver/ModuleStatus.h"
#include "driver/TalvDriver.h"
#include "machine/AxisParameters.h"
#include "machine/MachineCommand.h"
#include "machine/MachineSettings.h"
#include "machine/Transformation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

namespace talvex::test {
namespace {

using namespace safety_signal;

constexpr double kWheelCountsPerUnit = 4000; // 4 x Resolution
constexpr int kWheelModule = 1;
constexpr int kWheelSourceModule = 1;
constexpr int kWheelSourceUsb = 3;

class WheelMachine : public BenchMachine {
public:
    using BenchMachine::BenchMachine;
    using RealMachine::ApplyThc;
    using RealMachine::UpdateHandwheel;

    // A jog runs in the worker, serving its break check, until the test releases it.
    void ExecuteJog(const JogRequest&) override
    {
        ++jogs;
        while (!releaseJog.load()) {
            Clock().Sleep(10);
            Callback(0);
        }
    }
    std::atomic<int> jogs{0};
    std::atomic<bool> releaseJog{false};
};

class HandwheelMachineTest : public MachineIoBench {
protected:
    void SetUp() override
    {
        MachineIoBench::SetUp();
        clock_.wire = &driverClock_;
        // The wheel's loop gives a bad link up at once.
        HoldDriverTimeToModules();
    }
    // The motion module, the handwheel module unless left out; `map` maps signals before the
    // machine is set up.
    WheelMachine& Start(int source, bool wheelModule = true, const std::function<void(IoMapping&)>& map = {},
                        const char* motionModule = "CncBrik Fennick-Electronics")
    {
        GetMachineSettings().HandwheelSource = source;
        Add({0x101, motionModule});
        if (wheelModule)
            Add({0x102, "NetRask4 Drevant"});
        OpenList();
        if (map)
            map(GetIoMapping());
        auto machine = std::make_unique<WheelMachine>(parser_, clock_);
        WheelMachine& m = *machine;
        machine_ = std::move(machine);
        machine_->SetMachineState(&view_);
        EXPECT_TRUE(machine_->Init());
        EXPECT_TRUE(machine_->InitInOut());
        return m;
    }
    WheelMachine& M() { return static_cast<WheelMachine&>(*machine_); }
    // The handwheel module's counter, its edge now.
    void Turn(std::int32_t counter)
    {
        Module(kWheelModule).SetHandwheelCounter(counter, static_cast<std::int32_t>(driverClock_.Now() * 10));
    }
    double At(int axis) { return Module(0).AxisCount(axis) / kWheelCountsPerUnit; }
    bool Reaches(int axis, double x)
    {
        return Await([&] { return std::abs(At(axis) - x) < 0.0005; });
    }
    // Switches the jog on (replied once it started) and waits until its loop sent a target.
    void JogOn(int axis, double step, double speed = 50)
    {
        const std::size_t targets = RecordsOf(26).size();
        machine_->HandwheelJog(true, axis, step, speed, false);
        ASSERT_TRUE(machine_->IsHandwheelJogActive());
        ASSERT_TRUE(Await([&] {
            Settle();
            return RecordsOf(26).size() > targets;
        }));
    }
    // Replied once the jog is off.
    void JogOff()
    {
        machine_->HandwheelJog(false, 0, 0, 0, true);
        ASSERT_FALSE(machine_->IsHandwheelJogActive());
    }
    // Time passes in the worker only: give it a few of its cycles.
    void Cycles(int n)
    {
        const std::int64_t until = clock_.now.load() + 10 * n;
        ASSERT_TRUE(Await([&] { return clock_.now.load() >= until; }));
    }
};

// ---- end to end -------------------------------------------------------------------------------

TEST_F(HandwheelMachineTest, CountsTurnedOnTheHandwheelModuleMoveTheAxis)
{
    Start(kWheelSourceModule);
    Turn(5000); // turned before the jog: not a move
    JogOn(0, 0.01);
    Settle();
    const std::vector<std::uint8_t> on = Module(0).LastRecord(25);
    ASSERT_EQ(on.size(), 6u);
    EXPECT_TRUE(Module(0).HandwheelJogOn());

    Turn(5100);
    ASSERT_TRUE(Reaches(0, 1.0));
    Turn(5050);
    ASSERT_TRUE(Reaches(0, 0.5));
    EXPECT_EQ(At(1), 0.0);

    const int syncs = machine_->forcedSyncs.load();
    JogOff();
    Settle();
    EXPECT_FALSE(Module(0).HandwheelJogOn()) << "record 25 switched it off";
    EXPECT_EQ(machine_->forcedSyncs.load(), syncs + 1) << "the stop takes the actual position";
    EXPECT_EQ(machine_->GetHandwheelCounter(0), 5050);
}

TEST_F(HandwheelMachineTest, AUsbHandwheelReportsThroughSetHandWheelPos)
{
    Start(kWheelSourceUsb, false);
    machine_->SetHandWheelPos(-700, 1000, 1000);
    JogOn(1, 0.02);
    machine_->SetHandWheelPos(-650, 2000000, 2000000);
    ASSERT_TRUE(Reaches(1, 1.0));
    EXPECT_EQ(At(0), 0.0);
    EXPECT_EQ(machine_->GetHandwheelCounter(0), -650);
    EXPECT_EQ(machine_->GetHandwheelCounter(2), 2000000);
    JogOff();
}

TEST_F(HandwheelMachineTest, OnARotatedLevelTheJogMovesAlongTheRotatedAxis)
{
    Start(kWheelSourceUsb, false);
    Transformation& level = view_.GetCurrTransformation();
    level.AddRotation(2, 30, Vector3D());
    ASSERT_TRUE(level.IsRotated());
    machine_->SetHandWheelPos(0, 0, 0);
    JogOn(0, 0.01);
    machine_->SetHandWheelPos(100, 1000000, 1000000);
    const double x = std::cos(std::numbers::pi / 6);
    const double y = std::sin(std::numbers::pi / 6);
    ASSERT_TRUE(Await([&] { return std::abs(At(0) - x) < 0.001 && std::abs(At(1) - y) < 0.001; }))
        << At(0) << " " << At(1);
    JogOff();
}

TEST_F(HandwheelMachineTest, TheTargetStopsAtTheSoftLimitAndTurningBackMovesAway)
{
    GetAxisParameters().Axes[0].MaxPosition = 2;
    Start(kWheelSourceModule);
    Turn(0);
    JogOn(0, 0.25);
    Turn(20); // 5 units, 3 beyond the limit
    ASSERT_TRUE(Reaches(0, 2.0));
    Cycles(100);
    EXPECT_LE(At(0), 2.0 + 0.0005) << "braked before the limit";
    Turn(19);
    ASSERT_TRUE(Reaches(0, 1.75)) << "the counts beyond the limit were not kept";
    JogOff();
}

// ---- commands ---------------------------------------------------------------------------------

TEST_F(HandwheelMachineTest, ASecondJogOnRestartsAndTheStopReachesTheLoop)
{
    Start(kWheelSourceModule);
    Turn(0);
    JogOn(0, 0.01);
    const std::size_t switches = RecordsOf(25).size();
    JogOn(1, 0.01); // runs inside the break check of the first
    Settle();
    EXPECT_EQ(RecordsOf(25).size(), switches + 2) << "the first switched off, the second on";
    Turn(50);
    ASSERT_TRUE(Reaches(1, 0.5));
    EXPECT_EQ(At(0), 0.0);

    machine_->StopJog(); // ends both loops
    ASSERT_FALSE(machine_->IsHandwheelJogActive());
    // The worker is free again.
    machine_->Jog(0, true, 0, 10, false);
    ASSERT_TRUE(Await([&] { return M().jogs.load() == 1; }));
    M().releaseJog = true;
    ASSERT_TRUE(Await([&] { return !machine_->IsRunning(); }));
}

TEST_F(HandwheelMachineTest, JogOnIsIgnoredWhileBusyWithoutItsModuleOrWithoutSpeed)
{
    const struct {
        const char* name;
        int source;
        bool wheelModule;
        bool busy;
        double speed;
    } cases[] = {
        {"a jog runs", kWheelSourceModule, true, true, 50},
        {"module handwheel without module", kWheelSourceModule, false, false, 50},
        {"velocity 0", kWheelSourceModule, true, false, 0},
        {"step 0 of a USB handwheel", kWheelSourceUsb, false, false, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        WheelMachine& m = Start(c.source, c.wheelModule);
        if (c.busy) {
            machine_->Jog(0, true, 0, 10, false);
            ASSERT_TRUE(Await([&] { return m.jogs.load() == 1; }));
        }
        const double step = c.speed < 0 ? 0 : 0.01;
        // Replied once started or refused.
        machine_->HandwheelJog(true, 0, step, std::abs(c.speed), false);
        EXPECT_FALSE(machine_->IsHandwheelJogActive());
        Settle();
        EXPECT_TRUE(RecordsOf(25).empty());
        m.releaseJog = true;
        ASSERT_TRUE(Await([&] { return !machine_->IsRunning(); }));
    }
}

TEST_F(HandwheelMachineTest, JogsRunsAndStrayOffsLeaveAHandwheelJogAlone)
{
    WheelMachine& m = Start(kWheelSourceModule);
    // An off without a handwheel jog: nothing to switch off, no buffer cleared.
    machine_->HandwheelJog(false, 0, 0, 0, true);
    Settle();
    EXPECT_TRUE(RecordsOf(25).empty());
    EXPECT_EQ(machine_->forcedSyncs.load(), 0);

    Turn(0);
    JogOn(0, 0.01);
    view_.SetVar(5, 0);
    machine_->Jog(1, true, 0, 10, false);
    machine_->ExecuteMdi("#5=1");
    EXPECT_EQ(m.jogs.load(), 0);
    EXPECT_FALSE(machine_->IsRunning());
    EXPECT_TRUE(machine_->IsHandwheelJogActive());
    JogOff();
    EXPECT_EQ(view_.GetVar(5), 0) << "the MDI line was refused, not queued";
}

TEST_F(HandwheelMachineTest, AnErrorOfTheMotionChecksLeavesTheLoops)
{
    // Switched on with the e-stop released.
    Start(kWheelSourceModule, true, [&](IoMapping& mapping) {
        ASSERT_TRUE(mapping.AddInputSignal(kInEstop, 11, true, "emergency stop"));
        Module(0).SetInputs(1u << 1);
    });
    Settle();
    machine_->PollIdle();
    Turn(0);
    JogOn(0, 0.01);
    JogOn(1, 0.01); // in the first one's break check: both loops end with the error

    Module(0).SetInputs(0); // pressed
    Settle();
    machine_->PollIdle(); // the poll runs in the loop's break check
    const std::string text = ErrorText(Error_t(kErrEmergencyStop));
    ASSERT_TRUE(Await([&] { return CountMessages(text) == 1; }));
    // The loops have ended (no more targets, no second error); the jog stays on until switched
    // off.
    Settle();
    const std::size_t targets = RecordsOf(26).size();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    Settle();
    EXPECT_EQ(RecordsOf(26).size(), targets);
    EXPECT_EQ(CountMessages(text), 1);
    EXPECT_TRUE(machine_->IsHandwheelJogActive());
    JogOff();
}

// The motion module goes quiet while the wheel jogs: the loop, waiting inside the driver once
// its window is full, ends with the network error told once as soon as the link is found bad,
// not when the driver's repeats run out some ten seconds later. The driver's time runs from
// repeat to repeat only until the link is bad, and stands from then on.
TEST_F(HandwheelMachineTest, ALinkGoneBadEndsTheLoopWithTheNetworkErrorToldOnce)
{
    Start(kWheelSourceModule);
    Turn(0);
    JogOn(0, 0.01);
    Turn(100);
    ASSERT_TRUE(Reaches(0, 1.0));
    TalvDriver& driver = *bench_->driver;
    const std::uint32_t id = GetIoMapping().FirstModule()->GetModuleId();
    // From the silence on only the repeats move the driver's time, and it stands once the link is
    // given up: the loop's own sleeps, which go on until the window's poll, would add the time the
    // test took to see the link given up.
    clock_.wire = nullptr;
    Module(0).SetSilent(true);
    const std::int64_t silentAt = driverClock_.Now();
    RepeatClock repeats(driver, driverClock_, id);
    const auto givenUp = [&] {
        const ModuleInfo* link = driver.Core().LookUp(id);
        return !link || link->GetState() == STAT_BROKEN;
    };
    EXPECT_TRUE(Await(givenUp)) << "still waiting on the bad link";
    EXPECT_LT(driverClock_.Now() - silentAt, 5000000) << "given up when the link was lost, not when it was bad";
    repeats.Release();
    ASSERT_TRUE(Await(givenUp));
    // The window's next poll finds the link given up; the switch-off is served once the loop
    // has ended.
    machine_->PollIdle();
    JogOff();
    EXPECT_EQ(CountMessages(ErrorText(Error_t(kErrNetwork))), 1);
    EXPECT_FALSE(machine_->IsHandwheelJogActive());
}

// ---- display ----------------------------------------------------------------------------------

TEST_F(HandwheelMachineTest, TheDisplayGoesOutAfterAChangeAtMostEverySecondPoll)
{
    WheelMachine& m = Start(kWheelSourceModule);
    machine_->SetHandwheelCode(0x1234);
    machine_->SetHandwheelText("Z \xC3\xBC");
    const auto displays = [&] {
        Settle();
        return RecordsOf(27).size();
    };
    m.UpdateHandwheel(); // poll 1: a keep-alive only
    EXPECT_EQ(displays(), 0u);
    m.UpdateHandwheel(); // poll 2
    ASSERT_EQ(displays(), 1u);
    EXPECT_EQ(Module(kWheelModule).DisplayText(), std::string("\xFF\x02\x00Z \x81", 6));
    const std::vector<std::uint8_t> record = Module(kWheelModule).LastRecord(27);
    ASSERT_GE(record.size(), 5u);
    EXPECT_EQ(record[0] | record[1] << 8, 0x1234) << "the display code";
    EXPECT_EQ(std::vector<std::uint8_t>(record.begin() + 2, record.begin() + 5),
              (std::vector<std::uint8_t>{0xFF, 0x02, 0x00}));
    m.UpdateHandwheel();
    m.UpdateHandwheel();
    EXPECT_EQ(displays(), 1u) << "unchanged: not sent again";

    machine_->SetHandwheelText("");
    m.UpdateHandwheel(); // poll 5: odd polls only keep alive
    EXPECT_EQ(displays(), 1u);
    m.UpdateHandwheel();
    ASSERT_EQ(displays(), 2u);
    EXPECT_EQ(Module(kWheelModule).LastRecord(27), (std::vector<std::uint8_t>{0x34, 0x12, 0xFF, 0x01, 0x00}));
}

// ---- torch height control ---------------------------------------------------------------------

class TorchHeightTest : public HandwheelMachineTest {
protected:
    void SetUp() override
    {
        HandwheelMachineTest::SetUp();
        MachineSettings& settings = GetMachineSettings();
        settings.MachineType = kPlasmaCutter;
        settings.ThcDivider = 50;
        settings.ThcGain = 2;
        settings.ThcDeadband = 5;
        AxisRecord& z = GetAxisParameters().Axes[2];
        z.MaxVelocity = 20;
        z.WorkAcceler = 400;
    }
    WheelMachine& StartThc() { return Start(0, false, {}, "CncBrik+THC Fennick-Electronics"); }
    // M46 with the voltage and the Z range.
    void M46(double volts, double zLow, double zHigh)
    {
        MachineCommand command('M', 46);
        command.value = volts;
        command.value2 = zLow;
        command.value3 = zHigh;
        machine_->AddCmd(command);
        Settle();
    }
    struct Thc {
        int axis, on, gain, volt, volt2, acc, automatic;
        std::int32_t lower, upper, vel;
    };
    Thc LastThc()
    {
        const std::vector<std::uint8_t> d = Module(0).LastRecord(20);
        EXPECT_EQ(d.size(), 26u);
        if (d.size() != 26)
            return {};
        const auto i16 = [&](std::size_t at) { return static_cast<std::int16_t>(d[at] | d[at + 1] << 8); };
        const auto i32 = [&](std::size_t at) {
            return static_cast<std::int32_t>(d[at] | d[at + 1] << 8 | d[at + 2] << 16 |
                                             static_cast<std::uint32_t>(d[at + 3]) << 24);
        };
        return {d[1], d[3], i16(4), i16(6), i16(24), i16(20), i16(22), i32(8), i32(12), i32(16)};
    }
};

TEST_F(TorchHeightTest, TheRecordCarriesRangeInCountsSpeedsAndVoltagesOverTheDivider)
{
    const struct {
        const char* name;
        bool inverted;
        bool automatic;
    } cases[] = {{"Z up", false, false}, {"Z inverted", true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Fresh();
        GetAxisParameters().Axes[2].DirInverted = c.inverted;
        StartThc();
        machine_->GetThc().Arm();
        machine_->GetThc().Release(); // the torch of the case before
        machine_->GetThc().SetEnabled(true);
        machine_->GetThc().SetAuto(c.automatic);
        M46(120, -10, 5);
        const Thc t = LastThc();
        EXPECT_EQ(t.on, 3) << "the request switched it on";
        EXPECT_EQ(t.axis, 2);
        EXPECT_EQ(t.lower, c.inverted ? -20000 : -40000) << "Z range in counts, lower first";
        EXPECT_EQ(t.upper, c.inverted ? 40000 : 20000);
        EXPECT_EQ(t.vel, 20 * 1000) << "MaxVelocity x Resolution";
        EXPECT_EQ(t.acc, 400 * 1000 / 200);
        EXPECT_EQ(t.volt, static_cast<int>(120.0 / 50 * 409.5));
        EXPECT_EQ(t.volt2, static_cast<int>(5.0 / 50 * 409.5)) << "the deadband";
        EXPECT_EQ(t.gain, (c.inverted ? -2 : 2) * 256);
        EXPECT_EQ(t.automatic, c.automatic ? 1 : 0);
    }
}

TEST_F(TorchHeightTest, OffInAutomaticModeTakesTheMeasuredVoltage)
{
    StartThc();
    ThcState& thc = machine_->GetThc();
    thc.Arm();
    thc.SetEnabled(true);
    thc.SetAuto(true);
    M46(120, -10, 5);
    Module(0).SetParam(4, 1024); // 1024 / 409.6 x 50 = 125 V
    machine_->AddCmd(MachineCommand('M', 47));
    Settle();
    EXPECT_EQ(LastThc().on, 0);
    EXPECT_DOUBLE_EQ(machine_->InterpreterView().GetVar(981), 125);
    EXPECT_FALSE(thc.IsAuto()) << "automatic mode has done its work";

    // Once more: no longer automatic, nothing is read.
    Module(0).SetParam(4, 2048);
    M46(120, -10, 5);
    machine_->AddCmd(MachineCommand('M', 47));
    EXPECT_DOUBLE_EQ(machine_->InterpreterView().GetVar(981), 125);

    // A read that fails changes nothing.
    thc.SetAuto(true);
    bench_->driver->CloseModule(0x101);
    M().ApplyThc();
    EXPECT_DOUBLE_EQ(machine_->InterpreterView().GetVar(981), 125);
    EXPECT_TRUE(thc.IsAuto());
}

TEST_F(TorchHeightTest, SwitchingTheControlWhileSomethingExecutesAppliesItAtOnce)
{
    WheelMachine& m = StartThc();
    ThcState& thc = machine_->GetThc();
    thc.Arm();
    thc.Request();          // the torch is on, the control not yet
    machine_->SetThc(true); // idle: only the switch
    machine_->SetThc(false);
    Settle();
    EXPECT_TRUE(RecordsOf(20).empty());

    machine_->Jog(0, true, 0, 10, false);
    ASSERT_TRUE(Await([&] { return m.jogs.load() == 1; }));
    machine_->SetThc(true);
    Settle();
    ASSERT_EQ(RecordsOf(20).size(), 1u);
    EXPECT_EQ(LastThc().on, 3);
    machine_->SetThc(true); // no change
    machine_->SetThc(false);
    Settle();
    ASSERT_EQ(RecordsOf(20).size(), 2u);
    EXPECT_EQ(LastThc().on, 0);
    m.releaseJog = true;
    ASSERT_TRUE(Await([&] { return !machine_->IsRunning(); }));
}

TEST_F(TorchHeightTest, M46ThenM47InAProgram)
{
    StartThc();
    machine_->SetThc(true);
    parser_.NewMainFile(dir_.Write("prog.nc", "%\nM46 V110\nM47\n").string());
    parser_.SetRunRange(0, 0);
    parser_.Attach(machine_.get(), &view_);
    parser_.Rewind();
    machine_->RunProgram();
    ASSERT_TRUE(Await([&] { return (machine_->GetFlags() & kRunDone) != 0; }));
    Settle();
    const std::vector<std::vector<std::uint8_t>> records = RecordsOf(20);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0][3], 3) << "M46 on";
    EXPECT_EQ(records[1][3], 0) << "M47 off";
}

} // namespace
} // namespace talvex::test

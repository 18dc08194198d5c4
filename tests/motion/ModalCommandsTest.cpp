// The real machine's modal commands against an emulated CncBrik on the in-process wire: which
// commands finish the pending move, what reaches the stream and the trace ring, the S words,
// the PWM duty, the spindle override and the tool's limit, the torch-height side and the
// parameters the back end copies.
#include "MachineIoBench.h"

#include "machine/AxisParameters.h"
#include "machine/MachineCommand.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

namespace talvex::test {
namespace {

// Fills just the first value and the flag; a command that needs more, such as M46 with value2 and
// value3, sets them on the returned copy. The words without a code number (F, S, I, m aside) are
// built with -1 as their number.
MachineCommand Command(char code, int number, double value = 0, std::uint8_t flag = 0)
{
    MachineCommand command(code, number);
    command.value = value;
    command.flag = flag;
    return command;
}

// The raw duty word of a PWM percentage.
std::uint16_t DutyWord(double percent)
{
    // The cast cuts the fraction off and the tests compare for equality, so the duty in the module
    // has to be cut the same way: 25 % is 16383.75 and gives 16383.
    return static_cast<std::uint16_t>(percent * 65535 / 100);
}

class ModalCommandsTest : public MachineIoBench {
protected:
    // With S from 0 to 24000 spread over a duty of 0 to 100 %, the expected percentages are S /
    // 240: S6000 is 25 %, S12000 is 50 %. Tests that need other limits overwrite these settings
    // themselves.
    void SetUp() override
    {
        MachineIoBench::SetUp();
        MachineSettings& settings = GetMachineSettings();
        settings.MinS = 0;
        settings.MaxS = 24000;
        settings.MinPwmDuty = 0;
        settings.MaxPwmDuty = 100;
        settings.LaserBias = 50;
    }
    // The output signals are mapped once the list is open and before Ready(), and the stream is
    // run at the end so that what the start-up sends is out of the way before a test counts
    // anything.
    void ReadyWith(const EmulatedSpec& spec)
    {
        Add(spec);
        OpenList();
        ASSERT_TRUE(GetIoMapping().AddOutputSignal(5, 17, ""));
        ASSERT_TRUE(GetIoMapping().AddOutputSignal(151, 16, "")); // output bit 2
        ASSERT_TRUE(Ready());
        RunStream();
    }
    // Runs the stream after the command, so the module's values can be read on the next line.
    // Tests that look at the change queue or the look-ahead before anything goes out call
    // machine_->AddCmd directly instead.
    void Add(const MachineCommand& command)
    {
        machine_->AddCmd(command);
        RunStream();
    }
    using MachineIoBench::Add;
    std::uint16_t Duty() { return Module(0).PwmDuty(); }
    // Compared before and after a command: an unchanged count shows that no PWM record was
    // written, which an unchanged duty alone would not.
    std::size_t PwmRecords() { return RecordsOf(13).size(); }
};

// Each command is judged by two differences: lastMoves grows by one when the command finishes the
// pending move, and the change queue grows by one when the command waits in it.
TEST_F(ModalCommandsTest, WhichCommandsFinishThePendingMoveAndWhichAreQueued)
{
    ReadyWith({0x101});
    struct Case {
        const char* what;
        MachineCommand command;
        bool laser;
        bool finishes;
        bool queued;
    };
    // The length of a G4 and the laser mode of an S decide their cases. From "G4 5 s" on, the
    // queue holds 0, 1, 2, 1, 2, 3, 1 and 0 changes: a finishing command empties it first, then
    // adds its own change if it is a queued one.
    const Case cases[] = {
        {"G4 2 s", Command('G', 4, 2), false, false, false},
        {"G4 5 s", Command('G', 4, 5), false, true, false},
        {"G90", Command('G', 90), false, false, true},
        {"F", Command('F', -1, 500), false, false, true},
        {"S", Command('S', -1, 1000), false, true, true},
        {"S in laser mode", Command('S', -1, 2000), true, false, true},
        {"I", Command('I', -1, 3), false, false, true},
        {"M8", Command('M', 8), false, true, true},
        {"O", Command('O', 151, 0, 1), false, true, false},
    };
    machine_->pending = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GetMachineSettings().MachineType = c.laser ? kLaserEngraver : kMillingMachine;
        // The machine works with copied parameters, so a new MachineType counts for it only after
        // this call.
        machine_->RefreshParameters();
        const int moves = machine_->lastMoves.load();
        const int queued = machine_->ChangeQueue().Count();
        machine_->AddCmd(c.command);
        EXPECT_EQ(machine_->lastMoves.load() - moves, c.finishes ? 1 : 0);
        // A finished move took the queue along into the trace ring.
        const int before = c.finishes ? 0 : queued;
        EXPECT_EQ(machine_->ChangeQueue().Count(), before + (c.queued ? 1 : 0));
    }
    RunStream();
    EXPECT_TRUE(machine_->GetOutput(151));
    EXPECT_EQ(Module(0).OutputEnable(2), std::optional<std::uint8_t>(1)) << "the output in the stream";
}

TEST_F(ModalCommandsTest, AChangeTakesEffectWhenTheMachineReachesItsReferenceNumber)
{
    ReadyWith({0x101});
    // Starts from a known state, so the flag found set further down can come only from the M8.
    RealState().ClearModalFlag(kModalCoolantFlood);
    machine_->AddCmd(Command('M', 8));
    EXPECT_TRUE(machine_->Lookahead().TestModalBit(kModalCoolantFlood)) << "the look-ahead at once";
    EXPECT_FALSE(RealState().TestModalBit(kModalCoolantFlood)) << "the machine when it gets there";
    double feed = 0;
    // Reading the trace ring up to the current reference number stands for the machine arriving
    // there: the changes recorded up to it are applied to the real state. The feed it hands back
    // is not looked at.
    machine_->Trace()->Read(machine_->RefNum(), feed);
    EXPECT_TRUE(RealState().TestModalBit(kModalCoolantFlood));

    // Behind a pending segment: queued until the segment went out.
    machine_->pending = true;
    machine_->AddCmd(Command('M', 9));
    EXPECT_EQ(machine_->ChangeQueue().Count(), 1);
    machine_->pending = false;
    machine_->AddCmd(Command('M', 7)); // finishes the move, which pushes the queue
    EXPECT_TRUE(machine_->ChangeQueue().IsEmpty());
    // One read applies both changes, M9 and then M7, which leaves flood off and mist on.
    machine_->Trace()->Read(machine_->RefNum(), feed);
    EXPECT_FALSE(RealState().TestModalBit(kModalCoolantFlood));
    EXPECT_TRUE(RealState().TestModalBit(kModalCoolantMist));
}

TEST_F(ModalCommandsTest, SWordsSetTheDutyAtOnceOrHeldInLaserMode)
{
    ReadyWith({0x101});
    Add(Command('M', 3));
    Add(Command('S', -1, 6000));
    EXPECT_EQ(Duty(), DutyWord(25));
    // The same S again with nothing held: nothing at all.
    const std::size_t records = PwmRecords();
    // A repeated S must leave no trace on either way out, neither a PWM record nor a queued
    // change.
    const int queued = machine_->ChangeQueue().Count();
    Add(Command('S', -1, 6000));
    EXPECT_EQ(PwmRecords(), records);
    EXPECT_EQ(machine_->ChangeQueue().Count(), queued);
    Add(Command('S', -1, 12000));
    EXPECT_EQ(Duty(), DutyWord(50));
    Add(Command('M', 5));
    EXPECT_EQ(Duty(), 0);

    // Laser mode: S100 and S300 held, then one update with their average.
    GetMachineSettings().MachineType = kLaserEngraver;
    machine_->RefreshParameters();
    Settle();
    // The ratio is LaserBias / 100 = 0.5 here, so the raw value is 50 * 0.5 * 655.35 = 16383.75,
    // cut to 16383.
    EXPECT_EQ(Module(0).Param(0), static_cast<std::int32_t>(50 * 0.5 * 655.35)) << "LaserBias / 100";
    Add(Command('M', 3));
    // Counted after the M3, so that whatever the M3 itself writes is not taken for an S that was
    // not held.
    const std::size_t held = PwmRecords();
    Add(Command('S', -1, 100));
    Add(Command('S', -1, 300));
    EXPECT_EQ(PwmRecords(), held) << "held for the position output";
    machine_->UpdatePwm(false);
    RunStream();
    // The average of 100 and 300 is 200, which gives 0.83 % and a raw duty of 546. For the bias,
    // 24000 / 200 = 120 is cut to 1, so the full 50 % goes out as 32767.
    EXPECT_EQ(Duty(), DutyWord(200.0 / 24000 * 100));
    EXPECT_EQ(Module(0).Param(0), static_cast<std::int32_t>(50 * 655.35)) << "MaxS / S, at most 1";
}

TEST_F(ModalCommandsTest, TheToolsLimitAndTheSpindleOverride)
{
    ReadyWith({0x101});
    machine_->ChangeSpindleOvr(180);
    Settle();
    // The module's word is 1024 for 100 %, so 1536 is 150 %: the 180 asked for was cut.
    EXPECT_EQ(Module(0).SpindleOverride(), 1536) << "150 % at the most";
    machine_->ChangeSpindleOvr(120);
    machine_->SetMaxRpm(10000);
    Add(Command('M', 3));
    Add(Command('S', -1, 12000));
    // S12000 would be 50 %; the tool's 10000 gives 41.67 %, raw 27306.
    EXPECT_EQ(Duty(), DutyWord(10000.0 / 24000 * 100)) << "limited to the tool";
    Settle();
    EXPECT_EQ(Module(0).SpindleOverride(), 1024) << "an override above the limit drops to 100 %";
    EXPECT_EQ(machine_->GetSpindleOverride(), 100);
    machine_->ChangeSpindleOvr(130);
    EXPECT_EQ(machine_->GetSpindleOverride(), 100) << "the tool's limit";

    machine_->SetMaxRpm(0);
    machine_->InterpreterView().SetModalFlag(kModalNoSpindleOverride, true);
    // One value on either side of 100: the 40 would pass any upper limit, so getting 100 for it
    // shows that the flag holds the override.
    for (const double percent : {40.0, 130.0}) {
        machine_->ChangeSpindleOvr(percent);
        EXPECT_EQ(machine_->GetSpindleOverride(), 100) << "M51: " << percent;
    }
}

TEST_F(ModalCommandsTest, TheSpindleClockRunsFromM3ToM5)
{
    ReadyWith({0x101});
    std::int64_t seconds = 1000;
    // The clock reads the local variable by reference, so the test moves time on by adding to it.
    const auto previous = MachineState::SetToolTimerClock([&] { return seconds; });
    MachineState::SetToolTimeBase(0);
    view_.SetVar(928, 1);
    Add(Command('M', 3));
    double feed = 0;
    // The spindle clock follows the real state, so the M3 has to be read from the trace before
    // time moves on.
    machine_->Trace()->Read(machine_->RefNum(), feed); // the spindle on at the machine
    seconds += 120;
    Add(Command('M', 4)); // turning already: the clock runs on
    seconds += 60;
    Add(Command('M', 5));
    seconds += 600;
    // In minutes: 120 s after M3 and 60 s after M4 make 180 s, or 3.0. The 600 s after M5 do not
    // count.
    EXPECT_DOUBLE_EQ(MachineState::GetToolTime(), 3.0);
    // The clock is static and would outlive the local variable it refers to, so the previous one
    // has to go back before the test ends.
    MachineState::SetToolTimerClock(previous);
}

TEST_F(ModalCommandsTest, TheTorchStartWatchesTheArcOnAThcPlasmaMachine)
{
    GetMachineSettings().MachineType = kPlasmaCutter;
    GetMachineSettings().ThcDivider = 2;
    Add({0x101, "CncBrik+THC Fennick-Electronics"});
    OpenList();
    GetIoMapping().UnassignInput(57);
    ASSERT_TRUE(GetIoMapping().AssignInputPin(57, IoPin(IoPin::kModulePin, 10, 0, 0, 0), false, "arc"));
    // Set before Ready(), so the input already reads high when the watch for a low level is
    // switched on.
    Module(0).SetInputs(1); // arc good
    ASSERT_TRUE(Ready());
    RunStream();
    // Input 57 was assigned to bit 0 of the module above, hence mask 1 in both the select and the
    // state word.
    const std::uint32_t arcBit = 1u;
    EXPECT_EQ(Module(0).Masks().select & arcBit, 0u);

    Add(Command('m', 3));
    EXPECT_EQ(Module(0).Masks().select & arcBit, arcBit) << "the cut stops when the arc is lost";
    EXPECT_EQ(Module(0).Masks().state & arcBit, 0u) << "fires at a low level";
    const int waits = machine_->waits.load();
    Add(Command('M', 5));
    EXPECT_EQ(machine_->waits.load(), waits + 1) << "standstill first";
    EXPECT_EQ(Module(0).Masks().select & arcBit, 0u);

    // M46 takes the nominal voltage; the override in force becomes part of it.
    MachineCommand m46 = Command('M', 46, 120);
    m46.value2 = -10;
    m46.value3 = 5;
    Add(m46);
    machine_->ChangeSpindleOvr(110);
    machine_->ResetVoltageOverride();
    Settle();
    // 120 V at 110 % is 132 V; divided by the ThcDivider of 2 and times 409.6 that is 27033.6, cut
    // to 27033. The override then returns to 100 %, as it would otherwise count twice.
    EXPECT_EQ(Module(0).Param(4), static_cast<std::int32_t>(132.0 / 2 * 409.6));
    EXPECT_NEAR(machine_->InterpreterView().GetVar(981), 132, 1e-9);
    EXPECT_EQ(machine_->GetSpindleOverride(), 100);

    Add(Command('M', 47));
    EXPECT_EQ(machine_->forcedSyncs.load(), 1) << "M47 clears the buffers and takes the position";
}

TEST_F(ModalCommandsTest, TheTorchVoltageParameterStaysWithinItsWord)
{
    MachineSettings& settings = GetMachineSettings();
    settings.MachineType = kPlasmaCutter;
    ReadyWith({0x101});
    struct Case {
        double volts;
        double divider;
        std::int32_t raw;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The raw value is volts / divider * 409.6, so 120 V over 2 gives 24576. A divider of 0 counts
    // as 1, values beyond 32 bits stop at the nearest end, and NaN becomes 0.
    const Case cases[] = {
        {120, 2, 24576},       {-50, 2, -10240},      {1e12, 2, INT32_MAX}, {-1e12, 2, INT32_MIN},
        {nan, 2, 0},           {10, 0, 4096},         {1e300, 1, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.volts << " V / " << c.divider);
        settings.ThcDivider = c.divider;
        // No case expects 1, so a parameter that was not written shows up, also where the result
        // is 0.
        Module(0).SetParam(4, 1);
        Add(Command('M', 46, c.volts));
        machine_->ResetVoltageOverride();
        Settle();
        EXPECT_EQ(Module(0).Param(4), c.raw);
    }
}

TEST_F(ModalCommandsTest, TheLaserBiasRawValues)
{
    ReadyWith({0x101});
    GetMachineSettings().LaserBias = 80;
    struct Case {
        double ratio;
        std::int32_t raw;
    };
    // 80 % of 65535, scaled by the ratio; below 0 the bias is off.
    const Case cases[] = {{-1, -1}, {-0.01, -1}, {0, 0}, {0.5, 26214}, {1, 52428}, {2, 52428}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ratio);
        machine_->SetPwmBias(c.ratio);
        Settle();
        EXPECT_EQ(Module(0).Param(0), c.raw);
    }
}

TEST_F(ModalCommandsTest, UnsetSpeedLimitsGiveTheLowestDutyNeverNaN)
{
    ReadyWith({0x101});
    MachineSettings& settings = GetMachineSettings();
    settings.MinPwmDuty = 10;
    settings.MaxPwmDuty = 90;
    Add(Command('M', 3));
    Add(Command('S', -1, 1000));
    // An empty range, at 0 or elsewhere, and a reversed one: scaling S over them would divide by
    // zero or run backwards. The M3 and S come before, under valid limits, and UpdatePwm works the
    // duty out again.
    for (const auto& [minS, maxS] : {std::pair{0.0, 0.0}, std::pair{5000.0, 5000.0}, std::pair{6000.0, 5000.0}}) {
        SCOPED_TRACE(testing::Message() << minS << ".." << maxS);
        settings.MinS = minS;
        settings.MaxS = maxS;
        machine_->UpdatePwm(false);
        RunStream();
        EXPECT_EQ(Duty(), DutyWord(10));
    }
}

TEST_F(ModalCommandsTest, RefreshParametersCopiesScalesKindAndMistSector)
{
    AxisParameters& axes = GetAxisParameters();
    axes.Axes[1].Resolution = 250;
    axes.Axes[1].DirInverted = false;
    axes.Axes[1].SlaveInverted = true;
    // Y appears twice, so motor 1 is the axis and motor 2 its gantry slave; both share the
    // Resolution of 250 but each has its own direction flag.
    GetAxisMap().Build({kX, kY, kY, kZ});
    // Built after the settings and the axis map are in place, as the scales are checked without a
    // RefreshParameters call.
    BenchMachine machine(parser_, clock_);
    EXPECT_EQ(machine.StepScale(1), 1000);
    EXPECT_EQ(machine.StepScale(2), -1000) << "the gantry slave's own direction";
    EXPECT_EQ(machine.StepScale(3), 4000);
    EXPECT_EQ(machine.StepScale(4), 1) << "no axis";

    struct Case {
        int kind;
        int nozzles;
        bool laser;
        int sector;
    };
    const Case cases[] = {{kLaserEngraver, 1, true, 90}, {kVoicecoilEngraver, 2, true, 0}, {kMillingMachine, 0, false, 45},
                          {kPlasmaCutter, 3, false, 45}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        GetMachineSettings().MachineType = c.kind;
        GetMachineSettings().MistNozzles = c.nozzles;
        machine.RefreshParameters();
        EXPECT_EQ(machine.LaserMode(), c.laser);
        EXPECT_EQ(machine.MistHalfWidth(), c.sector);
    }
}

} // namespace
} // namespace talvex::test

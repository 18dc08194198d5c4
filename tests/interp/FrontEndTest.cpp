/*
 * Checks the stage interface that receives lines, arcs and commands, together with the torch
 * height control, the back end defaults and the recording doubles that other tests rely on. A
 * stage gets its machine state as a pointer and passes it on to its torch control, so a request
 * made through the stage shows up as a bit in that state. Calls that answer through a reference
 * may leave it untouched, which is why callers fill in a start value first. Some tests change
 * state shared by the whole process, the axis parameters and the active back end, and have to put
 * it back before they end.
 */
#include "interp/FrontEnd.h"
#include "core/Error.h"
#include "interp/Condition.h"
#include "machine/AxisParameters.h"
#include "machine/MachineState.h"
#include "support/AxisValues.h"
#include "support/FakeBackEnd.h"
#include "support/RecordingFrontEnd.h"

#include <gtest/gtest.h>

namespace talvex {
namespace {

using test::Axes;

// Implements only what it must.
class MinimalStage : public FrontEnd {
public:
    void AddLine(const AxisVector&, double, bool, const Condition*, bool) override { ++calls; }
    void AddArc(const AxisVector&, const Vector3D&, double, int, bool) override { ++calls; }
    void AddCmd(const MachineCommand&) override { ++calls; }
    // Shared by the three overrides, so one comparison with 0 shows that none of them was reached.
    int calls = 0;
};

// The optional calls do nothing by default. In particular the contour calls are not passed on as
// AddLine or AddArc, and a run phase that was set is not remembered: it reads 0 after
// SetRunPhase(2). Only the line tag and the machine state are kept by the base class.
TEST(FrontEndTest, OperationsAStageDoesNotImplementAreIgnored)
{
    MinimalStage stage;
    MachineState view("Test");
    stage.StartProgram("prog.nc");
    stage.ClearBreak();
    stage.SetArcStart({1, 2, 3}, true);
    stage.SetRangeError(true);
    stage.BeginContour();
    stage.ContourLine(Axes({1}));
    stage.ContourArc(Axes({1}), {0, 0, 0}, 2, false);
    stage.EndContour();
    stage.WaitForMachine();
    stage.SetMaxRpm(1000);
    stage.SetRunPhase(2);
    stage.EndProgram();
    EXPECT_EQ(stage.GetExecLevel(), kExecPreview);
    EXPECT_EQ(stage.GetRunPhase(), 0);
    AxisVector position = Axes({9, 8, 7});
    // The default leaves the argument alone, so the caller's values survive when a stage has no
    // position to report.
    stage.ReadbackPosition(position);
    EXPECT_EQ(position, Axes({9, 8, 7}));
    EXPECT_EQ(stage.calls, 0);

    stage.SetLineTag(42);
    EXPECT_EQ(stage.GetLineTag(), 42);
    stage.SetMachineState(&view);
    EXPECT_EQ(stage.GetMachineState(), &view);
    // The view reaches the stage's torch height control as well.
    stage.GetThc().Request();
    EXPECT_TRUE(view.TestModalBit(kModalTorchOn));
}

TEST(FrontEndTest, ReadbackStartsFromTheViewsMachinePosition)
{
    // The axis parameters are global. Offset number 1 selects element 0 of the table, so the
    // position 1, 2, 3 becomes 11, 2, 8 in machine coordinates.
    GetAxisParameters().Offsets[0] = Axes({10, 0, 5});
    MachineState view("Test");
    view.SetCurrOffsetFromFile(1);
    view.SetPosition(Axes({1, 2, 3}));
    MinimalStage silent;
    EXPECT_EQ(ReadbackMachinePosition(silent, view), Axes({11, 2, 8}));

    // A stage with an answer replaces the start value completely; the offset is not added to what
    // it reports.
    test::RecordingFrontEnd answering;
    answering.readback = Axes({4, 4, 4});
    EXPECT_EQ(ReadbackMachinePosition(answering, view), Axes({4, 4, 4}));
    view.SetCurrOffsetFromFile(0);
    // Puts the global table back, or tests that run later in this process would find the offset
    // still set.
    GetAxisParameters() = AxisParameters{};
}

TEST(FrontEndTest, CommandRecordStartsCleared)
{
    const MachineCommand command('M', 46);
    EXPECT_EQ(command.code, 'M');
    EXPECT_EQ(command.number, 46);
    EXPECT_EQ(command.flag, 0);
    EXPECT_EQ(command.value, 0.0);
    EXPECT_EQ(command.value2, 0.0);
    EXPECT_EQ(command.value3, 0.0);
    EXPECT_EQ(command.extra, nullptr);
    // The change is made on a copy and then cleared, which shows that Clear also resets the code
    // and number given to the constructor.
    MachineCommand other = command;
    other.value = 3;
    other.Clear();
    EXPECT_EQ(other.code, 0);
    EXPECT_EQ(other.number, 0);
}

// Request does two things: it sets the torch bit in the view in any case, and it returns true only
// when this call made the height control active.
TEST(ThcStateTest, RequestActivatesOnlyWhenArmedAndSwitchedOn)
{
    MachineState view("Test");
    ThcState thc;
    thc.SetMachineState(&view);
    EXPECT_FALSE(thc.Request());
    EXPECT_TRUE(view.TestModalBit(kModalTorchOn));
    EXPECT_FALSE(thc.IsActive());
    EXPECT_FALSE(thc.TakeEdge());

    thc.Release();
    view.SetModalFlag(kModalThcEnabled, true);
    thc.Arm();
    // Neither setting the bit in the view nor arming changes IsEnabled, and still the next Request
    // activates. IsEnabled is therefore no test for whether a request will take effect.
    EXPECT_FALSE(thc.IsEnabled());
    EXPECT_TRUE(thc.Request());
    // Already active, so nothing changes and the result is false. The edge from the activation is
    // kept until TakeEdge reads it, which also clears it.
    EXPECT_FALSE(thc.Request());
    EXPECT_TRUE(thc.TakeEdge());
    EXPECT_FALSE(thc.TakeEdge());

    thc.Release();
    EXPECT_FALSE(view.TestModalBit(kModalTorchOn));
    EXPECT_FALSE(thc.IsActive());
    EXPECT_FALSE(thc.IsEnabled());

    // Reset disarms and takes the enabled state from the view again; Release before it had left
    // that state off while the switch in the view stayed on.
    thc.Reset();
    EXPECT_FALSE(thc.IsArmed());
    EXPECT_TRUE(thc.IsEnabled()); // from the view's switch
}

// SetEnabled returns whether the active state changed, not whether the switch did. While unarmed
// it still sets the bit in the view, and the later call with the switch already on returns true
// because arming and the torch now let it activate.
TEST(ThcStateTest, SwitchingWhileArmedFollowsTheTorch)
{
    MachineState view("Test");
    ThcState thc;
    thc.SetMachineState(&view);
    EXPECT_FALSE(thc.SetEnabled(true)); // not armed
    EXPECT_TRUE(view.TestModalBit(kModalThcEnabled));

    thc.Arm();
    view.SetModalFlag(kModalTorchOn, true);
    EXPECT_TRUE(thc.SetEnabled(true));
    EXPECT_TRUE(thc.IsActive());
    EXPECT_FALSE(thc.SetEnabled(true));
    EXPECT_TRUE(thc.SetEnabled(false));
    EXPECT_FALSE(thc.IsActive());
    EXPECT_FALSE(view.TestModalBit(kModalThcEnabled));
    EXPECT_FALSE(thc.SetEnabled(false));

    ThcState detached; // without a view every bit reads clear
    detached.Arm();
    EXPECT_FALSE(detached.Request());
    EXPECT_FALSE(detached.SetEnabled(true));
}

TEST(BackEndTest, DefaultsAndTheActivePointer)
{
    BackEnd plain;
    EXPECT_EQ(plain.GetFeedOverride(), 100.0);
    EXPECT_EQ(plain.GetSpindleOverride(), 100.0);
    EXPECT_TRUE(plain.Init());
    EXPECT_FALSE(plain.IsRunning());
    AxisVector position = Axes({1, 2});
    plain.GetActPos(position);
    EXPECT_EQ(position, Axes({1, 2}));

    test::FakeBackEnd fake;
    // Two run states at once: each query must find its own bit in the combined flags, whose value
    // is 0x81.
    fake.SetRunState(kRunExecuting | kRunHandwheelJog);
    EXPECT_TRUE(fake.IsRunning());
    EXPECT_TRUE(fake.IsHandwheelJogActive());
    EXPECT_EQ(fake.GetFlags(), 0x81);
    EXPECT_EQ(fake.Callback(1000), 0);
    // Stop does not throw by itself; the next Callback does, which is how a running program learns
    // that it has to end.
    fake.Stop(false);
    // EXPECT_THROW looks at the type alone, so the inner handler checks the code and throws again
    // to satisfy the outer check.
    EXPECT_THROW(
        {
            try {
                fake.Callback(2000);
            } catch (const Error_t& e) {
                EXPECT_EQ(e.GetCode(), kErrUserBreak);
                throw;
            }
        },
        Error_t);
    // The second Callback is in the log although it threw, so the call is recorded before the stop
    // is acted on.
    EXPECT_EQ(fake.Text(), "Callback 1000\nStop 0\nCallback 2000\n");

    EXPECT_EQ(ActiveBackEnd(), nullptr);
    SetActiveBackEnd(&fake);
    EXPECT_EQ(ActiveBackEnd(), &fake);
    // The pointer refers to a local object and would dangle once the test ends.
    SetActiveBackEnd(nullptr);
}

// The log text is compared as a whole, so other tests can rely on its exact form and on the order
// of calls.
TEST(RecordingFrontEndTest, EveryCallIsOneStableLine)
{
    MachineState view("Real.parser");
    Condition until;
    until.AddPinTerm(kInputTerm, 3, true);
    test::RecordingFrontEnd stage;
    stage.execLevel = kExecSimulation;

    stage.SetMachineState(&view);
    stage.SetRunPhase(0);
    stage.StartProgram("part.nc");
    stage.SetLineTag(3);
    // The first three axes are printed even when they are zero, the others only when they are not:
    // of the last six values only the ninth appears, as W7.0. Numbers have at most four decimals
    // and at least one, so 1/3 prints as 0.3333.
    stage.AddLine(Axes({1, -2.5, 1.0 / 3, 0, 0, 0, 0, 0, 7}), -1, true, nullptr, false);
    // -0.00001 rounds to zero at four decimals and must print as 0.0, without a minus sign. The
    // feed 1000/60 prints as 16.6667, and of the condition only its presence is shown.
    stage.AddLine(Axes({-0.00001, 0, 0}), 1000.0 / 60, false, &until, true);
    stage.SetArcStart({1, 0, 0}, false);
    stage.AddArc(Axes({0, 1, 0}), {0, 0, 0}, 5, 2, false);
    // The number -1 means that the letter has none, so the log reads S and not S-1.
    MachineCommand s('S', -1);
    s.value = 12000;
    stage.AddCmd(s);
    MachineCommand thc('M', 46);
    thc.value = 1;
    thc.value2 = 2.5;
    thc.flag = 1;
    thc.extra = &until;
    stage.AddCmd(thc);
    // A code that cannot be printed is written as an escape: \x00 for the code, followed by the
    // number 0.
    stage.AddCmd(MachineCommand(0, 0));
    stage.SetRangeError(true);
    stage.BeginContour();
    stage.ContourLine(Axes({1, 1, 0}));
    stage.ContourArc(Axes({2, 2, 0}), {1, 2, 0}, 2, true);
    stage.EndContour();
    stage.SetMaxRpm(24000);
    stage.WaitForMachine();
    AxisVector where;
    stage.ReadbackPosition(where);
    EXPECT_EQ(stage.GetExecLevel(), kExecSimulation);
    stage.ClearBreak();
    stage.SetRunPhase(2);
    EXPECT_EQ(stage.GetRunPhase(), 2);
    stage.EndProgram();
    stage.SetMachineState(nullptr);

    EXPECT_EQ(stage.Text(), "SetMachineState \"Real.parser\"\n"
                            "SetRunPhase 0\n"
                            "StartProgram \"part.nc\"\n"
                            "SetLineTag 3\n"
                            "AddLine X1.0 Y-2.5 Z0.3333 W7.0 F-1.0 rapid\n"
                            "AddLine X0.0 Y0.0 Z0.0 F16.6667 until noturn\n"
                            "SetArcStart X1.0 Y0.0 Z0.0 ccw\n"
                            "AddArc X0.0 Y1.0 Z0.0 centre=(0.0,0.0,0.0) F5.0 normal=2 ccw\n"
                            "AddCmd S value=12000.0\n"
                            "AddCmd M46 value=1.0 flag=1 value2=2.5 until\n"
                            "AddCmd \\x000 value=0.0\n"
                            "SetRangeError on\n"
                            "BeginContour\n"
                            "ContourLine X1.0 Y1.0 Z0.0\n"
                            "ContourArc X2.0 Y2.0 Z0.0 centre=(1.0,2.0,0.0) normal=2 cw\n"
                            "EndContour\n"
                            "SetMaxRpm 24000.0\n"
                            "WaitForMachine\n"
                            "ReadbackPosition\n"
                            "GetExecLevel\n"
                            "ClearBreak\n"
                            "SetRunPhase 2\n"
                            "GetRunPhase\n"
                            "EndProgram\n"
                            "SetMachineState none\n");
    EXPECT_EQ(stage.GetLineTag(), 3);
    EXPECT_EQ(where, AxisVector{}); // no answer set: left alone
}

// Commands are only logged at first, so the first M8 leaves the coolant bit clear. With
// applyCommands on, the same command also changes the view, for tests that depend on the resulting
// state.
TEST(RecordingFrontEndTest, AppliesCommandsToItsViewWhenAsked)
{
    MachineState view("Test");
    test::RecordingFrontEnd stage;
    stage.SetMachineState(&view);
    stage.AddCmd(MachineCommand('M', 8));
    EXPECT_FALSE(view.TestModalBit(kModalCoolantFlood));
    stage.applyCommands = true;
    stage.AddCmd(MachineCommand('M', 8));
    EXPECT_TRUE(view.TestModalBit(kModalCoolantFlood));
}

} // namespace
} // namespace talvex

/*
 * Checks how a MachineState view keeps its coordinate system, position, tool and variables in
 * step. SetCurrOffsetFromFile(n) selects system n, with 0 for G53 and 1 for G54, loads Offsets[n -
 * 1] and mirrors it in variables 900 to 908, with n itself in 909. With the MDI flag on, the view
 * works on the shared level in AxisParameters, otherwise on a level of its own. Because the
 * levels, offsets, tool table and tool timer are shared, several tests also check what a change in
 * one view does outside it.
 */
#include "MachineStateFixture.h"
#include "machine/MachineCommand.h"

#include <gtest/gtest.h>

namespace talvex {
namespace {

using test::Axes;
using test::ExpectNear;

class MachineStateTest : public test::MachineStateFixture {
protected:
    // Stays valid through TearDown, which assigns fresh values to this object instead of replacing
    // it.
    AxisParameters& axes_ = GetAxisParameters();
};

TEST_F(MachineStateTest, NewViewStandsInG53WithItsOwnLevelsChained)
{
    MachineState view("Test");
    EXPECT_EQ(view.GetCurrTransNum(), 0);
    EXPECT_EQ(&view.GetCurrTransformation(), &axes_.Level(0));
    EXPECT_TRUE(view.GetMdiFlag());
    EXPECT_TRUE(view.IsSoftLimits());
    EXPECT_FALSE(view.IsToolOffsetEnabled());
    EXPECT_EQ(view.GetAltToolAxis(), 2);
    // Own level i belongs to coordinate system i + 1 and has that shared level as its outer one.
    // Own level 0, for example, has tag 7 and lies inside Level(1), the one for G54.
    for (int i = 0; i < MachineState::kOwnLevelCount; ++i) {
        EXPECT_EQ(view.GetOwnLevel(i).GetTag(), i + 7);
        EXPECT_EQ(view.GetOwnLevel(i).GetOuter(), &axes_.Level(i + 1));
    }
    EXPECT_EQ(RealState().GetViewName(), "Real");
    EXPECT_EQ(SimState().GetViewName(), "Sim");
    EXPECT_EQ(&ActiveState(), &RealState());
}

TEST_F(MachineStateTest, G53ZeroesTheMirroredOffsetAndDisablesTheToolOffset)
{
    axes_.Offsets[0] = Axes({1, 2, 3, 0, 0, 0, 0, 0, 9});
    MachineState view("Test");
    view.SetCurrOffsetFromFile(1);
    EXPECT_EQ(view.GetVar(900), 1.0);
    EXPECT_EQ(view.GetVar(908), 9.0);
    EXPECT_EQ(view.GetVar(909), 1.0);
    EXPECT_TRUE(view.IsToolOffsetEnabled());

    view.SetCurrOffsetFromFile(0);
    EXPECT_EQ(&view.GetCurrTransformation(), &axes_.Level(0));
    EXPECT_EQ(view.GetVar(909), 0.0);
    for (int i = 0; i < kAxisCount; ++i)
        EXPECT_EQ(view.GetVar(900 + i), 0.0) << i;
    EXPECT_FALSE(view.IsToolOffsetEnabled());
    // Zeroing the mirrored variables must not count as an attempt to alter G53, which would be
    // reported as an assertion.
    EXPECT_TRUE(reports_.empty());
}

TEST_F(MachineStateTest, SwitchingCoordinateSystemsKeepsTheMachinePosition)
{
    axes_.Offsets[0] = Axes({10, 20, 30});
    axes_.Offsets[1] = Axes({-5, 7, 1, 0, 0, 0, 0, 0, 4});
    // The rotation is put on the shared G55 level only. The view's own G55 level lies inside it,
    // so the rotation bit is expected in both rounds of the loop.
    axes_.Level(2).AddRotation(2, 30.0, {1, 1, 0});
    for (bool mdi : {true, false}) {
        MachineState view("Test");
        view.SetCurrTransLevel(mdi, true);
        view.SetCurrOffsetFromFile(1);
        view.SetPosition(Axes({1, 2, 3, 0, 0, 0, 0, 0, 5}));
        const AxisVector machine = view.GetMachinePosition();
        // G54 adds its offset to the program position: 1 + 10, 2 + 20 and 3 + 30. The last axis
        // has no offset in G54 and stays at 5.
        ExpectNear(machine, Axes({11, 22, 33, 0, 0, 0, 0, 0, 5}), 1e-9, "G54");

        // The switch recalculates the program position through the new offset and rotation, so
        // that the machine position comes out the same.
        view.SetCurrOffsetFromFile(2);
        ExpectNear(view.GetMachinePosition(), machine, 1e-9, mdi ? "G55 MDI" : "G55 own");
        EXPECT_EQ(&view.GetCurrTransformation(), mdi ? &axes_.Level(2) : &view.GetOwnLevel(1));
        EXPECT_TRUE(view.TestModalBit(kModalRotation));
        EXPECT_EQ(view.GetVar(909), 2.0);
        EXPECT_EQ(view.GetVar(908), 4.0);

        view.SetCurrTransNum(0);
        ExpectNear(view.GetPosition(), machine, 1e-9, "G53 shows machine coordinates");
        EXPECT_FALSE(view.TestModalBit(kModalRotation));
    }
}

TEST_F(MachineStateTest, ToolLengthUnderG43IsInTheLevelButNotInTheStoredOffset)
{
    axes_.Offsets[0] = Axes({0, 0, 5});
    MachineState view("Test");
    // The modal flag has to be set before the system is selected, so that the level gets 5 + 10 =
    // 15 while variable 902 keeps the plain 5.
    view.SetModalFlag(kModalToolLength, true);
    view.SetCurrTool(0, 0, 10.0); // runs UpdateOffset in G53: nothing to add
    view.SetCurrOffsetFromFile(1);
    EXPECT_DOUBLE_EQ(view.GetCurrTransformation().GetTotalOffset()[2], 15.0);
    EXPECT_DOUBLE_EQ(view.GetVar(902), 5.0);

    view.PutCurrOffsetToFile();
    EXPECT_DOUBLE_EQ(axes_.Offsets[0][2], 5.0);
    EXPECT_NE(OnDisk().find("OffsetG54_02=5.0\r\n"), std::string::npos) << OnDisk();

    // An operator's total offset: the stored part leaves the tool length out.
    view.SetCurrOffsetGlobal(Axes({1, 2, 25}));
    EXPECT_DOUBLE_EQ(view.GetCurrTransformation().GetTotalOffset()[2], 25.0);
    // The requested total of 25 less the tool length of 10 leaves 15 to store.
    EXPECT_DOUBLE_EQ(view.GetVar(902), 15.0);
    // The bit position is the number of the coordinate system, so G54 sets bit 1.
    EXPECT_EQ(view.GetChangedOffsetMask(), 1u << 1);
    view.PutCurrOffsetToFile();
    EXPECT_EQ(axes_.Offsets[0], Axes({1, 2, 15}));

    // Leaving G43 takes the length out of the level again.
    MachineState::ExecuteStateChange(view, MachineCommand('G', 43));
    EXPECT_FALSE(view.TestModalBit(kModalToolLength));
    // The bit was set, and running the G43 change cleared it. The level falls from 25 to the
    // stored 15.
    EXPECT_DOUBLE_EQ(view.GetCurrTransformation().GetTotalOffset()[2], 15.0);
}

TEST_F(MachineStateTest, NewOffsetMovesTheProgramCoordinatesNotTheMachine)
{
    MachineState view("Test");
    view.SetCurrOffsetFromFile(1);
    view.SetPosition(Axes({4, 5, 6}));
    // With the machine standing at 4, 5, 6, an offset of 1 on each axis makes the program position
    // 3, 4, 5. G54 is selected first because G53 refuses a new offset.
    view.SetCurrOffsetVec(Axes({1, 1, 1}));
    ExpectNear(view.GetPosition(), Axes({3, 4, 5}));
    ExpectNear(view.GetMachinePosition(), Axes({4, 5, 6}));
}

// A refused call leaves the view and the G53 level as they were and adds one report. The count is
// asserted before the third report is read by index.
TEST_F(MachineStateTest, OutOfRangeAndG53ChangesAreReportedAndRefused)
{
    MachineState view("Test");
    view.SetCurrTransNum(7);
    view.SetCurrOffsetFromFile(-1);
    EXPECT_EQ(view.GetCurrTransNum(), 0);
    view.SetCurrOffsetVec(Axes({1, 2, 3}));
    EXPECT_EQ(axes_.Level(0).GetTotalOffset(), AxisVector{});
    ASSERT_EQ(reports_.size(), 3u);
    EXPECT_EQ(reports_[2], "G53 must not be altered");
}

// A copy takes over everything checked here, including local variables and line reference, and
// only extends the name. Merge takes position, tool, modal bits and global variables, but leaves
// the target its name, locals, line reference, soft limit switch and MDI flag.
TEST_F(MachineStateTest, CopyAndMerge)
{
    axes_.Offsets[2] = Axes({3, 3, 3});
    MachineState source("Source");
    source.SetCurrTransLevel(false, true);
    source.SetCurrOffsetFromFile(3);
    source.SetPosition(Axes({1, 2, 3}));
    source.SetArcStart({7, 8, 9});
    source.SetModalFlag(kModalCoolantFlood, true);
    source.SetBacklashSigns(0x5);
    source.SetLineRef(77);
    source.SetVar(5, 5.5);
    source.SetVar(150, 15.0);
    source.SetCurrTool(4, 1, 12.5);
    source.SetTransformChanged();

    MachineState copy(source, ".parser");
    EXPECT_EQ(copy.GetViewName(), "Source.parser");
    EXPECT_EQ(copy.GetVar(5), 5.5);
    EXPECT_EQ(copy.GetLineRef(), 77);
    // The copy must point at its own level. A pointer taken over from the source would tie it to
    // the other object's data.
    EXPECT_EQ(&copy.GetCurrTransformation(), &copy.GetOwnLevel(2));
    ExpectNear(copy.GetMachinePosition(), source.GetMachinePosition());

    MachineState target("Target");
    target.SetVar(5, -1.0);
    target.SetLineRef(3);
    target.SetSoftLimits(false);
    target.Merge(source);
    EXPECT_EQ(target.GetViewName(), "Target");
    EXPECT_EQ(target.GetVar(5), -1.0);   // locals stay
    EXPECT_EQ(target.GetVar(150), 15.0); // globals follow
    EXPECT_EQ(target.GetLineRef(), 3);
    EXPECT_FALSE(target.IsSoftLimits());
    EXPECT_TRUE(target.GetMdiFlag());
    EXPECT_EQ(target.GetCurrTransNum(), 3);
    EXPECT_EQ(target.GetCurrToolNumber(), 4);
    EXPECT_EQ(target.GetCurrToolP(), 1);
    EXPECT_EQ(target.GetCurrToolLength(), 12.5);
    EXPECT_EQ(target.GetBacklashSigns(), 0x5);
    EXPECT_EQ(target.GetArcStart().z, 9.0);
    EXPECT_TRUE(target.TestModalBit(kModalCoolantFlood));
    EXPECT_TRUE(target.IsTransformChanged());
    // The target's MDI flag decides where its current level lives; the machine stays put.
    EXPECT_EQ(&target.GetCurrTransformation(), &axes_.Level(3));
    // The program position 1, 2, 3 plus the G55-following system's offset of 3 on each axis gives
    // 4, 5, 6 on both sides.
    ExpectNear(target.GetMachinePosition(), source.GetMachinePosition());
    EXPECT_EQ(LogCount("Backlash Merge Change!!!"), 1);
}

// A tool on W trades the Z and W values as well as adding its offset. G54 is selected first, since
// G53 switches the tool offset off.
TEST_F(MachineStateTest, ToolOffsetOnTheAlternateAxis)
{
    // The map puts W on the first free axis.
    const int w = GetAxisMap().AxisOfLetter(kW);
    ASSERT_EQ(w, 3);
    PutTool(3, 0, {0.5, 1, 2}, 3); // on W
    axes_.Axes[2].MinPosition = -100;
    axes_.Axes[2].MaxPosition = 0;
    axes_.Axes[w].MinPosition = -50;
    axes_.Axes[w].MaxPosition = 10;

    MachineState view("Test");
    view.SetCurrOffsetFromFile(1);
    view.SetCurrTool(3, 0, 0);
    view.UpdateToolOffset();
    ASSERT_TRUE(view.IsToolOffsetEnabled());
    EXPECT_EQ(view.GetAltToolAxis(), w);

    const AxisVector start = Axes({1, 2, 3, 9});
    AxisVector p = start;
    view.ApplyToolOffset(p);
    // Z and W are swapped first and the offset is added afterwards: Z becomes 9 + 2 = 11 and W
    // takes the old Z value 3. RemoveToolOffset undoes this in reverse, and SwapToolAxis does the
    // exchange alone.
    ExpectNear(p, Axes({1.5, 3, 11, 3}));
    view.RemoveToolOffset(p);
    ExpectNear(p, start);
    view.SwapToolAxis(p);
    ExpectNear(p, Axes({1, 2, 9, 3}));

    EXPECT_EQ(view.GetAxisMinLimit(2), -48.0); // W's minimum plus the Z offset
    // The limits follow the swap. W's maximum of 10 plus the Z offset of 2 gives 12, which is also
    // where the clamp below cuts 50.
    EXPECT_EQ(view.GetAxisMaxLimit(2), 12.0);
    EXPECT_EQ(view.GetAxisMinLimit(w), -100.0); // Z's record, no offset beyond axis 2
    EXPECT_EQ(view.ClampToAxisLimits(2, 50.0), 12.0);

    // A tool that is not in the table leaves the offset as it was.
    view.SetCurrTool(99, 0, 0);
    view.UpdateToolOffset();
    EXPECT_EQ(view.GetAltToolAxis(), w);
    EXPECT_EQ(view.GetToolOffset().z, 2.0);

    // Without a W axis in the map the tool stays on Z.
    GetAxisMap() = AxisMap{};
    view.SetToolOffset(0, 0, 0, 3);
    EXPECT_EQ(view.GetAltToolAxis(), 2);
}

TEST_F(MachineStateTest, SafeZIsMeasuredFromTheWorkZeroWithinTheLimits)
{
    axes_.Axes[2].MinPosition = -100;
    axes_.Axes[2].MaxPosition = 0;
    axes_.SafeZLevel = -20;
    axes_.Offsets[0] = Axes({0, 0, -50});
    MachineState view("Test");
    view.SetCurrOffsetFromFile(1);
    // In machine coordinates this is -20 - 50 = -70, which lies between -100 and 0, so the level
    // is returned unchanged.
    EXPECT_DOUBLE_EQ(view.GetSafeZLevel(), -20.0);
    axes_.SafeZLevel = 80; // 30 above the limit
    // 80 - 50 = 30 exceeds the maximum of 0. The level is cut to 0 in machine coordinates, which
    // is 50 above the work zero.
    EXPECT_DOUBLE_EQ(view.GetSafeZLevel(), 50.0);
}

TEST_F(MachineStateTest, StateComesBackFromTheVariableTable)
{
    // The tool must be in the table before the state is loaded, because the tool offset is looked
    // up there. The length comes from variable 925 instead, hence 33 below.
    PutTool(7, 2, {0, 0, 1});
    MachineState view("Test");
    view.SetVar(909, 9); // no such system: repaired
    view.SetVar(920, 7);
    view.SetVar(921, 2);
    view.SetVar(925, 33);
    view.SetVar(910, 1.5);
    view.SetVar(917, 4); // V is not in the map
    view.LoadStateFromVarFile();
    // The bad number is corrected in the variable too, so the table and the view agree again.
    EXPECT_EQ(view.GetVar(909), 0.0);
    EXPECT_EQ(view.GetCurrTransNum(), 0);
    EXPECT_EQ(view.GetCurrToolNumber(), 7);
    EXPECT_EQ(view.GetCurrToolP(), 2);
    EXPECT_EQ(view.GetCurrToolLength(), 33.0);
    EXPECT_EQ(view.GetVarByLetter('T'), 7.0);
    EXPECT_EQ(view.GetToolOffset().z, 1.0);
    EXPECT_FALSE(view.IsToolOffsetEnabled()); // G53
    // Variables 910 onwards hold the G92 offset by axis. The value in 917 is dropped because axis
    // 7 has no letter in the map.
    EXPECT_EQ(axes_.Offsets[AxisParameters::kG92][0], 1.5);
    EXPECT_EQ(axes_.Offsets[AxisParameters::kG92][7], 0.0);

    view.SetCurrOffsetFromFile(4);
    // Writes the variables to disk, with the newly selected system in 909 and the G92 offset next
    // to it.
    view.SaveToolState();
    EXPECT_NE(OnDisk("VariableTable.txt").find("#909=4.0"), std::string::npos);
    EXPECT_NE(OnDisk("VariableTable.txt").find("#910=1.5"), std::string::npos);
}

// The timer belongs to the class, not to one view, and takes its time from a replaceable clock.
// Variable 928 of the active state is the gate.
TEST_F(MachineStateTest, ToolTimeCountsOnlyWhileGatedAndRunning)
{
    std::int64_t now = 1000;
    const auto previous = MachineState::SetToolTimerClock([&now] { return now; });
    MachineState::SetToolTimeBase(10);
    MachineState& active = ActiveState();
    active.SetVar(928, 0);
    MachineState::StartToolTimer();
    now += 600;
    EXPECT_EQ(MachineState::GetToolTime(), 10.0); // gate closed
    active.SetVar(928, 1);
    // The gate is consulted when the time is read, so the 600 units that passed while it was
    // closed now show up. They add 10 to the base of 10, at 60 clock units to one.
    EXPECT_EQ(MachineState::GetToolTime(), 20.0);
    EXPECT_EQ(active.GetVar(929), 20.0); // the variable reads the timer
    MachineState::StopToolTimer();
    now += 600;
    EXPECT_EQ(MachineState::GetToolTime(), 20.0);
    active.SetVar(928, 0);
    MachineState::SetToolTimeBase(0);
    // The test clock refers to the local variable now, so the previous clock has to be back before
    // this function ends.
    MachineState::SetToolTimerClock(previous);
}

TEST_F(MachineStateTest, LogZReadsTheActiveBackEnd)
{
    struct StandingBackEnd : BackEnd {
        void GetActPos(AxisVector& position) override { position = Axes({0, 0, 42}); }
    } backEnd;
    SetActiveBackEnd(&backEnd);
    axes_.Offsets[0] = Axes({0, 0, 2});
    RealState().SetCurrOffsetFromFile(1);
    MachineState view("Test");
    view.SetCurrTransLevel(false, false);
    // The logged Z is the back end's 42 less the offset of 2 in RealState, which is the active
    // state. The new view stands in G53 and has no such offset.
    EXPECT_EQ(LogCount("LogZ ### SetCurrTransLevel 1 40.000000"), 1);
    // The count covers the whole test up to here, so another call that logs the offset would
    // change it.
    EXPECT_EQ(LogCount("LogZ ###OffsetZ=2.000"), 4);
    // In G53 the view uses the shared level even with the MDI flag off.
    EXPECT_EQ(&view.GetCurrTransformation(), &axes_.Level(0));
    // RealState lives on after this test, so it goes back to G53 for the next one.
    RealState().SetCurrOffsetFromFile(0);
}

TEST_F(MachineStateTest, SurfaceMapSwitchBelongsToTheWorkSystem)
{
    MachineState view("Test");
    view.SetSurfaceMapping(true); // G53 has none
    EXPECT_FALSE(MachineState::GetSurfaceMappingSwitch(0));
    view.SetCurrOffsetFromFile(2);
    view.SetSurfaceMapping(true);
    // The switch is remembered for system 2 even without a valid map. The modal bit needs both, as
    // selecting the system again shows.
    EXPECT_TRUE(MachineState::GetSurfaceMappingSwitch(2));
    // No valid map: switching it on stays off.
    view.SetCurrOffsetFromFile(2);
    EXPECT_FALSE(view.TestModalBit(kModalMapping));
    // The switch is kept outside the view and would otherwise stay on after the view is gone.
    view.SetSurfaceMapping(false);
}

} // namespace
} // namespace talvex

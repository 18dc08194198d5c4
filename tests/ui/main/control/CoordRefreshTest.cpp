// The live read-outs, the statistics tick and the axis layout rules.
#include "ui/main/control/CoordRefresh.h"
#include "ui/main/control/Overrides.h"
#include "ui/main/control/pages/AxisLayout.h"

#include "core/ParameterFiles.h"
#include "machine/MachineStateFixture.h"
#include "machine/MachineTimer.h"
#include "support/FakeBackEnd.h"
#include "ui/main/control/MainWindowState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace talvex::test {
namespace {

// Counts every write, so that a value written without a change shows.
class CountingCoordView : public CoordView {
public:
    void CreateAxisRows(const AxisFilter&) override {}
    void ShowStatusRows(bool, bool, bool, bool) override {}
    // Compares before it stores, since the old positions are needed to tell the caller whether
    // anything moved. The write is counted even when the values are equal.
    bool SetPositions(const AxisVector& work) override
    {
        ++writes["position"];
        const bool changed = !(work == positions);
        positions = work;
        return changed;
    }
    void SetFeed(double feed) override { Write("feed", feed); }
    void SetSpindleSpeed(double speed) override { Write("speed", speed); }
    void SetPlasmaVoltage(double volts) override { Write("volts", volts); }
    void SetLoad(double percent) override { Write("load", percent); }
    void SetHighlight(bool) override {}
    void SetHighlight2(bool) override {}

    void Write(const std::string& what, double value)
    {
        ++writes[what];
        values[what] = value;
    }
    // An entry appears with the first write, so count(name) == 0 proves that a read-out was never
    // written. Reading through [] would create the entry.
    std::map<std::string, int> writes;
    std::map<std::string, double> values;
    AxisVector positions;
};

class RecordingRefreshPort : public CoordRefreshPort {
public:
    CoordView* ActiveDisplay() override { return active; }
    // Index 2 and above give null, like a display that does not exist.
    CoordView* Display(int index) override { return index < 2 ? &displays[index] : nullptr; }
    bool IsProgramRunning() override { return false; }
    void SetToolPosition(const AxisVector&, bool) override { ++toolPositions; }
    void UpdateOutputButtons(bool) override { ++buttonUpdates; }
    void ShowTool(const std::string& text, const std::string& tip) override
    {
        ++toolWrites;
        toolText = text;
        toolTip = tip;
    }

    CountingCoordView displays[2];
    // Points at the second display, so that what goes to the active one can be told from what goes
    // to the first. It needs displays to be a member of the same object, so a copy would still
    // point into the original.
    CoordView* active = &displays[1];
    int toolPositions = 0, buttonUpdates = 0, toolWrites = 0;
    std::string toolText, toolTip;
};

// Grants each right and ignores the output, so the tests can set overrides without a refusal.
class NoOverridePort : public OverridePort {
public:
    bool CheckRight(RightId) override { return true; }
    void ShowOverride(int, double) override {}
    void EnableJogging() override {}
};

class CoordRefreshTest : public MachineStateFixture {
protected:
    void SetUp() override
    {
        // The base set-up runs first, then the fake becomes the active back end, which is where
        // UpdateCoordValues gets the values that the tests put into backEnd_.
        MachineStateFixture::SetUp();
        SetActiveBackEnd(&backEnd_);
    }

    RecordingRefreshPort port_;
    NoOverridePort overridePort_;
    int actionState_ = kActionNone;
    // The order of these members matters: overrides_ is built from overridePort_ and actionState_,
    // and refresh_ from port_ and overrides_, so each must follow what it is given.
    Overrides overrides_{overridePort_, actionState_};
    CoordRefresh refresh_{port_, overrides_};
    FakeBackEnd backEnd_;
};

// The feed override is set through overrides_, the spindle override in the back end. With
// DisplayOvr on, feed shows 1000 * 50 / 100 = 500 and speed 8000 * 25 / 100 = 2000.
TEST_F(CoordRefreshTest, FeedAndSpeedFollowTheOverridesUnderDisplayOvr)
{
    backEnd_.feed = 1000;
    backEnd_.spindleSpeed = 8000;
    backEnd_.spindleOverride = 25;
    overrides_.SetFeedOverride(50);
    refresh_.UpdateCoordValues();
    // DisplayOvr is still off here, so the override of 50 leaves the shown feed at 1000.
    EXPECT_EQ(port_.displays[0].values["feed"], 1000);
    GetMachineSettings().DisplayOvr = true;
    refresh_.UpdateCoordValues();
    for (CountingCoordView& display : port_.displays) {
        EXPECT_EQ(display.values["feed"], 500);
        EXPECT_EQ(display.values["speed"], 2000);
    }
}

TEST_F(CoordRefreshTest, ValuesAreWrittenOnlyWhenTheyChange)
{
    // The first argument selects the plasma layout, the second says that the load input is mapped.
    // Here load is shown and voltage is not.
    refresh_.SetMachineLayout(false, true);
    // Analog input 80 supplies the load, which is shown unscaled: 42 in, 42 out.
    backEnd_.analogInputs[80] = 42;
    backEnd_.actPos[0] = 12.5;
    refresh_.UpdateCoordValues();
    // Nothing has changed since the call before, so the write counts below must still be 1.
    refresh_.UpdateCoordValues();
    for (CountingCoordView& display : port_.displays) {
        EXPECT_EQ(display.writes["feed"], 1);
        EXPECT_EQ(display.writes["speed"], 1);
        EXPECT_EQ(display.writes["load"], 1);
        EXPECT_EQ(display.values["load"], 42);
        EXPECT_EQ(display.writes.count("volts"), 0U); // no plasma machine
    }
    EXPECT_EQ(port_.toolWrites, 1);
    // Only the active display gets positions, in work coordinates.
    EXPECT_EQ(port_.displays[0].writes.count("position"), 0U);
    EXPECT_EQ(port_.displays[1].positions[0], 12.5);
    // A feed that is not a number is written each time (it never equals what is shown).
    backEnd_.feed = std::nan("");
    refresh_.UpdateCoordValues();
    refresh_.UpdateCoordValues();
    // One write from the first refresh and one for each of the two NaN refreshes. The buttons are
    // updated on each of the four refreshes, changed or not.
    EXPECT_EQ(port_.displays[0].writes["feed"], 3);
    EXPECT_EQ(port_.buttonUpdates, 4);
}

// With DisplayOvr off the voltage is the V value of the active state, 120. With it on, the back
// end's spindleAnalog reading of 131 takes its place.
TEST_F(CoordRefreshTest, PlasmaShowsTheProgrammedOrTheMeasuredVoltage)
{
    refresh_.SetMachineLayout(true, false);
    ActiveState().SetVarByLetter('V', 120);
    backEnd_.spindleAnalog = 131;
    refresh_.UpdateCoordValues();
    EXPECT_EQ(port_.displays[0].values["volts"], 120);
    GetMachineSettings().DisplayOvr = true;
    refresh_.UpdateCoordValues();
    EXPECT_EQ(port_.displays[1].values["volts"], 131);
    EXPECT_EQ(port_.displays[1].writes.count("load"), 0U); // the load input is not mapped
}

TEST_F(CoordRefreshTest, ToolTextAndTip)
{
    ToolRecord drill;
    drill.number = 5;
    drill.place = 1;
    drill.name = "Drill 5 mm";
    GetToolTable().Put(drill);
    struct Row {
        int tool;
        const char* text;
        const char* tip;
    };
    // Tool 5 is in the table and gives its name as the tip. Tool 7 is not, so the tip falls back
    // to its number. Zero and negative numbers count as no tool.
    const Row rows[] = {
        {0, "-", "none"}, {5, "T5", "Drill 5 mm"}, {7, "T7", "Tool number 7"}, {-2, "-", "none"}};
    for (const Row& r : rows) {
        ActiveState().SetCurrTool(r.tool, 0, 0);
        refresh_.UpdateCoordValues();
        EXPECT_EQ(port_.toolText, r.text) << r.tool;
        EXPECT_EQ(port_.toolTip, r.tip) << r.tool;
    }
    // A renamed tool with the same number is not written again.
    const int writes = port_.toolWrites;
    drill.name = "Other";
    GetToolTable().Put(drill);
    refresh_.UpdateCoordValues();
    EXPECT_EQ(port_.toolWrites, writes);
}

// Without an active display the whole refresh is skipped, even for the first display, which
// otherwise gets the feed. The feed of 300 makes sure there would be something to write.
TEST_F(CoordRefreshTest, NoActiveDisplayRefreshesNothing)
{
    port_.active = nullptr;
    backEnd_.feed = 300;
    refresh_.UpdateCoordValues();
    EXPECT_EQ(port_.toolPositions, 0);
    EXPECT_EQ(port_.buttonUpdates, 0);
    EXPECT_EQ(port_.toolWrites, 0);
    EXPECT_TRUE(port_.displays[0].writes.empty());
}

class RecordingStatisticsView : public StatisticsView {
public:
    void ShowTimes(const std::string& total, const std::string& user) override
    {
        totals.push_back(total);
        users.push_back(user);
    }
    std::vector<std::string> totals, users;
};

TEST_F(CoordRefreshTest, StatisticsCountRunningTicksTravelAndLubrication)
{
    double now = 1'000'000;
    // The clock is captured by reference, so now must be declared before the timer. Its value
    // stays the same for the whole test; the user time below grows with the counted ticks.
    MachineTimer timer(GetParameterFile(ParamFile::Storage), [&now] { return now; });
    RecordingStatisticsView view;
    // A missing timer or back end ends the tick before the view is called, which the empty users
    // list confirms.
    StatisticsTick(nullptr, &backEnd_, view);
    StatisticsTick(&timer, nullptr, view);
    EXPECT_TRUE(view.users.empty());

    // The distance is in metres while travel counts 1000 to the metre. At 400 per tick the sum
    // passes 1000 once and ends at 1600, short of a second pulse.
    GetMachineSettings().LubeDistM = 1; // every metre
    backEnd_.travel = 400;
    StatisticsTick(&timer, &backEnd_, view); // standing still
    backEnd_.SetRunState(kRunExecuting);
    for (int i = 0; i < 3; ++i) {
        // Set again in each round, because the tick takes the travel and leaves 0 behind.
        backEnd_.travel = 400;
        StatisticsTick(&timer, &backEnd_, view);
    }
    // The first running tick is not counted.
    EXPECT_EQ(view.users, (std::vector<std::string>{"000-00:00:00  ", "000-00:00:00  ", "000-00:00:01  ",
                                                    "000-00:00:02  "}));
    EXPECT_EQ(view.totals.back(), MachineTimer::FormatDuration(timer.OperatingTotal()));
    EXPECT_EQ(backEnd_.travel, 0); // taken every tick
    // 1600 of travel in all: one pulse when a metre was passed.
    EXPECT_EQ(backEnd_.Text(), "StartLubePulse\n");
}

// Needs no fixture, as the result depends on the orientation alone. The X images differ from
// orientation 0 for 1 and 2, the Y images for 2 and 3, so the four rows cover each combination.
TEST(AxisLayout, ArrowImagesForEachOrientation)
{
    struct Row {
        int orient, xUp, yUp, xDown, yDown, picture;
    };
    const Row rows[] = {
        {0, 18, 15, 21, 20, 11}, {1, 22, 15, 17, 20, 12}, {2, 22, 19, 17, 16, 13}, {3, 18, 19, 21, 16, 14}};
    for (const Row& r : rows) {
        const XYArrowImages images = ArrowImagesFor(r.orient);
        EXPECT_EQ(
            (std::array<int, 5>{images.xUp, images.yUp, images.xDown, images.yDown, images.orientation}),
            (std::array<int, 5>{r.xUp, r.yUp, r.xDown, r.yDown, r.picture}))
            << r.orient;
    }
}

TEST_F(CoordRefreshTest, LayoutFollowsTheConfiguredAxes)
{
    constexpr int kU = 7, kA = 4;
    AxisParameters& axes = GetAxisParameters();
    // The flags are set before Build, which receives these parameters. U gets no flag here, which
    // makes it the case of an axis that is configured but not marked for display.
    axes.Axes[0].DisplayAxis = true;   // X shown
    axes.Axes[1].HandwheelAxis = true; // Y only on the jog page
    GetAxisMap().Build({kX, kY, kU}, kMillingMachine, axes);
    const JogAxesShown only = ConfiguredJogAxes(GetAxisMap());
    // X and Y without Z switch on neither of the first two pairs; U alone turns on pair 4 and
    // label 4.
    EXPECT_EQ(only.pairs, (std::array<bool, 7>{false, false, false, false, true, false, false}));
    EXPECT_EQ(only.labels, (std::array<bool, 6>{false, false, false, false, true, false}));

    // X, marked for display, appears on all four. Y, with only the handwheel flag, appears on 1
    // and 2, and the unmarked U on 2 alone. So display 2 shows each configured axis, yet still
    // rejects unused ones.
    for (int display = 0; display < 4; ++display) {
        const AxisFilter filter = DisplayAxisFilter(display, GetAxisMap(), axes);
        EXPECT_TRUE(filter(0)) << display;
        EXPECT_EQ(filter(1), display == 1 || display == 2) << display;
        // U's axis index is looked up in the map, since its letter number 7 is not its axis index.
        EXPECT_EQ(filter(GetAxisMap().AxisOfLetter(kU)), display == 2) << display;
        for (int axis = 0; axis < 9; ++axis) {
            if (!GetAxisMap().IsAxisUsed(axis)) {
                EXPECT_FALSE(filter(axis)) << display << " axis " << axis;
            }
        }
    }
    // A second Build replaces the first layout: pair 4 of the former U axis is off again, and
    // pairs 0 and 1 are on.
    GetAxisMap().Build({kX, kY, kZ, kA}, kMillingMachine, axes);
    const JogAxesShown mill = ConfiguredJogAxes(GetAxisMap());
    EXPECT_EQ(mill.pairs, (std::array<bool, 7>{true, true, false, false, false, false, false}));

    // A local settings object, so the global settings do not affect the rows.
    MachineSettings settings;
    settings.DisplayF = settings.DisplayS = true;
    // The second argument says whether the load input is mapped, and the load row follows it in
    // both calls.
    StatusRowsShown rows = StatusRowsFor(settings, true);
    EXPECT_TRUE(rows.feed && rows.spindle && rows.load && !rows.voltage);
    // DisplayS is still true, but on a plasma cutter the spindle row gives way to the voltage row.
    settings.MachineType = kPlasmaCutter;
    rows = StatusRowsFor(settings, false);
    EXPECT_TRUE(rows.feed && !rows.spindle && rows.voltage && !rows.load);
}

} // namespace
} // namespace talvex::test

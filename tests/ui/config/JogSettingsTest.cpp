// The "Jogspeed" page's values without a window: the ordered lists, the positions that follow
// their entries, the choices' texts and clamping, the handwheel boxes and the sliders read back.
#include "ui/config/JogSettings.h"

#include "machine/MachineStateFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace talvex::test {
namespace {

using Texts = std::vector<std::string>;

// Fills the list from the front and leaves the remaining entries value-initialised, so comparing
// two results also compares the tails. It does no bounds check, so pass no more values than a
// JogList holds.
JogList List(std::initializer_list<double> values)
{
    JogList list{};
    std::size_t i = 0;
    for (double v : values)
        list[i++] = v;
    return list;
}

class JogSettingsTest : public MachineStateFixture {
protected:
    void SetSpeeds(std::initializer_list<double> values) { axes_.JogSpeed = List(values); }

    AxisParameters axes_;
    // Built from axes_, so axes_ has to be declared first. The tests write axes_ directly and
    // expect jog_ to see it, so both must work on the same object.
    JogSettings jog_{axes_};
};

TEST_F(JogSettingsTest, ListsStayAscendingWithoutDuplicatesAndHoldFiveEntries)
{
    struct Case {
        JogList before;
        const char* added;
        JogList after;
        bool inserted;
    };
    // One table serves speeds and steps alike. It covers an insert in the middle, at the front and
    // at the end, a duplicate, values that are not positive, unreadable text, and a fifth entry
    // already in place.
    const Case cases[] = {
        {List({100, 1000}), "500", List({100, 500, 1000}), true},
        {List({100, 500, 1000}), "1000", List({100, 500, 1000}), false},
        {List({100, 200, 300, 400}), "50", List({50, 100, 200, 300, 400}), true},
        {List({100, 200, 300, 400}), "500", List({100, 200, 300, 400, 500}), true},
        {List({100, 1000}), "-5", List({100, 1000}), false},
        {List({100, 1000}), "0", List({100, 1000}), false},
        {List({100, 1000}), "abc", List({100, 1000}), false},
        {List({100, 200, 300, 400, 500}), "50", List({100, 200, 300, 400, 500}), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.added);
        // Both lists are reset for each case, so no case builds on the result of the one before.
        axes_.JogSpeed = c.before;
        axes_.JogStep = c.before;
        EXPECT_EQ(jog_.AddSpeed(c.added), c.inserted);
        EXPECT_EQ(jog_.AddStep(c.added), c.inserted);
        EXPECT_EQ(axes_.JogSpeed, c.after);
        EXPECT_EQ(axes_.JogStep, c.after);
    }

    SetSpeeds({100, 200, 300, 400, 500});
    EXPECT_FALSE(jog_.CanAddSpeed());
    // Position 1 is 200. The later entries close the gap, which frees the fifth place and lets a
    // speed be added again.
    EXPECT_TRUE(jog_.DeleteSpeed(1));
    EXPECT_EQ(axes_.JogSpeed, List({100, 300, 400, 500}));
    EXPECT_TRUE(jog_.CanAddSpeed());
}

TEST_F(JogSettingsTest, DeleteOnRapidOrContinousOrWithoutARowDoesNothing)
{
    SetSpeeds({100, 1000});
    axes_.JogStep = List({0.1, 1});
    axes_.JogRapid = true;
    // With two speeds stored, row 2 is the fixed entry after them. It is shown in the list but is
    // not a stored value, so there is nothing to delete.
    EXPECT_FALSE(jog_.DeleteSpeed(2)); // "rapid"
    EXPECT_FALSE(jog_.DeleteSpeed(-1));
    EXPECT_FALSE(jog_.DeleteStep(2)); // "continous"
    EXPECT_EQ(axes_.JogSpeed, List({100, 1000}));
    EXPECT_EQ(axes_.JogStep, List({0.1, 1}));
}

TEST_F(JogSettingsTest, StoredPositionsFollowTheirEntries)
{
    SetSpeeds({100, 1000});
    axes_.JogStep = List({0.1, 1});
    axes_.JogFastLin = 1;              // 1000
    axes_.WheelLinSpeed1 = {1, 0};     // 1000
    axes_.WheelLinSpeed2 = {-1, 12.5}; // typed
    axes_.WheelLinStep1 = {1, 0};      // 1
    // 500 lands at position 1, so positions from 1 upwards move up by one and still name 1000. A
    // choice of -1 names no entry and must keep both itself and its typed value.
    ASSERT_TRUE(jog_.AddSpeed("500"));
    EXPECT_EQ(axes_.JogFastLin, 2);
    EXPECT_EQ(axes_.WheelLinSpeed1.choice, 2);
    EXPECT_EQ(axes_.WheelLinStep1.choice, 1) << "a speed moves no step position";
    ASSERT_TRUE(jog_.DeleteSpeed(0));
    EXPECT_EQ(axes_.JogFastLin, 1);
    EXPECT_EQ(jog_.SpeedChoiceTexts(false)[1], "1000.0 mm/min");
    EXPECT_EQ(axes_.WheelLinSpeed2.choice, -1);
    EXPECT_EQ(axes_.WheelLinSpeed2.value, 12.5);

    ASSERT_TRUE(jog_.AddStep("0.5"));
    EXPECT_EQ(axes_.WheelLinStep1.choice, 2);
    EXPECT_EQ(jog_.StepChoiceTexts(false)[2], "1.0 mm");

    // "rapid" is the position past the speeds, and stays it.
    axes_.JogRapid = true;
    // The speeds are now 500 and 1000, so position 2 is "rapid". Adding 2000 pushes it to 3, and
    // deleting 500 brings it back to 2.
    axes_.JogFastRot = 2;
    ASSERT_TRUE(jog_.AddSpeed("2000"));
    EXPECT_EQ(jog_.SpeedChoiceTexts(true)[static_cast<std::size_t>(axes_.JogFastRot)], "rapid");
    ASSERT_TRUE(jog_.DeleteSpeed(0));
    EXPECT_EQ(jog_.SpeedChoiceTexts(true)[static_cast<std::size_t>(axes_.JogFastRot)], "rapid");

    // The deleted entry's position names the one taking its place, clamped.
    SetSpeeds({100, 1000});
    axes_.JogRapid = false;
    // Both positions name the last speed. Once it is deleted only position 0 is left, so 1 is
    // clamped to 0.
    axes_.JogFastLin = axes_.JogSlowLin = 1;
    ASSERT_TRUE(jog_.DeleteSpeed(1));
    EXPECT_EQ(axes_.JogFastLin, 0);
    EXPECT_EQ(axes_.JogSlowLin, 0);
}

TEST_F(JogSettingsTest, ChoicesShowTheListsAndClampTheirPositions)
{
    SetSpeeds({100, 200, 1000});
    axes_.JogStep = List({0.1});
    EXPECT_EQ(jog_.SpeedListTexts(), (Texts{"100.0 mm/min", "200.0 mm/min", "1000.0 mm/min"}));
    // The list of steps ends with "continous", but the choices built from the same steps do not
    // offer it.
    EXPECT_EQ(jog_.StepListTexts(), (Texts{"0.1 mm", "continous"}));
    EXPECT_EQ(jog_.SpeedChoiceTexts(true)[0], "100.0 ^0/min");
    EXPECT_EQ(jog_.StepChoiceTexts(true), (Texts{"0.1 ^0"}));

    axes_.JogFastLin = 7;
    // Three speeds allow positions 0 to 2, so 7 becomes 2. Selecting also writes the clamped
    // position back, as the next check shows.
    EXPECT_EQ(jog_.SelectHotkey(JogSettings::kFastLin), 2);
    EXPECT_EQ(axes_.JogFastLin, 2);
    // A handwheel box beyond its list shows its typed value instead.
    axes_.WheelLinSpeed1 = {7, 12.5};
    EXPECT_EQ(jog_.WheelEntry(0), -1);
    EXPECT_EQ(jog_.WheelText(0), "12.5");

    jog_.SetRapid(true);
    EXPECT_EQ(jog_.SpeedListTexts().back(), "rapid");
    EXPECT_EQ(jog_.SpeedChoiceTexts(false).back(), "rapid");
    EXPECT_EQ(jog_.StepChoiceTexts(false).size(), 1u);

    // Slow above fast raises fast; fast below slow lowers slow.
    axes_.JogFastLin = 1;
    axes_.JogSlowLin = 0;
    // Positions are compared, which works because the lists ascend. Slow at 2 lifts fast from 1 to
    // 2, then fast at 0 pulls slow down to 0.
    jog_.PickHotkey(JogSettings::kSlowLin, 2);
    EXPECT_EQ(axes_.JogFastLin, 2);
    jog_.PickHotkey(JogSettings::kFastLin, 0);
    EXPECT_EQ(axes_.JogSlowLin, 0);
    axes_.JogFastRot = 3;
    axes_.JogSlowRot = 3;
    jog_.PickHotkey(JogSettings::kFastRot, 1);
    EXPECT_EQ(axes_.JogSlowRot, 1);

    // All speeds deleted and rapid off: empty choices at position 0.
    while (jog_.DeleteSpeed(0)) {
    }
    jog_.SetRapid(false);
    EXPECT_TRUE(jog_.SpeedChoiceTexts(false).empty());
    for (int h = 0; h < JogSettings::kHotkeyCount; ++h)
        EXPECT_EQ(jog_.HotkeyPosition(h), 0) << h;
}

TEST_F(JogSettingsTest, HandwheelBoxesReadBackTypedValuesAndPresets)
{
    struct Case {
        int selection;
        const char* text;
        int choice;
        double value;
    };
    // A selection of -1 means the text was typed. A trailing unit is ignored, and text that is not
    // a positive number gives 1. With a preset selected the text is not read, and the earlier
    // value of 7 stays.
    const Case cases[] = {
        {-1, "2500 mm/min", -1, 2500}, {-1, "abc", -1, 1},         {-1, "0", -1, 1}, {-1, "-3", -1, 1},
        {-1, "12.5", -1, 12.5},        {1, "1000.0 mm/min", 1, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        WheelSetting setting{3, 7};
        ReadComboValue(c.selection, c.text, setting);
        EXPECT_EQ(setting.choice, c.choice);
        EXPECT_EQ(setting.value, c.value);
    }
}

TEST_F(JogSettingsTest, SlidersAreFivePercentAndTenMillisecondsAStep)
{
    // One step is 5 percent, so 37 opens at 7. The range is 1 to 20, and NaN falls to 1. The huge
    // values need clamping before any conversion, as turning an out-of-range double into an int is
    // undefined in C++.
    const std::pair<double, int> accels[] = {
        {37, 7}, {0, 1}, {500, 20}, {1e308, 20}, {-1e308, 1}, {std::nan(""), 1}, {HUGE_VAL, 20}};
    for (const auto& [factor, position] : accels)
        EXPECT_EQ(AccelSliderPosition(factor), position) << factor;
    EXPECT_EQ(AccelSliderLabel(7), "35 %");
    EXPECT_EQ(FilterSliderPosition(0), 0);
    // Ten milliseconds a step puts 255 at 25, which the label shows as 250 ms. Unlike the
    // acceleration slider, this one starts at 0.
    EXPECT_EQ(FilterSliderPosition(255), 25);
    EXPECT_EQ(FilterSliderLabel(25), "250 ms");
}

} // namespace
} // namespace talvex::test

/*
 * Checks the pure rules behind a coordinate display: position text and unit, font size by axis
 * count, which axes get a row, load bar values and home lamp inputs. Some rules take everything as
 * arguments, while others read the process-wide settings and axis map. Tests of the latter
 * therefore set the display unit or build a map first, then compare the results with fixed tables.
 */
#include "views/CoordRules.h"

#include "machine/AxisConfig.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "support/AxisLetterCodes.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace talvex {
namespace {

namespace L = test::letters;

// The process-wide map and settings the rules read, put back after each test.
class CoordRulesTest : public ::testing::Test {
protected:
    void SetUp() override { saved = GetMachineSettings(); }
    // The settings return to the saved copy, but the map is reset to a default-constructed one, so
    // a test that needs letters must call UseLetters itself.
    void TearDown() override
    {
        GetMachineSettings() = saved;
        GetAxisMap() = AxisMap{};
    }
    // The position in the list is the channel; the letter decides the logical axis, so {Z, A, X}
    // puts X on channel 2 but logical axis 0.
    static void UseLetters(const ChannelLetters& letters)
    {
        GetAxisMap().Build(letters, kMillingMachine, GetAxisParameters());
    }

    MachineSettings saved;
};

TEST_F(CoordRulesTest, PositionTextFollowsUnitAndLetter)
{
    // Channels carry Z, A, X: logical axes are X 0, Z 2, A 3.
    UseLetters({L::Z, L::A, L::X});
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        bool inch;
        int axis;
        double value;
        const char* text;
        const char* unit;
    };
    // 25.4 mm gives 1.00000 with five decimals in inch mode, while 90 degrees stays 90.000 in both
    // modes. -0.0004 rounds to zero yet keeps its sign.
    const Case cases[] = {
        {true, 0, 25.4, "1.00000", "inch"}, {true, 3, 90, "90.000", "^0"},   {false, 3, 90, "90.000", "^0"},
        {false, 2, -0.0004, "-0.000", "mm"}, {false, 0, 5e9, "OVFL", "mm"},  {true, 0, -5e12, "-OVFL", "inch"},
        {false, 0, nan, "NAN", "mm"},        {false, 0, 1500, "1500.000", "mm"},
    };
    for (const Case& c : cases) {
        GetMachineSettings().DisplayInch = c.inch;
        EXPECT_EQ(AxisPositionText(c.axis, c.value), c.text) << c.axis << " " << c.value << " inch " << c.inch;
        EXPECT_STREQ(AxisUnitKey(c.axis), c.unit) << c.axis << " inch " << c.inch;
    }
    // Rotary numbered letters are degrees as well.
    EXPECT_EQ(PositionText(12.5, true, true), "12.500");
    EXPECT_STREQ(UnitKey(true, true), "^0");
}

TEST_F(CoordRulesTest, FontSizeCountsEveryAcceptedAxisButOnlyLettersXToVGetRows)
{
    struct Case {
        int accepted;
        int large;
        int small;
    };
    // The expected sizes agree with 80 / count, truncated and capped at 18: 80 / 6 gives 13. The
    // unit size is half of that, also truncated: 13 gives 6.
    for (const Case& c : {Case{0, 18, 9}, Case{3, 18, 9}, Case{4, 18, 9}, Case{5, 16, 8}, Case{6, 13, 6},
                          Case{7, 11, 5}, Case{8, 10, 5}, Case{9, 8, 4}}) {
        const int size = CoordFontSize(CountAcceptedAxes([&](int axis) { return axis < c.accepted; }));
        EXPECT_EQ(size, c.large) << c.accepted;
        EXPECT_EQ(CoordUnitFontSize(size), c.small) << c.accepted;
    }

    // X Y Z A and W accepted: five count (16 points), W gets no row.
    UseLetters({L::X, L::Y, L::Z, L::A, L::W});
    const AxisMap& map = GetAxisMap();
    const AxisFilter used = [&](int axis) { return map.IsAxisUsed(axis); };
    EXPECT_EQ(CoordFontSize(CountAcceptedAxes(used)), 16);
    const std::array<bool, 9> rows = AxisRowsShown(map, used);
    EXPECT_EQ(rows, (std::array<bool, 9>{true, true, true, true, false, false, false, false, false}));
    // The filter decides among the letters that have rows.
    const std::array<bool, 9> noY = AxisRowsShown(map, [&](int axis) { return used(axis) && axis != 1; });
    EXPECT_EQ(noY, (std::array<bool, 9>{true, false, true, true, false, false, false, false, false}));
}

TEST_F(CoordRulesTest, LoadBarAndLabelStayInRange)
{
    struct Case {
        double percent;
        int bar;
        bool overLimit;
        int label;
    };
    // The bar truncates and stays within 0 to 150, while the label rounds: 99.6 gives bar 99,
    // label 100. The limit flag follows the unrounded percentage, so 100.5 sets it although the
    // bar reads 100. Huge values stop at the int limits.
    const Case cases[] = {
        {100.0, 100, false, 100}, {100.5, 100, true, 101},      {99.6, 99, false, 100},
        {0.0, 0, false, 0},       {150.0, 150, true, 150},      {200.0, 150, true, 200},
        {-5.0, 0, false, -5},     {1e12, 150, true, INT_MAX},   {-1e12, 0, false, INT_MIN},
    };
    for (const Case& c : cases) {
        const std::optional<LoadShown> shown = LoadToShow(c.percent);
        // ASSERT leaves the test here, so the lines below do not dereference an empty optional.
        ASSERT_TRUE(shown) << c.percent;
        EXPECT_EQ(shown->bar, c.bar) << c.percent;
        EXPECT_EQ(shown->overLimit, c.overLimit) << c.percent;
        EXPECT_EQ(shown->percent, c.label) << c.percent;
    }
    // Not finite: the row keeps what it shows.
    for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                       -std::numeric_limits<double>::infinity()})
        EXPECT_FALSE(LoadToShow(bad)) << bad;
}

// A plain TEST needs its own suite name, since GoogleTest does not allow mixing it with TEST_F in
// one suite.
TEST(CoordRules, HomeLampsReadTheChannelsInputsInLampOrder)
{
    EXPECT_EQ(HomeLampInputs(0), (std::array<int, 4>{20, 30, 40, 10}));
    // Each input is the channel 0 input plus the channel number: 20 + 5 = 25, and the last lamp 10
    // + 5 = 15.
    EXPECT_EQ(HomeLampInputs(5), (std::array<int, 4>{25, 35, 45, 15}));
}

} // namespace
} // namespace talvex

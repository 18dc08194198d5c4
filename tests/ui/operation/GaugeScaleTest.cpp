// Where the angular gauge puts a value: the rotation dialog's full turn from 3 o'clock
// anticlockwise, the module tests' gauges, and values beyond the range.
#include "ui/operation/GaugeScale.h"

#include <gtest/gtest.h>

#include <cmath>

namespace talvex {
namespace {

// A value's share of the range is its share of the arc, and values outside stop at the nearer end.
// For the wheel, 133 of 399 is a third, so 120 of the 360 degrees are added to -90, giving 30.
TEST(GaugeScale, MapsTheRangeLinearlyOntoTheArcAndStopsAtItsEnds)
{
    // The end angle is below the start angle, so the needle turns anticlockwise as the value
    // grows: 90 gives 180 - 90 = 90.
    const GaugeScale rotation{0, 360, 180, -180};
    const GaugeScale feed{0, 100, -45, 225};
    const GaugeScale selector{1, 8, 0, 180};
    const GaugeScale wheel{0, 399, -90, 270};
    const struct {
        const GaugeScale* scale;
        double value, angle;
    } cases[] = {
        {&rotation, 0, 180},   {&rotation, 90, 90},   {&rotation, 270, -90}, {&rotation, 360, -180},
        {&rotation, -30, 180}, {&rotation, 400, -180},
        {&feed, 0, -45},       {&feed, 50, 90},       {&feed, 100, 225},     {&feed, -5, -45},
        {&feed, 101, 225},
        {&selector, 1, 0},     {&selector, 8, 180},   {&selector, 4.5, 90},  {&selector, 0, 0},
        {&wheel, 0, -90},      {&wheel, 399, 270},    {&wheel, -399, -90},   {&wheel, 133, 30},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.scale->AngleOf(c.value), c.angle)
            << c.scale->minValue << ".." << c.scale->maxValue << " value " << c.value;
}

// The y axis points down as on the screen, so 90 is straight up with dy = -1.
TEST(GaugeScale, AnglesTurnClockwiseFromNineOClock)
{
    const struct {
        // -90 and 270 are a full turn apart and must give the same direction.
        double angle, dx, dy;
    } cases[] = {{0, -1, 0}, {90, 0, -1}, {180, 1, 0}, {-90, 0, 1}, {270, 0, 1}};
    for (const auto& c : cases) {
        double dx = 0, dy = 0;
        GaugeDirection(c.angle, dx, dy);
        EXPECT_NEAR(dx, c.dx, 1e-12) << c.angle;
        EXPECT_NEAR(dy, c.dy, 1e-12) << c.angle;
    }
}

} // namespace
} // namespace talvex

// The handwheel jog's arithmetic without a machine: the count filter (length, feed-forward,
// range, wrapping and bad words), the steering (acceleration, speed, braking at the soft
// limits) and the display text's code.
#include "motion/HandwheelJog.h"
#include "interp/InterpreterFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <string>

namespace talvex::test {
namespace {

constexpr std::uint32_t kWheelTicksPer10Ms = 100'000;

// A wheel turned by the test: every sample is 10 ms later; a turn moves the edge with it.
struct TestWheel {
    HandwheelCountFilter filter;
    std::uint32_t counter = 0;
    std::uint32_t edge = 0;
    std::uint32_t stamp = 0;

    void Start(int filterTimeMs, double step = 0.01, double lo = -1000, double hi = 1000)
    {
        filter.Start(counter, edge, stamp, filterTimeMs, step, lo, hi);
    }
    void Sample(int counts = 0)
    {
        stamp += kWheelTicksPer10Ms;
        if (counts != 0) {
            counter += static_cast<std::uint32_t>(counts);
            edge = stamp;
        }
        filter.Update(counter, edge, stamp, false);
    }
};

using HandwheelFilterTest = ::testing::Test;

TEST_F(HandwheelFilterTest, TheFilterTimeSetsTheWindowAndTheTargetArrivesWhole)
{
    const struct {
        int ms;
        int n;
    } cases[] = {{0, 1}, {9, 1}, {10, 2}, {250, 26}, {-30, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        TestWheel wheel;
        wheel.Start(c.ms);
        EXPECT_EQ(wheel.filter.Length(), c.n);
        wheel.Sample(1);
        if (c.n == 1) {
            EXPECT_EQ(wheel.filter.Position(), 1.0) << "no smoothing: the target follows each count";
            continue;
        }
        EXPECT_LT(wheel.filter.Position(), 1.0);
        for (int i = 1; i < c.n; ++i)
            wheel.Sample();
        EXPECT_EQ(wheel.filter.Position(), 1.0) << "after n samples the whole count";
    }
}

TEST_F(HandwheelFilterTest, TheFeedForwardFollowsTheWheelAndDecaysOverFiveIdleSamples)
{
    TestWheel wheel;
    wheel.Start(0, 0.01);
    wheel.Sample(10); // 10 counts of 0.01 in 10 ms
    EXPECT_NEAR(wheel.filter.Feed(), 10.0, 1e-9);
    // One step per 10, 20, 30, 40 and 50 ms of standing, then nothing.
    for (const double most : {1.0, 0.5, 1.0 / 3, 0.25, 0.2, 0.0}) {
        wheel.Sample();
        EXPECT_NEAR(wheel.filter.Feed(), most, 1e-9);
    }
    // Backwards: negative, clamped alike.
    wheel.Sample(-5);
    EXPECT_NEAR(wheel.filter.Feed(), -5.0, 1e-9);
    wheel.Sample();
    EXPECT_NEAR(wheel.filter.Feed(), -1.0, 1e-9);
}

TEST_F(HandwheelFilterTest, RepeatedAndBackwardEdgeTimesLeaveTheFeedForwardAsItWas)
{
    TestWheel wheel;
    wheel.Start(0, 0.01);
    wheel.Sample(2);
    const double ff = wheel.filter.Feed();
    // A count whose edge time did not move: no speed to tell.
    wheel.counter += 1;
    wheel.stamp += kWheelTicksPer10Ms;
    wheel.filter.Update(wheel.counter, wheel.edge, wheel.stamp, false);
    EXPECT_EQ(wheel.filter.Feed(), ff);
    EXPECT_EQ(wheel.filter.Position(), 3.0) << "the count itself is taken";
    // An edge before the last one.
    wheel.counter += 1;
    wheel.stamp += kWheelTicksPer10Ms;
    wheel.filter.Update(wheel.counter, wheel.edge - 5000, wheel.stamp, false);
    EXPECT_EQ(wheel.filter.Feed(), ff);
    // The same time stamp again is no new sample, with the module's clock.
    wheel.counter += 1;
    EXPECT_FALSE(wheel.filter.Update(wheel.counter, wheel.edge, wheel.stamp, false));
    EXPECT_EQ(wheel.filter.Position(), 4.0);
    // A handwheel without its own clock samples at every poll.
    EXPECT_TRUE(wheel.filter.Update(wheel.counter, wheel.edge, wheel.stamp, true));
    EXPECT_EQ(wheel.filter.Position(), 5.0);
}

TEST_F(HandwheelFilterTest, CounterAndTimeStampsWrapWithoutAFalseSpeed)
{
    TestWheel wheel;
    wheel.counter = 0xFFFFFFFEu;
    wheel.edge = 0xFFFF0000u;
    wheel.stamp = 0xFFFF0000u;
    wheel.Start(0, 0.01);
    wheel.Sample(4); // the counter wraps to 2, the time stamps past 0
    EXPECT_EQ(wheel.filter.Position(), 4.0);
    EXPECT_NEAR(wheel.filter.Feed(), 4.0, 1e-9);
    wheel.Sample(-6);
    EXPECT_EQ(wheel.filter.Position(), -2.0);
    EXPECT_NEAR(wheel.filter.Feed(), -6.0, 1e-9);
}

TEST_F(HandwheelFilterTest, TurningPastTheLimitStopsAtTheLastWholeCountAndTurningBackMovesAtOnce)
{
    for (const int ms : {0, 250}) {
        SCOPED_TRACE(ms);
        TestWheel wheel;
        wheel.Start(ms, 0.01, -2.5, 3.5);
        for (int i = 0; i < 60; ++i) {
            wheel.Sample(1);
            ASSERT_LE(wheel.filter.Position(), 3.0);
        }
        for (int i = 0; i < 30; ++i)
            wheel.Sample();
        EXPECT_EQ(wheel.filter.Position(), 3.0);
        EXPECT_EQ(wheel.filter.Feed(), 0.0);
        wheel.Sample(-1);
        EXPECT_LT(wheel.filter.Position(), 3.0) << "the counts beyond the limit were not kept";
        for (int i = 0; i < 30; ++i)
            wheel.Sample();
        EXPECT_EQ(wheel.filter.Position(), 2.0);
        for (int i = 0; i < 60; ++i)
            wheel.Sample(-1);
        for (int i = 0; i < 30; ++i)
            wheel.Sample();
        EXPECT_EQ(wheel.filter.Position(), -2.0);
    }
}

TEST_F(HandwheelFilterTest, WordsThatJumpRepeatOrGoBackKeepTheTargetFiniteAndInRange)
{
    std::mt19937 random(7);
    for (const int ms : {0, 90, 250}) {
        SCOPED_TRACE(ms);
        HandwheelCountFilter filter;
        filter.Start(0, 0, 0, ms, 0.001, -1e6, 2e5);
        for (int i = 0; i < 5000; ++i) {
            const std::uint32_t counter = random();
            std::uint32_t edge = random();
            std::uint32_t stamp = random();
            if (i % 3 == 0)
                edge = stamp; // repeated
            filter.Update(counter, edge, stamp, i % 2 == 0);
            ASSERT_TRUE(std::isfinite(filter.Position()));
            ASSERT_TRUE(std::isfinite(filter.Feed()));
            ASSERT_GE(filter.Position(), -1e6);
            ASSERT_LE(filter.Position(), 2e5);
        }
    }
}

// ---- steering ---------------------------------------------------------------------------------

class HandwheelSteeringTest : public InterpreterFixture {};

AxisVector WheelVelocity(double x, double y = 0, double z = 0)
{
    AxisVector v;
    v[0] = x;
    v[1] = y;
    v[2] = z;
    return v;
}

TEST_F(HandwheelSteeringTest, TheChangePerCycleKeepsTheAxesWithinTheirAccelerationAndItsDirection)
{
    // WorkAcceler 1000 at 50 %: at most 5 units/s per 10 ms.
    HandwheelSteering steering;
    steering.Start(1, 100, 500, 50);
    EXPECT_DOUBLE_EQ(steering.MaxChange(0), 5.0);
    EXPECT_DOUBLE_EQ(steering.Steer(WheelVelocity(80))[0], 5.0);
    EXPECT_DOUBLE_EQ(steering.Steer(WheelVelocity(80))[0], 10.0);
    EXPECT_DOUBLE_EQ(steering.Steer(WheelVelocity(8))[0], 8.0) << "within the step: at once";

    // Two axes: the one that needs more sets the share of both.
    GetAxisParameters().Axes[1].WorkAcceler = 500;
    steering.Start(3, 100, 500, 50);
    const AxisVector& v = steering.Steer(WheelVelocity(10, 10, 10));
    EXPECT_DOUBLE_EQ(v[1], 2.5);
    EXPECT_DOUBLE_EQ(v[0], 2.5);
    EXPECT_EQ(v[2], 0.0) << "an axis outside the mask stands";
}

TEST_F(HandwheelSteeringTest, TheSpeedStaysWithinVmaxAndTheModuleGetsDirectionAndRatio)
{
    HandwheelSteering steering;
    steering.Start(3, 20, 500, 1e6); // no acceleration limit to speak of
    const AxisVector& v = steering.Steer(WheelVelocity(60, -30));
    EXPECT_DOUBLE_EQ(v[0], 20.0);
    EXPECT_DOUBLE_EQ(v[1], -10.0);
    // Direction: the velocity at 1.28 vmax; ratio: the speed over vmax, at most 1.
    const AxisVector d = steering.Direction();
    EXPECT_NEAR(d.Length(), 25.6, 1e-9);
    EXPECT_NEAR(d[0] / d[1], -2.0, 1e-12);
    EXPECT_EQ(steering.Ratio(), 1 << 30);

    steering.Steer(WheelVelocity(5));
    EXPECT_EQ(steering.Ratio(), 1 << 28);
    steering.Steer(WheelVelocity(0));
    EXPECT_EQ(steering.Direction(), AxisVector());
    EXPECT_EQ(steering.Ratio(), 0);
}

TEST_F(HandwheelSteeringTest, BrakingBeforeTheSoftLimitTheAxisRunsToward)
{
    // X -500..500, acceleration 200 along the jog: from 0.5 before the limit at most
    // sqrt(2 * 200 * 0.5) * 0.7 = 9.899.
    HandwheelSteering steering;
    steering.Start(3, 100, 200, 50);
    const double most = std::sqrt(2 * 200 * 0.5) * 0.7;
    const struct {
        const char* name;
        AxisVector actual;
        AxisVector v;
        double factor;
    } cases[] = {
        {"toward the maximum", WheelVelocity(499.5), WheelVelocity(50, 10), most / 50},
        {"toward the minimum", WheelVelocity(-499.5), WheelVelocity(-20), most / 20},
        {"slow enough", WheelVelocity(499.5), WheelVelocity(5), 1},
        {"away from the limit", WheelVelocity(499.5), WheelVelocity(-50), 1},
        {"already beyond: only logged", WheelVelocity(500.5), WheelVelocity(50), 1},
        {"axis outside the mask", WheelVelocity(0, 0, 99.9), WheelVelocity(0, 0, 50), 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AxisVector v = c.v;
        EXPECT_NEAR(steering.Brake(view_, c.actual, v), c.factor, 1e-12);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(v[i], c.v[i] * c.factor, 1e-9);
    }
}

// ---- display ----------------------------------------------------------------------------------

std::string DisplayBytes(std::initializer_list<int> bytes)
{
    std::string s;
    for (const int b : bytes)
        s.push_back(static_cast<char>(b));
    return s;
}

TEST(HandwheelDisplayTest, RecordsOfTexts)
{
    EXPECT_EQ(DisplayRecord(""), DisplayBytes({0xFF, 0x01, 0x00}));
    EXPECT_EQ(DisplayRecord("X 1.5"), DisplayBytes({0xFF, 0x02, 0x00}) + "X 1.5");
    const std::string longText(70, 'a');
    EXPECT_EQ(DisplayRecord(longText), DisplayBytes({0xFF, 0x02, 0x00}) + std::string(57, 'a'))
        << "60 bytes at most";
    // Latin-1 through the table; outside Latin-1, or no UTF-8 at all: '?'.
    const struct {
        const char* utf8;
        std::string coded;
    } cases[] = {
        {"\xC2\xA0", DisplayBytes({0xA0})}, // no-break space
        {"\xC2\xB0", DisplayBytes({0xDF})}, // degree sign
        {"\xC3\x84", DisplayBytes({0x8E})}, // A with diaeresis
        {"\xC3\xA9", DisplayBytes({0x82})}, // e acute
        {"\xC3\xBF", DisplayBytes({0x98})}, // y with diaeresis
        {"~\x7F", "~\x7F"},          // below 160: as it is
        {"\xE2\x82\xAC", "?"},       // euro sign
        {"\xC0\x81", "??"},          // overlong
        {"\xE0\x81\x81", "?"},       // overlong in three bytes
        {"a\xC3", "a?"},             // cut short
        {"\x80z", "?z"},             // a stray continuation byte
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(DisplayRecord(c.utf8), DisplayBytes({0xFF, 0x02, 0x00}) + c.coded);
    }
    // 57 characters, not 57 bytes of UTF-8.
    std::string umlauts;
    for (int i = 0; i < 60; ++i)
        umlauts += "\xC3\xBC";
    EXPECT_EQ(DisplayRecord(umlauts), DisplayBytes({0xFF, 0x02, 0x00}) + std::string(57, '\x81'));
}

TEST(HandwheelDisplayTest, TranscodingEndsAtZeroOrSixtyCharacters)
{
    EXPECT_EQ(TranscodeDisplayText(std::string("ab\0cd", 5)), "ab");
    EXPECT_EQ(TranscodeDisplayText(std::string(80, 'x')), std::string(60, 'x'));
}

} // namespace
} // namespace talvex::test

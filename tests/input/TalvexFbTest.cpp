#include "DriverRig.h"
#include "input/TALVEXFB.h"

#include <gtest/gtest.h>

namespace talvex {
namespace {

using test::Bytes;
using test::Lines;
using FbRig = test::DriverRig<TALVEXFB>;

// First interface: keys in bytes 5 to 7, mode and speed switches in byte 6, axis switches in 7.
Bytes Switches(int byte5, int byte6, int byte7)
{
    return {0, 0, 0, 0, 0, static_cast<unsigned char>(byte5), static_cast<unsigned char>(byte6),
            static_cast<unsigned char>(byte7), 0};
}
// Second interface: jog, feed override and spindle override wheel counts.
Bytes Wheels(int jog, int feed = 0, int spindle = 0)
{
    return {0, static_cast<unsigned char>(jog), static_cast<unsigned char>(feed),
            static_cast<unsigned char>(spindle), 0, 0, 0, 0, 0};
}

constexpr int kAxis0 = 0x10, kAxis1 = 0x08, kAxis2 = 0x20, kAxis3 = 0x04;
constexpr int kContinuous = 0x04, kStep = 0x40, kSpeed1 = 0x20, kSpeed3 = 0x08;

TEST(TalvexFbJogParams, TableByModeAndSpeedSetting)
{
    struct Case {
        int setting;
        bool stepMode;
        double maxVelocity;
        bool hasSpeed;
        double speed, step;
    };
    const Case cases[] = {
        {1, false, 3000, true, 200, 5},   {1, false, 3, true, 0.2, 0.01}, {2, false, 3000, true, 1000, 50},
        {3, false, 3000, true, 1800, 90}, {2, true, 3000, true, 100, 0.1}, {3, true, 3000, true, 100, 1.0},
        {0, false, 3000, false, -1, 0.01}, {0, true, 3000, false, -1, -1},
    };
    for (const Case& c : cases) {
        double speed = -1, step = -1;
        EXPECT_EQ(TALVEXFB::GetJogParams(c.setting, c.stepMode, c.maxVelocity, speed, step), c.hasSpeed)
            << c.setting << c.stepMode;
        EXPECT_NEAR(speed, c.speed, 1e-9) << c.setting << c.stepMode << c.maxVelocity;
        EXPECT_NEAR(step, c.step, 1e-9) << c.setting << c.stepMode << c.maxVelocity;
    }
}

// The axis-relative key shows which axis the switches select; its release keeps the code of
// its press when the axis moves meanwhile.
TEST(TalvexFb, AxisSwitchesAndAxisRelativeKeys)
{
    const std::pair<int, int> cases[] = {{kAxis0, 110}, {kAxis0 | kAxis1, 110}, {kAxis1, 111},
                                         {kAxis2, 112}, {kAxis3, 113},          {0, 109}};
    FbRig rig;
    for (auto [switches, code] : cases) {
        rig.Send(Switches(0, 0, switches));
        EXPECT_EQ(rig.Send(Switches(0x40, 0, switches)), Lines{"0x01 +" + std::to_string(code)}) << switches;
        EXPECT_EQ(rig.Send(Switches(0, 0, switches)), Lines{"0x01 -" + std::to_string(code)}) << switches;
    }
    rig.Send(Switches(0x04, 0, kAxis2));
    EXPECT_EQ(rig.Send(Switches(0x04, 0, kAxis0)), Lines{});
    EXPECT_EQ(rig.Send(Switches(0, 0, kAxis0)), Lines{"0x01 -122"});
}

TEST(TalvexFb, KeysInTableOrder)
{
    FbRig rig;
    EXPECT_EQ(rig.Send(Switches(0x22, 0, kAxis0)), (Lines{"0x01 +104", "0x01 +105"}));
    EXPECT_EQ(rig.Send(Switches(0x04, 0x01, kAxis0 | 0x40 | 0x01)),
              (Lines{"0x01 +100", "0x01 +101", "0x01 +120", "0x01 -104", "0x01 -105", "0x01 +108"}));
    EXPECT_EQ(rig.Send(Switches(0x18, 0, kAxis0)),
              (Lines{"0x01 -100", "0x01 -101", "0x01 -120", "0x01 +106", "0x01 +107", "0x01 -108"}));
}

TEST(TalvexFb, JogWheelClaimsAndEndsHandwheelJog)
{
    FbRig rig;
    GetAxisParameters().Axes[1].MaxVelocity = 3000;
    rig.Send(Switches(0, kContinuous | kSpeed1, kAxis1));
    EXPECT_EQ(rig.SendSecond(Wheels(2)), Lines{"0x80 axis=1 preset=-1 speed=200 step=5"});
    EXPECT_EQ(rig.Counters(), std::vector<int>{2});
    // Further counts while the back end jogs: no second claim.
    rig.backEnd.SetRunState(kRunHandwheelJog);
    EXPECT_EQ(rig.SendSecond(Wheels(-3)), Lines{});
    EXPECT_EQ(rig.Counters(), std::vector<int>{-1});
    EXPECT_TRUE(rig.driver->IsSwitchOn());
    // The wheel at rest ends it; an all-zero report is delivered once 2 s have passed.
    rig.time.onSleep = [&] { rig.backEnd.SetRunState(0); };
    rig.time.ns += 2100'000'000;
    EXPECT_EQ(rig.SendSecond(Wheels(0)), Lines{"0x80 axis=-1"});
    EXPECT_FALSE(rig.driver->IsSwitchOn());
    rig.time.onSleep = nullptr;

    // Step mode with speed setting 3 (the last speed bit wins; step mode over continuous).
    rig.Send(Switches(0, kContinuous | kStep | kSpeed1 | kSpeed3, kAxis1));
    EXPECT_EQ(rig.SendSecond(Wheels(1)), Lines{"0x80 axis=1 preset=-1 speed=100 step=1"});
    // No axis: the counts are summed but go nowhere.
    rig.backEnd.SetRunState(0);
    rig.Send(Switches(0, 0, 0));
    rig.Counters();
    EXPECT_EQ(rig.SendSecond(Wheels(5)), Lines{});
    EXPECT_TRUE(rig.Counters().empty());
    rig.Send(Switches(0, 0, kAxis0));
    EXPECT_EQ(rig.SendSecond(Wheels(1)).size(), 1u);
    EXPECT_EQ(rig.Counters(), std::vector<int>{6}); // 2 - 3 + 1 + 5 + 1
}

// Before any speed setting there is no jog speed: the counts reach the back end, which moves
// nothing without a claimed jog.
TEST(TalvexFb, NoJogClaimWithoutSpeed)
{
    FbRig rig;
    rig.Send(Switches(0, kContinuous, kAxis0));
    EXPECT_EQ(rig.SendSecond(Wheels(4)), Lines{});
    EXPECT_EQ(rig.Counters(), std::vector<int>{4});
    EXPECT_FALSE(rig.driver->IsSwitchOn());
}

TEST(TalvexFb, OverrideWheelsAndReset)
{
    FbRig rig;
    EXPECT_EQ(rig.SendSecond(Wheels(0, 20)), Lines{"0x02 feed=150"});
    EXPECT_EQ(rig.Send(Switches(0, 0, kAxis0 | 0x02)), Lines{"0x02 feed=100"});
    EXPECT_EQ(rig.SendSecond(Wheels(0, -40, 1)), (Lines{"0x02 feed=0", "0x04 spindle=103"}));
    EXPECT_EQ(rig.SendSecond(Wheels(0, 0, 20)), Lines{"0x04 spindle=150"});
}

// A change of axis, mode or speed, or a key, ends a running jog first; the wait for the back end
// to leave it is bounded.
TEST(TalvexFb, ChangesEndARunningJog)
{
    struct Case {
        Bytes report;
        Lines events;
    };
    const Case cases[] = {
        {Switches(0, kContinuous | kSpeed1, kAxis1), {"0x80 axis=-1"}},
        {Switches(0, kStep | kSpeed1, kAxis0), {"0x80 axis=-1"}},
        {Switches(0, kContinuous | kSpeed3, kAxis0), {"0x80 axis=-1"}},
        {Switches(0x20, kContinuous | kSpeed1, kAxis0), {"0x80 axis=-1", "0x01 +104"}},
        {Switches(0, kContinuous | kSpeed1, kAxis0), {}},
    };
    for (const Case& c : cases) {
        FbRig rig;
        rig.Send(Switches(0, kContinuous | kSpeed1, kAxis0));
        rig.SendSecond(Wheels(1));
        rig.backEnd.SetRunState(kRunHandwheelJog); // never ended by the test
        rig.time.sleeps.clear();
        EXPECT_EQ(rig.Send(c.report), c.events);
        EXPECT_EQ(rig.WaitedMs(), c.events.empty() ? 0 : HidHandWheelDriver::kJogEndWaitMs);
        rig.backEnd.SetRunState(0);
    }
}

TEST(TalvexFb, BadReportsAndDisabledWheels)
{
    FbRig rig;
    rig.Send(Switches(0, kContinuous | kSpeed1, kAxis0));
    Bytes shortKeys = Switches(0x20, 0, kAxis0);
    shortKeys.pop_back();
    EXPECT_EQ(rig.Send(shortKeys), Lines{});
    Bytes longWheels = Wheels(3, 3, 3);
    longWheels.push_back(0);
    EXPECT_EQ(rig.SendSecond(longWheels), Lines{});
    EXPECT_TRUE(rig.Counters().empty());

    rig.driver->EnableReceiver(false, &rig.receiver);
    EXPECT_EQ(rig.SendSecond(Wheels(3, 3, 3)), Lines{});
    EXPECT_TRUE(rig.Counters().empty());
    EXPECT_EQ(rig.driver->GetFeedOverride(), 100.0);
    rig.driver->EnableReceiver(true, &rig.receiver);
    EXPECT_EQ(rig.SendSecond(Wheels(3)).size(), 1u);
    EXPECT_EQ(rig.Counters(), std::vector<int>{3});
}

TEST(TalvexFb, DeviceLossEndsTheJogAndReleasesKeys)
{
    FbRig rig;
    rig.Send(Switches(0, kContinuous | kSpeed1, kAxis0));
    rig.SendSecond(Wheels(1));
    rig.Send(Switches(0x20, kContinuous | kSpeed1, kAxis0));
    const Lines lost = rig.Vanish();
    ASSERT_GE(lost.size(), 2u);
    EXPECT_EQ(Lines(lost.begin(), lost.begin() + 2), (Lines{"0x80 axis=-1", "0x01 -104"}));
    EXPECT_FALSE(rig.driver->IsSwitchOn());
    // Still held when it returns: no new press, and no release of what was released.
    EXPECT_EQ(rig.Send(Switches(0x20, kContinuous | kSpeed1, kAxis0)), Lines{});
    EXPECT_EQ(rig.Send(Switches(0, kContinuous | kSpeed1, kAxis0)), Lines{});
}

} // namespace
} // namespace talvex

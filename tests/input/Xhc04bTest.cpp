#include "DriverRig.h"
#include "input/USB_XHC04B.h"

#include "machine/MachineSettings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// Its own namespace: the helpers share their names with the HB04 tests of the same batch.
namespace talvex::xhc04b_test {
namespace {

using test::Bytes;
using test::Lines;
using Rig = test::DriverRig<USB_XHC04B>;

// The display encodings the XHC handsets share.
struct Encoding : HidHandWheelDriver {
    using HidHandWheelDriver::PutCoordinate;
    using HidHandWheelDriver::PutValue16;
};

// First key, second key, feed selector, axis selector, wheel counts.
Bytes Report(int key1, int key2, int feedSelector, int axisSelector, int wheel = 0)
{
    return {4, 0, static_cast<unsigned char>(key1), static_cast<unsigned char>(key2),
            static_cast<unsigned char>(feedSelector), static_cast<unsigned char>(axisSelector),
            static_cast<unsigned char>(wheel), 0};
}

constexpr int kOff = 0x06, kX = 0x11, kY = 0x12, kZ = 0x13, kB = 0x15, kFn = 0x0C, kFeed = 0x0E;

// A rig with the axis selector on X and a known feed selector.
struct XhcRig : Rig {
    XhcRig()
    {
        Send(Report(0, 0, kFeed, kX));
    }
};

TEST(XhcDisplayEncoding, CoordinatesAndValues)
{
    struct Case {
        double value;
        unsigned whole, fraction;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {-1.23456, 1, 0x892E}, {2.9996, 3, 0},       {-0.0004, 0, 0x8000}, {25.4 / 25.4, 1, 0},
        {70000.5, 70000 & 0xFFFF, 5000}, {nan, 0, 0}, {1e12, 0, 0},       {-1e12, 0, 0},
    };
    for (const Case& c : cases) {
        unsigned char f[4] = {9, 9, 9, 9};
        Encoding::PutCoordinate(f, c.value);
        EXPECT_EQ(f[0] | (f[1] << 8), c.whole) << c.value;
        EXPECT_EQ(f[2] | (f[3] << 8), c.fraction) << c.value;
    }
    const std::pair<double, unsigned> values[] = {{110.9, 110}, {-1.5, 0xFFFE}, {nan, 0}, {1e12, 0}, {65537, 1}};
    for (auto [value, field] : values) {
        unsigned char f[2] = {9, 9};
        Encoding::PutValue16(f, value);
        EXPECT_EQ(f[0] | (f[1] << 8), field) << value;
    }
}

TEST(Xhc04bJogParams, TableByFeedSelectorAndMode)
{
    struct Case {
        int selector;
        bool stepMode;
        double maxVelocity;
        bool known;
        double speed, step;
    };
    const Case cases[] = {
        {0x0E, true, 3000, true, 100, 0.01},  {0x0E, false, 3000, true, 100, 5},  {0x0D, false, 9, true, 0.12, 0.01},
        {0x0D, true, 3000, true, 40, 0.001},  {0x10, false, 3000, true, 600, 30}, {0x1C, false, 3000, true, 1800, 90},
        {0x1A, true, 3000, true, 100, 1.0},   {0x00, false, 3000, false, -1, -1}, {0x11, true, 3000, false, -1, -1},
    };
    for (const Case& c : cases) {
        double speed = -1, step = -1;
        EXPECT_EQ(USB_XHC04B::GetJogParams(c.selector, c.stepMode, c.maxVelocity, speed, step), c.known)
            << c.selector;
        EXPECT_NEAR(speed, c.speed, 1e-9) << c.selector << c.stepMode;
        EXPECT_NEAR(step, c.step, 1e-9) << c.selector << c.stepMode;
    }
}

TEST(Xhc04b, ConnectsResetsTheDisplayAndReportsTheSwitch)
{
    Rig rig;
    const std::vector<Bytes> reset = rig.Features();
    ASSERT_EQ(reset.size(), 6u);
    EXPECT_EQ(reset[0], (Bytes{6, 0xFE, 0xFD, 0x0F, 0, 0, 0, 0}));
    for (std::size_t i = 1; i < 6; ++i)
        EXPECT_EQ(reset[i], (Bytes{6, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(rig.driver->IsSwitchOn());
    EXPECT_EQ(rig.Send(Report(0, 0, kFeed, kOff)), Lines{"0x80 axis=-1"});
    EXPECT_FALSE(rig.driver->IsSwitchOn());
    // The connection is posted like on the other devices.
    const Lines lost = rig.Vanish();
    EXPECT_EQ(Lines(lost.end() - 2, lost.end()), (Lines{"status 0", "status 1"}));
}

TEST(Xhc04b, WheelClaimsHandwheelJogOnTheSelectedAxis)
{
    Rig rig;
    GetAxisParameters().Axes[0].MaxVelocity = 3000;
    rig.Send(Report(0, 0, kFeed, kOff));
    // The selector change ends any jog and drops the report's counts.
    EXPECT_EQ(rig.Send(Report(0, 0, kFeed, kX, 4)), Lines{"0x80 axis=-1"});
    EXPECT_TRUE(rig.Counters().empty());
    EXPECT_EQ(rig.Send(Report(0, 0, kFeed, kX, 4)), Lines{"0x80 axis=0 preset=-1 speed=100 step=5"});
    EXPECT_EQ(rig.Counters(), std::vector<int>{4});
    EXPECT_EQ(rig.Send(Report(0, 0, kFeed, kX, -1)), Lines{});
    EXPECT_EQ(rig.Counters(), std::vector<int>{3});
    // Counts with the selector off only add up.
    rig.Send(Report(0, 0, kFeed, kOff));
    EXPECT_EQ(rig.Send(Report(0, 0, kFeed, kOff, 7)), Lines{});
    EXPECT_TRUE(rig.Counters().empty());
    // Step mode (key 15) gives the step of the table.
    rig.Send(Report(15, 0, kFeed, kX));
    EXPECT_EQ(rig.Send(Report(0, 0, kFeed, kX, 1)), Lines{"0x80 axis=0 preset=-1 speed=100 step=0.01"});
    EXPECT_EQ(rig.Counters(), std::vector<int>{11});
}

// A modal dialog switches the window off as receiver and ends hand-wheel jogging; afterwards the
// wheel claims it again with its next count, whether it turned meanwhile or not.
TEST(Xhc04b, WheelClaimsTheJogAgainAfterTheReceiverWasOff)
{
    const std::string claim = "0x80 axis=0 preset=-1 speed=100 step=5";
    for (bool turnedMeanwhile : {false, true}) {
        SCOPED_TRACE(turnedMeanwhile ? "turned meanwhile" : "at rest meanwhile");
        XhcRig rig;
        GetAxisParameters().Axes[0].MaxVelocity = 3000;
        ASSERT_EQ(rig.Send(Report(0, 0, kFeed, kX, 1)), Lines{claim});
        rig.driver->EnableReceiver(false, &rig.receiver);
        if (turnedMeanwhile) {
            EXPECT_EQ(rig.Send(Report(0, 0, kFeed, kX, 1)), Lines{});
        }
        rig.driver->EnableReceiver(true, &rig.receiver);
        EXPECT_EQ(rig.Send(Report(0, 0, kFeed, kX, 1)), Lines{claim});
        EXPECT_EQ(rig.Send(Report(0, 0, kFeed, kX, 1)), Lines{});
    }
}

// Before a known feed selector there is no jog speed: the counts reach the back end, which moves
// nothing without a claimed jog.
TEST(Xhc04b, NoJogClaimBeforeAKnownFeedSelector)
{
    Rig rig;
    rig.Send(Report(0, 0, 0, kX));
    EXPECT_EQ(rig.Send(Report(0, 0, 0, kX, 2)), Lines{});
    EXPECT_EQ(rig.Counters(), std::vector<int>{2});
}

TEST(Xhc04b, FnKeysChangeTheOverridesOncePerPress)
{
    XhcRig rig;
    EXPECT_EQ(rig.Send(Report(kFn, 4, kFeed, kX)), Lines{"0x02 feed=110"});
    // Held while the wheel turns: no second press, the override stays.
    EXPECT_EQ(rig.Send(Report(kFn, 4, kFeed, kX, 1)).size(), 1u); // the jog start
    EXPECT_EQ(rig.Send(Report(kFn, 4, kFeed, kX, 1)), Lines{});
    EXPECT_DOUBLE_EQ(rig.driver->GetFeedOverride(), 110.0);
    EXPECT_EQ(rig.Send(Report(0, 0, kFeed, kX)), Lines{"0x20 -104"});
    // Fn with a key outside 4..13 is no key.
    EXPECT_EQ(rig.Send(Report(kFn, 3, kFeed, kX)), Lines{});
    EXPECT_EQ(rig.Send(Report(kFn, 14, kFeed, kX)), Lines{});
    EXPECT_EQ(rig.Send(Report(kFn, 0, kFeed, kX)), Lines{});
    // Another Fn key while one is held releases the first.
    EXPECT_EQ(rig.Send(Report(kFn, 6, kFeed, kX)), Lines{"0x04 spindle=110"});
    EXPECT_EQ(rig.Send(Report(kFn, 7, kFeed, kX)), (Lines{"0x20 -106", "0x04 spindle=100"}));
    // Letting Fn go first gives no key for that report, then the plain key.
    EXPECT_EQ(rig.Send(Report(7, 0, kFeed, kX)), Lines{"0x20 -107"});
    EXPECT_EQ(rig.Send(Report(0, 0, kFeed, kX)), Lines{});

    // Limits: 150 at the top, 1 at the bottom.
    for (int i = 0; i < 6; ++i) {
        rig.Send(Report(kFn, 4, kFeed, kX));
        rig.Send(Report(0, 0, kFeed, kX));
    }
    EXPECT_EQ(rig.driver->GetFeedOverride(), 150.0);
    for (int i = 0; i < 60; ++i) {
        rig.Send(Report(kFn, 5, kFeed, kX));
        rig.Send(Report(0, 0, kFeed, kX));
    }
    EXPECT_EQ(rig.driver->GetFeedOverride(), 1.0);
}

TEST(Xhc04b, KeysPressOnceAndReleaseWithTheirCode)
{
    XhcRig rig;
    // Held over three wheel reports: one press.
    EXPECT_EQ(rig.Send(Report(2, 0, kFeed, kX)), Lines{"0x01 +2"});
    for (int i = 0; i < 3; ++i)
        rig.Send(Report(2, 0, kFeed, kX, 1));
    EXPECT_EQ(rig.Send(Report(0, 0, kFeed, kX)), Lines{"0x20 -2"});
    // Key 1 carries the axis; its release keeps it when the selector moves meanwhile.
    rig.Send(Report(0, 0, kFeed, kY));
    EXPECT_EQ(rig.Send(Report(1, 0, kFeed, kY)), Lines{"0x01 +201"});
    EXPECT_EQ(rig.Send(Report(1, 0, kFeed, kZ)), Lines{"0x80 axis=-1"});
    EXPECT_EQ(rig.Send(Report(0, 0, kFeed, kZ)), Lines{"0x20 -201"});
    rig.Send(Report(0, 0, kFeed, kOff));
    EXPECT_EQ(rig.Send(Report(1, 0, kFeed, kOff)), Lines{"0x01 +0"});
    EXPECT_EQ(rig.Send(Report(0, 0, kFeed, kOff)), Lines{"0x20 -0"});
    // A key straight after another releases the first; codes the device does not send are no keys.
    rig.Send(Report(3, 0, kFeed, kOff));
    EXPECT_EQ(rig.Send(Report(4, 0, kFeed, kOff)), (Lines{"0x20 -3", "0x01 +4"}));
    EXPECT_EQ(rig.Send(Report(0x40, 0, kFeed, kOff)), Lines{"0x20 -4"});
    EXPECT_EQ(rig.Send(Report(12, 0, kFeed, kOff)), Lines{});
}

// An acting key or a feed selector change ends a running jog; the wait for its end is bounded.
TEST(Xhc04b, KeysAndFeedSelectorEndARunningJog)
{
    struct Case {
        Bytes report;
        Lines events;
    };
    const Case cases[] = {
        {Report(2, 0, kFeed, kX), {"0x80 axis=-1", "0x01 +2"}},
        {Report(0, 0, 0x0F, kX), {"0x80 axis=-1"}},
        {Report(kFn, 4, kFeed, kX), {"0x02 feed=110"}},
        {Report(1, 0, kFeed, kX), {"0x01 +200"}},
    };
    for (const Case& c : cases) {
        XhcRig rig;
        rig.Send(Report(0, 0, kFeed, kX, 1));
        rig.backEnd.SetRunState(kRunHandwheelJog); // never ended by the test
        rig.time.sleeps.clear();
        EXPECT_EQ(rig.Send(c.report), c.events);
        EXPECT_EQ(rig.WaitedMs(), c.events.front() == "0x80 axis=-1" ? HidHandWheelDriver::kJogEndWaitMs : 0);
        rig.backEnd.SetRunState(0);
    }
}

TEST(Xhc04b, DisplayBlock)
{
    XhcRig rig;
    rig.backEnd.actPos[0] = -1.23456;
    rig.backEnd.actPos[1] = 25.4;
    rig.backEnd.actPos[2] = 2.9996;
    rig.backEnd.actPos[4] = 90;
    ActiveState().SetCurrTransNum(0);
    rig.Send(Report(kFn, 4, kFeed, kX));

    // G53: machine coordinates, bit 7; continuous mode.
    std::vector<Bytes> sent = rig.Refresh();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0], (Bytes{6, 0xFE, 0xFD, 0, 0x82, 1, 0, 0x2E}));
    EXPECT_EQ(sent[1], (Bytes{6, 0x89, 25, 0, 0xA0, 0x0F, 3, 0}));
    EXPECT_EQ(sent[2], (Bytes{6, 0, 0, 110, 0, 100, 0, 0}));

    // Inch on X, Y, Z; degrees for A, B, C; step mode.
    GetMachineSettings().DisplayInch = true;
    rig.Send(Report(0, 0, kFeed, kX));
    rig.Send(Report(15, 0, kFeed, kX));
    sent = rig.Refresh();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0][4], 0x81);
    EXPECT_EQ(sent[1][2], 1); // Y 25.4 mm as 1.0000
    EXPECT_EQ(sent[1][3], 0);
    rig.Send(Report(14, 0, kFeed, kB));
    sent = rig.Refresh();
    ASSERT_EQ(sent.size(), 3u);
    EXPECT_EQ(sent[0][4], 0x82);
    EXPECT_EQ(sent[0][5], 0);  // A 0
    EXPECT_EQ(sent[1][2], 90); // B 90 degrees
    GetMachineSettings().DisplayInch = false;

    // A work coordinate system shows work coordinates, without bit 7.
    ActiveState().SetCurrTransNum(1);
    EXPECT_EQ(rig.Refresh()[0][4], 0x02);
    ActiveState().SetCurrTransNum(0);

    // A failed report ends the update.
    rig.backend.featureResult = -1;
    rig.backend.ClearFeatures();
    EXPECT_FALSE(rig.driver->UpdateDisplay());
    EXPECT_EQ(rig.Features().size(), 1u);
    rig.backend.featureResult = -2;
}

TEST(Xhc04b, BadReportsAndUnknownSelector)
{
    XhcRig rig;
    Bytes shortReport = Report(2, 0, kFeed, kX, 3);
    shortReport.pop_back();
    Bytes longReport = Report(2, 0, kFeed, kX, 3);
    longReport.push_back(0);
    EXPECT_EQ(rig.Send(shortReport), Lines{});
    EXPECT_EQ(rig.Send(longReport), Lines{});
    EXPECT_TRUE(rig.Counters().empty());
    // An unknown axis selector code keeps the axis (and ends the jog); counts on it go nowhere.
    rig.Send(Report(0, 0, kFeed, kY));
    EXPECT_EQ(rig.Send(Report(0, 0, kFeed, 0x30)), Lines{"0x80 axis=-1"});
    EXPECT_EQ(rig.Send(Report(0, 0, kFeed, 0x30, 2)), Lines{});
    EXPECT_TRUE(rig.Counters().empty());
    EXPECT_EQ(rig.Send(Report(1, 0, kFeed, 0x30)), Lines{"0x01 +201"});
}

TEST(Xhc04b, DeviceLossEndsTheJogAndReleasesTheKey)
{
    XhcRig rig;
    rig.Send(Report(0, 0, kFeed, kX, 1));
    rig.Send(Report(2, 0, kFeed, kX));
    const Lines lost = rig.Vanish();
    ASSERT_GE(lost.size(), 2u);
    EXPECT_EQ(Lines(lost.begin(), lost.begin() + 2), (Lines{"0x80 axis=-1", "0x20 -2"}));
    EXPECT_EQ(rig.Send(Report(2, 0, kFeed, kX, 1)), Lines{"0x80 axis=0 preset=-1 speed=3.33333 step=0.166667"});
    EXPECT_EQ(rig.Send(Report(0, 0, kFeed, kX)), Lines{});
}

} // namespace
} // namespace talvex::xhc04b_test

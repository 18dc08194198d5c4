#include "DriverRig.h"
#include "input/USB_Analoge_RC.h"

#include <gtest/gtest.h>

namespace talvex {
namespace {

using test::Bytes;
using test::Lines;
using AnalogeBase = test::DriverRig<USB_Analoge_RC>;

// feed, spindle, joystick X and Y, speed selector, 24-bit button word.
Bytes Report(int feed, int spindle, int x, int y, int selector, std::uint32_t buttons = 0)
{
    return test::WithButtons({0, feed, spindle, x, y, selector}, buttons);
}

constexpr std::uint32_t kKey1 = 0x000400, kKey2 = 0x000800, kShift = 0x000200, kModeKey = 0x000002,
                        kPairKey = 0x000020;

// The rig after the first report: overrides at 255 and 128, selector 1 (speed x 0.05, step
// 0.01), joystick centred.
struct AnalogeRig : AnalogeBase {
    using AnalogeBase::AnalogeBase;
    Lines Stick(int x, int y, std::uint32_t buttons = 0) { return Send(Report(255, 128, x, y, 1, buttons)); }
    Lines Press(std::uint32_t key)
    {
        Lines out = Stick(x_, y_, key);
        Stick(x_, y_);
        return out;
    }
    Lines Move(int x, int y)
    {
        x_ = x, y_ = y;
        return Stick(x, y);
    }
    int x_ = 0, y_ = 0;
};

TEST(AnalogeRc, OverridesAreReportedWhenTheyMove)
{
    AnalogeRig rig;
    EXPECT_EQ(rig.Send(Report(255, 128, 0, 0, 1)), Lines{"0x06 feed=150 spindle=75.2941"});
    EXPECT_EQ(rig.Send(Report(0, 128, 0, 0, 1)), Lines{"0x02 feed=0"});
    // A potentiometer resting at 170 from the start is not reported until it moves.
    AnalogeRig resting;
    EXPECT_EQ(resting.Send(Report(170, 170, 0, 0, 1, kKey1)), (Lines{"0x01 +1"}));
    // Other lengths are dropped.
    EXPECT_TRUE(rig.Send({0, 9, 9, 9, 9, 1, 0, 0}).empty());
    EXPECT_TRUE(rig.Send({0, 9, 9, 9, 9, 1, 0, 0, 0, 0}).empty());
}

TEST(AnalogeRc, JoystickSendsCodesInStepModeOnly)
{
    AnalogeRig rig;
    rig.Stick(0, 0);
    EXPECT_TRUE(rig.Move(110, 0).empty()); // not in step mode
    rig.Move(0, 0);
    EXPECT_TRUE(rig.Press(kModeKey).empty());
    const std::pair<std::pair<int, int>, Lines> moves[] = {
        {{110, 0}, {"0x38 +102 speed=5 step=0.01"}},
        {{100, 0}, {"0x20 -102"}}, // 100 is centre
        {{101, 0}, {"0x20 +102"}},
        {{228, 0}, {"0x20 -102"}},
        {{229, 0}, {"0x20 +104"}},
        {{229, 240}, {"0x20 -104"}}, // both deflected: nothing pressed
        {{0, 240}, {"0x28 +103 speed=2.5"}},
        {{0, 127}, {"0x20 -103", "0x20 +101"}},
        {{0, 0}, {"0x20 -101"}},
    };
    for (const auto& [xy, expected] : moves)
        EXPECT_EQ(rig.Move(xy.first, xy.second), expected) << xy.first << "," << xy.second;
}

TEST(AnalogeRc, PairsStepThroughTheUsedAxes)
{
    AnalogeRig rig;
    rig.Stick(0, 0);
    rig.Press(kModeKey);
    rig.Press(kPairKey); // Z, without a second axis
    EXPECT_TRUE(rig.Move(0, 110).empty());
    EXPECT_EQ(rig.Move(110, 0), Lines{"0x38 +122 speed=1 step=0.01"});
    // The pair key ends the held direction; the stick must move to press again.
    EXPECT_EQ(rig.Press(kPairKey), Lines{"0x20 -122"});
    EXPECT_TRUE(rig.Move(110, 0).empty());
    EXPECT_EQ(rig.Move(0, 0), Lines{});
    EXPECT_EQ(rig.Move(110, 0), Lines{"0x28 +102 speed=5"});
    // So does the end of step mode.
    EXPECT_EQ(rig.Press(kModeKey), Lines{"0x20 -102"});
    EXPECT_TRUE(rig.Move(0, 0).empty());
}

TEST(AnalogeRc, KeysWithShiftAndTheirReleases)
{
    AnalogeRig rig;
    rig.Stick(0, 0);
    EXPECT_EQ(rig.Stick(0, 0, kShift | kKey2), Lines{"0x01 +103"});
    EXPECT_EQ(rig.Stick(0, 0), Lines{"0x01 -103"});
    EXPECT_EQ(rig.Stick(0, 0, kShift | kKey1), Lines{"0x01 +1"}); // key 1 has no shifted code
    EXPECT_EQ(rig.Stick(0, 0), Lines{"0x01 -1"});
    // A release carries the code of its press, shift or not.
    EXPECT_EQ(rig.Stick(0, 0, kKey2), Lines{"0x01 +3"});
    EXPECT_TRUE(rig.Stick(0, 0, kKey2 | kShift).empty());
    EXPECT_EQ(rig.Stick(0, 0, kShift), Lines{"0x01 -3"});
}

TEST(AnalogeRc, ModeKeyEndsAHandwheelJog)
{
    struct Case {
        int jogEndsAfterMs; // -1: never
        int waitedMs;
    };
    for (const Case c : {Case{50, 50}, Case{-1, USB_Analoge_RC::kJogEndWaitMs}}) {
        AnalogeRig rig;
        rig.Stick(0, 0);
        rig.backEnd.SetRunState(kRunHandwheelJog);
        int slept = 0;
        rig.time.sleeps.clear();
        rig.time.onSleep = [&] {
            slept += rig.time.sleeps.back();
            if (c.jogEndsAfterMs >= 0 && slept >= c.jogEndsAfterMs)
                rig.backEnd.SetRunState(0);
        };
        EXPECT_EQ(rig.Stick(0, 0, kModeKey | kKey1), (Lines{"0x01 +1", "0x80 axis=-1"}));
        rig.time.onSleep = nullptr;
        int waited = 0;
        for (std::size_t i = 0; i + 1 < rig.time.sleeps.size(); ++i) // the last is the read pause
            waited += rig.time.sleeps[i];
        EXPECT_EQ(waited, c.waitedMs);
        rig.backEnd.SetRunState(0);
    }
}

TEST(AnalogeRc, DeviceLossReleasesKeysAndTheStick)
{
    AnalogeRig rig;
    rig.Stick(0, 0);
    rig.Press(kModeKey);
    rig.Move(110, 0);
    rig.Stick(110, 0, kKey2);
    EXPECT_EQ(rig.Vanish(), (Lines{"0x01 -3", "0x20 -102", "status 0", "status 1"}));
    EXPECT_TRUE(rig.Stick(110, 0, kKey2).empty());
    EXPECT_TRUE(rig.Stick(0, 0).empty());
    EXPECT_EQ(rig.Stick(110, 0), Lines{"0x20 +102"});
}

TEST(AnalogeRc, DisplayReport)
{
    AnalogeRig rig;
    rig.backEnd.actPos[0] = 12.5;
    rig.backEnd.actPos[1] = -3;
    rig.backEnd.actPos[2] = 7;
    ActiveState().SetCurrTool(7, 0, 0);
    ActiveState().SetCurrTransNum(1);
    ActiveState().SetModalBits(1 << kModalCoolantFlood);
    rig.Stick(0, 0);
    std::vector<Bytes> sent = rig.Refresh();
    ASSERT_EQ(sent.size(), 1u);
    const Bytes& r = sent[0];
    ASSERT_EQ(r.size(), 53u);
    EXPECT_EQ(r[0], 0);
    EXPECT_EQ(std::string(r.begin() + 1, r.begin() + 49), "X:  12.500 F150%"
                                                          "Y:  -3.000 S 75%"
                                                          "          T7 G54");
    EXPECT_EQ(r[49], 0x08); // not in step mode
    EXPECT_EQ(r[50], 0x10); // coolant
    EXPECT_EQ(r[51], 13);
    EXPECT_EQ(r[52], 0);

    // Unchanged: sent again only every 150th refresh.
    int sends = 0;
    for (int i = 0; i < 300; ++i)
        sends += static_cast<int>(rig.Refresh().size());
    EXPECT_EQ(sends, 2);

    // Pair 2 shows Z alone; shift and step mode show on the LEDs.
    rig.Press(kModeKey);
    rig.Press(kPairKey);
    rig.Stick(0, 0, kShift);
    sent = rig.Refresh();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(std::string(sent[0].begin() + 1, sent[0].begin() + 33), "Z:   7.000 F150%           S 75%");
    EXPECT_EQ(sent[0][49], 0x10);
    ActiveState().SetModalBits(0);
}

} // namespace
} // namespace talvex

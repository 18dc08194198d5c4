/*
 * Feeds hand-built device reports to the driver through a rig and compares the events, display
 * lines and LED words that come out, as text. An event line starts with its flags in hex, followed
 * by the values or key codes it carries. The driver reports changes, so most tests first send a
 * neutral report to use up the first one, which carries all values. Steps within a test build on
 * each other through the held keys, the page and the last values, so their order matters. Axis
 * parameters and the active state are reached through global accessors and not through the rig.
 */
#include "DriverRig.h"
#include "input/USB_RemoteControl.h"

#include "core/Logging.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace talvex {
namespace {

using test::Bytes;
using test::Lines;
using RemoteRig = test::DriverRig<USB_RemoteControl>;

// feed, spindle and jog potentiometers, step selector, 24-bit button word.
Bytes Report(int feed, int spindle, int jog, int step, std::uint32_t buttons = 0)
{
    // Five leading bytes and the three bytes of the button word make eight, the one length that
    // gets through: KeysSendOnePressAndOneRelease sends seven and nine bytes and gets no event.
    return test::WithButtons({0, feed, spindle, jog, step}, buttons);
}

constexpr std::uint32_t kKey5 = 0x000001, kPageKey = 0x000020, kEntry8 = 0x000040, kPadUp = 0x00000C,
                        kPadRight = 0x030000;

TEST(RemoteControlPots, PercentAndJogSpeedCurves)
{
    // Two straight lines meet at 128. Below it the result is raw * 100 / 128, so 64 gives 50;
    // above it 100 + (raw - 128) * 50 / 127, so 192 gives 100 + 64 * 50 / 127 = 125.197.
    const std::pair<int, double> percents[] = {{0, 0}, {64, 50}, {128, 100}, {192, 125.19685039}, {255, 150}};
    for (auto [raw, percent] : percents)
        EXPECT_NEAR(USB_RemoteControl::PotToPercent(raw), percent, 1e-6) << raw;

    // Rising from 0 to the ceiling without a step back, for small and large ceilings.
    for (double ceiling : {0.05, 10.0, 66.6, 1e7}) {
        double previous = 0;
        EXPECT_EQ(USB_RemoteControl::PotToJogSpeed(0, ceiling), 0.0);
        // Equal neighbours are allowed, so the curve may have flat stretches but may not fall. The
        // end value 255 is checked on its own below, where it must give the ceiling itself.
        for (int v = 1; v < 255; ++v) {
            const double speed = USB_RemoteControl::PotToJogSpeed(v, ceiling);
            EXPECT_GE(speed, previous) << ceiling << " at " << v;
            previous = speed;
        }
    }
    EXPECT_NEAR(USB_RemoteControl::PotToJogSpeed(255, 66.6), 66.6, 1e-9);
    for (double ceiling : {0.0, -5.0})
        EXPECT_EQ(USB_RemoteControl::PotToJogSpeed(200, ceiling), 0.0);
}

// Init says why it found nothing: no HID library, no device, or a device it may not open.
TEST(RemoteControlInit, LogsWhyTheDeviceIsNotThere)
{
    struct Case {
        const char* name;
        std::function<void(test::ScriptedHidBackend&)> setUp;
        bool thread;
        const char* cause;
    };
    const Case cases[] = {
        {"no library", [](auto& b) { b.startError = "no hidraw"; }, true,
         "RemoteControl: no HID library (no hidraw)"},
        {"no device",
         [](auto& b) { b.records = {test::ScriptedHidBackend::Record(0x015C, 0x0101, "/dev/hidraw0")}; },
         false, "RemoteControl: no USB device 015C:0100"},
        {"no access",
         [](auto& b) {
             // The path here and the key in openErrors must be the same, or the open would not
             // fail. The error text set for it has to turn up inside the logged cause.
             b.records = {test::ScriptedHidBackend::Record(0x015C, 0x0100, "/dev/hidraw4")};
             b.openErrors["/dev/hidraw4"] = "Permission denied";
         },
         false,
         "RemoteControl: USB device 015C:0100 found but not opened (Permission denied); the udev rule of "
         "resources/udev gives access to it (see README)"},
    };
    for (const Case& c : cases) {
        test::ScriptedHidBackend backend;
        c.setUp(backend);
        test::FakeTime time;
        HidReaderEnv env = time.Env(backend);
        if (c.thread)
            env = HidReaderEnv{&backend, nullptr, nullptr, true};
        std::vector<std::string> log;
        ScopedLogSink sink([&](std::string_view line) { log.emplace_back(line); });
        test::RecordingReceiver receiver;
        // Declared last, so the driver is destroyed first, while the receiver, the log sink and
        // the backend it was given still exist.
        USB_RemoteControl driver(&receiver, env);
        EXPECT_FALSE(driver.Init()) << c.name;
        EXPECT_FALSE(driver.IsConnected()) << c.name;
        const auto has = [&](const std::string& text) {
            return std::any_of(log.begin(), log.end(),
                               [&](const std::string& l) { return l.find(text) != l.npos; });
        };
        EXPECT_TRUE(has("RemoteControl Init failed")) << c.name;
        EXPECT_TRUE(has(c.cause)) << c.name;
    }
}

TEST(RemoteControl, FirstReportCarriesEveryValue)
{
    RemoteRig rig;
    // 0x1E is 0x02 + 0x04 + 0x08 + 0x10, the flags of feed, spindle, speed and step together. The
    // next report changes only the feed and so carries 0x02 alone.
    EXPECT_EQ(rig.Send(Report(128, 64, 0, 2)), Lines{"0x1E feed=100 spindle=50 speed=0 step=0.1"});
    EXPECT_EQ(rig.Send(Report(192, 64, 0, 2)), Lines{"0x02 feed=125.197"});
    // A selector byte of 170 makes the next report a first report again.
    EXPECT_EQ(rig.Send(Report(192, 64, 0, 170)), Lines{"0x10 step=0"});
    // Feed and spindle are the same as before, yet they are sent again because the selector byte
    // 170 came in between. Position 5 gives step 0.
    EXPECT_EQ(rig.Send(Report(192, 64, 0, 5)), Lines{"0x1E feed=125.197 spindle=50 speed=0 step=0"});
}

TEST(RemoteControl, JogSpeedCeilingAndRapid)
{
    struct Case {
        double highestSpeed;
        bool rapid;
        int pot;
        const char* expected;
    };
    const Case cases[] = {
        {30, false, 0, "speed=0"},     {30, false, 255, "speed=20"}, {30, true, 255, "speed=0"},
        {30, true, 254, "speed=19.9"}, {0, false, 200, "speed=0"},
    };
    for (const Case& c : cases) {
        // A new rig for each case makes the report a first one, so its single event includes the
        // speed even where that is 0.
        RemoteRig rig;
        GetAxisParameters().PathFeedMax = c.highestSpeed;
        GetAxisParameters().JogRapid = c.rapid;
        const Lines events = rig.Send(Report(128, 128, c.pot, 1));
        ASSERT_EQ(events.size(), 1u);
        EXPECT_NE(events[0].find(c.expected), std::string::npos) << events[0] << " pot " << c.pot;
    }
}

TEST(RemoteControl, KeysSendOnePressAndOneRelease)
{
    RemoteRig rig;
    rig.Send(Report(128, 128, 0, 1));
    // A report that changes only buttons still starts with a data event without flags.
    EXPECT_EQ(rig.Send(Report(128, 128, 0, 1, kKey5)), (Lines{"0x00", "0x01 +5"}));
    // The key is still held but is not reported again; only the feed moved, to 100 + 12 * 50 / 127
    // = 104.724.
    EXPECT_EQ(rig.Send(Report(140, 128, 0, 1, kKey5)), (Lines{"0x02 feed=104.724"}));
    EXPECT_EQ(rig.Send(Report(140, 128, 0, 1)), (Lines{"0x00", "0x01 -5"}));
    // The jog pad: a pair of bits held alone; any further bit cancels the direction.
    EXPECT_EQ(rig.Send(Report(140, 128, 0, 1, kPadUp)), (Lines{"0x00", "0x20 +100"}));
    // The added key breaks the pair, so the direction is released in the same report that presses
    // the key. In the next report the direction is therefore not released a second time.
    EXPECT_EQ(rig.Send(Report(140, 128, 0, 1, kPadUp | kKey5)), (Lines{"0x00", "0x01 +5", "0x20 -100"}));
    EXPECT_EQ(rig.Send(Report(140, 128, 0, 1, kPadRight)), (Lines{"0x00", "0x01 -5", "0x20 +101"}));
    // Reports of another length are dropped.
    EXPECT_TRUE(rig.Send({0, 1, 2, 3, 4, 5, 6}).empty());
    EXPECT_TRUE(rig.Send({0, 1, 2, 3, 4, 5, 6, 7, 8}).empty());
}

TEST(RemoteControl, PagesMoveThePagedKeysAndThePad)
{
    RemoteRig rig;
    rig.Send(Report(128, 128, 0, 1));
    // The steps run in order on one rig. The page key acts when it goes down, so it has to be let
    // go before it can count again. The key 9 becomes 19 on page 1 and is pressed anew there if
    // held over the change, unlike the pad.
    const std::pair<std::uint32_t, Lines> steps[] = {
        {kPageKey, {"0x00"}}, // page 1; the page key itself sends nothing
        {0, {"0x00"}},
        {kPadUp, {"0x00", "0x20 +200"}},
        // Held over a page change: released under the old page, not pressed again.
        {kPadUp | kPageKey, {"0x00", "0x01 -200"}},
        {0, {"0x00"}},
        {kPageKey, {"0x00"}}, // back to page 0
        {0, {"0x00"}},
        {kEntry8, {"0x00", "0x01 +9"}},
        {kEntry8 | kPageKey, {"0x00", "0x01 -9", "0x01 +19"}},
        {0, {"0x00", "0x01 -19"}},
        {kPadUp, {"0x00", "0x20 +200"}},
    };
    for (const auto& [buttons, expected] : steps)
        EXPECT_EQ(rig.Send(Report(128, 128, 0, 1, buttons)), expected) << std::hex << buttons;
    // Four presses of the page key over three pages: 0, 1, 2, 0, 1.
    EXPECT_EQ(rig.driver->GetPage(), 1);
}

TEST(RemoteControl, DeviceLossReleasesWhatIsHeld)
{
    RemoteRig rig;
    rig.Send(Report(128, 128, 0, 1));
    rig.Send(Report(128, 128, 0, 1, kEntry8));
    // The release comes before the status change, so a receiver never sees the device gone with a
    // key still down.
    EXPECT_EQ(rig.Vanish(), (Lines{"0x01 -9", "status 0", "status 1"}));
    // Back and still held: nothing until it is pressed anew.
    EXPECT_EQ(rig.Send(Report(128, 128, 0, 1, kEntry8)), Lines{"0x00"});
    // This report without buttons is what arms the key again; without it a later press would stay
    // silent, as the held one did.
    EXPECT_EQ(rig.Send(Report(128, 128, 0, 1)), Lines{"0x00"});

    EXPECT_EQ(rig.Send(Report(128, 128, 0, 1, kPadUp)), (Lines{"0x00", "0x20 +100"}));
    EXPECT_EQ(rig.Vanish(), (Lines{"0x20 -100", "status 0", "status 1"}));
    EXPECT_EQ(rig.Send(Report(128, 128, 0, 1, kPadUp)), Lines{"0x00"});
    EXPECT_EQ(rig.Send(Report(128, 128, 0, 1)), Lines{"0x00"});
    EXPECT_EQ(rig.Send(Report(128, 128, 0, 1, kEntry8)), (Lines{"0x00", "0x01 +9"}));
}

std::map<int, std::string> DisplayLines(const std::vector<Bytes>& reports)
{
    std::map<int, std::string> lines;
    for (const Bytes& r : reports) {
        EXPECT_EQ(r.size(), 18u);
        // Byte 1 is the line number and the 16 characters follow from byte 2. LED reports carry 0
        // or 5 there and are passed over. If a line was sent twice, the later text wins.
        if (r[1] >= 1 && r[1] <= 3)
            lines[r[1]] = std::string(r.begin() + 2, r.end());
    }
    return lines;
}

TEST(RemoteControl, DisplayPagesToolAndCoordinateSystem)
{
    RemoteRig rig;
    rig.backEnd.actPos[0] = 1;
    rig.backEnd.actPos[1] = -2.5;
    rig.backEnd.actPos[2] = 10;
    ActiveState().SetCurrTool(105, 0, 0);
    ActiveState().SetCurrTransNum(2);
    rig.Send(Report(128, 255, 20, 1));
    // Number 2 shows as G55 and tool 105 as T10, which fills the third line to exactly 16
    // characters.
    EXPECT_EQ(DisplayLines(rig.Refresh()),
              (std::map<int, std::string>{
                  {1, "X:   1.000 F100%"}, {2, "Y:  -2.500 S150%"}, {3, "Jog:   15 T10G55"}}));
    EXPECT_TRUE(rig.Refresh().empty()); // nothing changed
    rig.Send(Report(128, 255, 20, 1, kPageKey));
    EXPECT_EQ(DisplayLines(rig.Refresh()),
              (std::map<int, std::string>{{1, "Z:  10.000 F100%"}, {2, "           S150%"}}));
    rig.Send(Report(128, 255, 20, 1));
    rig.Send(Report(128, 255, 20, 1, kPageKey));
    EXPECT_EQ(DisplayLines(rig.Refresh()), (std::map<int, std::string>{{1, "           F100%"}}));

    // Text for the display is Windows-1252, one byte a character; longer than 16 is refused.
    rig.backend.ClearFeatures();
    // The degree and euro signs become one byte each; the invalid byte FF and the character
    // outside the code page become a question mark each. The 11 characters are padded with blanks
    // to 16. The literals are split because a following C or 5 would be read as part of the hex
    // escape.
    rig.driver->WriteLine("T=20\xC2\xB0"
                          "C \xE2\x82\xAC"
                          "5\xFF\xE4\xB8\x80",
                          3);
    EXPECT_EQ(DisplayLines(rig.Features()), (std::map<int, std::string>{{3, "T=20\xB0"
                                                                            "C \x80"
                                                                            "5??     "}}));
    rig.backend.ClearFeatures();
    // This is 17 bytes of UTF-8 but 16 characters, so it is accepted: the length counts after
    // conversion. One digit more, or line number 4, adds no report.
    rig.driver->WriteLine("0123456789\xC2\xB0"
                          "12345",
                          1);
    EXPECT_EQ(rig.backend.Features().size(), 1u);
    rig.driver->WriteLine("0123456789\xC2\xB0"
                          "123456",
                          1);
    rig.driver->WriteLine("x", 4);
    EXPECT_EQ(rig.backend.Features().size(), 1u);
}

TEST(RemoteControl, LedWordAndItsRepeat)
{
    RemoteRig rig;
    rig.Send(Report(128, 128, 0, 1));
    rig.Refresh(); // the lines
    const auto ledReports = [&](int refreshes) {
        std::vector<Bytes> leds;
        for (int i = 0; i < refreshes; ++i)
            for (const Bytes& r : rig.Refresh())
                if (r[1] == 0 || r[1] == 5)
                    leds.push_back({r[1], r[2], r[3]});
        return leds;
    };
    // The first refresh already counted one unchanged word.
    EXPECT_EQ(ledReports(148), std::vector<Bytes>{});
    // 1 + 148 + 1 makes 150 refreshes with an unchanged word, and then it is repeated. The count
    // starts over, so the next repeat takes another 149 + 1.
    EXPECT_EQ(ledReports(1), (std::vector<Bytes>{{0, 0, 0}}));
    EXPECT_EQ(ledReports(149), std::vector<Bytes>{});
    EXPECT_EQ(ledReports(1), (std::vector<Bytes>{{0, 0, 0}}));

    ActiveState().SetModalBits((1 << kModalSpindleCw) | (1 << kModalCoolantFlood) | (1 << kModalToolLength));
    // A changed word goes out on the next refresh without waiting for the repeat. Three modal bits
    // give three LED bits, 0x40 + 0x08 + 0x02.
    EXPECT_EQ(ledReports(1), (std::vector<Bytes>{{5, 0x4A, 0x00}}));
    ActiveState().SetModalBits(1 << kModalCoolantMist);
    EXPECT_EQ(ledReports(1), (std::vector<Bytes>{{5, 0x10, 0x00}}));
    // The active state outlives the rig, so the bits are cleared for the tests that follow.
    ActiveState().SetModalBits(0);
}

TEST(RemoteControl, NothingIsSentWhileDisconnected)
{
    RemoteRig rig;
    rig.backend.Fail(RemoteRig::kPath, HID_API::kMaxErrors + 2);
    rig.Play();
    ASSERT_FALSE(rig.driver->IsConnected());
    // A connected driver sends its display lines on the first refresh, so an empty result here
    // comes from the lost connection.
    EXPECT_TRUE(rig.Refresh().empty());
}

} // namespace
} // namespace talvex

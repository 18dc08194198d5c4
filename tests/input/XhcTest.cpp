/*
 * Feeds six-byte handset reports to a USB_XHC driver and compares the events, wheel totals and
 * display reports that come back. Work the driver hands to the main window lands in a fake frame's
 * queue and has no effect until a test runs that queue, so the state before and after can both be
 * checked. One frame serves all rigs and is emptied for each new one. Tests that change the global
 * settings or active state set them back at their end, as later tests in the process use the same
 * objects.
 */
#include "DriverRig.h"
#include "input/USB_XHC.h"

#include "machine/MachineSettings.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>

namespace talvex {
namespace {

using test::Bytes;
using test::Lines;

// The main window's side: calls wait in a queue until the test runs them as the GUI thread.
struct FakeFrame : HandWheelFramePort {
    void CallInGuiThread(std::function<void()> call) override { queue.push_back(std::move(call)); }
    // Only records the offset. A test that wants it in force has to pass it to ActiveState itself.
    void ChangeOffsetTo(const AxisVector& offset) override { offsets.push_back(offset); }
    // The step depends on the preset alone, 0.01 for preset 0 and 1.0 for others, so the display
    // shows which preset was asked for.
    void GetHandwheelJogParams(double& step, double& speed, int axis, int preset) override
    {
        queries.push_back({axis, preset});
        step = preset == 0 ? 0.01 : 1.0;
        speed = 99;
    }
    void RunQueue()
    {
        while (!queue.empty()) {
            // The call is taken off the queue before it runs, so it may post further calls; the
            // same loop runs those too.
            auto call = std::move(queue.front());
            queue.pop_front();
            call();
        }
    }
    std::deque<std::function<void()>> queue;
    std::vector<AxisVector> offsets;
    std::vector<std::pair<int, int>> queries;
};

struct Hb04 : USB_XHC {
    Hb04(wxEvtHandler* receiver, HidReaderEnv env) : USB_XHC(receiver, &Frame(), std::move(env)) {}
    // The static is built on first use and lives until the program ends, so it outlives the
    // drivers that hold its address.
    static FakeFrame& Frame()
    {
        static FakeFrame frame;
        return frame;
    }
};
using Hb04Base = test::DriverRig<Hb04>;

AxisVector Vec(double x, double y, double z, double a = 0)
{
    AxisVector v;
    v[0] = x, v[1] = y, v[2] = z, v[3] = a;
    return v;
}

// Key code, selector code, wheel counts.
Bytes Report(int key, int selector, int wheel = 0)
{
    // Negative counts travel as one two's complement byte: -2 becomes 0xFE. Counts therefore have
    // to stay within -128..127.
    return {4, static_cast<unsigned char>(key), 0, static_cast<unsigned char>(selector),
            static_cast<unsigned char>(wheel), 0};
}

// The axis codes are not consecutive: the spindle and feed positions sit between Z and A.
constexpr int kOff = 0x00, kX = 0x11, kY = 0x12, kZ = 0x13, kA = 0x18, kSpindle = 0x14, kFeedSel = 0x15;

struct XhcRig : Hb04Base {
    XhcRig()
    {
        // The base has already built the driver with the frame's address. Assigning keeps that
        // address valid and drops the calls and records of earlier tests.
        Hb04::Frame() = FakeFrame();
    }
};

TEST(Hb04, SelectorAndWheelClaimHandwheelJog)
{
    XhcRig rig;
    EXPECT_EQ(rig.Send(Report(0, kX)), Lines{"0x80 axis=-1"});
    EXPECT_EQ(rig.Send(Report(0, kX, 3)), Lines{"0x80 axis=0 preset=0 speed=0 step=0"});
    EXPECT_EQ(rig.Counters(), std::vector<int>{3});
    EXPECT_EQ(rig.Send(Report(0, kX, 2)), Lines{});
    // The back end gets the running total, not the delta: 3 + 2 = 5. It outlasts the off position,
    // so one more count on Y below gives 6.
    EXPECT_EQ(rig.Counters(), std::vector<int>{5});
    // Selector change and counts in one report: the claim, then the report's own event.
    rig.Send(Report(0, kOff));
    const std::string claim = "0x80 axis=1 preset=0 speed=0 step=0";
    EXPECT_EQ(rig.Send(Report(0, kY, 1)), (Lines{claim, claim}));
    EXPECT_EQ(rig.Counters(), std::vector<int>{6});
    // Counts on off: the delta to the receivers, no back end.
    EXPECT_EQ(rig.Send(Report(0, kOff)), Lines{"0x80 axis=-1"});
    EXPECT_EQ(rig.Send(Report(0, kOff, -2)), Lines{"0x40"});
    EXPECT_TRUE(rig.Counters().empty());
    EXPECT_FALSE(rig.driver->IsSwitchOn());
    // An unknown selector code keeps the axis.
    rig.Send(Report(0, kZ));
    rig.Send(Report(0, 0x30));
    // The code is 200 plus the axis index, so 202 shows that Z (index 2) is still selected.
    EXPECT_EQ(rig.Send(Report(0x01, 0x30)), Lines{"0x01 +202"});
}

// A modal dialog switches the window off as receiver and ends hand-wheel jogging; afterwards the
// wheel claims it again with its next count, whether it turned meanwhile or not.
TEST(Hb04, WheelClaimsTheJogAgainAfterTheReceiverWasOff)
{
    const std::string claim = "0x80 axis=0 preset=0 speed=0 step=0";
    for (bool turnedMeanwhile : {false, true}) {
        SCOPED_TRACE(turnedMeanwhile ? "turned meanwhile" : "at rest meanwhile");
        XhcRig rig;
        rig.Send(Report(0, kX));
        ASSERT_EQ(rig.Send(Report(0, kX, 1)), Lines{claim});
        rig.driver->EnableReceiver(false, &rig.receiver);
        if (turnedMeanwhile) {
            EXPECT_EQ(rig.Send(Report(0, kX, 1)), Lines{});
        }
        rig.driver->EnableReceiver(true, &rig.receiver);
        EXPECT_EQ(rig.Send(Report(0, kX, 1)), Lines{claim});
        // A second count without an event shows that the claim is sent once per jog and not with
        // each count.
        EXPECT_EQ(rig.Send(Report(0, kX, 1)), Lines{});
    }
}

TEST(Hb04, OverridesOnTheWheelAndTheResetKey)
{
    XhcRig rig;
    rig.Send(Report(0, kFeedSel));
    // Two counts change the override by one percent: 100 + 80 / 2 = 140. The next 40 counts would
    // give 160 and are cut to 150.
    EXPECT_EQ(rig.Send(Report(0, kFeedSel, 80)), Lines{"0x02 feed=140"});
    EXPECT_EQ(rig.Send(Report(0, kFeedSel, 40)), Lines{"0x02 feed=150"});
    // Three turns of -50 percent take 150 down to exactly 0, so two counts up read 1. Had 160 been
    // kept, the result would be 11.
    for (int i = 0; i < 3; ++i)
        rig.Send(Report(0, kFeedSel, -100));
    EXPECT_EQ(rig.Send(Report(0, kFeedSel, 2)), Lines{"0x02 feed=1"});
    EXPECT_EQ(rig.Send(Report(0, kFeedSel, -5)), Lines{"0x02 feed=0"});
    rig.Send(Report(0, kSpindle));
    EXPECT_EQ(rig.Send(Report(0, kSpindle, -10)), Lines{"0x04 spindle=95"});
    EXPECT_EQ(rig.Send(Report(0x17, kSpindle)), Lines{"0x04 spindle=100"});
    // On the spindle position the reset key sends the override on the press and again on the
    // release. On an axis position the same key sends code 0 instead.
    EXPECT_EQ(rig.Send(Report(0, kSpindle)), Lines{"0x04 spindle=100"});
    rig.Send(Report(0, kX));
    EXPECT_EQ(rig.Send(Report(0x17, kX)), Lines{"0x01 +0"});
    EXPECT_EQ(rig.Send(Report(0, kX)), Lines{"0x01 -0"});
}

TEST(Hb04, KeysReleaseWithTheCodeOfTheirPress)
{
    XhcRig rig;
    rig.Send(Report(0, kY));
    EXPECT_EQ(rig.Send(Report(0x01, kY)), Lines{"0x01 +201"});
    EXPECT_EQ(rig.Send(Report(0x01, kZ)), Lines{"0x80 axis=-1"});
    // The release repeats 201 from the press on Y, although the selector is on Z by now. A
    // receiver can thus pair the two events.
    EXPECT_EQ(rig.Send(Report(0, kZ)), Lines{"0x01 -201"});
    EXPECT_EQ(rig.Send(Report(0x07, kZ)), Lines{"0x01 +102"});
    // One report changes both selector and key. The jog ends first, then the old key is released,
    // then the new one is pressed.
    EXPECT_EQ(rig.Send(Report(0x0F, kOff)), (Lines{"0x80 axis=-1", "0x01 -102", "0x01 +17"}));
    EXPECT_EQ(rig.Send(Report(0x01, kOff)), (Lines{"0x01 +0", "0x01 -17"}));
}

TEST(Hb04, HalfAndPresetKeysRunInTheGuiThread)
{
    XhcRig rig;
    FakeFrame& frame = Hb04::Frame();
    ActiveState().SetCurrTransNum(1);
    ActiveState().SetCurrOffsetVec(Vec(5, 5, 0));
    // Work X is 15 - 5 = 10. Halving it to 5 needs an X offset of 10, while work Y has to stay at
    // 25 - 5 = 20.
    rig.backEnd.actPos = Vec(15, 25, 0);
    rig.Send(Report(0, kX));
    EXPECT_EQ(rig.Send(Report(0x06, kX)), Lines{"0x01 +0"});
    EXPECT_TRUE(frame.offsets.empty()); // not from the reader thread
    frame.RunQueue();
    ASSERT_EQ(frame.offsets.size(), 1u);
    // The fake frame did not apply the offset, so it is set here before the work position is
    // computed from it.
    ActiveState().SetCurrOffsetVec(frame.offsets[0]);
    const AxisVector work = ActiveState().GetCurrTransformation().FromMachine(rig.backEnd.actPos);
    EXPECT_NEAR(work[0], 5, 1e-9);
    EXPECT_NEAR(work[1], 20, 1e-9);
    ActiveState().SetCurrOffsetVec(AxisVector{});
    ActiveState().SetCurrTransNum(0);

    // The preset toggles on the release and asks for its step, shown once the call has run.
    rig.Send(Report(0, kX));
    EXPECT_EQ(rig.Send(Report(0x0D, kX)), Lines{"0x01 +0"});
    EXPECT_EQ(rig.Send(Report(0, kX)), Lines{"0x01 -0"});
    EXPECT_EQ(rig.driver->GetPresetIndex(), 1);
    EXPECT_EQ(rig.Refresh()[5][1], 0); // the step byte before the call: code 0
    frame.RunQueue();
    ASSERT_EQ(frame.queries.size(), 1u);
    EXPECT_EQ(frame.queries[0], (std::pair<int, int>{0, 1}));
    EXPECT_EQ(rig.Refresh()[5][1], 10); // step 1.0
}

TEST(Hb04, ActingKeyEndsARunningJogWithinBoundedTime)
{
    XhcRig rig;
    rig.Send(Report(0, kX));
    rig.Send(Report(0, kX, 1));
    rig.backEnd.SetRunState(kRunHandwheelJog); // never ended by the test
    // Drops the waits of the setup, so that WaitedMs counts only the wait caused by the key.
    rig.time.sleeps.clear();
    EXPECT_EQ(rig.Send(Report(0x02, kX)), (Lines{"0x80 axis=-1", "0x01 +4"}));
    EXPECT_EQ(rig.WaitedMs(), HidHandWheelDriver::kJogEndWaitMs);
    rig.backEnd.SetRunState(0);
}

TEST(Hb04Display, StepCodes)
{
    // The codes follow a table, not a formula: 0.01 to 0.05 give 3 to 7, while 0.1, 0.5 and 1.0
    // give 8, 9 and 10.
    const std::pair<double, int> cases[] = {{0.001, 0}, {0.005, 0}, {0.007, 2}, {0.01, 3}, {0.02, 4}, {0.03, 5},
                                            {0.04, 6},  {0.05, 7},  {0.1, 8},   {0.5, 9},  {1.0, 10}};
    for (auto [step, code] : cases)
        EXPECT_EQ(USB_XHC::StepCode(step), code) << step;
}

TEST(Hb04Display, Block)
{
    XhcRig rig;
    rig.backEnd.actPos = Vec(-1.23456, 25.4, 2.9996, 90);
    rig.backEnd.feed = 1000;
    rig.backEnd.spindleSpeed = 12000;
    ActiveState().SetCurrTransNum(0);
    rig.driver->SetValue(0.01);
    // Strips the leading report number 6 from each eight-byte report and joins the rest: six
    // reports of seven bytes make the 42-byte block. Byte 0 of the sixth part is block offset 35,
    // the step byte.
    const auto join = [](const std::vector<Bytes>& reports) {
        Bytes block;
        for (const Bytes& r : reports) {
            EXPECT_EQ(r.size(), 8u);
            EXPECT_EQ(r[0], 6);
            block.insert(block.end(), r.begin() + 1, r.end());
        }
        return block;
    };
    // Two-byte fields are sent low byte first.
    const auto field = [](const Bytes& b, int offset) { return b[offset] | (b[offset + 1] << 8); };
    Bytes b = join(rig.Refresh());
    ASSERT_EQ(b.size(), 42u);
    EXPECT_EQ(Bytes(b.begin(), b.begin() + 3), (Bytes{0xFE, 0xFD, 0x0F}));
    EXPECT_EQ(field(b, 3), 1);
    // The value is rounded to three decimals, 1.235, and the fraction counts ten-thousandths: 2350
    // is 0x092E. Bit 15 carries the minus sign, which gives 0x892E.
    EXPECT_EQ(field(b, 5), 0x892E);
    EXPECT_EQ(field(b, 15), 1);
    // Coordinates take four bytes each, so the sixth one starts at 3 + 5 * 4 = 23. Rounding 2.9996
    // carries into the whole part.
    EXPECT_EQ(field(b, 23), 3);
    EXPECT_EQ(field(b, 27), 100);
    EXPECT_EQ(field(b, 33), 12000);
    EXPECT_EQ(field(b, 31), 1000);
    EXPECT_EQ(b[35], 3);
    EXPECT_EQ(b[36], 0);

    // Inch, A on the selector, jogging.
    GetMachineSettings().DisplayInch = true;
    rig.Send(Report(0, kA));
    rig.Send(Report(0, kA, 1));
    b = join(rig.Refresh());
    // With A selected, its value takes the first coordinate's place. Degrees are not converted to
    // inches, whereas Y's 25.4 mm beside it reads 1.
    EXPECT_EQ(field(b, 3), 90);
    EXPECT_EQ(field(b, 7), 1);
    EXPECT_EQ(field(b, 9), 0);
    // The low half of the byte is step code 3. The high half is the state: 6 while jogging, 5 when
    // homed and at rest, 0 in the first block.
    EXPECT_EQ(b[35], 0x63);
    EXPECT_EQ(b[36], 0x80);
    GetMachineSettings().DisplayInch = false;

    // Homed, not jogging.
    rig.Send(Report(0, kX));
    ActiveState().SetModalBits(1 << 9);
    EXPECT_EQ(join(rig.Refresh())[35], 0x53);
    ActiveState().SetModalBits(0);

    // A failed report ends the update; the reset block.
    rig.backend.featureResult = -1;
    rig.backend.ClearFeatures();
    EXPECT_FALSE(rig.driver->UpdateDisplay());
    // One recorded report means that the other five were not tried after the failure.
    EXPECT_EQ(rig.Features().size(), 1u);
    rig.backend.featureResult = -2;
    rig.backend.ClearFeatures();
    EXPECT_TRUE(rig.driver->ResetDisplay());
    Bytes idle(42, 0);
    idle[0] = 0xFE;
    idle[1] = 0xFD;
    idle[2] = 0x0F;
    EXPECT_EQ(join(rig.Features()), idle);
}

TEST(Hb04, BadReportsAndDeviceLoss)
{
    XhcRig rig;
    rig.Send(Report(0, kX));
    // Key, selector and counts all differ from the state before, so a short report that was taken
    // even in part would show up.
    Bytes shortReport = Report(0x02, kY, 3);
    shortReport.pop_back();
    EXPECT_EQ(rig.Send(shortReport), Lines{});
    EXPECT_TRUE(rig.Counters().empty());
    rig.Send(Report(0, kX, 1));
    rig.Send(Report(0x02, kX));
    const Lines lost = rig.Vanish();
    ASSERT_GE(lost.size(), 2u);
    // The jog ends before the held key is released, and the release carries the code of the press.
    EXPECT_EQ(Lines(lost.begin(), lost.begin() + 2), (Lines{"0x80 axis=-1", "0x01 -4"}));
    EXPECT_EQ(rig.Send(Report(0x02, kX, 1)).size(), 1u); // the jog claimed again, no press
    // The key was still down when the device came back and was not taken as a press, so letting it
    // go sends no release.
    EXPECT_EQ(rig.Send(Report(0, kX)), Lines{});
}

} // namespace
} // namespace talvex

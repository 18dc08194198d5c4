// The handwheel module's panel: wheel detents, potentiometers, keys with their guards, the
// start confirmation, the display and the LEDs, with a recording main window and a fake back
// end.
#include "input/HandWheel.h"
#include "io/IoModule.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "RecordingTarget.h"
#include "support/AxisLetterCodes.h"
#include "support/FakeBackEnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <memory>

namespace talvex {
namespace {

using test::FakeBackEnd;
using test::RecordingTarget;
using Strings = std::vector<std::string>;
using namespace test::letters;

// A panel between two fakes: backEnd supplies counters and run state and takes LEDs and display
// text, frame records what the panel asks of the main window. Keys change the state at once, while
// counters are looked at in Update, so a test sets a counter and then calls Update.
class HandWheelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SetActiveBackEnd(&backEnd);
        Machine({X, Y, Z}, 0b111);
    }
    // The back end is a member of the fixture, so the global pointer to it must be cleared before
    // the fixture goes.
    void TearDown() override { SetActiveBackEnd(nullptr); }

    // The axes of the letters, those of the mask marked as handwheel axes.
    void Machine(const ChannelLetters& letters, int handwheelMask)
    {
        // The parameters are shared by all tests, so the flags of all nine axes are written, set
        // or cleared. Bit a belongs to axis a: 0b1001 marks axes 0 and 3. This precedes Build,
        // which is given the same parameters.
        AxisParameters& p = GetAxisParameters();
        for (int a = 0; a < 9; ++a)
            p.Axes[a].HandwheelAxis = (handwheelMask & (1 << a)) != 0;
        GetAxisMap().Build(letters, kMillingMachine, p);
    }
    // Builds a new panel on the same frame and back end. A reference from an earlier call is dead
    // afterwards, while recorded calls, LEDs and the run state carry over unless the test resets
    // them.
    HandWheel& Make(int variant = 0, bool enableAlways = false)
    {
        GetAxisParameters().WheelEnaAlways = enableAlways;
        module = std::make_unique<RaskModule>(variant);
        wheel = std::make_unique<HandWheel>(&frame, module.get());
        return *wheel;
    }
    void Updates(int n)
    {
        for (int i = 0; i < n; ++i)
            wheel->Update();
    }
    void Wheel(int counter) { backEnd.handwheelCounters[HandWheel::kWheelCounter] = counter; }
    bool LedOn(int signal) { return backEnd.outputs[signal]; }
    // Compares the complete recorded line, arguments included, and counts from the start of the
    // test. Tests with several panels therefore compare totals or take a count beforehand.
    int BackEndCalls(const std::string& line)
    {
        const Strings calls = backEnd.Calls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), line));
    }

    FakeBackEnd backEnd;
    RecordingTarget frame;
    std::unique_ptr<RaskModule> module;
    std::unique_ptr<HandWheel> wheel;
};

TEST_F(HandWheelTest, WheelDetentsCountWholeStepsAcrossTheCounterWrap)
{
    HandWheel& w = Make();
    EXPECT_EQ(GetMachineSettings().HandwheelSource, 1);
    w.FeedButton();
    ASSERT_EQ(w.State(), HandWheel::kFeedMode);
    // The wheel sets the feed override from the current one at every update.
    const struct {
        int counter;
        int percent;
    } turns[] = {{3, 100}, {4, 101}, {3, 101}, {0, 101}, {-1, 100}, {-9, 98}};
    // Counting starts at 0 with 100 percent. Upwards the step comes with the fourth count, at 4.
    // Back from there, 3 and 0 still give 101, and -1 gives 100; the eight further counts to -9
    // take two steps at once, to 98.
    for (const auto& t : turns) {
        Wheel(t.counter);
        w.Update();
        EXPECT_EQ(frame.feedOverride, t.percent) << "counter " << t.counter;
    }

    // A reference just below 2^31 and a counter that wrapped past it: one detent, no overflow.
    Wheel(INT_MAX - 1);
    // The first press leaves feed mode and the second enters it again, which takes the present
    // counter as the new reference. Without this the jump to INT_MAX - 1 would itself be counted.
    w.FeedButton();
    w.FeedButton();
    // From INT_MAX - 1 to INT_MIN + 2 is four counts when the difference wraps at 32 bits, hence
    // one step from 98 to 99.
    Wheel(INT_MIN + 2);
    w.Update();
    EXPECT_EQ(frame.feedOverride, 99);
}

TEST_F(HandWheelTest, WithEnableAlwaysTheWheelCountsOnlyWhileEnableIsHeld)
{
    HandWheel& w = Make(0, true);
    // The feed key is ignored without enable in this mode, so enable is held while feed mode is
    // entered.
    w.EnableButton(true);
    w.FeedButton();
    w.EnableButton(false);
    // These eight counts would be two steps. They are dropped for good: the update after enable is
    // pressed again still shows 100, and counting goes on from 8, so 12 is one step.
    Wheel(8);
    w.Update();
    w.EnableButton(true);
    w.Update();
    EXPECT_EQ(frame.feedOverride, 100);
    Wheel(12);
    w.Update();
    EXPECT_EQ(frame.feedOverride, 101);
}

TEST_F(HandWheelTest, PotentiometersWithTheirDeadBand)
{
    HandWheel& w = Make(1);
    // Sets both potentiometers, runs one update and returns the override calls of that update
    // alone, because the older calls are cleared first.
    auto pots = [&](int feed, int spindle) {
        backEnd.handwheelCounters[HandWheel::kFeedPot] = feed;
        backEnd.handwheelCounters[HandWheel::kSpindlePot] = spindle;
        frame.calls.clear();
        w.Update();
        return frame.With("Set");
    };
    EXPECT_EQ(pots(300, 700), Strings{}) << "the first readings only set what is remembered";
    EXPECT_EQ(pots(500, 500), (Strings{"SetFeedOverride 100", "SetSpindleOverride 100"}));
    // A change of 5 is ignored and one of 6 is taken. The ignored 505 is not remembered either:
    // measured from it, the 506 of the next line would be a change of 1 and give nothing.
    EXPECT_EQ(pots(505, 500), Strings{});
    EXPECT_EQ(pots(506, 500), Strings{"SetFeedOverride 101"});
    // The scale is steeper below the middle: 0 to 500 covers 0 to 100 percent, 500 to 1000 another
    // 50. So 494 is 98.8, sent as 99, while 506 is 100.6, sent as 101.
    EXPECT_EQ(pots(494, 500), Strings{"SetFeedOverride 99"});
    EXPECT_EQ(pots(497, 500), Strings{});
    EXPECT_EQ(pots(500, 500), Strings{"SetFeedOverride 100"}) << "the middle is always taken";
    EXPECT_EQ(pots(1000, 0), (Strings{"SetFeedOverride 150", "SetSpindleOverride 50"}));
    // At the lower end the two differ: feed goes down to 0 percent, spindle stops at 50.
    EXPECT_EQ(pots(0, 1000), (Strings{"SetFeedOverride 0", "SetSpindleOverride 150"}));

    backEnd.handwheelCounters[HandWheel::kSpeedSelector] = 2;
    w.Update();
    // The second update finds the same selector position and must not send it again.
    w.Update();
    EXPECT_EQ(frame.With("SelectJogSpeed"), Strings{"SelectJogSpeed 2"});
}

TEST_F(HandWheelTest, FeedAndSpindleKeys)
{
    struct Row {
        const char* from; // keys that lead to the state before
        char key;         // 'f' feed, 's' spindle
        // State numbers: 4 is feed mode and 5 spindle mode, 6 and 7 are the same with a start
        // waiting for confirmation, 2 is a waiting start without a mode, 0 is none of these.
        int after;
        bool led60, led68, led69;
    };
    // A key pressed in its own mode leaves it, and a waiting start survives that: "tf" then feed
    // gives 2. A change from one override mode to the other drops the waiting start: "ts" then
    // feed gives 4, not 6.
    const Row rows[] = {
        {"t", 'f', 6, true, true, false}, {"f", 'f', 0, false, false, false}, {"tf", 'f', 2, true, false, false},
        {"", 'f', 4, false, true, false}, {"a", 'f', 4, false, true, false},  {"s", 'f', 4, false, true, false},
        {"ts", 'f', 4, false, true, false}, {"t", 's', 7, true, false, true}, {"s", 's', 0, false, false, false},
        {"ts", 's', 2, true, false, false}, {"", 's', 5, false, false, true}, {"a", 's', 5, false, false, true},
        {"f", 's', 5, false, false, true},  {"tf", 's', 5, false, false, true},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.from) + " then " + r.key);
        // The rows share one back end, so an LED left on by the row before would be mistaken for
        // this one's.
        backEnd.outputs.clear();
        HandWheel& w = Make();
        Wheel(0);
        for (const char* k = r.from; *k; ++k)
            switch (*k) {
            case 't': w.StartButton(); break;
            case 'f': w.FeedButton(); break;
            case 's': w.SpindleButton(); break;
            case 'a': w.AxisButton(); break;
            }
        // Ten steps' worth of counts arrive just before the tested key. If the key did not take
        // the counter as its new reference, the update below would move an override by ten
        // percent.
        Wheel(40);
        if (r.key == 'f')
            w.FeedButton();
        else
            w.SpindleButton();
        EXPECT_EQ(w.State(), r.after);
        EXPECT_EQ(LedOn(60), r.led60);
        EXPECT_EQ(LedOn(68), r.led68);
        EXPECT_EQ(LedOn(69), r.led69);
        EXPECT_FALSE(LedOn(61)) << "axis mode's LED";
        // A new override mode counts the wheel from the key on.
        frame.feedOverride = frame.spindleOverride = 100;
        w.Update();
        // A mode moves one override at most, so a sum of 200 means that neither changed.
        EXPECT_EQ(frame.feedOverride + frame.spindleOverride, 200);
    }
}

TEST_F(HandWheelTest, StartIsConfirmedWithTheEnableKey)
{
    HandWheel& w = Make();
    w.FeedButton();
    // The start key merely asks; OnStartButton is sent when enable is pressed, and the panel then
    // returns to the feed mode it came from.
    w.StartButton();
    EXPECT_EQ(w.State(), HandWheel::kConfirmInFeed);
    EXPECT_TRUE(LedOn(60));
    w.Update();
    EXPECT_EQ(w.LastDisplayText(), "Confirm start   with enable     button          ");
    w.EnableButton(true);
    EXPECT_EQ(frame.Count("OnStartButton"), 1);
    EXPECT_EQ(w.State(), HandWheel::kFeedMode);
    EXPECT_FALSE(LedOn(60));
    w.EnableButton(false);

    // Start again cancels a pending confirmation; while running it stops.
    w.SpindleButton();
    w.StartButton();
    EXPECT_EQ(w.State(), HandWheel::kConfirmInSpindle);
    w.StartButton();
    // Cancelling ends in idle, not in the spindle mode that was active before the start key.
    EXPECT_EQ(w.State(), HandWheel::kIdle);
    backEnd.SetRunState(kRunExecuting);
    w.StartButton();
    EXPECT_EQ(frame.Count("OnStopButton"), 1);
    backEnd.SetRunState(0);
    frame.joggingEnabled = false;
    // With jogging disabled in the main window the start key does not even ask for confirmation.
    w.StartButton();
    EXPECT_EQ(w.State(), HandWheel::kIdle);

    // A NetRask4 with the enable key always required starts at once.
    frame.joggingEnabled = true;
    HandWheel& four = Make(1, true);
    four.EnableButton(true);
    // Enable is already held here, so there is no second press that could confirm. The expected
    // count is 2 because frame still holds the start of the first panel.
    four.StartButton();
    EXPECT_EQ(frame.Count("OnStartButton"), 2);
    EXPECT_EQ(four.State(), HandWheel::kIdle);
}

TEST_F(HandWheelTest, GuardsOfTheKeys)
{
    struct Case {
        bool enableAlways, held, running;
        const char* runs; // one letter per guard G1..G6: the key acts (y), does nothing (-), stops (s)
    };
    // With enable required but not held, five keys do nothing and the origin key sends a stop.
    // While a program runs the axis and door keys do nothing and the start key stops, whether
    // enable is required and held or not required at all.
    const Case cases[] = {
        {true, false, false, "-----s"}, {true, true, false, "yyyyyy"}, {true, true, true, "-ys-yy"},
        {false, false, true, "-ys-yy"}, {false, false, false, "yyyyyy"},
    };
    for (const Case& c : cases) {
        for (int g = 0; g < 6; ++g) {
            SCOPED_TRACE("G" + std::to_string(g + 1) + " always=" + std::to_string(c.enableAlways) +
                         " held=" + std::to_string(c.held) + " running=" + std::to_string(c.running));
            // A new panel for each guard, so that the key is pressed from idle and not from the
            // mode the previous key left.
            HandWheel& w = Make(0, c.enableAlways);
            if (c.held)
                w.EnableButton(true);
            backEnd.SetRunState(c.running ? std::uint32_t{kRunExecuting} : 0u);
            // Done after the enable key, so that the counts below belong to the tested key alone.
            frame.calls.clear();
            bool acted = false;
            switch (g) {
            case 0:
                w.AxisButton();
                acted = w.State() == HandWheel::kAxisMode;
                break;
            case 1:
                w.FeedButton();
                acted = w.State() == HandWheel::kFeedMode;
                break;
            case 2:
                w.StartButton();
                acted = w.State() == HandWheel::kConfirm;
                break;
            case 3:
                w.DoorButton();
                acted = frame.Count("UnlockDoor") == 1;
                break;
            case 4:
                w.CoolantButton();
                acted = frame.Count("ToggleMFunction 8") == 1;
                break;
            case 5:
                w.OriginButton();
                acted = frame.Count("OnZeroPos") == 1;
                break;
            }
            const bool stopped = frame.Count("OnStopButton") == 1;
            // The two checks together make '-' strict: the key must neither act nor stop.
            EXPECT_EQ(acted, c.runs[g] == 'y');
            EXPECT_EQ(stopped, c.runs[g] == 's');
        }
    }
}

TEST_F(HandWheelTest, AxisModeJogsWhileEnableIsHeld)
{
    HandWheel& w = Make();
    w.AxisButton();
    ASSERT_EQ(w.State(), HandWheel::kAxisMode);
    // The last number is 1 for the first preset and turns to 0 once the speed key has switched to
    // the other one.
    EXPECT_EQ(frame.With("GetHandwheelJogParams"), Strings{"GetHandwheelJogParams 0 1"});
    EXPECT_TRUE(LedOn(61));
    EXPECT_FALSE(LedOn(67));
    // In axis mode enable starts the jog of the selected axis and its release ends it.
    w.EnableButton(true);
    EXPECT_TRUE(w.IsJogging());
    EXPECT_TRUE(LedOn(74));
    // Without the enable key always required, a running jog keeps the other keys away.
    w.FeedButton();
    EXPECT_EQ(w.State(), HandWheel::kAxisMode);
    w.EnableButton(false);
    EXPECT_FALSE(LedOn(74));
    EXPECT_EQ(frame.With("HandwheelMode"), (Strings{"HandwheelMode 1", "HandwheelMode 0"}));
    EXPECT_EQ(BackEndCalls("HandwheelJog 1 0 step=0.01 speed=5.0 mode=1"), 1);
    // The end of the jog repeats the axis, step, speed and mode of its start, and both are sent
    // exactly once.
    EXPECT_EQ(BackEndCalls("HandwheelJog 0 0 step=0.01 speed=5.0 mode=1"), 1);

    // Axis again: the next slot; speed: the other preset.
    w.AxisButton();
    EXPECT_EQ(w.SelectedSlot(), 1);
    EXPECT_FALSE(LedOn(61));
    EXPECT_TRUE(LedOn(62));
    w.SpeedButton();
    EXPECT_TRUE(w.PresetToggle());
    EXPECT_TRUE(LedOn(67));
    EXPECT_EQ(frame.With("GetHandwheelJogParams").back(), "GetHandwheelJogParams 1 0");
    w.ZeroButton();
    // The zero key resets the axis of the selected slot, here the second, and not the first one.
    EXPECT_EQ(frame.With("ResetAxis"), Strings{"ResetAxis 1"});

    // A refused homing check resets the panel.
    HandWheel& refused = Make();
    frame.homingAnswer = false;
    // Entering axis mode asks the main window whether the axes are homed; with a refusal the panel
    // does not stay in the mode.
    refused.AxisButton();
    EXPECT_EQ(refused.State(), HandWheel::kIdle);
}

// The enable key is the dead-man key: its release ends the wheel's jog whatever happened to the
// panel while it was held.
TEST_F(HandWheelTest, ReleasingEnableEndsTheJogWhateverHappenedMeanwhile)
{
    const struct {
        const char* what;
        void (*meanwhile)(HandWheel&);
    } cases[] = {
        {"nothing", [](HandWheel&) {}},
        {"panic key", [](HandWheel& w) { w.PanicButton(); }},
        {"panel disabled and enabled",
         [](HandWheel& w) {
             w.Enable(false);
             w.Enable(true);
         }},
        {"reset", [](HandWheel& w) { w.Reset(false); }},
    };
    for (bool enableAlways : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (enableAlways ? ", enable always required" : ""));
            HandWheel& w = Make(0, enableAlways);
            // The order differs because a required enable must be held before the axis key acts at
            // all. Otherwise the axis is chosen first and enable starts the jog.
            if (enableAlways) {
                w.EnableButton(true);
                w.AxisButton();
            } else {
                w.AxisButton();
                w.EnableButton(true);
            }
            // Without a running jog the checks below would pass for the wrong reason.
            ASSERT_NE(backEnd.RunState() & kRunHandwheelJog, 0u);
            c.meanwhile(w);
            // Cleared after the event in the middle, so the single "HandwheelMode 0" expected
            // below has to come from the release itself, even if the panel was reset before.
            frame.calls.clear();
            w.EnableButton(false);
            EXPECT_EQ(backEnd.RunState() & kRunHandwheelJog, 0u);
            EXPECT_FALSE(w.IsJogging());
            EXPECT_EQ(frame.With("HandwheelMode"), Strings{"HandwheelMode 0"});
            // The next panel uses the same back end and must not find a run state left over from
            // this case.
            backEnd.SetRunState(0);
        }
}

TEST_F(HandWheelTest, SlotsOfTheHandwheelAxes)
{
    Machine({X, Y, Z, A, B, C, U, V, W}, 0x1FF);
    HandWheel& w = Make();
    // Nine handwheel axes meet six slots: the slots take the first six in axis order, and the rest
    // are not reachable from the panel.
    for (int s = 0; s < HandWheel::kSlots; ++s)
        EXPECT_EQ(w.SlotAt(s).axis, s);
    w.AxisButton();
    // The first press entered axis mode on slot 0. Six more go through 1, 2, 3, 4 and 5 and back
    // to 0.
    for (int i = 0; i < 6; ++i)
        w.AxisButton();
    EXPECT_EQ(w.SelectedSlot(), 0) << "past the sixth slot the first";

    // Without a handwheel axis the axis, speed and zero keys stay idle.
    Machine({X, Y, Z}, 0);
    HandWheel& none = Make();
    // An axis of -1 marks a slot without an axis; it must never reach the back end as a jog, which
    // the count of 0 below checks.
    EXPECT_EQ(none.SlotAt(0).axis, -1);
    none.AxisButton();
    none.SpeedButton();
    none.ZeroButton();
    EXPECT_EQ(none.State(), HandWheel::kIdle);
    EXPECT_EQ(BackEndCalls("HandwheelJog 1 -1 step=0.0 speed=0.0 mode=1"), 0);
    // One homing check for seven presses: it is made on entering axis mode and not when stepping
    // through the slots.
    EXPECT_TRUE(frame.With("CheckHoming").size() == 1u) << "only the first machine's axis key";
}

TEST_F(HandWheelTest, TheThreeDisplays)
{
    Machine({X, Y, Z, A}, 0b1001); // X and A
    HandWheel& w = Make();
    frame.workPosition[0] = 1.5;
    frame.workPosition[3] = 90;
    w.Update();
    const std::string blank16(16, ' ');
    // The text is three rows of 16 characters without separators. The degree sign takes two bytes
    // in UTF-8, so the string is one byte longer than the 48 characters shown.
    EXPECT_EQ(w.LastDisplayText(), "X:     1.5000 mmA:    90.0000 \xC2\xB0 " + blank16);
    EXPECT_EQ(BackEndCalls("SetHandwheelCode 32767"), 1);

    w.AxisButton();
    Updates(8);
    EXPECT_EQ(w.LastDisplayText(), "X:     1.5000 mmA:    90.0000 \xC2\xB0 " + blank16);
    w.Update(); // the ninth: the selected value blinks off
    // The number of the selected slot is blanked while its letter and unit stay; the other row
    // does not blink.
    EXPECT_EQ(w.LastDisplayText(), "X:            mmA:    90.0000 \xC2\xB0 " + blank16);

    frame.spindleForDisplay = 12000.4;
    frame.feedForDisplay = 1234.6;
    frame.spindleOverride = 80;
    w.FeedButton();
    w.Update();
    // Values are rounded for the display: 12000.4 becomes 12000 and 1234.6 becomes 1235. The blink
    // count starts anew with the mode, so the first update shows the feed override and the ninth
    // hides it.
    EXPECT_EQ(w.LastDisplayText(), "S:   12000   80%F:    1235  100%X: Step=0.01mm  ");
    Updates(8);
    EXPECT_EQ(w.LastDisplayText(), "S:   12000   80%F:    1235      X: Step=0.01mm  ");

    // Unchanged text is not sent again, except after a reset.
    const std::string axes = "SetHandwheelText \"X:     1.5000 mmA:    90.0000 \xC2\xB0 " + blank16 + "\"";
    // One send covers the first update and the eight in axis mode, since the text was the same in
    // all of them.
    EXPECT_EQ(BackEndCalls(axes), 1);
    w.Reset(false);
    w.Update();
    w.Update();
    // The reset makes the panel forget what it sent, so the first update sends the text and the
    // code once more and the second sends nothing.
    EXPECT_EQ(BackEndCalls(axes), 2);
    EXPECT_EQ(BackEndCalls("SetHandwheelCode 32767"), 2);
}

TEST_F(HandWheelTest, Leds)
{
    HandWheel& w = Make();
    backEnd.SetRunState(kRunExecuting);
    w.Update();
    // The LED has two uses: it is lit while a program runs, even if no start waits for
    // confirmation.
    EXPECT_TRUE(LedOn(60));
    backEnd.SetRunState(0);
    w.Update();
    EXPECT_FALSE(LedOn(60));

    // On a NetRask4 LED 60 blinks in states 2 and 6, not in 7.
    for (const auto& [keys, blinks] : {std::pair{"t", true}, {"ft", true}, {"st", false}}) {
        SCOPED_TRACE(keys);
        HandWheel& four = Make(1);
        for (const char* k = keys; *k; ++k)
            *k == 't' ? four.StartButton() : *k == 'f' ? four.FeedButton() : four.SpindleButton();
        // Counted after the keys, so that an LED switched off by a key press is not taken for
        // blinking.
        const int offBefore = BackEndCalls("SetOutputBuffered 60 0");
        const int codesBefore = BackEndCalls("SetHandwheelCode 32767");
        // Fifteen updates are enough for a blinking LED to be switched off at least once.
        Updates(15);
        EXPECT_EQ(BackEndCalls("SetOutputBuffered 60 0") > offBefore, blinks);
        EXPECT_EQ(BackEndCalls("SetHandwheelCode 32767"), codesBefore) << "a NetRask4 has no display";
    }
}

} // namespace
} // namespace talvex

// The feed, spindle and torch-voltage overrides: step rules, limits, rights, device values that
// are not finite, feed hold and resume, and the stop key during a direct action.
#include "ui/main/control/Overrides.h"

#include "machine/MachineStateFixture.h"
#include "support/FakeBackEnd.h"
#include "ui/main/control/MainWindowState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>

namespace talvex::test {
namespace {

// Answers the rights question from one flag and keeps the last percentage shown per widget. A
// widget that was not updated has no entry in shown, which lets a test prove that nothing was
// displayed; reading it with [] would add an entry of 0.
class RecordingOverridePort : public OverridePort {
public:
    bool CheckRight(RightId) override { return rightGiven; }
    void ShowOverride(int widgetKey, double percent) override { shown[widgetKey] = percent; }
    void EnableJogging() override { ++enableJogging; }

    bool rightGiven = true;
    std::map<int, double> shown;
    int enableJogging = 0;
};

class OverridesTest : public MachineStateFixture {
protected:
    void SetUp() override
    {
        MachineStateFixture::SetUp();
        // The overrides_ member takes no back end in its constructor; its commands reach backEnd_
        // because that is made the active one here.
        SetActiveBackEnd(&backEnd_);
    }
    // The values one step after another reaches, starting from `from`.
    std::vector<double> Steps(double from, int count, void (Overrides::*step)(),
                              void (Overrides::*set)(double), double (Overrides::*get)() const)
    {
        (overrides_.*set)(from);
        // The start value is not in the list: the first entry is the reading after the first step.
        std::vector<double> values;
        for (int i = 0; i < count; ++i) {
            (overrides_.*step)();
            values.push_back((overrides_.*get)());
        }
        return values;
    }

    RecordingOverridePort port_;
    // Passed to overrides_ by reference, so it is declared before it. A test sets an action here
    // and afterwards reads whether the stop key has ended it.
    int actionState_ = kActionNone;
    Overrides overrides_{port_, actionState_};
    FakeBackEnd backEnd_;
};

TEST_F(OverridesTest, StepRulesAndLimits)
{
    using O = Overrides;
    // One row drives one override through its member pointers. The length of expected is also the
    // number of steps taken, so a longer list tests a longer run.
    struct Row {
        double from;
        void (O::*step)();
        void (O::*set)(double);
        double (O::*get)() const;
        std::vector<double> expected;
    };
    // The value before the step sets its size: 1 below 20, 2 from 20 on and 3 above 100, and going
    // up already at 100. So 18 gives 19, 20, 22, and 96 gives 98, 100, 103; downwards 101 gives
    // 98, then 96. The feed from 19.7 lands on 20, while the spindle goes on to 20.7 and 22.7.
    // Steps past a limit stay on it: 145 gives 148, 150, 150. The torch voltage rows test the ends
    // of its range, 50 and 150.
    const Row rows[] = {
        {18, &O::IncFeedOverride, &O::SetFeedOverride, &O::Feed, {19, 20, 22}},
        {96, &O::IncFeedOverride, &O::SetFeedOverride, &O::Feed, {98, 100, 103}},
        {145, &O::IncFeedOverride, &O::SetFeedOverride, &O::Feed, {148, 150, 150}},
        {19.7, &O::IncFeedOverride, &O::SetFeedOverride, &O::Feed, {20}},
        {150, &O::DecFeedOverride, &O::SetFeedOverride, &O::Feed, {147}},
        {101, &O::DecFeedOverride, &O::SetFeedOverride, &O::Feed, {98, 96}},
        {99, &O::DecFeedOverride, &O::SetFeedOverride, &O::Feed, {97}},
        {20, &O::DecFeedOverride, &O::SetFeedOverride, &O::Feed, {18, 17}},
        {1, &O::DecFeedOverride, &O::SetFeedOverride, &O::Feed, {0, 0}},
        {19.7, &O::IncSpindleOverride, &O::SetSpindleOverride, &O::Spindle, {20.7, 22.7}},
        {99, &O::IncSpindleOverride, &O::SetSpindleOverride, &O::Spindle, {101, 104}},
        {149, &O::IncSpindleOverride, &O::SetSpindleOverride, &O::Spindle, {150}},
        {20, &O::DecSpindleOverride, &O::SetSpindleOverride, &O::Spindle, {18, 17}},
        {149.5, &O::IncPlasmaOverride, &O::SetPlasmaOverride, &O::Voltage, {150, 150}},
        {50.5, &O::DecPlasmaOverride, &O::SetPlasmaOverride, &O::Voltage, {50, 50}},
    };
    for (const Row& r : rows) {
        const std::vector<double> values =
            Steps(r.from, static_cast<int>(r.expected.size()), r.step, r.set, r.get);
        // Ends the test on a length mismatch, since the loop below reads both lists with the same
        // index.
        ASSERT_EQ(values.size(), r.expected.size());
        for (std::size_t i = 0; i < values.size(); ++i)
            EXPECT_NEAR(values[i], r.expected[i], 1e-9) << "from " << r.from << " step " << i;
    }

    // Absolute values are clamped; the voltage to 50..150.
    const std::pair<double, double> clamps[] = {{151, 150}, {-5, 0}};
    for (const auto& [in, out] : clamps) {
        overrides_.SetFeedOverride(in);
        overrides_.SetSpindleOverride(in);
        EXPECT_EQ(overrides_.Feed(), out);
        EXPECT_EQ(overrides_.Spindle(), out);
    }
    overrides_.SetPlasmaOverride(20);
    EXPECT_EQ(overrides_.Voltage(), 50);
    EXPECT_EQ(port_.shown[Overrides::kVoltageWidget], 50);
    overrides_.SetPlasmaOverride(200);
    EXPECT_EQ(overrides_.Voltage(), 150);
    // The back end gets the clamped 150, not the 200 asked for.
    EXPECT_EQ(backEnd_.Calls().back(), "SetVoltageOverride 150.0");
}

TEST_F(OverridesTest, NothingIsSentForAnUnchangedValueAMissingRightOrANaN)
{
    // 100 is the value each override starts with, so this request changes nothing and must not be
    // sent.
    overrides_.SetFeedOverride(100);
    overrides_.SetSpindleOverride(std::nan(""));
    overrides_.SetPlasmaOverride(INFINITY);
    overrides_.SetFeedOverride(-std::nan(""));
    port_.rightGiven = false;
    overrides_.SetFeedOverride(50);
    overrides_.IncSpindleOverride();
    overrides_.DecPlasmaOverride();
    // Seven requests so far, and neither the back end nor the display has heard of one of them.
    EXPECT_EQ(backEnd_.Text(), "");
    EXPECT_TRUE(port_.shown.empty());
    EXPECT_EQ(overrides_.Feed(), 100);
    EXPECT_EQ(overrides_.Spindle(), 100);
    EXPECT_EQ(overrides_.Voltage(), 100);
    port_.rightGiven = true;
    // A normal value still goes through after the NaN and the refusals, so none of them left the
    // spindle override stuck.
    overrides_.SetSpindleOverride(80);
    EXPECT_EQ(backEnd_.Text(), "SetSpindleOverride 80.0\n");
    EXPECT_EQ(port_.shown[Overrides::kSpindleWidget], 80);
}

// A hold moves the feed into HeldFeed and sets 0; a resume puts it back and clears HeldFeed. The
// right is taken away after the 80 is set, because setting a feed by hand needs it.
TEST_F(OverridesTest, HoldAndResumeActWithoutTheRight)
{
    overrides_.SetFeedOverride(80);
    port_.rightGiven = false;
    overrides_.OnAbortOrFeedHold();
    EXPECT_EQ(overrides_.Feed(), 0);
    EXPECT_EQ(overrides_.HeldFeed(), 80);
    overrides_.OnAbortOrFeedHold(); // held already: nothing
    EXPECT_EQ(overrides_.HeldFeed(), 80);
    overrides_.OnFeedResume();
    EXPECT_EQ(overrides_.Feed(), 80);
    EXPECT_EQ(overrides_.HeldFeed(), 0);
    overrides_.OnFeedResume(); // no hold: nothing
    // Three lines for five calls: the setting, the first hold and the first resume. The repeated
    // hold and the repeated resume send nothing.
    EXPECT_EQ(backEnd_.Text(), "SetFeedOverride 80.0\nSetFeedOverride 0.0\nSetFeedOverride 80.0\n");
    EXPECT_EQ(port_.shown[Overrides::kFeedWidget], 80);
}

// The PWM calibration must measure the unscaled output, whoever calibrates.
TEST_F(OverridesTest, TheSpindleResetForACalibrationNeedsNoRight)
{
    overrides_.SetSpindleOverride(60);
    // Taken away after the 60 is set, since that request would otherwise be refused and the reset
    // would have nothing to undo.
    port_.rightGiven = false;
    overrides_.ResetSpindleOverride();
    EXPECT_EQ(overrides_.Spindle(), 100);
    EXPECT_EQ(port_.shown[Overrides::kSpindleWidget], 100);
    overrides_.ResetSpindleOverride(); // at 100 already: sent again all the same
    EXPECT_EQ(backEnd_.Text(), "SetSpindleOverride 60.0\nSetSpindleOverride 100.0\nSetSpindleOverride 100.0\n");
}

// During a direct action the key sends StopJog and leaves the feed at 100. An MDI line keeps its
// action state for its follow-up, while homing is ended on the spot and jogging is enabled again.
TEST_F(OverridesTest, TheStopKeyStopsADirectActionInsteadOfHolding)
{
    actionState_ = kActionMdi;
    overrides_.OnAbortOrFeedHold();
    // The MDI line's follow-up ends the action and restores what it saved.
    EXPECT_EQ(actionState_, kActionMdi);
    EXPECT_EQ(overrides_.Feed(), 100);
    EXPECT_EQ(port_.enableJogging, 0);
    actionState_ = kActionHoming;
    overrides_.OnAbortOrFeedHold();
    EXPECT_EQ(actionState_, kActionNone);
    EXPECT_EQ(port_.enableJogging, 1);
    // One StopJog for each of the two key presses and no feed command between them.
    EXPECT_EQ(backEnd_.Text(), "StopJog\nStopJog\n");
    // With the feed at 0 a hold saves nothing.
    overrides_.SetFeedOverride(0);
    // The action state is kActionNone by now, so this press takes the hold path.
    overrides_.OnAbortOrFeedHold();
    EXPECT_EQ(overrides_.HeldFeed(), 0);
}

} // namespace
} // namespace talvex::test

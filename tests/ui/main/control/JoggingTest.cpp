// Jogging without the toolkit: the buttons' directions, jog start and stop with their guards, the
// speed and step lists over tables with gaps, the speed rules, the custom step, the settings
// across runs and handwheel mode.
#include "ui/main/control/Jogging.h"

#include "core/GuiParameters.h"
#include "machine/MachineStateFixture.h"
#include "support/FakeBackEnd.h"
#include "ui/main/control/MainWindowState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace talvex::test {
namespace {

class RecordingJogPort : public JogPort {
public:
    void SetSpeedList(const std::vector<std::string>& items) override { speedItems = items; }
    void SelectSpeedItem(int position) override { speedSelection = position; }
    void SetStepList(const std::vector<std::string>& items) override { stepItems = items; }
    void SelectStepItem(int position) override { stepSelection = position; }
    void SetCustomStepBox(bool checked) override { customBox = checked; }
    void ClearCustomStepText() override { customText.clear(); }
    std::string CustomStepText() override { return customText; }
    void ShowJogSpeed(double speed, bool rapid) override
    {
        shownSpeed = speed;
        shownRapid = rapid;
    }
    bool RoundPosition() override { return round; }
    void SetRoundPosition(bool on) override { round = on; }
    int OnlyXYChoice() override { return onlyXY; }
    void SetOnlyXYChoice(int choice) override { onlyXY = choice; }
    bool CheckRight(RightId right, bool silent) override
    {
        if (!silent)
            ++rightBoxesAsked;
        return !refusedRights.count(right);
    }
    bool CheckMotionAllowed(bool inMaintenance, bool withDoorOpen) override
    {
        motionAsked = inMaintenance && withDoorOpen;
        return motionAllowed;
    }
    bool CheckHoming(bool proceed) override
    {
        ++homingAsked;
        return homed || (homingAnswer && proceed);
    }
    void PrintMessage(const std::string& text) override { messages.push_back(text); }
    void ResetHandWheel() override {}
    void StartTimer1() override {}
    void MarkMoved() override { ++moved; }
    void EnableJogging() override {}

    std::vector<std::string> speedItems, stepItems, messages;
    int speedSelection = -2, stepSelection = -2;
    bool customBox = false, round = true, shownRapid = false;
    std::string customText;
    double shownSpeed = -1;
    int onlyXY = 0;
    std::set<RightId> refusedRights;
    bool motionAllowed = true, motionAsked = false, homed = false, homingAnswer = false;
    int homingAsked = 0, moved = 0, rightBoxesAsked = 0;
};

class JoggingTest : public MachineStateFixture {
protected:
    void SetUp() override
    {
        MachineStateFixture::SetUp();
        SetActiveBackEnd(&backEnd_);
        AxisParameters& p = GetAxisParameters();
        p.JogSpeed = {100, 0, 300, 400, 0};
        p.JogStep = {1, 0, 10, 0, 0};
        p.JogRapid = false;
        for (AxisRecord& axis : p.Axes)
            axis.MaxVelocity = 50;
        p.Axes[1].MaxVelocity = 120;
        GetMachineSettings().DisplayInch = false;
    }

    RecordingJogPort port_;
    int actionState_ = kActionNone;
    Jogging jog_{port_, actionState_};
    FakeBackEnd backEnd_;
};

TEST(JogButtonMotion, XYButtonsTurnWithTheScreenAndUVWFollowTheMap)
{
    struct Row {
        JogButton button;
        int orient;
        JogMotion expected;
    };
    const Row rows[] = {
        {JogButton::XUp, 0, {0, true, -1, true}},       {JogButton::XUpYUp, 0, {0, true, 1, true}},
        {JogButton::YUp, 0, {1, true, -1, true}},       {JogButton::XDownYUp, 0, {0, false, 1, true}},
        {JogButton::XDown, 0, {0, false, -1, true}},    {JogButton::XDownYDown, 0, {0, false, 1, false}},
        {JogButton::YDown, 0, {1, false, -1, true}},    {JogButton::XUpYDown, 0, {0, true, 1, false}},
        {JogButton::XUp, 1, {1, false, -1, true}},      {JogButton::XUpYUp, 1, {0, true, 1, false}},
        {JogButton::YUp, 1, {0, true, -1, true}},       {JogButton::XDown, 1, {1, true, -1, true}},
        {JogButton::XUp, 2, {0, false, -1, true}},      {JogButton::XDownYDown, 2, {0, true, 1, true}},
        {JogButton::YDown, 2, {1, true, -1, true}},     {JogButton::XUp, 3, {1, true, -1, true}},
        {JogButton::XDownYUp, 3, {0, false, 1, false}}, {JogButton::YUp, 3, {0, false, -1, true}},
        {JogButton::ZUp, 3, {2, true, -1, true}},       {JogButton::ACw, 0, {3, false, -1, true}},
        {JogButton::CCcw, 0, {5, true, -1, true}},      {JogButton::CCw, 0, {5, false, -1, true}},
    };
    AxisMap map;
    for (const Row& r : rows) {
        const JogMotion m = MotionOfJogButton(r.button, r.orient, map);
        EXPECT_EQ(m.axis, r.expected.axis) << static_cast<int>(r.button) << " orient " << r.orient;
        EXPECT_EQ(m.positive, r.expected.positive) << static_cast<int>(r.button) << " orient " << r.orient;
        EXPECT_EQ(m.axis2, r.expected.axis2) << static_cast<int>(r.button) << " orient " << r.orient;
        if (m.axis2 >= 0) {
            EXPECT_EQ(m.positive2, r.expected.positive2)
                << static_cast<int>(r.button) << " orient " << r.orient;
        }
    }
}

TEST_F(JoggingTest, UVWButtonsJogTheAxisOfTheirLetter)
{
    constexpr int kU = 7, kV = 8;
    GetAxisMap().Build({kX, kY, kZ, kU}, kMillingMachine, GetAxisParameters());
    const int u = GetAxisMap().AxisOfLetter(kU);
    ASSERT_GE(u, 0);
    const JogMotion up = MotionOfJogButton(JogButton::UUp, 0, GetAxisMap());
    EXPECT_EQ(up.axis, u);
    EXPECT_TRUE(up.positive);
    EXPECT_FALSE(MotionOfJogButton(JogButton::UDown, 0, GetAxisMap()).positive);
    EXPECT_EQ(MotionOfJogButton(JogButton::VUp, 0, GetAxisMap()).axis, GetAxisMap().AxisOfLetter(kV));

    jog_.FillJogSpeedLists();
    jog_.ButtonPressed(JogButton::UUp);
    EXPECT_EQ(backEnd_.Text(), "Jog " + std::to_string(u) + " + step=0.0 speed=6.6667 snap=1\n");
}

TEST_F(JoggingTest, JogStartGuards)
{
    jog_.FillJogSpeedLists(); // 400 per minute: below the unhomed limit
    // Busy: nothing asked, nothing sent.
    actionState_ = kActionMdi;
    EXPECT_FALSE(jog_.JogStart(0, true, -1, -1, true, JogRoad::Other));
    EXPECT_EQ(backEnd_.Text(), "");
    EXPECT_FALSE(port_.motionAsked);
    actionState_ = kActionNone;

    port_.motionAllowed = false;
    EXPECT_FALSE(jog_.JogStart(0, true, -1, -1, true, JogRoad::Other));
    EXPECT_TRUE(port_.motionAsked);
    EXPECT_EQ(backEnd_.Text(), "");
    EXPECT_EQ(actionState_, kActionNone);
    port_.motionAllowed = true;

    // 16.6 per second jogs unhomed without a question; 16.7 and rapid ask and start nothing.
    jog_.SetJogSpeed(16.6);
    EXPECT_TRUE(jog_.JogStart(2, false, -1, -1, true, JogRoad::Other));
    EXPECT_EQ(port_.homingAsked, 0);
    EXPECT_EQ(backEnd_.Text(), "Jog 2 - step=0.0 speed=16.6 snap=1\n");
    EXPECT_EQ(actionState_, kActionJog);
    EXPECT_EQ(port_.moved, 1);
    jog_.JogStop();
    EXPECT_EQ(actionState_, kActionNone);

    jog_.SetJogSpeed(16.7);
    EXPECT_FALSE(jog_.JogStart(2, false, -1, -1, true, JogRoad::Other));
    GetAxisParameters().JogRapid = true;
    jog_.FillJogSpeedLists();
    jog_.JogStart(2, false, 3, -1, true, JogRoad::Other); // the rapid entry
    EXPECT_EQ(port_.homingAsked, 2);
    EXPECT_EQ(actionState_, kActionNone);
    EXPECT_EQ(backEnd_.Text(), "Jog 2 - step=0.0 speed=16.6 snap=1\nStopJog\n");

    // Homed: a diagonal at rapid goes to JogTwoAxes with the current step.
    port_.homed = true;
    jog_.SelectJogStep(1);
    jog_.JogStart(0, true, 3, 1, false, JogRoad::Other);
    EXPECT_EQ(backEnd_.Calls().back(), "JogTwoAxes 0 + 1 - step=10.0 speed=0.0 snap=1");
    // A second start while the first runs is ignored.
    jog_.JogStart(0, true, 3, -1, true, JogRoad::Other);
    EXPECT_EQ(backEnd_.Calls().size(), 3U);
}

TEST_F(JoggingTest, AMissingRightIsReportedOncePerPressAndSendsNothing)
{
    jog_.FillJogSpeedLists();
    port_.refusedRights = {Rights::ActionJogY};
    // A held key repeats its press: one message until the release.
    jog_.JogStart(0, true, -1, 1, true, JogRoad::Other);
    jog_.JogStart(0, true, -1, 1, true, JogRoad::Other);
    EXPECT_EQ(port_.messages.size(), 1U);
    EXPECT_EQ(port_.rightBoxesAsked, 0);
    jog_.JogStop();
    jog_.JogStart(1, false, -1, -1, true, JogRoad::Other);
    EXPECT_EQ(port_.messages.size(), 2U);
    EXPECT_EQ(backEnd_.Text(), "");
    EXPECT_EQ(actionState_, kActionNone);
    // X alone may jog.
    jog_.JogStart(0, true, -1, -1, true, JogRoad::Other);
    EXPECT_EQ(backEnd_.Calls().size(), 1U);
    // Rights go by the axis's letter, wherever the machine kind places it.
    EXPECT_EQ(JogRightOfAxis(GetAxisMap().AxisOfLetter(kW), GetAxisMap()), Rights::ActionJogW);
    EXPECT_EQ(JogRightOfAxis(-1, GetAxisMap()), 0);
    EXPECT_EQ(JogRightOfAxis(4, AxisMap()), Rights::ActionJogB);
    EXPECT_EQ(JogRightOfAxis(6, AxisMap()), 0);
}

TEST_F(JoggingTest, ARefusedButtonPressStillStopsARunningDirectMove)
{
    jog_.FillJogSpeedLists();
    actionState_ = kActionJog; // a park move runs
    jog_.ButtonPressed(JogButton::ZUp);
    EXPECT_TRUE(jog_.MouseJogActive());
    EXPECT_EQ(backEnd_.Text(), "");
    jog_.ButtonReleased();
    EXPECT_EQ(backEnd_.Text(), "StopJog\n");
    EXPECT_EQ(actionState_, kActionNone);
    // A release without a press sends nothing.
    jog_.ButtonReleased();
    EXPECT_EQ(backEnd_.Calls().size(), 1U);
}

// A jog held by its button goes on while the machine lets a jog start; once it does not (an
// alarm, an open door, a lost link) the button is greyed and its release never comes: the jog
// ends then. A press whose jog the e-stop ended is forgotten, so the pointer leaving a button
// later stops no hotkey jog.
TEST_F(JoggingTest, AHeldJogEndsWhenItsButtonIsDisabled)
{
    jog_.FillJogSpeedLists();
    jog_.ButtonPressed(JogButton::XUp);
    ASSERT_EQ(actionState_, kActionJog);
    EXPECT_TRUE(jog_.KeepHeldJog(true));
    EXPECT_EQ(actionState_, kActionJog);
    EXPECT_FALSE(jog_.KeepHeldJog(false));
    EXPECT_EQ(actionState_, kActionNone);
    EXPECT_FALSE(jog_.MouseJogActive());
    EXPECT_EQ(backEnd_.Calls().back(), "StopJog");

    // The e-stop ended the held jog itself; a hotkey jog starts after it.
    jog_.ButtonPressed(JogButton::XUp);
    backEnd_.StopJog();
    actionState_ = kActionNone;
    EXPECT_FALSE(jog_.KeepHeldJog(false));
    ASSERT_TRUE(jog_.JogStart(1, true, -1, -1, true, JogRoad::Other));
    const std::size_t calls = backEnd_.Calls().size();
    jog_.ButtonReleased(); // the pointer leaves a jog button
    EXPECT_EQ(actionState_, kActionJog);
    EXPECT_EQ(backEnd_.Calls().size(), calls);
    EXPECT_FALSE(jog_.KeepHeldJog(true)) << "no jog held by a button";
}

TEST_F(JoggingTest, ListsShowThePositiveEntriesAndEachPositionItsOwnValue)
{
    struct Row {
        bool rapid, inch;
        std::vector<std::string> items;
        std::vector<double> perMinute; // speed of each position
    };
    const Row rows[] = {
        {false, false, {"400.0 mm/min", "300.0 mm/min", "100.0 mm/min"}, {400, 300, 100}},
        {true, false, {"rapid", "400.0 mm/min", "300.0 mm/min", "100.0 mm/min"}, {0, 400, 300, 100}},
        {false, true, {"15.74803 inch/min", "11.81102 inch/min", "3.93701 inch/min"}, {400, 300, 100}},
    };
    for (const Row& r : rows) {
        GetAxisParameters().JogRapid = r.rapid;
        GetMachineSettings().DisplayInch = r.inch;
        jog_.FillJogSpeedLists();
        EXPECT_EQ(port_.speedItems, r.items);
        EXPECT_EQ(jog_.JogSpeedCount(), 3);
        for (std::size_t p = 0; p < r.perMinute.size(); ++p) {
            jog_.OnSpeedListSelection(static_cast<int>(p));
            EXPECT_DOUBLE_EQ(jog_.ActJogSpeed(), r.perMinute[p] / 60)
                << "position " << p << " rapid " << r.rapid;
            EXPECT_EQ(port_.speedSelection, static_cast<int>(p));
            EXPECT_EQ(port_.shownRapid, r.perMinute[p] == 0);
        }
    }
    GetMachineSettings().DisplayInch = false;
    jog_.FillJogSpeedLists();
    EXPECT_EQ(port_.stepItems, (std::vector<std::string>{"continous", "10.0 mm", "1.0 mm"}));
    jog_.OnStepListSelection(1);
    EXPECT_EQ(jog_.ActJogStep(), 10);
    jog_.OnStepListSelection(2);
    EXPECT_EQ(jog_.ActJogStep(), 1);
    // "Cycle jogstep" wraps to continuous.
    jog_.SelectJogStep(-1);
    EXPECT_EQ(jog_.ActJogStep(), 0);
    EXPECT_EQ(port_.stepSelection, 0);
}

TEST_F(JoggingTest, HotkeyIndexesCountPositiveEntries)
{
    GetAxisParameters().JogRapid = true;
    jog_.FillJogSpeedLists();
    // "Cycle jogspeed" from the top goes down and wraps to rapid.
    jog_.SelectJogSpeed(jog_.JogSpeedCount());
    std::vector<double> cycle;
    for (int i = 0; i < 4; ++i) {
        jog_.SelectJogSpeed(-1);
        cycle.push_back(jog_.ActJogSpeed() * 60);
    }
    EXPECT_EQ(cycle, (std::vector<double>{400, 300, 100, 0}));
    EXPECT_EQ(port_.speedSelection, 0);

    // "Set jogspeed n" counts from the top; an entry that is not there does nothing.
    jog_.SelectJogSpeedByIndex(3);
    EXPECT_DOUBLE_EQ(jog_.ActJogSpeed(), 100.0 / 60);
    EXPECT_EQ(port_.speedSelection, 3);
    jog_.SelectJogSpeedByIndex(4);
    EXPECT_DOUBLE_EQ(jog_.ActJogSpeed(), 100.0 / 60);
    jog_.SelectJogSpeedByIndex(0);
    EXPECT_EQ(jog_.ActJogSpeed(), 0);

    // The slow and fast keys' indexes: an empty table entry no longer means rapid.
    EXPECT_DOUBLE_EQ(jog_.JogSpeedOfIndex(1), 300.0 / 60);
    EXPECT_EQ(jog_.JogSpeedOfIndex(3), 0); // the rapid entry as the dialog lists it
    EXPECT_DOUBLE_EQ(jog_.JogSpeedOfIndex(7), 400.0 / 60);
    EXPECT_DOUBLE_EQ(jog_.JogStepOfIndex(1), 10);
    EXPECT_DOUBLE_EQ(jog_.JogStepOfIndex(5), 10);

    GetAxisParameters().JogRapid = false;
    jog_.FillJogSpeedLists();
    EXPECT_DOUBLE_EQ(jog_.JogSpeedOfIndex(3), 400.0 / 60);
    const double before = jog_.ActJogSpeed();
    jog_.SelectJogSpeedByIndex(0); // "Jog rapid" without a rapid entry
    EXPECT_EQ(jog_.ActJogSpeed(), before);
    GetAxisParameters().JogSpeed = {100, 200, 0, 0, 0};
    jog_.FillJogSpeedLists();
    jog_.SelectJogSpeedByIndex(2);
    jog_.SelectJogSpeedByIndex(3); // "Set jogspeed 3" with two entries
    EXPECT_DOUBLE_EQ(jog_.ActJogSpeed(), 100.0 / 60);
}

TEST_F(JoggingTest, SpeedRulesAroundTheLimit)
{
    // Largest MaxVelocity 120: the limit is 80 per second.
    GetAxisParameters().JogSpeed = {4200, 0, 0, 0, 0};
    for (const bool rapid : {false, true}) {
        GetAxisParameters().JogRapid = rapid;
        jog_.FillJogSpeedLists();
        jog_.SelectJogSpeed(0);
        ASSERT_DOUBLE_EQ(jog_.ActJogSpeed(), 70);
        jog_.IncJogSpeed();
        EXPECT_DOUBLE_EQ(jog_.ActJogSpeed(), 77);
        jog_.IncJogSpeed();
        EXPECT_DOUBLE_EQ(jog_.ActJogSpeed(), rapid ? 0 : 80);
        jog_.IncJogSpeed();
        EXPECT_DOUBLE_EQ(jog_.ActJogSpeed(), rapid ? 0 : 80);
    }
    // At rapid a decrement gives the limit; decrements stop at 0.01.
    jog_.DecJogSpeed();
    EXPECT_DOUBLE_EQ(jog_.ActJogSpeed(), 80);
    for (int i = 0; i < 200; ++i)
        jog_.DecJogSpeed();
    EXPECT_DOUBLE_EQ(jog_.ActJogSpeed(), 0.01);

    // A knob at the limit with a rapid entry is rapid; below it the rapid entry goes in memory.
    jog_.SetJogSpeed(80);
    EXPECT_EQ(jog_.ActJogSpeed(), 0);
    EXPECT_TRUE(port_.shownRapid);
    jog_.SetJogSpeed(std::nan(""));
    EXPECT_EQ(jog_.ActJogSpeed(), 0);
    jog_.SetJogSpeed(79);
    EXPECT_EQ(jog_.ActJogSpeed(), 79);
    EXPECT_FALSE(GetAxisParameters().JogRapid);
    jog_.SetJogSpeed(500);
    EXPECT_DOUBLE_EQ(jog_.ActJogSpeed(), 80);
    jog_.SetJogSpeed(0);
    EXPECT_DOUBLE_EQ(jog_.ActJogSpeed(), 0.01);
}

TEST_F(JoggingTest, CustomStepText)
{
    jog_.FillJogSpeedLists();
    jog_.SelectJogStep(1); // 10 mm
    struct Row {
        std::string text;
        double step;
        int selection;
        bool box;
    };
    const Row rows[] = {
        {"2.5", 2.5, -1, true}, {"abc", 10, 1, false},    {"2.5", 2.5, -1, true},
        {"", 10, 1, false},     {"0.00005", 0, 0, false}, {"1e400", 0, 0, false},
    };
    for (const Row& r : rows) {
        jog_.OnCustomStepText(r.text);
        EXPECT_EQ(jog_.ActJogStep(), r.step) << r.text;
        EXPECT_EQ(port_.stepSelection, r.selection) << r.text;
        EXPECT_EQ(port_.customBox, r.box) << r.text;
    }
    // Ticking the box applies the typed step, unticking clears it and returns to the list.
    jog_.SelectJogStep(2); // 1 mm
    port_.customText = "0.5";
    jog_.OnCustomStepBox(true);
    EXPECT_EQ(jog_.ActJogStep(), 0.5);
    jog_.OnCustomStepBox(false);
    EXPECT_EQ(port_.customText, "");
    EXPECT_EQ(jog_.ActJogStep(), 1);
    EXPECT_FALSE(port_.customBox);
    // A remote control's step: nothing that is not finite, nothing below 0.
    jog_.SetJogStep(std::nan(""));
    EXPECT_EQ(jog_.ActJogStep(), 1);
    jog_.SetJogStep(-3);
    EXPECT_EQ(jog_.ActJogStep(), 0);
}

TEST_F(JoggingTest, SettingsAcrossARestartApplyTheSavedIndex)
{
    GuiParameters saved;
    saved.jogSpeedIndex = 1;
    saved.jogSpeedValue = 999;
    saved.jogStepIndex = 1;
    saved.jogRound = false;
    saved.jogOnlyXY = 1;
    jog_.LoadJogSettings(saved);
    jog_.FillJogSpeedLists();
    EXPECT_DOUBLE_EQ(jog_.ActJogSpeed(), 300.0 / 60);
    EXPECT_EQ(jog_.ActJogStep(), 10);
    EXPECT_FALSE(port_.round);
    EXPECT_EQ(port_.onlyXY, 1);

    GuiParameters out;
    jog_.SaveJogSettings(out);
    EXPECT_EQ(out.jogSpeedIndex, 1);
    EXPECT_DOUBLE_EQ(out.jogSpeedValue, 300.0 / 60);
    EXPECT_EQ(out.jogStepIndex, 1);
    EXPECT_EQ(out.jogOnlyXY, 1);

    // Indexes beyond the restored lists fall back to the top speed entry and continuous jogging.
    saved.jogSpeedIndex = 9;
    saved.jogStepIndex = 9;
    jog_.LoadJogSettings(saved);
    jog_.FillJogSpeedLists();
    EXPECT_EQ(jog_.JogSpeedIndex(), 2);
    EXPECT_EQ(jog_.JogStepIndex(), 0);
}

TEST_F(JoggingTest, ASavedChoiceFollowsItsValueWhenTheListsAreOrdered)
{
    const double nan = std::nan(""), inf = HUGE_VAL;
    struct Row {
        std::array<double, 5> speeds, steps;
        int speedIndex, stepPosition; // saved against the lists as stored
        double perMinute, step;       // what they name after ordering; speed 0 is "rapid"
    };
    const Row rows[] = {
        {{1000, 100, 10, 0, 0}, {1, 0.1, 10, 0, 0}, 0, 3, 1000, 1},
        {{1000, 100, 10, 0, 0}, {1, 0.1, 10, 0, 0}, 2, 1, 10, 10},
        {{1000, 100, 10, 0, 0}, {1, 0.1, 10, 0, 0}, 3, 0, 0, 0}, // rapid and continuous stay
        // A value listed twice: either copy names the one left, "rapid" stays past the entries.
        {{300, 300, 100, 0, 0}, {1, 1, 0.1, 0, 0}, 1, 2, 300, 1},
        {{300, 300, 100, 0, 0}, {1, 1, 0.1, 0, 0}, 2, 1, 100, 0.1},
        {{300, 300, 100, 0, 0}, {1, 1, 0.1, 0, 0}, 3, 3, 0, 1},
        // A slot dropped or left empty names the nearest value kept; steps count from the last slot.
        {{500, nan, 0, 200, inf}, {nan, 2, -1, 0.5, inf}, 1, 1, 500, 0.5},
        {{500, nan, 0, 200, inf}, {nan, 2, -1, 0.5, inf}, 2, 4, 200, 2},
        {{500, nan, 0, 200, inf}, {nan, 2, -1, 0.5, inf}, 5, 0, 0, 0},
        {{3000, 60, nan, 1000, 300}, {0.1, 0, 1, nan, 0}, 4, 3, 300, 0.1},
        {{3000, 60, nan, 1000, 300}, {0.1, 0, 1, nan, 0}, 0, 1, 3000, 1},
    };
    AxisParameters& p = GetAxisParameters();
    p.JogRapid = true;
    for (const Row& r : rows) {
        p.JogSpeed = r.speeds;
        p.JogStep = r.steps;
        GuiParameters saved;
        saved.jogSpeedIndex = r.speedIndex;
        saved.jogStepIndex = r.stepPosition;
        MoveSavedJogChoice(saved, p.OrderJogLists());
        jog_.LoadJogSettings(saved);
        jog_.FillJogSpeedLists();
        EXPECT_DOUBLE_EQ(jog_.ActJogSpeed() * 60, r.perMinute) << r.speeds[0] << " index " << r.speedIndex;
        EXPECT_DOUBLE_EQ(jog_.ActJogStep(), r.step) << r.steps[0] << " position " << r.stepPosition;
    }
}

TEST_F(JoggingTest, HandwheelMode)
{
    // Homing declined: no mode.
    EXPECT_FALSE(jog_.HandwheelMode(true));
    EXPECT_EQ(actionState_, kActionNone);
    EXPECT_EQ(port_.homingAsked, 1);
    // A jog or MDI line runs: nothing changes.
    port_.homed = true;
    actionState_ = kActionMdi;
    EXPECT_FALSE(jog_.HandwheelMode(true));
    EXPECT_FALSE(jog_.HandwheelMode(false));
    EXPECT_EQ(actionState_, kActionMdi);
    actionState_ = kActionNone;
    EXPECT_TRUE(jog_.HandwheelMode(true));
    EXPECT_EQ(actionState_, kActionHandwheel);
    EXPECT_EQ(port_.moved, 1);
    EXPECT_FALSE(jog_.HandwheelMode(true));
    jog_.EndHandwheelMode();
    EXPECT_EQ(actionState_, kActionNone);
    EXPECT_EQ(backEnd_.Text(), "HandwheelJog 0 0 step=0.0 speed=0.0 mode=1\n");
    jog_.EndHandwheelMode();
    EXPECT_EQ(backEnd_.Calls().size(), 1U);
}

TEST_F(JoggingTest, StopDirectActionLeavesAnMdiLineToItsFollowUp)
{
    int state = kActionMdi;
    EXPECT_TRUE(StopDirectAction(state, &backEnd_));
    EXPECT_EQ(state, kActionMdi);
    state = kActionHoming;
    EXPECT_TRUE(StopDirectAction(state, &backEnd_));
    EXPECT_EQ(state, kActionNone);
    EXPECT_FALSE(StopDirectAction(state, &backEnd_));
    EXPECT_EQ(backEnd_.Text(), "StopJog\nStopJog\n");
}

} // namespace
} // namespace talvex::test

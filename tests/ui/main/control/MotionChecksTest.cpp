// The guards in front of motion: the machine-status table, the homing question and commands,
// and which motion and program controls may be used.
#include "ui/main/control/MotionChecks.h"

#include "machine/MachineStateFixture.h"
#include "support/FakeBackEnd.h"
#include "ui/main/control/MainWindowState.h"

#include <gtest/gtest.h>

#include <set>

namespace talvex::test {
namespace {

// Maintenance status needs its own flag, and an open door needs both withDoorOpen and door mode 3.
// The last four rows give every permission at once and are still refused, so no option lifts those
// states.
TEST(MotionAllowedInStatus, Table)
{
    struct Row {
        int status;
        bool inMaintenance, withDoorOpen;
        int doorMode;
        bool allowed;
    };
    const Row rows[] = {
        {kStatusDemo, false, false, 0, true},        {kStatusReady, false, false, 0, true},
        {kStatusHandwheel, false, false, 0, true},   {kStatusMaintenance, false, false, 0, false},
        {kStatusMaintenance, true, false, 0, true},  {kStatusDoorOpen, true, true, 0, false},
        {kStatusDoorOpen, true, true, 3, true},      {kStatusDoorOpen, true, false, 3, false},
        {kStatusEstop, true, true, 3, false},        {kStatusNoConnection, true, true, 3, false},
        {kStatusAlarm, true, true, 3, false},        {kStatusVariable941, true, true, 3, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(MotionAllowedInStatus(r.status, r.inMaintenance, r.withDoorOpen, r.doorMode), r.allowed)
            << r.status << r.inMaintenance << r.withDoorOpen << r.doorMode;
}

// Answers from fields and keeps what was asked, so a test can tell a refusal before the question
// from one after it. The device and jogging calls are ignored, as these tests do not look at them.
class FakeHomingPort : public HomingPort {
public:
    bool CheckRight(RightId, bool) override { return rightGiven; }
    bool CheckMotionAllowed(bool, bool) override { return motionAllowed; }
    int AskHoming() override
    {
        ++asked;
        return answer;
    }
    bool ConfirmAxisHoming(const std::string& letter) override
    {
        confirmed.push_back(letter);
        return confirm;
    }
    void StartMacro(const std::string& text) override { macros.push_back(text); }
    void SuspendInputDevices() override {}
    void ResumeInputDevices() override {}
    void EnableJogging() override {}

    bool rightGiven = true, motionAllowed = true, confirm = true;
    int answer = 0, asked = 0;
    std::vector<std::string> confirmed, macros;
};

class HomingTest : public MachineStateFixture {
protected:
    // The base set-up runs first, so that view_ and backEnd_ are the active ones afterwards,
    // whatever the base has chosen.
    void SetUp() override
    {
        MachineStateFixture::SetUp();
        SetActiveState(view_);
        SetActiveBackEnd(&backEnd_);
    }
    bool Homed() const { return view_.TestModalBit(HomingCommands::kHomedBit); }
    int HomeCalls() const
    {
        int n = 0;
        // rfind with position 0 can match just at the start, so this is a prefix test: "Home 511"
        // and "Home 4" count, "StopJog" does not.
        for (const auto& call : backEnd_.Calls())
            n += call.rfind("Home", 0) == 0 ? 1 : 0;
        return n;
    }

    MachineState view_{"Test"};
    FakeBackEnd backEnd_;
    FakeHomingPort port_;
    int actionState_ = kActionNone;
    // Shares actionState_ with the test in both directions: a started homing shows up there, and a
    // value set by the test decides how the next command is taken.
    HomingCommands homing_{port_, actionState_};
};

TEST_F(HomingTest, NoQuestionWhenHomedNotWantedInDemoOrAutoHomed)
{
    // Each entry gives one reason to skip the question, to show that it is enough by itself.
    const std::vector<std::function<void()>> setups = {
        [&] { view_.SetModalFlag(HomingCommands::kHomedBit, true); },
        [&] { GetMachineSettings().WarnHomeMode = 2; },
        [&] { GetMachineSettings().DemoMode = 1; },
        [&] { backEnd_.inputs[HomingCommands::kAutoHomingDoneInput] = true; },
    };
    for (std::size_t i = 0; i < setups.size(); ++i) {
        // Undoes what the previous entry set, so the reasons do not add up from round to round.
        view_.SetModalFlag(HomingCommands::kHomedBit, false);
        GetMachineSettings() = MachineSettings{};
        backEnd_.inputs.clear();
        setups[i]();
        EXPECT_TRUE(homing_.CheckHoming(true)) << i;
        EXPECT_EQ(port_.asked, 0) << i;
    }
    EXPECT_TRUE(backEnd_.outputs[HomingCommands::kHomingCompletedOutput]);
}

// The first three columns after the answer are inputs, the last three the outcome. "Home now"
// returns false even when the homing starts, since the caller's own motion must not go on. "No
// homing" marks the axes as homed and returns proceed unchanged. Cancel changes nothing, so the
// next check would ask again.
TEST_F(HomingTest, TheThreeAnswers)
{
    struct Row {
        int answer;
        bool right, motion, proceed;
        bool result, homed, homingStarted;
    };
    const Row rows[] = {
        {HomingCommands::kAnswerHomeNow, true, true, true, false, false, true},
        {HomingCommands::kAnswerHomeNow, false, true, true, false, false, false},
        {HomingCommands::kAnswerHomeNow, true, false, true, false, false, false},
        {HomingCommands::kAnswerNoHoming, true, true, true, true, true, false},
        {HomingCommands::kAnswerNoHoming, true, true, false, false, true, false},
        {5101 /* cancel */, true, true, true, false, false, false},
    };
    for (const Row& r : rows) {
        view_.SetModalFlag(HomingCommands::kHomedBit, false);
        actionState_ = kActionNone;
        // The fake's calls pile up over the rows, so the difference is compared rather than the
        // total.
        const int homes = HomeCalls();
        port_.answer = r.answer;
        port_.rightGiven = r.right;
        port_.motionAllowed = r.motion;
        EXPECT_EQ(homing_.CheckHoming(r.proceed), r.result) << r.answer << r.right << r.motion;
        EXPECT_EQ(Homed(), r.homed) << r.answer;
        EXPECT_EQ(HomeCalls() - homes, r.homingStarted ? 1 : 0) << r.answer << r.right << r.motion;
        EXPECT_EQ(actionState_, r.homingStarted ? kActionHoming : kActionNone);
    }
    // A jog asks with proceed false: after "No homing" that jog does not start, the next asks nothing.
    port_.answer = HomingCommands::kAnswerNoHoming;
    // The last row left the axes not homed, so this call does ask. It marks them homed and returns
    // the false it was given; the count is read after it and must not rise on the next call.
    EXPECT_FALSE(homing_.CheckHoming(false));
    const int asked = port_.asked;
    EXPECT_TRUE(homing_.CheckHoming(true));
    EXPECT_EQ(port_.asked, asked);
}

// Walks one object through its states, so the order of the steps matters: the outcome of a call
// depends on the action state left by the one before or set by hand.
TEST_F(HomingTest, StartHomingAxesAndStates)
{
    for (int axis : {9, -2, 100})
        EXPECT_FALSE(homing_.StartHoming(axis)) << axis;
    EXPECT_EQ(HomeCalls(), 0);
    // A number outside the axis range is turned down before the user is asked to confirm.
    EXPECT_TRUE(port_.confirmed.empty());

    EXPECT_TRUE(homing_.StartHoming(HomingCommands::kAllAxes));
    EXPECT_TRUE(port_.confirmed.empty());
    // The argument is a mask with one bit per axis. Nine axes give 2^9 - 1 = 511, and axis 2 alone
    // gives 1 << 2 = 4 further down.
    EXPECT_EQ(backEnd_.Calls().back(), "Home 511");
    EXPECT_EQ(actionState_, kActionHoming);
    // A second command stops the running homing.
    EXPECT_FALSE(homing_.StartHoming(2));
    EXPECT_EQ(backEnd_.Calls().back(), "StopJog");
    // During a jog nothing happens.
    actionState_ = kActionJog;
    const auto calls = backEnd_.Calls().size();
    EXPECT_FALSE(homing_.StartHoming(1));
    EXPECT_EQ(backEnd_.Calls().size(), calls);

    actionState_ = kActionNone;
    EXPECT_TRUE(homing_.StartHoming(2));
    // Homing a single axis asks for confirmation with the axis letter, index 2 being Z, while
    // homing all axes above asked nothing.
    EXPECT_EQ(port_.confirmed, std::vector<std::string>{"Z"});
    EXPECT_EQ(backEnd_.Calls().back(), "Home 4");

    // Refused by the question or by the machine state: nothing starts.
    actionState_ = kActionNone;
    port_.confirm = false;
    EXPECT_FALSE(homing_.StartHoming(0));
    port_.confirm = true;
    port_.motionAllowed = false;
    EXPECT_FALSE(homing_.StartHoming(0));
    EXPECT_EQ(actionState_, kActionNone);

    // The custom homing macro.
    port_.motionAllowed = true;
    GetAxisParameters().HomingOrder = 6;
    EXPECT_TRUE(homing_.StartHoming(2));
    // Put back by hand so that the second command cannot be taken for a stop of the first.
    actionState_ = kActionNone;
    EXPECT_TRUE(homing_.StartHoming(-1));
    // With this homing order the work goes to a macro line instead of a Home call: the axis letter
    // followed by 0 for one axis, the bare G74 for -1.
    EXPECT_EQ(port_.macros, (std::vector<std::string>{"G74 Z0", "G74"}));
}

// Changes one or two inputs at a time and computes the enables anew. The inputs keep their values
// from step to step, so a step inserted in the middle affects the ones after it.
TEST(ComputeJogging, Table)
{
    std::set<RightId> refused;
    // Captures refused by reference, so later changes to the set take effect without building the
    // function again.
    auto right = [&](RightId id) { return !refused.count(id); };
    JoggingInputs in;
    in.machineState = kStatusDemo;
    in.axisLetters = {true, false, false, false, false, false, false}; // Z only
    in.execFlags = 0x1;
    JoggingEnables e = ComputeJogging(in, right);
    // X and Y have fields of their own, while jogAxes follows axisLetters by index: entry 0 is Z
    // and on, entry 1 has no letter and is off.
    EXPECT_TRUE(e.ena && e.jogX && e.jogY && e.diagonals && e.jogAxes[0] && e.park && e.zero && e.homeAll);
    EXPECT_FALSE(e.jogAxes[1]);
    EXPECT_TRUE(e.start && e.startAllowed && e.spindleCw && e.mist && e.flood && e.outputList);
    EXPECT_FALSE(e.stop || e.runFrom || e.maintenance);

    // A running program: no jogging, no homing, Stop on.
    in.execFlags = 0x2;
    e = ComputeJogging(in, right);
    // Mist stays available during a run although the spindle and tool change do not, so outputs
    // are not switched off as one group.
    EXPECT_FALSE(e.ena || e.jogX || e.park || e.homeAll || e.start || e.spindleCw || e.toolChange);
    EXPECT_TRUE(e.stop && e.mist);
    // Homing runs: its button stays on to stop it.
    in.execFlags = 0x1;
    in.actionState = kActionHoming;
    e = ComputeJogging(in, right);
    EXPECT_TRUE(e.homeAll);
    EXPECT_FALSE(e.ena || e.start);
    // A right withdrawn takes only its controls.
    in.actionState = kActionNone;
    // The diagonals need both axes, so withdrawing Y takes them along while X stays. Flood does
    // not depend on the right for mist.
    refused = {Rights::ActionJogY, Rights::ActionOutputsMist};
    e = ComputeJogging(in, right);
    EXPECT_TRUE(e.jogX && e.flood);
    EXPECT_FALSE(e.jogY || e.diagonals || e.mist);
    refused.clear();
    // Door open: jogging only with "SafetyDoorMode" 3, never a start.
    in.machineState = kStatusDoorOpen;
    EXPECT_FALSE(ComputeJogging(in, right).ena);
    // Stays 3 for the rest of the test; the later states are therefore checked with the most
    // permissive door setting.
    in.safetyDoorMode = 3;
    e = ComputeJogging(in, right);
    EXPECT_TRUE(e.ena && e.maintenance);
    EXPECT_FALSE(e.start);
    // Interrupted and the line changed: Start and Run-from; a stopped program: Rewind.
    in.machineState = kStatusReady;
    // 0x14 is 0x10 and 0x4 together, one bit for each of the two conditions named above. 0x20
    // below replaces them, which takes Start away and brings Rewind.
    in.execFlags = 0x14;
    e = ComputeJogging(in, right);
    EXPECT_TRUE(e.start && e.runFrom);
    in.execFlags = 0x20;
    e = ComputeJogging(in, right);
    EXPECT_TRUE(e.rewind);
    EXPECT_FALSE(e.start);
    // An MDI line runs: the macro stop button only.
    in.actionState = kActionMdi;
    e = ComputeJogging(in, right);
    EXPECT_TRUE(e.macroStop && e.mist);
    EXPECT_FALSE(e.macroList || e.macroStart || e.spindleCw);
    // No connection: nothing moves.
    in.actionState = kActionNone;
    // The action is none again, so the lost connection is what turns these off, including mist,
    // which stayed on through the program run and the MDI line.
    in.machineState = kStatusNoConnection;
    e = ComputeJogging(in, right);
    EXPECT_FALSE(e.ena || e.start || e.mist || e.homeAll);
}

} // namespace
} // namespace talvex::test

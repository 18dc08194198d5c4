// The one road of G-code lines, the spindle and coolant buttons with their rights and busy rule,
// torch height control and the soft-limit switch.
#include "ui/main/control/roads/CommandLine.h"

#include "interp/InterpreterFixture.h"
#include "support/FakeBackEnd.h"
#include "ui/main/control/MainWindowState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

namespace talvex::test {
namespace {

// A recording port and a fake back end stand in for the window and the machine, and CommandLine is
// driven between them. A test sets the port's plain fields and the interpreter view's modal bits
// or variables, calls one method, and then compares what came out. The back end writes each call
// down as text, such as ExecuteMdi "M3", so both the order and the arguments are checked. The port
// keeps what it was asked and counts the button refreshes. Modal bits live in the view and are
// shared by all steps of a test, so loops set them again for each case.
class RecordingCommandPort : public CommandLinePort {
public:
    bool CheckRight(RightId right, bool silent) override
    {
        asked.push_back({right, silent});
        return !denied.count(right);
    }
    bool CheckMotionAllowed(bool inMaintenance, bool withDoorOpen) override
    {
        ++motionChecks;
        motionArgs = {inMaintenance, withDoorOpen};
        return motionAllowed;
    }
    bool IsProgramRunning() override { return programRunning; }
    void UpdateSpindleButtons() override { ++spindleUpdates; }
    void UpdateCoolantButtons() override { ++coolantUpdates; }
    bool ThcShown() override { return thcShown; }
    void ShowSoftLimitBoxes(bool enabled, bool ticked) override
    {
        boxesEnabled = enabled;
        boxesTicked = ticked;
    }
    void ShowSoftLimitIcon(bool on) override { iconOn = on; }

    std::set<RightId> denied;
    std::vector<std::pair<RightId, bool>> asked;
    bool motionAllowed = true, programRunning = false, thcShown = false;
    int motionChecks = 0, spindleUpdates = 0, coolantUpdates = 0;
    std::pair<bool, bool> motionArgs;
    bool boxesEnabled = false, boxesTicked = false, iconOn = false;
};

class CommandLineTest : public InterpreterFixture {
protected:
    void SetUp() override
    {
        InterpreterFixture::SetUp();
        SetActiveBackEnd(&backEnd_);
        state_.ActiveMachine = &stage_;
        // The first test shows that a value of 0 holds back G79 while 1, 3 and even NaN let it
        // through. Starting at 1 keeps that rule out of the way of the other tests.
        view_.SetVar(CommandLine::kToolKnownVar, 1);
    }
    static constexpr int Bit(int bit) { return 1 << bit; }

    // The back end's calls since the last time they were taken.
    std::vector<std::string> TakeCalls()
    {
        // The back end's list grows for the whole test, so taken_ remembers how much was already
        // looked at. With two calls taken and a third made, the copy starts at begin + 2 and holds
        // just the third.
        const std::vector<std::string> all = backEnd_.Calls();
        std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(taken_), all.end());
        taken_ = all.size();
        return fresh;
    }

    RecordingCommandPort port_;
    FakeBackEnd backEnd_;
    std::size_t taken_ = 0;
    MainWindowState state_;
    // Declared last because it is built from port_ and state_ above. It refers to port_ itself, so
    // a test may assign a new RecordingCommandPort to port_ and the same command_ goes on with the
    // cleared one.
    CommandLine command_{port_, state_, parser_, GetMachineSettings()};
};

// The hold compares the whole string: with #940 at 0, "g79" and "G79 " still go out, and only
// "G79" is stopped. A stopped line must leave one message and no call to the back end.
TEST_F(CommandLineTest, OnlyTheExactG79WaitsForAKnownTool)
{
    constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double var940;
        const char* line;
        bool sent;
    };
    const Case cases[] = {
        {0, "G79", false}, {kNaN, "G79", true}, {3, "G79", true},  {0, "g79", true},
        {0, "G79 ", true}, {0, "M3", true},      {0, "CALL \"Startup.txt\"", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line + std::string(" #940=") + std::to_string(c.var940));
        // Detached for each case, so a chain attached by an earlier line cannot pass for this
        // one's. The held line then has to leave the parser with no chain at all.
        parser_.Attach(nullptr, nullptr);
        view_.SetVar(CommandLine::kToolKnownVar, c.var940);
        // Messages of earlier cases may still be in the list, so only the growth is compared: none
        // for a sent line, one for a held line.
        const std::size_t messagesBefore = Messages().size();
        command_.ExecuteCommand(c.line);
        if (c.sent) {
            EXPECT_EQ(TakeCalls(), std::vector<std::string>{"ExecuteMdi \"" + std::string(c.line) + "\""});
            // The interpreter runs the line on the active machine's chain and view.
            EXPECT_EQ(parser_.GetChain(), &stage_);
            EXPECT_EQ(parser_.GetAttachedState(), &view_);
            EXPECT_EQ(Messages().size(), messagesBefore);
        } else {
            EXPECT_TRUE(TakeCalls().empty());
            EXPECT_EQ(parser_.GetChain(), nullptr);
            ASSERT_EQ(Messages().size(), messagesBefore + 1);
            EXPECT_NE(Messages().back().find("tool length was not measured"), std::string::npos);
        }
    }
}

TEST_F(CommandLineTest, ButtonsSendTheLineOfTheirModalBitWhenIdle)
{
    struct Case {
        int code;
        int bits;
        const char* line; // nullptr: nothing sent
        bool spindle;
    };
    // Each button looks at its own bit alone: code 8 with only mist on sends M8, with flood on M9.
    // Codes 5 and 0 belong to no button, although M5 is the line by which the spindle buttons
    // stop.
    const Case cases[] = {
        {3, 0, "M3", true},
        // Counter-clockwise does not count as the clockwise button's state.
        {3, Bit(kModalSpindleCcw), "M3", true},
        {3, Bit(kModalSpindleCw), "M5", true},
        {4, 0, "M4", true},
        {4, Bit(kModalSpindleCcw), "M5", true},
        {7, 0, "M7", false},
        {7, Bit(kModalCoolantMist) | Bit(kModalCoolantFlood), "M9", false},
        {8, Bit(kModalCoolantMist), "M8", false},
        {8, Bit(kModalCoolantFlood), "M9", false},
        {5, 0, nullptr, false},
        {0, Bit(kModalSpindleCw), nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("M" + std::to_string(c.code));
        view_.SetModalBits(c.bits);
        // A new port puts the counters back to zero, so the expected one refresh is that of this
        // press.
        port_ = RecordingCommandPort();
        command_.ToggleMFunction(c.code);
        if (!c.line) {
            EXPECT_TRUE(TakeCalls().empty());
            // An unknown code is turned away before any right is asked, so the user sees no
            // refusal for it.
            EXPECT_TRUE(port_.asked.empty());
            continue;
        }
        EXPECT_EQ(TakeCalls(), std::vector<std::string>{"ExecuteMdi \"" + std::string(c.line) + "\""});
        // Maintenance mode may switch, an open door may not.
        EXPECT_EQ(port_.motionArgs, std::make_pair(true, false));
        EXPECT_EQ(port_.spindleUpdates, c.spindle ? 1 : 0);
        EXPECT_EQ(port_.coolantUpdates, c.spindle ? 0 : 1);
        // The button waits for the machine: the modal bits are not touched here.
        EXPECT_EQ(view_.GetModalBits(), c.bits);
    }
}

// While busy no line can go through the interpreter, so coolant goes to the outputs and the
// spindle buttons do nothing. The presses 7, 8, 7, 3, 4 give mist on, flood on, mist off and then
// no further call.
TEST_F(CommandLineTest, WhileBusyOnlyTheCoolantSwitchesItsOutputDirectly)
{
    for (const bool programRuns : {true, false}) {
        SCOPED_TRACE(programRuns ? "program" : "direct action");
        port_.programRunning = programRuns;
        // Each pass makes just one of the two reasons true, which shows that a running program or
        // a direct action is enough on its own.
        state_.ActionState = programRuns ? kActionNone : kActionJog;
        // The first pass ends with flood on. Without this reset, pressing 8 in the second pass
        // would switch it off and send 0 instead of 1.
        view_.SetModalBits(0);
        command_.ToggleMFunction(7);
        // Here the press sets the bit itself, unlike the idle case. That is what makes the second
        // press of 7 send 0.
        EXPECT_TRUE(view_.TestModalBit(kModalCoolantMist));
        command_.ToggleMFunction(8);
        command_.ToggleMFunction(7);
        command_.ToggleMFunction(3);
        command_.ToggleMFunction(4);
        EXPECT_EQ(TakeCalls(), (std::vector<std::string>{"SetOutputBuffered 7 1", "SetOutputBuffered 8 1",
                                                              "SetOutputBuffered 7 0"}));
        EXPECT_FALSE(view_.TestModalBit(kModalCoolantMist));
        EXPECT_TRUE(view_.TestModalBit(kModalCoolantFlood));
        EXPECT_FALSE(view_.TestModalBit(kModalSpindleCw));
        // One refresh for each of the three coolant presses, and none for the two spindle presses
        // that did nothing.
        EXPECT_EQ(port_.coolantUpdates, 3);
        EXPECT_EQ(port_.spindleUpdates, 0);
        port_ = RecordingCommandPort();
    }
}

// The right is asked first and the motion check second, and a no from either ends the press. Both
// are tried idle and busy, because the direct output path must not get round them.
TEST_F(CommandLineTest, ARefusedRightOrMotionCheckChangesNothing)
{
    const std::pair<int, RightId> rights[] = {{3, Rights::ActionOutputsSpindleCW},
                                              {4, Rights::ActionOutputsSpindleCCW},
                                              {7, Rights::ActionOutputsMist},
                                              {8, Rights::ActionOutputsFlood}};
    for (const bool busy : {false, true}) {
        for (const auto& [code, right] : rights) {
            SCOPED_TRACE("M" + std::to_string(code) + (busy ? " busy" : ""));
            port_ = RecordingCommandPort();
            port_.programRunning = busy;
            port_.denied = {right};
            command_.ToggleMFunction(code);
            // Asked with its message, before anything else.
            ASSERT_EQ(port_.asked.size(), 1U);
            EXPECT_EQ(port_.asked[0], std::make_pair(right, false));
            // A missing right ends the press at once, so the motion check, with any message of its
            // own, is not reached.
            EXPECT_EQ(port_.motionChecks, 0);

            port_ = RecordingCommandPort();
            port_.programRunning = busy;
            port_.motionAllowed = false;
            command_.ToggleMFunction(code);
            EXPECT_EQ(port_.motionChecks, 1);
            EXPECT_EQ(port_.spindleUpdates + port_.coolantUpdates, 0);
        }
    }
    // Calls() holds everything since the test began, so this one look covers all sixteen refused
    // presses.
    EXPECT_TRUE(backEnd_.Calls().empty());
    EXPECT_EQ(view_.GetModalBits() & 0xF, 0);
}

// ToggleThc sends the opposite of what the port says is shown, not of what was last sent. After
// the first SetThc 1, a shown state of true gives 0 and a shown state of false gives 1.
TEST_F(CommandLineTest, TorchHeightControlFollowsTheShownState)
{
    command_.SetThcEnabled(true);
    port_.thcShown = true;
    command_.ToggleThc();
    port_.thcShown = false;
    command_.ToggleThc();
    EXPECT_EQ(backEnd_.Calls(), (std::vector<std::string>{"SetThc 1", "SetThc 0", "SetThc 1"}));
    SetActiveBackEnd(nullptr);
    command_.ToggleThc(); // nothing to switch
}

TEST_F(CommandLineTest, SoftLimitsStayOnWhenEnforcedOrWithoutTheRight)
{
    struct Case {
        bool enforce, right, wanted;
        bool enabled, on;
    };
    // The boxes are enabled only when limits are not enforced and the right is there. If they are
    // disabled, the limits are on whatever was wanted: enforce with wanted false still ends as on.
    const Case cases[] = {
        {false, true, false, true, false},
        {false, true, true, true, true},
        {true, true, false, false, true},
        {false, false, false, false, true},
        {true, false, true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "enforce " << c.enforce << " right " << c.right << " wanted " << c.wanted);
        GetMachineSettings().EnforceSoftLimits = c.enforce;
        port_ = RecordingCommandPort();
        if (!c.right)
            port_.denied = {Rights::SpecialSoftLimits};
        // The view starts at the opposite of the expected result, so a call that forgot to write
        // it would be noticed.
        view_.SetSoftLimits(!c.on);
        command_.UpdateSoftLimits(c.wanted);
        EXPECT_EQ(port_.boxesEnabled, c.enabled);
        EXPECT_EQ(port_.boxesTicked, c.on);
        EXPECT_EQ(port_.iconOn, c.on);
        EXPECT_EQ(view_.IsSoftLimits(), c.on);
        // The right is asked silently: the boxes are simply disabled.
        for (const auto& [right, silent] : port_.asked)
            EXPECT_TRUE(silent);
    }
}

} // namespace
} // namespace talvex::test

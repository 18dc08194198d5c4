// The "Rotation" button's road over the fake back end, with the dialog's real model worked by a
// script: the refusals in front of the dialog, the G68/G69 line of each answer, the rotary axes
// turned by their steps from where they stand at "Execute", and the turn that waits for the
// rotation line's end.
#include "ui/main/control/OffsetFixture.h"

#include "core/users/Rights.h"
#include "machine/BackEnd.h"
#include "support/AxisLetterCodes.h"

#include <cmath>
#include <functional>

namespace talvex::test {
namespace {

using Step = RotationModel::Step;
namespace L = letters;

// Places of the rotary axes in an AxisVector, with B between them at 4. The model counts its axes
// from 0 instead, so C is 5 here and 2 in SelectedAxis.
constexpr int kAxisA = 3, kAxisC = 5;
const char* const kNotTurned = "The rotary axes were not turned: the rotation command did not end normally.";

class RotationOpenerTest : public OffsetFixture {
protected:
    // Two things outlive a single test and are put into a known state here: the real machine's
    // position, saved for TearDown, and the chosen rotary axis, which is static in RotationModel.
    // Choosing A needs a model that has the axis, hence the temporary one with three positions.
    void SetUp() override
    {
        OffsetFixture::SetUp();
        realPosition_ = RealState().GetPosition();
        GetAxisMap().Build({L::X, L::Y, L::Z, L::A, L::B, L::C}, kMillingMachine, GetAxisParameters());
        // No axis chosen from an earlier case.
        RotationModel({0.0, 0.0, 0.0}).Choose("A");
    }
    void TearDown() override
    {
        RealState().SetPosition(realPosition_);
        OffsetFixture::TearDown();
    }
    // Where the machine stands: as the dialog reads it at opening and as the back end reports it.
    void StandAt(const AxisVector& position)
    {
        RealState().SetPosition(position);
        backEnd_.actPos = position;
    }
    // Y stands at 2 so that the expected moves show a linear axis being carried along at its own
    // position and not at 0.
    static AxisVector Rotary(double a, double b, double c)
    {
        AxisVector p;
        p[1] = 2;
        p[kAxisA] = a;
        p[kAxisA + 1] = b;
        p[kAxisC] = c;
        return p;
    }
    // Opens "Rotation", works its model and ends it with the result.
    void Rotate(const std::function<void(RotationModel&)>& steps, int result = kDialogOk)
    {
        // The steps and the result are captured by value, because the script stays in window_
        // after this method has returned.
        window_.rotateScript = [steps, result](RotationModel& model) {
            steps(model);
            return result;
        };
        offsets_.OnRotate();
    }

    AxisVector realPosition_;
};

// No line goes out if the dialog is left without a step or cancelled. An angle that ends near 0,
// like 0.004 after +90 and -90, or a reset sends G69; other angles send G68 with the total. Steps
// that cancel each other still count as an answer: 22.5 - 15 + 15 sends R22.5 again.
TEST_F(RotationOpenerTest, EachAnswerSendsItsLine)
{
    const struct {
        const char* name;
        std::function<void(RotationModel&)> steps;
        std::vector<std::string> lines;
    } cases[] = {
        {"no step", [](RotationModel&) {}, {}},
        {"0.004 +90 -90",
         [](RotationModel& m) {
             m.SetAngle(0.004);
             m.StepAngle(Step::Plus90);
             m.StepAngle(Step::Minus90);
         },
         {"G69"}},
        {"0 +15", [](RotationModel& m) { m.StepAngle(Step::Plus15); }, {"G17 G68 R15.0"}},
        {"22.5 -15 +15",
         [](RotationModel& m) {
             m.SetAngle(22.5);
             m.StepAngle(Step::Minus15);
             m.StepAngle(Step::Plus15);
         },
         {"G17 G68 R22.5"}},
        {"reset from 30",
         [](RotationModel& m) {
             m.SetAngle(30);
             m.Reset();
         },
         {"G69"}},
        {"270 +90 reset",
         [](RotationModel& m) {
             m.SetAngle(270);
             m.StepAngle(Step::Plus90);
             m.Reset();
         },
         {"G69"}},
        {"steps then cancel", [](RotationModel& m) { m.StepAngle(Step::Plus90); }, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window_.commands.clear();
        // A case that sends a line leaves kActionMdi behind, so each one starts from idle again.
        state_.ActionState = kActionNone;
        Rotate(c.steps, std::string(c.name) == "steps then cancel" ? kDialogCancel : kDialogOk);
        EXPECT_EQ(window_.commands, c.lines);
        EXPECT_EQ(state_.ActionState, c.lines.empty() ? kActionNone : kActionMdi);
        EXPECT_TRUE(Moves().empty());
    }
    // Five of the seven cases send a line, and each of those begins one direct action; the
    // untouched and the cancelled dialog begin none.
    EXPECT_EQ(window_.suspended, 5);
}

TEST_F(RotationOpenerTest, TheDialogStartsFromTheRotationInForce)
{
    // A turn of 30 degrees about axis 2 is put into the view's transformation, which the dialog
    // has to show as its start angle.
    view_.GetCurrTransformation().AddRotation(2, 30, Vector3D());
    Rotate([](RotationModel& m) { EXPECT_NEAR(m.GetAngle(), 30, 1e-9); });
    // The angle is checked inside the script, which runs only if the dialog is shown; this count
    // proves that it was.
    EXPECT_EQ(window_.rotateDialogs, 1);
    EXPECT_TRUE(window_.commands.empty());
}

// A missing right and a running machine each keep the dialog closed. The jog at the end is no
// refusal: it is stopped and the dialog opens.
TEST_F(RotationOpenerTest, RefusalsOpenNoDialog)
{
    window_.refusedRights.insert(Rights::SpecialChangeOffsets);
    Rotate([](RotationModel& m) { m.StepAngle(Step::Plus90); });
    EXPECT_EQ(window_.rotateDialogs, 0);
    EXPECT_EQ(window_.messages, std::vector<std::string>{"no right"});

    window_.refusedRights.clear();
    window_.machineRunning = true;
    Rotate([](RotationModel& m) { m.StepAngle(Step::Plus90); });
    EXPECT_EQ(window_.rotateDialogs, 0);
    EXPECT_TRUE(window_.commands.empty());

    // A direct move in progress is stopped before the dialog opens.
    window_.machineRunning = false;
    state_.ActionState = kActionJog;
    Rotate([](RotationModel&) {}, kDialogCancel);
    EXPECT_EQ(window_.rotateDialogs, 1);
    EXPECT_EQ(Moves(), std::vector<std::string>{"StopJog"});
    EXPECT_EQ(state_.ActionState, kActionNone);
}

// The target of a turn is the back end's position at the end of the dialog plus the sum of the
// steps, without wrapping to 0..360; the gauge does wrap. In the expected texts a rotary axis at 0
// is left out, and F20.0 agrees with the window's jogSpeed.
TEST_F(RotationOpenerTest, RotaryAxesTurnByTheirStepsFromWhereTheyStandAtExecute)
{
    // C at 350, +15: forward to 365, not back by 345.
    StandAt(Rotary(0, 0, 350));
    Rotate([](RotationModel& m) {
        m.Choose("C");
        m.StepAxis(Step::Plus15);
        // 350 + 15 is 365, which the gauge shows as 5 while the move keeps 365.
        EXPECT_EQ(m.AxisGaugeValue(), 5);
    });
    EXPECT_EQ(Moves(), std::vector<std::string>{"MoveTo X0.0 Y2.0 Z0.0 C365.0 F20.0 safeZ=0.0 direct=0"});
    EXPECT_EQ(RotationModel::SelectedAxis(), 2);

    // A and C in one move, every other axis where it stands.
    state_.ActionState = kActionNone;
    StandAt(Rotary(-30, 7, 10));
    Rotate([](RotationModel& m) {
        m.Choose("A");
        m.StepAxis(Step::Minus90);
        // -30 - 90 is -120, shown as 240 on the gauge; the move below keeps -120.
        EXPECT_EQ(m.AxisGaugeValue(), 240);
        m.Choose("C");
        m.StepAxis(Step::Plus90);
    });
    EXPECT_EQ(Moves().back(), "MoveTo X0.0 Y2.0 Z0.0 A-120.0 B7.0 C100.0 F20.0 safeZ=0.0 direct=0");

    // A handwheel jog while the dialog is open stays: A went from 10 to 12, then +15.
    state_.ActionState = kActionNone;
    StandAt(Rotary(10, 0, 0));
    Rotate([this](RotationModel& m) {
        m.Choose("A");
        // Only the back end's position moves; the one the dialog was opened with stays at 10. The
        // expected 27 is 12 + 15, where a target worked out at opening would be 25.
        backEnd_.actPos[kAxisA] = 12;
        m.StepAxis(Step::Plus15);
    });
    EXPECT_EQ(Moves().back(), "MoveTo X0.0 Y2.0 Z0.0 A27.0 F20.0 safeZ=0.0 direct=0");
    // Three turns, and each asked for homing and for permission to move once.
    EXPECT_EQ(window_.homingChecks, 3);
    EXPECT_EQ(window_.motionChecks, 3);
    EXPECT_TRUE(window_.commands.empty());
}

TEST_F(RotationOpenerTest, AMachineWithoutRotaryAxesNeverTurnsOne)
{
    GetAxisMap().Build({L::X, L::Y, L::Z}, kMillingMachine, GetAxisParameters());
    Rotate([](RotationModel& m) {
        EXPECT_FALSE(m.HasAxes());
        // A step without an axis to turn has to be harmless: the selection stays at 0 and neither
        // a move nor a line follows.
        m.StepAxis(Step::Plus90);
    });
    EXPECT_EQ(RotationModel::SelectedAxis(), 0);
    EXPECT_TRUE(Moves().empty());
    EXPECT_TRUE(window_.commands.empty());

    // Only C: it is offered alone and chosen.
    GetAxisMap().Build({L::X, L::Y, L::Z, L::C}, kMillingMachine, GetAxisParameters());
    // 40 - 15 gives the 25 expected below.
    StandAt(Rotary(0, 0, 40));
    Rotate([](RotationModel& m) {
        EXPECT_EQ(m.Offered(), std::vector<std::string>{"C"});
        EXPECT_EQ(RotationModel::SelectedAxis(), 2);
        m.StepAxis(Step::Minus15);
    });
    EXPECT_EQ(Moves(), std::vector<std::string>{"MoveTo X0.0 Y2.0 Z0.0 C25.0 F20.0 safeZ=0.0 direct=0"});
}

// If the dialog gives both an angle and an axis step, the G68 line goes first and the turn is kept
// until DirectActionClosed. It is then made only if the flags hold kRunDone without kRunError and
// the back end is ready or in demo mode; otherwise it is dropped with a message.
TEST_F(RotationOpenerTest, TheTurnWaitsForTheRotationLineAndNeedsItsNormalEnd)
{
    const auto workpieceAndA = [](RotationModel& m) {
        m.StepAngle(Step::Plus90);
        m.Choose("A");
        m.StepAxis(Step::Plus15);
    };
    const struct {
        const char* name;
        std::uint32_t flags;
        int state;
        bool turns;
    } cases[] = {
        {"done", kRunDone, kStatusReady, true},
        {"done in demo mode", kRunDone, kStatusDemo, true},
        {"error", kRunDone | kRunError, kStatusReady, false},
        {"stopped", kRunBreakRequested, kStatusReady, false},
        {"fault", kRunDone, kStatusEstop, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window_.commands.clear();
        window_.messages.clear();
        state_.ActionState = kActionNone;
        // The case before may have left demo mode or an emergency stop, so the back end is ready
        // again before the dialog is opened.
        backEnd_.state = kStatusReady;
        StandAt(Rotary(10, 0, 0));
        Rotate(workpieceAndA);
        EXPECT_EQ(window_.commands, std::vector<std::string>{"G17 G68 R90.0"});
        // The fake back end keeps its calls over all cases, so the moves are counted from here and
        // not from 0.
        const std::size_t moves = Moves().size();
        // The line runs; the follow-up ends it.
        backEnd_.state = c.state;
        // Set to idle before the close is reported, as it is once the line has ended; the turn
        // starts a new direct action.
        state_.ActionState = kActionNone;
        offsets_.DirectActionClosed(c.flags);
        if (c.turns) {
            ASSERT_EQ(Moves().size(), moves + 1);
            EXPECT_EQ(Moves().back(), "MoveTo X0.0 Y2.0 Z0.0 A25.0 F20.0 safeZ=0.0 direct=0");
            EXPECT_TRUE(window_.messages.empty());
        } else {
            EXPECT_EQ(Moves().size(), moves);
            EXPECT_EQ(window_.messages, std::vector<std::string>{kNotTurned});
        }
        // Told once: a later action's end turns nothing again.
        state_.ActionState = kActionNone;
        // Closed a second time with good flags: a waiting turn is used up by the first close,
        // whether it was made or refused.
        offsets_.DirectActionClosed(kRunDone);
        EXPECT_EQ(Moves().size(), moves + (c.turns ? 1 : 0));
    }
}

TEST_F(RotationOpenerTest, TheTurnRunsTheHomingQuestionAndTheMotionCheck)
{
    StandAt(Rotary(10, 0, 0));
    window_.motionAllowed = false;
    // No axis is chosen in the script; the step goes to A, which SetUp selected.
    Rotate([](RotationModel& m) { m.StepAxis(Step::Plus90); });
    EXPECT_TRUE(Moves().empty());
    EXPECT_EQ(window_.messages, std::vector<std::string>{"motion refused"});
    EXPECT_EQ(state_.ActionState, kActionNone);

    window_.motionAllowed = true;
    window_.homed = false;
    Rotate([](RotationModel& m) { m.StepAxis(Step::Plus90); });
    EXPECT_TRUE(Moves().empty());
    // Homing is asked first, in both attempts. The second one ends there, so the motion check
    // stays at the single call of the first.
    EXPECT_EQ(window_.homingChecks, 2);
    EXPECT_EQ(window_.motionChecks, 1) << "not asked without homing";

    // A damaged position of the axis reaches no drive.
    window_.homed = true;
    window_.messages.clear();
    // NaN plus 90 is still NaN, and comparisons with NaN are false, so a plain limit check could
    // let it pass. The move has to be refused with its own message.
    backEnd_.actPos[kAxisA] = std::nan("");
    Rotate([](RotationModel& m) { m.StepAxis(Step::Plus90); });
    EXPECT_TRUE(Moves().empty());
    EXPECT_EQ(window_.messages, std::vector<std::string>{"The target of the move is not a number: nothing moves"});
}

} // namespace
} // namespace talvex::test

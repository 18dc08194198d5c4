// Work offsets over the fake back end: zeroing, typed coordinates, the G53 and running-program
// refusals, choosing a system, the rebuild rules, rotation, the lift after zeroing and the
// rights of each road.
#include "ui/main/control/OffsetFixture.h"

#include "core/Rights.h"
#include "machine/BackEnd.h"
#include "support/AxisLetterCodes.h"

#include <cmath>
#include <functional>

namespace talvex::test {
namespace {

class WorkOffsetsTest : public OffsetFixture {
protected:
    double WorkX() const { return view_.GetCurrTransformation().FromMachine(backEnd_.actPos)[0]; }
    double StoredG54(int axis) const { return GetAxisParameters().Offsets[0][axis]; }
};

TEST_F(WorkOffsetsTest, ZeroOfOneAxisMakesTheCurrentPositionItsWorkZero)
{
    SelectG54(At(20, 0, 0));
    backEnd_.actPos = At(100, 40, 0);
    ASSERT_DOUBLE_EQ(WorkX(), 80);
    offsets_.ResetAxis(0);
    EXPECT_DOUBLE_EQ(StoredG54(0), 100);
    EXPECT_DOUBLE_EQ(view_.GetVar(900), 100);
    EXPECT_DOUBLE_EQ(StoredG54(1), 0) << "only X is zeroed";
    EXPECT_DOUBLE_EQ(WorkX(), 0);
    EXPECT_EQ(window_.handwheelEnds, 1);
    EXPECT_TRUE(Moves().empty()) << "without \"SaveZReset\" nothing moves";
}

TEST_F(WorkOffsetsTest, TypedCoordinatesReadInchesAndRelativeValues)
{
    SelectG54(AxisVector());
    backEnd_.actPos = At(10, 0, 0);
    GetMachineSettings().DisplayInch = true;
    EXPECT_TRUE(offsets_.TypeCoordinate(0, "1", true));
    EXPECT_NEAR(WorkX(), 35.4, 1e-9);

    // Text that is no number changes nothing and says so.
    for (const char* text : {"abc", "", "1,2,3", "nan"}) {
        window_.messages.clear();
        EXPECT_FALSE(offsets_.TypeCoordinate(0, text, false)) << text;
        EXPECT_NEAR(WorkX(), 35.4, 1e-9) << text;
        EXPECT_EQ(window_.messages.size(), 1U) << text;
    }
    GetMachineSettings().DisplayInch = false;
    EXPECT_TRUE(offsets_.TypeCoordinate(0, "-2.5", false));
    EXPECT_DOUBLE_EQ(WorkX(), -2.5);
}

TEST_F(WorkOffsetsTest, MachineCoordinatesAndARunningProgramRefuseEveryShift)
{
    backEnd_.actPos = At(100, 100, 10);
    view_.SetVar(DirectMoves::kCameraOffsetX, 30);
    const auto tryAll = [this] {
        offsets_.ResetAxis(0);
        offsets_.ResetAxis(-1);
        offsets_.SetOffsetToCamera();
        if (offsets_.MayChangeOffsets())
            offsets_.TypeCoordinate(0, "5", false);
    };
    // G53: the machine coordinates never shift.
    view_.SetCurrOffsetFromFile(0);
    tryAll();
    EXPECT_FALSE(offsets_.ChangeOffsetTo(At(1, 2, 3)));
    EXPECT_DOUBLE_EQ(view_.GetCurrTransformation().GetTotalOffset()[0], 0);
    // A running program: its work zero stays where it started.
    SelectG54(At(20, 0, 0));
    window_.running = true;
    tryAll();
    EXPECT_DOUBLE_EQ(StoredG54(0), 20);
    EXPECT_EQ(window_.rebuilds, 0);
    EXPECT_TRUE(window_.messages.empty());
}

TEST_F(WorkOffsetsTest, TheCurrentSystemChosenAgainOnlyRefreshes)
{
    SelectG54(At(5, 0, 0));
    GetAxisParameters().Offsets[0] = At(99, 0, 0);
    window_.interpreterValid = false;
    offsets_.SetCoordMode(1);
    EXPECT_DOUBLE_EQ(view_.GetCurrTransformation().GetTotalOffset()[0], 5) << "nothing loaded";
    EXPECT_EQ(window_.rebuilds, 0);
    EXPECT_EQ(window_.moved, 0);
    EXPECT_EQ(window_.handwheelEnds, 1);
    EXPECT_EQ(window_.shownSystem, 1);
    EXPECT_EQ(window_.displayState, 1);

    // Another system loads its offset, stores #909 and rebuilds for an invalid interpreter.
    GetAxisParameters().Offsets[1] = At(7, 0, 0);
    offsets_.SetCoordMode(2);
    EXPECT_EQ(view_.GetCurrTransNum(), 2);
    EXPECT_DOUBLE_EQ(view_.GetCurrTransformation().GetTotalOffset()[0], 7);
    EXPECT_DOUBLE_EQ(view_.GetVar(909), 2);
    EXPECT_EQ(window_.rebuilds, 1);
    EXPECT_EQ(window_.moved, 1);
    EXPECT_EQ(window_.shownSystem, 2);

    // While a program runs only the displays follow.
    window_.running = true;
    offsets_.SetCoordMode(0);
    EXPECT_EQ(view_.GetCurrTransNum(), 2);
    EXPECT_EQ(window_.handwheelEnds, 2);
    EXPECT_EQ(window_.shownSystem, 2);
}

TEST_F(WorkOffsetsTest, RebuildAfterAnOffsetChangeRuleByRule)
{
    constexpr std::uint32_t kG54 = 1U << 1, kG55 = 1U << 2, kFirst = WorkOffsets::kMovesBeforeOffset;
    struct Row {
        const char* rule;
        int action;
        bool valid;
        std::uint32_t used;
        bool g54Changed, transformChanged, mdiChangedSystem;
        bool rebuild;
    };
    const Row rows[] = {
        {"invalid interpreter", kActionNone, false, 0, false, false, false, true},
        {"invalid interpreter during MDI", kActionMdi, false, 0, false, false, false, false},
        {"used offset changed", kActionNone, true, kG54, true, false, false, true},
        {"another offset changed", kActionNone, true, kG55, true, false, false, false},
        {"moves first, an offset changed", kActionNone, true, kFirst, true, false, false, true},
        {"moves first, nothing changed", kActionNone, true, kFirst, false, false, false, false},
        {"transformation changed", kActionNone, true, 0, false, true, false, true},
        {"MDI changed the system, moves first", kActionMdi, true, kFirst, false, false, true, true},
        {"MDI changed the system", kActionMdi, true, kG55, false, false, true, false},
        {"MDI kept the system, moves first", kActionMdi, true, kFirst, false, false, false, false},
    };
    for (const Row& row : rows) {
        view_.SetCurrOffsetFromFile(1);
        offsets_.NoteMdiStart();
        if (row.mdiChangedSystem)
            view_.SetCurrOffsetFromFile(3);
        view_.ClearChangeFlags();
        if (row.g54Changed) {
            view_.SetCurrOffsetFromFile(1);
            view_.SetCurrOffsetGlobal(At(1, 2, 3));
        }
        if (row.transformChanged)
            view_.SetTransformChanged();
        state_.ActionState = row.action;
        window_.interpreterValid = row.valid;
        window_.usedOffsets = row.used;
        window_.rebuilds = 0;
        offsets_.RebuildIfOffsetsChanged();
        EXPECT_EQ(window_.rebuilds, row.rebuild ? 1 : 0) << row.rule;
    }
}

TEST_F(WorkOffsetsTest, RotationSendsOneCommandAndRotaryAnglesOneMove)
{
    RotationChoice choice;
    choice.rotationChanged = true;
    choice.angle = 0.005;
    offsets_.ApplyRotation(choice);
    choice.angle = 30;
    state_.ActionState = kActionNone;
    offsets_.ApplyRotation(choice);
    EXPECT_EQ(window_.commands, (std::vector<std::string>{"G69", "G17 G68 R30.0"}));
    EXPECT_EQ(state_.ActionState, kActionMdi);
    EXPECT_EQ(window_.suspended, 2);
    // An angle that is no number neither rotates nor clears the rotation.
    state_.ActionState = kActionNone;
    choice.angle = std::nan("");
    offsets_.ApplyRotation(choice);
    EXPECT_EQ(window_.commands.size(), 2U);
    EXPECT_EQ(window_.messages.size(), 1U);
    EXPECT_EQ(state_.ActionState, kActionNone);

    // A configured, B not: one move of A; nothing changed does nothing.
    GetAxisMap().Build({kX, kY, kZ, 4}, kMillingMachine, GetAxisParameters());
    state_.ActionState = kActionNone;
    backEnd_.actPos = At(1, 2, 3);
    RotationChoice rotary;
    offsets_.ApplyRotation(rotary);
    EXPECT_TRUE(Moves().empty());
    rotary.rotaryChanged = {true, true, false};
    rotary.rotaryStep = {45, 90, 0};
    offsets_.ApplyRotation(rotary);
    EXPECT_EQ(Moves(), std::vector<std::string>{"MoveTo X1.0 Y2.0 Z3.0 A45.0 F20.0 safeZ=3.0 direct=0"});
    EXPECT_TRUE(state_.DirectMovePending) << "the poll ends it";
    EXPECT_EQ(window_.commands.size(), 2U);
}

TEST_F(WorkOffsetsTest, ZeroWithSaveZResetLiftsByTheToolLengthAsADirectMove)
{
    GetMachineSettings().SaveZReset = true;
    SelectG54(AxisVector());
    view_.SetCurrTool(1, 1, 5);
    backEnd_.actPos = At(10, 20, 30);
    offsets_.ResetAxis(-1);
    EXPECT_DOUBLE_EQ(StoredG54(2), 30);
    EXPECT_EQ(Moves(), std::vector<std::string>{"MoveTo X10.0 Y20.0 Z35.0 F20.0 safeZ=35.0 direct=0"});
    EXPECT_EQ(state_.ActionState, kActionJog);
    EXPECT_TRUE(state_.DirectMovePending);
    moves_.DirectMove(false, AxisVector());
    EXPECT_EQ(Moves().back(), "StopJog");

    // X alone is not lifted; with the door open the zero stays and the lift is skipped.
    offsets_.ResetAxis(0);
    EXPECT_EQ(Moves().size(), 2U);
    window_.motionAllowed = false;
    backEnd_.actPos = At(10, 20, 12);
    offsets_.ResetAxis(2);
    EXPECT_DOUBLE_EQ(StoredG54(2), 12);
    EXPECT_EQ(Moves().size(), 2U);
    EXPECT_EQ(window_.messages, std::vector<std::string>{"motion refused"});
}

TEST_F(WorkOffsetsTest, OffsetRoadsWithoutTheirRightAreRefusedWithTheMessage)
{
    SelectG54(AxisVector());
    backEnd_.actPos = At(100, 100, 10);
    view_.SetVar(DirectMoves::kCameraOffsetX, 30);
    view_.SetVar(DirectMoves::kCameraOffsetY, -20);
    window_.refusedRights = {Rights::SpecialChangeOffsets};
    offsets_.SetCoordMode(2);
    EXPECT_EQ(view_.GetCurrTransNum(), 1);
    EXPECT_EQ(window_.shownSystem, 1) << "the choice shows the system in force again";
    offsets_.SetOffsetToCamera();
    offsets_.ResetAxis(0);
    EXPECT_EQ(window_.messages, (std::vector<std::string>{"no right", "no right", "no right"}));
    EXPECT_DOUBLE_EQ(StoredG54(0), 0);

    // With it the crosshair becomes the work zero; nothing moves.
    window_.refusedRights.clear();
    offsets_.SetOffsetToCamera();
    EXPECT_DOUBLE_EQ(StoredG54(0), 130);
    EXPECT_DOUBLE_EQ(StoredG54(1), 80);
    EXPECT_DOUBLE_EQ(StoredG54(2), 10);
    EXPECT_TRUE(Moves().empty());
}

TEST_F(WorkOffsetsTest, ShowingTheSystemSetsColoursDrumAndLowestZ)
{
    GetAxisParameters().AutoDrumPos = true;
    GetMachineSettings().DefaultRotDia = 40;
    offsets_.UpdateOffset(true);
    EXPECT_EQ(window_.displayState, 0);
    EXPECT_DOUBLE_EQ(view_.GetVar(WorkOffsets::kLowestZVariable), -200);
    SelectG54(At(10, 20, 30));
    window_.transformUpdates = 0;
    offsets_.UpdateOffset(false);
    EXPECT_EQ(window_.transformUpdates, 1) << "the system changed";
    EXPECT_EQ(window_.displayState, 1);
    const Vector3D drum = GetAxisParameters().DrumPos;
    EXPECT_DOUBLE_EQ(drum.x, 10);
    EXPECT_DOUBLE_EQ(drum.z, 10);
    offsets_.UpdateOffset(false);
    EXPECT_EQ(window_.transformUpdates, 1) << "nothing changed";
}

TEST(OffsetChoiceItems, NameEachSystemWithItsComment)
{
    GetAxisParameters().OffsetComments = {"Vise", "", "", "", "", "Fixture 2"};
    const std::vector<std::string> items = OffsetChoiceItems();
    EXPECT_EQ(items, (std::vector<std::string>{"G53 (machine coordinates)", "G54 (Vise)", "G55 (workpiece offset)",
                                                "G56 (workpiece offset)", "G57 (workpiece offset)",
                                                "G58 (workpiece offset)", "G59 (Fixture 2)"}));
    GetAxisParameters() = AxisParameters{};
}

// The "Rotation" button's road over the fake back end, with the dialog's real model worked by a
// script: the refusals in front of the dialog, the G68/G69 line of each answer, the rotary axes
// turned by their steps from where they stand at "Execute", and the turn that waits for the
// rotation line's end.
using Step = RotationModel::Step;
namespace L = letters;

constexpr int kAxisA = 3, kAxisC = 5;
const char* const kNotTurned = "The rotary axes were not turned: the rotation command did not end normally.";

class RotationOpenerTest : public OffsetFixture {
protected:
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
        window_.rotateScript = [steps, result](RotationModel& model) {
            steps(model);
            return result;
        };
        offsets_.OnRotate();
    }

    AxisVector realPosition_;
};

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
        state_.ActionState = kActionNone;
        Rotate(c.steps, std::string(c.name) == "steps then cancel" ? kDialogCancel : kDialogOk);
        EXPECT_EQ(window_.commands, c.lines);
        EXPECT_EQ(state_.ActionState, c.lines.empty() ? kActionNone : kActionMdi);
        EXPECT_TRUE(Moves().empty());
    }
    EXPECT_EQ(window_.suspended, 5);
}

TEST_F(RotationOpenerTest, TheDialogStartsFromTheRotationInForce)
{
    view_.GetCurrTransformation().AddRotation(2, 30, Vector3D());
    Rotate([](RotationModel& m) { EXPECT_NEAR(m.GetAngle(), 30, 1e-9); });
    EXPECT_EQ(window_.rotateDialogs, 1);
    EXPECT_TRUE(window_.commands.empty());
}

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

TEST_F(RotationOpenerTest, RotaryAxesTurnByTheirStepsFromWhereTheyStandAtExecute)
{
    // C at 350, +15: forward to 365, not back by 345.
    StandAt(Rotary(0, 0, 350));
    Rotate([](RotationModel& m) {
        m.Choose("C");
        m.StepAxis(Step::Plus15);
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
        backEnd_.actPos[kAxisA] = 12;
        m.StepAxis(Step::Plus15);
    });
    EXPECT_EQ(Moves().back(), "MoveTo X0.0 Y2.0 Z0.0 A27.0 F20.0 safeZ=0.0 direct=0");
    EXPECT_EQ(window_.homingChecks, 3);
    EXPECT_EQ(window_.motionChecks, 3);
    EXPECT_TRUE(window_.commands.empty());
}

TEST_F(RotationOpenerTest, AMachineWithoutRotaryAxesNeverTurnsOne)
{
    GetAxisMap().Build({L::X, L::Y, L::Z}, kMillingMachine, GetAxisParameters());
    Rotate([](RotationModel& m) {
        EXPECT_FALSE(m.HasAxes());
        m.StepAxis(Step::Plus90);
    });
    EXPECT_EQ(RotationModel::SelectedAxis(), 0);
    EXPECT_TRUE(Moves().empty());
    EXPECT_TRUE(window_.commands.empty());

    // Only C: it is offered alone and chosen.
    GetAxisMap().Build({L::X, L::Y, L::Z, L::C}, kMillingMachine, GetAxisParameters());
    StandAt(Rotary(0, 0, 40));
    Rotate([](RotationModel& m) {
        EXPECT_EQ(m.Offered(), std::vector<std::string>{"C"});
        EXPECT_EQ(RotationModel::SelectedAxis(), 2);
        m.StepAxis(Step::Minus15);
    });
    EXPECT_EQ(Moves(), std::vector<std::string>{"MoveTo X0.0 Y2.0 Z0.0 C25.0 F20.0 safeZ=0.0 direct=0"});
}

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
        backEnd_.state = kStatusReady;
        StandAt(Rotary(10, 0, 0));
        Rotate(workpieceAndA);
        EXPECT_EQ(window_.commands, std::vector<std::string>{"G17 G68 R90.0"});
        const std::size_t moves = Moves().size();
        // The line runs; the follow-up ends it.
        backEnd_.state = c.state;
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
        offsets_.DirectActionClosed(kRunDone);
        EXPECT_EQ(Moves().size(), moves + (c.turns ? 1 : 0));
    }
}

TEST_F(RotationOpenerTest, TheTurnRunsTheHomingQuestionAndTheMotionCheck)
{
    StandAt(Rotary(10, 0, 0));
    window_.motionAllowed = false;
    Rotate([](RotationModel& m) { m.StepAxis(Step::Plus90); });
    EXPECT_TRUE(Moves().empty());
    EXPECT_EQ(window_.messages, std::vector<std::string>{"motion refused"});
    EXPECT_EQ(state_.ActionState, kActionNone);

    window_.motionAllowed = true;
    window_.homed = false;
    Rotate([](RotationModel& m) { m.StepAxis(Step::Plus90); });
    EXPECT_TRUE(Moves().empty());
    EXPECT_EQ(window_.homingChecks, 2);
    EXPECT_EQ(window_.motionChecks, 1) << "not asked without homing";

    // A damaged position of the axis reaches no drive.
    window_.homed = true;
    window_.messages.clear();
    backEnd_.actPos[kAxisA] = std::nan("");
    Rotate([](RotationModel& m) { m.StepAxis(Step::Plus90); });
    EXPECT_TRUE(Moves().empty());
    EXPECT_EQ(window_.messages, std::vector<std::string>{"The target of the move is not a number: nothing moves"});
}

} // namespace
} // namespace talvex::test

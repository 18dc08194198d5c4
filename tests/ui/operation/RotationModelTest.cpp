// The rotation dialog without its window: the workpiece steps and their single correction,
// "Reset", the two gauges, the axes offered and chosen across dialogs, and the axis steps that
// turn an axis by the steps without wrapping.
#include "ui/operation/RotationModel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace talvex {
namespace {

using Step = RotationModel::Step;
// The axis codes start at 4 for A, so a code minus kA is the index into RotaryPositions.
constexpr int kA = 4, kB = 5, kC = 6;

// A machine with the three rotary axes, each at 0. An axis without a value is one the machine does
// not have.
const RotaryPositions kAllAxes{0.0, 0.0, 0.0};

TEST(RotationModel, WorkpieceStepsCorrectOnceIntoOneTurn)
{
    // A step adds its angle and then corrects by one turn at most. 270 + 90 = 360 becomes 0, and 0
    // - 15 becomes 345, but 720 + 15 = 735 only comes down to 375.
    const struct {
        double start;
        std::vector<Step> steps;
        double angle;
    } cases[] = {
        {270, {Step::Plus90}, 0},
        {0, {Step::Minus15}, 345},
        {350, {Step::Plus15}, 5},
        {0, {Step::Minus90}, 270},
        {-30, {Step::Plus15}, 345},
        {720, {Step::Plus15}, 375},
        {0.004, {Step::Plus90, Step::Minus90}, 0.004},
        {0, {}, 0},
    };
    for (const auto& c : cases) {
        // Each case needs a fresh model, because the change flag stays set once a step was made.
        RotationModel model(kAllAxes);
        model.SetAngle(c.start);
        for (Step step : c.steps)
            model.StepAngle(step);
        EXPECT_NEAR(model.GetAngle(), c.angle, 1e-9) << c.start;
        // The flag tells whether a step was made, not whether the angle differs: plus 90 and minus
        // 90 from 0.004 end where they began and still count as a change.
        EXPECT_EQ(model.IsAngleChanged(), !c.steps.empty()) << c.start;
    }
}

TEST(RotationModel, SetAngleKeepsAnyFiniteAngleAndChangesNothing)
{
    RotationModel model(kAllAxes);
    // The values lie outside one turn or close to zero, to show that setting an angle neither
    // wraps nor rounds it. Compare StepAngle, which does correct.
    for (double angle : {-30.0, 720.0, 1e12, -0.004}) {
        model.SetAngle(angle);
        EXPECT_EQ(model.GetAngle(), angle);
        EXPECT_FALSE(model.IsAngleChanged());
    }
    // The workpiece gauge shows a negative angle as it is, unlike the axis gauge, which brings it
    // into one turn.
    model.SetAngle(-30);
    EXPECT_EQ(model.AngleGaugeValue(), -30);
    // The workpiece gauge truncates toward zero.
    model.SetAngle(359.9);
    EXPECT_EQ(model.AngleGaugeValue(), 359);
    model.SetAngle(-0.9);
    EXPECT_EQ(model.AngleGaugeValue(), 0);
}

TEST(RotationModel, ResetIsAChangeOnlyFromAnotherAngle)
{
    RotationModel fromThirty(kAllAxes);
    fromThirty.SetAngle(30);
    fromThirty.Reset();
    EXPECT_EQ(fromThirty.GetAngle(), 0);
    EXPECT_TRUE(fromThirty.IsAngleChanged());

    RotationModel atZero(kAllAxes);
    atZero.SetAngle(0);
    atZero.Reset();
    EXPECT_FALSE(atZero.IsAngleChanged());

    // Stepped to exactly 0 first: the step's change stays, so G69 still goes out.
    RotationModel stepped(kAllAxes);
    // 270 + 90 is corrected to exactly 0, so Reset finds nothing to do. It must not clear the flag
    // that the step has set.
    stepped.SetAngle(270);
    stepped.StepAngle(Step::Plus90);
    stepped.Reset();
    EXPECT_EQ(stepped.GetAngle(), 0);
    EXPECT_TRUE(stepped.IsAngleChanged());
}

TEST(RotationModel, TheChosenAxisOutlivesTheDialogWhileTheMachineHasIt)
{
    {
        // With C as the only axis the choice is C whatever was selected before, so the test does
        // not depend on the tests run earlier. The following blocks build on each other and must
        // keep their order.
        RotationModel onlyC({std::nullopt, std::nullopt, 10.0});
        EXPECT_EQ(onlyC.Offered(), std::vector<std::string>{"C"});
        EXPECT_EQ(onlyC.ChosenItem(), 0);
        EXPECT_EQ(RotationModel::SelectedAxis(), 2);
    }
    {
        RotationModel all(kAllAxes);
        EXPECT_EQ(all.Offered(), (std::vector<std::string>{"A", "B", "C"}));
        EXPECT_EQ(all.ChosenItem(), 2) << "C again";
        all.Choose("B");
    }
    {
        // B was chosen last but is missing here. The model falls back to A and stores that as the
        // new selection, so the earlier B is forgotten.
        RotationModel withoutB({1.0, std::nullopt, 2.0});
        EXPECT_EQ(withoutB.ChosenItem(), 0) << "the first letter offered";
        EXPECT_EQ(RotationModel::SelectedAxis(), 0);
        withoutB.Choose("C");
        EXPECT_EQ(RotationModel::SelectedAxis(), 2);
        // A text that is not an offered letter selects index 0.
        withoutB.Choose("anything");
        EXPECT_EQ(RotationModel::SelectedAxis(), 0);
        // Leaves C selected, so that the 0 expected below can only come from the model without
        // axes.
        withoutB.Choose("C");
    }
    RotationModel none({});
    EXPECT_FALSE(none.HasAxes());
    EXPECT_EQ(none.ChosenItem(), -1);
    EXPECT_EQ(RotationModel::SelectedAxis(), 0);
    // Stepping without any axis must be harmless and mark nothing as changed.
    for (Step step : {Step::Plus90, Step::Minus15})
        none.StepAxis(step);
    for (int code : {kA, kB, kC})
        EXPECT_FALSE(none.IsAxisChanged(code)) << code;
}

TEST(RotationModel, AxisStepsTurnByTheStepsAndTheGaugeShowsTheAngleInOneTurn)
{
    // The angle keeps running past a full turn while the gauge is brought into one: 350 + 15 is
    // 365 and shows 5, -30 - 90 is -120 and shows 240. 359.5 shows 360, so this gauge does not
    // truncate as the workpiece gauge does, nor does it turn 360 into 0.
    const struct {
        RotaryPositions positions;
        const char* letter;
        std::vector<Step> steps;
        int code;
        double angle;
        int gauge;
    } cases[] = {
        {{std::nullopt, std::nullopt, 350.0}, "C", {Step::Plus15}, kC, 365, 5},
        {{-30.0, std::nullopt, std::nullopt}, "A", {Step::Minus90}, kA, -120, 240},
        {{359.5, 0.0, 0.0}, "A", {}, kA, 359.5, 360},
        {{0.0, 0.0, 0.0}, "B", {Step::Plus90, Step::Plus90, Step::Plus90, Step::Plus90, Step::Plus15}, kB, 375, 15},
        {{0.0, 0.0, 0.0}, "A", {Step::Minus15}, kA, -15, 345},
    };
    for (const auto& c : cases) {
        RotationModel model(c.positions);
        model.Choose(c.letter);
        for (Step step : c.steps)
            model.StepAxis(step);
        EXPECT_DOUBLE_EQ(model.GetAxisAngle(c.code), c.angle) << c.letter;
        EXPECT_EQ(model.AxisGaugeValue(), c.gauge) << c.letter;
        EXPECT_EQ(model.IsAxisChanged(c.code), !c.steps.empty()) << c.letter;
        // The step is the difference to the starting position: for C from 350 to 365 it is 15.
        EXPECT_DOUBLE_EQ(model.GetAxisStep(c.code), c.angle - *c.positions[static_cast<std::size_t>(c.code - kA)]);
    }
}

TEST(RotationModel, OnlyTheChosenAxisTurns)
{
    RotationModel model({10.0, 20.0, 30.0});
    model.Choose("A");
    model.StepAxis(Step::Plus15);
    // Changing the choice keeps the steps already made on A. Each axis has its own sum: A ends at
    // 10 + 15 = 25 and C at 30 - 90 = -60, while B stays at 20.
    model.Choose("C");
    model.StepAxis(Step::Minus90);
    EXPECT_TRUE(model.IsAxisChanged(kA));
    EXPECT_FALSE(model.IsAxisChanged(kB));
    EXPECT_TRUE(model.IsAxisChanged(kC));
    EXPECT_DOUBLE_EQ(model.GetAxisAngle(kA), 25);
    EXPECT_DOUBLE_EQ(model.GetAxisAngle(kB), 20);
    EXPECT_DOUBLE_EQ(model.GetAxisAngle(kC), -60);
    // The gauge follows the axis chosen last, C, and shows -60 as 300.
    EXPECT_EQ(model.AxisGaugeValue(), 300);
    // Codes outside A..C read unchanged.
    EXPECT_FALSE(model.IsAxisChanged(3));
    EXPECT_EQ(model.GetAxisStep(7), 0);
}

} // namespace
} // namespace talvex

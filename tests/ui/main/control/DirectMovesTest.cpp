// Direct moves over the fake back end: the path over the safe height, "XY only", the keep-out
// box on each leg, stops that skip every check, the single-axis zero move, the camera offset
// there and back, damaged targets and the rights of each road.
#include "ui/main/control/OffsetFixture.h"

#include "core/Error.h"
#include "core/Rights.h"

#include <cmath>
#include <limits>

namespace talvex::test {
namespace {

const std::string kKeepoutText = ErrorText(Error_t(kErrKeepoutCollision));

using DirectMovesTest = OffsetFixture;

TEST_F(DirectMovesTest, ParkGoesOverTheHigherOfBothHeights)
{
    struct Row {
        double parkZ;
        const char* move;
    };
    // Below: traverse at the current Z 50, then descend; above: rise to the park Z, no descent.
    const Row rows[] = {{10, "MoveTo X100.0 Y200.0 Z10.0 F20.0 safeZ=50.0 direct=0"},
                        {80, "MoveTo X100.0 Y200.0 Z80.0 F20.0 safeZ=80.0 direct=0"},
                        // Clamped into the soft limits, the height with it.
                        {400, "MoveTo X100.0 Y200.0 Z100.0 F20.0 safeZ=100.0 direct=0"}};
    for (const Row& row : rows) {
        FakeBackEnd backEnd;
        SetActiveBackEnd(&backEnd);
        backEnd.actPos = At(0, 0, 50);
        GetAxisParameters().ParkPos = At(100, 200, row.parkZ);
        state_ = MainWindowState{};
        moves_.OnParkPos();
        EXPECT_EQ(backEnd.Calls(), std::vector<std::string>{row.move}) << row.parkZ;
        EXPECT_EQ(state_.ActionState, kActionJog);
        EXPECT_TRUE(state_.DirectMovePending);
        EXPECT_TRUE(window_.parkToggle);
    }
    SetActiveBackEnd(&backEnd_);
    EXPECT_EQ(window_.homingChecks, 3);
    EXPECT_EQ(window_.motionChecks, 3);
}

TEST_F(DirectMovesTest, XYOnlyZeroMoveLeavesEveryOtherAxis)
{
    // W is the fourth logical axis of this machine: the fake names it by its place, "A".
    const int w = GetAxisMap().IndexOfLetter('W');
    ASSERT_EQ(w, 3);
    AxisVector offset = At(10, 20, 30);
    offset[w] = 7;
    SelectG54(offset);
    AxisVector cur = At(50, 60, 40);
    cur[w] = 5;
    backEnd_.actPos = cur;
    window_.onlyXY = 1;
    moves_.OnZeroPos();
    EXPECT_EQ(Moves(), std::vector<std::string>{"MoveTo X10.0 Y20.0 Z40.0 A5.0 F20.0 safeZ=40.0 direct=0"});
    EXPECT_TRUE(window_.zeroToggle);

    state_ = MainWindowState{};
    window_.onlyXY = 0;
    moves_.OnZeroPos();
    EXPECT_EQ(Moves().back(), "MoveTo X10.0 Y20.0 Z30.0 A7.0 F20.0 safeZ=40.0 direct=0");
}

TEST_F(DirectMovesTest, AnyLegThroughTheKeepoutBoxRefusesTheMove)
{
    struct Row {
        const char* leg;
        AxisVector cur, park;
        Vector3D min, max;
    };
    const Row rows[] = {
        {"lift", At(50, 50, -10), At(200, 200, 50), {40, 40, 0}, {60, 60, 20}},
        {"traverse", At(0, 0, 10), At(100, 0, 10), {40, -10, 0}, {60, 10, 20}},
        {"descent", At(0, 0, 50), At(50, 50, -10), {40, 40, 0}, {60, 60, 20}},
    };
    for (const Row& row : rows) {
        FakeBackEnd backEnd;
        SetActiveBackEnd(&backEnd);
        backEnd.actPos = row.cur;
        GetAxisParameters().ParkPos = row.park;
        SetKeepout(row.min, row.max);
        window_.messages.clear();
        window_.parkToggle = true; // as the click left it
        moves_.OnParkPos();
        EXPECT_TRUE(backEnd.Calls().empty()) << row.leg;
        EXPECT_EQ(window_.messages, std::vector<std::string>{kKeepoutText}) << row.leg;
        EXPECT_EQ(state_.ActionState, kActionNone) << row.leg;
        EXPECT_FALSE(window_.parkToggle) << row.leg;
    }
    SetActiveBackEnd(&backEnd_);
    // Clear of the box the same move runs.
    SetKeepout({400, 400, 0}, {500, 500, 20});
    moves_.OnParkPos();
    EXPECT_EQ(state_.ActionState, kActionJog);
}

TEST_F(DirectMovesTest, StopsSkipTheChecksAndLeaveMdiToItsFollowUp)
{
    window_.homed = false;
    window_.motionAllowed = false;
    window_.refusedRights = {Rights::SpecialMoveToPark, Rights::SpecialMoveToZero};
    struct Row {
        const char* road;
        void (*press)(DirectMoves&);
    };
    const Row rows[] = {
        {"park", [](DirectMoves& m) { m.OnParkPos(); }},
        {"zero", [](DirectMoves& m) { m.OnZeroPos(); }},
        {"axis key up", [](DirectMoves& m) { m.MoveToZero(-1); }},
        {"camera", [](DirectMoves& m) { m.OnMoveToCamera(false); }},
    };
    for (const Row& row : rows) {
        FakeBackEnd backEnd;
        SetActiveBackEnd(&backEnd);
        state_.ActionState = kActionJog;
        state_.DirectMovePending = true;
        window_.zeroToggle = true;
        row.press(moves_);
        EXPECT_EQ(backEnd.Calls(), std::vector<std::string>{"StopJog"}) << row.road;
        EXPECT_EQ(state_.ActionState, kActionNone) << row.road;
        EXPECT_FALSE(state_.DirectMovePending) << row.road;
    }
    SetActiveBackEnd(&backEnd_);
    EXPECT_FALSE(window_.zeroToggle) << "any toggle stops any move";
    EXPECT_EQ(window_.homingChecks + window_.motionChecks, 0);
    EXPECT_TRUE(window_.messages.empty());

    // An MDI line is asked to stop; its follow-up ends it.
    state_.ActionState = kActionMdi;
    moves_.DirectMove(false, AxisVector());
    EXPECT_EQ(Moves(), std::vector<std::string>{"StopJog"});
    EXPECT_EQ(state_.ActionState, kActionMdi);
    // Nothing runs: nothing to stop.
    state_.ActionState = kActionNone;
    moves_.MoveToZero(-1);
    EXPECT_EQ(Moves().size(), 1U);
}

TEST_F(DirectMovesTest, SingleAxisZeroIsClampedCheckedAndNeverLifted)
{
    SelectG54(At(-5000, 0, -50));
    backEnd_.actPos = At(100, 30, 20);
    moves_.MoveToZero(0);
    EXPECT_EQ(Moves(), std::vector<std::string>{"MoveTo X-1000.0 Y30.0 Z20.0 F20.0 safeZ=20.0 direct=0"});
    EXPECT_EQ(state_.ActionState, kActionJog);
    moves_.MoveToZero(1); // a second start while moving is ignored
    EXPECT_EQ(Moves().size(), 1U);
    moves_.MoveToZero(-1);

    // Z goes to its zero first (no rise above it), then nothing crosses: the box below refuses.
    SetKeepout({90, 20, -60}, {110, 40, -40});
    moves_.MoveToZero(2);
    EXPECT_EQ(window_.messages, std::vector<std::string>{kKeepoutText});
    EXPECT_EQ(state_.ActionState, kActionNone);
    EXPECT_EQ(Moves().size(), 2U);

    // Maintenance mode or an open door refuse it: the motion check is asked.
    window_.motionAllowed = false;
    moves_.MoveToZero(0);
    EXPECT_EQ(Moves().size(), 2U);
}

TEST_F(DirectMovesTest, CameraThereAndBackReturnsToTheStart)
{
    view_.SetVar(DirectMoves::kCameraOffsetX, 30);
    view_.SetVar(DirectMoves::kCameraOffsetY, -20);
    backEnd_.actPos = At(100, 100, 10);
    EXPECT_TRUE(moves_.OnMoveToCamera(true)) << "the move started";
    EXPECT_TRUE(state_.CameraMovePending);
    ASSERT_EQ(Moves(), std::vector<std::string>{"MoveTo X130.0 Y80.0 Z10.0 F20.0 safeZ=10.0 direct=0"});
    EXPECT_FALSE(moves_.OnMoveToCamera(false)) << "only stops the running move";
    // The poll saw the end.
    state_.ActionState = kActionNone;
    state_.CameraMovePending = false;
    backEnd_.actPos = At(130, 80, 10);
    EXPECT_TRUE(moves_.OnMoveToCamera(false));
    EXPECT_EQ(Moves().back(), "MoveTo X100.0 Y100.0 Z10.0 F20.0 safeZ=10.0 direct=0");
}

TEST_F(DirectMovesTest, ATargetThatIsNoNumberNeverReachesTheBackEnd)
{
    AxisVector park = At(10, 10, 10);
    park[1] = std::nan("");
    GetAxisParameters().ParkPos = park;
    window_.parkToggle = true;
    moves_.OnParkPos();
    view_.SetVar(DirectMoves::kCameraOffsetX, std::numeric_limits<double>::infinity());
    EXPECT_FALSE(moves_.OnMoveToCamera(true));
    EXPECT_TRUE(Moves().empty());
    EXPECT_EQ(window_.messages.size(), 2U);
    EXPECT_FALSE(window_.parkToggle);
    EXPECT_FALSE(state_.CameraMovePending);
    EXPECT_EQ(state_.ActionState, kActionNone);
}

TEST_F(DirectMovesTest, EachStartWithoutItsRightIsRefusedWithTheMessage)
{
    struct Row {
        const char* road;
        RightId right;
        void (*press)(DirectMoves&);
    };
    const Row rows[] = {
        {"park", Rights::SpecialMoveToPark, [](DirectMoves& m) { m.OnParkPos(); }},
        {"zero", Rights::SpecialMoveToZero, [](DirectMoves& m) { m.OnZeroPos(); }},
        {"axis zero", Rights::SpecialMoveToZero, [](DirectMoves& m) { m.MoveToZero(0); }},
    };
    backEnd_.actPos = At(5, 5, 5);
    for (const Row& row : rows) {
        window_.refusedRights = {row.right};
        window_.messages.clear();
        row.press(moves_);
        EXPECT_EQ(window_.messages, std::vector<std::string>{"no right"}) << row.road;
        EXPECT_TRUE(backEnd_.Calls().empty()) << row.road;
        EXPECT_EQ(state_.ActionState, kActionNone) << row.road;
    }
}

} // namespace
} // namespace talvex::test

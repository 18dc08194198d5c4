// Jog targets on plain, rotated, distorted and surface-mapped levels, and the search along a
// distorted level against the walk of unit steps it must agree with.
#include "interp/JogTarget.h"

#include "core/MessageList.h"
#include "machine/MachineStateFixture.h"
#include "motionrules/SoftLimits.h"
#include "support/RecordingFrontEnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace talvex {
namespace {

using test::Axes;
using test::ExpectNear;

// X and Y 0..100, Z -50..50, A -1e6..1e6 (a rotary axis without practical limits); 1000 steps
// per unit (tolerance 0.0005, three quarters of a step 0.00075), 100 units/s on every axis.
class JogTargetTest : public test::MachineStateFixture {
protected:
    void SetUp() override
    {
        MachineStateFixture::SetUp();
        GetAxisMap().Build({kX, kY, kZ, 4}, kMillingMachine, GetAxisParameters());
        AxisParameters& p = GetAxisParameters();
        for (AxisRecord& a : p.Axes) {
            a.Resolution = 1000;
            a.MaxVelocity = 100;
            a.MinPosition = 0;
            a.MaxPosition = 100;
        }
        p.Axes[2].MinPosition = -50;
        p.Axes[2].MaxPosition = 50;
        p.Axes[3].MinPosition = -1e6;
        p.Axes[3].MaxPosition = 1e6;
        p.Validate(kMillingMachine);
        view_.SetCurrTransLevel(true, true);
        stage_.SetMachineState(&view_);
        RegisterMessageList(&messages_);
    }
    void TearDown() override
    {
        RegisterMessageList(nullptr);
        MachineStateFixture::TearDown();
    }

    // G54 with the operations the test gave it.
    Transformation& Level() { return GetAxisParameters().Level(1); }
    void UseLevel()
    {
        Level().Recalculate();
        view_.SetCurrOffsetFromFile(1);
    }
    AxisVector Jog(const AxisVector& current, const AxisVector& direction, double step, bool snap = false,
                   double speed = 0)
    {
        speed_ = speed;
        return ComputeJogTarget(stage_, current, direction, speed_, step, snap);
    }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < messages_.Count(); ++i)
            lines.push_back(messages_.LineAt(i));
        return lines;
    }
    static void KeepoutBox(const Vector3D& min, const Vector3D& max)
    {
        MachineSettings& s = GetMachineSettings();
        s.AtcHasKeepout = true;
        s.AtcKeepoutMin = min;
        s.AtcKeepoutMax = max;
    }

    MachineState view_{"Test"};
    test::RecordingFrontEnd stage_;
    MessageRing messages_;
    double speed_ = 0;
};

TEST_F(JogTargetTest, PlainLevelStopsAtTheLimitAndSaysSoWhenAlreadyThere)
{
    ExpectNear(Jog(Axes({95, 50}), Axes({1}), 10), Axes({100, 50}));
    EXPECT_TRUE(Messages().empty());
    ExpectNear(Jog(Axes({100, 50}), Axes({1}), 10), Axes({100, 50}));
    EXPECT_EQ(Messages(), std::vector<std::string>{"Position is at/behind upper soft limit of axis X = 100.0"});
    ExpectNear(Jog(Axes({0, 50}), Axes({0, -1}), 0), Axes({0, 0}));
    ExpectNear(Jog(Axes({0, 0}), Axes({0, -1}), 0), Axes({0, 0}));
    EXPECT_EQ(Messages().back(), "Position is at/behind lower soft limit of axis Y = 0.0");
    // Continuous: as far as the nearest limit along the move.
    ExpectNear(Jog(Axes({20, 50}), Axes({1, 1}), 0), Axes({70, 100}));
    // In inch the limit is shown in inch.
    GetAxisParameters().Axes[0].MaxPosition = 254;
    GetMachineSettings().DisplayInch = true;
    Jog(Axes({254, 50}), Axes({1}), 1);
    EXPECT_EQ(Messages().back(), "Position is at/behind upper soft limit of axis X = 10.0");
}

TEST_F(JogTargetTest, WithoutSoftLimitsAContinuousJogRunsAnHour)
{
    view_.SetSoftLimits(false);
    ExpectNear(Jog(Axes({50, 50}), Axes({-1}), 0), Axes({50 - 360000, 50}));
    ExpectNear(Jog(Axes({95, 50}), Axes({1}), 10), Axes({105, 50}));
}

TEST_F(JogTargetTest, SnapEndsOnTheGridOfTheStep)
{
    const struct {
        double x, direction, target;
    } cases[] = {{1.3, 1, 2}, {1.7, 1, 2}, {2.0, 1, 3}, {1.7, -1, 1}, {2.0003, 1, 3}, {-0.0, -1, -1}};
    GetAxisParameters().Axes[0].MinPosition = -10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_NEAR(Jog(Axes({c.x, 50}), Axes({c.direction}), 1, true)[0], c.target, 1e-12);
    }
}

TEST_F(JogTargetTest, SpeedIsTheFastestTheAxesAllow)
{
    Jog(Axes({50, 50}), Axes({1}), 1, false, 0);
    EXPECT_DOUBLE_EQ(speed_, 100);
    Jog(Axes({50, 50}), Axes({1}), 1, false, 500);
    EXPECT_DOUBLE_EQ(speed_, 100);
    Jog(Axes({50, 50}), Axes({1}), 1, false, 30);
    EXPECT_DOUBLE_EQ(speed_, 30);
    // Diagonal: each axis at its own maximum.
    Jog(Axes({50, 50}), Axes({1, 1}), 1, false, 0);
    EXPECT_NEAR(speed_, 100 * std::sqrt(2.0), 1e-9);
}

TEST_F(JogTargetTest, RotatedLevelJogsAlongItsOwnAxes)
{
    // G54 turned by 90 degrees: work +X is machine +Y.
    Level().AddRotation(2, 90, {0, 0, 0});
    UseLevel();
    ExpectNear(Jog(Axes({30, 40}), Axes({1}), 0), Axes({30, 100}), 1e-9);
    ExpectNear(Jog(Axes({30, 40}), Axes({0, 1}), 5), Axes({25, 40}), 1e-9);
    ExpectNear(Jog(Axes({30, 100}), Axes({1}), 5), Axes({30, 100}), 1e-9);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Position is at/behind upper soft limit of axis Y = 100.0"});
}

TEST_F(JogTargetTest, PlainLevelStopsAtTheKeepoutBox)
{
    KeepoutBox({60, 0, -50}, {100, 30, 50});
    ExpectNear(Jog(Axes({20, 10}), Axes({1}), 0), Axes({60, 10}));
    // Beside the box the path is free.
    ExpectNear(Jog(Axes({20, 40}), Axes({1}), 0), Axes({100, 40}));
}

// The walk of unit steps then halving, as the search must answer it.
double WalkOfUnitSteps(const MachineState& view, const AxisVector& p, const AxisVector& direction, double s,
                       double eps, int& tested)
{
    const Transformation& level = view.GetCurrTransformation();
    auto blocked = [&](double u) {
        ++tested;
        const AxisVector m = level.ToMachine(p + direction * u);
        return !AllAxesWithinLimits(view, m) || PointInKeepout({m[0], m[1], m[2]}, true);
    };
    double lo = 0;
    double hi = 1;
    while (hi < s) {
        if (blocked(hi))
            break;
        lo = hi;
        hi += 1;
    }
    hi = std::min(hi, s);
    double d = hi - lo;
    while (d > eps) {
        d /= 2;
        if (blocked(lo + d))
            hi -= d;
        else
            lo += d;
    }
    return s <= lo + eps || std::fabs(hi - s) < eps ? s : lo;
}

class JogSearchTest : public JogTargetTest {
protected:
    // Random starts and directions on the level in use: the search must find the walk's distance,
    // testing few positions where the walk tests one per unit.
    void CompareWithTheWalk(int cases, const char* what)
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> within(5, 95);
        std::uniform_int_distribution<int> sign(-1, 1);
        const double eps = 0.00075;
        int worst = 0;
        for (int n = 0; n < cases; ++n) {
            AxisVector start = Axes({within(random), within(random), within(random) - 50});
            AxisVector direction = Axes({double(sign(random)), double(sign(random)), double(sign(random))});
            if (direction.Length() == 0)
                direction[0] = 1;
            const double s = n % 3 == 0 ? 3600.0 * 100 : 1 + n % 40 + 0.37;
            const AxisVector p = view_.GetCurrTransformation().FromMachine(start);
            if (!AllAxesWithinLimits(view_, start) || PointInKeepout({start[0], start[1], start[2]}, true))
                continue;
            int walked = 0;
            const double expected = WalkOfUnitSteps(view_, p, direction, s, eps, walked);
            const JogSearch search = SearchJogDistance(view_, p, direction, s, eps);
            EXPECT_EQ(search.distance, expected) << what << " case " << n;
            worst = std::max(worst, search.positionsTested);
        }
        EXPECT_LT(worst, 200) << what;
    }
};

TEST_F(JogSearchTest, DistortedLevelFindsWhatTheWalkFinds)
{
    Level().SetScale(1, 2, 0.5, {50, 50, 0});
    Level().AddRotation(2, 30, {50, 50, 0});
    UseLevel();
    ASSERT_TRUE(view_.GetCurrTransformation().IsDistortedOrMapped());
    CompareWithTheWalk(300, "distorted");
    // A box thinner than the coarse steps stays an obstacle; one beside the path does not stop it.
    KeepoutBox({40, 20, -50}, {41.2, 80, 50});
    CompareWithTheWalk(300, "distorted with a thin box");
}

TEST_F(JogSearchTest, MappedLevelFindsWhatTheWalkFinds)
{
    SurfaceMapping& map = GetSurfaceMapping();
    ASSERT_TRUE(map.SetBoundaries(20, 20, 80, 80, 4, 4));
    for (int iy = 0; iy < 4; ++iy)
        for (int ix = 0; ix < 4; ++ix)
            map.SetValue(ix, iy, ((ix * 7 + iy * 3) % 5) * 4.0 - 8.0);
    UseLevel();
    view_.SetSurfaceMapping(true);
    view_.SetCurrOffsetFromFile(1);
    ASSERT_TRUE(view_.GetCurrTransformation().IsMappingActive());
    ASSERT_GT(map.SlopeBoundX(), 0.0);
    CompareWithTheWalk(300, "mapped");
    KeepoutBox({10, 60, -50}, {30, 61, 50});
    CompareWithTheWalk(300, "mapped with a box");
    view_.SetSurfaceMapping(false);
}

TEST_F(JogSearchTest, LongJogOnADistortedLevelTestsAHandfulOfPositions)
{
    Level().SetScale(1, 2, 1, {0, 0, 0});
    UseLevel();
    const AxisVector start = Axes({50, 50, 0, 10});
    const AxisVector p = view_.GetCurrTransformation().FromMachine(start);
    // A continuous jog of the rotary axis: an hour of travel, no limit on the way.
    int walked = 0;
    const double expected = WalkOfUnitSteps(view_, p, Axes({0, 0, 0, 1}), 360000, 0.00075, walked);
    const JogSearch search = SearchJogDistance(view_, p, Axes({0, 0, 0, 1}), 360000, 0.00075);
    EXPECT_EQ(search.distance, expected);
    EXPECT_GT(walked, 300000);
    EXPECT_LT(search.positionsTested, 20);
    // The same through the jog itself, and the Y limit at 100 reached in work units of half a mm.
    ExpectNear(Jog(start, Axes({0, 0, 0, 1}), 0), Axes({50, 50, 0, 360010}), 1e-6);
    const AxisVector target = Jog(start, Axes({0, 1}), 0);
    EXPECT_NEAR(target[1], 100, 0.001);
    EXPECT_LE(target[1], 100.0005);
}

TEST_F(JogSearchTest, DistortedLevelAtItsLimitStaysAndSaysSo)
{
    Level().SetScale(1, 2, 1, {0, 0, 0});
    UseLevel();
    const AxisVector target = Jog(Axes({50, 100}), Axes({0, 1}), 5);
    ExpectNear(target, Axes({50, 100}), 0.001);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Position is at/behind upper soft limit of axis Y = 100.0"});
    // A step that fits is taken whole: 5 work units are 10 mm of Y.
    ExpectNear(Jog(Axes({50, 50}), Axes({0, 1}), 5), Axes({50, 60}), 1e-9);
}

} // namespace
} // namespace talvex

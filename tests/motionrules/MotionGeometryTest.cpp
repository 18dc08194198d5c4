// Corner and arc velocity limits, arc geometry, soft limits and the keep-out box.
#include "core/Geometry.h"
#include "machine/MachineStateFixture.h"
#include "motionrules/CornerVelocity.h"
#include "motionrules/SoftLimits.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace talvex {
namespace {

using test::Axes;

constexpr double kLargest = std::numeric_limits<double>::max();
constexpr double kNone = -1.0; // a case that answers false

// A mill with all nine axes: 1000 steps per unit (tolerance 0.0005), 100 units/s, soft limits
// 0..100 on every axis, a 10 x 10 x 10 keep-out box at (10, 10, 0) switched off.
class MotionGeometryTest : public test::MachineStateFixture {
protected:
    void SetUp() override
    {
        MachineStateFixture::SetUp();
        Configure();
        view_ = std::make_unique<MachineState>("Test");
    }

    // Puts the machine back as described above; every table case starts from it.
    static void Configure()
    {
        MachineSettings& s = GetMachineSettings();
        s = MachineSettings{};
        s.MachineType = kMillingMachine;
        s.TrajectTol = 0.01;
        s.CvAcceler = 1000;
        s.MaxBendAngle = 100;
        s.MaxStopAngle = 120;
        s.CenterTolerance = 0.5;
        s.AtcKeepoutMin = Vector3D(10, 10, 0);
        s.AtcKeepoutMax = Vector3D(20, 20, 10);
        AxisParameters& p = GetAxisParameters();
        p = AxisParameters{};
        for (AxisRecord& a : p.Axes) {
            a.Resolution = 1000;
            a.MaxVelocity = 100;
            a.WorkAcceler = 500;
            a.StopAcceler = 1000;
            a.MaxJumpVel = 20;
            a.MinPosition = 0;
            a.MaxPosition = 100;
        }
        p.DrumAxis = 2; // no drum
        p.Validate(kMillingMachine);
        GetAxisMap().Build({kX, kY, kZ, 4, 5, 6, 7, 8, kW}, kMillingMachine, p);
    }

    static double Corner(const AxisVector& in, const AxisVector& out, bool cv, double vLimit = 1000)
    {
        return MaxCornerVelocity(in, AxisVector{}, out, vLimit, cv);
    }
    static double Circular(const Transformation& level, double planar, double helix, double radius,
                           double feed = 500)
    {
        CheckCircularVelocity(level, 2, planar, helix, radius, feed);
        return feed;
    }
    // Distance of the centre from the chord (0,0)-(10,0)'s midpoint, kNone when there is none.
    static double CentreOffset(double r)
    {
        double cx = 0, cy = 0;
        if (!ArcCenterFromRadius(0, 0, 10, 0, r, false, cx, cy))
            return kNone;
        return std::hypot(cx - 5, cy);
    }
    int Line(const AxisVector& from, const AxisVector& to)
    {
        return CheckSoftLimitsLine(*view_, false, from, to, true);
    }

    std::unique_ptr<MachineState> view_;
};

struct WorkedCase {
    std::string name;
    std::function<double()> value;
    double expected;
    double tolerance = 1e-9;
};

TEST_F(MotionGeometryTest, WorkedNumbers)
{
    const AxisVector x10 = Axes({10}), y10 = Axes({0, 10});
    Transformation plain;
    Transformation tilted;
    tilted.AddRotation(0, 30.0, {});
    ASSERT_TRUE(tilted.IsTilted());
    auto keepoutOn = [] { GetMachineSettings().AtcHasKeepout = true; };
    // The worked corners are for axes that take CvAcceler whole.
    auto axesAt1000 = [] {
        for (AxisRecord& a : GetAxisParameters().Axes)
            a.WorkAcceler = 1000;
    };

    const std::vector<WorkedCase> cases = {
        // Corners in constant-velocity mode.
        {"G64 collinear: no limit", [&] { return Corner(x10, x10, true); }, kLargest},
        {"G64 90 degrees, 10-unit moves: filter",
         [&] {
             axesAt1000();
             return Corner(x10, y10, true);
         },
         5.759668823, 1e-6},
        // Four fifths of CvAcceler for the turn: sqrt(0.8) x 2.523132522.
        {"G64 90 degrees, 0.01-unit moves: centripetal",
         [&] {
             axesAt1000();
             return Corner(x10 * 0.001, y10 * 0.001, true);
         },
         2.256758334, 1e-6},
        // The filter made for axes of 500 takes a corner at CvAcceler 1000 wider than TrajectTol
        // and each axis beyond its own: the axes' 500 plans it.
        {"G64 90 degrees, CvAcceler above the axes: filter with theirs",
         [&] { return Corner(x10, y10, true); }, 4.072700882, 1e-6},
        // X runs straight on (no angle) while A, slower than the filter's X/Y/Z and with a
        // jump allowance below what the filter gives it, turns back by 2 x 5 / sqrt(125) within
        // CornerTime: 50 x 0.012649 / 0.894 (no limit before).
        {"G64 A turning back at 50: within A's own acceleration",
         [&] {
             GetAxisParameters().Axes[3].WorkAcceler = 50;
             GetAxisParameters().Axes[3].MaxJumpVel = 0.1;
             return Corner(Axes({10, 0, 0, 5}), Axes({10, 0, 0, -5}), true);
         },
         0.707106781, 1e-6},
        {"G64 A turning back at 50: a jump allowance above that",
         [&] {
             GetAxisParameters().Axes[3].WorkAcceler = 50;
             return Corner(Axes({10, 0, 0, 5}), Axes({10, 0, 0, -5}), true);
         },
         22.360679775, 1e-6},
        {"G64 MaxBendAngle + 0.001: stop",
         [&] {
             const double a = (100.001) * kDegToRad;
             return Corner(x10, Axes({10 * std::cos(a), 10 * std::sin(a)}), true);
         },
         0.0},
        {"G64 reversing rotary axis: stop",
         [&] {
             return Corner(Axes({1, 0, 0, 5}), Axes({1, 0, 0, -5}), true);
         },
         0.0},
        // Corners in exact-stop mode.
        {"G61 90 degrees: jerk 20 whatever the axis velocity", [&] { return Corner(x10, y10, false); }, 20.0},
        {"G61 90 degrees, MaxVelocity 400",
         [&] {
             for (AxisRecord& a : GetAxisParameters().Axes)
                 a.MaxVelocity = 400;
             GetAxisParameters().Validate(kMillingMachine);
             return Corner(x10, y10, false);
         },
         20.0},
        {"G61 above MaxStopAngle: stop",
         [&] {
             return Corner(x10, Axes({-10, 1}), false);
         },
         0.0},
        // Angles.
        {"drum reversal 50 below the corner: 180 degrees",
         [&] {
             GetAxisParameters().DrumAxis = 0;
             GetAxisParameters().DrumPos = Vector3D(0, 0, -50);
             return CornerAngle(Axes({0, 0, 0, 10}), {}, Axes({0, 0, 0, -10})).value_or(kNone);
         },
         180.0, 1e-9},
        {"foam cutter: straight in X-Y, 30 degrees in U-V",
         [&] {
             GetMachineSettings().MachineType = kFoamCutter;
             GetAxisMap().Build({kX, kY, 7, 8}, kFoamCutter, GetAxisParameters());
             const double a = 30 * kDegToRad;
             return CornerAngle(Axes({10, 0, 0, 10, 0}), {},
                                Axes({10, 0, 0, 10 * std::cos(a), 10 * std::sin(a)}))
                 .value_or(kNone);
         },
         30.0, 1e-9},
        // Velocities along a move and the filter time.
        {"CornerTime", [] { return CornerTime(); }, 0.012649110641, 1e-9},
        {"diagonal feed 200 limited to 100 per axis",
         [&] {
             double feed = 200;
             LimitFeedByAxisVelocity(Axes({10, 10}), feed);
             return feed;
         },
         141.421356237, 1e-6},
        {"acceleration along the diagonal",
         [&] {
             return MaxAccelAlongMove(Axes({10, 10}));
         },
         707.106781187, 1e-6},
        {"acceleration of no move", [&] { return MaxAccelAlongMove(AxisVector{}); }, kLargest},
        // Arcs.
        {"arc: plane axis velocity", [&] { return Circular(plain, 10, 0, 100); }, 100.0},
        {"arc: helix axis velocity",
         [&] {
             GetAxisParameters().Axes[2].MaxVelocity = 20;
             return Circular(plain, 10, 10, 100);
         },
         28.284271247, 1e-6},
        {"arc: centripetal acceleration", [&] { return Circular(plain, 10, 0, 1); }, 22.360679775, 1e-6},
        {"arc: CvAcceler when limited",
         [&] {
             GetMachineSettings().CvAccLimited = true;
             GetMachineSettings().CvAcceler = 300;
             return Circular(plain, 10, 0, 1);
         },
         17.320508076, 1e-6},
        {"arc: CvAcceler limits, never above the axes' own",
         [&] {
             GetMachineSettings().CvAccLimited = true;
             return Circular(plain, 10, 0, 1);
         },
         22.360679775, 1e-6},
        {"arc on a tilted level: XYZ velocity, no helix rule",
         [&] {
             GetAxisParameters().Axes[2].MaxVelocity = 20;
             return Circular(tilted, 10, 10, 100);
         },
         20.0},
        {"arc never raised", [&] { return Circular(plain, 10, 0, 100, 7); }, 7.0},
        {"ArcCenterFromRadius r 5.0001: midpoint", [] { return CentreOffset(5.0001); }, 0.0},
        {"ArcCenterFromRadius r 4.999: none", [] { return CentreOffset(4.999); }, kNone},
        {"ArcCenterFromRadius r 5.001: 0.1 off", [] { return CentreOffset(5.001); }, 0.100005, 1e-6},
        {"ArcCenterFromRadius r 0: none", [] { return CentreOffset(0); }, kNone},
        {"ArcCenterFromRadius ccw r 5.001 lies above",
         [] {
             double cx = 0, cy = 0;
             ArcCenterFromRadius(0, 0, 10, 0, 5.001, false, cx, cy);
             return cy;
         },
         0.100005, 1e-6},
        {"ArcCenterFromRadius ccw r -5.001 lies below",
         [] {
             double cx = 0, cy = 0;
             ArcCenterFromRadius(0, 0, 10, 0, -5.001, false, cx, cy);
             return cy;
         },
         -0.100005, 1e-6},
        {"CheckRadiusOk radii 0.5 apart, tolerance 0.5",
         [] {
             double cx = 5.25, cy = 0;
             return CheckRadiusOk(0, 0, cx, cy, 10, 0) ? cx : kNone;
         },
         5.0},
        {"CheckRadiusOk radii 0.5 apart, tolerance 0.4999",
         [] {
             GetMachineSettings().CenterTolerance = 0.4999;
             double cx = 5.25, cy = 0;
             return CheckRadiusOk(0, 0, cx, cy, 10, 0) ? cx : kNone;
         },
         kNone},
        {"CheckRadiusOk full circle keeps the centre",
         [] {
             double cx = 3, cy = 4;
             return CheckRadiusOk(1, 1, cx, cy, 1, 1) ? cx : kNone;
         },
         3.0},
        // Soft limits and keep-out box.
        {"LimitSoftRange from 50 along +X: hi",
         [&] {
             double lo = 0, hi = 0;
             LimitSoftRange(*view_, Axes({50, 50, 50}), Axes({1}), lo, hi);
             return hi;
         },
         50.0},
        {"LimitSoftRange from 50 along +X: lo",
         [&] {
             double lo = 0, hi = 0;
             LimitSoftRange(*view_, Axes({50, 50, 50}), Axes({1}), lo, hi);
             return lo;
         },
         -50.0},
        {"LimitSoftRange from 20 along -2 X: hi 10, lo -40",
         [&] {
             double lo = 0, hi = 0;
             LimitSoftRange(*view_, Axes({20, 50, 50}), Axes({-2}), lo, hi);
             return hi * 100 + lo;
         },
         1000.0 - 40.0},
        {"line 0.4 steps beyond X max",
         [&] {
             return Line(Axes({50, 50}), Axes({100.0004, 50}));
         },
         0.0},
        {"line 0.6 steps beyond X max",
         [&] {
             return Line(Axes({50, 50}), Axes({100.0006, 50}));
         },
         256.0},
        {"line below Y min",
         [&] {
             return Line(Axes({50, 50}), Axes({50, -1}));
         },
         513.0},
        {"line through the box",
         [&] {
             keepoutOn();
             return Line(Axes({5, 15, 5}), Axes({25, 15, 5}));
         },
         1024.0},
        {"line through the box, box off",
         [&] {
             return Line(Axes({5, 15, 5}), Axes({25, 15, 5}));
         },
         0.0},
        {"line beyond the top face",
         [&] {
             keepoutOn();
             return Line(Axes({5, 15, 11}), Axes({25, 15, 12}));
         },
         0.0},
        {"line down onto the top face",
         [&] {
             keepoutOn();
             return Line(Axes({15, 15, 30}), Axes({15, 15, 10}));
         },
         1024.0},
        {"line ending in the box",
         [&] {
             keepoutOn();
             return Line(Axes({0, 0, 5}), Axes({15, 15, 5}));
         },
         1024.0},
        {"point on the X max face, widened",
         [&] {
             keepoutOn();
             return PointInKeepout({20, 15, 5}, false) ? 1.0 : 0.0;
         },
         1.0},
        {"point on the X max face, shrunk",
         [&] {
             keepoutOn();
             return PointInKeepout({20, 15, 5}, true) ? 1.0 : 0.0;
         },
         0.0},
        {"point on the top face, shrunk",
         [&] {
             keepoutOn();
             return PointInKeepout({15, 15, 10}, true) ? 1.0 : 0.0;
         },
         0.0},
        {"jog down from above stops on the top face",
         [&] {
             keepoutOn();
             AxisVector target = Axes({15, 15, -5});
             return ClipToKeepout({15, 15, 30}, target) ? target[2] : kNone;
         },
         10.0},
        {"jog in +X stops on the X min face",
         [&] {
             keepoutOn();
             AxisVector target = Axes({50, 15, 5});
             return ClipToKeepout({0, 15, 5}, target) ? target[0] : kNone;
         },
         10.0},
        {"jog from inside the box does not move",
         [&] {
             keepoutOn();
             AxisVector target = Axes({50, 50, 50});
             return ClipToKeepout({15, 12, 5}, target) ? target[0] * 100 + target[1] : kNone;
         },
         1512.0},
        {"jog beside the box is left alone",
         [&] {
             keepoutOn();
             AxisVector target = Axes({50, 30, 5});
             return ClipToKeepout({0, 30, 5}, target) ? kNone : target[0];
         },
         50.0},
    };

    for (const WorkedCase& c : cases) {
        Configure();
        const double v = c.value();
        if (c.expected == kLargest)
            EXPECT_EQ(v, kLargest) << c.name;
        else
            EXPECT_NEAR(v, c.expected, c.tolerance) << c.name;
    }
}

TEST_F(MotionGeometryTest, ArcTangentsGiveAnglesSpanAndUnitTangentsInTheDirectionOfTravel)
{
    const ArcTangentSet ccw = ArcTangents(10, 0, 0, 0, 0, 10, false);
    EXPECT_DOUBLE_EQ(ccw.radius, 10);
    EXPECT_DOUBLE_EQ(ccw.startAngle, 0);
    EXPECT_DOUBLE_EQ(ccw.endAngle, 90);
    EXPECT_DOUBLE_EQ(ccw.span, 90);
    EXPECT_NEAR(ccw.startTanX, 0, 1e-12);
    EXPECT_NEAR(ccw.startTanY, 1, 1e-12);
    EXPECT_NEAR(ccw.endTanX, -1, 1e-12);
    EXPECT_NEAR(ccw.endTanY, 0, 1e-12);

    // Clockwise from 90 to 0: the end angle stays, the span is positive.
    const ArcTangentSet cw = ArcTangents(0, 10, 0, 0, 10, 0, true);
    EXPECT_DOUBLE_EQ(cw.startAngle, 90);
    EXPECT_DOUBLE_EQ(cw.endAngle, 0);
    EXPECT_DOUBLE_EQ(cw.span, 90);
    EXPECT_NEAR(cw.startTanX, 1, 1e-12);
    EXPECT_NEAR(cw.endTanY, -1, 1e-12);

    // Counter-clockwise from 90 to 0 is three quarters: the start angle goes below 0.
    const ArcTangentSet long_ = ArcTangents(0, 10, 0, 0, 10, 0, false);
    EXPECT_DOUBLE_EQ(long_.span, 270);
    EXPECT_DOUBLE_EQ(long_.startAngle, -270);

    const ArcTangentSet full = ArcTangents(10, 0, 0, 0, 10, 0, true);
    EXPECT_DOUBLE_EQ(full.span, 360);
    EXPECT_DOUBLE_EQ(full.endAngle, -360);
}

// Moves with no X, Y or Z travel have no corner angle; the corner must still get a number.
TEST_F(MotionGeometryTest, CornerWithoutXyzTravelGetsAFiniteSafeVelocity)
{
    const AxisVector a5 = Axes({0, 0, 0, 5});
    const AxisVector w5 = Axes({0, 0, 0, 0, 0, 0, 0, 0, 5});
    EXPECT_FALSE(CornerAngle(a5, {}, a5).has_value());
    EXPECT_FALSE(CornerAngle(Axes({10}), {}, a5).has_value());

    // Collinear rotary moves run through at the velocity of the next move: no stop, never
    // above it.
    EXPECT_DOUBLE_EQ(Corner(a5, a5, true, 40), 40);
    EXPECT_DOUBLE_EQ(Corner(a5, a5, false, 40), 100); // exact stop: the jerk rule alone
    EXPECT_DOUBLE_EQ(Corner(w5, w5, true, 40), 40);
    // A W move reversing: its jump allowance of 20 over a velocity change of twice the speed.
    EXPECT_DOUBLE_EQ(Corner(w5, w5 * -1, true, 40), 10);
    // Reversing the rotary axis still stops.
    EXPECT_EQ(Corner(a5, a5 * -1, true, 40), 0.0);

    // Without an A axis its slot carries W, which is no rotary axis: a W reversal there is
    // limited by the jump rule, not stopped as a rotary turn.
    GetAxisMap().Build({kX, kY, kZ, kW}, kMillingMachine, GetAxisParameters());
    EXPECT_FALSE(RotaryDirectionJump(a5, a5 * -1));
    EXPECT_DOUBLE_EQ(Corner(a5, a5 * -1, true, 40), 10);
    Configure();

    // On the drum, a rotary move whose corner lies on the drum axis makes no sideways travel.
    GetAxisParameters().DrumAxis = 0;
    EXPECT_FALSE(CornerAngle(a5, {}, a5).has_value());
    EXPECT_DOUBLE_EQ(Corner(a5, a5, true, 40), 40);

    // No pair of these moves gives a NaN, and none a velocity above the next move's.
    const std::vector<AxisVector> moves = {
        a5, a5 * -1, w5, Axes({10}), Axes({0, 0, 0, 5, 0, 0, 0, 0, 5}), AxisVector{}};
    for (bool cv : {true, false})
        for (const AxisVector& in : moves)
            for (const AxisVector& out : moves) {
                const double v = Corner(in, out, cv, 40);
                EXPECT_FALSE(std::isnan(v));
                if (!CornerAngle(in, {}, out) && cv) {
                    EXPECT_LE(v, 40);
                }
            }
}

TEST_F(MotionGeometryTest, ArcBoxHoldsBothEndsWhenTheWalkNeedsAnExtraPoint)
{
    const double r = 10;
    const Vector3D c(50, 50, 0);
    auto at = [&](double deg, double z) {
        return Vector3D(50 + r * std::cos(deg * kDegToRad), 50 + r * std::sin(deg * kDegToRad), z);
    };
    // The box of a helix from s (Z 0) to e (Z -5) about c, with the angles ArcTangents gives.
    auto box = [&](const Transformation* level, const Vector3D& s, const Vector3D& e, bool cw, Vector3D& lo,
                   Vector3D& hi) {
        const ArcTangentSet arc = ArcTangents(s.x, s.y, c.x, c.y, e.x, e.y, cw);
        ArcBoundingBox(level, s, c, e, cw, 2, arc.radius, arc.startAngle, arc.endAngle, arc.span, lo, hi);
    };
    Vector3D lo, hi;

    // From 10 degrees round to 5 degrees the walk passes 90, 180, 270 and 360 keeping the
    // start's Z; only the end point brings Z -5 in.
    box(nullptr, at(10, 0), at(5, -5), false, lo, hi);
    EXPECT_DOUBLE_EQ(lo.z, -5);
    EXPECT_DOUBLE_EQ(hi.z, 0);
    EXPECT_NEAR(lo.x, 40, 1e-9);
    EXPECT_NEAR(hi.y, 60, 1e-9);

    // Clockwise the walk starts at the end, so the start point is the one left for last.
    box(nullptr, at(5, -5), at(10, 0), true, lo, hi);
    EXPECT_DOUBLE_EQ(lo.z, -5);
    EXPECT_DOUBLE_EQ(hi.z, 0);

    // On a rotated level the step is 5 degrees: from 2.5 round to 1 degree the walk passes 72
    // multiples of it.
    Transformation rotated;
    rotated.AddRotation(2, 90.0, {50, 50, 0});
    ASSERT_TRUE(rotated.IsRotated());
    box(&rotated, at(2.5, 0), at(1, -5), false, lo, hi);
    EXPECT_NEAR(lo.z, -5, 1e-9);
    EXPECT_NEAR(lo.x, 40, 1e-9);
    EXPECT_NEAR(hi.x, 60, 1e-9);
}

TEST_F(MotionGeometryTest, ArcBoxStartsFromNothing)
{
    // A quarter arc wholly at negative Y: the box's maximum is its own largest Y, not 0.
    for (AxisRecord& a : GetAxisParameters().Axes) {
        a.MinPosition = -500;
        a.MaxPosition = -10;
    }
    const Vector3D s(-80, -100, -20), c(-100, -100, -20), e(-100, -80, -20);
    Vector3D lo, hi;
    ArcBoundingBox(nullptr, s, c, e, false, 2, 20, 0, 90, 90, lo, hi);
    EXPECT_DOUBLE_EQ(hi.y, -80);
    EXPECT_DOUBLE_EQ(lo.y, -100);
    EXPECT_EQ(CheckSoftLimitsArc(*view_, s, c, e, false, 2, 20, 0, 90, 90), 0);

    // The same arc swept the long way round reaches Y -120 and X -120 as well.
    ArcBoundingBox(nullptr, e, c, s, false, 2, 20, 90, 360, 270, lo, hi);
    EXPECT_DOUBLE_EQ(lo.y, -120);
    EXPECT_DOUBLE_EQ(lo.x, -120);

    // Arc checks: a limit crossed in the middle of the arc counts, and the box touching the
    // keep-out box gives 1024.
    GetAxisParameters().Axes[1].MaxPosition = -90;
    EXPECT_EQ(CheckSoftLimitsArc(*view_, s, c, e, false, 2, 20, 0, 90, 90), 256 + 1);
    GetAxisParameters().Axes[1].MaxPosition = -10;
    GetMachineSettings().AtcHasKeepout = true;
    GetMachineSettings().AtcKeepoutMin = Vector3D(-90, -90, -30);
    GetMachineSettings().AtcKeepoutMax = Vector3D(-70, -70, 0);
    EXPECT_EQ(CheckSoftLimitsArc(*view_, s, c, e, false, 2, 20, 0, 90, 90), 1024);
    GetMachineSettings().AtcKeepoutMin.z = -10;
    EXPECT_EQ(CheckSoftLimitsArc(*view_, s, c, e, false, 2, 20, 0, 90, 90), 0);
}

TEST_F(MotionGeometryTest, AxisLimitsAndEqualPositionsAllowHalfAStep)
{
    EXPECT_TRUE(AllAxesWithinLimits(*view_, Axes({0, 100, -0.0004, 0, 0, 0, 0, 0, 100.0004})));
    EXPECT_FALSE(AllAxesWithinLimits(*view_, Axes({0, 0, 0, 0, 0, 0, 0, 0, 100.0006})));
    EXPECT_TRUE(PositionsEqual(Axes({1, 2, 3, 4, 5, 6, 7, 8, 9}), Axes({1, 2, 3, 4, 5, 6, 7, 8, 9.0004})));
    EXPECT_FALSE(PositionsEqual(Axes({1}), Axes({1, 0, 0, 0, 0, 0, 0, 0, 0.0006})));

    // The limits follow the view's tool offset.
    view_->SetToolOffset(0, 0, 20, 0);
    view_->EnableToolOffset(true);
    EXPECT_EQ(CheckSoftLimitsLine(*view_, false, {}, Axes({50, 50, 110}), false), 0);
    EXPECT_EQ(CheckSoftLimitsLine(*view_, false, {}, Axes({50, 50, 10}), false), 512 + 2);
}

} // namespace
} // namespace talvex

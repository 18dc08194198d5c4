/*
 * Checks rounding, polar conversion, limits, axis vectors, 3D vectors and matrices against values
 * worked out by hand. Matrix results are mostly judged by what they do to a simple vector, which
 * fixes the sense of rotation and the order of products. A bad index or crossed limits must be
 * reported and still give a defined result, so those tests create an AssertionReports object
 * before the calls and look at it afterwards. Exact comparison is used for plain sums and
 * products, a small tolerance where sines, roots or divisions come in.
 */
#include "core/Assert.h"
#include "core/AxisVector.h"
#include "core/Geometry.h"
#include "core/Matrix3x3.h"
#include "core/Vector3D.h"
#include "support/AssertionReports.h"

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace talvex {
namespace {

// A NaN is unequal even to itself, so the tests use isnan or expect a comparison to fail.
constexpr double kQuietNaN = std::numeric_limits<double>::quiet_NaN();

using Reports = test::AssertionReports;

// The tolerance is absolute, which suits the small numbers used here but would be too strict for
// large coordinates.
void ExpectNear(const Vector3D& v, double x, double y, double z)
{
    EXPECT_NEAR(v.x, x, 1e-12);
    EXPECT_NEAR(v.y, y, 1e-12);
    EXPECT_NEAR(v.z, z, 1e-12);
}

void ExpectMatrixNear(const Matrix3x3& a, const Matrix3x3& b)
{
    for (int i = 0; i < 9; ++i) {
        EXPECT_NEAR(a.GetEntry(i), b.GetEntry(i), 1e-12) << "entry " << i;
    }
}

TEST(Geometry, RoundToIntTakesHalvesUpwardAndSaturates)
{
    // Halves go towards positive infinity, so 2.5 gives 3 but -2.5 gives -2. A plain cast of NaN
    // or of 1e20 to an integer is undefined in C++, so these rows pin down the results 0 and the
    // int32 limits.
    const struct {
        double x;
        std::int32_t expected;
    } cases[] = {
        {-0.5, 0},
        {0.49999, 0},
        {1.5, 2},
        {2.5, 3},
        {-2.5, -2},
        {-2.51, -3},
        {kQuietNaN, 0},
        {1e20, std::numeric_limits<std::int32_t>::max()},
        {-1e20, std::numeric_limits<std::int32_t>::min()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RoundToInt(c.x), c.expected) << c.x;
    }
}

TEST(Geometry, CartesianToPolarStaysInZeroTo360)
{
    const struct {
        double x, y, angle, radius;
    } cases[] = {
        {0, 0, 0, 0},
        {1, 0, 0, 1},
        {0, 1, 90, 1},
        {-1, 0, 180, 1},
        {0, -1, 270, 1},
        {1, -1, 315, std::sqrt(2.0)},
        {-3, 4, 126.86989764584402, 5},
        {-4, -3, 216.86989764584402, 5},
        {1, -1e-20, 0, 1}, // would round to 360 itself
    };
    for (const auto& c : cases) {
        // Starts outside the valid results, so an output left unwritten, for instance at the
        // origin, is noticed.
        double angle = -1, radius = -1;
        CartesianToPolar(c.x, c.y, angle, radius);
        EXPECT_NEAR(angle, c.angle, 1e-9) << c.x << "," << c.y;
        EXPECT_NEAR(radius, c.radius, 1e-12);
        EXPECT_GE(angle, 0.0);
        // The upper bound is exclusive. For (1, -1e-20) the angle is a tiny negative number, and
        // adding 360 to it gives exactly 360 in a double, so 0 is expected instead.
        EXPECT_LT(angle, 360.0);
    }
    double x = 1, y = 1;
    PolarToCartesian(90, 2, x, y);
    EXPECT_NEAR(x, 0.0, 1e-12);
    EXPECT_DOUBLE_EQ(y, 2.0);
    EXPECT_DOUBLE_EQ(Length2D(3, 4), 5.0);
    EXPECT_DOUBLE_EQ(Length3D(2, 3, 6), 7.0);
    EXPECT_DOUBLE_EQ(MmToInch(25.4), 1.0);
}

TEST(Geometry, FitToLimitsClampsAndReportsMinAboveMax)
{
    Reports reports;
    double v = 5;
    FitToLimits(0.0, v, 3.0);
    EXPECT_EQ(v, 3.0);
    v = -1;
    FitToLimits(0.0, v, 3.0);
    EXPECT_EQ(v, 0.0);
    // Comparisons with NaN are false, so neither limit takes hold; the value passes through
    // without a report.
    v = kQuietNaN;
    FitToLimits(0.0, v, 3.0);
    EXPECT_TRUE(std::isnan(v));
    int i = 7;
    FitToLimits(1, i, 4);
    EXPECT_EQ(i, 4);
    EXPECT_TRUE(reports.functions.empty());

    v = 5;
    FitToLimits(10.0, v, 2.0); // goes on: raised to min, then lowered to max
    EXPECT_EQ(v, 2.0);
    EXPECT_EQ(reports.functions, std::vector<std::string>{"FitToLimits"});
}

TEST(AxisVector, ElementWiseArithmeticAndEquality)
{
    AxisVector a, b;
    for (int i = 0; i < kAxisCount; ++i) {
        a[i] = i;
        b[i] = 10 * i;
    }
    AxisVector sum = a + b;
    AxisVector diff = b - a;
    AxisVector scaled = a * 2.0;
    for (int i = 0; i < kAxisCount; ++i) {
        EXPECT_EQ(sum.AtConst(i), 11.0 * i);
        EXPECT_EQ(diff.AtConst(i), 9.0 * i);
        EXPECT_EQ(scaled.AtConst(i), 2.0 * i);
    }
    sum -= b;
    EXPECT_EQ(sum, a);
    sum *= 3.0;
    sum += a;
    EXPECT_EQ(sum, a * 4.0);

    AxisVector withNaN = a;
    // The NaN sits on the last axis, so the comparison has to reach index 8 to find it.
    withNaN[8] = kQuietNaN;
    EXPECT_FALSE(withNaN == withNaN);

    AxisVector len;
    // 4 + 9 + 36 = 49, so the length is 7 only if the first, middle and last axes all count.
    len[0] = 2;
    len[4] = 3;
    len[8] = 6;
    EXPECT_DOUBLE_EQ(len.Length(), 7.0);
    len.Clear();
    EXPECT_EQ(len, AxisVector());

    Vector3D v(1, 2, 3);
    // Starts as a copy of a, whose axis 3 holds 3, so the 0 expected there shows that the axes
    // beyond the third are cleared.
    AxisVector fromV = a;
    fromV.FromVector3D(v);
    EXPECT_EQ(fromV[0], 1.0);
    EXPECT_EQ(fromV[2], 3.0);
    EXPECT_EQ(fromV[3], 0.0);
    Vector3D back;
    back.FromAxisVector(a);
    ExpectNear(back, 0, 1, 2);
}

TEST(AxisVector, FitToLimitsPerAxis)
{
    AxisVector v, min, max;
    for (int i = 0; i < kAxisCount; ++i) {
        min[i] = -1;
        max[i] = 1;
        // The limits are -1 and 1, so of the three repeating values only -1.5 is changed.
        v[i] = (i % 3) - 1.5; // -1.5, -0.5, 0.5, ...
    }
    v.FitToLimits(min, max);
    EXPECT_EQ(v[0], -1.0);
    EXPECT_EQ(v[1], -0.5);
    EXPECT_EQ(v[2], 0.5);

    Vector3D p(5, -5, 0.5);
    p.FitToLimits(Vector3D(0, 0, 0), Vector3D(1, 1, 1));
    ExpectNear(p, 1, 0, 0.5);
}

TEST(AxisVector, IndexOutOfRangeIsReportedAndTouchesNothing)
{
    Reports reports;
    AxisVector a;
    // At returns a reference even for a bad index, so the assignment needs somewhere to go outside
    // the vector's own elements.
    a.At(9) = 5.0;
    a.At(-1) = 5.0;
    EXPECT_EQ(a, AxisVector());
    EXPECT_EQ(a.AtConst(9), 0.0);
    AxisSteps s;
    s.At(9) = 5;
    EXPECT_EQ(s.AtConst(-3), 0);
    EXPECT_EQ(s, AxisSteps());
    Vector3D v;
    v.At(3) = 1;
    EXPECT_EQ(v.AtConst(3), 0.0);
    ExpectNear(v, 0, 0, 0);
    // One report for each access above: three on a, two on s and two on v.
    EXPECT_EQ(reports.functions.size(), 7u);
}

TEST(AxisSteps, IntegerArithmeticAndContiguousData)
{
    AxisSteps a, b;
    for (int i = 0; i < kAxisCount; ++i) {
        a[i] = i;
        b[i] = 100 * i;
    }
    AxisSteps sum = a + b;
    EXPECT_EQ(sum[3], 303);
    EXPECT_EQ((sum - b), a);
    sum -= a;
    EXPECT_EQ(sum, b);
    sum += a;
    EXPECT_EQ(sum.Data()[8], 808);
    EXPECT_EQ(&sum.Data()[8] - &sum.Data()[0], 8);
    sum.Clear();
    EXPECT_EQ(sum, AxisSteps());

    // Counters wrap like the drives' instead of overflowing.
    AxisSteps big, one;
    // Signed overflow is undefined in C++, so the addition cannot be a plain int32 sum if this
    // result is to be reliable.
    big[0] = std::numeric_limits<std::int32_t>::max();
    one[0] = 1;
    EXPECT_EQ((big + one)[0], std::numeric_limits<std::int32_t>::min());
}

TEST(Vector3D, InPlaceAndValueOperations)
{
    Vector3D v(1, 2, 3);
    v.Add(1, 1, 1);
    ExpectNear(v, 2, 3, 4);
    v.Subtract(2, 3, 4);
    ExpectNear(v, 0, 0, 0);
    Vector3D w(3, 0, 4);
    EXPECT_DOUBLE_EQ(w.Length(), 5.0);
    w.Scale(2);
    ExpectNear(w, 6, 0, 8);
    ExpectNear(w + Vector3D(1, 1, 1), 7, 1, 9);
    ExpectNear(w - Vector3D(1, 1, 1), 5, -1, 7);
    ExpectNear(w * 0.5, 3, 0, 4);
    w.At(1) = 9;
    EXPECT_EQ(w.AtConst(1), 9.0);
}

TEST(Matrix3x3, RotationsFollowTheRightHandRule)
{
    Matrix3x3 m;
    ExpectNear(m.Transform(Vector3D(1, 2, 3)), 1, 2, 3); // a new matrix is the identity
    // Each rotation call replaces the whole matrix and returns it, so the turns on the same m do
    // not accumulate.
    ExpectNear(m.RotationZ(90).Transform(Vector3D(1, 0, 0)), 0, 1, 0);
    ExpectNear(m.RotationX(90).Transform(Vector3D(0, 1, 0)), 0, 0, 1);
    ExpectNear(m.RotationY(90).Transform(Vector3D(0, 0, 1)), 1, 0, 0);
    ExpectNear(m.RotationZ(-90).Transform(Vector3D(1, 0, 0)), 0, -1, 0);

    m.RotationZ(30);
    EXPECT_NEAR(m.GetEntry(0), std::cos(30 * kDegToRad), 1e-15);
    // Entries are numbered row by row: 1 is row 0, column 1, which holds -sin 30, and 3 is row 1,
    // column 0, which holds sin 30.
    EXPECT_NEAR(m.GetEntry(1), -0.5, 1e-15);
    EXPECT_NEAR(m.GetEntry(3), 0.5, 1e-15);
    EXPECT_EQ(m.GetEntry(8), 1.0);

    Vector3D p(1, 2, 3);
    m.Diagonal(2, 3, 4).TransformInPlace(p);
    ExpectNear(p, 2, 6, 12);
    ExpectNear(m.Scale(0.5).Transform(Vector3D(2, 4, 6)), 1, 2, 3);
}

TEST(Matrix3x3, MultiplyPutsThisOnTheLeft)
{
    Matrix3x3 rx, rz;
    rx.RotationX(90);
    rz.RotationZ(90);
    // Rz x Rx applied to (0,1,0): Rx gives (0,0,1), Rz keeps it.
    Matrix3x3 product = rz;
    product.Multiply(rx);
    ExpectNear(product.Transform(Vector3D(0, 1, 0)), 0, 0, 1);
    ExpectMatrixNear(product, rz * rx);
    // In the other order Rz acts first and turns (0,1,0) into (-1,0,0), which lies on the x axis
    // and is left alone by Rx.
    ExpectNear((rx * rz).Transform(Vector3D(0, 1, 0)), -1, 0, 0);
}

TEST(Matrix3x3, InverseUndoesTheMatrix)
{
    Matrix3x3 r, t, inv;
    r.RotationZ(37).Multiply(Matrix3x3().RotationX(-12));
    inv.Inverse(r);
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 3; ++col) {
            // Swapping row and column in the index 3 * row + col builds the transpose.
            t.SetEntry(3 * row + col, r.GetEntry(3 * col + row));
        }
    }
    ExpectMatrixNear(inv, t); // a rotation's inverse is its transpose

    Matrix3x3 general;
    // The determinant is 29, so an inverse exists. The matrix is no rotation, so returning the
    // transpose would fail here.
    const double entries[9] = {2, 1, 0, -1, 3, 2, 0.5, 0, 4};
    for (int i = 0; i < 9; ++i) {
        general.SetEntry(i, entries[i]);
    }
    inv.Inverse(general);
    ExpectMatrixNear(general * inv, Matrix3x3());
    ExpectMatrixNear(inv * general, Matrix3x3());

    // Source and target are the same object, so the inverse must not overwrite entries it still
    // has to read.
    Matrix3x3 self = general; // inverting in place
    self.Inverse(self);
    ExpectMatrixNear(self, inv);
}

TEST(Matrix3x3, EntryIndexOutOfRangeIsReportedAndGoesOn)
{
    Reports reports;
    Matrix3x3 m;
    m.SetEntry(9, 5.0);
    m.SetEntry(-1, 5.0);
    EXPECT_EQ(m.GetEntry(9), 0.0);
    ExpectMatrixNear(m, Matrix3x3());
    // The list also fixes the order: one report per call, each under the name of the accessor that
    // was given the bad index.
    EXPECT_EQ(reports.functions, (std::vector<std::string>{"SetEntry", "SetEntry", "GetEntry"}));
}

TEST(TurnMatrix, RotatesTheSelectedAxis)
{
    TurnMatrix x; // selector 0 after construction
    x.Rotate(90);
    ExpectNear(x.Apply(Vector3D(0, 1, 0)), 0, 0, -1); // opposite sense to RotationX
    ExpectNear(x.Apply(Vector3D(5, 0, 0)), 5, 0, 0);

    TurnMatrix y;
    y.SetAxis(1);
    y.Rotate(30);
    // For selector 1 the sense agrees with RotationY, unlike selector 0, which turns against
    // RotationX.
    Matrix3x3 ry;
    ry.RotationY(30);
    ExpectNear(y.Apply(Vector3D(1, 2, 3)), ry.Transform(Vector3D(1, 2, 3)).x,
               ry.Transform(Vector3D(1, 2, 3)).y, ry.Transform(Vector3D(1, 2, 3)).z);

    TurnMatrix z;
    z.SetAxis(2);
    z.Rotate(90);
    ExpectNear(z.Apply(Vector3D(1, 0, 7)), 0, 1, 7);

    // Before Rotate only the selected axis passes.
    z.Reset();
    ExpectNear(z.Apply(Vector3D(1, 2, 3)), 0, 0, 3);

    // A selector outside 0..2 leaves the matrix as it was.
    z.Rotate(90);
    z.SetAxis(3);
    z.Rotate(45);
    // The selector itself is stored even when it is out of range; it is Rotate that then does
    // nothing, so the 90 degree turn remains.
    EXPECT_EQ(z.Axis(), 3);
    ExpectNear(z.Apply(Vector3D(1, 0, 7)), 0, 1, 7);
}

} // namespace
} // namespace talvex

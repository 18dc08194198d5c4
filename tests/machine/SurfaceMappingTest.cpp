/*
 * Checks the surface height map: a grid of Z values that is normalised by its edge mean, turned
 * into a bicubic spline and faded to zero outside its rectangle. The usual order is SetBoundaries,
 * SetValue for the grid points, then Apply(true), after which Interpolate and the slope bounds
 * give results; Apply(false) brings them back to zero. Expected corrections come from a second
 * spline built in the test with ALGLIB. Other cases store the map in a parameter file and read it
 * back, including damaged files, and catch the display samples in a fake view.
 */
#include "core/Logging.h"
#include "machine/SurfaceMapping.h"
#include "machine/Transformation.h"
#include "ParaFileFixture.h"

#include <interpolation.h>

#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <numbers>
#include <vector>

namespace talvex {
namespace {

// Log level and mask outlive a single test, so they are saved before and put back after it; one
// case below changes both.
class SurfaceMappingTest : public test::ParaFileFixture {
protected:
    void SetUp() override
    {
        level_ = GetLogLevel();
        mask_ = GetLogMask();
    }
    void TearDown() override
    {
        SetLogLevel(level_);
        SetLogMask(mask_);
    }
    // Counts lines, not occurrences: a line that holds the text twice still adds 1.
    int LogCount(const std::string& part) const
    {
        int n = 0;
        for (const auto& line : log_)
            n += line.find(part) != std::string::npos;
        return n;
    }
    int level_ = 0, mask_ = 0;
};

TEST_F(SurfaceMappingTest, BadGridsAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        double minX, minY, maxX, maxY;
        int columns, rows;
        bool ok;
    };
    // The pair -1e308 and 1e308 is refused although both are finite, because their distance of
    // 2e308 overflows a double. On the size, 1000 points a side pass and 1001 do not.
    for (const Case c : {Case{0, 0, 100, 50, 2, 2, true}, {0, 0, 0, 50, 2, 2, false}, {0, 0, 100, 50, 1, 5, false},
                         {0, 0, 100, 50, 5, 1, false}, {0, 10, 100, 5, 2, 2, false}, {nan, 0, 100, 50, 2, 2, false},
                         {0, 0, inf, 50, 2, 2, false}, {-1e308, 0, 1e308, 50, 2, 2, false},
                         {0, 0, 100, 50, 1000, 1000, true}, {0, 0, 100, 50, 1001, 2, false},
                         {0, 0, 100, 50, 2, 2000000000, false}}) {
        SurfaceMapping map;
        // The map starts out with a good grid, so a refused call must also invalidate what was
        // there, not merely return false.
        ASSERT_TRUE(map.SetBoundaries(0, 0, 1, 1, 2, 2));
        EXPECT_EQ(map.SetBoundaries(c.minX, c.minY, c.maxX, c.maxY, c.columns, c.rows), c.ok)
            << c.minX << " " << c.maxX << " " << c.columns << "x" << c.rows;
        EXPECT_EQ(map.IsValid(), c.ok);
        map.Apply(true);
        EXPECT_EQ(map.IsActive(), c.ok);
    }
}

TEST_F(SurfaceMappingTest, EdgeMeanIsSubtracted)
{
    SurfaceMapping map;
    ASSERT_TRUE(map.SetBoundaries(0, 0, 30, 20, 4, 3));
    for (int iy = 0; iy < 3; ++iy)
        for (int ix = 0; ix < 4; ++ix)
            map.SetValue(ix, iy, 3.0);
    map.Apply(true);
    EXPECT_EQ(map.AverageZ(), 3.0);
    // Value gives the height after the mean has been taken off: 3 - 3 = 0 at every point.
    for (int iy = 0; iy < 3; ++iy)
        for (int ix = 0; ix < 4; ++ix)
            EXPECT_EQ(map.Value(ix, iy), 0.0);
    // The x values run from a full width left of the grid to half a width right of it, so a flat
    // surface has to stay at zero in the fade as well.
    for (double x : {-30.0, 0.0, 12.5, 30.0, 45.0})
        EXPECT_NEAR(map.Interpolate(x, 10.0), 0.0, 1e-12) << x;

    // Corners count twice: on a 2 x 2 grid the mean of the edge is the plain mean.
    SurfaceMapping small;
    ASSERT_TRUE(small.SetBoundaries(0, 0, 1, 1, 2, 2));
    small.SetValue(0, 0, 1);
    small.SetValue(1, 0, 2);
    small.SetValue(0, 1, 3);
    small.SetValue(1, 1, 6);
    small.Apply(true);
    // (1 + 2 + 3 + 6) / 4 = 3, which leaves 6 - 3 = 3 at the last corner.
    EXPECT_EQ(small.AverageZ(), 3.0);
    EXPECT_EQ(small.Value(1, 1), 3.0);
}

TEST_F(SurfaceMappingTest, CorrectionInsideAndItsFadeOutside)
{
    SurfaceMapping map;
    ASSERT_TRUE(map.SetBoundaries(0, 0, 100, 50, 3, 3));
    // Only the centre point is raised. It is not on the edge, so the edge mean is 0 and the peak
    // keeps its height of 1.
    map.SetValue(1, 1, 1.0);
    map.Apply(true);
    EXPECT_NEAR(map.Interpolate(50, 25), 1.0, 1e-12);
    EXPECT_NEAR(map.Interpolate(0, 0), 0.0, 1e-12);
    // The fade ends one span away from the rectangle: x = -100 is exactly one width out, x = 250
    // and y = -60 lie further. Coordinates that are not finite give 0 as well.
    EXPECT_EQ(map.Interpolate(-100, 25), 0.0);
    EXPECT_EQ(map.Interpolate(250, 25), 0.0);
    EXPECT_EQ(map.Interpolate(50, -60), 0.0);
    EXPECT_EQ(map.Interpolate(std::numeric_limits<double>::quiet_NaN(), 25), 0.0);
    EXPECT_EQ(map.Interpolate(50, std::numeric_limits<double>::infinity()), 0.0);

    // The same spline built here: outside the rectangle the map gives it times the fade weight.
    const double xk[] = {-100, 0, 50, 100, 200};
    const double yk[] = {-50, 0, 25, 50, 100};
    std::vector<double> f(25, 0.0);
    // Values are stored row by row with five to a row, so row 2, column 2 is the point x = 50, y =
    // 25.
    f[2 * 5 + 2] = 1.0;
    alglib::real_1d_array xs, ys, fs;
    xs.setcontent(5, xk);
    ys.setcontent(5, yk);
    fs.setcontent(25, f.data());
    alglib::spline2dinterpolant spline;
    alglib::spline2dbuildbicubicv(xs, 5, ys, 5, fs, 1, spline);
    EXPECT_NEAR(map.Interpolate(30, 10), alglib::spline2dcalc(spline, 30, 10), 1e-12);
    // Half a width beyond the edge: (1 - cos(pi / 2)) x 2 / 4 = 0.5.
    EXPECT_NEAR(map.Interpolate(-50, 25), 0.5 * alglib::spline2dcalc(spline, -50, 25), 1e-12);
    // Only Y fades here, since x = 70 is inside. w is 0.6, and the factor comes to about 0.65.
    const double w = 1.0 - 20.0 / 50.0; // 20 beyond max Y, span 50
    const double factor = (1 - std::cos(std::numbers::pi * w)) * 2 / 4;
    EXPECT_NEAR(map.Interpolate(70, 70), factor * alglib::spline2dcalc(spline, 70, 70), 1e-12);
}

TEST_F(SurfaceMappingTest, SlopeBoundsHoldOverTheGridAndItsFade)
{
    SurfaceMapping map;
    EXPECT_EQ(map.SlopeBoundX(), 0.0);
    ASSERT_TRUE(map.SetBoundaries(10, -20, 70, 20, 5, 4));
    const double heights[4][5] = {{0, 0.4, -0.3, 0.8, 0}, {0.2, 1.5, -1, 0.1, 0.3}, {0, -0.6, 2, 0.5, 0}, {0.1, 0, 0.3, -0.2, 0}};
    for (int iy = 0; iy < 4; ++iy)
        for (int ix = 0; ix < 5; ++ix)
            map.SetValue(ix, iy, heights[iy][ix]);
    map.Apply(true);
    const double bx = map.SlopeBoundX();
    const double by = map.SlopeBoundY();
    // The steepest slope found on a fine walk over the grid and the fade a span around it.
    double sx = 0.0;
    double sy = 0.0;
    // Slopes are measured as central differences over 2h. The grid spans 60 by 40, so the walk
    // from -50 to 130 and from -60 to 60 covers exactly one span on each side.
    const double h = 1e-4;
    for (double x = -50; x <= 130; x += 0.37) {
        for (double y = -60; y <= 60; y += 0.41) {
            sx = std::max(sx, std::fabs(map.Interpolate(x + h, y) - map.Interpolate(x - h, y)) / (2 * h));
            sy = std::max(sy, std::fabs(map.Interpolate(x, y + h) - map.Interpolate(x, y - h)) / (2 * h));
        }
    }
    // The bound must not fall below any slope found on the walk; the limits after it keep it
    // within three times the steepest one.
    EXPECT_GE(bx, sx);
    EXPECT_GE(by, sy);
    // Bounds, not guesses: yet close enough to be of use.
    EXPECT_LT(bx, 3 * sx);
    EXPECT_LT(by, 3 * sy);
    map.Apply(false);
    EXPECT_EQ(map.SlopeBoundX(), 0.0);
}

TEST_F(SurfaceMappingTest, SwitchingBuildsOnceAndOffGivesZero)
{
    // The line with the mean is only logged at this level and mask; without them the count below
    // would be 0.
    SetLogLevel(7);
    SetLogMask(kLogTransformations);
    SurfaceMapping map;
    ASSERT_TRUE(map.SetBoundaries(0, 0, 10, 10, 2, 2));
    map.SetValue(0, 0, 2.0);
    map.Apply(true);
    map.Apply(true);
    // The second Apply(true) finds the map already on and must not build it again, so the mean is
    // logged once.
    EXPECT_EQ(LogCount("SurfaceMapping avgZ"), 1);
    EXPECT_NE(map.Interpolate(1, 1), 0.0);
    map.Apply(false);
    EXPECT_FALSE(map.IsActive());
    EXPECT_EQ(map.Interpolate(1, 1), 0.0);

    // Indexes outside the grid and values that are no number change nothing.
    const double before = map.Value(1, 0);
    map.SetValue(2, 0, 5.0);
    map.SetValue(-1, 0, 5.0);
    map.SetValue(0, 2, 5.0);
    map.SetValue(1, 0, std::numeric_limits<double>::quiet_NaN());
    EXPECT_EQ(map.Value(1, 0), before);
    // The log counts from 1, so this line belongs to the first call, SetValue(0, 0, 2.0).
    EXPECT_TRUE(LogHas("SurfaceMapping SetValue ix=1 iy=1 z=2.000000"));
}

TEST_F(SurfaceMappingTest, SaveAndLoadRoundTrip)
{
    SurfaceMapping map;
    ASSERT_TRUE(map.SetBoundaries(-10, 5, 90, 45, 3, 2));
    const double values[2][3] = {{0.5, 0.25, -0.125}, {1.0, 0.0, 0.75}};
    for (int iy = 0; iy < 2; ++iy)
        for (int ix = 0; ix < 3; ++ix)
            map.SetValue(ix, iy, values[iy][ix]);
    map.Apply(true);
    auto file = FileWith("", "SpindleMapping.txt");
    map.Save(*file);
    // The values are numbered row by row from 0, so the last of 3 x 2 points is 1 * 3 + 2 = 5.
    EXPECT_NE(OnDisk("SpindleMapping.txt").find("SurfaceValueZ_05="), std::string::npos);

    SurfaceMapping back;
    EXPECT_TRUE(back.Load(*file));
    EXPECT_FALSE(back.IsActive()); // loading never switches it on
    EXPECT_EQ(back.MinX(), -10.0);
    EXPECT_EQ(back.MaxY(), 45.0);
    EXPECT_EQ(back.Columns(), 3);
    EXPECT_EQ(back.Rows(), 2);
    for (int iy = 0; iy < 2; ++iy)
        for (int ix = 0; ix < 3; ++ix)
            EXPECT_NEAR(back.Value(ix, iy), map.Value(ix, iy), 1e-9); // the normalised values
    back.Apply(true);
    // The file holds heights with the mean already taken off, so applying them again finds a mean
    // of 0 and the surface does not shift a second time.
    EXPECT_NEAR(back.AverageZ(), 0.0, 1e-9);
    for (double x : {-20.0, 0.0, 40.0, 95.0})
        EXPECT_NEAR(back.Interpolate(x, 20), map.Interpolate(x, 20), 1e-8) << x;

    map.Apply(false);
    map.Save(*file);
    SurfaceMapping off;
    // The result of Load tells whether the map was stored switched on, not whether reading worked:
    // here it is false although the grid is valid.
    EXPECT_FALSE(off.Load(*file)); // stored switched off
    EXPECT_TRUE(off.IsValid());
}

TEST_F(SurfaceMappingTest, LoadingMissingAndUnreadableValues)
{
    // Value 01 is absent and 02 is not a number. On this 2 x 2 grid the indexes 0 to 3 stand for
    // (0,0), (1,0), (0,1) and (1,1).
    auto file = FileWith("SurfaceMinX=0\nSurfaceMinY=0\nSurfaceMaxX=10\nSurfaceMaxY=10\nSurfaceDimX=2\n"
                         "SurfaceDimY=2\nSurfaceValueZ_00=1.5\nSurfaceValueZ_02=oops\nSurfaceValueZ_03=4\n"
                         "SurfaceEnable=1\n",
                         "SpindleMapping.txt");
    SurfaceMapping map;
    EXPECT_TRUE(map.Load(*file));
    EXPECT_EQ(map.Value(0, 0), 1.5);
    EXPECT_EQ(map.Value(1, 0), 1.5); // missing: repeats the value before
    EXPECT_EQ(map.Value(0, 1), 1.5); // unreadable: likewise, and reported
    EXPECT_EQ(map.Value(1, 1), 4.0);
    EXPECT_TRUE(LogHas("unreadable value \"oops\" of SurfaceValueZ_02"));

    auto broken = FileWith("SurfaceMaxX=10\nSurfaceMaxY=10\nSurfaceDimX=two\nSurfaceDimY=2\nSurfaceEnable=1\n",
                           "broken.txt");
    // The map still holds the good grid from above. A file whose column count cannot be read has
    // to invalidate it, so that Apply(true) cannot switch the old surface on.
    EXPECT_FALSE(map.Load(*broken));
    EXPECT_FALSE(map.IsValid());
    map.Apply(true);
    EXPECT_FALSE(map.IsActive());

    auto empty = FileWith("", "empty.txt");
    EXPECT_FALSE(map.Load(*empty));
}

// Stands in for the real display: it keeps the last surface it was given and counts the clears, so
// the test can look at the samples directly.
class FakeView : public SurfaceDisplay {
public:
    void ClearSurface() override
    {
        ++clears;
        points.clear();
        columns = rows = 0;
    }
    bool SetSurface(int c, int r, const std::vector<Vector3D>& p) override
    {
        columns = c;
        rows = r;
        points = p;
        return true;
    }
    int clears = 0, columns = 0, rows = 0;
    std::vector<Vector3D> points;
};

TEST_F(SurfaceMappingTest, DisplayCoversTheGridAndOneCellAround)
{
    // The step is a fraction of the cell size. Two points over 100 give a cell of 100 and a tenth
    // of it, 10; eleven points over 4 give 0.4 and a fifth, 0.08; 101 points over 1000 give 10 and
    // a half, 5.
    EXPECT_DOUBLE_EQ(SurfaceMapping::DisplayStep(2, 0, 100), 10.0);
    EXPECT_DOUBLE_EQ(SurfaceMapping::DisplayStep(11, 0, 4), 0.08);
    EXPECT_DOUBLE_EQ(SurfaceMapping::DisplayStep(3, 0, 1000), 50.0);
    EXPECT_DOUBLE_EQ(SurfaceMapping::DisplayStep(101, 0, 1000), 5.0);

    // This is the shared map, not a local one; the Reset further down also keeps the grid from
    // reaching other tests.
    SurfaceMapping& map = GetSurfaceMapping();
    ASSERT_TRUE(map.SetBoundaries(0, 0, 100, 40, 3, 2));
    map.SetValue(1, 1, 2.0);
    Transformation level;
    level.SetTag(1);
    level.SetOffset(AxisVector{});
    level.SetMapping(true);
    FakeView view;
    map.Display(level, view);
    // X: step 5, cell 50 -> (100 + 100) / 5 + 1.5 -> 41 samples; Y: step 4, cell 40 -> 31.
    EXPECT_EQ(view.clears, 1);
    // The view is told the number of cells, one less than the samples each way: 40 by 30 cells for
    // 41 by 31 points.
    EXPECT_EQ(view.columns, 40);
    EXPECT_EQ(view.rows, 30);
    ASSERT_EQ(view.points.size(), 41u * 31u);
    EXPECT_DOUBLE_EQ(view.points.front().x, -50.0);
    EXPECT_DOUBLE_EQ(view.points.front().y, -40.0);
    // Samples run along X first. Index 10 * 41 + 20 is x = -50 + 20 * 5 = 50 and y = -40 + 10 * 4
    // = 0.
    const Vector3D& centre = view.points[10 * 41 + 20]; // x 50, y 0
    EXPECT_DOUBLE_EQ(centre.x, 50.0);
    EXPECT_NEAR(centre.z, map.Interpolate(50, 0), 1e-12);

    map.Reset();
    // Without a valid grid the view is still cleared, so no old surface stays on display.
    map.Display(level, view);
    EXPECT_EQ(view.clears, 2);
    EXPECT_TRUE(view.points.empty());
}

} // namespace
} // namespace talvex

// The 3-D view's scene as plain numbers: the machine frame and its walls, the keep-out box, the
// pose of the coordinate-system arrows, the surface grid, the pixel-format scoring and the steps
// of the graphics-mode test.
#include "views/view3d/GraficModeTest.h"
#include "views/view3d/MachineModel.h"
#include "views/view3d/SurfaceGrid.h"

#include "core/GuiParameters.h"
#include "machine/AxisConfig.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/Transformation.h"
#include "support/AxisValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

namespace talvex::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

MachineTravel Travel(double x0, double x1, double y0, double y1, double z0, double z1, bool hasZ = true)
{
    MachineTravel t;
    t.xmin = x0;
    t.xmax = x1;
    t.ymin = y0;
    t.ymax = y1;
    t.zmin = z0;
    t.zmax = z1;
    t.hasZ = hasZ;
    return t;
}

TEST(MachineFrameTest, FrameCameraAndWallsOfAMill)
{
    const MachineTravel travel = Travel(0, 600, 0, 400, -100, 0);
    const MachineFrame f = ComputeMachineFrame(travel);
    EXPECT_EQ(f.min, (std::array<float, 3>{0, -0.0f, -100}));
    EXPECT_EQ(f.max, (std::array<float, 3>{600, -400, 0}));
    EXPECT_EQ(f.size, (std::array<float, 3>{600, 400, 100}));
    EXPECT_EQ(f.centre, (std::array<float, 3>{300, -200, -50}));
    EXPECT_EQ(f.largest, 0);
    EXPECT_NEAR(f.diagonal, 728.0, 0.05);

    ViewCamera camera;
    ApplyMachineScale(f, true, camera);
    EXPECT_NEAR(camera.farPlane, 1456.0, 0.1);
    EXPECT_NEAR(camera.sceneScale, 1.893, 0.001);
    EXPECT_NEAR(camera.panStep, 0.1893, 0.0001);
    ApplyMachineScale(f, false, camera);
    EXPECT_NEAR(camera.sceneScale, 1.456, 0.001);

    const MachineWalls w = PlanMachineWalls(travel);
    EXPECT_DOUBLE_EQ(w.cell, 10);
    // The last row ending exactly on the far edge is left out.
    EXPECT_EQ(w.Squares(kFloorWall), 59 * 39);
    EXPECT_EQ(w.Squares(kLeftWall), 9 * 39);
    EXPECT_EQ(w.Squares(kBackWall), 59 * 9);

    // Squares lie inside the frame and alternate their normals like a chequer board.
    std::map<int, long long> emitted;
    std::map<int, float> normalSum;
    bool inside = true;
    ForEachWallSquare(f, w, [&](int wall, const ChequerSquare& s) {
        ++emitted[wall];
        normalSum[wall] += s.normal[0] + s.normal[1] + s.normal[2];
        for (const auto& c : s.corners)
            inside = inside && c[0] >= 0 && c[0] <= 600 && c[1] >= -100 && c[1] <= 0 && c[2] <= 0 && c[2] >= -400;
    });
    EXPECT_TRUE(inside);
    for (int wall : {kFloorWall, kLeftWall, kBackWall}) {
        EXPECT_EQ(emitted[wall], w.Squares(wall)) << wall;
        EXPECT_LE(std::abs(normalSum[wall]), 1.0f) << wall;
    }
}

TEST(MachineFrameTest, MachineKindsAndOddTravels)
{
    AxisParameters axes;
    axes.Axes[0].MaxPosition = 600;
    axes.Axes[1].MaxPosition = 400;
    axes.Axes[2].MinPosition = -100;
    // Without Z: a slab under the table, floor only.
    const MachineTravel noZ = TravelFromSettings(axes, kMillingMachine, 0, false);
    EXPECT_EQ(noZ.zmin, -10);
    EXPECT_EQ(noZ.zmax, 0);
    const MachineWalls flat = PlanMachineWalls(noZ);
    EXPECT_DOUBLE_EQ(flat.cell, 40);
    EXPECT_FALSE(flat.sideWalls);
    EXPECT_GT(flat.Squares(kFloorWall), 0);
    EXPECT_EQ(flat.Squares(kLeftWall) + flat.Squares(kBackWall), 0);

    const MachineTravel foam = TravelFromSettings(axes, kFoamCutter, 1000, true);
    EXPECT_EQ(foam.zmin, 0);
    EXPECT_EQ(foam.zmax, 1000);

    // x 95, y 100, cell 9.5: the tenth row would end on the edge.
    const MachineWalls small = PlanMachineWalls(Travel(0, 95, 0, 100, 0, 100));
    EXPECT_DOUBLE_EQ(small.cell, 9.5);
    EXPECT_EQ(small.rows[kFloorWall], 9);

    // A travel of nothing: no walls, the far plane kept, the arrows still get a size.
    ViewCamera camera;
    const MachineTravel nothing = Travel(0, 0, 0, 0, 0, 0);
    ApplyMachineScale(ComputeMachineFrame(nothing), true, camera);
    EXPECT_EQ(camera.farPlane, 1000);
    EXPECT_GT(camera.sceneScale, 0);
    EXPECT_EQ(PlanMachineWalls(nothing).cell, 0);

    // Inverted, infinite and missing ranges: no walls, a finite frame.
    for (const MachineTravel& t : {Travel(100, 0, 0, 100, 0, 100), Travel(0, kInf, 0, 100, 0, 100),
                                   Travel(0, 100, kNaN, 100, 0, 100)}) {
        const MachineFrame f = ComputeMachineFrame(t);
        const MachineWalls w = PlanMachineWalls(t);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(w.Squares(i), 0);
        EXPECT_TRUE(std::isfinite(f.diagonal) && std::isfinite(f.centre[0]) && std::isfinite(f.centre[1]));
        ViewCamera c;
        ApplyMachineScale(f, true, c);
        EXPECT_TRUE(std::isfinite(c.farPlane) && c.farPlane >= 1);
    }

    // Z of a micrometre over X of a metre: the cell grows until every wall fits.
    const MachineWalls capped = PlanMachineWalls(Travel(0, 1000, 0, 1000, 0, 0.001));
    EXPECT_GT(capped.cell, 0.0001);
    for (int i = 0; i < 3; ++i)
        EXPECT_LE(capped.Squares(i), MachineWalls::kMaxSquaresPerWall);
    EXPECT_GT(capped.Squares(kFloorWall), 50000);
}

TEST(MachineFrameTest, KeepOutBoxFromTwoCorners)
{
    const auto box = MachineBox({10, 20, -30}, {40, 60, 0});
    ASSERT_TRUE(box);
    // Face at the depth of the first corner, then at the second; drawing axes (x, z, -y).
    const std::array<std::array<float, 3>, 8> expected{{{10, -30, -20},
                                                        {40, -30, -20},
                                                        {40, 0, -20},
                                                        {10, 0, -20},
                                                        {10, -30, -60},
                                                        {40, -30, -60},
                                                        {40, 0, -60},
                                                        {10, 0, -60}}};
    EXPECT_EQ(box->corners, expected);
    EXPECT_FALSE(MachineBox({1, 2, 3}, {1, 2, 3}));
    EXPECT_FALSE(MachineBox({0, 0, 0}, {kNaN, 1, 1}));
    EXPECT_FALSE(MachineBox({0, -kInf, 0}, {1, 1, 1}));
}

class CoordSysPoseTest : public ::testing::Test {
protected:
    void SetUp() override { GetAxisMap().Build({1, 2, 3}, kMillingMachine, GetAxisParameters()); }
    void TearDown() override { GetAxisMap() = AxisMap{}; }

    static void ExpectColumns(const CoordSysPose& pose, const std::array<std::array<float, 3>, 3>& columns)
    {
        for (std::size_t c = 0; c < 3; ++c)
            for (std::size_t r = 0; r < 3; ++r)
                EXPECT_NEAR(pose.matrix.m[c * 4 + r], columns[c][r], 1e-6) << "column " << c << " row " << r;
        EXPECT_EQ(pose.matrix.m[15], 1);
    }
};

TEST_F(CoordSysPoseTest, ArrowsFollowOffsetAndRotation)
{
    // Machine coordinates: the identity at the machine zero.
    const Transformation g53;
    CoordSysPose pose = ComputeCoordSysPose(g53);
    EXPECT_EQ(pose.origin, (std::array<float, 3>{0, 0, 0}));
    ExpectColumns(pose, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});

    Transformation level;
    level.SetOffset(Axes({100, 50, -20}));
    pose = ComputeCoordSysPose(level);
    EXPECT_EQ(pose.origin, (std::array<float, 3>{100, 50, -20}));
    ExpectColumns(pose, {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}});

    // Turned 90 degrees about Z: X points along machine Y (drawing -z), Y along machine -X.
    level.AddRotation(2, 90, {0, 0, 0});
    pose = ComputeCoordSysPose(level);
    ExpectColumns(pose, {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}});
    EXPECT_NEAR(pose.origin[2], -20, 1e-4);

    EXPECT_NEAR(CoordSysScale(45, 1.893f, true, 1), 45 / 179.0 * 2.5 * 1.893, 1e-5);
    EXPECT_NEAR(CoordSysScale(45, 1.893f, false, 2), 45 / 179.0 * 2.5 * 1.893 / 2 / 1.5, 1e-5);
}

std::vector<Vector3D> FlatGrid(int cellsX, int cellsY, double step = 10)
{
    std::vector<Vector3D> points;
    for (int j = 0; j <= cellsY; ++j)
        for (int i = 0; i <= cellsX; ++i)
            points.emplace_back(i * step, j * step, 0);
    return points;
}

TEST(SurfaceGridTest, GridsAcceptedAndRefused)
{
    SurfaceGrid grid;
    ASSERT_TRUE(grid.Set(2, 2, FlatGrid(2, 2)));
    int triangles = 0;
    grid.ForEachCell([&](const SurfaceGrid::Triangle& a, const SurfaceGrid::Triangle&, bool steep) {
        triangles += 2;
        EXPECT_FALSE(steep);
        // A flat grid faces up in drawing coordinates.
        EXPECT_EQ(a.normal[0], 0);
        EXPECT_EQ(a.normal[2], 0);
        EXPECT_NE(a.normal[1], 0);
    });
    EXPECT_EQ(triangles, 8);

    std::vector<Vector3D> nan = FlatGrid(2, 2);
    nan[4].z = kNaN;
    struct Case {
        const char* what;
        int x, y;
        std::vector<Vector3D> points;
    };
    const std::vector<Case> refused{{"one point short", 2, 2, std::vector<Vector3D>(8)},
                                    {"one cell in x", 1, 2, FlatGrid(2, 2)},
                                    {"one cell in y", 2, 1, FlatGrid(2, 2)},
                                    {"wraps to 0 in 32 bits", 65535, 65535, FlatGrid(2, 2)},
                                    {"largest counts", std::numeric_limits<int>::max(),
                                     std::numeric_limits<int>::max(), FlatGrid(2, 2)},
                                    {"not a number", 2, 2, nan}};
    for (const Case& c : refused) {
        ASSERT_TRUE(grid.Set(2, 2, FlatGrid(2, 2)));
        EXPECT_FALSE(grid.Set(c.x, c.y, c.points)) << c.what;
        EXPECT_FALSE(grid.Shown()) << c.what;
        EXPECT_TRUE(grid.Points().empty()) << c.what;
        EXPECT_EQ(grid.CellsX(), 0) << c.what;
    }
}

TEST(SurfaceGridTest, SteepCells)
{
    struct Case {
        const char* what;
        Vector3D c, d, e;
        bool steep;
    };
    const std::vector<Case> cases{
        {"6 mm over 10 mm in x", {0, 0, 0}, {10, 0, 6}, {0, 10, 0}, true},
        {"5 mm over 10 mm in x", {0, 0, 0}, {10, 0, 5}, {0, 10, 0}, false},
        {"6 mm falling over 10 mm in y", {0, 0, 0}, {10, 0, 0}, {0, 10, -6}, true},
        {"rise over no width", {0, 0, 0}, {0, 0, 1}, {0, 10, 0}, true},
        {"no rise over no width", {0, 0, 0}, {0, 0, 0}, {0, 10, 0}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsSteepCell(c.c, c.d, c.e), c.steep) << c.what;

    // Only the lower-left to lower-right and to upper-left rises count.
    std::vector<Vector3D> points = FlatGrid(2, 2);
    points[4].z = 20; // the centre point: the upper right of cell (0, 0)
    SurfaceGrid grid;
    ASSERT_TRUE(grid.Set(2, 2, points));
    std::vector<bool> steep;
    grid.ForEachCell([&](const SurfaceGrid::Triangle&, const SurfaceGrid::Triangle&, bool s) { steep.push_back(s); });
    // Cells in column order: (0,0), (0,1), (1,0), (1,1).
    EXPECT_EQ(steep, (std::vector<bool>{false, true, true, true}));
}

// ---------------------------------------------------------------------------------------------

PixelFormatInfo Format(int number, int colour, int depth, bool doubleBuffer, bool software = false)
{
    PixelFormatInfo f;
    f.number = number;
    f.openGLWindow = true;
    f.bitmap = false;
    f.generic = software;
    f.doubleBuffer = doubleBuffer;
    f.colourBits = colour;
    f.depthBits = depth;
    return f;
}

TEST(PixelFormatTest, Scoring)
{
    EXPECT_EQ(ScorePixelFormat(Format(1, 32, 24, true), {-1, -1, 1, 1}), 0xFCF2);
    // Software: no acceleration bits; asked for software it gets the request bit back.
    EXPECT_EQ(ScorePixelFormat(Format(1, 32, 24, true, true), {-1, -1, 1, 1}), 0xFCF2 - 0x1000 - 0x40 - 2);
    EXPECT_EQ(ScorePixelFormat(Format(1, 32, 24, true, true), {-1, -1, 1, 0}), 0xFCF2 - 0x40 - 2);
    EXPECT_TRUE(IsSoftwareRenderer("llvmpipe (LLVM 15.0.6, 256 bits)"));
    EXPECT_TRUE(IsSoftwareRenderer("softpipe"));
    EXPECT_FALSE(IsSoftwareRenderer("AMD Radeon RX 6600"));

    // A stored mode counts only when it names a window format with depth and double buffer.
    const std::vector<PixelFormatInfo> formats{Format(33, 24, 24, true), Format(34, 24, 0, true),
                                               Format(35, 24, 24, false)};
    EXPECT_TRUE(IsUsableGraficMode(formats, 33));
    EXPECT_FALSE(IsUsableGraficMode(formats, 34));
    EXPECT_FALSE(IsUsableGraficMode(formats, 35));
    EXPECT_FALSE(IsUsableGraficMode(formats, 8));
}

// A display of fake formats whose every format the window can take; the frames of format n take
// `frameMs[n]` milliseconds.
class FakeHost : public GraficTestHost {
public:
    std::vector<PixelFormatInfo> DescribeFormats(const GlStrings&) override { return formats; }
    std::vector<int> TestableFormats() override
    {
        std::vector<int> numbers;
        for (const PixelFormatInfo& f : formats)
            numbers.push_back(f.number);
        return numbers;
    }
    int CurrentFormat() override { return current; }
    bool SetFormat(int number) override
    {
        for (const PixelFormatInfo& f : formats)
            if (f.number == number) {
                current = number;
                return true;
            }
        return false;
    }
    GlStrings ReadGlStrings() override { return {"Vendor", "2.1 Mesa", "llvmpipe"}; }
    bool LoadTestModel(const std::string& path) override
    {
        loadedPath = path;
        modelLoaded = modelReadable;
        return modelReadable;
    }
    void ReleaseTestModel() override { modelLoaded = false; }
    void Report(const std::string& text) override { reports.push_back(text); }

    bool Reported(const std::string& text) const
    {
        for (const std::string& r : reports)
            if (r == text)
                return true;
        return false;
    }

    std::vector<PixelFormatInfo> formats;
    std::map<int, double> frameMs;
    int current = 0;
    bool modelReadable = true;
    bool modelLoaded = false;
    std::string loadedPath;
    std::vector<std::string> reports;
};

// Frames until the test ends, each a Setup and, while the test lasts, a timed frame.
int RunFrames(GraficModeTest& test, FakeHost& host)
{
    int frames = 0;
    while (test.Requested() && frames < 1000) {
        ++frames;
        test.Setup();
        if (test.Requested())
            test.AddRenderTime(host.frameMs[host.current]);
    }
    return frames; // the last, finishing the test, is drawn as a scene
}

TEST(GraficModeTestTest, TwoFormatsTheFasterIsStored)
{
    FakeHost host;
    host.formats = {Format(40, 24, 24, true), Format(41, 16, 24, true)};
    host.frameMs = {{40, 20}, {41, 10}};
    host.current = 40;
    GuiParameters settings;
    settings.graficMode = 40;
    GraficModeTest test(host, settings, "/res/stl");
    test.Request();
    EXPECT_EQ(RunFrames(test, host), 36);
    EXPECT_FALSE(test.Active());
    EXPECT_EQ(test.StateNow(), GraficModeTest::kIdle);
    EXPECT_EQ(settings.graficMode, 41);
    EXPECT_EQ(host.current, 41);
    EXPECT_EQ(test.FastestPixelFormat(), 41);
    EXPECT_EQ(test.PixelFormatCount(), 2);
    EXPECT_EQ(test.BestPixelFormat(), 41); // 16 colour bits score more
    // 17 frames per format: the first's include the start frame, the second's the evaluation
    // frame of the first, still drawn with it.
    EXPECT_DOUBLE_EQ(test.Table()[1].averageMs, 17 * 20 / 15.0);
    EXPECT_DOUBLE_EQ(test.Table()[2].averageMs, (20 + 16 * 10) / 15.0);
    EXPECT_EQ(settings.glVendor, "Vendor");
    EXPECT_EQ(settings.glVersion, "2.1 Mesa");
    EXPECT_EQ(settings.glRenderer, "llvmpipe");
    EXPECT_EQ(host.loadedPath, "/res/stl/logo.stl");
    EXPECT_FALSE(host.modelLoaded);
    EXPECT_TRUE(host.Reported("2 Graficmodes detected"));
    EXPECT_TRUE(host.Reported("Start grafic test."));
    EXPECT_TRUE(host.Reported("Previous grafic mode: 40, fastest grafic mode: 41."));
}

TEST(GraficModeTestTest, SlowFormatsAndMissingModelKeepTheMode)
{
    FakeHost host;
    host.formats = {Format(40, 24, 24, true), Format(41, 32, 24, true)};
    host.frameMs = {{40, 400}, {41, 300}};
    host.current = 40;
    GuiParameters settings;
    settings.graficMode = 8;
    GraficModeTest test(host, settings, "/res/stl");
    test.Request();
    RunFrames(test, host);
    EXPECT_EQ(test.FastestPixelFormat(), 0);
    EXPECT_EQ(settings.graficMode, 8);
    EXPECT_EQ(host.current, 40);

    host.modelReadable = false;
    host.reports.clear();
    test.Request();
    EXPECT_EQ(RunFrames(test, host), 1); // the start frame gives up
    EXPECT_TRUE(host.Reported("Failed to load stl-File."));
    EXPECT_FALSE(test.Active());
    EXPECT_EQ(test.StateNow(), GraficModeTest::kIdle);
    EXPECT_EQ(settings.graficMode, 8);
}

TEST(GraficModeTestTest, ChoosingAmongManyOrNone)
{
    FakeHost host;
    GuiParameters settings;
    GraficModeTest test(host, settings, "");
    PixelFormatRequest request;
    EXPECT_EQ(test.ChoosePixelFormat({}, request), 0);
    EXPECT_TRUE(host.reports.empty());

    // Equal scores: the first wins.
    const std::vector<PixelFormatInfo> equal{Format(7, 24, 24, true), Format(8, 24, 24, true), Format(9, 24, 24, true)};
    request = {-1, -1, 1, 1};
    EXPECT_EQ(test.ChoosePixelFormat(equal, request), 7);
    EXPECT_EQ(test.Table()[1].score, test.Table()[3].score);

    // More formats than a fixed table of 100 would hold; the best is far down.
    std::vector<PixelFormatInfo> many;
    for (int n = 1; n <= 250; ++n)
        many.push_back(Format(1000 + n, 24, 24, false));
    many[219] = Format(1220, 32, 24, true);
    request = {-1, -1, 1, 1};
    EXPECT_EQ(test.ChoosePixelFormat(many, request), 1220);
    EXPECT_EQ(test.PixelFormatCount(), 250);
    ASSERT_EQ(test.Table().size(), 251u);
    EXPECT_EQ(test.Table()[220].score, 0xFCF2);
    EXPECT_EQ(request.colourBits, 32);
    EXPECT_EQ(request.depthBits, 24);
    EXPECT_EQ(request.doubleBuffer, 1);
    EXPECT_EQ(request.acceleration, 1);
}

} // namespace
} // namespace talvex::test

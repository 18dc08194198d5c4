// The tool-path preview stage on its segment buffers and recorded values: line kinds and styles,
// arcs, the drum view, merging and cut-off, the time estimate, modal commands, line tags, bounds,
// the merge distance from the file size, bad input, and a program through the interpreter.
#include "views/preview/PreviewStage.h"
#include "core/GuiParameters.h"
#include "interp/InterpreterFixture.h"
#include "support/FakeBackEnd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <unistd.h>

namespace talvex::test {
namespace {

using Vec3f = std::array<float, 3>;

// One drawn segment as the 3-D view would compile it.
struct Seg {
    RunStyle style;
    Vec3f a{}, b{};
    Vec3f normal{};
    int strip = -1; // index of its arc, -1 in a lines run
};

std::vector<Seg> Segments(const DisplayObject& object)
{
    std::vector<Seg> out;
    const SegmentBuffer& buf = object.segments;
    int strips = 0;
    auto v3 = [](const float* p) { return Vec3f{p[0], p[1], p[2]}; };
    buf.ForEachRun([&](const SegmentRun& run, const RunStart& start) {
        if (run.primitive == RunPrimitive::Lines) {
            for (std::uint32_t i = 0; i < run.vertexCount / 2; ++i) {
                Seg s{run.style, v3(buf.Vertex(start.vertex + 2 * i)),
                      v3(buf.Vertex(start.vertex + 2 * i + 1))};
                if (run.style.normals)
                    s.normal = v3(buf.Normal(start.normal + i));
                out.push_back(s);
            }
            return;
        }
        std::uint32_t v = start.vertex;
        for (std::uint32_t k = 0; k < run.stripCount; ++k, ++strips) {
            const std::uint32_t len = buf.StripLength(start.strip + k);
            for (std::uint32_t j = 1; j < len; ++j) {
                Seg s{run.style, v3(buf.Vertex(v + j - 1)), v3(buf.Vertex(v + j))};
                if (run.style.normals)
                    s.normal = v3(buf.Normal(start.normal + (v - start.vertex) + j));
                s.strip = strips;
                out.push_back(s);
            }
            v += len;
        }
    });
    return out;
}

// A segment that fails half-way is rolled back, also across a chunk boundary of the storage.
TEST(SegmentBufferTest, RollbackDropsEverythingSinceTheMark)
{
    SegmentBuffer buffer;
    RunStyle lit;
    RunStyle red{LineKind::Rapid, false, false, 4, 0xAAAA, {1, 0, 0}};
    const Vec3f up{0, 1, 0};
    const auto v = [](float x) { return Vec3f{x, 0, 0}; };
    const std::uint32_t first = TripleStore::kChunk / 2 - 1; // the next line ends a chunk
    for (std::uint32_t i = 0; i < first; ++i)
        buffer.AddLine(lit, v(static_cast<float>(i)), v(static_cast<float>(i) + 0.5f), &up);
    const SegmentBuffer::Mark mark = buffer.GetMark();
    buffer.AddLine(lit, v(-1), v(-2), &up);
    buffer.AddLine(red, v(-3), v(-4), nullptr);
    buffer.BeginStrip(lit);
    for (int i = 0; i < 5; ++i)
        buffer.StripVertex(v(-5.0f - static_cast<float>(i)), &up);
    buffer.EndStrip();
    EXPECT_EQ(buffer.Runs().size(), 3u);
    buffer.Rollback(mark);
    ASSERT_EQ(buffer.Runs().size(), 1u);
    EXPECT_EQ(buffer.Runs()[0].vertexCount, 2 * first);
    EXPECT_EQ(buffer.VertexCount(), 2 * first);
    EXPECT_EQ(buffer.SegmentCount(), first);
    // Writing goes on where the mark was.
    buffer.AddLine(lit, v(7), v(8), &up);
    buffer.AddLine(lit, v(9), v(10), &up);
    EXPECT_EQ(buffer.Vertex(2 * first)[0], 7);
    EXPECT_EQ(buffer.Vertex(2 * first + 3)[0], 10);
    EXPECT_EQ(buffer.Vertex(2 * first - 1)[0], static_cast<float>(first - 1) + 0.5f);
    EXPECT_EQ(buffer.Runs()[0].vertexCount, 2 * first + 4);
    buffer.Clear();
    EXPECT_TRUE(buffer.Empty());
    EXPECT_EQ(buffer.VertexCount(), 0u);
}

class PreviewTest : public InterpreterFixture {
protected:
    void SetUp() override
    {
        InterpreterFixture::SetUp();
        GuiParameters& gui = GetGuiParameters();
        gui.optFlag = false;
        gui.autoOpt = true;
        stage.SetMachineState(&view_);
    }
    void TearDown() override
    {
        GetGuiParameters() = GuiParameters{};
        InterpreterFixture::TearDown();
    }
    // Without a back end the preview starts where the view stands: at the machine zero here.
    void Start()
    {
        view_.SetPosition({});
        stage.StartProgram("prog.nc");
    }
    void Line(double x, double y, double z, double feed = 10, bool rapid = false)
    {
        stage.AddLine(Axes({x, y, z}), feed, rapid, nullptr, false);
    }
    std::vector<Seg> Drawn(int object = 0) const
    {
        return Segments(stage.DisplayObjects().at(static_cast<std::size_t>(object)));
    }
    std::size_t DrawnCount() const
    {
        std::size_t n = 0;
        for (const DisplayObject& o : stage.DisplayObjects())
            n += o.segments.SegmentCount();
        return n;
    }

    PreviewStage stage;
};

void ExpectVec(const Vec3f& got, const Vec3f& want, float tolerance = 1e-4f)
{
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_NEAR(got[i], want[i], tolerance) << "component " << i;
}

// ---------------------------------------------------------------------------------------------
// Kinds and styles

TEST_F(PreviewTest, LineKindsAndStylesByMachineType)
{
    struct Case {
        int machineType;
        LineKind kind;
        bool lit;
        std::size_t segments; // per move
    };
    const Case cases[] = {
        {kMillingMachine, LineKind::Cut, true, 1},         {kLaserEngraver, LineKind::Engrave, false, 1},
        {kVoicecoilEngraver, LineKind::Engrave, false, 1}, {kFoamCutter, LineKind::Wire, true, 2},
        {kPlasmaCutter, LineKind::Cut, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.machineType);
        GetMachineSettings().MachineType = c.machineType;
        GetMachineSettings().FoamWireLen = 700;
        GetAxisMap().Build({kX, kY, kZ, 0, 0, 0, 7, 8}, c.machineType, GetAxisParameters());
        stage.Tools().ReloadTools();
        Start();
        // On a foam cutter U and V take the places of A and B.
        AxisVector target = Axes({10, 20, 0});
        if (c.machineType == kFoamCutter) {
            target[stage.Tools().WireAxisU()] = 30;
            target[stage.Tools().WireAxisV()] = 40;
        }
        stage.AddLine(target, 10, false, nullptr, false);
        const auto segs = Drawn();
        ASSERT_EQ(segs.size(), c.segments);
        EXPECT_EQ(segs[0].style.kind, c.kind);
        EXPECT_EQ(segs[0].style.lit, c.lit);
        EXPECT_EQ(segs[0].style.stippleFactor, 0);
        if (c.kind == LineKind::Engrave)
            ExpectVec(segs[0].style.colour, {0, 1, 0});
        if (c.kind == LineKind::Wire) {
            // X/Y on the floor, U/V at the wire length, both in drawing coordinates.
            ExpectVec(segs[0].b, {10, 0, -20});
            ExpectVec(segs[1].b, {30, 700, -40});
            EXPECT_FALSE(segs[0].style.normals);
        } else {
            ExpectVec(segs[0].b, {10, 0, -20});
        }
        stage.EndProgram();
    }
}

TEST_F(PreviewTest, RapidAndContourStyles)
{
    Start();
    Line(10, 0, 5, -1, true);
    stage.BeginContour();
    stage.ContourLine(Axes({20, 0, 5}));
    stage.EndContour();
    const auto segs = Drawn();
    ASSERT_EQ(segs.size(), 2u);
    EXPECT_EQ(segs[0].style.kind, LineKind::Rapid);
    EXPECT_FALSE(segs[0].style.lit);
    EXPECT_EQ(segs[0].style.stippleFactor, 4);
    EXPECT_EQ(segs[0].style.stipplePattern, 0xAAAA);
    ExpectVec(segs[0].style.colour, {1, 0, 0});
    EXPECT_EQ(segs[1].style.kind, LineKind::Contour);
    EXPECT_EQ(segs[1].style.stippleFactor, 2);
    EXPECT_EQ(segs[1].style.stipplePattern, 0xAAAA);
    ExpectVec(segs[1].style.colour, {0.5f, 0.5f, 0.5f});
    // The contour starts where the program stood, not where the rapid ended in machine terms.
    ExpectVec(segs[1].a, {10, 5, 0});
}

TEST_F(PreviewTest, CutNormalsLeanBySlopeAndVerticalsKeepTheLastDirection)
{
    Start();
    Line(3, 4, 0);  // flat: straight up
    Line(6, 8, 5);  // rising by 5 over 5
    Line(6, 8, -5); // vertical
    const auto segs = Drawn();
    ASSERT_EQ(segs.size(), 3u);
    ExpectVec(segs[0].normal, {0, 5, 0});
    // dx 3, dy -4 (y negated), h 5, k = 1.
    ExpectVec(segs[1].normal, {3, 5, -4});
    ExpectVec(segs[2].normal, {3, 0, -4});
}

TEST_F(PreviewTest, RangeColourRunsCloseWithTheirObject)
{
    PutTool(1, 1, {});
    PutTool(2, 2, {});
    stage.Tools().ReloadTools();
    Start();
    Line(10, 0, 0);
    stage.SetRangeError(true);
    Line(20, 0, 0);
    Line(30, 0, 0, -1, true);
    stage.AddCmd(MachineCommand('T', -1));
    MachineCommand t('T', -1);
    t.value = 1;
    stage.AddCmd(t);
    Line(40, 0, 0); // still out of range, in the second object
    stage.SetRangeError(false);
    Line(50, 0, 0);
    stage.EndProgram();

    ASSERT_EQ(stage.DisplayObjects().size(), 2u);
    const auto first = Drawn(0);
    ASSERT_EQ(first.size(), 3u);
    EXPECT_TRUE(first[0].style.lit);
    EXPECT_FALSE(first[1].style.lit);
    ExpectVec(first[1].style.colour, PreviewStage::kRangeColour);
    EXPECT_EQ(first[2].style.kind, LineKind::Rapid);
    ExpectVec(first[2].style.colour, PreviewStage::kRangeColour);
    // Every run carries its own style: the range colour of the first object's last Cut run
    // does not reach the second object, which starts range-coloured on its own and turns lit.
    const auto second = Drawn(1);
    ASSERT_EQ(second.size(), 2u);
    EXPECT_FALSE(second[0].style.lit);
    ExpectVec(second[0].style.colour, PreviewStage::kRangeColour);
    EXPECT_TRUE(second[1].style.lit);
    EXPECT_TRUE(second[1].style.normals);
    EXPECT_EQ(stage.DisplayObjects()[1].segments.Runs().size(), 2u);
}

// ---------------------------------------------------------------------------------------------
// Arcs

TEST_F(PreviewTest, ArcPiecesByRadius)
{
    struct Case {
        double radius;
        double degrees;
        std::size_t pieces;
    };
    const Case cases[] = {{10, 90, 18}, {200, 90, 90}, {0.05, 90, 36}, {10, 4, 1}, {150, 0.5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "r " << c.radius << " deg " << c.degrees);
        Start();
        Line(c.radius, 0, 0, -1, true);
        const double a = c.degrees * std::numbers::pi / 180;
        stage.AddArc(Axes({c.radius * std::cos(a), c.radius * std::sin(a), 0}), {0, 0, 0}, 10, 2, false);
        const auto segs = Drawn();
        ASSERT_EQ(segs.size(), c.pieces + 1); // the rapid, then the arc
        EXPECT_EQ(segs.back().strip, 0);
        ExpectVec(segs[1].a, {static_cast<float>(c.radius), 0, 0});
        ExpectVec(segs.back().b, {static_cast<float>(c.radius * std::cos(a)), 0,
                                  static_cast<float>(-c.radius * std::sin(a))});
        stage.EndProgram();
    }
}

TEST_F(PreviewTest, FullCircleRunsInTheProgrammedDirection)
{
    for (const bool clockwise : {false, true}) {
        SCOPED_TRACE(clockwise);
        Start();
        Line(10, 0, 0, -1, true);
        stage.AddArc(Axes({10, 0, 0}), {0, 0, 0}, 10, 2, clockwise);
        const auto segs = Drawn();
        ASSERT_EQ(segs.size(), 1u + 72u);
        // The first piece turns 5 degrees: towards +y counter-clockwise (drawing z = -y).
        const float z = segs[1].b[2];
        EXPECT_NEAR(std::fabs(z), 10 * std::sin(5 * std::numbers::pi / 180), 1e-4);
        EXPECT_EQ(z < 0, !clockwise);
        ExpectVec(segs.back().b, {10, 0, 0});
        // The rapid at X's 100 per second, then the circle at 10.
        EXPECT_NEAR(stage.GetEstimatedTime(), 0.1 + 2 * std::numbers::pi * 10 / 10, 1e-9);
        stage.EndProgram();
    }
}

TEST_F(PreviewTest, HelixRisesEvenlyAndArcsInOtherPlanes)
{
    Start();
    Line(10, 0, 0, -1, true);
    stage.AddArc(Axes({0, 10, 9}), {0, 0, 0}, 10, 2, false);
    auto segs = Drawn();
    ASSERT_EQ(segs.size(), 1u + 18u);
    for (std::size_t i = 1; i < segs.size(); ++i)
        EXPECT_NEAR(segs[i].b[1], 0.5f * static_cast<float>(i), 1e-4) << i; // drawing y is Z
    // L = sqrt((pi/2 x 10)^2 + 9^2) at 10 per second.
    EXPECT_NEAR(stage.GetEstimatedTime(), 0.1 + std::hypot(std::numbers::pi * 5, 9.0) / 10, 1e-9);
    AxisVector at;
    stage.ReadbackPosition(at);
    ExpectNear(at, Axes({0, 10, 9}));

    // G18 (normal Y): from Z to X about the centre.
    stage.AddArc(Axes({10, 10, -1}), {0, 10, -1}, 10, 1, true);
    segs = Drawn();
    ExpectVec(segs.back().b, {10, -1, -10});
    stage.EndProgram();
}

// ---------------------------------------------------------------------------------------------
// Drum view

TEST_F(PreviewTest, DrumMoveIsCutIntoFiveDegreePiecesAndAHugeTurnIsCapped)
{
    GetAxisParameters().DrumAxis = 0;
    GetAxisParameters().DrumPos = {0, 0, 0};
    Start();
    Line(0, 0, 10, -1, true);
    stage.AddLine(Axes({0, 0, 10, 90}), 10, false, nullptr, false);
    auto segs = Drawn();
    ASSERT_EQ(segs.size(), 1u + 18u);
    // Z 10 turned by A 90 about X ends on the drum's side.
    const Vec3f end = segs.back().b;
    EXPECT_NEAR(std::hypot(end[1], end[2]), 10, 1e-4);
    EXPECT_NEAR(std::fabs(end[2]), 10, 1e-4);
    stage.EndProgram();

    Start();
    stage.AddLine(Axes({0, 0, 10, 1e9}), 10, false, nullptr, false);
    EXPECT_EQ(DrawnCount(), static_cast<std::size_t>(PreviewStage::kMaxDrumPieces));
    stage.EndProgram();
}

// ---------------------------------------------------------------------------------------------
// Merging and cut-off

TEST_F(PreviewTest, ZeroLengthLineNeitherTimedNorDrawn)
{
    Start();
    Line(0, 0, 0);
    stage.AddLine(Axes({0, 0, 0, 45}), 10, false, nullptr, false); // A alone: no x, y, z travel
    EXPECT_EQ(DrawnCount(), 0u);
    EXPECT_EQ(stage.GetEstimatedTime(), 0);
}

TEST_F(PreviewTest, MergedMoveKeepsThePosition)
{
    GetGuiParameters().optFlag = true;
    GetGuiParameters().optDist = 0.5;
    Start();
    Line(0.3, 0, 0);
    AxisVector at;
    stage.ReadbackPosition(at);
    ExpectNear(at, Axes({}));
    Line(0.6, 0, 0); // 0.6 from the kept position: drawn from 0
    const auto segs = Drawn();
    ASSERT_EQ(segs.size(), 1u);
    ExpectVec(segs[0].a, {0, 0, 0});
    ExpectVec(segs[0].b, {0.6f, 0, 0});
    // A short arc merges the same way and leaves the arc start in place.
    stage.AddArc(Axes({0.6, 0.2, 0}), {0.6, 0.1, 0}, 10, 2, false);
    stage.ReadbackPosition(at);
    ExpectNear(at, Axes({0.6}));
}

TEST_F(PreviewTest, CutOffModesDrawPartButTimeAndBoundsCoverEveryLine)
{
    constexpr int kLines = 100000;
    struct Case {
        int mode;
        std::size_t drawn;
        int firstCut; // the first line whose segment is not drawn
    };
    const Case cases[] = {{0, 10000, 10001}, {1, 10001, 5001}, {2, 10000, 1}, {3, kLines, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        GetGuiParameters().previewMaxLines = 10000;
        GetGuiParameters().previewCutMode = c.mode;
        stage.SetTotalLines(kLines);
        Start();
        int firstCut = 0;
        for (int line = 1; line <= kLines; ++line) {
            stage.SetLineTag(line);
            const std::size_t before = DrawnCount();
            Line(line % 2 ? 10 : 0, line * 0.01, 0, 100);
            if (firstCut == 0 && DrawnCount() == before)
                firstCut = line;
        }
        stage.EndProgram();
        EXPECT_EQ(DrawnCount(), c.drawn);
        EXPECT_EQ(firstCut, c.firstCut);
        Vector3D min, max;
        ASSERT_TRUE(stage.GetBounds(min, max));
        EXPECT_NEAR(max.y, kLines * 0.01, 1e-9);
        EXPECT_NEAR(max.x, 10, 1e-9);
        // Every segment is about 10 long at 100 per second.
        EXPECT_NEAR(stage.GetEstimatedTime(), kLines * 0.1, 1.0);
    }
}

TEST_F(PreviewTest, CutOffArcStillWidensTheBounds)
{
    GetGuiParameters().previewMaxLines = 10000;
    GetGuiParameters().previewCutMode = 0;
    Start();
    Line(10, 0, 0, -1, true);
    stage.SetLineTag(20000);
    stage.AddArc(Axes({-10, 0, 0}), {0, 0, 0}, 10, 2, false);
    EXPECT_EQ(DrawnCount(), 1u); // the rapid
    Vector3D min, max;
    ASSERT_TRUE(stage.GetBounds(min, max));
    EXPECT_NEAR(max.y, 10, 1e-9);
    EXPECT_NEAR(min.x, -10, 1e-9);
    EXPECT_NEAR(stage.GetEstimatedTime(), 0.1 + std::numbers::pi, 1e-9);
}

// ---------------------------------------------------------------------------------------------
// Time and bounds

TEST_F(PreviewTest, TimeEstimate)
{
    AxisParameters& axes = GetAxisParameters();
    axes.Axes[1].MaxVelocity = 20;
    Start();
    Line(100, 0, 0, 50);   // 50 per second: 2 s
    Line(100, 100, 0, 50); // Y runs at 20 at most: 5 s
    EXPECT_NEAR(stage.GetEstimatedTime(), 7, 1e-9);
    // Rapids run at 3 x the largest MaxVelocity, limited per axis.
    axes.PathFeedMax = 10;
    Start();
    Line(60, 0, 0, -1, true); // 30 per second: 2 s
    axes.PathFeedMax = 100;
    EXPECT_NEAR(stage.GetEstimatedTime(), 2, 1e-9);
    Start();
    Line(0, 100, 0, -1, true); // Y's 20: 5 s
    EXPECT_NEAR(stage.GetEstimatedTime(), 5, 1e-9);
    // Contours take no time; no feed (0, or the -1 of a rapid before G74) adds nothing.
    Start();
    stage.BeginContour();
    stage.ContourLine(Axes({50, 0, 0}));
    Line(10, 0, 0, 0);
    Line(20, 0, 0, -1, true);
    const double afterRapid = stage.GetEstimatedTime();
    GetAxisParameters().Axes[0].HomeSwitchMode = 1;
    MachineCommand g74('G', 74);
    g74.value = 1;
    stage.AddCmd(g74);
    EXPECT_EQ(stage.GetEstimatedTime(), afterRapid);
    EXPECT_TRUE(std::isfinite(stage.GetEstimatedTime()));
    EXPECT_NEAR(afterRapid, 10.0 / 100, 1e-9);
}

TEST_F(PreviewTest, BoundsCoverCutAndEngraveOnlyAndAreEmptyWithoutThem)
{
    Start();
    Vector3D min, max;
    EXPECT_FALSE(stage.GetBounds(min, max));
    Line(-50, 80, 10, -1, true);
    stage.BeginContour();
    stage.ContourLine(Axes({100, 100, 100}));
    EXPECT_FALSE(stage.GetBounds(min, max));
    EXPECT_EQ(max.x - min.x, 0);
    Line(-40, 70, 0);
    ASSERT_TRUE(stage.GetBounds(min, max));
    EXPECT_DOUBLE_EQ(min.x, -50);
    EXPECT_DOUBLE_EQ(max.y, 80);
    EXPECT_DOUBLE_EQ(min.z, 0);
    stage.EndProgram();
    const ProgramBox& box = stage.GetProgramBox();
    // The box spans the ends of the non-rapid moves only: one point here.
    EXPECT_FLOAT_EQ(box.centre[0], -40);
    EXPECT_FLOAT_EQ(box.diagonal, 0);
}

// ---------------------------------------------------------------------------------------------
// Commands

TEST_F(PreviewTest, SpindleSpeedSetsTheEngraveGreen)
{
    struct Case {
        double maxS;
        double s;
        float green;
    };
    const Case cases[] = {{1000, 500, 0.55f}, {1000, 0, 0.1f}, {0, 500, 1.0f}, {-5, 500, 1.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.maxS);
        GetMachineSettings().MaxS = c.maxS;
        PreviewStage fresh;
        fresh.SetMachineState(&view_);
        fresh.StartProgram("");
        MachineCommand s('S', -1);
        s.value = c.s;
        fresh.AddCmd(s);
        EXPECT_FLOAT_EQ(fresh.EngraveColour()[1], c.green);
    }
}

TEST_F(PreviewTest, ReferenceMoveByHomeSwitchMode)
{
    struct Case {
        int mode;
        float x; // where the segment ends; no segment when the axis stays
    };
    const Case cases[] = {{0, 5}, {1, -500}, {2, 500}, {3, 42}};
    AxisRecord& x = GetAxisParameters().Axes[0];
    x.HomePosition = 42;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        x.HomeSwitchMode = c.mode;
        Start();
        Line(5, 0, 0);
        MachineCommand g74('G', 74);
        g74.value = 1;
        stage.AddCmd(g74);
        const auto segs = Drawn();
        ASSERT_EQ(segs.size(), c.mode == 0 ? 1u : 2u);
        EXPECT_EQ(segs.back().style.kind, LineKind::Cut);
        EXPECT_FLOAT_EQ(segs.back().b[0], c.x);
        AxisVector at;
        stage.ReadbackPosition(at);
        ExpectNear(at, Axes({5}));
        stage.EndProgram();
    }
}

TEST_F(PreviewTest, ToolChangesMakeOneObjectPerToolAndEndRestoresTheRecord)
{
    ToolRecord tool;
    tool.number = 3;
    tool.colour = 5;
    GetToolTable().Put(tool);
    tool.number = 7;
    tool.colour = 0;
    GetToolTable().Put(tool);
    stage.Tools().ReloadTools();
    stage.SetCurrentTool(3);
    Start();
    MachineCommand t('T', -1);
    t.value = 3;
    stage.AddCmd(t); // the current tool: no new object
    Line(10, 0, 0);
    t.value = 7;
    stage.AddCmd(t);
    Line(20, 0, 0);
    EXPECT_EQ(view_.GetVarByLetter('T'), 7); // the command reached the view as well
    stage.EndProgram();
    const auto& objects = stage.DisplayObjects();
    ASSERT_EQ(objects.size(), 2u);
    EXPECT_EQ(objects[0].toolNumber, 3);
    EXPECT_EQ(objects[0].material, 36);
    EXPECT_EQ(objects[1].toolNumber, 7);
    EXPECT_EQ(objects[1].material, 1);
    EXPECT_EQ(objects[1].segments.SegmentCount(), 1u);
    EXPECT_EQ(stage.Tools().currentToolRecord, stage.Tools().FindToolRecord(3));

    // A new preview retires the lists the view made of the old objects.
    stage.DisplayObjects()[0].list = 11;
    stage.DisplayObjects()[1].list = 12;
    Start();
    EXPECT_EQ(stage.TakeRetiredLists(), (std::vector<unsigned>{11, 12}));
    EXPECT_TRUE(stage.TakeRetiredLists().empty());
    ASSERT_EQ(stage.DisplayObjects().size(), 1u);
    EXPECT_EQ(stage.DisplayObjects()[0].toolNumber, 3);
}

// ---------------------------------------------------------------------------------------------
// Line tags

TEST_F(PreviewTest, LineTagTable)
{
    Start();
    stage.SetLineTag(1);
    Line(10, 0, 0);
    Line(20, 0, 0); // the first position of a line wins
    stage.SetLineTag(4);
    Line(30, 5, 0);
    const auto& tags = stage.LineTags();
    ASSERT_EQ(tags.size(), 5u);
    EXPECT_EQ(tags[1].x, 0); // a line records where its move starts
    EXPECT_TRUE(tags[1].reached);
    // Lines 2 and 3 have no move: they repeat line 1.
    EXPECT_EQ(tags[2].x, 0);
    EXPECT_FALSE(tags[2].reached);
    EXPECT_EQ(tags[3].x, 0);
    EXPECT_EQ(tags[4].x, 20);

    // Arc entries are machine positions: under G54 (X100 Y50 Z-20) the arc end X10 is at X110.
    view_.SetCurrTransNum(1);
    view_.SetCurrOffsetFromFile(1);
    stage.SetLineTag(5);
    Line(0, 0, 0, -1, true);
    stage.SetLineTag(6);
    stage.AddArc(Axes({10, 10, 0}), {10, 0, 0}, 10, 2, true);
    ASSERT_EQ(stage.LineTags().size(), 7u);
    EXPECT_FLOAT_EQ(stage.LineTags()[6].x, 110);
    EXPECT_FLOAT_EQ(stage.LineTags()[6].y, 60);
    stage.EndProgram();

    stage.SetToolOnCursor(6);
    EXPECT_DOUBLE_EQ(stage.Tools().ToolShapePosition()[0], 110);
    for (const int line : {0, 7, -3}) {
        stage.SetToolOnCursor(line);
        EXPECT_DOUBLE_EQ(stage.Tools().ToolShapePosition()[0], 110) << line;
    }
}

// ---------------------------------------------------------------------------------------------
// Merge distance from the file size

TEST_F(PreviewTest, MergeDistanceFromFileSize)
{
    struct Case {
        std::uint64_t size; // 0: no file
        double dist;
    };
    const Case cases[] = {
        {0, 0.03}, {1, 0.01}, {3'000'000, 0.1}, {199'999'999, 1.0}, {4'295'000'000ULL, 2.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::filesystem::path path = dir_.Config() / "size.nc";
        std::filesystem::remove(path);
        if (c.size > 0) {
            std::ofstream(path).put('x');
            std::filesystem::resize_file(path, c.size); // sparse
        }
        PreviewStage::SetResolutionByFileSize(path.string());
        EXPECT_DOUBLE_EQ(GetGuiParameters().optDist, c.dist);
        std::filesystem::remove(path);
    }
    GetGuiParameters().autoOpt = false;
    GetGuiParameters().optDist = 0.7;
    PreviewStage::SetResolutionByFileSize("missing.nc");
    EXPECT_DOUBLE_EQ(GetGuiParameters().optDist, 0.7);
}

// ---------------------------------------------------------------------------------------------
// Bad input

TEST_F(PreviewTest, NonFiniteMovesAreSkippedWithOneLogLine)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    Start();
    Line(10, 0, 0);
    Line(nan, 0, 0);
    Line(20, inf, 0);
    Line(20, 0, 0, nan);
    stage.AddArc(Axes({0, 10, 0}), {nan, 0, 0}, 10, 2, false);
    stage.BeginContour();
    stage.ContourLine(Axes({0, -inf, 0}));
    Line(20, 0, 0);
    EXPECT_EQ(LogCount("invalid coordinate"), 1);
    const auto segs = Drawn();
    ASSERT_EQ(segs.size(), 2u);
    ExpectVec(segs[1].a, {10, 0, 0});
    Vector3D min, max;
    ASSERT_TRUE(stage.GetBounds(min, max));
    EXPECT_EQ(max.x, 20);
    EXPECT_NEAR(stage.GetEstimatedTime(), 2, 1e-9);
    stage.EndProgram();
    Start();
    Line(nan, 0, 0);
    EXPECT_EQ(LogCount("invalid coordinate"), 2); // once more in the next preview
}

// ---------------------------------------------------------------------------------------------
// Through the interpreter

TEST_F(PreviewTest, ProgramThroughTheInterpreter)
{
    PutTool(1, 1, {});
    PutTool(2, 2, {});
    stage.Tools().ReloadTools();
    SetActiveBackEnd(nullptr);
    const auto file = dir_.Write("prog.nc", "%\n"
                                            "G90 G17 G21 G53\n"
                                            "T1 M6\n"
                                            "G0 X10 Y0 Z5\n"
                                            "G1 Z0 F600\n"
                                            "G3 X0 Y10 I-10 J0\n"
                                            "T2 M6\n"
                                            "G1 X-10 Y10\n"
                                            "M30\n");
    parser_.NewMainFile(file.string());
    stage.SetTotalLines(9);
    parser_.SetRunRange(0, 0);
    parser_.Attach(&stage, &view_);
    parser_.Rewind();
    parser_.ClearUsedOffsets();
    EXPECT_EQ(parser_.ExecuteProgram("%"), kStopM30) << parser_.GetErrorMessage();
    const auto& objects = stage.DisplayObjects();
    // One object per tool the interpreter selects, in order (the tool change also passes
    // through the T register values the change macro leaves).
    ASSERT_GE(objects.size(), 3u);
    EXPECT_EQ(objects[0].toolNumber, 0);
    EXPECT_EQ(objects[1].toolNumber, 1);
    int arcs = 0;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        if (i > 0) {
            EXPECT_NE(objects[i].toolNumber, objects[i - 1].toolNumber);
        }
        for (const Seg& s : Drawn(static_cast<int>(i)))
            arcs += s.strip >= 0;
    }
    EXPECT_EQ(arcs, 18);
    EXPECT_EQ(DrawnCount(), 3u + 18u);
    ASSERT_FALSE(Drawn(static_cast<int>(objects.size()) - 1).empty());
    ExpectVec(Drawn(static_cast<int>(objects.size()) - 1).back().b, {-10, 0, -10});
    const auto firstOf = [&objects](int tool) {
        return std::find_if(objects.begin(), objects.end(),
                            [tool](const DisplayObject& o) { return o.toolNumber == tool; }) -
               objects.begin();
    };
    EXPECT_LT(firstOf(1), firstOf(2));
    EXPECT_LT(firstOf(2), static_cast<long>(objects.size()));
    // The rapid at 100 per second along its longest axis (0.1 s), G1 Z0 at 10 per second
    // (5 mm), the quarter arc (5 pi mm) and the last line (10 mm).
    EXPECT_NEAR(stage.GetEstimatedTime(), 0.1 + 0.5 + std::numbers::pi / 2 + 1.0, 1e-6);
    EXPECT_GE(stage.LineTags().size(), 8u);
    EXPECT_FLOAT_EQ(stage.LineTags()[5].z, 5); // G1 Z0 records where it starts
    EXPECT_FLOAT_EQ(stage.LineTags()[6].x, 0); // the arc records its end
    EXPECT_FLOAT_EQ(stage.LineTags()[6].y, 10);
}

// ---------------------------------------------------------------------------------------------
// The machine path trail

TEST_F(PreviewTest, TrailCapacityIsClampedAndWrittenBack)
{
    for (const auto& [asked, kept] : {std::pair{5000, 10000}, {2000000, 1000000}, {20000, 20000}}) {
        GetGuiParameters().toolPathMaxLines = asked;
        stage.ResetToolPath();
        EXPECT_EQ(stage.Trail().Capacity(), kept);
        EXPECT_EQ(GetGuiParameters().toolPathMaxLines, kept);
        // Seeded with the actual position.
        EXPECT_TRUE(stage.Trail().HasPoints());
        EXPECT_EQ(stage.Trail().Size(), 1);
    }
}

TEST_F(PreviewTest, TrailRingKeepsTheNewestAndDrawsAsOneStrip)
{
    GetGuiParameters().toolPathMaxLines = 10000;
    stage.ResetToolPath();
    for (int i = 1; i <= 10000; ++i)
        stage.SetToolPosition(Axes({static_cast<double>(i), 0, 0}), false);
    const GcgToolPath& trail = stage.Trail();
    ASSERT_EQ(trail.Size(), 9999);
    EXPECT_FLOAT_EQ(trail.At(0).position[0], 2);
    EXPECT_FLOAT_EQ(trail.At(9998).position[0], 10000);
    // The strips drawn visit every point in order, with no gap where the ring wraps.
    for (int extra = 0; extra < 3; ++extra) {
        std::vector<float> drawn;
        for (const GcgToolPath::Span& span : trail.Spans())
            for (int k = 0; k < span.count; ++k)
                drawn.push_back(trail.Slots()[span.first + k].position[0]);
        std::vector<float> expected;
        for (int i = 0; i < trail.Size(); ++i)
            expected.push_back(trail.At(i).position[0]);
        // A wrapped ring repeats the point where its two strips meet.
        drawn.erase(std::unique(drawn.begin(), drawn.end()), drawn.end());
        EXPECT_EQ(drawn, expected) << extra;
        stage.SetToolPosition(Axes({20000.0 + extra, 0, 0}), false);
    }
}

TEST_F(PreviewTest, TrailPointsColourAndRepeats)
{
    stage.ResetToolPath();
    stage.SetToolPosition(Axes({1, 2, 3}), true);
    stage.SetToolPosition(Axes({1, 2, 3}), true);  // unchanged
    stage.SetToolPosition(Axes({1, 2, 3}), false); // only the flag changed
    ASSERT_EQ(stage.Trail().Size(), 2);
    stage.SetToolPosition(Axes({4, 5, 6}), false);
    const GcgToolPath& trail = stage.Trail();
    ASSERT_EQ(trail.Size(), 3);
    EXPECT_EQ(trail.At(1).colour, GcgToolPath::kRunningColour);
    EXPECT_EQ(trail.At(2).colour, GcgToolPath::kIdleColour);
    // Drawing axes (x, z, -y).
    EXPECT_EQ(trail.At(2).position, (std::array<float, 3>{4, 6, -5}));
    EXPECT_DOUBLE_EQ(stage.Tools().ToolShapePosition()[0], 4);

    // The marked tool shows its Z from A.
    stage.SetMarkedTool(view_.GetCurrToolNumber(), true);
    stage.SetToolPosition(Axes({7, 8, 9, 42}), false);
    EXPECT_DOUBLE_EQ(stage.Tools().ToolShapePosition()[2], 42);
    stage.SetMarkedTool(view_.GetCurrToolNumber(), false);
    stage.SetToolPosition(Axes({7, 8, 42, 42}), false);
    ASSERT_EQ(stage.Trail().Size(), 5);
    EXPECT_EQ(stage.Trail().At(3).position, stage.Trail().At(4).position);
}

} // namespace
} // namespace talvex::test

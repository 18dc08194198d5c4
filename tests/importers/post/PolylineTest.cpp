// Polylines: collected vertices turned into spans, attached to open chains or drill points, and
// bulges turned into arcs.
#include "importers/post/PostProcessor.h"
#include "importers/post/PostText.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace talvex {
namespace {

using test::LayerText;

// Leaves the polyline open, so callers must end it with PPclose, PPcloseWrapper, another entity or
// the sequence end before they read the layer. The results of AddVertex are not looked at; a test
// on refused vertices calls it directly.
void Polyline(PostProcessor& pp, bool closed, const std::vector<VertexRecord>& vertices)
{
    pp.GCaddPolyline("0", closed, 5);
    for (const VertexRecord& v : vertices)
        pp.AddVertex(v);
}

// A vertex is x, y, z and bulge, and the bulge bends the span that leaves its vertex. The expected
// text is in LayerText's notation, where a z of 0 is left out.
struct PolyCase {
    const char* name;
    bool smartWop;
    std::vector<LineRecord> before; // lines on the layer first
    bool closed;
    std::vector<VertexRecord> vertices;
    const char* expect;
};

class PolylineSpans : public testing::TestWithParam<PolyCase> {};

TEST_P(PolylineSpans, GiveTheChains)
{
    const PolyCase& c = GetParam();
    PostProcessor pp;
    pp.SetSmartWOPMode(c.smartWop);
    for (const LineRecord& l : c.before)
        pp.AddLine(l, "0");
    // Read after the lines and before the polyline, so a difference can come from the polyline
    // alone.
    const int counter = pp.SegmentCounter();
    Polyline(pp, c.closed, c.vertices);
    pp.PPcloseWrapper();
    EXPECT_EQ(LayerText(pp, 0), c.expect);
    EXPECT_FALSE(pp.OpenPolyline().IsStarted());
    // As many segments as lines means the polyline went into a chain that was there.
    // SmartWopNeverAttaches starts with one line and ends with two segments, so the counter is not
    // compared there.
    if (!c.before.empty() && pp.layers[0].segments.size() == c.before.size()) {
        EXPECT_EQ(pp.SegmentCounter(), counter); // attached: no new segment counted
    }
}

// ClosedAlreadyMeetingItsStart ends at (0.005,0), nearer to its start than the join tolerance of
// 0.01, so no closing span is added. ReversedAfterAChainsEnd touches the chain's end (10,0) with
// its last vertex: walked backwards, the straight span comes first and the bulge of -1 becomes +1,
// hence PA without cw. In CoincidentVerticesDropped the second vertex at (0,0) still bends the
// span to (10,0). The last two cases enclose the limit below which a bulge counts as straight:
// 1e-15 gives PL, 2.1e-7 gives PA.
INSTANTIATE_TEST_SUITE_P(
    Cases, PolylineSpans,
    testing::Values(PolyCase{"ClosedGetsItsClosingSpan",
                             false,
                             {},
                             true,
                             {{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}},
                             "closed[PL(0,0)-(10,0) PL(10,0)-(10,10) PL(10,10)-(0,0)]"},
                    PolyCase{"ClosedAlreadyMeetingItsStart",
                             false,
                             {},
                             true,
                             {{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}, {0.005, 0, 0, 0}},
                             "closed[PL(0,0)-(10,0) PL(10,0)-(10,10) PL(10,10)-(0.005,0)]"},
                    PolyCase{"SmartWopClosesNothing",
                             true,
                             {},
                             true,
                             {{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}},
                             "closed[PL(0,0)-(10,0) PL(10,0)-(10,10)]"},
                    PolyCase{"SmartWopNeverAttaches",
                             true,
                             {{-5, 0, 0, 0, 0, 0}},
                             false,
                             {{0, 0, 0, 0}, {10, 0, 0, 0}},
                             "[L(-5,0)-(0,0)] [PL(0,0)-(10,0)]"},
                    PolyCase{"ClosedNeverAttaches",
                             false,
                             {{-5, 0, 0, 0, 0, 0}},
                             true,
                             {{0, 0, 0, 0}, {10, 0, 0, 0}, {10, 10, 0, 0}},
                             "[L(-5,0)-(0,0)] closed[PL(0,0)-(10,0) PL(10,0)-(10,10) PL(10,10)-(0,0)]"},
                    PolyCase{"AppendedToAChainsEnd",
                             false,
                             {{0, 0, 0, 10, 0, 0}},
                             false,
                             {{10, 0, 0, 0}, {20, 0, 0, 0}, {20, 5, 0, 0}},
                             "[L(0,0)-(10,0) PL(10,0)-(20,0) PL(20,0)-(20,5)]"},
                    PolyCase{"InsertedBeforeAChainsStart",
                             false,
                             {{0, 0, 0, 10, 0, 0}},
                             false,
                             {{-5, 5, 0, 0}, {-5, 0, 0, 0}, {0, 0, 0, 0}},
                             "[PL(-5,5)-(-5,0) PL(-5,0)-(0,0) L(0,0)-(10,0)]"},
                    // Its first vertex meets the chain's start: reversed, its last vertex the new start,
                    // the bulged span turned clockwise.
                    PolyCase{"ReversedBeforeAChainsStart",
                             false,
                             {{0, 0, 0, 10, 0, 0}},
                             false,
                             {{0, 0, 0, 0}, {-10, 0, 0, 1}, {-10, 10, 0, 0}},
                             "[PAcw(-10,10)-(-10,0) PL(-10,0)-(0,0) L(0,0)-(10,0)]"},
                    PolyCase{"ReversedAfterAChainsEnd",
                             false,
                             {{0, 0, 0, 10, 0, 0}},
                             false,
                             {{20, 5, 0, -1}, {20, 0, 0, 0}, {10, 0, 0, 0}},
                             "[L(0,0)-(10,0) PL(10,0)-(20,0) PA(20,0)-(20,5)]"},
                    PolyCase{"CoincidentVerticesDropped",
                             false,
                             {},
                             false,
                             {{0, 0, 0, 0}, {0, 0, 0, 1}, {10, 0, 0, 1}, {10, 0, 0, 0}},
                             "[PA(0,0)-(10,0)]"},
                    PolyCase{"NearZeroBulgeIsStraight",
                             false,
                             {},
                             false,
                             {{0, 0, 0, 1e-15}, {10, 0, 0, 0}},
                             "[PL(0,0)-(10,0)]"},
                    PolyCase{"SmallestBulgeOffTheChord",
                             false,
                             {},
                             false,
                             {{0, 0, 0, 2.1e-7}, {10, 0, 0, 0}},
                             "[PA(0,0)-(10,0)]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Polyline, BulgeOfAHalfCircle)
{
    // A bulge is the tangent of a quarter of the swept angle, so 1 gives 4 * atan(1) = 180
    // degrees. The chord of 10 is then the diameter: radius 5 and centre (5,0) for both signs,
    // while the sign shows in the sweep and the direction.
    for (double bulge : {1.0, -1.0}) {
        tElement e;
        e.type = kElementPolyLine;
        e.start = {0, 0, 0, bulge};
        e.end = {10, 0, 0, 0};
        PostProcessor::BulgeToArc(e);
        EXPECT_EQ(e.type, kElementPolyArc);
        EXPECT_NEAR(e.centre.x, 5, 1e-12);
        EXPECT_NEAR(e.centre.y, 0, 1e-12);
        EXPECT_NEAR(e.radius, 5, 1e-12);
        EXPECT_NEAR(e.sweep, 180 * bulge, 1e-12);
        EXPECT_EQ(e.clockwise, bulge < 0);
    }
}

TEST(Polyline, BulgesGiveArcsThroughBothEnds)
{
    // Quarter circles both ways, a small and a near-full arc: the centre is as far from both
    // ends as the radius, and the sweep follows the bulge.
    for (double bulge : {0.4142135623730951, -0.4142135623730951, 0.01, 50.0, -1e6}) {
        tElement e;
        e.start = {3, 4, 0, bulge};
        e.end = {-2, 7, 0, 0};
        PostProcessor::BulgeToArc(e);
        ASSERT_EQ(e.type, kElementPolyArc) << bulge;
        EXPECT_TRUE(std::isfinite(e.radius));
        const double r1 = std::hypot(e.start.x - e.centre.x, e.start.y - e.centre.y);
        const double r2 = std::hypot(e.end.x - e.centre.x, e.end.y - e.centre.y);
        // The tolerance grows with the radius. The chord is about 5.83 long, so a bulge b of -1e6
        // gives chord * (1 + b * b) / (4 * |b|), about 1.46 million, where a fixed 1e-9 would be
        // just a few rounding steps wide.
        EXPECT_NEAR(r1, e.radius, 1e-9 * e.radius) << bulge;
        EXPECT_NEAR(r2, e.radius, 1e-9 * e.radius) << bulge;
        EXPECT_NEAR(e.sweep, 4 * std::atan(bulge) * 180 / M_PI, 1e-9) << bulge;
        // Counter-clockwise from start to end the centre lies to the left of the chord when
        // the arc is below a half circle.
        const double cross = (e.end.x - e.start.x) * (e.centre.y - e.start.y) -
                             (e.end.y - e.start.y) * (e.centre.x - e.start.x);
        // Past a half circle the centre changes sides: 50 turns counter-clockwise with its centre
        // on the right, -1e6 clockwise with its centre on the left. A bulge of 1 or -1 would put
        // the centre on the chord, with cross near 0, so neither is in the list.
        EXPECT_EQ(cross > 0, (bulge > 0 && bulge < 1) || bulge < -1) << bulge;
    }
}

TEST(Polyline, OneVertexIsOneDrillPoint)
{
    PostProcessor pp;
    // The vertex has z 6, but the drill point is expected at z 0: only x and y are taken over.
    Polyline(pp, false, {{4, 5, 6, 0}});
    pp.AddLine({0, 0, 0, 1, 0, 0}, "0"); // ends the polyline
    pp.AddPoint({9, 9, 0}, "1", 0);
    pp.PPcloseWrapper();
    ASSERT_EQ(pp.layers[0].drillPoints.size(), 1u);
    EXPECT_EQ(pp.layers[0].drillPoints[0].position, (tPoint{4, 5, 0}));
    EXPECT_EQ(pp.layers[0].drillPoints[0].colour, 5);
    // The line stays at y 0, so a maximum of 5 can come from the drill point alone.
    EXPECT_EQ(pp.layers[0].extents.max.y, 5);
    EXPECT_EQ(pp.Counts().drillPoints, 2);
}

TEST(Polyline, EndsWithAnyEntityOrSequenceEnd)
{
    PostProcessor pp;
    // The three polylines lie apart from one another, so none can attach to an earlier one and
    // each keeps its own brackets in the text.
    Polyline(pp, false, {{0, 0, 0, 0}, {1, 0, 0, 0}});
    pp.GCendSequence();
    EXPECT_FALSE(pp.OpenPolyline().IsStarted());
    Polyline(pp, false, {{5, 5, 0, 0}, {6, 5, 0, 0}});
    pp.AddBlock("B");
    Polyline(pp, false, {{8, 8, 0, 0}, {9, 8, 0, 0}});
    pp.GCaddPolyline("0", false, 0); // the next polyline ends this one, and stays empty
    pp.PPclose();
    EXPECT_EQ(LayerText(pp, 0), "[PL(0,0)-(1,0)] [PL(5,5)-(6,5)] [PL(8,8)-(9,8)]");
    // A vertex without a polyline is dropped.
    EXPECT_TRUE(pp.AddVertex({3, 3, 0, 0}));
    // One drop for the stray vertex: the polyline that got no vertices is not counted.
    EXPECT_EQ(pp.Counts().dropped, 1);
    EXPECT_EQ(pp.layers[0].drillPoints.size(), 0u);
}

TEST(Polyline, BadVertexRefusesTheWholePolyline)
{
    const double bad[] = {std::numeric_limits<double>::quiet_NaN(), 1e300,
                          std::numeric_limits<double>::infinity()};
    for (double value : bad) {
        PostProcessor pp;
        pp.GCaddPolyline("0", true, 1);
        EXPECT_TRUE(pp.AddVertex({0, 0, 0, 0}));
        EXPECT_TRUE(pp.AddVertex({10, 0, 0, 0}));
        // The bad value is tried first as a coordinate, then as a bulge. The good vertex after
        // them returns true although the polyline is already lost.
        EXPECT_FALSE(pp.AddVertex({10, value, 0, 0}));
        EXPECT_FALSE(pp.AddVertex({0, 10, 0, value}));
        EXPECT_TRUE(pp.AddVertex({0, 10, 0, 0}));
        pp.PPclose();
        EXPECT_EQ(LayerText(pp, 0), "");
        // The good vertices must not have widened the extents, which still hold their starting
        // value.
        EXPECT_EQ(pp.layers[0].extents.min.x, std::numeric_limits<double>::max()) << value;
        // Two vertices were refused, but the count is one for the whole polyline.
        EXPECT_EQ(pp.Counts().refused, 1);
        // The next polyline is taken again.
        Polyline(pp, false, {{0, 0, 0, 0}, {1, 0, 0, 0}});
        pp.PPclose();
        EXPECT_EQ(LayerText(pp, 0), "[PL(0,0)-(1,0)]");
    }
}

TEST(Polyline, SpansAreCountedAndMeasured)
{
    PostProcessor pp;
    // The first span is a half circle over a chord of 10, so radius 5 and length 5 * pi; the
    // repeated (10,0) gives a span of no length, which is dropped; the last span adds 4.
    Polyline(pp, false, {{0, 0, 0, 1}, {10, 0, 0, 0}, {10, 0, 0, 0}, {10, 4, 0, 0}});
    pp.PPclose();
    EXPECT_EQ(pp.Counts().elements[kElementPolyArc], 1);
    EXPECT_EQ(pp.Counts().elements[kElementPolyLine], 1);
    EXPECT_EQ(pp.Counts().dropped, 1);
    EXPECT_NEAR(pp.MeasureLayer(0).length, 5 * M_PI + 4, 1e-12);
    EXPECT_EQ(pp.layers[0].extents.max.x, 10);
}

// The extents hold each bulge arc's extremes, not only its vertices: the lower-left zero takes them.
TEST(Polyline, ExtentsHoldTheBulgeArcs)
{
    // A quarter of the sweep goes into the tangent: 90 / 4 = 22.5 degrees is pi / 8, and 270 / 4 =
    // 67.5 degrees is 3 * pi / 8.
    const double quarter = std::tan(M_PI / 8);
    const double threeQuarters = std::tan(3 * M_PI / 8);
    // The slot's ends are half circles of radius 5 about (20,5) and (0,5), which gives x from -5
    // to 25 although the vertices stop at 0 and 20. The three-quarter arcs run about (0,0) between
    // (10,0) and (0,-10) by way of the top and the left, so the box reaches 10 on its four sides.
    // The single quarter has its extremes at its ends and must not grow beyond them.
    const struct {
        const char* name;
        bool closed;
        std::vector<VertexRecord> vertices;
        double minX, minY, maxX, maxY;
    } cases[] = {
        {"a slot with round ends", true, {{0, 0, 0, 0}, {20, 0, 0, 1}, {20, 10, 0, 0}, {0, 10, 0, 1}}, -5, 0, 25, 10},
        {"a clockwise half circle over its chord", false, {{0, 0, 0, -1}, {10, 0, 0, 0}}, 0, 0, 10, 5},
        {"a quarter between two extremes", false, {{10, 0, 0, quarter}, {0, 10, 0, 0}}, 0, 0, 10, 10},
        {"three quarters", false, {{10, 0, 0, threeQuarters}, {0, -10, 0, 0}}, -10, -10, 10, 10},
        {"three quarters clockwise", false, {{0, -10, 0, -threeQuarters}, {10, 0, 0, 0}}, -10, -10, 10, 10},
    };
    for (const auto& c : cases) {
        PostProcessor pp;
        Polyline(pp, c.closed, c.vertices);
        pp.PPclose();
        const DrawingExtents& e = pp.layers.at(0).extents;
        EXPECT_NEAR(e.min.x, c.minX, 1e-9) << c.name;
        EXPECT_NEAR(e.min.y, c.minY, 1e-9) << c.name;
        EXPECT_NEAR(e.max.x, c.maxX, 1e-9) << c.name;
        EXPECT_NEAR(e.max.y, c.maxY, 1e-9) << c.name;
    }
}

} // namespace
} // namespace talvex

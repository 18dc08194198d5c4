// Collection of points, lines, arcs and circles, and joining them into chains, checked against
// the plain search of every segment.
#include "importers/post/PostProcessor.h"
#include "importers/post/PostText.h"

#include "core/Geometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

namespace talvex {
namespace {

using test::LayerText;

// Quiet NaN for the refusal cases; it compares unequal to everything, so the checks there look at
// the return value and the counters instead.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// The joining rule done the plain way: every open segment in index order, the four tests in
// their order. The index must give the same answer in every case.
bool PlainAttach(const PostProcessor& pp, int layer, const tPoint& start, const tPoint& end, bool& atBegin,
                 bool& reverse, int& segment)
{
    // A layer index outside the list finds nothing, and the three out parameters keep the caller's
    // values, as they do whenever no segment fits.
    if (layer < 0 || layer >= static_cast<int>(pp.layers.size()))
        return false;
    const auto& segments = pp.layers[layer].segments;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        // A closed segment has no free end, so it can't take a new piece. Skipping it keeps its
        // index, so the result still counts closed segments.
        if (segments[i].closed)
            continue;
        // The free ends of the chain. front() and back() need at least one element, so this relies
        // on no open segment ever being empty.
        const tPoint& first = segments[i].elements.front().start;
        const tPoint& last = segments[i].elements.back().end;
        // In front as it runs when its end meets the chain's first point, in front reversed when
        // its start does; behind as it runs when its start meets the chain's last point, behind
        // reversed when its end does. A short piece or a nearly closed chain can pass several
        // tests, so their order is part of the rule.
        const struct {
            bool hit, atBegin, reverse;
        } tests[] = {{pp.PointsEqual(end, first), true, false},
                     {pp.PointsEqual(start, first), true, true},
                     {pp.PointsEqual(start, last), false, false},
                     {pp.PointsEqual(end, last), false, true}};
        for (const auto& t : tests) {
            // Returning on the first hit makes the lower index win, even if a later segment would
            // pass an earlier test.
            if (t.hit) {
                atBegin = t.atBegin;
                reverse = t.reverse;
                segment = static_cast<int>(i);
                return true;
            }
        }
    }
    return false;
}

// One drawing of lines on a single layer. The lines are added in the order given, which decides
// the result, and expect is the layer as LayerText prints it, one bracket for each chain.
struct LineCase {
    const char* name;
    bool keepZ;
    std::vector<LineRecord> lines;
    const char* expect;
};

class LineJoining : public testing::TestWithParam<LineCase> {};

TEST_P(LineJoining, GivesTheChains)
{
    const LineCase& c = GetParam();
    PostProcessor pp;
    // keepZ is set before the first line goes in, because it decides how each line is joined as it
    // is added.
    pp.layers.at(pp.FindOrAddLayer("0")).keepZ = c.keepZ;
    for (const LineRecord& l : c.lines)
        EXPECT_TRUE(pp.AddLine(l, "0"));
    EXPECT_EQ(LayerText(pp, 0), c.expect);
}

// The pairs around the limit fix the tolerance at 0.01 inclusive: a start at 10.01 joins an end at
// 10, one at 10.011 opens a second chain. Joined ends are not snapped together, so the text still
// shows 10.01. In LowerIndexTakesIt the two chains stay apart although they then touch at (20,0).
// The lambda turns each name into the test's suffix, so names must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, LineJoining,
    testing::Values(LineCase{"AppendedAtItsEnd",
                             false,
                             {{0, 0, 0, 10, 0, 0}, {10, 0, 0, 10, 10, 0}},
                             "[L(0,0)-(10,0) L(10,0)-(10,10)]"},
                    LineCase{"InsertedAtTheBeginning",
                             false,
                             {{10, 0, 0, 10, 10, 0}, {0, 0, 0, 10, 0, 0}},
                             "[L(0,0)-(10,0) L(10,0)-(10,10)]"},
                    LineCase{"ReversedAtTheBeginning",
                             false,
                             {{0, 0, 0, 10, 0, 0}, {0, 0, 0, 0, 10, 0}},
                             "[L(0,10)-(0,0) L(0,0)-(10,0)]"},
                    LineCase{"ReversedAtTheEnd",
                             false,
                             {{0, 0, 0, 10, 0, 0}, {5, 5, 0, 10, 0, 0}},
                             "[L(0,0)-(10,0) L(10,0)-(5,5)]"},
                    LineCase{"GapOfTheTolerance",
                             false,
                             {{0, 0, 0, 10, 0, 0}, {10.01, 0, 0, 20, 0, 0}},
                             "[L(0,0)-(10,0) L(10.01,0)-(20,0)]"},
                    LineCase{"GapBeyondIt",
                             false,
                             {{0, 0, 0, 10, 0, 0}, {10.011, 0, 0, 20, 0, 0}},
                             "[L(0,0)-(10,0)] [L(10.011,0)-(20,0)]"},
                    LineCase{"ZIgnoredOffKeepZ",
                             false,
                             {{0, 0, 5, 10, 0, 5}, {10, 0, -3, 20, 0, 7}},
                             "[L(0,0)-(10,0) L(10,0)-(20,0)]"},
                    // Segment 1 passes the first test, segment 0 only the third: the lower index wins.
                    LineCase{"LowerIndexTakesIt",
                             false,
                             {{0, 0, 0, 10, 0, 0}, {20, 0, 0, 30, 0, 0}, {10, 0, 0, 20, 0, 0}},
                             "[L(0,0)-(10,0) L(10,0)-(20,0)] [L(20,0)-(30,0)]"},
                    LineCase{"KeepZExactlyEqual",
                             true,
                             {{0, 0, 0, 10, 0, -1}, {10, 0, -1, 10, 10, -2}},
                             "[L(0,0)-(10,0,-1) L(10,0,-1)-(10,10,-2)]"},
                    LineCase{"KeepZNearlyEqual",
                             true,
                             {{0, 0, 0, 10, 0, -1}, {10, 0, -1.001, 10, 10, -2}},
                             "[L(0,0)-(10,0,-1)] [L(10,0,-1.001)-(10,10,-2)]"},
                    LineCase{"KeepZNeverPrepends",
                             true,
                             {{0, 0, 0, 10, 0, -1}, {5, 5, 0, 0, 0, 0}},
                             "[L(0,0)-(10,0,-1)] [L(5,5)-(0,0)]"},
                    LineCase{"KeepZPlungeStays", true, {{10, 0, 0, 10, 0, -5}}, "[L(10,0)-(10,0,-5)]"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Collection, NothingJoinsACircle)
{
    for (bool keepZ : {false, true}) {
        PostProcessor pp;
        pp.layers.at(pp.FindOrAddLayer("0")).keepZ = keepZ;
        pp.AddCircle({0, 0, 0, 5}, "0");
        // The circle's unused ends must not attract a line from the origin either.
        pp.AddLine({5, 0, 0, 0, 0, 0}, "0");
        // This line does join the one before it at the origin, which shows that open chains still
        // take pieces beside the circle. The result is two segments, not three.
        pp.AddLine({0, 0, 0, -5, 0, 0}, "0");
        EXPECT_EQ(LayerText(pp, 0), "closed[C(0,0)r5.0000] [L(5,0)-(0,0) L(0,0)-(-5,0)]") << keepZ;
    }
}

TEST(Collection, ArcsJoinAndReverse)
{
    PostProcessor pp;
    pp.AddLine({0, 0, 0, 10, 0, 0}, "0");
    // From (0,10) to (10,0): its end meets the chain's end, so it runs backwards, clockwise.
    pp.AddArc({0, 0, 0, 10, 90, 0}, "0", false);
    ASSERT_EQ(LayerText(pp, 0), "[L(0,0)-(10,0) Acw(10,0)-(0,10)]");
    const tElement& arc = pp.layers[0].segments[0].elements[1];
    // Running the arc backwards swaps its angles: recorded from 90 to 0, it is stored from 0 to 90
    // and marked clockwise.
    EXPECT_EQ(arc.startAngle, 0.0);
    EXPECT_EQ(arc.endAngle, 90.0);
    EXPECT_EQ(arc.sweep, 270.0); // the sweep stays
    // The box of the 270 degree arc about the origin through 180 and 270 degrees.
    EXPECT_NEAR(pp.layers[0].extents.min.x, -10, 1e-9);
    EXPECT_NEAR(pp.layers[0].extents.min.y, -10, 1e-9);
    EXPECT_NEAR(pp.layers[0].extents.max.x, 10, 1e-9);
    EXPECT_NEAR(pp.layers[0].extents.max.y, 10, 1e-9);
}

TEST(Collection, ArcWithEqualAnglesIsAFullTurn)
{
    PostProcessor pp;
    // Angles 30 and 30 differ by 0, which could mean nothing or a whole turn; the whole turn is
    // taken. The box then follows from centre and radius: 1 - 3 = -2 for the least x, 2 + 3 = 5
    // for the greatest y.
    pp.AddArc({1, 2, 0, 3, 30, 30}, "0", false);
    const tElement& e = pp.layers[0].segments[0].elements[0];
    EXPECT_EQ(e.sweep, 360.0);
    EXPECT_NEAR(pp.layers[0].extents.min.x, -2, 1e-9);
    EXPECT_NEAR(pp.layers[0].extents.max.y, 5, 1e-9);
}

TEST(Collection, KnifeTruncatesCentreButNotTheEnds)
{
    PostProcessor pp;
    // Set before the arc is added, because the values are cut while the element is built.
    pp.SetTangentialKnife(true);
    pp.AddArc({1.239, -1.239, 0, 2.005, 0, 90.009}, "0", false);
    const tElement& e = pp.layers[0].segments[0].elements[0];
    // The knife cuts to two decimals toward zero, so 1.239 becomes 1.23 and -1.239 becomes -1.23,
    // where rounding down would give -1.24.
    EXPECT_DOUBLE_EQ(e.centre.x, 1.23);
    EXPECT_DOUBLE_EQ(e.centre.y, -1.23);
    EXPECT_DOUBLE_EQ(e.radius, 2.0);
    EXPECT_DOUBLE_EQ(e.endAngle, 90.0);
    // The ends use the cut centre but the uncut radius and angle. At angle 0 the start is 1.23 +
    // 2.005 = 3.235, slightly off the stored circle of radius 2.
    EXPECT_DOUBLE_EQ(e.start.x, 1.23 + 2.005); // the record's own radius
    double x = 0, y = 0;
    PolarToCartesian(90.009, 2.005, x, y);
    EXPECT_DOUBLE_EQ(e.end.x, 1.23 + x);
    EXPECT_DOUBLE_EQ(e.end.y, -1.23 + y);
    EXPECT_EQ(pp.KnifeTruncate(-12.3456), -12.34);
    // Far beyond the int32 range of a cast, still cut toward zero.
    EXPECT_EQ(pp.KnifeTruncate(5e8 + 0.129), 5e8 + 0.12);
}

TEST(Collection, PointsBecomeDrillPointsOfTheirLayer)
{
    PostProcessor pp;
    pp.AddLine({0, 0, 0, 1, 0, 0}, "Cut");
    EXPECT_TRUE(pp.AddPoint({4, -2, 7}, "cut", 3)); // another layer: names are case-sensitive
    ASSERT_EQ(pp.layers.size(), 2u);
    const tLayer& l = pp.layers[1];
    EXPECT_EQ(l.name, "cut");
    EXPECT_TRUE(l.segments.empty());
    ASSERT_EQ(l.drillPoints.size(), 1u);
    // The z of 7 is not kept; a drill point on this layer is stored at z 0.
    EXPECT_EQ(l.drillPoints[0].position, (tPoint{4, -2, 0}));
    EXPECT_EQ(l.drillPoints[0].colour, 3);
    EXPECT_EQ(l.extents.min.x, 4);
    EXPECT_EQ(l.extents.max.y, -2);
    // A single point gives a box with equal corners and size 0, unlike an untouched box, whose
    // minimum is still the largest double.
    EXPECT_EQ(l.extents.size.x, 0);
    // Asking for a known name returns its index, here 0 for the layer the line created.
    EXPECT_EQ(pp.FindOrAddLayer("Cut"), 0);
}

TEST(Collection, BadInputIsRefusedAndAddsNothing)
{
    PostProcessor pp;
    EXPECT_FALSE(pp.AddLine({0, kNaN, 0, 1, 1, 0}, "0"));
    EXPECT_FALSE(pp.AddLine({0, 0, 0, 1e300, 1, 0}, "0"));
    EXPECT_FALSE(pp.AddArc({0, 0, 0, kInf, 0, 90}, "0", false));
    EXPECT_FALSE(pp.AddArc({0, 0, 0, 1, kNaN, 90}, "0", false));
    // Finite but beyond the limit of 1e9 either way, so it is refused like the NaN and infinite
    // values.
    EXPECT_FALSE(pp.AddCircle({-1.5e9, 0, 0, 1}, "0"));
    // The z is checked too, although a drill point's z is then stored as 0.
    EXPECT_FALSE(pp.AddPoint({0, 0, kNaN}, "0", 1));
    EXPECT_TRUE(pp.IsEmpty());
    EXPECT_EQ(pp.Counts().refused, 6);
    // Only the first refusal's text is kept; the five later ones raise the count but leave the
    // message alone.
    EXPECT_EQ(pp.Counts().firstRefusal, "LINE: a value is not a finite number");
    // The bound itself is taken.
    EXPECT_TRUE(pp.AddLine({-1e9, 0, 0, 1e9, 0, 0}, "0"));
    EXPECT_EQ(pp.layers[0].extents.size.x, 2e9);
}

// Degenerate input is valid but draws nothing: the calls return true and count as dropped, while
// refused input returns false and has its own counter.
TEST(Collection, DegenerateGeometryIsDroppedAndCounted)
{
    PostProcessor pp;
    pp.SetTangentialKnife(true);
    EXPECT_TRUE(pp.AddLine({3, 3, 1, 3, 3, 2}, "0")); // z does not count off keep-Z layers
    EXPECT_TRUE(pp.AddArc({0, 0, 0, 0, 0, 90}, "0", false));
    EXPECT_TRUE(pp.AddArc({0, 0, 0, 0.004, 0, 90}, "0", false)); // 0 after the knife's cut
    EXPECT_TRUE(pp.AddCircle({0, 0, 0, -1}, "0"));
    EXPECT_EQ(pp.Counts().dropped, 4);
    EXPECT_EQ(pp.Counts().refused, 0);
    EXPECT_TRUE(pp.layers[0].segments.empty());
    // The layer exists but its box is untouched: the minimum still holds its starting value, the
    // largest double, so the first real point will replace it.
    EXPECT_EQ(pp.layers[0].extents.min.x, std::numeric_limits<double>::max());
}

TEST(Collection, CountsAndMeasures)
{
    PostProcessor pp;
    pp.AddLine({0, 0, 0, 3, 4, 0}, "0");
    pp.AddArc({0, 0, 0, 2, 0, 90}, "0", false);
    pp.AddCircle({0, 0, 0, 1}, "0");
    pp.AddPoint({1, 1, 0}, "1", 0);
    EXPECT_EQ(pp.Counts().elements[kElementLine], 1);
    EXPECT_EQ(pp.Counts().elements[kElementArc], 1);
    EXPECT_EQ(pp.Counts().elements[kElementCircle], 1);
    EXPECT_EQ(pp.Counts().drillPoints, 1);
    const LayerMeasure m = pp.MeasureLayer(0);
    EXPECT_EQ(m.elements, 3);
    // The 3-4-5 line gives 5, a quarter turn of radius 2 gives pi, and the circle of radius 1
    // gives 2 pi.
    EXPECT_NEAR(m.length, 5 + M_PI + 2 * M_PI, 1e-12);
    // The drill point on the second layer isn't an element, so the measure doesn't count it.
    EXPECT_EQ(pp.MeasureLayer(1).elements, 0);
}

// Seeded random drawings: chains cut into lines, arcs and polylines with both orientations,
// shuffled, their ends shifted by nothing, by less than, exactly and just beyond the tolerance,
// near grid cell borders and far from the origin, on a normal and a keep-Z layer. Before every
// entity the indexed search must give the plain search's answer on the same drawing.
TEST(Collection, IndexedJoiningMatchesThePlainSearch)
{
    struct Entity {
        int kind; // 0 line, 1 arc, 2 polyline
        std::string layer;
        LineRecord line;
        ArcRecord arc;
        std::vector<VertexRecord> vertices;
    };
    // The zeros are repeated so that exact meetings stay common among the ten equally likely
    // shifts. The draws below use pick(10), so changing the length of this table means changing
    // them too.
    const double shifts[] = {0, 0, 0, 0.004, -0.007, 0.01, -0.01, 0.0100001, 0.011, 1e-12};
    int compared = 0;
    int joined = 0;
    for (unsigned seed = 1; seed <= 6; ++seed) {
        // The engine's numbers for a seed are fixed by the standard, but the distribution and
        // std::shuffle may differ between libraries, so a failing seed repeats for certain only
        // with the same library.
        std::mt19937 rng(seed);
        auto uniform = [&](double a, double b) { return std::uniform_real_distribution<double>(a, b)(rng); };
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        // Even seeds draw far from the origin, where doubles are coarser and sums near the
        // tolerance round differently.
        const double origin = seed % 2 ? 0.0 : 123456.789;
        std::vector<Entity> entities;
        for (int chain = 0; chain < 40; ++chain) {
            const std::string layer = chain % 3 == 0 ? "K" : "A";
            // Points on multiples of the tolerance sit on cell borders.
            double x = origin + pick(200) * 0.01 * (seed % 3 ? 1.0 : 0.5);
            double y = origin + pick(200) * 0.01;
            double z = layer == "K" ? -pick(3) * 0.5 : 0.0;
            for (int piece = 0, pieces = 2 + pick(8); piece < pieces; ++piece) {
                Entity e{pick(10) < 6 ? 0 : pick(2) + 1, layer, {}, {}, {}};
                // Steps of -0.02 to 0.02 keep many ends within reach of each other, so several
                // chains compete for one piece and the order of the tests matters. One piece in
                // four goes up to 3 away instead.
                double nx = x + pick(5) * 0.01 - 0.02;
                double ny = y + pick(5) * 0.01 - 0.02;
                if (pick(4) == 0) {
                    nx = x + uniform(-3, 3);
                    ny = y + uniform(-3, 3);
                }
                if (e.kind == 1) {
                    const double r = uniform(0.5, 3);
                    const double a1 = uniform(0, 360);
                    const double a2 = uniform(0, 360);
                    double dx = 0, dy = 0;
                    PolarToCartesian(a1, r, dx, dy);
                    // The centre is placed so that the arc's start falls on the current point; its
                    // end then replaces the next point chosen above.
                    e.arc = {x - dx, y - dy, 0, r, a1, a2};
                    PolarToCartesian(a2, r, dx, dy);
                    nx = e.arc.cx + dx;
                    ny = e.arc.cy + dy;
                } else if (e.kind == 2) {
                    e.vertices = {{x, y, 0, pick(2) ? 0.0 : uniform(-1, 1)}, {nx, ny, 0, 0}};
                } else {
                    const double sx = shifts[pick(10)];
                    const double sy = shifts[pick(10)];
                    // On the keep-Z layer about half the lines go down by 0.5, and the next piece
                    // carries on from that height.
                    const double nz = layer == "K" && pick(2) ? z - 0.5 : z;
                    e.line = {x + sx, y + sy, z, nx, ny, nz};
                    // Half the lines are stored backwards, so joining them needs the reversed
                    // cases too.
                    if (pick(2))
                        e.line = {nx, ny, nz, x + sx, y + sy, z};
                    z = nz;
                }
                entities.push_back(e);
                x = nx;
                y = ny;
            }
        }
        std::shuffle(entities.begin(), entities.end(), rng);

        PostProcessor pp;
        pp.layers.at(pp.FindOrAddLayer("K")).keepZ = true;
        for (const Entity& e : entities) {
            const int layer = pp.FindOrAddLayer(e.layer);
            tPoint start;
            tPoint end;
            bool search = true;
            if (e.kind == 0) {
                const bool keepZ = pp.layers[layer].keepZ;
                // The points must be the ones AddLine will join by, so z counts only on a keep-Z
                // layer.
                start = {e.line.x1, e.line.y1, keepZ ? e.line.z1 : 0.0};
                end = {e.line.x2, e.line.y2, keepZ ? e.line.z2 : 0.0};
                // Lines on a keep-Z layer follow a stricter rule, appending only at an exactly
                // equal point, so the four tests don't describe them. Arcs and polylines on that
                // layer are still compared.
                search = !keepZ;
            } else if (e.kind == 1) {
                double dx = 0, dy = 0;
                PolarToCartesian(e.arc.angle1, e.arc.radius, dx, dy);
                start = {e.arc.cx + dx, e.arc.cy + dy, 0};
                PolarToCartesian(e.arc.angle2, e.arc.radius, dx, dy);
                end = {e.arc.cx + dx, e.arc.cy + dy, 0};
            } else {
                // A polyline is looked up by its outer ends only; the vertices' fourth value plays
                // no part in the search.
                start = {e.vertices.front().x, e.vertices.front().y, 0};
                end = {e.vertices.back().x, e.vertices.back().y, 0};
            }
            if (search) {
                bool atBegin = false, reverse = false, plainAtBegin = false, plainReverse = false;
                int segment = -1, plainSegment = -1;
                // Asked before the entity is added, since afterwards its own ends would match.
                const bool found = pp.FindAttachSegment(layer, start, end, atBegin, reverse, segment);
                const bool plainFound =
                    PlainAttach(pp, layer, start, end, plainAtBegin, plainReverse, plainSegment);
                // The entity number printed counts the searches made so far over all seeds; it is
                // not an index into entities.
                ASSERT_EQ(found, plainFound) << "seed " << seed << " entity " << compared;
                // Without a hit the plain search sets none of its results, so there is nothing to
                // compare.
                if (found) {
                    ASSERT_EQ(segment, plainSegment) << "seed " << seed;
                    ASSERT_EQ(atBegin, plainAtBegin) << "seed " << seed;
                    ASSERT_EQ(reverse, plainReverse) << "seed " << seed;
                    ++joined;
                }
                ++compared;
            }
            if (e.kind == 0)
                pp.AddLine(e.line, e.layer);
            else if (e.kind == 1)
                pp.AddArc(e.arc, e.layer, false);
            else {
                // The polyline is opened first, then given its vertices in order, then finished by
                // PPclose before the next entity starts.
                pp.GCaddPolyline(e.layer, false, 0);
                for (const VertexRecord& v : e.vertices)
                    pp.AddVertex(v);
                pp.PPclose();
            }
        }
        // Every chain stays continuous within the tolerance.
        for (const tLayer& l : pp.layers) {
            for (const tSegment& s : l.segments) {
                // Starts at 1 to compare each element with the one before it. A piece joined at
                // the wrong end or in the wrong direction would show here as a gap.
                for (std::size_t i = 1; i < s.elements.size(); ++i)
                    ASSERT_TRUE(pp.PointsEqual(s.elements[i - 1].end, s.elements[i].start))
                        << "seed " << seed;
            }
        }
    }
    // The drawings must exercise both outcomes.
    EXPECT_GT(joined, 300);
    // Searches that found no chain. Without enough of them, an index that reports too many hits
    // could go unnoticed.
    EXPECT_GT(compared - joined, 300);
}

} // namespace
} // namespace talvex

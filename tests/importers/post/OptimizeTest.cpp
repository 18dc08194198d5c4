// The optimiser that merges open chains, reversing segments, the extents with the zero offset,
// and scaling.
#include "importers/post/PlainOptimize.h"
#include "importers/post/PostProcessor.h"
#include "importers/post/PostText.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace talvex {
namespace {

using test::LayerText;

// One character for each segment in order, so "10" means that the second was merged away. Merged
// segments stay in the list, and LayerText still prints them.
std::string Enabled(const PostProcessor& pp, int layer)
{
    std::string flags;
    for (const tSegment& s : pp.layers.at(layer).segments)
        flags += s.enabled ? '1' : '0';
    return flags;
}

// Adding a line already joins it to a chain it meets, so each case adds the connecting line last.
// It goes into segment 0, whose end then meets segment 1, and that pair is left for Optimize. The
// merged segment is disabled but keeps its elements, and keeps them reversed if it had to be
// turned.
TEST(Optimize, MergesChainsThatMeetIntoTheLowerSegment)
{
    const struct {
        const char* name;
        std::vector<LineRecord> lines;
        const char* collected;
        const char* optimized;
        const char* enabled;
    } cases[] = {
        {"appended",
         {{0, 0, 0, 10, 0, 0}, {20, 0, 0, 30, 0, 0}, {10, 0, 0, 20, 0, 0}},
         "[L(0,0)-(10,0) L(10,0)-(20,0)] [L(20,0)-(30,0)]",
         "[L(0,0)-(10,0) L(10,0)-(20,0) L(20,0)-(30,0)] [L(20,0)-(30,0)]",
         "10"},
        {"reversed and appended",
         {{0, 0, 0, 10, 0, 0}, {30, 0, 0, 20, 0, 0}, {10, 0, 0, 20, 0, 0}},
         "[L(0,0)-(10,0) L(10,0)-(20,0)] [L(30,0)-(20,0)]",
         "[L(0,0)-(10,0) L(10,0)-(20,0) L(20,0)-(30,0)] [L(20,0)-(30,0)]",
         "10"},
        {"inserted in front",
         {{10, 0, 0, 20, 0, 0}, {-10, 0, 0, 0, 0, 0}, {0, 0, 0, 10, 0, 0}},
         "[L(0,0)-(10,0) L(10,0)-(20,0)] [L(-10,0)-(0,0)]",
         "[L(-10,0)-(0,0) L(0,0)-(10,0) L(10,0)-(20,0)] [L(-10,0)-(0,0)]",
         "10"},
    };
    for (const auto& c : cases) {
        PostProcessor pp;
        for (const LineRecord& l : c.lines)
            pp.AddLine(l, "0");
        // Checks the starting point: two separate segments, or Optimize would have nothing to
        // merge.
        EXPECT_EQ(LayerText(pp, 0), c.collected) << c.name;
        pp.Optimize();
        EXPECT_EQ(LayerText(pp, 0), c.optimized) << c.name;
        EXPECT_EQ(Enabled(pp, 0), c.enabled) << c.name;
    }
}

// Each pair that meets has one partner that may not be touched: the line from (0,0) touches the
// closed triangle, and the chain from 40 to 60 ends where the disabled segment starts.
TEST(Optimize, ClosedAndDisabledSegmentsAreNeverMerged)
{
    PostProcessor pp;
    pp.GCaddPolyline("0", true, 0);
    for (const VertexRecord& v : {VertexRecord{0, 0, 0, 0}, VertexRecord{10, 0, 0, 0}, VertexRecord{10, 10, 0, 0}})
        pp.AddVertex(v);
    pp.PPclose();
    pp.AddCircle({20, 0, 0, 5}, "0");
    pp.AddLine({0, 0, 0, -10, 0, 0}, "0"); // meets the closed polyline's start
    pp.AddLine({40, 0, 0, 50, 0, 0}, "0");
    pp.AddLine({60, 0, 0, 70, 0, 0}, "0");
    pp.AddLine({50, 0, 0, 60, 0, 0}, "0"); // segment 3 now meets segment 4, which is disabled
    // Disabled only after all lines are in, and just before Optimize, so that this flag alone
    // keeps segments 3 and 4 apart.
    pp.layers[0].segments[4].enabled = false;
    ASSERT_EQ(pp.layers[0].segments.size(), 5u);
    const std::string before = LayerText(pp, 0);
    pp.Optimize();
    EXPECT_EQ(LayerText(pp, 0), before);
    EXPECT_EQ(Enabled(pp, 0), "11110");
}

// Reversing flips the order of the elements and the direction of each one. The arc from 0 to 90
// degrees becomes a clockwise one from 90 to 0, while its sweep stays a positive 90. The two
// points return the new ends of the chain.
TEST(Optimize, ReversingASegmentTurnsItsArcs)
{
    PostProcessor pp;
    pp.AddArc({0, 0, 0, 10, 0, 90}, "0", false);
    pp.AddLine({0, 10, 0, -5, 10, 0}, "0");
    ASSERT_EQ(LayerText(pp, 0), "[A(10,0)-(0,10) L(0,10)-(-5,10)]");
    tPoint first;
    tPoint last;
    pp.ReverseSegment(0, 0, first, last);
    EXPECT_EQ(LayerText(pp, 0), "[L(-5,10)-(0,10) Acw(0,10)-(10,0)]");
    const tElement& arc = pp.layers[0].segments[0].elements[1];
    EXPECT_EQ(arc.startAngle, 90);
    EXPECT_EQ(arc.endAngle, 0);
    EXPECT_EQ(arc.sweep, 90);
    EXPECT_EQ(first.x, -5);
    EXPECT_NEAR(last.x, 10, 1e-12);
}

// A single drill point is enough to keep a layer in use. Only the layer with neither segments nor
// points is switched off.
TEST(Optimize, LayersWithoutEntitiesBecomeUnused)
{
    PostProcessor pp;
    pp.FindOrAddLayer("EMPTY");
    pp.AddPoint({1, 1, 0}, "DRILL", 0);
    pp.AddLine({0, 0, 0, 1, 0, 0}, "LINES");
    pp.Optimize();
    EXPECT_FALSE(pp.layers[0].used);
    EXPECT_TRUE(pp.layers[1].used);
    EXPECT_TRUE(pp.layers[2].used);
    EXPECT_TRUE(pp.hasDrillPoints);
}

// Seeded random drawings of lines, arcs and closed figures on a small grid, ends jittered around
// the join tolerance: the optimiser gives the plain form's layers.
TEST(Optimize, GivesThePlainFormsResultOnRandomDrawings)
{
    for (unsigned seed = 1; seed <= 60; ++seed) {
        std::mt19937 rng(seed);
        // Ends fall on 36 grid points 10 apart, so many of them meet. With the jitter, two ends at
        // one grid point differ by up to 0.012 on an axis, while ends at different points never
        // come close.
        std::uniform_int_distribution<int> grid(0, 5);
        std::uniform_real_distribution<double> jitter(-0.006, 0.006);
        std::uniform_int_distribution<int> kind(0, 9);
        PostProcessor pp;
        // From 20 to 110 entities. Every third seed spreads them over two layers, which must not
        // be joined with each other.
        const int count = 20 + static_cast<int>(seed % 7) * 15;
        for (int k = 0; k < count; ++k) {
            const std::string layer = seed % 3 == 0 && k % 2 ? "B" : "A";
            const double x1 = grid(rng) * 10 + jitter(rng), y1 = grid(rng) * 10 + jitter(rng);
            const double x2 = grid(rng) * 10 + jitter(rng), y2 = grid(rng) * 10 + jitter(rng);
            const int what = kind(rng);
            if (what == 0)
                pp.AddCircle({x1, y1, 0, 3}, layer);
            else if (what == 1)
                pp.AddArc({x1, y1, 0, 10, 90.0 * grid(rng), 90.0 * grid(rng)}, layer, grid(rng) % 2 == 0);
            else
                pp.AddLine({x1, y1, 0, x2, y2, 0}, layer);
        }
        // Odd seeds disable segments 0, 7, 14 and so on, and even seeds leave them enabled, so
        // both kinds of list are compared.
        for (tLayer& l : pp.layers)
            for (std::size_t s = 0; s < l.segments.size(); s += 7)
                l.segments[s].enabled = seed % 2 == 0;
        // The copy has to be taken before Optimize, which changes the layers in place.
        std::vector<tLayer> plain = pp.layers;
        test::PlainOptimize(plain, pp.JoinTolerance());
        pp.Optimize();
        EXPECT_TRUE(test::SameLayers(pp.layers, plain)) << "seed " << seed;
    }
}

TEST(Extents, ZeroOffsetScaleAndDrillPoints)
{
    PostProcessor pp;
    const int l = pp.FindOrAddLayer("0");
    pp.layers[l].keepZ = true;
    pp.AddLine({5, 5, -2, 25, 15, 0}, "0");
    // Lies inside the line's box, so it sets hasDrillPoints without moving the extents.
    pp.AddPoint({10, 10, 0}, "0", 0);
    pp.zeroOffsetMode = 1;
    pp.scale = 2;
    pp.ComputeExtents();
    // Mode 1 moves the smallest corner (5, 5, -2) to zero. The offset is still unscaled here,
    // while scaledMax.y is already 15 * 2 = 30.
    EXPECT_EQ(pp.zeroOffset, (std::array<double, 3>{-5, -5, 2}));
    EXPECT_TRUE(pp.hasDepth);
    EXPECT_TRUE(pp.hasDrillPoints);
    EXPECT_EQ(pp.extents.size.x, 20);
    EXPECT_EQ(pp.extents.scaledMax.y, 30);
    EXPECT_EQ(pp.extents.scaledMin.z, -4);
    pp.ApplyScale();
    EXPECT_EQ(pp.zeroOffset, (std::array<double, 3>{-10, -10, 4}));
    const tElement& e = pp.layers[l].segments[0].elements[0];
    EXPECT_EQ(e.end.x, 50);
    EXPECT_EQ(e.end.y, 30);
    // The words include the offset: 50 - 10 = 40, 30 - 10 = 20 and 0 + 4 = 4. Scaling only the
    // elements and not the offset would shift the output.
    EXPECT_EQ(pp.XWord(e.end.x) + pp.YWord(e.end.y) + pp.ZWord(e.end.z, true), " X40 Y20 Z4");
    const tPoint& d = pp.layers[l].drillPoints[0].position;
    EXPECT_EQ(d.x, 20);
    EXPECT_EQ(d.y, 20);

    // Mode 2 puts zero in the middle: (5 + 25) / 2 = 15, (5 + 15) / 2 = 10 and (-2 + 0) / 2 = -1.
    // These are the unscaled figures, although ApplyScale has already run.
    pp.zeroOffsetMode = 2;
    pp.ComputeExtents();
    EXPECT_EQ(pp.zeroOffset, (std::array<double, 3>{-15, -10, 1}));
}

// The only line is on an unused layer and the used layer is empty, so there is nothing to measure.
// The offset starts at {1, 2, 3} to show that it is reset rather than left alone, and the sizes
// must stay finite numbers.
TEST(Extents, WithoutAnyPointTheOffsetIsZeroInEveryMode)
{
    for (int mode = 0; mode <= 2; ++mode) {
        PostProcessor pp;
        pp.AddLine({5, 5, 0, 25, 15, 0}, "OFF");
        pp.layers[0].used = false;
        pp.FindOrAddLayer("EMPTY"); // used, but holds nothing
        pp.zeroOffsetMode = mode;
        pp.zeroOffset = {1, 2, 3};
        pp.scale = 2;
        pp.ComputeExtents();
        EXPECT_TRUE(pp.extents.IsEmpty());
        EXPECT_EQ(pp.zeroOffset, (std::array<double, 3>{0, 0, 0})) << mode;
        EXPECT_EQ(pp.extents.size.x, 0);
        EXPECT_FALSE(pp.hasDepth);
        EXPECT_FALSE(pp.hasDrillPoints);
        EXPECT_TRUE(std::isfinite(pp.extents.scaledSize.x));
    }
}

} // namespace
} // namespace talvex

// The post-processor's model: defaults, Clear, layers, the modal memory and the yield.
#include "importers/post/PostProcessor.h"
#include "importers/post/ImportYield.h"

#include "machine/MachineSettings.h"

#include <gtest/gtest.h>

#include <chrono>
#include <limits>

namespace talvex {
namespace {

constexpr double kLargest = std::numeric_limits<double>::max();

TEST(PostProcessorModel, StartsEmptyWithItsDefaults)
{
    PostProcessor pp;
    EXPECT_TRUE(pp.IsEmpty());
    EXPECT_EQ(pp.JoinTolerance(), 0.01);
    EXPECT_EQ(pp.scale, 1.0);
    EXPECT_TRUE(pp.constantVelocity);
    EXPECT_TRUE(pp.lineNumbers);
    EXPECT_FALSE(pp.laserMode);
    EXPECT_FALSE(pp.IsTangentialKnife());
    EXPECT_FALSE(pp.IsSmartWOPMode());
    EXPECT_FALSE(pp.IsSmartWOPMultiTool());
    EXPECT_FALSE(pp.IsHorseShoeMode());
    EXPECT_FALSE(pp.OpenPolyline().IsStarted());
    EXPECT_EQ(pp.lastX, kLargest); // the first X word is always written
    EXPECT_EQ(pp.lastG, "");
}

TEST(PostProcessorModel, ClearKeepsTextsAndToolsAndTakesCenterAbsAnew)
{
    MachineSettings& settings = GetMachineSettings();
    const bool saved = settings.CenterAbs;
    settings.CenterAbs = false;
    PostProcessor pp;
    EXPECT_FALSE(pp.arcCentresAbsolute);
    pp.leadInText = "G54";
    pp.leadOutText = "M5\nM30";
    pp.tools.push_back(SmartWopTool{7, 0, 20, 5, 3, 10, 1000, 300, 18000});
    pp.scale = 25.4;
    pp.SetTangentialKnife(true);
    pp.AddLine({0, 0, 0, 1, 0, 0}, "0");
    pp.AddLine({0, 0, 0, 0, 0, 0}, "0");
    pp.lastX = 5;
    settings.CenterAbs = true;

    pp.Clear();
    settings.CenterAbs = saved;
    EXPECT_TRUE(pp.IsEmpty());
    EXPECT_TRUE(pp.arcCentresAbsolute);
    EXPECT_EQ(pp.leadInText, "G54");
    EXPECT_EQ(pp.leadOutText, "M5\nM30");
    ASSERT_EQ(pp.tools.size(), 1u);
    EXPECT_EQ(pp.tools[0].number, 7);
    EXPECT_EQ(pp.scale, 1.0);
    EXPECT_FALSE(pp.IsTangentialKnife());
    EXPECT_EQ(pp.SegmentCounter(), 0);
    EXPECT_EQ(pp.Counts().dropped, 0);
    EXPECT_EQ(pp.lastX, kLargest);
    // Collection starts afresh, the join index with it.
    pp.AddLine({1, 0, 0, 2, 0, 0}, "0");
    pp.AddLine({0, 0, 0, 1, 0, 0}, "0");
    ASSERT_EQ(pp.layers.size(), 1u);
    EXPECT_EQ(pp.layers[0].segments.size(), 1u);
}

TEST(PostProcessorModel, LayersAreFoundByExactName)
{
    PostProcessor pp;
    EXPECT_EQ(pp.FindOrAddLayer("Contour"), 0);
    EXPECT_EQ(pp.FindOrAddLayer("CONTOUR"), 1);
    EXPECT_EQ(pp.FindOrAddLayer("Contour "), 2);
    EXPECT_EQ(pp.FindOrAddLayer("Contour"), 0);
    const tLayer& l = pp.layers[0];
    EXPECT_TRUE(l.used);
    EXPECT_EQ(l.extents.min.x, kLargest);
    EXPECT_EQ(l.extents.max.z, -kLargest);
    // Multi-tool drawings make a new layer used by its parameter text; finding a layer again
    // leaves its flag alone.
    pp.SetSmartWOPMultiTool(true);
    EXPECT_EQ(pp.FindOrAddLayer("CONTOUR"), 1);
    EXPECT_TRUE(pp.layers[1].used);
    EXPECT_EQ(pp.FindOrAddLayer("Texts"), 3);
    EXPECT_FALSE(pp.layers[3].used);
}

TEST(PostProcessorModel, JoinIndexFollowsSegmentsChangedOutsideCollection)
{
    PostProcessor pp;
    pp.AddLine({0, 0, 0, 10, 0, 0}, "0");
    pp.AddLine({50, 0, 0, 60, 0, 0}, "0");
    // Moved by someone else (scaling, merging): the index is told and rebuilt.
    for (tSegment& s : pp.layers[0].segments)
        for (tElement& e : s.elements)
            e.start.x *= 2, e.end.x *= 2;
    pp.InvalidateJoinIndex();
    pp.AddLine({20, 0, 0, 30, 0, 0}, "0");
    pp.AddLine({120, 0, 0, 130, 0, 0}, "0");
    EXPECT_EQ(pp.layers[0].segments[0].elements.size(), 2u);
    EXPECT_EQ(pp.layers[0].segments[1].elements.size(), 2u);
    // A segment appended directly is found without being told.
    tSegment added;
    tElement line;
    line.start = {300, 0, 0};
    line.end = {310, 0, 0};
    added.elements.push_back(line);
    pp.layers[0].segments.push_back(added);
    pp.AddLine({310, 0, 0, 320, 0, 0}, "0");
    EXPECT_EQ(pp.layers[0].segments[2].elements.size(), 2u);
}

TEST(ImportYieldHook, RunsRarelyAndNeverNested)
{
    int calls = 0;
    int nestedCalls = 0;
    const auto previous = SetImportYield([&] {
        ++calls;
        // A handler that collects meanwhile does not yield again.
        const int before = calls;
        for (int i = 0; i < 1000; ++i)
            ImportYield();
        nestedCalls += calls - before;
    });
    // Collects for longer than two yield intervals.
    const auto begin = std::chrono::steady_clock::now();
    auto elapsed = begin - begin;
    PostProcessor pp;
    for (int i = 0; elapsed < std::chrono::milliseconds(120); ++i) {
        pp.AddLine({i * 1.0, 0, 0, i + 1.0, 0, 0}, "0");
        elapsed = std::chrono::steady_clock::now() - begin;
    }
    SetImportYield(previous);
    EXPECT_GE(calls, 1);
    EXPECT_LE(calls, 2 + elapsed / std::chrono::milliseconds(50));
    EXPECT_EQ(nestedCalls, 0);
}

} // namespace
} // namespace talvex

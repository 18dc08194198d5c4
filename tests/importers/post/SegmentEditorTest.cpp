// The segment editor's model: the display list the canvas draws, the mouse drags, the segment
// list and the edits, on drawings built in code.
#include "importers/post/SegmentEditor.h"
#include "importers/post/DrawPreview.h"
#include "importers/post/ImportYield.h"
#include "importers/PostDrawings.h"
#include "importers/post/PostProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace talvex {
namespace {

using test::ArcElement;
using test::Chain;
using test::CircleElement;
using test::LineElement;
using test::Rectangle;

// Widens each layer's extents by its elements, as collection does.
void Widen(PostProcessor& pp)
{
    for (int li = 0; li < static_cast<int>(pp.layers.size()); ++li)
        for (const tSegment& s : pp.layers[li].segments)
            for (const tElement& e : s.elements) {
                // Two opposite corners of the bounding box are enough to cover a circle; its start
                // and end are not used.
                if (e.type == kElementCircle) {
                    pp.UpdateExtents(li, {e.centre.x - e.radius, e.centre.y - e.radius, 0, 0});
                    pp.UpdateExtents(li, {e.centre.x + e.radius, e.centre.y + e.radius, 0, 0});
                } else {
                    // An arc counts here with its ends alone, not with the extremes between them,
                    // so the test that draws arcs puts a frame around them.
                    pp.UpdateExtents(li, e.start);
                    pp.UpdateExtents(li, e.end);
                }
            }
}

// Adding another layer may move the stored ones, so finish with the returned reference before the
// next call, as SetUp does with layer "Five".
tLayer& AddLayer(PostProcessor& pp, const std::string& name, std::vector<tSegment> segments)
{
    tLayer& l = test::AddContourLayer(pp, name, std::move(segments));
    return l;
}

// A stroke is a range of the list's shared point array, given by its first index and its count. A
// stroke number past the end throws and fails the test instead of reading outside the array.
std::vector<PanelPoint> StrokePoints(const DisplayList& list, std::size_t stroke)
{
    const DrawStroke& s = list.strokes.at(stroke);
    return {list.points.begin() + s.first, list.points.begin() + s.first + s.count};
}

std::vector<PanelPoint> AllPoints(const DisplayList& list)
{
    std::vector<PanelPoint> all;
    for (std::size_t i = 0; i < list.strokes.size(); ++i) {
        const auto points = StrokePoints(list, i);
        all.insert(all.end(), points.begin(), points.end());
    }
    return all;
}

// The chain of points passes within 1.5 pixels of (x, y).
bool Near(const std::vector<PanelPoint>& points, double x, double y)
{
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const double ax = points[i].x, ay = points[i].y;
        const double dx = points[i + 1].x - ax, dy = points[i + 1].y - ay;
        const double length2 = dx * dx + dy * dy;
        // The foot of the perpendicular is held between the two ends: for a stretch from (0,0) to
        // (10,0) and the point (12,0), t is 1.2, held at 1, and the distance is 2, too far. Two
        // equal points give t = 0, which avoids dividing by zero.
        const double t = length2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / length2, 0.0, 1.0) : 0.0;
        if (std::hypot(ax + t * dx - x, ay + t * dy - y) <= 1.5)
            return true;
    }
    return false;
}

// The default panel of 201 by 101 has its last column at 200 and its last row at 100, so drawings
// such as 100 by 50 scale by whole numbers and their points can be compared exactly.
DisplayList Draw(const PostProcessor& pp, DrawViewState view, int w = 201, int h = 101)
{
    DisplayList list;
    BuildDisplayList(pp, view, w, h, list);
    return list;
}

// ---- display list -----------------------------------------------------------------------------

TEST(DrawPreview, FitsTheDrawingToThePanelWithYPointingUp)
{
    PostProcessor pp;
    // Width gives 200 / 100 and height 100 / 50, both 2, so the picture fills the panel without a
    // margin. The closed rectangle repeats its first point at the end.
    AddLayer(pp, "L", {Rectangle(100, 50)});
    Widen(pp);
    DrawViewState view;
    const DisplayList list = Draw(pp, view);
    ASSERT_EQ(list.strokes.size(), 1u);
    EXPECT_EQ(list.strokes[0].colour, DrawColour::Normal);
    // (0,0) at the bottom left, (100,50) at the top right: columns 0..200, rows 0..100.
    const std::vector<PanelPoint> expected{{0, 100}, {200, 100}, {200, 0}, {0, 0}, {0, 100}};
    EXPECT_EQ(StrokePoints(list, 0), expected);
}

TEST(DrawPreview, APanAtZoomTwoMovesThePictureByTwiceTheDrag)
{
    PostProcessor pp;
    AddLayer(pp, "L", {Rectangle(100, 50), Chain({LineElement(0, 50, 10, 50)})});
    Widen(pp);
    DrawViewState view;
    // At zoom 2 a unit takes 4 pixels, twice the fitted scale of 2.
    view.zoom = 2.0;
    for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{{5, 3}, {12, 20}, {30, 1}}) {
        SCOPED_TRACE(std::to_string(dx) + "," + std::to_string(dy));
        DrawPaneMouse mouse;
        // Motion changes the view it is given, and the expected points are reckoned from an
        // unpanned one, so each drag gets a fresh copy.
        DrawViewState panned = view;
        mouse.Down(DragButton::Left, 100, 50);
        mouse.Motion(panned, 100 + dx, 50 + dy);
        mouse.Up(panned);
        const DisplayList list = Draw(pp, panned);
        ASSERT_EQ(list.strokes.size(), 2u);
        // The short line from (0,50) to (10,50) lies at (0,0)..(40,0) at zoom 2 without a pan.
        const std::vector<PanelPoint> expected{{2 * dx, 2 * dy}, {40 + 2 * dx, 2 * dy}};
        EXPECT_EQ(StrokePoints(list, 1), expected);
    }
}

TEST(DrawPreview, DrawsEnabledSegmentsOfUsedLayersOrOnlyTheDisabledOnes)
{
    PostProcessor pp;
    // Segment 1 has no elements and gives no stroke. The heights 0, 5 and 10 end up on different
    // rows, so the row tells which segment was drawn.
    AddLayer(pp, "Shown",
             {Chain({LineElement(0, 0, 10, 0)}), tSegment{}, Chain({LineElement(0, 5, 10, 5)}),
              Chain({LineElement(0, 10, 10, 10)})});
    pp.layers[0].segments[2].enabled = false;
    AddLayer(pp, "Unused", {Chain({LineElement(0, 2, 10, 2)})}).used = false;
    Widen(pp);
    DrawViewState view;
    view.selectedLayer = 0;
    // Counts segments, not strokes: with 1 empty and 2 disabled, segment 3 is the second stroke.
    view.selectedSegment = 3;

    // Rows: y 0 at row 100, y 5 at row 50, y 10 at row 0 (201 by 101 panel, 10 by 10 drawing).
    DisplayList list = Draw(pp, view);
    ASSERT_EQ(list.strokes.size(), 2u);
    EXPECT_EQ(StrokePoints(list, 0).front().y, 100);
    EXPECT_EQ(list.strokes[0].colour, DrawColour::Normal);
    EXPECT_EQ(StrokePoints(list, 1).front().y, 0);
    EXPECT_EQ(list.strokes[1].colour, DrawColour::Selected);

    // The switch turns the choice round: the enabled segments go and the disabled one, at row 50,
    // is left.
    view.showDeleted = true;
    list = Draw(pp, view);
    ASSERT_EQ(list.strokes.size(), 1u);
    EXPECT_EQ(StrokePoints(list, 0).front().y, 50);
    EXPECT_EQ(list.strokes[0].colour, DrawColour::Deleted);
    view.selectedSegment = 2;
    EXPECT_EQ(Draw(pp, view).strokes[0].colour, DrawColour::SelectedDeleted);

    const DrawRgb bright = ColourRgb(DrawColour::Selected), red = ColourRgb(DrawColour::SelectedDeleted);
    EXPECT_EQ((std::vector<int>{bright.r, bright.g, bright.b, red.r, red.g, red.b}),
              (std::vector<int>{0, 255, 0, 255, 0, 0}));
}

TEST(DrawPreview, ArcsTurnTheirOwnWayAndPolylineArcsAreDrawn)
{
    // Quarter and three-quarter arcs of radius 40 about (50,50) inside a 100 by 100 frame drawn
    // at scale 1 (101 by 101 panel): drawing (x, y) is panel (x, 100 - y).
    const tSegment frame = Rectangle(100, 100);
    // The frame is the first stroke and fixes the scale, so the arc is the second. With another
    // number of strokes the lambda returns no points, and the ASSERT in the loop stops before
    // front() and back() are used on them.
    auto drawArc = [&](tElement arc) {
        PostProcessor pp;
        AddLayer(pp, "L", {frame, Chain({arc})});
        Widen(pp);
        DrawViewState view;
        const DisplayList list = Draw(pp, view, 101, 101);
        EXPECT_EQ(list.strokes.size(), 2u);
        return list.strokes.size() == 2 ? StrokePoints(list, 1) : std::vector<PanelPoint>{};
    };
    struct Case {
        const char* name;
        tElement arc;
        bool throughNorthEast; // passes 45 degrees
        bool throughWest;      // passes 180 degrees
    };
    tElement polyArc = ArcElement(50, 50, 40, 90, 0, true); // clockwise from north to east
    polyArc.type = kElementPolyArc;
    // The first two cases share their end points and differ in direction, so the ends cannot tell
    // them apart; the probes at 45 and 180 degrees can.
    const Case cases[] = {
        {"counter-clockwise 0 to 90", ArcElement(50, 50, 40, 0, 90, false), true, false},
        {"clockwise 0 to 90", ArcElement(50, 50, 40, 0, 90, true), false, true},
        {"clockwise 90 to 0", ArcElement(50, 50, 40, 90, 0, true), true, false},
        {"polyline arc", polyArc, true, false},
    };
    // The offset in x and y at 45 degrees, about 28.3, so that point of the arc lies at panel
    // (78.3, 21.7).
    const double d = 40 / std::sqrt(2.0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto points = drawArc(c.arc);
        ASSERT_FALSE(points.empty());
        EXPECT_NEAR(points.front().x, 50 + 40 * std::cos(c.arc.startAngle * M_PI / 180), 1.0);
        EXPECT_NEAR(points.back().x, 50 + 40 * std::cos(c.arc.endAngle * M_PI / 180), 1.0);
        EXPECT_EQ(Near(points, 50 + d, 100 - (50 + d)), c.throughNorthEast);
        EXPECT_EQ(Near(points, 10, 50), c.throughWest);
        for (const PanelPoint& p : points) // an outline: every point on the arc
            EXPECT_NEAR(std::hypot(p.x - 50, p.y - 50), 40, 1.0);
    }

    PostProcessor pp;
    AddLayer(pp, "C", {Chain({CircleElement(50, 50, 50)}, true)});
    Widen(pp);
    const auto circle = AllPoints(Draw(pp, DrawViewState{}, 101, 101));
    // Guards against an outline of a few points, which would pass the distance check while drawing
    // a coarse polygon.
    EXPECT_GT(circle.size(), 20u);
    for (const PanelPoint& p : circle)
        EXPECT_NEAR(std::hypot(p.x - 50, p.y - 50), 50, 1.0);
}

TEST(DrawPreview, DegenerateDrawingsDrawWithoutDividingByZero)
{
    DrawViewState view;
    PostProcessor empty;
    EXPECT_TRUE(Draw(empty, view).strokes.empty());

    PostProcessor noPoints; // layers and segments, extents never widened
    AddLayer(noPoints, "L", {Rectangle(10, 10)});
    EXPECT_TRUE(Draw(noPoints, view).strokes.empty());

    PostProcessor onePoint; // size 0 both ways: scale 1 about the point
    AddLayer(onePoint, "L", {Chain({LineElement(5, 5, 5, 5)})});
    Widen(onePoint);
    DisplayList list = Draw(onePoint, view);
    ASSERT_EQ(list.strokes.size(), 1u);
    EXPECT_EQ(StrokePoints(list, 0), (std::vector<PanelPoint>{{0, 0}}));

    PostProcessor flat; // size 0 in y: the x direction fits
    AddLayer(flat, "L", {Chain({LineElement(0, 7, 100, 7)})});
    Widen(flat);
    list = Draw(flat, view);
    ASSERT_EQ(list.strokes.size(), 1u);
    EXPECT_EQ(StrokePoints(list, 0), (std::vector<PanelPoint>{{0, 0}, {200, 0}}));

    // A drawing of 2e9 by 2e9 units, fitted to 100 pixels. At zoom 1e12 its corners lie some 5e13
    // pixels from the middle, far beyond a 32-bit int, so the strokes have to be cut off near the
    // panel before they become points.
    PostProcessor huge;
    AddLayer(huge, "L",
             {Chain({LineElement(-1e9, -1e9, 1e9, 1e9)}), Chain({CircleElement(0, 0, 1e9)}, true)});
    Widen(huge);
    // The drawing's origin (50, 50 before zoom) kept at the panel's middle.
    for (double zoom : {1.0, 1e6, 1e12}) {
        view.zoom = zoom;
        view.panX = 100 / zoom - 50;
        view.panY = 50 / zoom - 50;
        list = Draw(huge, view);
        EXPECT_FALSE(list.strokes.empty());
        for (const PanelPoint& p : list.points) {
            EXPECT_TRUE(p.x >= -3 && p.x <= 203) << p.x;
            EXPECT_TRUE(p.y >= -3 && p.y <= 103) << p.y;
        }
    }
    // A panel too small to fit anything.
    EXPECT_TRUE(Draw(flat, DrawViewState{}, 1, 1).strokes.empty());
}

TEST(DrawPreview, RendersStrokesAsOnePixelLinesOverTheBackground)
{
    DisplayList list;
    list.points = {{0, 0}, {4, 2}, {4, 3}, {2, 1}, {9, 9}};
    // The Selected stroke is one point at (2,1), which the first line from (0,0) to (4,2) also
    // crosses. It comes later and wins, so the picture shows B there.
    list.strokes = {{DrawColour::Normal, 0, 3}, {DrawColour::Selected, 3, 1}, {DrawColour::Deleted, 4, 1}};
    std::vector<std::uint8_t> rgb;
    RenderDisplayList(list, 5, 4, {1, 2, 3}, rgb);
    ASSERT_EQ(rgb.size(), 5u * 4u * 3u);
    std::string picture;
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 5; ++x) {
            // The green byte is enough to tell the colours apart here: 2 is the background, 255
            // Selected, 128 Normal. Another value prints '?' and fails the comparison.
            const int g = rgb[3 * (y * 5 + x) + 1];
            picture += g == 2 ? '.' : g == 128 ? 'd' : g == 255 ? 'B' : '?';
        }
        picture += '/';
    }
    // (9,9) lies outside and is left out.
    EXPECT_EQ(picture, "d..../.dB../...dd/....d/");
}

// ---- mouse ------------------------------------------------------------------------------------

TEST(DrawPaneMouse, RightDragsZoomByTheVerticalDistance)
{
    struct Case {
        int dx, dy;
        double zoom;
    };
    // A pixel changes the zoom by 0.01, starting from 1: 10 down gives 1.1. 150 up would give -0.5
    // and is held at 0.01, so that the zoom stays positive. Sideways movement does nothing.
    const Case cases[] = {{0, 1, 1.01}, {0, -1, 0.99}, {0, 10, 1.1}, {0, -150, 0.01}, {30, 0, 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        DrawViewState view;
        DrawPaneMouse mouse;
        mouse.Down(DragButton::Right, 100, 200);
        mouse.Motion(view, 100 + c.dx, 200 + c.dy);
        EXPECT_NEAR(view.zoom, c.zoom, 1e-12);
        EXPECT_GT(view.zoom, 0.0);
        EXPECT_EQ(view.panX, 0.0);
        EXPECT_EQ(view.panY, 0.0);
    }
}

TEST(DrawPaneMouse, DeferredRedrawRepaintsOnceOnRelease)
{
    // Both modes take the same drag of five steps. Without deferral the five motions ask for a
    // repaint by returning true and the release does not; with it, the release alone does. The pan
    // ends at 5 either way.
    for (bool deferred : {false, true}) {
        SCOPED_TRACE(deferred);
        DrawViewState view;
        view.deferredRedraw = deferred;
        DrawPaneMouse mouse;
        EXPECT_FALSE(mouse.Motion(view, 5, 5)); // no drag: nothing
        mouse.Down(DragButton::Left, 0, 0);
        int repaints = 0;
        for (int i = 1; i <= 5; ++i)
            repaints += mouse.Motion(view, i, i) ? 1 : 0;
        EXPECT_EQ(repaints, deferred ? 0 : 5);
        EXPECT_EQ(mouse.Up(view), deferred);
        EXPECT_EQ(view.panX, 5.0);
        EXPECT_FALSE(mouse.Dragging());
    }
}

// ---- the editor -------------------------------------------------------------------------------

// Two used layers of 5 and 1 segments (one disabled) and an unused one.
class SegmentEditorTest : public ::testing::Test {
protected:
    // The unused layer sits between the used ones, so that layer numbers and row numbers part:
    // rows 0 to 4 belong to layer 0 and row 5 to layer 2.
    void SetUp() override
    {
        test::ExampleSettings(pp_);
        std::vector<tSegment> five;
        for (int i = 0; i < 5; ++i)
            five.push_back(Chain({LineElement(0, 10.0 * i, 50, 10.0 * i)}));
        tLayer& a = AddLayer(pp_, "Five", std::move(five));
        a.zValue = -3;
        a.xyFeed = 1200;
        a.tool = 4;
        AddLayer(pp_, "Unused", {Chain({LineElement(0, 0, 1, 1)})}).used = false;
        AddLayer(pp_, "One", {Chain({LineElement(0, 0, 40, 45)})});
        pp_.layers[0].segments[1].enabled = false;
        pp_.laserPower = 65;
        Widen(pp_);
    }

    std::vector<std::string> Row(const SegmentEditor& editor, int row)
    {
        std::vector<std::string> texts;
        for (int c = 0; c < SegmentEditor::kColumns; ++c)
            texts.push_back(editor.RowText(row, c));
        return texts;
    }

    PostProcessor pp_;
};

TEST_F(SegmentEditorTest, ListsEverySegmentOfTheUsedLayersWithTheLayersValues)
{
    SegmentEditor editor(pp_, 6000);
    std::vector<std::string> titles;
    for (int c = 0; c < SegmentEditor::kColumns; ++c)
        titles.push_back(editor.ColumnTitle(c) + ":" + std::to_string(SegmentEditor::ColumnWidth(c)));
    EXPECT_EQ(titles, (std::vector<std::string>{"On:20", "Layername:100", "LayerNr.:30", "Segment:30",
                                                "Z-depth:50", "Feed:50"}));
    ASSERT_EQ(editor.RowCount(), 6);
    // Row 1 is the segment SetUp switched off: it stays in the list, with "0" in its first column.
    EXPECT_EQ(Row(editor, 1), (std::vector<std::string>{"0", "Five", "0", "1", "-3.0", "1200.0"}));
    // The layer number is the index among the drawing's layers, so the unused one still counts and
    // "One" has number 2.
    EXPECT_EQ(Row(editor, 5), (std::vector<std::string>{"1", "One", "2", "0", "-2.0", "1000.0"}));
    EXPECT_EQ(editor.RowText(6, 0), "");
    EXPECT_EQ(editor.RowText(0, 6), "");

    // The editor exists already, so title and texts must be taken from the drawing when asked for,
    // with no rebuild in between.
    pp_.laserMode = true;
    EXPECT_EQ(editor.ColumnTitle(4), "Power %");
    EXPECT_EQ(editor.RowText(0, 4), "65.0");
    EXPECT_EQ(editor.RowText(5, 4), "65.0");

    for (tLayer& l : pp_.layers)
        l.used = false;
    // The set of rows, unlike their texts, is made anew by this call after layers have changed
    // their used flag.
    editor.RebuildRows();
    EXPECT_EQ(editor.RowCount(), 0);
}

TEST_F(SegmentEditorTest, WithNothingSelectedNoEditChangesAnything)
{
    SegmentEditor editor(pp_, 6000);
    // Each edit reports false when it has nothing to act on, so the loop below can run the six of
    // them alike.
    const std::vector<std::function<bool()>> edits{
        [&] { return editor.SetEnabled(false); },     [&] { return editor.SetOwnValues(true); },
        [&] { return editor.StoreFirstValue("-7"); }, [&] { return editor.StoreFeed("300"); },
        [&] { return editor.StoreTool("9"); },        [&] { return editor.MoveToEnd(); },
    };
    // Before any selection, after a row that does not exist, and after a selected segment went.
    const std::vector<std::function<void()>> unselect{
        [] {},
        [&] { editor.SelectRow(99); },
        [&] {
            // Row 5 is the single segment of layer 2. Clearing the layer behind the editor's back
            // leaves a selection that points at nothing, and the editor has to notice it at the
            // next call. This step comes last because the segment does not come back.
            editor.SelectRow(5);
            pp_.layers[2].segments.clear();
        },
    };
    for (std::size_t u = 0; u < unselect.size(); ++u) {
        SCOPED_TRACE(u);
        unselect[u]();
        EXPECT_FALSE(editor.HasSelection());
        EXPECT_FALSE(editor.EnabledShown());
        EXPECT_EQ(editor.FirstValueText(), "");
        for (const auto& edit : edits)
            EXPECT_FALSE(edit());
        for (const tLayer& l : pp_.layers)
            for (const tSegment& s : l.segments) {
                EXPECT_FALSE(s.ownValues);
                EXPECT_EQ(s.ownXYFeed, 0.0);
            }
        EXPECT_EQ(pp_.layers[0].segments.size(), 5u);
        EXPECT_TRUE(pp_.layers[0].segments[0].enabled);
    }
}

TEST_F(SegmentEditorTest, EnabledOffHidesTheSegmentAndItsRowSaysSo)
{
    SegmentEditor editor(pp_, 6000);
    ASSERT_TRUE(editor.SelectRow(2));
    EXPECT_EQ(editor.View().selectedSegment, 2);
    EXPECT_TRUE(editor.EnabledShown());
    const auto before = Draw(pp_, editor.View());
    EXPECT_TRUE(editor.SetEnabled(false));
    EXPECT_EQ(editor.RowText(2, 0), "0");
    const auto after = Draw(pp_, editor.View());
    // Five strokes before, four of layer "Five" and one of "One", and four after.
    EXPECT_EQ(after.strokes.size() + 1, before.strokes.size());
    EXPECT_FALSE(std::any_of(after.strokes.begin(), after.strokes.end(),
                             [](const DrawStroke& s) { return s.colour == DrawColour::Selected; }));
}

TEST_F(SegmentEditorTest, OwnValuesStartFromTheLayerAndKeepWhatWasStored)
{
    const struct {
        bool laser;
        int tool;
        double feed; // the layer's; 9000 lies above the feed field's range
        const char *toolText, *feedText;
    } cases[] = {
        {false, 4, 1200, "4", "1200.0"},
        {true, 4, 1200, "4", "1200.0"},
        {false, 0, 9000, "0", "9000.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.laser << " tool " << c.tool);
        const bool laser = c.laser;
        pp_.laserMode = laser;
        pp_.layers[0].tool = c.tool;
        pp_.layers[0].xyFeed = c.feed;
        // The drawing is shared by the rounds. Fresh segments remove the own values the last round
        // stored, which SetOwnValues(true) would otherwise keep instead of copying the layer's.
        for (tSegment& s : pp_.layers[0].segments)
            s = Chain({LineElement(0, 0, 1, 0)});
        SegmentEditor editor(pp_, 6000);
        ASSERT_TRUE(editor.SelectRow(3));
        EXPECT_FALSE(editor.OwnValuesShown());
        EXPECT_EQ(editor.FeedText(), "");
        ASSERT_TRUE(editor.SetOwnValues(true));
        const tSegment& s = pp_.layers[0].segments[3];
        EXPECT_TRUE(s.ownValues);
        EXPECT_EQ(s.ownXYFeed, c.feed);
        EXPECT_EQ(s.ownDepth, -3);
        EXPECT_EQ(s.ownTool, c.tool);
        // The power is taken over in laser mode alone; otherwise it stays 0.
        EXPECT_EQ(s.ownPower, laser ? 65 : 0);
        EXPECT_EQ(editor.FirstValueLabel(), laser ? "Power" : "Z-depth");
        EXPECT_EQ(editor.FirstValueText(), laser ? "65.0" : "-3.0");
        EXPECT_EQ(editor.FeedText(), c.feedText);
        EXPECT_EQ(editor.ToolText(), c.toolText);

        // Left without an edit: every field keeps the layer's value, also outside its range.
        editor.StoreFields(editor.FirstValueText(), editor.FeedText(), editor.ToolText());
        // StoreFields got back the texts just shown. In the third case the feed 9000.0 lies above
        // the limit of 6000, yet it must not be clamped: leaving a field without a change may not
        // alter the value.
        EXPECT_EQ(s.ownTool, c.tool);
        EXPECT_EQ(s.ownXYFeed, c.feed);
        // Tool 0 is a number the field takes as typed.
        editor.StoreTool("0");
        EXPECT_EQ(s.ownTool, 0);

        // The first field is the power or the depth; values are clamped into their ranges.
        EXPECT_TRUE(editor.StoreFirstValue(laser ? "150" : "-4.5"));
        // 150 is held at 100 percent, while -4.5 lies inside the depth range. The other of the two
        // values, checked next, keeps what it had.
        EXPECT_EQ(laser ? s.ownPower : s.ownDepth, laser ? 100 : -4.5);
        EXPECT_EQ(laser ? s.ownDepth : s.ownPower, laser ? -3 : 0);
        editor.StoreFields(editor.FirstValueText(), "99999", "3");
        EXPECT_EQ(s.ownXYFeed, 6000);
        EXPECT_EQ(s.ownTool, 3);
        EXPECT_EQ(editor.ToolText(), "3");

        ASSERT_TRUE(editor.SetOwnValues(false));
        EXPECT_EQ(editor.FeedText(), "");
        editor.StoreFields("", "", ""); // the emptied fields of an unticked segment store nothing
        EXPECT_TRUE(editor.SetOwnValues(true));
        // The second tick does not copy the layer's values again: the clamped 6000 and tool 3 are
        // still there.
        EXPECT_EQ(editor.FeedText(), "6000.0");
        EXPECT_EQ(editor.ToolText(), "3");
    }
}

TEST_F(SegmentEditorTest, FieldTextIsReadClampedIntoItsRange)
{
    SegmentEditor editor(pp_, 3000);
    ASSERT_TRUE(editor.SelectRow(0));
    ASSERT_TRUE(editor.SetOwnValues(true));
    const tSegment& s = pp_.layers[0].segments[0];
    struct Case {
        const char* text;
        double depth, feed;
        int tool;
    };
    // One text goes into the three fields, each with a range of its own: depth -99999.9 to
    // 99999.9, feed 1 to the 3000 given to the editor, tool 0 to 999. Text that is no number is
    // read as 0, which the feed lifts to 1.
    const Case cases[] = {
        {"abc", 0, 1, 0},
        {"", 0, 1, 0},
        {"0", 0, 1, 0},
        {"1000000", 99999.9, 3000, 999},
        {"-1000000", -99999.9, 1, 0},
        {"250", 250, 250, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        editor.StoreFields(c.text, c.text, c.text);
        EXPECT_EQ(s.ownDepth, c.depth);
        EXPECT_EQ(s.ownXYFeed, c.feed);
        EXPECT_EQ(s.ownTool, c.tool);
    }
}

TEST_F(SegmentEditorTest, MoveToEndDisablesTheSegmentAndAppendsItsCopy)
{
    SegmentEditor editor(pp_, 6000);
    ASSERT_TRUE(editor.SelectRow(2));
    ASSERT_TRUE(editor.SetOwnValues(true));
    // The original stays in place, disabled, so the segments behind it keep their numbers; the
    // copy becomes segment 5.
    ASSERT_TRUE(editor.MoveToEnd());
    const auto& segments = pp_.layers[0].segments;
    ASSERT_EQ(segments.size(), 6u);
    EXPECT_FALSE(segments[2].enabled);
    EXPECT_TRUE(segments[5].enabled);
    EXPECT_TRUE(segments[5].ownValues);
    EXPECT_EQ(segments[5].elements[0].start.y, 20);
    EXPECT_EQ(editor.RowCount(), 7);
    EXPECT_EQ(editor.RowText(5, 3), "5");
    EXPECT_EQ(editor.RowText(2, 0), "0");
    EXPECT_EQ(editor.RowOf(0, 5), 5);
    // Layer "One" moves down a row, from 5 to 6, because the copy is listed at the end of its own
    // layer.
    EXPECT_EQ(editor.RowOf(2, 0), 6);
}

TEST_F(SegmentEditorTest, OptimizeJoinsChainsThatMeetAndRebuildsTheRows)
{
    pp_.layers.resize(1);
    pp_.layers[0].segments = {Chain({LineElement(0, 0, 10, 0)}), Chain({LineElement(10, 0, 10, 10)})};
    SegmentEditor editor(pp_, 6000);
    ASSERT_TRUE(editor.SelectRow(1));
    editor.Optimize();
    const auto& segments = pp_.layers[0].segments;
    ASSERT_EQ(segments.size(), 2u);
    EXPECT_TRUE(segments[0].enabled);
    EXPECT_EQ(segments[0].elements.size(), 2u);
    // The joined chain is not removed but left disabled, so the other segments keep their numbers
    // and the selection still points at a segment.
    EXPECT_FALSE(segments[1].enabled);
    EXPECT_EQ(editor.RowText(1, 0), "0");
    EXPECT_TRUE(editor.HasSelection());
}

TEST_F(SegmentEditorTest, WhileOptimizeRunsTheEditorTakesNoInput)
{
    // Many open segments, so that the optimiser yields at least once, once its interval since
    // the last yield of this thread has passed.
    std::vector<tSegment> apart;
    for (int i = 0; i < 200; ++i)
        apart.push_back(Chain({LineElement(0, 100 + 2 * i, 1, 100 + 2 * i)}));
    pp_.layers[2].segments = apart;
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
    SegmentEditor editor(pp_, 6000);
    // Selected beforehand, so that the edits tried inside the yield are refused for being busy and
    // not for want of a selection.
    ASSERT_TRUE(editor.SelectRow(0));
    int yields = 0;
    // The handler refers to locals of this test, so the previous one must be put back before they
    // go. It tries the queries and edits that could reach the editor while the optimiser yields.
    const auto previous = SetImportYield([&] {
        ++yields;
        EXPECT_TRUE(editor.Busy());
        EXPECT_EQ(editor.RowCount(), 0);
        EXPECT_EQ(editor.RowText(0, 1), "");
        EXPECT_FALSE(editor.SelectRow(0));
        EXPECT_FALSE(editor.SetEnabled(false));
        EXPECT_FALSE(editor.MoveToEnd());
        editor.Optimize(); // not again inside itself
    });
    editor.Optimize();
    SetImportYield(previous);
    EXPECT_GT(yields, 0);
    EXPECT_FALSE(editor.Busy());
    // Had MoveToEnd gone through, there would be 6 segments; had SetEnabled, segment 0 would be
    // off.
    EXPECT_EQ(pp_.layers[0].segments.size(), 5u);
    EXPECT_TRUE(pp_.layers[0].segments[0].enabled);
    // 5 rows of layer "Five" and 200 of "One"; the unused layer has none.
    EXPECT_EQ(editor.RowCount(), 205);
}

TEST_F(SegmentEditorTest, TheProgramIsWrittenAsTheEditorLeftTheDrawing)
{
    pp_.layers.resize(1);
    pp_.layers[0].tool = 1;
    SegmentEditor editor(pp_, 6000);
    ASSERT_TRUE(editor.SelectRow(3)); // switched off
    editor.SetEnabled(false);
    ASSERT_TRUE(editor.SelectRow(2)); // own values, then moved to the end
    editor.SetOwnValues(true);
    editor.StoreFields("-1.5", "321", "1");
    // Now segments 0, 4 and 5 are on. Segment 1 was off from SetUp, 2 is the moved original and 3
    // was switched off above.
    editor.MoveToEnd();

    std::string program;
    ASSERT_TRUE(pp_.MakeProgram("edited", false, 0, program)) << pp_.GetWriteError();
    std::vector<std::size_t> at;
    for (const char* comment : {"(Segment: 0 ", "(Segment: 4 ", "(Segment: 5 "}) {
        at.push_back(program.find(comment));
        EXPECT_NE(at.back(), std::string::npos) << comment;
    }
    // Rising positions mean that the segments are written in list order, with the moved copy last.
    EXPECT_TRUE(std::is_sorted(at.begin(), at.end()));
    for (const char* skipped : {"(Segment: 1 ", "(Segment: 2 ", "(Segment: 3 "})
        EXPECT_EQ(program.find(skipped), std::string::npos) << skipped;
    const std::string copy = program.substr(at[2]);
    EXPECT_NE(copy.find("F321"), std::string::npos);
    EXPECT_NE(copy.find("Z-1.5"), std::string::npos);
    // The own depth belongs to the copy alone: had it carried over to the layer, segments 0 and 4
    // would show it too.
    EXPECT_EQ(program.substr(0, at[2]).find("Z-1.5"), std::string::npos);
}

} // namespace
} // namespace talvex

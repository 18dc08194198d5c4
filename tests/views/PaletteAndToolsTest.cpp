// The material palette and the tool display records.
#include "machine/MachineStateFixture.h"
#include "views/preview/Material.h"
#include "views/preview/ToolDisplay.h"

#include <gtest/gtest.h>

namespace talvex::test {
namespace {

// Checks three parts of the preview: the material palette, the display records built from the tool
// table, and the lookup and placement of tool shapes. Palette entries are numbered from 1, while
// palette positions count from 0, so the tests convert between them by one. The record tests first
// put tools into the shared table, then let ToolDisplay read them, and reach a record through
// FindToolRecord and Record. Index 0 is both tool 0's record and the answer for an unknown number.
struct Applied : MaterialTarget {
    void SetMaterial(const MaterialEntry& entry) override { number = entry.number; }
    int number = 0;
};

TEST(MaterialPalette, ApplyAndColourClampToEntryOne)
{
    const GcgMaterial palette;
    EXPECT_EQ(palette.Count(), 60);
    Applied target;
    for (const int n : {0, 61, -5}) {
        // Resetting to 0, a number no entry has, makes an Apply that never reaches the target fail
        // instead of passing on the 1 left by the previous round.
        target.number = 0;
        palette.Apply(n, target);
        EXPECT_EQ(target.number, 1) << n;
    }
    palette.Apply(60, target);
    EXPECT_EQ(target.number, 60);
    // Colour takes a position from 0 to 59, so 60 is already one past the end here, though it is a
    // valid entry for Apply.
    for (const int i : {60, -1})
        EXPECT_EQ(palette.Colour(i), (Rgb{19, 156, 19})) << i;
    EXPECT_EQ(palette.Colour(59), palette.Colour(19)); // rows 41..60 repeat 1..20
}

TEST(MaterialPalette, FixedRows)
{
    const GcgMaterial palette;
    struct Case {
        int entry;
        Rgb colour;
        float diffuseAlpha;
    };
    const Case cases[] = {
        {3, {191, 191, 191}, 1},    {9, {102, 102, 102}, 1},     {16, {127, 0, 0}, 1},
        {25, {191, 0, 0}, 1},       {28, {102, 102, 102}, 0.5f}, {29, {191, 191, 191}, 0.25f},
        {30, {191, 191, 0}, 0.33f}, {31, {0, 178, 0}, 1},        {32, {0, 0, 204}, 1},
        {33, {165, 0, 140}, 1},     {35, {76, 76, 76}, 1},       {39, {229, 76, 51}, 1},
        {40, {229, 127, 127}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        const MaterialEntry& e = palette.Select(c.entry);
        EXPECT_EQ(e.number, c.entry);
        // The swatch is opaque even where the material is see-through.
        EXPECT_EQ(palette.Colour(c.entry - 1), c.colour);
        EXPECT_FLOAT_EQ(e.diffuse[3], c.diffuseAlpha);
        EXPECT_FLOAT_EQ(e.ambient[3], 1);
        EXPECT_FLOAT_EQ(e.specular[3], 1);
    }
    for (int n = 1; n <= 60; ++n) {
        const MaterialEntry& e = palette.Select(n);
        EXPECT_TRUE(e.shininess >= 0 && e.shininess <= 1) << n;
        // A positive sum means that no entry has a fully black diffuse colour.
        EXPECT_GT(e.diffuse[0] + e.diffuse[1] + e.diffuse[2], 0) << n;
    }
}

class ToolDisplayTest : public MachineStateFixture {};

TEST_F(ToolDisplayTest, RecordsFromTheToolTable)
{
    struct Tool {
        int number, type, colour;
        double dia1, len1;
    };
    // Colours 5, 0, 60 and 30 lead to materials 36, 1, 1 and 1 below. The x and y scales are dia1
    // / 6, so 12 gives 2 and 3 gives 0.5, and a diameter of 0 gives 1. A len1 of 130 gives z 2 and
    // 65 gives 1; tool 4 has no length and its z is 2, like its diameter scale.
    const Tool tools[] = {{4, 1, 5, 12, 0}, {5, 3, 0, 0, 130}, {6, 2, 60, 3, 65}, {8, 2, 30, 6, 65}};
    for (const Tool& t : tools) {
        ToolRecord r;
        r.number = t.number;
        r.type = t.type;
        r.colour = t.colour;
        r.dia1 = t.dia1;
        r.len1 = t.len1;
        r.name = "tool " + std::to_string(t.number);
        GetToolTable().Put(r);
        r.place = 9; // a second place of the same tool adds no record
        GetToolTable().Put(r);
    }
    GetAxisMap().Build({kX, kY, kZ, 0, 0, 0, 7, 8}, kFoamCutter, GetAxisParameters());
    ToolDisplay display;
    // A stale selection, so that the check after ReloadTools proves the reset to record 0.
    display.currentToolRecord = 3;
    display.ReloadTools();
    EXPECT_EQ(display.currentToolRecord, 0);
    // Tool 0 plus the four tools, although Put ran eight times.
    ASSERT_EQ(display.ToolRecordCount(), 5);
    EXPECT_GE(display.WireAxisU(), 0);
    EXPECT_GE(display.WireAxisV(), 0);

    struct Want {
        int number;
        int material;
        Vector3D scale;
    };
    const Want wants[] = {{4, 36, {2, 2, 2}}, {5, 1, {1, 1, 2}}, {6, 1, {0.5, 0.5, 1}}, {8, 1, {1, 1, 1}}};
    for (const Want& w : wants) {
        SCOPED_TRACE(w.number);
        const int index = display.FindToolRecord(w.number);
        // Index 0 would mean the tool was not found, and the checks below would then read tool 0's
        // record.
        ASSERT_GT(index, 0);
        const ToolDisplayRecord& r = display.Record(index);
        EXPECT_EQ(r.toolNumber, w.number);
        EXPECT_EQ(r.material, w.material);
        EXPECT_DOUBLE_EQ(r.shapeScale.x, w.scale.x);
        EXPECT_DOUBLE_EQ(r.shapeScale.y, w.scale.y);
        EXPECT_DOUBLE_EQ(r.shapeScale.z, w.scale.z);
        EXPECT_EQ(r.name, "tool " + std::to_string(w.number));
        EXPECT_TRUE(r.visible);
    }
    // Tool 0 heads the list; an unknown number finds it.
    EXPECT_EQ(display.Record(0).toolNumber, 0);
    EXPECT_EQ(display.FindToolRecord(99), 0);
    EXPECT_EQ(display.Record(-1).toolNumber, 0);

    // The table has no tool 99, so its record is filled with the defaults checked below.
    display.AddToolRecord(99);
    const ToolDisplayRecord& unknown = display.Record(display.FindToolRecord(99));
    EXPECT_EQ(unknown.name, "unknown Tool");
    EXPECT_EQ(unknown.toolType, 1);
    EXPECT_EQ(unknown.material, 1);
    EXPECT_DOUBLE_EQ(unknown.shapeScale.z, 1);
    EXPECT_DOUBLE_EQ(unknown.len1, 15);
    // Both numbers have a record by now, so the count stays at the five loaded ones plus tool 99.
    display.AddToolRecord(99);
    display.AddToolRecord(0);
    EXPECT_EQ(display.ToolRecordCount(), 6);
}

// The view draws a tool's path in the palette position the tool dialogs show for its index.
TEST_F(ToolDisplayTest, ColourIndexesMapToOnePalettePosition)
{
    const struct {
        // Indexes 1 to 29 move up by 30, as 1 to 31 and 29 to 59; the others tested give position
        // 0.
        int index, position;
    } cases[] = {{0, 0}, {1, 31}, {29, 59}, {30, 0}, {59, 0}, {-1, 0}};
    ToolDisplay display;
    // Each case needs a new number, because AddToolRecord adds nothing for a number that already
    // has a record and the first colour would stay.
    int number = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(ToolPathPalettePosition(c.index), c.position);
        ToolRecord tool;
        tool.number = number;
        tool.colour = c.index;
        GetToolTable().Put(tool);
        display.AddToolRecord(number);
        EXPECT_EQ(display.Record(display.FindToolRecord(number)).material - 1, c.position);
        ++number;
    }
}

TEST(ToolShapes, TypesWithoutAShapeOfTheirOwnGetTheDefault)
{
    EXPECT_STREQ(ToolShapes()[kDefaultToolShape].file, "default.stl");
    for (const int type : {18, 19, -1, 1000})
        EXPECT_EQ(ToolShapeIndex(type), kDefaultToolShape) << type;
    for (int type = 0; type < kToolShapeCount; ++type)
        EXPECT_EQ(ToolShapeIndex(type), type);
}

TEST(ToolShapes, PlacementsBringTheTipToTheOrigin)
{
    // Box (-1, -2, -3) .. (3, 4, 5): centring moves each axis by size / 2 - max = -1.
    const std::array<float, 3> min{-1, -2, -3}, max{3, 4, 5};
    struct Case {
        int placement;
        std::array<float, 3> translation;
        float turnX;
    };
    // Placement 0 centres x and y and adds 3 to z, which brings the box's low z end to 0.
    // Placement 1 does the same for y with 2, and placement 2 subtracts 5 to bring the high z end
    // to 0.
    const Case cases[] = {{0, {-1, -1, 3}, 270}, {1, {-1, 2, -1}, 0}, {2, {-1, -1, -5}, 90}};
    for (const Case& c : cases) {
        const ShapePlacement p = PlaceToolShape(c.placement, min, max);
        EXPECT_EQ(p.translation, c.translation) << c.placement;
        EXPECT_EQ(p.turnX, c.turnX) << c.placement;
    }
}

} // namespace
} // namespace talvex::test

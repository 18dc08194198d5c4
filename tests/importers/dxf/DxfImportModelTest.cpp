// The DXF import dialog without its window: controls into the record and the drawing, the
// enables, the layer list's rows, the layer editor, the check at "Start Conversion" and the
// clamped number fields.
#include "importers/dxf/DxfImportModel.h"
#include "importers/PostDrawings.h"
#include "importers/post/PostProcessor.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace talvex {
namespace {

// The tests drive the model as the dialog's controls would and then read the record and the
// drawing directly, since a change must reach both.
class DxfImportModelTest : public ::testing::Test {
protected:
    // Members are built in the order they are declared, not as listed here, so config_ and pp_
    // must stay declared above model_, which works on them.
    DxfImportModelTest() : config_([this] { return now_; }), model_(config_, pp_, Limits()) {}

    static DxfMachineLimits Limits()
    {
        // The spindle minimum lies above the 5000 that one test puts in the record, and the feed
        // maximum equals that minimum. A clamped value of 6000 can thus come from either limit,
        // depending on the field.
        DxfMachineLimits l;
        l.minSpindle = 6000;
        l.maxSpindle = 24000;
        l.maxFeed = 6000;
        return l;
    }
    // "Contour" with a line, "Holes" with drill points only, "Empty" with neither.
    void ThreeLayers()
    {
        pp_.AddLayer("Contour");
        pp_.layers[0].segments.push_back(test::Chain({test::LineElement(1, 2, 11, 7)}));
        // The segment is put in by hand, so the extents are widened by hand too, with both ends of
        // the line: x from 1 to 11, y from 2 to 7.
        pp_.UpdateExtents(0, {1, 2, 0, 0});
        pp_.UpdateExtents(0, {11, 7, 0, 0});
        pp_.AddLayer("Holes");
        tDrillPoint d;
        // Lies inside the line's extents, so it would not widen them.
        d.position = {5, 5, 0, 0};
        pp_.layers[1].drillPoints.push_back(d);
        pp_.AddLayer("Empty");
    }

    std::int64_t now_ = 1000;
    PostProcessor pp_;
    DxfImportConfig config_;
    DxfImportModel model_;
};

TEST_F(DxfImportModelTest, InchAndScaleBoxesSetTheFactorAndClearEachOther)
{
    // Scale is ticked first so that ticking Inch has something to clear.
    model_.BoxChanged(DxfControl::Scale, true);
    model_.BoxChanged(DxfControl::Inch, true);
    EXPECT_EQ(config_.inch, 1);
    EXPECT_EQ(config_.scaleOn, 0);
    EXPECT_DOUBLE_EQ(config_.scaleValue, 25.4);
    EXPECT_DOUBLE_EQ(pp_.scale, 25.4);
    EXPECT_EQ(model_.FieldText(DxfControl::ScaleValue), "25.4");

    // Unticking Inch returns the factor to 1, not to a value from before.
    model_.BoxChanged(DxfControl::Inch, false);
    EXPECT_DOUBLE_EQ(config_.scaleValue, 1.0);

    // The typed 2.5 is overwritten by 25.4 when Inch is ticked. Ticking Scale then clears Inch but
    // leaves 25.4 standing, so the 2.5 does not come back.
    model_.TextChanged(DxfControl::ScaleValue, "2.5");
    model_.BoxChanged(DxfControl::Inch, true);
    model_.BoxChanged(DxfControl::Scale, true);
    EXPECT_EQ(config_.inch, 0);
    EXPECT_EQ(config_.scaleOn, 1);
    EXPECT_DOUBLE_EQ(config_.scaleValue, 25.4) << "Scale keeps the factor";
}

TEST_F(DxfImportModelTest, LaserAndKnifeClearEachOther)
{
    model_.BoxChanged(DxfControl::Knife, true);
    model_.BoxChanged(DxfControl::Laser, true);
    EXPECT_EQ(config_.laser, 1);
    EXPECT_EQ(config_.tangKnife, 0);
    EXPECT_TRUE(pp_.laserMode);
    // The same exclusion in the other direction: the laser must go off in the record and in the
    // drawing.
    model_.BoxChanged(DxfControl::Knife, true);
    EXPECT_EQ(config_.laser, 0);
    EXPECT_EQ(config_.tangKnife, 1);
    EXPECT_FALSE(pp_.laserMode);
    EXPECT_TRUE(pp_.IsTangentialKnife());
}

TEST_F(DxfImportModelTest, LaserPowerIsTruncatedOnItsWayToTheDrawing)
{
    model_.TextChanged(DxfControl::LaserPower, "99.9");
    EXPECT_DOUBLE_EQ(config_.laserPower, 99.9);
    // The drawing holds whole percent and gets 99, not a rounded 100, while the record keeps the
    // decimals.
    EXPECT_EQ(pp_.laserPower, 99);
}

TEST_F(DxfImportModelTest, DrillChoicesGiveTheirCycles)
{
    // The last choice stands for no cycle and is stored as 0.
    const int cycles[4] = {81, 82, 83, 0};
    for (int choice = 0; choice < 4; ++choice) {
        model_.ChoiceChanged(DxfControl::DrillCycle, choice);
        EXPECT_EQ(config_.drillCycle, cycles[choice]) << choice;
        EXPECT_EQ(model_.Choice(DxfControl::DrillCycle), choice);
    }
    // Written past the model, as a value from a settings file might be.
    config_.drillCycle = 84;
    EXPECT_EQ(model_.Choice(DxfControl::DrillCycle), -1) << "an unknown cycle selects nothing";
}

TEST_F(DxfImportModelTest, PickedToolsReachTheirNumbersAndNoneKeepsThem)
{
    ThreeLayers();
    config_.tool = 3;
    config_.drillTool = 4;
    // No tool picked must leave the numbers alone and not set them to 0.
    model_.ToolPicked(DxfControl::Tool, std::nullopt);
    model_.ToolPicked(DxfControl::DrillTool, std::nullopt);
    EXPECT_EQ(config_.tool, 3);
    EXPECT_EQ(config_.drillTool, 4);
    model_.ToolPicked(DxfControl::Tool, 7);
    model_.ToolPicked(DxfControl::DrillTool, 7);
    EXPECT_EQ(config_.tool, 7);
    EXPECT_EQ(config_.drillTool, 7);
    // The new number reaches the layers at once, without a call of Apply(), because the record is
    // in global mode.
    EXPECT_EQ(pp_.layers[0].tool, 7);
    EXPECT_EQ(pp_.layers[1].drillTool, 7);
    EXPECT_EQ(model_.FieldText(DxfControl::DrillTool), "7");
}

TEST_F(DxfImportModelTest, EnablesFollowIndividualAndLaserMode)
{
    struct Case {
        int individual, laser;
        bool topMat, safeZ, power, globals;
        const char* label;
    };
    // Top of material needs global mode with the laser off, safe Z only the laser off, laser power
    // the laser on, and the global values global mode. The four rows are all combinations of the
    // two switches.
    const Case cases[] = {
        {0, 0, true, true, false, true, "Save Z"},
        {0, 1, false, false, true, true, "Save Z"},
        {1, 0, false, true, false, false, "Save Z (G53)\nfor Tool change"},
        {1, 1, false, false, true, false, "Save Z (G53)\nfor Tool change"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "individual " << c.individual << " laser " << c.laser);
        model_.ChoiceChanged(DxfControl::Individual, c.individual);
        model_.BoxChanged(DxfControl::Laser, c.laser != 0);
        const DxfImportEnables e = model_.Enables();
        EXPECT_EQ(e.topMat, c.topMat);
        EXPECT_EQ(e.safeZ, c.safeZ);
        EXPECT_EQ(e.laserPower, c.power);
        EXPECT_EQ(e.globalValues, c.globals);
        EXPECT_EQ(e.relativeSafeZShown, c.individual == 0);
        EXPECT_EQ(e.safeZLabel, c.label);
    }
}

TEST_F(DxfImportModelTest, LayerRowsListContourAndDrillLayersInIndexOrder)
{
    ThreeLayers();
    config_.tool = 0;
    config_.spindelSpeed = 5000;
    config_.zTiefe = -1.25;
    // The three values were written straight into the record, past the model, so they reach the
    // layers only through this call.
    model_.Apply();
    const std::vector<DxfLayerRow> rows = model_.LayerRows();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].layer, 0u);
    // Each row carries the index of its layer, which ties a line of the list to the drawing even
    // when a layer such as "Empty" is left out.
    EXPECT_EQ(rows[1].layer, 1u);
    EXPECT_EQ(rows[0].cells[1], "Contour");
    EXPECT_EQ(rows[1].cells[1], "Holes");
    EXPECT_EQ(rows[0].cells[0], "1");
    // Shown as 5000 although the machine's minimum is 6000: Apply() passes the value on unclamped.
    // Clamping belongs to leaving a field and storing an edit.
    EXPECT_EQ(rows[0].cells[2], "5000.0");
    EXPECT_EQ(rows[0].cells[3], "0");
    EXPECT_EQ(rows[0].cells[6], "-1.25");
    EXPECT_EQ(rows[0].cells[9], "81");
    EXPECT_EQ(DxfImportModel::ColumnTitles()[15], "Drill Tool");
}

TEST_F(DxfImportModelTest, RelativeSafeZKeepsThreeDecimals)
{
    model_.TextChanged(DxfControl::ZSafe, "30");
    model_.TextChanged(DxfControl::TopMat, "20");
    EXPECT_EQ(model_.RelativeSafeZ(), "10.000");
    model_.TextChanged(DxfControl::TopMat, "20.1234");
    // 30 - 20.1234 = 9.8766, rounded to 9.877.
    EXPECT_EQ(model_.RelativeSafeZ(), "9.877");
}

TEST_F(DxfImportModelTest, ExtentsAreEmptyWithoutAPoint)
{
    // The drawing has no layers yet, so there is no extent to show, and the texts stay empty
    // instead of giving zeros.
    for (const std::string& t : model_.ExtentTexts())
        EXPECT_EQ(t, "");
    ThreeLayers();
    model_.ChoiceChanged(DxfControl::Offset, 0);
    const auto t = model_.ExtentTexts();
    EXPECT_EQ(t[0], "1.0");
    EXPECT_EQ(t[1], "11.0");
    EXPECT_EQ(t[3], "7.0");
    // The size in X: 11 - 1 = 10.
    EXPECT_EQ(t[6], "10.0");
}

TEST_F(DxfImportModelTest, EditorFillsAndReadsBackDrillValuesOnlyForALayerWithDrillPoints)
{
    ThreeLayers();
    model_.Apply();
    // Replaces the cycle Apply() has just set, so that the editor meets a layer without one.
    pp_.layers[1].drillCycle = 0;
    DxfLayerEdit holes = model_.EditLayer(1);
    ASSERT_TRUE(holes.hasDrill);
    EXPECT_EQ(holes.drillCycleChoice, 3) << "cycle 0 shows no cycle";
    holes.drillCycleChoice = 2;
    holes.drillFeed = "77";
    holes.drillTool = "5";
    holes.spindle = "8000";
    now_ = 2000;
    // Storing writes the layer first and then its row in the record: the spindle speed typed here
    // appears in both, and the row is stamped with the new time.
    model_.StoreEdit(1, holes);
    EXPECT_EQ(pp_.layers[1].drillCycle, 83);
    EXPECT_DOUBLE_EQ(pp_.layers[1].drillFeed, 77);
    EXPECT_EQ(pp_.layers[1].drillTool, 5);
    const int row = config_.FindLayer("Holes");
    ASSERT_GE(row, 0);
    EXPECT_DOUBLE_EQ(config_.rows[static_cast<std::size_t>(row)].spindleSpeed, 8000);
    EXPECT_EQ(config_.rows[static_cast<std::size_t>(row)].timeStamp, 2000);

    DxfLayerEdit contour = model_.EditLayer(0);
    ASSERT_FALSE(contour.hasDrill);
    // Changed after the editor was filled, so neither the old value nor the typed 99 may come back
    // when the edit is stored.
    pp_.layers[0].drillFeed = 33;
    contour.drillFeed = "99";
    contour.used = false;
    contour.spindle = "100"; // below the machine's minimum
    model_.StoreEdit(0, contour);
    EXPECT_DOUBLE_EQ(pp_.layers[0].drillFeed, 33) << "hidden drill values are left alone";
    EXPECT_FALSE(pp_.layers[0].used);
    // The typed 100 is raised to the machine's minimum before it reaches the layer.
    EXPECT_DOUBLE_EQ(pp_.layers[0].spindleSpeed, 6000);
}

TEST_F(DxfImportModelTest, EmptiedLayerFieldsKeepTheLayersValues)
{
    ThreeLayers();
    model_.Apply();
    tLayer& holes = pp_.layers[1];
    // Values unlike the defaults, so that a field falling back to a default or to zero would be
    // noticed.
    holes.xyFeed = 1500;
    holes.safetyHeight = 12.5;
    holes.zValue = -3;
    holes.drillDepth = -4;
    DxfLayerEdit edit = model_.EditLayer(1);
    ASSERT_TRUE(edit.hasDrill);
    // An emptied field means no change. Read as 0 it would give a layer with no feed or no depth.
    edit.xyFeed = edit.safeZ = edit.zDepth = edit.drillDepth = "";
    model_.StoreEdit(1, edit);
    EXPECT_DOUBLE_EQ(holes.xyFeed, 1500);
    EXPECT_DOUBLE_EQ(holes.safetyHeight, 12.5);
    EXPECT_DOUBLE_EQ(holes.zValue, -3);
    EXPECT_DOUBLE_EQ(holes.drillDepth, -4);
}

TEST_F(DxfImportModelTest, EditorStoresAKnownNameInItsOwnRowAndANewOneInTheOldest)
{
    ThreeLayers();
    model_.Apply();
    // The known name sits in a row that is not the oldest, since row 9 has stamp 1. Found by name,
    // row 4 is renewed and row 9 stays free for "Holes".
    config_.rows[4].name = "Contour";
    config_.rows[4].timeStamp = 900;
    config_.rows[9].timeStamp = 1;
    model_.StoreEdit(0, model_.EditLayer(0));
    EXPECT_EQ(config_.rows[4].timeStamp, 1000);
    model_.StoreEdit(1, model_.EditLayer(1));
    EXPECT_EQ(config_.rows[9].name, "Holes");
}

TEST_F(DxfImportModelTest, StartInIndividualModeNeedsARowForEveryListedLayer)
{
    ThreeLayers();
    std::string message;
    EXPECT_TRUE(model_.CheckStart(message)) << "global mode always passes";

    config_.rows[0].name = "Contour";
    now_ = 2000; // applying the row makes it the newest
    // Switching the mode applies the rows at once: "Contour" finds row 0 and stamps it 2000. The
    // later edit of "Holes" therefore takes an older row and leaves this one alone.
    model_.ChoiceChanged(DxfControl::Individual, 1);
    EXPECT_FALSE(model_.CheckStart(message));
    EXPECT_NE(message.find("\"Holes\""), std::string::npos) << message;
    // "Empty" has neither contour nor drill points, is not in the list, and so must not hold up
    // the start.
    EXPECT_EQ(message.find("Empty"), std::string::npos) << message;

    // The operator edits the layer that has no row.
    model_.StoreEdit(1, model_.EditLayer(1));
    EXPECT_TRUE(model_.CheckStart(message));
}

TEST_F(DxfImportModelTest, ALeftFieldIsClampedIntoTheRecordAndTheDrawing)
{
    ThreeLayers();
    model_.TextChanged(DxfControl::Spindle, "100");
    // Leaving the field clamps the number and returns the text the field is to show. The result
    // goes to the record, the drawing's own value and the layers alike.
    EXPECT_EQ(model_.FieldLeft(DxfControl::Spindle, "100"), "6000.0");
    EXPECT_DOUBLE_EQ(config_.spindelSpeed, 6000);
    EXPECT_DOUBLE_EQ(pp_.spindleSpeed, 6000);
    EXPECT_DOUBLE_EQ(pp_.layers[0].spindleSpeed, 6000);
    // A text field has no range and comes back unchanged.
    EXPECT_EQ(model_.FieldLeft(DxfControl::Leadin, "G54"), "G54");

    // A number is clamped into the range; an emptied field, or one without a number, keeps the
    // value it had, as typed and when left.
    const struct {
        const char* text;
        const char* shown;
        double feed;
    } cases[] = {
        {"90000", "6000.0", 6000}, {"0", "1.0", 1},        {"", "800.0", 800},
        {"-", "800.0", 800},       {"abc", "800.0", 800}, {"750", "750.0", 750},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Puts the feed back to 800 before each case, so that the kept value is known and does not
        // depend on the case before.
        model_.FieldLeft(DxfControl::XYFeed, "800");
        model_.TextChanged(DxfControl::XYFeed, c.text);
        EXPECT_EQ(model_.FieldLeft(DxfControl::XYFeed, c.text), c.shown);
        EXPECT_DOUBLE_EQ(config_.feedrate, c.feed);
        EXPECT_DOUBLE_EQ(pp_.layers[0].xyFeed, c.feed);
    }
    // A kept value outside the range (a stored one) is brought into it.
    config_.feedrate = 9000;
    // The stored 9000 is kept for want of a typed number, then lowered to the maximum feed of
    // 6000.
    EXPECT_EQ(model_.FieldLeft(DxfControl::XYFeed, ""), "6000.0");
}

TEST_F(DxfImportModelTest, DefaultsEmptyTheRows)
{
    // The name and the depth are set first, so that the defaults have a row and a global value to
    // clear.
    config_.rows[3].name = "Kept";
    config_.zTiefe = -4;
    model_.SetDefaults();
    EXPECT_EQ(config_.FindLayer("Kept"), -1);
    EXPECT_DOUBLE_EQ(config_.zTiefe, 0.0);
}

} // namespace
} // namespace talvex

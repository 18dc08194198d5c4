// The HPGL import dialog without its window: the pen list's rows, the pen editor by the three
// modes, the extents as the Corel and metric boxes stand, the fields' texts at the start and at a
// reset, and "Start Conversion" reading the fields brought into their ranges.
#include "importers/hpgl/HpglImportModel.h"
#include "core/ParaFile.h"
#include "importers/hpgl/HPGL_Parser.h"
#include "machine/ParaFileFixture.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace talvex {
namespace {

// Parser and settings are the fixture's own and the model works on them directly, so a test sets
// up pens or modes in parser_ and config_, calls the model and reads the result back from the same
// objects.
class HpglImportModelTest : public test::ParaFileFixture {
protected:
    HpglImportModelTest() : model_(config_, &parser_, Limits()) {}

    // Numbers the clamping tests rely on: a typed spindle speed of 50000 comes back as 24000 and a
    // typed feed of 90000 as 6000.
    static DxfMachineLimits Limits()
    {
        DxfMachineLimits l;
        l.minSpindle = 6000;
        l.maxSpindle = 24000;
        l.maxFeed = 6000;
        return l;
    }
    // FindItemByType gives -1 for a number with no record; as an unsigned index that is far out of
    // range, so at() throws instead of handing out a wrong pen.
    HpglPen& Pen(int number)
    {
        return parser_.pens.at(static_cast<std::size_t>(parser_.FindItemByType(number)));
    }
    std::array<std::string, kHpglFieldCount> Shown() const
    {
        std::array<std::string, kHpglFieldCount> texts;
        for (std::size_t i = 0; i < texts.size(); ++i)
            texts[i] = model_.FieldText(static_cast<HpglField>(i));
        return texts;
    }

    HPGL_Parser parser_;
    HpglImportConfig config_;
    HpglImportModel model_;
};

TEST_F(HpglImportModelTest, PenRowsShowTheSelectedPensWithTheXYFeedCutToAWholeNumber)
{
    // SP lists pens 1 to 3, while PW alone makes a record for pen 7 without listing it.
    parser_.ParseText("SP1;SP2;SP3;PW0.5,2;PW0.3,7;PD1,1;");
    HpglPen& two = Pen(2);
    two.dialogVelocity = 33.5;
    two.depth = -1.5;
    two.spindleSpeed = 12000;
    two.tool = 4;
    // Both feeds get the same value so that the cut shows: the XY feed reads 999, the Z feed
    // 999.9.
    two.feed = 999.9;
    two.zFeed = 999.9;
    two.active = false;

    EXPECT_EQ(HpglImportModel::ColumnTitles(),
              (std::array<std::string, 9>{"Pen", "PW (mm)", "VS (mm/min)", "Z-depth (mm)", "Spindle speed",
                                          "Tool no.", "Feed (mm/min)", "Z-Feed (mm/min)", "Active"}));
    const std::vector<HpglPenRow> rows = model_.PenRows();
    ASSERT_EQ(rows.size(), 3u) << "pen 7 was only given a width";
    EXPECT_EQ(rows[0].pen, 1);
    EXPECT_EQ(rows[1].cells,
              (std::array<std::string, 9>{"2", "0.5", "33.5", "-1.5", "12000.0", "4", "999", "999.9", "0"}));
    EXPECT_EQ(rows[2].pen, 3);

    EXPECT_EQ(model_.PenOfRow(1), 2);
    EXPECT_EQ(model_.PenOfRow(5), std::nullopt);
    // Row 3 is the first past the end, though the parser's own list has pen 7 at index 3; rows
    // count listed pens only.
    EXPECT_EQ(model_.PenOfRow(3), std::nullopt);
    EXPECT_EQ(model_.PenOfRow(-1), std::nullopt);

    HpglImportModel none(config_, nullptr, Limits());
    EXPECT_TRUE(none.PenRows().empty());
    EXPECT_EQ(none.PenOfRow(0), std::nullopt);
    EXPECT_EQ(none.EditPen(1), std::nullopt);
}

TEST_F(HpglImportModelTest, StoredKeysReplaceTheResetTextsAndAResetLeavesThePens)
{
    parser_.ParseText("SP1;PD1,1;");
    auto file = FileWith("HPGL_Feedrate=900\r\nHPGL_Tool=3\r\nHPGL_ZG0=12.5\r\nHPGL_SpindelSpeed=10000\r\n",
                         "GuiSettings.txt");
    model_.Load(*file);
    // Four keys are given; the other fields, such as the Z feed at 500.0, keep their reset texts.
    EXPECT_EQ(Shown(), (std::array<std::string, kHpglFieldCount>{"-1.0", "10000.0", "900.0", "3", "500.0",
                                                                 "0.0", "12.5"}));
    EXPECT_EQ(Pen(1).feed, 900);

    Pen(1).feed = 777;
    config_.zSel = 2;
    config_.saveParameters = false;
    model_.ResetToDefaults();
    // The spindle speed reads 10000 after a reset but 10000.0 after a load of the same number.
    EXPECT_EQ(Shown(), (std::array<std::string, kHpglFieldCount>{"-1.0", "10000", "500.0", "1", "500.0",
                                                                 "0.0", "10.0"}));
    EXPECT_EQ(config_.zSel, 1);
    EXPECT_TRUE(config_.saveParameters);
    EXPECT_EQ(Pen(1).feed, 777);
}

TEST_F(HpglImportModelTest, PenEditorFollowsTheModesAndItsOKStoresWhatItShows)
{
    struct Case {
        const char* name;
        int zSel, feedSel, toolSel;
        double penFeed;
        // Shown.
        const char* zDepth;
        const char* xyFeed;
        const char* zFeed;
        const char* tool;
        const char* spindle;
        bool zDepthEnabled, feedsEnabled, toolEnabled;
    };
    // The pen holds depth -2, Z feed 300, tool 2 and spindle 9000; the global fields hold -3.25,
    // 1200, 400, tool 5 and 15000. For depth and feeds, mode 2 shows the pen's own value and
    // leaves it editable, mode 1 shows the global one; for the tool, mode 0 is the pen's own.
    // Z-depth mode 0 shows the pen width 0.7 and feed mode 0 the pen's feeds, both locked. A pen
    // feed of 0 in mode 2 gives way to the global 1200 while the Z feed stays 300.
    const Case cases[] = {
        {"tools mode 1", 2, 2, 1, 800, "-2.0", "800.0", "300.0", "5", "15000.0", true, true, false},
        {"feed mode 1", 2, 1, 0, 800, "-2.0", "1200.0", "400.0", "2", "9000.0", true, false, true},
        {"feed mode 2, XY feed 0", 2, 2, 0, 0, "-2.0", "1200.0", "300.0", "2", "9000.0", true, true, true},
        {"feed mode 0", 2, 0, 0, 800, "-2.0", "800.0", "300.0", "2", "9000.0", true, false, true},
        {"Z-depth mode 0", 0, 2, 0, 800, "0.7", "800.0", "300.0", "2", "9000.0", false, true, true},
        {"Z-depth mode 1", 1, 2, 0, 800, "-3.25", "800.0", "300.0", "2", "9000.0", false, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        parser_.Clear();
        parser_.ParseText("PW0.7,4;SP4;PD1,1;");
        HpglPen& pen = Pen(4);
        pen.depth = -2;
        pen.feed = c.penFeed;
        pen.zFeed = 300;
        pen.tool = 2;
        pen.spindleSpeed = 9000;
        config_.zSel = c.zSel;
        config_.feedSel = c.feedSel;
        config_.toolSel = c.toolSel;
        // FieldLeft and ToolPicked set the global values, each unlike the pen's, so the expected
        // texts tell where a value came from.
        model_.FieldLeft(HpglField::ZDepth, "-3.25");
        model_.FieldLeft(HpglField::XYFeed, "1200");
        model_.FieldLeft(HpglField::ZFeed, "400");
        model_.FieldLeft(HpglField::Spindle, "15000");
        model_.ToolPicked(5);

        const std::optional<HpglPenEdit> edit = model_.EditPen(4);
        ASSERT_TRUE(edit);
        EXPECT_EQ(edit->zDepth, c.zDepth);
        EXPECT_EQ(edit->xyFeed, c.xyFeed);
        EXPECT_EQ(edit->zFeed, c.zFeed);
        EXPECT_EQ(edit->tool, c.tool);
        EXPECT_EQ(edit->spindle, c.spindle);
        EXPECT_EQ(edit->zDepthEnabled, c.zDepthEnabled);
        EXPECT_EQ(edit->feedsEnabled, c.feedsEnabled);
        EXPECT_EQ(edit->toolEnabled, c.toolEnabled);
        EXPECT_TRUE(edit->active);

        // Storing the untouched edit also writes the locked fields: in tools mode 1 pen 4 ends
        // with the global tool 5 and spindle speed 15000.
        model_.StorePenEdit(4, *edit);
        EXPECT_EQ(Pen(4).depth, std::stod(c.zDepth));
        EXPECT_EQ(Pen(4).feed, std::stod(c.xyFeed));
        EXPECT_EQ(Pen(4).zFeed, std::stod(c.zFeed));
        EXPECT_EQ(Pen(4).tool, std::stoi(c.tool));
        EXPECT_EQ(Pen(4).spindleSpeed, std::stod(c.spindle));
        EXPECT_EQ(Pen(4).width, 0.7);
    }
    EXPECT_EQ(model_.EditPen(9), std::nullopt);
}

TEST_F(HpglImportModelTest, EmptiedPenFieldsKeepWhatTheEditorShowed)
{
    parser_.ParseText("SP1;PD1,1;");
    config_.feedSel = 2;
    config_.zSel = 2;
    config_.toolSel = 0;
    Pen(1).feed = 2500;
    Pen(1).zFeed = 400;
    Pen(1).depth = -2.5;
    HpglPenEdit edit = *model_.EditPen(1);
    edit.xyFeed = edit.zFeed = edit.zDepth = "";
    model_.StorePenEdit(1, edit);
    EXPECT_EQ(Pen(1).feed, 2500);
    EXPECT_EQ(Pen(1).zFeed, 400);
    EXPECT_EQ(Pen(1).depth, -2.5);
}

TEST_F(HpglImportModelTest, PenEditorReadsItsTextsClampedAndADisabledPenIsSkippedByTheCheck)
{
    parser_.ParseText("SP1;SP2;PD1,1;");
    config_.feedSel = 2;
    config_.zSel = 2;
    config_.toolSel = 0;
    HpglPenEdit edit = *model_.EditPen(1);
    edit.active = false;
    // The tool number is held to 999 at most, the feed to the machine's 6000 and the depth to
    // -99999.9.
    edit.tool = "1500";
    edit.spindle = "";
    edit.xyFeed = "90000";
    // Text that is no number counts like an empty field: the 500 the editor showed is kept.
    edit.zFeed = "abc";
    edit.zDepth = "-123456";
    model_.StorePenEdit(1, edit);
    const HpglPen& one = Pen(1);
    EXPECT_FALSE(one.active);
    EXPECT_EQ(one.tool, 999);
    EXPECT_EQ(one.spindleSpeed, 10000); // no number: what the editor showed
    EXPECT_EQ(one.feed, 6000);
    EXPECT_EQ(one.zFeed, 500);
    EXPECT_EQ(one.depth, -99999.9);
    EXPECT_EQ(model_.PenRows()[0].cells[8], "0");

    // Pen 2 has no values: it is corrected and named, pen 1 is not.
    Pen(1).feed = 0;
    auto shown = Shown();
    const std::string box = model_.StartConversion(shown);
    EXPECT_EQ(box.find("Pen= 1"), std::string::npos) << box;
    EXPECT_NE(box.find("Feedrate is 0, changed to global value. Pen= 2\n"), std::string::npos) << box;
    EXPECT_EQ(Pen(1).feed, 0);
}

TEST_F(HpglImportModelTest, ExtentsFollowTheCorelAndMetricChoicesWithoutTouchingTheWriter)
{
    parser_.ParseText("IN;SC0,1000,0,1000,2;SP1;PU40,80;PD4040,80,4040,2080,40,2080,40,80;");
    ASSERT_EQ(parser_.scType, 2);
    // Set against the first Corel choice below, so the result must come from config_ and not from
    // the writer's settings.
    parser_.settings.corel = false;
    parser_.settings.metric = true;
    const HpglWriterSettings before = parser_.settings;

    config_.corel = true;
    config_.metric = true;
    const auto corel = model_.ExtentTexts();
    // The order is least and greatest X, least and greatest Y, width, height: 40 x 0.025 = 1.0,
    // 4040 x 0.025 = 101.0, so the width is 100.0.
    EXPECT_EQ(corel, (std::array<std::string, 6>{"1.0", "101.0", "2.0", "52.0", "100.0", "50.0"}))
        << "the plotter unit of 0.025 mm, the SC scaling ignored";
    config_.metric = false;
    // Metric off takes 0.0254 per unit: 4040 x 0.0254 = 102.616.
    EXPECT_EQ(model_.ExtentTexts(),
              (std::array<std::string, 6>{"1.016", "102.616", "2.032", "52.832", "101.6", "50.8"}));
    config_.corel = false;
    config_.metric = true;
    // (4040 - 40) x 25 = 100000; SC counts only with Corel off.
    EXPECT_EQ(model_.ExtentTexts()[4], "100000.0") << "SC's 25 mm per unit";

    EXPECT_EQ(parser_.settings.corel, before.corel);
    EXPECT_EQ(parser_.settings.metric, before.metric);

    HpglImportModel none(config_, nullptr, Limits());
    EXPECT_EQ(none.ExtentTexts(), (std::array<std::string, 6>{}));
}

TEST_F(HpglImportModelTest, StartReadsTheFieldsBroughtIntoTheirRanges)
{
    parser_.ParseText("SP1;PD1,1;");
    config_.feedSel = 2;
    // Only the XY feed is missing, so exactly one message is due.
    Pen(1).feed = 0;
    Pen(1).zFeed = 200;
    Pen(1).tool = 1;
    Pen(1).spindleSpeed = 9000;
    auto shown = Shown();
    shown[static_cast<std::size_t>(HpglField::XYFeed)] = "";
    shown[static_cast<std::size_t>(HpglField::Spindle)] = "50000";
    const std::string box = model_.StartConversion(shown);
    // The emptied field falls back to its last value and 50000 is cut to the highest spindle
    // speed; both corrections return in the caller's array, which is why it must be a variable.
    EXPECT_EQ(shown[static_cast<std::size_t>(HpglField::XYFeed)], "500.0");
    EXPECT_EQ(shown[static_cast<std::size_t>(HpglField::Spindle)], "24000.0");
    EXPECT_EQ(model_.FieldText(HpglField::XYFeed), "500.0");
    EXPECT_EQ(Pen(1).feed, 500) << "the emptied field keeps the value it had";
    EXPECT_EQ(box, "Feedrate is 0, changed to global value. Pen= 1\n");

    // No pen listed: nothing to say.
    parser_.Clear();
    parser_.ParseText("IN;PU1,1;");
    ASSERT_TRUE(model_.PenRows().empty());
    // Feed mode 0 would report a velocity of 0 for a listed pen, so the empty result shows that
    // none was checked.
    config_.feedSel = 0;
    shown = Shown();
    EXPECT_EQ(model_.StartConversion(shown), "");
}

} // namespace
} // namespace talvex

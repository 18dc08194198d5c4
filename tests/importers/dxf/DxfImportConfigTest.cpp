// The remembered DXF import settings: the keys in and out of the settings file, the layer rows
// as a cache of recently used layer names, and the record applied to a collected drawing.
#include "core/ParaFile.h"
#include "importers/dxf/DxfImportConfig.h"
#include "importers/post/PostProcessor.h"
#include "machine/ParaFileFixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace talvex {
namespace {

// Each record under test takes its time from now_, so a test sets the clock by hand and can expect
// exact time stamps.
class DxfImportConfigTest : public test::ParaFileFixture {
protected:
    // The lambda reads now_ at each call instead of keeping its value, so a test may move the
    // clock after the record is made. It holds the fixture's pointer, so copies of the record, as
    // Filled() returns them, share the same clock.
    DxfImportConfig Config() { return DxfImportConfig([this] { return now_; }); }

    std::int64_t now_ = 1000;
};

// Every field a value of its own, far from the defaults.
DxfImportConfig Filled(DxfImportConfig c)
{
    c.withLN = 0;
    c.individual = 1;
    c.offsetSel = 2;
    c.zTiefe = -3.25;
    c.zFeed = 321.5;
    c.spindelSpeed = 12000;
    c.feedrate = 2400.125;
    c.tool = 7;
    c.topMat = 18.5;
    c.zG0 = 44;
    c.inch = 1;
    c.cv = 0;
    c.drillCycle = 83;
    c.drillDepth = -12.5;
    c.drillR = 3.5;
    c.drillQ = 1.25;
    c.drillP = 0.5;
    c.drillFeed = 150;
    c.drillTool = 9;
    c.scaleOn = 1;
    c.scaleValue = 25.4;
    c.laser = 1;
    c.laserPower = 37.9;
    c.tangKnife = 1;
    c.leadin = "G54\nM8";
    c.leadout = "M9\nG0 Z50";
    for (int i = 0; i < DxfImportConfig::kLayerRows; ++i) {
        DxfImportConfig::LayerRow& r = c.rows[static_cast<std::size_t>(i)];
        // Unused for rows 0, 3, 6 and so on, used for the others, so both states make the trip
        // through the file.
        r.used = i % 3 != 0;
        // Row 19 has no name: an empty value must come back empty, not as a name left over or made
        // up.
        r.name = i == 19 ? "" : "Layer " + std::to_string(i);
        r.spindleSpeed = 1000 + i;
        r.tool = i + 1;
        r.zValue = -0.5 * i;
        r.topOfMaterial = 10 + i;
        r.safetyHeight = 30 + i;
        r.zFeed = 100 + i;
        r.xyFeed = 900 + i;
        r.drillDepth = -2.0 - i;
        r.drillRetract = 5 + i;
        r.drillDwell = 0.25 * i;
        r.drillPeck = 0.125 * i;
        // Odd rows drill with cycle 82, even rows have 0.
        r.drillCycle = i % 2 ? 82 : 0;
        r.drillFeed = 50 + i;
        r.drillTool = 20 + i;
        // Stamps rise from 500 in row 0 to 557 in row 19, below the clock's 1000. Row 0 is
        // therefore the oldest until a test changes a stamp, then row 1 with 503.
        r.timeStamp = 500 + 3 * i;
    }
    return c;
}

// Compares numbers exactly, without a tolerance, so a value that lost digits in the file's text
// fails. The checks are not fatal: one run shows each field of a row that differs, with the row's
// number from the trace.
void ExpectRowsEqual(const DxfImportConfig::LayerRow& a, const DxfImportConfig::LayerRow& b, int i)
{
    SCOPED_TRACE(i);
    EXPECT_EQ(a.used, b.used);
    EXPECT_EQ(a.name, b.name);
    EXPECT_EQ(a.spindleSpeed, b.spindleSpeed);
    EXPECT_EQ(a.tool, b.tool);
    EXPECT_EQ(a.zValue, b.zValue);
    EXPECT_EQ(a.topOfMaterial, b.topOfMaterial);
    EXPECT_EQ(a.safetyHeight, b.safetyHeight);
    EXPECT_EQ(a.zFeed, b.zFeed);
    EXPECT_EQ(a.xyFeed, b.xyFeed);
    EXPECT_EQ(a.drillDepth, b.drillDepth);
    EXPECT_EQ(a.drillRetract, b.drillRetract);
    EXPECT_EQ(a.drillDwell, b.drillDwell);
    EXPECT_EQ(a.drillPeck, b.drillPeck);
    EXPECT_EQ(a.drillCycle, b.drillCycle);
    EXPECT_EQ(a.drillFeed, b.drillFeed);
    EXPECT_EQ(a.drillTool, b.drillTool);
    EXPECT_EQ(a.timeStamp, b.timeStamp);
}

TEST_F(DxfImportConfigTest, RoundTripOfEveryFieldAndAllRows)
{
    const DxfImportConfig written = Filled(Config());
    auto file = FileWith("", "GuiSettings.txt");
    std::string error;
    ASSERT_TRUE(written.WriteToFile(*file, error)) << error;
    EXPECT_TRUE(LogHas("DXF_Import::Config saved"));

    // A second ParaFile opens the same file, so the values come from what was written to disk and
    // not from the lines the first object holds.
    ParaFile again(ParaFile::kUpdate);
    ASSERT_TRUE(again.Open(file->GetName()));
    now_ = 99999; // the stamps come from the file, not from the clock
    DxfImportConfig read = Config();
    read.ReadFromFile(again);
    EXPECT_EQ(read.withLN, 0);
    EXPECT_EQ(read.individual, 1);
    EXPECT_EQ(read.offsetSel, 2);
    EXPECT_EQ(read.zTiefe, -3.25);
    EXPECT_EQ(read.zFeed, 321.5);
    EXPECT_EQ(read.spindelSpeed, 12000);
    EXPECT_EQ(read.feedrate, 2400.125);
    EXPECT_EQ(read.tool, 7);
    EXPECT_EQ(read.topMat, 18.5);
    EXPECT_EQ(read.zG0, 44);
    EXPECT_EQ(read.inch, 1);
    EXPECT_EQ(read.cv, 0);
    EXPECT_EQ(read.drillCycle, 83);
    EXPECT_EQ(read.drillDepth, -12.5);
    EXPECT_EQ(read.drillR, 3.5);
    EXPECT_EQ(read.drillQ, 1.25);
    EXPECT_EQ(read.drillP, 0.5);
    EXPECT_EQ(read.drillFeed, 150);
    EXPECT_EQ(read.drillTool, 9);
    EXPECT_EQ(read.scaleOn, 1);
    EXPECT_EQ(read.scaleValue, 25.4);
    EXPECT_EQ(read.laser, 1);
    EXPECT_EQ(read.laserPower, 37.9);
    EXPECT_EQ(read.tangKnife, 1);
    // The line break inside the lead-in text must survive the trip, unlike one in a layer name,
    // which comes back as a space.
    EXPECT_EQ(read.leadin, "G54\nM8");
    EXPECT_EQ(read.leadout, "M9\nG0 Z50");
    for (int i = 0; i < DxfImportConfig::kLayerRows; ++i)
        ExpectRowsEqual(read.rows[static_cast<std::size_t>(i)], written.rows[static_cast<std::size_t>(i)], i);
}

TEST_F(DxfImportConfigTest, ALineBreakInALayerNameCannotAddKeys)
{
    DxfImportConfig written = Filled(Config());
    // Written as it stands, the carriage return would end the line and the rest would read as a
    // key of its own, giving row 0 tool 99. The break must become a space, and the tool stays at 1
    // from Filled().
    written.rows[0].name = "door\rDXF_LAYER_Tool_00=99";
    written.rows[1].name = "wall\nDXF_LAYER_used_01=0";
    auto file = FileWith("", "GuiSettings.txt");
    std::string error;
    ASSERT_TRUE(written.WriteToFile(*file, error)) << error;

    ParaFile again(ParaFile::kUpdate);
    ASSERT_TRUE(again.Open(file->GetName()));
    DxfImportConfig read = Config();
    read.ReadFromFile(again);
    EXPECT_EQ(read.rows[0].name, "door DXF_LAYER_Tool_00=99");
    EXPECT_EQ(read.rows[0].tool, written.rows[0].tool);
    EXPECT_EQ(read.rows[1].name, "wall DXF_LAYER_used_01=0");
    // Filled() marks row 1 as used, so a key taken from the name's second half would show here as
    // false.
    EXPECT_EQ(read.rows[1].used, written.rows[1].used);
}

TEST_F(DxfImportConfigTest, NoKeysGiveTheDefaultsAndFreeRowsOfTheGlobalValues)
{
    // The one key in the file belongs to other settings: its 250 must not turn up as the Z feed,
    // which stays at the default 500.
    auto file = FileWith("HPGL_ZFeed=250\r\n", "GuiSettings.txt");
    // Starting from a filled record shows that reading puts defaults in place of old values. On a
    // fresh record, fields that reading left alone would pass unnoticed.
    DxfImportConfig c = Filled(Config());
    c.ReadFromFile(*file);
    EXPECT_EQ(c.withLN, 1);
    EXPECT_EQ(c.individual, 0);
    EXPECT_EQ(c.offsetSel, 1);
    EXPECT_EQ(c.zTiefe, 0);
    EXPECT_EQ(c.zFeed, 500);
    EXPECT_EQ(c.spindelSpeed, 5000);
    EXPECT_EQ(c.feedrate, 1000);
    EXPECT_EQ(c.tool, 0);
    EXPECT_EQ(c.topMat, 10);
    EXPECT_EQ(c.zG0, 20);
    EXPECT_EQ(c.inch, 0);
    EXPECT_EQ(c.cv, 1);
    EXPECT_EQ(c.drillCycle, 81);
    EXPECT_EQ(c.drillDepth, 0);
    EXPECT_EQ(c.drillR, 20);
    EXPECT_EQ(c.drillQ, 0);
    EXPECT_EQ(c.drillP, 0);
    EXPECT_EQ(c.drillFeed, 500);
    EXPECT_EQ(c.drillTool, 0);
    EXPECT_EQ(c.scaleOn, 0);
    EXPECT_EQ(c.scaleValue, 1);
    EXPECT_EQ(c.laser, 0);
    EXPECT_EQ(c.laserPower, 50);
    EXPECT_EQ(c.tangKnife, 0);
    EXPECT_EQ(c.leadin, "");
    EXPECT_EQ(c.leadout, "");
    // A row without keys takes over the global values just checked, such as feed 1000 and top of
    // material 10. The fields not set here keep the defaults of LayerRow itself.
    DxfImportConfig::LayerRow expected;
    expected.spindleSpeed = 5000;
    expected.zFeed = 500;
    expected.xyFeed = 1000;
    expected.topOfMaterial = 10;
    expected.safetyHeight = 20;
    expected.drillRetract = 20;
    expected.drillCycle = 81;
    expected.drillFeed = 500;
    // Without a stored stamp the row gets the clock's present time, here the fixture's 1000.
    expected.timeStamp = 1000;
    for (int i = 0; i < DxfImportConfig::kLayerRows; ++i)
        ExpectRowsEqual(c.rows[static_cast<std::size_t>(i)], expected, i);
}

TEST_F(DxfImportConfigTest, RowsStartFromTheGlobalValuesJustRead)
{
    // Depends on the global values being read before the rows: DXF_ZFeed=300 must already be known
    // when rows 0 and 19 are filled. Row 6 has a key of its own, and its 120 wins over the 300.
    auto file = FileWith("DXF_ZFeed=300\r\nDXF_LAYER_used_04=7\r\nDXF_LAYER_used_05=0\r\n"
                         "DXF_LAYER_Name_05= Outline\r\nDXF_LAYER_ZFeed_06=120\r\n",
                         "GuiSettings.txt");
    DxfImportConfig c = Config();
    c.ReadFromFile(*file);
    EXPECT_EQ(c.rows[0].zFeed, 300);
    EXPECT_EQ(c.rows[19].zFeed, 300);
    EXPECT_EQ(c.rows[6].zFeed, 120);
    // The stored 7 counts as used, so the flag is not compared with 1.
    EXPECT_TRUE(c.rows[4].used);
    EXPECT_FALSE(c.rows[5].used);
    EXPECT_EQ(c.rows[5].name, " Outline"); // taken as stored
}

TEST_F(DxfImportConfigTest, KeysStandInWritingOrderInAnEmptyFile)
{
    auto file = FileWith("", "GuiSettings.txt");
    std::string error;
    ASSERT_TRUE(Config().WriteToFile(*file, error));
    // 26 global keys, then 20 rows of 17 keys: 26 + 340 = 366 lines. A new key changes this sum
    // and the line numbers checked below.
    ASSERT_EQ(file->GetLineCount(), 26u + 20u * 17u);
    // Gives the part of a line before its first equals sign.
    auto key = [&](std::size_t line) { return file->GetLine(line).substr(0, file->GetLine(line).find('=')); };
    EXPECT_EQ(key(0), "DXF_withLN");
    EXPECT_EQ(key(15), "DXF_DrillQ");
    EXPECT_EQ(key(16), "DXF_DrillP");
    EXPECT_EQ(key(25), "DXF_Leadout");
    EXPECT_EQ(key(26), "DXF_LAYER_Name_00");
    EXPECT_EQ(key(26 + 16), "DXF_LAYER_TimeStamp_00");
    EXPECT_EQ(key(26 + 17), "DXF_LAYER_Name_01");
    EXPECT_EQ(key(26 + 19 * 17 + 16), "DXF_LAYER_TimeStamp_19");
    // A floating-point value keeps a decimal even when it is whole, while the integer key below is
    // written as a plain 1.
    EXPECT_EQ(file->GetLine(4), "DXF_ZFeed=500.0");
    // The key and its value are 12 characters, so the thirteenth is the carriage return of the
    // line end on disk.
    EXPECT_EQ(OnDisk("GuiSettings.txt").substr(0, 13), "DXF_withLN=1\r");
}

TEST_F(DxfImportConfigTest, AFailedWriteIsReportedNotLoggedAsSaved)
{
    auto file = FileWith("", "GuiSettings.txt");
    // The file's place is taken by a folder: the write cannot replace it.
    std::filesystem::remove(file->GetName());
    // The folder bears the file's own name, so the failure comes on saving, after the file was
    // opened without trouble.
    std::filesystem::create_directory(file->GetName());
    std::string error;
    EXPECT_FALSE(Config().WriteToFile(*file, error));
    EXPECT_NE(error.find("could not be saved"), std::string::npos);
    // The success line may enter the log only after the write has worked, or the log would
    // contradict the returned error.
    EXPECT_FALSE(LogHas("DXF_Import::Config saved"));
    std::filesystem::remove(file->GetName());
}

TEST_F(DxfImportConfigTest, FindLayerIsExactAndOldestLayerTakesTheLowestOfEqualStamps)
{
    DxfImportConfig c = Config();
    // The rows of a new record share one stamp, and the lowest index wins the tie.
    EXPECT_EQ(c.OldestLayer(), 0);
    EXPECT_EQ(c.FindLayer(""), 0); // the first free row
    c.rows[3].name = "Outline";
    EXPECT_EQ(c.FindLayer("Outline"), 3);
    for (const char* other : {"outline", " Outline", "Outline ", "OUTLINE"})
        EXPECT_EQ(c.FindLayer(other), -1) << other;
    // Rows 7 and 12 are both one second older than the rest: row 7 is met first and must not give
    // way to an equal stamp.
    c.rows[7].timeStamp = 999;
    c.rows[12].timeStamp = 999;
    EXPECT_EQ(c.OldestLayer(), 7);
}

// A drawing with a contour on "Outline" and "Pocket" and drill points alone on "Holes".
class DxfApplyTest : public DxfImportConfigTest {
protected:
    // The order of these calls fixes the layer indices the tests use: 0 is "Outline", 1 "Pocket",
    // 2 "Holes".
    void SetUp() override
    {
        pp_.AddLine({0, 0, 0, 10, 0, 0}, "Outline");
        pp_.AddLine({0, 5, 0, 10, 5, 0}, "Pocket");
        pp_.AddPoint({3, 3, 0}, "Holes", 1);
        for (tLayer& l : pp_.layers)
            l.zFeed = l.xyFeed = 0; // the reader's zeros
    }
    // Looks the layer up in the drawing itself, so a check sees what ApplySettings changed there.
    const tLayer& Layer(const char* name) { return pp_.layers[static_cast<std::size_t>(pp_.FindOrAddLayer(name))]; }

    PostProcessor pp_;
};

TEST_F(DxfApplyTest, GlobalValuesReachEveryLayerAndTheOptions)
{
    DxfImportConfig c = Filled(Config());
    // Filled() turns individual mode on. With it off the rows play no part, so no layer can be
    // left unassigned although no row bears its name.
    c.individual = 0;
    // Set beforehand so that the check below proves ApplySettings clears it.
    pp_.layers[0].keepZ = true;
    std::vector<std::string> unassigned;
    EXPECT_TRUE(c.ApplySettings(pp_, &unassigned));
    EXPECT_TRUE(unassigned.empty());
    for (const char* name : {"Outline", "Pocket", "Holes"}) {
        EXPECT_EQ(Layer(name).zFeed, 321.5) << name;
        EXPECT_EQ(Layer(name).drillCycle, 83) << name;
        EXPECT_FALSE(Layer(name).keepZ) << name;
    }
    EXPECT_EQ(pp_.laserPower, 37); // cut toward zero
    EXPECT_TRUE(pp_.laserMode);
    EXPECT_FALSE(pp_.lineNumbers);
    EXPECT_EQ(pp_.zeroOffsetMode, 2);
    EXPECT_EQ(pp_.scale, 25.4);
    EXPECT_EQ(pp_.leadInText, "G54\nM8");
    EXPECT_TRUE(pp_.IsTangentialKnife());
    c.tangKnife = 0;
    // The list of unassigned layers may be left out, as here.
    c.ApplySettings(pp_);
    EXPECT_TRUE(pp_.IsTangentialKnife()); // never switched off here
}

TEST_F(DxfApplyTest, IndividualRowsAreAppliedByNameAndTheirStampsRenewed)
{
    DxfImportConfig c = Filled(Config());
    c.rows[2].name = "Pocket";
    c.rows[5].name = "Outline";
    c.rows[8].name = "Holes";
    now_ = 5000;
    std::vector<std::string> unassigned;
    EXPECT_TRUE(c.ApplySettings(pp_, &unassigned));
    // Row 5 holds 900 + 5, row 2 holds 902, and the drill feed of row 8 is 50 + 8: each layer got
    // its values by name, not by its place in the drawing.
    EXPECT_EQ(Layer("Outline").xyFeed, 905);
    EXPECT_EQ(Layer("Pocket").xyFeed, 902);
    EXPECT_EQ(Layer("Holes").drillFeed, 58);
    EXPECT_EQ(c.rows[5].timeStamp, 5000);
    EXPECT_EQ(c.rows[2].timeStamp, 5000);
    // No layer of the drawing is called "Layer 1", so its row keeps 503. Only use renews a stamp,
    // which leaves unused rows first in line for replacement.
    EXPECT_EQ(c.rows[1].timeStamp, 503);
}

TEST_F(DxfApplyTest, IndividualModeNamesTheLayersWithoutARow)
{
    DxfImportConfig c = Filled(Config());
    // Names match by exact case, so this row does not serve the layer "Pocket".
    c.rows[2].name = "pocket";
    c.rows[5].name = "Outline";
    std::vector<std::string> unassigned;
    EXPECT_FALSE(c.ApplySettings(pp_, &unassigned));
    // Drill points alone need their row too: as read they would be drilled at feed 0.
    EXPECT_EQ(unassigned, (std::vector<std::string>{"Pocket", "Holes"}));
    // A layer without a row is left as it was, with the zero feed from SetUp.
    EXPECT_EQ(Layer("Pocket").xyFeed, 0);
}

TEST_F(DxfApplyTest, StoringANewNameReplacesTheOldestRow)
{
    DxfImportConfig c = Filled(Config());
    c.rows[0].name = "Outline";
    c.rows[0].timeStamp = 1; // the oldest, but its name is found
    // StoreLayerRow works the other way round from ApplySettings: it copies the layer's values
    // into the record, so the 777 replaces the row's 900.
    pp_.layers[0].xyFeed = 777;
    now_ = 6000;
    c.StoreLayerRow(pp_, 0);
    EXPECT_EQ(c.rows[0].xyFeed, 777);
    EXPECT_EQ(c.rows[0].timeStamp, 6000);
    c.StoreLayerRow(pp_, 1); // "Pocket": the oldest row now is row 1 (stamp 503)
    EXPECT_EQ(c.rows[1].name, "Pocket");
    EXPECT_EQ(c.rows[1].timeStamp, 6000);
    // The replaced row's former name is gone, and with it the values remembered for that layer.
    EXPECT_EQ(c.FindLayer("Layer 1"), -1);
}

TEST_F(DxfApplyTest, ANewNameNeverTakesTheRowOfAnotherLayerOfTheDrawing)
{
    // Stamps of one second: a fresh configuration, and a layer used in that second.
    now_ = 500;
    // Every row now carries the stamp 500, so age alone would choose row 0. That row belongs to
    // "Outline", a layer of this drawing, and overwriting it would lose its 1234. "Pocket" must go
    // to row 1 instead.
    DxfImportConfig c = Config();
    c.rows[0].name = "Outline";
    c.rows[0].xyFeed = 1234;
    c.StoreLayerRow(pp_, 1); // "Pocket"
    EXPECT_EQ(c.FindLayer("Outline"), 0);
    EXPECT_EQ(c.rows[0].xyFeed, 1234);
    EXPECT_EQ(c.FindLayer("Pocket"), 1);

    // A drawing with more layers than rows recycles the oldest all the same.
    for (int i = 0; i < 20; ++i)
        pp_.AddLine({0, 0, 0, 1, 1, 0}, "L" + std::to_string(i));
    // All twenty rows now name layers of the drawing, so none can be spared. The choice falls back
    // to the oldest, and with equal stamps that is row 0.
    for (int i = 0; i < 20; ++i)
        c.rows[static_cast<std::size_t>(i)].name = "L" + std::to_string(i);
    c.StoreLayerRow(pp_, 0);
    EXPECT_EQ(c.FindLayer("Outline"), 0);
}

} // namespace
} // namespace talvex

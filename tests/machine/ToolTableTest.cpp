/*
 * Tests the tool table, its text file and the lookups for tool types and column titles. Records
 * are kept sorted by number and then place, and place -1 acts as a wildcard both in a stored
 * record and in a query, which decides what Put replaces and which record a lookup meets first.
 * The file cases write a table through ParaFile, load it into another table and compare the
 * fields, or feed in damaged text and look for the log lines. The last cases cover the type names,
 * the translation of titles and the small drawings for the types.
 */
#include "machine/ToolTable.h"
#include "core/Logging.h"
#include "core/ParaFile.h"
#include "core/Translate.h"
#include "machine/ToolTypes.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace talvex {
namespace {

using test::TempConfigDir;

// Fills only the key and the name; the other fields keep the defaults of ToolRecord.
ToolRecord Tool(int number, int place, const std::string& name = {})
{
    ToolRecord r;
    r.number = number;
    r.place = place;
    r.name = name;
    return r;
}

// Lists the keys in table order. The record doubles as the cursor: GetNext searches for the number
// and place it holds, so it must not be changed between calls.
std::vector<std::pair<int, int>> Keys(const ToolTable& table)
{
    std::vector<std::pair<int, int>> keys;
    ToolRecord r;
    for (bool more = table.GetFirst(r); more; more = table.GetNext(r))
        keys.emplace_back(r.number, r.place);
    return keys;
}

using Keyset = std::vector<std::pair<int, int>>;

TEST(ToolTable, PutKeepsOrderAndPlaceMinusOneMatchesEveryPlace)
{
    struct Case {
        Keyset puts;
        Keyset expected;
    };
    const Case cases[] = {
        {{{5, 2}, {5, -1}}, {{5, -1}}},         // -1 replaces the record it meets
        {{{5, 2}, {5, 1}}, {{5, 1}, {5, 2}}},   // a different place goes before
        {{{5, -1}, {5, 2}}, {{5, -1}, {5, 2}}}, // sorts after -1, appended
        {{{7, 0}, {3, 1}, {5, 0}, {3, 0}}, {{3, 0}, {3, 1}, {5, 0}, {7, 0}}},
        {{{4, 1}, {4, 1}}, {{4, 1}}}, // same key replaces
    };
    for (const Case& c : cases) {
        // Each case starts with an empty table, so the expected keys result from its own puts
        // alone.
        ToolTable table;
        for (auto [n, p] : c.puts)
            table.Put(Tool(n, p));
        EXPECT_EQ(Keys(table), c.expected);
    }
}

TEST(ToolTable, LookupsWithPlaces)
{
    ToolTable table;
    table.Put(Tool(5, 2, "second"));
    table.Put(Tool(5, 1, "first"));
    // Place 1 was put in last but sorts before place 2, so a query for any place meets it at index
    // 0. FindNumber returns an index, or -1 when nothing matches.
    EXPECT_EQ(table.FindNumber(5, -1), 0);
    EXPECT_EQ(table.FindNumber(5, 2), 1);
    EXPECT_EQ(table.FindNumber(5, 3), -1);
    EXPECT_EQ(table.FindNumber(6, -1), -1);

    ToolRecord out;
    ASSERT_TRUE(table.GetTool(out, 5, -1));
    EXPECT_EQ(out.place, 1); // the record's own place, not the query's
    EXPECT_EQ(out.name, "first");

    // Not found: number and place taken over, the rest left as it was.
    out.name = "kept";
    out.dia1 = 3;
    EXPECT_FALSE(table.GetTool(out, 9, 4));
    EXPECT_EQ(out.number, 9);
    EXPECT_EQ(out.place, 4);
    EXPECT_EQ(out.name, "kept");
    EXPECT_EQ(out.dia1, 3);

    // Tool 0 is "no tool": an empty record.
    EXPECT_TRUE(table.GetTool(out, 0, 7));
    EXPECT_EQ(out.number, 0);
    EXPECT_EQ(out.place, 0);
    EXPECT_EQ(out.name, "");

    // A record stored at place -1 answers a query for any place, before a later exact one.
    ToolTable any;
    any.Put(Tool(5, -1, "any"));
    any.Put(Tool(5, 2, "exact"));
    ASSERT_TRUE(any.GetTool(out, 5, 2));
    EXPECT_EQ(out.name, "any");
    EXPECT_EQ(out.place, -1);

    any.Remove(5, 2); // removes the first match, the -1 record
    EXPECT_EQ(Keys(any), (Keyset{{5, 2}}));
    // Removing a tool that is not there leaves the table as it is.
    any.Remove(8, 0);
    EXPECT_EQ(any.Count(), 1);
}

TEST(ToolTable, IterationEndsAtTheLastRecordAndForUnknownRecords)
{
    ToolTable table;
    ToolRecord r = Tool(1, 0);
    // On an empty table GetFirst fails and also resets the record, so the number 1 it held is
    // gone.
    EXPECT_FALSE(table.GetFirst(r));
    EXPECT_EQ(r.number, 0);
    table.Put(Tool(1, 0));
    table.Put(Tool(2, 0));
    r = Tool(2, 0);
    EXPECT_FALSE(table.GetNext(r));
    r = Tool(1, 5); // not in the table by its exact place
    EXPECT_FALSE(table.GetNext(r));
}

TEST(ToolTable, FreeNumbers)
{
    // The answer is the lowest number from 1 upwards that no record uses. Zero and negative
    // numbers do not count: {0, 2} gives 1 and {-3, 1, 2, 3} gives 4.
    const std::pair<std::vector<int>, int> cases[] = {
        {{1, 2, 4}, 3}, {{0, 2}, 1}, {{}, 1}, {{1, 1, 2}, 3}, {{-3, 1, 2, 3}, 4}, {{2, 3}, 1},
    };
    for (const auto& [numbers, expected] : cases) {
        ToolTable table;
        // The place goes up with each record, so the repeated 1 in {1, 1, 2} is stored twice
        // instead of replacing itself.
        int place = 0;
        for (int n : numbers)
            table.Put(Tool(n, place++));
        EXPECT_EQ(table.GetFreeNumber(), expected);
    }
}

TEST(ToolTable, SkipAndOverrideFlags)
{
    ToolTable table;
    table.Put(Tool(3, 1));
    table.Put(Tool(3, 2));
    // Tool 0 means no tool, so it is not skipped although the table has no record for it, while
    // the unknown tool 4 is.
    EXPECT_FALSE(table.IsSkipped(0));
    EXPECT_TRUE(table.IsSkipped(4)); // not in the table
    EXPECT_FALSE(table.IsSkipped(3));

    table.SetSkip(3, true);
    table.SetOverrideS(3, true);
    table.SetOverrideF(3, true);
    // Setting a flag for an unknown tool must not create a record, hence the unchanged count of 2
    // below.
    table.SetSkip(4, true); // nothing to set
    table.SetOverrideS(4, true);
    EXPECT_TRUE(table.IsSkipped(3));
    EXPECT_TRUE(table.GetOverrideS(3));
    EXPECT_TRUE(table.GetOverrideF(3));
    EXPECT_FALSE(table.GetOverrideS(4));
    EXPECT_FALSE(table.GetOverrideF(4));
    EXPECT_EQ(table.Count(), 2);
    // Only the first record of the number carries them.
    const auto records = table.Records();
    EXPECT_TRUE(records[0].skip);
    EXPECT_FALSE(records[1].skip);
    EXPECT_FALSE(records[1].overrideS);

    table.ClearFlags();
    EXPECT_FALSE(table.IsSkipped(3));
    EXPECT_FALSE(table.GetOverrideS(3));
    EXPECT_FALSE(table.GetOverrideF(3));
}

TEST(ToolTable, OrientationVectors)
{
    // Code 0 points along +Z and 1 to 4 along plus and minus X and Y. A code outside the known
    // ones, such as 7 or -1, gives the zero vector, so a caller cannot count on unit length.
    const std::pair<int, Vector3D> cases[] = {{0, {0, 0, 1}}, {1, {1, 0, 0}},  {2, {-1, 0, 0}},
                                              {3, {0, 1, 0}}, {4, {0, -1, 0}}, {7, {0, 0, 0}},
                                              {-1, {0, 0, 0}}};
    for (const auto& [code, v] : cases) {
        const Vector3D got = ToolOrientationVector(code);
        EXPECT_EQ(got.x, v.x) << code;
        EXPECT_EQ(got.y, v.y) << code;
        EXPECT_EQ(got.z, v.z) << code;
    }
}

// Works on a ToolTable.txt in a temporary configuration directory and collects the log lines, so a
// test can check both the bytes on disk and what was reported.
class ToolTableFile : public ::testing::Test {
protected:
    std::filesystem::path Path() const { return dir_.Config() / "ToolTable.txt"; }
    std::string OnDisk() const { return *TempConfigDir::Read(Path()); }
    // A failed ASSERT in here only leaves this helper; the calling test goes on.
    void OpenWith(ParaFile& file, const std::string& text)
    {
        dir_.Write("config/ToolTable.txt", text);
        ASSERT_TRUE(file.Open(Path()));
    }

    TempConfigDir dir_;
    std::vector<std::string> log_;
    // Declared after log_ and therefore destroyed before it, so the sink can no longer be called
    // once the vector it writes to is gone.
    ScopedLogSink sink_{[this](std::string_view line) { log_.emplace_back(line); }};
};

TEST_F(ToolTableFile, RoundTripKeepsEveryStoredField)
{
    // Nearly all fields get different values, so two that were swapped on the way to or from the
    // file would show up. The name adds a character outside ASCII and a line break.
    ToolRecord t = Tool(12, -1, "Ø6 end mill\nlong");
    t.type = 12;
    t.dia1 = 6;
    t.dia2 = 6.35;
    t.len1 = 50.5;
    t.len2 = -1.25;
    t.defaultS = 18000;
    t.defaultF = 1200;
    t.pressure = 6;
    t.maxRpm = 24000;
    t.maxLife = 90;
    t.useTime = 12.75;
    t.SW_ab = 1;
    t.SW_zp = 2;
    t.SW_zf = 3;
    t.SW_fm = 4;
    t.SW_fz = 5;
    t.SW_zw = 6;
    // Written out raw, the part after the CR would read as a line of its own and set the tool
    // count to 0.
    t.material = "Alu\rnumTools=0"; // a lone CR ends a line for the reader
    t.colour = 4;
    t.offset = {0.5, -0.25, 12};
    t.altZaxis = 2;
    t.altSpindle = 1;
    t.toolOrient = 3;
    t.skip = true; // memory only
    t.overrideS = true;
    ToolTable table;
    table.Put(t);
    // Added second but saved as record 00, because tool 2 sorts before tool 12.
    table.Put(Tool(2, 0, "second"));

    ParaFile file(ParaFile::kUpdate);
    OpenWith(file, "");
    ASSERT_TRUE(table.Save(file));
    const std::string text = OnDisk();
    // Number, place and type go out as reals, the flags as 0/1, the count last.
    for (const char* line :
         {"numT_00=2.0\r\n", "numP_00=0.0\r\n", "numT_01=12.0\r\n", "numP_01=-1.0\r\n", "type_01=12.0\r\n",
          "dia2_01=6.35\r\n", "overrideS_01=1\r\n", "overrideF_01=0\r\n", "colour_01=4\r\n",
          "toolOrient_01=3\r\n", "name_01=Ø6 end mill\\nlong\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    EXPECT_TRUE(text.ends_with("numTools=2\r\n"));

    ParaFile again(ParaFile::kUpdate);
    ASSERT_TRUE(again.Open(Path()));
    ToolTable loaded;
    EXPECT_TRUE(loaded.Load(again));
    ASSERT_EQ(Keys(loaded), (Keyset{{2, 0}, {12, -1}}));
    ToolRecord r;
    // Place 5 was never stored; the record at place -1 answers for it.
    ASSERT_TRUE(loaded.GetTool(r, 12, 5));
    EXPECT_EQ(r.type, 12);
    EXPECT_EQ(r.dia1, 6);
    EXPECT_EQ(r.dia2, 6.35);
    EXPECT_EQ(r.len1, 50.5);
    EXPECT_EQ(r.len2, -1.25);
    EXPECT_EQ(r.defaultS, 18000);
    EXPECT_EQ(r.defaultF, 1200);
    EXPECT_EQ(r.pressure, 6);
    EXPECT_EQ(r.maxRpm, 24000);
    EXPECT_EQ(r.maxLife, 90);
    EXPECT_EQ(r.useTime, 12.75);
    EXPECT_EQ(r.SW_ab, 1);
    EXPECT_EQ(r.SW_zw, 6);
    EXPECT_EQ(r.name, "Ø6 end mill\nlong");
    EXPECT_EQ(r.material, "Alu\rnumTools=0");
    EXPECT_EQ(r.colour, 4);
    EXPECT_EQ(r.offset.x, 0.5);
    EXPECT_EQ(r.offset.y, -0.25);
    EXPECT_EQ(r.offset.z, 12);
    EXPECT_EQ(r.altZaxis, 2);
    EXPECT_EQ(r.altSpindle, 1);
    EXPECT_EQ(r.toolOrient, 3);
    // The orientation was not set before saving. Loading works it out from toolOrient: 3 stands
    // for (0, 1, 0).
    EXPECT_EQ(r.orientation.y, 1);
    // The flag was true when the table was saved but is not kept in the file, while overrideS is.
    EXPECT_FALSE(r.skip);
    EXPECT_TRUE(r.overrideS);
    EXPECT_FALSE(r.overrideF);
}

TEST_F(ToolTableFile, CountLimitsWhatIsReadAndLaterDuplicatesWin)
{
    ParaFile file(ParaFile::kUpdate);
    // Record 01 has the same key as 00 and replaces it. Record 02 at place -1 then matches the
    // remaining 5/2 and replaces that too. Record 03 lies beyond numTools=3 and is not read.
    OpenWith(file, "numT_00=5.0\nnumP_00=2.0\nname_00=old\n"
                   "numT_01=5.0\nnumP_01=2.0\nname_01=new\n"
                   "numT_02=5.0\nnumP_02=-1.0\nname_02=any\ntoolOrient_02=7\n"
                   "numT_03=9.0\n"
                   "numTools=3\n");
    ToolTable table;
    EXPECT_TRUE(table.Load(file));
    ASSERT_EQ(Keys(table), (Keyset{{5, -1}}));
    ToolRecord r;
    ASSERT_TRUE(table.GetFirst(r));
    EXPECT_EQ(r.name, "any");
    // Code 7 has no direction, so the loaded vector is zero and not the +Z of code 0.
    EXPECT_EQ(r.orientation.x, 0);
    EXPECT_EQ(r.orientation.z, 0);

    // A smaller table written over it leaves the higher keys; the count keeps them out.
    ASSERT_TRUE(table.Save(file));
    EXPECT_NE(OnDisk().find("numT_03=9.0"), std::string::npos);
    ParaFile again(ParaFile::kUpdate);
    ASSERT_TRUE(again.Open(Path()));
    ToolTable reloaded;
    EXPECT_TRUE(reloaded.Load(again));
    EXPECT_EQ(Keys(reloaded), (Keyset{{5, -1}}));
}

TEST_F(ToolTableFile, DamagedFileLoadsWhatItHoldsAndSaysWhy)
{
    // A count far beyond the file, a record without its number and garbage values.
    const std::string text = "numTools=2000000000\r\n"
                             "numT_00=3.0\r\nnumP_00=x\r\ndia1_00=abc\r\nname_00=ok\r\n"
                             "numP_01=4.0\r\n"
                             "numT_02=-7.5\r\n";
    ParaFile file(ParaFile::kUpdate);
    OpenWith(file, text);
    ToolTable table;
    // False means that something was wrong with the file, not that the table is empty: the
    // readable records are there, as the next check shows.
    EXPECT_FALSE(table.Load(file));
    // Numbers are stored as reals and cut towards zero, so -7.5 becomes -7; rounding down would
    // give -8. The unreadable place of record 0 turns into 0. Record 1 has no number and is left
    // out, yet reading goes on to record 2.
    EXPECT_EQ(Keys(table), (Keyset{{-7, 0}, {3, 0}}));
    ToolRecord r;
    ASSERT_TRUE(table.GetTool(r, 3, -1));
    EXPECT_EQ(r.dia1, 0);
    EXPECT_EQ(r.name, "ok");
    bool countReported = false, recordReported = false;
    // The lines are searched as a whole, so neither their order nor further messages between them
    // matter.
    for (const std::string& line : log_) {
        countReported |= line.find("announces 2000000000 tools") != std::string::npos;
        recordReported |= line.find("no tool number for record 1") != std::string::npos;
    }
    EXPECT_TRUE(countReported);
    EXPECT_TRUE(recordReported);
    bool valueReported = false;
    for (const std::string& line : log_)
        valueReported |= line.find("unreadable value \"abc\" of dia1_00") != std::string::npos;
    EXPECT_TRUE(valueReported);
    // Loading never touches the file.
    EXPECT_FALSE(file.IsModified());
    EXPECT_EQ(OnDisk(), text);
}

TEST_F(ToolTableFile, EmptyOrMissingFileGivesAnEmptyTable)
{
    ToolTable table;
    // A record is put in before each load, so a count of 0 shows that Load drops the old contents.
    table.Put(Tool(1, 0));
    ParaFile file(ParaFile::kUpdate);
    OpenWith(file, "");
    EXPECT_TRUE(table.Load(file));
    EXPECT_EQ(table.Count(), 0);
    ParaFile missing(ParaFile::kUpdate);
    EXPECT_FALSE(missing.Open(dir_.Config() / "nothing.txt"));
    table.Put(Tool(1, 0));
    // Opening failed, but loading from such a file still succeeds: a file without entries counts
    // as an empty table, not as an error.
    EXPECT_TRUE(table.Load(missing));
    EXPECT_EQ(table.Count(), 0);
}

TEST(ToolTypes, NamesImagesAndColumns)
{
    // Type 0 is mapped to 20, the index of its picture, while other types keep their number. 20 is
    // not a type of its own, which is why its name is empty although type 0 is called "custom".
    EXPECT_EQ(ToolTypeOrDefault(0), 20);
    EXPECT_EQ(ToolTypeOrDefault(19), 19);
    EXPECT_EQ(ToolTypeOrDefault(7), 7);
    EXPECT_EQ(ToolTypeName(0), "custom");
    EXPECT_EQ(ToolTypeName(15), "beam / jet");
    EXPECT_EQ(ToolTypeName(19), "horiz. grinder");
    EXPECT_EQ(ToolTypeName(20), "");

    EXPECT_EQ(GetToolColumnUnit(1, 7), "");
    EXPECT_EQ(GetToolColumnUnit(2, 7), "");
    EXPECT_EQ(GetToolColumnUnit(0, 4), "/min");
    EXPECT_EQ(GetToolColumnUnit(1, 3), "s");
    // The waterjet cutter labels the fifth value as sand flow.
    const int waterjet = ToolColumnSet(6);
    EXPECT_EQ(waterjet, 2);
    EXPECT_EQ(GetToolColumnTitle(waterjet, 4), "Sand flow");
    EXPECT_EQ(GetToolColumnUnit(waterjet, 4), "g/min");
    EXPECT_EQ(ToolColumnSet(5), 1);
    EXPECT_EQ(ToolColumnSet(0), 0);
    EXPECT_EQ(ToolColumnSet(4), 0);
    EXPECT_EQ(GetToolColumnShortTitle(1, 2), "P.ht.");
    EXPECT_EQ(GetToolColumnTitle(0, 9), "Time used");
}

TEST(ToolTypes, TitlesPassTheCatalogAtEachCallUnitsDoNot)
{
    Translator previous = SetTranslator([](const char* english) { return std::string("<") + english + ">"; });
    EXPECT_EQ(GetToolColumnTitle(0, 0), "<Diameter 1>");
    EXPECT_EQ(GetToolColumnShortTitle(0, 0), "<Dia1>");
    EXPECT_EQ(GetToolColumnUnit(0, 0), "mm");
    EXPECT_EQ(ToolTypeDisplayName(1), "<end mill>");
    // The translator is shared by the whole process and has to be put back. The title without
    // brackets that follows also shows that translated text is not kept from an earlier call.
    SetTranslator(std::move(previous));
    EXPECT_EQ(GetToolColumnTitle(0, 0), "Diameter 1");
}

TEST(ToolTypes, ImageListHoldsABlankAndTwentyDistinctDrawings)
{
    const ToolTypeImageList list = CreateToolTypeImageList();
    // 1..19 the types, 20 the question mark of "custom", which type 0 shows.
    ASSERT_EQ(list.GetImageCount(), 21);
    ASSERT_EQ(ToolTypeOrDefault(0), 20);
    EXPECT_EQ(list.Width(), 16);
    EXPECT_EQ(list.Height(), 16);
    // The set drops equal bitmaps, so a size of 21 at the end means that no two pictures are
    // alike.
    std::set<std::string> drawings;
    for (int i = 0; i < list.GetImageCount(); ++i) {
        const ToolTypeImage image = list.Get(i);
        // The XPM header gives 16 columns, 16 rows, 2 colours and 1 character per pixel. With one
        // line for the header and two for the colours, the pixel rows start at index 3.
        EXPECT_STREQ(image.Xpm()[0], "16 16 2 1");
        std::string bits;
        for (int y = 0; y < 16; ++y) {
            // Checked before the row is read, so a row of the wrong length stops the test here.
            ASSERT_EQ(std::string(image.Xpm()[3 + y]).size(), 16u) << i;
            for (int x = 0; x < 16; ++x)
                bits += image.IsBlack(x, y) ? '#' : '.';
        }
        const bool blank = bits.find('#') == std::string::npos;
        // Picture 0 is the only one without a black pixel.
        EXPECT_EQ(blank, i == 0) << i;
        drawings.insert(bits);
    }
    EXPECT_EQ(drawings.size(), 21u);
    // Column 16 is just past the last one, 15, and reads as not black.
    EXPECT_FALSE(list.Get(1).IsBlack(16, 0));
}

} // namespace
} // namespace talvex

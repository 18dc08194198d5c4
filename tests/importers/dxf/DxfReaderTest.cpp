// The DXF member of the drawing import: dxflib's entities into the post-processor, what is
// skipped, ignored, mirrored and refused, and the windowless conversion with the saved settings.
#include "importers/DxfFixtures.h"

#include "core/Logging.h"
#include "core/MessageBoxHook.h"
#include "core/ParaFile.h"
#include "importers/DrawingImport.h"
#include "importers/dxf/DXF_Parser.h"
#include "machine/ParaFileFixture.h"

#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <filesystem>
#include <string>

namespace talvex {
namespace {

namespace fs = std::filesystem;

// Runs drawings built as DXF text through the real reader and checks what comes out. A test hands
// the text to Load, which writes it to the temporary folder, parses it and keeps the parser in
// parser_. The checks then look at the layers and the read report there, or let Convert run the
// windowless conversion and search the program text. Convert and the layer lookups need a Load
// before them, and the next Load replaces the parser, so references into its layers end with it.
// The last test goes through DrawingImportChain instead and has no use for parser_.
class DxfReaderTest : public test::ParaFileFixture {
protected:
    std::string Drawing(const std::string& bytes, const std::string& name = "drawing.dxf")
    {
        return dir_.Write(fs::path("data") / name, bytes).string();
    }
    // Reads the drawing; the parser stays for the checks.
    DXF_Parser& Load(const std::string& bytes, int expectedScore = 100)
    {
        // A new parser for each drawing, so no layer, count or error carries over from the one
        // before. The score only tells whether the file was taken for a drawing: files with faulty
        // numbers or a missing end still score 100 and are refused later, by the conversion.
        parser_ = std::make_unique<DXF_Parser>(Drawing(bytes));
        EXPECT_EQ(parser_->Load(), expectedScore);
        return *parser_;
    }
    // The conversion with the settings text; the program, or empty.
    std::string Convert(const std::string& settings = "")
    {
        auto file = FileWith(settings, "GuiSettings.txt");
        // A refused conversion and an unreadable program both come back as the empty string. Tests
        // that expect a refusal therefore look at GetError as well, and tests that compare two
        // programs first make sure that one is not empty.
        if (!parser_->StartConversation(*file))
            return {};
        return test::TempConfigDir::Read(parser_->GetOutputName()).value_or("");
    }
    int LayerIndex(const std::string& name) const
    {
        for (std::size_t i = 0; i < parser_->pp.layers.size(); ++i)
            if (parser_->pp.layers[i].name == name)
                return static_cast<int>(i);
        return -1;
    }
    const tLayer& LayerNamed(const std::string& name) const
    {
        const int i = LayerIndex(name);
        // For an unknown name the check reports it, then -1 becomes a huge index and at() throws.
        // The test ends there with the name in its output instead of reading outside the layers.
        EXPECT_GE(i, 0) << name;
        return parser_->pp.layers.at(static_cast<std::size_t>(i));
    }
    const tElement& FirstElement(const std::string& layer) const
    {
        // Needs a layer with a segment that has at least one element; a layer without segments
        // makes at(0) throw.
        return LayerNamed(layer).segments.at(0).elements.front();
    }

    std::unique_ptr<DXF_Parser> parser_;
};

using test::DxfArc;
using test::DxfBlock;
using test::DxfCircle;
using test::DxfDrawing;
using test::DxfExtrusion;
using test::DxfGroups;
using test::DxfLayer;
using test::DxfLine;
using test::DxfLwPolyline;

TEST_F(DxfReaderTest, RawMaterialLayersSwitchTheKnifeOnOnlyAfterTheNameStart)
{
    // The word begins at index 5 in "Part-Rohmaterial" and at index 0 in the other names, where it
    // does not count. The last name is in lower case but also starts with the word, so it does not
    // show whether case matters.
    const struct {
        const char* layer;
        bool knife;
    } cases[] = {{"Part-Rohmaterial", true}, {"Rohmaterial", false}, {"Rohmaterial-1", false}, {"rohmaterial-x", false}};
    for (const auto& c : cases) {
        Load(DxfDrawing(DxfLayer(c.layer), DxfLine(c.layer, 0, 0, 10, 0)));
        EXPECT_EQ(parser_->pp.IsTangentialKnife(), c.knife) << c.layer;
    }
}

TEST_F(DxfReaderTest, AuxiliaryLinesGoByLineTypeNotByLayer)
{
    // Level and mask belong to the whole process. They are opened for this one read, so that the
    // message about the dropped line is logged, and put back before the checks.
    const int level = GetLogLevel();
    const int mask = GetLogMask();
    SetLogLevel(kLogImportDebug & kLogLevelBits);
    SetLogMask(kLogImportFilter);
    // The two lines are crossed on purpose: one has the line type AXES on layer 0, the other lies
    // on the layer AXES with the line type CONTINUOUS. A filter that went by layer would drop the
    // wrong one.
    Load(DxfDrawing(DxfLayer("AXES"), DxfLine("0", 1, 2, 3, 4, DxfGroups({{6, "AXES"}})) +
                                          DxfLine("AXES", 0, 0, 5, 0, DxfGroups({{6, "CONTINUOUS"}}))));
    SetLogLevel(level);
    SetLogMask(mask);
    EXPECT_TRUE(LogHas("Hilfslinie (1.000, 2.000) (3.000, 4.000) ignoriert"));
    EXPECT_EQ(parser_->Report().auxiliaryLines, 1);
    EXPECT_EQ(LayerNamed("AXES").segments.size(), 1u);
    EXPECT_EQ(LayerIndex("0"), -1); // the dropped line added no layer
}

TEST_F(DxfReaderTest, EmptyFilesScoreZeroAndALayerTableAloneHasNothingToConvert)
{
    Load("", 0);
    Load(DxfGroups({{0, "SECTION"}, {2, "HEADER"}, {0, "ENDSEC"}, {0, "EOF"}}), 0);

    // A layer table is enough for the full score. That there is nothing to cut comes out only in
    // the conversion, which must then leave no file behind.
    Load(DxfDrawing(DxfLayer("Outline"), ""));
    EXPECT_EQ(Convert(), "");
    EXPECT_NE(parser_->GetError().find("no geometry"), std::string::npos) << parser_->GetError();
    EXPECT_FALSE(fs::exists(dir_.Root() / "data" / "drawing.dxf.nc"));
}

TEST_F(DxfReaderTest, KindsNotConvertedAreCountedAndTheRestIsWritten)
{
    const std::string ellipse = DxfGroups({{0, "ELLIPSE"}, {8, "L"}, {10, "0"}, {20, "0"}, {30, "0"}, {11, "5"},
                                           {21, "0"}, {31, "0"}, {40, "0.5"}, {41, "0"}, {42, "6.283"}});
    const std::string spline = DxfGroups({{0, "SPLINE"}, {8, "L"}, {70, "8"}, {71, "3"}, {72, "0"}, {73, "2"},
                                          {74, "0"}, {10, "0"}, {20, "0"}, {30, "0"}, {10, "1"}, {20, "1"}, {30, "0"}});
    // The drawing below is built without a block section, so PART is undefined. The report puts
    // the missing name into the key, which keeps different missing blocks apart.
    const std::string insert = DxfGroups({{0, "INSERT"}, {8, "L"}, {2, "PART"}, {10, "0"}, {20, "0"}, {30, "0"}});
    const std::string region = DxfGroups({{0, "REGION"}, {8, "L"}, {1, "abc"}});
    // Old-style polylines: a 3-D part as a polyface mesh (three vertices and a face record), a
    // 2 x 2 polygon mesh, then a plain one, which is still converted.
    const auto vertex = [](const char* x, const char* y, const char* z, const char* flags) {
        return DxfGroups({{0, "VERTEX"}, {8, "M"}, {10, x}, {20, y}, {30, z}, {70, flags}});
    };
    // Group 70 of the POLYLINE tells the three kinds apart: 64 here, 16 for the polygon mesh, 0
    // for the plain one. The face record's groups 71 to 73 come from a second string, yet belong
    // to the last VERTEX because no group 0 stands between them.
    const std::string polyface =
        DxfGroups({{0, "POLYLINE"}, {8, "M"}, {66, "1"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, "64"}, {71, "3"},
                   {72, "1"}}) +
        vertex("0", "0", "0", "192") + vertex("100", "0", "0", "192") + vertex("100", "100", "5", "192") +
        vertex("0", "0", "0", "128") + DxfGroups({{71, "1"}, {72, "2"}, {73, "3"}, {0, "SEQEND"}, {8, "M"}});
    const std::string polygonMesh =
        DxfGroups({{0, "POLYLINE"}, {8, "M"}, {66, "1"}, {10, "0"}, {20, "0"}, {30, "0"}, {70, "16"}, {71, "2"},
                   {72, "2"}}) +
        vertex("0", "50", "0", "64") + vertex("9", "50", "1", "64") + vertex("0", "60", "2", "64") +
        vertex("9", "60", "3", "64") + DxfGroups({{0, "SEQEND"}, {8, "M"}});
    const std::string plain = DxfGroups({{0, "POLYLINE"}, {8, "P"}, {66, "1"}, {10, "0"}, {20, "0"}, {30, "0"},
                                         {70, "0"}}) +
                              vertex("0", "20", "0", "0") + vertex("7", "20", "0", "0") +
                              DxfGroups({{0, "SEQEND"}, {8, "P"}});
    // The second LINE comes after all the skipped kinds. The count of two lines and the Y10 in the
    // program, its far end, show that reading goes on behind each of them.
    Load(DxfDrawing(DxfLayer("L"), DxfLine("L", 0, 0, 10, 0) + ellipse + spline + insert + region + polyface +
                                       polygonMesh + plain + DxfLine("L", 10, 0, 10, 10)));
    const DxfReadReport& r = parser_->Report();
    EXPECT_EQ(r.entities.at("LINE"), 2);
    // The file holds three POLYLINE entities; the two meshes are counted only among the ignored
    // kinds, under names of their own.
    EXPECT_EQ(r.entities.at("POLYLINE"), 1);
    EXPECT_EQ(r.ignored.at("ELLIPSE"), 1);
    EXPECT_EQ(r.ignored.at("SPLINE"), 1);
    EXPECT_EQ(r.ignored.at("INSERT of the undefined block \"PART\""), 1);
    EXPECT_EQ(r.ignored.at("REGION"), 1); // a kind dxflib does not know at all
    EXPECT_EQ(r.ignored.at("POLYFACE MESH"), 1);
    EXPECT_EQ(r.ignored.at("POLYGON MESH"), 1);
    // The notes list the kinds by name, not in the order of the drawing, where SPLINE comes
    // second.
    EXPECT_NE(r.Notes().find("ELLIPSE 1, INSERT of the undefined block \"PART\" 1, POLYFACE MESH 1, "
                             "POLYGON MESH 1, REGION 1, SPLINE 1"),
              std::string::npos)
        << r.Notes();
    EXPECT_EQ(LayerIndex("M"), -1);
    ASSERT_EQ(LayerNamed("P").segments.size(), 1u);
    EXPECT_EQ(LayerNamed("P").segments[0].elements.size(), 1u);
    const std::string program = Convert();
    EXPECT_NE(program.find(" Y10"), std::string::npos) << program;
}

TEST_F(DxfReaderTest, DownwardExtrusionsAreMirroredAndTiltedOnesRefused)
{
    // The direction of T, (0.6, 0, 0.8), has length 1, so the circle is refused for its tilt and
    // not for a malformed vector.
    Load(DxfDrawing(DxfLayer("A"),
                    DxfArc("A", 10, 5, 2, 0, 90, DxfExtrusion(-1)) + DxfCircle("C", 20, 0, 3, DxfExtrusion(-1)) +
                        DxfLwPolyline("P", {{{1, 0, 1}}, {{3, 0, 0}}}, false, DxfExtrusion(-1)) +
                        DxfCircle("T", 0, 0, 1, DxfGroups({{210, "0.6"}, {220, "0"}, {230, "0.8"}}))));
    // The arc from 0 to 90 degrees about (10, 5) seen from below: about (-10, 5) from 90 to 180.
    const tElement& arc = FirstElement("A");
    // Mirroring x turns the arc's start (12, 5) into (-12, 5) and its end (10, 7) into (-10, 7).
    // The two ends then change places, so that the arc still runs counter-clockwise: it starts at
    // (-10, 7).
    EXPECT_NEAR(arc.centre.x, -10, 1e-9);
    EXPECT_NEAR(arc.centre.y, 5, 1e-9);
    EXPECT_NEAR(arc.start.x, -10, 1e-9);
    EXPECT_NEAR(arc.start.y, 7, 1e-9);
    EXPECT_NEAR(arc.end.x, -12, 1e-9);
    EXPECT_NEAR(arc.end.y, 5, 1e-9);
    EXPECT_NEAR(FirstElement("C").centre.x, -20, 1e-9);
    // The half circle bulging below the span from (1, 0) to (3, 0), mirrored: from (-1, 0) to
    // (-3, 0), still below, so clockwise seen from above.
    const tElement& span = FirstElement("P");
    EXPECT_EQ(span.type, kElementPolyArc);
    EXPECT_NEAR(span.start.x, -1, 1e-9);
    EXPECT_NEAR(span.end.x, -3, 1e-9);
    EXPECT_NEAR(span.centre.x, -2, 1e-9);
    // The ends of a polyline span keep their order, because its neighbours join there. So the
    // mirroring shows in the sign of the sweep, not in swapped ends as with the arc.
    EXPECT_LT(span.sweep, 0);
    EXPECT_EQ(parser_->Report().mirrored, 3);
    EXPECT_EQ(parser_->Report().tilted, 1);
    // Either result will do: the layer T was never made, or it was made and stayed empty.
    EXPECT_TRUE(LayerIndex("T") < 0 || LayerNamed("T").segments.empty());
}

// "*U" blocks are what CAD programs make of dynamic blocks: placed where an INSERT names them.
TEST_F(DxfReaderTest, AnonymousBlocksAndPaperSpaceAreSkippedNamedAndUBlocksPlacedByTheirInserts)
{
    const std::string blocks = DxfBlock("*D1", DxfLine("DIM", 0, 0, 50, 0) + DxfLine("DIM", 0, 1, 50, 1)) +
                               DxfBlock("*Paper_Space", "") + DxfBlock("BOLT", DxfCircle("Holes", 5, 5, 2)) +
                               DxfBlock("*U7", DxfCircle("Dynamic", 1, 0, 4)) +
                               DxfBlock("*U8", DxfCircle("Dynamic", 0, 0, 9));
    const auto insert = [](const std::string& name, const std::string& x) {
        return DxfGroups({{0, "INSERT"}, {8, "Outline"}, {2, name}, {10, x}, {20, "0"}, {30, "0"}});
    };
    // The second line carries group 67 with 1, which puts it in paper space. Were it read, Outline
    // would have more than the one segment checked below.
    Load(DxfDrawing(DxfLayer("Outline"),
                    DxfLine("Outline", 0, 0, 10, 0) + DxfLine("Outline", 0, 0, 0, 80, DxfGroups({{67, "1"}})) +
                        insert("BOLT", "30") + insert("*U7", "100"),
                    blocks));
    const DxfReadReport& r = parser_->Report();
    // *D1 and *Paper_Space. The *U blocks are not counted here, not even *U8, which is never
    // inserted.
    EXPECT_EQ(r.anonymousBlocks, 2);
    EXPECT_EQ(r.paperSpace, 1);
    EXPECT_EQ(r.entities.at("INSERT"), 2);
    EXPECT_EQ(r.ignored.size(), 0u);
    EXPECT_EQ(LayerIndex("DIM"), -1);
    EXPECT_EQ(LayerNamed("Outline").segments.size(), 1u);
    ASSERT_EQ(LayerNamed("Holes").segments.size(), 1u); // only where it is inserted
    // The circle's centre in the block plus the insertion point: 5 + 30 here, 1 + 100 for *U7. The
    // radius 4 below tells *U7 from *U8, whose circle has 9.
    EXPECT_NEAR(FirstElement("Holes").centre.x, 35, 1e-9);
    ASSERT_EQ(LayerNamed("Dynamic").segments.size(), 1u); // *U8 is named by no INSERT
    EXPECT_NEAR(FirstElement("Dynamic").centre.x, 101, 1e-9);
    EXPECT_NEAR(FirstElement("Dynamic").radius, 4, 1e-9);
}

// A drawing with blocks cuts the same program as the same drawing with every INSERT written out.
TEST_F(DxfReaderTest, BlocksAreCutWhereTheyAreInsertedAndNowhereElse)
{
    // The extra groups follow the INSERT's own without a group 0 between, so scale (41 to 43) and
    // rotation (50) belong to the same entity.
    const auto insert = [](const std::string& layer, const std::string& name, double x, double y,
                           const std::string& extra = "") {
        return DxfGroups({{0, "INSERT"}, {8, layer}, {2, name}, {10, test::DxfNumber(x)}, {20, test::DxfNumber(y)},
                          {30, "0"}}) +
               extra;
    };
    const std::string plate = DxfLine("CUT", 0, 0, 140, 0) + DxfLine("CUT", 140, 0, 140, 90) +
                              DxfLine("CUT", 140, 90, 0, 90) + DxfLine("CUT", 0, 90, 0, 0);
    // HOLE: a circle about the origin and a notch on layer 0, which takes the INSERT's layer.
    const std::string hole = DxfBlock("HOLE", DxfCircle("0", 0, 0, 3) + DxfLine("0", 3, 0, 8, 0));
    // PAIR: HOLE twice and an arc; placed turned by 180 degrees.
    const std::string pair = DxfBlock("PAIR", insert("0", "HOLE", 0, 0) + insert("0", "HOLE", 20, 0) +
                                                  DxfArc("ARC", 10, 0, 4, 0, 90));
    // The written drawings are worked out by hand. Scaled by 2 and turned by 90 degrees about
    // (100, 45), the notch from (3, 0) to (8, 0) becomes (0, 6) to (0, 16), so (100, 51) to (100,
    // 61). PAIR turned by 180 degrees at (60, 20) puts its second HOLE at 60 - 20 = 40 and turns
    // the arc from 0 to 90 into 180 to 270. The arc stays on ARC, while what lies on layer 0 moves
    // to CUT.
    const struct {
        const char* name;
        std::string blocks;
        std::string entities;
        std::string written; // the same drawing without blocks
    } cases[] = {
        {"a definition never inserted", hole, plate, plate},
        {"inserted twice, once scaled and turned", hole,
         plate + insert("CUT", "HOLE", 40, 45) +
             insert("CUT", "HOLE", 100, 45, DxfGroups({{41, "2"}, {42, "2"}, {43, "1"}, {50, "90"}})),
         plate + DxfCircle("CUT", 40, 45, 3) + DxfLine("CUT", 43, 45, 48, 45) + DxfCircle("CUT", 100, 45, 6) +
             DxfLine("CUT", 100, 51, 100, 61)},
        {"nested", hole + pair, plate + insert("CUT", "PAIR", 60, 20, DxfGroups({{50, "180"}})),
         plate + DxfCircle("CUT", 60, 20, 3) + DxfLine("CUT", 57, 20, 52, 20) + DxfCircle("CUT", 40, 20, 3) +
             DxfLine("CUT", 37, 20, 32, 20) + DxfArc("ARC", 50, 20, 4, 180, 270)},
        {"defined in place, inserted once at the origin",
         DxfBlock("HOLES", DxfCircle("DRILL", 40, 45, 3) + DxfCircle("DRILL", 100, 45, 3)),
         insert("CUT", "HOLES", 0, 0) + plate, DxfCircle("DRILL", 40, 45, 3) + DxfCircle("DRILL", 100, 45, 3) + plate},
    };
    // Both drawings of a case declare the same layers in the same order, so only the entities can
    // make their programs differ.
    const std::string layers = DxfLayer("CUT") + DxfLayer("DRILL") + DxfLayer("ARC");
    // This makes stray geometry visible everywhere: HOLE read as a contour at the origin would
    // reach to x = -3, move the zero point and shift the coordinates of the plate.
    const std::string settings = "DXF_OffsetSel=1\r\n"; // lower left corner: the extents count
    for (const auto& c : cases) {
        Load(DxfDrawing(layers, c.written));
        const std::string expected = Convert(settings);
        // Without this, two refused conversions would count as equal programs.
        ASSERT_NE(expected, "") << c.name;
        Load(DxfDrawing(layers, c.entities, c.blocks));
        EXPECT_EQ(Convert(settings), expected) << c.name;
    }
}

// An array's cells cost as much as its entities: one of an empty block, or arrays inside arrays,
// is refused before the first cell is placed.
TEST_F(DxfReaderTest, BlockArraysAreCountedAgainstTheBudgetBeforeTheyArePlaced)
{
    const auto array = [](const std::string& name, int columns, int rows) {
        return DxfGroups({{0, "INSERT"}, {8, "CUT"}, {2, name}, {10, "0"}, {20, "0"}, {30, "0"},
                          {70, std::to_string(columns)}, {71, std::to_string(rows)}, {44, "10"}, {45, "20"}});
    };
    // ROW and GRID are arrays themselves, so the counts multiply: 1100 rows of ROW are 1,100,000
    // cells without a single segment, and two of GRID are 2,000,000 circles.
    const std::string blocks = DxfBlock("EMPTY", "") + DxfBlock("HOLE", DxfCircle("0", 0, 0, 1)) +
                               DxfBlock("ROW", array("EMPTY", 1000, 1)) + DxfBlock("GRID", array("HOLE", 1000, 1000));
    const struct {
        const char* name;
        std::string entities;
        std::size_t circles; // placed when it is taken
    } cases[] = {
        {"an empty block as 32767 x 32767", array("EMPTY", 32767, 32767), 0},
        {"1100 rows of an empty 1000-cell array", array("ROW", 1, 1100), 0},
        {"a million holes twice over", array("GRID", 2, 1), 0},
        {"a 3 x 2 array", array("HOLE", 3, 2), 6},
    };
    for (const auto& c : cases) {
        // The line outside the blocks gives even the empty arrays something to cut, so a refusal
        // cannot come from missing geometry.
        Load(DxfDrawing(DxfLayer("CUT"), DxfLine("CUT", -5, -5, 50, -5) + c.entities, blocks));
        if (c.circles == 0) {
            EXPECT_EQ(Convert(), "") << c.name;
            EXPECT_NE(parser_->GetError().find("place more than 1000000 segments"), std::string::npos)
                << c.name << ": " << parser_->GetError();
            continue;
        }
        EXPECT_EQ(parser_->ReadFault(), "") << c.name;
        const tLayer& cut = LayerNamed("CUT");
        // Six circles and the line. The last cell of the 3 x 2 array is column 2, row 1, at (2 *
        // 10, 1 * 20).
        ASSERT_EQ(cut.segments.size(), c.circles + 1) << c.name;
        EXPECT_NEAR(cut.segments.back().elements.front().centre.x, 20, 1e-9) << c.name;
        EXPECT_NEAR(cut.segments.back().elements.front().centre.y, 20, 1e-9) << c.name;
    }
}

// A placed polyline costs its segments: one of 10,000 vertices in a 700 x 700 array (4.9 billion
// segments in 180 KB) passed as 490,000 entities and ran the import out of memory.
TEST_F(DxfReaderTest, APolylinePlacedManyTimesCostsItsSegments)
{
    // Open, so 10,000 vertices make 9,999 segments. y alternates between 0 and 1, which leaves no
    // two neighbouring segments in one line.
    std::string zigzag = DxfGroups({{0, "LWPOLYLINE"}, {8, "CUT"}, {90, "10000"}, {70, "0"}});
    for (int i = 0; i < 10000; ++i)
        zigzag += DxfGroups({{10, std::to_string(i)}, {20, std::to_string(i % 2)}});
    const auto array = [](int columns, int rows) {
        return DxfGroups({{0, "INSERT"}, {8, "CUT"}, {2, "ZIGZAG"}, {10, "0"}, {20, "0"}, {30, "0"},
                          {70, std::to_string(columns)}, {71, std::to_string(rows)}, {44, "10"}, {45, "20"}});
    };
    Load(DxfDrawing(DxfLayer("CUT"), array(700, 700), DxfBlock("ZIGZAG", zigzag)));
    EXPECT_EQ(Convert(), "");
    EXPECT_NE(parser_->GetError().find("place more than 1000000 segments"), std::string::npos) << parser_->GetError();
    // 101 placements of 9,999 segments are over the budget.
    Load(DxfDrawing(DxfLayer("CUT"), array(101, 1), DxfBlock("ZIGZAG", zigzag)));
    EXPECT_EQ(Convert(), "");
    EXPECT_NE(parser_->GetError().find("place more than 1000000 segments"), std::string::npos) << parser_->GetError();
    // Two placements are 19,998 segments and well within the budget. The layer still counts 2,
    // because a whole polyline is one entry in its segments; the budget counts the spans.
    Load(DxfDrawing(DxfLayer("CUT"), array(2, 1), DxfBlock("ZIGZAG", zigzag)));
    EXPECT_EQ(parser_->ReadFault(), "");
    EXPECT_EQ(LayerNamed("CUT").segments.size(), 2u);
}

// Each placed circle or line is a contour of its own, with the moves to it and away from it: a
// block of 968 circles placed 1000 times passed as 969,000 segments and wrote 7.7 million lines.
// Placed lines that meet are one contour: a square of four lines costs what the polyline square
// costs (a cell, four segments and the moves of one contour), not four contours' moves.
TEST_F(DxfReaderTest, PlacedCirclesAndLinesCostTheirContoursMoves)
{
    const auto array = [](const char* name, int columns, int rows) {
        return DxfGroups({{0, "INSERT"}, {8, "CUT"}, {2, name}, {10, "0"}, {20, "0"}, {30, "0"},
                          {70, std::to_string(columns)}, {71, std::to_string(rows)}, {44, "10"}, {45, "10"}});
    };
    std::string holes;
    // 44 columns and 22 rows, 4 apart. With radius 1 the circles of a block do not touch, so each
    // is a contour of its own.
    for (int i = 0; i < 968; ++i)
        holes += DxfCircle("0", i % 44 * 4, i / 44 * 4, 1);
    // Each line begins where the one before ends. The side of 5 is half the cell distance of 10,
    // so neighbouring squares do not meet and cannot join into one contour.
    const std::string lineSquare = DxfLine("0", 0, 0, 5, 0) + DxfLine("0", 5, 0, 5, 5) +
                                   DxfLine("0", 5, 5, 0, 5) + DxfLine("0", 0, 5, 0, 0);
    // POLYSQUARE starts at (0, 5) on purpose. The last line of LINESQUARE runs from there to (0,
    // 0), where the contour so far begins, and is put in front of it. Another first vertex would
    // start the cut elsewhere, and the programs compared at the end would differ.
    const std::string blocks =
        DxfBlock("HOLE", DxfCircle("0", 0, 0, 1)) + DxfBlock("HOLES", holes) +
        DxfBlock("DASH", DxfLine("0", 0, 0, 5, 0)) + DxfBlock("EMPTY", "") +
        DxfBlock("LINESQUARE", lineSquare) +
        DxfBlock("POLYSQUARE",
                 DxfLwPolyline("0", {{{0, 5, 0}}, {{0, 0, 0}}, {{5, 0, 0}}, {{5, 5, 0}}}, true));
    // 960,000 empty cells leave 40,000 of the budget: 5,000 squares at 8 each.
    const std::string filler = array("EMPTY", 1000, 960);
    // A square costs 1 cell, 4 segments and 3 moves. 5,000 of them and the filler make exactly
    // 1,000,000, which is still taken; one more makes 1,000,008. The 300,000 lines cost 1 + 1 + 3
    // each, 1,500,000 in all, but would pass at 600,000 without the moves.
    const struct {
        const char* name;
        std::string entities;
        std::size_t segments; // 0: refused
    } cases[] = {
        {"968,000 circles", array("HOLES", 1000, 1), 0},
        {"300,000 lines", array("DASH", 1000, 300), 0},
        {"1,000 circles", array("HOLE", 100, 10), 1001},
        {"5,000 squares of lines", filler + array("LINESQUARE", 100, 50), 5001},
        {"5,000 polyline squares", filler + array("POLYSQUARE", 100, 50), 5001},
        {"5,001 squares of lines", filler + array("LINESQUARE", 5001, 1), 0},
        {"5,001 polyline squares", filler + array("POLYSQUARE", 5001, 1), 0},
    };
    for (const auto& c : cases) {
        Load(DxfDrawing(DxfLayer("CUT"), DxfLine("CUT", -5, -5, 50, -5) + c.entities, blocks));
        if (c.segments != 0) {
            EXPECT_EQ(parser_->ReadFault(), "") << c.name;
            EXPECT_EQ(LayerNamed("CUT").segments.size(), c.segments) << c.name;
            continue;
        }
        // Refused before the first cell is placed.
        EXPECT_EQ(LayerNamed("CUT").segments.size(), 1u) << c.name;
        EXPECT_NE(parser_->ReadFault().find("place more than 1000000 segments"), std::string::npos)
            << c.name << ": " << parser_->ReadFault();
    }
    // The joined squares write the program of the polyline squares (the closing line joins in
    // front of the first).
    Load(DxfDrawing(DxfLayer("CUT"), array("LINESQUARE", 2, 2), blocks));
    const std::string lines = Convert();
    ASSERT_NE(lines, "") << parser_->GetError();
    Load(DxfDrawing(DxfLayer("CUT"), array("POLYSQUARE", 2, 2), blocks));
    EXPECT_EQ(Convert(), lines);
}

TEST_F(DxfReaderTest, TheLowerLeftZeroHoldsTheRoundEndsOfASlot)
{
    // Each bulge of 1 is a half circle of radius 5, so the slot reaches from x = -5 to 25. With
    // the zero at its lower left corner the vertex (0, 0) becomes X5 Y0; extents taken from the
    // vertices alone would leave it at X0.
    Load(DxfDrawing(DxfLayer("L"), DxfLwPolyline("L", {{{0, 0, 0}}, {{20, 0, 1}}, {{20, 10, 0}}, {{0, 10, 1}}}, true)));
    const std::string program = Convert("DXF_OffsetSel=1\r\n");
    ASSERT_NE(program, "");
    EXPECT_EQ(program.find("X-"), std::string::npos) << program;
    EXPECT_NE(program.find("X5 Y0"), std::string::npos) << program;
}

TEST_F(DxfReaderTest, LaserPowerIsCutToAWholePercentAtEachCut)
{
    Load(DxfDrawing(DxfLayer("L"), DxfLine("L", 0, 0, 10, 0) + DxfLine("L", 0, 20, 10, 20)));
    const std::string program = Convert("DXF_Laser=1\r\nDXF_LaserPower=37.9\r\n");
    std::size_t count = 0;
    // One switch-on for each of the two separate lines. The search would also find "M3 S37.9",
    // which is why the check below rules that text out.
    for (std::size_t at = program.find("M3 S37"); at != std::string::npos; at = program.find("M3 S37", at + 1))
        ++count;
    EXPECT_EQ(count, 2u) << program;
    EXPECT_EQ(program.find("S37.9"), std::string::npos);
}

TEST_F(DxfReaderTest, TheProgramIsTheDrawingsNameWithNcAppended)
{
    Load(DxfDrawing(DxfLayer("L"), DxfLine("L", 0, 0, 10, 0)));
    const std::string program = Convert();
    // The ending is added to the full name, .dxf included, and the program lies beside the
    // drawing.
    EXPECT_EQ(parser_->GetOutputName(), (dir_.Root() / "data" / "drawing.dxf.nc").string());
    EXPECT_TRUE(program.ends_with("M30\r\n")) << program;
}

TEST_F(DxfReaderTest, IndividualLayerDataNeedsARowForEveryLayerWithContoursOrDrillPoints)
{
    const std::string drawing = DxfDrawing(DxfLayer("Outline") + DxfLayer("Pocket"),
                                           DxfLine("Outline", 0, 0, 10, 0) + DxfLine("Pocket", 0, 5, 10, 5) +
                                               DxfGroups({{0, "POINT"}, {8, "Holes"}, {10, "1"}, {20, "1"}, {30, "0"}}));
    // The number at the end of a key ties it to its row. Only Outline has one at first, so the
    // error must name both Pocket and Holes, although Holes has a single point and is missing from
    // the layer table.
    const std::string rows = "DXF_Individual=1\r\nDXF_LAYER_Name_00=Outline\r\nDXF_LAYER_XYFeed_00=1234\r\n"
                             "DXF_LAYER_TimeStamp_00=5\r\n";
    Load(drawing);
    EXPECT_EQ(Convert(rows), "");
    EXPECT_NE(parser_->GetError().find("Not all Layer could be assigned"), std::string::npos);
    EXPECT_NE(parser_->GetError().find("\"Pocket\""), std::string::npos) << parser_->GetError();
    EXPECT_NE(parser_->GetError().find("\"Holes\""), std::string::npos); // drill points alone too
    EXPECT_FALSE(fs::exists(dir_.Root() / "data" / "drawing.dxf.nc"));

    Load(drawing);
    const std::string program = Convert(rows + "DXF_LAYER_Name_01=Pocket\r\nDXF_LAYER_XYFeed_01=4321\r\n"
                                               "DXF_LAYER_Name_02=Holes\r\nDXF_LAYER_drillFeed_02=222\r\n");
    // The three feeds differ, so each one found proves that its own row was used; 222 can only
    // come from the drill feed of Holes.
    EXPECT_NE(program.find("F222"), std::string::npos) << program;
    EXPECT_NE(program.find("F1234"), std::string::npos) << program;
    EXPECT_NE(program.find("F4321"), std::string::npos) << program;
    // The settings gave the row the stamp 5; a greater one shows that the conversion renewed it.
    EXPECT_GT(parser_->config.rows[0].timeStamp, 5);
}

TEST_F(DxfReaderTest, BadFilesAreRefusedWithTheirCountAndFirstCase)
{
    const std::string good = DxfDrawing(DxfLayer("L"), DxfLine("L", 0, 0, 10, 0) + DxfLine("L", 10, 0, 10, 5));
    std::string nan = good;
    // Each replacement hits the first place where the number stands: the end x of the first line
    // here, the end y of the second line below. 1e400 is too large for a double and fails as a
    // number. 1e300 is a finite double, so it passes that check and is refused with its entity.
    nan.replace(nan.find("10.000000"), 9, "nan");
    std::string huge = good;
    huge.replace(huge.find("5.000000"), 8, "1e400");
    std::string beyond = good;
    beyond.replace(beyond.find("5.000000"), 8, "1e300");
    // The polyline announces two billion vertices and brings one.
    const std::string count =
        DxfDrawing(DxfLayer("L"), DxfGroups({{0, "LWPOLYLINE"}, {8, "L"}, {90, "2000000000"}, {10, "0"}, {20, "0"}}));
    const struct {
        std::string bytes;
        const char* error;
    } cases[] = {
        {nan, "1 faulty values; the first: line"},
        {huge, "\"1e400\" is no finite number"},
        {beyond, "1 entities with unusable numbers; the first: LINE"},
        {count, "more than the file can hold"},
        {good.substr(0, good.size() - 8), "truncated"},
        {good.substr(0, good.find("ENTITIES") + 20), "truncated"},
    };
    for (const auto& c : cases) {
        Load(c.bytes);
        EXPECT_EQ(Convert(), "") << c.error;
        EXPECT_NE(parser_->GetError().find(c.error), std::string::npos) << parser_->GetError();
        EXPECT_FALSE(fs::exists(dir_.Root() / "data" / "drawing.dxf.nc"));
    }
}

TEST_F(DxfReaderTest, LayerNamesReachTheModelAsUtf8)
{
    // The byte E4 followed by a plain letter is not valid UTF-8 and becomes C3 A4, while the
    // second name already is UTF-8 and must not be converted again. The name has to come out the
    // same from the layer table and from the line, or the line would miss its layer. The hex
    // escapes end correctly only because s and n are no hex digits.
    Load(DxfDrawing(DxfLayer("Fr\xe4se"), DxfLine("Fr\xe4se", 0, 0, 10, 0) + DxfLine("Gr\xc3\xbcn", 0, 0, 0, 10)));
    EXPECT_GE(LayerIndex("Fr\xc3\xa4se"), 0);
    EXPECT_EQ(LayerNamed("Fr\xc3\xa4se").segments.size(), 1u);
    EXPECT_GE(LayerIndex("Gr\xc3\xbcn"), 0);
}

TEST_F(DxfReaderTest, ACommaLocaleWritesTheSameProgram)
{
    const std::string drawing =
        DxfDrawing(DxfLayer("L"), DxfArc("L", 1.25, 2.5, 3.75, 10.5, 99.5) + DxfLine("L", 0.125, 0, 10.5, 0.25));
    Load(drawing);
    const std::string pointProgram = Convert("DXF_ZTiefe=-1.5\r\n");
    ASSERT_NE(pointProgram, "");
    // Kept as a string, since a later setlocale call may overwrite the text behind the returned
    // pointer.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "no de_DE.UTF-8 locale";
    // The drawing is read again under the comma locale, so the numbers of the drawing and the
    // settings are covered as well as those written.
    Load(drawing);
    const std::string commaProgram = Convert("DXF_ZTiefe=-1.5\r\n");
    std::setlocale(LC_ALL, before.c_str());
    EXPECT_EQ(commaProgram, pointProgram);
}

TEST_F(DxfReaderTest, TheChainConvertsADrawingAndShowsWhyAFaultyOneIsNot)
{
    std::vector<std::string> boxes;
    // The handler holds a reference to boxes and applies to the whole process. It is put back
    // before the checks, because the ASSERT can leave the test early and boxes would be gone.
    const auto previous =
        SetMessageBoxHandler([&boxes](std::string_view, std::string_view text) { boxes.emplace_back(text); });
    // The chain takes the process-wide settings file; the defaults suffice here.
    DrawingImportChain chain;
    chain.Set(ImporterSlot::kDxf, DxfImporterFactory());
    const std::string good = Drawing(DxfDrawing(DxfLayer("L"), DxfLine("L", 0, 0, 10, 0)), "good.dxf");
    const DrawingImportResult ok = chain.Import(good, nullptr);
    EXPECT_EQ(ok.outcome, DrawingImportResult::Outcome::kConverted);
    EXPECT_EQ(ok.program, good + ".nc");
    const std::string bad = Drawing(DxfDrawing(DxfLayer("L"), ""), "bad.dxf");
    const DrawingImportResult refused = chain.Import(bad, nullptr);
    SetMessageBoxHandler(previous);
    EXPECT_EQ(refused.outcome, DrawingImportResult::Outcome::kCancelled);
    // One box for two imports: the good drawing showed none, the refused one showed its reason
    // once.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("no geometry"), std::string::npos) << boxes[0];
}

} // namespace
} // namespace talvex

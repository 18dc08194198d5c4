// The SmartWOP member of the drawing import: the marker search, the two header variants, the
// conversion without a dialog and its refusal when the SmartWOP definitions are incomplete.
#include "importers/DxfFixtures.h"

#include "core/MessageBoxHook.h"
#include "importers/DrawingImport.h"
#include "importers/dxf/DXF_Parser.h"
#include "importers/dxf/SmartWOP_Parser.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace talvex {
namespace {

namespace fs = std::filesystem;
using test::DxfBlock;
using test::DxfDrawing;
using test::DxfGroups;
using test::DxfLayer;
using test::DxfLine;
using test::DxfText;
using test::SmartWopMarked;

// A SmartWOP job: the feed, tool and workpiece layers, a contour layer, and a raw-material layer.
std::string Job(bool withToolLayer = true)
{
    // In the plain form the layer names themselves carry the definitions, so the drawing needs no
    // text entities. The lines lie on Z5F2000 only; the other layers are there for their names.
    std::string layers = DxfLayer("W_FM10000FZ2000S18000ZW15") + DxfLayer("WERKSTK_19_5") + DxfLayer("Z5F2000") +
                         DxfLayer("Part-Rohmaterial");
    // Leaving this layer out gives a drawing that still has the marker and a contour but no tool,
    // which MissingDefinitionsRefuseTheImport needs.
    if (withToolLayer)
        layers += DxfLayer("W_D8ZP5ZF3AB20");
    // The second line starts at 50,0 where the first ends, so the two form one open contour.
    return SmartWopMarked("created by SMARTWOP", DxfDrawing(layers, DxfLine("Z5F2000", 0, 0, 50, 0) +
                                                                        DxfLine("Z5F2000", 50, 0, 50, 30)));
}

// The fixture gives each test its own temporary directory. File() uses the name job.dxf unless
// told otherwise, so a second call within one test replaces the drawing written before, while a
// program already written beside it stays.
class SmartWopReaderTest : public ::testing::Test {
protected:
    std::string File(const std::string& bytes, const std::string& name = "job.dxf")
    {
        return dir_.Write(name, bytes).string();
    }

    test::TempConfigDir dir_;
};

// Two answers are checked for each drawing: whether the marker is there at all, and whether it has
// the prefix that selects the multi-tool form. Both depend on upper case: "talvex-SMARTWOP" is
// still detected, but counts as the plain marker.
TEST_F(SmartWopReaderTest, TheMarkerIsFoundInsideWordsButNotInLowerCase)
{
    const struct {
        std::string bytes;
        bool detected;
        bool prefixed;
    } cases[] = {
        {SmartWopMarked("xxSMARTWOPxx", ""), true, false},
        {DxfText("0", "made by MYSMARTWOP2"), true, false},
        {SmartWopMarked("smartwop", ""), false, false},
        {SmartWopMarked("TALVEX-SMARTWOP", ""), true, true},
        {SmartWopMarked("talvex-SMARTWOP", ""), true, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        SmartWOP_Parser parser(File(c.bytes));
        // The second round shows that Detect can be repeated on one reader: the flags must come
        // out the same and not build on the first call.
        for (int twice = 0; twice < 2; ++twice) {
            EXPECT_EQ(parser.Detect(), c.detected) << c.bytes;
            EXPECT_EQ(parser.PrefixedMarker(), c.prefixed) << c.bytes;
            // A detected drawing has exactly one of the two markers, and an undetected one has
            // neither.
            EXPECT_EQ(parser.PlainMarker(), c.detected && !c.prefixed) << c.bytes;
        }
    }
    // A path that cannot be opened must give a plain false, like a drawing without the marker.
    EXPECT_FALSE(SmartWOP_Parser((dir_.Root() / "missing.dxf").string()).Detect());
}

TEST_F(SmartWopReaderTest, AJobConvertsWithLineNumbersAndG64AndNoKnife)
{
    SmartWOP_Parser parser(File(Job()));
    ASSERT_EQ(parser.Load(), 100);
    // Convert gets a null pointer because no dialog takes part; the settings have to come from the
    // drawing's definitions alone.
    ASSERT_TRUE(parser.Convert(nullptr)) << parser.GetError();
    EXPECT_EQ(parser.GetOutputName(), (dir_.Root() / "job.dxf.nc").string());
    EXPECT_FALSE(parser.pp.IsTangentialKnife());
    // A program that cannot be read becomes an empty string, so the searches below fail as
    // ordinary expectations.
    const std::string program = test::TempConfigDir::Read(parser.GetOutputName()).value_or("");
    EXPECT_NE(program.find("(Filter Version: SmartWOP 1.04"), std::string::npos) << program;
    EXPECT_NE(program.find("G64"), std::string::npos);
    EXPECT_EQ(program.find("G61"), std::string::npos);
    // The newline in front ties the number to the start of a line, so an N20 elsewhere in a line
    // does not count.
    EXPECT_NE(program.find("\nN20 "), std::string::npos);
    EXPECT_TRUE(program.ends_with("M30\r\n"));
}

TEST_F(SmartWopReaderTest, TheMultiToolFormReadsItsTexts)
{
    // The contour layer A holds a text naming tool W3, and the text on layer T that begins with W3
    // describes that tool. The reader has to join the two through this number.
    const std::string drawing =
        DxfDrawing(DxfLayer("A") + DxfLayer("T"), DxfText("A", "Z5W3F2000") + DxfText("T", "W3AB10ZP2FM5000FZ800S16000") +
                                                      DxfText("T", "WERKSTK_19") + DxfLine("A", 0, 0, 40, 0));
    SmartWOP_Parser parser(File(SmartWopMarked("TALVEX-SMARTWOP", drawing)));
    ASSERT_TRUE(parser.Detect());
    ASSERT_TRUE(parser.Import(nullptr)) << parser.GetError();
    const std::string program = test::TempConfigDir::Read(parser.GetOutputName()).value_or("");
    EXPECT_NE(program.find("(Import-Filter Version: SmartWOP 1.05"), std::string::npos) << program;
    // The only 5000 in the drawing is FM5000 in the tool's text, and that spelling does not
    // contain "F5000". A match is therefore a feed word made from the tool's value, even though
    // the layer's own text says F2000.
    EXPECT_NE(program.find("F5000"), std::string::npos) << program;
}

// Detection looks at the marker only, so an incomplete job is still claimed by this reader and is
// refused later, in Import, with an error naming the absent W_D definition.
TEST_F(SmartWopReaderTest, MissingDefinitionsRefuseTheImport)
{
    SmartWOP_Parser parser(File(Job(false)));
    ASSERT_TRUE(parser.Detect());
    EXPECT_FALSE(parser.Import(nullptr));
    EXPECT_NE(parser.GetError().find("W_D"), std::string::npos) << parser.GetError();
    EXPECT_FALSE(fs::exists(dir_.Root() / "job.dxf.nc"));
    // This drawing is complete, so the refusal can only come from the order of calls: Import needs
    // a successful Detect on the same reader first.
    SmartWOP_Parser notDetected(File(Job()));
    EXPECT_FALSE(notDetected.Import(nullptr));
}

TEST_F(SmartWopReaderTest, TheChainGivesSmartWopDrawingsToTheirReaderAndOthersToTheDxfReader)
{
    // The empty handler keeps a message from opening a box and halting the test. The handler is
    // global, so the previous one is put back before the results are checked.
    const auto previous = SetMessageBoxHandler([](std::string_view, std::string_view) {});
    DrawingImportChain chain;
    chain.Set(ImporterSlot::kSmartWop, SmartWopImporterFactory());
    chain.Set(ImporterSlot::kDxf, DxfImporterFactory());
    const DrawingImportResult job = chain.Import(File(Job()), nullptr);
    // The second drawing has no marker, so the SmartWOP reader has to pass it on to the DXF slot.
    // Its own name keeps its output apart from that of job.dxf.
    const DrawingImportResult plain =
        chain.Import(File(DxfDrawing(DxfLayer("L"), DxfLine("L", 0, 0, 9, 0)), "plain.dxf"), nullptr);
    SetMessageBoxHandler(previous);
    EXPECT_EQ(job.importer, ImporterSlot::kSmartWop);
    EXPECT_EQ(job.outcome, DrawingImportResult::Outcome::kConverted);
    EXPECT_EQ(plain.importer, ImporterSlot::kDxf);
    EXPECT_EQ(plain.outcome, DrawingImportResult::Outcome::kConverted);
}

// Placed contours count once per depth pass: 1,000 passes of 10 mm squares placed 143 times
// hold 1,001,000 lines of the budget's million, though the placement itself costs 1,144. It
// used to write them all (a 575-byte drawing wrote 23 million lines on the window's thread).
TEST_F(SmartWopReaderTest, PlacedContoursAreCountedOverTheirDepthPasses)
{
    // The underscore in ZF0_1 stands for the decimal point: 100 mm of material at 0.1 mm a pass
    // gives the 1,000 passes.
    const std::string layers = DxfLayer("W_FM10000FZ2000S18000ZW15") + DxfLayer("WERKSTK_100") +
                               DxfLayer("W_D8ZP5ZF0_1AB20") + DxfLayer("Z0F2000");
    // The block's lines lie on layer 0, which in DXF means that they take the layer of the insert,
    // here the contour layer Z0F2000.
    const std::string square =
        DxfBlock("SQUARE", DxfLine("0", 0, 0, 10, 0) + DxfLine("0", 10, 0, 10, 10) +
                               DxfLine("0", 10, 10, 0, 10) + DxfLine("0", 0, 10, 0, 0));
    // A square counts as 7 lines a pass, so 143 x 7 x 1,000 = 1,001,000 is just over the limit,
    // while 142 squares would give 994,000. Ten squares give 70,000 and must still convert at the
    // full 1,000 passes.
    const struct {
        int cells;
        bool refused;
    } cases[] = {{143, true}, {10, false}};
    for (const auto& c : cases) {
        // Group 70 is the number of columns, 71 the number of rows and 44 the column spacing. At
        // 20 mm the 10 mm squares stay 10 mm apart and cannot join into one contour.
        const std::string insert = DxfGroups({{0, "INSERT"},
                                              {8, "Z0F2000"},
                                              {2, "SQUARE"},
                                              {10, "0"},
                                              {20, "0"},
                                              {30, "0"},
                                              {70, std::to_string(c.cells)},
                                              {71, "1"},
                                              {44, "20"}});
        // The cases share one directory, so a program left by an earlier case would falsify the
        // check that a refused drawing writes none.
        fs::remove(dir_.Root() / "job.dxf.nc");
        SmartWOP_Parser parser(
            File(SmartWopMarked("created by SMARTWOP", DxfDrawing(layers, insert, square))));
        ASSERT_EQ(parser.Load(), 100) << c.cells;
        EXPECT_EQ(parser.Convert(nullptr), !c.refused) << c.cells << ": " << parser.GetError();
        EXPECT_EQ(fs::exists(dir_.Root() / "job.dxf.nc"), !c.refused) << c.cells;
        // The accepted case looks for the pass count in the program's comment; the closing bracket
        // keeps 1000 from matching the start of a longer number. The two escaped bytes are the
        // UTF-8 form of the German a-umlaut.
        if (c.refused)
            EXPECT_NE(parser.GetError().find("place more than 1000000 segments"), std::string::npos)
                << parser.GetError();
        else
            EXPECT_NE(test::TempConfigDir::Read(parser.GetOutputName())
                          .value_or("")
                          .find("Durchg\xc3\xa4nge: 1000)"),
                      std::string::npos);
    }
}

// A contour shorter than its ramp is cut in more, shallower passes, one ramp's descent each, and
// the budget counts those: a 1 mm square at a 1 degree ramp descends 0.017 mm a pass, so the 2 mm
// that the infeed cuts in two passes take 115, and 1,250 squares hold 1,006,250 lines. They used
// to be counted at two passes and written (a 581-byte drawing of 20,000 squares wrote 56 million
// lines). At 60 degrees the ramp ends within the square and the two passes stand.
TEST_F(SmartWopReaderTest, ContoursShorterThanTheRampCountThePassesTheRampForces)
{
    // Four sides of 0.25 mm make a path of 1 mm, and it is this path length that limits the
    // descent. At 1 degree it gives tan(1) x 1 = 0.01746 mm a pass, and 2 / 0.01746 = 114.6 is
    // rounded up to 115.
    const std::string square =
        DxfBlock("SQUARE", DxfLine("0", 0, 0, 0.25, 0) + DxfLine("0", 0.25, 0, 0.25, 0.25) +
                               DxfLine("0", 0.25, 0.25, 0, 0.25) + DxfLine("0", 0, 0.25, 0, 0));
    const auto insert = [](const char* layer, int cells) {
        return DxfGroups({{0, "INSERT"},
                          {8, layer},
                          {2, "SQUARE"},
                          {10, "0"},
                          {20, "0"},
                          {30, "0"},
                          {70, std::to_string(cells)},
                          {71, "1"},
                          {44, "1"}});
    };
    // WERKSTK_2 with ZF1 asks for two passes of 1 mm. At 60 degrees the ramp needs only 1 /
    // tan(60) = 0.58 mm of the 1 mm path, so 1,250 squares stay at 1,250 x 2 x 7 = 17,500 lines.
    const auto plain = [&](const char* rampAngle, int cells) {
        const std::string layers = DxfLayer(std::string("W_FM10000FZ2000S18000ZW") + rampAngle) +
                                   DxfLayer("WERKSTK_2") + DxfLayer("W_D8ZP5ZF1AB20") + DxfLayer("Z0F2000");
        return SmartWopMarked("created by SMARTWOP", DxfDrawing(layers, insert("Z0F2000", cells), square));
    };
    // The multi-tool form takes the ramp of the layer's tool.
    const auto multiTool = [&](const char* rampAngle, int cells) {
        // The thickness, infeed and ramp angle match those of the plain form, so both forms must
        // reach the same pass counts. Here the angle stands in the text of tool W3, which layer A
        // selects.
        const std::string entities = DxfText("A", "Z0W3F2000") +
                                     DxfText("T", std::string("W3AB10ZP2ZF1ZW") + rampAngle + "FM5000FZ800S16000") +
                                     DxfText("T", "WERKSTK_2") + insert("A", cells);
        return SmartWopMarked("TALVEX-SMARTWOP", DxfDrawing(DxfLayer("A") + DxfLayer("T"), entities, square));
    };
    const struct {
        const char* name;
        std::string drawing;
        int passes; // 0: refused
    } cases[] = {
        {"1,250 squares at 1 degree", plain("1", 1250), 0},
        {"1,250 squares at 60 degrees", plain("60", 1250), 2},
        {"10 squares at 1 degree", plain("1", 10), 115},
        {"multi-tool, 1,250 squares at 1 degree", multiTool("1", 1250), 0},
        {"multi-tool, 10 squares at 1 degree", multiTool("1", 10), 115},
    };
    // A refused case must leave both a reason and no file; an accepted one must state its exact
    // pass count. A count left at two for the 1 degree squares would fail here even where the
    // budget is not reached.
    for (const auto& c : cases) {
        fs::remove(dir_.Root() / "job.dxf.nc");
        SmartWOP_Parser parser(File(c.drawing));
        ASSERT_EQ(parser.Load(), 100) << c.name;
        EXPECT_EQ(parser.Convert(nullptr), c.passes != 0) << c.name << ": " << parser.GetError();
        EXPECT_EQ(fs::exists(dir_.Root() / "job.dxf.nc"), c.passes != 0) << c.name;
        if (c.passes == 0)
            EXPECT_NE(parser.GetError().find("place more than 1000000 segments"), std::string::npos)
                << c.name << ": " << parser.GetError();
        else
            EXPECT_NE(test::TempConfigDir::Read(parser.GetOutputName())
                          .value_or("")
                          .find("Durchg\xc3\xa4nge: " + std::to_string(c.passes) + ")"),
                      std::string::npos)
                << c.name;
    }
}

} // namespace
} // namespace talvex

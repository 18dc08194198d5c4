// Whole programs of the post-processor's writer: the worked examples as golden text, the parts
// that change with modes and settings, the approach ramps, and what a failed write leaves.
#include "PostText.h"
#include "importers/PostDrawings.h"
#include "importers/post/GCodeNumber.h"
#include "importers/post/PostProcessor.h"
#include "machine/MachineSettings.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <limits>
#include <locale>
#include <sys/resource.h>
#include <unistd.h>

namespace talvex::test {
namespace {

namespace fs = std::filesystem;

// Gives each test a new processor and a temporary folder. The centre mode is a global setting, so
// it is put back to relative on both sides of a test.
class WriterProgram : public testing::Test {
protected:
    void SetUp() override { GetMachineSettings().CenterAbs = false; }
    void TearDown() override { GetMachineSettings().CenterAbs = false; }

    std::string Program(PostProcessor& p, bool append = false, int first = 0)
    {
        // The program is built in memory under a fixed source name, without a file. A refusal is
        // reported here with its reason, but the test goes on with whatever text there is.
        std::string text;
        EXPECT_TRUE(p.MakeProgram("part.dxf", append, first, text)) << p.GetWriteError();
        return text;
    }
    // The lines from the first that begins with `from` up to and with the first after it that
    // begins with `to`.
    static std::string Between(const std::string& text, const std::string& from, const std::string& to)
    {
        // The search matches anywhere in a line and the result starts at the match itself, so
        // `from` has to be a text that does not turn up earlier by chance. If either end is not
        // found, the text returned names it, and the comparison in the test then fails with that
        // name in its message.
        const std::size_t a = text.find(from);
        if (a == std::string::npos)
            return "<" + from + " missing>";
        // Starting behind the first match lets both texts be the same.
        const std::size_t b = text.find(to, a + from.size());
        if (b == std::string::npos)
            return "<" + to + " missing>";
        // The result includes the line end after `to`. Without one, npos + 1 wraps to 0 and the
        // count to a huge number, so for a match past the start of the text the rest is returned.
        return text.substr(a, text.find('\n', b) + 1 - a);
    }

    PostProcessor pp;
    TempConfigDir dir_;
};

TEST_F(WriterProgram, WorkedExamplesContourAndDrilling)
{
    BuildCase(pp, "worked_examples");
    // Words that have not changed are left out: the second hole needs just X20, and F comes back
    // only where the feed changes between 500 for the plunge and 1000 for the contour. The depth
    // of 2 with an infeed of 1 gives two passes, to -1 and -2, the last one under its own comment.
    // After the first pass the tool lifts to Z-0.5.
    EXPECT_EQ(Program(pp), "(Talvex2T Import Filter)\r\n"
                           "(Filter Version: 1.00)\r\n"
                           "(converted from: part.dxf)\r\n"
                           "(circle mode JK relative)\r\n"
                           "%\r\n"
                           " G64 (constant velocity mode)\r\n"
                           " G21 (metric)\r\n"
                           " G90 G49\r\n"
                           " G0 Z20 (move to secure Z-hight)\r\n"
                           "\r\n"
                           "(Processing drill data from layer D1)\r\n"
                           "\r\n"
                           "(Tool Change)\r\n"
                           "M5 G0  Z20\r\n"
                           "M6 T2\r\n"
                           "M3 S12000\r\n"
                           " G0  X10 Y10\r\n"
                           "(Drill cycle G81, normal drill)\r\n"
                           " G81 X10 Y10 Z-5 R2 F300\r\n"
                           " G81 X20\r\n"
                           " G81 Y20\r\n"
                           " G80\r\n"
                           " G0  Z20\r\n"
                           "\r\n"
                           "(New layer L1)\r\n"
                           "\r\n"
                           "(Tool Change)\r\n"
                           "M5 G0  Z20\r\n"
                           "M6 T1\r\n"
                           "M3 S18000\r\n"
                           "(Segment: 0 with 4 elements)\r\n"
                           "(Z-Tiefe gesamt: 2.000mm, Zustellung: 1.000mm)\r\n"
                           "(Anfahrtsrampe: 0.000mm, Durchgänge: 2)\r\n"
                           "(1. Pass auf: -1.000)\r\n"
                           " G0  X0 Y0\r\n"
                           " G1 Z0 F500\r\n"
                           " G1 Z-1 F1000\r\n"
                           " G1 X100\r\n"
                           " G1 Y50\r\n"
                           " G1 X0\r\n"
                           " G1 Y0\r\n"
                           " G0  Z-0.5\r\n"
                           "(Kontour auf endgültiger Z-Tiefe:)\r\n"
                           " G0  Z20\r\n"
                           " G1 Z-2 F500\r\n"
                           " G1 X100 F1000\r\n"
                           " G1 Y50\r\n"
                           " G1 X0\r\n"
                           " G1 Y0\r\n"
                           " G0  Z20\r\n"
                           "M5\r\n"
                           " G28\r\n"
                           "M30\r\n");
}

// Every program of the cases: plain numbers only, no rapid across the material, never below the
// final depth, the same bytes under a decimal-comma locale, and the same again when written twice.
TEST_F(WriterProgram, EveryProgramKeepsTheRules)
{
    for (const WriterCase& c : WriterCases()) {
        SCOPED_TRACE(c.name);
        GetMachineSettings().CenterAbs = c.centresAbsolute;
        // A processor of its own for each case keeps the layers and modes of one case out of the
        // next.
        PostProcessor p;
        c.build(p);
        const std::string text = Program(p);
        const ProgramReading reading = ReadProgram(text, 0.0);
        for (const std::string& fault : reading.faults)
            ADD_FAILURE() << fault;
        // The tolerance takes up rounding alone; a pass below the deepest Z that the case allows
        // fails.
        EXPECT_GE(reading.lowestZ, c.deepest - 1e-9);
        // Building the program again shows that the first run left nothing behind, such as a
        // remembered position or feed, that changes the second.
        EXPECT_EQ(Program(p), text);
        // A machine without this locale skips the check. The test of the result also guards the
        // next line, as std::locale throws for a name it does not know.
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) {
            // The C and the C++ locale are both switched, because printf goes by the first and new
            // streams by the second.
            std::locale::global(std::locale("de_DE.UTF-8"));
            EXPECT_EQ(Program(p), text);
            // Both are put back before the next case. The checks in between are EXPECTs, which do
            // not leave the function, so a failure still gets here.
            std::setlocale(LC_ALL, "C");
            std::locale::global(std::locale::classic());
        }
    }
}

TEST_F(WriterProgram, ClamexSlotRelativeAndAbsoluteCentres)
{
    ExampleSettings(pp);
    pp.safetyHeight = 40;
    // The slot runs from X100 to X0 at Y50, so its middle is (50,50), and this direction needs no
    // rotation.
    tLayer& l = AddContourLayer(pp, "CLAMEX_9.5", {Chain({LineElement(100, 50, 0, 50)})});
    l.clamex = true;
    l.clamexValue = 9.5;
    l.topOfMaterial = 19;
    // G3 and the feed are written on the first arc and hold for the following ones, which give
    // just their end and centre offset.
    EXPECT_EQ(Between(Program(pp), "(Mittelpunkt)", "G69"), "(Mittelpunkt)\r\n"
                                                            " G0  X50 Y50\r\n"
                                                            "G68 R0\r\n"
                                                            "(Anfang Clamex)\r\n"
                                                            " G0  Z59.5\r\n"
                                                            " G0 X102.46 Z57.561\r\n"
                                                            " G3 X101.085 Z47.969 I-47.721 K1.95 F1000\r\n"
                                                            " X98.6 Z40.59 I-46.858 K11.668\r\n"
                                                            " X94.949 Z33.665 I-45.104 K19.359\r\n"
                                                            " X90.217 Z27.361 I-42.3 K26.819\r\n"
                                                            " X82.96 Z20.582 I-38.513 K33.957\r\n"
                                                            " X74.467 Z15.262 I-32.119 K41.838\r\n"
                                                            " X61.114 Z10.634 I-24.258 K48.41\r\n"
                                                            " X33.004 Z12.191 I-11.114 K53.872\r\n"
                                                            " X23.75 Z16.198 I16.746 K51.362\r\n"
                                                            " X15.48 Z21.828 I25.345 K46.12\r\n"
                                                            " X9.783 Z27.361 I32.801 K39.478\r\n"
                                                            " X5.051 Z33.665 I37.634 K33.172\r\n"
                                                            " X1.399 Z40.59 I41.511 K26.315\r\n"
                                                            " X-1.085 Z47.969 I44.426 K19.065\r\n"
                                                            " X-2.461 Z57.561 I46.371 K11.545\r\n"
                                                            " G1 X-2.5 Z59.5\r\n"
                                                            "G69\r\n");
    // Absolute centres: the arc's start plus the table's offset.
    GetMachineSettings().CenterAbs = true;
    const std::string absolute = Program(pp);
    // The first arc starts at X102.46 Z57.561, so its offsets I-47.721 K1.95 become 102.46 -
    // 47.721 = 54.739 and 57.561 + 1.95 = 59.511.
    EXPECT_NE(absolute.find(" G3 X101.085 Z47.969 I54.739 K59.511 F1000\r\n"), std::string::npos) << absolute;
    // The last arc starts at X-1.085 Z47.969: -1.085 + 46.371 = 45.286 and 47.969 + 11.545 =
    // 59.514.
    EXPECT_NE(absolute.find(" X-2.461 Z57.561 I45.286 K59.514\r\n"), std::string::npos) << absolute;

    // The slot's direction turns the coordinate system; a second slot repeats no feed.
    const struct {
        // The rotation is the angle of the line less 180 degrees, brought into 0 to 360: a line
        // towards +Y has 90 - 180 = -90, written as R270, and one towards -Y has 270 - 180 = 90.
        tElement element;
        const char* rotation;
    } directions[] = {
        {LineElement(0, 50, 100, 50), "G68 R180\r\n"},
        {LineElement(50, 0, 50, 100), "G68 R270\r\n"},
        {LineElement(50, 100, 50, 0), "G68 R90\r\n"},
    };
    GetMachineSettings().CenterAbs = false;
    // The reference l is still good here, because no layer has been added to pp since it was
    // taken.
    l.segments = {Chain({directions[0].element}), Chain({directions[1].element}),
                  Chain({directions[2].element})};
    const std::string three = Program(pp);
    for (const auto& d : directions)
        EXPECT_NE(three.find(d.rotation), std::string::npos) << d.rotation;
    const std::size_t withFeed = three.find(" G3 X101.085 Z47.969 I-47.721 K1.95 F1000\r\n");
    // The line end directly after K1.95 keeps the first slot's line, which goes on with F1000,
    // from matching.
    const std::size_t second = three.find(" G3 X101.085 Z47.969 I-47.721 K1.95\r\n");
    // A missing line with the feed gives npos, which is less than nothing, so this fails as well.
    EXPECT_LT(withFeed, second);
    // The third slot is looked for after the second. If the second was missing, second + 1 wraps
    // to 0 and this search finds nothing either.
    EXPECT_NE(three.find(" G3 X101.085 Z47.969 I-47.721 K1.95\r\n", second + 1), std::string::npos) << three;
}

TEST_F(WriterProgram, HeaderOnlyWhenEveryLayerIsDisabled)
{
    BuildCase(pp, "worked_examples");
    // With no layer in use the program stops after the header: no percent sign, no set-up lines
    // and no M30, just the end comment.
    for (tLayer& l : pp.layers)
        l.used = false;
    EXPECT_EQ(Program(pp),
              "(Talvex2T Import Filter)\r\n(Filter Version: 1.00)\r\n(converted from: part.dxf)\r\n"
              "(End of data)\r\n");
    // The mode changes the header lines, while the ending of the empty program stays the same.
    pp.SetHorseShoeMode(true);
    EXPECT_EQ(Program(pp), "(Talvex2T Import Filter)\r\n(Filter Version: HorseShoe Import 1.00)\r\n"
                           "(Drevant GmbH & Co. KG)\r\n(www.drevant.example)\r\n\r\n(converted from: part.dxf)\r\n"
                           "(End of data)\r\n");
}

TEST_F(WriterProgram, AppendingNumbersAndCustomTexts)
{
    BuildCase(pp, "worked_examples");
    pp.lineNumbers = true;
    const std::string appended = Program(pp, true, 0);
    // An appended program has no percent sign of its own.
    EXPECT_EQ(appended.find("%"), std::string::npos);
    // The numbers go up in tens from N10 and take the place of the leading blank.
    EXPECT_NE(
        appended.find("(circle mode JK relative)\r\nN10 G64 (constant velocity mode)\r\nN20 G21 (metric)\r\n"
                      "N30 G90 G49\r\nN40 G0 Z20 (move to secure Z-hight)\r\n"),
        std::string::npos)
        << appended;
    // Comments carry no number; the program ends on its last numbered line.
    EXPECT_NE(appended.find("\r\n(Tool Change)\r\nN50 M5 G0 Z20\r\n"), std::string::npos);
    // The 0 before M30 is the last digit of a line number, so the check holds however many lines
    // the program has.
    EXPECT_TRUE(appended.ends_with("0 M30\r\n")) << appended;

    // Appending to a file keeps what it holds and adds the program in the same write.
    const fs::path file = dir_.Root() / "shoe.nc";
    // The stream is a temporary, closed at the end of this statement, so the text is in the file
    // before the writer opens it.
    std::ofstream(file, std::ios::binary) << "(outline)\r\nG1 X5\r\n";
    ASSERT_TRUE(pp.WriteGCode((dir_.Root() / "shoe").string(), true, 0)) << pp.GetWriteError();
    std::string expected = "(outline)\r\nG1 X5\r\n" + appended;
    const std::string from = "(converted from: part.dxf)";
    // WriteGCode puts the name it was given into the header, where MakeProgram was given part.dxf.
    // That one line is exchanged and the rest must be the same bytes.
    expected.replace(expected.find(from), from.size(),
                     "(converted from: " + (dir_.Root() / "shoe").string() + ")");
    EXPECT_EQ(TempConfigDir::Read(file).value_or(""), expected);
    // Or to a text handed over, written with the program in one piece.
    const std::string outline = "(copied outline)\r\n";
    // The text handed over takes the place of what the file holds, so the earlier outline and
    // program are gone afterwards.
    ASSERT_TRUE(pp.WriteGCode((dir_.Root() / "shoe").string(), true, 0, &outline));
    // Cutting the expected text at the first 20 characters of the program drops the old outline
    // from it.
    EXPECT_EQ(TempConfigDir::Read(file).value_or(""),
              outline + expected.substr(expected.find(appended.substr(0, 20))));

    pp.lineNumbers = false;
    pp.leadInText = "G17\nG90";
    // The custom texts mix line ends on purpose: the lead-in uses LF, the lead-out both kinds, and
    // each line must come out with CR LF.
    pp.leadOutText = "M5\r\nG0 Z50\nM30";
    const std::string custom = Program(pp);
    EXPECT_NE(
        custom.find(
            " G64 (constant velocity mode)\r\n(Start custom leadin)\r\nG17\r\nG90\r\n(End custom leadin)\r\n"
            " G0 Z20 (move"),
        std::string::npos)
        << custom;
    // A custom lead-in replaces the writer's own G21 and G90 G49 lines, while G64 before it and
    // the move to Z20 after it stay.
    EXPECT_EQ(custom.find("G21"), std::string::npos);
    const std::string tail =
        "\r\n G0  Z20\r\n(Start custom leadout)\r\nM5\r\nG0 Z50\r\nM30\r\n(End custom leadout)\r\n";
    // Comparing the very end shows that nothing of the writer's own ending, such as G28, follows
    // the custom lead-out.
    EXPECT_EQ(custom.substr(custom.size() - tail.size()), tail);
}

TEST_F(WriterProgram, PassesFromDepthInfeedAndRampAngle)
{
    // The number of passes is the depth divided by the infeed, rounded up, and the infeed is then
    // spread evenly: 3 / 1.2 = 2.5 gives 3 passes of 1 mm. An infeed of 0 or less, or one as large
    // as the depth, gives a single pass, and so does a final depth at or above the top. The ramp
    // length is the infeed divided by the tangent of the angle, 1 mm at 45 degrees; angles of 0 or
    // less and of 90 or more give no ramp.
    const struct {
        double top, depth, infeed, angle;
        const char* comments;
    } cases[] = {
        {0, -3, 1, 0,
         "(Z-Tiefe gesamt: 3.000mm, Zustellung: 1.000mm)\r\n(Anfahrtsrampe: 0.000mm, Durchgänge: 3)"},
        {0, -3, 1.2, 0,
         "(Z-Tiefe gesamt: 3.000mm, Zustellung: 1.000mm)\r\n(Anfahrtsrampe: 0.000mm, Durchgänge: 3)"},
        {0, -3, 0, 0,
         "(Z-Tiefe gesamt: 3.000mm, Zustellung: 3.000mm)\r\n(Anfahrtsrampe: 0.000mm, Durchgänge: 1)"},
        {0, -3, 3, 0,
         "(Z-Tiefe gesamt: 3.000mm, Zustellung: 3.000mm)\r\n(Anfahrtsrampe: 0.000mm, Durchgänge: 1)"},
        {0, -3, -1, 0,
         "(Z-Tiefe gesamt: 3.000mm, Zustellung: 3.000mm)\r\n(Anfahrtsrampe: 0.000mm, Durchgänge: 1)"},
        {0, 0, 1, 30,
         "(Z-Tiefe gesamt: 0.000mm, Zustellung: 0.000mm)\r\n(Anfahrtsrampe: 0.000mm, Durchgänge: 1)"},
        {0, 1, 1, 30,
         "(Z-Tiefe gesamt: -1.000mm, Zustellung: -1.000mm)\r\n(Anfahrtsrampe: 0.000mm, Durchgänge: 1)"},
        {0, -2, 1, 45,
         "(Z-Tiefe gesamt: 2.000mm, Zustellung: 1.000mm)\r\n(Anfahrtsrampe: 1.000mm, Durchgänge: 2)"},
        {0, -2, 1, 90,
         "(Z-Tiefe gesamt: 2.000mm, Zustellung: 1.000mm)\r\n(Anfahrtsrampe: 0.000mm, Durchgänge: 2)"},
        {0, -2, 1, 120,
         "(Z-Tiefe gesamt: 2.000mm, Zustellung: 1.000mm)\r\n(Anfahrtsrampe: 0.000mm, Durchgänge: 2)"},
        {0, -2, 1, -10,
         "(Z-Tiefe gesamt: 2.000mm, Zustellung: 1.000mm)\r\n(Anfahrtsrampe: 0.000mm, Durchgänge: 2)"},
        // The contour (300) is shorter than the ramp: more passes, each ramping at the same angle.
        {0, -2, 1, 0.1,
         "(Z-Tiefe gesamt: 2.000mm, Zustellung: 0.500mm)\r\n(Anfahrtsrampe: 286.479mm, Durchgänge: 4)"},
    };
    // In the last case one pass of 1 mm at 0.1 degrees would need a ramp of 573 mm on a contour of
    // 300. Three passes would still need 382 mm each, so four passes of 0.5 mm are the fewest that
    // fit, with 286.479 mm each.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.depth << " " << c.infeed << " " << c.angle);
        PostProcessor p;
        ExampleSettings(p);
        p.infeedPerPass = c.infeed;
        p.rampAngle = c.angle;
        tLayer& l = AddContourLayer(p, "L", {Rectangle(100, 50)});
        l.topOfMaterial = c.top;
        l.zValue = c.depth;
        const std::string text = Program(p);
        EXPECT_NE(text.find(c.comments), std::string::npos) << text;
        EXPECT_TRUE(ReadProgram(text, c.top).faults.empty()) << text;
    }
    // Keep-Z layers cut once at their own heights, without the pass comments.
    ExampleSettings(pp);
    // The rectangle lies at Z0, so the tool goes down to 0 and the layer's own depth is not used.
    AddContourLayer(pp, "3D", {Rectangle(10, 10)}).keepZ = true;
    const std::string text = Program(pp);
    EXPECT_EQ(text.find("Durchg"), std::string::npos);
    EXPECT_NE(text.find(" G1 Z0 F500\r\n G1 X10 F1000\r\n"), std::string::npos) << text;
}

TEST_F(WriterProgram, NamesCannotBreakOutOfTheirComments)
{
    ExampleSettings(pp);
    // Round brackets in a name become square ones, as a closing one would end the comment early.
    AddContourLayer(pp, "Nut (4mm)", {Rectangle(10, 10)});
    // CR and LF each become a question mark. Written as they are, they would put G0 Z-50 on a line
    // of its own, where the machine would carry it out.
    AddDrillLayer(pp, "x)\r\nG0 Z-50 (", {{1, 1}});
    std::string text;
    // MakeProgram is called directly because Program() has a fixed source name, and the source
    // name is tested here too.
    ASSERT_TRUE(pp.MakeProgram("a (b).dxf\nG0 Z-9", false, 0, text));
    EXPECT_NE(text.find("\r\n(New layer Nut [4mm])\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n(Processing drill data from layer x]??G0 Z-50 [)\r\n"), std::string::npos)
        << text;
    EXPECT_NE(text.find("\r\n(converted from: a [b].dxf?G0 Z-9)\r\n"), std::string::npos) << text;
    EXPECT_TRUE(ReadProgram(text, 0).faults.empty());
}

TEST_F(WriterProgram, DrillingCycles)
{
    // The second and third hole are at the same place. Nothing changes between them, yet a bare
    // G81 is written, since without that line the hole would be lost. Without a cycle the writer
    // makes the moves itself: down to -5 at the drill feed, back up to Z2 and across at that
    // height, with no rapid before the repeated hole.
    const struct {
        int cycle;
        const char* lines;
    } cases[] = {
        {81, "(Drill cycle G81, normal drill)\r\n G81 X10 Y10 Z-5 R2 F300\r\n G81 X20\r\n G81\r\n G81 "
             "Y20\r\n G80\r\n"
             " G0  Z20\r\n"},
        {82,
         "(Drill cycle G82, face drill)\r\n G82 X10 Y10 Z-5 R2 P0.5 F300\r\n G82 X20\r\n G82\r\n G82 Y20\r\n"
         " G80\r\n G0  Z20\r\n"},
        {83,
         "(Drill cycle G83, peck drill)\r\n G83 X10 Y10 Z-5 R2 Q1 F300\r\n G83 X20\r\n G83\r\n G83 Y20\r\n"
         " G80\r\n G0  Z20\r\n"},
        {0,
         "(Drill without cycle)\r\n G0  Z2\r\n G1 Z-5 F300\r\n G0  Z2\r\n G0  X20\r\n G1 Z-5\r\n G0  Z2\r\n"
         " G1 Z-5\r\n G0  Z2\r\n G0  Y20\r\n G1 Z-5\r\n G0  Z2\r\n G0  Z20\r\n"},
        // An unknown cycle: its comment, tool change and first rapid only.
        {99, "M5\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.cycle);
        PostProcessor p;
        ExampleSettings(p);
        AddDrillLayer(p, "D", {{10, 10}, {20, 10}, {20, 10}, {20, 20}}).drillCycle = c.cycle;
        const std::string text = Program(p);
        // Tying the expected lines to the first rapid shows that nothing comes between them; for
        // the unknown cycle this means that M5 follows at once and no hole is drilled.
        EXPECT_NE(text.find(" G0  X10 Y10\r\n" + std::string(c.lines)), std::string::npos) << text;
    }
    // SmartWOP's peck drilling retracts to the safety height after every hole.
    PostProcessor p;
    ExampleSettings(p);
    p.SetSmartWOPMode(true);
    // The cycle's words are written out again after the lift to Z20: Y10 comes back although it
    // has not changed, while F300 still holds and is left out.
    AddDrillLayer(p, "D", {{10, 10}, {20, 10}}).drillCycle = 83;
    const std::string text = Program(p);
    EXPECT_NE(
        text.find(
            "(Drill cycle G83, peck drill)\r\n G0  X10 Y10\r\n G83 X10 Y10 Z-5 R2 Q1 F300\r\n G0  Z20\r\n"
            " G0  X20\r\n G83 X20 Y10 Z-5 R2 Q1\r\n G0  Z20\r\n G80\r\n"),
        std::string::npos)
        << text;
}

TEST_F(WriterProgram, LaserAndSmartWopModes)
{
    BuildCase(pp, "laser");
    const std::string laser = Program(pp);
    // Neither drilling nor a tool change may turn up in a laser program.
    EXPECT_EQ(laser.find("Drill"), std::string::npos);
    EXPECT_EQ(laser.find("Tool Change"), std::string::npos);
    EXPECT_NE(laser.find(" M7 (Abluft an, Kühlung an, Schneidluft an)\r\n"), std::string::npos);
    // The height stays at Z20. M3 switches on after the rapid to the start of the contour and M5
    // switches off at its end, so the way to the next contour is not cut.
    EXPECT_NE(
        laser.find(
            "(Anfahrtsrampe: 0.000mm, Durchgänge: 1)\r\n(Kontour auf endgültiger Z-Tiefe:)\r\n"
            " G0  Z20\r\n G0  X0 Y0\r\n M3 S50\r\n G1 X10 F1000\r\n G1 Y10\r\n G1 X0\r\n G1 Y0\r\n M5\r\n"),
        std::string::npos)
        << laser;
    // A circle starts at its top, here (5,7) for a radius of 2, and goes round clockwise in one G2
    // whose end is its start.
    EXPECT_NE(laser.find(" G0  X5 Y7\r\n M3 S50\r\n G2 X5 Y7 I0 J-2\r\n M5\r\n"), std::string::npos) << laser;

    PostProcessor s;
    BuildCase(s, "worked_examples");
    s.SetSmartWOPMode(true);
    const std::string smartWop = Program(s);
    EXPECT_NE(smartWop.find("(Filter Version: SmartWOP 1.04 (13.03.2025))\r\n"), std::string::npos);
    EXPECT_NE(smartWop.find("%\r\nM66 T0 (safety tool)\r\n G64"), std::string::npos);
    EXPECT_EQ(smartWop.find("secure Z"), std::string::npos);
    // The return to the machine's X0 Y0 is written where the contour ended at the work's.
    const std::string end = "M5\r\n G53 G0  Z0\r\n G53 G0  X0 Y0\r\nM30\r\n";
    EXPECT_EQ(smartWop.substr(smartWop.size() - end.size()), end) << smartWop;

    // The knife starts lifted, numbered after the set-up lines.
    PostProcessor k;
    BuildCase(k, "worked_examples");
    k.lineNumbers = true;
    k.SetTangentialKnife(true);
    // The lift takes N40, the number that the rapid to Z20 has in a program without the knife.
    EXPECT_NE(Program(k).find("N30 G90 G49\r\nN40 M15 R20\r\n"), std::string::npos) << Program(k);
}

// The ramp list against the worked cases.
TEST_F(WriterProgram, RampsSplitWhereTheRampEnds)
{
    // Sets the three members that MakeAnfahrt works from and returns its result, the ramp list, as
    // text. The segment is passed on by address, so it must outlive the call; the ones below are
    // all named variables. The return value tells whether the full pass depth was reached, descent
    // is the depth gained, and walked is the length of the elements used.
    auto ramp = [this](const tSegment& segment, double length, bool& complete, double& descent,
                       double& walked) {
        pp.currentSegment = &segment;
        pp.depthPerPass = 1;
        pp.rampLength = length;
        complete = pp.MakeAnfahrt(descent, walked);
        std::string text;
        for (const tElement& e : pp.rampList)
            text += (text.empty() ? "" : " ") + ElementText(e);
        return text;
    };
    bool complete = false;
    double descent = 0;
    double walked = 0;
    const tSegment rectangle = Rectangle(100, 50);
    // The first side is split at 30 mm. The part before the split goes down to -1, and the rest of
    // the contour follows at that depth.
    EXPECT_EQ(ramp(rectangle, 30, complete, descent, walked),
              "L(0,0)-(30,0,-1) L(30,0,-1)-(100,0,-1) L(100,0,-1)-(100,50,-1) L(100,50,-1)-(0,50,-1) "
              "L(0,50,-1)-(0,0,-1)");
    EXPECT_TRUE(complete);
    EXPECT_EQ(descent, 1);
    // The whole first side counts as walked, although the ramp ended at 30.
    EXPECT_EQ(walked, 100);
    // A ramp that ends exactly at a corner splits nothing and leaves no piece of length 0.
    EXPECT_EQ(ramp(rectangle, 100, complete, descent, walked),
              "L(0,0)-(100,0,-1) L(100,0,-1)-(100,50,-1) L(100,50,-1)-(0,50,-1) L(0,50,-1)-(0,0,-1)");
    EXPECT_TRUE(complete);

    const tSegment line = Chain({LineElement(0, 0, 10, 0)});
    // The line has 10 of the 30 mm needed, so it gets down by 10 / 30 of the pass depth and the
    // ramp is not complete.
    EXPECT_EQ(ramp(line, 30, complete, descent, walked), "L(0,0)-(10,0,-0.333333)");
    EXPECT_FALSE(complete);
    EXPECT_DOUBLE_EQ(descent, 1.0 / 3.0);
    EXPECT_EQ(walked, 10);

    // A quarter arc, counter-clockwise from (10,0): split 28.648 degrees into it.
    const tSegment quarter = Chain({ArcElement(0, 0, 10, 0, 90, false)});
    // 5 mm on a radius of 10 is 0.5 rad, or 28.648 degrees, and the split is at (10 cos 0.5, 10
    // sin 0.5).
    EXPECT_EQ(ramp(quarter, 5, complete, descent, walked),
              "A(10,0)-(8.77583,4.79426,-1) A(8.77583,4.79426,-1)-(0,10,-1)");
    EXPECT_NEAR(pp.rampList[0].sweep, 28.6479, 1e-4);
    EXPECT_TRUE(complete);

    // A circle is cut clockwise from its top: the ramp ends in it, or goes round it as a helix.
    const tSegment circle = Chain({CircleElement(0, 0, 10)}, true);
    // The same 0.5 rad, but measured clockwise from the top, which swaps the two coordinates.
    EXPECT_EQ(ramp(circle, 5, complete, descent, walked),
              "Acw(0,10)-(4.79426,8.77583,-1) Acw(4.79426,8.77583,-1)-(0,10,-1)");
    EXPECT_TRUE(complete);
    EXPECT_EQ(ramp(circle, 100, complete, descent, walked), "C(0,0)r10.000");
    // One turn is 62.83 mm of the 100 needed, so the helix ends at about -0.628 and has to be
    // continued.
    EXPECT_NEAR(pp.rampList[0].end.z, -2 * M_PI * 10 / 100, 1e-12);
    EXPECT_FALSE(complete);
    // A ramp of length 0 plunges straight down at the start, also in an arc.
    EXPECT_EQ(ramp(quarter, 0, complete, descent, walked), "L(10,0)-(10,0,-1) A(10,0,-1)-(0,10,-1)");
}

TEST_F(WriterProgram, WritingTwiceScalesOnce)
{
    BuildCase(pp, "worked_examples");
    pp.scale = 2;
    const fs::path name = dir_.Root() / "part.dxf";
    ASSERT_TRUE(pp.WriteGCode(name.string()));
    const std::string first = TempConfigDir::Read(name.string() + ".nc").value_or("");
    // The contour's X100 is doubled on output.
    EXPECT_NE(first.find(" G1 X200 F1000\r\n"), std::string::npos) << first;
    // The hole at (10,10) moves to (20,20), but its depth stays -5: the scale applies to X and Y
    // and not to Z.
    EXPECT_NE(first.find(" G81 X20 Y20 Z-5"), std::string::npos);
    // Had the first write scaled the stored drawing, this one would give X400.
    ASSERT_TRUE(pp.WriteGCode(name.string()));
    EXPECT_EQ(TempConfigDir::Read(name.string() + ".nc").value_or(""), first);
    // The drawing in memory keeps its own size after both writes.
    EXPECT_EQ(pp.layers[1].segments[0].elements[0].end.x, 100);
}

// A refused value or a failed write: false with the reason, the old program as it was, no
// partial or temporary file beside it.
TEST_F(WriterProgram, FailedWritesLeaveTheOldProgram)
{
    BuildCase(pp, "worked_examples");
    // A folder of its own, so that the count below sees just what a write leaves there.
    const fs::path folder = dir_.Root() / "out";
    fs::create_directories(folder);
    const fs::path name = folder / "part.dxf";
    const fs::path program = name.string() + ".nc";
    std::ofstream(program, std::ios::binary) << "old program\r\n";
    // Checks the two promises of a failed write: the old program still has its bytes, and no other
    // file lies beside it.
    auto untouched = [&] {
        EXPECT_EQ(TempConfigDir::Read(program).value_or(""), "old program\r\n");
        int files = 0;
        for (const auto& entry : fs::directory_iterator(folder))
            files += entry.path().filename() != "part.dxf.nc" ? 1 : 0;
        EXPECT_EQ(files, 0);
    };

    pp.layers[1].xyFeed = std::numeric_limits<double>::quiet_NaN();
    EXPECT_FALSE(pp.WriteGCode(name.string()));
    // The reason has to name the layer and the word, so that the user can find the value.
    EXPECT_NE(pp.GetWriteError().find("layer \"L1\""), std::string::npos) << pp.GetWriteError();
    EXPECT_NE(pp.GetWriteError().find("F word"), std::string::npos) << pp.GetWriteError();
    untouched();

    // Each fault is taken back before the next one is set, otherwise the first would hide the
    // reason being tested.
    pp.layers[1].xyFeed = 1000;
    // 2 mm in steps of 0.0001 would be 20000 passes, twice the limit.
    pp.infeedPerPass = 0.0001;
    EXPECT_FALSE(pp.WriteGCode(name.string()));
    EXPECT_NE(pp.GetWriteError().find("layer \"L1\": a segment would need more than 10000 passes"),
              std::string::npos)
        << pp.GetWriteError();
    untouched();

    // A contour shorter than a steep ramp needs many shallow passes: refused the same way.
    pp.infeedPerPass = 1;
    // At this angle 300 mm of contour gain about 0.00005 mm of depth, so 2 mm would take some
    // 38000 passes.
    pp.rampAngle = 0.00001;
    EXPECT_FALSE(pp.WriteGCode(name.string()));
    EXPECT_NE(pp.GetWriteError().find("10000 passes"), std::string::npos) << pp.GetWriteError();
    untouched();
    pp.rampAngle = 0;

    // A folder that is a file, a name too long for the file system.
    EXPECT_FALSE(pp.WriteGCode((program / "sub").string()));
    EXPECT_NE(pp.GetWriteError().find("PP:: Could not write NC File"), std::string::npos);
    EXPECT_NE(pp.GetWriteError().find("Not a directory"), std::string::npos) << pp.GetWriteError();
    // 300 characters are more than the 255 bytes that common file systems allow for one name.
    EXPECT_FALSE(pp.WriteGCode((folder / std::string(300, 'n')).string()));
    EXPECT_NE(pp.GetWriteError().find("too long"), std::string::npos) << pp.GetWriteError();
    untouched();

    // The disk fills part-way through the program (a file size limit in a child process).
    auto fullDisk = [&] {
        // By default this signal ends the process at the limit. Ignored, it lets the write fail
        // with an error that the writer can report.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        // 100 bytes are fewer than the program has, so the write fails after it has begun. The
        // hard limit is lowered too, and an ordinary process cannot raise that again, which is why
        // this runs in a child.
        limit.rlim_cur = limit.rlim_max = 100;
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool written = pp.WriteGCode(name.string());
        // Leaves at once, without exit handlers or static destructors. The exit code is the
        // child's whole answer: 0 when the write failed for the expected reason.
        std::_Exit(!written && pp.GetWriteError().find("File too large") != std::string::npos ? 0 : 1);
    };
    // The statement runs in a child process, so the limit and the ignored signal do not reach the
    // tests that follow.
    EXPECT_EXIT(fullDisk(), testing::ExitedWithCode(0), "");
    // The folder is shared with the child, so this sees what its failed write left on the disk.
    untouched();

    // With the values put right, the same processor writes again, so the refusals before have left
    // no lasting error.
    ASSERT_TRUE(pp.WriteGCode(name.string())) << pp.GetWriteError();
    // rfind with position 0 looks at the start alone: the new program has replaced the old text
    // and was not added to it.
    EXPECT_EQ(TempConfigDir::Read(program).value_or("").rfind("(Talvex2T Import Filter)", 0), 0u);
}

} // namespace
} // namespace talvex::test

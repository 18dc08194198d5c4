// The Gerber reader, the joining of draws into pads and the paste-dispenser program.
#include "importers/gerber/Gerber_RS274X.h"
#include "support/TempConfigDir.h"
#include "support/TextMutation.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <locale>
#include <random>

namespace talvex {
namespace {

namespace fs = std::filesystem;

// In the 2.4 format with millimetres, 10000 means 1 mm. D10 is a 0.5 mm circle and D11 a rectangle
// of 1 x 2 mm; they become apertures 0 and 1, so definitions added by a test start at index 2.
const std::string kHead = "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.5*%\n%ADD11R,1.0X2.0*%\n";

Gerber_RS274X Read(const std::string& text, bool ok = true)
{
    Gerber_RS274X g("board.gbr");
    EXPECT_EQ(g.ParseText(text), ok) << g.GetError();
    return g;
}

TEST(Gerber, CoordinatesUnitsAndModalWords)
{
    // Inches without MO, FS 2.4 with leading zeros omitted.
    Gerber_RS274X g = Read("%FSLAX24Y24*%\n%ADD10C,0.01*%\nD10*\nX123456Y1234D03*\n");
    // Four decimals turn 123456 into 12.3456 inches, and times 25.4 that is 313.57824 mm.
    // Positions and aperture sizes are stored in millimetres whatever the unit of the file.
    ASSERT_EQ(g.flashes.size(), 1u);
    EXPECT_TRUE(g.inches);
    EXPECT_NEAR(g.flashes[0].x, 313.57824, 1e-9);
    EXPECT_NEAR(g.flashes[0].y, 0.1234 * 25.4, 1e-9);
    EXPECT_NEAR(g.apertures[0].sizeX, 0.254, 1e-12);

    // CR LF, a block over two lines, X without Y, modal D, a prefix, a three-digit code.
    g = Read(
        kHead +
        "%ADD123C,0.3*%\r\nG54D123*\r\nX10000Y\r\n20000D03*\r\nX30000*\r\nD02*\r\nD03*\r\nG01X50000D03*\r\n"
        "G70*\r\nX10000Y10000D03*\r\nM02*\r\n");
    ASSERT_EQ(g.flashes.size(), 5u);
    EXPECT_EQ(g.apertures[static_cast<std::size_t>(g.flashes[0].aperture)].code, 123);
    // X30000 alone keeps both Y and the D03 before it. The bare D03 after D02 flashes again at the
    // current point, hence 3,2 twice. G70 switches to inches in mid-file, so the last 10000 is 1
    // inch, and the points already read stay as they are.
    const double expected[][2] = {{1, 2}, {3, 2}, {3, 2}, {5, 2}, {25.4, 25.4}};
    for (std::size_t k = 0; k < 5; ++k) {
        EXPECT_NEAR(g.flashes[k].x, expected[k][0], 1e-9) << k;
        EXPECT_NEAR(g.flashes[k].y, expected[k][1], 1e-9) << k;
    }
    // Index 2 is D123, and all five flashes count on it because the aperture stays selected until
    // another is chosen.
    EXPECT_EQ(g.apertures[2].flashCount, 5);
}

TEST(Gerber, WhatCannotBecomeAPadIsCounted)
{
    Gerber_RS274X g = Read(kHead + "%AMRECT1*21,1,$1,$2,0,0,0*%\n%ADD12RECT1,1X1*%\n%ADD13O,1X2*%\n"
                                   "X0Y0D01*\n" // a draw before any aperture
                                   "D12*X10000Y10000D03*D13*X20000Y0D03*\n"
                                   "D10*G02X30000Y0I5000J0D01*G01*\n"
                                   "D99*X1D05*\n"
                                   "G36*X0Y0D02*X10000Y0D01*X10000Y30000D01*X0Y0D01*G37*\n");
    // None of these blocks ends the reading; each is dropped and counted under its own reason. The
    // two unsized flashes are those of D12, a macro aperture, and D13, which is defined with the
    // shape O.
    EXPECT_EQ(g.skips.drawsWithoutSize, 1);
    EXPECT_EQ(g.skips.unsizedFlashes, 2);
    EXPECT_EQ(g.skips.arcs, 1);
    EXPECT_EQ(g.skips.unknownApertures, 1);
    EXPECT_EQ(g.skips.badDCodes, 1);
    EXPECT_FALSE(g.apertures[2].sized);
    // The region is one pad: its box.
    ASSERT_EQ(g.flashes.size(), 1u);
    // The region's corners span 0 to 1 mm on X and 0 to 3 mm on Y, so the pad is centred at 0.5,
    // 1.5. Its height is 3 plus the 0.02 tolerance; the aperture's width is not added as it is for
    // draws.
    EXPECT_DOUBLE_EQ(g.flashes[0].x, 0.5);
    EXPECT_DOUBLE_EQ(g.flashes[0].y, 1.5);
    EXPECT_NEAR(g.apertures[static_cast<std::size_t>(g.flashes[0].aperture)].sizeY, 3.02, 1e-9);
}

TEST(Gerber, BadFilesEndTheReadingWithAReason)
{
    // Unlike the skipped blocks above, these faults make the whole reading fail. The reason is
    // only a fragment of the message, so the rest of the wording may change.
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"%FSLAX24Y24*%\n%ADD10C,0.5*\nD10*X0Y0D03*\n", "never closes"},
        {"%FSTAX24Y24*%\n", "trailing zeros"},
        {"%FSLIX24Y24*%\n", "incremental"},
        {"%FSLAX2Y24*%\n", "format"},
        {"%MOFT*%\n", "unit"},
        {"%ADD5C,0.5*%\n", "aperture code"},
        {"%ADD10C,abc*%\n", "aperture size"},
        {"%ADD10C,99999999*%\n", "out of range"},
        {"%FSLAX24Y24*%\nG91*\n", "incremental"},
        {"%FSLAX24Y24*%\nX--1Y0D03*\n", "coordinate"},
        {"%FSLAX24Y24*%\nX1Q5D03*\n", "unknown word"},
    };
    for (const auto& c : cases) {
        Gerber_RS274X g("board.gbr");
        EXPECT_FALSE(g.ParseText(c.text)) << c.text;
        EXPECT_NE(g.GetError().find(c.reason), std::string::npos) << c.text << ": " << g.GetError();
    }
}

TEST(Gerber, DrawsJoinIntoPads)
{
    // Two overlapping draws: one pad of their box plus the tolerance.
    Gerber_RS274X g = Read(kHead + "D10*X0Y0D02*X20000Y0D01*X10000Y0D02*X10000Y10000D01*\n");
    // With the 0.5 mm aperture the draws cover -0.25 to 2.25 on X and -0.25 to 1.25 on Y. That is
    // 2.5 x 1.5 centred at 1.0, 0.5, and the tolerance makes it 2.52 x 1.52. Neither D10 nor D11
    // is near that size, so a new aperture is made.
    ASSERT_EQ(g.flashes.size(), 1u);
    EXPECT_NEAR(g.flashes[0].x, 1.0, 1e-9);
    EXPECT_NEAR(g.flashes[0].y, 0.5, 1e-9);
    const GerberAperture& made = g.apertures[static_cast<std::size_t>(g.flashes[0].aperture)];
    EXPECT_EQ(made.code, 102);
    EXPECT_NEAR(made.sizeX, 2.52, 1e-9);
    EXPECT_NEAR(made.sizeY, 1.52, 1e-9);

    // G54 and G01 in front of a selection and a draw.
    g = Read(kHead + "G54D10*G01X0Y0D02*G01X20000Y0D01*\n");
    // Only the D01 counts as a draw; the D02 before it just moves to the start point.
    EXPECT_EQ(g.draws, 1);
    EXPECT_EQ(g.flashes.size(), 1u);

    // The later draw encloses the first on X with no bound inside it: two pads.
    g = Read(kHead + "D10*X10000Y0D02*X10000Y0D01*X0Y2000D02*X30000Y2000D01*\n");
    // On X the first draw covers 0.75 to 1.25 and the second -0.25 to 3.25. The boxes do overlap,
    // so this records the joining rule as it stands: overlap alone does not make one pad.
    EXPECT_EQ(g.flashes.size(), 2u);

    // A pad within 0.05 mm of an aperture's size takes it: 0.5 + 0.5 + 0.02 against R 1.0 x 2.0.
    g = Read(kHead + "D10*X0Y0D02*X5000Y0D01*X5000Y15000D01*\n");
    ASSERT_EQ(g.flashes.size(), 1u);
    // The joined box is 1.02 x 2.02, which is 0.02 off D11 on both axes, so D11 is used again and
    // no aperture is added.
    EXPECT_EQ(g.apertures[static_cast<std::size_t>(g.flashes[0].aperture)].code, 11);

    // Joining is the same in any order of the draws: a chain found from its far end.
    g = Read(kHead + "D10*X0Y0D02*X1000Y0D01*X30000Y0D02*X40000Y0D01*X20000Y0D02*X30000Y0D01*X10000Y0D02*"
                     "X20000Y0D01*\n");
    // The draws from 3 to 4, 2 to 3 and 1 to 2 mm become one pad although the last touches the
    // first only through the middle one. The short draw at 0 to 0.1 ends at 0.35 with its width,
    // short of the 0.75 where the chain begins, and stays a pad of its own.
    EXPECT_EQ(g.flashes.size(), 2u);
}

class GerberProgram : public testing::Test {
protected:
    std::string Program(Gerber_RS274X& g)
    {
        std::string text;
        EXPECT_TRUE(g.MakeProgram(text)) << g.GetError();
        return text;
    }
    test::TempConfigDir dir_;
};

TEST_F(GerberProgram, DotsCoverEachPad)
{
    // A 1 x 2 pad with the default needle: a column of 4 dots, centred; a 0.5 pad: one dot.
    Gerber_RS274X g = Read(kHead + "D11*X10000Y10000D03*D10*X20000Y10000D03*\n");
    g.SetDefaults();
    // This raises the default heights by the 1.6 mm board, giving the Z1.810 and Z3.600 in the
    // program. It has to follow SetDefaults, which supplies the values it adds to.
    g.ApplyPcbHeight();
    g.dotRetract = 5;
    // The four dots start at -0.675 and step by 0.45, so the last lies at +0.675 and the column is
    // centred. Each dot turns A by the dot size of 20 and then 5 back: from -10 to 10 and back to
    // 5, then from 5 to -15 and back to -10. The direction goes on alternating into the next pad.
    EXPECT_EQ(Program(g),
              "(Gerberfile Importfilter for Talvex)\r\n"
              "(Written by the Talvex Gerber import)\r\n"
              "(Pasten-Dispenser)\r\n%\r\nG54\r\nG0Z20\r\nM6 T01\r\nG79 (Werkzeuglaenge vermessen)\r\nG43\r\n"
              "#O3=1 (Dispenser Richtung)\r\n#O8=1 (Druckluft)\r\nG0 A=A+50\r\nG0 A=A-50\r\nG0 A=A-5\r\n"
              "M01 (Warten auf Benutzer, Kanüle putzen)\r\nG0 Z3.600\r\n"
              "G0 X1.000 Y1.000\r\n"
              "G0 X=X-0.000 Y=Y-0.675\r\n#10=X\r\n"
              "G1 Z1.810 F5000\r\nG1 A-15 F3000\r\n#O3=0\r\nG1 A-10 F3000\r\nG0 Z3.600\r\n"
              "G0 X=#10 Y=Y+0.450\r\n"
              "G1 Z1.810 F5000\r\n#O3=1\r\nG1 A10 F3000\r\n#O3=0\r\nG1 A5 F3000\r\nG0 Z3.600\r\n"
              "G0 X=#10 Y=Y+0.450\r\n"
              "G1 Z1.810 F5000\r\n#O3=1\r\nG1 A-15 F3000\r\n#O3=0\r\nG1 A-10 F3000\r\nG0 Z3.600\r\n"
              "G0 X=#10 Y=Y+0.450\r\n"
              "G1 Z1.810 F5000\r\n#O3=1\r\nG1 A10 F3000\r\n#O3=0\r\nG1 A5 F3000\r\nG0 Z3.600\r\n"
              "G0 X2.000 Y1.000\r\n"
              "G1 Z1.810 F5000\r\n#O3=1\r\nG1 A-15 F3000\r\n#O3=0\r\nG1 A-10 F3000\r\nG0 Z3.600\r\n"
              "#O8=0 (Druckluft aus)\r\nG0 Z50\r\n#O3=0 (Dispenser rückwärts)\r\nG0 A-10\r\nG0 A-10\r\n"
              "\r\nM30\r\n\r\n");
    // The same bytes under a decimal-comma locale.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr) {
        // The C and the C++ locale are both switched, so number output through either printf or
        // streams would show a comma. Building the named locale throws if it is not installed,
        // which is why the setlocale result is tested first.
        std::locale::global(std::locale("de_DE.UTF-8"));
        std::string comma;
        EXPECT_TRUE(g.MakeProgram(comma));
        // Both locales go back before the comparison program is made; they are global to the
        // process and would otherwise carry over into later tests.
        std::setlocale(LC_ALL, "C");
        std::locale::global(std::locale::classic());
        std::string point;
        EXPECT_TRUE(g.MakeProgram(point));
        EXPECT_EQ(comma, point);
    }
}

TEST_F(GerberProgram, LoadScoresAndWritesBesideTheFile)
{
    const fs::path file = dir_.Write("board.gbr", kHead + "D10*X10000Y10000D03*\n");
    Gerber_RS274X g(file.string());
    EXPECT_EQ(g.Load(), 100);
    g.SetDefaults();
    g.needleDiameter = 0;
    EXPECT_FALSE(g.WriteProgram());
    EXPECT_NE(g.GetError().find("needle"), std::string::npos);
    // A tiny needle on a 100 mm pad would ask for an enormous number of dots. This has to end in
    // an error about the dots, not in a huge program.
    g.needleDiameter = 0.0001;
    g.apertures[0].sizeX = g.apertures[0].sizeY = 100;
    EXPECT_FALSE(g.WriteProgram());
    EXPECT_NE(g.GetError().find("dots"), std::string::npos) << g.GetError();
    EXPECT_FALSE(fs::exists(file.string() + ".nc"));
    g.apertures[0].sizeX = g.apertures[0].sizeY = 0.5;
    // The needle is still 0.0001 here, and no test code adds the board height. The Z3.600 found
    // below shows that this call does so itself.
    ASSERT_TRUE(g.ConvertWithDefaults()) << g.GetError();
    // After a conversion GetFileName gives the path of the program and no longer that of the
    // drawing, so the text can be read back through it.
    EXPECT_EQ(g.GetFileName(), file.string() + ".nc");
    EXPECT_NE(test::TempConfigDir::Read(g.GetFileName()).value_or("").find("G0 Z3.600\r\n"),
              std::string::npos);

    // Apertures but no pad, and a missing file: 0.
    Gerber_RS274X empty(dir_.Write("empty.gbr", kHead + "M02*\n").string());
    // The file reads without fault but holds no pad, so the score is 0, the same as for a file
    // that cannot be opened.
    EXPECT_EQ(empty.Load(), 0);
    Gerber_RS274X missing((dir_.Root() / "none.gbr").string());
    EXPECT_EQ(missing.Load(), 0);
}

// Settings that give no sound program are refused before anything is written, naming the field.
TEST_F(GerberProgram, SettingsWithoutAProgramAreRefusedNamingTheField)
{
    const fs::path file = dir_.Write("board.gbr", kHead + "D10*X10000Y10000D03*\n");
    const struct {
        const char* what;
        double needle;
        std::int32_t dotSpeed;
        const char* named;
    } cases[] = {
        {"no needle", 0, 3000, "needle diameter"},
        {"an empty or unreadable dot speed", 0.3, 0, "\"Dot Speed\""},
        {"a negative dot speed", 0.3, -3000, "\"Dot Speed\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Gerber_RS274X g(file.string());
        ASSERT_EQ(g.Load(), 100);
        // The defaults come first so that only the one value set afterwards can cause the refusal.
        g.SetDefaults();
        g.needleDiameter = c.needle;
        g.dotSpeed = c.dotSpeed;
        EXPECT_FALSE(g.WriteProgram());
        EXPECT_NE(g.GetError().find(c.named), std::string::npos) << g.GetError();
        // The check happens before the output is opened, so a refusal leaves not even an empty
        // program behind.
        EXPECT_FALSE(fs::exists(file.string() + ".nc"));
    }
}

// Damaged files: a program or a clear error, never a crash or a hang.
TEST(Gerber, DamagedFilesGiveAProgramOrAnError)
{
    // The undamaged board has a macro aperture, flashes, joined draws and a region, so damage can
    // reach each of these paths.
    const std::string board =
        kHead + "%ADD12RECT1,1X1*%\nG54D10*\nX10000Y10000D03*\nD11*X20000Y-5000D03*\n"
                "G01X0Y0D02*X30000Y0D01*X30000Y30000D01*\nG36*X0Y0D02*X5000Y5000D01*G37*\nM02*\n";
    // The fixed seed makes the same 3,000 damaged texts on each run, so a failure can be repeated.
    std::mt19937 rng(7);
    // The characters are those Gerber files are made of, so many changes still look like commands
    // and get past the first checks.
    const std::string alphabet = "%*XYDGIJMC,.-0123456789\r\n ";
    for (int round = 0; round < 3000; ++round) {
        std::string text = board;
        test::MutateText(text, rng, alphabet, 4, 8);
        Gerber_RS274X g("board.gbr");
        if (!g.ParseText(text)) {
            EXPECT_FALSE(g.GetError().empty());
            continue;
        }
        g.SetDefaults();
        std::string program;
        // Text that was read may still be refused at this stage, but only with a message. In a
        // written program, "nan" would mean that a calculation had no valid result and was printed
        // as a coordinate.
        if (!g.MakeProgram(program))
            EXPECT_FALSE(g.GetError().empty());
        else
            EXPECT_EQ(program.find("nan"), std::string::npos) << text;
    }
}

} // namespace
} // namespace talvex

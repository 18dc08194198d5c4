/*
 * Feeds small programs to NCP_Filter and compares what comes back: the error code of single lines,
 * the detection score, the output name and the bytes written. The first test drives the reader by
 * hand, line by line; the later ones take the path of Detect followed by Convert. PreFilterTest
 * supplies the folder the programs are written to and the captured log lines. Both the output file
 * and the untouched input are checked, because the two lie side by side in one folder.
 */
#include "importers/prefilters/NCP_Filter.h"

#include "PreFilterFixture.h"

#include <filesystem>

namespace talvex::test {
namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;

using NcpFilterTest = PreFilterTest;

// Every line of the table checked by the line reader in one program; 0 where the line passes.
TEST_F(NcpFilterTest, LineRules)
{
    const struct {
        const char* line;
        int error;
    } cases[] = {
        {"MOVEABS X10000 Y20000", 0},
        {"MOVEABS FASTABS", kErrMultipleGCodes},
        {"FASTABS Z5", 0},
        {"CWABS X1 Y1 I5 J0", 0},
        {"CCWABS X1 Y1 I5 J0", 0},
        {"CWHLXABS", kErrUnknownGCode},
        {"CCWHLXABS", kErrUnknownGCode},
        {"PLANE", 0},
        {"G17 G18", kErrMultipleGCodes},
        {"G1 G17 G90", 0},
        {"G90 G91", kErrMultipleGCodes},
        {"G257", kErrUnknownGCode},
        {"G22", kErrUnknownGCode},
        {"G-1", kErrUnknownGCode},
        {"G81 G92.5", kErrMultipleGCodes},
        {"COOLANT", kErrUnknownMCode},
        {"SPINDLE", 0},
        {"GETTOOL", 0},
        {"SPINDLE GETTOOL", kErrMultipleMCodes},
        {"M10", kErrUnknownMCode},
        {"FASTVEL", kErrUnsupportedVariable},
        {"VEL", 0},
        {"VEL 5000", kErrUnexpectedNumber},
        {"G1 N5", kErrLineNumberNotAllowed},
        {"N5 N6", kErrLineNumberNotAllowed},
        {"P1 N5", kErrLineNumberNotAllowed},
        {"X10 N5", 0},
        {"G17 N5", 0},
        {"S1000 S2000", kErrMultipleSCodes},
        {"T1 T2", kErrMultipleTCodes},
        {"S1 T1 P1 D1 Q1 R1 F100 A1 B1 C1 H1 I1 J1 K1 U1 W1 X1 Y1 Z1", 0},
        {"E5", kErrUnsupportedVariable},
        {"L5", kErrUnsupportedVariable},
        {"#5", kErrUnsupportedVariable},
        {"X=#5*2 Y1", 0},
        {"; comment", kErrUnexpectedCharacter},
        {"x10", kErrUnexpectedCharacter},
        {"X", kErrNumberExpected},
        {"(only a comment)", 0},
        {"", 0},
        {"MOVEABS (X1) G0", kErrMultipleGCodes},
    };
    std::string program;
    for (const auto& c : cases)
        program += c.line + "\n"s;
    // All rows go into one file, so row n of the table is line n of the program. A state that
    // leaked from one line into the next would show as a wrong code further down.
    NCP_Filter filter(Write("rules.ncp", program));
    filter.NewMainFile(filter.GetFileName());
    int line = 0;
    for (const auto& c : cases) {
        // The position is asserted before the read. A reader that skipped or repeated a line would
        // otherwise compare the remaining rows with the wrong text.
        ASSERT_EQ(filter.GetCurrentLine(), ++line);
        int error = 0;
        try {
            filter.ReadBlock();
        } catch (const Error_t& e) {
            error = e.code;
            // The same filter goes on after a rejected line, so its error is cleared before the
            // next row is read.
            filter.ClearError();
        }
        EXPECT_EQ(error, c.error) << c.line;
        // ReadBlock stays on its line whether it accepts or throws; the step to the next one is
        // made here in both cases.
        filter.NextLine();
    }
}

TEST_F(NcpFilterTest, DetectFindsTheMarkOnAnyLineCaseSensitively)
{
    std::string late;
    for (int i = 1; i < 200; ++i)
        late += "MOVEABS X" + std::to_string(i) + "\n";
    // The row with leading zero bytes gives its length, 2 zeros + line end + 12 characters + line
    // end = 16, because a plain literal would end at the first zero. The last row holds the mark
    // and still scores 0, since its name already has the ending of an output.
    const struct {
        const char* name;
        std::string bytes;
        int score;
    } cases[] = {
        {"late.ncp", late + "IMF_PBL_V1.0\n", 100},
        {"noend.ncp", "X1\nIMF_PBL_V1.0", 100},
        {"nul.ncp", std::string("\0\0\nIMF_PBL_V1.0\n", 16), 100},
        {"lower.ncp", late + "imf_pbl_v1.0\n", 0},
        {"empty.ncp", "", 0},
        {"binary.bin", std::string(3 << 20, '\x7f'), 0},
        {"own.converted", "IMF_PBL_V1.0\n", 0},
    };
    for (const auto& c : cases) {
        const std::string file = Write(c.name, c.bytes);
        NCP_Filter filter(file);
        EXPECT_EQ(filter.Detect(), c.score) << c.name;
        // A detected file gets the stem of its name plus ".converted"; with score 0 the output
        // name stays the input itself.
        EXPECT_EQ(filter.GetOutputName(),
                  c.score == 100 ? Path(fs::path(c.name).stem().string() + ".converted") : file);
    }
    EXPECT_EQ(NCP_Filter(Path("missing.ncp")).Detect(), 0);
    // A mark across the border of two reads is found as well.
    const std::string border = Write("border.ncp", std::string((1 << 20) - 5, ' ') + "IMF_PBL_V1.0\n");
    // The 1048571 spaces leave five bytes up to 1 << 20, so "IMF_P" lies before the border and
    // "BL_V1.0" after it. The spaces also show that the mark need not start its line.
    EXPECT_EQ(NCP_Filter(border).Detect(), 100);
}

TEST_F(NcpFilterTest, ConvertWritesProgramStartAndRejectedLines)
{
    const std::string input =
        "IMF_PBL_V1.0\r\nMOVEABS X1 Y2\r\nIMF_PBL_V1.0\r\nCOOLANT\r\nVEL\r\n(open\r\nX1\r\n";
    const std::string file = Write("part.ncp", input);
    NCP_Filter filter(file);
    ASSERT_EQ(filter.Detect(), 100);
    ASSERT_TRUE(filter.Convert(nullptr)) << filter.GetError();
    EXPECT_EQ(filter.GetOutputName(), Path("part.converted"));
    const auto output = Read(Path("part.converted"));
    EXPECT_EQ(output, "%\r\nError\r\nError\r\nError\r\n");
    EXPECT_EQ(Read(file), input);
    EXPECT_TRUE(Logged("Isel NCP file detected, output=" + Path("part.converted")));
    EXPECT_TRUE(Logged("Isel NCP line 3, column 1: unexpected character"));
    EXPECT_TRUE(Logged("Isel NCP line 4, column 1: unknown M-code / not supported"));
    EXPECT_TRUE(Logged("Isel NCP line 6, column 1: missing bracket ')'"));
    // The output never holds the mark: a converted file is not converted again.
    ASSERT_TRUE(output);
    EXPECT_EQ(output->find("IMF_PBL"), std::string::npos);
}

TEST_F(NcpFilterTest, UndetectedFileKeepsItsName)
{
    const std::string file = Write("part.nc", "G1 X1\n");
    NCP_Filter filter(file);
    ASSERT_EQ(filter.Detect(), 0);
    // Convert without a detected mark counts as success and creates no file, so a caller can go on
    // with the input under its own name.
    EXPECT_TRUE(filter.Convert(nullptr));
    EXPECT_EQ(filter.GetOutputName(), file);
    EXPECT_FALSE(fs::exists(Path("part.converted")));
}

TEST_F(NcpFilterTest, OutputThatCannotBeWrittenFailsAndLeavesNothing)
{
    const std::string file = Write("part.ncp", "IMF_PBL_V1.0\nX1\n");
    // Two things can occupy the output name: a directory, and a link that leads back to the input.
    // Writing through the link would overwrite the program while it is being read, which the
    // comparison of the input's bytes below would show.
    for (const bool link : {false, true}) {
        NCP_Filter filter(file);
        ASSERT_EQ(filter.Detect(), 100);
        if (link)
            fs::create_symlink(file, Path("part.converted"));
        else
            fs::create_directory(Path("part.converted"));
        EXPECT_FALSE(filter.Convert(nullptr));
        EXPECT_FALSE(filter.GetError().empty());
        EXPECT_EQ(Read(file), "IMF_PBL_V1.0\nX1\n");
        // Clears the name for the second round. It removes the link and not its target, and it
        // throws if anything was left inside the directory.
        fs::remove(Path("part.converted"));
    }
}

} // namespace
} // namespace talvex::test

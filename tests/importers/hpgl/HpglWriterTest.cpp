// Writing HP-GL paths as G-code: the program line for line, tool changes, where the tool is,
// number forms, offsets and the failures that write nothing.
#include "importers/hpgl/HPGL_Parser.h"
#include "importers/post/GCodeNumber.h"
#include "machine/MachineSettings.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace talvex {
namespace {

// A pen as the import settings leave it.
void SetPen(HPGL_Parser& p, int number, int tool, double depth, double feed, double zFeed, double spindle = 12000)
{
    const int i = p.FindItemByType(number);
    ASSERT_GE(i, 0) << number;
    HpglPen& pen = p.pens[static_cast<std::size_t>(i)];
    pen.tool = tool;
    pen.depth = depth;
    pen.feed = feed;
    pen.zFeed = zFeed;
    pen.spindleSpeed = spindle;
}

void Parse(HPGL_Parser& p, const std::string& plot)
{
    p.ParseText(plot);
    p.settings = HpglWriterSettings{};
    p.settings.safetyHeight = 10;
    for (const HpglPen& pen : p.pens)
        SetPen(p, pen.number, pen.number + 2, -1.5, 600, 300);
}

// The program's lines (CR LF split) after the header's "%" line and the empty line.
std::vector<std::string> Body(HPGL_Parser& p)
{
    std::string program;
    EXPECT_TRUE(p.MakeProgram("plot.plt", program)) << p.GetWriteError();
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < program.size()) {
        const std::size_t end = program.find("\r\n", at);
        EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
        if (end == std::string::npos)
            break;
        lines.push_back(program.substr(at, end - at));
        at = end + 2;
    }
    EXPECT_GE(lines.size(), 6u);
    EXPECT_EQ(lines[4], "%");
    return {lines.begin() + 6, lines.end()};
}

std::string Joined(const std::vector<std::string>& lines)
{
    std::string all;
    for (const std::string& l : lines)
        all += l + "\n";
    return all;
}

TEST(GCodeNumber, Forms)
{
    const std::pair<double, const char*> cases[] = {
        {0, "0"},           {-0.0, "0"},          {-0.00004, "0"},       {1.5, "1.5"},
        {100, "100"},       {-1.23456, "-1.2346"}, {1234.56789, "1234.5679"}, {1e15, "1000000000000000"},
        {0.00005, "0.0001"}, {2.5e-7, "0"},        {-12.30001, "-12.3"},
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(FormatGCodeNumber(value), text) << value;
    // The same under a decimal-comma locale, when one is installed.
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") || std::setlocale(LC_ALL, "de_DE")) {
        EXPECT_EQ(FormatGCodeNumber(-1.25), "-1.25");
        std::setlocale(LC_ALL, "C");
    }
}

TEST(HpglWriter, ExampleProgramLineForLine)
{
    HPGL_Parser p;
    Parse(p, "IN;SP1;PU0,0;PD4000,0;PU;");
    SetPen(p, 1, 3, -1.5, 600, 300);
    p.settings.lineNumbers = true;
    std::string program;
    ASSERT_TRUE(p.MakeProgram("plot.plt", program));
    EXPECT_EQ(program, "(Talvex2T HPGL Import Filter)\r\n"
                       "(Filter Version: V1.0)\r\n"
                       "(converted from: plot.plt )\r\n"
                       "(circle mode JK relative)\r\n"
                       "%\r\n"
                       "\r\n"
                       "N10 G61 (exact stop mode)\r\n"
                       "N20 G21 (Metrisch)\r\n"
                       "N30 G90\r\n"
                       "N40 G0 Z10 (move to secure Z-hight)\r\n"
                       "\r\n"
                       "\r\n"
                       "(Tool Change)\r\n"
                       "N50 M6 T3\r\n"
                       "N60 M3 S12000\r\n"
                       "N70 G0 Z10\r\n"
                       "N80 G0 X0 Y0\r\n"
                       "N90 G1 Z-1.5 F300\r\n"
                       "N100 G1 X100 F600\r\n"
                       "N110 G0 Z10\r\n"
                       "N120 M5\r\n"
                       "N130 M30\r\n"
                       "N140 %\r\n");
}

TEST(HpglWriter, FirstPathGetsItsToolChangeWithoutSp)
{
    HPGL_Parser p;
    Parse(p, "PD400,0;");
    p.settings.safetyHeight = 2.5; // written exactly, not rounded
    p.settings.constantVelocity = true;
    EXPECT_EQ(Joined(Body(p)), "G64 (constant velocity mode)\nG21 (Metrisch)\nG90\n"
                               "G0 Z2.5 (move to secure Z-hight)\n\n\n(Tool Change)\nM6 T2\nM3 S12000\nG0 Z2.5\n"
                               "G0 X0 Y0\nG1 Z-1.5 F300\nG1 X10 F600\nG0 Z2.5\nM5\nM30\n%\n");
}

// Pen 2 is inactive: its paths go, pen 3 still gets its tool change, and its cut starts where
// pen 2 left the pen (100,100), not where the tool is (100,0).
TEST(HpglWriter, InactivePenBetweenActiveOnes)
{
    HPGL_Parser p;
    Parse(p, "SP1;PD4000,0;SP2;PD4000,4000;SP3;PD0,4000;");
    p.pens[1].active = false;
    const std::string body = Joined(Body(p));
    EXPECT_EQ(body.find("M6 T4"), std::string::npos);
    const std::string tail = body.substr(body.find("G1 X100 F600\n"));
    EXPECT_EQ(tail, "G1 X100 F600\n"
                    "\n(Tool Change)\nG0 Z10\nM6 T5\nM3 S12000\nG0 Z10\nX100 Y0\n"
                    "G0 Y100\nG1 Z-1.5 F300\nG1 X0 F600\n"
                    "G0 Z10\nM5\nM30\n%\n");
    EXPECT_EQ(p.skippedInactivePaths, 1);
}

TEST(HpglWriter, TwoCutsOfOnePen)
{
    HPGL_Parser p;
    // Joined: the second cut begins where the first ended, without a retract.
    Parse(p, "SP1;PD4000,0;PU;PD4000,4000;");
    EXPECT_NE(Joined(Body(p)).find("G1 X100 F600\nG1 Z-1.5 F300\nG1 Y100 F600\n"), std::string::npos);
    // Apart: the travel between them retracts once and moves at the safety height.
    Parse(p, "SP1;PD4000,0;PU8000,0;PD8000,4000;");
    EXPECT_NE(Joined(Body(p)).find("G1 X100 F600\nG0 Z10\nG0 X200\nG1 Z-1.5 F300\nG1 Y100 F600\n"),
              std::string::npos);
}

TEST(HpglWriter, FeedEqualToZFeedIsNotRepeated)
{
    HPGL_Parser p;
    Parse(p, "SP1;PD4000,0,4000,4000;");
    SetPen(p, 1, 1, -2, 300, 300);
    EXPECT_NE(Joined(Body(p)).find("G1 Z-2 F300\nG1 X100\nG1 Y100\n"), std::string::npos);
}

TEST(HpglWriter, ZeroOffsets)
{
    HPGL_Parser p;
    Parse(p, "SP1;PU0,2000;PD8000,2000,4000,4000,0,2000;");
    p.settings.zeroOffset = 2; // X 0..200 mm drawn: the middle goes to 0
    const std::string middle = Joined(Body(p));
    EXPECT_NE(middle.find("G0 X-100 Y-25\n"), std::string::npos) << middle;
    EXPECT_NE(middle.find("G1 X100 F600\nG1 X0 Y25\n"), std::string::npos) << middle;
    p.settings.zeroOffset = 1;
    EXPECT_NE(Joined(Body(p)).find("G1 X200 F600\nG1 X100 Y50\n"), std::string::npos);
}

TEST(HpglWriter, ArcLinesFromTheTrueStart)
{
    HPGL_Parser p;
    // The arc's centre lies 100 units left of its start (62.5, 0) mm, where pen 2 (skipped)
    // left the pen: the tool must first get there.
    Parse(p, "SP2;PD2500,4000,2500,0;SP1;PD;AA2400,0,-90;");
    p.pens[0].active = false;
    const std::string body = Joined(Body(p));
    EXPECT_NE(body.find("G0 X62.5 Y0\nG1 Z-1.5 F300\nG2 X60 Y-2.5 I-2.5 J0 F600\n"), std::string::npos) << body;

    // A sweep too short to show at four decimals is a straight move, never a full circle.
    Parse(p, "SP1;PA10,0;PD;AA0,0,0.0001;");
    EXPECT_NE(Joined(Body(p)).find("G1 X0.25 Y0 F600\n"), std::string::npos);
}

TEST(HpglWriter, PathWithoutPenRecordIsSkipped)
{
    HPGL_Parser p;
    Parse(p, "SP1;PD4000,0;SP0;PD4000,4000;SP1;PD0,0;");
    const std::string body = Joined(Body(p));
    // Pen 0's cut is not made; the next one starts where it ended.
    EXPECT_NE(body.find("G1 X100 F600\nG0 Z10\nG0 Y100\nG1 Z-1.5 F300\nG1 X0 Y0 F600\n"), std::string::npos) << body;
    EXPECT_EQ(p.skippedUnknownPenPaths, 1);
}

TEST(HpglWriter, FailuresWriteNothing)
{
    test::TempConfigDir dir;
    const std::string input = (dir.Root() / "plot.plt").string();
    HPGL_Parser p;

    Parse(p, "IN;SP1;PU100,100;");
    EXPECT_FALSE(p.WriteGCode(input));
    EXPECT_EQ(p.GetWriteError(), "HPGL_Parser:: No NC Data in HPGL File");
    EXPECT_FALSE(std::filesystem::exists(input + ".nc"));

    // A factor that carries the drawing beyond any machine.
    Parse(p, "SC0,100000000,0,100000000,2;SP1;PD100000,100000;");
    EXPECT_FALSE(p.WriteGCode(input));
    EXPECT_NE(p.GetWriteError().find("out of range"), std::string::npos);
    EXPECT_FALSE(std::filesystem::exists(input + ".nc"));

    Parse(p, "SP1;PD100,100;SP2;PD0,0;");
    p.pens[1].feed = 0;
    EXPECT_FALSE(p.WriteGCode(input));
    EXPECT_EQ(p.GetWriteError(), "HPGL_Parser:: pen 2 has no feed (XY 0, Z 300 mm/min): nothing written");
    EXPECT_FALSE(std::filesystem::exists(input + ".nc"));

    Parse(p, "SP1;PD100,100;");
    EXPECT_FALSE(p.WriteGCode((dir.Root() / "missing" / "plot.plt").string()));
    EXPECT_EQ(p.GetWriteError(), "HPGL_Parser:: Could not write NC File");

    EXPECT_TRUE(p.WriteGCode(input));
    EXPECT_TRUE(std::filesystem::exists(input + ".nc"));
}

TEST(HpglWriter, NameInTheCommentCannotEndIt)
{
    HPGL_Parser p;
    Parse(p, "PD1,1;");
    std::string program;
    ASSERT_TRUE(p.MakeProgram("/tmp/a (copy)\n.plt", program));
    EXPECT_NE(program.find("(converted from: /tmp/a [copy]?.plt )\r\n"), std::string::npos);
}

TEST(HpglWriter, AbsoluteCentresFollowTheMachine)
{
    HPGL_Parser p;
    Parse(p, "SP1;PA4000,0;PD;AA0,0,90;");
    GetMachineSettings().CenterAbs = true;
    std::string program;
    ASSERT_TRUE(p.MakeProgram("plot.plt", program));
    GetMachineSettings().CenterAbs = false;
    EXPECT_NE(program.find("(circle mode JK absolute)"), std::string::npos);
    EXPECT_NE(program.find("G3 X0 Y100 I0 J0 F600"), std::string::npos) << program;
}

} // namespace
} // namespace talvex

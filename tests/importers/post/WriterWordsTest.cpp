// The words, lines, elements and tool changes of the post-processor's G-code. Every case runs
// under the C locale and under a decimal-comma locale (the C library's and the C++ global one):
// the text must be the same.
#include "importers/post/GCodeNumber.h"
#include "importers/post/PostProcessor.h"

#include <gtest/gtest.h>

#include <clocale>
#include <limits>
#include <locale>
#include <string>

namespace talvex {
namespace {

constexpr double kNotANumber = std::numeric_limits<double>::quiet_NaN();
constexpr double kInfinity = std::numeric_limits<double>::infinity();

// Each case runs once per locale name listed at the bottom. GoogleTest builds a new fixture every
// time, so pp starts with an empty modal memory and no case can drop a word because of another.
class Writer : public testing::TestWithParam<const char*> {
protected:
    void SetUp() override
    {
        if (std::setlocale(LC_ALL, GetParam()) == nullptr)
            GTEST_SKIP() << "locale " << GetParam() << " is not installed";
        try {
            // The std::locale constructor throws for an unknown name. Both locales are needed:
            // printf-style calls read the C one, newly made streams the C++ one.
            std::locale::global(std::locale(GetParam()));
        } catch (const std::runtime_error&) {
            GTEST_SKIP() << "locale " << GetParam() << " is not installed for C++";
        }
        pp.lineNumbers = false;
        pp.arcCentresAbsolute = false;
    }
    void TearDown() override
    {
        // Both locales belong to the whole process, so a comma locale left set would reach later
        // tests.
        std::setlocale(LC_ALL, "C");
        std::locale::global(std::locale::classic());
    }
    PostProcessor pp;
};

TEST_P(Writer, NumbersHaveOneFormWithoutExponentOrNegativeZero)
{
    // At most four decimals, without trailing zeros. 0.03125 is exact in binary and so a true tie:
    // it has to go away from zero to 0.0313, where rounding half to even would give 0.0312.
    // -0.00004 rounds to zero and must lose its sign too.
    const struct {
        double value;
        const char* text;
    } numbers[] = {
        {10, "10"},         {10.5, "10.5"},        {-0.00004, "0"},       {1234.56789, "1234.5679"},
        {1e-17, "0"},       {123456.7, "123456.7"}, {-2.25, "-2.25"},     {0.03125, "0.0313"},
        {-0.03125, "-0.0313"}, {0.00005, "0.0001"}, {1e15, "1000000000000000"}, {-0.0, "0"},
    };
    for (const auto& n : numbers)
        EXPECT_EQ(FormatGCodeNumber(n.value), n.text) << n.value;
    EXPECT_EQ(FormatGCodeWhole(12000.4), "12000");
    EXPECT_EQ(FormatGCodeWhole(12000.5), "12001");
    EXPECT_EQ(FormatGCodeWhole(-0.4), "0");
    EXPECT_EQ(pp.FeedWord(123456.7), " F123456.7");
    EXPECT_EQ(pp.FeedWord(1234567), " F1234567");
    EXPECT_EQ(pp.XWord(1234.56789), " X1234.5679");
    // SWord cuts the fraction off, 12000.9 to 12000, while FormatGCodeWhole rounds 12000.5 up to
    // 12001.
    EXPECT_EQ(PostProcessor::SWord(12000.9), " S12000");
    // A value that is not finite stops the write.
    for (double bad : {kNotANumber, kInfinity, -kInfinity}) {
        EXPECT_THROW(pp.XWord(bad), GCodeWordError);
        EXPECT_THROW(pp.FeedWord(bad), GCodeWordError);
        EXPECT_THROW(PostProcessor::SWord(bad), GCodeWordError);
        EXPECT_THROW(pp.DrillXYZ(0, 0, bad), GCodeWordError);
    }
}

TEST_P(Writer, WordsEqualToTheLastWrittenAreLeftOut)
{
    EXPECT_EQ(pp.XWord(10), " X10");
    EXPECT_EQ(pp.XWord(10), "");
    EXPECT_EQ(pp.ZWord(5, true), " Z5");
    EXPECT_EQ(pp.ZWord(5, true), "");
    EXPECT_EQ(pp.ZWord(5, false), " Z5");
    EXPECT_EQ(pp.FeedWord(500), " F500");
    EXPECT_EQ(pp.FeedWord(500), "");
    // X10 is already written, so only Y3 follows G0. When neither axis changes, as in the next
    // call, the G0 goes too; M15 and M14 below keep their code without words.
    EXPECT_EQ(pp.RapidXY(10, 3), " G0  Y3");
    EXPECT_EQ(pp.RapidXY(10, 3), "");
    // An R word leaves the tool at the retract plane.
    EXPECT_EQ(pp.RWord(2), " R2");
    EXPECT_EQ(pp.RapidZ(2, true), "");
    EXPECT_EQ(pp.RapidZ(20, true), " G0  Z20");
    EXPECT_EQ(pp.M15Block(5), "M15 R5");
    EXPECT_EQ(pp.M15Block(5), "M15");
    EXPECT_EQ(pp.M14Block(300, -2), "M14 P300 Q-2");
    EXPECT_EQ(pp.M14Block(300, -2), "M14");
    pp.zeroOffset = {1, 2, 3};
    // The offset is added before the comparison: 10+1, 3+2 and -5+3. X10 and Y3 were the last
    // written, so comparing first would have left both out. The G68 below then finds X11 Y5
    // unchanged and writes only its angle.
    EXPECT_EQ(pp.DrillXYZ(10, 3, -5), " X11 Y5 Z-2");
    EXPECT_EQ(pp.RotationBlock(10, 3, 90), "G68 R90");
    pp.ResetModalMemory();
    EXPECT_EQ(pp.XWord(10) + pp.YWord(3) + pp.ZWord(20, true) + pp.FeedWord(500), " X11 Y5 Z23 F500");
}

TEST_P(Writer, FormatLineNumbersAndEndsLines)
{
    EXPECT_EQ(pp.FormatLine(" G1 X5"), " G1 X5\r\n");
    EXPECT_EQ(pp.FormatLine(""), "");
    pp.lineNumbers = true;
    // The counter holds the last number used and goes up by ten before each line, so 100 gives
    // N110. Empty text takes no number.
    pp.lineCounter = 100;
    EXPECT_EQ(pp.FormatLine(""), "");
    EXPECT_EQ(pp.FormatLine(" G1 X5"), "N110 G1 X5\r\n");
    EXPECT_EQ(pp.FormatLine(" G0  Z20"), "N120 G0 Z20\r\n");
    // Three spaces are one pair and one left over, so two remain; replacing until no pair is left
    // would give one. The text inside the comment is squeezed as well.
    EXPECT_EQ(pp.FormatLine("M5   (a  b)"), "N130 M5  (a b)\r\n"); // pairs, left to right
    EXPECT_EQ(pp.lineCounter, 130);
}

TEST_P(Writer, ArcsRelativeAndAbsolute)
{
    pp.RapidXY(10, 0);
    EXPECT_EQ(pp.ArcBlock(0, 10, 0, 0, false, 800), " G3 X0 Y10 I-10 J0 F800");
    EXPECT_EQ(pp.lastX, 0);
    EXPECT_EQ(pp.ArcBlockZ(-10, 0, 0, 0, false, 800, -1), " G3 X-10 Y0 I0 J-10 Z-1");

    pp.arcCentresAbsolute = true;
    pp.zeroOffset = {5, 0, 0};
    pp.RapidXY(10, 0);
    EXPECT_EQ(pp.ArcBlock(0, 10, 0, 0, false, 800), " G3 X5 Y10 I5 J0");
    EXPECT_EQ(pp.ArcBlock(10, 0, 0, 0, true, 900), " G2 X15 Y0 I5 J0 F900");

    // Relative to a position never written there is no centre to give.
    pp.arcCentresAbsolute = false;
    pp.ResetModalMemory();
    EXPECT_THROW(pp.ArcBlock(0, 10, 0, 0, false, 800), GCodeWordError);
}

TEST_P(Writer, ElementsStartTheCutAndFollowEachOther)
{
    pp.safetyHeight = 20;
    pp.currentFinalDepth = -2;
    pp.currentZFeed = 300;
    pp.currentXYFeed = 1000;
    tElement circle;
    circle.type = kElementCircle;
    circle.centre = {50, 50, 0, 0};
    circle.radius = 5;
    bool first = true;
    std::string out;
    // The flag is read and cleared: true puts the approach before the element, and the next calls
    // go on from where the tool stands.
    pp.WriteElement(circle, first, out, false, 0, false);
    EXPECT_FALSE(first);
    // The circle starts at its top, centre Y 50 plus radius 5. It ends where it starts, yet X50
    // Y55 is written again: an arc repeats both words. The plunge uses the Z feed, the cut the XY
    // feed.
    EXPECT_EQ(out, " G0  Z20\r\n G0  X50 Y55\r\n G1 Z-2 F300\r\n G2 X50 Y55 I0 J-5 F1000\r\n");

    tElement line;
    line.type = kElementLine;
    line.start = {50, 55, 0, 0};
    line.end = {50, 55, 0, 0};
    out.clear();
    pp.WriteElement(line, first, out, false, 0, false);
    EXPECT_EQ(out, " G1\r\n"); // no move, but a line
    line.end = {60, 55, -1, 0};
    out.clear();
    pp.WriteElement(line, first, out, true, -3, false);
    // Z is the element's own plus the fifth argument: -1-3 = -4. Y55 and F1000 have not changed.
    EXPECT_EQ(out, " G1 X60 Z-4\r\n");

    tElement unknown;
    unknown.type = 9;
    out.clear();
    pp.WriteElement(unknown, first, out, false, 0, false);
    EXPECT_EQ(out, "(Error: not supported element in file)\r\n");

    // Inside a pass the cut starts without the rapid to the safety height, at the element's Z.
    tElement arc;
    arc.type = kElementArc;
    arc.start = {60, 55, -0.5, 0};
    arc.end = {70, 65, -1, 0};
    arc.centre = {70, 55, 0, 0};
    first = true;
    out.clear();
    pp.WriteElement(arc, first, out, true, 0, true);
    EXPECT_EQ(out, " G1 Z-0.5 F300\r\n G3 X70 Y65 I10 J0 Z-1 F1000\r\n");
}

// Layer 0 with tool 3 at 12000, layer 1 the same tool, layer 2 tool 5 at 8000.
void ThreeLayers(PostProcessor& pp)
{
    for (const char* name : {"A", "B", "C"})
        pp.FindOrAddLayer(name);
    pp.layers[0].tool = 3;
    pp.layers[0].spindleSpeed = 12000;
    pp.layers[1].tool = 3;
    // Differs from layer 0 by 0.4 but rounds to the same S word, so going from one to the other
    // must not write a new speed.
    pp.layers[1].spindleSpeed = 12000.4;
    pp.layers[2].tool = 5;
    pp.layers[2].spindleSpeed = 8000;
    pp.layers[2].drillTool = 7;
    pp.safetyHeight = 20;
    pp.ResetModalMemory();
}

TEST_P(Writer, DefaultToolChange)
{
    ThreeLayers(pp);
    std::string out;
    pp.ToolChange(out, 0, false, -1);
    EXPECT_EQ(out, "\r\n(Tool Change)\r\nM5 G0  Z20\r\nM6 T3\r\nM3 S12000\r\n");
    EXPECT_EQ(pp.currentTool, 3);

    // Same tool: no lines, but the next words are written in full.
    pp.XWord(10);
    out.clear();
    pp.ToolChange(out, 1, false, -1);
    EXPECT_EQ(out, "");
    EXPECT_EQ(pp.XWord(10), " X10");

    pp.lineNumbers = true;
    pp.lineCounter = 30;
    out.clear();
    pp.ToolChange(out, 2, true, -1);
    // Drilling takes drillTool 7 instead of tool 5. The blank line and the heading get no number,
    // so the count goes from 30 to N40 at the M5 line.
    EXPECT_EQ(out, "\r\n(Tool Change)\r\nN40 M5 G0 Z20\r\nN50 M6 T7\r\nN60 M3 S8000\r\n");

    // Tool 0 right after the start changes no tool, but starts the spindle; once.
    pp.lineNumbers = false;
    pp.layers[1].tool = 0;
    pp.ResetModalMemory();
    out.clear();
    pp.ToolChange(out, 1, false, -1);
    EXPECT_EQ(out, "M3 S12000\r\n");
    out.clear();
    pp.ToolChange(out, 1, false, -1);
    EXPECT_EQ(out, "");
    // The same tool at another speed: the new speed alone.
    pp.layers[0].tool = 0;
    pp.layers[0].spindleSpeed = 9000;
    pp.ToolChange(out, 0, false, -1);
    EXPECT_EQ(out, "M3 S9000\r\n");
    out.clear();
    pp.ToolChange(out, 9, false, -1); // no such layer
    EXPECT_EQ(out, "");
}

TEST_P(Writer, ASegmentsOwnToolRunsAtItsOwnSpeed)
{
    ThreeLayers(pp);
    tSegment& s = pp.layers[0].segments.emplace_back();
    s.ownValues = true;
    s.ownTool = 4;
    s.ownPower = 9000.6;
    std::string out;
    pp.ToolChange(out, 0, false, 0);
    EXPECT_NE(out.find("M6 T4\r\nM3 S9001\r\n"), std::string::npos) << out;
    s.ownTool = 6;
    s.ownPower = 0;
    out.clear();
    // An own speed of 0 counts as none, so the layer's 12000 is used.
    pp.ToolChange(out, 0, false, 0);
    EXPECT_NE(out.find("M6 T6\r\nM3 S12000\r\n"), std::string::npos) << out;
    // Drilling takes the layer's drill tool, whatever the segment says.
    pp.layers[0].drillTool = 8;
    out.clear();
    pp.ToolChange(out, 0, true, 0);
    EXPECT_NE(out.find("M6 T8\r\nM3 S12000\r\n"), std::string::npos) << out;
}

TEST_P(Writer, SmartWopAndMultiToolChanges)
{
    ThreeLayers(pp);
    pp.SetSmartWOPMode(true);
    std::string out;
    pp.ToolChange(out, 0, false, -1);
    EXPECT_EQ(out, "\r\n(Tool Change)\r\nM66 T3\r\nM3 S12000\r\n");
    out.clear();
    pp.ToolChange(out, 0, false, -1);
    EXPECT_EQ(out, "");
    pp.layers[1].spindleSpeed = 15000;
    pp.ToolChange(out, 1, false, -1);
    // With the same tool at a new speed, this mode retracts in machine coordinates (G53) before
    // the spindle line.
    EXPECT_EQ(out, "G53 G0 Z0\r\nM3 S15000\r\n");
    out.clear();
    pp.layers[0].spindleSpeed = 16000;
    pp.ToolChange(out, 0, false, -1);
    EXPECT_EQ(out, "G53 G0\r\nM3 S16000\r\n"); // Z is already 0

    PostProcessor multi;
    ThreeLayers(multi);
    multi.lineNumbers = false;
    multi.SetSmartWOPMultiTool(true);
    out.clear();
    multi.ToolChange(out, 2, false, -1);
    multi.layers[2].spindleSpeed = 9000;
    multi.ToolChange(out, 2, false, -1);
    // out is not cleared between the calls: the first gives the whole block, the second, with the
    // same tool at 9000, only G43 and the new speed.
    EXPECT_EQ(out, "\r\n(Tool Change)\r\nM6 T5\r\nM3 S8000\r\n G43\r\nM3 S9000\r\n");
}

TEST_P(Writer, KnifeAndHorseshoeChanges)
{
    ThreeLayers(pp);
    pp.SetTangentialKnife(true);
    std::string out;
    pp.ToolChange(out, 0, false, -1);
    const std::string block = "\r\n(Tool Change)\r\nM5\r\nG53 G0  Z20\r\nM6 T3\r\nM3 S12000\r\n";
    EXPECT_EQ(out, block);
    out.clear();
    pp.ToolChange(out, 1, false, -1);
    EXPECT_EQ(out, block); // the knife repeats its block
    pp.layers[1].tool = 0;
    out.clear();
    pp.ToolChange(out, 1, false, -1);
    EXPECT_EQ(out, "");

    PostProcessor shoe;
    ThreeLayers(shoe);
    shoe.lineNumbers = false;
    shoe.SetHorseShoeMode(true);
    out.clear();
    shoe.ToolChange(out, 2, false, -1);
    // M4 turns the spindle the opposite way to M3. The rapid to the safety height comes last,
    // after G55 has selected the work offset, and not before the M6.
    EXPECT_EQ(out, "\r\n(Tool Change)\r\nM6 T5\r\nM4 S8000\r\nG55\r\n G0 Z20\r\n");
}

TEST_P(Writer, SelectSmartWopToolTakesTheToolsValues)
{
    pp.topOfMaterial = 19;
    pp.safetyHeight = 40;
    pp.spindleSpeed = 1;
    pp.tools.push_back(SmartWopTool{3, 8, 10, 2, 4, 15, 5000, 800, 16000});
    // A second entry with number 3: the first match has to win, or the diameter would be 9.
    pp.tools.push_back(SmartWopTool{3, 9, 99, 9, 9, 9, 9, 9, 9});
    EXPECT_FALSE(pp.SelectSmartWopTool(4));
    EXPECT_EQ(pp.safetyHeight, 40);
    EXPECT_EQ(pp.spindleSpeed, 1);
    EXPECT_TRUE(pp.SelectSmartWopTool(3));
    EXPECT_EQ(pp.toolDiameter, 8);
    // The tool's height counts from the top of the material: 19+10 = 29 replaces the old 40.
    EXPECT_EQ(pp.safetyHeight, 29);
    EXPECT_EQ(pp.infeedPerPass, 2);
    EXPECT_EQ(pp.peckDepth, 4);
    EXPECT_EQ(pp.rampAngle, 15);
    EXPECT_EQ(pp.maxXYFeed, 5000);
    EXPECT_EQ(pp.maxZFeed, 800);
    EXPECT_EQ(pp.spindleSpeed, 16000);
}

INSTANTIATE_TEST_SUITE_P(Locales, Writer, testing::Values("C", "de_DE.UTF-8"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // Test names may hold only letters, digits and underscores, so a
                             // locale name with a dot and a hyphen cannot serve.
                             return std::string(info.param[0] == 'C' ? "PointLocale" : "CommaLocale");
                         });

} // namespace
} // namespace talvex

// Raster engraving programs from small pictures written as pixel arrays. Unless a case says
// otherwise: 10 x 10 mm, lines 1 mm apart, pixels at least 1 mm long, 2 mm of overtravel, no
// laser delay, S 0..1000, powers 0 % (white) to 100 % (black) with gamma 1.
#include "importers/bitmap/RasterEngraver.h"
#include "support/ReadOnlyFolder.h"
#include "support/TempConfigDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace talvex::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;

constexpr std::uint8_t kBlack = 0;
constexpr std::uint8_t kWhite = 255;

// A grey picture from its levels, rows from the top.
RasterPicture Grey(int width, int height, const std::vector<std::uint8_t>& levels)
{
    // Each level is written three times, as equal red, green and blue. The caller must pass width
    // * height levels, since the count is not checked here.
    RasterPicture p{width, height, {}};
    for (const std::uint8_t level : levels)
        p.rgb.insert(p.rgb.end(), {level, level, level});
    return p;
}

RasterPicture Uniform(int width, int height, std::uint8_t level)
{
    return Grey(width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height), level));
}

// The moves of a program, positions followed through its modal words.
struct Move {
    // The number behind G: 0 travels, 1 is a straight line at feed, 2 and 3 are arcs. For arcs
    // too, just the end points are kept.
    int g = 0;
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    double s = 0; // the S in force
};

double Word(const std::string& line, char letter, double otherwise)
{
    // The search includes the space before the letter, so the leading G word is not found. The
    // value starts two characters on, behind the space and the letter. A word that is absent
    // yields `otherwise`, which is how modal values carry over.
    const std::size_t at = line.find(std::string(" ") + letter);
    return at == std::string::npos ? otherwise : std::stod(line.substr(at + 2));
}

std::vector<Move> Moves(const std::vector<std::string>& body)
{
    std::vector<Move> moves;
    double x = 0, y = 0, s = 0;
    for (const std::string& line : body) {
        Move m;
        // Drops the G; stoi stops at the space behind the number. A line that does not start with
        // a letter and a number would throw and fail the test.
        m.g = std::stoi(line.substr(1));
        m.x0 = x;
        m.y0 = y;
        // A word left out keeps its last value: after "G0 X-2.0 Y0.5", the line "G1 X0.0" still
        // ends at Y 0.5. The assignment updates the running position and the end of this move
        // together.
        x = m.x1 = Word(line, 'X', x);
        y = m.y1 = Word(line, 'Y', y);
        s = m.s = Word(line, 'S', s);
        moves.push_back(m);
    }
    return moves;
}

// A burn is a straight feed move with the laser on that covers some distance. Run-in, run-out and
// gaps have S 0 and drop out, so tests can compare positions without them.
std::vector<Move> Burns(const std::vector<std::string>& body)
{
    std::vector<Move> burns;
    for (const Move& m : Moves(body))
        if (m.g == 1 && m.s > 0 && (m.x0 != m.x1 || m.y0 != m.y1))
            burns.push_back(m);
    return burns;
}

// Tests change job_ first and then call Program or Body, which build a new engraver from it on
// each call. The numbers are chosen so that a pixel or line is 1 mm and positions can be read off
// the picture.
class RasterEngraverTest : public ::testing::Test {
protected:
    RasterEngraverTest()
    {
        BMP_Settings& s = job_.settings;
        s.BMP_workpieceX = 10;
        s.BMP_workpieceY = 10;
        s.BMP_pwrWhite = 0;
        s.BMP_pwrBlack = 100;
        s.BMP_pwrSkip = 2;
        // One percent of the S range of 1000: pixels whose S differs by up to 10 from the first of
        // a run are merged into it.
        s.BMP_noiseReduction = 1;
        s.BMP_lineDist = 1;
        s.BMP_workFeed = 2500;
        s.BMP_calibOffs = 0;
        s.BMP_gamma = 1;
        s.BMP_origin = 0;
        s.BMP_scanDir = 0;
        s.BMP_bidirectional = true;
        job_.overTravel = 2;
        job_.effectiveResolution = 1;
        job_.maxS = 1000;
        // Just a name for the program's comment and the overwrite check; the pixels are handed to
        // Convert directly and the file need not exist.
        job_.sourceName = (dir_.Root() / "picture.png").string();
        job_.outputName = (dir_.Root() / "picture.nc").string();
    }

    // The whole program; fails the test when it is not written.
    std::string Program(const RasterPicture& picture)
    {
        RasterEngraver engraver(job_);
        // EXPECT instead of ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value. A failed conversion then continues with the empty string or the old
        // file.
        EXPECT_TRUE(engraver.Convert(picture)) << engraver.GetError();
        return TempConfigDir::Read(job_.outputName).value_or("");
    }
    // The lines between the header and the end.
    std::vector<std::string> Body(const RasterPicture& picture)
    {
        std::istringstream in(Program(picture));
        std::vector<std::string> lines;
        // getline stops at the line feed, so the carriage return is still at the end of each line
        // and is cut off here.
        for (std::string line; std::getline(in, line);)
            lines.push_back(line.substr(0, line.size() - 1));
        EXPECT_GE(lines.size(), 8u);
        // Five header lines and three end lines make the minimum of 8. The EXPECT above does not
        // stop the function, so this return protects the indexing that follows.
        if (lines.size() < 8)
            return {};
        EXPECT_EQ(lines[4], "M3 S0.0");
        EXPECT_THAT(std::vector<std::string>(lines.end() - 3, lines.end()),
                    ElementsAreArray({"M5", "G28", "M30"}));
        // Every move says something beyond its code.
        for (auto line = lines.begin() + 5; line != lines.end() - 3; ++line)
            EXPECT_NE(line->find(' '), std::string::npos) << "a bare line: " << *line;
        return {lines.begin() + 5, lines.end() - 3};
    }

    TempConfigDir dir_;
    RasterJob job_;
};

TEST_F(RasterEngraverTest, WhitePictureGivesTheFrameAlone)
{
    // White is power 0, which is not above the skip power of 2, so no line has anything to burn
    // and no move at all is written.
    EXPECT_EQ(Program(Uniform(10, 10, kWhite)),
              "(Talvex2T Bitmap Import Filter)\r\n(converted from: " + job_.sourceName +
                  ")\r\n%\r\nG61 G21 G90 G49\r\nM3 S0.0\r\nM5\r\nG28\r\nM30\r\n");

    // Brackets of the name would end the comment early.
    job_.sourceName = (dir_.Root() / "a (b).png").string();
    // The second line is cut out by position: it starts two characters after the first line break
    // and ends two characters before the percent sign, at its own line break. Round brackets in
    // the file name are expected as square ones.
    const std::string program = Program(Uniform(10, 10, kWhite));
    const std::string comment =
        program.substr(program.find("\r\n") + 2, program.find("%") - 2 - program.find("\r\n") - 2);
    EXPECT_EQ(comment, "(converted from: " + (dir_.Root() / "a [b].png").string() + ")");
}

// The expected values follow white + (black - white) * (1 - (level / 255)^gamma). For level 128
// with gamma 1 that is 1 - 0.502 = 0.498, so S498.0; with gamma 2 it is 1 - 0.252 = 0.748, so
// S748.0.
TEST_F(RasterEngraverTest, PowerFollowsTheGreyLevelThroughTheGammaCurve)
{
    struct Case {
        const char* name;
        double white, black, gamma;
        std::uint8_t level;
        // Empty for the case at exactly 2 %: a power equal to the skip power is not burned, while
        // 2.1 % is, as S21.0.
        std::vector<std::string> burns; // the S words of the burning moves
    };
    const Case cases[] = {
        {"black", 0, 80, 1, kBlack, {"S800.0"}},       {"white", 10, 80, 1, kWhite, {"S100.0"}},
        {"grey, gamma 1", 0, 100, 1, 128, {"S498.0"}}, {"grey, gamma 2", 0, 100, 2, 128, {"S748.0"}},
        {"at the skip power", 2, 100, 1, kWhite, {}},  {"just above it", 2.1, 100, 1, kWhite, {"S21.0"}},
    };
    job_.settings.BMP_workpieceY = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        job_.settings.BMP_pwrWhite = c.white;
        job_.settings.BMP_pwrBlack = c.black;
        job_.settings.BMP_gamma = c.gamma;
        std::vector<std::string> words;
        // S is the last word of its line, so the rest of the line from " S" on can be compared
        // with " S0.0" as a whole.
        for (const std::string& line : Body(Uniform(10, 1, c.level)))
            if (const std::size_t at = line.find(" S"); at != std::string::npos && line.substr(at) != " S0.0")
                words.push_back(line.substr(at + 1));
        EXPECT_EQ(words, c.burns);
    }
}

// Runs are compared with their first pixel, not with the neighbour. 988.2 is within 10 of 992.2,
// so comparing neighbours would let a slow gradient merge into one run of a single power. The
// white pixels at 5 and 6 become a move with S0.0 at feed, which keeps the head at speed.
TEST_F(RasterEngraverTest, RunsMergeByTheirFirstPowerAndGapsAreTravelledUnlit)
{
    // Powers 1000, 996.1, 992.2 stay within 10 of the first; 988.2 does not.
    // The same under a decimal-comma locale, when one is installed.
    job_.settings.BMP_workpieceY = 1;
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        // setlocale returns null when the locale is not installed; that round is then skipped
        // instead of failing.
        if (!std::setlocale(LC_ALL, locale))
            continue;
        SCOPED_TRACE(locale);
        EXPECT_THAT(Body(Grey(10, 1, {0, 1, 2, 3, 3, 255, 255, 3, 3, 3})),
                    ElementsAreArray({"G0 X-2.0 Y0.5 F2500.0", "G1 X0.0", "G1 X3.0 S1000.0", "G1 X5.0 S988.2",
                                      "G1 X7.0 S0.0", "G1 X10.0 S988.2", "G1 X12.0 S0.0"}));
    }
    // The locale belongs to the whole process. Left at a decimal comma, it would change how
    // std::stod reads the programs in later tests.
    std::setlocale(LC_ALL, "C");
}

// Lines run through the middle of their row, at Y 0.5, 1.5 and so on, and start and end 2 mm
// outside the burned part. F appears in the first move alone because it is modal. A half circle
// joins two lines when both are burned and directly adjacent; otherwise a G0 leads to the next
// start.
TEST_F(RasterEngraverTest, LineEndsRunOutAndBack)
{
    struct Case {
        const char* name;
        bool bidirectional;
        int origin;
        std::vector<std::uint8_t> rows; // one level a row, from the top
        std::vector<std::string> body;
    };
    const Case cases[] = {
        {"unidirectional",
         false,
         0,
         {kBlack, kBlack},
         {"G0 X-2.0 Y0.5 F2500.0", "G1 X0.0", "G1 X10.0 S1000.0", "G1 X12.0 S0.0", "G0 X-2.0 Y1.5", "G1 X0.0",
          "G1 X10.0 S1000.0", "G1 X12.0 S0.0"}},
        {"bidirectional, turning after a forward line",
         true,
         0,
         {kBlack, kBlack},
         {"G0 X-2.0 Y0.5 F2500.0", "G1 X0.0", "G1 X10.0 S1000.0", "G1 X12.0 S0.0", "G3 Y1.5 I0.0 J0.5",
          "G1 X10.0", "G1 X0.0 S1000.0", "G1 X-2.0 S0.0"}},
        {"bidirectional, turning after a backward line",
         true,
         0,
         {kBlack, kBlack, kWhite},
         {"G0 X12.0 Y1.5 F2500.0", "G1 X10.0", "G1 X0.0 S1000.0", "G1 X-2.0 S0.0", "G2 Y2.5 I0.0 J0.5",
          "G1 X0.0", "G1 X10.0 S1000.0", "G1 X12.0 S0.0"}},
        {"bidirectional, an empty line between",
         true,
         0,
         {kBlack, kWhite, kBlack},
         {"G0 X-2.0 Y0.5 F2500.0", "G1 X0.0", "G1 X10.0 S1000.0", "G1 X12.0 S0.0", "G0 X-2.0 Y2.5", "G1 X0.0",
          "G1 X10.0 S1000.0", "G1 X12.0 S0.0"}},
        {"centre origin: X and Y shift, I and J do not",
         true,
         1,
         {kBlack, kBlack},
         {"G0 X-7.0 Y-0.5 F2500.0", "G1 X-5.0", "G1 X5.0 S1000.0", "G1 X7.0 S0.0", "G3 Y0.5 I0.0 J0.5",
          "G1 X5.0", "G1 X-5.0 S1000.0", "G1 X-7.0 S0.0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int lines = static_cast<int>(c.rows.size());
        // As many millimetres as rows, so each row gets exactly one line of 1 mm.
        job_.settings.BMP_workpieceY = lines;
        job_.settings.BMP_bidirectional = c.bidirectional;
        job_.settings.BMP_origin = c.origin;
        std::vector<std::uint8_t> levels;
        for (const std::uint8_t row : c.rows)
            levels.insert(levels.end(), 10, row);
        EXPECT_THAT(Body(Grey(10, lines, levels)), ElementsAreArray(c.body));
    }
}

// Picture rows count from the top and Y counts upwards, so the rows must be flipped. A single
// black corner pixel shows a missed or doubled flip at once, which a uniform picture would not.
TEST_F(RasterEngraverTest, BottomLeftPixelOfThePictureIsTheWorkpiecesLowerLeftCorner)
{
    std::vector<std::uint8_t> levels(100, kWhite);
    levels[90] = kBlack; // first pixel of the picture's bottom row
    // The line is as long as its burned part plus 2 mm on each side: the pixel ends at X1.0 and
    // the run-out at X3.0, without travelling over the nine white pixels behind it.
    EXPECT_THAT(Body(Grey(10, 10, levels)),
                ElementsAreArray({"G0 X-2.0 Y0.5 F2500.0", "G1 X0.0", "G1 X1.0 S1000.0", "G1 X3.0 S0.0"}));
    // The centre origin subtracts half the workpiece, 5 mm, from both axes: -2 becomes -7 and 0.5
    // becomes -4.5.
    job_.settings.BMP_origin = 1;
    EXPECT_THAT(Body(Grey(10, 10, levels)), ElementsAreArray({"G0 X-7.0 Y-4.5 F2500.0", "G1 X-5.0",
                                                              "G1 X-4.0 S1000.0", "G1 X-2.0 S0.0"}));
}

TEST_F(RasterEngraverTest, VerticalLinesRunUpAndDown)
{
    job_.settings.BMP_scanDir = 1;
    job_.settings.BMP_workpieceX = 3;
    EXPECT_THAT(Body(Uniform(3, 10, kBlack)),
                ElementsAreArray({"G0 X0.5 Y-2.0 F2500.0", "G1 Y0.0", "G1 Y10.0 S1000.0", "G1 Y12.0 S0.0",
                                  "G2 X1.5 I0.5 J0.0", "G1 Y10.0", "G1 Y0.0 S1000.0", "G1 Y-2.0 S0.0",
                                  "G3 X2.5 I0.5 J0.0", "G1 Y0.0", "G1 Y10.0 S1000.0", "G1 Y12.0 S0.0"}));
}

TEST_F(RasterEngraverTest, DiagonalLinesCrossThePixelsCornerToCorner)
{
    // Pixels of side sqrt(2): 3 x 2 of them, lines x + y = 0 .. 3, alternately up-left and
    // down-right.
    const double q = std::sqrt(2.0);
    job_.settings.BMP_scanDir = 2;
    // 4.3 / 1.414 = 3.04 and 3 / 1.414 = 2.12, so 3 x 2 whole pixels fit and the remainder stays
    // empty. They have 3 + 2 - 1 = 4 diagonals.
    job_.settings.BMP_workpieceX = 4.3;
    job_.settings.BMP_workpieceY = 3;
    const std::vector<std::string> body = Body(Uniform(3, 2, kBlack));
    const std::vector<Move> burns = Burns(body);
    // Start and end of each burn. On one line x + y is constant: q, 2q, 3q and 4q. Every second
    // line is listed from its upper left end, as it runs down-right.
    const double expected[][4] = {
        {q, 0, 0, q}, {0, 2 * q, 2 * q, 0}, {3 * q, 0, q, 2 * q}, {2 * q, 2 * q, 3 * q, q}};
    ASSERT_EQ(burns.size(), std::size(expected));
    for (std::size_t k = 0; k < burns.size(); ++k) {
        SCOPED_TRACE(k);
        // The program holds rounded decimals of multiples of sqrt(2), so the positions match
        // within a tolerance.
        EXPECT_NEAR(burns[k].x0, expected[k][0], 1e-4);
        EXPECT_NEAR(burns[k].y0, expected[k][1], 1e-4);
        EXPECT_NEAR(burns[k].x1, expected[k][2], 1e-4);
        EXPECT_NEAR(burns[k].y1, expected[k][3], 1e-4);
    }
    std::vector<int> arcs;
    for (const Move& m : Moves(body))
        if (m.g >= 2)
            arcs.push_back(m.g);
    // Three turns for four lines. After going up-left the next line lies to the right, which needs
    // a clockwise G2; after going down-right it lies to the left, hence G3.
    EXPECT_EQ(arcs, (std::vector<int>{2, 3, 2}));
}

TEST_F(RasterEngraverTest, DelayShiftsForwardAndBackwardLinesApart)
{
    job_.settings.BMP_workpieceY = 2;
    // 12 * 2500 / 60000 = 0.5. Each line is moved by this along its own direction: the forward one
    // from 0..10 to 0.5..10.5, the backward one from 10..0 to 9.5..-0.5.
    job_.settings.BMP_calibOffs = 12; // 0.5 mm at 2500 mm/min
    std::vector<Move> burns = Burns(Body(Uniform(10, 2, kBlack)));
    ASSERT_EQ(burns.size(), 2u);
    EXPECT_EQ(burns[0].x0, 0.5);
    EXPECT_EQ(burns[0].x1, 10.5);
    EXPECT_EQ(burns[1].x0, 9.5);
    EXPECT_EQ(burns[1].x1, -0.5);

    // A delay below the written resolution ends the backward line at 0, not at "-0.0".
    job_.settings.BMP_calibOffs = 2.4e-5;
    const std::vector<std::string> body = Body(Uniform(10, 2, kBlack));
    EXPECT_THAT(body, ::testing::Contains("G1 X0.0 S1000.0"));
    EXPECT_THAT(body, ::testing::Each(::testing::Not(HasSubstr("-0.0"))));

    job_.settings.BMP_calibOffs = 12;
    // With all lines running the same way the delay moves them equally, so no shift is applied
    // even though the delay is still set.
    job_.settings.BMP_bidirectional = false;
    burns = Burns(Body(Uniform(10, 2, kBlack)));
    ASSERT_EQ(burns.size(), 2u);
    for (const Move& m : burns) {
        EXPECT_EQ(m.x0, 0);
        EXPECT_EQ(m.x1, 10);
    }
}

// Along the line the grid takes the picture's own pixel count if it lies between b and 2b, and
// otherwise the nearer limit: 5 becomes 10, 25 becomes 20, 15 stays. Across the line the count is
// the workpiece size divided by the line distance, whatever the picture has.
TEST_F(RasterEngraverTest, PictureWidthIsKeptBetweenOneAndTwoStepsPerPixel)
{
    struct Case {
        int scanDir;
        int width, height;
        RasterGrid grid;
    };
    // b = 10 pixels along a 10 mm line.
    const Case cases[] = {
        {0, 5, 3, {10, 10}},  {0, 25, 3, {20, 10}}, {0, 15, 3, {15, 10}},  {1, 3, 5, {10, 10}},
        {1, 3, 25, {10, 20}}, {1, 3, 15, {10, 15}}, {2, 100, 100, {7, 7}}, // sides of sqrt(2) mm, whatever
                                                                           // the picture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.scanDir << " " << c.width << " x " << c.height);
        job_.settings.BMP_scanDir = c.scanDir;
        const RasterGrid grid = PlanRaster(job_, c.width, c.height);
        EXPECT_EQ(grid.width, c.grid.width);
        EXPECT_EQ(grid.height, c.grid.height);
    }

    // The benchmark's job: 300 x 200 mm at 2500 mm/min and 0.1 mm lines.
    job_.settings.BMP_workpieceX = 300;
    job_.settings.BMP_workpieceY = 200;
    job_.settings.BMP_lineDist = 0.1;
    // 41.67 * 0.0075 = 0.3125 mm, so b = 300 / 0.3125 = 960. The 4000 pixels of the picture are
    // limited to 2b = 1920, and 200 / 0.1 gives 2000 lines.
    job_.effectiveResolution = 2500.0 / 60 * 0.0075;
    job_.settings.BMP_scanDir = 0;
    EXPECT_EQ(PlanRaster(job_, 4000, 3000).Pixels(), 1920.0 * 2000);
    job_.settings.BMP_scanDir = 2;
    // Diagonal pixels have sides of 0.1 * sqrt(2) = 0.1414 mm: 300 / 0.1414 gives 2121 whole
    // pixels and 200 / 0.1414 gives 1414.
    EXPECT_EQ(PlanRaster(job_, 4000, 3000).Pixels(), 2121.0 * 1414);

    // A kept width is scanned pixel for pixel: 15 columns alternately black and white.
    job_.settings.BMP_workpieceX = job_.settings.BMP_workpieceY = job_.settings.BMP_lineDist = 10;
    job_.effectiveResolution = 1;
    job_.settings.BMP_scanDir = 0;
    std::vector<std::uint8_t> stripes;
    for (int c = 0; c < 15; ++c)
        stripes.push_back(c % 2 ? kWhite : kBlack);
    const std::vector<Move> burns = Burns(Body(Grey(15, 1, stripes)));
    // Columns 0, 2 .. 14 are black, which makes 8 burns; burn 1, for example, runs from 1.333 to
    // 2.0. Resampling to another width would blur the stripes and move these edges.
    ASSERT_EQ(burns.size(), 8u);
    for (std::size_t k = 0; k < burns.size(); ++k) {
        EXPECT_NEAR(burns[k].x0, 2 * k * 10.0 / 15, 1e-4);
        EXPECT_NEAR(burns[k].x1, (2 * k + 1) * 10.0 / 15, 1e-4);
    }
}

// Shrinking weights source pixels by the part each target pixel covers. For 3 to 2, a target
// covers 1.5 pixels: (0 + 0.5 * 90) / 1.5 = 30 and (0.5 * 90 + 180) / 1.5 = 150. The uniform
// pictures show that rounding does not shift a level.
TEST_F(RasterEngraverTest, ResamplingAveragesWhenShrinkingAndInterpolatesWhenGrowing)
{
    struct Case {
        const char* name;
        int width, height;
        std::vector<std::uint8_t> grey;
        int toWidth, toHeight;
        std::vector<std::uint8_t> expected;
    };
    const Case cases[] = {
        {"same size", 3, 2, {1, 50, 200, 7, 255, 0}, 3, 2, {1, 50, 200, 7, 255, 0}},
        {"halved", 4, 1, {0, 100, 200, 100}, 2, 1, {50, 150}},
        {"by two thirds", 3, 1, {0, 90, 180}, 2, 1, {30, 150}},
        {"halved both ways", 2, 2, {0, 40, 80, 120}, 1, 1, {60}},
        {"uniform grown", 2, 2, {77, 77, 77, 77}, 5, 3, std::vector<std::uint8_t>(15, 77)},
        {"uniform shrunk", 7, 5, std::vector<std::uint8_t>(35, 77), 3, 2, std::vector<std::uint8_t>(6, 77)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ResampleGrey(c.grey, c.width, c.height, c.toWidth, c.toHeight), c.expected);
    }

    // Growing a ramp keeps it rising from its first level to its last.
    const std::vector<std::uint8_t> grown = ResampleGrey({0, 85, 170, 255}, 4, 1, 13, 1);
    ASSERT_EQ(grown.size(), 13u);
    EXPECT_EQ(grown.front(), 0);
    EXPECT_EQ(grown.back(), 255);
    EXPECT_TRUE(std::is_sorted(grown.begin(), grown.end())) << ::testing::PrintToString(grown);
}

// Check and Convert have to refuse with the same message, and a refusal leaves the program from an
// earlier run as it was.
TEST_F(RasterEngraverTest, UnusableSettingsAreRefusedBeforeAnythingIsWritten)
{
    struct Case {
        const char* name;
        std::function<void(RasterJob&)> change;
        const char* message;
        // The picture stays at 10 x 10 in the 60 million case as well, so that limit applies to
        // the planned grid of 6000 x 10000 pixels and not to the picture handed in. For the
        // diagonal case, 1.4 is just below the pixel side of 1.414.
        int width = 10, height = 10;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"feed 0", [](RasterJob& j) { j.settings.BMP_workFeed = 0; },
         "work feed must be above 0 mm/min; it is 0"},
        {"line distance 0", [](RasterJob& j) { j.settings.BMP_lineDist = 0; }, "line distance"},
        {"width not a number", [](RasterJob& j) { j.settings.BMP_workpieceX = std::nan(""); },
         "not a number"},
        {"no effective resolution", [](RasterJob& j) { j.effectiveResolution = -1; }, "effective resolution"},
        {"MaxS 0", [](RasterJob& j) { j.maxS = 0; }, "MaxS"},
        {"infinite overtravel", [inf](RasterJob& j) { j.overTravel = inf; },
         "overtravel must be 0 mm or more; it is infinite"},
        {"negative overtravel", [](RasterJob& j) { j.overTravel = -1; }, "overtravel"},
        {"scan direction 3", [](RasterJob& j) { j.settings.BMP_scanDir = 3; }, "scan direction 3"},
        {"infinite power", [inf](RasterJob& j) { j.settings.BMP_pwrBlack = inf; }, "BMP_pwrBlack"},
        {"gamma 0", [](RasterJob& j) { j.settings.BMP_gamma = 0; }, "gamma"},
        {"narrower than a pixel", [](RasterJob& j) { j.settings.BMP_workpieceX = 0.9; },
         "the workpiece is smaller than one pixel or one line"},
        {"lower than a line", [](RasterJob& j) { j.settings.BMP_workpieceY = 0.9; },
         "the workpiece is smaller than one pixel or one line"},
        {"diagonal narrower than a pixel",
         [](RasterJob& j) {
             j.settings.BMP_scanDir = 2;
             j.settings.BMP_workpieceX = 1.4;
         },
         "the workpiece is smaller than one pixel or one line"},
        {"60 million pixels",
         [](RasterJob& j) {
             j.settings.BMP_workpieceX = 6000;
             j.settings.BMP_workpieceY = 10000;
         },
         "60000000 pixels"},
        {"an empty picture", [](RasterJob&) {}, "no pixels", 0, 0},
    };
    const std::string before = "G0 X1\r\n";
    dir_.Write("picture.nc", before);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy for each case, so that one broken setting does not carry over and hide the
        // message of the next.
        RasterJob job = job_;
        c.change(job);
        RasterEngraver engraver(job);
        EXPECT_THAT(engraver.Check(c.width, c.height), HasSubstr(c.message));
        EXPECT_FALSE(engraver.Convert(Uniform(c.width, c.height, kBlack)));
        EXPECT_THAT(engraver.GetError(), HasSubstr(c.message));
        EXPECT_EQ(TempConfigDir::Read(job_.outputName), before);
    }
    // Looks for leftovers: besides folders, the old program must be the one file present, so a
    // refused conversion may not leave a partial or temporary file.
    for (const fs::directory_entry& entry : fs::directory_iterator(dir_.Root()))
        EXPECT_TRUE(entry.is_directory() || entry.path().filename() == "picture.nc") << entry.path();
}

TEST_F(RasterEngraverTest, ProgramNeverReplacesThePicture)
{
    EXPECT_EQ(RasterProgramName("/img/photo.jpeg"), "/img/photo.nc");
    // The dot in the folder name is not an extension; a file without one gets .nc appended.
    EXPECT_EQ(RasterProgramName("/img.d/scan"), "/img.d/scan.nc");

    const std::string picture = "\x89PNG\r\n\x1a\n";
    // A picture that already ends in .nc yields its own name as the program name, the one way the
    // derived name can hit the source here.
    job_.sourceName = dir_.Write("logo.nc", picture).string();
    job_.outputName = RasterProgramName(job_.sourceName);
    RasterEngraver engraver(job_);
    EXPECT_THAT(engraver.Check(10, 10), HasSubstr("would overwrite the picture"));
    EXPECT_FALSE(engraver.Convert(Uniform(10, 10, kBlack)));
    EXPECT_EQ(TempConfigDir::Read(job_.sourceName), picture);
}

TEST_F(RasterEngraverTest, WordsBeyondWhatCanBeWrittenFailTheConversion)
{
    const std::string before = "G0 X1\r\n";
    dir_.Write("picture.nc", before);
    // Finite and not negative, so Check accepts it. The failure comes when the first move is
    // formed: its X would be 0 - 1e12, which the error quotes. The old file must survive this
    // later failure too.
    job_.overTravel = 1e12;
    RasterEngraver engraver(job_);
    EXPECT_EQ(engraver.Check(10, 10), "");
    EXPECT_FALSE(engraver.Convert(Uniform(10, 10, kBlack)));
    EXPECT_THAT(engraver.GetError(), HasSubstr("X-1e+12"));
    EXPECT_EQ(TempConfigDir::Read(job_.outputName), before);
}

// Converts into `folder` while it is read-only, in a child. Returns the result and the error.
std::pair<bool, std::string> ConvertIntoReadOnlyFolder(const RasterJob& job, const fs::path& folder)
{
    int status = 0;
    // The conversion runs in another process, so assertions or variables set there would not reach
    // this one. The outcome travels back as text: '1' or '0', followed by the error message.
    const std::optional<std::string> answer = InReadOnlyFolder(
        folder,
        [&] {
            RasterEngraver engraver(job);
            return (engraver.Convert(Uniform(10, 10, kBlack)) ? "1" : "0") + engraver.GetError();
        },
        &status);
    // Reports success on purpose when the child gave no answer: the caller expects failure, so a
    // broken child makes the test fail instead of passing unnoticed.
    if (!answer || answer->empty())
        return {true, "child failed with status " + std::to_string(status)};
    return {(*answer)[0] == '1', answer->substr(1)};
}

TEST_F(RasterEngraverTest, FolderThatCannotBeWrittenFailsWithTheReason)
{
    const fs::path folder = dir_.Root() / "locked";
    fs::create_directories(folder);
    job_.outputName = (folder / "picture.nc").string();
    const auto [written, error] = ConvertIntoReadOnlyFolder(job_, folder);
    EXPECT_FALSE(written);
    EXPECT_THAT(error, HasSubstr("picture.nc cannot be written: "));
    // Which of the two reasons appears depends on how the folder was made read-only: a read-only
    // mount or missing permission.
    EXPECT_THAT(error, ::testing::AnyOf(HasSubstr(std::strerror(EROFS)), HasSubstr(std::strerror(EACCES))));
    // Runs after the folder is writable again, so a file created in spite of the error would be
    // seen.
    EXPECT_TRUE(fs::is_empty(folder));
}

TEST_F(RasterEngraverTest, EveryConversionStartsAfresh)
{
    job_.settings.BMP_workpieceY = 2;
    // One engraver for both runs. Modal values remembered from the first, such as the last
    // position or the feed, would make the second leave out words, and the texts would differ.
    RasterEngraver engraver(job_);
    ASSERT_TRUE(engraver.Convert(Uniform(10, 2, kBlack))) << engraver.GetError();
    const std::string first = TempConfigDir::Read(job_.outputName).value_or("");
    ASSERT_TRUE(engraver.Convert(Uniform(10, 2, kBlack))) << engraver.GetError();
    EXPECT_EQ(TempConfigDir::Read(job_.outputName), first);
    // The first move must spell out X, Y and F in full, since no earlier move has set them.
    EXPECT_THAT(first, HasSubstr("M3 S0.0\r\nG0 X-2.0 Y0.5 F2500.0\r\n"));
}

TEST_F(RasterEngraverTest, ProgressIsReportedOncePerLine)
{
    std::vector<int> reports;
    RasterEngraver engraver(job_);
    ASSERT_TRUE(engraver.Convert(Uniform(10, 10, kBlack), [&](int percent) { reports.push_back(percent); }));
    // With ten lines each covers 10 %, and the value reported is the middle of the line: (0 + 0.5)
    // * 10 = 5 up to (9 + 0.5) * 10 = 95. The callback does not get a 100 at the end.
    EXPECT_EQ(reports, (std::vector<int>{5, 15, 25, 35, 45, 55, 65, 75, 85, 95}));
}

} // namespace
} // namespace talvex::test

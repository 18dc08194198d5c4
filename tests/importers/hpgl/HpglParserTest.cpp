// Reading HP-GL: paths, pens, extents, scale, the stream rules and the text that is skipped.
#include "importers/hpgl/HPGL_Parser.h"

#include <gtest/gtest.h>

#include <cmath>

#include <string>
#include <vector>

namespace talvex {
namespace {

struct Point {
    double x, y;
};

std::vector<Point> PointsOf(const HpglPath& path)
{
    std::vector<Point> points;
    for (const HpglItem& item : path.items)
        points.push_back(item.kind == kHpglArc ? Point{item.endX, item.endY} : Point{item.x, item.y});
    return points;
}

bool HasMessage(const HPGL_Parser& p, const std::string& part)
{
    for (const std::string& m : p.Messages())
        if (m.find(part) != std::string::npos)
            return true;
    return false;
}

TEST(HpglParser, PenPathsExtentsAndItems)
{
    HPGL_Parser p;
    p.ParseText("IN;SP1;PU0,0;PD100,0,100,100;PU;");
    ASSERT_EQ(p.pens.size(), 1u);
    EXPECT_EQ(p.pens[0].number, 1);
    EXPECT_TRUE(p.pens[0].listed);
    ASSERT_EQ(p.paths.size(), 2u);
    EXPECT_TRUE(p.paths[0].penUp);
    ASSERT_EQ(p.paths[0].items.size(), 1u);
    EXPECT_EQ(p.paths[0].items[0].x, 0);
    EXPECT_FALSE(p.paths[1].penUp);
    EXPECT_EQ(p.paths[1].pen, 1);
    ASSERT_EQ(p.paths[1].items.size(), 2u);
    EXPECT_EQ(p.paths[1].items[1].y, 100);
    EXPECT_EQ(p.minX, 100);
    EXPECT_EQ(p.maxX, 100);
    EXPECT_EQ(p.minY, 0);
    EXPECT_EQ(p.maxY, 100);
    EXPECT_EQ(p.totalItems, 3);
}

// Point lists of one pen-down run: what is stored for each input, pen starting at (0,0).
TEST(HpglParser, PointForms)
{
    struct Case {
        const char* input;
        std::vector<Point> expect;
    } cases[] = {
        {"PD10,20,30;", {{10, 20}}},            // the unpaired number is dropped
        {"PR;PD5,5,5,5;", {{5, 5}, {10, 10}}},  // relative
        {"PD10,\n20;", {{10, 20}}},             // a list goes on across the line break
        {"PD10,\r\n20;", {{10, 20}}},           //
        {"PA.5,.5;PD;", {}},                    // pen-up point: a travel, dropped at the end
        {"PD;PA.5,-.5;", {{0.5, -0.5}}},        // ".5" is 0.5
        {"PD+3 4;", {{3, 4}}},                  // blank as separator, plus sign
        {"PD1,1;LT;PD2,2;", {{1, 1}, {2, 2}}},  // LT does not break the run
        {"pd10,10;PD1,2;", {{1, 2}}},           // lower case is no command
        {"DT$;PD1,1;LBPD50,50$PD2,2;", {{1, 1}, {2, 2}}},
        {"PD1,1;LBPD50,50\x03PD2,2;", {{1, 1}, {2, 2}}},
        {"PD1,1;CO\"PD9,9\";PD2,2;", {{1, 1}, {2, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        HPGL_Parser p;
        p.ParseText(c.input);
        std::vector<Point> got;
        for (const HpglPath& path : p.paths)
            if (!path.penUp)
                for (const Point& q : PointsOf(path))
                    got.push_back(q);
        ASSERT_EQ(got.size(), c.expect.size());
        for (std::size_t i = 0; i < got.size(); ++i) {
            EXPECT_DOUBLE_EQ(got[i].x, c.expect[i].x);
            EXPECT_DOUBLE_EQ(got[i].y, c.expect[i].y);
        }
    }
}

TEST(HpglParser, Arcs)
{
    HPGL_Parser p;
    p.ParseText("PA10,0;PD;AA0,0,-90;");
    ASSERT_EQ(p.paths.size(), 2u); // the travel to (10,0), then the arc
    const HpglItem& arc = p.paths[1].items.at(0);
    EXPECT_EQ(arc.kind, kHpglArc);
    EXPECT_TRUE(arc.clockwise);
    EXPECT_EQ(arc.sweep, 90);
    EXPECT_NEAR(arc.endX, 0, 1e-9);
    EXPECT_NEAR(arc.endY, -10, 1e-9);
    EXPECT_EQ(p.paths[1].startX, 10);
    EXPECT_NEAR(p.maxY, -10, 1e-9); // of an arc only the end point widens the extents

    // Relative centre; two numbers store nothing, nor does an arc about its own start.
    p.ParseText("PA10,0;PD;AR-10,0,180;AA0,0;AA-10,0,45;");
    ASSERT_EQ(p.paths.size(), 2u);
    ASSERT_EQ(p.paths[1].items.size(), 1u);
    EXPECT_FALSE(p.paths[1].items[0].clockwise);
    EXPECT_NEAR(p.paths[1].items[0].endX, -10, 1e-9);
    EXPECT_TRUE(HasMessage(p, "arc without radius"));

    // A pen-up arc is a travel to its end: the next cut starts there.
    p.ParseText("AR0,10,30;PD30,0;");
    ASSERT_EQ(p.paths.size(), 1u);
    EXPECT_FALSE(p.paths[0].penUp);
    EXPECT_NEAR(p.paths[0].startX, 5, 1e-9);
    EXPECT_NEAR(p.paths[0].startY, 10 - 10 * std::cos(M_PI / 6), 1e-9);
    ASSERT_EQ(p.paths[0].items.size(), 1u);
    EXPECT_EQ(p.paths[0].items[0].kind, kHpglPoint);
    p.ParseText("PD10,0;PU;AA0,0,90;PD0,-5;");
    ASSERT_EQ(p.paths.size(), 2u);
    EXPECT_NEAR(p.paths[1].startX, 0, 1e-9);
    EXPECT_NEAR(p.paths[1].startY, 10, 1e-9);
    EXPECT_EQ(p.totalItems, 2);
}

TEST(HpglParser, InitialiseAndDiscard)
{
    HPGL_Parser p;
    p.ParseText("SP1;PD1,1,2,2;SP2;PD3,3;IN;SP1;PD5,5;");
    ASSERT_EQ(p.paths.size(), 1u);
    EXPECT_EQ(p.paths[0].items[0].x, 5);
    EXPECT_EQ(p.pens.size(), 2u); // pens survive
    EXPECT_EQ(p.discardedPaths, 2);
    EXPECT_EQ(p.totalItems, 4); // what IN dropped still counts for the density

    p.ParseText("SP1;PD1,1;DF;PD2,2;");
    ASSERT_EQ(p.paths.size(), 1u);
    EXPECT_EQ(p.discardedPaths, 1);

    p.ParseText("PU1,1,5,5;PU7,7;");
    EXPECT_TRUE(p.paths.empty());
}

TEST(HpglParser, ScaleCommands)
{
    HPGL_Parser p;
    p.ParseText("SC0,1000,0,1000,2;");
    EXPECT_EQ(p.scType, 2);
    EXPECT_DOUBLE_EQ(p.factorX, 25);
    EXPECT_DOUBLE_EQ(p.factorY, 25);

    p.ParseText("SC0,1000,0,1000;");
    EXPECT_EQ(p.scType, 0);

    p.ParseText("SC0,1000,0,1000,2;SC0,0,0,0;");
    EXPECT_EQ(p.scType, 2); // ignored
    EXPECT_TRUE(HasMessage(p, "empty range"));

    p.ParseText("SC0,100,0,100,1;"); // no IP: the ratio would be 0
    EXPECT_EQ(p.scType, 0);
    EXPECT_TRUE(HasMessage(p, "without an input window"));

    p.ParseText("IP0,0,4000,2000;SC0,100,0,100,1;");
    EXPECT_EQ(p.scType, 1);
    EXPECT_DOUBLE_EQ(p.ratioX, 1.0);
    EXPECT_DOUBLE_EQ(p.ratioY, 0.5);
}

TEST(HpglParser, OutputScaleRule)
{
    HPGL_Parser p;
    p.ParseText("SC0,1000,0,1000,2;");
    double sx = 0, sy = 0;
    p.settings.corel = false;
    p.settings.metric = true;
    p.OutputScale(sx, sy);
    EXPECT_DOUBLE_EQ(sx, 25);
    p.settings.corel = true;
    p.OutputScale(sx, sy);
    EXPECT_DOUBLE_EQ(sx, 0.025);
    p.settings.metric = false;
    p.OutputScale(sx, sy);
    EXPECT_DOUBLE_EQ(sy, 0.0254);
}

TEST(HpglParser, PenRecords)
{
    HPGL_Parser p;
    p.ParseText("PW0.35,3;VS20,3;VS10,4;SP3;SP2.5;WU1;PD1,1;");
    ASSERT_EQ(p.pens.size(), 3u);
    EXPECT_EQ(p.pens[0].number, 3);
    EXPECT_DOUBLE_EQ(p.pens[0].width, 0.35);
    EXPECT_EQ(p.pens[0].feed, 20);
    EXPECT_TRUE(p.pens[0].listed);
    EXPECT_FALSE(p.pens[1].listed); // VS only
    EXPECT_EQ(p.pens[2].number, 2); // 2.5 matches no record: a new one, truncated
    EXPECT_EQ(p.paths.at(0).pen, 2);
    EXPECT_EQ(p.lastMessage, "Einheit kann nicht gesetzt werden.");
    EXPECT_EQ(p.FindItemByType(4), 1);
    EXPECT_EQ(p.FindItemByType(7), -1);

    p.ParseText("PD1,1;"); // no SP: the default pen
    ASSERT_EQ(p.pens.size(), 1u);
    EXPECT_EQ(p.pens[0].number, 0);
    EXPECT_EQ(p.pens[0].tool, 1);
}

// Printer wrappers and label text never run as commands.
TEST(HpglParser, ForeignTextIsSkipped)
{
    const std::string esc = "\x1b";
    const std::string plot = esc + "%-12345X@PJL JOB NAME=\"PRINTER\"\r\n@PJL ENTER LANGUAGE=HPGL2\r\n" + esc + "E" +
                             esc + "%0B" + esc + "*b5W" + "PD9,9" + "IN;SP1;PD1,1;" + esc + "%0A" + esc + "E" + esc +
                             "%-12345X";
    HPGL_Parser p;
    p.ParseText(plot);
    ASSERT_EQ(p.paths.size(), 1u);
    EXPECT_EQ(p.paths[0].items.size(), 1u);
    for (const auto& c : p.CommandCounts())
        EXPECT_TRUE(c.supported) << c.name;

    p.ParseText("SP1;PD1,1;LB never ends PD5,5;");
    ASSERT_EQ(p.paths.size(), 1u);
    EXPECT_TRUE(HasMessage(p, "no terminator"));
}

// A bad command is skipped with a message; the commands around it stay.
TEST(HpglParser, BadNumbersAndUnknownCommands)
{
    const std::string huge(400, '9');
    HPGL_Parser p;
    p.ParseText("SP1;PD1,1;PD" + huge + ",5;PD1.2.3,4;PD-,4;ZZ4,4;PD2,2;PR;PD999999990,0;PD999999990,0;PD3,3;");
    ASSERT_EQ(p.paths.size(), 1u);
    const std::vector<Point> points = PointsOf(p.paths[0]);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[1].x, 2);
    EXPECT_EQ(points[2].x, 999999992); // the first relative step fits
    EXPECT_EQ(points[3].x, 999999995); // the second would leave the range
    EXPECT_EQ(points[3].y, 5);
    EXPECT_EQ(p.skippedCommands, 4);
    EXPECT_TRUE(HasMessage(p, "Command not supported: ZZ"));
    EXPECT_TRUE(HasMessage(p, "not readable or out of range"));
    EXPECT_EQ(p.lastMessage, "Command not supported");
}

TEST(HpglParser, PointDensity)
{
    HPGL_Parser p;
    auto plot = [](int points) {
        std::string text = "PD";
        for (int i = 0; i < points; ++i)
            text += (i ? ",1,1" : "1,1");
        text += ";";
        return text + std::string(1000 - text.size() - 1, ' ') + "\n";
    };
    p.ParseText(plot(21));
    EXPECT_EQ(p.fileLength, 1000);
    EXPECT_DOUBLE_EQ(p.PointDensity(), 2.1);
    p.ParseText(plot(20));
    EXPECT_DOUBLE_EQ(p.PointDensity(), 2.0);
    p.ParseText("");
    EXPECT_EQ(p.PointDensity(), 0);
    EXPECT_FALSE(p.ParseFile("/nonexistent/plot.plt"));
    EXPECT_EQ(p.PointDensity(), 0);
}

} // namespace
} // namespace talvex

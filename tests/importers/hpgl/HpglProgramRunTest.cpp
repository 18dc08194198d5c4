// Realistic plots (a printer driver's HP-GL/2 with its PJL and PCL wrapper, a sign cutter's job
// with arcs and scaling, a drawing program's many-pen plot) imported with the saved settings and
// run through the interpreter: no error, and the moves at depth add up to the pen-down length
// the reader measured.
#include "importers/hpgl/importhpgl.h"
#include "interp/InterpreterFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace talvex::test {
namespace {

// Sums the feed moves that stay at one height below the safety height.
class DepthMeter : public TrackingRecorder {
public:
    void AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until,
                 bool noTangentialTurn) override
    {
        TrackingRecorder::AddLine(target, feed, rapid, until, noTangentialTurn);
        if (!rapid && AtDepth(target))
            cut += std::hypot(target[0] - x_, target[1] - y_);
        Keep(target);
    }
    void AddArc(const AxisVector& target, const Vector3D& centre, double feed, int normalAxis,
                bool clockwise) override
    {
        TrackingRecorder::AddArc(target, centre, feed, normalAxis, clockwise);
        if (AtDepth(target)) {
            const double radius = std::hypot(target[0] - centre.x, target[1] - centre.y);
            const double a0 = std::atan2(y_ - centre.y, x_ - centre.x);
            const double a1 = std::atan2(target[1] - centre.y, target[0] - centre.x);
            double sweep = clockwise ? a0 - a1 : a1 - a0;
            while (sweep <= 1e-9)
                sweep += 2 * std::numbers::pi;
            cut += radius * sweep;
            ++arcs;
        }
        Keep(target);
    }

    double cut = 0;
    int arcs = 0;

private:
    // The program's first move goes to the safety height, the highest it reaches.
    bool AtDepth(const AxisVector& target) const { return target[2] == z_ && target[2] < top_ - 1e-6; }
    void Keep(const AxisVector& target)
    {
        top_ = std::isnan(top_) ? target[2] : std::max(top_, target[2]);
        x_ = target[0];
        y_ = target[1];
        z_ = target[2];
    }
    double x_ = 0, y_ = 0, z_ = std::numeric_limits<double>::quiet_NaN();
    double top_ = std::numeric_limits<double>::quiet_NaN();
};

class HpglProgramRunTest : public InterpreterFixture {
protected:
    // Imports the plot with the settings keys, runs the program, and checks both sums.
    void ImportAndRun(const std::string& plot, const std::string& keys)
    {
        // The shop's tools 1 to 9 (M6 needs them in the tool table).
        for (int number = 1; number <= 9; ++number) {
            ToolRecord tool;
            tool.number = number;
            tool.place = number;
            tool.dia1 = 3;
            GetToolTable().Put(tool);
        }
        const std::string name = dir_.Write("job.plt", plot).string();
        auto settings = FileWith(keys, "GuiSettings.txt");
        importhpgl filter(name);
        ASSERT_EQ(filter.Load(), 100);
        filter.PrepareSettings(*settings);
        filter.StartConversion();
        ASSERT_TRUE(filter.RunConversion(*settings)) << filter.GetError();
        double expected = 0;
        for (const HpglPath& path : filter.paths) {
            const int pen = filter.FindItemByType(path.pen);
            if (!path.penUp && pen >= 0 && filter.pens[static_cast<std::size_t>(pen)].active)
                expected += filter.PathLength(path);
        }
        ASSERT_GT(expected, 0);

        DepthMeter meter;
        meter.applyCommands = true;
        meter.SetMachineState(&view_);
        parser_.NewMainFile(filter.GetFileName());
        parser_.SetRunRange(0, 0);
        parser_.Attach(&meter, &view_);
        parser_.Rewind();
        parser_.ClearUsedOffsets();
        const int stop = parser_.ExecuteProgram("%");
        EXPECT_NE(stop, kStopError) << parser_.GetErrorMessage() << "\n"
                                    << TempConfigDir::Read(filter.GetFileName()).value_or("");
        EXPECT_NEAR(meter.cut, expected, expected * 1e-6 + 0.01);
        arcs_ = meter.arcs;
        program_ = TempConfigDir::Read(filter.GetFileName()).value_or("");
        messages_ = filter.Messages();
    }

    int arcs_ = 0;
    std::string program_;
    std::vector<std::string> messages_;
};

// What a Windows printer driver sends to an HP-GL/2 plotter: UEL and PJL job lines, PCL reset
// and the switch into HP-GL/2, then the plot with its set-up commands, on CR LF lines.
TEST_F(HpglProgramRunTest, PrinterDriverJob)
{
    const std::string esc = "\x1b";
    std::string plot = esc + "%-12345X@PJL JOB NAME = \"Plan PRINTER 1\"\r\n@PJL SET RESOLUTION=600\r\n" +
                       "@PJL ENTER LANGUAGE=HPGL2\r\n" + esc + "E" + esc + "%0B" +
                       "BP1,\"PLAN-A1\",5,1;PS48000,34000;IN;RO90;IP;SC;NP8;PC1,0,0,0;PW0.35,1;PW0.18,2;\r\n"
                       "SP1;PU2000,2000;\r\nPD10000,2000,10000,\r\n8000,2000,8000,2000,2000;\r\n"
                       "SP2;LT;PU3000,3000;PD9000,3000;PU3000,\r\n3500;PD9000,3500;\r\n";
    for (int i = 0; i < 20; ++i)
        plot += "PU" + std::to_string(4000 + i * 200) + ",5000;PD" + std::to_string(4000 + i * 200) + ",7000;";
    plot += "\r\nSP0;PG;" + esc + "%0A" + esc + "E" + esc + "%-12345X@PJL EOJ\r\n" + esc + "%-12345X";
    ImportAndRun(plot, "HPGL_ZG0=5\r\nHPGL_OffsetSel=0\r\nHPGL_metric=1\r\n");
    EXPECT_NE(program_.find("G0 X50 Y50\r\n"), std::string::npos) << program_;
    EXPECT_EQ(program_.find("M6 T0"), std::string::npos);
    bool unsupported = false;
    for (const std::string& m : messages_)
        unsupported |= m.find("Command not supported: RO") != std::string::npos;
    EXPECT_TRUE(unsupported);
}

// A sign cutter's job: user units by SC type 2, arcs both ways, relative moves, velocity per pen.
TEST_F(HpglProgramRunTest, CutterJobWithArcs)
{
    const std::string plot = "IN;SC0,100,0,100,2;VS20,1;VS10,2;SP1;\n"
                             "PU10,10;PD;PA90,10;AA90,30,90;PA30,50;AR0,-20,90;PA10,10;PU;\n"
                             "SP2;PU50,70;PD;AA50,80,-360;PU;PR;PU20,0;PD10,0,0,10,-10,0,0,-10;PU;\n";
    // Pen 1 cuts by its own VS, pen 2 falls back to the global feed; SC counts.
    ImportAndRun(plot, "HPGL_Corel=0\r\nHPGL_FeedSel=0\r\nHPGL_VS_01=800\r\nHPGL_ZG0=3.5\r\nHPGL_ZTiefe=-2\r\n");
    EXPECT_EQ(arcs_, 3);
    EXPECT_NE(program_.find("G2 "), std::string::npos);
    EXPECT_NE(program_.find("F800"), std::string::npos);
}

// A plot that opens with a pen-up arc: the pen travels along it to the first cut.
TEST_F(HpglProgramRunTest, PenUpArcIsATravel)
{
    ImportAndRun("AR0,10,30;PD30,0;", "HPGL_metric=1\r\n");
    EXPECT_EQ(arcs_, 0);
    EXPECT_EQ(program_.find("G3"), std::string::npos) << program_;
}

// A drawing program's plot: eight pens, long point lists, a pen switched off in the settings.
TEST_F(HpglProgramRunTest, ManyPensOneSwitchedOff)
{
    std::string plot = "IN;";
    for (int pen = 1; pen <= 8; ++pen) {
        plot += "SP" + std::to_string(pen) + ";";
        for (int shape = 0; shape < 5; ++shape) {
            const int x = 400 * pen;
            const int y = 1200 * shape;
            plot += "PU" + std::to_string(x) + "," + std::to_string(y) + ";PD";
            for (int k = 1; k <= 12; ++k) {
                const double a = k * std::numbers::pi / 6;
                plot += std::to_string(static_cast<int>(x + 150 * std::sin(a))) + "," +
                        std::to_string(static_cast<int>(y + 150 - 150 * std::cos(a))) + (k < 12 ? "," : ";");
            }
        }
        plot += "\n";
    }
    ImportAndRun(plot, "HPGL_PenActive_04=0\r\nHPGL_ToolSel=0\r\nHPGL_AssTool_02=5\r\nHPGL_withln=1\r\n");
    EXPECT_NE(program_.find("M6 T5\r\n"), std::string::npos);
    int toolChanges = 0;
    for (std::size_t at = program_.find("(Tool Change)"); at != std::string::npos;
         at = program_.find("(Tool Change)", at + 1))
        ++toolChanges;
    EXPECT_EQ(toolChanges, 7); // pen 4 is off
}

} // namespace
} // namespace talvex::test

// Every program of the writer's cases through the interpreter: no error, and the feed moves at
// the final depth trace the drawing's contours within 0.01 mm and add up to their length.
#include "importers/PostDrawings.h"
#include "importers/gerber/Gerber_RS274X.h"
#include "importers/post/PostProcessor.h"
#include "interp/InterpreterFixture.h"
#include "machine/MachineSettings.h"
#include "machine/ToolTable.h"

#include "core/Directories.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

namespace talvex::test {
namespace {

// The feed moves that start and end at the final depth.
class DepthTrace : public TrackingRecorder {
public:
    // One feed move seen from above. The length follows the path, so for an arc it is the arc
    // length, and the middle lies on the path too, which shows up an arc cut on the wrong side of
    // its chord.
    struct Cut {
        double x0, y0, x1, y1;
        double length;
        double midX, midY;
    };

    void AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until,
                 bool noTangentialTurn) override
    {
        // The base class gets the move first. The stored position is updated last, because until
        // Keep runs x_, y_ and z_ are still the start of this move.
        TrackingRecorder::AddLine(target, feed, rapid, until, noTangentialTurn);
        if (!rapid && AtDepth(target))
            cuts.push_back({x_, y_, target[0], target[1], std::hypot(target[0] - x_, target[1] - y_),
                            (x_ + target[0]) / 2, (y_ + target[1]) / 2});
        // Rapids and plunges are kept as well, since the next cut starts where they end.
        Keep(target);
    }
    void AddArc(const AxisVector& target, const Vector3D& centre, double feed, int normalAxis,
                bool clockwise) override
    {
        TrackingRecorder::AddArc(target, centre, feed, normalAxis, clockwise);
        // The angles below are taken in X and Y, so arcs about another axis, such as those a slot
        // cuts in X and Z, are left out of the trace.
        if (normalAxis == 2 && AtDepth(target)) {
            const double r = std::hypot(x_ - centre.x, y_ - centre.y);
            const double a0 = std::atan2(y_ - centre.y, x_ - centre.x);
            const double a1 = std::atan2(target[1] - centre.y, target[0] - centre.x);
            // The sweep is measured in the direction of travel: clockwise from (0,10) to (10,0)
            // about the origin gives 90 - 0 = 90 degrees.
            double sweep = clockwise ? a0 - a1 : a1 - a0;
            // atan2 jumps at 180 degrees, so going counter-clockwise from 170 to -170 gives -340,
            // which becomes 20. An arc that ends at its start gives 0 and becomes a full turn; the
            // small tolerance keeps rounding from turning that circle into a cut of no length.
            while (sweep <= 1e-9)
                sweep += 2 * std::numbers::pi;
            const double mid = a0 + (clockwise ? -sweep : sweep) / 2;
            cuts.push_back({x_, y_, target[0], target[1], r * sweep, centre.x + r * std::cos(mid),
                            centre.y + r * std::sin(mid)});
        }
        Keep(target);
    }

    double depth = 0;
    std::vector<Cut> cuts;

private:
    bool AtDepth(const AxisVector& target) const
    {
        // Both ends must be at the depth, so a plunge or a ramp that merely arrives there does not
        // count.
        return std::fabs(z_ - depth) < 1e-6 && std::fabs(target[2] - depth) < 1e-6;
    }
    void Keep(const AxisVector& target)
    {
        x_ = target[0];
        y_ = target[1];
        z_ = target[2];
    }
    // No real depth is near 1e300, so the first move cannot count as starting at the final depth.
    double x_ = 0, y_ = 0, z_ = 1e300;
};

// Distance of a point from an element of the drawing (an arc counts as its whole circle).
double Distance(const tElement& e, double x, double y)
{
    if (e.type == kElementLine || e.type == kElementPolyLine) {
        const double dx = e.end.x - e.start.x;
        const double dy = e.end.y - e.start.y;
        // t is the foot of the perpendicular as a fraction of the line, held to 0..1 so that a
        // point beyond an end is measured to that end. The line must have a length, as its square
        // is the divisor.
        const double t =
            std::clamp(((x - e.start.x) * dx + (y - e.start.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        return std::hypot(x - e.start.x - t * dx, y - e.start.y - t * dy);
    }
    return std::fabs(std::hypot(x - e.centre.x, y - e.centre.y) - e.radius);
}

class WriterProgramRun : public InterpreterFixture {
protected:
    void SetUp() override
    {
        InterpreterFixture::SetUp();
        for (int number = 1; number <= 2; ++number) {
            ToolRecord tool;
            tool.number = number;
            tool.place = number;
            tool.dia1 = 6;
            GetToolTable().Put(tool);
        }
        // Drilling cycles are macros in this dialect; these only take their turn.
        std::filesystem::create_directories(GetMacroDir());
        for (const char* cycle : {"G81", "G82", "G83"})
            std::ofstream(std::filesystem::path(GetMacroDir()) / (std::string(cycle) + ".txt"))
                << "%\r\nM99\r\nSimulation\r\nM99\r\n";
    }
    void TearDown() override
    {
        // The setting is global and changes from case to case. Resetting it here also covers a
        // test that an ASSERT has left early.
        GetMachineSettings().CenterAbs = false;
        InterpreterFixture::TearDown();
    }
};

TEST_F(WriterProgramRun, EveryProgramRunsAndTracesItsDrawing)
{
    for (const WriterCase& c : WriterCases()) {
        SCOPED_TRACE(c.name);
        GetMachineSettings().CenterAbs = c.centresAbsolute;
        PostProcessor pp;
        c.build(pp);
        const std::string name = (dir_.Root() / c.name).string();
        // WriteGCode adds .nc to the name, hence the suffix wherever the file is read back.
        ASSERT_TRUE(pp.WriteGCode(name)) << pp.GetWriteError();
        const std::string program = TempConfigDir::Read(name + ".nc").value_or("");

        DepthTrace trace;
        // Z of the final pass in the cases that get as far as the comparison below.
        trace.depth = -2;
        trace.applyCommands = true;
        trace.SetMachineState(&view_);
        parser_.NewMainFile(name + ".nc");
        parser_.SetRunRange(0, 0);
        parser_.Attach(&trace, &view_);
        parser_.Rewind();
        parser_.ClearUsedOffsets();
        const int stop = parser_.ExecuteProgram("%");
        ASSERT_NE(stop, kStopError) << parser_.GetErrorMessage() << "\n" << program;
        if (pp.laserMode)
            continue; // a laser cuts at the safety height

        double drawn = 0;
        std::vector<const tElement*> elements;
        for (const tLayer& l : pp.layers) {
            // Slots and holes are not contours traced in X and Y at the final depth, so their
            // elements must not add to the drawn length.
            if (l.clamex || l.drillOnly)
                continue;
            for (const tSegment& s : l.segments)
                for (const tElement& e : s.elements) {
                    drawn += ElementLength(e);
                    elements.push_back(&e);
                }
        }
        double cut = 0;
        for (const DepthTrace::Cut& k : trace.cuts) {
            cut += k.length;
            // Start, end and middle must all lie on the drawing; a straight cut between the ends
            // of an arc would fail at its middle.
            for (const auto& [x, y] : {std::pair{k.x0, k.y0}, {k.x1, k.y1}, {k.midX, k.midY}}) {
                double nearest = 1e300;
                for (const tElement* e : elements)
                    nearest = std::min(nearest, Distance(*e, x, y));
                EXPECT_LE(nearest, 0.01) << x << " " << y << "\n" << program;
            }
        }
        // Nearness alone would miss a contour left out or cut twice at the final depth; the sum of
        // the lengths does not.
        EXPECT_NEAR(cut, drawn, 0.01) << program;
    }
}

// The dispenser program on a machine with an A axis; G79 is the shop's own macro.
TEST_F(WriterProgramRun, DispenserProgramRuns)
{
    std::ofstream(std::filesystem::path(GetMacroDir()) / "G79.txt") << "%\r\nM99\r\nSimulation\r\nM99\r\n";
    // Four decimals make X10000 1 mm. The board has two flashes of the 1.2 x 2.0 rectangle, one of
    // the 0.5 circle, and a 2 mm stroke with that circle.
    const auto file = dir_.Write("board.gbr", "%FSLAX24Y24*%\n%MOMM*%\n%ADD10C,0.5*%\n%ADD11R,1.2X2.0*%\n"
                                              "D11*X10000Y10000D03*X30000Y10000D03*D10*X20000Y20000D03*"
                                              "X0Y0D02*X20000Y0D01*\nM02*\n");
    Gerber_RS274X g(file.string());
    ASSERT_EQ(g.Load(), 100) << g.GetError();
    ASSERT_TRUE(g.ConvertWithDefaults()) << g.GetError();
    parser_.NewMainFile(g.GetFileName());
    const int stop = RunLoaded();
    EXPECT_NE(stop, kStopError) << parser_.GetErrorMessage() << "\n"
                                << TempConfigDir::Read(g.GetFileName()).value_or("");
    // Every dot lowers the needle to the dispensing height (the PCB height added) at F5000.
    int dots = 0;
    // F5000 per minute is recorded per second, 5000 / 60 = 83.3333. The space after Z1.81 keeps a
    // longer number such as Z1.812 from matching.
    for (const std::string& line : stage_.lines)
        dots += line.find("AddLine") == 0 && line.find("Z1.81 ") != std::string::npos &&
                        line.find("F83.3333") != std::string::npos
                    ? 1
                    : 0;
    EXPECT_EQ(dots, 2 * 8 + 1 + 5);
}

} // namespace
} // namespace talvex::test

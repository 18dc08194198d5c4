#include "motion/FastForward.h"

#include "interp/EndlessLoops.h"
#include "interp/InterpreterFixture.h"
#include "machine/AxisConfig.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace talvex {
namespace {

using test::Axes;
using test::ExpectNear;

class FastForwardTest : public test::InterpreterFixture {
protected:
    // Runs the program up to the line before startLine through a fast-forward stage seeded with
    // the machine position `from`; answers the position reached.
    AxisVector RunTo(const std::string& program, int startLine, const AxisVector& from, int* stop = nullptr,
                     CallBackHook* hook = nullptr)
    {
        const auto file = dir_.Write("prog.nc", program);
        parser_.NewMainFile(file.string());
        FastForward stage(parser_);
        EXPECT_TRUE(stage.IsFastForward());
        EXPECT_EQ(stage.GetExecLevel(), kExecSimulation);
        stage.SetMachineState(&view_);
        parser_.Attach(&stage, &view_);
        parser_.SetProgressHook(hook);
        parser_.Rewind();
        parser_.ClearUsedOffsets();
        stage.AddLine(from, 0.0, true, nullptr, false);
        parser_.SetRunRange(0, startLine - 1);
        const int result = parser_.ExecuteProgram("%");
        if (stop)
            *stop = result;
        AxisVector reached;
        stage.GetPosition(reached);
        return reached;
    }
};

TEST_F(FastForwardTest, OnlyModalLinesLeaveTheStartingPoint)
{
    const AxisVector reached = RunTo("%\nG55\nM3 S2000\nG1 X5 F300\n", 4, Axes({1, 2, 3}));
    ExpectNear(reached, Axes({1, 2, 3}), 1e-12, "seed");
    EXPECT_EQ(view_.GetCurrTransNum(), 2);
    EXPECT_TRUE(view_.TestModalBit(kModalSpindleCw));
    EXPECT_EQ(view_.GetVarByLetter('S'), 2000.0);
}

TEST_F(FastForwardTest, StopsBeforeTheStartLineAtTheArcsMachinePosition)
{
    int stop = -1;
    const AxisVector reached = RunTo("%\n"
                                     "G54\n"
                                     "G0 X10 Y0 Z5\n"
                                     "G3 X0 Y10 I-10 J0 F600\n"
                                     "G1 X50\n",
                                     5, Axes({}), &stop);
    EXPECT_EQ(stop, kStopRunning);
    // G54 is X100 Y50 Z-20; line 5 (X50) is not run.
    ExpectNear(reached, Axes({100, 60, -15}), 1e-9, "arc end");
    EXPECT_EQ(view_.GetVarByLetter('F'), 600.0);
}

TEST_F(FastForwardTest, DwellProgramStopAndHomingOnlyChangeTheView)
{
    int stop = -1;
    const AxisVector reached = RunTo("%\n"
                                     "G0 X7\n"
                                     "G4 P30\n"
                                     "M0\n"
                                     "G74 Z0\n"
                                     "M8\n"
                                     "G1 X9 F100\n",
                                     7, Axes({}), &stop);
    EXPECT_EQ(stop, kStopRunning) << parser_.GetErrorMessage();
    EXPECT_DOUBLE_EQ(reached[0], 7.0);
    EXPECT_TRUE(view_.TestModalBit(kModalCoolantFlood));
}

TEST_F(FastForwardTest, OnAKnifeCutterCFollowsTheTangentAtTheArcsEnd)
{
    GetMachineSettings().MachineType = kKnifeCutter;
    struct Case {
        const char* arc;
        double c;
    };
    // Both arcs end on the circle of radius 10 about the origin.
    const Case cases[] = {
        {"G0 X10 Y0\nG3 X0 Y10 I-10 J0 F600\n", 180.0}, // counter-clockwise, ends at 90 degrees
        {"G0 X0 Y10\nG2 X10 Y0 I0 J-10 F600\n", -90.0}, // clockwise, ends at 0 degrees
        // Under a work offset (G54: X100 Y50) the arc and its tangent are the same.
        {"G54\nG0 X10 Y0\nG3 X0 Y10 I-10 J0 F600\n", 180.0},
    };
    for (const Case& c : cases) {
        const std::string program = std::string("%\n") + c.arc + "G1 X0\n";
        // Started at the closing G1: the arc is the last line run.
        const int startLine = static_cast<int>(std::count(program.begin(), program.end(), '\n'));
        const AxisVector reached = RunTo(program, startLine, Axes({}));
        EXPECT_NEAR(reached[5], c.c, 1e-9) << c.arc;
    }
}

// The progress dialog's Abort reaches a loop before the start line through the same hook.
TEST_F(FastForwardTest, ALoopBeforeTheStartLineCanBeAborted)
{
    for (const test::EndlessLoop& loop : test::EndlessLoops()) {
        SCOPED_TRACE(loop.name);
        loop.WriteSideFile(dir_);
        test::StoppingHook hook;
        int stop = -1;
        // Started after the end: every line runs up to M30.
        RunTo(loop.program, loop.lastLine + 1, Axes({}), &stop, &hook);
        EXPECT_EQ(stop, kStopError);
        EXPECT_EQ(parser_.GetErrorCode(), kErrUserBreak);
        EXPECT_EQ(hook.lines, loop.hookLines);

        const AxisVector reached = RunTo("%\nG54\nG0 X7\nM30\n", 4, Axes({}), &stop);
        EXPECT_EQ(stop, kStopRunning) << parser_.GetErrorMessage();
        EXPECT_DOUBLE_EQ(reached[0], 107.0);
    }
}

} // namespace
} // namespace talvex

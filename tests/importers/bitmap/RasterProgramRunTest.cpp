// Raster programs of a grey gradient, scanned both ways in each direction, through the
// interpreter: no error (every half circle fits its ends), every burning move inside the
// engraved area widened by the delay, every turn at least the overtravel beyond the burns it
// joins, and every power between the white and the black one.
#include "importers/bitmap/RasterEngraver.h"
#include "interp/InterpreterFixture.h"
#include "machine/MachineSettings.h"
#include "motionrules/CornerVelocity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace talvex::test {
namespace {

// The moves made with the laser on, and the powers given.
class BurnRecorder : public TrackingRecorder {
public:
    // A burning line, or a half circle with the laser off (arc set).
    struct Burn {
        double x0, y0, x1, y1;
        bool arc = false;
    };

    void AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until,
                 bool noTangentialTurn) override
    {
        TrackingRecorder::AddLine(target, feed, rapid, until, noTangentialTurn);
        if (!rapid && s_ > 0)
            burns.push_back({x_, y_, target[0], target[1]});
        x_ = target[0];
        y_ = target[1];
    }
    void AddArc(const AxisVector& target, const Vector3D& centre, double feed, int normalAxis,
                bool clockwise) override
    {
        TrackingRecorder::AddArc(target, centre, feed, normalAxis, clockwise);
        arcsBurning += s_ > 0 ? 1 : 0;
        burns.push_back({x_, y_, target[0], target[1], true});
        x_ = target[0];
        y_ = target[1];
    }
    void AddCmd(const MachineCommand& command) override
    {
        TrackingRecorder::AddCmd(command);
        if (command.code == 'S') {
            s_ = command.value;
            powers.push_back(s_);
        }
    }

    std::vector<Burn> burns;
    std::vector<double> powers;
    int arcsBurning = 0;

private:
    double x_ = 0, y_ = 0, s_ = 0;
};

class RasterProgramRunTest : public InterpreterFixture {};

TEST_F(RasterProgramRunTest, GradientRunsInEveryScanDirection)
{
    RasterPicture picture{40, 30, {}};
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
            const auto level = static_cast<std::uint8_t>(std::min(255, x * 8 + y * 2));
            picture.rgb.insert(picture.rgb.end(), {level, level, level});
        }

    // The bitmap dialog's defaults and derived values, on the fixture's machine.
    RasterJob job;
    BMP_Settings& s = job.settings;
    s.BMP_workpieceX = 20;
    s.BMP_workpieceY = 15;
    s.BMP_lineDist = 0.5;
    s.BMP_pwrWhite = 5;
    s.BMP_pwrBlack = 90;
    const double v = s.BMP_workFeed / 60;
    const double delay = s.BMP_calibOffs * s.BMP_workFeed / 60000;
    job.overTravel = 0.5 * v * v / MinAxisWorkAccelXYZ() + delay;
    job.effectiveResolution = v * 0.0075;
    job.maxS = GetMachineSettings().MaxS;
    job.sourceName = (dir_.Root() / "gradient.png").string();
    job.outputName = (dir_.Root() / "gradient.nc").string();
    const double white = s.BMP_pwrWhite * job.maxS / 100;
    const double black = s.BMP_pwrBlack * job.maxS / 100;

    for (int scanDir = 0; scanDir <= 2; ++scanDir) {
        SCOPED_TRACE(scanDir);
        s.BMP_scanDir = scanDir;
        RasterEngraver engraver(job);
        ASSERT_TRUE(engraver.Convert(picture)) << engraver.GetError();

        BurnRecorder trace;
        trace.applyCommands = true;
        trace.SetMachineState(&view_);
        parser_.NewMainFile(job.outputName);
        parser_.SetRunRange(0, 0);
        parser_.Attach(&trace, &view_);
        parser_.Rewind();
        parser_.ClearUsedOffsets();
        ASSERT_NE(parser_.ExecuteProgram("%"), kStopError) << parser_.GetErrorMessage();

        const std::vector<BurnRecorder::Burn>& burns = trace.burns;
        EXPECT_GT(burns.size(), 100u);
        EXPECT_GT(std::count_if(burns.begin(), burns.end(), [](const auto& b) { return b.arc; }), 10);
        EXPECT_EQ(trace.arcsBurning, 0);
        const double tolerance = 1e-4;
        for (std::size_t k = 0; k < burns.size(); ++k) {
            const BurnRecorder::Burn& b = burns[k];
            if (b.arc) {
                // Out past the last burn and back in before the next one, along their lines.
                ASSERT_GT(k, 0u);
                ASSERT_LT(k + 1, burns.size());
                const BurnRecorder::Burn& before = burns[k - 1];
                const BurnRecorder::Burn& after = burns[k + 1];
                const double out = ((b.x0 - before.x1) * (before.x1 - before.x0) +
                                    (b.y0 - before.y1) * (before.y1 - before.y0)) /
                                   std::hypot(before.x1 - before.x0, before.y1 - before.y0);
                const double in =
                    ((after.x0 - b.x1) * (after.x1 - after.x0) + (after.y0 - b.y1) * (after.y1 - after.y0)) /
                    std::hypot(after.x1 - after.x0, after.y1 - after.y0);
                EXPECT_GE(out, job.overTravel - tolerance) << k;
                EXPECT_GE(in, job.overTravel - tolerance) << k;
                continue;
            }
            for (const auto& [x, y] : {std::pair{b.x0, b.y0}, std::pair{b.x1, b.y1}}) {
                EXPECT_GE(x, -delay - tolerance);
                EXPECT_LE(x, s.BMP_workpieceX + delay + tolerance);
                EXPECT_GE(y, -delay - tolerance);
                EXPECT_LE(y, s.BMP_workpieceY + delay + tolerance);
            }
        }
        for (const double power : trace.powers)
            if (power != 0) {
                EXPECT_GE(power, white - 0.05);
                EXPECT_LE(power, black + 0.05);
            }
    }
}

} // namespace
} // namespace talvex::test

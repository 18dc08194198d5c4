// The quality of the planned motion: programs run through the planner into an emulated module in
// profile mode, in virtual time, and the module's output every 5 ms is held against the limits.
// The machine: every axis 100 units/s and 1000 units/s², TrajectTol 0.0125 and CvAcceler 1000, so
// that CornerTime (sqrt(8 x 0.0125 / 1000) = 10 ms) is 8 whole units of the module's filter.
#include "PlannerBench.h"
#include "TrajectoryBound.h"

#include "driver/CommandRecords.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

namespace talvex::test {
namespace {

constexpr double kSampleSeconds = 0.005;
constexpr double kCountsPerUnit = 1000;
// G54 of the fixture's machine.
const AxisVector kG54 = PointAt(100, 50, -20);

// What the path looks like, in machine coordinates: a polyline, and a circle in X-Y about the
// centre when the radius is not 0.
struct TrajectoryPath {
    std::vector<AxisVector> points;
    AxisVector centre;
    double radius = 0;
};

double DotXyz(const AxisVector& a, const AxisVector& b)
{
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

double DistanceToSegment(const AxisVector& p, const AxisVector& a, const AxisVector& b)
{
    const AxisVector ab = b - a;
    const double length2 = DotXyz(ab, ab);
    double t = length2 > 0 ? DotXyz(p - a, ab) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return (p - (a + ab * t)).Length();
}

double DistanceToPath(const AxisVector& p, const TrajectoryPath& path)
{
    double best = 1e300;
    for (std::size_t k = 1; k < path.points.size(); ++k)
        best = std::min(best, DistanceToSegment(p, path.points[k - 1], path.points[k]));
    if (path.radius > 0) {
        const AxisVector& c = path.centre;
        best = std::min(best, std::hypot(std::hypot(p[0] - c[0], p[1] - c[1]) - path.radius, p[2] - c[2]));
    }
    return best;
}

AxisVector Units(const emu::ProfileSample& sample)
{
    AxisVector p;
    for (int i = 0; i < 3; ++i)
        p[i] = sample.position[static_cast<std::size_t>(i)] / kCountsPerUnit;
    return p;
}

class TrajectoryTest : public PlannerBench {
protected:
    void SetUp() override
    {
        PlannerBench::SetUp();
        MachineSettings& settings = GetMachineSettings();
        settings.TrajectTol = 0.0125;
        settings.CvAcceler = 1000;
    }
    // Runs the program on a module in profile mode; the samples of its whole run.
    std::vector<emu::ProfileSample> Run(const std::string& program)
    {
        Restart();
        Start(true);
        Module(0).RecordProfile(true);
        parser_.NewMainFile(dir_.Write("prog.nc", program).string());
        parser_.SetRunRange(0, 0);
        parser_.Attach(plan_.get(), &view_);
        parser_.Rewind();
        plan_->RunProgram();
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while ((plan_->GetFlags() & kRunExecuting) != 0 && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(parser_.IsOk()) << parser_.GetErrorMessage();
        return Module(0).TakeProfile();
    }
};

TEST_F(TrajectoryTest, ProgramsStayWithinTheLimitsAndNeverBeatTheBound)
{
    ASSERT_EQ(FilterWord(CornerTime()), 8) << "CornerTime is 8 filter units";
    const double feed = 50; // F3000
    // The zig-zag of a surface finish: 1 mm steps, 0.3 mm across.
    std::string zigzag = "%\nG54 G64 G1 X0 Y0 F6000\n";
    std::vector<AxisVector> zigzagPoints{PointAt(0), kG54};
    for (int i = 1; i <= 30; ++i) {
        const double y = (i % 2) * 0.3;
        zigzag += "X" + std::to_string(i) + " Y" + std::to_string(y) + "\n";
        zigzagPoints.push_back(kG54 + PointAt(i, y));
    }
    const std::vector<AxisVector> square{PointAt(0),          kG54,
                                         kG54 + PointAt(20),  kG54 + PointAt(20, 20),
                                         kG54 + PointAt(0, 20), kG54};
    // Rapids: rest at both ends; then a feed move after them.
    const AxisVector rapidEnd = kG54 + PointAt(20, 10, 20);
    const struct {
        const char* name;
        std::string program;
        TrajectoryPath path;
        double bound;
    } cases[] = {
        {"square", "%\nG54 G64 G1 X0 Y0 F3000\nX20\nY20\nX0\nY0\n", {square, {}, 0}, BoundTime(FeedPath(square, feed))},
        {"zig-zag", zigzag, {zigzagPoints, {}, 0}, BoundTime(FeedPath(zigzagPoints, 100))},
        {"circle",
         "%\nG54 G64 G0 X10 Y0 Z0\nG1 X10 Y0 F3000\nG3 X10 Y0 I-10 J0\n",
         {{PointAt(0), kG54 + PointAt(10)}, kG54, 10},
         // The rapid, then the circle at the centripetal limit sqrt(1000 x 10) = 100 > 50.
         BoundTime({RapidPiece(PointAt(0), kG54 + PointAt(10), 100)}) +
             BoundTime({{2 * std::numbers::pi * 10, feed, 1000, 0}})},
        {"rapids",
         "%\nG54 G0 X20 Y10 Z20\nG0 X0 Y0 Z0\nG1 X5 F3000\n",
         {{PointAt(0), rapidEnd, kG54, kG54 + PointAt(5)}, {}, 0},
         BoundTime({RapidPiece(PointAt(0), rapidEnd, 100)}) + BoundTime({RapidPiece(rapidEnd, kG54, 100)}) +
             BoundTime(FeedPath({kG54, kG54 + PointAt(5)}, feed))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<emu::ProfileSample> samples = Run(c.program);
        ASSERT_GT(samples.size(), 3u);
        std::size_t first = samples.size();
        std::size_t last = 0;
        for (std::size_t k = 1; k < samples.size(); ++k) {
            if (samples[k].position != samples[k - 1].position) {
                first = std::min(first, k - 1);
                last = k;
            }
        }
        ASSERT_LT(first, last);
        const double planned = static_cast<double>(last - first) * kSampleSeconds;
        EXPECT_GE(planned, c.bound);
        RecordProperty(std::string(c.name) + "_planned_over_bound", std::to_string(planned / c.bound));

        // The acceleration of each axis from three samples 5 ms apart.
        double worst = 0;
        for (std::size_t k = first + 1; k + 1 <= last + 1 && k + 1 < samples.size(); ++k)
            for (int i = 0; i < 3; ++i) {
                const std::size_t a = static_cast<std::size_t>(i);
                const double second = samples[k + 1].position[a] - 2 * samples[k].position[a] + samples[k - 1].position[a];
                worst = std::max(worst, std::fabs(second) / kCountsPerUnit / (kSampleSeconds * kSampleSeconds));
            }
        // 5 %: the planner limits the acceleration along the path and the centripetal one of an
        // arc each on its own, so on an arc an axis can see both: sqrt(1 + (v^2 / r / a)^2) - 1 is
        // 3.1 % on the circle (50 units/s, radius 10); the rest covers the module's 1.25 ms ticks.
        EXPECT_LE(worst, 1000 * 1.05);

        double deviation = 0;
        for (std::size_t k = first; k <= last; ++k)
            deviation = std::max(deviation, DistanceToPath(Units(samples[k]), c.path));
        // The counts are whole: half a count either way.
        EXPECT_LE(deviation, GetMachineSettings().TrajectTol + 0.5 / kCountsPerUnit);
    }
}

} // namespace
} // namespace talvex::test

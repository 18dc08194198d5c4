// The quality of the planned motion: programs run through the planner into an emulated module in
// profile mode, in virtual time, and the module's output every 5 ms is held against the limits.
#include "TrajectoryPrograms.h"

#include "driver/CommandRecords.h"

#include <gtest/gtest.h>

#include <cmath>

namespace talvex::test {
namespace {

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
        p[i] = sample.position[static_cast<std::size_t>(i)] / kTrajectoryCountsPerUnit;
    return p;
}

using TrajectoryTest = TrajectoryRun;

TEST_F(TrajectoryTest, ProgramsStayWithinTheLimitsAndNeverBeatTheBound)
{
    ASSERT_EQ(FilterWord(CornerTime()), 8) << "CornerTime is 8 filter units";
    for (const TrajectoryProgram& c : TrajectoryPrograms()) {
        SCOPED_TRACE(c.name);
        const std::vector<emu::ProfileSample> samples = Run(c.program);
        ASSERT_GT(samples.size(), 3u);
        const MovingSpan span = MovingSamples(samples);
        ASSERT_FALSE(span.Empty());
        const double planned = span.Seconds();
        EXPECT_GE(planned, c.bound);
        RecordProperty(std::string(c.name) + "_planned_over_bound", std::to_string(planned / c.bound));

        // The acceleration of each axis from three samples 5 ms apart.
        const double dt = kTrajectorySampleSeconds;
        double worst = 0;
        for (std::size_t k = span.first + 1; k + 1 <= span.last + 1 && k + 1 < samples.size(); ++k)
            for (int i = 0; i < 3; ++i) {
                const std::size_t a = static_cast<std::size_t>(i);
                const double second = samples[k + 1].position[a] - 2 * samples[k].position[a] + samples[k - 1].position[a];
                worst = std::max(worst, std::fabs(second) / kTrajectoryCountsPerUnit / (dt * dt));
            }
        // 5 %: the planner limits the acceleration along the path and the centripetal one of an
        // arc each on its own, so on an arc an axis can see both: sqrt(1 + (v^2 / r / a)^2) - 1 is
        // 3.1 % on the circle (50 units/s, radius 10); the rest covers the module's 1.25 ms ticks.
        EXPECT_LE(worst, 1000 * 1.05);

        double deviation = 0;
        for (std::size_t k = span.first; k <= span.last; ++k)
            deviation = std::max(deviation, DistanceToPath(Units(samples[k]), c.path));
        // The counts are whole: half a count either way.
        EXPECT_LE(deviation, GetMachineSettings().TrajectTol + 0.5 / kTrajectoryCountsPerUnit);
    }
}

} // namespace
} // namespace talvex::test

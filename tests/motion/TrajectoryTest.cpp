// The quality of the planned motion: programs run through the planner into an emulated module in
// profile mode, in virtual time, and the module's output every 5 ms is held against the limits.
#include "TrajectoryPrograms.h"

#include "driver/CommandRecords.h"
#include "support/ProfileCheck.h"

#include <gtest/gtest.h>

namespace talvex::test {
namespace {

using TrajectoryTest = TrajectoryRun;

TEST_F(TrajectoryTest, ProgramsStayWithinTheLimitsAndNeverBeatTheBound)
{
    ASSERT_EQ(FilterWord(CornerTime()), 8) << "CornerTime is 8 filter units";
    // Every axis 100 units/s and 1000 units/s².
    const ProfileCheck check({{0, 0, kTrajectoryCountsPerUnit, 100, 1000},
                              {1, 1, kTrajectoryCountsPerUnit, 100, 1000},
                              {2, 2, kTrajectoryCountsPerUnit, 100, 1000}});
    for (const TrajectoryProgram& c : TrajectoryPrograms()) {
        SCOPED_TRACE(c.name);
        const std::vector<emu::ProfileSample> samples = Run(c.program);
        ASSERT_GT(samples.size(), 3u);
        const MovingSpan span = MovingSamples(samples);
        ASSERT_FALSE(span.Empty());
        const double planned = span.Seconds();
        EXPECT_GE(planned, c.bound);
        RecordProperty(std::string(c.name) + "_planned_over_bound", std::to_string(planned / c.bound));
        check.Expect(check.Measure(samples, c.path), GetMachineSettings().TrajectTol + check.HalfCount());
    }
}

} // namespace
} // namespace talvex::test

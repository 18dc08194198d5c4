// Every axis within its own velocity and acceleration at any feed override: programs as CAM
// systems write them run through the planner into an emulated module in profile mode, in virtual
// time, on a machine with equal axes and on one with a slow Z and a slow rotary A, at 100 % and
// at 150 % (the most the operator can set). The module's samples are held against each axis's
// limits and the path; the run must end without a record lost.
#include "LimitPrograms.h"

#include "driver/CommandRecords.h"
#include "support/ProfileCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace talvex::test {
namespace {

// X, Y, Z and A against their own limits.
ProfileCheck AxesCheck()
{
    const AxisParameters& axes = GetAxisParameters();
    std::vector<ProfileAxis> checked;
    for (int i = 0; i < 4; ++i) {
        const AxisRecord& r = axes.Axes[static_cast<std::size_t>(i)];
        checked.push_back({i, i, 1000, r.MaxVelocity, r.WorkAcceler});
    }
    return ProfileCheck(checked);
}

struct LimitCase {
    const LimitMachine* machine;
    double override;
    const char* program;
};

void PrintTo(const LimitCase& c, std::ostream* os)
{
    *os << c.machine->name << " " << c.override << " % " << c.program;
}

class MotionLimits : public LimitRun, public ::testing::WithParamInterface<LimitCase> {
protected:
    void SetUp() override
    {
        LimitRun::SetUp();
        UseMachine(*GetParam().machine);
        // Only the program that switches it on finds a map.
        if (std::string(GetParam().program) == "MappedF3")
            LimitSurfaceMap();
    }
};

TEST_P(MotionLimits, EveryAxisStaysWithinItsLimitsOnThePathAndTheRunEnds)
{
    const LimitCase& c = GetParam();
    ASSERT_EQ(FilterWord(CornerTime()) * 0.00125, CornerTime())
        << "the module's filter takes CornerTime as it is";
    LimitProgram program;
    for (const LimitProgram& p : LimitPrograms())
        if (p.name == c.program)
            program = p;
    ASSERT_EQ(program.name, c.program);

    const std::vector<emu::ProfileSample> samples = RunProfile(program.text, c.override);
    const ProfileCheck check = AxesCheck();
    check.Expect(check.Measure(samples, program.path), GetMachineSettings().TrajectTol + check.HalfCount());
    const MovingSpan span = MovingSamples(samples);
    RecordProperty("planned_over_bound", std::to_string(span.Seconds() / program.Bound(c.override)));
}

std::vector<LimitCase> Cases()
{
    std::vector<LimitCase> cases;
    for (const LimitMachine* machine : {&kEqualAxes, &kSlowZA})
        for (double override : {100.0, 150.0})
            for (const char* program :
                 {"G61ZigZag005", "G61ZigZag02", "Surface", "Engraving", "MappedF3", "XAndA"})
                cases.push_back({machine, override, program});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, MotionLimits, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<LimitCase>& info) {
                             const LimitCase& c = info.param;
                             return std::string(c.machine->name) + "_" +
                                    std::to_string(static_cast<int>(c.override)) + "_" + c.program;
                         });

using LimitCorners = LimitRun;

// The filter spreads a corner over velocity x CornerTime of the path: two corners closer than
// that are one turn to it, the sum of both, at 150 % taken at the plan's corner velocity.
TEST_F(LimitCorners, TwoCornersCloserThanTheFilterReachesStayWithinTheTolerance)
{
    UseMachine(kEqualAxes);
    // Turns (degrees) 0.05 apart between moves of 10 at F3000: one at a time each would be
    // taken at its own corner velocity, 0.0175 and 0.0133 from the path together.
    for (const auto& [first, second] : {std::pair{30.0, 30.0}, std::pair{45.0, 30.0}}) {
        SCOPED_TRACE(std::to_string(first) + " then " + std::to_string(second));
        const double a1 = first * std::numbers::pi / 180;
        const double a2 = (first + second) * std::numbers::pi / 180;
        const double x2 = 10 + 0.05 * std::cos(a1);
        const double y2 = 0.05 * std::sin(a1);
        LimitProgram p;
        p.Mode(true)
            .Line(10, 0, 0, 0, 3000)
            .Line(x2, y2, 0)
            .Line(x2 + 10 * std::cos(a2), y2 + 10 * std::sin(a2), 0);
        const ProfileCheck check = AxesCheck();
        check.Expect(check.Measure(RunProfile(p.text, 150), p.path),
                     GetMachineSettings().TrajectTol + check.HalfCount());
    }
}

} // namespace
} // namespace talvex::test

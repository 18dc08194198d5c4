// Every axis within its own velocity and acceleration at any feed override: programs as CAM
// systems write them run through the planner into an emulated module in profile mode, in virtual
// time, on a machine with equal axes and on one with a slow Z and a slow rotary A, at 100 % and
// at 150 % (the most the operator can set), a surface map's bends at 10 % too. The module's
// samples are held against each axis's limits and the path; the run must end without a record
// lost, take no less than the least time the axes allow, and run no slow move faster than its
// feed at the override.
#include "LimitPrograms.h"

#include "driver/CommandRecords.h"
#include "support/ProfileCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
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

// The distance of each of the path's points from its start, along the path.
std::vector<double> PathLengths(const std::vector<AxisVector>& path)
{
    std::vector<double> along(path.size(), 0.0);
    for (std::size_t j = 1; j < path.size(); ++j)
        along[j] = along[j - 1] + (path[j] - path[j - 1]).Length();
    return along;
}

// Where each sample stands along the path: the distance from the path's start to the path's
// point nearest to it. The run goes forward along the path, so each sample is looked for from
// the piece the one before it was nearest to, as far ahead as the axes moved.
std::vector<double> AlongPath(const std::vector<emu::ProfileSample>& samples, const std::vector<AxisVector>& path)
{
    constexpr int kAxes = 4;
    const auto at = [&](std::size_t k) {
        AxisVector p;
        for (int i = 0; i < kAxes; ++i)
            p[i] = samples[k].position[static_cast<std::size_t>(i)] / 1000;
        return p;
    };
    const std::vector<double> along = PathLengths(path);
    std::vector<double> where(samples.size(), 0.0);
    std::size_t cursor = 0;
    AxisVector before = at(0);
    for (std::size_t k = 0; k < samples.size() && path.size() > 1; ++k) {
        const AxisVector p = at(k);
        const double reach = along[cursor + 1] + 4 * (p - before).Length() + 0.01;
        double best = 1e300;
        for (std::size_t j = cursor; j + 1 < path.size() && along[j] <= reach; ++j) {
            const AxisVector piece = path[j + 1] - path[j];
            const double length2 = piece.Length() * piece.Length();
            double t = 0;
            if (length2 > 0) {
                double dot = 0;
                for (int i = 0; i < kAxes; ++i)
                    dot += (p[i] - path[j][i]) * piece[i];
                t = std::clamp(dot / length2, 0.0, 1.0);
            }
            const double d = (p - (path[j] + piece * t)).Length();
            // A piece that runs back over the one before (a retract) takes the tie.
            if (d <= best) {
                best = d;
                cursor = j;
                where[k] = along[j] + t * std::sqrt(length2);
            }
        }
        before = p;
    }
    return where;
}

// A feed slower than this is a slow move: its samples are apart from those of the rapids and
// feeds around it.
constexpr double kSlowSpeed = 0.5;

// Each stretch of slow moves at one feed: its mean speed along the path, from the first sample
// a count inside it to the last one a count before its end, may not exceed the feed at the
// override. The counts are whole, so a sample stands up to about a count from the path and
// its place along it is as far off: the two ends' count is taken off the distance. The mean
// takes in the stops at the stretch's corners, which the module makes at its own ramps.
void ExpectSlowMovesKeepTheirFeed(const LimitProgram& program, const std::vector<emu::ProfileSample>& samples,
                                  double overridePercent)
{
    constexpr double kCount = 0.001;
    const double share = overridePercent / 100;
    const std::vector<double> where = AlongPath(samples, program.path);
    const std::vector<double> along = PathLengths(program.path);
    const std::vector<LimitMove>& moves = program.moves;
    for (std::size_t first = 0; first < moves.size();) {
        const double feed = moves[first].feed;
        if (moves[first].kind == LimitMove::Kind::kRapid || !(feed * share < kSlowSpeed)) {
            ++first;
            continue;
        }
        std::size_t last = first;
        while (last + 1 < moves.size() && moves[last + 1].kind != LimitMove::Kind::kRapid &&
               moves[last + 1].feed == feed)
            ++last;
        SCOPED_TRACE(::testing::Message() << "the moves " << first << " to " << last << " at F" << feed * 60);
        const double from = along[moves[first].pathFrom] + kCount;
        const double to = along[moves[last].pathTo] - kCount;
        std::size_t k1 = 0;
        while (k1 < where.size() && where[k1] < from)
            ++k1;
        std::size_t k2 = k1;
        for (std::size_t k = k1; k < where.size() && where[k] <= to; ++k)
            k2 = k;
        ASSERT_GT(k2, k1) << "the run went along the moves";
        const double speed =
            (where[k2] - where[k1] - 2 * kCount) / (static_cast<double>(k2 - k1) * kTrajectorySampleSeconds);
        EXPECT_LE(speed, feed * share) << "mean speed along the path";
        first = last + 1;
    }
}

// Trajectory settings a user can reach beside the table's own: a first start's (no CV-mode
// angle limit or acceleration written) and each of the three at 0.
struct LimitSettings {
    const char* name;
    double maxBendAngle, cvAcceler, trajectTol; // below 0: the table's own
};

inline constexpr LimitSettings kFirstStart{"FirstStart", 0, 0, 0.01};
inline constexpr LimitSettings kNoBendAngle{"NoBendAngle", 0, -1, -1};
inline constexpr LimitSettings kNoCvAcceler{"NoCvAcceler", -1, 0, -1};
inline constexpr LimitSettings kNoTrajectTol{"NoTrajectTol", -1, -1, 0};

struct LimitCase {
    const LimitMachine* machine;
    double override;
    const char* program;
    double margin = 0.05; // over each axis's limits
    const LimitSettings* settings = nullptr;
};

void PrintTo(const LimitCase& c, std::ostream* os)
{
    *os << c.machine->name << " " << c.override << " % " << c.program;
    if (c.settings)
        *os << " " << c.settings->name;
}

class MotionLimits : public LimitRun, public ::testing::WithParamInterface<LimitCase> {
protected:
    void SetUp() override
    {
        LimitRun::SetUp();
        UseMachine(*GetParam().machine);
        if (const LimitSettings* s = GetParam().settings) {
            MachineSettings& settings = GetMachineSettings();
            if (s->maxBendAngle >= 0)
                settings.MaxBendAngle = s->maxBendAngle;
            if (s->cvAcceler >= 0)
                settings.CvAcceler = s->cvAcceler;
            if (s->trajectTol >= 0)
                settings.TrajectTol = s->trajectTol;
        }
        // Only a program that switches it on finds a map.
        for (const LimitProgram& p : LimitPrograms())
            if (p.name == GetParam().program && p.map)
                p.map();
    }
};

TEST_P(MotionLimits, EveryAxisStaysWithinItsLimitsOnThePathAndTheRunEnds)
{
    const LimitCase& c = GetParam();
    // The quick axes' CornerTime lies below the module's shortest filter.
    if (c.machine != &kFastXYZ && !c.settings) {
        ASSERT_EQ(FilterWord(CornerTime()) * 0.00125, CornerTime())
            << "the module's filter takes CornerTime as it is";
    }
    LimitProgram program;
    for (const LimitProgram& p : LimitPrograms())
        if (p.name == c.program)
            program = p;
    ASSERT_EQ(program.name, c.program);

    const std::vector<emu::ProfileSample> samples = RunProfile(program.text, c.override);
    const ProfileCheck check = AxesCheck();
    // With no tolerance set the bends' pieces ask nothing of the cut: the axes' accelerations
    // through the module's shortest filter keep the path as the table's tolerance does.
    const double tolerance = GetMachineSettings().TrajectTol > 0 ? GetMachineSettings().TrajectTol
                                                                 : c.machine->trajectTol;
    check.Expect(check.Measure(samples, program.path), tolerance + check.HalfCount(), c.margin);
    const MovingSpan span = MovingSamples(samples);
    const double bound = program.Bound(c.override);
    RecordProperty("planned_over_bound", std::to_string(span.Seconds() / bound));
    // The span is counted in whole 5 ms samples and the module's velocity changes in ticks of
    // 1.25 ms, so a run at the bound may measure a little under it: two samples of slack, far
    // less than a plan gains that runs a slow move faster than its feed.
    EXPECT_GE(span.Seconds(), bound - 2 * kTrajectorySampleSeconds) << "the run against the least time it can take";
    // Nothing creeps: at the full feed no run takes more than a few times its least time, which
    // knows nothing of a map's bends (a crawl takes tens of times it).
    if (c.override >= 100) {
        EXPECT_LE(span.Seconds(), 5 * bound) << "the run against the least time it can take";
    }
    ExpectSlowMovesKeepTheirFeed(program, samples, c.override);
}

std::vector<LimitCase> Cases()
{
    std::vector<LimitCase> cases;
    for (const LimitMachine* machine : {&kEqualAxes, &kSlowZA})
        for (double override : {100.0, 150.0})
            for (const char* program :
                 {"G61ZigZag005", "G61ZigZag02", "Surface", "Engraving", "MappedF3", "XAndA"})
                cases.push_back({machine, override, program});
    // A map's bends inside a move: on the equal axes the pieces' chords against the mapped path
    // at the move's feed; on the slow Z its velocity and acceleration, at the slowest override
    // too. Each piece is planned within the limits: no more over them than the sampling makes.
    for (const char* program : {"MappedHillG61", "MappedHillG64", "MappedSteepHillG61", "MappedSteepHillG64",
                                "MappedStepG61", "MappedStepG64"}) {
        for (double override : {100.0, 150.0})
            cases.push_back({&kEqualAxes, override, program, 0.02});
        for (double override : {10.0, 150.0})
            cases.push_back({&kSlowZA, override, program, 0.02});
    }
    // Mapped moves in a row, each one's end reached at the axes' accelerations before the next
    // one is known.
    for (const char* program : {"MappedRidgeLinesG61", "MappedRidgeLinesG64", "MappedRowsHillG61", "MappedRowsHillG64",
                                "MappedRowsBumpyG61", "MappedRowsBumpyG64", "MappedSmallArcsG61", "MappedSmallArcsG64"})
        for (const LimitMachine* machine : {&kEqualAxes, &kSlowZA})
            for (double override : {100.0, 150.0})
                cases.push_back({machine, override, program, 0.02});
    // Arcs on axes quick enough to take them faster than the module's filter keeps them on the
    // path.
    for (const char* program : {"ArcsR05G61", "ArcsR05G64"})
        for (double override : {100.0, 150.0})
            cases.push_back({&kFastXYZ, override, program, 0.02});
    for (const char* program : {"MappedFineBumpsG61", "MappedFineBumpsG64"})
        for (double override : {100.0, 150.0})
            cases.push_back({&kEqualAxes, override, program, 0.02});
    for (const char* program : {"MappedWaitsG61", "MappedWaitsG64"})
        for (double override : {100.0, 150.0})
            cases.push_back({&kEqualAxes, override, program, 0.02});
    for (const char* program : {"MappedStepArcG61", "MappedStepArcG64", "MappedShortSteepHillG61",
                                "MappedShortSteepHillG64", "PlungeArcR3G61", "PlungeArcR3G64"})
        for (const LimitMachine* machine : {&kEqualAxes, &kSlowZA})
            for (double override : {100.0, 150.0})
                cases.push_back({machine, override, program, 0.02});
    // A map's bends are no programmed corners: whatever the CV-mode settings, they are taken at
    // the axes' accelerations.
    for (const LimitSettings* settings : {&kFirstStart, &kNoBendAngle, &kNoCvAcceler, &kNoTrajectTol})
        for (const char* program : {"MappedHillG61", "MappedStepG64", "MappedRowsBumpyG64"})
            cases.push_back({&kEqualAxes, 100, program, 0.02, settings});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Table, MotionLimits, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<LimitCase>& info) {
                             const LimitCase& c = info.param;
                             return std::string(c.machine->name) + "_" +
                                    std::to_string(static_cast<int>(c.override)) + "_" + c.program +
                                    (c.settings ? std::string("_") + c.settings->name : std::string());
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

using LimitRapids = LimitRun;

// Rapids still in the module when the worker reads the feed move after them run at the override
// set, not at the share a feed move is sent with; the feed move then at its feed under it. X
// runs at 100 units/s and ramps at 1000 units/s²: a rapid's stretch 6 from either end cruises.
TEST_F(LimitRapids, TheRapidsBeforeAFeedMoveRunAtTheOverrideSet)
{
    UseMachine(kEqualAxes);
    struct Row {
        const char* name;
        const char* program;
        std::vector<double> rapidEnds; // in X, from 0
    };
    const Row rows[] = {
        {"a rapid and a line", "%\nG54 G17\nG0 X50\nG1 X51 F600\nM30\n", {50}},
        {"a rapid and an arc", "%\nG54 G17\nG0 X50\nG2 X51 Y0 I0.5 J0 F600\nM30\n", {50}},
        {"two rapids and a line", "%\nG54 G17\nG0 X25\nG0 X50\nG1 X51 F600\nM30\n", {25, 50}},
    };
    for (const Row& row : rows)
        for (const double override : {100.0, 80.0}) {
            SCOPED_TRACE(::testing::Message() << row.name << " at " << override << " %");
            const std::vector<emu::ProfileSample> samples = RunProfile(row.program, override);
            const auto x = [&](std::size_t k) { return samples[k].position[0] / 1000; };
            const double rapid = 100 * override / 100;
            double from = 0;
            for (const double to : row.rapidEnds) {
                std::size_t cruising = 0;
                std::size_t off = 0;
                double firstOff = 0;
                for (std::size_t k = 1; k < samples.size(); ++k) {
                    if (x(k - 1) < from + 6 || x(k) > to - 6)
                        continue;
                    ++cruising;
                    const double speed = (x(k) - x(k - 1)) / kTrajectorySampleSeconds;
                    if (std::fabs(speed - rapid) > 0.01 * rapid && off++ == 0)
                        firstOff = x(k);
                }
                EXPECT_GT(cruising, 10u) << "the rapid to X" << to << " cruised";
                EXPECT_EQ(off, 0u) << "samples of the rapid to X" << to << " off its speed, the first at X"
                                   << firstOff;
                from = to;
            }
            // The feed move at F600 under the override: 1 long, 10 units/s at 100 %.
            double fastest = 0;
            for (std::size_t k = 1; k < samples.size(); ++k) {
                if (x(k - 1) >= 50 + 0.002) {
                    const double dx = samples[k].position[0] - samples[k - 1].position[0];
                    const double dy = samples[k].position[1] - samples[k - 1].position[1];
                    fastest = std::max(fastest, std::hypot(dx, dy) / 1000 / kTrajectorySampleSeconds);
                }
            }
            EXPECT_GT(fastest, 0) << "the feed move ran";
            EXPECT_LE(fastest, 10 * override / 100 * 1.01) << "the feed move at its feed";
        }
}

using LimitActions = LimitRun;

// The operator over a move: the override turned down to 10 % or 1 %, a Stop, at 100 % and at
// 150 % (the most the module ramps from), on the hill's climb, over the bumpy map's short lines
// and along an arc in exact stop; and a continuous jog released on the hill. The module ramps
// down at its acceleration, as a real one does: every axis within its limits.
TEST_F(LimitActions, AnOverrideDropAStopOrAJogReleaseKeepTheAxesWithinTheirLimits)
{
    const auto expectWithinLimits = [](const std::vector<emu::ProfileSample>& samples) {
        const ProfileCheck check = AxesCheck();
        const ProfileFindings all = check.Measure(samples, {AxisVector{}});
        for (const ProfileAxisWorst& axis : all.axes) {
            EXPECT_LE(axis.velocity, 1.02);
            EXPECT_LE(axis.acceleration, 1.02) << "axis " << &axis - all.axes.data() << " at sample "
                                                << axis.accelerationAt;
        }
    };
    // The override the program runs at, and the one turned to (0: a Stop). The drops run the
    // program to its end: the slowest once.
    struct Row {
        const char* program;
        double x; // where the operator acts
        double running, action;
    };
    const Row rows[] = {
        {"MappedHillG64", 2.25, 100, 0},      {"MappedHillG64", 2.25, 100, 10},   {"MappedHillG64", 2.25, 150, 0},
        {"MappedHillG64", 2.25, 150, 10},     {"MappedHillG64", 2.25, 150, 1},    {"MappedHillG64", 3.25, 150, 0},
        {"MappedRowsBumpyG64", 3, 100, 0},    {"MappedRowsBumpyG64", 3, 150, 0},  {"MappedRowsBumpyG64", 3, 150, 10},
        {"PlungeArcR3G61", 1.5, 100, 0},      {"PlungeArcR3G61", 1.5, 150, 0},    {"PlungeArcR3G61", 1.5, 150, 10},
        {"PlungeArcR3G64", 1.5, 150, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::Message() << row.program << " at " << row.running << " %, at X" << row.x << ": "
                                          << (row.action == 0 ? std::string("Stop")
                                                              : "override to " + std::to_string(row.action)));
        UseMachine(kEqualAxes);
        LimitProgram program;
        for (const LimitProgram& p : LimitPrograms())
            if (p.name == row.program)
                program = p;
        ASSERT_EQ(program.name, row.program);
        Restart();
        PlanMachine& m = Start(true);
        m.SetFeedOverride(row.running);
        Module(0).RecordProfile(true);
        MachineState& real = RealState();
        m.SetMachineState(&real);
        parser_.NewMainFile(dir_.Write("prog.nc", program.text).string());
        parser_.SetRunRange(0, 0);
        parser_.Attach(&m, &real);
        parser_.Rewind();
        ActWhenXPasses(m, row.x, [action = row.action](PlanMachine& machine) {
            if (action == 0)
                machine.Stop(false);
            else
                machine.SetFeedOverride(action);
        });
        // The map the program switches on stays for the other runs.
        if (program.map)
            program.map();
        m.RunProgram();
        expectWithinLimits(AwaitStandstill(m));
        real.GetCurrTransformation().SetMapping(false);
    }
    {
        SCOPED_TRACE("jog released");
        UseMachine(kEqualAxes);
        Restart();
        PlanMachine& m = Start(true);
        LimitHillMap();
        MachineState& view = m.Lookahead();
        view.SetCurrOffsetFromFile(1);
        view.SetSurfaceMapping(true);
        view.SetCurrOffsetFromFile(1);
        ASSERT_TRUE(view.GetCurrTransformation().IsMappingActive());
        Module(0).RecordProfile(true);
        ActWhenXPasses(m, 3, [](PlanMachine& machine) { machine.StopJog(); });
        m.Jog(0, true, 0, 100, false);
        const auto samples = AwaitStandstill(m);
        expectWithinLimits(samples);
        view.SetSurfaceMapping(false);
    }
}

using LimitMappedChords = LimitRun;

// Axes quick enough to take a map's bends at a velocity whose step's chord sags from the mapped
// path beyond the tolerance in exact stop: the pieces shorten there. The line is held to the
// path away from its ends, where the module's shortest filter rounds the exact stops on such
// axes whatever the map.
TEST_F(LimitMappedChords, AMappedLineStaysWithinTheToleranceOnQuickAxes)
{
    UseMachine(kFastXYZ);
    for (const char* name : {"MappedSteepHillG61", "MappedStepG61"}) {
        SCOPED_TRACE(name);
        // Its path is built over the map in force.
        const auto find = [name] {
            LimitProgram found;
            for (const LimitProgram& p : LimitPrograms())
                if (p.name == name)
                    found = p;
            return found;
        };
        find().map();
        const LimitProgram program = find();
        ASSERT_EQ(program.name, name);
        const std::vector<emu::ProfileSample> samples = RunProfile(program.text, 150);
        const ProfileCheck check = AxesCheck();
        const ProfileFindings all = check.Measure(samples, program.path);
        for (const ProfileAxisWorst& axis : all.axes) {
            EXPECT_LE(axis.velocity, 1.02);
            EXPECT_LE(axis.acceleration, 1.02);
        }
        // The line over the map is the third move.
        const LimitMove& line = program.moves.at(2);
        const auto at = [&](std::size_t k) { return program.path.begin() + static_cast<std::ptrdiff_t>(k); };
        const std::vector<AxisVector> path(at(line.pathFrom), at(line.pathTo + 1));
        std::vector<emu::ProfileSample> along;
        for (const emu::ProfileSample& sample : samples)
            if (sample.position[0] > 1500 && sample.position[0] < 6500)
                along.push_back(sample);
        ASSERT_FALSE(along.empty());
        EXPECT_LE(check.Measure(along, path).deviation, GetMachineSettings().TrajectTol + check.HalfCount());
    }
}

} // namespace
} // namespace talvex::test

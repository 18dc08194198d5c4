// The real machine's look-ahead queue and motion profiles against an emulated CncBrik: what is
// queued, where corners stop or are cut, and which velocities, overrides, accelerations and
// positions reach the module.
#include "PlannerBench.h"

#include "machine/AxisConfig.h"
#include "machine/MachineState.h"
#include "machine/SurfaceMapping.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace talvex::test {
namespace {

constexpr int kKnifeC = 6; // the axis code of C in the axis map
constexpr double kStep15 = 15 * 0.005;

class LookaheadTest : public PlannerBench {
protected:
    // G1 to the point at the programmed feed (units per second).
    void Feed(PlanMachine& m, const AxisVector& p, double feed = 10) { m.AddLine(p, feed, false, nullptr, false); }
    void Rapid(PlanMachine& m, const AxisVector& p) { m.AddLine(p, -1, true, nullptr, false); }
    static Error_t ErrorOf(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const Error_t& error) {
            return error;
        }
        return Error_t();
    }
};

// ---- the queue ----------------------------------------------------------------------------------

TEST_F(LookaheadTest, AVeryShortMoveInContinuousModeLeavesEverythingAsItWas)
{
    const struct {
        bool continuous;
        double x;
        bool queued;
    } cases[] = {
        {true, 0.0009, false},  // below 0.1 x TrajectTol
        {false, 0.0009, true},  // exact stop: only the position tolerance counts
        {true, 0.0011, true},
        {false, 0.0004, false}, // below the position tolerance
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        Restart();
        PlanMachine& m = Start();
        m.Lookahead().SetModalFlag(kModalContinuous, c.continuous);
        Feed(m, PlanAt(c.x));
        EXPECT_EQ(m.HasPendingSegment(), c.queued);
        EXPECT_EQ(m.Lookahead().GetPosition()[0], c.queued ? c.x : 0.0);
        m.WaitForMachine();
        EXPECT_EQ(m.SentCount() > 0, c.queued);
    }
}

TEST_F(LookaheadTest, ARightAngleStopsInExactStopModeAndIsCutInContinuousMode)
{
    for (auto& axis : GetAxisParameters().Axes)
        axis.MaxJumpVel = 20;
    const int corner = VelocityWordOf(5.7597);
    for (const bool continuous : {false, true}) {
        SCOPED_TRACE(continuous);
        Restart();
        PlanMachine& m = Start();
        m.Lookahead().SetModalFlag(kModalContinuous, continuous);
        Feed(m, PlanAt(10), 50);
        Feed(m, PlanAt(10, 10), 50);
        m.WaitForMachine();
        Settle();
        const std::vector<int> words = Words(4);
        ASSERT_FALSE(words.empty());

        // Between the first velocity and the final stop.
        const auto stops = std::count(words.begin(), words.end() - 1, 0);
        if (!continuous) {
            EXPECT_EQ(CountLog("vCorn nearly Zero!"), 1);
            EXPECT_GE(stops, 1) << "a full stop at the corner";
        } else {
            EXPECT_EQ(CountLog("vCorn nearly Zero!"), 0);
            EXPECT_EQ(CountLog("cut before corner"), 1);
            EXPECT_EQ(CountLog("cut after corner"), 1);
            EXPECT_EQ(stops, 0);
            EXPECT_NE(std::find(words.begin(), words.end(), corner), words.end()) << "taken at vCorn";
        }
        EXPECT_NEAR(m.NominalPosition()[1], 10, 1e-12);
    }
}

TEST_F(LookaheadTest, AShortSegmentBeforeACornerIsSlowedWholeNotCut)
{
    PlanMachine& m = Start();
    m.Lookahead().SetModalFlag(kModalContinuous, true);
    Feed(m, PlanAt(0.5), 50); // shorter than 75 x CornerTime
    Feed(m, PlanAt(0.5, 10), 50);
    m.WaitForMachine();
    Settle();
    EXPECT_EQ(CountLog("slow down before corner"), 1);
    EXPECT_EQ(CountLog("cut before corner"), 0);
    const std::vector<int> words = Words(4);
    const auto first = std::find_if(words.begin(), words.end(), [](int w) { return w != 0; });
    ASSERT_NE(first, words.end());
    EXPECT_EQ(*first, VelocityWordOf(5.7597)) << "the whole segment at the corner velocity";
}

TEST_F(LookaheadTest, ANearlyStraightArcIsQueuedAsALineWithItsFeed)
{
    PlanMachine& m = Start();
    const double a = 2 * 3.14159265358979 / 180;
    const AxisVector end = PlanAt(-0.1 + 0.1 * std::cos(a), 0.1 * std::sin(a));
    m.AddArc(end, {-0.1, 0, 0}, 10, 2, false);
    ASSERT_TRUE(m.HasPendingSegment());
    EXPECT_FALSE(m.Pending().isArc);
    EXPECT_DOUBLE_EQ(m.Pending().velocity, 15);

    // A quarter circle stays an arc and ends on its end point.
    m.AddArc(PlanAt(10, 10), {0, 10, 0}, 10, 2, false);
    m.WaitForMachine();
    EXPECT_TRUE(m.Pending().isArc);
    EXPECT_EQ(m.sent.back()[0], 10000);
    EXPECT_EQ(m.sent.back()[1], 10000);
}

TEST_F(LookaheadTest, AnArcInContinuousModeRunsItsWholeWayWithoutATrajectoryTolerance)
{
    // Without TrajectTol the filter's cut into the arc sets no velocity: 0 would leave the arc out.
    GetMachineSettings().TrajectTol = 0;
    GetAxisParameters().Offsets[0] = PlanAt(0);
    GetAxisParameters().Level(1).Recalculate();
    PlanMachine& m = Start();
    RunToEnd("%\nG54 G64 G1 X4 Y1 F3000\nG2 X6 Y1 I1 J0\n");
    std::int32_t top = 0;
    for (const AxisSteps& counts : m.sent)
        top = std::max(top, counts[1]);
    EXPECT_GE(top, 1990) << "over the top of the arc at Y2";
    ASSERT_FALSE(m.sent.empty());
    EXPECT_EQ(m.sent.back()[0], 6000);
}

TEST_F(LookaheadTest, ArcsOutsideTheLimitsOrThroughTheBoxOrOfAKnifeOutsideXyAreRefused)
{
    MachineSettings& settings = GetMachineSettings();
    const struct {
        const char* what;
        bool box;
        bool knife;
        int normal;
        AxisVector end;
        Vector3D centre;
        int code;
    } cases[] = {
        {"beyond X", false, false, 2, PlanAt(1000), {500, 0, 0}, kErrArcOutOfRange},
        {"through the box", true, false, 2, PlanAt(20), {10, 0, 0}, kErrKeepoutCollision},
        {"knife in G18", false, true, 1, PlanAt(20), {10, 0, 0}, kErrKnifeNotXy},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        settings.AtcHasKeepout = c.box;
        settings.AtcKeepoutMin = {8, -5, -50};
        settings.AtcKeepoutMax = {12, 20, 50};
        PlanMachine& m = Start();
        SetTangentialToolActive(c.knife);
        Feed(m, PlanAt(1));
        const AxisVector nominal = m.Pending().end;
        EXPECT_EQ(ErrorOf([&] { m.AddArc(c.end, c.centre, 10, c.normal, true); }).code, c.code);
        SetTangentialToolActive(false);
        EXPECT_TRUE(m.HasPendingSegment()) << "the pending segment stays";
        EXPECT_EQ(m.Pending().end[0], nominal[0]);
        EXPECT_EQ(m.SentCount(), 0u) << "nothing queued";
        settings.AtcHasKeepout = false;
    }
}

TEST_F(LookaheadTest, AnArcStartWithinHalfAStepMovesThePendingEndOntoIt)
{
    const struct {
        double offset; // steps
        bool snaps;
    } cases[] = {{0.4, true}, {-0.45, true}, {0.6, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.offset);
        Restart();
        PlanMachine& m = Start();
        Feed(m, PlanAt(1));
        const double x = 1 + c.offset / 250; // steps of the axis's resolution
        m.SetArcStart({x, 0, 0}, true);
        EXPECT_DOUBLE_EQ(m.NominalPosition()[0], c.snaps ? x : 1.0);
        EXPECT_EQ(m.ChangeQueue().Count(), 1) << "the G2 change rides behind the pending move";
    }
}

TEST_F(LookaheadTest, AKnifeRapidTurnsTheShortWay)
{
    GetMachineSettings().MachineType = kKnifeCutter;
    GetMachineSettings().TanStopAngle = 10;
    GetAxisMap().Build({kX, kY, kZ, kKnifeC}, kKnifeCutter, GetAxisParameters());
    PlanMachine& m = Start();
    AxisVector target;
    target[5] = 350;
    Rapid(m, target);
    EXPECT_EQ(m.sent.back()[3], -10000) << "0 to 350 degrees is -10";
    const std::size_t from = m.sent.size();
    target[5] = 10;
    Rapid(m, target);
    EXPECT_EQ(m.sent.back()[3], 10000) << "350 to 10 degrees is +20";
    for (std::size_t i = from; i < m.sent.size(); ++i)
        EXPECT_GE(m.sent[i][3], -10000) << i;
}

TEST_F(LookaheadTest, AMappedLineIsLaidInStepsAndEndsOnItsTarget)
{
    PlanMachine& m = Start();
    MapLookaheadSurface(m);
    if (HasFatalFailure())
        return;
    MachineState& view = m.Lookahead();
    m.Lookahead().SetModalFlag(kModalContinuous, true);

    const AxisVector target = PlanAt(33.333, 12.345, -1);
    Feed(m, target, 20);
    m.WaitForMachine();

    view.SetSurfaceMapping(false);
    const AxisVector end = view.GetCurrTransformation().ToMachine(target);
    ASSERT_FALSE(m.sent.empty());
    EXPECT_EQ(m.sent.back()[0], std::lround(end[0] * 1000));
    EXPECT_EQ(m.sent.back()[1], std::lround(end[1] * 1000));
    EXPECT_EQ(m.sent.back()[2], std::lround(end[2] * 1000));
    // About one step (30 x 0.005) apart on the way.
    for (std::size_t i = 1; i + 1 < m.sent.size(); ++i) {
        const double dx = m.sent[i][0] - m.sent[i - 1][0];
        const double dy = m.sent[i][1] - m.sent[i - 1][1];
        const double dz = m.sent[i][2] - m.sent[i - 1][2];
        EXPECT_LT(std::sqrt(dx * dx + dy * dy + dz * dz), 1.5 * 150) << i;
    }
}

// The knife turns in the gap before a piece, not along it: a mapped line's pieces keep the
// feed whatever the turn before the first one.
TEST_F(LookaheadTest, AKnifeOnAMappedLineKeepsTheFeed)
{
    GetMachineSettings().MachineType = kKnifeCutter;
    GetMachineSettings().TanStopAngle = 10;
    GetAxisMap().Build({kX, kY, kZ, kKnifeC}, kKnifeCutter, GetAxisParameters());
    PlanMachine& m = Start();
    MapLookaheadSurface(m);
    if (HasFatalFailure())
        return;
    SetTangentialToolActive(true);
    MachineState& view = m.Lookahead();
    view.SetPosition(view.GetCurrTransformation().FromMachine(m.NominalPosition()));
    // Along Y: the knife turns by 90 degrees first.
    Feed(m, view.GetPosition() + PlanAt(0, 5), 20);
    m.WaitForMachine();
    // 1.5 x 20 per second, 5 ms a position, between the ramps at the ends of the bent line.
    double longest = 0;
    for (std::size_t i = 1; i < m.sent.size(); ++i) {
        double sum = 0;
        for (int axis = 0; axis < 3; ++axis)
            sum += std::pow((m.sent[i][axis] - m.sent[i - 1][axis]) / 1000.0, 2);
        longest = std::max(longest, std::sqrt(sum));
    }
    EXPECT_NEAR(longest, 0.15, 0.003);
    EXPECT_LT(static_cast<double>(m.sent.size()), 5 / 0.15 * 1.5);
}

TEST_F(LookaheadTest, AMappedLineAtAFeedOfHundredthsRunsAsItRunsUnmapped)
{
    // F0.6 over 0.022: a cycle's travel is a tenth of the position tolerance.
    for (const bool mapped : {false, true}) {
        SCOPED_TRACE(mapped ? "mapped" : "unmapped");
        Restart();
        PlanMachine& m = Start();
        if (mapped)
            MapLookaheadSurface(m);
        if (HasFatalFailure())
            return;
        MachineState& view = m.Lookahead();
        // The line starts where the machine stands.
        view.SetPosition(view.GetCurrTransformation().FromMachine(m.NominalPosition()));
        const AxisVector target = view.GetPosition() + PlanAt(0.02, 0.01);
        EXPECT_EQ(ErrorOf([&] { Feed(m, target, 0.01); }).code, kOk);
        m.WaitForMachine();
        const AxisVector end = view.GetCurrTransformation().ToMachine(target);
        ASSERT_FALSE(m.sent.empty());
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_EQ(m.sent.back()[axis], std::lround(end[axis] * 1000)) << axis;
        // At the feed's pace: 1.5 x 0.01 per second, 5 ms a position.
        EXPECT_NEAR(static_cast<double>(m.sent.size()), 0.0224 / 0.015 / 0.005, 30);
    }
}

// ---- the profiles -------------------------------------------------------------------------------

TEST_F(LookaheadTest, FeedMovesRunAtOneAndAHalfTimesTheFeedWithTwoThirdsOfTheOverride)
{
    PlanMachine& m = Start();
    Feed(m, PlanAt(1));
    m.WaitForMachine();
    Settle();
    EXPECT_EQ(Words(4).front(), VelocityWordOf(15));
    EXPECT_EQ(Words(6).back(), 682) << "66.67 %";
    const struct {
        double percent;
        bool locked;
        int word;
    } cases[] = {{150, false, 1024}, {200, false, 1024}, {50, false, 341}, {150, true, 682}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.percent);
        view_.SetModalFlag(kModalNoFeedOverride, c.locked);
        m.SetFeedOverride(c.percent);
        Feed(m, PlanAt(m.NominalPosition()[0] + 1));
        Settle();
        EXPECT_EQ(Words(6).back(), c.word);
    }
    view_.ClearModalFlag(kModalNoFeedOverride);
}

TEST_F(LookaheadTest, AFeedMoveAfterARapidSendsItsAccelerationAgain)
{
    PlanMachine& m = Start();
    Rapid(m, PlanAt(5));
    Settle();
    const std::size_t rapid = RecordsOf(3).size();
    ASSERT_GE(rapid, 1u);
    Feed(m, PlanAt(10));
    m.WaitForMachine();
    Settle();
    // Same acceleration, vmax and filter time: only the feed factor changed.
    EXPECT_EQ(RecordsOf(3).size(), rapid + 1);
    EXPECT_EQ(RecordsOf(3).back(), RecordsOf(3)[rapid - 1]);
}

TEST_F(LookaheadTest, RapidsPeakWhereATriangleAllowsAndFilterOnlyAboveTheSCurveSpeed)
{
    MachineSettings& settings = GetMachineSettings();
    settings.SCurveRate = 50;
    settings.SCurveTime = 20;
    const struct {
        double length;
        double sCurveSpeed;
        int velocityWord; // 0: nothing sent
        int filterWord;
    } cases[] = {
        {0.0001, 0, 0, 0},                                   // below the tolerance: nothing
        {1, 0, VelocityWordOf(std::sqrt(1000.0)), 8},        // peak sqrt(1 x 1000)
        {100, 50, VelocityWordOf(100), 40},                  // T = 100 / 1000 x 50 %
        {100, 200, VelocityWordOf(100), 8},                  // below the S-curve speed: no filter
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        Restart();
        settings.SCurveSpeed = c.sCurveSpeed;
        PlanMachine& m = Start();
        const std::size_t before = RecordsOf(2).size();
        Rapid(m, PlanAt(c.length));
        Settle();
        if (c.velocityWord == 0) {
            EXPECT_EQ(RecordsOf(2).size(), before);
            EXPECT_TRUE(Words(4).empty());
            continue;
        }
        const std::vector<int> words = Words(4);
        EXPECT_EQ(*std::max_element(words.begin(), words.end()), c.velocityWord);
        const auto accel = RecordsOf(3).back();
        EXPECT_EQ(accel[2] | accel[3] << 8, c.filterWord);
    }
}

TEST_F(LookaheadTest, ASegmentBelowOneStepEmitsNothingAndCarriesItsLength)
{
    PlanMachine& m = Start();
    m.Lookahead().SetModalFlag(kModalContinuous, true);
    Feed(m, PlanAt(1));
    Feed(m, PlanAt(1.04));
    // The first segment went out: 13 steps of 0.075 reach 0.975.
    EXPECT_EQ(m.sent.back()[0], 975);
    EXPECT_NEAR(m.RemainingStep(), 0.025, 1e-9);
    const std::size_t sent = m.SentCount();
    Feed(m, PlanAt(2));
    EXPECT_EQ(m.SentCount(), sent) << "0.04 is less than a step";
    EXPECT_NEAR(m.RemainingStep(), 0.065, 1e-9);
    m.WaitForMachine();
    ASSERT_GT(m.sent.size(), sent);
    EXPECT_EQ(m.sent[sent][0], 1050) << "one step after the last position";
    EXPECT_NEAR(kStep15, 0.075, 1e-12);
}

TEST_F(LookaheadTest, TheFirstStepOfAFasterSegmentKeepsTheSteeperOneBeforeWithinItsVelocity)
{
    // Z at 20: the first move (slope 0.4) runs at 53.9, the next (slope 0.35, 2.5 degrees on)
    // at 60.6; the corner needs no slowing. The last position of the first lies 0.9 of its
    // step before its end: a step of the second laid across at 60.6 would move Z 0.110 in 5 ms.
    GetAxisParameters().Axes[2].MaxVelocity = 20;
    PlanMachine& m = Start();
    m.Lookahead().SetModalFlag(kModalContinuous, true);
    // 2.225 along X is 8.9 steps of 0.2693 along the slope.
    Feed(m, PlanAt(2.225, 0, -0.89), 50);
    Feed(m, PlanAt(4.225, 0, -1.59), 50);
    m.WaitForMachine();
    ASSERT_GT(m.sent.size(), 10u);
    for (std::size_t i = 1; i < m.sent.size(); ++i)
        EXPECT_LE(std::abs(m.sent[i][2] - m.sent[i - 1][2]), 20 * 0.005 * 1000 + 1) << "step " << i;
}

// ---- laser power with the motion ------------------------------------------------------------------

TEST_F(LookaheadTest, AnSWordHeldBehindAPendingSegmentGoesOutWhereThatSegmentEnds)
{
    MachineSettings& settings = GetMachineSettings();
    settings.MachineType = kLaserEngraver;
    settings.MaxS = 1000;
    settings.MinPwmDuty = 0;
    settings.MaxPwmDuty = 100;
    const int s100 = static_cast<int>(10.0 * 65535 / 100); // the duty word of S100
    const double step = 0.075;                              // F600 x 1.5, every 5 ms
    const AxisVector g54 = PlanAt(100, 50, -20);
    const double approach = g54.Length();
    const struct {
        const char* what;
        const char* program;
        AxisVector point; // where the S word stands, machine coordinates
        double travel;    // the path up to it
    } cases[] = {
        {"a line", "%\nM3\nG61 G1 X0 Y0 F600\nX10\nS100\nG1 X20\n", PlanAt(10), 10},
        {"under a work offset", "%\nM3\nG54 G61 G0 X0 Y0 Z0\nG1 X10 F600\nS100\nG1 X20\n", g54 + PlanAt(10),
         approach + 10},
        {"after a move along Z alone", "%\nM3\nG61 G1 X0 Y0 F600\nX10\nZ-1\nS100\nG1 X20\n", PlanAt(10, 0, -1), 11},
        {"after a full circle", "%\nM3\nG61 G1 X0 Y0 F600\nX10\nG3 X10 Y0 I5 J0\nS100\nG1 X20\n", PlanAt(10),
         10 + 10 * std::numbers::pi},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Restart();
        Start(false, [](IoMapping& mapping) { ASSERT_TRUE(mapping.AddOutputSignal(5, 17, "")); });
        RunToEnd(c.program);
        Settle();
        // The positions in the order the module received them (X, Y, Z from their low 16 bits),
        // and how many came before the power record of S100.
        std::vector<AxisVector> positions{PlanAt(0)};
        std::size_t before = 0;
        bool found = false;
        for (const auto& record : bench_->emulator->Records()) {
            const auto word = [&](std::size_t i) {
                return static_cast<std::uint16_t>(record[2 + 2 * i] | record[3 + 2 * i] << 8);
            };
            if (record[0] == 13 && word(1) == s100 && !found) {
                before = positions.size() - 1;
                found = true;
            } else if (record[0] == 2) {
                AxisVector p = positions.back();
                for (int a = 0; a < 3; ++a) {
                    const auto last = static_cast<std::int32_t>(std::lround(p[a] * 1000));
                    const auto delta = static_cast<std::int16_t>(word(1 + static_cast<std::size_t>(a)) - last);
                    p[a] = (last + delta) / 1000.0;
                }
                positions.push_back(p);
            }
        }
        if (!found || before + 1 >= positions.size()) {
            ADD_FAILURE() << "the power of S100 was never sent, or after the motion";
            continue;
        }
        double travel = 0;
        for (std::size_t k = 1; k <= before; ++k)
            travel += (positions[k] - positions[k - 1]).Length();
        // The record stands before the position whose step reaches the point, after the one before.
        const AxisVector& from = positions[before];
        const AxisVector& to = positions[before + 1];
        EXPECT_NEAR((c.point - from).Length() + (to - c.point).Length(), (to - from).Length(), 0.002);
        EXPECT_NEAR(travel, c.travel, step);
    }
}

} // namespace
} // namespace talvex::test

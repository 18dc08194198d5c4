/*
 * Pushes known counts through single delay and averaging stages, then through the chains of a
 * VectorFilter, and compares what comes out cycle by cycle. The stages keep state between pushes,
 * so the order of calls within a test matters. The main rules checked are that averaging loses no
 * count, that a settled chain has nothing left to give out, and that bad lengths or input that
 * cannot settle are reported without an endless loop. Reports are gathered by an AssertionReports
 * object, which has to be created before the call that reports.
 */
#include "core/Assert.h"
#include "core/Logging.h"
#include "core/RingBuffer.h"
#include "core/VectorFilter.h"
#include "support/AssertionReports.h"

#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

namespace talvex {
namespace {

using Reports = test::AssertionReports;

// Takes the base class by reference, so it drives a MovingAvg as well. The stage keeps its
// contents, so a second call goes on where the first stopped.
std::vector<std::int32_t> PushAll(RingBuffer& stage, const std::vector<std::int32_t>& inputs)
{
    std::vector<std::int32_t> out;
    for (std::int32_t x : inputs) {
        out.push_back(stage.Push(x));
    }
    return out;
}

AxisSteps Steps(std::int32_t x0, std::int32_t x1 = 0, std::int32_t x2 = 0)
{
    AxisSteps s;
    s[0] = x0;
    s[1] = x1;
    s[2] = x2;
    return s;
}

TEST(RingBuffer, DelaysByItsWindow)
{
    RingBuffer stage(3, true);
    // With a window of 3 the first three outputs are the zeros the ring starts with; 7 appears on
    // the fourth push.
    EXPECT_EQ(PushAll(stage, {7, 8, 9, 10, 11}), (std::vector<std::int32_t>{0, 0, 0, 7, 8}));
    // Get counts back from the newest input: 1 is the last value pushed, 3 the one two pushes
    // earlier.
    EXPECT_EQ(stage.Get(1), 11);
    EXPECT_EQ(stage.Get(3), 9);

    // A window of 0 delays nothing.
    RingBuffer none(0, true);
    EXPECT_EQ(PushAll(none, {4, 5}), (std::vector<std::int32_t>{4, 5}));
    EXPECT_TRUE(none.IsSettled());
}

TEST(RingBuffer, SettlesAfterItsWindowWithoutChange)
{
    // With true, inputs are compared with 0. After the 5 it takes three zeros in a row to settle;
    // two are not enough.
    RingBuffer zero(3, true);
    zero.Push(0);
    EXPECT_TRUE(zero.IsSettled());
    zero.Push(5);
    EXPECT_FALSE(zero.IsSettled());
    zero.Push(0);
    zero.Push(0);
    EXPECT_FALSE(zero.IsSettled());
    zero.Push(0);
    EXPECT_TRUE(zero.IsSettled());

    // Comparing with the previous input: a constant non-zero input settles too.
    RingBuffer previous(3, false);
    // The first 4 differs from the initial content and counts as a change, so three more equal
    // inputs are needed.
    previous.Push(4);
    EXPECT_FALSE(previous.IsSettled());
    for (int i = 0; i < 2; ++i) {
        previous.Push(4);
        EXPECT_FALSE(previous.IsSettled());
    }
    previous.Push(4);
    EXPECT_TRUE(previous.IsSettled());
}

TEST(RingBuffer, CapacityIsAPowerOfTwoAboveTheWindow)
{
    // The ring has at least 256 places and always more than the window: 255 still fits into 256,
    // while 256 already needs 512.
    EXPECT_EQ(RingBuffer(1, true).Capacity(), 256);
    EXPECT_EQ(RingBuffer(255, true).Capacity(), 256);
    EXPECT_EQ(RingBuffer(256, true).Capacity(), 512);
    EXPECT_EQ(RingBuffer(1000, true).Capacity(), 1024);

    RingBuffer stage(3, true);
    stage.Push(9);
    stage.SetLength(200); // within the capacity: same ring, reset
    EXPECT_EQ(stage.Capacity(), 256);
    EXPECT_EQ(stage.Length(), 200);
    EXPECT_EQ(stage.Get(1), 0);
    EXPECT_TRUE(stage.IsSettled());
    stage.SetLength(300);
    EXPECT_EQ(stage.Capacity(), 512);

    Reports reports;
    // A negative length is reported once and then treated as 0.
    RingBuffer negative(-4, true);
    EXPECT_EQ(negative.Length(), 0);
    EXPECT_EQ(reports.functions.size(), 1u);
}

TEST(RingBuffer, PushUntilSettledFillsANewStageAndStopsWhenItCannotSettle)
{
    RingBuffer previous(5, false);
    previous.PushUntilSettled(3);
    EXPECT_TRUE(previous.IsSettled());
    // The whole window holds 3 by now, so the next output is 3 and not an initial zero.
    EXPECT_EQ(previous.Push(3), 3);

    Reports reports;
    RingBuffer zero(5, true);
    zero.PushUntilSettled(3); // never settles: a value other than 0 against zero
    EXPECT_FALSE(zero.IsSettled());
    EXPECT_EQ(reports.functions.size(), 1u);
}

TEST(MovingAvg, CarriesTheRemainderSoNoCountIsLost)
{
    MovingAvg avg(4, true);
    const std::vector<std::int32_t> in{1, 1, 1, 1, 0, 0, 0, 0};
    const auto out = PushAll(avg, in);
    // The window sums are 1, 2, 3, 4, 3, 2, 1, 0. Each is divided by 4 after adding the remainder
    // left by the previous push: 3 + 3 = 6 gives the first 1 and leaves 2, then 4 + 2 = 6 gives 1
    // again.
    EXPECT_EQ(out, (std::vector<std::int32_t>{0, 0, 1, 1, 1, 0, 1, 0}));
    EXPECT_EQ(std::accumulate(out.begin(), out.end(), 0), 4);

    // A window sum that stays at 5 over 2 gives 2, 3, 2, 3.
    MovingAvg two(2, false);
    // These two pushes leave a remainder of 1, so the next sum of 5 counts as 6 and the sequence
    // starts with 3.
    two.Push(2);
    two.Push(3);
    EXPECT_EQ(PushAll(two, {2, 3, 2, 3}), (std::vector<std::int32_t>{3, 2, 3, 2}));

    // Negative counts truncate towards zero and still add up.
    MovingAvg neg(3, true);
    const auto negOut = PushAll(neg, {-5, -5, 0, 0, 0, 0});
    // The sums are -5, -10, -10, -5, 0, 0. With the remainder carried they give -1, -4, -3, -2, 0,
    // 0, which adds up to -10.
    EXPECT_EQ(std::accumulate(negOut.begin(), negOut.end(), 0), -10);

    // Values near the int32 limits do not overflow the window sum.
    MovingAvg big(2, true);
    const std::int32_t max = std::numeric_limits<std::int32_t>::max();
    // Two such values add up to more than 32 bits can hold. The first push leaves a remainder of
    // 1, which never grows to a whole count.
    EXPECT_EQ(PushAll(big, {max, max, max}), (std::vector<std::int32_t>{max / 2, max, max}));

    MovingAvg none(0, true); // no window: passes values through, no division by zero
    EXPECT_EQ(PushAll(none, {3, -2}), (std::vector<std::int32_t>{3, -2}));
}

TEST(MovingAvg, PrimingAgainKeepsTheWindowSum)
{
    MovingAvg avg(4, false);
    avg.PushUntilSettled(3);
    EXPECT_EQ(PushAll(avg, {3, 3}), (std::vector<std::int32_t>{3, 3}));
    avg.PushUntilSettled(3); // already settled at 3: nothing is pushed
    EXPECT_EQ(PushAll(avg, {3, 3}), (std::vector<std::int32_t>{3, 3}));

    avg.SetLength(2); // also clears the sum
    // The sums restart at 4, 8, 8, so a window of 2 gives 2, 4, 4; a leftover sum would make the
    // first output larger.
    EXPECT_EQ(PushAll(avg, {4, 4, 4}), (std::vector<std::int32_t>{2, 4, 4}));
}

TEST(FilterLengths, JerkLimitedProfileAndNoStageForBadLimits)
{
    // The first length matches a / j / dt and the second v / a / dt: in row two 500 / 10000 = 0.05
    // gives 10 cycles and 100 / 500 = 0.2 gives 40. The infinite acceleration gives the same as
    // 1000, which is the square root of v * j, where both lengths become equal.
    const struct {
        double v, a, j, dt;
        std::int32_t first, second;
    } cases[] = {
        {100, 1000, 10000, 0.005, 20, 20},
        {100, 500, 10000, 0.005, 10, 40},
        {100, 0, 10000, 0.005, 0, 0},
        {100, -500, 10000, 0.005, 0, 0},
        {100, 500, 0, 0.005, 0, 0},
        {100, 500, -10000, 0.005, 0, 0},
        {0, 500, 10000, 0.005, 0, 0},
        {-100, 500, 10000, 0.005, 0, 0},
        {100, 500, 10000, 0, 0, 0},
        {std::numeric_limits<double>::quiet_NaN(), 500, 10000, 0.005, 0, 0},
        {100, std::numeric_limits<double>::infinity(), 10000, 0.005, 20, 20},
    };
    for (const auto& c : cases) {
        const FilterLengthPair l = FilterLengths(c.v, c.a, c.j, c.dt);
        EXPECT_EQ(l.first, c.first) << c.v << " " << c.a << " " << c.j << " " << c.dt;
        EXPECT_EQ(l.second, c.second) << c.v << " " << c.a << " " << c.j << " " << c.dt;
    }

    Reports reports;
    const FilterLengthPair huge = FilterLengths(1e12, 1e12, 1e-6, 0.005);
    EXPECT_EQ(huge.first, RingBuffer::kMaxLength);
    EXPECT_EQ(huge.second, RingBuffer::kMaxLength);
    EXPECT_FALSE(reports.functions.empty());
}

// Knife axis 0 through two moving averages, axis 1 through a delay of the average length,
// axis 2 unfiltered, the extra value delayed like axis 1.
class VectorFilterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const FilterLengthPair l = FilterLengths(100, 500, 10000, 0.005);
        // With lengths 10 and 40 this is 25. A moving average delays by about half its window, so
        // the plain delay keeps axis 1 in step with axis 0.
        delay_ = (l.first + l.second) / 2;
        auto add = [](std::unique_ptr<RingBuffer> stage) {
            // Primes each stage with zeros, so the filter starts at rest.
            stage->PushUntilSettled(0);
            return stage;
        };
        filter_.AddStage(0, add(std::make_unique<MovingAvg>(l.first, true)));
        filter_.AddStage(0, add(std::make_unique<MovingAvg>(l.second, true)));
        filter_.AddStage(1, add(std::make_unique<RingBuffer>(delay_, true)));
        filter_.AddExtraStage(add(std::make_unique<RingBuffer>(delay_, false)));
    }

    VectorFilter filter_;
    std::int32_t delay_ = 0;
};

TEST_F(VectorFilterTest, DelaysSmoothsAndSettles)
{
    ASSERT_EQ(delay_, 25);
    EXPECT_EQ(filter_.StageCount(0), 2);
    EXPECT_EQ(filter_.ExtraStageCount(), 1);

    // 40 cycles of motion, then rest.
    std::int64_t total0 = 0, total1 = 0;
    int firstOut1 = -1;
    int settledAt = -1;
    double extra = 0;
    for (int cycle = 0; cycle < 400; ++cycle) {
        const bool moving = cycle < 40;
        const AxisSteps out =
            filter_.DoFilter(Steps(moving ? 7 : 0, moving ? 7 : 0, moving ? 3 : 0), moving ? 1.5 : 0);
        EXPECT_EQ(out[2], moving ? 3 : 0); // no stage: unchanged
        EXPECT_LE(out[0], 7);
        total0 += out[0];
        total1 += out[1];
        if (out[1] != 0 && firstOut1 < 0) {
            firstOut1 = cycle;
        }
        if (cycle == delay_) {
            EXPECT_TRUE(filter_.GetExtraOutput(extra)); // the extra value arrives with the delay
            EXPECT_EQ(extra, 1.5);
            // A value is handed out once; asking again before a new one arrives gives false.
            EXPECT_FALSE(filter_.GetExtraOutput(extra));
        }
        if (cycle < delay_) {
            EXPECT_FALSE(filter_.GetExtraOutput(extra));
        }
        // Stands before the assignment below, so the check starts with the cycle after the one
        // that settled.
        if (settledAt >= 0) {
            EXPECT_EQ(out, AxisSteps()) << cycle; // settled means nothing is left to come out
        }
        if (filter_.IsSettled() && settledAt < 0 && cycle >= 40) {
            settledAt = cycle;
        }
        if (cycle < 40) {
            EXPECT_FALSE(filter_.IsSettled());
        }
    }
    EXPECT_EQ(firstOut1, delay_);
    EXPECT_EQ(total0, 7 * 40); // every count arrives
    EXPECT_EQ(total1, 7 * 40);
    // The knife chain settles last: its second stage needs its whole window of 40 at rest
    // after the first one (10) has drained.
    EXPECT_GE(settledAt, 40 + 40);
    EXPECT_LE(settledAt, 40 + 10 + 40);
    // The extra value went back to 0 at the output in cycle 40 + 25 = 65, and the loop has not
    // fetched that change.
    EXPECT_TRUE(filter_.GetExtraOutput(extra));
    EXPECT_EQ(extra, 0.0);
}

TEST_F(VectorFilterTest, FlushEmptiesTheAxisChainsButNotTheExtraChain)
{
    for (int i = 0; i < 20; ++i) {
        filter_.DoFilter(Steps(5, 5), 2.0);
    }
    EXPECT_FALSE(filter_.IsSettled());
    filter_.Flush(AxisSteps());
    // The extra chain still holds the 2.0 values here, so only the axis chains decide whether the
    // filter is settled.
    EXPECT_TRUE(filter_.IsSettled());
    const AxisSteps out = filter_.DoFilter(AxisSteps(), 0.0);
    EXPECT_EQ(out, AxisSteps());

    // Input that can never settle the stages comparing with zero: reported, and it ends.
    Reports reports;
    filter_.Flush(Steps(1));
    EXPECT_FALSE(filter_.IsSettled());
    EXPECT_EQ(reports.functions, std::vector<std::string>{"VectorFilter::Flush"});
}

TEST_F(VectorFilterTest, ClearDeletesEveryStage)
{
    filter_.DoFilter(Steps(5), 1.0);
    filter_.Clear();
    EXPECT_EQ(filter_.StageCount(0), 0);
    EXPECT_EQ(filter_.StageCount(1), 0);
    EXPECT_EQ(filter_.ExtraStageCount(), 0);
    EXPECT_TRUE(filter_.IsSettled());

    // Without stages everything passes straight through, the extra value too.
    EXPECT_EQ(filter_.DoFilter(Steps(5, -2), 4.25), Steps(5, -2));
    double extra = 0;
    EXPECT_TRUE(filter_.GetExtraOutput(extra));
    EXPECT_EQ(extra, 4.25);

    Reports reports;
    filter_.AddStage(9, std::make_unique<RingBuffer>(3, true)); // dropped, not leaked
    EXPECT_EQ(reports.functions.size(), 1u);
}

TEST_F(VectorFilterTest, LogsWhenSettled)
{
    std::vector<std::string> lines;
    ScopedLogSink sink([&](std::string_view line) { lines.emplace_back(line); });
    const int level = GetLogLevel();
    const int mask = GetLogMask();
    SetLogLevel(6);
    SetLogMask(kLogPositionData);
    filter_.DoFilter(Steps(1), 0);
    EXPECT_TRUE(lines.empty());
    filter_.Flush(AxisSteps());
    // Restored before the ASSERT, which returns from the test on failure and would leave the
    // changed settings to later tests.
    SetLogLevel(level);
    SetLogMask(mask);
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("DoFilter settled!"), std::string::npos);
}

} // namespace
} // namespace talvex

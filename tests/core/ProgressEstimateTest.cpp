// The remaining-time estimate of the progress windows.
#include "core/ProgressEstimate.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace talvex::test {
namespace {

TEST(ProgressEstimate, RefreshesOncePerSecondFromTheTimeSoFar)
{
    std::int64_t now = 500;
    ProgressEstimate estimate(8000, [&now] { return now; });
    EXPECT_EQ(ProgressEstimate::InitialText(), "Remaining time: 00:00:00");
    EXPECT_EQ(estimate.Update(100), "");
    now += 10;
    EXPECT_EQ(estimate.Update(4000), "Remaining time: 00:00:10");
    EXPECT_EQ(estimate.Update(6000), ""); // the same second
    // Runs in a called file pass the program's line they came from: no estimate from that.
    now += 1;
    EXPECT_EQ(estimate.Update(6000), "Remaining time: unknown");
    now += 1;
    EXPECT_EQ(estimate.Update(7000), "Remaining time: 00:00:01");
}

} // namespace
} // namespace talvex::test

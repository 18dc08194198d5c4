// The step calculator's corrected resolution.
#include "ui/setup/StepCalculation.h"

#include <gtest/gtest.h>

namespace talvex {
namespace {

// The result is current times commanded over measured: 1600 x 100 / 99.2 = 1612.903225806.
TEST(StepCalculation, CorrectsTheResolutionByCommandedOverMeasured)
{
    struct Case {
        const char* current;
        const char* commanded;
        const char* measured;
        const char* expected;
    };
    // A commanded or measured value that is empty, 0 or no number leaves the resolution as it is,
    // which also avoids a division by zero. A current value that is no number reads as 0.
    const Case cases[] = {
        {"1600", "100", "99.2", "1612.903225806"},
        {"1600", "100", "101", "1584.158415842"},
        {"1600", "100", "100", "1600.0"},
        {"1600", "100", "", "1600.0"},
        {"1600", "100", "0", "1600.0"},
        {"1600", "0", "99.2", "1600.0"},
        {"1600", "100", "abc", "1600.0"},
        {"1600", "250", "249.5", "1603.206412826"}, // rounded at the ninth decimal
        {"steps", "100", "99.2", "0.0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CorrectedResolution(c.current, c.commanded, c.measured), c.expected)
            << c.current << " x " << c.commanded << " / " << c.measured;
}

} // namespace
} // namespace talvex

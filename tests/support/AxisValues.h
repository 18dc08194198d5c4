#pragma once
// Nine-axis values written as a list in tests, and their comparison axis by axis.
#include "core/AxisVector.h"

#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

namespace talvex::test {

// X, Y, Z ... from the list; the axes it leaves out are 0.
inline AxisVector Axes(std::initializer_list<double> values)
{
    AxisVector v;
    int i = 0;
    for (double x : values)
        v[i++] = x;
    return v;
}

inline void ExpectNear(const AxisVector& a, const AxisVector& b, double tolerance = 1e-9,
                       const std::string& what = "")
{
    for (int i = 0; i < kAxisCount; ++i)
        EXPECT_NEAR(a[i], b[i], tolerance) << what << " axis " << i;
}

} // namespace talvex::test

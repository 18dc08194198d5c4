/*
 * Small numeric helpers: rounding to a 32-bit integer, vector lengths and conversion between
 * Cartesian and polar coordinates, with angles in degrees. They keep no state, and the conversions
 * return their results through reference parameters.
 */
#include "core/Geometry.h"

#include "core/Assert.h"

#include <cmath>
#include <limits>

namespace talvex {

// Not-a-number and out-of-range values are sorted out before the cast, because converting them to
// an integer is undefined in C++. NaN has to be tested by itself, since it fails both range
// comparisons.
std::int32_t RoundToInt(double x)
{
    const double r = std::floor(x + 0.5);
    if (std::isnan(r)) {
        return 0;
    }
    if (r >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (r <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(r);
}

namespace detail {
void ReportMinAboveMax()
{
    ReportAssertion({__FILE__, __LINE__, "FitToLimits", "min <= max", "FitToLimits min>max"});
}
} // namespace detail

double Length2D(double x, double y)
{
    return std::sqrt(x * x + y * y);
}

double Length3D(double x, double y, double z)
{
    return std::sqrt(x * x + y * y + z * z);
}

void PolarToCartesian(double angleDeg, double radius, double& x, double& y)
{
    const double a = angleDeg * kDegToRad;
    x = radius * std::cos(a);
    y = radius * std::sin(a);
}

void CartesianToPolar(double x, double y, double& angleDeg, double& radius)
{
    radius = Length2D(x, y);
    // The origin has no direction, and the divisions below would be 0/0.
    if (radius == 0.0) {
        angleDeg = 0.0;
        return;
    }
    // asin near the x axis and acos near the y axis keep the angle accurate close to both.
    if (std::fabs(x) > std::fabs(y)) {
        const double a = std::asin(y / radius) * kRadToDeg;
        if (x < 0) {
            angleDeg = 180.0 - a;
        } else if (y < 0) {
            // A tiny negative angle can round to 360 itself; keep the result below 360.
            angleDeg = a + 360.0;
            if (angleDeg >= 360.0) {
                angleDeg = 0.0;
            }
        } else {
            angleDeg = a;
        }
    } else {
        // acos yields 0..180, so points below the x axis are mirrored: (0, -1) gives 90 and
        // becomes 270.
        const double a = std::acos(x / radius) * kRadToDeg;
        angleDeg = (y < 0) ? 360.0 - a : a;
    }
}

} // namespace talvex

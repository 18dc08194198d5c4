#pragma once

#include <cstdint>
#include <type_traits>

namespace talvex {

// Angles are degrees everywhere in the system; these convert to and from radians.
inline constexpr double kDegToRad = 0.017453292519943295;
inline constexpr double kRadToDeg = 57.29577951308232;

// floor(x + 0.5): halves go upwards (2.5 -> 3, -2.5 -> -2). Values beyond the int32 range
// saturate and a value that is not a number gives 0.
std::int32_t RoundToInt(double x);

namespace detail {
void ReportMinAboveMax();
}

// Clamps value in place: first raised to min, then lowered to max. With min above max the
// check is reported and the result is max; a value that is not a number stays unchanged.
template <typename T>
requires std::is_arithmetic_v<T>
void FitToLimits(T min, T& value, T max)
{
    if (min > max) {
        detail::ReportMinAboveMax();
    }
    if (min > value) {
        value = min;
    }
    if (max < value) {
        value = max;
    }
}

double Length2D(double x, double y);
double Length3D(double x, double y, double z);

inline double MmToInch(double mm)
{
    return mm / 25.4;
}

void PolarToCartesian(double angleDeg, double radius, double& x, double& y);
// Angle in [0, 360) degrees, 0 along +x, counter-clockwise; the origin gives angle 0.
void CartesianToPolar(double x, double y, double& angleDeg, double& radius);

} // namespace talvex

/*
 * Interpolates a gauge value linearly between the two end angles and turns an angle into a screen
 * vector.
 */
#include "ui/operation/GaugeScale.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace talvex {

double GaugeScale::AngleOf(double value) const
{
    const double span = maxValue - minValue;
    if (!(span > 0) || !std::isfinite(value))
        return startAngle;
    // With the default range and angles, 50 gives share 0.5 and -45 + 0.5 * 270 = 90, straight up.
    const double share = (std::clamp(value, minValue, maxValue) - minValue) / span;
    return startAngle + share * (endAngle - startAngle);
}

void GaugeDirection(double angle, double& dx, double& dy)
{
    const double a = angle * std::numbers::pi / 180.0;
    // 0 points left; turning clockwise on screen goes up first.
    dx = -std::cos(a);
    dy = -std::sin(a);
}

} // namespace talvex

#pragma once
// Where an angular gauge puts a value. Angles are degrees measured from the 9 o'clock direction,
// clockwise positive; the range's minimum lies at the start angle and its maximum at the end
// angle, which may lie below the start (the needle then turns anticlockwise as values grow).
namespace talvex {

struct GaugeScale {
    double minValue = 0;
    double maxValue = 100;
    double startAngle = -45;
    double endAngle = 225;

    // The needle's angle for value; values outside the range stop at its ends.
    double AngleOf(double value) const;
};

// The screen direction of a gauge angle as a unit vector, y pointing down.
void GaugeDirection(double angle, double& dx, double& dy);

} // namespace talvex

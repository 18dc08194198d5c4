/*
 * Turns tool-path points about a drum axis. Setup picks the axis and its centre from the machine's
 * settings and sets the starting angle. Apply then turns each point by that point's own rotary
 * coordinate, sharing one matrix and the last angle between calls.
 */
#include "views/preview/RotaryAxisView.h"

#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"

namespace talvex {

namespace {

constexpr int kLetterA = 4;
constexpr int kLetterB = 5;

} // namespace

void RotaryAxisView::Setup(const AxisVector& actualPosition)
{
    active = false;
    const AxisParameters& axes = GetAxisParameters();
    const AxisMap& map = GetAxisMap();
    centre.Clear();
    if (axes.DrumAxis == 0 && map.HasLetter(kLetterA)) {
        axisIndex = 3;
        centre[1] = axes.DrumPos.y;
        centre[2] = axes.DrumPos.z;
        matrix.SetAxis(0);
    } else if (axes.DrumAxis == 1 && map.HasLetter(kLetterB)) {
        axisIndex = 4;
        centre[0] = axes.DrumPos.x;
        centre[2] = axes.DrumPos.z;
        matrix.SetAxis(1);
    } else {
        return;
    }
    active = true;
    // Apply reads centre 0 to 2 only, so this rotary entry does not shift the turning point.
    centre[axisIndex] = actualPosition[axisIndex];
    lastAngle = actualPosition[axisIndex];
    matrix.Rotate(lastAngle);
}

AxisVector RotaryAxisView::Apply(const AxisVector& p)
{
    // Exact comparison: successive points at one angle reuse the matrix.
    if (p[axisIndex] != lastAngle) {
        lastAngle = p[axisIndex];
        matrix.Rotate(lastAngle);
    }
    const Vector3D turned = matrix.Apply({p[0] - centre[0], p[1] - centre[1], p[2] - centre[2]});
    AxisVector q = p;
    q[0] = turned.x + centre[0];
    q[1] = turned.y + centre[1];
    q[2] = turned.z + centre[2];
    return q;
}

} // namespace talvex

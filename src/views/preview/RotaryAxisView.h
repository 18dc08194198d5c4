#pragma once
// The drum view: on a machine that engraves on a drum turned by A (or B), every point of the
// tool path is turned about the drum axis by its own rotary coordinate, so that the engraving is
// shown wrapped on the cylinder.
#include "core/AxisVector.h"
#include "core/Matrix3x3.h"

namespace talvex {

class RotaryAxisView {
public:
    // Arms the view from the axis parameters (DrumAxis 0: A about X through (0, DrumPos y, z);
    // 1: B about Y through (DrumPos x, 0, z)) and turns it to the given machine position's
    // rotary coordinate. Inactive for any other DrumAxis or when the machine lacks the letter.
    void Setup(const AxisVector& actualPosition);
    // P with x, y, z turned about the drum axis by P's rotary coordinate.
    AxisVector Apply(const AxisVector& p);

    bool active = false;
    int axisIndex = 3; // 3 A, 4 B
    AxisVector centre;
    double lastAngle = 0;
    TurnMatrix matrix;
};

} // namespace talvex

#pragma once
// The nine-axis extent of a set of points: the first point sets both corners, later points widen
// them. Empty (zero corners) until then.
#include "core/AxisVector.h"

namespace talvex {

struct ExtentBox {
    AxisVector max;
    AxisVector min;
    bool empty = true;

    void Reset();
    void Include(const AxisVector& point);
};

} // namespace talvex

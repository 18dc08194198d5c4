#include "views/preview/ExtentBox.h"

namespace talvex {

void ExtentBox::Reset()
{
    max.Clear();
    min.Clear();
    empty = true;
}

void ExtentBox::Include(const AxisVector& point)
{
    if (empty) {
        max = point;
        min = point;
        empty = false;
        return;
    }
    for (int i = 0; i < kAxisCount; ++i) {
        const double v = point[i];
        if (v > max[i])
            max[i] = v;
        if (v < min[i])
            min[i] = v;
    }
}

} // namespace talvex

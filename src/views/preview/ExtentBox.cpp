/*
 * Grows a box of per-axis minima and maxima; the empty flag makes the first point replace the zero
 * corners, which would otherwise count as a point.
 */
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
    const double* p = point.Data();
    double* hi = &max[0];
    double* lo = &min[0];
    for (int i = 0; i < kAxisCount; ++i) {
        if (p[i] > hi[i])
            hi[i] = p[i];
        if (p[i] < lo[i])
            lo[i] = p[i];
    }
}

} // namespace talvex

#pragma once
// Paths that are not straight in machine coordinates (surface-mapped or distorted levels) run as
// straight pieces of about one step's travel each; both back ends lay them by these rules.
#include "core/AxisVector.h"

#include <functional>
#include <vector>

namespace talvex {

// A piece is laid again when it comes out longer or shorter than this band around one step's
// travel, at most kPieceFits times before it is taken as it is.
inline constexpr double kPieceTooLong = 1.4;
inline constexpr double kPieceTooShort = 0.7;
inline constexpr int kPieceFits = 20;

// A piece of such a path: where it ends (machine coordinates), the velocity it runs at and the
// path's parameter at its end.
struct MappedPiece {
    AxisVector end;
    double velocity = 0;
    double at = 0;
};

// Lays pointAt(s) for s in 0..end, from `from` on, in pieces each about a 5 ms step long at its
// own velocity (at most `velocity`): shorter where the path bends, so that each chord keeps
// within its share of TrajectTol and, with the module's filter of `filterTime` (0: exact stop),
// the filter's cut within the rest. h is the first step of the parameter. check(from, to) sees
// every piece before the next is laid; fail(code) throws (a step that cannot arrive).
std::vector<MappedPiece> LayMappedPieces(const AxisVector& from, double end, double h, double velocity,
                                         double filterTime, const std::function<AxisVector(double)>& pointAt,
                                         const std::function<void(const AxisVector&, const AxisVector&)>& check,
                                         const std::function<void(int)>& fail);

// The distance of m from the line through a and b.
double DistanceFromChord(const AxisVector& a, const AxisVector& m, const AxisVector& b);

} // namespace talvex

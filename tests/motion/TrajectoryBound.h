#pragma once
// The time-optimal bound of a path under the limits the planner works with: each piece has a
// length, a top velocity and an acceleration; each joint a velocity it may be passed at; the path
// starts and ends at rest. A forward and a backward pass give the velocity at every joint, and
// each piece takes the time of its trapezoid (or triangle) between them. Shared by the trajectory
// test and the planner benchmark.
#include "core/AxisVector.h"
#include "machine/AxisParameters.h"
#include "motionrules/CornerVelocity.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace talvex::test {

struct BoundPiece {
    double length = 0;
    double top = 0;       // the piece's velocity limit
    double accel = 0;     // along the piece
    double joint = 0;     // the velocity the joint after it may be passed at (0: a stop)
};

// Seconds for a piece from velocity u to w, within its top velocity.
inline double PieceTime(double length, double u, double w, double top, double a)
{
    const double peak = std::sqrt((2 * a * length + u * u + w * w) / 2);
    if (peak <= top)
        return (peak - u) / a + (peak - w) / a;
    const double ramps = (top * top - u * u) / (2 * a) + (top * top - w * w) / (2 * a);
    return (top - u) / a + (top - w) / a + (length - ramps) / top;
}

// The least time of the path from rest to rest.
inline double BoundTime(const std::vector<BoundPiece>& pieces)
{
    const std::size_t n = pieces.size();
    if (n == 0)
        return 0;
    // v[k]: velocity at the joint before piece k; v[n] the end.
    std::vector<double> v(n + 1, 0.0);
    for (std::size_t k = 1; k < n; ++k)
        v[k] = std::min({pieces[k - 1].joint, pieces[k - 1].top, pieces[k].top});
    for (std::size_t k = 0; k < n; ++k)
        v[k + 1] = std::min(v[k + 1], std::sqrt(v[k] * v[k] + 2 * pieces[k].accel * pieces[k].length));
    for (std::size_t k = n; k-- > 0;)
        v[k] = std::min(v[k], std::sqrt(v[k + 1] * v[k + 1] + 2 * pieces[k].accel * pieces[k].length));
    double time = 0;
    for (std::size_t k = 0; k < n; ++k)
        time += PieceTime(pieces[k].length, v[k], v[k + 1], pieces[k].top, pieces[k].accel);
    return time;
}

// Feed moves through the points (machine coordinates) at the programmed feed per second, in
// continuous mode: the axis velocities, the work acceleration of X, Y and Z and the corner
// velocity of every joint.
inline std::vector<BoundPiece> FeedPath(const std::vector<AxisVector>& points, double feed)
{
    std::vector<BoundPiece> pieces;
    for (std::size_t k = 1; k < points.size(); ++k) {
        const AxisVector d = points[k] - points[k - 1];
        BoundPiece piece;
        piece.length = d.Length();
        piece.top = feed;
        LimitFeedByAxisVelocity(d, piece.top);
        piece.accel = MinAxisWorkAccelXYZ();
        pieces.push_back(piece);
    }
    for (std::size_t k = 0; k + 1 < pieces.size(); ++k) {
        const AxisVector in = points[k + 1] - points[k];
        const AxisVector out = points[k + 2] - points[k + 1];
        pieces[k].joint = std::min(MaxCornerVelocity(in, points[k + 1], out, pieces[k + 1].top, true), 1e300);
    }
    return pieces;
}

// A rapid: from rest to rest along the move with the acceleration the axes allow.
inline BoundPiece RapidPiece(const AxisVector& from, const AxisVector& to, double vmax)
{
    const AxisVector d = to - from;
    BoundPiece piece;
    piece.length = d.Length();
    piece.top = vmax;
    LimitFeedByAxisVelocity(d, piece.top);
    piece.accel = MaxAccelAlongMove(d);
    return piece;
}

} // namespace talvex::test

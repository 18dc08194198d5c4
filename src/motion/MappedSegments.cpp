// Laying a path that is not straight in machine coordinates as straight pieces, for both back
// ends.
#include "motion/MappedSegments.h"

#include "core/Error.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "motionrules/CornerVelocity.h"

#include <algorithm>
#include <cmath>

namespace talvex {

namespace {

constexpr double kPieceCycle = 0.005;

// The share of the trajectory tolerance a piece's chord may sag from the path; the rest is the
// filter's cut into the bend.
constexpr double kPieceSagShare = 0.5;

double Dot(const AxisVector& a, const AxisVector& b)
{
    double sum = 0;
    for (int i = 0; i < kAxisCount; ++i)
        sum += a[i] * b[i];
    return sum;
}

// The velocity of a piece of a path that is not straight, from a over the path's point m
// half-way to b: no axis above its own velocity along the piece, and the path's bend at m
// taken as a bend between the piece's halves (every axis within its acceleration). A piece is a step long at its velocity, so that where the path bends
// sharper than the axes need to slow for, the velocity keeps the chord within its share of
// the tolerance, as an arc's does, and the filter's cut within the rest.
double PieceVelocity(const AxisVector& a, const AxisVector& m, const AxisVector& b, double v, double filterTime)
{
    LimitFeedByAxisVelocity(b - a, v);
    v = std::min(v, MaxBendVelocity(m - a, m, b - m, v, filterTime));
    const double tol = GetMachineSettings().TrajectTol;
    const double length = (b - a).Length();
    const double sag = DistanceFromChord(a, m, b);
    // No tolerance set asks for nothing.
    if (!(tol > 0) || !(sag > 0) || !(length > 0))
        return v;
    const double curvature = 8 * sag / (length * length);
    // Pieces are taken up to kPieceTooLong times their step.
    const double longest = std::sqrt(8 * kPieceSagShare * tol / curvature) / kPieceTooLong;
    v = std::min(v, longest / kPieceCycle);
    if (filterTime > 0) {
        const double t = filterTime;
        const double cut = curvature * (t * t / 24 + kPieceCycle * kPieceCycle / 12);
        v = std::min(v, std::sqrt((1 - kPieceSagShare) * tol / cut));
    }
    return v;
}

} // namespace

double DistanceFromChord(const AxisVector& a, const AxisVector& m, const AxisVector& b)
{
    const AxisVector chord = b - a;
    const AxisVector am = m - a;
    const double length2 = Dot(chord, chord);
    if (!(length2 > 0))
        return am.Length();
    return (am - chord * (Dot(am, chord) / length2)).Length();
}

std::vector<MappedPiece> LayMappedPieces(const AxisVector& from, double end, double h, double velocity,
                                         double filterTime, const std::function<AxisVector(double)>& pointAt,
                                         const std::function<void(const AxisVector&, const AxisVector&)>& check,
                                         const std::function<void(int)>& fail)
{
    // A step of 0 would never arrive at the end.
    if (!(velocity * kPieceCycle > 0) || !(h > 0) || !std::isfinite(h))
        fail(kErrNumberOutOfRange);
    // Each piece runs at its own velocity and is about a cycle's travel at it: where the path
    // bends or climbs on an axis slower than the move's the pieces shorten with the velocity,
    // so that neither a bend nor a chord is taken at a velocity made for a longer piece. At a
    // slow feed a cycle's travel lies below the tolerance, where a piece joins the next one
    // and the next one measured from the last piece laid comes out too long ever after: the
    // step would shrink to nothing. Pieces of a count at least.
    const double tol = GetAxisParameters().PositionTolerance;
    const double least = 2 * tol;
    std::vector<MappedPiece> pieces;
    AxisVector reached = from;
    double sReached = 0;
    double s = 0;
    int tries = 0;
    // Where the fit swings between a piece too long and one too short (a bend the longer piece
    // takes in and the shorter one does not), the tries close in between the longest step that
    // came out short and the shortest that came out long; when they run out, the short piece
    // is laid, never the long one.
    double shortEnough = 0;
    double tooFar = 0;
    while (s < end) {
        const double next = std::min(s + h, end);
        if (next <= s)
            fail(kErrNumberOutOfRange);
        const bool last = next >= end;
        const AxisVector p = pointAt(next);
        const double length = (p - reached).Length();
        const double v = PieceVelocity(reached, pointAt((sReached + next) / 2), p, velocity, filterTime);
        // In exact stop the module filters over no more than two steps: no piece longer than a
        // step, or its bend, gathered over more than a cycle's travel, turns in one.
        const double travel = filterTime > 0 ? v * kPieceCycle : v * kPieceCycle / kPieceTooLong;
        const double expected = std::max(travel, least);
        // The last piece is fitted too where it comes out long: a move shorter than a step
        // follows its curve as a longer one does.
        const bool tooLong = length > kPieceTooLong * expected;
        if (tries < kPieceFits && (tooLong || (!last && length < kPieceTooShort * expected))) {
            ++tries;
            const double step = next - s;
            if (tooLong)
                tooFar = tooFar > 0 ? std::min(tooFar, step) : step;
            else
                shortEnough = std::max(shortEnough, step);
            h = length > 0 ? h * expected / length : 2 * h;
            if (shortEnough > 0 && tooFar > shortEnough && (h <= shortEnough || h >= tooFar))
                h = 0.5 * (shortEnough + tooFar);
            if (!(h > 0) || !std::isfinite(h))
                fail(kErrNumberOutOfRange);
            continue;
        }
        if (tooLong && shortEnough > 0) {
            h = shortEnough;
            shortEnough = tooFar = 0;
            continue;
        }
        tries = 0;
        shortEnough = tooFar = 0;
        s = next;
        check(reached, p);
        // A piece below the tolerance joins the next one; the last one always goes.
        if (length < tol && !last)
            continue;
        pieces.push_back({p, std::max(v, std::min(velocity, least / kPieceCycle)), s});
        reached = p;
        sReached = s;
    }
    return pieces;
}

} // namespace talvex

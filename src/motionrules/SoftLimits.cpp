/*
 * Tests points, straight moves and arcs against the axis limits of a machine-state view and
 * against one axis-aligned keep-out box. The move checks work in machine coordinates: they report
 * an axis limit first and look at the box only when X, Y and Z pass. The path test of a line and
 * the clipping of a jog walk the same six faces through HitsFace, so both judge contact with a
 * face alike. Nothing is stored between calls; limits, box and tolerance are fetched during each
 * check.
 */
#include "motionrules/SoftLimits.h"

#include "core/Geometry.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "machine/Transformation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace talvex {

namespace {

// Marks a bound not yet found: minimum searches start here, maximum searches at its negative.
constexpr double kLargest = std::numeric_limits<double>::max();

double LimitTolerance()
{
    return GetAxisParameters().PositionTolerance;
}

Vector3D ToMachine(const Transformation& level, const Vector3D& p)
{
    AxisVector v;
    v.FromVector3D(p);
    Vector3D m;
    m.FromAxisVector(level.ToMachine(v));
    return m;
}

// The first of X, Y, Z outside the view's limits widened by the tolerance, or 0.
int CheckAxesXYZ(const MachineState& view, const Vector3D& low, const Vector3D& high)
{
    const double tol = LimitTolerance();
    for (int axis = 0; axis < 3; ++axis) {
        // Lower axes win and, within an axis, the lower limit: Y too low gives 512 + 1 = 513, but
        // X too high in the same box gives 256 first.
        if (low.AtConst(axis) < view.GetAxisMinLimit(axis) - tol)
            return kRangeBelowMin + axis;
        if (high.AtConst(axis) > view.GetAxisMaxLimit(axis) + tol)
            return kRangeAboveMax + axis;
    }
    return 0;
}

// One face of the keep-out box: the plane w = `plane` of axis `w`, spanned by axes `u` and `v`.
struct Face {
    // Axis indices 0 to 2, each used once per face, so one routine serves all six: {1, 2, 0, true}
    // is the plane at the box's X maximum, bounded in Y and Z.
    int u;
    int v;
    int w;
    bool atMax;
};

// Face order of the line test and of the jog clip: top, bottom, X max, X min, Y max, Y min.
constexpr Face kFaces[6] = {{0, 1, 2, true},  {0, 1, 2, false}, {1, 2, 0, true},
                            {1, 2, 0, false}, {0, 2, 1, true},  {0, 2, 1, false}};

// Where the segment a-b meets the face, when it does within the face's rectangle.
bool HitsFace(const Face& f, const Vector3D& a, const Vector3D& b, Vector3D& hit)
{
    const MachineSettings& s = GetMachineSettings();
    const double plane = f.atMax ? s.AtcKeepoutMax.AtConst(f.w) : s.AtcKeepoutMin.AtConst(f.w);
    double u = 0.0;
    double v = 0.0;
    if (!IntersectLinePlane(a.AtConst(f.u), a.AtConst(f.v), a.AtConst(f.w), b.AtConst(f.u), b.AtConst(f.v),
                            b.AtConst(f.w), u, v, plane))
        return false;
    if (!PointInRect(u, v, s.AtcKeepoutMin.AtConst(f.u), s.AtcKeepoutMin.AtConst(f.v),
                     s.AtcKeepoutMax.AtConst(f.u), s.AtcKeepoutMax.AtConst(f.v), false))
        return false;
    hit.At(f.u) = u;
    hit.At(f.v) = v;
    // Set to the plane itself rather than interpolated, so a clipped target lies exactly on the
    // face. The hit is written only on success.
    hit.At(f.w) = plane;
    return true;
}

} // namespace

void UpdateBoundingBox(const Vector3D& p, Vector3D& min, Vector3D& max)
{
    min.x = std::min(min.x, p.x);
    min.y = std::min(min.y, p.y);
    min.z = std::min(min.z, p.z);
    max.x = std::max(max.x, p.x);
    max.y = std::max(max.y, p.y);
    max.z = std::max(max.z, p.z);
}

void ArcBoundingBox(const Transformation* level, const Vector3D& start, const Vector3D& centre,
                    const Vector3D& end, bool clockwise, int normalAxis, double radius, double startAngle,
                    double endAngle, double span, Vector3D& min, Vector3D& max)
{
    min = Vector3D(kLargest, kLargest, kLargest);
    max = Vector3D(-kLargest, -kLargest, -kLargest);
    // Points are transformed before they widen the box, because the extremes wanted are those
    // along the machine axes.
    auto widen = [&](const Vector3D& p) { UpdateBoundingBox(level ? ToMachine(*level, p) : p, min, max); };

    // Brings any index into 0..2, so -1 becomes 2. The two plane axes follow in cyclic order, for
    // normal Y first Z and then X, and the angles must be measured in that order.
    const int n = ((normalAxis % 3) + 3) % 3;
    const int i1 = (n + 1) % 3;
    const int i2 = (n + 2) % 3;
    const bool fine = level && (level->IsRotated() || level->IsDistortedOrMapped());
    // Multiples of 90 degrees are the extremes of a circle only while its plane axes stay parallel
    // to the machine axes; a level that turns or bends them needs the closer samples.
    const double step = fine ? 5.0 : 90.0;
    // A span of up to 360 degrees passes at most this many multiples of the step on its way.
    const int maxInner = static_cast<int>(360.0 / step) + 1;

    // The walk goes in increasing angle from the end point with the lower angle.
    Vector3D point = clockwise ? end : start;
    double angle = clockwise ? endAngle : startAngle;
    double remaining = span;
    widen(point);
    for (int k = 0; k < maxInner && remaining > 0.0; ++k) {
        // The next multiple strictly above the angle, so a start on a multiple is not sampled
        // twice. With step 90, angle 30 and span 200, the walk samples 90 and 180 and stops at
        // 270, where the remainder is -40.
        const double next = (std::floor(angle / step) + 1.0) * step;
        remaining -= next - angle;
        if (remaining <= 0.0)
            break;
        point.At(i1) = centre.AtConst(i1) + radius * std::cos(next * kDegToRad);
        point.At(i2) = centre.AtConst(i2) + radius * std::sin(next * kDegToRad);
        angle = next;
        widen(point);
    }
    // The other end point always belongs to the box, however the walk ended.
    widen(clockwise ? start : end);
}

int CheckSoftLimitsArc(const MachineState& view, const Vector3D& start, const Vector3D& centre,
                       const Vector3D& end, bool clockwise, int normalAxis, double radius, double startAngle,
                       double endAngle, double span)
{
    Vector3D low;
    Vector3D high;
    ArcBoundingBox(&view.GetCurrTransformation(), start, centre, end, clockwise, normalAxis, radius,
                   startAngle, endAngle, span, low, high);
    if (const int axis = CheckAxesXYZ(view, low, high))
        return axis;
    const MachineSettings& s = GetMachineSettings();
    if (!s.AtcHasKeepout)
        return 0;
    // A gap on a single axis proves the two boxes apart. The arc's box is compared, not its curve,
    // so an arc that bends round the keep-out box can still be reported.
    for (int axis = 0; axis < 3; ++axis) {
        if (low.AtConst(axis) > s.AtcKeepoutMax.AtConst(axis) ||
            high.AtConst(axis) < s.AtcKeepoutMin.AtConst(axis))
            return 0;
    }
    return kRangeKeepout;
}

int CheckSoftLimitsLine(const MachineState& view, bool transform, const AxisVector& from,
                        const AxisVector& to, bool keepout)
{
    const Transformation& level = view.GetCurrTransformation();
    Vector3D p;
    // The end point is enough here: the limits form an axis-aligned box, so a straight move that
    // starts within them and ends within them never leaves them.
    p.FromAxisVector(transform ? level.ToMachine(to) : to);
    if (const int axis = CheckAxesXYZ(view, p, p))
        return axis;
    if (keepout && GetMachineSettings().AtcHasKeepout) {
        Vector3D q;
        q.FromAxisVector(transform ? level.ToMachine(from) : from);
        if (LineHitsKeepout(q, p))
            return kRangeKeepout;
    }
    return 0;
}

bool IntersectLinePlane(double uA, double vA, double wA, double uB, double vB, double wB, double& u,
                        double& v, double plane)
{
    // Guards the division below; u and v stay untouched on failure.
    if (wA == wB)
        return false;
    const double m = (plane - wA) / (wB - wA);
    // From w = 10 to -10 with the plane at 5, m is 0.25. A start within the tolerance of the plane
    // counts even when the move leads away and m is slightly negative.
    if (std::fabs(plane - wA) > LimitTolerance() && (m < 0.0 || m > 1.0))
        return false;
    u = uA + m * (uB - uA);
    v = vA + m * (vB - vA);
    return true;
}

bool PointInRect(double u, double v, double umin, double vmin, double umax, double vmax, bool shrink)
{
    // With tolerance 0.005 and umax 50, u must be below 50.005, or below 49.995 when shrinking.
    const double e = shrink ? -LimitTolerance() : LimitTolerance();
    return u > umin - e && u < umax + e && v > vmin - e && v < vmax + e;
}

bool LineHitsKeepout(const Vector3D& from, const Vector3D& to)
{
    const MachineSettings& s = GetMachineSettings();
    if (!s.AtcHasKeepout)
        return false;
    // Besides saving work, this lets a move go that starts just outside a face and leads away; the
    // face test would count its start as a hit.
    for (int axis = 0; axis < 3; ++axis) {
        const double hi = s.AtcKeepoutMax.AtConst(axis);
        const double lo = s.AtcKeepoutMin.AtConst(axis);
        if ((from.AtConst(axis) > hi && to.AtConst(axis) > hi) ||
            (from.AtConst(axis) < lo && to.AtConst(axis) < lo))
            return false;
    }
    Vector3D hit;
    for (const Face& f : kFaces)
        if (HitsFace(f, from, to, hit))
            return true;
    // A segment wholly inside crosses no face, so one of its ends has to be tested.
    return PointInKeepout(to, false);
}

bool PointInKeepout(const Vector3D& p, bool shrink)
{
    const MachineSettings& s = GetMachineSettings();
    if (!s.AtcHasKeepout)
        return false;
    const double e = shrink ? -LimitTolerance() : LimitTolerance();
    return PointInRect(p.x, p.y, s.AtcKeepoutMin.x, s.AtcKeepoutMin.y, s.AtcKeepoutMax.x, s.AtcKeepoutMax.y,
                       shrink) &&
           p.z > s.AtcKeepoutMin.z - e && p.z < s.AtcKeepoutMax.z + e;
}

bool AllAxesWithinLimits(const MachineState& view, const AxisVector& p)
{
    const double tol = LimitTolerance();
    for (int axis = 0; axis < kAxisCount; ++axis) {
        if (p[axis] < view.GetAxisMinLimit(axis) - tol || p[axis] > view.GetAxisMaxLimit(axis) + tol)
            return false;
    }
    return true;
}

void LimitSoftRange(const MachineState& view, const AxisVector& p, const AxisVector& d, double& lo,
                    double& hi)
{
    double smallestHi = kLargest;
    double largestLo = -kLargest;
    bool moves = false;
    for (int axis = 0; axis < kAxisCount; ++axis) {
        // An axis at rest would divide by zero, and it sets no bound even if it stands outside its
        // limits.
        if (d[axis] == 0.0)
            continue;
        moves = true;
        const double min = view.GetAxisMinLimit(axis);
        const double max = view.GetAxisMaxLimit(axis);
        const double ahead = d[axis] > 0.0 ? max : min;
        const double behind = d[axis] > 0.0 ? min : max;
        // The tightest axis wins. With limits 0..100, p = 40 and d = -2, hi is (0 - 40) / -2 = 20
        // and lo is (100 - 40) / -2 = -30.
        smallestHi = std::min(smallestHi, (ahead - p[axis]) / d[axis]);
        largestLo = std::max(largestLo, (behind - p[axis]) / d[axis]);
    }
    // A start already past the limit ahead gives a negative bound, which becomes 0: no travel
    // further out, while the way back stays open.
    hi = moves && smallestHi > 0.0 ? smallestHi : 0.0;
    lo = moves && largestLo < 0.0 ? largestLo : 0.0;
}

bool PositionsEqual(const AxisVector& p, const AxisVector& q)
{
    const double tol = LimitTolerance();
    // Written as a negated comparison so that a NaN counts as different.
    for (int axis = 0; axis < kAxisCount; ++axis)
        if (!(std::fabs(p[axis] - q[axis]) <= tol))
            return false;
    return true;
}

bool ClipToKeepout(const Vector3D& p, AxisVector& target)
{
    if (!GetMachineSettings().AtcHasKeepout)
        return false;
    // The narrowed box leaves out a point resting on a face, where an earlier clip may have
    // stopped it, so it can still move away.
    if (PointInKeepout(p, true)) {
        target[0] = p.x;
        target[1] = p.y;
        target[2] = p.z;
        return true;
    }
    bool moved = false;
    for (const Face& f : kFaces) {
        // Rebuilt for each face, since a hit on an earlier one has already shortened the move.
        const Vector3D t(target[0], target[1], target[2]);
        // A face only stops a move that travels into it: the top face a move downwards, the
        // face at the minimum of an axis a move in its + direction, and so on.
        const bool towards = f.atMax ? p.AtConst(f.w) > t.AtConst(f.w) : p.AtConst(f.w) < t.AtConst(f.w);
        Vector3D hit;
        if (towards && HitsFace(f, p, t, hit)) {
            target[0] = hit.x;
            target[1] = hit.y;
            target[2] = hit.z;
            moved = true;
        }
    }
    return moved;
}

bool JogBlockedByKeepout(const MachineState& view, const AxisVector& start, AxisVector& target)
{
    // The clip must run before the comparison and may change the target even when the result is
    // false. It alters only X, Y and Z while all axes are compared, so a jog that still moves
    // another axis is not blocked.
    return view.TestModalBit(kModalToolLength) && ClipToKeepout(Vector3D(start[0], start[1], start[2]), target) &&
           PositionsEqual(target, start);
}

} // namespace talvex

#pragma once
// Planned motion against the axis soft limits and the keep-out box of the automatic tool
// changer: the interpreter checks every programmed move (lines by end point and path, arcs by
// their bounding box), the back ends re-check the pieces of mapped moves, and jogging clips its
// target at the box. The limits come through a machine-state view, so its tool offset counts
// (MachineState::GetAxisMinLimit); the box from MachineSettings (AtcHasKeepout, AtcKeepoutMin,
// AtcKeepoutMax, machine coordinates).
//
// Every comparison allows the position tolerance (half the step of the finest axis). None of
// these functions fails or throws; callers turn a non-zero check result into their error.
#include "core/AxisVector.h"
#include "core/Vector3D.h"

namespace talvex {

class MachineState;
class Transformation;

// Check results: 0 inside, or one of these plus the axis index (0 X, 1 Y, 2 Z) for the first
// axis outside; kRangeKeepout alone when the move touches the keep-out box. Only X, Y and Z
// take part.
inline constexpr int kRangeAboveMax = 256;
inline constexpr int kRangeBelowMin = 512;
inline constexpr int kRangeKeepout = 1024;

// Widens the box [min, max] by the point.
void UpdateBoundingBox(const Vector3D& p, Vector3D& min, Vector3D& max);

// The box (machine coordinates through level, or the points as they are without one) of the
// arc from start to end about centre in the plane normal to axis normalAxis (0..2), with the
// angles and span of ArcTangents. It is sampled every 90 degrees, every 5 degrees on a rotated,
// distorted or mapped level, and always holds both end points.
void ArcBoundingBox(const Transformation* level, const Vector3D& start, const Vector3D& centre,
                    const Vector3D& end, bool clockwise, int normalAxis, double radius, double startAngle,
                    double endAngle, double span, Vector3D& min, Vector3D& max);

// An arc (program coordinates of the view's current level) against the soft limits and the box.
int CheckSoftLimitsArc(const MachineState& view, const Vector3D& start, const Vector3D& centre,
                       const Vector3D& end, bool clockwise, int normalAxis, double radius, double startAngle,
                       double endAngle, double span);

// A line: its end point against the soft limits, then, when keepout is set, its path against the
// box. transform takes both points through the view's current level first.
int CheckSoftLimitsLine(const MachineState& view, bool transform, const AxisVector& from,
                        const AxisVector& to, bool keepout);

// Where the segment A-B meets the plane w = plane, in (u, v). False when the segment is parallel
// to the plane or meets it outside A..B (a start point on the plane within the tolerance counts).
bool IntersectLinePlane(double uA, double vA, double wA, double uB, double vB, double wB, double& u,
                        double& v, double plane);

// (u, v) strictly inside the rectangle widened by the tolerance, or narrowed when shrink is set.
bool PointInRect(double u, double v, double umin, double vmin, double umax, double vmax, bool shrink);

// True when the segment touches the keep-out box; false while the box is switched off.
bool LineHitsKeepout(const Vector3D& from, const Vector3D& to);

// True when the point lies in the keep-out box, widened by the tolerance (narrowed with shrink);
// false while the box is switched off.
bool PointInKeepout(const Vector3D& p, bool shrink);

// True when every one of the nine axes of p (machine coordinates) lies within its limits.
bool AllAxesWithinLimits(const MachineState& view, const AxisVector& p);

// The parameter range lo <= 0 <= hi for which p + t d stays within the limits of every axis
// that d moves. A direction that moves no axis gives lo = hi = 0.
void LimitSoftRange(const MachineState& view, const AxisVector& p, const AxisVector& d, double& lo,
                    double& hi);

// True when every axis of p and q differs by at most the tolerance.
bool PositionsEqual(const AxisVector& p, const AxisVector& q);

// Shortens a move from p to target (X, Y, Z) so that it stops on the face of the keep-out box
// it would cross; from inside the box the target becomes p (no motion). True when the target
// was moved.
bool ClipToKeepout(const Vector3D& p, AxisVector& target);

// A jog from start while the view has tool-length compensation on stops on the face of the
// keep-out box; true when that leaves the target at start (the jog must not move: -1062).
bool JogBlockedByKeepout(const MachineState& view, const AxisVector& start, AxisVector& target);

} // namespace talvex

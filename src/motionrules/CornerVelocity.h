#pragma once
// How fast the machine may pass a corner between two moves and run along an arc, and the small
// arc-geometry helpers that the planner and the interpreter share. No state of their own: the
// axis records and the trajectory settings are read at every call, so a changed parameter
// applies to the next planned corner. None of them fails or throws; degenerate input gives the
// documented special values.
//
// Moves and directions are nine-axis vectors (X Y Z A B C U V W), angles degrees, velocities
// units per second. "The position tolerance" is half the step of the finest axis
// (AxisParameters::PositionTolerance); distances below it count as no motion.
#include "core/AxisVector.h"
#include "core/Vector3D.h"

#include <optional>

namespace talvex {

class Transformation;

// Smallest WorkAcceler (StopAcceler) of X, Y and Z.
double MinAxisWorkAccelXYZ();
double MinAxisStopAccelXYZ();

// Unit vector in place, over the axes the axis map uses (on the foam cutter over the wire plane
// that moves more); the zero vector when the move is shorter than half the position tolerance.
void NormalizeMove(AxisVector& v);

// The angle 0..180 between the move before and the move after the corner point, over X, Y, Z
// (the foam cutter: the larger of the X-Y and the U-V angle). With the drum rule on, A (B)
// turns count as their sideways travel on the drum. A, B, C, U and V here are the axes that
// carry those letters in the axis map. Empty when a move has no X, Y, Z travel
// left: such a corner has no angle.
std::optional<double> CornerAngle(const AxisVector& in, const Vector3D& corner, const AxisVector& out);

// Lowers feed until no axis of the move runs above its MaxVelocity; never raises it.
void LimitFeedByAxisVelocity(const AxisVector& move, double& feed);
// The acceleration along the move that keeps every axis within its WorkAcceler; the largest
// double for a move without motion.
double MaxAccelAlongMove(const AxisVector& move);
// Time constant of the module's velocity filter in constant-velocity mode.
double CornerTime();
// True when a rotary axis (A, B or C) changes direction too sharply at the corner.
bool RotaryDirectionJump(const AxisVector& in, const AxisVector& out);

// The velocity at which the corner between in and out may be passed; 0 demands a stop, the
// largest double means no limit. vLimit, the velocity of the move after the corner, only
// decides what is logged, except for a corner without an angle (see the source). The first
// form takes constant-velocity mode from ActiveState (modal bit 7); the look-ahead passes its
// own view's mode through the second.
double MaxCornerVelocity(const AxisVector& in, const AxisVector& corner, const AxisVector& out,
                         double vLimit);
double MaxCornerVelocity(const AxisVector& in, const AxisVector& corner, const AxisVector& out, double vLimit,
                         bool constantVelocity);

// The module's shortest velocity filter (seconds, 8 ticks of 1.25 ms): a shorter filter time is
// taken as this.
inline constexpr double kShortestFilter = 0.01;

// The velocity at which a bend inside one move (between the pieces of a surface-mapped move)
// may be passed, in either path mode: a blended corner that no angle makes a stop, taken within
// the tolerance and the axes' accelerations over the module's filter of filterTime (0: its
// shortest). Such a bend is no programmed corner: a MaxBendAngle of 0 stops nothing, a
// CvAcceler of 0 leaves the axes' accelerations and a TrajectTol of 0 asks nothing of the cut.
double MaxBendVelocity(const AxisVector& in, const AxisVector& corner, const AxisVector& out, double vLimit,
                       double filterTime);

// Lowers feed (per second) of an arc of the given planar length, helix length (along the normal
// axis 0..2) and radius so that no axis exceeds its velocity and the centripetal acceleration
// stays within the axis accelerations. Never raises it.
void CheckCircularVelocity(const Transformation& level, int normalAxis, double planar, double helix,
                           double radius, double& feed);

// Moves the centre (cx, cy) along the chord onto the perpendicular bisector of start and end;
// true when the start and end radii, measured before the move, differ by at most the machine
// setting CenterTolerance. A full circle (start = end) is true and keeps the centre.
bool CheckRadiusOk(double sx, double sy, double& cx, double& cy, double ex, double ey);

// Angles and tangents of an arc in its plane.
struct ArcTangentSet {
    double radius = 0;     // from the end point
    double startAngle = 0; // polar angles about the centre, degrees
    double endAngle = 0;
    double span = 0;                     // 0 < span <= 360 in the arc's direction; a full circle gives 360
    double startTanX = 0, startTanY = 0; // unit tangents in the direction of travel
    double endTanX = 0, endTanY = 0;
};
// For a clockwise arc the span is startAngle - endAngle, otherwise endAngle - startAngle; the
// lower of the two angles is reduced by 360 when needed.
ArcTangentSet ArcTangents(double sx, double sy, double cx, double cy, double ex, double ey, bool clockwise);

// The centre of the arc of radius r from (x1, y1) to (x2, y2); a negative radius selects the arc
// of more than 180 degrees. False when the points coincide, r is 0, or the chord is longer than
// 2 |r| by more than the position tolerance; within the tolerance of a half circle the centre is
// the chord's midpoint.
bool ArcCenterFromRadius(double x1, double y1, double x2, double y2, double r, bool clockwise, double& cx,
                         double& cy);

} // namespace talvex

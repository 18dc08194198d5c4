#include "motionrules/CornerVelocity.h"

#include "core/Geometry.h"
#include "core/Logging.h"
#include "machine/AxisConfig.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "machine/Transformation.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace talvex {

namespace {

constexpr double kEpsilon = 2.220446049250313e-16;
constexpr double kNoLimit = std::numeric_limits<double>::max();
constexpr int kLetterA = 4;
constexpr int kLetterB = 5;
constexpr int kLetterC = 6;
constexpr int kLetterU = 7;
constexpr int kLetterV = 8;
constexpr int kLogCorner = kLogTrajectory | 3;
constexpr int kLogArc = kLogTrajectory | 4;
// A curve of short moves is where the module ramps the path velocity (at the polyline's
// acceleration, from one corner velocity to the next) while it turns, and each axis takes both:
// the turn is planned with this share of the corner acceleration, the rest is the ramp's.
constexpr double kCurveShare = 0.8;

const AxisRecord& Axis(int i)
{
    return GetAxisParameters().Axes[static_cast<std::size_t>(i)];
}

double Tolerance()
{
    return GetAxisParameters().PositionTolerance;
}

// The component of v on axis i, 0 for an axis the map has not placed (i < 0).
double Component(const AxisVector& v, int i)
{
    return i >= 0 && i < kAxisCount ? v[i] : 0.0;
}

// The logical axis that carries a letter, -1 when none does. A, B and C are looked up by letter:
// on a machine without them their slots hold other letters (U V W, a foam cutter's second wire
// plane), which are no rotary axes.
int AxisOf(int letter)
{
    return GetAxisMap().AxisOfLetter(letter);
}

// The two wire planes of the foam cutter: X-Y and the axes that carry the letters U and V.
struct WirePlanes {
    int u;
    int v;
};

WirePlanes FoamPlanes()
{
    return {AxisOf(kLetterU), AxisOf(kLetterV)};
}

bool IsFoamCutter()
{
    return GetMachineSettings().MachineType == kFoamCutter;
}

// Cosine of the angle between (ax, ay, az) and (bx, by, bz); empty when either has no length
// worth the name (below half the position tolerance): there is no angle to speak of.
std::optional<double> Cosine(double ax, double ay, double az, double bx, double by, double bz)
{
    const double la = Length3D(ax, ay, az);
    const double lb = Length3D(bx, by, bz);
    const double least = 0.5 * Tolerance();
    if (!(la > least) || !(lb > least))
        return std::nullopt;
    return (ax * bx + ay * by + az * bz) / (la * lb);
}

// Rotary travel about the drum as the sideways travel it makes at the corner point.
void ApplyDrumRule(AxisVector& move, const Vector3D& corner, int drumAxis, const Vector3D& drum)
{
    if (drumAxis == 0) {
        const double w = Component(move, AxisOf(kLetterA)) * kDegToRad;
        move[1] -= (corner.z - drum.z) * w;
        move[2] += (corner.y - drum.y) * w;
    } else {
        const double w = Component(move, AxisOf(kLetterB)) * kDegToRad;
        move[2] -= (corner.x - drum.x) * w;
        move[0] += (corner.z - drum.z) * w;
    }
}

// The exact-stop rule: the path velocity at which no axis changes its velocity by more than it
// may without a ramp (MaxJumpVel) when the direction switches from in to out.
double JerkLimitedVelocity(const AxisVector& in, const AxisVector& out)
{
    double v = GetAxisParameters().PathFeedMax;
    AxisVector ua = in;
    AxisVector ub = out;
    NormalizeMove(ua);
    NormalizeMove(ub);
    for (int i = 0; i < kAxisCount; ++i) {
        const double jump = std::fabs(ub[i] - ua[i]) * v;
        if (jump > Axis(i).MaxJumpVel)
            v = v * Axis(i).MaxJumpVel / jump;
    }
    return v;
}

// The acceleration a constant-velocity corner or an arc is planned with: CvAcceler, but no more
// than the X/Y/Z axes take. The filter time is made for their least acceleration; a corner
// faster than that asks an axis for more than its own and cuts wider than TrajectTol.
double CornerAcceleration()
{
    return std::min(GetMachineSettings().CvAcceler, MinAxisWorkAccelXYZ());
}

// The velocity at which the filter turns no axis, rotary ones included, faster than its own
// WorkAcceler: an axis whose unit component jumps by d changes its velocity by v x d over the
// filter time, or at once by as much as its MaxJumpVel allows. Corners of X, Y and Z alone are
// within theirs by the corner acceleration, which is no more than any of them takes (at the
// smallest angles the filter rule's 1 % aside).
double AxisCornerVelocity(const AxisVector& in, const AxisVector& out, int& limiting)
{
    limiting = -1;
    const auto beyondXyz = [](const AxisVector& move) {
        return std::any_of(move.Data() + 3, move.Data() + kAxisCount, [](double v) { return v != 0; });
    };
    if (!beyondXyz(in) && !beyondXyz(out))
        return kNoLimit;
    AxisVector ua = in;
    AxisVector ub = out;
    NormalizeMove(ua);
    NormalizeMove(ub);
    const double time = CornerTime();
    double v = kNoLimit;
    for (int i = 0; i < kAxisCount; ++i) {
        const double jump = std::fabs(ub[i] - ua[i]);
        const double step = std::max(Axis(i).WorkAcceler * time, Axis(i).MaxJumpVel);
        if (jump > kEpsilon && step / jump < v) {
            v = step / jump;
            limiting = i;
        }
    }
    return v;
}

// A blended corner of the angle (degrees, above 0) at the corner acceleration a: within the
// tolerance the module's filter cuts (TrajectTol, over CornerTime), and the path's curvature over
// both moves taken with the share a curve leaves its ramps. With no tolerance set the module's
// filter of filterTime turns the axes within a instead (a filter time of 0: the corner stops).
double BlendedVelocity(const AxisVector& in, const AxisVector& out, double angle, double vLimit, double a,
                       double tolerance, double filterTime)
{
    const double vFilter = tolerance > 0 ? std::sqrt(tolerance * a) * 163.923048454 / angle
                                         : a * filterTime / (angle * kDegToRad);
    // The radius of a circular arc of this angle whose length is half of both moves.
    const double r = (in.Length() + out.Length()) * 28.64788975654116 / angle;
    const double vFcp = std::sqrt(a * kCurveShare * r);
    if (vFilter > vFcp) {
        if (vLimit > vFcp)
            LogMessage(kLogCorner, "MaxCornerVelocity angle=%f vel=%f limit=Fcp r=%f", angle, vFcp, r);
        return vFcp;
    }
    if (vLimit > vFilter)
        LogMessage(kLogCorner, "MaxCornerVelocity angle=%f vel=%f limit=filter", angle, vFilter);
    return vFilter;
}

} // namespace

double MinAxisWorkAccelXYZ()
{
    return std::min({Axis(0).WorkAcceler, Axis(1).WorkAcceler, Axis(2).WorkAcceler});
}

double MinAxisStopAccelXYZ()
{
    return std::min({Axis(0).StopAcceler, Axis(1).StopAcceler, Axis(2).StopAcceler});
}

void NormalizeMove(AxisVector& v)
{
    const AxisMap& map = GetAxisMap();
    std::array<bool, kAxisCount> counted{};
    for (int i = 0; i < kAxisCount; ++i)
        counted[static_cast<std::size_t>(i)] = map.IsAxisUsed(i);
    if (IsFoamCutter()) {
        // Only the wire plane that travels further counts.
        const WirePlanes p = FoamPlanes();
        const bool uvLonger = Length2D(Component(v, p.u), Component(v, p.v)) > Length2D(v[0], v[1]);
        auto drop = [&counted](int i) {
            if (i >= 0 && i < kAxisCount)
                counted[static_cast<std::size_t>(i)] = false;
        };
        if (uvLonger) {
            drop(0);
            drop(1);
        } else {
            drop(p.u);
            drop(p.v);
        }
    }
    double sum = 0.0;
    for (int i = 0; i < kAxisCount; ++i)
        if (counted[static_cast<std::size_t>(i)])
            sum += v[i] * v[i];
    const double length = std::sqrt(sum);
    if (!(length >= 0.5 * Tolerance()) || length == 0.0) {
        v.Clear();
        return;
    }
    v *= 1.0 / length;
}

std::optional<double> CornerAngle(const AxisVector& in, const Vector3D& corner, const AxisVector& out)
{
    AxisVector a = in;
    AxisVector b = out;
    const AxisParameters& axes = GetAxisParameters();
    const int ia = AxisOf(kLetterA);
    const int ib = AxisOf(kLetterB);
    const bool rotary = Component(a, ia) != 0.0 || Component(a, ib) != 0.0 || Component(b, ia) != 0.0 ||
                        Component(b, ib) != 0.0;
    if (rotary && (axes.DrumAxis == 0 || axes.DrumAxis == 1)) {
        ApplyDrumRule(a, corner, axes.DrumAxis, axes.DrumPos);
        ApplyDrumRule(b, corner, axes.DrumAxis, axes.DrumPos);
    }

    std::optional<double> c;
    if (IsFoamCutter()) {
        // The larger angle of the two wire planes; a plane that does not move has none.
        const WirePlanes p = FoamPlanes();
        const auto xy = Cosine(a[0], a[1], 0.0, b[0], b[1], 0.0);
        const auto uv =
            Cosine(Component(a, p.u), Component(a, p.v), 0.0, Component(b, p.u), Component(b, p.v), 0.0);
        if (xy && uv)
            c = std::min(*xy, *uv);
        else
            c = xy ? xy : uv;
    } else {
        c = Cosine(a[0], a[1], a[2], b[0], b[1], b[2]);
    }
    if (!c)
        return std::nullopt;
    if (*c >= 1.0)
        return 0.0;
    if (*c <= -1.0)
        return 180.0;
    return std::acos(*c) * kRadToDeg;
}

void LimitFeedByAxisVelocity(const AxisVector& move, double& feed)
{
    AxisVector u = move;
    NormalizeMove(u);
    for (int i = 0; i < kAxisCount; ++i) {
        const double share = std::fabs(u[i]);
        if (share > kEpsilon && Axis(i).MaxVelocity < share * feed)
            feed = feed * Axis(i).MaxVelocity / (share * feed);
    }
}

double MaxAccelAlongMove(const AxisVector& move)
{
    AxisVector u = move;
    NormalizeMove(u);
    double a = kNoLimit;
    for (int i = 0; i < kAxisCount; ++i) {
        const double share = std::fabs(u[i]);
        if (share > kEpsilon)
            a = std::min(a, Axis(i).WorkAcceler / share);
    }
    return a;
}

double CornerTime()
{
    return std::sqrt(8.0 * GetMachineSettings().TrajectTol / MinAxisWorkAccelXYZ());
}

bool RotaryDirectionJump(const AxisVector& in, const AxisVector& out)
{
    const std::array<int, 3> rotary = {AxisOf(kLetterA), AxisOf(kLetterB), AxisOf(kLetterC)};
    bool turns = false;
    for (int i : rotary)
        turns = turns || Component(in, i) != 0.0 || Component(out, i) != 0.0;
    if (!turns)
        return false;
    AxisVector ua = in;
    AxisVector ub = out;
    NormalizeMove(ua);
    NormalizeMove(ub);
    const double allowed = std::sin(GetMachineSettings().MaxBendAngle * kDegToRad);
    for (int i : rotary)
        if (std::fabs(Component(ua, i) - Component(ub, i)) > allowed)
            return true;
    return false;
}

double MaxCornerVelocity(const AxisVector& in, const AxisVector& corner, const AxisVector& out, double vLimit)
{
    return MaxCornerVelocity(in, corner, out, vLimit, ActiveState().TestModalBit(kModalContinuous));
}

double MaxCornerVelocity(const AxisVector& in, const AxisVector& corner, const AxisVector& out, double vLimit,
                         bool constantVelocity)
{
    const MachineSettings& settings = GetMachineSettings();
    const Vector3D p(corner[0], corner[1], corner[2]);
    const std::optional<double> angle = CornerAngle(in, p, out);

    if (constantVelocity) {
        if ((angle && *angle > settings.MaxBendAngle) || RotaryDirectionJump(in, out)) {
            LogMessage(kLogCorner, "MaxCornerVelocity angle=%f limit=angle", angle.value_or(0.0));
            return 0.0;
        }
        // Whatever the rule below, no axis turns faster than its own acceleration.
        int axis = -1;
        const double vAxis = AxisCornerVelocity(in, out, axis);
        const auto withinAxes = [&](double v) {
            if (vAxis < v && vLimit > vAxis)
                LogMessage(kLogCorner, "MaxCornerVelocity angle=%f vel=%f limit=axis %d", angle.value_or(0.0),
                           vAxis, axis);
            return std::min(v, vAxis);
        };
        if (!angle) {
            // Neither move travels in X, Y or Z (rotary or U V W moves), so the path has no
            // angle here and the filter and centripetal rules do not apply. The corner is taken
            // at the exact-stop rule's velocity (each axis changes its velocity by no more than
            // MaxJumpVel), but never faster than the move after it: the look-ahead slows the
            // move before the corner down to this value, so the corner is passed no faster than
            // either move. Collinear rotary moves have no velocity jump and so run through
            // without a stop.
            const double v = std::min(JerkLimitedVelocity(in, out), vLimit);
            LogMessage(kLogCorner, "MaxCornerVelocity no angle vel=%f limit=jerk", v);
            return withinAxes(v);
        }
        if (*angle < kEpsilon)
            return withinAxes(kNoLimit);
        return withinAxes(BlendedVelocity(in, out, *angle, vLimit, CornerAcceleration(), settings.TrajectTol, 0));
    }

    // Exact stop: a corner without an angle has no angle to exceed; the jerk rule covers the
    // axes that do change direction.
    if (angle && *angle > settings.MaxStopAngle) {
        LogMessage(kLogCorner, "MaxCornerVelocity angle=%f limit=angle", *angle);
        return 0.0;
    }
    const double v = JerkLimitedVelocity(in, out);
    if (vLimit > v)
        LogMessage(kLogCorner, "MaxCornerVelocity angle=%f vel=%f limit=jerk", angle.value_or(0.0), v);
    return v;
}

double MaxBendVelocity(const AxisVector& in, const AxisVector& corner, const AxisVector& out, double vLimit,
                       double filterTime)
{
    const MachineSettings& settings = GetMachineSettings();
    const std::optional<double> angle = CornerAngle(in, Vector3D(corner[0], corner[1], corner[2]), out);
    int axis = -1;
    double v = AxisCornerVelocity(in, out, axis);
    if (!angle || *angle < kEpsilon)
        return v;
    const double a = settings.CvAcceler > 0 ? CornerAcceleration() : MinAxisWorkAccelXYZ();
    return std::min(v, BlendedVelocity(in, out, *angle, vLimit, a, settings.TrajectTol,
                                       std::max(filterTime, kShortestFilter)));
}

void CheckCircularVelocity(const Transformation& level, int normalAxis, double planar, double helix,
                           double radius, double& feed)
{
    const MachineSettings& settings = GetMachineSettings();
    const int n = ((normalAxis % 3) + 3) % 3;
    const double r = std::fabs(radius);
    if (!(planar > 0.0)) {
        // No travel in the plane: only the straight move along the normal axis is left.
        if (helix != 0.0 && feed > Axis(n).MaxVelocity) {
            feed = Axis(n).MaxVelocity;
            LogMessage(kLogArc, "CheckCircularVelocity limit=Z %f", feed);
        }
        return;
    }
    const double total = std::sqrt(planar * planar + helix * helix);
    const double g = total / planar;

    if (level.IsTilted()) {
        feed = std::min({feed, Axis(0).MaxVelocity, Axis(1).MaxVelocity, Axis(2).MaxVelocity});
        const double a = settings.CvAccLimited ? CornerAcceleration() : MinAxisWorkAccelXYZ();
        feed = std::min(feed, std::sqrt(a * r) * g);
        return;
    }

    const int i1 = (n + 1) % 3;
    const int i2 = (n + 2) % 3;
    const double vPlane1 = Axis(i1).MaxVelocity * g;
    const double vPlane2 = Axis(i2).MaxVelocity * g;
    if (feed > vPlane1 || feed > vPlane2) {
        feed = std::min({feed, vPlane1, vPlane2});
        LogMessage(kLogArc, "CheckCircularVelocity limit=XY %f", feed);
    }
    if (helix != 0.0) {
        const double vz = Axis(n).MaxVelocity * total / std::fabs(helix);
        if (feed > vz) {
            feed = vz;
            LogMessage(kLogArc, "CheckCircularVelocity limit=Z %f", feed);
        }
    }
    // CvAcceler limits, it never raises: an axis is asked for no more than its own.
    double a1 = Axis(i1).WorkAcceler;
    double a2 = Axis(i2).WorkAcceler;
    if (settings.CvAccLimited) {
        a1 = std::min(a1, settings.CvAcceler);
        a2 = std::min(a2, settings.CvAcceler);
    }
    const double c1 = std::sqrt(a1 * r) * g;
    const double c2 = std::sqrt(a2 * r) * g;
    if (feed > c1 || feed > c2) {
        feed = std::min({feed, c1, c2});
        LogMessage(kLogArc, "CheckCircularVelocity limit=centripedal %f", feed);
    }
}

bool CheckRadiusOk(double sx, double sy, double& cx, double& cy, double ex, double ey)
{
    LogMessage(kLogPositionData | 1, "CheckRadiusOk S=(%f,%f) C=(%f,%f) E=(%f,%f)", sx, sy, cx, cy, ex, ey);
    double diff = 0.0;
    const double kx = ex - sx;
    const double ky = ey - sy;
    if (std::fabs(kx) > kEpsilon || std::fabs(ky) > kEpsilon) {
        diff = std::fabs(Length2D(cx - sx, cy - sy) - Length2D(cx - ex, cy - ey));
        const double t = 0.5 - ((cx - sx) * kx + (cy - sy) * ky) / (kx * kx + ky * ky);
        cx += t * kx;
        cy += t * ky;
    }
    return GetMachineSettings().CenterTolerance >= diff;
}

ArcTangentSet ArcTangents(double sx, double sy, double cx, double cy, double ex, double ey, bool clockwise)
{
    ArcTangentSet arc;
    double startRadius = 0.0;
    CartesianToPolar(sx - cx, sy - cy, arc.startAngle, startRadius);
    CartesianToPolar(ex - cx, ey - cy, arc.endAngle, arc.radius);
    arc.span = arc.endAngle - arc.startAngle;
    double t = arc.radius > 0.0 ? 1.0 / arc.radius : 0.0;
    if (clockwise) {
        arc.span = -arc.span;
        t = -t;
    }
    if (arc.span <= 0.0) {
        arc.span += 360.0;
        if (clockwise)
            arc.endAngle -= 360.0;
        else
            arc.startAngle -= 360.0;
    }
    arc.startTanX = -t * (sy - cy);
    arc.startTanY = t * (sx - cx);
    arc.endTanX = -t * (ey - cy);
    arc.endTanY = t * (ex - cx);
    return arc;
}

bool ArcCenterFromRadius(double x1, double y1, double x2, double y2, double r, bool clockwise, double& cx,
                         double& cy)
{
    const double mx = 0.5 * (x1 + x2);
    const double my = 0.5 * (y1 + y2);
    const double hx = mx - x1;
    const double hy = my - y1;
    const double o = Length2D(hx, hy);
    if (o == 0.0 || r == 0.0)
        return false;
    const double tol = Tolerance();
    if (o > std::fabs(r) - tol) {
        if (o > std::fabs(r) + tol)
            return false;
        cx = mx;
        cy = my;
        return true;
    }
    double d = std::sqrt(r * r - o * o);
    if (clockwise == (r < 0.0))
        d = -d;
    cx = mx + d * hy / o;
    cy = my - d * hx / o;
    return true;
}

} // namespace talvex

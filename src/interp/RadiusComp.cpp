#include "interp/RadiusComp.h"

#include "core/Error.h"
#include "core/Geometry.h"
#include "interp/FileParser.h"
#include "machine/AxisParameters.h"
#include "machine/MachineState.h"
#include "motionrules/CornerVelocity.h"

#include <algorithm>
#include <cmath>

namespace talvex {

namespace {

// Below this length a direction is unusable.
constexpr double kDirEpsilon = 2.220446049250313e-16;

Vector3D XY(const AxisVector& p)
{
    return {p[0], p[1], 0.0};
}

double Dot(const Vector3D& a, const Vector3D& b)
{
    return a.x * b.x + a.y * b.y;
}

double Cross(const Vector3D& a, const Vector3D& b)
{
    return a.x * b.y - a.y * b.x;
}

bool Normalize(Vector3D& d)
{
    const double length = std::hypot(d.x, d.y);
    if (!(length > kDirEpsilon))
        return false;
    d = {d.x / length, d.y / length, 0.0};
    return true;
}

// Polar angle of a minus that of b, in -180..180 degrees.
double AngleDifference(const Vector3D& a, const Vector3D& b)
{
    double diff = (std::atan2(a.y, a.x) - std::atan2(b.y, b.x)) * kRadToDeg;
    if (diff > 180.0)
        diff -= 360.0;
    if (diff < -180.0)
        diff += 360.0;
    return diff;
}

bool SameDirection(const Vector3D& a, const Vector3D& b)
{
    return Dot(a, b) >= 0.0;
}

// Where P1 + t d1 meets the line P2 + s d2; false for parallel lines.
bool IntersectLines(const Vector3D& p1, const Vector3D& d1, const Vector3D& p2, const Vector3D& d2,
                    Vector3D& point, double& t)
{
    const double den = Cross(d1, d2);
    if (std::fabs(den) < kDirEpsilon)
        return false;
    t = (d2.y * (p2.x - p1.x) - d2.x * (p2.y - p1.y)) / den;
    point = {p1.x + t * d1.x, p1.y + t * d1.y, 0.0};
    return true;
}

void SetXY(AxisVector& p, const Vector3D& v)
{
    p[0] = v.x;
    p[1] = v.y;
}

// The unit tangent in the direction of travel at P on the circle about C.
Vector3D Tangent(double r, bool clockwise, const Vector3D& c, const AxisVector& p)
{
    Vector3D t((c.y - p[1]) / r, (p[0] - c.x) / r, 0.0);
    return clockwise ? t * -1.0 : t;
}

} // namespace

RadiusComp::~RadiusComp()
{
    if (mode_ != kOff && next_ && chainHead_ && *chainHead_ == this)
        *chainHead_ = next_;
}

void RadiusComp::Raise(int code)
{
    if (parser_)
        RaiseParserError(*parser_, code);
    throw Error_t(code);
}

void RadiusComp::SetCompensation(FileParser& parser, MachineState& ownView, MachineState* attachedView, int mode,
                                 FrontEnd** chainHead, double radius, bool force)
{
    if (!chainHead || radius < kDirEpsilon)
        mode = kOff;
    parser_ = &parser;
    SetMachineState(attachedView);

    if (mode == kOff) {
        // A second G40 while the departure move is awaited changes nothing.
        const bool pending = mode_ != kOff && !force && phase_ != 3;
        if (pending && phase_ != 2)
            Raise(kErrCompensationTerminatedEarly);
        ownView.ClearModalFlag(kModalCompLeft);
        ownView.ClearModalFlag(kModalCompRight);
        if (force) {
            // The run stops before the held segment: nothing behind it reaches the machine.
            waiting_.clear();
            Remove();
        } else if (pending) {
            phase_ = 3;
        }
        return;
    }
    if (mode_ != kOff)
        Raise(kErrCompensationActive);
    ownView.SetModalFlag(mode == kRight ? kModalCompRight : kModalCompLeft, true);

    tolerance_ = GetAxisParameters().PositionTolerance;
    radius_ = radius;
    angleLimit_ = radius <= tolerance_ ? 90.0 : std::acos(1.0 - tolerance_ / radius) * kRadToDeg;
    mode_ = mode;
    phase_ = 0;
    corner_ = ownView.GetPosition();
    lastProgrammed_ = corner_;
    waiting_.clear();
    next_ = *chainHead;
    chainHead_ = chainHead;
    *chainHead = this;
    // The line that switched compensation on went to the stage displaced.
    lineTag = next_->GetLineTag();
    next_->BeginContour();
    tag_ = lineTag;
}

void RadiusComp::Remove()
{
    if (mode_ == kOff || !next_ || !chainHead_)
        return;
    SendWaiting();
    next_->EndContour();
    *chainHead_ = next_;
    mode_ = kOff;
    radius_ = 0;
    next_ = nullptr;
}

// ---- programmed moves and commands ------------------------------------------------------------

void RadiusComp::AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until,
                         bool noTangentialTurn)
{
    if (until)
        Raise(kErrUntilInCompensation);
    lastProgrammed_ = target;
    Vector3D d = XY(target) - XY(corner_);
    const bool travels = std::hypot(d.x, d.y) > tolerance_;
    if (!travels && phase_ != 3) {
        next_->ContourLine(target);
        if (phase_ == 0) {
            // Nothing is held: no corner to wait for.
            if (next_->GetLineTag() != lineTag)
                next_->SetLineTag(lineTag);
            next_->AddLine(target, feed, rapid, nullptr, noTangentialTurn);
            corner_ = target;
        } else {
            Waiting move;
            move.line = lineTag;
            move.isMove = true;
            move.target = target;
            move.feed = feed;
            move.rapid = rapid;
            move.noTurn = noTangentialTurn;
            waiting_.push_back(move);
        }
        return;
    }
    if (!Normalize(d))
        d = prevEndDir_; // no XY travel: the offset and the direction stay
    newStartDir_ = d;
    newEndDir_ = d;
    newIsArc_ = false;
    newRapid_ = rapid;
    newNoTurn_ = noTangentialTurn;
    next_->ContourLine(target);
    AddSegment(target, feed);
}

void RadiusComp::AddArc(const AxisVector& target, const Vector3D& centre, double feed, int normalAxis,
                        bool clockwise)
{
    if (normalAxis != 2)
        Raise(kErrCompensationNotXy);
    lastProgrammed_ = target;
    newArcCentre_ = centre;
    const ArcTangentSet arc = ArcTangents(corner_[0], corner_[1], centre.x, centre.y, target[0], target[1], clockwise);
    newArcRadius_ = arc.radius;
    newSweep_ = clockwise ? -arc.span : arc.span;
    newStartDir_ = {arc.startTanX, arc.startTanY, 0.0};
    newEndDir_ = {arc.endTanX, arc.endTanY, 0.0};
    newIsArc_ = true;
    newRapid_ = false;
    newNoTurn_ = false;
    newClockwise_ = clockwise;
    next_->ContourArc(target, centre, normalAxis, clockwise);
    AddSegment(target, feed);
}

void RadiusComp::AddCmd(const MachineCommand& command)
{
    if (command.extra)
        Raise(kErrUntilInCompensation);
    if (phase_ == 0) {
        if (next_->GetLineTag() != lineTag)
            next_->SetLineTag(lineTag);
        next_->AddCmd(command);
        return;
    }
    Waiting waiting;
    waiting.line = lineTag;
    waiting.command = command;
    waiting_.push_back(waiting);
}

void RadiusComp::WaitForMachine()
{
    if (attachedState)
        for (const Waiting& waiting : waiting_)
            if (!waiting.isMove)
                MachineState::ExecuteStateChange(*attachedState, waiting.command);
    if (next_)
        next_->WaitForMachine();
}

int RadiusComp::GetExecLevel()
{
    return next_ ? next_->GetExecLevel() : kExecPreview;
}

void RadiusComp::ReadbackPosition(AxisVector& position)
{
    position = attachedState ? attachedState->GetCurrTransformation().ToMachine(lastProgrammed_) : lastProgrammed_;
}

// ---- the held segment -------------------------------------------------------------------------

void RadiusComp::AddSegment(const AxisVector& target, double feed)
{
    programmed_ = target;
    newFeed_ = feed;
    switch (phase_) {
    case 0:
        phase_ = 1;
        break;
    case 1:
        // The approach move ends at the offset start of the contour.
        corner_ = Offset(newStartDir_, corner_);
        if (newIsArc_ && !AdjustRadius(newClockwise_, newArcRadius_))
            Raise(kErrCompensationIntersection);
        if (prevIsArc_)
            ArcCentreThrough(corner_, prevEndDir_, previous_, prevClockwise_, prevIsArc_, prevArcCentre_);
        Send(false);
        phase_ = 2;
        break;
    case 2:
        Corner();
        break;
    default:
        // The departure move starts at the offset end of the contour and keeps the tag of the
        // last contour segment.
        corner_ = Offset(prevEndDir_, corner_);
        Send(true);
        if (newIsArc_)
            ArcCentreThrough(corner_, newStartDir_, programmed_, newClockwise_, newIsArc_, newArcCentre_);
        Shift();
        Send(false);
        Remove();
        return;
    }
    Shift();
    tag_ = lineTag;
}

void RadiusComp::Corner()
{
    turn_ = AngleDifference(newStartDir_, prevEndDir_);
    // An exact reversal has no side: it is an inside corner whichever sign the angle came out with.
    const bool reversal = Dot(newStartDir_, prevEndDir_) < 0.0 && std::fabs(Cross(prevEndDir_, newStartDir_)) < kDirEpsilon;
    const double toLeft = mode_ == kLeft ? turn_ : -turn_; // positive: turning towards the tool side
    if (reversal || toLeft > angleLimit_) {
        InsideCorner();
    } else if (toLeft < -angleLimit_) {
        OutsideCorner();
    } else {
        corner_ = Offset(prevEndDir_, corner_);
        if (newIsArc_ && !AdjustRadius(newClockwise_, newArcRadius_))
            Raise(kErrCompensationIntersection);
        Send(true);
    }
}

void RadiusComp::OutsideCorner()
{
    AxisVector k = corner_;
    corner_ = Offset(prevEndDir_, corner_);
    Send(true);
    // The corner arc runs where the moves without XY travel left the other axes.
    for (int axis = 2; axis < kAxisCount; ++axis)
        k[axis] = corner_[axis];
    const AxisVector p2 = Offset(newStartDir_, k);
    // A rapid has no feed of its own to offer.
    if (feed_ < 0.0 || (newFeed_ >= 0.0 && newFeed_ < feed_))
        feed_ = newFeed_;
    if (std::hypot(p2[0] - corner_[0], p2[1] - corner_[1]) > tolerance_) {
        const bool clockwise = turn_ < 0.0;
        if (next_->GetLineTag() != tag_)
            next_->SetLineTag(tag_); // after the commands that waited
        next_->SetArcStart({corner_[0], corner_[1], corner_[2]}, clockwise);
        next_->AddArc(p2, {k[0], k[1], k[2]}, feed_, 2, clockwise);
    }
    corner_ = p2;
    if (newIsArc_ && !AdjustRadius(newClockwise_, newArcRadius_))
        Raise(kErrCompensationInternal);
}

void RadiusComp::InsideCorner()
{
    if (prevIsArc_ && newIsArc_) {
        if (!AdjustRadius(newClockwise_, newArcRadius_) ||
            !CircleCircle(prevArcCentre_, prevArcRadius_, newArcCentre_, newArcRadius_, corner_) ||
            !CheckPreviousArc())
            Raise(kErrCompensationIntersection);
        NewArcStartMoved();
    } else if (prevIsArc_) {
        corner_ = Offset(newStartDir_, corner_);
        if (!LineCircle(corner_, newStartDir_, prevArcCentre_, prevArcRadius_, corner_) || !CheckPreviousArc())
            Raise(kErrCompensationIntersection);
    } else if (newIsArc_) {
        corner_ = Offset(prevEndDir_, corner_);
        if (!AdjustRadius(newClockwise_, newArcRadius_) ||
            !LineCircle(previous_, prevEndDir_, newArcCentre_, newArcRadius_, corner_) ||
            !SameDirection(prevEndDir_, XY(corner_) - XY(previous_)))
            Raise(kErrCompensationIntersection);
        NewArcStartMoved();
    } else {
        corner_ = Offset(newStartDir_, corner_);
        Vector3D point;
        double t = 0.0;
        if (!IntersectLines(XY(previous_), prevEndDir_, XY(corner_), newStartDir_, point, t)) {
            if (!SameDirection(prevEndDir_, newStartDir_))
                Raise(kErrCompensationUTurn);
        } else {
            if (t < 0.0)
                Raise(kErrCompensationIntersection);
            SetXY(corner_, point);
        }
    }
    Send(true);
}

// The held arc now ends at the corner: its end tangent and the sweep that is left. False when
// the corner lies beyond the arc's start (the sweep changed sign) or more than a turn away.
bool RadiusComp::CheckPreviousArc()
{
    if (!(prevArcRadius_ > tolerance_))
        return true;
    const Vector3D t = Tangent(prevArcRadius_, prevClockwise_, prevArcCentre_, corner_);
    prevSweep_ += AngleDifference(t, prevEndDir_);
    prevEndDir_ = t;
    if (std::fabs(prevSweep_) > 360.0)
        return false;
    return prevClockwise_ ? prevSweep_ <= 0.0 : prevSweep_ >= 0.0;
}

// The new arc now starts at the corner, further along: what it has left to sweep is less by the
// angle its start tangent turned. A sweep of the wrong sign means the corner lies beyond the
// arc's end.
void RadiusComp::NewArcStartMoved()
{
    if (!(newArcRadius_ > tolerance_))
        return;
    const Vector3D t = Tangent(newArcRadius_, newClockwise_, newArcCentre_, corner_);
    newSweep_ -= AngleDifference(t, newStartDir_);
    newStartDir_ = t;
    if (newClockwise_ ? newSweep_ > 0.0 : newSweep_ < 0.0)
        Raise(kErrCompensationIntersection);
}

// Passes the held segment, now ending at corner_, to the next stage, then the commands that
// waited behind it. contour: a segment of the contour itself, not the approach or departure.
void RadiusComp::Send(bool contour)
{
    const MachineState* view = attachedState;
    if (view) {
        const AxisVector m = view->GetCurrTransformation().ToMachine(corner_);
        for (int axis = 0; axis < 2; ++axis)
            if (m[axis] < view->GetAxisMinLimit(axis) - tolerance_ || m[axis] > view->GetAxisMaxLimit(axis) + tolerance_)
                Raise(kErrCompensationRange);
    }
    // A contour line whose offset runs backwards would cut into the wall it follows.
    if (contour && !prevIsArc_ && Dot(XY(corner_) - XY(previous_), prevEndDir_) < -tolerance_)
        Raise(kErrCompensationIntersection);

    next_->SetLineTag(tag_);
    const bool arc = prevIsArc_ && std::hypot(corner_[0] - prevArcCentre_.x, corner_[1] - prevArcCentre_.y) > tolerance_;
    if (!arc) {
        // An arc of no radius is the tool standing still while it turns: only the other axes move.
        next_->AddLine(corner_, feed_, prevRapid_, nullptr, prevNoTurn_);
    } else {
        prevArcCentre_.z = corner_[2];
        double cx = prevArcCentre_.x;
        double cy = prevArcCentre_.y;
        if (!CheckRadiusOk(previous_[0], previous_[1], cx, cy, corner_[0], corner_[1]))
            Raise(kErrRadiusDiffers);
        prevArcCentre_.x = cx;
        prevArcCentre_.y = cy;
        next_->SetArcStart({previous_[0], previous_[1], previous_[2]}, prevClockwise_);
        next_->AddArc(corner_, prevArcCentre_, feed_, 2, prevClockwise_);
    }
    SendWaiting();
}

// The commands and moves without XY travel that waited behind the segment just sent; the moves
// run at its offset end, which then takes their other axes.
void RadiusComp::SendWaiting()
{
    if (waiting_.empty())
        return;
    // Taken first: a call may throw (a stop request) and nothing may be sent twice.
    std::vector<Waiting> waiting;
    waiting.swap(waiting_);
    for (const Waiting& w : waiting) {
        if (next_->GetLineTag() != w.line)
            next_->SetLineTag(w.line);
        if (!w.isMove) {
            next_->AddCmd(w.command);
            continue;
        }
        AxisVector target = w.target;
        target[0] = corner_[0];
        target[1] = corner_[1];
        next_->AddLine(target, w.feed, w.rapid, nullptr, w.noTurn);
        corner_ = target;
    }
}

void RadiusComp::Shift()
{
    previous_ = corner_;
    corner_ = programmed_;
    feed_ = newFeed_;
    prevEndDir_ = newEndDir_;
    prevIsArc_ = newIsArc_;
    prevArcRadius_ = newArcRadius_;
    prevArcCentre_ = newArcCentre_;
    prevClockwise_ = newClockwise_;
    prevSweep_ = newSweep_;
    prevRapid_ = newRapid_;
    prevNoTurn_ = newNoTurn_;
}

// ---- geometry on X and Y ----------------------------------------------------------------------

AxisVector RadiusComp::Offset(const Vector3D& d, const AxisVector& point) const
{
    AxisVector p = point;
    if (mode_ == kLeft) {
        p[0] -= radius_ * d.y;
        p[1] += radius_ * d.x;
    } else {
        p[0] += radius_ * d.y;
        p[1] -= radius_ * d.x;
    }
    return p;
}

bool RadiusComp::AdjustRadius(bool clockwise, double& radius) const
{
    const bool grows = mode_ == kLeft ? clockwise : !clockwise;
    const double r = grows ? radius + radius_ : radius - radius_;
    if (r < 0.0)
        return false;
    radius = r;
    return true;
}

// The arc from q to p that meets p in the given direction: its centre lies on the normal at p and
// on the perpendicular bisector of p and q, its direction follows from the side the centre lies
// on. Without such a centre the move becomes a line.
void RadiusComp::ArcCentreThrough(const AxisVector& p, const Vector3D& direction, const AxisVector& q,
                                  bool& clockwise, bool& isArc, Vector3D& centre) const
{
    const Vector3D normal = XY(Offset(direction, AxisVector())); // towards the tool side
    const Vector3D mid((p[0] + q[0]) / 2.0, (p[1] + q[1]) / 2.0, 0.0);
    const Vector3D bisector(-(p[1] - q[1]), p[0] - q[0], 0.0);
    Vector3D point;
    double t = 0.0;
    if (!IntersectLines(XY(p), normal, mid, bisector, point, t)) {
        isArc = false;
        return;
    }
    centre.x = point.x;
    centre.y = point.y;
    // Counter-clockwise travel keeps the centre on its left.
    const bool centreLeft = mode_ == kLeft ? t > 0.0 : t < 0.0;
    clockwise = !centreLeft;
}

// The point where the line a + s d meets the circle, on the side of the hint, written over the
// hint. A line that misses the circle by no more than the tolerance touches it at its foot.
bool RadiusComp::LineCircle(const AxisVector& a, const Vector3D& d, const Vector3D& c, double r,
                            AxisVector& hint) const
{
    const Vector3D n(-d.y, d.x, 0.0);
    Vector3D foot;
    double t = 0.0;
    if (!IntersectLines(c, n, XY(a), d, foot, t))
        return false;
    const double e = std::fabs(t) - r;
    double h = 0.0;
    if (e < 0.0) {
        h = std::sqrt(r * r - t * t);
        if (!SameDirection(d, XY(hint) - foot))
            h = -h;
    } else if (e > tolerance_) {
        return false;
    }
    SetXY(hint, foot + d * h);
    return true;
}

// The intersection of two circles on the side of the hint, written over the hint.
bool RadiusComp::CircleCircle(const Vector3D& c1, double r1, const Vector3D& c2, double r2, AxisVector& hint) const
{
    const Vector3D v(c2.x - c1.x, c2.y - c1.y, 0.0);
    const double dist = std::hypot(v.x, v.y);
    if (dist >= tolerance_) {
        if (dist > tolerance_ + r1 + r2 || std::fabs(r1 - r2) > tolerance_ + dist)
            return false;
        const double a = (dist * dist + r1 * r1 - r2 * r2) / (2.0 * dist);
        const Vector3D u = v * (1.0 / dist);
        const Vector3D m(c1.x + a * u.x, c1.y + a * u.y, 0.0);
        const Vector3D n(-u.y, u.x, 0.0);
        const double square = r1 * r1 - a * a;
        double h = square > 0.0 ? std::sqrt(square) : 0.0;
        if (!SameDirection(n, XY(hint) - Vector3D(c2.x, c2.y, 0.0)))
            h = -h;
        SetXY(hint, m + n * h);
        return true;
    }
    // Concentric: the point at the mean radius towards the hint.
    if (std::fabs(r1 - r2) > tolerance_)
        return false;
    const Vector3D m(c1.x + v.x / 2.0, c1.y + v.y / 2.0, 0.0);
    const Vector3D w = m - XY(hint);
    const double length = std::hypot(w.x, w.y);
    if (!(length > kDirEpsilon))
        return false;
    SetXY(hint, XY(hint) + w * (1.0 - ((r1 + r2) / 2.0) / length));
    return true;
}

} // namespace talvex

// The real machine's look-ahead: each programmed move is taken into machine coordinates,
// checked and queued one deep, so that the corner to the next move is known before the move
// goes out. The corner decides between an exact stop and a cut corner taken at the corner
// velocity. Worker thread only.
#include "motion/RealMachine.h"

#include "core/Geometry.h"
#include "core/Logging.h"
#include "interp/Condition.h"
#include "interp/GCodeParser.h"
#include "machine/AxisConfig.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "motion/MappedSegments.h"
#include "motionrules/CornerVelocity.h"
#include "motionrules/SoftLimits.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <utility>
#include <vector>

namespace talvex {

namespace {

constexpr int kLookaheadKnifeAxis = 5;
constexpr double kLookaheadCycle = 0.005;
constexpr double kTinyVelocity = 2.220446049250313e-16;

double PositionTol()
{
    return GetAxisParameters().PositionTolerance;
}

bool ConstantVelocity(const MachineState& view)
{
    return view.TestModalBit(kModalContinuous);
}

AxisVector Normalized(AxisVector v)
{
    NormalizeMove(v);
    return v;
}

// Moves X, Y and Z alone keep within their accelerations at the X/Y/Z minimum.
bool MovesBeyondXyz(const AxisVector& move)
{
    const double* m = move.Data();
    return std::any_of(m + 3, m + kAxisCount, [](double v) { return v != 0; });
}

double CosineXyz(const AxisVector& move1, const AxisVector& move2)
{
    const double* a = move1.Data();
    const double* b = move2.Data();
    const double la = std::sqrt(a[0] * a[0] + a[1] * a[1] + a[2] * a[2]);
    const double lb = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
    return la > 0 && lb > 0 ? (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (la * lb) : 1.0;
}

// The turn from the move before the pending one to the new one is sharper than the corner
// between the pending move and the new one: the two corners turn the same way (a zig-zag's
// undo each other).
bool TurnsOnTheSameWay(const AxisVector& before, const AxisVector& pending, const AxisVector& next)
{
    return CosineXyz(before, next) < CosineXyz(pending, next);
}

// The point of an arc at the angle and height, in program coordinates.
AxisVector PointOnArc(const AxisVector& start, const Vector3D& centre, int n, double radius, double angle,
                      double height)
{
    AxisVector p = start;
    const int i1 = (n + 1) % 3;
    const int i2 = (n + 2) % 3;
    const double a = angle * std::numbers::pi / 180;
    p[i1] = centre.AtConst(i1) + radius * std::cos(a);
    p[i2] = centre.AtConst(i2) + radius * std::sin(a);
    p[n] = height;
    return p;
}

// A bend is taken with 0.8 of the corner acceleration (CornerVelocity.cpp), which leaves 0.6 to
// a change of velocity along it, square to the bend: half, as the module's velocity lags its
// words a little.
constexpr double kPieceRampShare = 0.5;

double Square(double v)
{
    return v * v;
}

// The share of the centripetal acceleration an arc entered from a slower corner may use; the
// module's ramp along it takes the rest.
constexpr double kArcRampShare = 0.5;

// Along an arc each axis takes the ramp and the centripetal acceleration square to it. Up to this
// share of centripetal a ramp at the whole acceleration stays within 1.02 of it; an arc from a
// stop above it ramps, a hold too, at a share that leaves room for kArcRampShare.
constexpr double kArcFreeShare = 0.2;
constexpr double kArcHoldShare = 0.8;

} // namespace

double RealMachine::LargestMaxVelocity() const
{
    const AxisParameters& axes = GetAxisParameters();
    const AxisMap& map = GetAxisMap();
    const bool knife = GetMachineSettings().MachineType == kKnifeCutter;
    double v = 0;
    for (int a = 0; a < kAxisCount; ++a) {
        if (!map.IsAxisUsed(a) || (knife && a == kLookaheadKnifeAxis))
            continue;
        v = std::max(v, axes.Axes[static_cast<std::size_t>(a)].MaxVelocity);
    }
    return v;
}

// ---- the moves ----------------------------------------------------------------------------------

void RealMachine::AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until,
                          bool noTangentialTurn)
{
    const Error_t error = BeginMotion(false);
    if (error.code != kOk)
        RaiseMotionError(error);
    const Transformation& level = lookahead_.GetCurrTransformation();
    const AxisVector targetM = level.ToMachine(target);
    LogMessage(0x1003, "AddLine Zo=%f tag=%d", level.GetTotalOffset()[2], level.GetTag());
    new_.delta = targetM - QueuedEnd();
    new_.length = new_.delta.Length();
    const double tol = PositionTol();
    if (ConstantVelocity(lookahead_) && new_.length < 0.1 * GetMachineSettings().TrajectTol)
        return;
    if (new_.length < tol)
        return;
    new_.startDir = new_.endDir = Normalized(new_.delta);
    RestartTraceCounter();

    if (rapid) {
        DoLastMove(true);
        double v = LargestMaxVelocity();
        if (tanOn_ && std::fabs(new_.delta[kLookaheadKnifeAxis]) > tol) {
            // The knife turns the short way: from 350 to 10 degrees by +20.
            const double turn = std::remainder(new_.delta[kLookaheadKnifeAxis], 360.0);
            const double oldC = pending_.end[kLookaheadKnifeAxis];
            pending_.end[kLookaheadKnifeAxis] = targetM[kLookaheadKnifeAxis] - turn;
            LogMessage(0x804, "Rapid CTurn oldC=%f newC=%f", oldC, pending_.end[kLookaheadKnifeAxis]);
            v = std::max(v, GetAxisParameters().Axes[kLookaheadKnifeAxis].MaxVelocity);
        }
        PointToPointMove(targetM, 3 * v, kOverrideInForce);
    } else if (until && !until->IsEmpty()) {
        DoLastMove(true);
        WaitStopSync(false);
        // The machine's stop conditions, and the UNTIL input when it is a single pin term.
        StopCondition condition;
        condition.Assign(stopCondition_);
        int signal = 0;
        bool expected = false;
        if (until->GetSinglePinTerm(signal, expected))
            condition.AddSignal(signal, false, !expected);
        const ProbeEnd end = ProbeMove(targetM, feed, condition);
        // A limit switch is no measurement: one pressed before the move, or one on another
        // module (the software check stops with -102 too), ends the program.
        if (end != ProbeEnd::kReached && stopCondition_.CheckInputs(false) != 0)
            RaiseMotionError(Error_t(kErrLimitSwitch));
    } else {
        feed *= 1.5;
        SetFeedFactorAtStart(2.0 / 3.0);
        new_.tangential = IsKnifeToolActive() && !noTangentialTurn;
        if (new_.tangential)
            new_.delta[kLookaheadKnifeAxis] = 0;
        LimitFeedByAxisVelocity(new_.delta, feed);
        if (vmaxSent_ > 0 && feed > vmaxSent_)
            feed = vmaxSent_;
        new_.isArc = false;
        new_.velocity = feed;
        if (level.IsMappingActive()) {
            const AxisVector from = lookahead_.GetPosition();
            const AxisVector way = target - from;
            const double length = way.Length();
            const bool knife = new_.tangential;
            const double c = targetM[kLookaheadKnifeAxis];
            QueuePieces(length, feed * kLookaheadCycle / level.GetScale(), feed, [&](double s) {
                AxisVector p = level.ToMachine(from + way * (s / length));
                if (knife)
                    p[kLookaheadKnifeAxis] = c;
                return p;
            });
        } else {
            new_.end = targetM;
            AddSegment();
        }
    }
    lookahead_.SetLastDirection(new_.startDir);
    lookahead_.SetPosition(target);
}

void RealMachine::AddArc(const AxisVector& target, const Vector3D& centre, double feed, int n, bool clockwise)
{
    const Error_t error = BeginMotion(false);
    if (error.code != kOk)
        RaiseMotionError(error);
    if (n < 0 || n > 2)
        return;
    const int i1 = (n + 1) % 3;
    const int i2 = (n + 2) % 3;
    const AxisVector s = lookahead_.GetPosition();
    const ArcTangentSet arc =
        ArcTangents(s[i1], s[i2], centre.AtConst(i1), centre.AtConst(i2), target[i1], target[i2], clockwise);
    const bool knife = IsKnifeToolActive();
    double knifeTime = 0;
    if (knife) {
        if (n != 2)
            Raise(kErrKnifeNotXy);
        const double v = GetAxisParameters().Axes[kLookaheadKnifeAxis].MaxVelocity;
        knifeTime = v > 0 ? arc.span / v : 0.0;
    }
    const Vector3D s3(s[0], s[1], s[2]);
    const Vector3D t3(target[0], target[1], target[2]);
    if (const int check = CheckSoftLimitsArc(lookahead_, s3, centre, t3, clockwise, n, arc.radius, arc.startAngle,
                                             arc.endAngle, arc.span))
        Raise((check & kRangeKeepout) != 0 ? kErrKeepoutCollision : kErrArcOutOfRange);

    const Transformation& level = lookahead_.GetCurrTransformation();
    const double scale = level.GetScale();
    const double helix = target[n] - s[n];
    const double arcLen = arc.span * arc.radius * std::numbers::pi / 180;
    const double length = std::hypot(arcLen, helix) * scale;
    const double tol = PositionTol();
    if (length < tol)
        return;
    if (arc.span < 90 && (1 - std::cos(arc.span * std::numbers::pi / 180)) * arc.radius * scale < tol) {
        AddLine(target, feed, false, nullptr, false);
        return;
    }
    RestartTraceCounter();
    SetFeedFactorAtStart(2.0 / 3.0);
    feed *= 1.5;
    const double knifeOffset = arc.endAngle > arc.startAngle ? 90.0 : -90.0;

    if (!level.IsDistortedOrMapped()) {
        CheckCircularVelocity(level, n, arcLen * scale, helix * scale, arc.radius, feed);
        // The module runs straight from position to position and averages over its filter time
        // (CornerTime when blending, never below its shortest filter): it cuts into the arc by
        // v^2 / r x (T^2 / 24 + cycle^2 / 12), which stays within TrajectTol in either mode
        // whatever the plane's axes could take. No tolerance set asks for nothing.
        if (GetMachineSettings().TrajectTol > 0) {
            const double t = std::max(ConstantVelocity(lookahead_) ? CornerTime() : 0.0, kShortestFilter);
            const double cut = (t * t / 24 + kLookaheadCycle * kLookaheadCycle / 12) / (arc.radius * scale);
            feed = std::min(feed, std::sqrt(GetMachineSettings().TrajectTol / cut));
        }
        if (vmaxSent_ > 0 && feed > vmaxSent_)
            feed = vmaxSent_;
        if (knife && knifeTime > 0)
            feed = std::min(feed, length / knifeTime);
        AxisVector startDir;
        AxisVector endDir;
        startDir[i1] = arc.startTanX;
        startDir[i2] = arc.startTanY;
        endDir[i1] = arc.endTanX;
        endDir[i2] = arc.endTanY;
        startDir[n] = endDir[n] = arcLen > 0 ? helix / arcLen : 0;
        new_.normalAxis = n;
        new_.centre = centre;
        new_.radius = arc.radius;
        new_.startAngle = arc.startAngle;
        new_.endAngle = arc.endAngle;
        new_.level = level;
        new_.length = length;
        new_.end = level.ToMachine(target);
        new_.startDir = Normalized(level.ToMachine(s + startDir) - QueuedEnd());
        new_.endDir = Normalized(level.ToMachine(target + endDir) - new_.end);
        new_.delta = new_.end - QueuedEnd();
        // From a slower corner (a stop) the module ramps up along the arc with its whole
        // acceleration, on top of the centripetal one: the arc then leaves room for the ramp.
        const double joint = JointVelocity(
            ConstantVelocity(lookahead_) ? new_.startDir * (feed * filterTime_ * 0.5) : new_.startDir, feed);
        if (joint < feed) {
            const MachineSettings& settings = GetMachineSettings();
            const AxisParameters& axes = GetAxisParameters();
            const double a = settings.CvAccLimited ? settings.CvAcceler
                                                   : std::min(axes.Axes[static_cast<std::size_t>(i1)].WorkAcceler,
                                                              axes.Axes[static_cast<std::size_t>(i2)].WorkAcceler);
            feed = std::min(feed, std::max(joint, std::sqrt(kArcRampShare * a * arc.radius * scale)));
            new_.curvesFromStop =
                joint < kTinyVelocity && Square(feed) > kArcFreeShare * a * arc.radius * scale;
        }
        new_.velocity = feed;
        new_.isArc = true;
        new_.tangential = knife;
        if (knife) {
            const double c = clockwise ? arc.endAngle - 90 : arc.endAngle + 90;
            new_.end[kLookaheadKnifeAxis] = level.TransformAngle(c);
        }
        lookahead_.SetPosition(target);
        lookahead_.SetLastDirection(new_.endDir);
        AddSegment();
        return;
    }

    // Distorted or mapped: straight pieces at equal parameter steps, timed by the whole arc.
    const double time = std::max(length / feed, knifeTime);
    const double velocity = std::min(feed, vmaxSent_ > 0 ? vmaxSent_ : feed);
    QueuePieces(1.0, kLookaheadCycle / time, velocity, [&](double u) {
        const double angle = arc.startAngle + u * (arc.endAngle - arc.startAngle);
        AxisVector p = level.ToMachine(PointOnArc(s, centre, n, arc.radius, angle, s[n] + u * helix));
        if (knife)
            p[kLookaheadKnifeAxis] = level.TransformAngle(angle + knifeOffset);
        return p;
    });
    lookahead_.SetPosition(target);
    lookahead_.SetLastDirection(new_.endDir);
}

void RealMachine::QueuePieces(double end, double h, double velocity,
                              const std::function<AxisVector(double)>& pointAt)
{
    using Piece = MappedPiece;
    std::vector<Piece> pieces = LayMappedPieces(
        QueuedEnd(), end, h, velocity, ConstantVelocity(lookahead_) ? CornerTime() : 0.0, pointAt,
        [this](const AxisVector& from, const AxisVector& to) {
            if (const int check = CheckSoftLimitsLine(lookahead_, false, from, to, true))
                Raise((check & kRangeKeepout) != 0 ? kErrKeepoutCollision : kErrNumberOutOfRange);
        },
        [this](int code) { Raise(code); });
    // The module ramps from one piece's velocity to the next at the polyline's acceleration,
    // on top of the bend each piece's velocity leaves room for: the velocities change from
    // piece to piece with the share of the acceleration the bend leaves, so that both together
    // stay within it.
    const double ramp = kPieceRampShare * MinAxisWorkAccelXYZ();
    const auto rampFrom = [ramp](const Piece& from, Piece& to) {
        const double reach = std::sqrt(Square(from.velocity) + 2 * ramp * (to.end - from.end).Length());
        to.velocity = std::min(to.velocity, reach);
    };
    // The move's ends ramp from the corner before it and to the one after it (or a stop), at
    // the share the bends leave; a move the map leaves straight is left to the module's ramps,
    // as an unmapped one.
    const AxisVector start = QueuedEnd();
    bool straight = true;
    double at = 0;
    for (const Piece& piece : pieces) {
        if (!straight)
            break;
        const AxisVector& last = pieces.back().end;
        if (DistanceFromChord(start, pointAt((at + piece.at) / 2), last) > PositionTol() ||
            DistanceFromChord(start, piece.end, last) > PositionTol())
            straight = false;
        at = piece.at;
    }
    const double endRamp = straight ? std::numeric_limits<double>::infinity() : ramp;
    if (!pieces.empty()) {
        Piece& first = pieces.front();
        const double joint = JointVelocity(first.end - start, first.velocity);
        first.velocity = std::min(first.velocity, std::sqrt(Square(joint) + 2 * endRamp * (first.end - start).Length()));
    }
    for (std::size_t k = 1; k < pieces.size(); ++k)
        rampFrom(pieces[k - 1], pieces[k]);
    for (std::size_t k = pieces.size(); k-- > 1;)
        rampFrom(pieces[k], pieces[k - 1]);
    // The next move's corner is not known yet: the pieces from where the move could no longer
    // stop by its end at the ramp wait for it. An unmapped move keeps its end so, as it waits
    // whole.
    std::size_t held = pieces.size();
    double stop = 0;
    while (held > 0 && !straight) {
        --held;
        const AxisVector& from = held > 0 ? pieces[held - 1].end : QueuedEnd();
        stop = std::min(pieces[held].velocity,
                        std::sqrt(Square(stop) + 2 * endRamp * (pieces[held].end - from).Length()));
        if (held > 0 && pieces[held - 1].velocity <= stop)
            break;
    }
    const bool tangential = IsKnifeToolActive();
    // The flag goes with these pieces alone, also when one of them fails.
    struct MoveEnd {
        bool& flag;
        bool& bends;
        ~MoveEnd() { flag = bends = false; }
    } moveEnd{new_.continuesMove, new_.bends};
    new_.continuesMove = false;
    new_.bends = !straight;
    for (std::size_t k = 0; k < held; ++k) {
        if (AddStraightPiece(pieces[k].end, pieces[k].velocity, tangential))
            new_.continuesMove = true;
    }
    for (std::size_t k = held; k < pieces.size(); ++k)
        held_.push_back({pieces[k].end, pieces[k].velocity, endRamp, k > 0, tangential, lineTag});
}

bool RealMachine::AddStraightPiece(const AxisVector& end, double velocity, bool tangential)
{
    new_.delta = end - QueuedEnd();
    new_.length = new_.delta.Length();
    if (new_.length < PositionTol())
        return false;
    new_.startDir = new_.endDir = Normalized(new_.delta);
    new_.end = end;
    new_.isArc = false;
    new_.curvesFromStop = false;
    new_.velocity = velocity;
    new_.tangential = tangential;
    AddSegment();
    return true;
}

double RealMachine::JointVelocity(const AxisVector& out, double velocity) const
{
    const bool cv = ConstantVelocity(lookahead_);
    AxisVector in;
    double before = 0;
    if (!held_.empty()) {
        in = held_.back().end - (held_.size() > 1 ? held_[held_.size() - 2].end : pending_.end);
        before = held_.back().velocity;
    } else if (hasPending_) {
        in = pending_.delta;
        if (pending_.isArc)
            in = cv ? pending_.endDir * (pending_.velocity * filterTime_ * 0.5) : pending_.endDir;
        before = pending_.velocity;
    } else {
        return 0;
    }
    const AxisVector& at = held_.empty() ? pending_.end : held_.back().end;
    const double vCorn = MaxCornerVelocity(in, at, out, velocity, cv);
    // In exact stop a held tail slows to the corner; a segment sent whole stops before it.
    if (vCorn < kTinyVelocity || (!cv && (vCorn < velocity || (held_.empty() && vCorn < before))))
        return 0;
    return std::min(vCorn, before);
}

void RealMachine::ReleaseHeldPieces(const MotionSegment* next)
{
    if (held_.empty())
        return;
    double velocity = 0;
    if (next) {
        AxisVector out = next->end - QueuedEnd();
        if (next->isArc)
            out = ConstantVelocity(lookahead_) ? next->startDir * (next->velocity * filterTime_ * 0.5) : next->startDir;
        velocity = JointVelocity(out, next->velocity);
    }
    std::vector<HeldPiece> pieces = std::move(held_);
    held_.clear();
    for (std::size_t k = pieces.size(); k-- > 0;) {
        const AxisVector& from = k > 0 ? pieces[k - 1].end : pending_.end;
        pieces[k].velocity = std::min(pieces[k].velocity, std::sqrt(Square(velocity) + 2 * pieces[k].ramp *
                                                                                      (pieces[k].end - from).Length()));
        velocity = pieces[k].velocity;
    }
    // Changes and S words programmed after the move take effect behind its last piece, and the
    // pieces show their own line.
    StateChangeList changes;
    changes.Transfer(changeQueue_);
    const int sHeld = std::exchange(sHeld_, 0);
    const int line = lineTag;
    for (const HeldPiece& piece : pieces) {
        lineTag = piece.line;
        new_.continuesMove = piece.continuesMove;
        new_.bends = true; // only a move the map bends holds pieces back
        AddStraightPiece(piece.end, piece.velocity, piece.tangential);
    }
    lineTag = line;
    sHeld_ = sHeld;
    changeQueue_.Transfer(changes);
    new_.continuesMove = false;
    new_.bends = false;
}

void RealMachine::SetArcStart(const Vector3D& start, bool clockwise)
{
    StateChange* change = StateChange::NewCopy(MachineCommand('G', clockwise ? 2 : 3));
    change->target = lookahead_.GetPosition();
    change->target[0] = start.x;
    change->target[1] = start.y;
    change->target[2] = start.z;
    change->Execute(lookahead_);
    // The start is in program coordinates, the pending end in machine coordinates.
    const AxisVector startM = lookahead_.GetCurrTransformation().ToMachine(change->target);
    PropagateChange(change);
    const AxisParameters& axes = GetAxisParameters();
    for (int i = 0; i < 3; ++i) {
        const double resolution = axes.Axes[static_cast<std::size_t>(i)].Resolution;
        if (resolution > 0 && std::fabs(startM[i] - QueuedEnd()[i]) <= 0.5 / resolution)
            QueuedEnd()[i] = startM[i];
    }
}

// ---- the queue ----------------------------------------------------------------------------------

void RealMachine::AddSegment()
{
    if (!held_.empty()) {
        const MotionSegment next = new_;
        ReleaseHeldPieces(&next);
        new_ = next;
    }
    const bool cv = ConstantVelocity(lookahead_);
    const double span = new_.length;
    // A polyline ramps with the X/Y/Z acceleration, lower where a move would take an axis (a
    // slow rotary one) beyond its own; a move that needs less than the polyline has starts one.
    double accel = MinAxisWorkAccelXYZ();
    if (MovesBeyondXyz(new_.delta))
        accel = std::min(accel, MaxAccelAlongMove(new_.delta));
    // The module ramps a polyline at its acceleration, a hold too: where the map bends the
    // path, with the share the bends leave, as the pieces are planned. A bent move in a polyline
    // that ramps faster starts its own, or a Stop there would take the axes beyond theirs.
    if (new_.bends)
        accel *= kPieceRampShare;
    if (std::exchange(new_.curvesFromStop, false))
        accel *= kArcHoldShare;
    // A factor still owed starts a polyline too: the motion ahead ends at its own.
    if (!hasPending_ || accel < accel_ || feedFactorOwed_ != 0) {
        if (hasPending_) {
            DoLastMove(true);
            ChangeVelocity(0);
        }
        const double vmax = LargestMaxVelocity();
        new_.velocity = std::min(new_.velocity, vmax);
        StartNewPolyLine(accel, vmax, cv ? CornerTime() : 0);
        TakeFeedFactorOwed();
        PromoteNewSegment();
        beforePendingValid_ = false;
        return;
    }
    if (pending_.isArc)
        pending_.delta = cv ? pending_.endDir * (pending_.velocity * filterTime_ * 0.5) : pending_.endDir;
    AxisVector newDelta = new_.delta;
    if (new_.isArc)
        newDelta = cv ? new_.startDir * (new_.velocity * filterTime_ * 0.5) : new_.startDir;
    // Exact stops belong to the program's corners. Between the pieces of a mapped move the path
    // turns by the map's bend over a cycle's travel, where the jerk rule (without MaxJumpVel,
    // at any turn) stopped at every piece and the move ran off its feed. The bend is limited as
    // a blended corner is, by the path's curvature: the move keeps its feed where the map is
    // flat and slows where it bends, with every axis within its acceleration. Such a bend is no
    // corner of the program: the CV-mode angle limit makes no stop of it.
    const bool bend = !cv && new_.continuesMove;
    const auto cornerVelocity = [&](const AxisVector& in, const AxisVector& at, const AxisVector& out) {
        return new_.continuesMove ? MaxBendVelocity(in, at, out, new_.velocity, filterTime_)
                                  : MaxCornerVelocity(in, at, out, new_.velocity, cv);
    };
    double vCorn = cornerVelocity(pending_.delta, pending_.end, newDelta);
    // The filter spreads a corner over velocity x filterTime of the path: when the pending move
    // is shorter than that, the corner before it and this one are one turn to the module, from
    // the move before it to the new one. Slower than its length over filterTime they are apart.
    // Along a curve of even short moves the curvature rule keeps the path: a move short against
    // those around it (a chamfer, a step) makes two corners one.
    if (cv && beforePendingValid_ && vCorn >= kTinyVelocity && pendingSpan_ < vCorn * filterTime_ &&
        2 * pendingSpan_ < span && 2 * pendingSpan_ < beforePending_.Length() &&
        TurnsOnTheSameWay(beforePending_, pending_.delta, newDelta)) {
        const double vBoth = cornerVelocity(beforePending_, pending_.start, newDelta);
        vCorn = std::min(vCorn, std::max(vBoth, pendingSpan_ / filterTime_));
    }
    const AxisVector cornerIn = pending_.delta;

    if (vCorn < kTinyVelocity || (!cv && !bend && (vCorn < pending_.velocity || vCorn < new_.velocity))) {
        DoLastMove(true);
        ChangeVelocity(0);
        LogMessage(0x803, "vCorn nearly Zero!");
        PromoteNewSegment();
        beforePendingValid_ = false;
        return;
    }
    if (vCorn < pending_.velocity) {
        // Without the filter (exact stop) nothing spreads the corner: the whole piece slows.
        const double h = pending_.velocity * filterTime_;
        if (h > 0 && pending_.length > h) {
            const AxisVector end = pending_.end;
            const double endAngle = pending_.endAngle;
            CutPendingSegment(pending_.length - h / 2);
            LogMessage(0x804, "AddSegment() cut before corner l=%f", h / 2);
            DoLastMove(false);
            pending_.start = pending_.end;
            pending_.startAngle = pending_.endAngle;
            pending_.end = end;
            pending_.endAngle = endAngle;
            pending_.delta = end - pending_.start;
            pending_.length = h / 2;
            hasPending_ = true;
        } else {
            LogMessage(0x804, "AddSegment() slow down before corner");
        }
        pending_.velocity = vCorn;
    }
    // The pending segment goes out whatever the corner: the new one takes its place.
    DoLastMove(true);
    if (new_.velocity > vCorn) {
        const double o = new_.velocity * filterTime_;
        if (o > 0 && new_.length > o) {
            PromoteNewSegment();
            CutPendingSegment(o / 2);
            LogMessage(0x804, "AddSegment() cut after corner l=%f", o / 2);
            pending_.velocity = vCorn;
            DoLastMove(false);
            new_.length -= o / 2;
            new_.delta = new_.end - pending_.end;
            new_.startAngle = pending_.endAngle;
        } else {
            new_.velocity = vCorn;
            LogMessage(0x804, "AddSegment() slow down after corner");
        }
    }
    PromoteNewSegment();
    beforePending_ = cornerIn;
    pendingSpan_ = span;
    beforePendingValid_ = true;
}

void RealMachine::CutPendingSegment(double newLength)
{
    const double ratio = pending_.length > 0 ? newLength / pending_.length : 0.0;
    if (!pending_.isArc) {
        pending_.delta = pending_.delta * ratio;
        pending_.end = pending_.start + pending_.delta;
    } else {
        const int n = pending_.normalAxis;
        const Transformation& level = pending_.level;
        pending_.endAngle = pending_.startAngle + ratio * (pending_.endAngle - pending_.startAngle);
        const AxisVector a = level.FromMachine(pending_.start);
        const AxisVector b = level.FromMachine(pending_.end);
        AxisVector p = PointOnArc(a, pending_.centre, n, pending_.radius, pending_.endAngle,
                                  a[n] + (b[n] - a[n]) * ratio);
        const double c = pending_.end[kLookaheadKnifeAxis];
        pending_.end = level.ToMachine(p);
        // The knife's direction at the cut belongs to the end of the arc it turns along.
        if (pending_.tangential)
            pending_.end[kLookaheadKnifeAxis] = c;
    }
    pending_.length = newLength;
}

void RealMachine::PromoteNewSegment()
{
    pending_.start = pending_.end;
    pending_.endDir = new_.endDir;
    pending_.delta = new_.delta;
    pending_.velocity = new_.velocity;
    pending_.length = new_.length;
    pending_.isArc = new_.isArc;
    if (new_.isArc) {
        pending_.radius = new_.radius;
        pending_.centre = new_.centre;
        pending_.normalAxis = new_.normalAxis;
        pending_.startAngle = new_.startAngle;
        pending_.endAngle = new_.endAngle;
        pending_.level = new_.level;
    }
    hasPending_ = true;
    pending_.end = new_.end;
    pending_.tangential = new_.tangential;
    pendingLine_ = lineTag;
    // S words still held were programmed before this segment: its first position takes them.
    sHeldSent_ = sHeld_;
}

void RealMachine::DoLastMove(bool pushChanges)
{
    ReleaseHeldPieces(nullptr);
    if (hasPending_) {
        LogMessage(0x804, "DoLastMove()");
        if (pending_.isArc)
            MakeCircularMove();
        else
            MakeLinearMove();
        if (pushChanges)
            PushChangeQueue();
        hasPending_ = false;
    } else if (pushChanges && !changeQueue_.IsEmpty()) {
        PushChangeQueue();
    }
    pendingLine_ = lineTag;
}

void RealMachine::DropPendingSegment()
{
    hasPending_ = false;
    held_.clear();
}

} // namespace talvex

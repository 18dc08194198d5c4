/*
 * Moves a stored machine position along lines, arcs, jogs and direct moves in 10 ms steps. AddLine
 * and AddArc take program coordinates, convert them through the view's transformation, set feed_
 * and maxFeed_, and hand the path to a step loop that stores the position, waits and then calls
 * Callback. Paths that are not straight in machine coordinates are first cut into pieces by
 * MappedPieces and then run as short lines. The step loops stop short of the end, so their callers
 * store the exact end afterwards. timeCarry_ hands the time a move ran past its end to the next
 * move or dwell, and belongs to the worker alone; the atomic feeds and the locked position are
 * shared with the caller's threads.
 */
#include "motion/Simulation.h"

#include "core/Error.h"
#include "core/Geometry.h"
#include "core/MessageList.h"
#include "interp/GCodeParser.h"
#include "interp/JogTarget.h"
#include "io/IoMapping.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineCommand.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "motion/MappedSegments.h"
#include "motionrules/CornerVelocity.h"
#include "motionrules/SoftLimits.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <functional>
#include <numbers>
#include <string>
#include <thread>

namespace talvex {

namespace {

// The feed override slider of the window ends here (percent).
constexpr double kMaxFeedOverride = 150;
// Index of the C axis in an AxisVector, in degrees; the knife turns about it.
constexpr int kAxisC = 5;

double Tolerance()
{
    return GetAxisParameters().PositionTolerance;
}

Vector3D PointOf(const AxisVector& p)
{
    return {p[0], p[1], p[2]};
}

// Distances that sum up in steps count as reached within this share of the whole.
bool Below(double travel, double length)
{
    // The margin absorbs rounding: 0.1 added ten times gives 0.9999999999999999, which a plain
    // comparison with 1 would take as unfinished and spend one more step on.
    return travel < length - length * 1e-9;
}

} // namespace

void SteadySimulationClock::Sleep(int milliseconds)
{
    const auto now = std::chrono::steady_clock::now();
    const auto step = std::chrono::milliseconds(milliseconds);
    // A lag of up to 100 ms is caught up: 60 ms behind, the next sleeps return at once until the
    // deadline is ahead again. Beyond that the lag is dropped, or the machine would race through a
    // long row of steps without pausing.
    if (deadline_ + std::chrono::milliseconds(100) < now)
        deadline_ = now;
    deadline_ += step;
    std::this_thread::sleep_until(deadline_);
}

// programmedS_ starts at the default speed, so a spindle start before any S command already has a
// speed to report.
Simulation::Simulation(GCodeParser& interpreter, SimulationClock* clock)
    : WorkerBackEnd(interpreter), clock_(clock ? clock : &steadyClock_),
      programmedS_(GetMachineSettings().DefaultRPM)
{
}

Simulation::~Simulation()
{
    // The worker must not run on members that are going.
    Quit();
}

// ---- worker -------------------------------------------------------------------------------

bool Simulation::Init()
{
    return Start();
}

void Simulation::ExecuteCommand(WorkCmd& command, bool&)
{
    if (command.code == kWorkThc)
        GetThc().SetEnabled(command.flag1);
}

void Simulation::StartingActivity()
{
    // Overrun left by an earlier activity must not give this one a head start.
    timeCarry_ = 0;
}

void Simulation::RunEnded()
{
    // With both at 0 the feed display reads 0 and EffectiveFeed yields 0 until the next move sets
    // them.
    feed_ = 0;
    maxFeed_ = 0;
}

// check is a set of bits, 0 meaning within range. The keepout bit wins over the others; code names
// the error for the rest, which differs between lines and arcs.
void Simulation::RaiseRangeError(int check, int code)
{
    if (check != 0)
        Raise((check & kRangeKeepout) != 0 ? kErrKeepoutCollision : code);
}

void Simulation::Wait(int milliseconds)
{
    // Motion steps, dwells and the hold poll all wait through here, so one clock sets the pace of
    // them together.
    clock_->Sleep(milliseconds);
}

// ---- BackEnd: posting and direct operations -------------------------------------------------

void Simulation::SetOutputNow(int signal, bool on)
{
    // The lock spans lookup and store, so the pointer is used only while the mapping is held for
    // reading.
    auto lock = GetIoMapping().ReadLock();
    if (OutputSignal* output = GetIoMapping().GetOutputSignal(signal))
        output->IsOn = on;
}

bool Simulation::GetOutput(int signal)
{
    auto lock = GetIoMapping().ReadLock();
    const OutputSignal* output = GetIoMapping().GetOutputSignal(signal);
    return output && output->IsOn.load();
}

bool Simulation::GetInput(int signal)
{
    // Answered ahead of the mapping, so an Invert flag on this signal cannot make it read true.
    if (signal == 1)
        return false;
    auto lock = GetIoMapping().ReadLock();
    const InputSignal* input = GetIoMapping().GetInputSignal(signal);
    // The raw level of an idle input is low.
    return input && input->Invert;
}

void Simulation::SetFeedOverride(double percent)
{
    // The window's range: below 0 a move would run backwards without end, NaN would end it.
    if (!std::isfinite(percent))
        return;
    // Stored as a factor: 120 becomes 1.2, and 200 is cut to 1.5. At 0 a move under way stands
    // still but keeps stepping, and goes on when the override rises again.
    feedFactor_ = std::clamp(percent, 0.0, kMaxFeedOverride) / 100.0;
}

void Simulation::SetSpindleOverride(double percent)
{
    // Example: with S 20000 and a limit of 24000, 150 percent would ask for 30000, so 120 is
    // stored instead. A limit of 0 means none, and s must be above 0 because it is the divisor.
    const double s = programmedS_.load();
    const double limit = maxRpm_.load();
    if (limit != 0 && s > 0 && s * percent / 100.0 > limit)
        percent = limit / s * 100.0;
    spindleOverride_ = percent;
}

double Simulation::GetFeedOverride()
{
    return feedFactor_.load() * 100.0;
}

double Simulation::GetSpindleOverride()
{
    return spindleOverride_.load();
}

void Simulation::GetActPos(AxisVector& position)
{
    position = Position();
}

double Simulation::GetFeed()
{
    // feed_ is per second: 10 is reported as 600 per minute. The override is not contained in the
    // figure.
    return feed_.load() * 60.0;
}

double Simulation::GetSpindleSpeed()
{
    return spindleSpeed_.load();
}

int Simulation::GetCursor()
{
    return cursor_.load();
}

// ---- FrontEnd -------------------------------------------------------------------------------

void Simulation::SetLineTag(int line)
{
    FrontEnd::SetLineTag(line);
    // The atomic copy that GetCursor reads from other threads.
    cursor_ = line;
}

void Simulation::SetMaxRpm(double rpm)
{
    maxRpm_ = rpm;
}

void Simulation::ReadbackPosition(AxisVector& position)
{
    position = Position();
}

void Simulation::WaitForMachine()
{
    // Position() is in machine coordinates while the view works in program coordinates, hence the
    // conversion.
    if (attachedState)
        attachedState->SetPosition(attachedState->GetCurrTransformation().FromMachine(Position()));
}

void Simulation::SetArcStart(const Vector3D& start, bool)
{
    if (attachedState)
        attachedState->SetArcStart(start);
}

AxisVector Simulation::Position() const
{
    // An AxisVector holds several values; without the lock a display thread could read some axes
    // from one step and the rest from the next.
    std::lock_guard lock(positionMutex_);
    return position_;
}

void Simulation::SetPosition(const AxisVector& position)
{
    std::lock_guard lock(positionMutex_);
    position_ = position;
}

double Simulation::EffectiveFeed() const
{
    // Example: a feed of 50 at 150 percent asks for 75, but a maximum of 60 holds it at 60. The
    // step loops call this anew at each step.
    return std::min(feed_.load() * feedFactor_.load(), maxFeed_.load());
}

void Simulation::AddLine(const AxisVector& target, double feed, bool rapid, const Condition*,
                         bool noTangentialTurn)
{
    if (!attachedState)
        return;
    MachineState& view = *attachedState;
    const Transformation& level = view.GetCurrTransformation();
    AxisVector start = Position();
    const AxisVector end = level.ToMachine(target);
    const bool knife = IsKnifeToolActive();
    // The knife turns on the spot; its turn is no part of the move.
    if (knife && !noTangentialTurn)
        start[kAxisC] = end[kAxisC];
    AxisVector delta = end - start;
    double length = delta.Length();
    // Neither position has been stored yet, so tiny moves add up instead of getting lost: with a
    // tolerance of 0.01, targets at 0.004 and 0.008 are skipped and the one at 0.012 runs from the
    // old start.
    if (length < Tolerance())
        return;
    view.SetLineRef(lineTag);

    if (rapid) {
        if (knife && std::fabs(delta[kAxisC]) > Tolerance()) {
            // The short way round.
            delta[kAxisC] = std::remainder(delta[kAxisC], 360.0);
            length = delta.Length();
        }
        // The axis that needs longest sets the time. Example: 100 at 50 per second takes 2 s and
        // 30 at 10 per second takes 3 s, so the move takes 3 s and its path feed is 104.4 / 3 =
        // 34.8. Axes without a maximum velocity are left out; if no axis gives a time, the
        // position goes straight to the end.
        double time = 0;
        const AxisParameters& axes = GetAxisParameters();
        for (int i = 0; i < kAxisCount; ++i) {
            const double v = axes.Axes[static_cast<std::size_t>(i)].MaxVelocity;
            if (v > 0)
                time = std::max(time, std::fabs(delta[i]) / v);
        }
        if (time > 0) {
            feed_ = length / time;
            // The override may slow a rapid down, never speed it past the slowest axis.
            maxFeed_ = feed_.load();
            AddLineInternal(delta, length, true);
        }
    } else if (feed > 0) {
        feed_ = feed;
        // 1.5 matches the top of the feed override, so 150 percent takes full effect unless an
        // axis limit lies lower.
        double limit = 1.5 * feed;
        LimitFeedByAxisVelocity(delta, limit);
        maxFeed_ = limit;
        if (knife) {
            AxisVector turned = Position();
            turned[kAxisC] = end[kAxisC];
            SetPosition(turned);
        }
        // A mapped line is straight only in program coordinates, so it is passed the program
        // target and not the machine delta.
        if (level.IsMappingActive())
            AddMappedLine(target, feed);
        else
            AddLineInternal(delta, length, false);
    }
    // A feed of 0 would never arrive: such a move ends at once.
    view.SetPosition(target);
    // The step loop last stored a point short of the end; this puts the position exactly on it, so
    // no error builds up over a program.
    SetPosition(end);
}

void Simulation::AddMappedLine(const AxisVector& target, double feed)
{
    const Transformation& level = attachedState->GetCurrTransformation();
    // Taken from the view, not from Position(), because s runs along the line in program units.
    const AxisVector from = attachedState->GetPosition();
    const AxisVector way = target - from;
    const double length = way.Length();
    const bool knife = IsKnifeToolActive();
    const double knifeC = level.ToMachine(target)[kAxisC];
    // The first guess of a step is the program length covered in 10 ms. The feed counts in machine
    // units, hence the division: feed 50 at scale 2 gives 0.5 machine units, or 0.25 in s.
    LayPieces(length, feed * kStepSeconds / level.GetScale(), 1.5 * feed, [&](double s) {
        AxisVector point = level.ToMachine(from + way * (s / length));
        // The knife keeps the target's angle over the whole line, whatever C the mapping yields
        // for a point between.
        if (knife)
            point[kAxisC] = knifeC;
        return point;
    });
}

std::vector<MappedPiece> Simulation::MappedPieces(double end, double h, double velocity,
                                                  const std::function<AxisVector(double)>& pointAt)
{
    MachineState& view = *attachedState;
    // The corner time counts only in continuous mode; otherwise the pieces are laid with a filter
    // time of 0.
    const double filterTime = view.TestModalBit(kModalContinuous) ? CornerTime() : 0.0;
    return LayMappedPieces(
        Position(), end, h, velocity, filterTime, pointAt,
        [&](const AxisVector& from, const AxisVector& to) {
            RaiseRangeError(CheckSoftLimitsLine(view, false, from, to, true), kErrNumberOutOfRange);
        },
        [this](int code) { Raise(code); });
}

void Simulation::LayPieces(double end, double h, double velocity, const std::function<AxisVector(double)>& pointAt)
{
    // The pieces the machine would lay, each no faster than the machine would run it.
    for (const MappedPiece& piece : MappedPieces(end, h, velocity, pointAt)) {
        // Measured from the stored position, which is the exact end of the piece before, so the
        // pieces join without gaps.
        const AxisVector way = piece.end - Position();
        const double top = maxFeed_.load();
        // The lower maximum holds for this piece alone. AddLineInternal may reduce it further for
        // the axes, so the move's own maximum is put back afterwards; otherwise one slow piece
        // would slow down the rest.
        maxFeed_ = std::min(top, piece.velocity);
        AddLineInternal(way, way.Length(), false);
        maxFeed_ = top;
        SetPosition(piece.end);
    }
}

void Simulation::AddLineInternal(const AxisVector& delta, double length, bool rapid)
{
    if (length <= 0)
        return;
    if (!rapid) {
        double limit = maxFeed_.load();
        LimitFeedByAxisVelocity(delta, limit);
        maxFeed_ = limit;
    }
    const AxisVector start = Position();
    double lastFeed = EffectiveFeed();
    // The carry is time, so it is turned into distance at this move's feed. If it covers the whole
    // move, the loop takes no step and the rest of the carry passes on.
    double travel = timeCarry_ * lastFeed;
    while (Below(travel, length)) {
        SetPosition(start + delta * (travel / length));
        const double feed = EffectiveFeed();
        // Keeps the last feed above 0, for turning the overrun back into time below. At a feed of
        // 0 travel stays put, but the wait and the callback go on, so the worker still responds.
        if (feed > 0)
            lastFeed = feed;
        travel += feed * kStepSeconds;
        Wait(kStepMs);
        Callback(0);
    }
    timeCarry_ = lastFeed > 0 ? std::max(0.0, (travel - length) / lastFeed) : 0.0;
}

void Simulation::AddArc(const AxisVector& target, const Vector3D& centre, double feed, int normalAxis,
                        bool clockwise)
{
    if (!attachedState || normalAxis < 0 || normalAxis > 2)
        return;
    MachineState& view = *attachedState;
    const Transformation& level = view.GetCurrTransformation();
    // Cyclic order of the axes: normal 2 gives the plane 0 and 1, normal 0 gives 1 and 2, normal 1
    // gives 2 and 0.
    const int i1 = (normalAxis + 1) % 3;
    const int i2 = (normalAxis + 2) % 3;
    const AxisVector start = view.GetPosition();
    const ArcTangentSet arc = ArcTangents(start[i1], start[i2], centre.AtConst(i1),
                                          centre.AtConst(i2), target[i1], target[i2], clockwise);
    const bool knife = IsKnifeToolActive();
    double knifeTime = 0;
    if (knife) {
        if (normalAxis != 2)
            Raise(kErrKnifeNotXy);
        const double v = GetAxisParameters().Axes[kAxisC].MaxVelocity;
        // The knife turns through the arc's whole span: 90 degrees at 45 degrees per second need 2
        // s, however short the path is.
        knifeTime = v > 0 ? std::fabs(arc.span) / v : 0.0;
    }
    const int check = CheckSoftLimitsArc(view, PointOf(start), centre, PointOf(target), clockwise, normalAxis,
                                         arc.radius, arc.startAngle, arc.endAngle, arc.span);
    // Comes before the short and flat cases below, so those are checked as arcs too, and before
    // any motion.
    RaiseRangeError(check, kErrArcOutOfRange);

    const double scale = level.GetScale();
    const double helix = target[normalAxis] - start[normalAxis];
    const double arcLength = std::fabs(arc.startAngle - arc.endAngle) * arc.radius * std::numbers::pi / 180.0;
    // Path along the helix in machine units. Example: radius 10 over 90 degrees is 15.71; with a
    // rise of 5 and scale 1 the length is 16.48.
    const double length = Length2D(arcLength, helix) * scale;
    if (length < Tolerance())
        return;
    // An arc that hardly leaves its tangent runs as a line: radius 10 over 1 degree departs by
    // 0.0015. The bound of 90 degrees is needed because the cosine comes back to 1 at a full
    // circle, which would then pass as flat.
    if (arc.span < 90 &&
        (1 - std::cos(arc.span * std::numbers::pi / 180.0)) * arc.radius * scale < Tolerance()) {
        AddLine(target, feed, false, nullptr, false);
        return;
    }
    view.SetLineRef(lineTag);
    if (feed > 0) {
        // Time at the programmed feed, stretched if the knife needs longer: length 20 at feed 10
        // takes 2 s, but 3 s if the turn takes 3 s.
        const double duration = std::max(length / feed, knifeTime);
        // The direction of travel is square to the radius: with a growing angle the knife stands
        // 90 degrees ahead of it, with a falling one 90 degrees behind.
        const double knifeOffset = arc.endAngle > arc.startAngle ? 90.0 : -90.0;
        feed_ = feed;
        maxFeed_ = 1.5 * feed;
        // Lines go in pieces only on an active mapping; arcs do so under a distortion as well.
        if (!level.IsDistortedOrMapped()) {
            double limit = maxFeed_.load();
            CheckCircularVelocity(level, normalAxis, arcLength * scale, helix * scale, arc.radius * scale,
                                  limit);
            maxFeed_ = limit;
            AddPlainArc(start, centre, normalAxis, arc.radius, arc.startAngle, arc.endAngle, helix, duration,
                        knifeOffset);
        } else {
            AddPiecedArc(start, centre, normalAxis, arc.radius, arc.startAngle, arc.endAngle, helix, duration,
                         knifeOffset);
        }
    }
    // Also reached with a feed of 0, when the arc ends at once as a line does.
    view.SetPosition(target);
    SetPosition(level.ToMachine(target));
}

namespace {

// The point of an arc at the angle and height, in program coordinates.
AxisVector ArcPoint(const AxisVector& start, const Vector3D& centre, int normalAxis, double radius,
                    double angle, double height)
{
    // Axes outside the plane and the normal keep their start values for the whole arc.
    AxisVector p = start;
    const int i1 = (normalAxis + 1) % 3;
    const int i2 = (normalAxis + 2) % 3;
    double x = 0;
    double y = 0;
    PolarToCartesian(angle, radius, x, y);
    p[i1] = centre.AtConst(i1) + x;
    p[i2] = centre.AtConst(i2) + y;
    p[normalAxis] = height;
    return p;
}

} // namespace

// Steps by the share of the arc done, from 0 to 1, so angle and height advance together. Example:
// a duration of 2 s gives 0.005 per step and 200 steps; at 150 percent, if the maximum allows it,
// 0.0075. feed_ must be above 0, as it is a divisor; AddArc calls this only then.
void Simulation::AddPlainArc(const AxisVector& start, const Vector3D& centre, int normalAxis, double radius,
                             double startAngle, double endAngle, double helix, double duration,
                             double knifeOffset)
{
    const Transformation& level = attachedState->GetCurrTransformation();
    const bool knife = IsKnifeToolActive();
    const double programmed = feed_.load();
    // The share of the arc done so far; at the programmed feed it grows by 10 ms / duration a step.
    double lastRate = EffectiveFeed() / programmed / duration;
    // The same carry as in AddLineInternal, here turned into a share of the arc instead of a
    // distance.
    double done = timeCarry_ * lastRate;
    while (Below(done, 1.0)) {
        const double angle = startAngle + done * (endAngle - startAngle);
        AxisVector point = level.ToMachine(
            ArcPoint(start, centre, normalAxis, radius, angle, start[normalAxis] + done * helix));
        if (knife)
            point[kAxisC] = angle + knifeOffset;
        SetPosition(point);
        const double rate = EffectiveFeed() / programmed / duration;
        if (rate > 0)
            lastRate = rate;
        done += rate * kStepSeconds;
        Wait(kStepMs);
        Callback(0);
    }
    timeCarry_ = lastRate > 0 ? std::max(0.0, (done - 1.0) / lastRate) : 0.0;
}

void Simulation::AddPiecedArc(const AxisVector& start, const Vector3D& centre, int normalAxis, double radius,
                              double startAngle, double endAngle, double helix, double duration,
                              double knifeOffset)
{
    const Transformation& level = attachedState->GetCurrTransformation();
    const bool knife = IsKnifeToolActive();
    // The path parameter is the share of the arc, so the first guess of a step is 10 ms over the
    // duration: 0.005 for 2 s. The pieces then run as lines, under the axis limits AddLineInternal
    // applies.
    LayPieces(1.0, kStepSeconds / duration, maxFeed_.load(), [&](double u) {
        const double angle = startAngle + u * (endAngle - startAngle);
        AxisVector point =
            level.ToMachine(ArcPoint(start, centre, normalAxis, radius, angle, start[normalAxis] + u * helix));
        if (knife)
            point[kAxisC] = angle + knifeOffset;
        return point;
    });
}

void Simulation::AddCmd(const MachineCommand& command)
{
    if (attachedState)
        attachedState->SetLineRef(lineTag);
    switch (command.code) {
    case 'G':
        if (command.number == 4)
            SimulateDwell(command.value);
        else if (command.number == 74)
            SimulateHome(static_cast<int>(command.value));
        break;
    case 'M':
        if (command.number == 0 || command.number == 1)
            SimulatePause();
        else if (command.number == 3)
            spindleSpeed_ = programmedS_.load();
        else if (command.number == 4)
            spindleSpeed_ = -programmedS_.load();
        else if (command.number == 5)
            spindleSpeed_ = 0.0;
        break;
    // S is cut to the limit first. If the override would still lift it above, the override falls
    // back to 100: with a limit of 24000 and 120 percent, S 30000 becomes 24000, and as 28800 is
    // too much, 100 percent is set.
    case 'S': {
        double s = command.value;
        const double limit = maxRpm_.load();
        if (limit != 0) {
            s = std::min(s, limit);
            if (s * spindleOverride_.load() / 100.0 > limit)
                spindleOverride_ = 100.0;
        }
        programmedS_ = s;
        // The running direction decides the sign. With the spindle off only programmedS_ changes,
        // and the next M3 or M4 picks it up.
        if (attachedState && attachedState->TestModalBit(kModalSpindleCw))
            spindleSpeed_ = s;
        else if (attachedState && attachedState->TestModalBit(kModalSpindleCcw))
            spindleSpeed_ = -s;
        break;
    }
    default:
        break;
    }
    // Comes after the switch, so a dwell has run out before the view changes, and S above tests
    // the modal bits as earlier commands left them.
    if (attachedState)
        MachineState::ExecuteStateChange(*attachedState, command);
}

void Simulation::SimulateDwell(double seconds)
{
    // Written this way round so that NaN is turned away too.
    if (!(seconds > 0))
        return;
    // Time already waited past the last move counts towards the dwell, and what is left under one
    // step goes to the next move. Example: a carry of 0.006 and a dwell of 0.025 make 0.031: three
    // steps, with 0.001 left.
    timeCarry_ += seconds;
    // Within a nanosecond a step is due: sums of 10 ms do not come out exact.
    while (timeCarry_ >= kStepSeconds - 1e-9) {
        timeCarry_ = std::max(0.0, timeCarry_ - kStepSeconds);
        Wait(kStepMs);
        Callback(0);
    }
}

// Homing takes no time: the chosen axes jump to their places. Bit i of the mask selects axis i, so
// 5 homes axes 0 and 2; unused axes and those with switch mode 0 stay where they are.
void Simulation::SimulateHome(int mask)
{
    const AxisMap& map = GetAxisMap();
    const AxisParameters& axes = GetAxisParameters();
    AxisVector position = Position();
    for (int i = 0; i < kAxisCount; ++i) {
        if (!map.IsAxisUsed(i) || (mask & (1 << i)) == 0)
            continue;
        const AxisRecord& axis = axes.Axes[static_cast<std::size_t>(i)];
        switch (axis.HomeSwitchMode) {
        case 0:
            break;
        case 1:
            position[i] = axis.MinPosition;
            break;
        case 2:
            position[i] = axis.MaxPosition;
            break;
        default:
            position[i] = axis.HomePosition;
            break;
        }
    }
    SetPosition(position);
}

void Simulation::SimulatePause()
{
    HoldProgram();
}

void Simulation::SimulateJog(const JogRequest& jog)
{
    if (!attachedState || jog.axis < 0 || jog.axis >= kAxisCount || jog.axis2 >= kAxisCount)
        return;
    MachineState& view = *attachedState;
    try {
        const AxisVector start = Position();
        double speed = jog.speed;
        AxisVector target = ComputeJogTarget(*this, start, JogDirectionOf(jog), speed, jog.step, jog.snap);
        // Tested on the way from start to target before anything moves.
        if (JogBlockedByKeepout(view, start, target))
            throw Error_t(kErrKeepoutCollision);
        if (!(speed > 0))
            return;
        const Transformation& level = view.GetCurrTransformation();
        if (!level.IsMappingActive()) {
            SimulateStraightMove(target, speed);
            return;
        }
        // A straight jog in program coordinates bends on the surface map: pieces of one step.
        const AxisVector from = level.FromMachine(start);
        const AxisVector way = level.FromMachine(target) - from;
        const double length = way.Length();
        const auto pointAt = [&](double s) { return level.ToMachine(from + way * (s / length)); };
        // The pieces are complete before the loop starts, so a range error found while laying them
        // leaves the position untouched.
        for (const MappedPiece& piece : MappedPieces(length, speed * kStepSeconds / level.GetScale(), speed, pointAt))
            SimulateStraightMove(piece.end, std::min(speed, piece.velocity));
    } catch (const Error_t& error) {
        // A user break is the normal end of a stopped jog and is not reported; other errors are
        // printed here and go no further.
        if (error.code != kErrUserBreak)
            Print(ErrorText(error));
    }
}

void Simulation::SimulateMoveTo(const MoveRequest& move)
{
    try {
        double speed = move.speed;
        if (speed <= 0) {
            double fastest = 0;
            for (const AxisRecord& axis : GetAxisParameters().Axes)
                fastest = std::max(fastest, axis.MaxVelocity);
            // Set high on purpose, for the axis limits in AddLineInternal to bring down. The
            // fastest axis alone would be too low for a diagonal: three equal axes together reach
            // 1.73 times the speed of one.
            speed = 3 * fastest;
        }
        const int w = GetAxisMap().IndexOfLetter('W');
        const bool hasW = w >= 0 && GetMachineSettings().TreatWasZ;
        if (!move.direct) {
            // Worked out once from the position before the first leg. The legs go up, then across,
            // and the move below ends at the target; -1 stands for no W axis that counts as Z.
            const SafeHeightDetour detour = DetourOf(move, Position(), hasW ? w : -1);
            SimulateStraightMove(detour.up, speed);
            SimulateStraightMove(detour.across, speed);
        }
        SimulateStraightMove(move.target, speed);
    } catch (const Error_t& error) {
        if (error.code != kErrUserBreak)
            Print(ErrorText(error));
    }
}

void Simulation::SimulateStraightMove(const AxisVector& target, double speed)
{
    const AxisVector delta = target - Position();
    const double length = delta.Length();
    // A leg that is already at its end is skipped, so a detour that needs no lift costs no time.
    if (length < Tolerance() || !(speed > 0))
        return;
    maxFeed_ = 1.5 * speed;
    feed_ = speed;
    AddLineInternal(delta, length, false);
    SetPosition(target);
}

} // namespace talvex

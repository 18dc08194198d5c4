// The real machine's motion profiles: the host sends per polyline the acceleration and the
// module's filter time, per segment the nominal path velocity, and every 5 ms of motion one
// path position; the module ramps and smooths on its own. Feed moves are planned at 1.5 times
// the programmed feed with 2/3 of the operator's override, so the module can go up to 150 %.
// Worker thread only.
#include "motion/RealMachine.h"

#include "core/Logging.h"
#include "driver/TalvDriver.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "motionrules/CornerVelocity.h"

#include <algorithm>
#include <cmath>

namespace talvex {

namespace {

constexpr double kProfileCycle = 0.005;
constexpr int kProfileKnifeAxis = 5;
constexpr int kNomVelocityThcParam = 5;
constexpr double kUndefinedAcceleration = 1e6;

} // namespace

void RealMachine::StartNewPolyLine(double acceleration, double vmax, double filterTime)
{
    if (sHeld_ > 0 && nomS_ == 0)
        UpdatePwm(false);
    if (filterTime != filterTime_) {
        filterTime_ = filterTime;
        accel_ = 0;
    }
    ChangeAcceleration(acceleration, vmax);
    if (velocity_.load() > 0)
        ChangeVelocity(0);
    LogMessage(0x804, "StartNewPolyLine !");
    remSegLen_ = 0;
    if (sHeld_ > 0 && nomS_ != 0)
        UpdatePwm(false);
    RestartTangentialFilter();
}

void RealMachine::ChangeAcceleration(double acceleration, double vmax)
{
    if (acceleration == accel_ && vmax <= vmaxSent_)
        return;
    ChangeVelocity(0);
    if (acceleration > kUndefinedAcceleration)
        LogMessage(0x41, "ChangeAcceleration a undefiniert!!!");
    InternalWaitStop(false);
    if (!LinkFailed()) {
        const double estop = MinAxisStopAccelXYZ();
        TalvDriver* driver = ActiveDriver();
        Drive(driver && driver->SetAccParams(ModuleId(), acceleration, vmax, filterTime_, estop, 0));
        LogMessage(0x43, "ChangeAcceleration a=%f vmax=%f filterTime=%f estopAcc=%f", acceleration, vmax, filterTime_,
                   estop);
    }
    CheckConnection();
    accel_ = acceleration;
    vmaxSent_ = vmax;
}

void RealMachine::ChangeVelocity(double v)
{
    if (v > vmaxSent_) {
        LogMessage(0x41, "ChangeVelocity !!! v=%f max=%f", v, vmaxSent_);
        v = vmaxSent_;
    }
    const double current = velocity_.load();
    if (v == current)
        return;
    const bool knife = tanOn_ && IsKnifeToolActive();
    TalvDriver* driver = ActiveDriver();
    if (v == 0) {
        const double distance = (pending_.end - lastOutput_).Length();
        if (!knife && current > 0) {
            // The last fraction of a step takes a whole cycle at a lower velocity.
            const double k = distance / (current * kProfileCycle);
            if (k < 0.99) {
                Drive(driver && driver->SetVelocity(ModuleId(), k * current));
                CheckConnection();
            }
        }
        LogMessage(0x44, "NextPosition(optional)");
        NextPosition(pending_.end, kPositionFinal);
        remSegLen_ = 0;
        RestartTangentialFilter();
    } else if (runPhase_.load() != 0) {
        LogMessage(0x44, "ChangeVelocity != execStd");
    }
    LogMessage(0x43, "ChangeVelocity %f", v);
    if (v == 0 || current == 0 || !(knife || backlashOn_)) {
        const bool ok = Drive(driver && driver->SetVelocity(ModuleId(), v));
        if (ok && v > 0 && thcAvailable_ && GetThc().IsEnabled()) {
            std::int32_t raw = driver->VelocityToRaw(ModuleId(), v);
            Drive(driver->WriteParams(ModuleId(), kNomVelocityThcParam, &raw, 1));
            LogMessage(0x43, "NomVelocity THC %x", static_cast<unsigned>(raw));
        }
        CheckConnection();
    }
    velocity_ = v;
}

void RealMachine::PointToPointMove(const AxisVector& target, double v, double overridePercent)
{
    new_.delta = target - pending_.end;
    new_.length = new_.delta.Length();
    if (new_.length < GetAxisParameters().PositionTolerance)
        return;
    LogMessage(0x44, "PointToPointMove enter");
    LimitFeedByAxisVelocity(new_.delta, v);
    const double a = MaxAccelAlongMove(new_.delta);
    // The peak a triangular profile reaches.
    v = std::min(v, std::sqrt(new_.length * a));
    const double vmax = std::max(LargestMaxVelocity(), v);
    // The rapid waits for the moves ahead with its new acceleration; until they have ended, an
    // override turned meanwhile reaches them with the factor they were sent with.
    if (feedFactor_ != 1)
        accel_ = -1;
    const MachineSettings& settings = GetMachineSettings();
    double t = 0;
    if (v >= settings.SCurveSpeed && settings.SCurveSpeed > 0) {
        t = v / a * settings.SCurveRate / 100;
        t = std::max(t, settings.SCurveTime / 1000);
    }
    // The wait for the motion ahead is over only here: an override turned meanwhile is the one in
    // force.
    StartNewPolyLine(a, vmax, t);
    feedFactor_ = 1;
    feedFactorOwed_ = 0;
    ChangeFeedOvr(overridePercent == kOverrideInForce ? feedOverride_.load() : overridePercent);

    pending_.velocity = v;
    pending_.start = pending_.end;
    pending_.length = new_.length;
    pending_.delta = new_.delta;
    pending_.end = target;
    pending_.isArc = false;
    pending_.tangential = false;
    inRapid_ = true;
    struct RapidEnd {
        std::atomic<bool>& flag;
        ~RapidEnd() { flag = false; }
    } rapidEnd{inRapid_};
    LogMessage(0x44, "PointToPointMove MakeLinearMove");
    MakeLinearMove();
    ChangeVelocity(0);
    LogMessage(0x44, "PointToPointMove exit");
}

// The first step of a segment runs the rest of the way before it too, at the new velocity: after
// a steeper segment that can take an axis beyond its MaxVelocity. The step then ends short of
// where it would, as far along as every axis keeps within its own in one cycle.
double RealMachine::FirstStepWithinAxes(double firstDistance) const
{
    const AxisParameters& axes = GetAxisParameters();
    const AxisVector before = pending_.start - lastOutput_;
    const AxisVector way = pending_.end - pending_.start;
    const double length = way.Length();
    if (pending_.tangential || !(length > 0) || !(before.Length() > axes.PositionTolerance))
        return firstDistance;
    double s = firstDistance;
    for (std::size_t i = 0; i < kAxisCount; ++i) {
        // The direction the positions are laid in (InterpolateLine).
        const double u = way.Data()[i] / length;
        const double b = before.Data()[i];
        const double most = axes.Axes[i].MaxVelocity * kProfileCycle;
        const double moved = b + s * u;
        // Beyond on the side the segment moves the axis to: a shorter step moves it less.
        if (std::fabs(moved) > most && moved * u > 0)
            s = std::max(0.0, ((u > 0 ? most : -most) - b) / u);
    }
    return s;
}

void RealMachine::MakeLinearMove()
{
    CheckMotionStop(true);
    ChangeVelocity(pending_.velocity);
    const AxisVector& s = pending_.start;
    const AxisVector& e = pending_.end;
    LogMessage(0x43, "MakeLinearMove from X%1.3f Y%1.3f Z%1.3f C%1.3f to X%1.3f Y%1.3f Z%1.3f C%1.3f", s[0], s[1],
               s[2], s[kProfileKnifeAxis], e[0], e[1], e[2], e[kProfileKnifeAxis]);
    LogMessage(0x44, "MakeLinearMove start ref=%d", RefNum());
    outputVelocity_ = pending_.velocity;
    const double step = pending_.velocity * kProfileCycle;
    if (pending_.tangential) {
        // The knife turns in the gap before the segment, the short way.
        double& c = lastOutput_[kProfileKnifeAxis];
        while (c - e[kProfileKnifeAxis] > 180)
            c -= 360;
        while (c - e[kProfileKnifeAxis] < -180)
            c += 360;
        pending_.start[kProfileKnifeAxis] = e[kProfileKnifeAxis];
        pending_.delta[kProfileKnifeAxis] = 0;
        pending_.length = pending_.delta.Length();
    }
    if (remSegLen_ > step) {
        LogMessage(0x44, "Insert remSegLen=%1.3f", remSegLen_);
        InterpolateLine(lastOutput_, pending_.start, step);
        LogMessage(0x44, "End of Insert");
    }
    InterpolateLine(pending_.start, pending_.end, FirstStepWithinAxes(step - remSegLen_));
    LogMessage(0x44, "MakeLinearMove end ref=%d", RefNum());
}

void RealMachine::InterpolateLine(const AxisVector& fromPoint, const AxisVector& to, double firstDistance)
{
    // The gap insert starts at the last output point, which every position moves on.
    const AxisVector from = fromPoint;
    const AxisVector d = to - from;
    const double length = d.Length();
    const double step = pending_.velocity * kProfileCycle;
    double s = firstDistance;
    if (!(step > 0) || length <= 0) {
        remSegLen_ = std::max(0.0, length - s + step);
        return;
    }
    const AxisVector unit = d * (1 / length);
    while (s <= length) {
        NextPosition(from + unit * s, kPositionNormal);
        s += step;
        Callback(0);
    }
    remSegLen_ = length - s + step;
}

void RealMachine::MakeCircularMove()
{
    CheckMotionStop(true);
    outputVelocity_ = pending_.velocity;
    ChangeVelocity(pending_.velocity);
    LogMessage(0x43, "MakeCircularMove l=%1.3f from X%1.3f Y%1.3f to X%1.3f Y%1.3f ref=%d", pending_.length,
               pending_.start[0], pending_.start[1], pending_.end[0], pending_.end[1], RefNum());
    const double step = pending_.velocity * kProfileCycle;
    if (!(step > 0) || !(pending_.length > 0))
        return;
    if (remSegLen_ > step) {
        LogMessage(0x44, "Insert remSegLen=%1.3f", remSegLen_);
        InterpolateLine(lastOutput_, pending_.start, step);
        LogMessage(0x44, "End of Insert");
    }
    const int n = pending_.normalAxis;
    const int i1 = (n + 1) % 3;
    const int i2 = (n + 2) % 3;
    const Transformation& level = pending_.level;
    const double k = step / pending_.length;
    const AxisVector a = level.FromMachine(pending_.start);
    const AxisVector b = level.FromMachine(pending_.end);
    const double dh = (b[n] - a[n]) * k;
    const double dAng = (pending_.endAngle - pending_.startAngle) * k;
    const double f = 1 - remSegLen_ / step;
    double h = a[n] + f * dh;
    double angle = pending_.startAngle + f * dAng;
    const double knifeOffset = dAng > 0 ? 90.0 : -90.0;
    const auto count = static_cast<long long>(std::floor((remSegLen_ + pending_.length) / step));
    remSegLen_ = remSegLen_ + pending_.length - static_cast<double>(count) * step;
    const double cx = pending_.centre.AtConst(i1);
    const double cy = pending_.centre.AtConst(i2);
    const double r = pending_.radius;
    AxisVector p = a;
    for (long long i = 0; i < count; ++i) {
        const double rad = angle * (3.14159265358979323846 / 180);
        p[i1] = cx + r * std::cos(rad);
        p[i2] = cy + r * std::sin(rad);
        p[n] = h;
        if (pending_.tangential)
            p[kProfileKnifeAxis] = lookahead_.GetCurrTransformation().TransformAngle(angle + knifeOffset);
        LogMessage(0x45, "CircularMove() x=%1.3f y=%1.3f z=%1.3f", p[0], p[1], p[2]);
        NextPosition(level.ToMachine(p), kPositionNormal);
        h += dh;
        angle += dAng;
        Callback(0);
    }
    LogMessage(0x44, "MakeCircularMove end ref=%d", RefNum());
}

} // namespace talvex

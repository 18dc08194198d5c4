#include "interp/JogTarget.h"

#include "core/Geometry.h"
#include "core/MessageList.h"
#include "core/NumberText.h"
#include "core/Translate.h"
#include "core/Vector3D.h"
#include "interp/FrontEnd.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "machine/SurfaceMapping.h"
#include "machine/Transformation.h"
#include "motionrules/CornerVelocity.h"
#include "motionrules/SoftLimits.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace talvex {

namespace {

constexpr double kInfinite = std::numeric_limits<double>::infinity();
// Room left out of every skip: the rounding of a conversion may not let a skip end beyond a
// limit that the position tested there would just have crossed.
constexpr double kRoom = 1e-7;

double Resolution(int axis)
{
    return GetAxisParameters().Axes[static_cast<std::size_t>(axis)].Resolution;
}

double MaxVelocity(int axis)
{
    return GetAxisParameters().Axes[static_cast<std::size_t>(axis)].MaxVelocity;
}

Vector3D JogXyz(const AxisVector& v)
{
    return {v[0], v[1], v[2]};
}

// The jog may not stand here: an axis beyond its limits or the tool inside the keep-out box.
bool Blocked(const MachineState& view, const AxisVector& machine)
{
    return !AllAxesWithinLimits(view, machine) || PointInKeepout(JogXyz(machine), true);
}

// For each machine axis, how fast it can move at most per unit of travel along the work line:
// the level's matrix carries the line, and the surface map adds its steepest slope to Z.
AxisVector AxisRates(const Transformation& level, const AxisVector& direction)
{
    const Vector3D v = level.GetMatrix().Transform({direction[0], direction[1], direction[2]});
    AxisVector rate;
    rate[0] = std::fabs(v.x);
    rate[1] = std::fabs(v.y);
    rate[2] = std::fabs(v.z);
    for (int axis = 3; axis < kAxisCount; ++axis)
        rate[axis] = std::fabs(direction[axis]);
    if (level.IsMappingActive()) {
        const SurfaceMapping& map = GetSurfaceMapping();
        rate[2] += map.SlopeBoundX() * std::fabs(v.x) + map.SlopeBoundY() * std::fabs(v.y);
    }
    return rate * (1.0 + 1e-9);
}

// How far along the line the jog can go from a position that passes before it could reach a
// limit or the keep-out box. The box is an obstacle, not a half-space: the tool is only inside
// once it is within every one of the box's three slabs, so it cannot get there sooner than the
// slowest of them allows.
double SafeTravel(const MachineState& view, const AxisVector& machine, const AxisVector& rate)
{
    const double tol = GetAxisParameters().PositionTolerance;
    double travel = kInfinite;
    for (int axis = 0; axis < kAxisCount; ++axis) {
        if (!(rate[axis] > 0.0))
            continue;
        const double room = std::min(machine[axis] - (view.GetAxisMinLimit(axis) - tol),
                                     view.GetAxisMaxLimit(axis) + tol - machine[axis]) -
                            kRoom;
        if (!(room > 0.0))
            return 0.0;
        travel = std::min(travel, room / rate[axis]);
    }
    const MachineSettings& settings = GetMachineSettings();
    if (settings.AtcHasKeepout) {
        double entry = 0.0;
        for (int axis = 0; axis < 3; ++axis) {
            const double low = settings.AtcKeepoutMin.AtConst(axis) + tol;
            const double high = settings.AtcKeepoutMax.AtConst(axis) - tol;
            const double gap = std::max(low - machine[axis], machine[axis] - high) - kRoom;
            if (gap > 0.0)
                entry = std::max(entry, rate[axis] > 0.0 ? gap / rate[axis] : kInfinite);
        }
        travel = std::min(travel, entry);
    }
    return travel;
}

// The side word of the soft-limit message. Its catalog key carries a number that tells it apart
// from other uses of the word; untranslated, the word is shown without it.
std::string SideWord(const char* key)
{
    std::string word = Translate(key);
    if (word == key)
        word.erase(word.find('('));
    return word;
}

// A distorted or mapped level: the search along the work line, then the message when the jog
// cannot move at all.
AxisVector JogAlongCurvedPath(const MachineState& view, const AxisVector& current, const AxisVector& p,
                              const AxisVector& direction, double s, double eps)
{
    const Transformation& level = view.GetCurrTransformation();
    double distance = s;
    if (view.IsSoftLimits()) {
        const JogSearch search = SearchJogDistance(view, p, direction, s, eps);
        distance = search.distance;
        if (search.positionsTested > 0 && distance < eps && distance != s) {
            const AxisVector moved = search.lastTested - current;
            for (int axis = 0; axis < kAxisCount; ++axis) {
                if ((search.lastTested[axis] > view.GetAxisMaxLimit(axis) && moved[axis] > 0.0) ||
                    (search.lastTested[axis] < view.GetAxisMinLimit(axis) && moved[axis] < 0.0))
                    CheckSoftLimitPosition(view, axis, moved[axis]);
            }
        }
    }
    return level.ToMachine(p + direction * distance);
}

// A level that maps lines to lines: the jog runs along d2 in machine coordinates up to the
// nearest limit.
AxisVector JogAlongLine(const MachineState& view, const AxisVector& current, const AxisVector& d2, bool continuous)
{
    const bool soft = view.IsSoftLimits();
    double rmin = kInfinite;
    int imin = -1;
    double hour = 0.0;
    for (int axis = 0; axis < kAxisCount; ++axis) {
        if (d2[axis] == 0.0)
            continue;
        const double limit = d2[axis] > 0.0 ? view.GetAxisMaxLimit(axis) : view.GetAxisMinLimit(axis);
        const double r = (limit - current[axis]) / d2[axis];
        if (r < rmin) {
            rmin = r;
            imin = axis;
        }
        hour = std::max(hour, 3600.0 * MaxVelocity(axis));
    }
    if (imin < 0)
        return current; // nothing moves
    const double eps = Resolution(imin) > 0.0 ? 0.75 / Resolution(imin) : 0.0;
    AxisVector target = current;
    if (!soft) {
        target = current + d2 * (continuous ? hour : 1.0);
    } else if (rmin < eps) {
        CheckSoftLimitPosition(view, imin, d2[imin]);
    } else {
        target = current + d2 * (continuous ? rmin : std::min(rmin, 1.0));
    }
    if (soft)
        ClipToKeepout(JogXyz(current), target);
    return target;
}

} // namespace

JogSearch SearchJogDistance(const MachineState& view, const AxisVector& p, const AxisVector& direction, double s,
                            double eps)
{
    const Transformation& level = view.GetCurrTransformation();
    JogSearch search;
    auto blockedAt = [&](double u) {
        search.lastTested = level.ToMachine(p + direction * u);
        ++search.positionsTested;
        return Blocked(view, search.lastTested);
    };
    const AxisVector rate = AxisRates(level, direction);
    // The first whole unit below s that fails; the units skipped cannot.
    double hi = std::max(1.0, std::ceil(s));
    double u = 1.0;
    while (u < s) {
        if (blockedAt(u)) {
            hi = u;
            break;
        }
        u = std::max(u + 1.0, std::ceil(u + SafeTravel(view, search.lastTested, rate)));
    }
    double lo = hi - 1.0;
    hi = std::min(hi, s);
    double d = hi - lo;
    while (d > eps) {
        d /= 2.0;
        if (blockedAt(lo + d))
            hi -= d;
        else
            lo += d;
    }
    search.distance = s <= lo + eps || std::fabs(hi - s) < eps ? s : lo;
    return search;
}

AxisVector ComputeJogTarget(FrontEnd& stage, const AxisVector& current, const AxisVector& direction, double& speed,
                            double step, bool snap)
{
    const MachineState* view = stage.GetMachineState();
    if (!view)
        return current;
    const Transformation& level = view->GetCurrTransformation();
    const bool continuous = step <= 0.0;

    const AxisVector p = level.FromMachine(current);
    AxisVector w = p;

    // Three quarters of a motor step along the jog direction.
    AxisVector d = level.ToMachine(w + direction) - current;
    for (int axis = 0; axis < kAxisCount; ++axis)
        d[axis] *= Resolution(axis) > 0.0 ? 0.75 / Resolution(axis) : 0.0;
    const double eps = d.Length();

    if (!continuous && snap) {
        for (int axis = 0; axis < kAxisCount; ++axis) {
            if (direction[axis] == 0.0)
                continue;
            double t = std::floor(w[axis] / step + 0.5) * step;
            const double off = t - w[axis];
            if ((off > eps && direction[axis] > 0.0) || (off < -eps && direction[axis] < 0.0))
                t -= direction[axis] * step;
            w[axis] = t;
        }
    }
    if (continuous)
        step = 1.0;
    w += direction * step;
    const AxisVector firstTarget = level.ToMachine(w);
    const AxisVector d2 = firstTarget - current;

    double vmax = 0.0;
    for (int axis = 0; axis < kAxisCount; ++axis)
        if (d2[axis] != 0.0)
            vmax += MaxVelocity(axis);
    LimitFeedByAxisVelocity(d2, vmax);
    if (speed <= 0.0 || speed > vmax)
        speed = vmax;

    if (!level.IsDistortedOrMapped())
        return JogAlongLine(*view, current, d2, continuous);

    const double length = direction.Length();
    if (!(length > 0.0))
        return current;
    double s = 0.0;
    if (!continuous) {
        s = snap ? (w - p).Length() / length : step;
    } else {
        for (int axis = 0; axis < kAxisCount; ++axis)
            if (d2[axis] != 0.0)
                s = std::max(s, 3600.0 * MaxVelocity(axis));
    }
    return JogAlongCurvedPath(*view, current, p, direction, s, eps);
}

void CheckSoftLimitPosition(const MachineState& view, int axis, double direction)
{
    double limit = direction > 0.0 ? view.GetAxisMaxLimit(axis) : view.GetAxisMinLimit(axis);
    if (GetMachineSettings().DisplayInch)
        limit = MmToInch(limit);
    const std::string value = FormatFixed(limit, 3, true);
    const std::string side = SideWord(direction > 0.0 ? "upper(2)" : "lower(2)");
    const std::string letter = GetAxisMap().GetLetter(axis);
    Print(FormatTranslated("Position is at/behind %s soft limit of axis %s = %s", side.c_str(), letter.c_str(),
                           value.c_str()));
}

} // namespace talvex

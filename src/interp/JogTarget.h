#pragma once
// The one target position of a jog, as both machine back ends compute it: the operator's
// direction (one or two axes, +1 or -1) is given in the coordinates of the level in force, so a
// jog in a rotated system moves several machine axes; the target stays inside the soft limits
// and out of the tool changer's keep-out box while the soft limits are on, and the jog speed is
// kept within every axis's maximum velocity.
//
// On a level that maps straight lines to straight lines the target is found in machine
// coordinates at once. On a distorted or surface-mapped level the path is searched along the work
// line: whole units first, as far as the first one that fails, then halving down to three
// quarters of a motor step. Only units that could fail are tested: from a position that passes,
// the search skips what the distance to the limits and to the box cannot be crossed in, given
// how fast each machine axis can move along the line (the slope of the surface map included),
// so a jog tests a handful of positions, not one per unit of an hour's travel.
#include "core/AxisVector.h"

namespace talvex {

class FrontEnd;
class MachineState;

// stage: its attached view gives the level, the soft-limit switch and the limits. current: the
// machine position. direction: per axis +1, -1 or 0, work coordinates. speed: the requested jog
// speed, 0 or less for the fastest; on return the speed to use. step: the step length, 0 or less
// for a continuous jog (one hour of travel). snap: a step jog ends on the grid of the step.
// Returns the target in machine coordinates; a jog that a soft limit stops yields the current
// position (or one within three quarters of a step of it) and one message per axis at its limit.
AxisVector ComputeJogTarget(FrontEnd& stage, const AxisVector& current, const AxisVector& direction, double& speed,
                            double step, bool snap);

// The search of a distorted or mapped level with the soft limits on: from p (work coordinates)
// along direction, the largest distance up to s whose position passes, within eps; the same
// distance a walk of unit steps and then halving finds. Also the last position it tested
// (machine coordinates) and how many it tested.
struct JogSearch {
    double distance = 0;
    AxisVector lastTested;
    int positionsTested = 0;
};
JogSearch SearchJogDistance(const MachineState& view, const AxisVector& p, const AxisVector& direction, double s,
                            double eps);

// Prints "Position is at/behind upper soft limit of axis X = 100.0" for the axis's limit on the
// side of the direction, in inch when the display is.
void CheckSoftLimitPosition(const MachineState& view, int axis, double direction);

} // namespace talvex

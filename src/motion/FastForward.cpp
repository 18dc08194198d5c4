/*
 * Follows a program's moves and modal commands without moving anything: each target is converted
 * through the attached state's current transformation, and commands change that state at once, so
 * a later target is converted with what earlier commands set.
 */
#include "motion/FastForward.h"

#include "machine/AxisConfig.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "motionrules/CornerVelocity.h"

namespace talvex {

namespace {

double Coordinate(const Vector3D& v, int axis)
{
    return axis == 0 ? v.x : axis == 1 ? v.y : v.z;
}

} // namespace

FastForward::FastForward(GCodeParser&) : knife(GetMachineSettings().MachineType == kKnifeCutter) {}

void FastForward::AddLine(const AxisVector& target, double, bool, const Condition*, bool)
{
    if (attachedState)
        position = attachedState->GetCurrTransformation().ToMachine(target);
    // Kept unconverted, because the next arc's centre and target come in these same coordinates.
    lastTarget = target;
}

void FastForward::AddArc(const AxisVector& target, const Vector3D& centre, double, int normalAxis,
                         bool clockwise)
{
    // AddLine overwrites lastTarget, so the arc's start has to be copied first.
    const AxisVector start = lastTarget;
    AddLine(target, 0.0, false, nullptr, false);
    if (!knife || normalAxis < 0 || normalAxis > 2)
        return;
    // The plane's axes follow the normal in cyclic order: normal 2 gives 0 and 1, normal 1 gives 2
    // and 0.
    const int i1 = (normalAxis + 1) % 3;
    const int i2 = (normalAxis + 2) % 3;
    const ArcTangentSet arc = ArcTangents(start[i1], start[i2], Coordinate(centre, i1),
                                          Coordinate(centre, i2), target[i1], target[i2], clockwise);
    // The knife stands along the tangent at the end: +90 degrees counter-clockwise, -90 clockwise.
    position[5] = arc.endAngle > arc.startAngle ? arc.endAngle + 90.0 : arc.endAngle - 90.0;
}

void FastForward::SetArcStart(const Vector3D& start, bool)
{
    if (attachedState)
        attachedState->SetArcStart(start);
}

void FastForward::AddCmd(const MachineCommand& command)
{
    if (attachedState)
        MachineState::ExecuteStateChange(*attachedState, command);
}

} // namespace talvex

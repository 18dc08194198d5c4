// Approach ramps: the copy of a segment whose first part descends by one depth per pass.
#include "importers/post/PostProcessor.h"

#include "core/Geometry.h"

#include <cmath>

namespace talvex {
namespace {

// Walked lengths this close count as reaching the ramp's end exactly: a ramp length derived from
// a walked length must end the ramp, not fall short by a rounding.
constexpr double kRampEndTolerance = 1e-9;

// Length of the element in the plan: the ramp's angle is measured against it.
double PlanLength(const tElement& e)
{
    if (e.type == kElementLine || e.type == kElementPolyLine)
        return std::hypot(e.end.x - e.start.x, e.end.y - e.start.y);
    return ElementLength(e);
}

// A full circle as the writer cuts it: one clockwise turn from its top point back to it.
tElement CircleFromTop(const tElement& circle)
{
    tElement e = circle;
    e.start = {circle.centre.x, circle.centre.y + circle.radius, 0.0, 0.0};
    e.end = e.start;
    e.clockwise = true;
    e.startAngle = 90.0;
    e.endAngle = 90.0;
    e.sweep = -360.0;
    return e;
}

} // namespace

double PostProcessor::RampPathLength(const tSegment& segment)
{
    double length = 0.0;
    for (const tElement& e : segment.elements)
        length += PlanLength(e);
    return length;
}

bool PostProcessor::MakeAnfahrt(double& descent, double& walked)
{
    rampList.clear();
    descent = 0.0;
    walked = 0.0;
    bool complete = false;
    if (!currentSegment)
        return false;
    const double depth = depthPerPass;
    for (const tElement& source : currentSegment->elements) {
        tElement e = source.type == kElementCircle ? CircleFromTop(source) : source;
        e.start.z = -descent;
        if (complete) {
            e.end.z = -descent;
            rampList.push_back(e);
            continue;
        }
        const double length = PlanLength(e);
        walked += length;
        if (std::fabs(walked - rampLength) <= kRampEndTolerance) {
            e.end.z = -depth;
            descent = depth;
            complete = true;
            rampList.push_back(e);
        } else if (walked > rampLength) {
            // The ramp ends inside this element, after `rest` of it.
            const double rest = length - (walked - rampLength);
            tElement down = e;
            tElement flat = e;
            down.end.z = -depth;
            flat.start.z = -depth;
            flat.end.z = -depth;
            if (e.type == kElementLine || e.type == kElementPolyLine) {
                const double t = length > 0.0 ? rest / length : 0.0;
                const tPoint p{e.start.x + (e.end.x - e.start.x) * t, e.start.y + (e.end.y - e.start.y) * t,
                               0.0, 0.0};
                down.end.x = flat.start.x = p.x;
                down.end.y = flat.start.y = p.y;
            } else {
                double a = 0.0;
                double r = 0.0;
                CartesianToPolar(e.start.x - e.centre.x, e.start.y - e.centre.y, a, r);
                const double w = r > 0.0 ? rest / r / kDegToRad : 0.0;
                const double split = e.clockwise ? a - w : a + w;
                tPoint p = e.centre;
                PolarToCartesian(split, r, p.x, p.y);
                p.x += e.centre.x;
                p.y += e.centre.y;
                down.end.x = flat.start.x = p.x;
                down.end.y = flat.start.y = p.y;
                const double sign = e.sweep < 0.0 ? -1.0 : 1.0;
                const double sweep = e.type == kElementCircle ? 360.0 : std::fabs(e.sweep);
                down.type = flat.type = e.type == kElementCircle ? kElementArc : e.type;
                down.sweep = sign * w;
                flat.sweep = sign * (sweep - w);
                // An arc without sweep would read as a full turn: the plunge goes straight down.
                if (w * r * kDegToRad < kRampEndTolerance) {
                    down.type = kElementLine;
                    down.end.x = flat.start.x = e.start.x;
                    down.end.y = flat.start.y = e.start.y;
                }
            }
            rampList.push_back(down);
            if (length - rest > kRampEndTolerance)
                rampList.push_back(flat);
            descent = depth;
            complete = true;
        } else {
            descent = depth / rampLength * walked;
            e.end.z = -descent;
            rampList.push_back(e);
        }
    }
    return complete;
}

} // namespace talvex

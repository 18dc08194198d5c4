/*
 * Keeps the travelled path in a ring that Resize allocates in one go. AddPoint writes at next_,
 * and once the ring is full it pushes oldest_ ahead, so one slot stays unused and equal indices
 * mean empty. Spans hands the drawing code the ring as one or two strips.
 */
#include "views/preview/ToolPath.h"

#include "core/AxisVector.h"
#include "core/GuiParameters.h"
#include "machine/BackEnd.h"

#include <algorithm>

namespace talvex {

GcgToolPath::GcgToolPath()
{
    Resize(GetGuiParameters().toolPathMaxLines);
}

void GcgToolPath::Resize(int n)
{
    n = std::clamp(n, kMinCapacity, kMaxCapacity);
    GetGuiParameters().toolPathMaxLines = n;
    oldest_ = next_ = 0;
    capacity_ = n;
    points_.assign(static_cast<std::size_t>(n) + 1, Point{});
}

void GcgToolPath::Reset()
{
    Resize(GetGuiParameters().toolPathMaxLines);
    AxisVector actual;
    if (BackEnd* backEnd = ActiveBackEnd())
        backEnd->GetActPos(actual);
    AddPoint(Vector3D(actual[0], actual[1], actual[2]), false);
}

void GcgToolPath::AddPoint(const Vector3D& p, bool running)
{
    Point& slot = points_[static_cast<std::size_t>(next_)];
    slot.position = {static_cast<float>(p.x), static_cast<float>(p.z), static_cast<float>(-p.y)};
    slot.colour = running ? kRunningColour : kIdleColour;
    if (next_ == 0)
        points_[static_cast<std::size_t>(capacity_)] = slot;
    if (++next_ == capacity_)
        next_ = 0;
    // Slot oldest_ is given up here. With capacity 10000, the 10000th point brings next_ back to
    // 0, oldest_ moves to 1 and 9999 points remain.
    if (next_ == oldest_ && ++oldest_ == capacity_)
        oldest_ = 0;
}

std::array<GcgToolPath::Span, 2> GcgToolPath::Spans() const
{
    if (next_ >= oldest_)
        return {Span{oldest_, next_ - oldest_}, Span{}};
    // oldest..capacity-1, then the copy of slot 0 closes the gap to the second strip.
    return {Span{oldest_, capacity_ - oldest_ + (next_ > 0 ? 1 : 0)}, Span{0, next_}};
}

} // namespace talvex

// The interpreter's side of tool-radius compensation: one stage per run, created by the first
// G41/G42 and shared with the sub-program parsers; it puts itself at the head of this parser's
// chain while it is on.
#include "interp/GCodeParser.h"

#include "interp/RadiusComp.h"

namespace talvex {

bool GCodeParser::IsRadiusCompActive() const
{
    return radiusComp_ && radiusComp_->IsActive();
}

void GCodeParser::SwitchRadiusComp(int side, double radius, bool force)
{
    if (!radiusComp_) {
        if (side == RadiusComp::kOff)
            return;
        radiusComp_ = std::make_shared<RadiusComp>();
    }
    radiusComp_->SetCompensation(*this, *ownState_, attachedState_, side, &chain_, radius, force);
}

} // namespace talvex

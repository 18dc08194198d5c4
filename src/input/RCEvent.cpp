/*
 * Defines the event type and the copy constructor that Clone uses.
 */
#include "input/RCEvent.h"

namespace talvex {

wxDEFINE_EVENT(EVT_RC, RCEvent);

RCEvent::RCEvent(int id) : wxThreadEvent(EVT_RC, id) {}

RCEvent::RCEvent(const RCEvent& other) : wxThreadEvent(other), data_(other.data_) {}

} // namespace talvex

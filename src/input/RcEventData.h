#pragma once
// What a USB handwheel or remote control reports, as plain data: the fields of its toolkit event,
// so code built without the toolkit can act on a report.

namespace talvex {

// Event ids.
enum { RC_DATA_EVENT = 1, RC_STATUS_EVENT = 2 };

// Flag bits of a data event.
enum RcFlags : int {
    kRcButton = 0x01,
    kRcFeedOverride = 0x02,
    kRcSpindleOverride = 0x04,
    kRcJogSpeed = 0x08,
    kRcJogStep = 0x10,
    kRcDerivedButton = 0x20,
    kRcWheelDelta = 0x40,
    kRcAxis = 0x80,
};

struct RcEventData {
    int id = RC_DATA_EVENT;
    int spare = 0;
    int wheelDelta = 0;
    int axis = -1;
    int presetIndex = 0;
    int flags = 0;
    int button = 0;
    bool pressed = false;
    double feedOverride = 100.0;
    double spindleOverride = 100.0;
    double jogSpeed = 0.0;
    double jogStep = 0.0;
    bool connected = false;
};

} // namespace talvex

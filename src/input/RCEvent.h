#pragma once
// RCEvent: what a USB handwheel or remote control reports to its receivers (buttons, overrides,
// jog speed and step, handwheel jog axis, connection state). Drivers build it in their reader
// thread and queue a clone to every enabled receiver, which handles it in the GUI thread.
#include "input/RcEventData.h"
#include "input/RcReceiverList.h"

#include <wx/event.h>

namespace talvex {

class RCEvent : public wxThreadEvent {
public:
    explicit RCEvent(int id = RC_DATA_EVENT);
    RCEvent(const RCEvent& other);
    RCEvent& operator=(const RCEvent&) = delete;
    wxEvent* Clone() const override { return new RCEvent(*this); }

    RCEvent& SetSpare(const int& v)
    {
        data_.spare = v;
        return *this;
    }
    RCEvent& SetWheelDelta(const int& v)
    {
        data_.wheelDelta = v;
        return *this;
    }
    RCEvent& SetAxis(const int& v)
    {
        data_.axis = v;
        return *this;
    }
    RCEvent& SetPresetIndex(const int& v)
    {
        data_.presetIndex = v;
        return *this;
    }
    RCEvent& SetFlags(const int& v)
    {
        data_.flags = v;
        return *this;
    }
    RCEvent& SetButton(const int& v)
    {
        data_.button = v;
        return *this;
    }
    RCEvent& SetPressed(const bool& v)
    {
        data_.pressed = v;
        return *this;
    }
    RCEvent& SetFeedOverride(const double& v)
    {
        data_.feedOverride = v;
        return *this;
    }
    RCEvent& SetSpindleOverride(const double& v)
    {
        data_.spindleOverride = v;
        return *this;
    }
    RCEvent& SetJogSpeed(const double& v)
    {
        data_.jogSpeed = v;
        return *this;
    }
    RCEvent& SetJogStep(const double& v)
    {
        data_.jogStep = v;
        return *this;
    }
    RCEvent& SetConnected(const bool& v)
    {
        data_.connected = v;
        return *this;
    }

    int GetSpare() const { return data_.spare; }
    int GetWheelDelta() const { return data_.wheelDelta; }
    int GetAxis() const { return data_.axis; }
    int GetPresetIndex() const { return data_.presetIndex; }
    int GetFlags() const { return data_.flags; }
    int GetButton() const { return data_.button; }
    bool IsPressed() const { return data_.pressed; }
    double GetFeedOverride() const { return data_.feedOverride; }
    double GetSpindleOverride() const { return data_.spindleOverride; }
    double GetJogSpeed() const { return data_.jogSpeed; }
    double GetJogStep() const { return data_.jogStep; }
    bool IsConnected() const { return data_.connected; }

    // The fields with the event's id.
    RcEventData Data() const
    {
        RcEventData data = data_;
        data.id = GetId();
        return data;
    }

private:
    RcEventData data_;
};

// The one event type of RCEvent in the process.
wxDECLARE_EVENT(EVT_RC, RCEvent);

} // namespace talvex

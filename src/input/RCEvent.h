#pragma once
// RCEvent: what a USB handwheel or remote control reports to its receivers (buttons, overrides,
// jog speed and step, handwheel jog axis, connection state). Drivers build it in their reader
// thread and queue a clone to every enabled receiver, which handles it in the GUI thread.
#include <wx/event.h>

#include <mutex>
#include <vector>

namespace talvex {

class RCEvent;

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

class RCEvent : public wxThreadEvent {
public:
    explicit RCEvent(int id = RC_DATA_EVENT);
    RCEvent(const RCEvent& other);
    RCEvent& operator=(const RCEvent&) = delete;
    wxEvent* Clone() const override { return new RCEvent(*this); }

    RCEvent& SetSpare(const int& v)
    {
        spare_ = v;
        return *this;
    }
    RCEvent& SetWheelDelta(const int& v)
    {
        wheelDelta_ = v;
        return *this;
    }
    RCEvent& SetAxis(const int& v)
    {
        axis_ = v;
        return *this;
    }
    RCEvent& SetPresetIndex(const int& v)
    {
        presetIndex_ = v;
        return *this;
    }
    RCEvent& SetFlags(const int& v)
    {
        flags_ = v;
        return *this;
    }
    RCEvent& SetButton(const int& v)
    {
        button_ = v;
        return *this;
    }
    RCEvent& SetPressed(const bool& v)
    {
        pressed_ = v;
        return *this;
    }
    RCEvent& SetFeedOverride(const double& v)
    {
        feedOverride_ = v;
        return *this;
    }
    RCEvent& SetSpindleOverride(const double& v)
    {
        spindleOverride_ = v;
        return *this;
    }
    RCEvent& SetJogSpeed(const double& v)
    {
        jogSpeed_ = v;
        return *this;
    }
    RCEvent& SetJogStep(const double& v)
    {
        jogStep_ = v;
        return *this;
    }
    RCEvent& SetConnected(const bool& v)
    {
        connected_ = v;
        return *this;
    }

    int GetSpare() const { return spare_; }
    int GetWheelDelta() const { return wheelDelta_; }
    int GetAxis() const { return axis_; }
    int GetPresetIndex() const { return presetIndex_; }
    int GetFlags() const { return flags_; }
    int GetButton() const { return button_; }
    bool IsPressed() const { return pressed_; }
    double GetFeedOverride() const { return feedOverride_; }
    double GetSpindleOverride() const { return spindleOverride_; }
    double GetJogSpeed() const { return jogSpeed_; }
    double GetJogStep() const { return jogStep_; }
    bool IsConnected() const { return connected_; }

private:
    int spare_ = 0;
    int wheelDelta_ = 0;
    int axis_ = -1;
    int presetIndex_ = 0;
    int flags_ = 0;
    int button_ = 0;
    bool pressed_ = false;
    double feedOverride_ = 100.0;
    double spindleOverride_ = 100.0;
    double jogSpeed_ = 0.0;
    double jogStep_ = 0.0;
    bool connected_ = false;
};

// The one event type of RCEvent in the process.
wxDECLARE_EVENT(EVT_RC, RCEvent);

// The receivers of one driver, in insertion order. Changes and the queuing of clones share a
// lock: the GUI thread changes the list while the reader thread posts.
class RcReceiverList {
public:
    struct RcReceiver {
        wxEvtHandler* handler = nullptr;
        bool enabled = false;
    };

    void Clear();
    // Appends the handler, disabled; the new count, which is the 1-based position of the entry.
    int Add(wxEvtHandler* handler);
    // False when the position is outside 1..count.
    bool Remove(int position);
    // Removes the first entry with this handler; false when there is none.
    bool Remove(wxEvtHandler* handler);
    // The first entry with this handler; a null or unknown handler changes nothing.
    void Enable(bool on, wxEvtHandler* handler);
    // Queues a clone to every enabled entry that has a handler.
    void Post(const RCEvent& event) const;
    int Count() const;

private:
    mutable std::mutex mutex_;
    std::vector<RcReceiver> list_;
};

} // namespace talvex

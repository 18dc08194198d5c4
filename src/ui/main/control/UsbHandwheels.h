#pragma once
// The main window's USB handwheel or remote control without the toolkit: finding the one device
// at start-up over an ordered table of driver factories, the speed and step of a handwheel jog
// from the four handwheel parameter sets, and turning the device's events into window actions.
// The window fills the ports; tests fill the table with fakes. GUI thread only.
#include <functional>
#include <memory>
#include <vector>

class wxEvtHandler;

namespace talvex {

class Jogging;
struct RcEventData;
class USB_HandWheel;

// ---- detection ---------------------------------------------------------------------------

// One driver to try: its log lines, the name printed when found and whether it is a handwheel
// (which makes the machine settings' handwheel source a USB handwheel).
struct UsbDeviceCandidate {
    const char* checkLog;
    const char* foundLog;
    const char* name;
    bool handwheel = false;
    // A driver with the receiver appended, disabled.
    std::function<std::unique_ptr<USB_HandWheel>(wxEvtHandler* receiver)> create;
};

// What detection needs of the window.
class UsbDevicePort {
public:
    virtual ~UsbDevicePort() = default;
    // The window's handler takes the device's data and connection events.
    virtual void BindDeviceEvents() = 0;
    // The "don't show again" box: no handwheel answered.
    virtual void ShowHandwheelNotConnected() = 0;
    // The plain warning: no device at all.
    virtual void ShowNoDeviceWarning() = 0;
};

// The first candidate that is connected after its Init, with the receiver enabled on it; null
// when none is. Candidates after the found one are not created.
std::unique_ptr<USB_HandWheel> DetectUsbDevice(const std::vector<UsbDeviceCandidate>& candidates,
                                               wxEvtHandler* receiver, UsbDevicePort& port);

// ---- jog parameters ----------------------------------------------------------------------

// Speed (length units per second) and step (length units) of preset 0 or 1 for a logical axis
// 0..8, from the process-wide axis parameters and map and the jog tables of `jog`. False, with
// both outputs unchanged, for any other preset or axis.
bool HandwheelJogParams(const Jogging& jog, double& step, double& speed, int axis, int preset);

// ---- events ------------------------------------------------------------------------------

// What the device's events change in the window.
class RemoteControlPort {
public:
    virtual ~RemoteControlPort() = default;
    // Enters or leaves handwheel jog mode; entering may ask about homing in a nested event loop.
    virtual bool HandwheelMode(bool on) = 0;
    virtual bool IsHandwheelModeOn() = 0;
    // The window's GetHandwheelJogParams.
    virtual bool PresetJogParams(double& step, double& speed, int axis, int preset) = 0;
    virtual void SetJogSpeed(double speed) = 0;
    virtual void SetJogStep(double step) = 0;
    virtual void DispatchRemoteButton(int code, bool pressed) = 0;
    virtual void SetFeedOverride(double percent) = 0;
    virtual void SetSpindleOverride(double percent) = 0;
};

class RemoteControlEvents {
public:
    explicit RemoteControlEvents(RemoteControlPort& port) : port_(port) {}

    // One event of the device (null when it is gone): data events act, connection events do
    // nothing. Jog and axis changes wait while a program runs; buttons and overrides do not.
    void Handle(const RcEventData& event, USB_HandWheel* device);

private:
    void ChangeAxis(int axis, int preset, double step, double speed, USB_HandWheel* device);

    RemoteControlPort& port_;
    // An axis change is inside HandwheelMode, whose homing question runs a nested event loop.
    bool inAxisChange_ = false;
};

} // namespace talvex

#pragma once
// The main window's USB handwheel or remote control put together: the table of the five drivers
// in the order they are tried, the window behind the ports of detection and event handling, and
// the calls the handwheel drivers make of the window. Created by the window on first use; it
// outlives the device it found. GUI thread, but for CallInGuiThread.
#include "input/USB_XHC.h"
#include "ui/main/control/UsbHandwheels.h"

#include <vector>

namespace talvex {

class Talvex2Frame;

class FrameUsbDevices final : public UsbDevicePort, public RemoteControlPort, public HandWheelFramePort {
public:
    explicit FrameUsbDevices(Talvex2Frame& frame);
    ~FrameUsbDevices() override;
    FrameUsbDevices(const FrameUsbDevices&) = delete;
    FrameUsbDevices& operator=(const FrameUsbDevices&) = delete;

    // Tried in this order: the remote controls first, then the handwheels. Tests replace it
    // before the detection runs.
    std::vector<UsbDeviceCandidate> candidates;
    RemoteControlEvents events;
    // Set by the first detection; there is no second one.
    bool detected = false;

    // UsbDevicePort
    void BindDeviceEvents() override;
    void ShowHandwheelNotConnected() override;
    void ShowNoDeviceWarning() override;
    // RemoteControlPort
    bool HandwheelMode(bool on) override;
    bool IsHandwheelModeOn() override;
    bool PresetJogParams(double& step, double& speed, int axis, int preset) override;
    void SetJogSpeed(double speed) override;
    void SetJogStep(double step) override;
    void DispatchRemoteButton(int code, bool pressed) override;
    void SetFeedOverride(double percent) override;
    void SetSpindleOverride(double percent) override;
    // HandWheelFramePort; CallInGuiThread from any thread.
    void CallInGuiThread(std::function<void()> call) override;
    void ChangeOffsetTo(const AxisVector& offset) override;
    void GetHandwheelJogParams(double& step, double& speed, int axis, int presetIndex) override;

private:
    Talvex2Frame& frame_;
    bool bound_ = false;
};

} // namespace talvex

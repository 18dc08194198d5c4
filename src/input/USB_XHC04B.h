#pragma once
// USB_XHC04B: the wireless handwheel 0x10CE:0xEB93 with an axis selector (off, X..C), a feed
// selector for jog step or speed, keys doubled by a function key (Fn) and a display of three
// coordinates, the overrides and the jog mode. Wheel counts go straight to the active back end;
// the driver works out jog speed and step itself from the feed selector.
//
// Button codes: the device's key codes; key 1 is 200 + axis; Fn with keys 4..13 gives 104..113,
// of which 104..107 change the overrides. A release carries the code of its press, flags 0x20.
#include "input/USB_HandWheel.h"

#include <atomic>
#include <cstdint>

namespace talvex {

class USB_XHC04B : public HidHandWheelDriver {
public:
    static constexpr int kVendorId = HandWheelDevice("USB_XHC04B").vendorId;
    static constexpr int kProductId = HandWheelDevice("USB_XHC04B").productId;
    static constexpr int kReportLength = 8;
    static constexpr int kAxisSelectorOff = 0x06;

    explicit USB_XHC04B(wxEvtHandler* receiver, HidReaderEnv env = {});
    ~USB_XHC04B() override;

    // Also drops the jog claim: the window ends hand-wheel jogging while it is no receiver.
    void EnableReceiver(bool on, wxEvtHandler* handler) override;
    bool UpdateDisplay() override;
    bool ResetDisplay() override { return ResetXhcDisplay(); }
    bool IsSwitchOn() override { return axisSelector_.load() != kAxisSelectorOff; }
    bool Init() override;
    int GetType() override { return 3; }

    // Jog speed and step by feed selector code and mode with the axis's highest velocity; false
    // for a code the device does not send.
    static bool GetJogParams(int feedSelector, bool stepMode, double maxVelocity, double& speed, double& step);

    double GetFeedOverride() const { return feed_.load(); }
    double GetSpindleOverride() const { return spindle_.load(); }
    bool IsStepMode() const { return stepMode_.load(); }

private:
    void OnReport(const unsigned char* data, int length, std::uint32_t stamp) override;
    void OnDeviceLost() override;
    void ProcessButtons(const unsigned char* data);
    // Posts the release of the held press, if any.
    void ReleaseHeld();
    void StopJog();

    std::atomic<double> feed_{100.0};
    std::atomic<double> spindle_{100.0};
    std::atomic<int> axis_{0};
    std::atomic<int> axisSelector_{0};
    std::atomic<bool> stepMode_{false};
    int feedSelector_ = 0;
    int wheelCounter_ = 0;
    std::atomic<bool> jogStarted_{false};
    bool fnLatch_ = false;
    int lastKey_ = 0;       // the key of the last report, 0 for none
    bool held_ = false;     // a press was posted and its release is due
    int heldCode_ = 0;      // the button code of that press
};

} // namespace talvex

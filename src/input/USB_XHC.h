#pragma once
// USB_XHC: the wireless handwheel 0x10CE:0xEB70 with a selector (off, X, Y, Z, A, spindle and
// feed override), eighteen keys and a display of work and machine coordinates, overrides, feed,
// spindle speed and the jog step. Wheel counts on an axis go straight to the active back end; the
// first count after a selector change (or after the receiver was off) claims hand-wheel jogging
// with the main window's preset.
//
// Button codes: the key's row number; the first key of the jog row is 200 + axis, the plain key
// 100 + axis (0 without an axis). A release carries the code of its press.
#include "input/USB_HandWheel.h"
#include "machine/Transformation.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace talvex {

// What the handwheel asks of the main window. The calls are made in the GUI thread through
// CallInGuiThread: the offset change rebuilds the tool path.
class HandWheelFramePort {
public:
    virtual ~HandWheelFramePort() = default;
    // Queues the call to run in the GUI thread.
    virtual void CallInGuiThread(std::function<void()> call) = 0;
    // The new total work offset; nothing while machine coordinates (G53) are active.
    virtual void ChangeOffsetTo(const AxisVector& offset) = 0;
    virtual void GetHandwheelJogParams(double& step, double& speed, int axis, int presetIndex) = 0;
};

class USB_XHC : public HidHandWheelDriver {
public:
    static constexpr int kVendorId = HandWheelDevice("USB_XHC").vendorId;
    static constexpr int kProductId = HandWheelDevice("USB_XHC").productId;
    static constexpr int kReportLength = 6;

    USB_XHC(wxEvtHandler* receiver, HandWheelFramePort* frame, HidReaderEnv env = {});
    ~USB_XHC() override;

    // Also drops the jog claim: the window ends hand-wheel jogging while it is no receiver.
    void EnableReceiver(bool on, wxEvtHandler* handler) override;
    bool UpdateDisplay() override;
    bool ResetDisplay() override { return ResetXhcDisplay(); }
    bool IsSwitchOn() override { return selector_.load() != 0; }
    bool Init() override;
    int GetType() override { return 3; }
    void SetValue(double step) override { *jogStep_ = step; }

    // The display's step code for a jog step, 0..10 (1 is never sent).
    static int StepCode(double step);
    // The work offset that halves the axis's work coordinate of the machine position and keeps
    // the others.
    static AxisVector HalvedOffset(const Transformation& transformation, const AxisVector& machine, int axis);

    double GetFeedOverride() const { return feed_.load(); }
    double GetSpindleOverride() const { return spindle_.load(); }
    int GetPresetIndex() const { return preset_.load(); }

private:
    struct Key {
        int deviceCode;
        bool down = false;
        int postedCode = 0;  // the button code of the press
        bool posted = false; // its release is due
    };

    void OnReport(const unsigned char* data, int length, std::uint32_t stamp) override;
    void OnDeviceLost() override;
    void ProcessButtons(const unsigned char* data);
    void HalveAxis(int axis);

    HandWheelFramePort* frame_;
    std::array<Key, 18> keys_;
    std::atomic<double> feed_{100.0};
    std::atomic<double> spindle_{100.0};
    std::atomic<int> axis_{0};
    std::atomic<int> selector_{0};
    std::atomic<int> preset_{0};
    // Shared with the queued GUI-thread call that sets it, which may outlive the driver.
    std::shared_ptr<std::atomic<double>> jogStep_ = std::make_shared<std::atomic<double>>(0.0);
    std::atomic<bool> jogStarted_{false};
    int wheelCounter_ = 0;
};

} // namespace talvex

#pragma once
// TALVEXFB: the handwheel 0x04D8:0x0666 with two USB interfaces. The first reports the axis
// switches, the mode and speed switches and nine keys; the second the counts of the jog wheel and
// of the feed and spindle override wheels. Jog counts go straight to the active back end; the
// driver works out jog speed and step itself and ends hand-wheel jogging once the wheel rests.
// The device has no display.
//
// Button codes: 100, 101, 104..108, 110 + axis and 120 + axis (109 and 119 without an axis).
#include "input/USB_HandWheel.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace talvex {

class TALVEXFB : public HidHandWheelDriver {
public:
    static constexpr int kVendorId = HandWheelDevice("TALVEXFB").vendorId;
    static constexpr int kProductId = HandWheelDevice("TALVEXFB").productId;
    static constexpr int kReportLength = 9;
    static constexpr bool kTwoInterfaces = true;

    explicit TALVEXFB(wxEvtHandler* receiver, HidReaderEnv env = {});
    ~TALVEXFB() override;

    // Disabling also ignores the wheels and drops the jog claim.
    void EnableReceiver(bool on, wxEvtHandler* handler) override;
    bool UpdateDisplay() override { return true; }
    bool ResetDisplay() override { return true; }
    bool IsSwitchOn() override { return jogStarted_.load(); }
    bool Init() override;
    int GetType() override { return 3; }

    // Jog speed and step for speed setting 1..3 (0: none yet) with the axis's highest velocity.
    // False when there is no speed; the step is set whenever the mode has one.
    static bool GetJogParams(int speedSetting, bool stepMode, double maxVelocity, double& speed, double& step);

    double GetFeedOverride() const { return feed_.load(); }
    double GetSpindleOverride() const { return spindle_.load(); }

private:
    void OnReport(const unsigned char* data, int length, std::uint32_t stamp) override;
    void OnSecondReport(const unsigned char* data, int length, std::uint32_t stamp) override;
    void OnDeviceLost() override;
    void ProcessButtons(const unsigned char* data);
    void StopJog();
    void SendFeedOverride();
    void SendSpindleOverride();

    std::atomic<bool> wheelsEnabled_{false};
    std::atomic<bool> jogStarted_{false};
    std::atomic<double> feed_{100.0};
    std::atomic<double> spindle_{100.0};
    int axis_ = 0;
    int speedSetting_ = 0;
    bool stepMode_ = false;
    int wheelCounter_ = 0;
    std::array<HidKey, 9> keys_;
};

} // namespace talvex

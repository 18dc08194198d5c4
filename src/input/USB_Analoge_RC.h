#pragma once
// USB_Analoge_RC: the analogue USB remote control 0x04D8:0xED16 with feed and spindle
// potentiometers, a two-axis joystick, a speed selector 0..5, twelve keys (among them shift, a
// mode key and an axis-pair key) and a display of three lines of 16 characters with LEDs.
//
// The joystick works on a pair of the used axes and only in step mode (the mode key): each
// direction is a button code pair x 10 + 101..104 sent with a jog speed and step; the hotkey
// assignments decide what it does. Keys send 1..11, with shift 103..111.
#include "input/USB_HandWheel.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <vector>

namespace talvex {

class AxisMap;

// The used logical axes in ascending order, at most nine.
struct RcAxisList {
    struct Entry {
        char letter = ' ';
        int axis = 0;
    };
    std::vector<Entry> entries;

    void Build(const AxisMap& map);
    int Count() const { return static_cast<int>(entries.size()); }
};

class USB_Analoge_RC : public HidHandWheelDriver {
public:
    static constexpr int kVendorId = HandWheelDevice("USB_Analoge_RC").vendorId;
    static constexpr int kProductId = HandWheelDevice("USB_Analoge_RC").productId;
    static constexpr int kReportLength = 9;
    static constexpr int kDisplayLength = 53;
    static constexpr int kRepeat = 150; // the display report is sent again after this many refreshes

    explicit USB_Analoge_RC(wxEvtHandler* receiver, HidReaderEnv env = {});
    ~USB_Analoge_RC() override;

    bool UpdateDisplay() override;
    bool Init() override;
    int GetType() override { return 2; }

    static double Interpolate(int value, double lo, double hi) { return (hi - lo) * (value / 255.0); }

private:
    struct Button : HidKey {
        int code = 0; // 0: the shift, mode or pair key
        bool shifted = false;
    };

    void OnReport(const unsigned char* data, int length, std::uint32_t stamp) override;
    void JoystickStep();
    void UpdateSpeeds();
    void DecodeButtons(const unsigned char* data);
    void ReleaseJoystick();
    void EndHandwheelJog();
    void OnDeviceLost() override;
    void BuildDisplay();

    RcAxisList axisList_;
    std::array<Button, 12> buttons_;
    std::array<unsigned char, 5> raw_; // bytes 1..5: feed, spindle, joystick X and Y, selector
    std::atomic<double> feedPercent_{0.0};
    std::atomic<double> spindlePercent_{0.0};
    std::atomic<int> pair_{0};
    std::atomic<bool> stepMode_{false};
    std::atomic<bool> shift_{false};
    double speed1_ = 0, speed2_ = 0, jogStep_ = 0;
    int lastCode_ = 0;
    double lastSpeed_ = 0, lastStep_ = 0;
    std::array<unsigned char, kDisplayLength> sentReport_{};
    int repeatCount_ = 0;
};

} // namespace talvex

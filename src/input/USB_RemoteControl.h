#pragma once
// USB_RemoteControl: the wired USB remote control 0x015C:0x0100 with three potentiometers (feed
// and spindle override, jog speed), a step selector, twelve keys, a four-way jog pad and a display
// of three lines of 16 characters with LEDs. Each input report becomes RCEvents for the receivers;
// the main window's idle handler refreshes the display from the machine state.
//
// Button codes: keys 1..8 and 11; the two paged keys page x 10 + 9 and page x 10 + 10; the jog pad
// (page + 1) x 100 + direction 0..3. The page key steps the page 0, 1, 2 and sends no code.
#include "input/USB_HandWheel.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <string>

namespace talvex {

class USB_RemoteControl : public HidHandWheelDriver {
public:
    static constexpr int kVendorId = HandWheelDevice("USB_RemoteControl").vendorId;
    static constexpr int kProductId = HandWheelDevice("USB_RemoteControl").productId;
    static constexpr int kReportLength = 8;
    static constexpr int kFeatureLength = 18;
    static constexpr int kLedRepeat = 150; // the LED report is sent again after this many refreshes

    explicit USB_RemoteControl(wxEvtHandler* receiver, HidReaderEnv env = {});
    ~USB_RemoteControl() override;

    bool UpdateDisplay() override;
    bool Init() override;
    int GetType() override { return 2; }

    // Raw 0..255 to percent: 0 gives 0, 128 gives 100, 255 gives 150.
    static double PotToPercent(int value);
    // Raw 0..255 to a jog speed: exponential from about 0.08 per second up to half the ceiling,
    // then linear to the ceiling at 255. A ceiling of 0 or less gives 0.
    static double PotToJogSpeed(int value, double ceiling);
    // The display text, converted to the device's code page, as line 1..3; nothing when the line
    // number is wrong or the text is longer than 16 characters.
    void WriteLine(const std::string& text, int line);
    int GetPage() const { return page_.load(); }

private:
    void OnReport(const unsigned char* data, int length, std::uint32_t stamp) override;
    void DecodeButtons(const unsigned char* data);
    void NextPage();
    void UpdateLeds(std::int32_t modalBits);
    void OnDeviceLost() override;

    std::array<std::array<unsigned char, 16>, 3> lines_;
    std::array<HidKey, 12> buttons_;
    // Raw feed, spindle, jog and step bytes; a step byte of 170 marks the first report.
    std::array<unsigned char, 4> raw_;
    std::atomic<double> feed_{0.0};
    std::atomic<double> spindle_{0.0};
    std::atomic<double> jogSpeed_{0.0};
    std::atomic<int> page_{0};
    int lastPage_ = 0;
    int lastPattern_ = 0;   // the pad pattern of the last report
    int postedPattern_ = 0; // the pad directions the receivers hold pressed
    int postedPatternPage_ = 0;
    std::uint16_t ledWord_ = 0;
    int ledRepeat_ = 0;
};

} // namespace talvex

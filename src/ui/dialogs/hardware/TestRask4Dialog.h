#pragma once
// "Rask4 test" of a NetRask4 module: a lamp for each of its fifteen keys, the feed and spindle
// potentiometers and the speed selector on gauges, and the module LEDs of the keys held, polled
// every 50 ms. The steps live in Rask4Test; the timer stops the moment the modal loop ends,
// before the module LEDs are switched off.
#include "ui/hardware/ModuleLink.h"
#include "ui/hardware/Rask4Test.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <cstdint>
#include <map>

namespace talvex {

class kwxAngularMeter;
class wxLed;

class TestRask4Dialog : public wxDialog {
public:
    TestRask4Dialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize);
    ~TestRask4Dialog() override;

    // Runs the test on the module; its LEDs are off when this returns, however the loop ended.
    int ShowModal(std::uint32_t moduleId);

    // The lamp of a key pin (1, 6, 8..12, 30..37); null for other pins.
    wxLed* KeyLed(int pin) const;
    kwxAngularMeter* FeedGauge() const { return feed_; }
    kwxAngularMeter* SpindleGauge() const { return spindle_; }
    kwxAngularMeter* SelectorGauge() const { return selector_; }
    bool IsPolling() const { return timer_.IsRunning(); }

private:
    using wxDialog::ShowModal;
    void OnTimer(wxTimerEvent& event);
    static void UpdateLed(wxLed* led, bool on);

    DriverModuleLink link_;
    Rask4Test test_{link_};
    wxTimer timer_;
    kwxAngularMeter* feed_ = nullptr;
    kwxAngularMeter* selector_ = nullptr;
    kwxAngularMeter* spindle_ = nullptr;
    std::map<int, wxLed*> leds_; // by pin
};

} // namespace talvex

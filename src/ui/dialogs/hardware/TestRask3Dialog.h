#pragma once
// "Handwheel test" of a NetRask3 module: a lamp for every key, the wheel on a gauge, the module
// LED of the last key pressed and the key state and wheel count on the module's display, polled
// every 50 ms. The steps live in Rask3Test; the timer stops the moment the modal loop ends,
// before the module LEDs are switched off and the display cleared.
#include "ui/hardware/ModuleLink.h"
#include "ui/hardware/Rask3Test.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <array>
#include <cstdint>

namespace talvex {

class kwxAngularMeter;
class wxLed;

class TestRask3Dialog : public wxDialog {
public:
    TestRask3Dialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                    const wxSize& size = wxDefaultSize);
    ~TestRask3Dialog() override;

    // Runs the test on the module; its LEDs are off and its display clear when this returns,
    // however the loop ended.
    int ShowModal(std::uint32_t moduleId);

    // The lamp of key pin 1..12 (7, the enable panic input, has none: it greys the enable lamp).
    wxLed* KeyLed(int pin) const;
    kwxAngularMeter* WheelGauge() const { return gauge_; }
    bool IsPolling() const { return timer_.IsRunning(); }

private:
    using wxDialog::ShowModal;
    void OnTimer(wxTimerEvent& event);
    static void UpdateLed(wxLed* led, bool on);

    DriverModuleLink link_;
    Rask3Test test_{link_};
    wxTimer timer_;
    kwxAngularMeter* gauge_ = nullptr;
    std::array<wxLed*, 13> leds_{}; // by pin
};

} // namespace talvex

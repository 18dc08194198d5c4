#pragma once
// "IO extension module test": eight boxes switch the module's outputs, sixteen lamps show its
// input word polled every 100 ms. The steps live in PortixTest; the timer stops the moment the
// modal loop ends, before the outputs are switched off.
#include "ui/hardware/ModuleLink.h"
#include "ui/hardware/PortixTest.h"

#include <wx/dialog.h>
#include <wx/timer.h>

#include <array>
#include <cstdint>

class wxCheckBox;
class wxPanel;

namespace talvex {

class wxLed;

class TestPortixDialog : public wxDialog {
public:
    TestPortixDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                     const wxSize& size = wxDefaultSize);
    ~TestPortixDialog() override;

    // Runs the test on the module; its outputs are off when this returns, however the loop ended.
    int ShowModal(std::uint32_t moduleId);

    wxCheckBox* OutputBox(int n) const { return boxes_.at(static_cast<std::size_t>(n - 1)); }
    wxLed* OutputLed(int n) const { return outputLeds_.at(static_cast<std::size_t>(n - 1)); }
    wxLed* InputLed(int n) const { return inputLeds_.at(static_cast<std::size_t>(n - 1)); }
    bool IsPolling() const { return timer_.IsRunning(); }

private:
    using wxDialog::ShowModal;
    void OnOutputClicked(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    static void UpdateLed(wxLed* led, bool on);

    DriverModuleLink link_;
    PortixTest test_{link_};
    wxTimer timer_;
    std::array<wxCheckBox*, 8> boxes_{};
    std::array<wxLed*, 8> outputLeds_{};
    std::array<wxLed*, 8> inputLeds_{};
};

} // namespace talvex

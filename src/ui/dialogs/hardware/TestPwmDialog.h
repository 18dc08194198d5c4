#pragma once
// "Test PWM output": one slider drives the PWM output (spindle drive or laser source) in percent.
// The PwmTest made with the dialog puts the PWM to 0 and the laser bias back however it ends.
#include "ui/hardware/PwmTest.h"

#include <wx/dialog.h>

class wxPanel;
class wxSlider;
class wxScrollEvent;

namespace talvex {

class TestPwmDialog : public wxDialog {
public:
    TestPwmDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                  const wxSize& size = wxDefaultSize);
    ~TestPwmDialog() override;

    wxSlider* Slider() const { return slider_; }

private:
    void OnSliderScroll(wxCommandEvent& event);
    void OnSliderScrollEvent(wxScrollEvent& event);

    PwmTest test_;
    wxPanel* panel_ = nullptr;
    wxSlider* slider_ = nullptr;
};

} // namespace talvex

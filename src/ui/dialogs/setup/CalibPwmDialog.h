#pragma once
// "PWM Output Calibration": coarse and fine sliders drive the spindle or laser PWM output live
// while S, the duty and the voltage are shown; "M3 Output" switches the spindle; the speed and
// duty limits, the full-scale voltage and the inversion are edited here. "Save", Cancel, Escape
// and the close box all end through one exit that stops the spindle and gives the laser bias
// back. Its opener calls SaveCalibration after "Save"; the state lives in PwmCalibration.
#include "ui/setup/PwmCalibration.h"

#include <array>
#include <wx/dialog.h>

class wxCheckBox;
class wxSlider;
class wxTextCtrl;
class wxCloseEvent;

namespace talvex {

class CalibPwmDialog : public wxDialog {
public:
    CalibPwmDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);

    // The limits and the inversion into the settings and "ParameterTable.txt"; false when the
    // file could not be written.
    bool SaveCalibration();

    wxSlider* Coarse() const { return coarse_; }
    wxSlider* Fine() const { return fine_; }
    wxTextCtrl* Field(PwmCalibration::Limit limit) const { return fields_.at(limit); }
    wxTextCtrl* SpeedDisplay() const { return speed_; }
    wxTextCtrl* PwmDisplay() const { return pwm_; }
    wxTextCtrl* VoltDisplay() const { return volt_; }
    wxCheckBox* M3Box() const { return m3_; }
    wxCheckBox* InvertBox() const { return invert_; }

private:
    // The fields' texts into the model, and its state back into the controls.
    void PassFields();
    void ShowState();
    void Finish(int result);

    void OnCoarse(wxCommandEvent& event);
    void OnFine(wxCommandEvent& event);
    void OnStep(wxCommandEvent& event);
    void OnEnter(wxCommandEvent& event);
    void OnInsert(wxCommandEvent& event);
    void OnInvert(wxCommandEvent& event);
    void OnM3(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);
    void OnCancel(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    PwmCalibration model_;
    wxSlider* coarse_ = nullptr;
    wxSlider* fine_ = nullptr;
    std::array<wxTextCtrl*, PwmCalibration::kLimitCount> fields_{};
    wxTextCtrl* speed_ = nullptr;
    wxTextCtrl* pwm_ = nullptr;
    wxTextCtrl* volt_ = nullptr;
    wxCheckBox* m3_ = nullptr;
    wxCheckBox* invert_ = nullptr;
};

} // namespace talvex

#pragma once
// "Safety Test": asks the operator to press, then release the emergency stop at the machine and
// watches the first module's e-stop input every 50 ms; a machine with a redundant safety circuit
// may be passed with the password of an Administrator's account. The poll and the override
// live in EstopTestModel.
#include "ui/hardware/EstopTestModel.h"

#include <wx/bitmap.h>
#include <wx/dialog.h>
#include <wx/timer.h>

class wxCheckBox;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;

namespace talvex {

class EstopTestDialog : public wxDialog {
public:
    EstopTestDialog(wxWindow* parent, wxWindowID id = wxID_ANY);
    ~EstopTestDialog() override;

    // One phase shown modally, waiting for the button pressed (true) or released (false); true
    // when the state was seen or the override was accepted.
    bool RunPhase(bool press);

    EstopTestModel& Model() { return model_; }
    wxStaticText* Prompt() const { return prompt_; }
    wxCheckBox* RedundantBox() const { return redundant_; }
    wxTextCtrl* PasswordField() const { return password_; }
    // The arrow shown: down for the press phase, up for the release phase.
    bool ArrowPointsDown() const { return arrowDown_; }
    bool IsPolling() const { return timer_.IsRunning(); }

private:
    void OnPollTimer(wxTimerEvent& event);
    void OnRedundantClicked(wxCommandEvent& event);
    void OnPasswordEnter(wxCommandEvent& event);

    EstopTestModel model_;
    wxTimer timer_;
    wxBitmap arrows_[2];
    bool arrowDown_ = true;
    wxStaticBitmap* arrow_ = nullptr;
    wxStaticText* prompt_ = nullptr;
    wxCheckBox* redundant_ = nullptr;
    wxTextCtrl* password_ = nullptr;
};

} // namespace talvex

#pragma once
// "Simple Step Calculator": corrects an axis resolution from a test move. The operator enters
// the commanded and the measured distance; the new resolution is current x commanded /
// measured, recalculated as either distance changes. It works on texts only: the opener puts
// the "Resolution" text in and on "Save new value" (OK) takes the new one back, which without an
// edit is the opener's text unchanged. The distance fields filter keys and never hold the
// dialog. It does not place itself: its opener does (window slot kStepCalcWindow).
#include <wx/dialog.h>

class wxTextCtrl;

namespace talvex {

class StepCalcDlg : public wxDialog {
public:
    StepCalcDlg(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                const wxSize& size = wxDefaultSize);

    // The "Resolution" text into the current and the new resolution field, unchanged.
    void SetResolution(const wxString& text);
    wxString GetNewResolution() const;

    wxTextCtrl* currentField = nullptr;   // read-only
    wxTextCtrl* commandedField = nullptr; // "100.0"
    wxTextCtrl* measuredField = nullptr;  // "100.0"
    wxTextCtrl* newField = nullptr;       // read-only

private:
    void OnDistanceChanged(wxCommandEvent& event);
};

} // namespace talvex

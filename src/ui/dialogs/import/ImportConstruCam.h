#pragma once
// The options of the DIN/ISO pre-filter for a ConstruCAM program: how its F and S words are
// taken. The fields filter keys within their ranges and are read clamped at OK; a constant
// speed that is not above 0 keeps the dialog open with the reason. ConstruCamModel holds the
// rules; this is its window.
#include "importers/prefilters/ConstruCamModel.h"

#include <optional>
#include <wx/dialog.h>

class wxCommandEvent;
class wxRadioButton;
class wxTextCtrl;

namespace talvex {

class ImportConstruCam : public wxDialog {
public:
    ImportConstruCam(wxWindow* parent, ConstruCamModel& model);

    // What OK gave; none until then.
    const std::optional<ConstruCamOptions>& Answer() const { return answer_; }

    wxRadioButton* LeaveFButton() const { return leaveF_; }
    wxRadioButton* MmPerSecondButton() const { return mmPerSecond_; }
    wxRadioButton* ConstantFButton() const { return constantF_; }
    wxRadioButton* LeaveSButton() const { return leaveS_; }
    wxRadioButton* ConstantSButton() const { return constantS_; }
    wxTextCtrl* FeedField() const { return feedField_; }
    wxTextCtrl* SpeedField() const { return speedField_; }

private:
    void OnOk(wxCommandEvent& event);

    ConstruCamModel& model_;
    std::optional<ConstruCamOptions> answer_;
    wxRadioButton* leaveF_ = nullptr;
    wxRadioButton* mmPerSecond_ = nullptr;
    wxRadioButton* constantF_ = nullptr;
    wxRadioButton* leaveS_ = nullptr;
    wxRadioButton* constantS_ = nullptr;
    wxTextCtrl* feedField_ = nullptr;
    wxTextCtrl* speedField_ = nullptr;
};

// The ConstruCAM question as the pre-filter asks it: the dialog over `parent` (may be null) with
// the machine's ranges; none on Cancel.
std::optional<ConstruCamOptions> AskConstruCamOptions(wxWindow* parent, const ConstruCamOptions& initial);

} // namespace talvex

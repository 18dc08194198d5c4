#pragma once
// "Tool Settings" of the HPGL import: whether one pen is cut, its tool, Z depth, spindle speed and
// feeds. It holds no values of its own: the opener fills it from the pen's texts and reads them
// back on OK, every field then within its range.
#include "importers/hpgl/HpglImportModel.h"
#include "ui/widgets/EntryValidators.h"

#include <string>
#include <vector>
#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxTextCtrl;

namespace talvex {

class StiftDialog : public wxDialog {
public:
    // The ranges are the model's at the moment the dialog is built.
    StiftDialog(wxWindow* parent, const HpglImportModel& model);

    // The texts, the check box and the enables.
    void Fill(const HpglPenEdit& edit);
    // The texts as they stand, disabled fields too.
    HpglPenEdit Read() const;

    wxCheckBox* EnabledBox() const { return enabled_; }
    wxButton* SelectToolButton() const { return selectTool_; }
    wxTextCtrl* ToolField() const { return tool_; }
    wxTextCtrl* ZDepthField() const { return zDepth_; }
    wxTextCtrl* SpindleField() const { return spindle_; }
    wxTextCtrl* XYFeedField() const { return xyFeed_; }
    wxTextCtrl* ZFeedField() const { return zFeed_; }

private:
    void OnSelectTool(wxCommandEvent& event);
    void OnLeaveNumber(wxFocusEvent& event);
    void OnOk(wxCommandEvent& event);

    const HpglImportModel& model_;
    wxCheckBox* enabled_ = nullptr;
    wxButton* selectTool_ = nullptr;
    wxTextCtrl* tool_ = nullptr;
    wxTextCtrl* zDepth_ = nullptr;
    wxTextCtrl* spindle_ = nullptr;
    wxTextCtrl* xyFeed_ = nullptr;
    wxTextCtrl* zFeed_ = nullptr;
    std::vector<KeptNumberField> numbers_;
};

} // namespace talvex

#pragma once
// The HPGL import dialog: the pens the drawing selects with the values each will be cut with,
// where Z depth, feeds and tools come from, the zero offset, the output options, the global
// values and the drawing's extents. The boxes and radio boxes go straight into the settings
// record; the number fields are read into it within their ranges when they are left and at
// "Start Conversion", which never refuses: it completes the pens, tells what it corrected and
// ends the dialog.
#include "importers/hpgl/HpglImportModel.h"

#include <array>
#include <map>
#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxListEvent;
class wxRadioBox;
class wxTextCtrl;

namespace talvex {

class ParaFile;
class PenListCtrl;

class HPGL_Import : public wxDialog {
public:
    // Shows the model's record and drawing once Init has run.
    HPGL_Import(wxWindow* parent, HpglImportModel& model);

    // The stored settings into the record, the controls and the pens; the list and the extents.
    void Init(ParaFile& guiSettings);

    HpglImportModel& Model() { return model_; }
    wxTextCtrl* Field(HpglField field) const { return fields_.at(field); }
    PenListCtrl* List() const { return list_; }
    wxRadioBox* ZDepthBox() const { return zSel_; }
    wxRadioBox* FeedBox() const { return feedSel_; }
    wxRadioBox* ToolsBox() const { return toolSel_; }
    wxRadioBox* OffsetBox() const { return offsetSel_; }
    wxCheckBox* CorelBox() const { return corel_; }
    wxCheckBox* SaveBox() const { return save_; }
    wxCheckBox* ConstVelocityBox() const { return constVel_; }
    wxCheckBox* LineNumbersBox() const { return lineNumbers_; }
    wxCheckBox* MetricBox() const { return metric_; }
    wxButton* SelectToolButton() const { return selectTool_; }
    wxButton* ResetButton() const { return reset_; }
    wxButton* StartButton() const { return start_; }
    const std::array<wxTextCtrl*, 6>& ExtentFields() const { return extents_; }

private:
    void BuildControls();
    // Record to controls.
    void WriteControls();
    void UpdateExtents();
    // Every field's text into its range and the record.
    std::array<std::string, kHpglFieldCount> BringFieldsIntoRange();

    void OnPenSelected(wxListEvent& event);
    void OnPenDeselected(wxListEvent& event);
    void OnPenRightClick(wxListEvent& event);
    void OnSelectTool(wxCommandEvent& event);
    void OnResetDefaults(wxCommandEvent& event);
    void OnBox(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnLeaveField(wxFocusEvent& event);
    void OnStartConversion(wxCommandEvent& event);

    HpglImportModel& model_;
    std::map<HpglField, wxTextCtrl*> fields_;
    PenListCtrl* list_ = nullptr;
    wxRadioBox* zSel_ = nullptr;
    wxRadioBox* feedSel_ = nullptr;
    wxRadioBox* toolSel_ = nullptr;
    wxRadioBox* offsetSel_ = nullptr;
    wxCheckBox* corel_ = nullptr;
    wxCheckBox* save_ = nullptr;
    wxCheckBox* constVel_ = nullptr;
    wxCheckBox* lineNumbers_ = nullptr;
    wxCheckBox* metric_ = nullptr;
    wxButton* selectTool_ = nullptr;
    wxButton* reset_ = nullptr;
    wxButton* start_ = nullptr;
    std::array<wxTextCtrl*, 6> extents_{};
};

} // namespace talvex

#pragma once
// "Tool Settings": the values of one layer of a drawing import, its path settings and, for a
// layer with drill points, its drill settings. It holds no values of its own: the opener fills
// it from the layer's texts and reads them back on OK.
#include "importers/dxf/DxfImportModel.h"
#include "ui/widgets/EntryValidators.h"

#include <string>
#include <vector>
#include <wx/dialog.h>
#include <wx/panel.h>

class wxButton;
class wxCheckBox;
class wxRadioBox;
class wxStaticBoxSizer;
class wxTextCtrl;

namespace talvex {

class LayerDialog : public wxDialog {
public:
    // The ranges are the model's at the moment the dialog is built.
    LayerDialog(wxWindow* parent, const DxfImportModel& model);

    void Fill(const DxfLayerEdit& edit);
    // The texts as they stand; the drill texts only while the drill settings are shown.
    DxfLayerEdit Read() const;
    // Hides the drill settings and shrinks the dialog to the rest.
    void HideDrillPanel();
    bool DrillPanelShown() const { return drillShown_; }

    wxCheckBox* EnabledBox() const { return enabled_; }
    wxTextCtrl* ToolField() const { return tool_; }
    wxTextCtrl* DrillToolField() const { return drillTool_; }
    wxTextCtrl* SpindleField() const { return spindle_; }
    wxTextCtrl* SafeZField() const { return safeZ_; }
    wxTextCtrl* XYFeedField() const { return xyFeed_; }
    wxTextCtrl* ZFeedField() const { return zFeed_; }
    wxButton* SelectToolButton() const { return selectTool_; }
    wxButton* SelectDrillButton() const { return selectDrill_; }
    wxRadioBox* CycleBox() const { return cycle_; }

private:
    void OnSelectTool(wxCommandEvent& event);
    void OnSelectDrill(wxCommandEvent& event);
    void OnLeaveNumber(wxFocusEvent& event);
    void OnOk(wxCommandEvent& event);

    wxCheckBox* enabled_ = nullptr;
    wxButton* selectTool_ = nullptr;
    wxTextCtrl* tool_ = nullptr;
    wxTextCtrl* zDepth_ = nullptr;
    wxTextCtrl* topMat_ = nullptr;
    wxTextCtrl* safeZ_ = nullptr;
    wxTextCtrl* spindle_ = nullptr;
    wxTextCtrl* xyFeed_ = nullptr;
    wxTextCtrl* zFeed_ = nullptr;
    wxButton* selectDrill_ = nullptr;
    wxTextCtrl* drillTool_ = nullptr;
    wxTextCtrl* drillFeed_ = nullptr;
    wxTextCtrl* drillDepth_ = nullptr;
    wxTextCtrl* retract_ = nullptr;
    wxTextCtrl* peck_ = nullptr;
    wxTextCtrl* dwell_ = nullptr;
    wxRadioBox* cycle_ = nullptr;
    wxStaticBoxSizer* drillBox_ = nullptr;
    wxPanel* panel_ = nullptr;
    bool drillShown_ = true;
    std::vector<KeptNumberField> numbers_;
};

} // namespace talvex

#pragma once
// The DXF import dialog: the drawing's layers with the values each will be cut with, the global
// values or the values remembered per layer name, the zero offset, scaling, laser or knife, line
// numbers, constant velocity, the program texts and the drawing's extents. Every change goes
// through the model into the settings record and the drawing; the view writes its own fields
// without raising their change events. "Start Conversion" brings every field into its range and
// is refused only while individual layer data leaves a listed layer without its row.
#include "importers/dxf/DxfImportModel.h"

#include <array>
#include <map>
#include <wx/dialog.h>

class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxListEvent;
class wxNotebook;
class wxStaticBoxSizer;
class wxStaticText;
class wxTextCtrl;

namespace talvex {

class LayerListCtrl;

class DXF_Import : public wxDialog {
public:
    // The model's record and drawing are shown and edited; the record has been read already.
    DXF_Import(wxWindow* parent, DxfImportModel& model);

    bool SaveParameters() const;
    DxfImportModel& Model() { return model_; }

    // The control that carries a setting (a text, check box, radio box or the tool buttons'
    // fields).
    wxWindow* Control(DxfControl control) const;
    wxButton* SelectToolButton() const { return selectTool_; }
    wxButton* SelectDrillButton() const { return selectDrill_; }
    wxButton* ChangeSegmentsButton() const { return changeSegments_; }
    wxButton* DefaultsButton() const { return defaults_; }
    LayerListCtrl* List() const { return list_; }
    wxNotebook* Book() const { return book_; }
    wxStaticText* SafeZLabel() const { return safeZLabel_; }
    wxTextCtrl* RelativeSafeZField() const { return relSafeZ_; }
    const std::array<wxTextCtrl*, 9>& ExtentFields() const { return extents_; }
    bool DrillingShown() const;

private:
    void BuildControls();
    wxTextCtrl* AddText(wxWindow* parent, DxfControl control, const char* name, long style = 0);
    wxCheckBox* AddBox(wxWindow* parent, DxfControl control, const char* label, const char* name);

    // Record to controls, without change events.
    void WriteFields();
    void WriteBoxes();
    void ApplyEnables();
    void ShowLayers();

    void OnText(wxCommandEvent& event);
    void OnLeaveField(wxFocusEvent& event);
    void OnBox(wxCommandEvent& event);
    void OnChoice(wxCommandEvent& event);
    void OnSelectTool(wxCommandEvent& event);
    void OnSelectDrill(wxCommandEvent& event);
    void OnSetDefaultValues(wxCommandEvent& event);
    void OnChangeSegments(wxCommandEvent& event);
    void OnListItemSelected(wxListEvent& event);
    void OnListItemDeselected(wxListEvent& event);
    void OnListItemRightClick(wxListEvent& event);
    void OnStartConversion(wxCommandEvent& event);

    DxfControl ControlOf(const wxWindow* window) const;

    DxfImportModel& model_;
    std::map<DxfControl, wxWindow*> controls_;
    LayerListCtrl* list_ = nullptr;
    wxNotebook* book_ = nullptr;
    wxButton* selectTool_ = nullptr;
    wxButton* selectDrill_ = nullptr;
    wxButton* changeSegments_ = nullptr;
    wxButton* defaults_ = nullptr;
    wxCheckBox* save_ = nullptr;
    wxStaticText* safeZLabel_ = nullptr;
    wxStaticText* relSafeZLabel_ = nullptr;
    wxTextCtrl* relSafeZ_ = nullptr;
    wxStaticBoxSizer* drilling_ = nullptr;
    std::array<wxTextCtrl*, 9> extents_{};
};

} // namespace talvex

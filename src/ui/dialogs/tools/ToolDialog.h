#pragma once
// "Tool Data" ("Material properties" on plasma and waterjet cutters): one tool record in a modal
// dialog, with its type, name, number and place, the ten values of the machine kind's columns,
// the path colour, offsets, alternate Z axis, spindle, orientation and the SmartWOP values. It
// edits a copy: the opener takes the edited record with GetTool after OK. No field refuses OK;
// the opener decides what it stores.
#include "ui/tools/ToolDataModel.h"

#include <array>
#include <memory>
#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxImageList;
class wxListEvent;
class wxPanel;
class wxStaticText;

namespace talvex {

class myTextCtrl;
class ToolTypeList;

class ToolDialog : public wxDialog {
public:
    ToolDialog(wxWindow* parent, const ToolRecord& tool);
    ~ToolDialog() override;

    // The edited record.
    void GetTool(ToolRecord& out) const;
    std::string MakeAutoName() const { return model_.AutoName(); }
    // Puts the automatic name into the name field while "automatic" is checked.
    void UpdateAutoName();

    // The controls, for the opener's tests.
    ToolTypeList* typeList = nullptr;
    myTextCtrl* nameField = nullptr;
    wxCheckBox* automatic = nullptr;
    myTextCtrl* numberField = nullptr;
    myTextCtrl* placeField = nullptr;
    std::array<wxStaticText*, ToolDataModel::kValueRows> valueLabels{};
    std::array<myTextCtrl*, ToolDataModel::kValueRows> valueFields{};
    std::array<wxStaticText*, ToolDataModel::kValueRows> valueUnits{};
    wxButton* colourButton = nullptr;
    std::array<myTextCtrl*, 3> offsetFields{};
    std::array<wxChoice*, ToolDataModel::kChoiceCount> choices{};
    std::array<myTextCtrl*, 6> smartWopFields{};

private:
    void BuildControls();
    void Fill();
    void OnTypeSelected(wxListEvent& event);
    void OnNameText(wxCommandEvent& event);
    void OnAutomaticClicked(wxCommandEvent& event);
    void OnValueText(int row);
    void OnColourButton(wxCommandEvent& event);

    ToolDataModel model_;
    std::unique_ptr<wxImageList> typeImages;
    wxPanel* panel_ = nullptr;
};

} // namespace talvex

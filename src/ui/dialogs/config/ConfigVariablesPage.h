#pragma once
// The "Variables" page of the machine configuration dialog: the macro variables #951..#982 (or
// every global on request) edited one at a time, the tool changer's keep-out area and when the
// start-up macro runs. The variables are edited in a working copy that the save writes by change.
#include "ui/config/VariableSettings.h"
#include "ui/dialogs/config/ConfigPage.h"

#include <array>
#include <memory>

class wxCheckBox;
class wxCommandEvent;
class wxListCtrl;
class wxListEvent;
class wxRadioButton;
class wxStaticText;
class wxTextCtrl;

namespace talvex {

class ConfigVariablesPage : public ConfigPage {
public:
    ConfigVariablesPage(ConfigDialog& dialog, wxWindow* notebook);
    ~ConfigVariablesPage() override;

    void Load() override;
    void Store() override;
    bool CanSave() override;

    wxListCtrl* variableList = nullptr;
    wxStaticText* descriptionLabel = nullptr;
    wxTextCtrl* valueField = nullptr;
    wxCheckBox* showAllBox = nullptr;
    wxCheckBox* keepoutBox = nullptr;
    // Lower X, upper X, lower Y, upper Y, lower Z, upper Z.
    std::array<wxCheckBox*, KeepoutArea::kLimits> limitBoxes{};
    std::array<wxTextCtrl*, KeepoutArea::kLimits> limitFields{};
    wxRadioButton* startupOnceRadio = nullptr;
    wxRadioButton* startupOnEsRadio = nullptr;

private:
    void FillVariableList();
    void StoreEditedValue();
    void UpdateAxisPairs();
    std::array<double, KeepoutArea::kLimits> LimitFields() const;
    void RefuseCrossedLimits();
    void OnVariableSelected(wxListEvent& event);
    void OnVariableDeselected(wxListEvent& event);
    void OnValueChanged(wxCommandEvent& event);
    void OnValueEnter(wxCommandEvent& event);
    void OnShowAll(wxCommandEvent& event);
    void OnActivateKeepout(wxCommandEvent& event);

    std::unique_ptr<VariableSettings> variables_;
    std::unique_ptr<KeepoutArea> keepout_;
};

} // namespace talvex

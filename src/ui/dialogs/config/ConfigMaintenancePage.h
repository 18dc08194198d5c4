#pragma once
// The "Maintenance" page of the machine configuration dialog: the maintenance interval by
// operating hours and by elapsed days with the document of instructions, the lubrication
// interval by operating time, elapsed time and travel distance, and the lubrication pulse. Each
// interval's box arms it; Enter in a field, or leaving a field that was edited, ticks the box by
// the field. Save is refused while a document to display is no PDF.
#include "ui/dialogs/config/ConfigPage.h"

#include <array>

class wxCheckBox;
class wxCommandEvent;
class wxFocusEvent;
class wxTextCtrl;

namespace talvex {

class myTextCtrl;
struct MaintenanceValues;

class ConfigMaintenancePage : public ConfigPage {
public:
    ConfigMaintenancePage(ConfigDialog& dialog, wxWindow* notebook);

    void Load() override;
    void Store() override;
    bool CanSave() override;

    // In the order of MaintenanceInterval.
    std::array<wxCheckBox*, 5> intervalBoxes{};
    std::array<myTextCtrl*, 5> intervalFields{};
    wxCheckBox* documentBox = nullptr;
    wxTextCtrl* documentField = nullptr;
    myTextCtrl* pulseField = nullptr;

private:
    MaintenanceValues Values() const;
    // The box of the field that sent the event follows its text.
    void ArmFromField(wxTextCtrl* field);
    void OnFieldEnter(wxCommandEvent& event);
    void OnFieldLeft(wxFocusEvent& event);
};

} // namespace talvex

#pragma once
// "Advanced Axis Configuration": the step and direction mode of one axis channel, the MODBUS
// register that holds its absolute position and the machine's homing option (AxisOptions).
// "Save" ends it with wxID_OK unless a MODBUS mode still lacks its register; its opener then
// calls Save, which writes the process-wide objects and both files at once. GUI thread only.
#include "ui/setup/AxisOptions.h"

#include <array>
#include <functional>
#include <string>
#include <wx/dialog.h>

class wxButton;
class wxCommandEvent;
class wxRadioButton;
class wxTextCtrl;

namespace talvex {

class AxisOptionsDialog : public wxDialog, private AxisOptionsPort {
public:
    // Picks a register over the dialog: `reg` holds the current one (or null); true with the
    // one chosen. The I/O assignment editor's picker unless given.
    using RegisterPick = std::function<bool(wxWindow* parent, ModbusRegister*& reg)>;

    AxisOptionsDialog(wxWindow* parent, wxWindowID id = wxID_ANY, RegisterPick pick = {});

    // Loads channel `axis` shown as `text`; before the dialog is shown.
    void SetAxis(int axis, const std::string& text);
    // After the modal run ended with wxID_OK.
    void Save();

    const AxisOptions& Options() const { return options_; }

    wxTextCtrl* axisField = nullptr;
    std::array<wxRadioButton*, AxisOptions::kStepModeCount> stepModeButtons{};
    // Device name, device address, register name, register number.
    std::array<wxTextCtrl*, AxisOptions::kFieldCount> modbusFields{};
    wxButton* changeButton = nullptr;
    std::array<wxRadioButton*, AxisOptions::kHomingOptions> homingButtons{};

private:
    // AxisOptionsPort
    bool PickRegister(ModbusRegister*& reg) override;
    void ShowMessage(const std::string& text, const std::string& caption) override;

    void UpdateControls();
    void OnStepModeSelected(wxCommandEvent& event);
    void OnHomingOptionSelected(wxCommandEvent& event);
    void OnChangeRegister(wxCommandEvent& event);
    void OnSave(wxCommandEvent& event);

    wxRadioButton* noHomingButton_ = nullptr;
    RegisterPick pick_;
    AxisOptions options_;
};

} // namespace talvex

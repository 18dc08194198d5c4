#pragma once
// The I/O assignment dialog: where one input or output signal comes from or goes to (a module
// pin, a net of the logic array or a Modbus register bit), its number, description, polarity
// and analog range; also the picker of one Modbus read register. One object serves repeated
// mode calls; each shows the dialog modally and answers true only on OK with a source row
// chosen. It never changes the mapping: outputs switched from its list go back when the call
// ends. The live boxes are refreshed every 100 ms from the inputs the back end stored.
#include "ui/config/IoAssignEditor.h"
#include "ui/hardware/IoAssignModel.h"

#include <array>
#include <wx/dialog.h>
#include <wx/timer.h>

class wxCheckBox;
class wxCheckListBox;
class wxChoice;
class wxListBox;
class wxStaticText;
class wxTextCtrl;

namespace talvex {

struct ModbusRegister;

class IoAssignDialog : public wxDialog, public IoAssignEditor {
public:
    explicit IoAssignDialog(wxWindow* parent);
    ~IoAssignDialog() override;

    bool EditInputSignal(int mode, int& number, IoPin& pin, std::string& description, bool& inverted,
                         const IoPin& freePin) override;
    bool EditOutputSignal(int mode, int& number, IoPin& pin, std::string& description,
                          int safetyLevel) override;
    // One read register of a Modbus device; null in: none chosen yet.
    bool SelectModbusRegister(ModbusRegister*& reg);
    void SetAnalogRange(bool analog, double minVal, double maxVal, std::uint32_t minReg,
                        std::uint32_t maxReg) override;
    void GetAnalogRange(double& minVal, double& maxVal, std::uint32_t& minReg,
                        std::uint32_t& maxReg) override;
    bool IsAnalog() override { return model_.IsAnalog(); }

    // For tests: the refresh timer.
    wxTimer& RefreshTimer() { return timer_; }

private:
    void BuildControls();
    bool RunModal();
    // The model into the controls; the lists are filled anew when the model refilled them.
    void ShowModel();
    void ShowPinRows();
    void ShowRanges();
    // The operator's typing into the model.
    void ReadFields();
    void OnModuleSelected(wxCommandEvent& event);
    void OnRegisterSelected(wxCommandEvent& event);
    void OnPinSelected(wxCommandEvent& event);
    void OnPinToggled(wxCommandEvent& event);
    void OnActiveLowClicked(wxCommandEvent& event);
    void OnTypeSelected(wxCommandEvent& event);
    void OnTimer(wxTimerEvent& event);
    void OnOk(wxCommandEvent& event);
    void OnFieldLeft(wxFocusEvent& event);
    void Tell(IoAssignModel::Notice notice);

    IoAssignModel model_;
    wxTimer timer_;
    int shownRevision_ = -1;

    wxTextCtrl* number_ = nullptr;
    wxChoice* type_ = nullptr;
    wxCheckBox* activeLow_ = nullptr;
    wxTextCtrl* description_ = nullptr;
    wxCheckBox* clearedOnEstop_ = nullptr;
    std::array<wxTextCtrl*, 4> ranges_{};
    wxStaticText* pinHeader_ = nullptr;
    wxListBox* modules_ = nullptr;
    wxListBox* registers_ = nullptr;
    wxCheckListBox* pins_ = nullptr;
};

// The register picker on its own: true with the chosen read register, which a caller such as
// the axis options stores; `reg` holds the current register (or null) and is left unchanged on
// Cancel.
bool PickModbusRegister(wxWindow* parent, ModbusRegister*& reg);

} // namespace talvex

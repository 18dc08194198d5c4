#pragma once
// "MODBUS Configuration": the line settings of the Modbus master (data rate, timeout,
// hexadecimal number display) and its devices and holding registers, edited on the live master
// through ModbusEditing. The opener keeps the changes with SaveSettings after OK and drops them
// otherwise by reloading the table file; polling stays off while the dialog is open. OK takes the
// timeout limited to 10..2000, showing what it took, and asks first when an I/O signal names a
// register removed since the dialog opened.
#include "ui/hardware/ModbusEditing.h"

#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxListCtrl;
class wxListEvent;
class wxTextCtrl;

namespace talvex {

class ModbusDialog : public wxDialog, private ModbusEditingPort {
public:
    ModbusDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);

    // The line settings (the timeout limited to its range) into the master and the whole table
    // into "ModbusTable.txt"; a failed write is reported.
    void SaveSettings();
    // Position and size from, or into, a window slot of the GUI settings.
    void RestoreGeometry(int slot);
    void StoreGeometry(int slot);

    ModbusEditing& Editing() { return editing_; }

    wxChoice* rateChoice = nullptr;
    wxCheckBox* hexCheck = nullptr;
    wxTextCtrl* timeoutField = nullptr;
    wxListCtrl* deviceList = nullptr;
    wxButton* editDeviceButton = nullptr;
    wxButton* copyDeviceButton = nullptr;
    wxButton* removeDeviceButton = nullptr;
    wxListCtrl* registerList = nullptr;
    wxButton* editRegisterButton = nullptr;
    wxButton* addRegisterButton = nullptr;
    wxButton* removeRegisterButton = nullptr;

private:
    // ModbusEditingPort
    bool EditRegister(RegisterEditorMode mode, ModbusRegisterValues& values) override;
    bool EditDevice(std::string& name, int& address) override;
    bool AskDuplicateRegister() override;
    bool AskMoveDevice() override;
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    void ShowMessage(const std::string& text, const std::string& caption) override;

    // Both lists from the master, with the selections the editing keeps.
    void FillLists();
    void FillRegisterList();
    void UpdateButtons();
    void OnOk(wxCommandEvent& event);
    void OnHexDisplay(wxCommandEvent& event);
    void OnDeviceSelected(wxListEvent& event);
    void OnDeviceDeselected(wxListEvent& event);
    void OnRegisterSelected(wxListEvent& event);
    void OnRegisterDeselected(wxListEvent& event);
    // A list operation, then both lists rebuilt.
    void Change(void (ModbusEditing::*operation)());

    ModbusEditing editing_;
    bool filling_ = false; // selection events of a rebuild are not the operator's
};

} // namespace talvex

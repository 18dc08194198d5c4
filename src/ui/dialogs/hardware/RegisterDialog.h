#pragma once
// The editor of one Modbus holding register: device address and name, register number and
// name, poll interval, access and size. It only carries the values between its fields and the
// caller, which checks them against the master; its caller sets the title. The device address
// and the register number are shown and read in hexadecimal or decimal as the master's number
// display was when the dialog was made. The number fields filter their keys to their form, and OK
// takes each limited to its range (address 1..255, number 0..65535, interval 0..3600000 ms),
// showing what it took.
#include "ui/hardware/ModbusEditing.h"

#include <wx/dialog.h>

class wxChoice;
class wxTextCtrl;

namespace talvex {

class RegisterDialog : public wxDialog {
public:
    RegisterDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                   const wxSize& size = wxDefaultSize);

    void SetValues(const ModbusRegisterValues& values);
    // The number fields limited to their ranges; one that holds no number reads its lowest value.
    ModbusRegisterValues GetValues() const;

    wxTextCtrl* deviceNameField = nullptr;
    wxTextCtrl* addressField = nullptr;
    wxTextCtrl* registerNameField = nullptr;
    wxTextCtrl* numberField = nullptr;
    wxTextCtrl* intervalField = nullptr;
    wxChoice* accessChoice = nullptr; // "read", "write"
    wxChoice* sizeChoice = nullptr;   // "16 bit", "32 bit"

private:
    void OnOk(wxCommandEvent& event);
};

} // namespace talvex

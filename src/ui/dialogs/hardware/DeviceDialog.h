#pragma once
// "Edit Device": the name and address of one Modbus device. It only carries the values between
// its fields and the caller, which checks them against the master. The address is shown and read
// in hexadecimal or decimal as the master's number display was when the dialog was made. Its
// keys are filtered to that form and OK takes it limited to 1..255, showing what it took.
#include <string>
#include <wx/dialog.h>

class wxChoice;
class wxTextCtrl;

namespace talvex {

class DeviceDialog : public wxDialog {
public:
    DeviceDialog(wxWindow* parent, wxWindowID id = wxID_ANY, const wxPoint& pos = wxDefaultPosition,
                 const wxSize& size = wxDefaultSize);

    void SetDevice(int address, const std::string& name);
    // The entered name and the address limited to 1..255 (1 when the text is no number).
    void GetDevice(int& address, std::string& name) const;

    wxTextCtrl* nameField = nullptr;
    wxTextCtrl* addressField = nullptr;
    wxChoice* interfaceChoice = nullptr; // always disabled

private:
    void OnOk(wxCommandEvent& event);
};

} // namespace talvex

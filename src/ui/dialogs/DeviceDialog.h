#pragma once
// "Edit Device": the name and address of one Modbus device. It only carries the values between
// its fields and the caller, which checks them against the master. The address is shown and read
// in hexadecimal or decimal as the master's number display was when the dialog was made; its
// validator keeps it within 1..255 and holds OK while it is no number in range.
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
    // After OK: the entered name and address (0 when the text is no number).
    void GetDevice(int& address, std::string& name) const;

    wxTextCtrl* nameField = nullptr;
    wxTextCtrl* addressField = nullptr;
    wxChoice* interfaceChoice = nullptr; // always disabled
};

} // namespace talvex

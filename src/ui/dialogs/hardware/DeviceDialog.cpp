/*
 * Builds a small form for a Modbus device and moves its name and address in and out. The caller
 * fills it with SetDevice, runs it modally and reads it with GetDevice. The address goes through
 * one key filter, attached in the constructor, which both the OK handler and GetDevice use to turn
 * the text into a number.
 */
#include "ui/dialogs/hardware/DeviceDialog.h"

#include "core/Translate.h"
#include "io/Modbus.h"
#include "ui/widgets/EntryValidators.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"

#include <wx/button.h>
#include <wx/choice.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace talvex {

DeviceDialog::DeviceDialog(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxDialog(parent, id, UiText("Edit Device"), pos, size, wxDEFAULT_DIALOG_STYLE)
{
    auto* panel = new wxPanel(this, wxID_ANY);
    auto* grid = new wxFlexGridSizer(2, wxSize(5, 5));
    grid->AddGrowableCol(1);
    // Adds one label and field pair, which fills one row of the two-column grid; the fields
    // stretch because column 1 is growable.
    const auto row = [&](const char* english, const char* name, wxWindow* field) {
        grid->Add(
            new wxStaticText(panel, wxID_ANY, UiText(english), wxDefaultPosition, wxDefaultSize, 0, name), 0,
            wxALIGN_CENTER_VERTICAL);
        grid->Add(field, 1, wxEXPAND);
    };
    nameField = new myTextCtrl(panel, wxID_ANY, "", wxDefaultPosition, wxSize(160, -1), 0, wxDefaultValidator,
                               "ID_TEXTCTRL1");
    row("Device name", "ID_STATICTEXT1", nameField);
    addressField = new myTextCtrl(panel, wxID_ANY, "", wxDefaultPosition, wxDefaultSize, wxTE_RIGHT,
                                  wxDefaultValidator, "ID_TEXTCTRL2");
    row("Device address", "ID_STATICTEXT2", addressField);
    interfaceChoice = new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                   wxDefaultValidator, "ID_CHOICE2");
    interfaceChoice->Append(UiText("RTU (RS485)"));
    interfaceChoice->Append(UiText("TCP/IP"));
    interfaceChoice->SetSelection(0);
    interfaceChoice->Disable();
    row("Interface", "ID_STATICTEXT7", interfaceChoice);
    // The number base is taken once, here, and stays with the filter for the life of the dialog.
    SetIntKeyFilter(addressField, 1, 255, GetModbus().GetDisplayHex());

    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(grid, 1, wxALL | wxEXPAND, 10);
    panel->SetSizer(box);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(panel, 1, wxEXPAND);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_RIGHT, 5);
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, &DeviceDialog::OnOk, this, wxID_OK);
}

void DeviceDialog::OnOk(wxCommandEvent& event)
{
    // The second argument makes the field show the limited value, so 300 typed in decimal becomes
    // 255. Skip then passes the click on to the standard handler, which closes the dialog; without
    // it OK would do nothing more.
    ReadIntKeyFilter(addressField, true);
    event.Skip();
}

// The address is shown as given; the limits apply only when it is read back.
void DeviceDialog::SetDevice(int address, const std::string& name)
{
    nameField->ChangeValue(wxString::FromUTF8(name));
    addressField->ChangeValue(wxString::FromUTF8(GetModbus().FormatRegValue(address, 2)));
}

void DeviceDialog::GetDevice(int& address, std::string& name) const
{
    name = std::string(nameField->GetValue().utf8_str());
    address = ReadIntKeyFilter(addressField);
}

} // namespace talvex

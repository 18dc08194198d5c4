/*
 * Lays out seven labelled fields and moves register values between them and a plain value struct.
 * The caller sets the values, runs the dialog and reads them back after OK. The key filters
 * installed in the constructor hold the number form and range of each numeric field, and both the
 * OK handler and the reading method rely on them.
 */
#include "ui/dialogs/hardware/RegisterDialog.h"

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

namespace {

// Copies the text into a string of its own, because the buffer from utf8_str lives only for this
// expression.
std::string FieldUtf8(const wxTextCtrl* field)
{
    return std::string(field->GetValue().utf8_str());
}

} // namespace

RegisterDialog::RegisterDialog(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxDialog(parent, id, wxEmptyString, pos, size, wxDEFAULT_DIALOG_STYLE)
{
    auto* panel = new wxPanel(this, wxID_ANY);
    auto* grid = new wxFlexGridSizer(2, wxSize(5, 5));
    grid->AddGrowableCol(1);
    // Adds exactly two cells, label and field, which keeps the two-column grid aligned; the second
    // column is the one that grows.
    const auto row = [&](const char* english, const char* name, wxWindow* field) {
        grid->Add(
            new wxStaticText(panel, wxID_ANY, UiText(english), wxDefaultPosition, wxDefaultSize, 0, name), 0,
            wxALIGN_CENTER_VERTICAL);
        grid->Add(field, 1, wxEXPAND);
    };
    const auto text = [&](long style, const char* name) {
        return new myTextCtrl(panel, wxID_ANY, "", wxDefaultPosition, wxSize(160, -1), style,
                              wxDefaultValidator, name);
    };
    const auto choice = [&](const char* first, const char* second, const char* name) {
        auto* box = new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                                 wxDefaultValidator, name);
        box->Append(UiText(first));
        box->Append(UiText(second));
        box->SetSelection(0);
        return box;
    };
    deviceNameField = text(0, "ID_TEXTCTRL1");
    row("Device name", "ID_STATICTEXT1", deviceNameField);
    addressField = text(wxTE_RIGHT, "ID_TEXTCTRL2");
    row("Device address", "ID_STATICTEXT2", addressField);
    registerNameField = text(0, "ID_TEXTCTRL3");
    row("Register name", "ID_STATICTEXT3", registerNameField);
    numberField = text(wxTE_RIGHT, "ID_TEXTCTRL4");
    row("Register number", "ID_STATICTEXT4", numberField);
    intervalField = text(wxTE_RIGHT, "ID_TEXTCTRL5");
    row("Poll interval", "ID_STATICTEXT5", intervalField);
    accessChoice = choice("read", "write", "ID_CHOICE1");
    row("Access", "ID_STATICTEXT6", accessChoice);
    sizeChoice = choice("16 bit", "32 bit", "ID_CHOICE2");
    row("Size", "ID_STATICTEXT7", sizeChoice);

    // Read once, so the filters keep this form for the life of the dialog. SetValues formats by
    // the master's current setting, so the setting must not change in between.
    const bool hex = GetModbus().GetDisplayHex();
    SetIntKeyFilter(addressField, 1, 255, hex);
    SetIntKeyFilter(numberField, 0, 65535, hex);
    // Intervals below the read minimum pass here: the editing asks about them with the values kept.
    SetIntKeyFilter(intervalField, 0, ModbusEditing::kMaxInterval);

    auto* box = new wxBoxSizer(wxVERTICAL);
    box->Add(grid, 1, wxALL | wxEXPAND, 10);
    panel->SetSizer(box);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(panel, 1, wxEXPAND);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_RIGHT, 5);
    SetSizerAndFit(top);
    Bind(wxEVT_BUTTON, &RegisterDialog::OnOk, this, wxID_OK);
}

// Writes the limited numbers back into the fields before the dialog closes: in decimal, an address
// of 0 becomes 1 and a number of 70000 becomes 65535.
void RegisterDialog::OnOk(wxCommandEvent& event)
{
    for (wxTextCtrl* field : {addressField, numberField, intervalField})
        ReadIntKeyFilter(field, true);
    event.Skip();
}

// ChangeValue, unlike SetValue, sends no text event, so filling the fields does not look like
// typing. The interval is always shown in decimal, matching its filter, which is set without the
// hexadecimal flag.
void RegisterDialog::SetValues(const ModbusRegisterValues& values)
{
    const Modbus& master = GetModbus();
    deviceNameField->ChangeValue(wxString::FromUTF8(values.deviceName));
    addressField->ChangeValue(wxString::FromUTF8(master.FormatRegValue(values.address, 2)));
    registerNameField->ChangeValue(wxString::FromUTF8(values.name));
    numberField->ChangeValue(wxString::FromUTF8(master.FormatRegValue(values.number, 4)));
    intervalField->ChangeValue(wxString::Format("%d", values.interval));
    // Index 1 is "write" here and "32 bit" below, following the order in which the choices were
    // appended; GetValues tests for the same index.
    accessChoice->SetSelection(values.write ? 1 : 0);
    sizeChoice->SetSelection(values.size32 ? 1 : 0);
}

// Reads without the flag that OnOk passes, so the fields are not rewritten; the ranges of the
// filters still apply.
ModbusRegisterValues RegisterDialog::GetValues() const
{
    ModbusRegisterValues values;
    values.deviceName = FieldUtf8(deviceNameField);
    values.address = ReadIntKeyFilter(addressField);
    values.name = FieldUtf8(registerNameField);
    values.number = ReadIntKeyFilter(numberField);
    values.interval = ReadIntKeyFilter(intervalField);
    values.write = accessChoice->GetSelection() == 1;
    values.size32 = sizeChoice->GetSelection() == 1;
    return values;
}

} // namespace talvex

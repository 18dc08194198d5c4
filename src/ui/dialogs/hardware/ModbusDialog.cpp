/*
 * Shows the live Modbus master in a device list and a register list, and hands each edit to the
 * editing object, which calls back through the port methods near the end for its sub-dialogs and
 * questions. The editing object holds the selections as keys, not row positions, so the lists can
 * be cleared and refilled after a change and still highlight the same entry. A flag shared by the
 * two fill methods and the four selection handlers tells a rebuild from a click. The line settings
 * stay in their controls until the opener has them saved.
 */
#include "ui/dialogs/hardware/ModbusDialog.h"

#include "core/GuiParameters.h"
#include "core/ParameterFiles.h"
#include "core/Translate.h"
#include "io/IoMapping.h"
#include "io/Modbus.h"
#include "ui/dialogs/hardware/DeviceDialog.h"
#include "ui/dialogs/hardware/RegisterDialog.h"
#include "ui/widgets/EntryValidators.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>

namespace talvex {

namespace {

// Returns the id of the pressed button, so callers compare with wxID_OK or wxID_YES; `style`
// decides which buttons there are. Both strings must be UTF-8 and already translated, since they
// are only converted here.
int AskModbus(wxWindow* parent, const std::string& text, const std::string& caption, long style)
{
    wxMessageDialog box(parent, wxString::FromUTF8(text), wxString::FromUTF8(caption), style);
    return box.ShowModal();
}

} // namespace

// The editing object receives this dialog as its port. That works in the initializer list because
// the port base class is constructed before the members. The controls are created in the body, so
// nothing may ask the lists to refill before its end.
ModbusDialog::ModbusDialog(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : wxDialog(parent, id, UiText("MODBUS Configuration"), pos, size,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      editing_(GetModbus(), *this)
{
    Modbus& master = GetModbus();
    auto* panel = new wxPanel(this, wxID_ANY);
    const auto label = [panel](const char* english, const char* name) {
        return new wxStaticText(panel, wxID_ANY, UiText(english), wxDefaultPosition, wxDefaultSize, 0, name);
    };
    const auto button = [panel](const char* english, const char* name) {
        return new wxButton(panel, wxID_ANY, UiText(english), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, name);
    };

    auto* settings = new wxStaticBoxSizer(wxHORIZONTAL, panel, UiText("Communication Settings"));
    auto* grid = new wxFlexGridSizer(6, wxSize(5, 5));
    rateChoice = new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 0, nullptr, 0,
                              wxDefaultValidator, "ID_CHOICE1");
    for (int rate : ModbusEditing::kRates)
        rateChoice->Append(wxString::Format("%d", rate));
    // The rows were appended in the order of kRates, so a row number is also an index into that
    // table; SaveSettings goes the other way with RateOfIndex. Sorting or filtering the rows would
    // break both directions.
    rateChoice->SetSelection(ModbusEditing::RateIndex(master.GetBaudrate()));
    hexCheck = new wxCheckBox(panel, wxID_ANY, UiText("hexadecimal"), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "ID_CHECKBOX1");
    hexCheck->SetValue(master.GetDisplayHex());
    timeoutField = new myTextCtrl(panel, wxID_ANY, wxString::Format("%d", master.GetTimeout()),
                                  wxDefaultPosition, wxSize(ConvertDialogToPixels(wxSize(42, 0)).x, -1),
                                  wxTE_RIGHT, wxDefaultValidator, "ID_TEXTCTRL2");
    // The range given here is also the one that ReadIntKeyFilter applies later: with 10..2000, a
    // typed 5 is taken as 10.
    SetIntKeyFilter(timeoutField, ModbusEditing::kMinTimeout, ModbusEditing::kMaxTimeout);
    const int centred = wxALIGN_CENTER_VERTICAL;
    grid->Add(label("Data rate", "ID_STATICTEXT1"), 0, centred);
    grid->Add(rateChoice, 0, centred);
    grid->Add(label("Bd", "ID_STATICTEXT2"), 0, centred);
    // The spacer fills the fourth of the six columns, index 3, which is the growable one below.
    // Spare width goes there and keeps the number display apart from the rate and timeout fields.
    grid->Add(30, 10, 1, wxEXPAND);
    grid->Add(label("Display numbers", "ID_STATICTEXT7"), 0, centred);
    grid->Add(hexCheck, 0, centred);
    grid->Add(label("Timeout", "ID_STATICTEXT3"), 0, centred);
    grid->Add(timeoutField, 0, centred);
    grid->Add(label("ms", "ID_STATICTEXT4"), 0, centred);
    grid->AddGrowableCol(3);
    settings->Add(grid, 1, wxALL | wxEXPAND, 5);

    // The height is in dialog units, so the minimum size follows the dialog font. Single selection
    // matters: the editing object keeps one device and one register at most.
    const auto list = [&](const char* name, int height) {
        auto* control = new wxListCtrl(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize,
                                       wxLC_REPORT | wxLC_SINGLE_SEL, wxDefaultValidator, name);
        control->SetMinSize(ConvertDialogToPixels(wxSize(400, height)));
        return control;
    };
    auto* devices = new wxStaticBoxSizer(wxVERTICAL, panel, UiText("Device List"));
    deviceList = list("ID_LISTCTRL2", 50);
    devices->Add(deviceList, 1, wxALL | wxEXPAND, 5);
    auto* deviceButtons = new wxBoxSizer(wxHORIZONTAL);
    editDeviceButton = button("Edit", "ID_BUTTON4");
    copyDeviceButton = button("Copy", "ID_BUTTON5");
    removeDeviceButton = button("Remove", "ID_BUTTON6");
    for (wxButton* b : {editDeviceButton, copyDeviceButton, removeDeviceButton})
        deviceButtons->Add(b, 0, wxALL, 5);
    devices->Add(deviceButtons, 0, wxALIGN_LEFT);

    auto* registers = new wxStaticBoxSizer(wxVERTICAL, panel, UiText("Holding Registers"));
    registerList = list("ID_LISTCTRL1", 100);
    registers->Add(registerList, 1, wxALL | wxEXPAND, 5);
    auto* registerButtons = new wxBoxSizer(wxHORIZONTAL);
    editRegisterButton = button("Edit", "ID_BUTTON1");
    addRegisterButton = button("Add", "ID_BUTTON2");
    removeRegisterButton = button("Remove", "ID_BUTTON3");
    for (wxButton* b : {editRegisterButton, addRegisterButton, removeRegisterButton})
        registerButtons->Add(b, 0, wxALL, 5);
    registers->Add(registerButtons, 0, wxALIGN_LEFT);

    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(settings, 0, wxALL | wxEXPAND, 5);
    // Proportions 2 and 3 share the height left by the settings box, as far as the minimum sizes
    // allow: of 500 pixels the devices get about 200 and the registers about 300.
    column->Add(devices, 2, wxALL | wxEXPAND, 5);
    column->Add(registers, 3, wxALL | wxEXPAND, 5);
    panel->SetSizer(column);
    auto* top = new wxBoxSizer(wxVERTICAL);
    top->Add(panel, 1, wxEXPAND);
    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxALIGN_RIGHT, 5);
    SetSizerAndFit(top);

    // This handler runs before the dialog's own OK handling, which is reached only when OnOk skips
    // the event.
    Bind(wxEVT_BUTTON, &ModbusDialog::OnOk, this, wxID_OK);
    hexCheck->Bind(wxEVT_CHECKBOX, &ModbusDialog::OnHexDisplay, this);
    deviceList->Bind(wxEVT_LIST_ITEM_SELECTED, &ModbusDialog::OnDeviceSelected, this);
    deviceList->Bind(wxEVT_LIST_ITEM_DESELECTED, &ModbusDialog::OnDeviceDeselected, this);
    registerList->Bind(wxEVT_LIST_ITEM_SELECTED, &ModbusDialog::OnRegisterSelected, this);
    registerList->Bind(wxEVT_LIST_ITEM_DESELECTED, &ModbusDialog::OnRegisterDeselected, this);
    // The list buttons need nothing from the event, so each one just names the editing operation
    // that Change is to run.
    const auto on = [](wxButton* b, auto handler) { b->Bind(wxEVT_BUTTON, handler); };
    on(editDeviceButton, [this](wxCommandEvent&) { Change(&ModbusEditing::EditDevice); });
    on(copyDeviceButton, [this](wxCommandEvent&) { Change(&ModbusEditing::CopyDevice); });
    on(removeDeviceButton, [this](wxCommandEvent&) { Change(&ModbusEditing::RemoveDevice); });
    on(editRegisterButton, [this](wxCommandEvent&) { Change(&ModbusEditing::EditRegister); });
    on(addRegisterButton, [this](wxCommandEvent&) { Change(&ModbusEditing::AddRegister); });
    on(removeRegisterButton, [this](wxCommandEvent&) { Change(&ModbusEditing::RemoveRegister); });

    // Comes last, because it needs the lists, the buttons and the editing object. The handlers are
    // already bound by now, and the filling flag keeps them quiet.
    FillLists();
}

// Rebuilds both lists from the editing object, the register list through FillRegisterList, which
// also refreshes the buttons. ClearAll drops the columns along with the rows, hence the columns
// are appended anew each time.
void ModbusDialog::FillLists()
{
    // Must be set before the list is touched: selecting a row from code sends the same event as a
    // click. Unguarded, OnDeviceSelected would refill the registers in the middle of this loop.
    filling_ = true;
    deviceList->ClearAll();
    deviceList->AppendColumn(UiText("Adr"), wxLIST_FORMAT_LEFT, ConvertDialogToPixels(wxSize(20, 0)).x);
    deviceList->AppendColumn(UiText("Name"), wxLIST_FORMAT_LEFT, ConvertDialogToPixels(wxSize(100, 0)).x);
    long row = 0;
    for (int address : editing_.DeviceRows()) {
        const auto texts = editing_.DeviceTexts(address);
        deviceList->InsertItem(row, wxString::FromUTF8(texts[0]));
        deviceList->SetItem(row, 1, wxString::FromUTF8(texts[1]));
        // The row carries the address as its data, so OnDeviceSelected needn't parse the displayed
        // text, which may be hexadecimal.
        deviceList->SetItemData(row, address);
        if (address == editing_.SelectedDevice())
            deviceList->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                     wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        ++row;
    }
    // Cleared before the register list is filled, since that method sets and clears the same flag
    // itself. The flag is a plain bool and does not nest: a call from inside the loop above would
    // end the guard too early.
    filling_ = false;
    FillRegisterList();
}

// Also runs alone when the device selection changes. The device list is then left standing, so it
// is not torn down inside its own selection event.
void ModbusDialog::FillRegisterList()
{
    filling_ = true;
    registerList->ClearAll();
    // The order of the headers must match the order of the cells from RegisterTexts; the widths
    // are in dialog units. A new column also needs the cell loop below extended.
    const struct {
        const char* header;
        int width;
    } columns[] = {{"Adr", 20},      {"Number", 36},  {"R/W", 24},
                   {"Interval", 32}, {"Device", 100}, {"Description", 200}};
    for (const auto& c : columns)
        registerList->AppendColumn(UiText(c.header), wxLIST_FORMAT_LEFT,
                                   ConvertDialogToPixels(wxSize(c.width, 0)).x);
    long row = 0;
    for (std::int32_t key : editing_.RegisterRows()) {
        const auto texts = editing_.RegisterTexts(key);
        // Inserting creates the row with cell 0; the loop can then set cells 1 to 5, as SetItem
        // needs an existing row.
        registerList->InsertItem(row, wxString::FromUTF8(texts[0]));
        for (int cell = 1; cell < 6; ++cell)
            registerList->SetItem(row, cell, wxString::FromUTF8(texts[static_cast<std::size_t>(cell)]));
        // The key goes into the row data and comes back in OnRegisterSelected, so the selection
        // does not depend on the row order.
        registerList->SetItemData(row, key);
        if (key == editing_.SelectedRegister())
            registerList->SetItemState(row, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                                       wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
        ++row;
    }
    filling_ = false;
    UpdateButtons();
}

// Address 0 means no device and key -1 no register. The Add button is left out on purpose of the
// list, so a register can be added with nothing selected.
void ModbusDialog::UpdateButtons()
{
    const bool device = editing_.SelectedDevice() != 0;
    const bool reg = editing_.SelectedRegister() != -1;
    editDeviceButton->Enable(device);
    copyDeviceButton->Enable(device);
    removeDeviceButton->Enable(device);
    editRegisterButton->Enable(reg);
    removeRegisterButton->Enable(reg);
}

// Runs the operation to its end, including any editor or question it opens through the port, and
// then rebuilds everything, because an operation on a device can alter register rows too. The
// rebuild also happens after a cancelled edit, where it shows the old state again.
void ModbusDialog::Change(void (ModbusEditing::*operation)())
{
    (editing_.*operation)();
    FillLists();
}

void ModbusDialog::OnOk(wxCommandEvent& event)
{
    // Done before the question, so that the field already shows the limited timeout if the dialog
    // then stays open. The returned value is not needed here; SaveSettings reads the field again.
    ReadIntKeyFilter(timeoutField, true);
    if (!editing_.ConfirmClose(GetIoMapping()))
        return;
    // Skipping passes the event on to the dialog's own handler, which closes it. The early return
    // above swallows the event and so keeps the dialog open.
    event.Skip();
}

// Takes effect at once, not on OK: the cell texts depend on the number form, so both lists are
// rebuilt. The selections survive, being kept as keys.
void ModbusDialog::OnHexDisplay(wxCommandEvent&)
{
    editing_.SetHexDisplay(hexCheck->GetValue());
    FillLists();
}

void ModbusDialog::OnDeviceSelected(wxListEvent& event)
{
    if (filling_)
        return;
    // The editing object must know the device before the refill, which asks it for the rows and
    // the selected register.
    editing_.SelectDevice(static_cast<int>(event.GetData()));
    FillRegisterList();
}

void ModbusDialog::OnDeviceDeselected(wxListEvent&)
{
    if (filling_)
        return;
    // Address 0 clears the device selection; the refill ends in UpdateButtons, which then greys
    // the three device buttons.
    editing_.SelectDevice(0);
    FillRegisterList();
}

// A register selection changes no list contents, so updating the buttons is enough.
void ModbusDialog::OnRegisterSelected(wxListEvent& event)
{
    if (filling_)
        return;
    editing_.SelectRegister(static_cast<std::int32_t>(event.GetData()));
    UpdateButtons();
}

void ModbusDialog::OnRegisterDeselected(wxListEvent&)
{
    if (filling_)
        return;
    editing_.SelectRegister(-1);
    UpdateButtons();
}

// Called back by the editing object during an operation. `values` carries the starting values in
// and the entered ones out, and stays untouched on Cancel. The title is set here because the
// editor is created without one.
bool ModbusDialog::EditRegister(RegisterEditorMode mode, ModbusRegisterValues& values)
{
    RegisterDialog editor(this);
    if (mode == RegisterEditorMode::Edit)
        editor.SetTitle(UiText("Edit MODBUS Register"));
    else if (mode == RegisterEditorMode::Add)
        editor.SetTitle(UiText("Add MODBUS Register"));
    editor.SetValues(values);
    if (editor.ShowModal() != wxID_OK)
        return false;
    values = editor.GetValues();
    return true;
}

// The port passes name then address, the device editor takes address then name; keep the order in
// mind when changing either call. Both arguments keep their old values on Cancel.
bool ModbusDialog::EditDevice(std::string& name, int& address)
{
    DeviceDialog editor(this);
    editor.SetDevice(address, name);
    if (editor.ShowModal() != wxID_OK)
        return false;
    editor.GetDevice(address, name);
    return true;
}

// True means the operator wants to go back and change the entry; false, also when the box is
// closed, means the changes are to be dropped, as the text announces.
bool ModbusDialog::AskDuplicateRegister()
{
    return AskModbus(
               this,
               Translate("A register with the same address and\nnumber already exists. Please change one\nof "
                         "them to avoid conflicts. (Cancel\ndiscards all changes)"),
               Translate("MODBUS Register"), wxOK | wxCANCEL) == wxID_OK;
}

// Only Yes counts as consent; any other result leaves the answer at false.
bool ModbusDialog::AskMoveDevice()
{
    return AskModbus(this,
                     Translate("Do you like to change the address\nof all registers of the same device?"),
                     Translate("MODBUS Register"), wxYES_NO) == wxID_YES;
}

bool ModbusDialog::AskYesNo(const std::string& text, const std::string& caption)
{
    return AskModbus(this, text, caption, wxYES_NO) == wxID_YES;
}

void ModbusDialog::ShowMessage(const std::string& text, const std::string& caption)
{
    AskModbus(this, text, caption, wxOK);
}

// Reads the controls, so it must be called while the dialog object still exists, after ShowModal
// has returned. The timeout is limited once more here: 5000 becomes 2000.
void ModbusDialog::SaveSettings()
{
    editing_.SaveSettings(ModbusEditing::RateOfIndex(rateChoice->GetSelection()),
                          ReadIntKeyFilter(timeoutField, true), hexCheck->GetValue(),
                          GetParameterFile(ParamFile::ModbusTable));
}

// Size and position are applied independently, each only when the stored slot says so; otherwise
// the dialog keeps what its constructor gave it.
void ModbusDialog::RestoreGeometry(int slot)
{
    const WindowRestore restore = GetGuiParameters().LoadWindowPosAndSize(slot, false);
    if (restore.resize)
        SetSize(restore.width, restore.height);
    if (restore.move)
        Move(restore.x, restore.y);
}

// GetRect gives the outer window size, frame included, which is also what SetSize takes on
// restoring, so the dialog does not grow from one opening to the next.
void ModbusDialog::StoreGeometry(int slot)
{
    const wxRect rect = GetRect();
    GetGuiParameters().SaveWindowPosAndSize(slot, rect.width, rect.height, rect.x, rect.y, false);
}

} // namespace talvex

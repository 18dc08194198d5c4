/*
 * Shows detected and connected controller modules in two lists and lets the user scan, move, test,
 * update and rename them. The selection model holds the state: a handler passes the user's action
 * to it, and ShowModel then copies lists, selections and button states back into the controls. The
 * model reaches the network, the I/O mapping and the prompts through ports that this dialog
 * supplies. Callers use RunModal rather than ShowModal, because it hands the final choice to
 * HardwareApply after the window closes and reports whether that was applied.
 */
#include "ui/dialogs/hardware/HardwareDialog.h"

#include "core/ParameterFiles.h"
#include "core/Translate.h"
#include "io/IoMapping.h"
#include "io/ModuleType.h"
#include "machine/MachineSettings.h"
#include "ui/dialogs/common/DontAnoyMsgBox.h"
#include "ui/dialogs/hardware/BrikUpdate.h"
#include "ui/dialogs/hardware/EstopTestDialog.h"
#include "ui/dialogs/hardware/ModuleTestRunner.h"
#include "ui/dialogs/common/SingleLine.h"
#include "ui/hardware/HardwareApply.h"
#include "ui/hardware/ModuleActions.h"
#include "ui/hardware/ModuleScan.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/utils.h>
#include <wx/windowid.h>

#include <vector>

namespace talvex {

namespace {

struct HardwareDialogIds {
    wxWindowID panel, detected, scanResult, scan, identify, test, update, rename, connect, connected, up, down,
        disconnect, demo, timer;
};

// The ids are reserved once, on the first call; the last one belongs to the identify timer, not to
// a window.
const HardwareDialogIds& HardwareIds()
{
    static const HardwareDialogIds ids{
        wxIdManager::ReserveId(), wxIdManager::ReserveId(), wxIdManager::ReserveId(), wxIdManager::ReserveId(),
        wxIdManager::ReserveId(), wxIdManager::ReserveId(), wxIdManager::ReserveId(), wxIdManager::ReserveId(),
        wxIdManager::ReserveId(), wxIdManager::ReserveId(), wxIdManager::ReserveId(), wxIdManager::ReserveId(),
        wxIdManager::ReserveId(), wxIdManager::ReserveId(), wxIdManager::ReserveId()};
    return ids;
}

constexpr const char* kHardwareNetworkProblem =
    "No devices found. If you are sure that hardware modules are powered and\nconnected please also check:\n1. Is "
    "the right type of cable used? (crossover cable required if and only\n  if no switch/hub is used and the PC "
    "doesn't support auto-crossover)\n2. Is an anti-virus software installed? We strongly recommend NOT to use\n  "
    "any virus protection software because it often blocks network\n  communication and seriously degrades system "
    "performance.\n3. Is the correct driver for the network interface installed, activated and \n  NOT in "
    "power-down/standby mode? (green LED at the RJ45-socket stays off)";

wxString HwText(const std::string& text)
{
    return wxString::FromUTF8(text);
}

// Brings a list box in line with the model. Neither call on the list sends a selection event, so
// the select handlers are not entered again from here.
void SetListItems(wxListBox* list, const std::vector<std::string>& items, int selection)
{
    wxArrayString texts;
    for (const std::string& item : items)
        texts.Add(HwText(item));
    // Refilling only on a difference keeps the scroll position and avoids flicker, as this runs
    // after nearly every click.
    if (list->GetStrings() != texts)
        list->Set(texts);
    // An index outside the list clears the selection: with three entries, 0 to 2 select a line,
    // while -1 and 3 select none.
    if (selection >= 0 && selection < static_cast<int>(list->GetCount()))
        list->SetSelection(selection);
    else
        list->SetSelection(wxNOT_FOUND);
}

} // namespace

// Controls are built and bound first and the model is created last, so no handler may run before
// that point: the handlers use model_ without a check.
HardwareDialog::HardwareDialog(wxWindow* parent, wxWindowID id, const wxPoint& pos, const wxSize& size)
    : identifyTimer(this, HardwareIds().timer)
{
    Create(parent, id, UiText("Select Controller Hardware"), pos, size,
           wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxRESIZE_BORDER | wxSTAY_ON_TOP);
    auto* outer = new wxBoxSizer(wxVERTICAL);
    auto* panel = new wxPanel(this, HardwareIds().panel, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    auto* grid = new wxFlexGridSizer(2, 2, 0, 0);
    grid->AddGrowableCol(0);
    grid->AddGrowableRow(0);
    grid->AddGrowableRow(1);
    const wxSize listSize = ConvertDialogToPixels(wxSize(160, 80));

    auto* detectedBox = new wxStaticBoxSizer(wxVERTICAL, panel, UiText("Detected Hardware (not used)"));
    detectedList_ = new wxListBox(detectedBox->GetStaticBox(), HardwareIds().detected, wxDefaultPosition, listSize, 0,
                                  nullptr, wxLB_SINGLE, wxDefaultValidator, "ID_LISTBOX1");
    detectedList_->SetMinSize(listSize);
    detectedBox->Add(detectedList_, 1, wxALL | wxEXPAND, 5);
    scanResult_ = new wxStaticText(detectedBox->GetStaticBox(), HardwareIds().scanResult, wxString(), wxDefaultPosition,
                                   wxDefaultSize, 0, "ID_STATICTEXT1");
    detectedBox->Add(scanResult_, 0, wxALL | wxEXPAND, 5);
    grid->Add(detectedBox, 1, wxALL | wxEXPAND, 5);

    auto* detectedButtons = new wxBoxSizer(wxVERTICAL);
    // The buttons are children of the panel, while the column only lays them out. The name is the
    // window name, apart from the translated label.
    auto addButton = [&](wxBoxSizer* column, wxWindowID bid, const char* label, const char* name, int flags) {
        auto* button =
            new wxButton(panel, bid, UiText(label), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator, name);
        column->Add(button, 0, wxALL | flags, 5);
        return button;
    };
    scan_ = addButton(detectedButtons, HardwareIds().scan, "Scan Network", "ID_BUTTON1", wxEXPAND);
    identify_ = addButton(detectedButtons, HardwareIds().identify, "Identify", "ID_BUTTON3", wxEXPAND);
    test_ = addButton(detectedButtons, HardwareIds().test, "Test", "ID_BUTTON7", wxEXPAND);
    update_ = addButton(detectedButtons, HardwareIds().update, "Update", "ID_BUTTON8", wxEXPAND);
    rename_ = addButton(detectedButtons, HardwareIds().rename, "Rename", "ID_BUTTON9", wxEXPAND);
    connect_ = addButton(detectedButtons, HardwareIds().connect, "Connect", "ID_BUTTON2", wxEXPAND);
    grid->Add(detectedButtons, 0, wxALL | wxEXPAND, 5);

    auto* connectedBox = new wxStaticBoxSizer(wxHORIZONTAL, panel, UiText("Connected Hardware (in use)"));
    connectedList_ = new wxListBox(connectedBox->GetStaticBox(), HardwareIds().connected, wxDefaultPosition, listSize, 0,
                                   nullptr, wxLB_SINGLE, wxDefaultValidator, "ID_LISTBOX2");
    connectedList_->SetMinSize(listSize);
    connectedBox->Add(connectedList_, 1, wxALL | wxEXPAND, 5);
    grid->Add(connectedBox, 1, wxALL | wxEXPAND, 5);

    auto* connectedButtons = new wxBoxSizer(wxVERTICAL);
    up_ = addButton(connectedButtons, HardwareIds().up, "Up", "ID_BUTTON4", wxALIGN_CENTER_HORIZONTAL);
    down_ = addButton(connectedButtons, HardwareIds().down, "Down", "ID_BUTTON5", wxALIGN_CENTER_HORIZONTAL);
    disconnect_ = addButton(connectedButtons, HardwareIds().disconnect, "Disconnect", "ID_BUTTON6", wxALIGN_CENTER_HORIZONTAL);
    demoBox_ = new wxCheckBox(panel, HardwareIds().demo, UiText("Demo mode"), wxDefaultPosition, wxDefaultSize, 0,
                              wxDefaultValidator, "ID_CHECKBOX1");
    connectedButtons->Add(demoBox_, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
    grid->Add(connectedButtons, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
    panel->SetSizer(grid);
    outer->Add(panel, 1, wxALL | wxEXPAND, 0);

    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, UiText("Save")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    outer->Add(buttons, 0, wxALL | wxEXPAND, 5);

    // A locked starting state; ShowModel replaces it, the demo box included, once the model
    // exists.
    for (wxButton* button : {identify_, test_, update_, rename_, connect_, up_, down_, disconnect_})
        button->Disable();
    demoBox_->SetValue(true);
    demoBox_->Disable();

    detectedList_->Bind(wxEVT_LISTBOX, &HardwareDialog::OnDetectedSelect, this);
    connectedList_->Bind(wxEVT_LISTBOX, &HardwareDialog::OnConnectedSelect, this);
    scan_->Bind(wxEVT_BUTTON, &HardwareDialog::OnScanNetwork, this);
    connect_->Bind(wxEVT_BUTTON, &HardwareDialog::OnConnect, this);
    disconnect_->Bind(wxEVT_BUTTON, &HardwareDialog::OnDisconnect, this);
    up_->Bind(wxEVT_BUTTON, &HardwareDialog::OnUp, this);
    down_->Bind(wxEVT_BUTTON, &HardwareDialog::OnDown, this);
    demoBox_->Bind(wxEVT_CHECKBOX, &HardwareDialog::OnDemoMode, this);
    identify_->Bind(wxEVT_BUTTON, &HardwareDialog::OnIdentify, this);
    test_->Bind(wxEVT_BUTTON, &HardwareDialog::OnTest, this);
    update_->Bind(wxEVT_BUTTON, &HardwareDialog::OnUpdate, this);
    rename_->Bind(wxEVT_BUTTON, &HardwareDialog::OnRename, this);
    Bind(wxEVT_TIMER, &HardwareDialog::OnIdentifyTimer, this, identifyTimer.GetId());

    {
        // The busy cursor covers only the building of the model from the configured modules; the
        // inner block ends it before the dialog is filled.
        wxBusyCursor busy;
        model_ = std::make_unique<HardwareSelectionModel>(ConfiguredModules(GetIoMapping()), MakePorts());
    }
    // Filled before fitting, so that the first size already takes the real texts into account.
    ShowModel();
    SetSizerAndFit(outer);
}

// Stopped before the members go, so no further tick reaches a dialog that is being destroyed.
HardwareDialog::~HardwareDialog()
{
    identifyTimer.Stop();
}

// Ties the model to the network, the I/O mapping and the user. Several of the functions capture
// this dialog, so the model must not outlive it.
HardwareSelectionModel::Ports HardwareDialog::MakePorts()
{
    HardwareSelectionModel::Ports ports;
    ports.scan = [] { return ScanFreeModules(); };
    ports.closeModule = [](std::uint32_t moduleId) { CloseModuleLink(moduleId); };
    ports.alias = [](const ModuleInfoRecord& record) { return GetIoMapping().ModuleAlias(record); };
    // Writes straight into the I/O mapping when the model calls it, not by way of HardwareApply at
    // the end.
    ports.setAlias = [](const ModuleInfoRecord& record, const std::string& alias) {
        GetIoMapping().SetModuleAlias(record, alias);
    };
    ports.description = [](const ModuleInfoRecord& record) { return GetIoMapping().ModuleDescription(record); };
    // This dialog has wxSTAY_ON_TOP; as the parent of its boxes it keeps them from opening behind
    // it.
    ports.message = [this](const std::string& text, const std::string& caption) {
        wxMessageBox(HwText(text), HwText(caption), wxOK | wxCENTRE, this);
    };
    ports.confirm = [this](const std::string& text, const std::string& caption) {
        return wxMessageBox(HwText(text), HwText(caption), wxOK | wxCANCEL | wxCENTRE, this) == wxOK;
    };
    // An empty optional means Cancel, which differs from an empty string, the answer when OK is
    // pressed on an empty field.
    ports.askName = [this](const std::string& label) -> std::optional<std::string> {
        SingleLine prompt(this);
        prompt.StaticText1->SetLabel(HwText(label));
        prompt.TextCtrl1->ChangeValue(wxString());
        prompt.Fit();
        if (prompt.ShowModal() != wxID_OK)
            return std::nullopt;
        return prompt.TextCtrl1->GetValue().utf8_string();
    };
    return ports;
}

// The one way from the model to the screen. Call it after any model change that can alter the
// lists, the selections or the scan text; UpdateButtons alone leaves those as they were.
void HardwareDialog::ShowModel()
{
    SetListItems(detectedList_, model_->DetectedItems(), model_->DetectedSel());
    detectedList_->Enable(model_->DetectedListEnabled());
    SetListItems(connectedList_, model_->ConnectedItems(), model_->ConnectedSel());
    scanResult_->SetLabel(HwText(model_->ScanResult()));
    UpdateButtons();
    Layout();
}

void HardwareDialog::UpdateButtons()
{
    const HardwareSelectionModel::Buttons b = model_->ButtonStates();
    identify_->Enable(b.identify);
    test_->Enable(b.test);
    update_->Enable(b.update);
    rename_->Enable(b.rename);
    connect_->Enable(b.connect);
    up_->Enable(b.up);
    down_->Enable(b.down);
    disconnect_->Enable(b.disconnect);
    demoBox_->Enable(b.demoEnabled);
    // The tick is taken from the model too, since other actions may change it. SetValue sends no
    // event, so OnDemoMode does not run.
    demoBox_->SetValue(model_->DemoChecked());
}

void HardwareDialog::OnDetectedSelect(wxCommandEvent&)
{
    // The model learns the selection first, because ShowModel writes the model's selection back
    // and would otherwise undo the click.
    model_->SelectDetected(detectedList_->GetSelection());
    ShowModel();
}

void HardwareDialog::OnConnectedSelect(wxCommandEvent&)
{
    model_->SelectConnected(connectedList_->GetSelection());
    ShowModel();
}

void HardwareDialog::OnScanNetwork(wxCommandEvent&)
{
    // The result is kept so that the lists are refreshed and the busy cursor is gone before the
    // help text opens.
    bool empty = false;
    {
        wxBusyCursor busy;
        empty = model_->ScanNetwork();
    }
    ShowModel();
    if (empty)
        ShowDontAnoyMsgBox(UiText(kHardwareNetworkProblem), UiText("Network problem"), 0, wxOK, this);
}

void HardwareDialog::OnConnect(wxCommandEvent&)
{
    model_->Connect();
    ShowModel();
}

void HardwareDialog::OnDisconnect(wxCommandEvent&)
{
    model_->Disconnect();
    ShowModel();
}

void HardwareDialog::OnUp(wxCommandEvent&)
{
    model_->Up();
    ShowModel();
}

void HardwareDialog::OnDown(wxCommandEvent&)
{
    model_->Down();
    ShowModel();
}

void HardwareDialog::OnDemoMode(wxCommandEvent&)
{
    // No refresh is needed: the box already shows its new state, and RunModal reads it from there.
    model_->SetDemoChecked(demoBox_->GetValue());
}

// Sends a packet to the selected module every 100 ms for as long as the message box is open. The
// box runs its own event loop, which delivers the timer ticks.
void HardwareDialog::OnIdentify(wxCommandEvent&)
{
    const int sel = model_->DetectedSel();
    if (sel < 0)
        return;
    // A copy, so the text and the module use do not depend on the model's list while events are
    // handled under the box.
    const ModuleInfoRecord record = model_->DetectedModules()[static_cast<std::size_t>(sel)];
    // The link is declared before the use of it, so it is destroyed after it; keep this order here
    // and in OnTest.
    DriverModuleActionLink link;
    ModuleUse use(link, record);
    // A module that cannot be used gets no packets; the box then only shows the text for that
    // case.
    if (use.Usable())
        identifyTimer.Start(100);
    wxMessageBox(HwText(IdentifyText(record, use.Usable())), UiText("Identify Module"), wxOK, this);
    identifyTimer.Stop();
}

void HardwareDialog::OnIdentifyTimer(wxTimerEvent&)
{
    // The selection is read again on each tick, so a tick without a selected module sends nothing.
    const int sel = model_->DetectedSel();
    if (sel >= 0)
        DriverModuleActionLink().SendNop(model_->DetectedModules()[static_cast<std::size_t>(sel)].id);
}

void HardwareDialog::OnTest(wxCommandEvent&)
{
    const int sel = model_->DetectedSel();
    if (sel < 0)
        return;
    const ModuleInfoRecord record = model_->DetectedModules()[static_cast<std::size_t>(sel)];
    const int type = ModuleTypeOf(record);
    // Only these three types have a test to run; for another type the click has no effect.
    if (type != kModuleNetRask3 && type != kModuleNetRask4 && type != kModuleNetPortix1)
        return;
    DriverModuleActionLink link;
    ModuleUse use(link, record);
    if (!use.Usable()) {
        wxMessageBox(HwText(FormatTranslated("The module %s cannot be opened for the test.",
                                             GetIoMapping().ModuleDescription(record).c_str())),
                     UiText("Test"), wxOK | wxCENTRE, this);
        return;
    }
    // The module use stays in scope until the test returns, so the module is held for the whole
    // run.
    RunModuleTest(this, record.id, type);
}

// Runs the firmware dialog for the selected module and scans again after success, so that the list
// shows what the module now reports.
void HardwareDialog::OnUpdate(wxCommandEvent&)
{
    const int sel = model_->DetectedSel();
    if (sel < 0)
        return;
    int result = 0;
    {
        // The dialog gets a pointer into the model's list, not a copy. The block destroys it
        // before the scan below can replace that list; do not scan or change the list while it is
        // open.
        BrikUpdate update(this);
        update.SetModule(&model_->DetectedModules()[static_cast<std::size_t>(sel)]);
        result = update.ShowModal();
    }
    // Cancel gives another result, so neither a scan nor a refresh follows.
    if (result == BrikUpdate::kUpdated) {
        {
            wxBusyCursor busy;
            model_->ScanNetwork();
        }
        ShowModel();
    }
}

void HardwareDialog::OnRename(wxCommandEvent&)
{
    // The model supplies the old name and receives the new one, or nothing on Cancel. Unlike the
    // askName port, this prompt starts with the current text.
    model_->Rename([this](const std::string& old) -> std::optional<std::string> {
        SingleLine prompt(this);
        prompt.StaticText1->SetLabel(UiText("Enter name for module"));
        prompt.TextCtrl1->ChangeValue(HwText(old));
        prompt.Fit();
        if (prompt.ShowModal() != wxID_OK)
            return std::nullopt;
        return prompt.TextCtrl1->GetValue().utf8_string();
    });
    ShowModel();
}

// Both phases must pass: a cancelled press phase skips the release phase and fails the test. An
// override also counts as a passed phase, so the release phase follows it. One dialog object
// serves both, which keeps its model between them.
bool HardwareDialog::RunSafetyTest()
{
    EstopTestDialog test(this);
    bool passed = test.RunPhase(true);
    if (passed) {
        // The operator's hand leaves the button; no events meanwhile.
        wxMilliSleep(500);
        passed = test.RunPhase(false);
    }
    return passed;
}

// Runs the dialog and then applies the outcome. HardwareApply is called after Cancel as well, with
// ok false, so it decides what happens in either case. The result says whether the choice was
// applied, which is not the same as whether Save was pressed.
bool HardwareDialog::RunModal()
{
    const bool ok = ShowModal() == wxID_OK;
    identifyTimer.Stop();
    // Pairs the final modules and validity with the values from the start, so that the apply step
    // can tell what changed. This is a snapshot: changes made to the model afterwards do not reach
    // it.
    HardwareChoice choice;
    choice.connected = model_->ConnectedModules();
    choice.configValid = model_->ConfigValid();
    choice.configValidAtStart = model_->ConfigValidAtStart();
    choice.demoChecked = demoBox_->GetValue();
    choice.primaryMacAtStart = model_->PrimaryMacAtStart();
    choice.primaryTypeAtStart = model_->PrimaryTypeAtStart();
    HardwareApplyPorts ports;
    // The ports use this dialog as parent after its modal run has ended, so the object must still
    // exist while Run works.
    ports.safetyTest = [this] { return RunSafetyTest(); };
    ports.message = [this](const std::string& text, const std::string& caption) {
        wxMessageBox(HwText(text), HwText(caption), wxOK | wxCENTRE, this);
    };
    HardwareApply apply(GetIoMapping(), GetMachineSettings(), GetParameterFile(ParamFile::ParameterTable),
                        GetParameterFile(ParamFile::MappingTable), std::move(ports));
    const HardwareApplyResult result = apply.Run(choice, ok);
    // A changed primary module counts only when the choice was applied; otherwise the flag is
    // reset to false, even if an earlier run had set it.
    primaryChanged_ = result.applied && result.primaryChanged;
    return result.applied;
}

} // namespace talvex

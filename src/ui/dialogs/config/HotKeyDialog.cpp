/*
 * Shows the actions of the hotkey table and binds keys, hardware inputs, remote buttons and
 * function buttons to the selected one. Changes go into the table as they are made, and UpdateView
 * then rebuilds the lists from it. The handlers copy the selected line into selectedAction with
 * TakeSelection before they bind anything. Keys, inputs and function buttons then go through
 * Assign, which checks, asks and binds, while OnRemoteEvent takes similar steps itself and logs
 * them. If there is a device, the dialog receives its events from the end of the constructor until
 * the destructor.
 */
#include "ui/dialogs/config/HotKeyDialog.h"

#include "core/Logging.h"
#include "core/NumberText.h"
#include "core/ParameterFiles.h"
#include "core/Translate.h"
#include "input/Hotkeys.h"
#include "input/RCEvent.h"
#include "input/USB_HandWheel.h"
#include "io/IoMapping.h"
#include "io/IoModule.h"
#include "io/IoSignal.h"
#include "ui/widgets/EntryValidators.h"
#include "ui/widgets/UiText.h"
#include "ui/widgets/myTextCtrl.h"

#include <algorithm>
#include <array>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choicdlg.h>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/tglbtn.h>

namespace talvex {
namespace {

// Teach mode's lines are written whatever the log level and mask.
constexpr int kTeachLog = kLogAlways | 6;

// These are the bits of wxKeyEvent::GetModifiers, whose value OnCharHook passes on unchanged.
// Several keys add up: Shift with Ctrl is 4 + 2 = 6.
constexpr int kModShift = 4, kModCtrl = 2, kModAlt = 1, kModMeta = 8;
// Room around a tab's text.
constexpr int kTabPadding = 12;
// Shift, Alt and Control pressed alone.
constexpr int kShiftKey = 306, kAltKey = 307, kControlKey = 308;

// The questions need exactly one %s, which receives the name of the action that holds the input
// now. The first one also serves the remote buttons.
const char* const kKeyQuestion = "This key is already assigned to: %s.\nDo you want to assign anyway?";
const char* const kInputQuestion = "This input is already assigned to: %s.\nDo you want to assign anyway?";
const char* const kButtonQuestion = "This button is already assigned to: %s.\nDo you want to assign anyway?";
const char* const kNoActionText = "Please select an action, first.";
const char* const kNoSelectionText = "Please select an action and a signal, first.";

wxString Utf8Text(const std::string& text)
{
    return wxString::FromUTF8(text);
}

// The fixed controls, whose ids are taken once for the whole program.
// clang-format off
enum HotKeyControl : int {
    // The values are indexes into the id table of ControlId, so they must start at 0 without gaps.
    // The count has to stay last, because it gives the size of that table.
    kPanel1, kStaticText3, kActionList, kStaticText10, kAssignmentList, kClearSignal, kClearAllSignals, kNotebook,
    kKeyboardPanel, kKeyTeach, kStaticText1, kKeyCode, kStaticText4, kCharacter, kStaticText2, kShiftBox, kCtrlBox,
    kAltBox, kMetaBox, kClearKeyboard, kHardwarePanel, kPickSignal, kStaticText5, kSignalNumber, kStaticText6,
    kSignalName, kStaticText7, kModuleNumber, kStaticText8, kSignalPin, kClearHardware, kRemotePanel, kRemoteTeach,
    kStaticText9, kRemoteCode, kStaticText11, kRemoteStatus, kClearRemote, kFunctionPanel, kHotKeyControlCount
};
// clang-format on

wxWindowID ControlId(HotKeyControl control)
{
    // The lambda runs on the first call only. A dialog opened later gets the same ids again
    // instead of using up new ones.
    static const std::array<wxWindowID, kHotKeyControlCount> ids = [] {
        std::array<wxWindowID, kHotKeyControlCount> made{};
        for (wxWindowID& id : made)
            id = wxNewId();
        return made;
    }();
    return ids[control];
}

// The fixed names of keys without a printable character.
const char* FixedKeyName(int keyCode)
{
    // Returns nullptr for a code without a name, which HotkeyKeyName turns into a question mark.
    // The digits of the number pad and the F keys are missing here because the caller works them
    // out before it asks.
    switch (keyCode) {
    case 8:
        return "back";
    case 9:
        return "tab";
    case 13:
        return "return";
    case 27:
        return "escape";
    case 127:
        return "delete";
    case 310:
        return "pause";
    case 312:
        return "end";
    case 313:
        return "home";
    case 314:
        return "left";
    case 315:
        return "up";
    case 316:
        return "right";
    case 317:
        return "down";
    case 319:
        return "print";
    case 322:
        return "insert";
    case 365:
        return "scroll";
    case 366:
        return "page up";
    case 367:
        return "page down";
    case 387:
        return "numpad*";
    case 388:
        return "numpad+";
    case 390:
        return "numpad-";
    case 391:
        return "numpad.";
    case 392:
        return "numpad/";
    default:
        return nullptr;
    }
}

// The number text of the signal's module: "#<place in the module list>", empty without one.
std::string ModuleText(const InputSignal& signal)
{
    return signal.module ? signal.module->position : std::string();
}

wxStaticText* Label(wxWindow* parent, wxWindowID id, const char* text, const char* name)
{
    return new wxStaticText(parent, id, UiText(text), wxDefaultPosition, wxDefaultSize, 0, name);
}

wxButton* MakeButton(wxWindow* parent, wxWindowID id, const char* text, const char* name)
{
    return new wxButton(parent, id, UiText(text), wxDefaultPosition, wxDefaultSize, 0, wxDefaultValidator,
                        name);
}

// A width of -1 leaves the width to the control, as for the signal name, which then grows with its
// column.
myTextCtrl* Field(wxWindow* parent, wxWindowID id, int width, long style, const char* name)
{
    return new myTextCtrl(parent, id, wxEmptyString, wxDefaultPosition, wxSize(width, -1), style,
                          wxDefaultValidator, name);
}

} // namespace

// Tries the character first, then the two numbered ranges, then the fixed names. A key that brings
// a printable character is therefore named by it in quotes, whatever its key code: character 65
// gives "A" with the quotes. Characters from 127 to 159 do not count as printable.
std::string HotkeyKeyName(int keyCode, int unicodeChar)
{
    // Control characters are named by their code: quoted they would break the file's line.
    const bool printable =
        (unicodeChar >= 32 && unicodeChar < 127) || (unicodeChar >= 160 && unicodeChar <= 255);
    if (printable)
        return "\"" + wxString(wxUniChar(unicodeChar)).utf8_string() + "\"";
    // Code 324 is the digit 0 and 333 the digit 9, so 326 gives numpad_2.
    if (keyCode >= 324 && keyCode <= 333)
        return "numpad_" + std::to_string(keyCode - 324);
    // Code 340 is F1 and 351 is F12, so 345 gives F6.
    if (keyCode >= 340 && keyCode <= 351)
        return "F" + std::to_string(keyCode - 339);
    // These names are translated, unlike the numbered ones above, so the stored name of such a key
    // depends on the language at the time it was captured.
    if (const char* name = FixedKeyName(keyCode))
        return Translate(name);
    return Translate("?");
}

// Works on the table from Hotkeys::Instance() and needs no open dialog. Without a table there is
// nothing to write, which counts as success.
bool SaveHotkeys()
{
    Hotkeys* table = Hotkeys::Instance();
    return !table || table->ExportFile(true, GetParameterFile(ParamFile::Hotkeys));
}

// Creates and lays out the controls, binds the handlers, fills the action list and registers with
// the device last. The device may be null: the "Teach" button of the remote page then stays
// disabled, and the other pages work as usual.
HotKeyDialog::HotKeyDialog(wxWindow* parent, Hotkeys& table, USB_HandWheel* device, wxWindowID id,
                           const wxPoint& pos, const wxSize& size)
    : wxDialog(parent, id, UiText("Hotkey Configuration"), pos, size,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER, "HotKeyDialog"),
      table(table), device(device)
{
    auto* panel =
        new wxPanel(this, ControlId(kPanel1), wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, "ID_PANEL1");
    // Five horizontal dialog units in pixels, so these borders follow the font size while the
    // plain 5 elsewhere stays fixed.
    const int dialogUnit5 = panel->ConvertDialogToPixels(wxSize(5, 0)).x;

    // Actions.
    auto* actionColumn = new wxBoxSizer(wxVERTICAL);
    actionColumn->Add(Label(panel, ControlId(kStaticText3), "Action", "ID_STATICTEXT3"), 0, wxALL, 5);
    actionList = new wxCheckListBox(panel, ControlId(kActionList), wxDefaultPosition,
                                    wxSize(panel->ConvertDialogToPixels(wxSize(120, 0)).x, -1), 0, nullptr, 0,
                                    wxDefaultValidator, "ID_CHECKLISTBOX1");
    // About twenty actions in view.
    actionList->SetMinSize(
        wxSize(actionList->GetMinSize().x, panel->ConvertDialogToPixels(wxSize(0, 200)).y));
    actionColumn->Add(actionList, 1, wxALL | wxEXPAND, dialogUnit5);

    // Assignments of the selected action.
    auto* assignmentColumn = new wxBoxSizer(wxVERTICAL);
    assignmentColumn->Add(Label(panel, ControlId(kStaticText10), "Signal assignments:", "ID_STATICTEXT10"), 0,
                          wxALL, 5);
    assignmentList = new wxListBox(panel, ControlId(kAssignmentList), wxDefaultPosition, wxSize(250, -1), 0,
                                   nullptr, 0, wxDefaultValidator, "ID_LISTBOX1");
    assignmentColumn->Add(assignmentList, 1, wxALL | wxEXPAND, dialogUnit5);
    auto* clearRow = new wxBoxSizer(wxHORIZONTAL);
    clearSignalButton = MakeButton(panel, ControlId(kClearSignal), "Clear signal", "ID_BUTTON5");
    clearAllSignalsButton = MakeButton(panel, ControlId(kClearAllSignals), "Clear all signals", "ID_BUTTON6");
    clearRow->Add(clearSignalButton, 1, wxALL, 5);
    clearRow->Add(clearAllSignalsButton, 1, wxALL, 5);
    assignmentColumn->Add(clearRow, 0, wxEXPAND, 0);

    notebook =
        new wxNotebook(panel, ControlId(kNotebook), wxDefaultPosition, wxDefaultSize, 0, "ID_NOTEBOOK1");
    notebook->SetMinSize(wxSize(panel->ConvertDialogToPixels(wxSize(250, 0)).x, -1));

    // A page: one titled box with a two-column grid whose first cell is empty, and below it a
    // clear button when the page has one.
    auto makePage = [this](wxWindowID pageId, const char* pageName, const char* title, wxFlexGridSizer*& grid,
                           wxStaticBoxSizer*& box) {
        // The new grid and box are returned through the two reference parameters. Controls for the
        // grid must be created as children of the static box, while the clear button belongs to
        // the page.
        auto* page =
            new wxPanel(notebook, pageId, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL, pageName);
        box = new wxStaticBoxSizer(wxVERTICAL, page, UiText(title));
        // With 0 rows given, the grid adds rows as needed and only the two columns are fixed. The
        // order of the Add calls therefore decides the cell of each control.
        grid = new wxFlexGridSizer(0, 2, 0, 0);
        return page;
    };
    // Puts the grid into its box and the clear button underneath. Without expand the grid keeps
    // its natural width, which the remote page uses.
    auto finishPage = [](wxPanel* page, wxStaticBoxSizer* box, wxSizer* content, wxButton* clear,
                         bool expand = true) {
        box->Add(content, 0, wxALL | (expand ? wxEXPAND : 0), 5);
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(box, 0, wxALL | wxEXPAND, 5);
        if (clear)
            column->Add(clear, 0, wxALL | wxALIGN_LEFT, 5);
        page->SetSizer(column);
    };
    const int rowFlags = wxALL | wxALIGN_CENTER_VERTICAL;
    // A grid row: the label, then its control.
    auto addRow = [rowFlags](wxFlexGridSizer* grid, wxWindow* parent, HotKeyControl label, const char* text,
                             const char* name, wxWindow* control) {
        grid->Add(Label(parent, ControlId(label), text, name), 0, rowFlags, 5);
        grid->Add(control, 0, rowFlags, 5);
    };

    // Keyboard.
    wxFlexGridSizer* grid = nullptr;
    // Both variables are overwritten by the next makePage call, so a page has to be completed with
    // finishPage before another one is begun.
    wxStaticBoxSizer* box = nullptr;
    wxPanel* keyboardPage = makePage(ControlId(kKeyboardPanel), "ID_PANEL2", "Keyboard", grid, box);
    wxWindow* keyBox = box->GetStaticBox();
    keyTeach = new wxToggleButton(keyBox, ControlId(kKeyTeach), UiText("Teach"), wxDefaultPosition,
                                  wxDefaultSize, 0, wxDefaultValidator, "ID_TOGGLEBUTTON1");
    keyCodeField = Field(keyBox, ControlId(kKeyCode), 70, wxTE_RIGHT, "ID_TEXTCTRL1");
    keyCodeField->ChangeValue("0");
    characterField = Field(keyBox, ControlId(kCharacter), 70, wxTE_CENTRE, "ID_TEXTCTRL2");
    shiftBox = new wxCheckBox(keyBox, ControlId(kShiftBox), UiText("Shift"), wxDefaultPosition, wxDefaultSize,
                              0, wxDefaultValidator, "ID_CHECKBOX2");
    ctrlBox = new wxCheckBox(keyBox, ControlId(kCtrlBox), UiText("Ctrl"), wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "ID_CHECKBOX3");
    altBox = new wxCheckBox(keyBox, ControlId(kAltBox), UiText("Alt"), wxDefaultPosition, wxDefaultSize, 0,
                            wxDefaultValidator, "ID_CHECKBOX4");
    metaBox = new wxCheckBox(keyBox, ControlId(kMetaBox), UiText("Meta"), wxDefaultPosition, wxDefaultSize, 0,
                             wxDefaultValidator, "ID_CHECKBOX5");
    grid->AddSpacer(0);
    grid->Add(keyTeach, 0, rowFlags, 5);
    addRow(grid, keyBox, kStaticText1, "Key code", "ID_STATICTEXT1", keyCodeField);
    addRow(grid, keyBox, kStaticText4, "Character", "ID_STATICTEXT4", characterField);
    grid->Add(Label(keyBox, ControlId(kStaticText2), "Modifiers", "ID_STATICTEXT2"), 0, rowFlags, 5);
    auto* modifierRow = new wxBoxSizer(wxHORIZONTAL);
    for (wxCheckBox* modifier : {shiftBox, ctrlBox, altBox, metaBox})
        modifierRow->Add(modifier, 0, rowFlags, 5);
    grid->Add(modifierRow, 0, wxALIGN_CENTER_VERTICAL, 0);
    clearKeyboardButton =
        MakeButton(keyboardPage, ControlId(kClearKeyboard), "Clear all assignments", "ID_BUTTON2");
    finishPage(keyboardPage, box, grid, clearKeyboardButton);

    // Hardware.
    wxPanel* hardwarePage = makePage(ControlId(kHardwarePanel), "ID_PANEL3", "Hardware", grid, box);
    wxWindow* signalBox = box->GetStaticBox();
    pickSignalButton = MakeButton(signalBox, ControlId(kPickSignal), "Pick signal", "ID_BUTTON1");
    signalField = Field(signalBox, ControlId(kSignalNumber), 70, wxTE_RIGHT, "ID_TEXTCTRL3");
    signalNameField = Field(signalBox, ControlId(kSignalName), -1, wxTE_READONLY, "ID_TEXTCTRL4");
    moduleField = Field(signalBox, ControlId(kModuleNumber), 70, wxTE_READONLY | wxTE_RIGHT, "ID_TEXTCTRL6");
    pinField = Field(signalBox, ControlId(kSignalPin), 70, wxTE_READONLY | wxTE_RIGHT, "ID_TEXTCTRL5");
    grid->AddGrowableCol(1);
    grid->AddSpacer(0);
    grid->Add(pickSignalButton, 0, rowFlags, 5);
    addRow(grid, signalBox, kStaticText5, "Signal no.", "ID_STATICTEXT5", signalField);
    grid->Add(Label(signalBox, ControlId(kStaticText6), "Signal Name", "ID_STATICTEXT6"), 0, rowFlags, 5);
    grid->Add(signalNameField, 1, wxALL | wxEXPAND, 5);
    addRow(grid, signalBox, kStaticText7, "Module", "ID_STATICTEXT7", moduleField);
    addRow(grid, signalBox, kStaticText8, "Signal Pin", "ID_STATICTEXT8", pinField);
    clearHardwareButton =
        MakeButton(hardwarePage, ControlId(kClearHardware), "Clear all assignments", "ID_BUTTON3");
    finishPage(hardwarePage, box, grid, clearHardwareButton);

    // USB remote control.
    wxPanel* remotePage = makePage(ControlId(kRemotePanel), "ID_PANEL4", "Remote Control", grid, box);
    wxWindow* remoteBox = box->GetStaticBox();
    remoteTeach = new wxToggleButton(remoteBox, ControlId(kRemoteTeach), UiText("Teach"), wxDefaultPosition,
                                     wxDefaultSize, 0, wxDefaultValidator, "ID_TOGGLEBUTTON2");
    remoteCodeField =
        Field(remoteBox, ControlId(kRemoteCode), 70, wxTE_PROCESS_ENTER | wxTE_RIGHT, "ID_TEXTCTRL7");
    statusText = new wxStaticText(remoteBox, ControlId(kRemoteStatus), UiText("disconnected"),
                                  wxDefaultPosition, wxDefaultSize, 0, "ID_STATICTEXT12");
    grid->AddGrowableCol(0);
    grid->AddSpacer(0);
    grid->Add(remoteTeach, 0, rowFlags, 5);
    grid->Add(Label(remoteBox, ControlId(kStaticText9), "Key code:", "ID_STATICTEXT9"), 0,
              rowFlags | wxALIGN_RIGHT, 5);
    grid->Add(remoteCodeField, 0, rowFlags, 5);
    grid->Add(Label(remoteBox, ControlId(kStaticText11), "Status:", "ID_STATICTEXT11"), 0,
              rowFlags | wxALIGN_RIGHT, 5);
    grid->Add(statusText, 0, rowFlags, 5);
    clearRemoteButton =
        MakeButton(remotePage, ControlId(kClearRemote), "Clear all assignments", "ID_BUTTON4");
    finishPage(remotePage, box, grid, clearRemoteButton, false);

    // Function buttons.
    auto* functionPage = new wxPanel(notebook, ControlId(kFunctionPanel), wxDefaultPosition, wxDefaultSize,
                                     wxTAB_TRAVERSAL, "ID_PANEL5");
    // This page is put together by hand, because its buttons stand in three columns and it has no
    // clear button for the whole page.
    auto* functionBox = new wxStaticBoxSizer(wxVERTICAL, functionPage, UiText("Function buttons"));
    BuildFunctionButtons(functionBox->GetStaticBox(), functionBox);
    auto* functionColumn = new wxBoxSizer(wxVERTICAL);
    functionColumn->Add(functionBox, 0, wxALL | wxEXPAND, 5);
    functionPage->SetSizer(functionColumn);

    // UpdateView switches pages by the indexes kKeyboardPage and kHardwarePage, so the order of
    // these calls has to agree with them.
    notebook->AddPage(keyboardPage, UiText("Keyboard"), true);
    notebook->AddPage(hardwarePage, UiText("Hardware"));
    notebook->AddPage(remotePage, UiText("USB Remote Control"));
    notebook->AddPage(functionPage, UiText("Function buttons"));
    // Wide enough for every tab: scroll arrows would hide pages.
    int tabsWidth = 0;
    // A tab is taken as its text width plus 3 * 12 = 36 pixels. Four tabs with texts of 60 pixels
    // need 4 * 96 = 384, and the larger of this sum and the earlier minimum is used.
    for (std::size_t page = 0; page < notebook->GetPageCount(); ++page)
        tabsWidth += notebook->GetTextExtent(notebook->GetPageText(page)).x + 3 * kTabPadding;
    notebook->SetMinSize(wxSize(std::max(tabsWidth, notebook->GetMinSize().x), -1));

    auto* columns = new wxBoxSizer(wxHORIZONTAL);
    columns->Add(actionColumn, 0, wxALL | wxEXPAND, dialogUnit5);
    columns->Add(assignmentColumn, 0, wxALL | wxEXPAND, 5);
    columns->Add(notebook, 1, wxALL | wxEXPAND, 5);
    // A lower bound: the columns may need more.
    columns->SetMinSize(wxSize(panel->ConvertDialogToPixels(wxSize(150, 0)).x, -1));
    panel->SetSizer(columns);

    auto* main = new wxBoxSizer(wxVERTICAL);
    main->Add(panel, 1, wxALL | wxEXPAND, 5);
    // Neither button has a handler in this class. Their ids only become the result of the dialog,
    // and the table already contains the edits by then.
    auto* buttons = new wxStdDialogButtonSizer();
    buttons->AddButton(new wxButton(this, wxID_OK, UiText("Save")));
    buttons->AddButton(new wxButton(this, wxID_CANCEL));
    buttons->Realize();
    main->Add(buttons, 0, wxALL | wxALIGN_RIGHT, 5);
    SetSizer(main);

    // The first four fields and the remote code only display what was captured or picked. The
    // remote "Teach" button waits for RegisterWithDevice or a status event to enable it.
    characterField->Disable();
    signalNameField->Disable();
    moduleField->Disable();
    pinField->Disable();
    remoteCodeField->Disable();
    remoteTeach->Disable();
    ShowModifiers(0);

    actionList->Bind(wxEVT_LISTBOX, &HotKeyDialog::OnActionSelected, this);
    actionList->Bind(wxEVT_CHECKLISTBOX, &HotKeyDialog::OnActionChecked, this);
    assignmentList->Bind(wxEVT_LISTBOX, &HotKeyDialog::OnAssignmentSelected, this);
    clearSignalButton->Bind(wxEVT_BUTTON, &HotKeyDialog::OnClearSignal, this);
    clearAllSignalsButton->Bind(wxEVT_BUTTON, &HotKeyDialog::OnClearAllSignals, this);
    keyTeach->Bind(wxEVT_TOGGLEBUTTON, &HotKeyDialog::OnKeyTeachToggle, this);
    pickSignalButton->Bind(wxEVT_BUTTON, &HotKeyDialog::OnPickSignal, this);
    clearKeyboardButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        ClearKind(HotkeyKind::Key, "You will clear all assignments for the whole keyboard.\nProceed anyway?");
    });
    clearHardwareButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        ClearKind(HotkeyKind::Signal,
                  "You will clear all assignments for all hardware inputs.\nProceed anyway?");
    });
    clearRemoteButton->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        ClearKind(HotkeyKind::RemoteButton,
                  "You will clear all assignments for all remote devices.\nProceed anyway?");
    });

    // The line number in the list is the action number in the table. UpdateView and TakeSelection
    // depend on that, so the list must not be sorted or filtered.
    for (int a = 0; a < table.GetActionCount(); ++a)
        actionList->Append(Utf8Text(table.ActionName(a)));
    // Nothing is selected yet, so this call sets the check marks, leaves the assignment list empty
    // and returns.
    selectedAction = -1;
    UpdateView();

    // Filters only: a signal number above 999 that a list shows must not keep "Save" from
    // closing the dialog, and nothing reads what is typed here.
    SetIntKeyFilter(keyCodeField, 0, 65535);
    SetIntKeyFilter(signalField, 0, 999);

    // A key press reaches this hook on the dialog before the focused control handles it. One
    // binding is therefore enough to capture keys wherever the focus is.
    BindKeyHook(this);
    // Comes after the controls are built and filled, since a device event changes the status text,
    // the "Teach" button and the lists.
    if (device)
        RegisterWithDevice();

    // The size the sizer needs becomes the lower limit, so the resize border cannot make the
    // dialog smaller than its contents.
    main->SetSizeHints(this);
    main->Fit(this);
}

// The device must still exist when the dialog is destroyed. If the dialog stayed registered, the
// device would keep a pointer to a window that is gone.
HotKeyDialog::~HotKeyDialog()
{
    // By handler: the position it was given moves when another receiver leaves first.
    if (device)
        device->RemoveReceiver(this);
}

// Adds one line per function button, with the buttons numbered from 1. The line for button n is
// stored at index n - 1 of functionRows, and the two handlers use that to get back to the number.
void HotKeyDialog::BuildFunctionButtons(wxWindow* page, wxSizer* box)
{
    auto* grid = new wxFlexGridSizer(0, 3, 0, 0);
    for (int n = 1; n <= Hotkeys::kFunctionButtons; ++n) {
        // All assign buttons share one handler and all clear buttons another, so each button needs
        // an id of its own to be told apart.
        FunctionRow row;
        row.label = new wxStaticText(page, wxNewId(), wxString::Format("F%d-Button", n));
        row.assign = new wxButton(page, wxNewId(), UiText("(Re-)Assign"));
        row.clear = new wxButton(page, wxNewId(), UiText("Clear"));
        grid->Add(row.label, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
        grid->Add(row.assign, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
        grid->Add(row.clear, 0, wxALL | wxALIGN_CENTER_VERTICAL, 5);
        row.assign->Bind(wxEVT_BUTTON, &HotKeyDialog::OnFunctionAssign, this);
        row.clear->Bind(wxEVT_BUTTON, &HotKeyDialog::OnFunctionClear, this);
        functionRows.push_back(row);
    }
    box->Add(grid, 0, wxALL | wxALIGN_CENTER_HORIZONTAL, 5);
}

// A null window is ignored. The handler belongs to this dialog whichever window is passed.
void HotKeyDialog::BindKeyHook(wxWindow* window)
{
    if (window)
        window->Bind(wxEVT_CHAR_HOOK, &HotKeyDialog::OnCharHook, this);
}

// Needs a device that is not null. The two event bindings come before AddReceiver, so that an
// event sent right after the registration already finds its handler.
void HotKeyDialog::RegisterWithDevice()
{
    Bind(EVT_RC, &HotKeyDialog::OnRemoteEvent, this, RC_DATA_EVENT);
    Bind(EVT_RC, &HotKeyDialog::OnRemoteEvent, this, RC_STATUS_EVENT);
    receiverHandle = device->AddReceiver(this);
    device->EnableReceiver(true, this);
    remoteTeach->Enable();
    // The connection may have been made before the dialog opened, so the present state is asked
    // for once. Later changes arrive as RC_STATUS_EVENT.
    if (device->IsConnected())
        statusText->SetLabel(UiText("connected"));
}

// --- the view --------------------------------------------------------------------------

void HotKeyDialog::UpdateView()
{
    // Brings both lists and the detail fields in line with the table, and has to run after each
    // change to it. The loop has two bounds because the first call can only mark lines that the
    // list really has.
    for (int a = 0; a < table.GetActionCount() && a < static_cast<int>(actionList->GetCount()); ++a)
        actionList->Check(a, table.HasAssignment(a));
    // The list is emptied before the check for a selection, so no assignments of an earlier action
    // remain when none is selected.
    assignmentList->Clear();
    const int action = actionList->GetSelection();
    if (action == wxNOT_FOUND)
        return;
    HotkeyAssignment entry;
    // The loop ends when the table has no entry number j. One line is added per entry, even for an
    // unknown kind, whose line stays empty: the line number must equal the entry number, because
    // OnClearSignal and OnAssignmentSelected pass it back to the table.
    for (int j = 0; table.GetAssignment(action, j, entry); ++j) {
        std::string line;
        switch (entry.kind) {
        case HotkeyKind::Key:
            // A key with code 65 and Shift reads Keyboard: "A" (65, 4) when the text is not
            // translated. The quotes are part of the stored name.
            line = FormatTranslated("Keyboard: %s (%d, %d)", entry.keyName.c_str(), entry.keyCode,
                                    entry.modifiers);
            break;
        case HotkeyKind::Signal:
            // An assignment can name a signal that the I/O mapping does not have. It is then
            // listed by its number alone, so that it can still be seen and removed.
            if (const InputSignal* signal = GetIoMapping().GetInputSignal(entry.signal))
                line = FormatTranslated("%s on %s:%s", SignalDisplayName(*signal).c_str(),
                                        ModuleText(*signal).c_str(), PinText(signal->pin).c_str());
            else
                line = FormatTranslated("Hardware Signal: %d", entry.signal);
            break;
        case HotkeyKind::RemoteButton:
            line = FormatTranslated("USB-Remote: %d", entry.button);
            break;
        case HotkeyKind::FunctionButton:
            line = FormatTranslated("Function Button: %d", entry.button);
            break;
        default:
            break;
        }
        // Only the first entry fills the detail fields and switches the page, and only if it is a
        // key or a hardware signal. This happens after each refresh: binding a function button to
        // an action whose first entry is a key brings the keyboard page to the front.
        if (j == 0) {
            if (entry.kind == HotkeyKind::Key) {
                ShowKey(entry.keyCode, entry.modifiers, entry.keyName);
                notebook->SetSelection(kKeyboardPage);
            } else if (entry.kind == HotkeyKind::Signal) {
                ShowSignal(entry.signal);
                notebook->SetSelection(kHardwarePage);
            }
        }
        assignmentList->Append(Utf8Text(line));
        // Selecting a line from code sends no event, so OnAssignmentSelected does not run. The
        // details of this entry were shown above for that reason.
        if (j == 0)
            assignmentList->SetSelection(0);
    }
}

// Also releases the "Teach" button, which ends the capture. Since UpdateView calls this for an
// action whose first entry is a key, selecting such an action ends teach mode too.
void HotKeyDialog::ShowKey(int keyCode, int modifiers, const std::string& name)
{
    keyCodeField->ChangeValue(Utf8Text(FormatInt(keyCode)));
    characterField->ChangeValue(Utf8Text(name));
    ShowModifiers(modifiers);
    keyTeach->SetValue(false);
}

// Sets the four boxes from the bits, so 6 checks Shift and Ctrl and clears the other two. With 0
// they are all cleared.
void HotKeyDialog::ShowModifiers(int modifiers)
{
    shiftBox->SetValue((modifiers & kModShift) != 0);
    ctrlBox->SetValue((modifiers & kModCtrl) != 0);
    altBox->SetValue((modifiers & kModAlt) != 0);
    metaBox->SetValue((modifiers & kModMeta) != 0);
}

// Returns false for a number that the I/O mapping does not know and then leaves the fields as they
// were. The pin field is emptied when the signal has no pin assigned.
bool HotKeyDialog::ShowSignal(int number)
{
    const InputSignal* signal = GetIoMapping().GetInputSignal(number);
    if (!signal)
        return false;
    signalField->ChangeValue(Utf8Text(FormatInt(number)));
    signalNameField->ChangeValue(Utf8Text(SignalDisplayName(*signal)));
    moduleField->ChangeValue(Utf8Text(ModuleText(*signal)));
    pinField->ChangeValue(signal->pin.IsAssigned() ? Utf8Text(PinText(signal->pin)) : wxString());
    return true;
}

// Empties the fields of the three detail pages and the modifier boxes. The "Teach" buttons and the
// two lists keep their state.
void HotKeyDialog::ClearFields()
{
    for (wxTextCtrl* field :
         {remoteCodeField, signalField, signalNameField, moduleField, pinField, keyCodeField, characterField})
        field->ChangeValue(wxString());
    ShowModifiers(0);
}

// --- assigning -------------------------------------------------------------------------

bool HotKeyDialog::TakeSelection()
{
    // Assign and OnRemoteEvent work with selectedAction, not with the list, so this must run
    // before they use it. Without a selection it stores wxNOT_FOUND and returns false.
    selectedAction = actionList->GetSelection();
    return selectedAction != wxNOT_FOUND;
}

// Translates the text itself, while Ask expects text that is already translated and filled in.
void HotKeyDialog::Inform(const char* text)
{
    wxMessageBox(UiText(text), wxMessageBoxCaptionStr, wxOK | wxCENTRE, this);
}

// Only "Yes" returns true. Any other result counts as a refusal, and the callers then change
// nothing.
bool HotKeyDialog::Ask(const std::string& text)
{
    return wxMessageBox(Utf8Text(text), wxEmptyString, wxYES_NO | wxCENTRE, this) == wxYES;
}

// Binds the input to selectedAction, which the caller must have set with TakeSelection. The result
// is true only if the table accepted the input; a refusal and a "No" from the user both give false
// and leave the table unchanged.
bool HotKeyDialog::Assign(const HotkeyAssignment& input, const char* question)
{
    // Checked before the question, so that the user is not asked to take an input from another
    // action when it cannot be bound anyway. The reason goes only into the log, and no message box
    // appears.
    const std::string refused = table.RefusalReason(selectedAction, input);
    if (!refused.empty()) {
        LogMessage(kTeachLog, "Hotkey-Assign: not assigned: %s", refused.c_str());
        return false;
    }
    int holder = -1, entry = -1;
    // FindAssignment knows the input but not the selected action. The holder can therefore be the
    // selected action itself, and the question is asked in that case too.
    if (table.FindAssignment(input, holder, entry)) {
        if (!Ask(FormatTranslated(question, table.ActionName(holder).c_str())))
            return false;
        // Taken from its holder before the new binding, so that the old entry does not remain
        // beside the new one.
        table.RemoveAssignment(holder, entry);
    }
    // The lists are rebuilt whatever the result, because the old holder may already have lost its
    // entry.
    const bool bound = table.ReassignKey(selectedAction, input);
    UpdateView();
    return bound;
}

// Removes one kind of assignment from the whole table, not just from the selected action, and
// therefore asks first. The question is passed untranslated.
void HotKeyDialog::ClearKind(int kind, const char* question)
{
    if (!Ask(Translate(question)))
        return;
    table.RemoveKeyEverywhere(kind);
    UpdateView();
}

// --- handlers --------------------------------------------------------------------------

void HotKeyDialog::OnActionSelected(wxCommandEvent&)
{
    // The fields are cleared first, because UpdateView fills them only for a first entry that is a
    // key or a signal. Otherwise the details of the previous action would stay beside an action
    // without one.
    ClearFields();
    UpdateView();
}

void HotKeyDialog::OnActionChecked(wxCommandEvent& event)
{
    // The marks show the table; a click changes nothing.
    const unsigned line = static_cast<unsigned>(event.GetInt());
    // The box has already changed when the event arrives, so it is turned back here. Check sends
    // no event of its own, and the handler is not called again.
    if (line < actionList->GetCount())
        actionList->Check(line, !actionList->IsChecked(line));
}

// Only a key entry updates the detail fields. For the other kinds the fields and the current page
// stay as they are.
void HotKeyDialog::OnAssignmentSelected(wxCommandEvent&)
{
    HotkeyAssignment entry;
    if (table.GetAssignment(actionList->GetSelection(), assignmentList->GetSelection(), entry) &&
        entry.kind == HotkeyKind::Key)
        ShowKey(entry.keyCode, entry.modifiers, entry.keyName);
}

// Removes the selected line from the selected action. Both selections are needed, and without them
// the user gets a hint and nothing changes.
void HotKeyDialog::OnClearSignal(wxCommandEvent&)
{
    const int action = actionList->GetSelection();
    const int line = assignmentList->GetSelection();
    if (action == wxNOT_FOUND || line == wxNOT_FOUND) {
        Inform(kNoSelectionText);
        return;
    }
    // The line number can serve as the entry number because UpdateView lists the entries in table
    // order without leaving one out.
    table.RemoveAssignment(action, line);
    UpdateView();
}

// Removes the assignments of the selected action only, whatever their kind. Unlike the clear
// buttons on the pages, it does not ask first.
void HotKeyDialog::OnClearAllSignals(wxCommandEvent&)
{
    if (!TakeSelection()) {
        Inform(kNoActionText);
        return;
    }
    table.ClearAssignments(selectedAction);
    UpdateView();
}

// Lets the user choose a hardware input from a list and binds it to the selected action. The
// action is checked before the list is built, so the user does not choose an input in vain.
void HotKeyDialog::OnPickSignal(wxCommandEvent&)
{
    if (!TakeSelection()) {
        Inform(kNoActionText);
        return;
    }
    // choices and ids grow together, so the line chosen in the list is the index of its signal
    // number in ids.
    wxArrayString choices;
    std::vector<int> ids;
    InputSignal* signal = nullptr;
    // The walk starts with a null pointer, and NextSignal moves it on until it returns false.
    // Signals with a number below 1 or without an assigned pin are not offered. Signal 12 appears
    // as "#I12" followed by its name.
    while (GetIoMapping().NextSignal(signal))
        if (signal->id >= 1 && signal->pin.IsAssigned()) {
            choices.Add(Utf8Text("#I" + std::to_string(signal->id) + " " + SignalDisplayName(*signal)));
            ids.push_back(signal->id);
        }
    wxSingleChoiceDialog chooser(this, UiText("Select a hardware input as hotkey"), UiText("Hardware Hotkey"),
                                 choices);
    if (!ids.empty())
        chooser.SetSelection(0);
    if (chooser.ShowModal() != wxID_OK)
        return;
    const int chosen = chooser.GetSelection();
    // The range is checked before ids is indexed, which also covers an empty list. ShowSignal then
    // fills the fields, and nothing is bound if the mapping no longer knows the signal.
    if (chosen < 0 || chosen >= static_cast<int>(ids.size()) || !ShowSignal(ids[chosen]))
        return;
    // The result is not needed: on success Assign has already refreshed the lists, and otherwise
    // the fields keep showing the picked signal.
    Assign(HotkeyAssignment::MakeSignal(ids[chosen]), kInputQuestion);
}

// Binds the function button of the clicked line to the selected action. A missing selection and a
// moving command are both answered with a message.
void HotKeyDialog::OnFunctionAssign(wxCommandEvent& event)
{
    int number = 0;
    // The id of the event identifies the line. Index 0 is the F1 button, hence the 1 that is
    // added.
    for (std::size_t n = 0; n < functionRows.size(); ++n)
        if (functionRows[n].assign->GetId() == event.GetId())
            number = static_cast<int>(n) + 1;
    if (!TakeSelection()) {
        Inform(kNoActionText);
        return;
    }
    // Checked here and not left to Assign, because Assign only logs a refusal and the user would
    // not learn why nothing happened.
    if (table.IsMotionAction(selectedAction)) {
        Inform("The selected action is a moving command.\nThis type of actions can not be assigned to a "
               "function "
               "button.");
        return;
    }
    Assign(HotkeyAssignment::MakeFunctionButton(number), kButtonQuestion);
}

// Works without a selected action: the button is taken from whichever action holds it, and no
// question is asked. A button that is not assigned changes nothing.
void HotKeyDialog::OnFunctionClear(wxCommandEvent& event)
{
    for (std::size_t n = 0; n < functionRows.size(); ++n) {
        if (functionRows[n].clear->GetId() != event.GetId())
            continue;
        int holder = -1, entry = -1;
        // The number is the index plus 1, as in OnFunctionAssign. holder and entry are set by the
        // search and are used only when it succeeds.
        if (table.FindAssignment(HotkeyAssignment::MakeFunctionButton(static_cast<int>(n) + 1), holder,
                                 entry)) {
            table.RemoveAssignment(holder, entry);
            UpdateView();
        }
    }
}

// --- teach mode ------------------------------------------------------------------------

void HotKeyDialog::OnKeyTeachToggle(wxCommandEvent&)
{
    if (actionList->GetSelection() == wxNOT_FOUND) {
        Inform(kNoSelectionText);
        return;
    }
    // Pressing "Teach" clears the boxes, so that they show only the modifiers of the key that
    // follows. Releasing it leaves them alone.
    if (keyTeach->GetValue())
        ShowModifiers(0);
}

// Captures one key while "Teach" is pressed. The event is skipped right at the start, so on every
// early return the key goes on to the controls as usual, and only a key that was bound is held
// back at the end.
void HotKeyDialog::OnCharHook(wxKeyEvent& event)
{
    event.Skip();
    // The button is tested first, so ordinary typing does not touch selectedAction.
    if (!keyTeach->GetValue() || !TakeSelection())
        return;
    const int code = event.GetKeyCode();
    const int modifiers = event.GetModifiers();
    // A modifier pressed alone only updates the boxes, and teach mode goes on waiting. For Ctrl
    // with F5, code 308 stops here, and then code 344 with modifiers 2 is captured as "F5".
    if (code == kShiftKey || code == kAltKey || code == kControlKey) {
        ShowModifiers(modifiers);
        return;
    }
    const std::string name = HotkeyKeyName(code, static_cast<int>(event.GetUnicodeKey()));
    // One press of "Teach" captures one key, whatever follows.
    ShowKey(code, modifiers, name);
    // If the key is refused or the user answers "No", the event stays skipped and the key has its
    // normal effect in the dialog. The "Teach" button is released by then all the same.
    if (!Assign(HotkeyAssignment::MakeKey(code, modifiers, name), kKeyQuestion))
        return;
    // Bound: the key must not reach the dialog's controls or its default buttons.
    event.Skip(false);
}

// Receives both kinds of device events. Status events update the text and the "Teach" button;
// button data is bound if teach mode is on, an action is selected and the checks below pass.
void HotKeyDialog::OnRemoteEvent(RCEvent& event)
{
    if (event.GetId() == RC_STATUS_EVENT) {
        const bool connected = event.IsConnected();
        statusText->SetLabel(UiText(connected ? "connected" : "disconnected"));
        LogMessage(kTeachLog, "Hotkey-Assign: RC_STATUS_EVENT=%d", connected ? 1 : 0);
        // Teaching needs a connected device, so the button follows the connection. When the device
        // comes back, it is enabled again without reopening the dialog.
        remoteTeach->Enable(connected);
        Refresh();
        return;
    }
    if (event.GetId() != RC_DATA_EVENT)
        return;
    LogMessage(kTeachLog, "Hotkey-Assign: RC_DATA_EVENT");
    // One of the two button flags is enough. Data without either of them is ignored and does not
    // end teach mode.
    if ((event.GetFlags() & (kRcButton | kRcDerivedButton)) == 0)
        return;
    if (!remoteTeach->GetValue()) {
        LogMessage(kTeachLog, "Hotkey-Assign: Hint>>Teachbutton not pressed");
        return;
    }
    // The first button event ends teach mode, a release too; only a press is bound.
    remoteTeach->SetValue(false);
    // If "Teach" is clicked while a button on the device is held down, its release arrives first:
    // teach mode ends and nothing is bound, so "Teach" has to be clicked again.
    if (!event.IsPressed())
        return;
    // The result is not used here, because selectedAction is logged first and then tested. Teach
    // mode has already ended, so after the message "Teach" has to be pressed again.
    TakeSelection();
    LogMessage(kTeachLog, "Hotkey-Assign: Get-Up Key Action=%d", selectedAction);
    if (selectedAction == wxNOT_FOUND) {
        Inform("Please select an action before assign a signal.");
        return;
    }
    // These actions are turned away with a message before the code is even displayed.
    if (table.IsHandwheelAction(selectedAction)) {
        Inform("This type of actions you can't assign.");
        return;
    }
    const int code = event.GetButton();
    // The code is displayed before it is checked, so the user also sees a code that is not bound
    // in the end.
    remoteCodeField->ChangeValue(Utf8Text(FormatInt(code)));
    LogMessage(kTeachLog, "Hotkey-Assign: RemCode=%d", code);
    const HotkeyAssignment input = HotkeyAssignment::MakeRemoteButton(code);
    // Devices send 0 for keys that mean nothing: the table takes no such button.
    if (code == 0) {
        LogMessage(kTeachLog, "Hotkey-Assign: button code 0 cannot be assigned");
        return;
    }
    // The same order as in Assign: find the holder, ask, remove the old entry and bind the new
    // one. The steps are written out here so that each of them leaves a line in the log.
    int holder = -1, entry = -1;
    if (table.FindAssignment(input, holder, entry)) {
        LogMessage(kTeachLog, "Hotkey-Assign: Was assigned to: actnum=%d, Signum=%d", holder, entry);
        if (!Ask(FormatTranslated(kKeyQuestion, table.ActionName(holder).c_str()))) {
            LogMessage(kTeachLog, "Hotkey-Assign: Client pressed NO to reassign");
            return;
        }
        table.RemoveAssignment(holder, entry);
    }
    // The result is not evaluated. UpdateView reads the table again, so the list shows what is
    // really stored, whether or not the button was accepted.
    table.ReassignKey(selectedAction, input);
    LogMessage(kTeachLog, "Hotkey-Assign: SetSignal");
    UpdateView();
    LogMessage(kTeachLog, "Hotkey-Assign: UpdateView");
}

} // namespace talvex

#pragma once
// "Hotkey Configuration": binds keyboard keys, input signals, USB device buttons and the three
// function buttons to the actions of the hotkey table. It edits the live table; its opener
// stores the table on "Save" (SaveHotkeys) and reloads "Hotkeys.txt" on any other end, which
// drops the changes. "Teach" captures the next key, or the next button of the USB device.
#include <string>
#include <vector>
#include <wx/dialog.h>

class wxButton;
class wxCheckBox;
class wxCheckListBox;
class wxCommandEvent;
class wxKeyEvent;
class wxListBox;
class wxNotebook;
class wxStaticText;
class wxTextCtrl;
class wxToggleButton;

namespace talvex {

class Hotkeys;
class RCEvent;
class USB_HandWheel;
struct HotkeyAssignment;

// The name a captured key is stored and shown with: a printable character between double
// quotes, otherwise the name of the key code ("F5", "numpad_3", "page up", ...), or "?".
std::string HotkeyKeyName(int keyCode, int unicodeChar);

// Stores the hotkey table in "Hotkeys.txt" (emptied first).
bool SaveHotkeys();

class HotKeyDialog : public wxDialog {
public:
    // The table to edit and the USB device whose buttons can be taught (null without one).
    HotKeyDialog(wxWindow* parent, Hotkeys& table, USB_HandWheel* device, wxWindowID id = -1,
                 const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~HotKeyDialog() override;

    // Check marks from the table; the inputs of the selected action, the first one shown.
    void UpdateView();
    // A key on the "Keyboard" page; ends keyboard teach mode.
    void ShowKey(int keyCode, int modifiers, const std::string& name);
    void ShowModifiers(int modifiers);
    // False, fields unchanged, when no input signal has the number.
    bool ShowSignal(int signal);
    void ClearFields();

    // The function buttons' rows: label, "(Re-)Assign", "Clear".
    struct FunctionRow {
        wxStaticText* label = nullptr;
        wxButton* assign = nullptr;
        wxButton* clear = nullptr;
    };

    wxCheckListBox* actionList = nullptr;
    wxListBox* assignmentList = nullptr;
    wxButton* clearSignalButton = nullptr;
    wxButton* clearAllSignalsButton = nullptr;
    wxNotebook* notebook = nullptr;
    wxToggleButton* keyTeach = nullptr;
    wxTextCtrl* keyCodeField = nullptr;
    wxTextCtrl* characterField = nullptr;
    wxCheckBox* shiftBox = nullptr;
    wxCheckBox* ctrlBox = nullptr;
    wxCheckBox* altBox = nullptr;
    wxCheckBox* metaBox = nullptr;
    wxButton* clearKeyboardButton = nullptr;
    wxButton* pickSignalButton = nullptr;
    wxTextCtrl* signalField = nullptr;
    wxTextCtrl* signalNameField = nullptr;
    wxTextCtrl* moduleField = nullptr;
    wxTextCtrl* pinField = nullptr;
    wxButton* clearHardwareButton = nullptr;
    wxToggleButton* remoteTeach = nullptr;
    wxTextCtrl* remoteCodeField = nullptr;
    wxStaticText* statusText = nullptr;
    wxButton* clearRemoteButton = nullptr;
    std::vector<FunctionRow> functionRows;

    // The notebook's pages.
    enum Page { kKeyboardPage = 0, kHardwarePage = 1, kRemotePage = 2, kFunctionPage = 3 };

private:
    void BuildFunctionButtons(wxWindow* page, wxSizer* box);
    void BindKeyHook(wxWindow* window);
    void RegisterWithDevice();
    // The action list's selection into selectedAction; false when none is selected.
    bool TakeSelection();
    // Binds the input to the selected action, asking first when an action holds it (the
    // selected one too: the input then moves to the end of its list). True when bound.
    bool Assign(const HotkeyAssignment& input, const char* question);
    void Inform(const char* text);
    bool Ask(const std::string& text);
    void ClearKind(int kind, const char* question);

    void OnActionSelected(wxCommandEvent& event);
    void OnActionChecked(wxCommandEvent& event);
    void OnAssignmentSelected(wxCommandEvent& event);
    void OnClearSignal(wxCommandEvent& event);
    void OnClearAllSignals(wxCommandEvent& event);
    void OnKeyTeachToggle(wxCommandEvent& event);
    void OnPickSignal(wxCommandEvent& event);
    void OnFunctionAssign(wxCommandEvent& event);
    void OnFunctionClear(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);
    void OnRemoteEvent(RCEvent& event);

    Hotkeys& table;
    USB_HandWheel* device;
    int receiverHandle = 0;
    int selectedAction = -1;
};

} // namespace talvex

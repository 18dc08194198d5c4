#pragma once
// The table of the 139 operator actions that keys, input signals, USB buttons and the three
// on-screen function buttons run, one input to one action. Every dispatch path ends in the
// action's callback, which calls the main window (HotkeyTarget) or the handwheel module's panel
// (HandWheel). The safety rules of hotkey input live here: held actions are released after a
// suspension, a suspended table starts nothing, a signal already active when it is assigned
// runs nothing until it goes inactive and active again. GUI thread only; one instance per
// process, named by Hotkeys::Instance while the main window owns it.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include <wx/event.h>

namespace talvex {

class HandWheel;
class HotkeyTarget;
class ParaFile;

// The kinds an assignment has; the numbers are those "Hotkeys.txt" stores.
struct HotkeyKind {
    static constexpr int Key = 1;
    static constexpr int Signal = 2;
    static constexpr int RemoteButton = 3;
    static constexpr int FunctionButton = 4;
};

struct HotkeyAssignment {
    int kind = 0;
    std::string keyName; // kind 1: shown and stored, never compared
    int keyCode = 0;     // kind 1
    int modifiers = 0;   // kind 1: Alt 1, Control 2, Shift 4, Meta 8
    int signal = -1;     // kind 2: logical input signal 0..2047
    int button = 0;      // kind 3: USB button code; kind 4: function button 1..3
    // Run time only: the state the last poll saw, and whether a poll has seen it at all.
    bool lastState = false;
    bool armed = false;

    static HotkeyAssignment MakeKey(int keyCode, int modifiers, const std::string& name = {});
    static HotkeyAssignment MakeSignal(int signal);
    static HotkeyAssignment MakeRemoteButton(int code);
    static HotkeyAssignment MakeFunctionButton(int number);

    // Same kind and the same key code and modifiers, signal or button; kinds outside 1..4 never
    // match.
    bool SameInput(const HotkeyAssignment& other) const;
};

// Runs an action: pressed true for a key-down, false for its release.
using HotkeyCallback = std::function<void(HotkeyTarget& frame, HandWheel* wheel, bool pressed)>;

struct HotkeyAction {
    std::string name;
    HotkeyCallback callback;
    int macroIndex = -1;        // 0..19 for the user macros
    bool handwheelFlag = false; // a key of the handwheel module's panel
    bool motionFlag = false;    // moves the machine: handwheel mode ends before it runs
    std::vector<HotkeyAssignment> assignments;
};

// An input signal's change, queued by the poll to the main window and run from its event
// loop. Carries the action and the signal (-1 when it stands for no signal).
class HardKeyEvent : public wxEvent {
public:
    HardKeyEvent(wxEventType type = wxEVT_NULL, int action = -1, int signal = -1);
    wxEvent* Clone() const override { return new HardKeyEvent(*this); }
    int GetAction() const { return action_; }
    int GetSignal() const { return signal_; }

private:
    int action_;
    int signal_;
};

wxDECLARE_EVENT(HardKeyPressed, HardKeyEvent);
wxDECLARE_EVENT(HardKeyReleased, HardKeyEvent);

class Hotkeys {
public:
    static constexpr int kActionCount = 139;
    static constexpr int kSignalIds = 2048;
    static constexpr int kFunctionButtons = 3;

    Hotkeys();
    virtual ~Hotkeys();
    Hotkeys(const Hotkeys&) = delete;
    Hotkeys& operator=(const Hotkeys&) = delete;

    // The instance the application's key filter uses; null while there is none.
    static Hotkeys* Instance();
    static void SetInstance(Hotkeys* hotkeys);

    void Add(const std::string& name, HotkeyCallback callback, bool motion, bool handwheel, int macroIndex);
    // The window every callback calls and the handler the poll queues its events to (it passes
    // them back to OnHardKeyEvent).
    void SetMainFrame(HotkeyTarget* frame, wxEvtHandler* handler);

    // Queries; an action outside 0..138 gives empty text, -1 or false.
    int GetActionCount() const { return static_cast<int>(actions_.size()); }
    // A user macro's action is named by the macro's current description.
    std::string ActionName(int action) const;
    int MacroIndex(int action) const;
    bool IsMotionAction(int action) const;
    bool IsHandwheelAction(int action) const;
    HandWheel* GetHandWheel() const { return handWheel_.get(); }
    bool IsEnabled() const { return enabled_; }
    // The action that holds function button n, or -1.
    int FindByFunctionButton(int number) const;

    // Dispatch. Each returns false when no action holds the input; while the table is off, a
    // press of any kind runs nothing (false) and a release still runs.
    bool DispatchEvent(int keyCode, int modifiers, bool pressed);
    void PollInputSignals();
    void OnHardKeyEvent(HardKeyEvent& event);
    bool DispatchFunctionButton(int number, bool pressed);
    bool DispatchRemoteButton(int code, bool pressed);
    // False for Escape and F1..F24: those work in text fields too.
    static bool IsBindableKey(int keyCode);
    // Off while the main window's modal dialogs are open. Coming back on releases every action
    // still held, after the current handler returns.
    void Enable(bool on);

    // Editing. An action outside 0..138 or an entry outside its list does nothing (false).
    bool FindAssignment(const HotkeyAssignment& input, int& action, int& entry) const;
    // Binds the input to the action, asking before it is taken from another; false when
    // refused: a signal outside 0..2047, USB code 0, a function button outside 1..3 or on a
    // motion action (it sends no release), or the operator said No.
    bool ReassignKey(int action, const HotkeyAssignment& input);
    // Why ReassignKey refuses the input on that action before asking anything; empty when it
    // would take it.
    std::string RefusalReason(int action, const HotkeyAssignment& input) const;
    bool RemoveAssignment(int action, int entry);
    bool ClearAssignments(int action);
    void ClearAll();
    void RemoveKeyEverywhere(int kind);
    bool GetAssignment(int action, int entry, HotkeyAssignment& out) const;
    // Null when the action has no entry.
    const std::vector<HotkeyAssignment>* GetAssignmentList(int action) const;
    bool HasAssignment(int action) const;
    // Creates the panel when the signal lies on a handwheel module and there is none yet.
    void AddHandWheelFor(int signal);

    // The hotkeys file ("Hotkeys.txt" or a settings file's "Hotkeys" section). Export writes
    // the table as version 3 and stores the file; without clearFirst the target's old "HK_"
    // keys go first, so no entry beyond the new count is read back. False when the file could
    // not be written.
    bool ExportFile(bool clearFirst, ParaFile& file);
    // Reads versions 1 to 3 (1 and 2 are rewritten as 3 at once, as is a "KeepExisting"
    // merge); with functionButtonsOnly only function buttons are taken and nothing is written.
    // A version it cannot read leaves table and file as they were (false). Entries the table
    // refuses are dropped with a log line; the others are read.
    bool ImportFile(bool functionButtonsOnly, ParaFile& file);
    // Whether ImportFile may read the key's value as text (a key's name, an action's name).
    static bool IsTextKey(std::string_view key);

private:
    struct HeldInput {
        int kind;
        int id; // key code, signal or button code
        int action;
    };

    bool ValidAction(int action) const { return action >= 0 && action < GetActionCount(); }
    void Run(int action, bool pressed);
    void BuildTable();
    // Dispatch of keys and USB buttons: a release runs the action its press ran.
    bool DispatchHeld(const HotkeyAssignment& input, int id, bool pressed);
    void Hold(int kind, int id, int action);
    // The action the held input ran, taken off the list; -1 when it holds none.
    int Release(int kind, int id);
    void ReleaseAllHeld();
    // ReassignKey, logging why an entry of a file is dropped.
    void AddFileEntry(int number, int action, const HotkeyAssignment& input);
    void ImportVersion3(bool functionButtonsOnly, ParaFile& file);
    void ImportLegacy(bool functionButtonsOnly, ParaFile& file);

    std::unique_ptr<HandWheel> handWheel_;
    std::vector<HotkeyAction> actions_;
    HotkeyTarget* frame_ = nullptr;
    wxEvtHandler* handler_ = nullptr;
    bool enabled_ = true;
    std::vector<HeldInput> held_;
};

} // namespace talvex

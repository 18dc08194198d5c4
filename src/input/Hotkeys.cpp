/*
 * Builds the table of operator actions once, in the constructor, and then routes inputs to it.
 * Keys and USB buttons go through DispatchHeld, which notes each press in held_ so that its
 * release finds the same action. Input signals are polled for changes, queued as HardKeyEvents and
 * run from OnHardKeyEvent with the same bookkeeping, while function buttons go straight to their
 * action. All of these end in Run, which does nothing until SetMainFrame has given it a window.
 * The editing functions keep an input on one action at a time, and the search for the first match
 * depends on that.
 */
#include "input/Hotkeys.h"

#include "core/Logging.h"
#include "core/MessageBoxHook.h"
#include "core/Translate.h"
#include "input/HandWheel.h"
#include "input/HotkeyTarget.h"
#include "io/IoMapping.h"
#include "io/IoModule.h"
#include "io/IoSignal.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/BackEnd.h"

#include <algorithm>

namespace talvex {

// OnHardKeyEvent tells the two apart by type alone and takes whatever is not HardKeyPressed as a
// release.
wxDEFINE_EVENT(HardKeyPressed, HardKeyEvent);
wxDEFINE_EVENT(HardKeyReleased, HardKeyEvent);

HardKeyEvent::HardKeyEvent(wxEventType type, int action, int signal)
    : wxEvent(0, type), action_(action), signal_(signal)
{
}

// --- assignments ---------------------------------------------------------------------------

HotkeyAssignment HotkeyAssignment::MakeKey(int keyCode, int modifiers, const std::string& name)
{
    // The name may stay empty: DispatchEvent builds such a value just to search with, and
    // SameInput does not look at the name.
    HotkeyAssignment a;
    a.kind = HotkeyKind::Key;
    a.keyCode = keyCode;
    a.modifiers = modifiers;
    a.keyName = name;
    return a;
}

HotkeyAssignment HotkeyAssignment::MakeSignal(int signal)
{
    // No range check here; RefusalReason makes it before the entry can enter the table.
    HotkeyAssignment a;
    a.kind = HotkeyKind::Signal;
    a.signal = signal;
    return a;
}

HotkeyAssignment HotkeyAssignment::MakeRemoteButton(int code)
{
    HotkeyAssignment a;
    a.kind = HotkeyKind::RemoteButton;
    a.button = code;
    return a;
}

HotkeyAssignment HotkeyAssignment::MakeFunctionButton(int number)
{
    HotkeyAssignment a;
    a.kind = HotkeyKind::FunctionButton;
    a.button = number;
    return a;
}

bool HotkeyAssignment::SameInput(const HotkeyAssignment& other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    // Modifiers must match exactly: a key bound with 0 is not found while Shift (4) is down.
    case HotkeyKind::Key: return keyCode == other.keyCode && modifiers == other.modifiers;
    case HotkeyKind::Signal: return signal == other.signal;
    // Both kinds share the button field; the kind test above keeps USB code 2 apart from function
    // button 2.
    case HotkeyKind::RemoteButton:
    case HotkeyKind::FunctionButton: return button == other.button;
    default: return false;
    }
}

// --- the action table ----------------------------------------------------------------------

namespace {

// Not owned: SetInstance deletes nothing, and the destructor of the registered object resets it.
Hotkeys* g_hotkeys = nullptr;

constexpr int kJogNamesPerGroup = 16;
// Six axes in two directions; the remaining four of the sixteen names are the X/Y pairs.
constexpr int kSingleAxisJogs = 12;

// JogAction works out axis and direction from the position in this list, so the order is part of
// the logic: plus before minus for the single axes, then the four pairs with X changing fastest.
const char* const kJogNames[kJogNamesPerGroup] = {
    "Jog X+", "Jog X-", "Jog Y+", "Jog Y-", "Jog Z+", "Jog Z-", "Jog 4+", "Jog 4-",
    "Jog 5+", "Jog 5-", "Jog 6+", "Jog 6-", "Jog X+Y+", "Jog X-Y+", "Jog X+Y-", "Jog X-Y-"};

// The jog-speed table index of a slow (group 1) or fast (group 2) jog, read at the press; -1
// for the current jog speed.
int JogSpeedIndex(int group, bool rotary)
{
    const AxisParameters& p = GetAxisParameters();
    if (group == 1)
        return rotary ? p.JogSlowRot : p.JogSlowLin;
    if (group == 2)
        return rotary ? p.JogFastRot : p.JogFastLin;
    return -1;
}

HotkeyCallback JogAction(int group, int n)
{
    if (n < kSingleAxisJogs) {
        // The n/2-th axis of the machine's ordered list, whatever its letter.
        const int position = n / 2;
        // Even entries are the plus direction. Entry 7, "Jog 4-", gives position 3 and direction
        // 0.
        const int direction = n % 2 == 0 ? 1 : 0;
        return [group, position, direction](HotkeyTarget& frame, HandWheel*, bool pressed) {
            if (!pressed) {
                frame.Hotkey_JogStop();
                return;
            }
            // Looked up at each press, not when the table is built, so the jog follows the axis
            // list as it is then. A position with no axis starts nothing.
            const int axis = GetAxisMap().ListedAxis(position);
            if (axis < 0)
                return;
            // Positions 3 to 5, the names with 4, 5 and 6, take the rotary speed. The -1 stands
            // where the pair jogs below pass their second axis.
            frame.Hotkey_JogStart(axis, direction, JogSpeedIndex(group, position >= 3), -1, 0);
        };
    }
    // X and Y as machine axes 0 and 1 together.
    const int pair = n - kSingleAxisJogs;
    // Entry 13, "Jog X-Y+", is pair 1 and gives X 0, Y 1; entry 14, "Jog X+Y-", is pair 2 and
    // gives X 1, Y 0.
    const int xDirection = pair % 2 == 0 ? 1 : 0;
    const int yDirection = pair < 2 ? 1 : 0;
    return [group, xDirection, yDirection](HotkeyTarget& frame, HandWheel*, bool pressed) {
        if (pressed)
            frame.Hotkey_JogStart(0, xDirection, JogSpeedIndex(group, false), 1, yDirection);
        else
            frame.Hotkey_JogStop();
    };
}

// An action of the main window that acts on the press only.
HotkeyCallback OnPress(std::function<void(HotkeyTarget&)> body)
{
    // Dispatch reports releases too; dropping them here keeps a toggle from running twice for one
    // keystroke.
    return [body = std::move(body)](HotkeyTarget& frame, HandWheel*, bool pressed) {
        if (pressed)
            body(frame);
    };
}

// A key of the handwheel module's panel: nothing while there is no panel.
HotkeyCallback WheelPress(void (HandWheel::*key)())
{
    // The panel arrives with each call instead of being captured, so actions built before
    // AddHandWheelFor creates it reach it afterwards.
    return [key](HotkeyTarget&, HandWheel* wheel, bool pressed) {
        if (pressed && wheel)
            (wheel->*key)();
    };
}

} // namespace

Hotkeys* Hotkeys::Instance()
{
    return g_hotkeys;
}

void Hotkeys::SetInstance(Hotkeys* hotkeys)
{
    g_hotkeys = hotkeys;
}

Hotkeys::Hotkeys()
{
    BuildTable();
}

Hotkeys::~Hotkeys()
{
    // Destroying an object that is not the registered one leaves the registration alone.
    if (g_hotkeys == this)
        g_hotkeys = nullptr;
}

void Hotkeys::Add(const std::string& name, HotkeyCallback callback, bool motion, bool handwheel, int macroIndex)
{
    HotkeyAction action;
    action.name = name;
    action.callback = std::move(callback);
    action.motionFlag = motion;
    action.handwheelFlag = handwheel;
    action.macroIndex = macroIndex;
    // An action's index is its place in this vector. Assignments are stored in files under that
    // number, so an action added in the middle of BuildTable would shift the meaning of saved
    // entries behind it.
    actions_.push_back(std::move(action));
}

void Hotkeys::BuildTable()
{
    // Names are translated once, while the table is built; the stored text does not follow a later
    // change of language.
    auto add = [this](const char* name, HotkeyCallback callback, bool motion = false, bool handwheel = false,
                      int macro = -1) { Add(Translate(name), std::move(callback), motion, handwheel, macro); };
    // The position is the group number JogSpeedIndex expects: 1 slow, 2 fast. The action index is
    // group * 16 + n, so "Jog Y- fast" is 2 * 16 + 3 = 35.
    static const char* const kSuffixes[3] = {"", " slow", " fast"};
    for (int group = 0; group < 3; ++group)
        for (int n = 0; n < kJogNamesPerGroup; ++n)
            Add(Translate((std::string(kJogNames[n]) + kSuffixes[group]).c_str()), JogAction(group, n), true, false,
                -1);
    // 48
    add("Feed hold", OnPress([](HotkeyTarget& f) { f.OnAbortOrFeedHold(); }));
    add("Feed resume", OnPress([](HotkeyTarget& f) { f.OnFeedResume(); }));
    // The number is copied into the closure because the pair it comes from is gone once the loop
    // ends.
    for (const auto& [name, function] : {std::pair{"Toggle M3", 3}, {"Toggle M4", 4}, {"Toggle M7", 7}, {"Toggle M8", 8}})
        add(name, OnPress([m = function](HotkeyTarget& f) { f.ToggleMFunction(m); }));
    // The motion flag does two things: Run ends handwheel mode first, and RefusalReason keeps
    // function buttons off the action.
    add("Toggle Start", OnPress([](HotkeyTarget& f) { f.ToggleProgramScreen(); }), true);
    // 55
    add("Rewind", OnPress([](HotkeyTarget& f) { f.RewindFromHotkey(); }));
    add("Increment FeedOverride", OnPress([](HotkeyTarget& f) { f.IncFeedOverride(); }));
    add("Decrement FeedOverride", OnPress([](HotkeyTarget& f) { f.DecFeedOverride(); }));
    add("Open MDI", OnPress([](HotkeyTarget& f) { f.OpenMdi(); }));
    // 59
    for (const auto& [name, axis] : {std::pair{"Reset X", 0}, {"Reset Y", 1}, {"Reset Z", 2}, {"Reset all", -1}})
        add(name, OnPress([a = axis](HotkeyTarget& f) { f.ResetAxis(a); }));
    add("Increment JogFeed", OnPress([](HotkeyTarget& f) { f.IncJogSpeed(); }));
    add("Decrement JogFeed", OnPress([](HotkeyTarget& f) { f.DecJogSpeed(); }));
    for (const auto& [name, axis] : {std::pair{"Reset 4", 3}, {"Reset 5", 4}, {"Reset 6", 5}})
        add(name, OnPress([a = axis](HotkeyTarget& f) { f.ResetAxis(a); }));
    add("Home all", OnPress([](HotkeyTarget& f) { f.StartHoming(-1); }));
    // 69
    const char* const speeds[] = {"Jog rapid", "Set jogspeed 1", "Set jogspeed 2", "Set jogspeed 3", "Set jogspeed 4"};
    // The place in the list is the argument: "Jog rapid" passes 0 and "Set jogspeed 4" passes 4,
    // as actions 69 to 73.
    for (int i = 0; i < 5; ++i)
        add(speeds[i], OnPress([i](HotkeyTarget& f) { f.SelectJogSpeedByIndex(i); }));
    const char* const steps[] = {"Jog continous", "Set jogstep 1", "Set jogstep 2", "Set jogstep 3", "Set jogstep 4"};
    for (int i = 0; i < 5; ++i)
        add(steps[i], OnPress([i](HotkeyTarget& f) { f.SelectJogStep(i); }));
    // 79
    add(
        "Handwheel door",
        [](HotkeyTarget& f, HandWheel* wheel, bool pressed) {
            // WheelPress does not fit here, as it does nothing without a panel; this action then
            // falls back to the main window.
            if (!pressed)
                return;
            if (wheel)
                wheel->DoorButton();
            else
                f.UnlockDoor();
        },
        false, true);
    add("Handwheel coolant", WheelPress(&HandWheel::CoolantButton), false, true);
    add("Handwheel axis", WheelPress(&HandWheel::AxisButton), false, true);
    add("Handwheel zero", WheelPress(&HandWheel::ZeroButton), false, true);
    add("Handwheel speed", WheelPress(&HandWheel::SpeedButton), false, true);
    add("Handwheel start", WheelPress(&HandWheel::StartButton), true, true);
    add("Handwheel feed", WheelPress(&HandWheel::FeedButton), false, true);
    add("Handwheel spindle", WheelPress(&HandWheel::SpindleButton), false, true);
    add(
        "Handwheel enable",
        [](HotkeyTarget&, HandWheel* wheel, bool pressed) {
            // Both edges go to the panel, unlike the other handwheel keys, which act on the press
            // alone.
            if (wheel)
                wheel->EnableButton(pressed);
        },
        false, true);
    add("Handwheel panic", WheelPress(&HandWheel::PanicButton), false, true);
    // 89
    add("Cycle jogspeed", OnPress([](HotkeyTarget& f) { f.SelectJogSpeed(-1); }));
    add("Cycle jogstep", OnPress([](HotkeyTarget& f) { f.SelectJogStep(-1); }));
    // The release matters here: it calls MoveToZero with -1, so OnPress, which swallows releases,
    // cannot be used.
    for (const auto& [name, axis] : {std::pair{"Move X to zero", 0}, {"Move Y to zero", 1}, {"Move Z to zero", 2}})
        add(
            name, [a = axis](HotkeyTarget& f, HandWheel*, bool pressed) { f.MoveToZero(pressed ? a : -1); }, true);
    add("Move to zero position", OnPress([](HotkeyTarget& f) { f.OnZeroPos(); }), true);
    add("Move to park position", OnPress([](HotkeyTarget& f) { f.OnParkPos(); }), true);
    add("Start program", OnPress([](HotkeyTarget& f) { f.OnStartButton(); }), true);
    add("Stop program", OnPress([](HotkeyTarget& f) { f.OnStopButton(); }));
    // 98, and 120 below
    auto addMacros = [&](int first) {
        // The stored macro index counts from 0, the name and InvokeUserMacro from 1. The second
        // call, with first = 10, makes action 120 "User macro 11" with index 10.
        for (int i = first; i < first + 10; ++i)
            Add(FormatTranslated("User macro %d", i + 1), OnPress([i](HotkeyTarget& f) { f.InvokeUserMacro(i + 1); }),
                false, false, i);
    };
    addMacros(0);
    // 108
    add("THC toggle", OnPress([](HotkeyTarget& f) { f.ToggleThc(); }));
    add("THC off", OnPress([](HotkeyTarget& f) { f.SetThcEnabled(false); }));
    add("THC (automatic) on", OnPress([](HotkeyTarget& f) { f.SetThcEnabled(true); }));
    add("THC adjust+", OnPress([](HotkeyTarget& f) { f.IncPlasmaOverride(); }));
    add("THC adjust-", OnPress([](HotkeyTarget& f) { f.DecPlasmaOverride(); }));
    // 113
    add("Move to Camera crosshair", OnPress([](HotkeyTarget& f) { f.OnMoveToCamera(1); }), true);
    add("Move Camera back", OnPress([](HotkeyTarget& f) { f.OnMoveToCamera(0); }), true);
    add("Offset to crosshair", OnPress([](HotkeyTarget& f) { f.OnSetOffsetToCamera(); }), true);
    add("Increment Spindle", OnPress([](HotkeyTarget& f) { f.IncSpindleOverride(); }));
    add("Decrement Spindle", OnPress([](HotkeyTarget& f) { f.DecSpindleOverride(); }));
    // 118
    add("Handwheel origin", WheelPress(&HandWheel::OriginButton), true, true);
    add("Handwheel park", WheelPress(&HandWheel::ParkButton), true, true);
    addMacros(10);
    add("Handwheel measure", WheelPress(&HandWheel::MeasureButton), true, true);
    add("Handwheel home", WheelPress(&HandWheel::HomeButton), true, true);
    // 132
    for (int mode = 0; mode < 7; ++mode)
        add(("Offset G5" + std::to_string(3 + mode)).c_str(),
            OnPress([mode](HotkeyTarget& f) { f.SetCoordMode(mode); }));
}

// --- queries -------------------------------------------------------------------------------

void Hotkeys::SetMainFrame(HotkeyTarget* frame, wxEvtHandler* handler)
{
    // AddHandWheelFor hands the panel the frame known at that moment, so set it before the first
    // handwheel signal is assigned.
    frame_ = frame;
    handler_ = handler;
}

std::string Hotkeys::ActionName(int action) const
{
    if (!ValidAction(action))
        return {};
    const HotkeyAction& a = actions_[action];
    // Without a window the name from the table, "User macro n", is the fallback.
    if (a.macroIndex >= 0 && frame_)
        return frame_->GetUserMacroDescription(a.macroIndex);
    return a.name;
}

int Hotkeys::MacroIndex(int action) const
{
    return ValidAction(action) ? actions_[action].macroIndex : -1;
}

bool Hotkeys::IsMotionAction(int action) const
{
    return ValidAction(action) && actions_[action].motionFlag;
}

bool Hotkeys::IsHandwheelAction(int action) const
{
    return ValidAction(action) && actions_[action].handwheelFlag;
}

int Hotkeys::FindByFunctionButton(int number) const
{
    int action = -1, entry = -1;
    return FindAssignment(HotkeyAssignment::MakeFunctionButton(number), action, entry) ? action : -1;
}

// --- dispatch ------------------------------------------------------------------------------

void Hotkeys::Run(int action, bool pressed)
{
    if (!ValidAction(action) || !frame_)
        return;
    HotkeyAction& a = actions_[action];
    // Applies to the release as well as the press, and comes before the callback so that the
    // motion starts outside handwheel mode.
    if (a.motionFlag)
        frame_->EndHandwheelMode();
    // The panel may be null; callbacks that use it check. A callback must not call Add: growing
    // actions_ could move the function object that is running.
    if (a.callback)
        a.callback(*frame_, handWheel_.get(), pressed);
}

void Hotkeys::Hold(int kind, int id, int action)
{
    // A repeated press of a key held down replaces its record instead of adding one; otherwise a
    // single release would leave a stale record behind.
    Release(kind, id);
    held_.push_back({kind, id, action});
}

int Hotkeys::Release(int kind, int id)
{
    const auto it =
        std::find_if(held_.begin(), held_.end(), [&](const HeldInput& h) { return h.kind == kind && h.id == id; });
    if (it == held_.end())
        return -1;
    // Copied first, because erase invalidates the iterator.
    const int action = it->action;
    held_.erase(it);
    return action;
}

bool Hotkeys::DispatchHeld(const HotkeyAssignment& input, int id, bool pressed)
{
    // Queued before a suspension: it would start something under a modal dialog. Releases still
    // end what their presses started.
    if (pressed && !enabled_)
        return false;
    int action = -1, entry = -1;
    // Example: Control+K is pressed with modifiers 2, Control is let go first, and the release of
    // K arrives with 0. The assignment would no longer match, but the record is found by kind and
    // key code.
    if (!pressed) {
        // The action the press ran, whatever the modifiers are now.
        action = Release(input.kind, id);
        if (action >= 0) {
            Run(action, false);
            return true;
        }
    }
    // A release gets here when no press is on record, for instance because the press was refused
    // during a suspension. It then runs as the release of the action that holds the input now.
    if (!FindAssignment(input, action, entry))
        return false;
    // Recorded before the callback runs: if that callback lets events through, the release can
    // arrive while it is still working and must find its action.
    if (pressed)
        Hold(input.kind, id, action);
    Run(action, pressed);
    return true;
}

bool Hotkeys::DispatchEvent(int keyCode, int modifiers, bool pressed)
{
    if (!DispatchHeld(HotkeyAssignment::MakeKey(keyCode, modifiers), keyCode, pressed))
        return false;
    LogMessage(0x14, pressed ? "DispatchEvent ### CHAR_HOOK" : "DispatchEvent ### KEY_UP");
    return true;
}

bool Hotkeys::DispatchRemoteButton(int code, bool pressed)
{
    // Devices send 0 for keys that mean nothing to them.
    if (code == 0)
        return false;
    return DispatchHeld(HotkeyAssignment::MakeRemoteButton(code), code, pressed);
}

bool Hotkeys::DispatchFunctionButton(int number, bool pressed)
{
    // Presses are not recorded in held_: with no release to take it off, a record would linger
    // until the table is next resumed.
    if (pressed && !enabled_)
        return false;
    int action = -1, entry = -1;
    if (!FindAssignment(HotkeyAssignment::MakeFunctionButton(number), action, entry))
        return false;
    Run(action, pressed);
    return true;
}

bool Hotkeys::IsBindableKey(int keyCode)
{
    constexpr int kEscape = 27, kF1 = 340, kF24 = 363;
    // Both ends of the range are excluded: 340 and 363 are refused, 339 and 364 are accepted.
    return keyCode != kEscape && (keyCode < kF1 || keyCode > kF24);
}

void Hotkeys::PollInputSignals()
{
    BackEnd* backEnd = ActiveBackEnd();
    if (!enabled_ || !backEnd || !handler_)
        return;
    for (int a = 0; a < GetActionCount(); ++a)
        for (HotkeyAssignment& entry : actions_[a].assignments) {
            if (entry.kind != HotkeyKind::Signal)
                continue;
            const bool state = backEnd->GetInput(entry.signal);
            if (!entry.armed) {
                // An input already active when it was assigned waits for its next activation.
                entry.armed = true;
                entry.lastState = state;
                continue;
            }
            // Only a change queues an event, so an input that stays active runs its action once,
            // not at each poll.
            if (state == entry.lastState)
                continue;
            entry.lastState = state;
            auto* event = new HardKeyEvent(state ? HardKeyPressed : HardKeyReleased, a, entry.signal);
            event->SetEventObject(handler_);
            // The handler takes ownership of the event, and the action runs later from the event
            // loop. No callback can therefore edit the assignment lists while these loops walk
            // through them.
            handler_->QueueEvent(event);
        }
}

void Hotkeys::OnHardKeyEvent(HardKeyEvent& event)
{
    int action = event.GetAction();
    const int signal = event.GetSignal();
    if (event.GetEventType() == HardKeyPressed) {
        // Queued before a suspension: it would start something under a modal dialog.
        if (!enabled_)
            return;
        // An event that stands for no signal (-1) has nothing to be found by later, so it leaves
        // no record.
        if (signal >= 0)
            Hold(HotkeyKind::Signal, signal, action);
        Run(action, true);
        return;
    }
    if (signal >= 0) {
        // The record wins over the event's own action. If an active input is moved to another
        // action, the poll reports its release under the new one, yet the action to end is the one
        // the press started.
        const int held = Release(HotkeyKind::Signal, signal);
        if (held >= 0)
            action = held;
    }
    Run(action, false);
}

void Hotkeys::Enable(bool on)
{
    // Taken before enabled_ changes, so that switching on a table that is already on releases
    // nothing.
    const bool resumed = on && !enabled_;
    enabled_ = on;
    if (handWheel_)
        handWheel_->Enable(on);
    if (resumed)
        ReleaseAllHeld();
}

void Hotkeys::ReleaseAllHeld()
{
    // A release that came while the table was off was lost: the action would run for ever.
    std::vector<HeldInput> held;
    // Emptied before any callback runs, so a press recorded meanwhile goes to the fresh list and
    // cannot disturb this loop.
    held.swap(held_);
    for (const HeldInput& h : held) {
        // The release is run from here, so the poll's memory is set to match: an input that went
        // inactive in the meantime causes no second release, while one still active differs from
        // false and is queued as a press.
        if (h.kind == HotkeyKind::Signal)
            for (HotkeyAction& a : actions_)
                for (HotkeyAssignment& entry : a.assignments)
                    if (entry.kind == HotkeyKind::Signal && entry.signal == h.id)
                        entry.lastState = false;
        // After the handler that resumed returns: a jog start that asked a question runs on.
        if (handler_)
            handler_->CallAfter([this, action = h.action] { Run(action, false); });
        else
            Run(h.action, false);
    }
}

// --- editing -------------------------------------------------------------------------------

bool Hotkeys::FindAssignment(const HotkeyAssignment& input, int& action, int& entry) const
{
    // On failure action and entry keep their values, which is why callers set them to -1 first.
    for (int a = 0; a < GetActionCount(); ++a) {
        const auto& list = actions_[a].assignments;
        for (int e = 0; e < static_cast<int>(list.size()); ++e)
            if (list[e].SameInput(input)) {
                action = a;
                entry = e;
                return true;
            }
    }
    return false;
}

std::string Hotkeys::RefusalReason(int action, const HotkeyAssignment& input) const
{
    // Must come first, since the function button case indexes the table with this action.
    if (!ValidAction(action))
        return "action " + std::to_string(action) + " outside 0.." + std::to_string(GetActionCount() - 1);
    switch (input.kind) {
    case HotkeyKind::Signal:
        if (input.signal < 0 || input.signal >= kSignalIds)
            return "input signal " + std::to_string(input.signal) + " outside 0.." + std::to_string(kSignalIds - 1);
        break;
    case HotkeyKind::RemoteButton:
        // DispatchRemoteButton ignores code 0, so an entry with it could never run.
        if (input.button == 0)
            return "USB button code 0";
        break;
    case HotkeyKind::FunctionButton:
        if (input.button < 1 || input.button > kFunctionButtons)
            return "function button " + std::to_string(input.button) + " outside 1.." +
                   std::to_string(kFunctionButtons);
        // A function button sends no release: a motion would run on.
        if (actions_[action].motionFlag)
            return "function button on the motion action \"" + actions_[action].name + "\"";
        break;
    // Key codes have no limit here; IsBindableKey is a separate test that this function does not
    // make.
    default: break;
    }
    return {};
}

bool Hotkeys::ReassignKey(int action, const HotkeyAssignment& input)
{
    if (!RefusalReason(action, input).empty())
        return false;
    int holder = -1, entry = -1;
    if (FindAssignment(input, holder, entry)) {
        // Already bound here: success without a second copy, and the existing entry keeps its name
        // and poll state.
        if (holder == action)
            return true;
        const std::string text =
            FormatTranslated("This hotkey is already being used by %s(%d).\nDo you want to clear the existing "
                             "assignment and assign to this function?\nNew function(%d): %s",
                             actions_[holder].name.c_str(), holder, action, actions_[action].name.c_str());
        if (!AskYesNo(Translate("Re-assign hotkeys"), text))
            return false;
        // Taken from the old holder before it is added to the new one, so that no input sits on
        // two actions; the search would find only the lower-numbered one.
        RemoveAssignment(holder, entry);
    }
    HotkeyAssignment added = input;
    // The caller may pass a copy of an entry that has already been polled. Cleared, the next poll
    // just records the input's state instead of reading a change into it.
    added.lastState = false;
    added.armed = false;
    actions_[action].assignments.push_back(added);
    // For keys and buttons the signal is still -1, which AddHandWheelFor ignores.
    if (actions_[action].handwheelFlag)
        AddHandWheelFor(added.signal);
    return true;
}

bool Hotkeys::RemoveAssignment(int action, int entry)
{
    if (!ValidAction(action))
        return false;
    auto& list = actions_[action].assignments;
    if (entry < 0 || entry >= static_cast<int>(list.size()))
        return false;
    // Later entries move down by one, so an entry number obtained earlier no longer holds. The
    // held_ list is not touched: a key that is down right now still finds its action when it comes
    // up.
    list.erase(list.begin() + entry);
    return true;
}

bool Hotkeys::ClearAssignments(int action)
{
    if (!ValidAction(action))
        return false;
    actions_[action].assignments.clear();
    return true;
}

void Hotkeys::ClearAll()
{
    for (int a = 0; a < GetActionCount(); ++a)
        ClearAssignments(a);
}

void Hotkeys::RemoveKeyEverywhere(int kind)
{
    for (HotkeyAction& a : actions_)
        std::erase_if(a.assignments, [kind](const HotkeyAssignment& entry) { return entry.kind == kind; });
}

bool Hotkeys::GetAssignment(int action, int entry, HotkeyAssignment& out) const
{
    if (!ValidAction(action))
        return false;
    const auto& list = actions_[action].assignments;
    if (entry < 0 || entry >= static_cast<int>(list.size()))
        return false;
    // A copy, including the poll state; on failure out is left as it was.
    out = list[entry];
    return true;
}

const std::vector<HotkeyAssignment>* Hotkeys::GetAssignmentList(int action) const
{
    // Points into the table, so later edits show through it, and Add can invalidate it by growing
    // actions_.
    return HasAssignment(action) ? &actions_[action].assignments : nullptr;
}

bool Hotkeys::HasAssignment(int action) const
{
    return ValidAction(action) && !actions_[action].assignments.empty();
}

void Hotkeys::AddHandWheelFor(int signal)
{
    // The first handwheel module found provides the panel; signals on another one do not replace
    // it.
    if (handWheel_ || signal < 0 || signal >= kSignalIds)
        return;
    const InputSignal* input = GetIoMapping().GetInputSignal(signal);
    if (!input)
        return;
    // Gives null for a module of another type, and for a signal without a module.
    auto* module = dynamic_cast<RaskModule*>(input->module);
    if (!module)
        return;
    handWheel_ = std::make_unique<HandWheel>(frame_, module);
    // The table may be suspended at this point, and a new panel has missed the Enable call that
    // did it.
    handWheel_->Enable(enabled_);
}

} // namespace talvex

// The main window as the hotkey table and the handwheel panel see it: the operations their
// actions call, the function buttons and their labels. Operations whose items are not built yet
// log their name and do nothing.
#include "core/Logging.h"
#include "core/Translate.h"
#include "input/Hotkeys.h"
#include "machine/BackEnd.h"
#include "ui/main/FrameMachineSide.h"
#include "ui/main/GUI_Handler.h"
#include "ui/main/Talvex2Frame.h"

#include <wx/panel.h>
#include <wx/sizer.h>

namespace talvex {

namespace {

void HotkeyOperationNotBuilt(const char* name)
{
    LogMessage(kLogAlways | 3, "%s: not built yet", name);
}

} // namespace

// --- the table -----------------------------------------------------------------------------

void Talvex2Frame::CreateHotkeys()
{
    // The frame owns the table through this pointer, while SetInstance receives only the raw one.
    // The frame is handed over first, so the shared instance is never published without the window
    // its actions call.
    hotkeys = std::make_unique<Hotkeys>();
    hotkeys->SetMainFrame(this, this);
    Hotkeys::SetInstance(hotkeys.get());
}

void Talvex2Frame::DispatchFunctionButton(int button, bool pressed)
{
    // Before CreateHotkeys has run there is no table, and a button press is ignored.
    if (hotkeys)
        hotkeys->DispatchFunctionButton(button, pressed);
}

void Talvex2Frame::SetHotkeyButtonLabel(int button, int key)
{
    // A missing table and a button without an action both give -1. The control is then hidden with
    // an empty text.
    const int action = hotkeys ? hotkeys->FindByFunctionButton(button) : -1;
    if (action < 0) {
        guiHandler->ShowControl(key, false, std::string());
        return;
    }
    // A negative index means that the action is not a user macro. It is then labelled with its
    // translated action name, a macro with its description.
    const int macro = hotkeys->MacroIndex(action);
    guiHandler->ShowControl(key, true,
                            macro >= 0 ? GetUserMacroDescription(macro) : Translate(hotkeys->ActionName(action).c_str()));
}

void Talvex2Frame::UpdateHotkeyButtonLabels()
{
    // Buttons count from 1 and their control keys follow one another from KeyF1: button 1 takes
    // KeyF1, button 3 takes KeyF1 + 2. The keys must stay consecutive for this.
    for (int button = 1; button <= Hotkeys::kFunctionButtons; ++button)
        SetHotkeyButtonLabel(button, GUI_Handler::KeyF1 + button - 1);
    // New texts and hidden buttons change the space the panels need. Both panels get their size
    // hints first, then the root sizer lays out the window with them. A sizer or panel not created
    // yet is skipped.
    if (programSizer && panel2)
        programSizer->SetSizeHints(panel2);
    if (jogSizer && panel3)
        jogSizer->SetSizeHints(panel3);
    if (rootSizer)
        rootSizer->Layout();
}

// --- operations built here -----------------------------------------------------------------

bool Talvex2Frame::HandwheelMode(bool on)
{
    // Returns true only when the mode really changed. Switching on needs an idle window and
    // switching off needs the handwheel action, so another running action is never overwritten.
    MainWindowState& state = MachineSide().state;
    LogMessage(0x13, "HandwheelMode on=%d action=%d", on ? 1 : 0, state.ActionState);
    if (on) {
        // CheckHoming is asked only when no action runs, because the first test ends the
        // condition.
        if (state.ActionState != kActionNone || !CheckHoming(true))
            return false;
        state.ActionState = kActionHandwheel;
        return true;
    }
    if (state.ActionState != kActionHandwheel)
        return false;
    state.ActionState = kActionNone;
    return true;
}

void Talvex2Frame::EndHandwheelMode()
{
    // The back end is told to stop jogging only if the handwheel mode was on. By then ActionState
    // is already back to kActionNone.
    if (!HandwheelMode(false))
        return;
    if (BackEnd* backEnd = ActiveBackEnd())
        backEnd->HandwheelJog(false, 0, 0.0, 0.0, true);
}

void Talvex2Frame::UnlockDoor()
{
    BackEnd* backEnd = ActiveBackEnd();
    // The request is dropped silently without a back end or while an action is in progress.
    if (backEnd && MachineSide().state.ActionState == kActionNone)
        backEnd->UnlockDoor();
}

double Talvex2Frame::GetFeedOverride()
{
    return feedOverride;
}

double Talvex2Frame::GetSpindleOverride()
{
    return spindleOverride;
}

double Talvex2Frame::GetFeedForDisplay()
{
    // Without an active back end the display reads 0.
    BackEnd* backEnd = ActiveBackEnd();
    return backEnd ? backEnd->GetFeed() : 0.0;
}

double Talvex2Frame::GetSpindleSpeedForDisplay()
{
    BackEnd* backEnd = ActiveBackEnd();
    return backEnd ? backEnd->GetSpindleSpeed() : 0.0;
}

// --- stand-ins -----------------------------------------------------------------------------

void Talvex2Frame::Hotkey_JogStart(int axis, int, int, int, int)
{
    LogMessage(kLogAlways | 3, "Hotkey_JogStart a=%d", axis);
    HotkeyOperationNotBuilt("Talvex2Frame::Hotkey_JogStart");
}

void Talvex2Frame::Hotkey_JogStop()
{
    LogMessage(kLogAlways | 3, "Hotkey_JogStop a=%d", MachineSide().state.ActionState);
    HotkeyOperationNotBuilt("Talvex2Frame::Hotkey_JogStop");
}

bool Talvex2Frame::IsJoggingEnabled()
{
    return true;
}

bool Talvex2Frame::GetHandwheelJogParams(double&, double&, int, int)
{
    // The two reference parameters are left untouched, so the caller must not read them after
    // false.
    HotkeyOperationNotBuilt("Talvex2Frame::GetHandwheelJogParams");
    return false;
}

std::string Talvex2Frame::GetUserMacroDescription(int index)
{
    // Macro indexes count from 0 and the text from 1: index 0 gives "User macro 1".
    return FormatTranslated("User macro %d", index + 1);
}

void Talvex2Frame::GetWorkPosition(AxisVector& position)
{
    position = AxisVector();
}

// The variadic part is the parameter list and may be empty, as for OnZeroPos. The parameters are
// types without names, and #name puts the method name into the log text.
#define HOTKEY_STAND_IN(name, ...)                                                                                    \
    void Talvex2Frame::name(__VA_ARGS__) { HotkeyOperationNotBuilt("Talvex2Frame::" #name); }
HOTKEY_STAND_IN(SelectJogSpeed, int)
HOTKEY_STAND_IN(SelectJogSpeedByIndex, int)
HOTKEY_STAND_IN(SelectJogStep, int)
HOTKEY_STAND_IN(OnAbortOrFeedHold)
HOTKEY_STAND_IN(OnFeedResume)
HOTKEY_STAND_IN(ToggleMFunction, int)
HOTKEY_STAND_IN(ToggleProgramScreen)
HOTKEY_STAND_IN(RewindFromHotkey)
HOTKEY_STAND_IN(OpenMdi)
HOTKEY_STAND_IN(MoveToZero, int)
HOTKEY_STAND_IN(OnZeroPos)
HOTKEY_STAND_IN(OnParkPos)
HOTKEY_STAND_IN(OnMoveToCamera, int)
HOTKEY_STAND_IN(OnSetOffsetToCamera)
HOTKEY_STAND_IN(InvokeUserMacro, int)
HOTKEY_STAND_IN(ToggleThc)
HOTKEY_STAND_IN(SetThcEnabled, bool)
HOTKEY_STAND_IN(ResetAxis, int)
HOTKEY_STAND_IN(SetCoordMode, int)
#undef HOTKEY_STAND_IN

} // namespace talvex

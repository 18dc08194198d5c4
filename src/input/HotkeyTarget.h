#pragma once
// What the hotkey actions and the handwheel module's panel call of the main window. The main
// window implements it; tests stand a recorder in. GUI thread only.
#include "core/AxisVector.h"

#include <string>

namespace talvex {

class HotkeyTarget {
public:
    virtual ~HotkeyTarget() = default;

    // Jogging. direction 1 plus, 0 minus; speedIndex -1 the current jog speed, else an index
    // into the jog-speed table; axis2 -1 for a single axis.
    virtual void Hotkey_JogStart(int axis, int direction, int speedIndex, int axis2, int direction2) = 0;
    virtual void Hotkey_JogStop() = 0;
    // Enters (true) or leaves (false) the handwheel action state; true when it did.
    virtual bool HandwheelMode(bool on) = 0;
    // Leaves handwheel mode and switches the back end's handwheel jog off when it was on.
    virtual void EndHandwheelMode() = 0;
    // True when the caller may go on (homed, homing not required, or the operator said so).
    virtual bool CheckHoming(bool ask) = 0;
    virtual bool IsJoggingEnabled() = 0;
    virtual void IncJogSpeed() = 0;
    virtual void DecJogSpeed() = 0;
    // -1 the previous entry, wrapping.
    virtual void SelectJogSpeed(int index) = 0;
    // 0 the rapid entry, 1..4 from the top of the jog-speed table.
    virtual void SelectJogSpeedByIndex(int index) = 0;
    // 0 continuous, 1..4 the jog-step table, -1 the next entry.
    virtual void SelectJogStep(int index) = 0;
    // Preset 0 or 1 of the handwheel settings for a logical axis; false for any other preset.
    virtual bool GetHandwheelJogParams(double& step, double& speed, int axis, int preset) = 0;

    // Program and machine.
    virtual void OnStartButton() = 0;
    virtual void OnStopButton() = 0;
    virtual void OnAbortOrFeedHold() = 0;
    virtual void OnFeedResume() = 0;
    // 3, 4, 7 or 8.
    virtual void ToggleMFunction(int function) = 0;
    virtual void ToggleProgramScreen() = 0;
    virtual void RewindFromHotkey() = 0;
    virtual void OpenMdi() = 0;
    virtual void UnlockDoor() = 0;
    // Axis -1: all axes; true when homing started.
    virtual bool StartHoming(int axis) = 0;
    // Axis 0..2, -1 stops the running move.
    virtual void MoveToZero(int axis) = 0;
    virtual void OnZeroPos() = 0;
    virtual void OnParkPos() = 0;
    // 1 towards the camera crosshair, 0 back.
    virtual void OnMoveToCamera(int towards) = 0;
    virtual void OnSetOffsetToCamera() = 0;
    // Macro number 1..20.
    virtual void InvokeUserMacro(int number) = 0;
    // Macro index 0..19; empty when it has none.
    virtual std::string GetUserMacroDescription(int index) = 0;
    virtual void ToggleThc() = 0;
    virtual void SetThcEnabled(bool on) = 0;

    // Overrides in percent.
    virtual void IncFeedOverride() = 0;
    virtual void DecFeedOverride() = 0;
    virtual void IncSpindleOverride() = 0;
    virtual void DecSpindleOverride() = 0;
    virtual void IncPlasmaOverride() = 0;
    virtual void DecPlasmaOverride() = 0;
    virtual void SetFeedOverride(double percent) = 0;
    virtual void SetSpindleOverride(double percent) = 0;
    virtual double GetFeedOverride() = 0;
    virtual double GetSpindleOverride() = 0;
    virtual double GetFeedForDisplay() = 0;
    virtual double GetSpindleSpeedForDisplay() = 0;

    // Coordinates. Axis -1: all axes.
    virtual void ResetAxis(int axis) = 0;
    // 0..6: G53..G59.
    virtual void SetCoordMode(int mode) = 0;
    virtual void GetWorkPosition(AxisVector& position) = 0;
};

} // namespace talvex

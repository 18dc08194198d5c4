#pragma once
// The dialogs the main window's commands open, as the commands see them: each is shown modally
// (the MDI dialog modeless) and then asked for its answers before it is destroyed. The window
// makes them; until a dialog's own item exists its stand-in answers Cancel.
#include <functional>
#include <memory>
#include <string>

namespace talvex {

inline constexpr int kDialogOk = 5100;     // wxID_OK
inline constexpr int kDialogCancel = 5101; // wxID_CANCEL

// The modal guard around one command's dialog, on every road out, through the window port's
// SuspendInputDevices and ResumeInputDevices.
template <class Port>
class InputDevicesSuspended {
public:
    explicit InputDevicesSuspended(Port& port) : port_(port) { port_.SuspendInputDevices(); }
    ~InputDevicesSuspended() { port_.ResumeInputDevices(); }
    InputDevicesSuspended(const InputDevicesSuspended&) = delete;
    InputDevicesSuspended& operator=(const InputDevicesSuspended&) = delete;

private:
    Port& port_;
};

// "Change Tool": the tool list, the change kind and "measure Length".
class ToolChangeDialogPort {
public:
    static constexpr int kManual = 0;
    static constexpr int kAutomatic = 1;
    static constexpr int kNumberOnly = 2;

    virtual ~ToolChangeDialogPort() = default;
    virtual void SetMeasureLength(bool on) = 0;
    virtual int ShowModal() = 0;
    // The chosen tool and place; both 0 when nothing is selected.
    virtual void GetSelection(int& tool, int& place) = 0;
    virtual int GetChangeKind() = 0;
    virtual bool GetMeasureLength() = 0;
};

// The tool list: edits the process-wide tool table in place.
class ToolListDialogPort {
public:
    virtual ~ToolListDialogPort() = default;
    virtual int ShowModal() = 0;
};

// The trajectory settings: the dialog stores its settings itself.
class TrajectoryDialogPort {
public:
    virtual ~TrajectoryDialogPort() = default;
    virtual int ShowModal() = 0;
    virtual bool IsChanged() = 0;
    // Passes on the checked state of each tool of its list.
    virtual void ApplyToolChecks() = 0;
};

// The macro editor with the macro and icon folders.
class MacroDialogPort {
public:
    virtual ~MacroDialogPort() = default;
    virtual int ShowModal() = 0;
    // A macro file was edited and saved.
    virtual bool MacrosChanged() = 0;
};

// The hotkey configuration over the live table.
class HotkeyDialogPort {
public:
    virtual ~HotkeyDialogPort() = default;
    virtual int ShowModal() = 0;
};

// "Rotation" as its opener sees it; rotary axes by letter code 4 (A) .. 6 (C).
class RotateDialogPort {
public:
    virtual ~RotateDialogPort() = default;
    virtual void SetAngle(double angle) = 0;
    virtual int ShowModal() = 0;
    virtual double GetAngle() = 0;
    virtual bool IsAngleChanged() = 0;
    virtual bool IsAxisChanged(int code) = 0;
    // The sum of the steps the operator gave the axis.
    virtual double GetAxisStep(int code) = 0;
};

// "Test PWM output", placed over the diagnostics outputs list: while it lives the PWM output
// follows its slider; destroying it puts the PWM to 0 and a laser's bias back.
class PwmTestDialogPort {
public:
    virtual ~PwmTestDialogPort() = default;
    virtual int ShowModal() = 0;
};

// The MDI window: modeless, made once and kept; it runs nothing itself but hands each entered
// line and the stop button's click to its two callbacks.
class MdiDialogPort {
public:
    using Execute = std::function<void(const std::string& line)>;
    using Stop = std::function<void()>;

    virtual ~MdiDialogPort() = default;
    // Shown, with the keyboard focus in its entry line.
    virtual void ShowWithFocus() = 0;
    virtual void Hide() = 0;
    virtual bool IsShown() = 0;
    virtual void EnableInput(bool enable) = 0;
    virtual void EnableStop(bool enable) = 0;
    // Its position and size into the window's slot.
    virtual void StoreGeometry() = 0;
};

// Makes each dialog with the main window as its parent.
class DialogFactory {
public:
    virtual ~DialogFactory() = default;
    virtual std::unique_ptr<ToolChangeDialogPort> MakeToolChangeDialog() = 0;
    virtual std::unique_ptr<ToolListDialogPort> MakeToolListDialog() = 0;
    virtual std::unique_ptr<TrajectoryDialogPort> MakeTrajectoryDialog() = 0;
    virtual std::unique_ptr<MacroDialogPort> MakeMacroDialog() = 0;
    virtual std::unique_ptr<HotkeyDialogPort> MakeHotkeyDialog() = 0;
    virtual std::unique_ptr<PwmTestDialogPort> MakePwmTestDialog() = 0;
    // At its stored position and size.
    virtual std::unique_ptr<MdiDialogPort> MakeMdiDialog(MdiDialogPort::Execute execute, MdiDialogPort::Stop stop) = 0;
};

} // namespace talvex

#pragma once
// The modal guard of the main window: while one of its modal dialogs is open, a handwheel jog is
// ended and hotkeys and USB handwheel events are kept away from the window. Nested dialogs
// suspend and resume once, at the outermost level. Use ModalGuard::Scope so every path resumes.
#include "ui/main/control/MainWindowState.h"

namespace talvex {

// What the guard switches.
class InputDevicesPort {
public:
    virtual ~InputDevicesPort() = default;
    // Hotkeys on or off; off also resets the module handwheel.
    virtual void EnableHotkeys(bool on) = 0;
    // The main window as receiver of the USB handwheel's events; nothing without one.
    virtual void EnableUsbHandwheel(bool on) = 0;
    // Forgets the key filter's last event: while hotkeys are off it records nothing, so a key
    // released during a dialog and pressed again afterwards would pass for its own repeat.
    virtual void ClearKeyFilterMemory() = 0;
};

class ModalGuard {
public:
    ModalGuard(InputDevicesPort& devices, MainWindowState& state) : devices_(devices), state_(state) {}

    // SuspendInputDevices.
    void Suspend();
    // ResumeInputDevices; a resume without a suspend is logged and ignored.
    void Resume();
    int Count() const { return count_; }

    class Scope {
    public:
        explicit Scope(ModalGuard& guard) : guard_(guard) { guard_.Suspend(); }
        ~Scope() { guard_.Resume(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        ModalGuard& guard_;
    };

private:
    InputDevicesPort& devices_;
    MainWindowState& state_;
    int count_ = 0; // InputGuardCount
};

} // namespace talvex

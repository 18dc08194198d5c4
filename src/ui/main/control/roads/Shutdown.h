#pragma once
// The main window's close: whether it may close, the shutdown macro "Shutdown.txt", the wait for
// the machine (events keep flowing, a held macro's prompt is shown), the I/O shutdown and every
// save of the run. Without the toolkit; the window fills ShutdownPort. GUI thread only.
#include <string>

namespace talvex {

class GuiParameters;
class MachineSettings;
struct MainWindowState;

class ShutdownPort {
public:
    virtual ~ShutdownPort() = default;
    // The power button of the main page is on screen.
    virtual bool PowerButtonShown() = 0;
    // True, after the "Machine running" message, when a program or the back end runs.
    virtual bool IsMachineRunning() = 0;
    // A program, MDI line or macro runs; no message.
    virtual bool IsProgramRunning() = 0;
    virtual void ExecuteCommand(const std::string& line) = 0;
    // The USB handwheel or remote control found at start-up.
    virtual bool HasUsbHandwheel() = 0;
    virtual bool IsUsbHandwheelSwitchOn() = 0;
    // Resets its display, closes it and forgets it.
    virtual void ReleaseUsbHandwheel() = 0;
    // A box with the toolkit's default caption and an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    virtual void CheckMaintenance() = 0;
    // The handwheel module's panel, when the hotkey table has one.
    virtual void CloseHandWheelPanel() = 0;
    // Returns after that long, having handled the window's events meanwhile.
    virtual void WaitWithEvents(int milliseconds) = 0;
    // The operator prompt of the held macro; true when it is to go on.
    virtual bool AskProgramPrompt() = 0;
    virtual void SuspendInputDevices() = 0;
    virtual void ResumeInputDevices() = 0;
    virtual void StartTimer1() = 0;
    virtual void StopTimer1() = 0;
    // The real back end's I/O modules shut down and closed, in demo mode too.
    virtual void ShutdownInOut() = 0;
    // The main window's slot, and those of the MDI dialog and camera view when they exist.
    virtual void SaveWindowGeometry() = 0;
    virtual void SaveJogSettings() = 0;
};

class CloseSequence {
public:
    static constexpr int kWaitStepMs = 500;
    // How long a close that cannot be refused waits for the machine.
    static constexpr int kForcedWaitMs = 10000;
    // Variable that keeps the modal bits for the next start.
    static constexpr int kModalBitsVar = 939;

    CloseSequence(ShutdownPort& port, MainWindowState& state, const MachineSettings& settings,
                  GuiParameters& gui)
        : port_(port), state_(state), settings_(settings), gui_(gui)
    {
    }

    // The close handler: true when the window may be destroyed now. canVeto false (the desktop
    // session ends) skips the refusals: a running machine is stopped, the wait is bounded and
    // everything is saved. A request while another runs is refused; one that cannot be refused
    // bounds the wait of the first, which then closes the window.
    bool OnClose(bool canVeto);

private:
    void WaitForMachine();
    void SaveState();

    ShutdownPort& port_;
    MainWindowState& state_;
    const MachineSettings& settings_;
    GuiParameters& gui_;
    bool forced_ = false;
};

// Writes every open parameter file with unsaved changes.
void WriteChangedParameterFiles();

} // namespace talvex

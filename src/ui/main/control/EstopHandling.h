#pragma once
// The machine status poll of the main window: turns the active back end's status code into the
// status icons, the reaction to an emergency stop, alarm or opened door (stop the program or the
// action, switch every output off, and stop the back end once no direct action runs; an e-stop
// ends a jog at once), the release of a fault (start-up macro), the traffic light on outputs 24
// to 26, and the mirrors of spindle, coolant and torch height control on their buttons. Also owns
// maintenance mode. GUI thread only; the back end is ActiveBackEnd(), the modal state
// ActiveState().
#include "ui/main/control/MainWindowState.h"

namespace talvex {

class MachineSettings;
class ModalGuard;

// What the status poll needs of the main window.
class MachineStatusPort {
public:
    virtual ~MachineStatusPort() = default;
    // A program, MDI line or macro runs (the program execution state's running flag).
    virtual bool IsProgramRunning() = 0;
    // The status icons and text for a status code.
    virtual void UpdateStatusText(int code) = 0;
    virtual void EnableJogging() = 0;
    virtual void RunStartupMacro() = 0;
    // Every output off, the safety outputs excepted.
    virtual void AllOutputsOff() = 0;
    // Button states: the clockwise one also lights the plasma spindle button.
    virtual void ShowSpindleCw(bool on) = 0;
    virtual void ShowSpindleCcw(bool on) = 0;
    virtual void ShowMist(bool on) = 0;
    virtual void ShowFlood(bool on) = 0;
    virtual void ShowThc(bool on) = 0;
    virtual void ShowAutoVolt(bool on) = 0;
    virtual void ShowMaintenance(bool on) = 0;
    // The maintenance right, asked with its message.
    virtual bool CheckMaintenanceRight() = 0;
    // The maintenance dialog: true after OK with its confirmation ticked.
    virtual bool RunMaintenanceDialog() = 0;
};

class EstopHandling {
public:
    // Output of the handwheel's coolant LED.
    static constexpr int kHandwheelCoolantLed = 71;
    // An e-stop stays shown for at least this many status polls (a second of the window's poll).
    static constexpr int kEstopShownPolls = 25;

    EstopHandling(MainWindowState& state, MachineStatusPort& port, const MachineSettings& settings)
        : state_(state), port_(port), settings_(settings)
    {
    }

    // UpdateEstop: runs on every poll tick and after a (re)connection.
    void UpdateEstop();
    // The door rule, right after UpdateEstop on every tick.
    void ApplyDoorJogStop();
    void UpdateSpindleButtons();
    void UpdateCoolantButtons();
    void UpdateThcButtons();
    // The torch height control state last shown.
    bool ThcShown() const { return thcShown_; }
    // The maintenance button with its new state.
    void EnterMaintenanceMode(bool on, ModalGuard& guard);
    void SetMaintenanceMode(bool on);

private:
    void ApplyDeferred();
    void ApplyTrafficLight();
    void ClearSpindleAndCoolant();
    // Every output off now, with spindle and coolant, whatever action runs.
    void SwitchOutputsOff();

    MainWindowState& state_;
    MachineStatusPort& port_;
    const MachineSettings& settings_;
    // The states last written to the buttons, which start released.
    bool spindleShown_ = false, spindleCcwShown_ = false, mistShown_ = false, floodShown_ = false;
    bool thcShown_ = false;
    int estopShownPolls_ = 0;
    // The door's or the alarm's stop of an action was sent with its cause (once per fault).
    bool causeGiven_ = false;
    // A fault's outputs-off still to come, also once its release replaced it while its action
    // ran.
    bool outputsOffOwed_ = false;
};

} // namespace talvex

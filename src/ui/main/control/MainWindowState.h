#pragma once
// The main window's fields that its machine-side routines share: the main poll, the status poll,
// the hardware connection and the modal guard. GUI thread only.
namespace talvex {

class FrontEnd;

// ActionState: the direct action in progress. A new jog or direct move starts only at kActionNone.
enum ActionStateValue : int {
    kActionNone = 0,
    kActionJog = 1, // jog or direct move (park, zero, camera)
    kActionMdi = 2, // MDI line, macro or rotation command
    kActionHoming = 3,
    kActionHandwheel = 4,
};

// Machine status codes: the back end's GetState, plus kStatusHandwheel made by the main window.
enum MachineStatusCode : int {
    kStatusDemo = -1, // the simulation
    kStatusReady = 0,
    kStatusEstop = 1,
    kStatusNoConnection = 2,
    kStatusAlarm = 3,
    kStatusSafetyCircuit = 4,
    kStatusDoorOpen = 5,
    kStatusMaintenance = 6, // maintenance mode while a fault is present
    kStatusHandwheel = 7,   // ready while a handwheel jog runs
    kStatusVariable941 = 8,
};

// Traffic-light lamps; each is the offset from output 24 (red).
enum TrafficLight : int { kLightNone = -1, kLightRed = 0, kLightYellow = 1, kLightGreen = 2 };
inline constexpr int kTrafficLightFirstOutput = 24;

struct MainWindowState {
    int ActionState = kActionNone;
    // 0 running; 1 power-off requested with the power button; 2 and 3 while the window closes.
    int CloseState = 0;
    int LastMachineStatus = kStatusDemo; // -1 until the first status poll
    int DeferredEstop = 0;               // +1 fault to apply, -1 release to apply, 0 none
    int TrafficLightState = kLightRed;   // the lamp wanted
    int TrafficLightShown = kLightNone;  // the lamp last switched on; -1 rewrites the outputs
    bool MaintenanceActive = false;
    bool CameraMovePending = false;
    // Set by every direct move sent; the main poll ends the move when the back end stops.
    bool DirectMovePending = false;
    bool DiagnosticsShown = false;
    // Spindle and coolant modal bits that a stop's outputs-off switched off since the last start:
    // the resume of the program switches them on again.
    int OutputsSwitchedOff = 0;
    // The active back end seen as its motion stage (the simulation or the real machine).
    FrontEnd* ActiveMachine = nullptr;
};

} // namespace talvex

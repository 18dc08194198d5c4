#pragma once
// The guards in front of operator-started motion, without the toolkit: whether the last machine
// status allows motion, whether the machine is homed (or the operator homes it now, or goes on
// without), the homing commands, and which motion and program controls may be used now.
// GUI thread only.
#include "core/Rights.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string>

namespace talvex {

class BackEnd;

// The machine-status table: -1, 0 and 7 allow motion; 6 only where maintenance mode may move;
// 5 only where the caller allows an open door and "SafetyDoorMode" is 3.
bool MotionAllowedInStatus(int status, bool inMaintenance, bool withDoorOpen, int safetyDoorMode);

// What the homing guard and commands need of the main window.
class HomingPort {
public:
    virtual ~HomingPort() = default;
    virtual bool CheckRight(RightId right, bool silent) = 0;
    virtual bool CheckMotionAllowed(bool inMaintenance, bool withDoorOpen) = 0;
    // "Homing recommended": wxID_YES (5103) home now, wxID_NO (5104) go on without, else cancel.
    virtual int AskHoming() = 0;
    // The per-axis question (message 7); true for OK.
    virtual bool ConfirmAxisHoming(const std::string& letter) = 0;
    // "HomingOrder" 6 homes through this MDI text.
    virtual void StartMacro(const std::string& text) = 0;
    virtual void SuspendInputDevices() = 0;
    virtual void ResumeInputDevices() = 0;
    virtual void EnableJogging() = 0;
};

class HomingCommands {
public:
    static constexpr int kHomedBit = 9;
    static constexpr int kAutoHomingDoneInput = 81;
    static constexpr int kHomingCompletedOutput = 27;
    static constexpr int kAnswerHomeNow = 5103; // wxID_YES
    static constexpr int kAnswerNoHoming = 5104; // wxID_NO
    static constexpr int kAllAxes = -1;
    static constexpr int kAxisCount = 9;

    HomingCommands(HomingPort& port, int& actionState) : port_(port), actionState_(actionState) {}

    // True when motion may go on: homed, homing not wanted, demo mode, the "auto homing done"
    // input, or the operator's "No homing". "Home now" starts the homing when the user may
    // home and the machine may move, and answers the homed bit (normally still clear).
    bool CheckHoming(bool proceed);
    // -1 all axes, 0..8 one axis; anything else does nothing. A second command while homing
    // runs stops it. True when a homing was started.
    bool StartHoming(int axis);

private:
    HomingPort& port_;
    int& actionState_;
};

// The inputs of EnableJogging.
struct JoggingInputs {
    int machineState = 0; // the active back end's GetState; 0 without one
    int actionState = 0;
    std::uint32_t execFlags = 0; // PrgExecState
    int safetyDoorMode = 0;
    bool servoReadySharesEstop = false;
    std::array<bool, 7> axisLetters{}; // Z, A, B, C, U, V, W configured
    bool editEnabled = false;          // KeyEdit
    bool macroSelected = false;
};

// What may be used; each control then also asks its own right.
struct JoggingEnables {
    bool ena = false;
    bool jogX = false, jogY = false, diagonals = false;
    std::array<bool, 7> jogAxes{}; // Z, A, B, C, U, V, W
    bool park = false, zero = false;
    bool homeAll = false, toolChange = false;
    bool spindleCw = false, spindleCcw = false, mist = false, flood = false, outputList = false;
    bool maintenance = false;
    bool macroList = false, macroStart = false, macroStop = false;
    bool startAllowed = false;
    bool start = false, stop = false, runFrom = false, rewind = false;
};

JoggingEnables ComputeJogging(const JoggingInputs& in, const std::function<bool(RightId)>& hasRight);

} // namespace talvex

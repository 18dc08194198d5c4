#pragma once
// The main window's one road of G-code lines to the active back end, and the small switches
// that share it: the spindle and coolant buttons (also driven by hotkeys and the handwheel
// panel), torch height control and soft limits. Without the toolkit; the window fills
// CommandLinePort. GUI thread only.
#include "core/Rights.h"

#include <string>

namespace talvex {

class GCodeParser;
class MachineSettings;
struct MainWindowState;

class CommandLinePort {
public:
    virtual ~CommandLinePort() = default;
    // Not silent: a refusal has told the operator why.
    virtual bool CheckRight(RightId right, bool silent) = 0;
    // A refusal has printed the reason.
    virtual bool CheckMotionAllowed(bool inMaintenance, bool withDoorOpen) = 0;
    // The running flag of the program execution state.
    virtual bool IsProgramRunning() = 0;
    virtual void UpdateSpindleButtons() = 0;
    virtual void UpdateCoolantButtons() = 0;
    // The torch height control state the buttons show now.
    virtual bool ThcShown() = 0;
    // Both "Soft limits" check boxes.
    virtual void ShowSoftLimitBoxes(bool enabled, bool ticked) = 0;
    // On shows no icon, off the attention icon.
    virtual void ShowSoftLimitIcon(bool on) = 0;
};

class CommandLine {
public:
    // Non-zero once the current tool is known; until then a tool length measurement cannot run.
    static constexpr int kToolKnownVar = 940;

    CommandLine(CommandLinePort& port, MainWindowState& state, GCodeParser& parser, const MachineSettings& settings)
        : port_(port), state_(state), parser_(parser), settings_(settings)
    {
    }

    // Hands the line to the active back end's worker through the window's interpreter. Checks
    // neither rights nor the machine state: its callers do. The exact text "G79" is dropped,
    // with a message, while #940 is 0.
    void ExecuteCommand(const std::string& line);
    // 3 and 4 the spindle, 7 and 8 the coolant; other codes do nothing. Asks the code's right
    // and the motion check (maintenance mode allowed, an open door not). While the machine is
    // busy only the coolant switches, directly on its output.
    void ToggleMFunction(int code);
    void SetThcEnabled(bool on);
    void ToggleThc();
    // Soft limits stay on while "EnforceSoftLimits" is set or the user may not switch them off.
    void UpdateSoftLimits(bool wanted);

private:
    CommandLinePort& port_;
    MainWindowState& state_;
    GCodeParser& parser_;
    const MachineSettings& settings_;
};

} // namespace talvex

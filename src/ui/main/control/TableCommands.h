#pragma once
// The commands that open the editors of what the machine runs with and act on their answers:
// the tool change with its three kinds and the length measurement, the change of the tool
// number alone, "Tools...", "Hotkeys...", "Macros..." and the trajectory settings. Without the
// toolkit; GUI thread only.
#include "core/Rights.h"
#include "ui/ports/DialogPorts.h"

#include <functional>
#include <string>

namespace talvex {

class BackEnd;
class GCodeParser;
class MachineState;
class ParaFile;

// What the commands need of the main window.
class TableCommandPort {
public:
    virtual ~TableCommandPort() = default;
    // Tells the operator itself when it answers true.
    virtual bool IsMachineRunning() = 0;
    virtual void SuspendInputDevices() = 0;
    virtual void ResumeInputDevices() = 0;
    virtual bool CheckRight(RightId right, bool silent) = 0;
    virtual bool CheckHoming(bool proceed) = 0;
    // True when the line started or was queued.
    virtual bool StartMacro(const std::string& line) = 0;
    virtual void ExecuteCommand(const std::string& line) = 0;
    // A message box with the default caption and an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // The 3-D view.
    virtual void ShowToolInView(int tool) = 0;
    virtual void ReloadViewTools() = 0;
    virtual void ApplyDisplayOptions() = 0;
    virtual void RebuildToolpath(bool newFile) = 0;
    // Hotkeys: stored to "Hotkeys.txt", or read back from it; the function buttons' labels.
    // False when the file could not be written.
    virtual bool SaveHotkeys() = 0;
    virtual void ReloadHotkeys() = 0;
    virtual void UpdateHotkeyButtonLabels() = 0;
    // A parameter set from the command line whose hotkeys are not taken over yet; empty if none.
    virtual std::string ParamSetFile() = 0;
    virtual void LoadUserMacroIcons() = 0;
    // The loaded program's file name, empty when none.
    virtual std::string LoadedProgram() = 0;
    virtual void LoadNcFile(const std::string& name) = 0;
};

struct TableCommandParts {
    TableCommandPort* port = nullptr;
    DialogFactory* dialogs = nullptr;
    GCodeParser* parser = nullptr; // the window's interpreter, which the back end runs lines with
    std::function<BackEnd*()> backEnd;
    std::function<MachineState*()> view; // the actual machine state
};

class TableCommands {
public:
    // The tool-change mode in which M6 changes the tool number alone.
    static constexpr int kNumberOnlyMode = 2;

    explicit TableCommands(TableCommandParts parts);

    void OnToolChange();
    // "M6" in tool-change mode 2, straight to the back end: no direct action starts. The mode
    // goes with the line; the setting never changes.
    void ChangeToolNumberOnly();
    void OnTrajectorySettings();
    void OnMenuTools();
    // The tools button, which no right guards on its own.
    void OnToolsButton();
    void OnMenuHotkeys();
    void OnMenuMacros();

private:
    // A dialog's Save that could not be written: log, message list and a box, before the
    // dialog is shown again with its edits.
    void TellNotSaved(const ParaFile& file);

    TableCommandPort& port_;
    TableCommandParts parts_;
};

} // namespace talvex

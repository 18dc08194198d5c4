#pragma once
// The commands that open a setup dialog and re-apply what it changed: "Machine...", "Offsets...",
// the "Calibration" submenu, "GUI-Settings", "Cameras...", "MODBUS...", "Quit", the settings
// export and import and the log options; with them the re-application of a changed machine
// configuration and the labels that follow the machine type. Without the toolkit; GUI thread only.
#include "core/ParaGroups.h"
#include "core/ParameterFiles.h"
#include "core/Rights.h"
#include "ui/ports/ConfigDialogPorts.h"

#include <functional>
#include <initializer_list>
#include <string>

namespace talvex {

class BackEnd;
class MachineState;
class RealMachinePort;
struct MainWindowState;

// What the commands need of the main window.
class ConfigCommandPort {
public:
    virtual ~ConfigCommandPort() = default;
    // Tells the operator itself when it answers true.
    virtual bool IsMachineRunning() = 0;
    virtual void SuspendInputDevices() = 0;
    virtual void ResumeInputDevices() = 0;
    virtual bool CheckRight(RightId right, bool silent) = 0;

    // The window's parts that follow the configuration.
    virtual void FillJogSpeedLists() = 0;
    virtual void ConfigureAxisDisplays() = 0;
    virtual void FillIoLists() = 0;
    virtual void PublishConfigVariables() = 0;
    // The module handwheel of the hotkeys, when they drive one.
    virtual void ResetModuleHandwheel() = 0;
    virtual void EnableJogging() = 0;
    virtual void UpdateSpindleButtons() = 0;
    virtual void UpdateCoolantButtons() = 0;
    // The 3-D view rebuilds its machine model at the next paint.
    virtual void InvalidateMachineModel() = 0;
    virtual void UpdateSoftLimits(bool on) = 0;
    virtual void ShowConfiguredAxes() = 0;
    virtual void SetWatchedFolder(const std::string& path) = 0;
    virtual void UpdateOffset(bool init) = 0;
    virtual void FillOffsetChoices() = 0;
    // "Startup.txt" may run once more.
    virtual void ClearStartupMacroDone() = 0;
    virtual void RunStartupMacro() = 0;
    virtual void RebuildToolpath(bool newFile) = 0;

    // Labels and controls of the machine type.
    virtual void EnableCustomPage(bool on) = 0;
    virtual void ShowTrajectoryButton(bool on) = 0;
    virtual void SetToolsMenuLabel(const std::string& text) = 0;
    virtual void SetToolBoxLabel(const std::string& text) = 0;

    // The spindle override at 100 %, whatever the user's override right.
    virtual void ResetSpindleOverride() = 0;
    virtual void ShowPowerButton(bool on) = 0;
    // The "Program" page's sizer set, fitted and its size hints applied.
    virtual void LayOutProgramPage() = 0;
    virtual void ApplyToolTipSettings() = 0;

    virtual bool HasCamera() = 0;
    // The camera keys into "GuiSettings.txt".
    virtual void SaveCameraConfig() = 0;
    // A box with Yes and No; true for Yes.
    virtual bool AskYesNo(const std::string& text, const std::string& caption) = 0;
    // A box with OK only.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
    // The window asked to close, without force.
    virtual void RequestClose() = 0;

    virtual void SaveJogSettings() = 0;
    virtual void ConnectHardware(bool atStart) = 0;
    virtual void ExecuteCommand(const std::string& line) = 0;
    // The file name of the window's interpreter, empty when none is loaded.
    virtual std::string LoadedProgram() = 0;
    virtual void LoadNcFile(const std::string& name) = 0;
    virtual void LoadUserMacroIcons() = 0;
    virtual void ReloadViewTools() = 0;
    // The message box with "don't show again" flag `number`, OK and centred.
    virtual void ShowDontAnoyNotice(const std::string& text, const std::string& caption, int number) = 0;

    // The driver's trace client, when the driver exists.
    virtual void SetTraceFilter(int mask, int level) = 0;
};

struct ConfigCommandParts {
    ConfigCommandPort* port = nullptr;
    ConfigDialogFactory* dialogs = nullptr;
    // Asked when needed: the window makes its machine side after its labels.
    std::function<MainWindowState&()> state;
    std::function<RealMachinePort&()> realMachine;
    std::function<BackEnd*()> realBackEnd; // the real machine's, when there is one
    std::function<MachineState*()> realView;
    std::function<BackEnd*()> backEnd;   // the active one
    std::function<MachineState*()> view; // the actual machine state
};

class ConfigCommands {
public:
    static constexpr int kPwmOutput = 5;
    static constexpr int kBacklashFromMapping = 3; // BacklashEna: the tables' own backlash
    static constexpr int kCamConfigSlot = 8;

    explicit ConfigCommands(ConfigCommandParts parts);

    void OnMenuMachine();
    void OnMenuOffsets();
    void OnMenuCalibPwm();
    void OnMenuAxisScale();
    void OnSpindleMapping();
    void OnMenuGuiSettings();
    void OnCameraSetup();
    // "MODBUS...": the master's line, devices and registers, with the back end's polling off.
    void OnMenuModbus();
    void OnQuit();
    void OnExportSettings();
    void OnImportSettings();
    void OnLogfileOptions();

    // After "Machine..." and an import of machine parameters or the I/O mapping.
    void ApplyMachineConfiguration();
    void UpdateToolOrMaterialLabels();

private:
    // Names each of these files that is left unwritten, with its reason.
    void ReportParameterWriteFailure(std::initializer_list<ParamFile> files = {ParamFile::ParameterTable});

    ConfigCommandPort& port_;
    ConfigCommandParts parts_;
};

} // namespace talvex

/*
 * Connects the command logic in ConfigCommands to the real window through a single object that
 * implements both interfaces the logic calls back into. A menu handler of the window calls a
 * method of `commands`, which reaches the controls through the port methods and gets each dialog,
 * owned by the caller, from a Make method. The Make methods ask the substitute factory first, if
 * one is set. The object keeps just a reference to the frame and a borrowed factory pointer, so it
 * must not outlive either while in use.
 */
#pragma once
// The main window's configuration commands put together: "Machine...", "Offsets...", the
// "Calibration" submenu, "GUI-Settings", "Cameras...", "MODBUS...", "Quit", the settings export
// and import and the log options, with the window's controls and dialogs behind their ports.
// Created by the window on first use; GUI thread only.
#include "ui/main/control/ConfigCommands.h"
#include "ui/ports/ConfigDialogPorts.h"

namespace talvex {

// A forward declaration is enough, since only a reference to the frame is kept here.
class Talvex2Frame;

class FrameConfigSide final : public ConfigCommandPort, public ConfigDialogFactory {
public:
    explicit FrameConfigSide(Talvex2Frame& frame);
    // Not copyable because `commands` holds pointers to this object as its port and factory; a
    // copy's commands would still call into the original. With the copy operations declared, no
    // move operations are generated either.
    FrameConfigSide(const FrameConfigSide&) = delete;
    FrameConfigSide& operator=(const FrameConfigSide&) = delete;

    // Has to cope with being initialised before the members below, which are not yet usable while
    // it is built. It is public because the window's handlers call it directly.
    ConfigCommands commands;

    // ConfigCommandPort
    bool IsMachineRunning() override;
    void SuspendInputDevices() override;
    void ResumeInputDevices() override;
    bool CheckRight(RightId right, bool silent) override;
    void FillJogSpeedLists() override;
    void ConfigureAxisDisplays() override;
    void FillIoLists() override;
    void PublishConfigVariables() override;
    void ResetModuleHandwheel() override;
    void EnableJogging() override;
    void UpdateSpindleButtons() override;
    void UpdateCoolantButtons() override;
    void InvalidateMachineModel() override;
    void UpdateSoftLimits(bool on) override;
    void ShowConfiguredAxes() override;
    void SetWatchedFolder(const std::string& path) override;
    void UpdateOffset(bool init) override;
    void FillOffsetChoices() override;
    void ClearStartupMacroDone() override;
    void RunStartupMacro() override;
    void RebuildToolpath(bool newFile) override;
    void EnableCustomPage(bool on) override;
    void ShowTrajectoryButton(bool on) override;
    void SetToolsMenuLabel(const std::string& text) override;
    void SetToolBoxLabel(const std::string& text) override;
    void ResetSpindleOverride() override;
    void ShowPowerButton(bool on) override;
    void LayOutProgramPage() override;
    void ApplyToolTipSettings() override;
    bool HasCamera() override;
    void SaveCameraConfig() override;
    bool AskYesNo(const std::string& text, const std::string& caption) override;
    void ShowMessage(const std::string& text, const std::string& caption) override;
    void RequestClose() override;
    void SaveJogSettings() override;
    void ConnectHardware(bool atStart) override;
    void ExecuteCommand(const std::string& line) override;
    std::string LoadedProgram() override;
    void LoadNcFile(const std::string& name) override;
    void LoadUserMacroIcons() override;
    void ReloadViewTools() override;
    void ShowDontAnoyNotice(const std::string& text, const std::string& caption, int number) override;
    // Both values are passed on as unsigned 32-bit numbers, so a negative level would turn into a
    // very large one.
    void SetTraceFilter(int mask, int level) override;
    // ConfigDialogFactory
    std::unique_ptr<ConfigDialogPort> MakeConfigDialog() override;
    std::unique_ptr<OffsetDialogPort> MakeOffsetDialog() override;
    std::unique_ptr<CalibPwmDialogPort> MakeCalibPwmDialog() override;
    std::unique_ptr<MatrixDialogPort> MakeMatrixDialog() override;
    std::unique_ptr<SpindleMapDialogPort> MakeSpindleMapDialog() override;
    std::unique_ptr<GuiSettingsDialogPort> MakeGuiSettingsDialog() override;
    std::unique_ptr<CamViewDialogPort> MakeCamViewDialog() override;
    std::unique_ptr<ParaFileDialogPort> MakeParaFileDialog() override;
    std::unique_ptr<LogDialogPort> MakeLogDialog() override;
    std::unique_ptr<ModbusDialogPort> MakeModbusDialog() override;

    // Tests put in their own dialogs; null returns to the window's.
    void SetDialogFactory(ConfigDialogFactory* factory) { dialogs_ = factory; }

private:
    Talvex2Frame& frame_;
    // Borrowed, not owned: whoever sets a factory keeps it alive until it is replaced or set back
    // to null.
    ConfigDialogFactory* dialogs_ = nullptr;
};

} // namespace talvex

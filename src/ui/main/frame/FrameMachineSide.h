#pragma once
// The main window's machine side put together: the hardware connection, the 40 ms poll, the
// status poll and the modal guard, with the main window, the I/O mapping and the application
// behind their ports. Created by the window on first use; GUI thread only.
#include "ui/main/control/EstopHandling.h"
#include "ui/main/control/HardwareConnection.h"
#include "ui/main/control/MainPoll.h"
#include "ui/main/control/MainWindowState.h"
#include "ui/main/control/ModalGuard.h"

namespace talvex {

class InformeDialog;
class Talvex2Frame;

// What the window needs of the application object, whose library it cannot link.
class FrameAppPort {
public:
    virtual ~FrameAppPort() = default;
    virtual void CloseSplash() = 0;
    // Forgets the key filter's last key event.
    virtual void ClearKeyFilterMemory() = 0;
};

class FrameMachineSide final : public InputDevicesPort,
                               public MachineStatusPort,
                               public ModuleMappingPort,
                               public RealMachinePort,
                               public ConnectionPort,
                               public ConnectionNoticePort,
                               public MainPollPort {
public:
    explicit FrameMachineSide(Talvex2Frame& frame);
    ~FrameMachineSide() override;
    FrameMachineSide(const FrameMachineSide&) = delete;
    FrameMachineSide& operator=(const FrameMachineSide&) = delete;

    MainWindowState state;
    ModalGuard guard;
    EstopHandling estop;
    HardwareConnection connection;
    MainPoll poll;

    // The open connection-problem notice; null when none.
    InformeDialog* Notice() const { return notice_; }

    // InputDevicesPort
    void EnableHotkeys(bool on) override;
    void EnableUsbHandwheel(bool on) override;
    void ClearKeyFilterMemory() override;
    // MachineStatusPort
    bool IsProgramRunning() override;
    void UpdateStatusText(int code) override;
    void EnableJogging() override;
    void RunStartupMacro() override;
    void AllOutputsOff() override;
    void ShowSpindleCw(bool on) override;
    void ShowSpindleCcw(bool on) override;
    void ShowMist(bool on) override;
    void ShowFlood(bool on) override;
    void ShowThc(bool on) override;
    void ShowAutoVolt(bool on) override;
    void ShowMaintenance(bool on) override;
    bool CheckMaintenanceRight() override;
    bool RunMaintenanceDialog() override;
    // ModuleMappingPort
    void ClearSignals() override;
    void ClearModules() override;
    void CloseModules() override;
    void LoadModuleList() override;
    int CheckModulesOpen() override;
    void ReadMapping(const std::string& paramSetFile) override;
    IoModule* FirstModule() override;
    void AddModule(std::unique_ptr<IoModule> module) override;
    bool InputHasPin(int signal) override;
    // RealMachinePort
    bool InitInOut() override;
    void ShutdownInOut() override;
    void ClearHomedMask() override;
    // ConnectionPort
    HardwareAnswer AskHardwareProblem() override;
    bool AskNetworkProblem() override;
    void RequestClose() override;
    bool OpenHardwareDialog() override;
    bool TakeDriverError(DriverErrorRecord& record) override;
    void SetViewMachineState(MachineState& view) override;
    void FillIoLists() override;
    bool SoftLimitsChecked() override;
    void RefreshOffsets() override;
    bool ThcControlState() override;
    void LoadHotkeys(const std::string& paramSetFile) override;
    void ShowNotice(int number, const char* caption, const char* text) override;
    bool IsMachineRunning() override;
    bool MayConfigureHardware() override;
    void ExecuteCommand(const std::string& line) override;
    // ConnectionNoticePort
    void OpenNotice() override;
    bool IsNoticeCancelled() override;
    void CloseNotice() override;
    // MainPollPort
    void CloseSplash() override;
    void PollInputDevices() override;
    void UpdateCoordValues() override;
    void UpdateMessageList() override;
    void RefreshDiagnostics(int bufferLevel) override;
    void ShowAlarmLeds(bool alarm1, bool alarm2) override;
    bool FollowProgram() override;
    bool IsDirectMoveTogglePressed() override;
    void ReleaseDirectMoveToggles() override;
    void ResetToolPath() override;
    void UpdateSoftLimits(bool on) override;
    bool PowerButtonShown() override;
    void ForceCloseWindow() override;
    void UpdateModalStatus() override;
    void WakeUpIdle() override;

private:
    FrameAppPort* App() const;

    Talvex2Frame& frame_;
    InformeDialog* notice_ = nullptr; // a child of the frame
};

} // namespace talvex

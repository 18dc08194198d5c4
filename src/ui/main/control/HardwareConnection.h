#pragma once
// Connecting the machine side: opens the configured modules or falls back to the simulation
// ("Demo mode"), switches the process-wide back end and machine-state view, and finishes the
// machine side's start-up. The persistent choice is the settings' DemoMode word, which this
// changes in memory only. GUI thread only.
#include "driver/DriverRecords.h"
#include "ui/main/control/MainWindowState.h"

#include <memory>
#include <string>

namespace talvex {

class BackEnd;
class EstopHandling;
class IoModule;
class MachineSettings;
class MachineState;
class ModalGuard;

// The I/O mapping as the connection uses it.
class ModuleMappingPort {
public:
    virtual ~ModuleMappingPort() = default;
    virtual void ClearSignals() = 0;
    virtual void ClearModules() = 0;
    virtual void CloseModules() = 0;
    // The module list of "MappingTable.txt".
    virtual void LoadModuleList() = 0;
    // 0 none answered, 1 firmware too old, 2 or more the primary module's type.
    virtual int CheckModulesOpen() = 0;
    // "MappingTable.txt" with an empty name; otherwise the "ioMapping" section of that
    // parameter-set file when it has one, else nothing.
    virtual void ReadMapping(const std::string& paramSetFile) = 0;
    virtual IoModule* FirstModule() = 0;
    virtual void AddModule(std::unique_ptr<IoModule> module) = 0;
    // The input signal is on a module pin or a Modbus register.
    virtual bool InputHasPin(int signal) = 0;
};

// The real machine's module handling.
class RealMachinePort {
public:
    virtual ~RealMachinePort() = default;
    // Opens the modules for motion and reads the positions back; false when the machine did not
    // become ready (the modules are then closed again).
    virtual bool InitInOut() = 0;
    virtual void ShutdownInOut() = 0;
    virtual void ClearHomedMask() = 0;
};

// The answers of the "Hardware problem" question; closing it otherwise is kDemoMode.
enum class HardwareAnswer { kOpenDialog, kRetry, kDemoMode };

// What the connection needs of the main window.
class ConnectionPort {
public:
    virtual ~ConnectionPort() = default;
    virtual HardwareAnswer AskHardwareProblem() = 0;
    // "Network problem": true for OK (demo mode), false for Cancel.
    virtual bool AskNetworkProblem() = 0;
    // Asks the main window to close, not forced.
    virtual void RequestClose() = 0;
    // The hardware dialog: true when confirmed and the primary module changed.
    virtual bool OpenHardwareDialog() = 0;
    // The driver's own error record, handed out once; false when there is none.
    virtual bool TakeDriverError(DriverErrorRecord& record) = 0;
    virtual void UpdateStatusText(int code) = 0;
    // After every connection: the 3-D view's machine state, the diagnostics lists, the soft
    // limits check box, the offsets and the torch height control's control state.
    virtual void SetViewMachineState(MachineState& view) = 0;
    virtual void FillIoLists() = 0;
    virtual bool SoftLimitsChecked() = 0;
    virtual void RefreshOffsets() = 0;
    virtual bool ThcControlState() = 0;
    // Start-up: the hotkey assignments (they need the mapping) and the two notices.
    virtual void LoadHotkeys(const std::string& paramSetFile) = 0;
    virtual void ShowNotice(int number, const char* caption, const char* text) = 0;
    // The menu command: the running check (with its message) and the one road of G-code lines.
    virtual bool IsMachineRunning() = 0;
    // The right to choose the hardware; a refusal is explained by the check itself.
    virtual bool MayConfigureHardware() = 0;
    virtual void ExecuteCommand(const std::string& line) = 0;
};

// One back end as the main window holds it.
struct MachineSide {
    BackEnd* backEnd = nullptr;
    FrontEnd* stage = nullptr;
    MachineState* state = nullptr;
};

class HardwareConnection {
public:
    // CheckNetwork results.
    static constexpr int kNetworkOk = 2;
    static constexpr int kNetworkDemo = 8;
    static constexpr int kNetworkQuit = 16;
    // Driver error code: no usable network adapter.
    static constexpr int kNoAdapter = -11;
    static constexpr int kOutputHomingCompleted = 27;
    static constexpr int kModalAllHomed = 9;

    HardwareConnection(MainWindowState& state, ModalGuard& guard, MachineSettings& settings,
                       ModuleMappingPort& mapping, ConnectionPort& port, RealMachinePort& realMachine,
                       MachineSide simulation, MachineSide real);

    // A parameter-set file whose "ioMapping" section replaces the stored mapping once.
    void SetParamSetFile(std::string file) { paramSetFile_ = std::move(file); }
    const std::string& ParamSetFile() const { return paramSetFile_; }

    // Once, after the main window is shown.
    void InitMachine(EstopHandling& estop);
    // atStart: at start-up, after a settings import and from the reconnect; false from the
    // menu command, which opens the hardware dialog first.
    void ConnectHardware(bool atStart);
    int CheckNetwork();
    // The "Hardware" menu command.
    void MenuHardware();
    // A double click on a status icon reconnects only when the modules do not answer, or in
    // demo mode before any status poll.
    bool CanReconnect() const;

private:
    // One attempt; false when the operator chose to try again after the real machine could not
    // be set up (dropModules: his choice was demo mode).
    bool ConnectOnce(bool atStart, bool& dropModules);
    void ActivateSimulation();
    // False, with nothing of the real back end left open or active, when its set-up failed.
    bool ActivateReal(const IoModule& module);

    MainWindowState& state_;
    ModalGuard& guard_;
    MachineSettings& settings_;
    ModuleMappingPort& mapping_;
    ConnectionPort& port_;
    RealMachinePort& realMachine_;
    MachineSide sim_;
    MachineSide real_;
    std::string paramSetFile_;
};

// The text field of a driver error record up to its terminator, never past the field.
std::string DriverErrorText(const DriverErrorRecord& record);

} // namespace talvex

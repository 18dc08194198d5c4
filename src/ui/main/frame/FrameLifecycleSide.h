#pragma once
// The main window's first idle moment, start-up macro and close put together: its boxes, timer,
// program road and back ends behind the ports of StartupChecks and CloseSequence. Created by
// the window on first use; GUI thread only.
#include "ui/main/control/roads/FirstIdle.h"
#include "ui/main/control/roads/Shutdown.h"

namespace talvex {

class Talvex2Frame;

class FrameLifecycleSide final : public StartupPort, public ShutdownPort {
public:
    explicit FrameLifecycleSide(Talvex2Frame& frame);
    FrameLifecycleSide(const FrameLifecycleSide&) = delete;
    FrameLifecycleSide& operator=(const FrameLifecycleSide&) = delete;

    StartupChecks startup;
    CloseSequence close;

    // StartupPort
    void DetectHandwheels() override;
    void ShowMessage(const std::string& text, const std::string& caption) override;
    bool AskYesNo(const std::string& text, const std::string& caption, const std::string& yesLabel,
                  const std::string& noLabel) override;
    bool LoadSurfaceMap() override;
    void ShowSurfaceMap() override;
    void UpdateOffset(bool init) override;
    bool LoadNcFile(const std::string& name) override;
    void StopTimer1() override;
    void StartTimer1() override;
    bool OpenDocument(const std::string& path) override;
    void ExecuteCommand(const std::string& line) override;
    // ShutdownPort
    bool PowerButtonShown() override;
    bool IsMachineRunning() override;
    bool IsProgramRunning() override;
    bool HasUsbHandwheel() override;
    bool IsUsbHandwheelSwitchOn() override;
    void ReleaseUsbHandwheel() override;
    void ShowMessage(const std::string& text) override;
    void CheckMaintenance() override;
    void CloseHandWheelPanel() override;
    void WaitWithEvents(int milliseconds) override;
    bool AskProgramPrompt() override;
    void SuspendInputDevices() override;
    void ResumeInputDevices() override;
    void ShutdownInOut() override;
    void SaveWindowGeometry() override;
    void SaveJogSettings() override;

private:
    Talvex2Frame& frame_;
};

} // namespace talvex

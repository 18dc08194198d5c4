#pragma once
// The main window's program road and motion guards put together: the window's controls,
// program list, status bar and dialogs behind the ports of ProgramRoad and HomingCommands.
// Created by the window on first use; GUI thread only.
#include "ui/main/control/MotionChecks.h"
#include "ui/main/control/roads/ProgramRoad.h"

namespace talvex {

class Talvex2Frame;

class FrameProgramSide final : public ProgramWindowPort, public HomingPort {
public:
    explicit FrameProgramSide(Talvex2Frame& frame);
    FrameProgramSide(const FrameProgramSide&) = delete;
    FrameProgramSide& operator=(const FrameProgramSide&) = delete;

    ProgramRoadState state;
    ProgramRoad road;
    HomingCommands homing;

    // The controls of motion and program as the state allows them now.
    void ApplyJogging();
    // Status field 4.
    void UpdateModalStatus();

    // ProgramWindowPort
    void AttachProgramList(bool attach) override;
    void SetListMode(int mode) override;
    void SelectListLine(int line) override;
    int SelectedListLine() override;
    void SetErrorMark(int line, int column, int length) override;
    int ShownLineCount() override;
    void BindCodeListSelection(bool bind) override;
    void EnableControl(int key, bool on) override;
    void SetControlState(int key, bool on) override;
    bool IsControlEnabled(int key) override;
    void SetStatusText(int field, const std::string& text) override;
    std::string UserStatusText() override;
    void SetWindowTitle(const std::string& title) override;
    bool CheckRight(RightId right, bool silent) override;
    void ShowMessage(const std::string& text, const std::string& caption) override;
    int RunResumeDialog(std::uint32_t flags, double& feed, bool& rapidXY) override;
    bool AskProgramPrompt() override;
    std::unique_ptr<ProgressView> OpenProgress(int total) override;
    bool CheckHoming(bool proceed) override;
    bool CheckMotionAllowed(bool inMaintenance, bool withDoorOpen) override;
    void EnableJogging() override;
    void StartTimer1() override;
    void StopTimer1() override;
    void SuspendInputDevices() override;
    void ResumeInputDevices() override;
    void UpdateOffset(bool init) override;
    void RefreshMessageList() override;
    void PreviewChanged() override;
    void SetTrafficLight(int light) override;
    int TrafficLight() override;
    void ResetHandWheel() override;
    void HandWheelRunStarted() override;
    // HomingPort
    int AskHoming() override;
    bool ConfirmAxisHoming(const std::string& letter) override;
    void StartMacro(const std::string& text) override;

private:
    Talvex2Frame& frame_;
    std::string modalStatus_; // the last text written
};

} // namespace talvex

#pragma once
// The main window's work offsets and direct moves put together: the window's toggles, offset
// buttons, coordinate choices and displays, the interpreter and the program state behind the
// ports of WorkOffsets and DirectMoves. Created by the window on first use; GUI thread only.
#include "ui/main/control/DirectMoves.h"
#include "ui/main/control/WorkOffsets.h"

namespace talvex {

class Talvex2Frame;

class FrameOffsetSide final : public DirectMovePort, public WorkOffsetPort {
public:
    explicit FrameOffsetSide(Talvex2Frame& frame);
    FrameOffsetSide(const FrameOffsetSide&) = delete;
    FrameOffsetSide& operator=(const FrameOffsetSide&) = delete;

    DirectMoves moves;
    WorkOffsets offsets;

    // Both ports
    bool CheckRight(RightId right, bool silent) override;
    bool CheckMotionAllowed(bool inMaintenance, bool withDoorOpen) override;
    void PrintMessage(const std::string& text) override;
    void EndHandwheelMode() override;
    // DirectMovePort
    bool CheckHoming(bool proceed) override;
    void ResetHandWheel() override;
    void StartTimer1() override;
    int OnlyXYChoice() override;
    double ActJogSpeed() override;
    void SetToggle(DirectMoveToggle toggle, bool pressed) override;
    // WorkOffsetPort
    bool IsProgramRunning() override;
    void MarkMoved() override;
    void BeginDirectAction() override;
    bool InterpreterValid() override;
    std::uint32_t UsedOffsets() override;
    void RebuildToolpath() override;
    void ExecuteCommand(const std::string& line) override;
    void UpdateMachineTransform() override;
    void ShowCoordinateSystem(int index) override;
    void SetDisplayState(int state) override;
    bool LengthCompShown() override;
    void ShowLengthComp(bool on) override;
    bool IsMachineRunning() override;
    std::unique_ptr<RotateDialogPort> MakeRotateDialog() override;

private:
    Talvex2Frame& frame_;
};

} // namespace talvex

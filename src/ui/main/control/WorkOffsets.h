#pragma once
// Work offsets without the toolkit: choosing G53..G59, zeroing one or all axes at the current
// position, a typed coordinate, the work zero at the camera crosshair, the tool-length
// compensation switch and the workpiece rotation. Every change goes to the view that shows the
// machine (ActiveState), is written to the variable and parameter files, shown, and rebuilds the
// tool path when the loaded program depends on it. GUI thread only.
#include "core/AxisVector.h"
#include "core/Rights.h"
#include "ui/ports/DialogPorts.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace talvex {

class DirectMoves;
struct MainWindowState;

// What the offsets need of the main window.
class WorkOffsetPort {
public:
    virtual ~WorkOffsetPort() = default;
    // With the no-rights message unless silent.
    virtual bool CheckRight(RightId right, bool silent) = 0;
    virtual bool CheckMotionAllowed(bool inMaintenance, bool withDoorOpen) = 0;
    // The program execution state's running flag.
    virtual bool IsProgramRunning() = 0;
    virtual void MarkMoved() = 0;
    // The start step an MDI line takes, for a line sent through ExecuteCommand: the program
    // execution state suspended, the start time and position noted.
    virtual void BeginDirectAction() = 0;
    virtual void EndHandwheelMode() = 0;
    // The embedded interpreter: a valid state, and its used-offset mask.
    virtual bool InterpreterValid() = 0;
    virtual std::uint32_t UsedOffsets() = 0;
    virtual void RebuildToolpath() = 0;
    // The G-code road of the window.
    virtual void ExecuteCommand(const std::string& line) = 0;
    virtual void PrintMessage(const std::string& text) = 0;
    // Displays: the 3-D view's machine transform, the G53..G59 buttons with the three choices,
    // the state colour of the coordinate displays (0 G53, 1 work, 2 transformed) and the G43
    // toggles.
    virtual void UpdateMachineTransform() = 0;
    virtual void ShowCoordinateSystem(int index) = 0;
    virtual void SetDisplayState(int state) = 0;
    virtual bool LengthCompShown() = 0;
    virtual void ShowLengthComp(bool on) = 0;
    // The running-machine check in front of a dialog; it tells the operator itself.
    virtual bool IsMachineRunning() = 0;
    // "Rotation" with the window as its parent, at its stored place; it stores its place again
    // when it goes.
    virtual std::unique_ptr<RotateDialogPort> MakeRotateDialog() = 0;
};

// What the rotation dialog answered: the XY rotation, and the steps of A, B and C.
struct RotationChoice {
    bool rotationChanged = false;
    double angle = 0;
    std::array<bool, 3> rotaryChanged{};
    std::array<double, 3> rotaryStep{};
};

// The items of the three coordinate choices: "G53 (machine coordinates)", then "G54 (comment)"
// .. "G59 (comment)", "workpiece offset" for an empty comment.
std::vector<std::string> OffsetChoiceItems();

class WorkOffsets {
public:
    // Bit of the used-offset mask: the program moves before selecting any of G54..G59.
    static constexpr std::uint32_t kMovesBeforeOffset = 1U << 15;
    static constexpr int kLowestZVariable = 977;
    // Angles this close to 0 clear the rotation.
    static constexpr double kNoRotation = 0.01;

    WorkOffsets(WorkOffsetPort& port, MainWindowState& state, DirectMoves& moves)
        : port_(port), state_(state), moves_(moves)
    {
    }

    // 0 G53 .. 6 G59.
    void SetCoordMode(int index);
    void UpdateOffset(bool force);
    // 0..8 one axis, negative all.
    void ResetAxis(int axis);
    // The refusals in front of a zero or typed coordinate: the right (with its message), a
    // running program, G53.
    bool MayChangeOffsets();
    // The typed text for an axis (millimetres, or inches with "DisplayInch"), added to the
    // axis's work coordinate when relative. Text that is no number changes nothing. True when
    // the offset changed.
    bool TypeCoordinate(int axis, const std::string& text, bool relative);
    // Makes offset (machine coordinates) the zero of the current work coordinate system.
    bool ChangeOffsetTo(const AxisVector& offset);
    void RebuildIfOffsetsChanged();
    // The work zero at the camera crosshair: the machine position shifted by #978, #979.
    void SetOffsetToCamera();
    // Switches G43 in the view and recomputes its offset.
    void ApplyLengthCompensation(bool on);
    // The rotation dialog's starting angle.
    static double CurrentRotation();
    // The "Rotation" button: the dialog, then ApplyRotation of its answer after "Execute".
    void OnRotate();
    // Sends the G68/G69 line and turns the rotary axes by their steps from where they are now.
    // With a line the turn waits for DirectActionClosed.
    void ApplyRotation(const RotationChoice& choice);
    // The follow-up has ended an MDI-state action with the back end's run flags: a turn of the
    // rotary axes that waited for the rotation line starts now, when the line ended done
    // without an error on a machine without a fault; otherwise it is dropped with a message.
    void DirectActionClosed(std::uint32_t runFlags);
    // An MDI line or macro starts: its coordinate system decides a rebuild at its end.
    void NoteMdiStart();

    int LastOffsetIndex() const { return lastOffsetIndex_; }

private:
    // The offset that makes work (view coordinates) the current machine position act.
    static AxisVector OffsetFor(const AxisVector& act, const AxisVector& work);
    void LiftAfterZero(AxisVector target);

    WorkOffsetPort& port_;
    MainWindowState& state_;
    DirectMoves& moves_;
    // Rotary axis targets (machine coordinates, by logical axis) waiting for the rotation line.
    std::optional<std::vector<std::pair<int, double>>> pendingRotary_;
    int lastOffsetIndex_ = -1;
    bool lastTransformActive_ = false;
    int mdiStartIndex_ = -1;
};

} // namespace talvex

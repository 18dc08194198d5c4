#pragma once
// Direct moves without the toolkit: the park position, the work zero, one axis's work zero, the
// camera offset there and back, and the moves other commands hand over (the lift after zeroing,
// new angles of the rotary axes). Each target is clamped into the soft limits, its path over the
// safe height is checked against the tool changer's keep-out box, and the move runs through the
// active back end's MoveTo at the jog speed with ActionState 1 until it is stopped or the main
// poll sees its end. GUI thread only.
#include "core/AxisVector.h"
#include "core/Rights.h"

#include <string>
#include <utility>
#include <vector>

namespace talvex {

class MachineState;
struct MainWindowState;

// The park and zero toggle buttons of the jog page.
enum class DirectMoveToggle { Park, Zero };

// What direct moves need of the main window.
class DirectMovePort {
public:
    virtual ~DirectMovePort() = default;
    // With the no-rights message unless silent.
    virtual bool CheckRight(RightId right, bool silent) = 0;
    virtual bool CheckHoming(bool proceed) = 0;
    virtual bool CheckMotionAllowed(bool inMaintenance, bool withDoorOpen) = 0;
    virtual void PrintMessage(const std::string& text) = 0;
    virtual void ResetHandWheel() = 0;
    virtual void StartTimer1() = 0;
    // The "all Axes" (0) / "XY only" (1) choice.
    virtual int OnlyXYChoice() = 0;
    // Length units per second; 0 rapid.
    virtual double ActJogSpeed() = 0;
    virtual void SetToggle(DirectMoveToggle toggle, bool pressed) = 0;
    virtual void EndHandwheelMode() = 0;
};

// Every axis holds a finite number.
bool IsFinitePosition(const AxisVector& p);

// Where a direct move goes: its clamped target, the height it travels at and whether its path
// (lift, traverse, descent) touches the keep-out box.
struct DirectMovePlan {
    AxisVector target;
    double safeZ = 0;
    bool hitsKeepout = false;
};

// The path from cur to target (machine coordinates) through the view's soft limits. With lift
// the move rises to the higher of both Z (and with "TreatWasZ" both W) first; without it the
// travel height is the target's own Z. onlyXY keeps every axis but X and Y where it is.
DirectMovePlan PlanDirectMove(const MachineState& view, const AxisVector& cur, const AxisVector& target,
                              bool onlyXY, bool lift);

class DirectMoves {
public:
    // Camera offset variables: tool to crosshair, X and Y.
    static constexpr int kCameraOffsetX = 978, kCameraOffsetY = 979;

    DirectMoves(DirectMovePort& port, MainWindowState& state) : port_(port), state_(state) {}

    // start false: stops the running action (an MDI line, macro or homing through the stop of a
    // direct action). start true: moves to target (machine coordinates) when nothing runs;
    // true when the move was sent.
    bool DirectMove(bool start, const AxisVector& target);
    // A move another command hands over (lift, rotary axes): every axis moves, whatever the
    // "XY only" choice says.
    bool MoveAllAxes(const AxisVector& target);
    // The given axes (logical axis, machine position) to their targets and every other axis
    // where it stands, after the homing question and the motion check like the operator's own
    // direct moves; true when the move was sent.
    bool MoveAxesTo(const std::vector<std::pair<int, double>>& targets);

    // The toggles, hotkeys and handwheel keys: a start when nothing runs, else a stop. A stop
    // asks no right and makes no check.
    void OnParkPos();
    void OnZeroPos();
    // 0..8 starts a move of that axis to its work zero, negative stops.
    void MoveToZero(int axis);
    // forward: by the camera offset, else back by it. True when the move started; a press while
    // an action runs only stops it.
    bool OnMoveToCamera(bool forward);

private:
    bool StartMove(const AxisVector& target, bool onlyXY, bool lift);
    // A stop of whatever runs; false when nothing did.
    bool StopAny();
    void ToggleMove(DirectMoveToggle toggle, const char* name, RightId right);
    // The right (none for 0), homing and the motion check; cur is the machine position.
    bool CanStart(RightId right, bool inMaintenance, AxisVector& cur);

    DirectMovePort& port_;
    MainWindowState& state_;
};

} // namespace talvex

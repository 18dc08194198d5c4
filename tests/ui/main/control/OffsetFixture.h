/*
 * Sets up a machine for tests of work offsets, the rotation dialog and direct moves, with no
 * hardware behind it. SetUp makes view_ the active state and backEnd_ the active back end;
 * offsets_ and moves_ then run their real logic, ask window_ for rights, homing and permission,
 * and leave their effects as counters, messages and command lines there or as calls in backEnd_. A
 * test sets the answers in window_ first, works offsets_ or moves_, and reads the records
 * afterwards. The rotation dialog follows the same path: window_ hands out a dialog whose
 * ShowModal runs rotateScript over a real RotationModel.
 */
#pragma once
// Work offsets and direct moves over the fake back end: one recording window behind both ports,
// a view with soft limits of +-1000 (Z -200..100) and a back end that reports a position.
#include "machine/MachineStateFixture.h"
#include "support/FakeBackEnd.h"
#include "ui/main/control/DirectMoves.h"
#include "ui/main/control/MainWindowState.h"
#include "ui/main/control/WorkOffsets.h"
#include "ui/operation/RotationModel.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace talvex::test {

// "Rotation" over its real model, worked by the window's script while it is shown; without a
// script it is cancelled.
class ScriptedRotateDialog : public RotateDialogPort {
public:
    explicit ScriptedRotateDialog(std::function<int(RotationModel&)> script) : script_(std::move(script)) {}
    // The angle is kept twice: shownAngle stays at what the caller set, while the model's angle
    // moves on with the script's steps.
    void SetAngle(double angle) override
    {
        shownAngle = angle;
        model_.SetAngle(angle);
    }
    // Calling an empty std::function throws, so script_ is tested first; what the script returns
    // becomes the dialog's result.
    int ShowModal() override { return script_ ? script_(model_) : kDialogCancel; }
    double GetAngle() override { return model_.GetAngle(); }
    bool IsAngleChanged() override { return model_.IsAngleChanged(); }
    bool IsAxisChanged(int code) override { return model_.IsAxisChanged(code); }
    double GetAxisStep(int code) override { return model_.GetAxisStep(code); }

    double shownAngle = 0;

private:
    // Filled when the dialog is made, so a test has to place the machine before the dialog opens.
    RotationModel model_{MachineRotaryPositions()};
    std::function<int(RotationModel&)> script_;
};

class RecordingOffsetWindow : public DirectMovePort, public WorkOffsetPort {
public:
    bool CheckRight(RightId right, bool silent) override
    {
        // A silent question gets the same answer as a loud one and differs only in leaving no
        // message.
        const bool held = !refusedRights.count(right);
        if (!held && !silent)
            messages.push_back("no right");
        return held;
    }
    bool CheckMotionAllowed(bool, bool) override
    {
        // Counted before the answer is given, so refused requests are in motionChecks too.
        ++motionChecks;
        if (!motionAllowed)
            messages.push_back("motion refused");
        return motionAllowed;
    }
    void PrintMessage(const std::string& text) override { messages.push_back(text); }
    void EndHandwheelMode() override { ++handwheelEnds; }
    bool CheckHoming(bool) override
    {
        ++homingChecks;
        return homed;
    }
    void ResetHandWheel() override {}
    void StartTimer1() override {}
    int OnlyXYChoice() override { return onlyXY; }
    double ActJogSpeed() override { return jogSpeed; }
    void SetToggle(DirectMoveToggle toggle, bool pressed) override
    {
        (toggle == DirectMoveToggle::Park ? parkToggle : zeroToggle) = pressed;
    }
    bool IsProgramRunning() override { return running; }
    void MarkMoved() override { ++moved; }
    void BeginDirectAction() override { ++suspended; }
    bool InterpreterValid() override { return interpreterValid; }
    std::uint32_t UsedOffsets() override { return usedOffsets; }
    void RebuildToolpath() override { ++rebuilds; }
    void ExecuteCommand(const std::string& line) override { commands.push_back(line); }
    void UpdateMachineTransform() override { ++transformUpdates; }
    void ShowCoordinateSystem(int index) override { shownSystem = index; }
    void SetDisplayState(int state) override { displayState = state; }
    bool LengthCompShown() override { return lengthComp; }
    void ShowLengthComp(bool on) override { lengthComp = on; }
    bool IsMachineRunning() override { return machineRunning; }
    std::unique_ptr<RotateDialogPort> MakeRotateDialog() override
    {
        ++rotateDialogs;
        auto dialog = std::make_unique<ScriptedRotateDialog>(rotateScript);
        // The raw pointer is taken while dialog still owns the object; after the return the caller
        // owns it and decides how long the pointer is good.
        lastRotateDialog = dialog.get();
        return dialog;
    }

    std::set<RightId> refusedRights;
    // Works the rotation dialog and gives its result.
    std::function<int(RotationModel&)> rotateScript;
    int rotateDialogs = 0;
    ScriptedRotateDialog* lastRotateDialog = nullptr; // valid only while it is shown
    bool machineRunning = false;
    bool motionAllowed = true, homed = true, running = false, interpreterValid = true, lengthComp = false;
    bool parkToggle = false, zeroToggle = false;
    int onlyXY = 0;
    double jogSpeed = 20;
    std::uint32_t usedOffsets = 0;
    int motionChecks = 0, homingChecks = 0, handwheelEnds = 0, moved = 0, suspended = 0, rebuilds = 0;
    // -1 tells "not called yet" apart from a call with 0.
    int transformUpdates = 0, shownSystem = -1, displayState = -1;
    std::vector<std::string> messages, commands;
};

class OffsetFixture : public MachineStateFixture {
protected:
    void SetUp() override
    {
        MachineStateFixture::SetUp();
        AxisParameters& axes = GetAxisParameters();
        // The wide limits go to all axes first and Z is narrowed afterwards; the other way round
        // the loop would overwrite Z's -200..100.
        for (AxisRecord& axis : axes.Axes) {
            axis.MinPosition = -1000;
            axis.MaxPosition = 1000;
        }
        axes.Axes[2].MinPosition = -200;
        axes.Axes[2].MaxPosition = 100;
        SetActiveState(view_);
        SetActiveBackEnd(&backEnd_);
    }

    // The back end's MoveTo and StopJog calls.
    std::vector<std::string> Moves() const
    {
        std::vector<std::string> moves;
        // rfind with position 0 tests the start of the text, so a MoveTo matches whatever its
        // coordinates, while StopJog has to match as a whole.
        for (const std::string& call : backEnd_.Calls())
            if (call.rfind("MoveTo", 0) == 0 || call == "StopJog")
                moves.push_back(call);
        return moves;
    }
    static AxisVector At(double x, double y, double z)
    {
        AxisVector p;
        p[0] = x;
        p[1] = y;
        p[2] = z;
        return p;
    }
    void SetKeepout(const Vector3D& min, const Vector3D& max)
    {
        MachineSettings& s = GetMachineSettings();
        s.AtcHasKeepout = true;
        s.AtcKeepoutMin = min;
        s.AtcKeepoutMax = max;
    }
    // G54 with the given offset as the current system.
    void SelectG54(const AxisVector& offset)
    {
        // The offset table counts from 0 and the system is selected by 1, so both numbers mean
        // G54. The offset is stored before the selection that takes it over.
        GetAxisParameters().Offsets[0] = offset;
        view_.SetCurrOffsetFromFile(1);
    }

    MachineState view_{"Test"};
    FakeBackEnd backEnd_;
    RecordingOffsetWindow window_;
    MainWindowState state_;
    // Members are built in the order they are declared: moves_ needs window_ and state_, and
    // offsets_ needs moves_ as well, so they have to stay below them.
    DirectMoves moves_{window_, state_};
    WorkOffsets offsets_{window_, state_, moves_};
};

} // namespace talvex::test

#pragma once
// A small milling machine (axes X Y Z A) for the interpreter's tests, and a recording stage that
// behaves like a simulating one: it applies every command to its view and keeps the view's
// position at the end of each move, so that read-backs find the machine where it went.
//
// Machine: X and Y -500..500, Z -200..100, A without practical limits; 1000 steps per mm (the
// position tolerance is 0.0005); 100 mm/s on every axis (F up to 6000); S 0..24000; centre
// tolerance 0.01; G54 = X100 Y50 Z-20, G55 = X-100; park position X400 Y300 Z50.
#include "core/Error.h"
#include "core/MessageList.h"
#include "interp/GCodeParser.h"
#include "machine/MachineCommand.h"
#include "machine/MachineStateFixture.h"
#include "support/RecordingFrontEnd.h"

#include <functional>
#include <string>
#include <vector>

namespace talvex::test {

class TrackingRecorder : public RecordingFrontEnd {
public:
    void AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until,
                 bool noTangentialTurn) override
    {
        RecordingFrontEnd::AddLine(target, feed, rapid, until, noTangentialTurn);
        if (attachedState)
            attachedState->SetPosition(target);
    }
    void AddArc(const AxisVector& target, const Vector3D& centre, double feed, int normalAxis,
                bool clockwise) override
    {
        RecordingFrontEnd::AddArc(target, centre, feed, normalAxis, clockwise);
        if (attachedState)
            attachedState->SetPosition(target);
    }
    void SetArcStart(const Vector3D& start, bool clockwise) override
    {
        RecordingFrontEnd::SetArcStart(start, clockwise);
        if (attachedState)
            attachedState->SetArcStart(start);
    }
    void AddCmd(const MachineCommand& command) override
    {
        RecordingFrontEnd::AddCmd(command);
        if (onCommand)
            onCommand(command);
    }
    int GetExecLevel() override { return execLevel; }

    // Called after each command is recorded (a back end holding at a program stop, say).
    std::function<void(const MachineCommand&)> onCommand;
};

class InterpreterFixture : public MachineStateFixture {
protected:
    static constexpr int kA = 4;

    void SetUp() override
    {
        MachineStateFixture::SetUp();
        SetLogLevel(2);
        AxisParameters& axes = GetAxisParameters();
        for (int a = 0; a < kAxisCount; ++a) {
            AxisRecord& r = axes.Axes[static_cast<std::size_t>(a)];
            r.Resolution = 1000;
            r.MaxVelocity = 100;
            r.WorkAcceler = 1000;
            r.MinPosition = -500;
            r.MaxPosition = 500;
        }
        axes.Axes[2].MinPosition = -200;
        axes.Axes[2].MaxPosition = 100;
        axes.Axes[3].MinPosition = -1e6;
        axes.Axes[3].MaxPosition = 1e6;
        axes.Offsets[0] = Axes({100, 50, -20});
        axes.Offsets[1] = Axes({-100});
        axes.ParkPos = Axes({400, 300, 50});
        axes.Validate(kMillingMachine);
        MachineSettings& settings = GetMachineSettings();
        settings.MinS = 0;
        settings.MaxS = 24000;
        settings.CenterTolerance = 0.01;
        settings.DefaultFeed = 1000;
        GetAxisMap().Build({kX, kY, kZ, kA}, kMillingMachine, axes);
        stage_.applyCommands = true;
        stage_.SetMachineState(&view_);
        SetActiveState(view_);
        RegisterMessageList(&messages_);
    }
    void TearDown() override
    {
        SetTangentialToolActive(false);
        SetActiveState(RealState());
        MachineStateFixture::TearDown();
    }

    // Runs a program text ("%" line included) as a main program; returns the stop state.
    int Run(const std::string& program)
    {
        const auto file = dir_.Write("prog.nc", program);
        parser_.NewMainFile(file.string());
        return RunLoaded();
    }
    int RunLoaded()
    {
        parser_.SetRunRange(0, 0);
        parser_.Attach(&stage_, &view_);
        parser_.Rewind();
        parser_.ClearUsedOffsets();
        stage_.Clear();
        return parser_.ExecuteProgram("%");
    }
    // The recorded calls that carry the given prefix.
    std::vector<std::string> Calls(const std::string& prefix) const
    {
        std::vector<std::string> found;
        for (const auto& line : stage_.lines)
            if (line.compare(0, prefix.size(), prefix) == 0)
                found.push_back(line);
        return found;
    }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < messages_.Count(); ++i)
            lines.push_back(messages_.LineAt(i));
        return lines;
    }

    MachineState view_{"Test"};
    TrackingRecorder stage_;
    GCodeParser parser_;
    MessageRing messages_;
};

} // namespace talvex::test

#pragma once
// The back end of Demo mode: programs, MDI lines, jogs and direct moves run on a simulated
// machine in real time. It is the last stage of the interpreter's chain and the BackEnd the main
// window commands, like the real machine, but instead of sending positions to a module it moves
// a simulated position every 10 ms by what the current feed times the feed override covers, so
// the position, line, feed and spindle displays behave as on a machine. Dwells and program stops
// take their time; inputs read idle; outputs are only stored.
//
// Use: construct it with the main window's interpreter, SetMachineState(&SimState()), Init();
// make it the active back end. To run a program attach the interpreter to it
// (GCodeParser::Attach(&simulation, view)) and call RunProgram.
//
// Threads: its worker runs every activity, the interpreter and the FrontEnd operations. The
// starting operations (RunProgram, ExecuteMdi, Jog, JogTwoAxes, MoveTo) return once the worker
// has taken them; Stop, StopJog, Resume and SetThc once it has acted (a running activity takes
// them at its next 10 ms step, a program stop within 100 ms). The overrides, outputs, inputs and
// getters act in the caller's thread on atomic fields; outputs and inputs under the I/O mapping's
// read lock, which they take themselves.
//
// Program stop (M0, M1): the run waits with the hold bit set and the executing bit clear. A jog
// or direct move may run meanwhile; it keeps the hold, and a stop while it runs ends only that
// move. Only Resume continues the program; Stop ends it with the user break. A program run or
// MDI line is refused during the hold.
#include "core/AxisVector.h"
#include "core/WorkerThread.h"
#include "interp/FrontEnd.h"
#include "machine/BackEnd.h"
#include "motion/MappedSegments.h"
#include "motion/WorkCommands.h"
#include "motion/WorkerBackEnd.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>
#include <mutex>

namespace talvex {

class GCodeParser;

// The pace of the simulated machine. Tests put in one that only counts.
class SimulationClock {
public:
    virtual ~SimulationClock() = default;
    // Called from the worker between two steps of the simulated machine.
    virtual void Sleep(int milliseconds) = 0;
};

// Wall-clock time. Sleeps run to deadlines, so the work between two steps does not slow the
// machine down; after a long stall (a debugger, a loaded system) the pace starts afresh.
class SteadySimulationClock : public SimulationClock {
public:
    void Sleep(int milliseconds) override;

private:
    std::chrono::steady_clock::time_point deadline_{};
};

class Simulation : public WorkerBackEnd {
public:
    static constexpr int kStepMs = 10;
    static constexpr double kStepSeconds = 0.01;
    static constexpr int kHoldPollMs = 100;

    // Without a clock the machine runs in real time. Neither argument is owned; the interpreter
    // is the one RunProgram runs, the clock lives as long as this object.
    explicit Simulation(GCodeParser& interpreter, SimulationClock* clock = nullptr);
    ~Simulation() override;

    // ---- FrontEnd: called by the interpreter in the worker ---------------------------------
    void AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until,
                 bool noTangentialTurn) override;
    void AddArc(const AxisVector& target, const Vector3D& centre, double feed, int normalAxis,
                bool clockwise) override;
    void SetArcStart(const Vector3D& start, bool clockwise) override;
    void AddCmd(const MachineCommand& command) override;
    // The simulated machine never lags: the view takes its position.
    void WaitForMachine() override;
    int GetExecLevel() override { return kExecSimulation; }
    void SetLineTag(int line) override;
    // 0: no limit.
    void SetMaxRpm(double rpm) override;
    void ReadbackPosition(AxisVector& position) override;

    // ---- BackEnd -------------------------------------------------------------------------
    bool Init() override;
    // Stores the state of a mapped output; nothing for an output without a signal.
    void SetOutputNow(int signal, bool on) override;
    // An idle input: false, or true for an inverted one; the emergency stop (1) is never pressed.
    bool GetInput(int signal) override;
    bool GetOutput(int signal) override;
    // Acts at once, also on a move under way.
    void SetFeedOverride(double percent) override;
    // Kept so that S times the override stays within the maximum spindle speed.
    void SetSpindleOverride(double percent) override;
    double GetFeedOverride() override;
    double GetSpindleOverride() override;
    void GetActPos(AxisVector& position) override;
    double GetFeed() override; // per minute
    double GetSpindleSpeed() override;
    int GetState() override { return -1; }
    int GetCursor() override;

    // Seconds the last move or dwell ran past its end, by which the next one starts ahead.
    double GetTimeCarry() const { return timeCarry_; }

protected:
    // ---- the worker's hooks ------------------------------------------------------------------
    void ExecuteJog(const JogRequest& jog) override { SimulateJog(jog); }
    void ExecuteMoveTo(const MoveRequest& move) override { SimulateMoveTo(move); }
    // Torch height control: only its state; nothing is sent anywhere.
    void ExecuteCommand(WorkCmd& command, bool& replied) override;
    void StartingActivity() override;
    void RunEnded() override;
    void HoldPause() override { Wait(kHoldPollMs); }

private:
    void RaiseRangeError(int check, int code);
    void Wait(int milliseconds);

    void AddLineInternal(const AxisVector& delta, double length, bool rapid);
    void AddMappedLine(const AxisVector& target, double feed);
    // A path that is not straight in machine coordinates, in the straight pieces the real
    // machine lays (LayMappedPieces), the last one to its exact end: pointAt(s) is the machine
    // point at s in 0..end, h the first guess of a step in s, velocity the planned one. Every
    // piece is checked against the limits before the first one runs.
    std::vector<MappedPiece> MappedPieces(double end, double h, double velocity,
                                          const std::function<AxisVector(double)>& pointAt);
    void LayPieces(double end, double h, double velocity, const std::function<AxisVector(double)>& pointAt);
    void AddPlainArc(const AxisVector& start, const Vector3D& centre, int normalAxis, double radius,
                     double startAngle, double endAngle, double helix, double duration, double knifeOffset);
    void AddPiecedArc(const AxisVector& start, const Vector3D& centre, int normalAxis, double radius,
                      double startAngle, double endAngle, double helix, double duration, double knifeOffset);
    void SimulateDwell(double seconds);
    void SimulateHome(int mask);
    void SimulatePause();
    void SimulateJog(const JogRequest& jog);
    void SimulateMoveTo(const MoveRequest& move);
    void SimulateStraightMove(const AxisVector& target, double speed);

    AxisVector Position() const;
    void SetPosition(const AxisVector& position);
    // What the position advances with: the programmed feed times the override, within the
    // move's maximum.
    double EffectiveFeed() const;

    SteadySimulationClock steadyClock_;
    SimulationClock* clock_;

    mutable std::mutex positionMutex_;
    AxisVector position_; // machine coordinates

    // Units per second. The effective feed follows from them at every step, so an override set
    // from the caller's thread acts at once.
    std::atomic<double> feed_{0};
    std::atomic<double> maxFeed_{0}; // 0 before the first move
    std::atomic<double> feedFactor_{1};
    std::atomic<double> spindleOverride_{100};
    std::atomic<double> spindleSpeed_{0}; // signed: M3 positive, M4 negative
    std::atomic<double> programmedS_;
    std::atomic<double> maxRpm_{0};
    std::atomic<int> cursor_{0};
    double timeCarry_ = 0;
};

} // namespace talvex

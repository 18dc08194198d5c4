#pragma once
// What the back ends that run their activities in a worker (the real machine and the
// simulation) share: the posting side, where each operation builds its WorkCmd and waits until
// the worker has taken it, and the worker's state machine: the run-state word, the command step,
// the run of a program or MDI line, the activities (jog, direct move, homing), stop and resume,
// the hold of a program stop and the break check. What differs (a module to stream to, simulated
// time) each back end fills in through the hooks below.
//
// Run states: a start (run, MDI line, jog, move, homing) is ignored while something executes; a
// run or MDI line also while a program is held or a handwheel jog runs. Program stop (M0, M1):
// the program waits with the hold bit set and the executing bit clear; a jog, move or homing may
// run meanwhile and keeps the hold, and a stop while it runs ends only that activity. Only Resume
// continues the program; Stop with no activity running ends it with the user break. The error of
// a command taken inside a running activity's break check is told and leaves that activity
// running. A stop during the end macros does not break them; a quit ends everything at the next
// break check.
#include "core/WorkerThread.h"
#include "interp/FrontEnd.h"
#include "machine/BackEnd.h"
#include "motion/WorkCommands.h"

#include <atomic>
#include <string>
#include <thread>

namespace talvex {

class GCodeParser;
class MachineState;

class WorkerBackEnd : public FrontEnd, public BackEnd, public WorkerThread {
public:
    // The interpreter is the one RunProgram runs; not owned.
    explicit WorkerBackEnd(GCodeParser& interpreter) : parser_(&interpreter) {}

    // The executing bit of the run-state word, not whether the worker thread runs.
    using BackEnd::IsRunning;

    void RunProgram() override;
    void Stop(bool flag) override;
    void Resume() override;
    // A jog of one axis: the second axis is -1.
    void Jog(int axis, bool positive, double step, double speed, bool snap) override;
    void JogTwoAxes(int axis, bool positive, int axis2, bool positive2, double step, double speed,
                    bool snap) override;
    void MoveTo(const AxisVector& target, double feed, double safeZ, bool direct) override;
    void ExecuteMdi(const std::string& text) override;
    void StopJog() override;
    void SetThc(bool on) override;

    // The break check: runs a waiting command; throws the user break for a stop taken now
    // (not while the end macros run) and after a quit.
    int Callback(int line) override;
    // Clears the stop and hold state before the end macros.
    void ClearBreak() override;
    void SetRunPhase(int phase) override { runPhase_ = phase; }
    int GetRunPhase() override { return runPhase_.load(); }

protected:
    void WorkerLoop() override;
    // Takes the next command and executes it; every command is replied to once.
    void WorkerStep();
    // The hold of M0 and M1, in the worker: until Resume, a stop or a quit.
    void HoldProgram();
    // The error at the program position, or plain for an activity (which has none, and must not
    // mark a held program as failed).
    [[noreturn]] void Raise(int code);
    bool OnWorker() const { return workerId_.load() == std::this_thread::get_id(); }

    // ---- hooks --------------------------------------------------------------------------------
    // Each activity runs in the worker until it ends or a break unwinds it.
    virtual void ExecuteJog(const JogRequest& jog) = 0;
    virtual void ExecuteMoveTo(const MoveRequest& move) = 0;
    virtual void ExecuteHome(int axisMask, int mode);
    // The commands the state machine does not know (overrides, outputs, polls).
    virtual void ExecuteCommand(WorkCmd& command, bool& replied);
    // Before every command.
    virtual void BeforeCommand() {}
    // The view a run or MDI line works on; without one an MDI line is refused.
    virtual MachineState* RunView() { return attachedState; }
    // A run, MDI line or activity starts; a run or MDI line has ended.
    virtual void StartingActivity() {}
    virtual void RunEnded() {}
    // The program has stops held off (M53): a stop becomes a deferred break.
    virtual bool StopsHeldOff() { return false; }
    virtual void StopHandwheelJog() {}
    // A stop with nothing running or held.
    virtual void StopWhileIdle() {}
    // The user break is about to be thrown from the break check.
    virtual void BreakTaken() {}
    // One round of the hold: its pause, and what runs after the break check.
    virtual void HoldPause() = 0;
    virtual void HoldPoll() {}

    // Posts a command of a code, a first flag, a first integer and a first value.
    void Post(std::int32_t code, bool flag = false, std::int32_t arg = 0, double value = 0);

    GCodeParser* parser_;
    // 0 normal, 2 the end macros run.
    std::atomic<int> runPhase_{0};
    // Activities outside the interpreter that run (their errors are their own, not the program's).
    int activityDepth_ = 0;

private:
    void Execute(WorkCmd& command, bool& replied);
    void RunInterpreter(WorkCmd& command, bool& replied);
    void RunActivity(WorkCmd& command, bool& replied);
    // A jog or direct move to no number, or a direct move beyond the soft limits while they are
    // on: the error that refuses it; 0 otherwise.
    int ActivityRefusal(int code, const JogRequest& jog, const MoveRequest& move);
    void StopCommand();
    void ResumeCommand();

    // Worker only: nesting of steps (commands run inside the break check), and whether the
    // running activity was started in a program stop.
    int stepDepth_ = 0;
    bool holdActivity_ = false;
    std::atomic<std::thread::id> workerId_{};
};

struct InterpreterRun {
    bool ok = false;     // the interpreter ended the run without an error
    bool broken = false; // the run ended by the user break
};

// In the worker, for the run command: runs `parser`'s program (no text) or the command's MDI
// line on a temporary interpreter attached to the stage and the view, which stands in `parser`
// until the line has ended. Replies to the command once the run is set up; the stage's torch
// height control is armed for the run and reset after it, and `hook` is the interpreter's break
// check meanwhile. Errors that escape the interpreter go to the message list.
InterpreterRun RunInterpreterFor(WorkCmd& command, bool& replied, GCodeParser*& parser, FrontEnd& stage,
                                 MachineState* view, CallBackHook& hook);

} // namespace talvex

#pragma once
// What the back ends that run their activities in a worker (the real machine and the
// simulation) share: the posting side, where each operation builds its WorkCmd and waits until
// the worker has taken it, and the worker's run of a program or MDI line.
#include "core/WorkerThread.h"
#include "machine/BackEnd.h"

#include <string>

namespace talvex {

class FrontEnd;
class GCodeParser;
class MachineState;

class WorkerBackEnd : public BackEnd, public WorkerThread {
public:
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

protected:
    // Posts a command of a code, a first flag, a first integer and a first value.
    void Post(std::int32_t code, bool flag = false, std::int32_t arg = 0, double value = 0);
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

#include "motion/WorkerBackEnd.h"

#include "core/Error.h"
#include "core/Logging.h"
#include "core/MessageList.h"
#include "interp/FileParser.h"
#include "interp/FrontEnd.h"
#include "interp/GCodeParser.h"
#include "machine/MachineState.h"
#include "motion/WorkCommands.h"
#include "motionrules/SoftLimits.h"

#include <cmath>
#include <exception>
#include <memory>

namespace talvex {

namespace {

constexpr std::uint32_t kStartClears =
    kRunBreakRequested | kRunHold | kRunDone | kRunError | kRunNoBreakException | kRunDeferredBreak;

bool IsFinite(const AxisVector& p)
{
    for (int axis = 0; axis < kAxisCount; ++axis)
        if (!std::isfinite(p[axis]))
            return false;
    return true;
}

} // namespace

void WorkerBackEnd::Post(std::int32_t code, bool flag, std::int32_t arg, double value)
{
    WorkCmd command(code);
    command.flag1 = flag;
    command.arg1 = arg;
    command.value1 = value;
    SendCommand(command);
}

void WorkerBackEnd::RunProgram()
{
    Post(kWorkRun);
}

void WorkerBackEnd::Stop(bool flag)
{
    Post(kWorkStop, flag);
}

void WorkerBackEnd::Resume()
{
    Post(kWorkResume);
}

void WorkerBackEnd::Jog(int axis, bool positive, double step, double speed, bool snap)
{
    JogTwoAxes(axis, positive, -1, false, step, speed, snap);
}

void WorkerBackEnd::JogTwoAxes(int axis, bool positive, int axis2, bool positive2, double step, double speed,
                               bool snap)
{
    WorkCmd command = JogCommand({axis, positive, axis2, positive2, step, speed, snap});
    SendCommand(command);
}

void WorkerBackEnd::MoveTo(const AxisVector& target, double feed, double safeZ, bool direct)
{
    WorkCmd command = MoveCommand({target, feed, safeZ, direct});
    SendCommand(command);
}

void WorkerBackEnd::ExecuteMdi(const std::string& text)
{
    const std::string copy = text;
    WorkCmd command(kWorkRun);
    command.SetText(&copy);
    SendCommand(command);
}

void WorkerBackEnd::StopJog()
{
    Post(kWorkStopJog);
}

void WorkerBackEnd::SetThc(bool on)
{
    Post(kWorkThc, on);
}

// ---- the worker ------------------------------------------------------------------------------

void WorkerBackEnd::WorkerLoop()
{
    workerId_ = std::this_thread::get_id();
    while ((runState.load() & kRunTerminate) == 0)
        WorkerStep();
}

void WorkerBackEnd::WorkerStep()
{
    WorkCmd* command = GetCommand();
    if (!command)
        return;
    bool replied = false;
    BeforeCommand();
    ++stepDepth_;
    try {
        Execute(*command, replied);
    } catch (const Error_t& error) {
        // A command taken inside a running activity's break check leaves that activity's bit.
        if (stepDepth_ == 1)
            runState &= ~kRunExecuting;
        Print(ErrorText(error));
    } catch (const std::exception& error) {
        if (stepDepth_ == 1)
            runState &= ~kRunExecuting;
        Print(error.what());
    }
    --stepDepth_;
    if (!replied)
        command->Reply();
}

void WorkerBackEnd::Execute(WorkCmd& command, bool& replied)
{
    switch (command.code) {
    case kWorkRun:
        RunInterpreter(command, replied);
        break;
    case kWorkStop:
    case kWorkStopJog:
        StopCommand();
        break;
    case kWorkResume:
        ResumeCommand();
        break;
    case kWorkQuit:
        runState |= kRunTerminate;
        break;
    case kWorkJog:
    case kWorkMoveTo:
    case kWorkHome:
        RunActivity(command, replied);
        break;
    default:
        ExecuteCommand(command, replied);
        break;
    }
}

void WorkerBackEnd::ExecuteCommand(WorkCmd&, bool&) {}

void WorkerBackEnd::ExecuteHome(int, int) {}

void WorkerBackEnd::RunInterpreter(WorkCmd& command, bool& replied)
{
    const std::uint32_t state = runState.load();
    // Busy, or a program waits at a program stop: a second run would start under it. A
    // handwheel jog keeps the machine in its own mode.
    if ((state & (kRunExecuting | kRunHold | kRunHandwheelJog)) != 0)
        return;
    MachineState* view = RunView();
    // An MDI line needs a view, a program an interpreter attached to a chain.
    if (command.Text() ? !view : !parser_->GetChain())
        return;
    runState = (state & ~kStartClears) | kRunExecuting;
    StartingActivity();

    // The interpreter clears the break before the end macros of a stopped run: its error tells
    // that the run was broken off (by a deferred break too).
    const InterpreterRun run = RunInterpreterFor(command, replied, parser_, *this, view, *this);
    RunEnded();

    std::uint32_t end = runState.load() & ~(kRunExecuting | kRunDeferredBreak);
    if (!run.ok)
        end |= kRunError;
    if (run.broken)
        end |= kRunBreakRequested;
    if ((end & kRunBreakRequested) == 0)
        end |= kRunDone;
    runState = end;
}

void WorkerBackEnd::RunActivity(WorkCmd& command, bool& replied)
{
    const std::uint32_t state = runState.load();
    if ((state & (kRunExecuting | kRunHandwheelJog)) != 0)
        return;
    const int code = command.code;
    const JogRequest jog = JogRequestOf(command);
    const MoveRequest move = MoveRequestOf(command);
    const int mask = command.arg1;
    if (const int refusal = ActivityRefusal(code, jog, move)) {
        Print(ErrorText(Error_t(refusal)));
        return;
    }
    // In a program stop the activity keeps the hold: the program goes on only on Resume.
    const bool inHold = (state & kRunHold) != 0;
    if (inHold)
        runState = (state & ~(kRunBreakRequested | kRunNoBreakException)) | kRunExecuting;
    else
        runState = (state & ~kStartClears) | kRunExecuting;
    // A move outside a program belongs to no program line; a held program keeps its line.
    if (!inHold)
        SetLineTag(0);
    // A cause the window gave for a stop that came after the last action ended is not this one's.
    TakeStopCause();
    StartingActivity();
    command.Reply();
    replied = true;

    holdActivity_ = inHold;
    ++activityDepth_;
    try {
        if (code == kWorkJog)
            ExecuteJog(jog);
        else if (code == kWorkMoveTo)
            ExecuteMoveTo(move);
        else
            ExecuteHome(mask, 0);
    } catch (const Error_t& error) {
        if (error.code != kErrUserBreak)
            Print(ErrorText(error));
    } catch (const std::exception& error) {
        Print(error.what());
    }
    --activityDepth_;
    holdActivity_ = false;
    // A jog or move the window stopped for the door or an alarm input says so; the homing has
    // told its own.
    if (const int cause = TakeStopCause(); cause != 0)
        Print(ErrorText(Error_t(cause)));
    // A stop during an activity in the hold ended only that activity: the program stays held.
    if (inHold)
        runState &= ~(kRunExecuting | kRunBreakRequested | kRunNoBreakException);
    else
        runState &= ~kRunExecuting;
}

int WorkerBackEnd::ActivityRefusal(int code, const JogRequest& jog, const MoveRequest& move)
{
    // No number would reach the drives as one: the module gives the link up, or the move never ends.
    if (code == kWorkJog)
        return std::isfinite(jog.step) && std::isfinite(jog.speed) ? kOk : kErrNumberOutOfRange;
    if (code != kWorkMoveTo)
        return kOk;
    if (!IsFinite(move.target) || !std::isfinite(move.speed) || (!move.direct && !std::isfinite(move.safeZ)))
        return kErrNumberOutOfRange;
    // The soft limits hold whoever asks; the detour's height is where the target is crossed.
    const MachineState* view = RunView();
    if (!view || !view->IsSoftLimits())
        return kOk;
    AxisVector across = move.target;
    across[2] = move.safeZ;
    if (!AllAxesWithinLimits(*view, move.target) || (!move.direct && !AllAxesWithinLimits(*view, across)))
        return kErrNumberOutOfRange;
    return kOk;
}

void WorkerBackEnd::StopCommand()
{
    if (runPhase_.load() != 0)
        LogMessage(0x14, "StopJog/Prg != execStd");
    const std::uint32_t state = runState.load();
    if ((state & kRunHandwheelJog) != 0) {
        StopHandwheelJog();
        return;
    }
    if (holdActivity_) {
        // Ends the activity started in the hold, not the held program.
        LogMessage(0x23, "StopJog/Prg stateBreak");
        runState |= kRunBreakRequested;
        return;
    }
    if ((state & (kRunExecuting | kRunHold)) == 0) {
        StopWhileIdle();
        return;
    }
    const bool held = (state & kRunHold) != 0;
    // M53 holds a stop off for a program only; a jog or move always stops.
    if (!held && activityDepth_ == 0 && StopsHeldOff()) {
        LogMessage(0x23, "StopJog/Prg deferred Break");
        runState = (state | kRunDeferredBreak) & ~kRunHold;
        return;
    }
    LogMessage(0x23, "StopJog/Prg stateBreak");
    // A held program unwinds from here and runs its end macros: it executes again until it has
    // ended, so nothing else starts under it.
    runState = ((state | kRunBreakRequested) & ~kRunHold) | (held ? kRunExecuting : 0u);
}

void WorkerBackEnd::ResumeCommand()
{
    const std::uint32_t state = runState.load();
    // An activity in the hold must end before the program goes on.
    if ((state & kRunHold) == 0 || holdActivity_ || (state & kRunHandwheelJog) != 0)
        return;
    runState =
        (state & ~(kRunBreakRequested | kRunHold | kRunError | kRunNoBreakException | kRunDeferredBreak)) |
        kRunExecuting;
}

void WorkerBackEnd::ClearBreak()
{
    runState &= ~(kRunBreakRequested | kRunHold | kRunError | kRunNoBreakException | kRunDeferredBreak);
}

int WorkerBackEnd::Callback(int)
{
    bool stepped = false;
    if (IsCommandPending()) {
        WorkerStep();
        stepped = true;
    }
    const std::uint32_t state = runState.load();
    // A stop is taken as it arrives, so a break already taken does not throw again and the end
    // macros of a stopped run still run; a stop does not break the end macros. A quit ends
    // everything: the worker is going.
    const bool stop = stepped && (state & kRunBreakRequested) != 0 && runPhase_.load() <= 0;
    const bool quit = (state & kRunTerminate) != 0;
    if ((stop || quit) && (state & kRunNoBreakException) == 0) {
        BreakTaken();
        LogMessage(0x23, "Throw UserBreak m_state= %X", static_cast<unsigned>(state));
        Raise(kErrUserBreak);
    }
    return static_cast<int>(state);
}

void WorkerBackEnd::Raise(int code)
{
    if (activityDepth_ > 0 || !parser_)
        throw Error_t(code);
    RaiseParserError(*parser_, code);
}

void WorkerBackEnd::HoldProgram()
{
    runState = (runState.load() & ~kRunExecuting) | kRunHold;
    // A quit ends the hold also where the break check must not throw.
    while ((runState.load() & (kRunHold | kRunTerminate)) == kRunHold) {
        HoldPause();
        Callback(0);
        HoldPoll();
    }
}

// ---- the interpreter's run ----------------------------------------------------------------------

InterpreterRun RunInterpreterFor(WorkCmd& command, bool& replied, GCodeParser*& parser, FrontEnd& stage,
                                 MachineState* view, CallBackHook& hook)
{
    GCodeParser* const mainParser = parser;
    const std::string* text = command.Text();
    const std::string line = text ? *text : std::string();
    std::unique_ptr<GCodeParser> mdi;
    if (text) {
        mdi = std::make_unique<GCodeParser>(FileParser::kMdiText, line);
        mdi->SetRunToolChangeMode(mainParser->TakeNextRunToolChangeMode());
        mdi->Attach(&stage, view);
        parser = mdi.get();
    }
    command.Reply();
    replied = true;

    GCodeParser& running = *parser;
    stage.GetThc().Arm();
    running.SetProgressHook(&hook);
    InterpreterRun run;
    try {
        running.ExecuteProgram("%");
        run.ok = running.IsOk();
    } catch (const Error_t& error) {
        // The interpreter catches the program's errors; what reaches here came after its end.
        Print(ErrorText(error));
    } catch (const std::exception& error) {
        Print(error.what());
    }
    run.broken = running.GetErrorCode() == kErrUserBreak;
    // The line's own interpreter goes with it: its error is shown now, as a program's is at its end.
    if (mdi && !run.ok && !run.broken && !mdi->GetErrorMessage().empty())
        Print(mdi->GetErrorMessage());
    running.SetProgressHook(nullptr);
    parser = mainParser;
    mdi.reset();
    stage.GetThc().Reset();
    return run;
}

} // namespace talvex

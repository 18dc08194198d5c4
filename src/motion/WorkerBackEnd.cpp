#include "motion/WorkerBackEnd.h"

#include "core/Error.h"
#include "core/MessageList.h"
#include "interp/FileParser.h"
#include "interp/FrontEnd.h"
#include "interp/GCodeParser.h"
#include "motion/WorkCommands.h"

#include <exception>
#include <memory>

namespace talvex {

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
    running.SetProgressHook(nullptr);
    parser = mainParser;
    mdi.reset();
    stage.GetThc().Reset();
    return run;
}

} // namespace talvex

#include "ui/main/control/DirectActions.h"

#include "core/Directories.h"
#include "core/Error.h"
#include "core/Logging.h"
#include "core/MessageList.h"
#include "core/Translate.h"
#include "interp/FileParser.h"
#include "interp/GCodeParser.h"
#include "interp/PrgExecState.h"
#include "machine/AxisParameters.h"
#include "machine/BackEnd.h"
#include "machine/MachineState.h"
#include "ui/main/control/Jogging.h"
#include "ui/main/control/MainWindowState.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>

namespace talvex {

namespace {

constexpr int kLogDirectAction = 0x24;

} // namespace

bool IsFaultState(int code)
{
    return code != kStatusDemo && code != kStatusReady && code != kStatusMaintenance && code != kStatusHandwheel;
}

double MoveDetectDistance()
{
    double resolution = 1;
    for (const AxisRecord& axis : GetAxisParameters().Axes)
        resolution = std::max(resolution, axis.Resolution);
    return 0.5 / resolution;
}

DirectActions::DirectActions(DirectActionParts parts) : parts_(std::move(parts)) {}

bool DirectActions::StartMacro(const std::string& line)
{
    if (ActionState() == kActionMdi) {
        queue_.push_back(line);
        return true;
    }
    DirectActionPort& port = *parts_.port;
    // Only the homing run itself, written exactly so, may start before the machine is homed.
    if (line.compare(0, 3, "G74") != 0 && !port.CheckHoming(true))
        return false;
    if (!port.CheckMotionAllowed(false, false))
        return false;
    port.ResetHandWheel();
    BeginAction();
    port.ExecuteCommand(line);
    return true;
}

void DirectActions::BeginAction()
{
    DirectActionPort& port = *parts_.port;
    ActionState() = kActionMdi;
    parts_.exec->Suspend();
    MachineState* view = parts_.view ? parts_.view() : nullptr;
    if (view)
        view->ClearChangeFlags();
    port.EnableJogging();
    port.ShowStartPressed();
    if (BackEnd* backEnd = parts_.backEnd ? parts_.backEnd() : nullptr) {
        backEnd->GetActPos(startPosition_);
        // A cause left by a stop of a program run is not this action's.
        backEnd->TakeStopCause();
    }
    port.DirectActionStarted();
    if (parts_.programStartTime && parts_.clock)
        *parts_.programStartTime = parts_.clock();
}

void DirectActions::StopMdi()
{
    if (ActionState() != kActionMdi)
        return;
    ClearQueue();
    StopDirectAction(ActionState(), parts_.backEnd ? parts_.backEnd() : nullptr);
}

void DirectActions::StopMacro()
{
    const int action = ActionState();
    if (action == kActionNone)
        return;
    LogMessage(kLogUserActions | 3, "UserMacro stopped");
    ClearQueue();
    BackEnd* backEnd = parts_.backEnd ? parts_.backEnd() : nullptr;
    // An MDI line or macro is only asked to stop: its follow-up restores the program's flags.
    if (!StopDirectAction(ActionState(), backEnd)) {
        if (backEnd)
            backEnd->StopJog();
        ActionState() = kActionNone;
    }
    parts_.port->EnableJogging();
}

bool DirectActions::InvokeUserMacro(int number)
{
    if (number < 1 || number > 20)
        return false;
    if (ActionState() != kActionNone || parts_.exec->IsRunning())
        return false;
    LogMessage(kLogUserActions | 3, "UserAction: invoke UserMacro #%d", number);
    DirectActionPort& port = *parts_.port;
    if (!port.CheckRight(Rights::SpecialStartMacros, false))
        return false;
    if (!port.CheckHoming(true) || !port.CheckMotionAllowed(true, false))
        return false;
    port.ResetHandWheel();
    port.EnableMacroButtons(false, true);
    char name[16];
    std::snprintf(name, sizeof name, "User%02d.txt", number);
    if (!StartMacro("CALL \"" + std::string(name) + "\""))
        return false;
    // The call runs the file from its label, in the simulation from "Simulation": without it the
    // macro ends at once with nothing done. A missing file the interpreter warns of itself.
    BackEnd* backEnd = parts_.backEnd ? parts_.backEnd() : nullptr;
    const std::string_view label = backEnd && backEnd->GetState() == kStatusDemo ? "Simulation" : "%";
    const std::string path = GCodeParser::FindFileInFolder(GetMacroDir(), name);
    if (!path.empty() && !FileHasLabel(path, label))
        Print(NoLabelNote(name, label));
    return true;
}

bool DirectActions::LineEnded(std::uint32_t runFlags)
{
    // The line's interpreter saw a break only: a stop for the door or an alarm input is told
    // with its cause. Taken at every end, so that it is never told for a later one.
    BackEnd* backEnd = parts_.backEnd ? parts_.backEnd() : nullptr;
    const int cause = backEnd ? backEnd->TakeStopCause() : 0;
    if (cause != 0 && (runFlags & kRunBreakRequested) != 0)
        Print(ErrorText(Error_t(cause)));
    // A stopped line ends without "done"; an error or a fault ends whatever waits behind it.
    if ((runFlags & kRunError) != 0 || (runFlags & kRunDone) == 0 || MachineFaulted())
        ClearQueue();
    if (!queue_.empty()) {
        if (parts_.port->CheckMotionAllowed(false, false)) {
            const std::string next = queue_.front();
            queue_.pop_front();
            LogMessage(kLogDirectAction, "MDI StartMacro() nextCmd queued");
            parts_.port->ExecuteCommand(next);
            return true;
        }
        ClearQueue();
    }
    CloseAction();
    return false;
}

void DirectActions::CloseAction()
{
    PrgExecState& exec = *parts_.exec;
    exec.Resume();
    if (BackEnd* backEnd = parts_.backEnd ? parts_.backEnd() : nullptr) {
        AxisVector position = startPosition_;
        backEnd->GetActPos(position);
        position -= startPosition_;
        const double limit = parts_.moveDetectDistance ? parts_.moveDetectDistance() : MoveDetectDistance();
        if (position.Length() > limit)
            exec.MarkMoved();
    }
    parts_.port->RebuildIfOffsetsChanged();
}

void DirectActions::ClearQueue()
{
    if (queue_.empty())
        return;
    const int dropped = static_cast<int>(queue_.size());
    queue_.clear();
    LogMessage(kLogDirectAction, "MDI queue cleared, %d lines dropped", dropped);
    Print(FormatTranslated("%d waiting MDI lines dropped", dropped));
}

bool DirectActions::MachineFaulted()
{
    BackEnd* backEnd = parts_.backEnd ? parts_.backEnd() : nullptr;
    if (!backEnd)
        return false;
    return IsFaultState(backEnd->GetState());
}

} // namespace talvex

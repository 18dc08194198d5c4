#pragma once
// MDI lines, macro calls and the commands other parts of the window build ("G74", "M6", "M66",
// "G79", "M61") run as one direct action at a time: the first starts after the homing and motion
// guards, later ones wait in the MDI queue and the program follow-up starts them one by one.
// A stop, a line that ends with an error and a fault end the queue as well, so nothing queued
// runs unchecked after them. Without the toolkit; GUI thread only.
#include "core/AxisVector.h"
#include "core/Rights.h"
#include "ui/main/control/roads/ProgramRoad.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <string>

namespace talvex {

class BackEnd;
class MachineState;
class PrgExecState;

// What the direct actions need of the main window.
class DirectActionPort {
public:
    virtual ~DirectActionPort() = default;
    // A right, with the no-rights message unless silent.
    virtual bool CheckRight(RightId right, bool silent) = 0;
    virtual bool CheckHoming(bool proceed) = 0;
    // Prints its own reason when it refuses.
    virtual bool CheckMotionAllowed(bool inMaintenance, bool withDoorOpen) = 0;
    // The handwheel module's panel out of its current mode, when there is one.
    virtual void ResetHandWheel() = 0;
    virtual void EnableJogging() = 0;
    // The program start button shows its pressed picture.
    virtual void ShowStartPressed() = 0;
    // The one road of a G-code line to the back end.
    virtual void ExecuteCommand(const std::string& line) = 0;
    // The run and stop buttons of the user macro list.
    virtual void EnableMacroButtons(bool run, bool stop) = 0;
    // An action starts: the offsets keep its coordinate system for RebuildIfOffsetsChanged.
    virtual void DirectActionStarted() = 0;
    // While the action's state stands: the preview follows offsets the action changed.
    virtual void RebuildIfOffsetsChanged() = 0;
};

struct DirectActionParts {
    DirectActionPort* port = nullptr;
    PrgExecState* exec = nullptr;
    std::function<BackEnd*()> backEnd;
    std::function<MachineState*()> view; // the actual machine state
    WallSeconds clock;
    int* actionState = nullptr;            // the window's ActionState
    std::int64_t* programStartTime = nullptr; // the program road's ProgramStartTime
    // Distance over the nine axes beyond which a direct action counts as a move of the machine.
    std::function<double()> moveDetectDistance;
};

// A back end state that is a fault: neither ready, demo, maintenance nor handwheel jog.
bool IsFaultState(int code);

// 0.5 divided by the largest axis resolution, the largest counting as at least 1.
double MoveDetectDistance();

class DirectActions {
public:
    explicit DirectActions(DirectActionParts parts);

    // Starts the line as the direct action, or queues it behind the running one. False when a
    // guard refused it (the guard has told the operator); nothing changed then.
    bool StartMacro(const std::string& line);
    // The start step of every direct action, for a line the caller sends itself: the MDI state,
    // the program state suspended, the change flags, start position and start time noted.
    void BeginAction();
    // The MDI dialog's stop: asks the back end to stop; the follow-up ends the action.
    void StopMdi();
    // The stop macro button: stops any direct action. An MDI line or macro ends in the
    // follow-up, so its saved program flags come back.
    void StopMacro();
    // User macro 1..20 by its file "UserNN.txt". False when refused.
    bool InvokeUserMacro(int number);

    // The follow-up found the running MDI line or macro ended (back end idle, no hold); runFlags
    // are the back end's. True when it started the next queued line: the tick ends there.
    // Otherwise the action's state is closed and the program road's end tells the window. A line
    // the window stopped for the door or an alarm input is told with that cause.
    bool LineEnded(std::uint32_t runFlags);
    // Drops every queued line with one message line; nothing when the queue is empty.
    void ClearQueue();

    const std::deque<std::string>& Queue() const { return queue_; }
    const AxisVector& StartPosition() const { return startPosition_; }

private:
    int& ActionState() { return *parts_.actionState; }
    // The back end's state is a fault: neither ready, demo, maintenance nor handwheel jog.
    bool MachineFaulted();
    // The program's flags back, a move of the machine noted, the preview rebuilt for changed
    // offsets.
    void CloseAction();

    DirectActionParts parts_;
    std::deque<std::string> queue_;
    AxisVector startPosition_;
};

} // namespace talvex

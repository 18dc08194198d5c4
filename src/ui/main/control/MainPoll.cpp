/*
 * Runs the main window's periodic poll, in which one tick carries fresh machine data to the
 * displays and completes actions the back end has finished. Tick first turns away a closing
 * window, a nested call and a missing back end, then watches the connection, refreshes the
 * displays and lets a running program advance. Only a tick that gets past that point handles
 * emergency stop, door and finished moves.
 */
#include "ui/main/control/MainPoll.h"

#include "core/Error.h"
#include "core/Logging.h"
#include "machine/BackEnd.h"
#include "machine/MachineState.h"
#include "ui/main/control/EstopHandling.h"

namespace talvex {

namespace {

// Leaves the nesting count as it found it however the tick ends.
class NestedTick {
public:
    explicit NestedTick(int& count) : count_(count) { ++count_; }
    ~NestedTick() { --count_; }
    NestedTick(const NestedTick&) = delete;
    NestedTick& operator=(const NestedTick&) = delete;

private:
    int& count_;
};

} // namespace

void MainPoll::Tick()
{
    port_.CloseSplash();
    if (state_.CloseState > 2)
        return;
    if (nestCount_ > 0) {
        // A modal loop inside a tick dispatched another timer event.
        LogMessage(0x14, "Timer1 Handler nested call!");
        return;
    }
    BackEnd* backEnd = ActiveBackEnd();
    if (!backEnd)
        return;
    NestedTick nested(nestCount_);
    LogMessage(0x16, "OnTimer1 enter");

    WatchConnection();
    if (!port_.IsProgramRunning())
        backEnd->PollIdle();
    port_.PollInputDevices();
    port_.UpdateCoordValues();
    port_.UpdateMessageList();
    if (state_.DiagnosticsShown)
        port_.RefreshDiagnostics(backEnd->GetBufferLevel());
    port_.ShowAlarmLeds(backEnd->GetInput(kAlarm1Input), backEnd->GetInput(kAlarm2Input));
    // A true FollowProgram skips everything below, including the idle count; without a running
    // program it is not called at all.
    if (port_.IsProgramRunning() && port_.FollowProgram())
        return;
    estop_.UpdateEstop();
    estop_.ApplyDoorJogStop();
    EndDirectMoveOrHoming();
    // A requested power-off waits here, tick after tick, until the back end has stopped.
    if (port_.PowerButtonShown() && state_.CloseState == 1 && !backEnd->IsRunning())
        port_.ForceCloseWindow();
    port_.UpdateModalStatus();
    // With no idle event in between, every second tick that gets here wakes the idle loop: the
    // count goes to 1, then to 2 and back to 0.
    if (++idleTicks_ > 1) {
        idleTicks_ = 0;
        port_.WakeUpIdle();
    }
    LogMessage(0x16, "OnTimer1 exit");
}

// The first bad tick opens the notice and later ones only ask for Cancel; a connection that
// recovers closes it without the operator.
void MainPoll::WatchConnection()
{
    BackEnd* backEnd = ActiveBackEnd();
    if (backEnd->IsConnectionBad()) {
        if (!noticeOpen_) {
            LogMessage(0x12, "ConectionBad !!! Show() dialog");
            notice_.OpenNotice();
            noticeOpen_ = true;
        } else if (notice_.IsNoticeCancelled()) {
            notice_.CloseNotice();
            noticeOpen_ = false;
            LogMessage(0x12, "ConectionFailed ForceClose()");
            backEnd->ForceClose();
        }
    } else if (noticeOpen_) {
        LogMessage(0x12, "ConectionBad dialog closed");
        notice_.CloseNotice();
        noticeOpen_ = false;
    }
}

void MainPoll::EndDirectMoveOrHoming()
{
    BackEnd* backEnd = ActiveBackEnd();
    if (state_.ActionState != kActionJog)
        state_.DirectMovePending = false; // stopped, or ended as a jog
    // A plain jog shows none of these three signs and stays active here even when the back end is
    // idle.
    if (state_.ActionState == kActionJog &&
        (port_.IsDirectMoveTogglePressed() || state_.CameraMovePending || state_.DirectMovePending)) {
        if (backEnd->IsRunning())
            return;
        LogMessage(0x13, "DirectMove reached destination");
        state_.ActionState = kActionNone;
        port_.ReleaseDirectMoveToggles();
        state_.CameraMovePending = false;
        state_.DirectMovePending = false;
    } else if (state_.ActionState == kActionHoming && !backEnd->IsRunning()) {
        if (const int error = backEnd->GetHomingError(); error == kOk)
            LogMessage(0x13, "Homing completed");
        else
            LogMessage(0x13, "Homing %s, error=%d", error == kErrUserBreak ? "stopped" : "failed", error);
        state_.ActionState = kActionNone;
        port_.EnableJogging();
        port_.ResetToolPath();
        MachineState& view = ActiveState();
        // A stopped or failed homing that left the homed bit clear does not switch the soft limits
        // on.
        if (view.TestModalBit(kHomedModalBit)) {
            view.SetSoftLimits(true);
            port_.UpdateSoftLimits(true);
        }
    }
}

} // namespace talvex

/*
 * Runs the real machine for the interpreter through a worker thread: the front end's calls post
 * commands, and the worker turns them into overrides, outputs, door unlocking and idle polls.
 * Around motion it keeps a power sequence. BeginMotion enables the drives, waits until they report
 * ready, releases the brake and raises the current; EndMotion starts a tick counter by which
 * EndMotionTick later lowers the current and lets the drives go. The door state kept in safety_
 * ties both halves together, and GetState condenses the safety inputs into one code that
 * BeginMotion checks before it goes on.
 */
#include "motion/RealMachine.h"

#include "core/Logging.h"
#include "core/MessageList.h"
#include "driver/ModuleStatus.h"
#include "driver/TalvDriver.h"
#include "interp/FileParser.h"
#include "interp/GCodeParser.h"
#include "io/IoMapping.h"
#include "io/Modbus.h"
#include "motionrules/LogicArray.h"
#include "motionrules/TraceBuffer.h"
#include "machine/AxisConfig.h"
#include "machine/AxisMap.h"
#include "machine/MachineCommand.h"
#include "machine/MachineSettings.h"
#include "machine/StateChange.h"

#include <cmath>
#include <exception>
#include <memory>

namespace talvex {

using namespace safety_signal;

namespace {

// Modal bit of the actual-state view: every axis is homed.
constexpr int kModalAllHomed = 9;

// GetState's detail flags.
enum StateFlag : int {
    // Set only when no other flag is, so a ready machine reads exactly 0x001.
    kStateReady = 0x001,
    kStateEstop = 0x002,
    kStateNotReady = 0x004,
    kStateAlarm = 0x008,
    kStateCircuit = 0x010,
    kStateDoor = 0x020,
    kStateMaintenance = 0x040,
    kStateVariable941 = 0x100,
};

// Set while it lives.
class FlagScope {
public:
    explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
    // Runs on every way out of the scope, a thrown stop included. It clears the flag rather than
    // restoring it, so a nested scope on the same flag would end the outer one early.
    ~FlagScope() { flag_ = false; }
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& flag_;
};

} // namespace

// Steady time does not jump when the wall clock is set. Only differences between two readings mean
// something.
std::int64_t SteadyMachineClock::Milliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void SteadyMachineClock::Sleep(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// A null clock selects the machine's own steady clock. A clock passed in is kept by pointer, so it
// must outlive this object.
RealMachine::RealMachine(GCodeParser& interpreter, MachineClock* clock)
    : WorkerBackEnd(interpreter), clock_(clock ? clock : &steadyClock_), nomS_(GetMachineSettings().DefaultRPM)
{
    RefreshParameters();
}

RealMachine::~RealMachine()
{
    // The shutdown posts to the worker, so it runs while the worker still serves; the worker
    // must then end before the members it uses go.
    ShutdownInOut();
    Quit();
}

// ---- worker -------------------------------------------------------------------------------

bool RealMachine::Init()
{
    // Done before the worker starts, so that the worker finds it set up.
    StateChange::Init();
    return Start();
}

void RealMachine::BeforeCommand()
{
    // The exchange takes the request and resets it in one step, so a loss reported from another
    // thread at the same moment is not overwritten.
    if (homedLost_.exchange(false))
        RealState().ClearModalFlag(kModalAllHomed);
}

void RealMachine::ExecuteCommand(WorkCmd& command, bool& replied)
{
    switch (command.code) {
    case kWorkFeedOverride:
        // The value is kept even when no program runs; only a running one has its feed changed at
        // once.
        feedOverride_ = command.value1;
        if ((runState.load() & kRunExecuting) != 0)
            ChangeFeedOvr(command.value1);
        break;
    case kWorkSpindleOverride:
        spindleOverride_ = command.value1;
        // flag1 comes with ResetVoltageOverride; a plain override change leaves it false. The
        // torch voltage has to be taken over before ChangeSpindleOvr applies the new percentage.
        if (command.flag1 && GetMachineSettings().MachineType == kPlasmaCutter)
            SetThcVoltage();
        ChangeSpindleOvr(command.value1);
        break;
    case kWorkPollIdle:
        // A poll posted while idle may be taken only after a program has started; it is dropped
        // then.
        if ((runState.load() & kRunExecuting) == 0) {
            // Marks outputs written from here as the idle poll's: ServosOff reads the flag to
            // decide whether an owed brake must put off letting the drives go.
            const FlagScope idle(idlePoll_);
            DoPollIo(true);
            EndMotionTick();
        }
        break;
    case kWorkOutputBuffered:
        // Switched and analog outputs share this command: flag2 marks an analog one, whose value
        // is in value1, while flag1 is the on state of a switched one.
        SetQueuedOutput(command.arg1, command.flag1, command.value1, 0, command.flag2);
        break;
    case kWorkFlush:
        WaitForMachine();
        break;
    case kWorkOutputNow:
        SetOutput(command.arg1, command.flag1, true);
        break;
    case kWorkUnlockDoor:
        ExecuteUnlockDoor();
        break;
    case kWorkThc:
        // ApplyThc follows only when SetEnabled returns true and a program is executing; otherwise
        // just the setting is made.
        if (GetThc().SetEnabled(command.flag1) && (runState.load() & kRunExecuting) != 0)
            ApplyThc();
        break;
    case kWorkHandwheelJog:
        HandwheelJogCommand(command, replied);
        break;
    default:
        break;
    }
}

bool RealMachine::StopsHeldOff()
{
    return RealState().TestModalBit(kModalNoStop);
}

void RealMachine::BreakTaken()
{
    // Cleared first, as PollIdle posts nothing while it is set. The stop is checked here only
    // outside a nested activity.
    waitingForStop_ = false;
    if (activityDepth_ == 0)
        CheckMotionStop(false);
}

// Errors go out through the parser, except for three cases thrown as they are: drives not ready,
// an activity still in progress, and no parser to report through.
void RealMachine::RaiseMotionError(const Error_t& error)
{
    if (error.code == kErrServoNotReady || activityDepth_ > 0 || !parser_)
        throw error;
    RaiseParserError(*parser_, error);
}

void RealMachine::ProgramStop()
{
    // The machine must stand still before the end-of-motion timer starts, or the hold could lower
    // the current while axes still move.
    InternalWaitStop(false);
    // A program held on a lost link would keep its error untold.
    RaiseLinkLostInRun();
    EndMotion();
    HoldProgram();
}

void RealMachine::HoldPoll()
{
    // Polls before ticking, so the timer acts on fresh inputs. The ticks let the current and the
    // drives go during a long hold too.
    DoPollIo(true);
    EndMotionTick();
}

// ---- seams ----------------------------------------------------------------------------------

IoPin RealMachine::InputPin(int signal)
{
    // The pin is copied out while the read lock is held, so no pointer into the mapping outlives
    // it. An unknown signal gives an unassigned pin, which SetupServoReady skips.
    auto lock = GetIoMapping().ReadLock();
    const InputSignal* input = GetIoMapping().GetInputSignal(signal);
    return input ? input->pin : IoPin();
}


bool RealMachine::IsOutputMapped(int signal)
{
    auto lock = GetIoMapping().ReadLock();
    return GetIoMapping().IsOutputMapped(signal);
}

void RealMachine::StopModuleMotion()
{
    // The connection check of the next driver call reports a failure.
    if (TalvDriver* driver = ActiveDriver())
        Drive(driver->StopMotion(moduleId_.load()));
    // The e-stop released: the module's latched stop goes with the condition sent anew, or the
    // next motion would find its positions refused. A switch still active keeps it latched.
    if ((moduleStatus_.load() & module_status::kStopLatched) != 0 && activeStopCondition_.CheckInputs(false) == 0) {
        // The safety logic has taken this stop: its latch is read.
        latchCause_ = LatchCause::kNone;
        SendStopConditionUnread();
        // The driver leaves the old latch out of its replies from now on; the poll's copy goes too.
        moduleStatus_ &= ~module_status::kStopLatched;
    }
}

// ---- FrontEnd -------------------------------------------------------------------------------

void RealMachine::StartProgram(const std::string&)
{
    DropPendingSegment();
    // The lookahead state takes over the actual state before its transformation is used below to
    // turn the machine end point into program coordinates.
    lookahead_.Merge(RealState());
    // Arcs start where the motion sent so far ends.
    lookahead_.SetPosition(lookahead_.GetCurrTransformation().FromMachine(pending_.end));
}

void RealMachine::SetRunPhase(int phase)
{
    WorkerBackEnd::SetRunPhase(phase);
    // Phase 2 sets the flag and every other phase clears it, so it cannot stay set once the run
    // moves on.
    safety_.SetFlag(SafetyPlc::kModeEndMacros, phase == 2);
}

void RealMachine::ReadbackPosition(AxisVector& position)
{
    GetActPos(position);
}

// ---- BackEnd: posting operations -------------------------------------------------------------

void RealMachine::Flush()
{
    Post(kWorkFlush);
}

void RealMachine::Home(int axisMask)
{
    Post(kWorkHome, false, axisMask);
}

void RealMachine::SetOutputNow(int signal, bool on)
{
    Post(kWorkOutputNow, on, signal);
}

void RealMachine::SetOutputBuffered(int signal, bool on)
{
    Post(kWorkOutputBuffered, on, signal);
}

void RealMachine::SetAnalogOutput(int signal, double value)
{
    // Built by hand because flag2, which marks the analog value, is not among the arguments Post
    // is given here.
    WorkCmd command(kWorkOutputBuffered);
    command.arg1 = signal;
    command.value1 = value;
    command.flag2 = true;
    SendCommand(command);
}

void RealMachine::PollIdle()
{
    // While the link is bad the worker's poll may wait in the driver until it gives the link
    // up: the window must not wait with it (the operator may give up first). The driver is
    // asked, not the last poll: a poll that read the link bad would hold the polls off for good.
    if (safety_.IsReady() && !waitingForStop_.load() && !PrimaryLinkBad())
        Post(kWorkPollIdle);
}

void RealMachine::SetFeedOverride(double percent)
{
    Post(kWorkFeedOverride, false, 0, percent);
}

void RealMachine::SetSpindleOverride(double percent)
{
    Post(kWorkSpindleOverride, false, 0, percent);
}

void RealMachine::SetVoltageOverride(double percent)
{
    SetSpindleOverride(percent);
}

void RealMachine::ResetVoltageOverride()
{
    // The worker first makes the current override part of the nominal torch voltage.
    Post(kWorkSpindleOverride, true, 0, 100);
}

void RealMachine::HandwheelJog(bool on, int axis, double step, double speed, bool mode)
{
    WorkCmd command(kWorkHandwheelJog);
    command.flag1 = on;
    command.arg1 = axis;
    command.value1 = step;
    command.value2 = speed;
    command.flag2 = mode;
    SendCommand(command);
}

void RealMachine::UnlockDoor()
{
    Post(kWorkUnlockDoor);
}

// ---- BackEnd: direct operations ---------------------------------------------------------------

void RealMachine::GetActPos(AxisVector& position)
{
    // The position has several axes: the lock keeps a reader from seeing some of them from one
    // feedback and the rest from the next.
    std::lock_guard lock(positionMutex_);
    position = actPos_;
}

// Publishes the speed with its direction as the sign: S 12000 gives 12000 clockwise, -12000
// counterclockwise and 0 with neither bit set. Clockwise wins if both are.
void RealMachine::PublishSpindleSpeed()
{
    const MachineState& view = InterpreterView();
    const double s = view.GetVarByLetter('S');
    double speed = 0;
    if (view.TestModalBit(kModalSpindleCw))
        speed = s;
    else if (view.TestModalBit(kModalSpindleCcw))
        speed = -s;
    spindleSpeed_ = speed;
}

int RealMachine::GetCursor()
{
    // The worker publishes the line with every feedback read; the views are its own.
    const int line = cursor_.load();
    LogMessage(0x24, "GetCursor CurrLine=%d", line);
    return line;
}

void RealMachine::SetHandwheelText(const std::string& text)
{
    std::lock_guard lock(handwheelTextMutex_);
    handwheelText_ = text;
    // Set after the text, so whoever sees the change finds the new text already in place.
    handwheelDisplayChanged_ = true;
}

void RealMachine::SetHandwheelCode(int code)
{
    handwheelCode_ = code;
    handwheelDisplayChanged_ = true;
}

// Collects the conditions as flags, then returns the code of the most important one. Not a plain
// read: an alarm latch taken here also drops the homed state and its output, on whichever thread
// calls.
int RealMachine::GetState()
{
    int flags = 0;
    if (!safety_.IsReady()) {
        // Until the safety logic is ready its inputs say nothing, so this flag stands alone.
        flags = kStateNotReady;
    } else {
        if (safety_.IsDoorOpen(*this))
            flags |= kStateDoor;
        if (safety_.EstopActive())
            flags |= kStateEstop;
        // A value that is not a number is not 0 either.
        if (RealState().GetVar(941) != 0)
            flags |= kStateVariable941;
        if (GetInput(kInAlarm1) || GetInput(kInAlarm2))
            flags |= kStateAlarm;
        if (!safety_.CircuitOk())
            flags |= kStateCircuit;
        // Maintenance counts only together with another condition. With none, the machine reads as
        // ready and the result is 0.
        if (flags != 0 && safety_.HasModeFlag(SafetyPlc::kModeMaintenance))
            flags |= kStateMaintenance;
        if (flags == 0)
            flags = kStateReady;
    }
    if (safety_.TakeAlarmLatch()) {
        LogMessage(0xb1, "Stall possible, new homing required");
        if (OnWorker()) {
            // The worker cannot wait for its own reply: it sets the output in the stream itself.
            RealState().ClearModalFlag(kModalAllHomed);
            SetQueuedOutput(kOutHomed, false, 0);
        } else {
            // The actual state is the worker's: it clears the flag as it takes the output.
            homedLost_ = true;
            SetOutputBuffered(kOutHomed, false);
        }
    }
    // Keeps the whole set, while the return value names only one condition.
    stateFlags_ = flags;

    // In door mode 3 an open door ranks below alarm and circuit. Door and alarm together, 0x028,
    // give 5 in the other modes but 3 here, so the door that this mode tolerates cannot hide the
    // alarm.
    const bool doorMode3 = GetMachineSettings().SafetyDoorMode == 3;
    if ((flags & kStateNotReady) != 0)
        return 2;
    if ((flags & kStateEstop) != 0)
        return 1;
    if ((flags & kStateVariable941) != 0)
        return 8;
    // Comes after not ready, e-stop and variable 941, so maintenance does not cover those. It does
    // cover door, alarm and circuit, and BeginMotion accepts its code 6.
    if ((flags & kStateMaintenance) != 0)
        return 6;
    if ((flags & kStateDoor) != 0 && !doorMode3)
        return 5;
    if ((flags & kStateAlarm) != 0)
        return 3;
    if ((flags & kStateCircuit) != 0)
        return 4;
    if ((flags & kStateDoor) != 0)
        return 5;
    return 0;
}

// Reads the state anew through GetState, with that call's effect on the homed state.
int RealMachine::GetMotionError()
{
    return safety_.GetError(*this, GetState());
}

// ---- safety sequence around motion ----------------------------------------------------------

Error_t RealMachine::BeginMotion(bool allowDoorOpen)
{
    // Already in a motion state: the outputs are left alone, so callers may ask before each move.
    if (safety_.IsMotionState())
        return Error_t();
    if (!safety_.IsReady())
        return Error_t(kErrNetwork);
    Error_t error;
    int mask = 0;
    std::uint32_t target = SafetyPlc::kDoorActive;
    // Stops the end-of-motion timer, or a tick left from the previous motion could lower the
    // current or switch the drives off during this one.
    noMotionTime_ = 0;
    // Above this value the drive enabling, the ready wait and the brake release are skipped; only
    // the current is raised and the door state set.
    bool ok = safety_.DoorState() > 1535;
    if (!ok) {
        // A motion state other than idle lets the sequence go on with the door open, where an idle
        // machine would be refused.
        const bool busy = safety_.MotionState() != SafetyPlc::kIdle;
        const int doorMode = GetMachineSettings().SafetyDoorMode;
        if (doorMode == 1 || doorMode == 2) {
            if (!busy && safety_.IsDoorOpen(*this)) {
                LogMessage(0x11, "BeginMotion not OK, door open");
                return Error_t(kErrSafetyDoorOpen);
            }
            // The unlock output is withdrawn before the drives are enabled, so the door is locked
            // by the time the axes have power.
            SetOutput(kOutUnlockDoor, false, false);
            LogMessage(0x83, "BeginMotion lock door, servos on");
        } else if (doorMode == 3 && safety_.IsDoorOpen(*this)) {
            if (!allowDoorOpen && !busy) {
                LogMessage(0x11, "BeginMotion not OK, door open");
                return Error_t(kErrSafetyDoorOpen);
            }
            // With the door open in mode 3 the motion ends up in the limited state, which
            // IsSpeedLimited reports.
            target = SafetyPlc::kDoorLimited;
            LogMessage(0x83, "BeginMotion door open, servos on, speed limited");
        }
        SetOutput(kOutChargePump, true, false);
        SetOutput(kOutServoEnable, true, false);
        SetOutput(kOutServoEnableInverted, false, false);
        mask = WaitServosReady();
        if (mask != 0) {
            error = Error_t(kErrServoNotReady);
        } else {
            LogMessage(0x83, "BeginMotion WaitServoReady OK");
            // Checked again after the wait, during which an e-stop or alarm may have come.
            // Accepted are 0, maintenance (6), and an open door (5) if mode 3 and the caller allow
            // it or the machine is busy.
            const int state = GetState();
            const bool doorAllowed = state == 5 && ((allowDoorOpen && doorMode == 3) || busy);
            if (!doorAllowed && state != 0 && state != 6) {
                error = Error_t(safety_.GetError(*this, state));
                LogMessage(0x81, "BeginMotion error=%d", error.code);
            }
        }
        ok = error.code == kOk;
        if (ok) {
            // On releases the brake. It comes after the drives report ready, so they hold the axes
            // before the brake lets go.
            SetOutput(kOutBrake, true, false);
            if (IsOutputMapped(kOutBrake) && !safety_.BrakeSettled()) {
                LogMessage(0x83, "BeginMotion start brake delay");
                InternalDelay(GetMachineSettings().BrakeDelay);
            }
        } else {
            LogMessage(0x81, "BeginMotion not OK, Disable");
            // Undoes the enabling in both polarities and returns to the locked state, so the next
            // call runs the whole sequence again.
            SetOutput(kOutServoEnable, false, false);
            SetOutput(kOutServoEnableInverted, true, false);
            safety_.SetDoorState(SafetyPlc::kDoorLocked);
        }
    }
    if (ok) {
        LogMessage(0x83, "BeginMotion currHi");
        SetOutput(kOutCurrentLow, false, false);
        SetOutput(kOutCurrentLowInverted, true, false);
        safety_.SetDoorState(target);
    }
    // The mask is nonzero only for drives not ready: its bits tell which axes were missing.
    return error.SetArg(mask);
}

// Allows an open door, which BeginMotion accepts from idle only in door mode 3. A refusal is
// printed, not thrown, so the caller must look at the result.
bool RealMachine::BeginMotionChecked()
{
    const Error_t error = BeginMotion(true);
    if (error.code == kOk)
        return true;
    Print(ErrorText(error));
    return false;
}

// Works out once what the ready wait needs: whether a used axis has a ready input at all, and
// whether one of them is wired to the e-stop's pin. It must run again when the axis or input
// mapping changes.
void RealMachine::SetupServoReady()
{
    bool used = false;
    bool shares = false;
    const IoPin estop = InputPin(kInEstop);
    const AxisMap& map = GetAxisMap();
    for (int n = 0; n < 9; ++n) {
        if (!map.IsAxisUsed(n))
            continue;
        const IoPin ready = InputPin(kInServoReady + n);
        if (!ready.IsAssigned())
            continue;
        used = true;
        // One drive on the e-stop's pin is enough to make a pressed e-stop look like not ready.
        shares = shares || ready.Equals(estop);
    }
    servoReadyUsed_ = used;
    servoReadySharesEstop_ = shares;
}

// Bit n stands for axis n: axes 0 and 2 not ready give 1 + 4 = 5. An axis with a slave needs both
// drives ready. Without ready inputs the result is 0, so nothing is waited for.
int RealMachine::ServoReadyMask()
{
    if (!servoReadyUsed_.load())
        return 0;
    const AxisMap& map = GetAxisMap();
    int mask = 0;
    for (int n = 0; n < 9; ++n) {
        if (!map.IsAxisUsed(n))
            continue;
        const int channel = map.MasterChannelOfAxis(n);
        const int slave = map.SlaveChannel(n);
        const bool notReady =
            !GetInput(kInServoReady + channel) || (slave >= 0 && !GetInput(kInServoReady + slave));
        if (notReady) {
            LogMessage(0x85, "WaitServosReady inReady%d=0", n);
            mask |= 1 << n;
        }
    }
    return mask;
}

int RealMachine::WaitServosReady()
{
    int mask = 0;
    for (int i = 0; i < kServoTries; ++i) {
        mask = ServoReadyMask();
        // Where a ready input shares the e-stop's pin, a clear mask is not enough: the safety
        // logic must have left its stopped state too.
        if (mask == 0 && !(servoReadySharesEstop_.load() && safety_.IsStopped())) {
            DoPollIo(true);
            // The drives get another 100 ms, with a poll on either side, so the caller judges
            // inputs read after they settled.
            clock_->Sleep(100);
            DoPollIo(true);
            return 0;
        }
        clock_->Sleep(50);
        Callback(0);
        DoPollIo(true);
    }
    // May be 0 as well, if the mask was clear but the stop lasted through the tries; BeginMotion's
    // state check decides then.
    return mask;
}

void RealMachine::EndMotion()
{
    // A timer already running keeps its count, so repeated calls do not put off the switching. 0
    // means no timer, hence the start at 1.
    if (noMotionTime_.load() == 0) {
        noMotionTime_ = 1;
        LogMessage(0x83, "EndMotion Timer start");
    } else {
        LogMessage(0x83, "EndMotion Timer re-start");
    }
}

void RealMachine::EndMotionTick()
{
    int count = noMotionTime_.load();
    if (count == 0)
        return;
    // The timer's writes go behind the idle poll's owed ones, in time too: a brake owed would go
    // out together with the drives let go.
    if (OnWorker() && !owedOutputs_.empty())
        return;
    LogMessage(0x83, "noMotionTime=%d", count);
    if (count == kCurrentLowTicks)
        CurrentLow();
    if (count == kServosOffTicks) {
        // Returning leaves the count where it is, so the next tick comes here again.
        if (!ServosOff(false))
            return;
        // The increment below turns this into 0, which stops the timer.
        count = -1;
    }
    noMotionTime_ = count + 1;
}

// Takes the door state one step down: active to ready, limited to open. In other states only the
// outputs change. The drives stay enabled.
void RealMachine::CurrentLow()
{
    const std::uint32_t door = safety_.DoorState();
    if (door == SafetyPlc::kDoorActive) {
        LogMessage(0x83, "State changed: active -> ready, EndMotion, currLow");
        safety_.SetDoorState(SafetyPlc::kDoorReady);
    } else if (door == SafetyPlc::kDoorLimited) {
        LogMessage(0x83, "State changed: limited -> open, EndMotion, currLow");
        safety_.SetDoorState(SafetyPlc::kDoorOpen);
    } else {
        LogMessage(0x83, "EndMotion, currLow");
    }
    SetOutput(kOutCurrentLow, true, false);
    SetOutput(kOutCurrentLowInverted, false, false);
}

// Returns false only when the brake is still owed and the call must be repeated; with nothing to
// switch off it returns true. An active e-stop acts like force.
bool RealMachine::ServosOff(bool force)
{
    force = force || safety_.EstopActive();
    const std::uint32_t door = safety_.DoorState();
    std::uint32_t newDoor = 0;
    if (door == SafetyPlc::kDoorReady || door == SafetyPlc::kDoorActive) {
        newDoor = SafetyPlc::kDoorLocked;
        LogMessage(0x83, "State changed: ready -> locked, ServosOff");
    } else if (door == SafetyPlc::kDoorLimited) {
        newDoor = SafetyPlc::kDoorOpen;
        LogMessage(0x83, "State changed: limited -> open, ServosOff");
    } else {
        return true;
    }
    EndMotion();
    const MachineSettings& settings = GetMachineSettings();
    // With permanent enable the drives stay on and the state becomes ready instead of locked,
    // unless the call is forced.
    if (settings.EnablePermanent && !force) {
        newDoor = SafetyPlc::kDoorReady;
        LogMessage(0x83, "enablePermanent -> stay on");
        SetOutput(kOutServoEnable, true, false);
        SetOutput(kOutServoEnableInverted, false, false);
    } else {
        if (IsOutputMapped(kOutBrake) &&
            (IsOutputMapped(kOutServoEnable) || IsOutputMapped(kOutServoEnableInverted))) {
            // The brake holds Z before the drives let go. One the window's idle poll could not
            // send would go out together with them: a later tick tries again.
            SetOutput(kOutBrake, false, false);
            if (OnWorker() && idlePoll_ && !owedOutputs_.empty()) {
                LogMessage(0x83, "brake owed, servos off later");
                return false;
            }
            // The delay is set in seconds: 0.25 gives 250 ms. The wait lets the brake close before
            // the drives release the axes.
            clock_->Sleep(static_cast<int>(std::lround(settings.BrakeDelay * 1000)));
            LogMessage(0x83, "enable off after brake delay");
        }
        SetOutput(kOutServoEnable, false, false);
        SetOutput(kOutServoEnableInverted, true, false);
    }
    SetOutput(kOutCurrentLow, true, false);
    SetOutput(kOutCurrentLowInverted, false, false);
    // Set last: a call that gave up on the brake leaves the old state, so the retry takes the same
    // branch.
    safety_.SetDoorState(newDoor);
    return true;
}

// Goes from ready through locked to unlocked. An active or limited state is refused with false:
// CurrentLow must first have taken it down.
bool RealMachine::ExecuteUnlockDoor()
{
    if (safety_.DoorState() == SafetyPlc::kDoorReady) {
        for (const int output : {kOutSpindleCw, kOutSpindleCcw, kOutMist, kOutFlood})
            SetOutput(output, false, false);
        // Forced, since permanent enable would otherwise leave the drives on behind an unlocked
        // door.
        ServosOff(true);
        safety_.SetDoorState(SafetyPlc::kDoorLocked);
    }
    if (safety_.DoorState() != SafetyPlc::kDoorLocked)
        return false;
    LogMessage(0x83, "State changed: Door locked -> unlock door");
    SetOutput(kOutUnlockDoor, true, false);
    safety_.SetDoorState(SafetyPlc::kDoorUnlocked);
    return true;
}

bool RealMachine::IsSpeedLimited()
{
    return safety_.DoorState() == SafetyPlc::kDoorLimited;
}

// Changes only the flag; its effect shows in GetState, where door, alarm and circuit conditions
// then give the maintenance code.
void RealMachine::SetMaintenanceMode(bool on)
{
    safety_.SetFlag(SafetyPlc::kModeMaintenance, on);
    if (on)
        LogMessage(0x11, "State changed: entering maintenance mode");
    else
        LogMessage(0x11, "State changed: leaving maintenance mode");
}

} // namespace talvex

#pragma once
// The back end that drives the real motion and I/O modules. It is the last stage of the
// interpreter's chain, the BackEnd the main window, hotkeys and handwheels command, and a worker
// thread that executes everything that moves the machine or waits for it: program runs, MDI
// lines, jogs, direct moves, homing, handwheel jog and the idle I/O poll.
//
// Threads: a BackEnd operation that needs the worker posts a WorkCmd and waits for the reply;
// the long ones are replied to before they start, so the caller is free at once. While an
// activity runs, commands reach it through the break check (Callback), which the interpreter and
// every wait of the motion pipeline call. The getters read atomic fields in the caller's thread.
// The run-state word is written by the worker only. The signal reads and writes take the I/O
// mapping's read lock themselves, and no lock of it is held across a wait or a poll: they are
// never called with it held.
//
// Program stop (M0, M1): the program waits with the hold bit set and the executing bit clear. A
// jog, direct move, homing or handwheel jog may run meanwhile; it keeps the hold, and a stop
// while it runs ends only that activity. Only Resume continues the program; Stop with no activity
// running ends it with the user break. A program run or MDI line is refused during the hold.
//
// The safety logic (SafetyPlc) runs at every I/O poll; around motion this class adds the servo
// and door sequence: BeginMotion before it, the end-of-motion timer after it (current lowered
// after 5 idle ticks, servos off after 60), unlocking the door and maintenance mode.
//
// Hooks marked "filled in by" are the seams of the parts that come with the I/O service, the
// motion pipeline and the activities; here they do the least that keeps the sequence sound, and
// tests override them.
#include "core/AxisVector.h"
#include "core/Error.h"
#include "core/Vector3D.h"
#include "core/VectorFilter.h"
#include "core/WorkerThread.h"
#include "interp/FrontEnd.h"
#include "io/IoSignal.h"
#include "io/StopCondition.h"
#include "machine/BackEnd.h"
#include "machine/MachineState.h"
#include "machine/StateChange.h"
#include "machine/Transformation.h"
#include "motion/HandwheelJog.h"
#include "motion/SafetyPlc.h"
#include "motion/WorkCommands.h"
#include "motion/WorkerBackEnd.h"

#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace talvex {

class GCodeParser;
class RaskModule;
class TraceBuffer;
struct AxisRecord;

// The back end's time: the waits of the worker (hold loop, servo-ready tries, brake delay) and
// the clock of the safety logic. Tests put in a virtual one.
class MachineClock {
public:
    virtual ~MachineClock() = default;
    virtual std::int64_t Milliseconds() = 0;
    virtual void Sleep(int milliseconds) = 0;
};

class SteadyMachineClock : public MachineClock {
public:
    std::int64_t Milliseconds() override;
    void Sleep(int milliseconds) override;
};

class RealMachine : public WorkerBackEnd, private SafetyIo {
public:
    static constexpr int kHoldPollMs = 100;
    // Streaming: a poll and a pause after this many positions, the wait while the module's
    // buffer is full, and the dwell's poll steps without and with an UNTIL condition.
    static constexpr int kPositionsPerPoll = 20;
    static constexpr int kPollPauseMs = 25;
    static constexpr int kBufferFullWaitMs = 40;
    static constexpr int kDwellStepMs = 50;
    static constexpr int kDwellUntilStepMs = 5;
    // A trace entry for the first position of a move and then every this many.
    static constexpr int kTraceEvery = 65;
    static constexpr int kServoTries = 20;
    // Idle ticks of the end-of-motion timer until the current is lowered and the servos go off.
    static constexpr int kCurrentLowTicks = 5;
    static constexpr int kServosOffTicks = 60;
    // The wait for standstill polls this often; a module that holds with positions left after a
    // stop but sets neither a stop bit nor its holding flag is cleared after kHoldWithoutFlagMs.
    static constexpr int kWaitStopPollMs = 50;
    static constexpr int kHoldWithoutFlagMs = 2000;
    // A module that answers but makes no progress (neither its level nor its reference moves)
    // while positions are still expected, and is not held, has stalled or lost them: after
    // kModuleStallMs, or kStallPositions positions' time at a low feed override, the wait ends.
    static constexpr int kModuleStallMs = 2000;
    static constexpr int kStallPositions = 20;

    // Neither argument is owned; without a clock the machine runs in real time.
    explicit RealMachine(GCodeParser& interpreter, MachineClock* clock = nullptr);
    // Shuts the I/O down while the worker still serves, then ends the worker.
    ~RealMachine() override;

    // ---- FrontEnd: called by the interpreter in the worker ---------------------------------
    void StartProgram(const std::string& fileName) override;
    void AddLine(const AxisVector& target, double feed, bool rapid, const Condition* until,
                 bool noTangentialTurn) override;
    void AddArc(const AxisVector& target, const Vector3D& centre, double feed, int normalAxis,
                bool clockwise) override;
    // Finishes the pending move first unless the command may act behind it, acts at once where
    // the command must (outputs, dwell, homing, spindle, torch) and queues its modal change
    // behind the motion sent so far.
    void AddCmd(const MachineCommand& command) override;
    void WaitForMachine() override;
    // Logs the arc's start with the motion and moves the pending end onto it when it lies
    // within half a step (so the arc starts exactly where the line before it ended).
    void SetArcStart(const Vector3D& start, bool clockwise) override;
    // Finishes or abandons the pending move, waits for standstill, and marks the end of the run
    // in the trace ring so that the displayed feed drops to 0 when the module gets there.
    void EndProgram() override;
    // The current tool's speed limit; 0: none.
    void SetMaxRpm(double rpm) override;
    int GetExecLevel() override { return kExecMachine; }
    // Phase 2 (the end macros) also keeps a locked door from being taken as pulled open.
    void SetRunPhase(int phase) override;
    void ReadbackPosition(AxisVector& position) override;

    // ---- BackEnd -------------------------------------------------------------------------
    bool Init() override;
    void Flush() override;
    void Home(int axisMask) override;
    void SetOutputNow(int signal, bool on) override;
    void SetOutputBuffered(int signal, bool on) override;
    // Output 5: the PWM duty in percent; an output with a range on a Modbus register: the value,
    // scaled to the register.
    void SetAnalogOutput(int signal, double value) override;
    // Any thread. Writes every pin of the output: module pins at once (immediate) or in the
    // motion stream, Modbus registers through the master's schedule; nets are the logic array's.
    // An unchanged state is sent again only when immediate or when the last write did not go
    // out as a stream write. A queued write to a second module waits in the worker until the
    // machine stands; from another thread it goes out at once. Neither carries a reference.
    void SetOutput(int signal, bool on, bool immediate) override;
    // Through the mapping: a module pin's bit of the module's last input word, a net of the logic
    // array, a bit of a Modbus register's last value (0 for a register that is not configured),
    // each turned over by the signal's Invert. An input without a signal reads false.
    bool GetInput(int signal) override;
    // A ranged input on a Modbus register, scaled; 0 for any other.
    double GetAnalogInput(int signal) override;
    bool GetOutput(int signal) override;
    int GetState() override;
    int GetStateFlags() override { return stateFlags_.load(); }
    int GetMotionError() override;
    // The window has shown a short e-stop: the interlock may go back to ready.
    void AcknowledgeEstop() override { safety_.AcknowledgeEstop(); }
    // Posts nothing while the module is not open or the worker waits for standstill.
    void PollIdle() override;
    void SetFeedOverride(double percent) override;
    void SetSpindleOverride(double percent) override;
    void SetVoltageOverride(double percent) override;
    void ResetVoltageOverride() override;
    double GetFeedOverride() override { return feedOverride_.load(); }
    double GetSpindleOverride() override { return spindleOverrideSent_.load(); }
    void GetActPos(AxisVector& position) override;
    double GetFeed() override { return feed_.load() * 60.0; }
    // The programmed S of the actual state with its direction (0 without M3 or M4), as the
    // worker last published it with the feedback.
    double GetSpindleSpeed() override { return spindleSpeed_.load(); }
    // The module's analog channel (the sixth count read back) in volts at the divider's input:
    // on a plasma machine the arc voltage. 0 from a module that reports fewer counts.
    double GetSpindleAnalog() override;
    // The program line the module executes, as the feedback last reported it.
    int GetCursor() override;
    int GetBufferLevel() override { return bufferLevel_.load() & 0x7FFF; }
    // Travel since the last call (machine units); the total starts again from 0.
    double TakeTravelDistance() override { return travel_.exchange(0); }
    // Output 19 on for about "LubePulsSecs" seconds, counted in I/O polls.
    void StartLubePulse() override;
    // The driver's bad-connection test (acknowledgements missed before the link is given up): the
    // last I/O poll's reading of the modules, or the driver's own for the primary module, since a
    // worker held up in a full send window takes no reading until the driver gives the link up.
    bool IsConnectionBad() override;
    // Treats the link as lost: reported once, module closed.
    void ForceClose() override;
    // Module parameter 0: LaserBias scaled by the ratio (at most 1); below 0 the bias is off.
    void SetPwmBias(double ratio) override;
    // Polling on needs a Modbus device and a module that carries the line.
    void EnableModbus(bool on) override;
    void HandwheelJog(bool on, int axis, double step, double speed, bool mode) override;
    // The USB handwheel's thread: counter, current time stamp and edge time, taken over as one
    // by the next handwheel poll.
    void SetHandWheelPos(int counter, int stamp, int edgeTime) override;
    // Word 0..5 of the last handwheel poll (counter, edge time, time stamp, module words).
    int GetHandwheelCounter(int index) override;
    void SetHandwheelText(const std::string& text) override;
    void SetHandwheelCode(int code) override;
    void UnlockDoor() override;
    bool IsSpeedLimited() override;
    void SetMaintenanceMode(bool on) override;

    // ---- module link ----------------------------------------------------------------------
    // Opens the modules and sets the primary one up (stop, position read back, limit masks,
    // PWM and charge-pump routing, the module type's set-up, Modbus); true when the machine is
    // ready. Main window's thread with the worker idle and serving.
    bool InitInOut();
    // Puts the machine into a safe state (interlock frozen, servos off, brake engaged, every
    // output off) and closes the modules.
    void ShutdownInOut();
    // A failed driver call since the last InitInOut: reports the lost link once (while the
    // machine was ready), makes it not ready and closes the module. Any thread: the worker's
    // check and ForceClose from the window may meet; one of them acts.
    void CheckConnection();
    bool LinkFailed() const { return !linkOk_.load(); }
    // Stops the module and takes up its reference numbers again (jog, homing).
    void ClearBufferWithSync();
    // Copies the machine parameters the back end keeps (drive counts, machine kind, torch
    // range, mist sector).
    void RefreshParameters();
    // After the I/O was initialised again: no axis counts as homed.
    void ClearHomedMask() { homedMask_ = 0; }
    int GetHomedMask() const { return homedMask_.load(); }
    int GetHomingError() override { return homingError_.load(); }
    // All used axes homed: modal flag 9 and output 27 on.
    void SetHomedMask(int axisMask) override;

    // ---- safety sequence around motion (worker) --------------------------------------------
    // Powers the servos and locks the door before motion. Returns 0 or the error that refuses
    // motion; with -105 its detail is the mask of the drives not ready.
    Error_t BeginMotion(bool allowDoorOpen);
    // BeginMotion for jogs and direct moves (the door may be open in door mode 3); an error is
    // posted to the message list.
    bool BeginMotionChecked();
    void SetupServoReady();
    int ServoReadyMask();
    int WaitServosReady();
    // Starts the end-of-motion timer; EndMotionTick counts it on. The timer stands while the
    // window's idle poll owes outputs.
    void EndMotion();
    void EndMotionTick();
    void CurrentLow();
    // False, with the brake engaged and nothing else changed, when the window's idle poll could
    // not send the brake: the drives must let go a brake delay after it went out.
    bool ServosOff(bool force);
    bool ExecuteUnlockDoor();
    bool ServoReadySharesEstop() const { return servoReadySharesEstop_.load(); }
    int NoMotionTime() const { return noMotionTime_.load(); }

    // The hold of M0 and M1, in the worker.
    void ProgramStop();

    const SafetyPlc& Safety() const { return safety_; }

protected:
    // One I/O poll: reads every module, steps the safety logic, the logic array, Modbus and
    // the lubrication pulse. Nothing while the module is not ready.
    void DoPollIo(bool keepAlive);
    // Throws the error that stops the run: an e-stop (-101), drives not ready (-105, with
    // checkServos), a limit or stop condition (-102), a lost arc on a plasma cut (-107),
    // records the module dropped on a full buffer (-1201, the module aborted).
    void CheckMotionStop(bool checkServos);
    // The stop CheckMotionStop tells as the e-stop, at this module status.
    bool EstopStop(int status);
    // What a wait on the module last saw of its progress, and since when (ModuleStalled).
    struct ModuleProgress {
        std::int64_t since = -1;
        int level = -1;
        std::uint16_t ref = 0;
    };
    // Called once per poll of a wait: true when the module has shown no progress for the stall
    // time while `expecting` (positions buffered or the trace ring waiting for references), not
    // held by a feed override of 0 or its holding flag, with a link the driver still trusts.
    bool ModuleStalled(ModuleProgress& progress, bool expecting);
    // A stop input of a module other than the primary one (the software stop condition).
    bool OtherModulesStop();
    // An input of the condition in force is active at the last poll: a stop it names (the e-stop
    // aside, which the safety logic reads itself).
    bool StopInputActive();
    // What the module's latched stop means at this poll: an input of the condition in force
    // seen active since it latched holds it (left as it is, a released e-stop excepted: its
    // latch goes with the condition sent again); a latch no input ever explained is an e-stop
    // pressed and released between two reads, which the poll reports to the safety logic.
    void ReadStopLatch(ModulePoll& poll);
    // The mist nozzle of the direction of travel (immediate outputs 20..23).
    void UpdateMistNozzles(const AxisVector& movement);
    // Set by a probing move: a stop by its switch keeps the outputs on.
    void SetProbingMove(bool on) { probingMove_ = on; }
    // While one lives, the driver gives a bad link of the primary module up at once: a homing,
    // probe, jog or move that waited out the driver's repeats (inside the driver, its window
    // full) would tell the lost link only some ten seconds later, the module unwatched meanwhile.
    class BadLinkGivenUp {
    public:
        explicit BadLinkGivenUp(RealMachine& machine);
        ~BadLinkGivenUp();
        BadLinkGivenUp(const BadLinkGivenUp&) = delete;
        BadLinkGivenUp& operator=(const BadLinkGivenUp&) = delete;

    private:
        RealMachine& machine_;
        bool before_;
    };
    int MistOutput() const
    {
        std::lock_guard lock(mistMutex_);
        return mistOutput_;
    }
    int ModuleStatus() const { return moduleStatus_.load(); }

    // ---- seams -----------------------------------------------------------------------------
    // Opens the modules (true when the primary one answered, with its pin model) and closes
    // them again.
    virtual bool OpenModules();
    virtual void CloseModules();
    // The driver part of the poll: keeps the modules alive, reads the primary module's status
    // and position and every module's inputs. False when a call failed or a module is being
    // updated (then the rest of the poll waits).
    virtual bool PollModule(bool keepAlive, ModulePoll& poll);
    // The handwheel's words at every poll: from the handwheel module (which is kept alive and
    // gets the display text at most every second poll), from the USB handwheel's last report,
    // or zero.
    virtual void UpdateHandwheel();
    // Sends the display text when it or the code changed since.
    void UpdateDisplay();
    // The poll's reading of the driver's bad-connection test; false once the link was closed.
    void SetConnectionBad(bool bad);
    // The driver's reading of the primary module's link now, not the last poll's.
    bool PrimaryLinkBad();
    // The pending segment is given up (the link is lost or the run stops).
    virtual void DropPendingSegment();
    // The pin of an input signal; an unassigned pin when there is none.
    virtual IoPin InputPin(int signal);
    // Filled in by the activities: a jog, a direct move, homing and the handwheel jog, each run in
    // the worker until it ends or a break unwinds it.
    void ExecuteJog(const JogRequest& jog) override;
    void ExecuteMoveTo(const MoveRequest& move) override;
    void ExecuteHome(int axisMask, int mode) override;
    // The handwheel jog of one axis (X, Y and Z together along a rotated or mapped level) in
    // program coordinates: started (a running one stops first), then steered every 10 ms
    // toward the filtered handwheel count until stopped; commands run in its break check.
    void StartHandwheelJog(int axis, double step, double velocity, bool snap);
    virtual void ExecuteHandwheelJog();
    void StopHandwheelJog() override;
    // Waits until the module stands with its buffer empty; after an abnormal stop (or with
    // force) clears the module buffer, the trace ring and the queued changes once. A module
    // that holds with positions left after a stop, without saying so, is cleared after
    // kHoldWithoutFlagMs; one that stalls (ModuleStalled) is cleared and, outside a break, the
    // wait throws the network error. May throw the user break through the break check.
    virtual void InternalWaitStop(bool force);
    // A dwell: the break check, the I/O poll, the end-of-motion timer and the stop checks run
    // on meanwhile; it ends early when `until` holds. waitForever: until the condition holds.
    void InternalDelay(double seconds, const Condition* until = nullptr, bool waitForever = false);
    // InternalWaitStop, then the actual position becomes the nominal one, the look-ahead's and
    // the interpreter's.
    virtual void WaitStopSync(bool force);
    // After a wait: a link lost meanwhile is a running program's error (its wait ended with the
    // module's end unknown), unless the run has its error already and only its end sequence waits.
    void RaiseLinkLostInRun();
    // Whether a segment waits for its successor, its program line, and sending it (which pushes
    // the changes queued behind it).
    virtual bool HasPendingSegment() const { return hasPending_; }
    virtual int PendingLine() const { return hasPending_ ? pendingLine_ : lineTag; }
    virtual void DoLastMove(bool flush);
    // The backlash or lead-screw compensation and its filter, set up from the actual position;
    // and the look-ahead's registers at the position read back (filled in by the look-ahead).
    virtual void InitCompensation();
    virtual void SetNominalPosition(const AxisVector& machinePosition);
    // A knife cutter's C follows the path through a delay of half its turning profile.
    void InitTangentialFilter();
    // Sends the torch height control's parameters; switched off in automatic mode, the voltage
    // the module measured becomes the nominal one.
    virtual void ApplyThc();
    // A probing move (G1 UNTIL, every search of homing): a point-to-point move with `condition`
    // in force that ends at its target or where the condition stopped the module (-102, not an
    // error). Already met at the start: no move. Other errors are thrown again after the machine
    // stands. Outside homing the standard condition is in force again afterwards.
    virtual void MoveToProbe(const AxisVector& target, double velocity, StopCondition& condition);

    // ---- probing and homing (worker) ---------------------------------------------------------
    enum class ProbeEnd { kReached, kStopped, kSkipped };
    // MoveToProbe, telling how it ended.
    ProbeEnd ProbeMove(const AxisVector& target, double velocity, StopCondition& condition);
    // Throws the e-stop found as a probing move starts or comes to stand, polled or not yet.
    void CheckProbeEstop();
    // One axis by `distance`: true when it stopped more than the position tolerance short.
    bool MoveAxisToProbe(int axis, double distance, double velocity, StopCondition& condition);
    // The switch and limits of drive channel `channel` for the axis's "HomeSwitchMode".
    struct HomeSwitch {
        bool present = false;
        int direction = 0;
        double end = 0;
        int home = 0;
        int sameLimit = 0;
        int oppositeLimit = 0;
    };
    static HomeSwitch GetHomeSwitchSignals(const AxisRecord& axis, int channel);
    // Moves off a pressed home switch by RefTolerance, then by RefOffset; false (and a message)
    // when it is still pressed.
    bool ClearHomeSwitch(const AxisRecord& params, int axis, int direction, int home, int sameLimit,
                         int oppositeLimit);
    // Sets the drive counters so that the axis stands at `position`, and marks it homed.
    void ResetPosition(int axis, double position, int master, int slave);
    std::int32_t PositionToCounts(int axis, int channel, double x) const;
    bool IsHoming() const { return homing_; }
    // One axis of the homing order: searched, offset and reset; set where it stands (no switch,
    // excluded, no-move); or failed (with a message), which ends the homing there.
    enum class HomeStep { kHomed, kSkipped, kFailed };
    HomeStep HomeAxis(int step, int axis, int mask, bool noMove);

    // ---- look-ahead queue (worker) ------------------------------------------------------------
    // A planned move in machine coordinates; the arc fields only for an arc (its centre, radius
    // and angles in program coordinates of `level`).
    struct MotionSegment {
        AxisVector start;
        AxisVector end;
        AxisVector delta;
        AxisVector startDir;
        AxisVector endDir;
        double velocity = 0;
        double length = 0;
        bool isArc = false;
        bool tangential = false;
        // A piece of a mapped move after its first: the joint to the pending piece is a bend
        // of the map inside one programmed move, not a corner of the program.
        bool continuesMove = false;
        // A piece of a move the map bends: its bends take the share of the acceleration the
        // ramps leave.
        bool bends = false;
        // An arc from a stop whose centripetal acceleration leaves too little to a ramp at the
        // whole acceleration along it (a hold's): the ramps take the share it leaves.
        bool curvesFromStop = false;
        double radius = 0;
        Vector3D centre;
        int normalAxis = 2;
        double startAngle = 0;
        double endAngle = 0;
        Transformation level;
    };
    // Queues the new segment behind the pending one: corner limit, exact stop or cuts before
    // and after the corner; the pending one is sent and the new one becomes pending.
    void AddSegment();
    void CutPendingSegment(double newLength);
    void PromoteNewSegment();
    // Takes the knife's C the short way after a stop.
    void ResetTangential();
    // The module holds at once and the pending motion is given up (an operator stop).
    void CatchBreak();
    // Finishes or abandons the pending move after a run and waits for standstill; errors of the
    // wait are dropped.
    void HandleBreak();
    const MotionSegment& Pending() const { return pending_; }
    // The nominal position: where the motion sent so far ends.
    const AxisVector& NominalPosition() const { return pending_.end; }
    double RemainingStep() const { return remSegLen_; }
    double FilterTime() const { return filterTime_; }
    double AccelerationSent() const { return accel_; }
    double VmaxSent() const { return vmaxSent_; }
    double VelocitySent() const { return velocity_.load(); }
    bool InRapid() const { return inRapid_.load(); }

    // ---- jogs and direct moves (worker) --------------------------------------------------------
    // Door mode 3 with the door open (speed limited): at most "ReducedSpeed" per minute.
    void LimitJogSpeedForDoor(double& velocity);
    // A trace entry at the current reference number with the pending line, no change: the feed
    // shown becomes `feed` once the module has executed what was sent (0 after a move ends).
    void WriteTrace(double feed);
    // A machine error (-100 .. -107) ended a jog or direct move: an operator stop holds the
    // module through its feed override, any other is told; then the wait for standstill, with
    // the position taken from the machine.
    void HoldAfterActivityError(const Error_t& error);
    // The masks and modules of one stop condition into another (which is not sent).
    static void CopyStopMasks(StopCondition& to, const StopCondition& from);
    // Sends the condition in force with the e-stop input added: whatever the motion (a run,
    // jog, homing or probing move), the module stops on the e-stop by itself, also when the
    // host has already sent all of it. The module clears its latch when it takes a new
    // condition, so the latch is read first (ReadLatchBeforeCondition): an unexplained one is
    // left on the module and nothing is sent.
    void SendStopCondition();
    // Sends it without reading the latch first: only where the latch's cause was just taken
    // (a released e-stop, the safety logic's stop after a reported pulse).
    void SendStopConditionUnread();
    // Reads the module's latch as of now (one round trip) before a new condition or a cleared
    // one would clear it. False for a latch no input of the condition it holds explains: an
    // e-stop pulse, which the next poll reports; the latch stays on the module and holds off
    // any motion until then.
    bool ReadLatchBeforeCondition();
    // Takes the condition's switches off the module, the latch read first as above, and leaves
    // the e-stop alone in its masks: the module is never without it. False, with the condition
    // left, for an e-stop pulse.
    bool ClearModuleStopCondition();
    // After any condition sent: the latch's cause as the module will have it.
    void ConditionSent();
    // The module holds the condition in force as it was sent (a new one would only repeat it).
    bool HoldsActiveStopCondition() const;

    // ---- motion profiles (worker) -------------------------------------------------------------
    void StartNewPolyLine(double acceleration, double vmax, double filterTime);
    // Every change costs a full stop.
    void ChangeAcceleration(double acceleration, double vmax);
    // 0 stops: the last fraction of a step goes out as a whole cycle and the end is sent.
    void ChangeVelocity(double v);
    // A rapid or direct move from the nominal position, from standstill to standstill, at a fixed
    // override or (kOverrideInForce) at the operator's as it stands once the motion ahead is done.
    static constexpr double kOverrideInForce = -1;
    void PointToPointMove(const AxisVector& target, double v, double overridePercent);
    void MakeLinearMove();
    void MakeCircularMove();
    void InterpolateLine(const AxisVector& from, const AxisVector& to, double firstDistance);
    double FirstStepWithinAxes(double firstDistance) const;
    // Module set-up after the modules opened (InitInOut's driver part); false on a failure.
    virtual bool SetUpPrimaryModule();
    // Reads the drive counts back: the actual position and the trace ring up to the executed
    // reference number. False when the read failed.
    bool GetInternalActPos();

    // ---- position output (worker) ------------------------------------------------------------
    enum PositionMode : int { kPositionNormal = 0, kPositionFinal = 1, kPositionHoming = 2 };
    // Every interpolated machine position goes through here: drive counts, the knife's C
    // filter, backlash or lead-screw offsets. A final position sends only a change and drains
    // both filters, so the module ends at the fully filtered position.
    void NextPosition(const AxisVector& position, int mode);
    // Machine position (tool offset included) to drive counts; channels without axis keep
    // their value.
    void MachineToDrive(const AxisVector& position, AxisSteps& counts);
    // Lead-screw offsets in counts per channel; bit c of `directionBits` set: channel c moves
    // backwards. Zero without mapping.
    AxisSteps ForwardCompensation(std::uint32_t directionBits) const;
    // Drive counts back to the machine position, taking out the offsets with the signs the
    // displayed state has reached.
    void ReverseCompensation(const AxisSteps& counts, AxisVector& position) const;
    // Hands counts to the module at its pace: a poll and a pause every 20 positions, 40 ms
    // waits while its buffer is full (positions and the records between them), a trace entry
    // at the first position of each move and every 65th after it. A module that stalls while
    // the buffer is full is cleared and the network error thrown.
    virtual void SendPosition(const AxisSteps& counts, int mode);
    std::uint32_t BacklashSigns() const { return backlashMask_; }
    bool BacklashOn() const { return backlashOn_; }
    bool MappingOn() const { return mappingOn_; }
    const AxisSteps& LastSentCounts() const { return lastSent_; }
    // Every programmed move writes a trace entry at its first position.
    void RestartTraceCounter() { traceCounter_ = 0; }
    bool MotionSent() const { return motionSent_; }
    void ClearMotionSent() { motionSent_ = false; }
    // Cleared at every polyline start and stop: the knife filter fills again.
    void RestartTangentialFilter() { tanStart_ = 0; }

    // ---- modal commands in the motion stream (worker) --------------------------------------
    // Behind the pending segment, or into the trace ring at the current reference number.
    void PropagateChange(StateChange* change);
    // The changes queued behind the pending segment, into the trace ring.
    void PushChangeQueue();
    // The spindle speed after the tool limit, as a PWM duty in the stream.
    void UpdatePwm(bool onTheFly);
    void ChangeSpindleOvr(double percent);
    void ChangeFeedOvr(double percent);
    // At once, with nothing of another factor still to run (a jog, the module's set-up).
    void SetFeedFactor(double factor);
    // A feed move's factor: the motion still ahead of it (rapids) keeps its own and the override
    // as set until the move's polyline starts, which waits for that motion to end.
    void SetFeedFactorAtStart(double factor);
    // At a polyline's start, once the motion ahead has ended: the factor owed, if any.
    void TakeFeedFactorOwed();
    // Folds the spindle override into the nominal torch voltage (module parameter 4, #981).
    void SetThcVoltage();

    // ---- mapping sends to the primary module (command 12); false after a failed send -------
    bool SendMapping(int signal, int pin);
    bool SendMappingEntry(int a, int b);
    bool SendPwmPeriod(int period);
    bool SendPinRange(int first, int last, bool axisUsed);

    // SafetyIo
    bool IsOutputMapped(int signal) override;
    void StopModuleMotion() override;
    std::int64_t Milliseconds() override { return clock_->Milliseconds(); }

    // Stores a driver call's result: a failure stays until CheckConnection has acted and
    // InitInOut starts again.
    bool Drive(bool ok);
    std::uint32_t ModuleId() const { return moduleId_.load(); }
    std::uint16_t RefNum() const { return refNum_.load(); }
    TraceBuffer* Trace() { return trace_.get(); }
    // The view the interpreter fills (the attached one, else the actual state).
    MachineState& InterpreterView() { return attachedState ? *attachedState : RealState(); }
    MachineState& Lookahead() { return lookahead_; }
    StopCondition& MachineStopCondition() { return stopCondition_; }
    // The standard condition changed: it goes into force, in the module's masks and in the copy
    // the poll reads the module's latched stop against.
    void ApplyMachineStopCondition();
    const StateChangeList& ChangeQueue() const { return changeQueue_; }
    double StepScale(int channel) const { return stepScale_[static_cast<std::size_t>(channel)]; }
    bool LaserMode() const { return laserMode_; }
    int MistHalfWidth() const { return mistHalfWidth_; }

    MachineClock& Clock() { return *clock_; }
    SafetyPlc& SafetyLogic() { return safety_; }

    // ---- the worker's hooks ------------------------------------------------------------------
    void ExecuteCommand(WorkCmd& command, bool& replied) override;
    // A stall found by GetState in another thread: the worker clears the homed flag.
    void BeforeCommand() override;
    MachineState* RunView() override { return &InterpreterView(); }
    void RunEnded() override { feed_ = 0; }
    bool StopsHeldOff() override;
    void StopWhileIdle() override { EndMotion(); }
    // The window stops a run when it sees an e-stop or limit input, often before the motion
    // pipeline does: the run ends with that fault, not as an operator's break that a Start
    // would resume at once.
    void BreakTaken() override;
    void HoldPause() override { clock_->Sleep(kHoldPollMs); }
    void HoldPoll() override;

private:
    // The spindle speed of the view the interpreter fills, for the other threads (worker).
    void PublishSpindleSpeed();
    void HandwheelJogCommand(WorkCmd& command, bool& replied);
    void RaiseMotionError(const Error_t& error);
    // The output set in the motion stream (worker command 11). Output 5: the PWM duty `value`,
    // on the fly with `flag` at `time` of the next cycle; analog: the value, scaled.
    void SetQueuedOutput(int signal, bool flag, double value, double time = 0, bool analog = false);
    bool SetAnalogRegister(const OutputSignal& output, double value);

    // One output bit of a module as the worker sends it: at once, or in the stream (the primary's
    // with a reference number).
    struct ModuleOutput {
        std::uint32_t id = 0;
        std::uint8_t bit = 0;
        bool on = false;
        bool immediate = false;
        bool withReference = false;
        unsigned outputsOff = 0; // IoMapping::OutputsOffCount when it was made
    };
    // False when the write was left out (without mayWait, in a full send window).
    bool SendModuleOutput(const ModuleOutput& output, bool mayWait);
    // Sends the owed writes in order (worker); true when none is owed any more.
    bool PayOwedOutputs(bool mayWait);
    // The worker's write: behind the owed ones, and owed itself when it cannot go now.
    void SendOrOwe(const ModuleOutput& output);

    SteadyMachineClock steadyClock_;
    MachineClock* clock_;
    // The modal state as the look-ahead sees it.
    MachineState lookahead_{"Lookahead"};
    SafetyPlc safety_;

    // Module link. The connection mutex makes acting on a lost link (the report and the close)
    // happen once, and keeps a bad-connection reading from outliving the close.
    std::atomic<std::uint32_t> moduleId_{0};
    std::atomic<bool> linkOk_{true};
    std::mutex connectionMutex_;
    bool linkClosed_ = false; // under connectionMutex_: the lost link was acted on
    std::atomic<bool> modbusOn_{false};
    std::atomic<bool> modbusCapable_{false};
    int axisCount_ = 4;
    int traceSize_ = 0;
    std::unique_ptr<TraceBuffer> trace_;
    std::atomic<std::uint16_t> refNum_{0};
    StopCondition stopCondition_;
    StopCondition activeStopCondition_;
    // The condition the primary module holds: what explains its latch. Worker only.
    StopCondition heldStopCondition_;
    RaskModule* handwheelModule_ = nullptr; // the mapping's
    // Drive counts per unit of each channel.
    std::array<double, 9> stepScale_{};
    int mistHalfWidth_ = 45;

    // Motion stream (worker): the velocity last sent (0: send the next one again), the
    // acceleration last sent (-1: invalid), the feed factor and the velocity being output.
    std::atomic<double> velocity_{0};
    double accel_ = -1;
    double feedFactor_ = 1;
    double feedFactorOwed_ = 0; // 0: none
    double outputVelocity_ = 0;
    StateChangeList changeQueue_;

    // Spindle, PWM and torch (worker).
    double pwmSpeed_ = 0;
    double nomS_ = 0;
    double actS_ = 0;
    // Of the held S words, those programmed before the pending segment: their point lies
    // behind, so they go out with its first position.
    int sHeldSent_ = 0;
    int sHeld_ = 0;
    AxisVector sStart_; // machine coordinates
    double pwmFlyFraction_ = 0;
    bool laserDue_ = false; // the step being sent reaches the point of the held S words
    bool laserMode_ = false;
    bool thcAvailable_ = false;
    bool thcAuto_ = false;
    double thcVoltage_ = 0;
    double thcZMin_ = 0;
    double thcZMax_ = 0;
    double sSum_ = 0;
    std::atomic<double> toolMaxS_{0};

    std::atomic<double> feedOverride_{100};
    std::atomic<double> spindleOverride_{100};
    std::atomic<double> spindleOverrideSent_{100};
    std::atomic<double> feedOverrideSent_{-1};
    std::atomic<double> feed_{0}; // units per second
    std::atomic<double> spindleSpeed_{0};
    // A stall found by GetState in another thread: the worker, which owns the actual state,
    // clears its homed flag at its next step.
    std::atomic<bool> homedLost_{false};
    std::atomic<int> bufferLevel_{0};
    std::atomic<int> moduleStatus_{0};
    // What was seen to hold the module's latched stop. Worker only.
    // kPulse: found unexplained before a new condition, told as an e-stop pulse.
    enum class LatchCause { kNone, kInput, kEstop, kPulse };
    LatchCause latchCause_ = LatchCause::kNone;
    std::atomic<int> cursor_{0};
    std::atomic<double> travel_{0};
    std::atomic<std::int32_t> analogRaw_{0};
    std::atomic<bool> connectionBad_{false};
    std::atomic<int> stateFlags_{0};
    std::atomic<bool> waitingForStop_{false};
    std::atomic<int> noMotionTime_{0};
    std::atomic<bool> servoReadyUsed_{false};
    std::atomic<bool> servoReadySharesEstop_{false};
    std::atomic<int> homedMask_{0};
    std::atomic<int> homingError_{kOk}; // set by the worker as a homing ends

    mutable std::mutex positionMutex_;
    AxisVector actPos_; // machine coordinates

    // Streaming (worker): the module's buffer limit, positions since the last poll, the trace
    // counter, whether motion went out, the previous actual position, the mist nozzle, the
    // lubrication pulse (started from any thread), and whether a module is being updated.
    int bufferLimit_ = 400;
    std::uint16_t lastReportedRef_ = 0;
    // The other stream records the module holds besides its positions (the level counts only
    // positions): per position sent, the records sent after it before the next one, kept as
    // long as the module may hold it; the positions sent, the oldest the module may still hold,
    // the driver's record count after the newest position, and the records of the held
    // positions before the newest.
    static constexpr std::size_t kRecordGroups = 1024;
    std::array<std::uint32_t, kRecordGroups> recordsAfter_{};
    std::uint64_t positionsOut_ = 0;
    std::uint64_t firstHeld_ = 1;
    std::uint32_t recordMark_ = 0;
    std::uint32_t heldRecords_ = 0;
    int positionsSincePoll_ = 0;
    int traceCounter_ = 0;
    bool motionSent_ = false;
    bool probingMove_ = false;
    bool giveUpBadLink_ = false; // a BadLinkGivenUp lives
    // Homing runs: probing moves leave their condition in force.
    bool homing_ = false;
    bool ioUpdating_ = false;
    // The window waits for this poll: its keep-alives never wait for room in a module's send
    // window, which fills within a few polls of a module gone quiet, long before its link is bad.
    // Nor do its outputs: one that finds the window full is owed, and goes out at a later poll
    // (or the next write that may wait) in order, before any newer write of the worker.
    bool idlePoll_ = false;
    std::deque<ModuleOutput> owedOutputs_;
    // Set by InitInOut: the owed writes were for the link before.
    std::atomic<bool> dropOwed_{false};
    AxisVector prevActPos_;
    bool prevActValid_ = false;
    // The worker's position poll and other callers switch the nozzles: one at a time, or two
    // outputs could be left on.
    mutable std::mutex mistMutex_;
    int mistOutput_ = 0;
    int mistAngle_ = 0;
    std::atomic<int> lubeCount_{0};
    std::atomic<int> lubeStart_{0};

    std::mutex handwheelTextMutex_;
    std::string handwheelText_;
    std::atomic<int> handwheelCode_{0};
    std::atomic<bool> handwheelDisplayChanged_{false};

    // Handwheel: the words of the last poll, the USB handwheel's report (counter, time stamp,
    // edge time, one hand-over), the module polls; the jog (worker): axis, moved axes, step,
    // start (program coordinates), the machine move of one count, speed limit, acceleration,
    // count range, the count filter and the steering.
    std::array<std::atomic<std::uint32_t>, 6> wheelWords_{};
    std::mutex wheelReportMutex_;
    std::array<std::uint32_t, 3> wheelReport_{};
    int wheelPolls_ = 0;
    int wheelAxis_ = 0;
    int wheelMask_ = 0;
    double wheelStep_ = 0;
    AxisVector wheelStart_;
    AxisVector wheelStepVector_;
    double wheelVmax_ = 0;
    double wheelAccel_ = 0;
    double wheelLo_ = 0;
    double wheelHi_ = 0;
    HandwheelCountFilter wheelFilter_;
    HandwheelSteering wheelSteering_;

    // Position output (worker): counts last sent, the actual counts read back, the knife filter
    // (counts per revolution, revolution base, raw and filtered counts, delay, fill counter) and
    // the backlash filter (half backlash per channel, reversal point and half backlash per axis,
    // sign mask).
    AxisSteps lastSent_;
    AxisSteps actCounts_;
    VectorFilter knifeFilter_;
    VectorFilter backlashFilter_;
    bool tanOn_ = false;
    int knifeChannel_ = -1;
    std::int32_t countsPerRev_ = 0;
    std::int32_t halfRev_ = 0;
    std::int32_t revBase_ = 0;
    AxisSteps prevRaw_;
    AxisSteps filtered_;
    int tanDelay_ = 0;
    int tanStart_ = 0;
    bool backlashOn_ = false;
    bool mappingOn_ = false;
    std::uint32_t backlashMask_ = 0;
    std::array<std::int32_t, 9> halfBacklash_{};
    std::array<double, 9> reversal_{};
    std::array<double, 9> halfBacklashUnits_{};
    AxisVector channelPos_;
    AxisVector lastOutput_;

    // Look-ahead and profiles (worker): the pending and the new segment, the pending flag and
    // line, the filter time, the vmax sent with the acceleration, the sub-step remainder.
    // Private helpers of the look-ahead.
    // A path that is not straight in machine coordinates as straight segments of about one
    // step each, the last one to the exact end: pointAt(s) for s in 0..end, the first step h.
    // Every piece is checked before the first one is queued.
    void QueuePieces(double end, double h, double velocity, const std::function<AxisVector(double)>& pointAt);
    // The last pieces of a mapped move wait for the next move: until its corner is known they
    // must still be able to stop. Released before `next` (none: a stop), ramped down to the
    // velocity its corner allows.
    struct HeldPiece {
        AxisVector end;
        double velocity = 0;
        double ramp = 0; // the acceleration its velocity changes with
        bool continuesMove = false;
        bool tangential = false;
        int line = 0;
    };
    void ReleaseHeldPieces(const MotionSegment* next);
    // One straight piece of a laid move, from where the queued motion ends, to the look-ahead;
    // false, with nothing sent, for one shorter than the position tolerance.
    bool AddStraightPiece(const AxisVector& end, double velocity, bool tangential);
    // The velocity the corner from the motion queued so far into a move along `out` at
    // `velocity` is passed at, as AddSegment takes it; 0 for a stop or a new polyline.
    double JointVelocity(const AxisVector& out, double velocity) const;
    // Where the motion queued so far ends: the last held piece, else the pending segment.
    AxisVector& QueuedEnd() { return held_.empty() ? pending_.end : held_.back().end; }
    std::vector<HeldPiece> held_;
    void ClearModuleBuffer();
    // The stream's record count starts afresh (a new link: nothing of it is held).
    void RestartRecordCount();
    // The stream records other than positions the module may hold while `level` positions are
    // buffered or on their way; `count` gets the driver's record count.
    int RecordsHeld(int level, std::uint32_t& count);
    // A position went out after `count` stream records.
    void CountPosition(std::uint32_t count);
    double LargestMaxVelocity() const;
    MotionSegment pending_;
    MotionSegment new_;
    bool hasPending_ = false;
    // The move before the pending one as its corner saw it, and the pending one's whole length:
    // two corners that close together are one to the module's filter.
    AxisVector beforePending_;
    double pendingSpan_ = 0;
    bool beforePendingValid_ = false;
    int pendingLine_ = 0;
    double filterTime_ = 0;
    double vmaxSent_ = 0;
    double remSegLen_ = 0;
    std::atomic<bool> inRapid_{false};
};

} // namespace talvex

#pragma once
// The command and query interface of a machine back end (the real machine and the simulation),
// through which the main window, hotkeys, handwheels, dialogs and the interpreter drive the
// machine; and the one process-wide pointer to the back end in use.
//
// Worker operations post a command to the back end's worker and return once it has accepted it;
// the long ones (RunProgram, ExecuteMdi, Jog, JogTwoAxes, MoveTo, Home, HandwheelJog) then run in
// the worker, and the caller follows them through the getters from its poll. The getters are
// called from the GUI thread without a lock while the worker writes: each answers a value that
// was valid at some moment. SetOutput acts in the caller's thread, the other setters in the
// worker. Every default here does nothing and answers a neutral value.
#include "core/AxisVector.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace talvex {

// The one callback the interpreter calls after each executed line whose number is a multiple of
// 1000, and at the latest after 1000 executed lines (loops and sub-programs count): a progress
// dialog moves its bar, a back end checks for a stop (and throws the user break).
class CallBackHook {
public:
    virtual ~CallBackHook() = default;
    virtual int Callback(int line) = 0;
};

// Run-state bits of a back end.
enum BackEndRunState : std::uint32_t {
    kRunExecuting = 0x1, // a program, MDI line, jog, move or homing runs in the worker
    kRunBreakRequested = 0x2,
    kRunHold = 0x4, // the program waits at a program stop
    kRunDone = 0x8,
    kRunError = 0x10,
    kRunTerminate = 0x20,
    kRunNoBreakException = 0x40,
    kRunHandwheelJog = 0x80,
    kRunDeferredBreak = 0x100,
};

class BackEnd : public CallBackHook {
public:
    ~BackEnd() override = default;

    int Callback(int line) override;
    virtual bool Init();
    virtual void RunProgram();
    virtual void Stop(bool flag);
    // A stop for a cause the window saw (the safety door, an alarm input): the run's break is
    // told with the cause's text, not as the operator's.
    void StopFor(int cause)
    {
        stopCause_ = cause;
        Stop(false);
    }
    // The same for a jog or the Home button's homing.
    void StopJogFor(int cause)
    {
        stopCause_ = cause;
        StopJog();
    }
    // The cause of the last StopFor, once; 0 for none.
    int TakeStopCause() { return stopCause_.exchange(0); }
    // The cause of a StopFor not taken yet, left in place: for whoever must not tell the break
    // as the operator's.
    int PendingStopCause() const { return stopCause_.load(); }
    virtual void Resume();
    // step <= 0: continuous.
    virtual void Jog(int axis, bool positive, double step, double speed, bool snap);
    virtual void JogTwoAxes(int axis, bool positive, int axis2, bool positive2, double step, double speed,
                            bool snap);
    // feed 0: the default traverse speed. Unless direct, Z first rises to safeZ, the other axes
    // travel, then Z goes to the target.
    virtual void MoveTo(const AxisVector& target, double feed, double safeZ, bool direct);
    virtual void ExecuteMdi(const std::string& text);
    virtual void StopJog();
    virtual void Flush();
    virtual void Home(int axisMask);
    virtual void SetOutputNow(int signal, bool on);
    virtual void SetOutputBuffered(int signal, bool on);
    virtual void SetAnalogOutput(int signal, double value); // output 5: PWM duty in percent
    virtual bool GetInput(int signal);
    virtual double GetAnalogInput(int signal);
    virtual bool GetOutput(int signal);
    virtual void SetOutput(int signal, bool on, bool force);
    virtual void PollIdle();
    virtual void SetFeedOverride(double percent);
    virtual void SetSpindleOverride(double percent);
    virtual void SetVoltageOverride(double percent);
    virtual void ResetVoltageOverride();
    virtual void SetThc(bool on);
    virtual void SetHandWheelPos(int counter, int stamp1, int stamp2);
    virtual void HandwheelJog(bool on, int axis, double step, double speed, bool mode);
    virtual bool IsHandwheelJogActive();
    virtual void SetHandwheelText(const std::string& text);
    virtual void SetHandwheelCode(int code);
    virtual double GetFeedOverride();
    virtual double GetSpindleOverride();
    // Machine coordinates. The default leaves the vector as it is.
    virtual void GetActPos(AxisVector& position);
    virtual double GetFeed();         // per minute
    virtual double GetSpindleSpeed(); // positive clockwise, negative counter-clockwise, 0 off
    virtual double GetSpindleAnalog();
    virtual int GetCursor(); // program line executed now
    virtual int GetBufferLevel();
    virtual bool IsRunning();
    // 0 ready, 1 emergency stop, 2 no connection, 3 and 4 further safety states, 5 door open,
    // 6 maintenance mode, 8 variable #941 set; the simulation answers -1.
    virtual int GetState();
    virtual int GetStateFlags();
    virtual int GetMotionError(); // negative error number that refuses motion now, else 0
    // How the last homing ended: 0 when every asked axis was homed, else its negative error
    // number (-102 for a switch not found, cleared or a limit in the way).
    virtual int GetHomingError();
    // The window has shown the e-stop state: an e-stop too short for any poll to read its input
    // is reported until then.
    virtual void AcknowledgeEstop() {}
    virtual int GetFlags();
    virtual bool IsConnectionBad();
    virtual void ForceClose();
    virtual void UnlockDoor();
    virtual bool IsSpeedLimited();
    virtual int GetHandwheelCounter(int index);
    virtual void SetMaintenanceMode(bool on);
    virtual void SetPwmBias(double bias);
    virtual void StartLubePulse();
    virtual double TakeTravelDistance(); // since the last call; clears the counter
    virtual void EnableModbus(bool on);
    virtual void SetHomedMask(int axisMask);

protected:
    // Written by the worker, read by any thread.
    std::atomic<std::uint32_t> runState{0};

private:
    std::atomic<int> stopCause_{0};
};

// The back end in use: set by the main window at start-up and on every reconnection, read by
// everyone else from any thread. Null until then.
BackEnd* ActiveBackEnd();
void SetActiveBackEnd(BackEnd* backEnd);

} // namespace talvex

#pragma once
// The main window's heartbeat: one tick every 40 ms in the GUI thread polls the active back end
// and every display that mirrors it (connection watchdog, idle service, input devices,
// coordinates, message list, diagnostics, alarm LEDs, program follow-up, machine status and door,
// end of direct moves and homing, power-off close, modal status line). No worker thread touches
// a window; this brings everything the operator sees of the machine to the screen.
#include "ui/main/control/MainWindowState.h"

namespace talvex {

class EstopHandling;

// The modeless connection-problem notice; at most one is open.
class ConnectionNoticePort {
public:
    virtual ~ConnectionNoticePort() = default;
    // Creates and shows it modeless.
    virtual void OpenNotice() = 0;
    // The operator pressed its Cancel.
    virtual bool IsNoticeCancelled() = 0;
    virtual void CloseNotice() = 0;
};

// What a tick needs of the main window.
class MainPollPort {
public:
    virtual ~MainPollPort() = default;
    virtual void CloseSplash() = 0;
    // A program, MDI line or macro runs.
    virtual bool IsProgramRunning() = 0;
    // Hotkey input signals and the handwheel module.
    virtual void PollInputDevices() = 0;
    virtual void UpdateCoordValues() = 0;
    // The message list shows lines other threads added.
    virtual void UpdateMessageList() = 0;
    // The diagnostics page while it is shown: I/O lists, home state, look-ahead gauge.
    virtual void RefreshDiagnostics(int bufferLevel) = 0;
    virtual void ShowAlarmLeds(bool alarm1, bool alarm2) = 0;
    // True when it started the next queued MDI line: the tick ends there.
    virtual bool FollowProgram() = 0;
    // The park and zero toggles of the jog page.
    virtual bool IsDirectMoveTogglePressed() = 0;
    virtual void ReleaseDirectMoveToggles() = 0;
    virtual void EnableJogging() = 0;
    virtual void ResetToolPath() = 0;
    virtual void UpdateSoftLimits(bool on) = 0;
    // The GUI setting "PowerButtonShow".
    virtual bool PowerButtonShown() = 0;
    // Closes the top window with force (the close handler runs).
    virtual void ForceCloseWindow() = 0;
    virtual void UpdateModalStatus() = 0;
    virtual void WakeUpIdle() = 0;
};

class MainPoll {
public:
    static constexpr int kPeriodMs = 40;
    static constexpr int kHomedModalBit = 9;
    static constexpr int kAlarm1Input = 2;
    static constexpr int kAlarm2Input = 3;

    MainPoll(MainWindowState& state, MainPollPort& port, ConnectionNoticePort& notice, EstopHandling& estop)
        : state_(state), port_(port), notice_(notice), estop_(estop)
    {
    }

    // OnTimer1.
    void Tick();

    bool IsNoticeOpen() const { return noticeOpen_; }
    // An idle event ran: the tick need not force one yet.
    void ClearIdleTicks() { idleTicks_ = 0; }
    int NestCount() const { return nestCount_; }

private:
    void WatchConnection();
    void EndDirectMoveOrHoming();

    MainWindowState& state_;
    MainPollPort& port_;
    ConnectionNoticePort& notice_;
    EstopHandling& estop_;
    int nestCount_ = 0; // TimerNestCount
    int idleTicks_ = 0; // IdleTickCount
    bool noticeOpen_ = false;
};

} // namespace talvex

/*
 * Drives MainPoll::Tick by hand, one call for one timer tick, and reads the effects from text
 * journals. Window and notice effects share one journal while status effects go to another, so a
 * missing status poll can be told from a missing window step. Between ticks the tests change the
 * fake back end, the port's fields and the MainWindowState, then compare the order or the number
 * of lines. The back end and the machine state are reached through active pointers or references
 * set by free functions, so the fixture must set them before the first tick.
 */
#include "core/Error.h"
#include "machine/BackEnd.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "support/FakeBackEnd.h"
#include "ui/main/control/ControlFakes.h"

#include <gtest/gtest.h>

#include <utility>

namespace talvex {
namespace {

using test::FakeBackEnd;
using test::FakeNotice;
using test::FakePollPort;
using test::FakeStatusPort;
using test::Journal;
using test::LogLines;

// Builds a complete poll over fakes. The members depend on the ones above them: the ports need
// their journals, estop needs the state, port and settings, and poll needs estop, so their order
// matters.
struct PollFixture : ::testing::Test {
    PollFixture()
    {
        SetActiveBackEnd(&backEnd);
        SetActiveState(SimState());
        backEnd.state = kStatusDemo;
    }
    // The destructor body runs before the members are destroyed, so the active pointer is cleared
    // while the fake still exists.
    ~PollFixture() override { SetActiveBackEnd(nullptr); }

    void Ticks(int n)
    {
        for (int i = 0; i < n; ++i)
            poll.Tick();
    }
    int BackEndCount(const std::string& call) const
    {
        int n = 0;
        // The comparison adds 1 or 0. The whole line must match, so a call recorded with arguments
        // is not found by its name alone.
        for (const std::string& line : backEnd.Calls())
            n += line == call;
        return n;
    }

    FakeBackEnd backEnd;
    Journal journal;
    Journal statusJournal;
    FakePollPort port{journal};
    FakeNotice notice{journal};
    FakeStatusPort statusPort{statusJournal};
    MachineSettings settings;
    MainWindowState state;
    EstopHandling estop{state, statusPort, settings};
    MainPoll poll{state, port, notice, estop};
};

// Compares the full text of two ticks, so a step that moves, repeats or disappears fails the test.
TEST_F(PollFixture, OneTickRunsItsStepsInOrder)
{
    backEnd.inputs[2] = true;
    state.DiagnosticsShown = true;
    backEnd.bufferLevel = 7;
    LogLines log;
    poll.Tick();
    EXPECT_EQ(journal.Text(), "close splash\npoll input devices\ncoordinates\nmessage list\ndiagnostics 7\n"
                              "alarm leds on off\nmodal status\n");
    EXPECT_EQ(backEnd.Calls().front(), "PollIdle");
    EXPECT_TRUE(log.Has("OnTimer1 enter"));
    EXPECT_TRUE(log.Has("OnTimer1 exit"));

    // While a program runs: no idle service, the follow-up instead; no diagnostics off their page.
    journal.lines.clear();
    state.DiagnosticsShown = false;
    port.programRunning = true;
    poll.Tick();
    // Still 1 after two ticks: the first one was idle and polled, the second one had a running
    // program. The "wake up idle" line below comes from this being the second tick, not from the
    // program.
    EXPECT_EQ(BackEndCount("PollIdle"), 1);
    EXPECT_EQ(journal.Text(), "close splash\npoll input devices\ncoordinates\nmessage list\nalarm leds on off\n"
                              "follow program\nmodal status\nwake up idle\n");
}

// Six ticks give 6 / 2 = 3 wake-ups, on the second, fourth and sixth.
TEST_F(PollFixture, IdleIsWokenEverySecondTick)
{
    Ticks(6);
    EXPECT_EQ(journal.Count("wake up idle"), 3);
}

// Four ticks are enough to reach two wake-ups if the early end did not prevent them.
TEST_F(PollFixture, StartingAQueuedLineEndsTheTick)
{
    port.programRunning = true;
    port.startsQueuedLine = true;
    backEnd.state = kStatusEstop;
    LogLines log;
    Ticks(4);
    EXPECT_EQ(journal.Count("follow program"), 4);
    EXPECT_FALSE(journal.Has("modal status"));
    EXPECT_FALSE(journal.Has("wake up idle"));
    EXPECT_TRUE(statusJournal.lines.empty()) << "no status poll on such a tick";
    EXPECT_FALSE(log.Has("OnTimer1 exit"));
    // The early end must still take the nesting count back. If it stayed raised, the next tick
    // would be refused and "follow program" could not reach 4.
    EXPECT_EQ(poll.NestCount(), 0);
}

// The splash is closed before the nesting check, so the refused inner tick adds a second "close
// splash" but no second follow-up. The last tick, with the callback removed, shows that the
// refusal did not disturb the count.
TEST_F(PollFixture, NestedTickIsRefusedWithItsLogLine)
{
    port.programRunning = true;
    port.onFollow = [this] { poll.Tick(); }; // a modal loop inside the follow-up
    LogLines log;
    poll.Tick();
    EXPECT_EQ(log.Count("Timer1 Handler nested call!"), 1);
    EXPECT_EQ(journal.Count("follow program"), 1);
    EXPECT_EQ(journal.Count("close splash"), 2);
    EXPECT_EQ(poll.NestCount(), 0);
    port.onFollow = nullptr;
    poll.Tick();
    EXPECT_EQ(journal.Count("follow program"), 2);
}

TEST_F(PollFixture, WithoutBackEndOrWhileClosingOnlyTheSplashCloses)
{
    LogLines log;
    SetActiveBackEnd(nullptr);
    poll.Tick();
    // Put back so that CloseState 3 is the one reason left for the tick to stop. Both early ends
    // come before the "enter" log line and before a call to the back end.
    SetActiveBackEnd(&backEnd);
    state.CloseState = 3;
    poll.Tick();
    EXPECT_EQ(journal.Text(), "close splash\nclose splash\n");
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(backEnd.Calls().empty());

    state.CloseState = 2;
    poll.Tick();
    EXPECT_TRUE(journal.Has("modal status"));
}

// Three bad ticks open one notice, and the recovery closes it and arms it again, so a new outage
// opens the second. Without Cancel the back end is not forced closed.
TEST_F(PollFixture, WatchdogShowsOneNoticePerOutage)
{
    LogLines log;
    backEnd.connectionBad = true;
    Ticks(3);
    EXPECT_EQ(journal.Count("notice open"), 1);
    EXPECT_TRUE(poll.IsNoticeOpen());
    EXPECT_TRUE(journal.Has("modal status")) << "the tick goes on";
    backEnd.connectionBad = false;
    Ticks(2);
    EXPECT_EQ(journal.Count("notice closed"), 1);
    EXPECT_TRUE(log.Has("ConectionBad dialog closed"));
    backEnd.connectionBad = true;
    poll.Tick();
    EXPECT_EQ(journal.Count("notice open"), 2);
    EXPECT_EQ(BackEndCount("ForceClose"), 0);
}

// Pressing Cancel just sets a flag in the notice. The tick that next finds the connection still
// bad acts on it, closing both the back end and the notice.
TEST_F(PollFixture, CancelForcesTheBackEndClosedOnTheNextBadTick)
{
    LogLines log;
    backEnd.connectionBad = true;
    poll.Tick();
    notice.cancelled = true;
    notice.cancelled = true; // a second press changes nothing
    poll.Tick();
    EXPECT_EQ(BackEndCount("ForceClose"), 1);
    EXPECT_TRUE(log.Has("ConectionFailed ForceClose()"));
    EXPECT_FALSE(poll.IsNoticeOpen());
    EXPECT_EQ(journal.Count("notice closed"), 1);
}

// The recovery wins over a Cancel that was pressed but not yet handled, so a working connection is
// not cut.
TEST_F(PollFixture, RecoveryBeforeTheNextTickOnlyClosesTheNotice)
{
    backEnd.connectionBad = true;
    poll.Tick();
    notice.cancelled = true;
    backEnd.connectionBad = false;
    poll.Tick();
    EXPECT_EQ(journal.Count("notice closed"), 1);
    EXPECT_EQ(BackEndCount("ForceClose"), 0);
}

// CloseState 1 is what the power-off action sets. The conditions are met one after the other, and
// the window closes on the first tick that has the button shown and the machine stopped.
TEST_F(PollFixture, PowerOffClosesOnlyWithThePowerButtonAndAStoppedMachine)
{
    state.CloseState = 1;
    poll.Tick();
    EXPECT_FALSE(journal.Has("force close window")) << "the power button is hidden";
    port.powerButton = true;
    backEnd.SetRunState(kRunExecuting);
    poll.Tick();
    EXPECT_FALSE(journal.Has("force close window")) << "the shutdown macro still runs";
    backEnd.SetRunState(0);
    poll.Tick();
    EXPECT_EQ(journal.Count("force close window"), 1);
}

// A jog state alone does not tell a direct move from a plain jog. The pressed toggle or one of the
// two pending marks does, and the move counts as ended once the back end no longer runs.
TEST_F(PollFixture, DirectMoveEndsWhenTheBackEndStops)
{
    LogLines log;
    state.ActionState = kActionJog;
    port.togglePressed = true;
    backEnd.SetRunState(kRunExecuting);
    poll.Tick();
    EXPECT_EQ(state.ActionState, kActionJog);
    backEnd.SetRunState(0);
    poll.Tick();
    EXPECT_EQ(state.ActionState, kActionNone);
    EXPECT_TRUE(journal.Has("release toggles"));
    EXPECT_TRUE(log.Has("DirectMove reached destination"));

    // A camera move ends the same way; a plain jog is left to the jog handlers.
    state.ActionState = kActionJog;
    state.CameraMovePending = true;
    poll.Tick();
    EXPECT_EQ(state.ActionState, kActionNone);
    EXPECT_FALSE(state.CameraMovePending);
    state.ActionState = kActionJog;
    poll.Tick();
    EXPECT_EQ(state.ActionState, kActionJog);

    // Every move a direct move sent ends too: a rotary move, the lift after zeroing.
    state.DirectMovePending = true;
    poll.Tick();
    EXPECT_EQ(state.ActionState, kActionNone);
    EXPECT_FALSE(state.DirectMovePending);
    // A stopped one leaves no mark for the next jog.
    state.DirectMovePending = true;
    // The action is already none here, so this tick has just the mark to drop. If it were kept,
    // the jog set next would be ended at once, because the back end is idle.
    poll.Tick();
    state.ActionState = kActionJog;
    poll.Tick();
    EXPECT_EQ(state.ActionState, kActionJog);
}

// The back end is not running, so a single tick sees the homing as ended. Jogging and the tool
// path are handled either way, but the soft limits wait for the homed bit.
TEST_F(PollFixture, HomingEndSwitchesSoftLimitsOnWhenEveryAxisIsHomed)
{
    state.ActionState = kActionHoming;
    SimState().SetSoftLimits(false);
    poll.Tick();
    EXPECT_EQ(state.ActionState, kActionNone);
    EXPECT_TRUE(journal.Has("enable jogging"));
    EXPECT_TRUE(journal.Has("reset tool path"));
    EXPECT_FALSE(journal.Has("soft limits on")) << "not every axis is homed";
    EXPECT_FALSE(SimState().IsSoftLimits());

    SimState().SetModalFlag(MainPoll::kHomedModalBit, true);
    state.ActionState = kActionHoming;
    poll.Tick();
    EXPECT_TRUE(journal.Has("soft limits on"));
    EXPECT_TRUE(SimState().IsSoftLimits());
}

// A user break is worded as stopped and the other two errors as failed, each with its number.
TEST_F(PollFixture, HomingEndLogsHowTheHomingEnded)
{
    const std::pair<int, const char*> cases[] = {
        {kOk, "Homing completed"},
        {kErrLimitSwitch, "Homing failed, error=-102"},
        {kErrEmergencyStop, "Homing failed, error=-101"},
        {kErrUserBreak, "Homing stopped, error=-100"},
    };
    for (const auto& [error, line] : cases) {
        SCOPED_TRACE(line);
        // A new log for each case, so a line from an earlier one cannot satisfy the check.
        LogLines log;
        backEnd.homingError = error;
        state.ActionState = kActionHoming;
        poll.Tick();
        EXPECT_EQ(state.ActionState, kActionNone);
        EXPECT_TRUE(log.Has(line));
        // Compares both directions: the line must be there after kOk and must be missing after an
        // error.
        EXPECT_EQ(log.Has("Homing completed"), error == kOk);
    }
}

// Two ticks give two StopJog calls, so the door rule is repeated on each tick and not just when
// the door opens.
TEST_F(PollFixture, StatusPollAndDoorRuleRunOnEveryTick)
{
    backEnd.state = kStatusDoorOpen;
    settings.SafetyDoorMode = 2;
    state.ActionState = kActionHoming;
    backEnd.SetRunState(kRunExecuting);
    Ticks(2);
    EXPECT_TRUE(statusJournal.Has("status text 5"));
    EXPECT_EQ(BackEndCount("StopJog"), 2);
}

} // namespace
} // namespace talvex

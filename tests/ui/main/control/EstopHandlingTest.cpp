#include "core/Error.h"
#include "machine/BackEnd.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "support/FakeBackEnd.h"
#include "support/RecordingFrontEnd.h"
#include "ui/main/control/ControlFakes.h"

#include <gtest/gtest.h>

namespace talvex {
namespace {

using test::FakeBackEnd;
using test::FakeInputDevices;
using test::FakeStatusPort;
using test::Journal;
using test::LogLines;
using test::RecordingFrontEnd;

bool HasCall(const FakeBackEnd& backEnd, const std::string& call)
{
    for (const std::string& line : backEnd.Calls())
        if (line == call)
            return true;
    return false;
}

struct EstopFixture : ::testing::Test {
    EstopFixture()
    {
        SetActiveBackEnd(&backEnd);
        SetActiveState(SimState());
        SimState().SetModalBits(0);
        state.ActiveMachine = &stage;
        state.LastMachineStatus = kStatusReady;
        state.TrafficLightState = kLightYellow;
        state.TrafficLightShown = kLightYellow;
    }
    ~EstopFixture() override { SetActiveBackEnd(nullptr); }

    FakeBackEnd backEnd;
    RecordingFrontEnd stage;
    Journal journal;
    FakeStatusPort port{journal};
    MachineSettings settings;
    MainWindowState state;
    EstopHandling estop{state, port, settings};
};

// A status change with a program running, from ready: what stops the program at once (door or
// alarm), what becomes a fault applied once no direct action runs, and what is left alone. An
// e-stop stops the back end at once whatever runs; only its outputs off wait. The door and the
// alarm switch the outputs off at once whatever runs.
struct FaultCase {
    const char* name;
    int last, code, action, doorMode;
    bool maintenance, running;
    int runPhase;
    bool directStop, outputsOff;
    int deferredAfter, light;
};

const FaultCase kFaultCases[] = {
    // name                   last code act door maint  run  phase stop   off   defer light
    {"door mode 0 deferred",    0, 5, 0, 0, false, true, 0, false, true, 0, kLightRed},
    {"stored mode 1 stops as 2", 0, 5, 0, 1, false, true, 0, true, true, 0, kLightRed},
    {"door mode 2 stops",       0, 5, 0, 2, false, true, 0, true, true, 0, kLightRed},
    {"door mode 3 stops",       0, 5, 0, 3, false, true, 0, true, true, 0, kLightRed},
    {"door in end macros",      0, 5, 0, 2, false, true, 2, false, true, 0, kLightRed},
    {"door while idle",         0, 5, 0, 2, false, false, 0, false, true, 0, kLightRed},
    {"door in maintenance",     0, 5, 0, 0, true, true, 0, false, false, 0, kLightRed},
    {"alarm stops in mode 0",   0, 3, 0, 0, false, true, 0, true, true, 0, kLightRed},
    {"door stops an MDI line",  0, 5, 2, 2, false, true, 0, true, true, 0, kLightRed},
    {"door during a homing",    0, 5, 3, 2, false, false, 0, false, true, 1, kLightRed},
    {"alarm during a jog",      0, 3, 1, 3, false, false, 0, false, true, 1, kLightRed},
    {"alarm idle maintenance",  0, 3, 0, 0, true, false, 0, false, false, 0, kLightRed},
    {"estop is deferred",       0, 1, 0, 2, false, true, 0, false, true, 0, kLightRed},
    {"no connection from demo", -1, 2, 0, 0, false, false, 0, false, true, 0, kLightRed},
    {"safety circuit",          0, 4, 0, 0, false, false, 0, false, true, 0, kLightRed},
    {"variable 941",            0, 8, 0, 0, false, false, 0, false, true, 0, kLightRed},
    {"unknown code is a fault", 0, 42, 0, 0, false, false, 0, false, true, 0, kLightRed},
    {"maintenance code 6",      0, 6, 0, 0, false, false, 0, false, true, 0, kLightYellow},
    {"estop ends a jog",        0, 1, 1, 0, false, false, 0, false, true, 0, kLightRed},
    {"estop during MDI",        0, 1, 2, 0, false, true, 0, false, false, 1, kLightRed},
    {"estop while homing",      0, 1, 3, 0, false, false, 0, false, false, 1, kLightRed},
    {"estop after door fault",  5, 1, 2, 2, false, true, 0, false, false, 0, kLightRed},
    {"handwheel jog mode",      0, 0, 4, 0, false, false, 0, false, false, 0, kLightYellow},
    {"fault after fault",       1, 5, 0, 2, false, true, 0, false, false, 0, kLightRed},
    {"unchanged demo",          -1, -1, 0, 0, false, false, 0, false, false, 0, kLightYellow},
};

TEST_F(EstopFixture, StatusChangesStopTheProgramOrDeferTheFault)
{
    for (const FaultCase& c : kFaultCases) {
        SCOPED_TRACE(c.name);
        FakeBackEnd fresh;
        SetActiveBackEnd(&fresh);
        journal.lines.clear();
        LogLines log;
        state = MainWindowState();
        state.ActiveMachine = &stage;
        state.LastMachineStatus = c.last;
        state.ActionState = c.action;
        state.MaintenanceActive = c.maintenance;
        state.TrafficLightState = state.TrafficLightShown = c.last == 0 || c.last == -1 ? int(kLightYellow) : int(kLightRed);
        settings.SafetyDoorMode = c.doorMode;
        port.programRunning = c.running;
        fresh.SetRunState(c.running ? std::uint32_t(kRunExecuting) : 0u);
        stage.SetRunPhase(c.runPhase);
        fresh.state = c.code;

        estop.UpdateEstop();

        const bool stopped = HasCall(fresh, "Stop 0");
        EXPECT_EQ(log.Has("***StopProgram Phase=" + std::to_string(c.runPhase)), c.directStop);
        EXPECT_EQ(journal.Has("all outputs off"), c.outputsOff);
        // Outputs off with nothing left waiting: the deferred fault was applied, which stops.
        const bool applied = c.outputsOff && c.deferredAfter == 0;
        EXPECT_EQ(stopped, c.directStop || applied || c.code == kStatusEstop);
        EXPECT_EQ(state.DeferredEstop, c.deferredAfter);
        EXPECT_EQ(state.TrafficLightState, c.light);
        EXPECT_EQ(log.Has("Defered estop action=" + std::to_string(c.action)), c.deferredAfter != 0);
        EXPECT_EQ(state.LastMachineStatus, c.action == kActionHandwheel && c.code == 0 ? kStatusHandwheel : c.code);
        EXPECT_EQ(journal.Has("startup macro"), false);
    }
}

// However short the e-stop, it stays shown for a second of polls before the back end may let it
// go; a held one is acknowledged at every poll after that, so its release shows at once.
TEST_F(EstopFixture, AnEstopIsAcknowledgedOnlyAfterItWasShownForASecond)
{
    backEnd.state = kStatusEstop;
    for (int i = 1; i < EstopHandling::kEstopShownPolls; ++i)
        estop.UpdateEstop();
    EXPECT_TRUE(backEnd.CallsStartingWith("AcknowledgeEstop").empty());
    estop.UpdateEstop();
    estop.UpdateEstop();
    EXPECT_EQ(backEnd.CallsStartingWith("AcknowledgeEstop").size(), 2u);

    // A new e-stop counts anew.
    backEnd.state = kStatusReady;
    estop.UpdateEstop();
    backEnd.state = kStatusEstop;
    estop.UpdateEstop();
    EXPECT_EQ(backEnd.CallsStartingWith("AcknowledgeEstop").size(), 2u);
}

// A jog held on its button: the e-stop greys the button, whose release never comes, so the
// e-stop ends the jog itself and its step runs at once.
TEST_F(EstopFixture, EstopDuringAJogEndsItAndSwitchesOutputsOff)
{
    SimState().SetModalFlag(kModalSpindleCw, true);
    SimState().SetModalFlag(kModalCoolantFlood, true);
    estop.UpdateSpindleButtons();
    estop.UpdateCoolantButtons();
    journal.lines.clear();
    state.ActionState = kActionJog;
    backEnd.state = kStatusEstop;
    estop.UpdateEstop();
    EXPECT_EQ(state.ActionState, kActionNone);
    EXPECT_TRUE(HasCall(backEnd, "Stop 0"));
    EXPECT_TRUE(HasCall(backEnd, "StopJog"));
    EXPECT_EQ(journal.Text(), "status text 1\nenable jogging\nall outputs off\nenable jogging\nspindle cw off\nflood off\n");
    EXPECT_EQ(SimState().GetModalBits() & 0xF, 0) << "nothing restarts after the release";
    // What went off is noted for the program's resume to switch on again.
    EXPECT_EQ(state.OutputsSwitchedOff, (1 << kModalSpindleCw) | (1 << kModalCoolantFlood));
    EXPECT_EQ(state.DeferredEstop, 0);

    // The release brings the machine back as after any e-stop.
    journal.lines.clear();
    backEnd.state = kStatusReady;
    estop.UpdateEstop();
    EXPECT_EQ(journal.Count("startup macro"), 1);
    EXPECT_EQ(state.TrafficLightState, kLightYellow);
}

TEST_F(EstopFixture, ReleaseRunsTheStartupMacroAndEndsMaintenanceMode)
{
    state.LastMachineStatus = kStatusEstop;
    state.TrafficLightState = state.TrafficLightShown = kLightRed;
    state.MaintenanceActive = true;
    backEnd.state = kStatusReady;
    estop.UpdateEstop();
    EXPECT_EQ(journal.Count("startup macro"), 1);
    EXPECT_TRUE(journal.Has("status text 0"));
    EXPECT_FALSE(state.MaintenanceActive);
    EXPECT_EQ(backEnd.Text(), "SetMaintenanceMode 0\nSetOutputBuffered 24 0\nSetOutputBuffered 25 1\n");

    // Nothing changes on the next tick: no button, lamp or macro is written again.
    journal.lines.clear();
    estop.UpdateEstop();
    EXPECT_TRUE(journal.lines.empty());
    EXPECT_EQ(backEnd.Calls().size(), 3u);
}

TEST_F(EstopFixture, FirstPollAndReconnectionRewriteTheLamp)
{
    state = MainWindowState();
    backEnd.state = kStatusReady;
    estop.UpdateEstop();
    // The first poll after start counts as a release.
    EXPECT_EQ(journal.Count("startup macro"), 1);
    EXPECT_EQ(backEnd.Text(), "SetOutputBuffered 25 1\n");
    state.TrafficLightShown = kLightNone;
    estop.UpdateEstop();
    EXPECT_EQ(backEnd.Text(), "SetOutputBuffered 25 1\nSetOutputBuffered 25 1\n");
}

TEST_F(EstopFixture, DemoModeKeepsTheDemoStatusText)
{
    settings.DemoMode = 1;
    backEnd.state = kStatusEstop;
    estop.UpdateEstop();
    backEnd.state = kStatusReady;
    estop.UpdateEstop();
    for (const std::string& line : journal.lines)
        EXPECT_EQ(line.rfind("status text", 0), std::string::npos) << line;
}

TEST_F(EstopFixture, HandwheelModeIsNeitherFaultNorRelease)
{
    state.ActionState = kActionHandwheel;
    estop.UpdateEstop(); // 0 becomes 7
    EXPECT_EQ(state.LastMachineStatus, kStatusHandwheel);
    state.ActionState = kActionNone;
    estop.UpdateEstop(); // and back to 0
    EXPECT_EQ(state.DeferredEstop, 0);
    EXPECT_FALSE(journal.Has("startup macro"));
    EXPECT_FALSE(journal.Has("all outputs off"));
    EXPECT_FALSE(HasCall(backEnd, "Stop 0"));
    EXPECT_EQ(state.TrafficLightState, kLightYellow);
}

TEST_F(EstopFixture, EstopDuringHandwheelModeSwitchesOutputsOffWhenTheModeEnds)
{
    state.ActionState = kActionHandwheel;
    estop.UpdateEstop();
    backEnd.state = kStatusEstop;
    estop.UpdateEstop(); // 7 to 1: a new fault, waiting for the handwheel jog
    EXPECT_EQ(state.DeferredEstop, 1);
    EXPECT_EQ(state.TrafficLightState, kLightRed);
    EXPECT_FALSE(journal.Has("all outputs off"));

    state.ActionState = kActionNone;
    estop.UpdateEstop();
    EXPECT_TRUE(HasCall(backEnd, "Stop 0"));
    EXPECT_EQ(journal.Count("all outputs off"), 1);
    EXPECT_EQ(state.DeferredEstop, 0);

    // The release after it is one.
    backEnd.state = kStatusReady;
    estop.UpdateEstop();
    EXPECT_EQ(journal.Count("startup macro"), 1);
}

// The door stops jogs and homing as its mode says (a stored mode 1 as mode 2), the alarm input
// every action in every mode; the stop is repeated on every tick, its cause given once.
TEST_F(EstopFixture, OpenDoorOrAlarmStopsJogsAndHomingByDoorMode)
{
    struct DoorCase {
        int status, mode, action;
        bool speedLimited, stops;
    };
    const DoorCase cases[] = {
        {5, 0, kActionJog, false, false},      {5, 1, kActionJog, false, true},
        {5, 1, kActionHoming, false, true},    {5, 2, kActionJog, true, true},
        {5, 2, kActionHoming, false, true},    {5, 2, kActionHandwheel, false, true},
        {5, 2, kActionMdi, false, false},      {5, 3, kActionJog, true, false},
        {5, 3, kActionJog, false, true},       {5, 3, kActionHoming, true, true},
        {5, 3, kActionHandwheel, true, false}, {5, 2, kActionNone, false, false},
        {3, 0, kActionJog, false, true},       {3, 0, kActionHoming, false, true},
        {3, 3, kActionJog, true, true},        {3, 0, kActionHandwheel, false, true},
        {3, 0, kActionNone, false, false},
    };
    for (const DoorCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "status " << c.status << " mode " << c.mode << " action " << c.action);
        FakeBackEnd fresh;
        SetActiveBackEnd(&fresh);
        settings.SafetyDoorMode = c.mode;
        state.ActionState = c.action;
        fresh.speedLimited = c.speedLimited;
        // The fault arrives: its cause may be given anew.
        state.LastMachineStatus = kStatusReady;
        state.DeferredEstop = 0;
        fresh.state = c.status;
        estop.UpdateEstop();
        estop.ApplyDoorJogStop();
        const int cause = fresh.PendingStopCause();
        estop.ApplyDoorJogStop();
        const int expected = c.status == kStatusDoorOpen ? kErrSafetyDoorOpen : kErrAlarmInput1;
        EXPECT_EQ(fresh.CallsStartingWith("StopJog").size(), c.stops ? 2u : 0u) << "repeated on every tick";
        EXPECT_EQ(cause, c.stops ? expected : 0);
        fresh.TakeStopCause();
        estop.ApplyDoorJogStop();
        EXPECT_EQ(fresh.PendingStopCause(), 0) << "given once";
    }
    state.LastMachineStatus = kStatusReady;
    settings.SafetyDoorMode = 2;
    state.ActionState = kActionJog;
    estop.ApplyDoorJogStop();
    EXPECT_TRUE(backEnd.CallsStartingWith("StopJog").empty()) << "a closed door stops nothing";
}

// Door mode 3 lets a slow jog go on with the door open, but not its spindle; a fault whose
// release comes while its action still runs switches the outputs off all the same.
TEST_F(EstopFixture, TheOutputsGoOffWhileAnActionRunsAndAReleaseNeverCancelsThem)
{
    SimState().SetModalFlag(kModalSpindleCw, true);
    estop.UpdateSpindleButtons();
    settings.SafetyDoorMode = 3;
    backEnd.speedLimited = true;
    state.ActionState = kActionJog;
    backEnd.state = kStatusDoorOpen;
    estop.UpdateEstop();
    estop.ApplyDoorJogStop();
    EXPECT_TRUE(journal.Has("all outputs off"));
    EXPECT_TRUE(journal.Has("spindle cw off"));
    EXPECT_TRUE(backEnd.CallsStartingWith("StopJog").empty()) << "the slow jog goes on";
    EXPECT_EQ(state.ActionState, kActionJog);

    // A fault of another kind, released before the action ended.
    FakeBackEnd fresh;
    SetActiveBackEnd(&fresh);
    journal.lines.clear();
    state = MainWindowState();
    state.ActiveMachine = &stage;
    state.LastMachineStatus = kStatusReady;
    state.ActionState = kActionHoming;
    SimState().SetModalFlag(kModalCoolantFlood, true);
    fresh.state = kStatusSafetyCircuit;
    estop.UpdateEstop();
    fresh.state = kStatusReady;
    estop.UpdateEstop();
    EXPECT_FALSE(journal.Has("all outputs off")) << "waits for the homing";
    state.ActionState = kActionNone;
    estop.UpdateEstop();
    const std::string text = journal.Text();
    ASSERT_NE(text.find("all outputs off"), std::string::npos) << text;
    EXPECT_LT(text.find("all outputs off"), text.find("startup macro")) << text;
    EXPECT_EQ(SimState().GetModalBits() & 0xF, 0);
    EXPECT_EQ(state.OutputsSwitchedOff, 1 << kModalCoolantFlood);
    EXPECT_EQ(state.DeferredEstop, 0);
}

TEST_F(EstopFixture, ButtonsMirrorSpindleAndCoolantOnlyOnChange)
{
    settings.DisplayM4 = false;
    settings.DisplayM7 = false;
    SimState().SetModalFlag(kModalSpindleCcw, true);
    SimState().SetModalFlag(kModalCoolantMist, true);
    estop.UpdateSpindleButtons();
    estop.UpdateCoolantButtons();
    // Without the M4 and M7 buttons the first button shows either direction or coolant.
    EXPECT_EQ(journal.Text(), "spindle cw on\nspindle ccw on\nmist on\nflood on\n");
    EXPECT_EQ(backEnd.Text(), "SetOutputBuffered 71 1\n");

    journal.lines.clear();
    estop.UpdateSpindleButtons();
    estop.UpdateCoolantButtons();
    EXPECT_TRUE(journal.lines.empty());
    EXPECT_EQ(backEnd.Calls().size(), 1u);

    settings.DisplayM4 = true;
    settings.DisplayM7 = true;
    estop.UpdateSpindleButtons();
    estop.UpdateCoolantButtons();
    EXPECT_EQ(journal.Text(), "spindle cw off\nflood off\n");
    EXPECT_EQ(backEnd.Text(), "SetOutputBuffered 71 1\nSetOutputBuffered 71 1\n");

    SimState().SetModalBits(0);
    estop.UpdateCoolantButtons();
    EXPECT_EQ(backEnd.Calls().back(), "SetOutputBuffered 71 0");
}

TEST_F(EstopFixture, ThcButtonsFollowTheStage)
{
    stage.GetThc().SetEnabled(true);
    estop.UpdateThcButtons();
    estop.UpdateThcButtons();
    EXPECT_EQ(journal.Text(), "thc on\n");
    stage.GetThc().SetAuto(true);
    port.programRunning = true;
    estop.UpdateThcButtons();
    estop.UpdateThcButtons();
    EXPECT_EQ(journal.Text(), "thc on\nautovolt on\nautovolt on\n");
    state.ActiveMachine = nullptr;
    estop.UpdateThcButtons();
    EXPECT_EQ(journal.lines.size(), 3u);
}

TEST_F(EstopFixture, MaintenanceModeNeedsRightAndConfirmation)
{
    Journal devicesJournal;
    FakeInputDevices devices(devicesJournal);
    ModalGuard guard(devices, state);

    estop.EnterMaintenanceMode(true, guard);
    EXPECT_TRUE(state.MaintenanceActive);
    EXPECT_EQ(journal.Text(), "maintenance right\nmaintenance dialog\nmaintenance button on\nenable jogging\n");
    EXPECT_EQ(backEnd.Text(), "SetMaintenanceMode 1\n");
    EXPECT_TRUE(devicesJournal.Has("hotkeys off"));
    EXPECT_EQ(guard.Count(), 0);

    port.maintenanceConfirmed = false;
    estop.EnterMaintenanceMode(true, guard);
    EXPECT_FALSE(state.MaintenanceActive);

    journal.lines.clear();
    port.maintenanceRight = false;
    estop.EnterMaintenanceMode(true, guard);
    EXPECT_EQ(journal.Text(), "maintenance right\nmaintenance button off\nenable jogging\n");
    EXPECT_EQ(backEnd.Text(), "SetMaintenanceMode 1\nSetMaintenanceMode 0\n");
}

// The maintenance button's roads: the back end is told only when the mode really changes.
TEST_F(EstopFixture, MaintenanceButtonRoads)
{
    const struct {
        const char* name;
        bool before, click, right, confirmed;
        const char* shown;
        const char* told;
        bool after;
    } cases[] = {
        {"OK with the box", false, true, true, true,
         "maintenance right\nmaintenance dialog\nmaintenance button on\nenable jogging\n", "SetMaintenanceMode 1\n",
         true},
        {"Cancel or the close box", false, true, true, false,
         "maintenance right\nmaintenance dialog\nmaintenance button off\nenable jogging\n", "", false},
        {"a click while on", true, false, true, true, "maintenance button off\nenable jogging\n",
         "SetMaintenanceMode 0\n", false},
        {"no right", false, true, false, true, "maintenance right\nmaintenance button off\nenable jogging\n", "",
         false},
    };
    Journal devicesJournal;
    FakeInputDevices devices(devicesJournal);
    ModalGuard guard(devices, state);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        state.MaintenanceActive = c.before;
        port.maintenanceRight = c.right;
        port.maintenanceConfirmed = c.confirmed;
        journal.lines.clear();
        const std::string before = backEnd.Text();
        estop.EnterMaintenanceMode(c.click, guard);
        EXPECT_EQ(journal.Text(), c.shown);
        EXPECT_EQ(backEnd.Text().substr(before.size()), c.told);
        EXPECT_EQ(state.MaintenanceActive, c.after);
        EXPECT_EQ(guard.Count(), 0);
    }
}

} // namespace
} // namespace talvex

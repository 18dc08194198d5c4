/*
 * Drives HardwareConnection from a stored DemoMode to a finished connection and checks which side,
 * simulation or real machine, ends up active. Each test scripts the module search and the
 * operator's answers, then starts the connection through ConnectHardware, MenuHardware or
 * InitMachine. The fakes of the fixture share one journal, so the order of steps across them can
 * be checked. The active back end and state are global, which is why the fixture sets them before
 * each test and takes the back end away afterwards.
 */
#include "core/ParameterFiles.h"
#include "machine/BackEnd.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "support/FakeBackEnd.h"
#include "support/RecordingFrontEnd.h"
#include "support/TempConfigDir.h"
#include "ui/main/control/ControlFakes.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>

namespace talvex {
namespace {

using test::FakeBackEnd;
using test::FakeConnectionPort;
using test::FakeInputDevices;
using test::FakeMapping;
using test::FakeRealMachine;
using test::FakeStatusPort;
using test::Journal;
using test::LogLines;
using test::RecordingFrontEnd;
using Answer = HardwareAnswer;

// Makes the record that the port reports as the driver's last word. A short text is padded with
// zeros by strncpy; a text as long as the field is cut one character short, so the last byte is
// not written here.
DriverErrorRecord DriverError(int code, const char* text)
{
    DriverErrorRecord record;
    record.code = code;
    std::strncpy(record.text, text, sizeof record.text - 1);
    return record;
}

// Members are built in the order they are declared and destroyed in reverse. The journal must
// therefore stand before the fakes that write to it, and the connection last, after everything it
// is given.
struct ConnectionFixture : ::testing::Test {
    ConnectionFixture()
    {
        SetActiveBackEnd(&simBackEnd);
        // The simulation's back end with the real machine's state is a pairing that neither
        // IsSimulationActive nor IsRealActive accepts, so a connection that switches nothing fails
        // both.
        SetActiveState(RealState());
        mapping.configured = {"CNC-Brik #01020304"};
        dir.Write("config/macros/Startup.txt", "%\n");
    }
    // The back ends are members and die right after this body, so the global pointer must let go
    // of them first.
    ~ConnectionFixture() override { SetActiveBackEnd(nullptr); }

    test::TempConfigDir dir;

    // Back end, stage and state have to switch together. Checking all three catches a half-done
    // switch, such as the simulation's back end working on the real machine's state.
    bool IsSimulationActive() const
    {
        return ActiveBackEnd() == &simBackEnd && state.ActiveMachine == &simStage && &ActiveState() == &SimState();
    }
    bool IsRealActive() const
    {
        return ActiveBackEnd() == &realBackEnd && state.ActiveMachine == &realStage &&
               &ActiveState() == &RealState();
    }

    FakeBackEnd simBackEnd, realBackEnd;
    RecordingFrontEnd simStage, realStage;
    Journal journal;
    FakeInputDevices devices{journal};
    FakeMapping mapping{journal};
    FakeConnectionPort port{journal};
    FakeRealMachine realMachine{journal};
    MachineSettings settings;
    MainWindowState state;
    ModalGuard guard{devices, state};
    // The two MachineSide values bundle what a switch exchanges: back end, front end and state,
    // first for the simulation, then for the real machine.
    HardwareConnection connection{state, guard, settings, mapping, port, realMachine,
                                  MachineSide{&simBackEnd, &simStage, &SimState()},
                                  MachineSide{&realBackEnd, &realStage, &RealState()}};
};

// Start-up connections: the stored mode, what the module search answers in turn, the
// operator's answers to "Hardware problem" and what the hardware dialog stores.
struct StartCase {
    const char* name;
    // As the rows show, 0 opens the hardware dialog first, 1 goes to the simulation without a
    // search, 2 searches and uses the module, and 3 searches but stays in the simulation.
    int demoMode;
    bool moduleList; // "MappingTable.txt" lists a module
    // One result for each search: 0 is no answer, 1 a module with old firmware, 2 and 5 modules
    // that can be used.
    std::deque<int> openResults;
    std::deque<Answer> answers;
    int dialogStores; // DemoMode the hardware dialog stores; -1 leaves it
    // How often the operator is asked, the dialog opens and the modules are searched. "no answer,
    // open dialog" runs so: the search gives 0, the question is answered with the dialog, the
    // dialog stores 2, and the second search gives 2. That makes one question, one dialog and two
    // searches.
    int questions, dialogs, searches;
    bool real;
    // The stored mode can change on the way: 3 becomes 1 when no module answers, and 2 becomes 0
    // when the dialog is cancelled after a failed search.
    int demoModeAfter;
    // The default lets rows without a failing set-up leave this field out.
    std::deque<bool> initResults = {}; // the real machine's set-up, then true
};

const StartCase kStartCases[] = {
    {"demo: no search, no question", 1, true, {}, {}, -1, 0, 0, 0, false, 1},
    {"fresh start: the dialog, then demo", 0, false, {}, {}, -1, 0, 1, 0, false, 1},
    {"nothing chosen, dialog chooses a module", 0, true, {2}, {}, 2, 0, 1, 1, true, 2},
    {"module answers", 2, true, {2}, {}, -1, 0, 0, 1, true, 2},
    {"module of another known type", 2, true, {5}, {}, -1, 0, 0, 1, true, 2},
    {"chosen but demo, module answers", 3, true, {2}, {}, -1, 0, 0, 1, false, 3},
    {"chosen but demo, no module", 3, true, {0}, {}, -1, 0, 0, 1, false, 1},
    {"no answer, demo mode", 2, true, {0}, {Answer::kDemoMode}, -1, 1, 0, 1, false, 1},
    {"no answer, retry twice", 2, true, {0, 0, 2}, {Answer::kRetry, Answer::kRetry}, -1, 2, 0, 3, true, 2},
    {"no answer, open dialog", 2, true, {0, 2}, {Answer::kOpenDialog}, 2, 1, 1, 2, true, 2},
    // The operator chose no demo mode: the machine shows no connection and can be reconnected.
    {"no answer, dialog cancelled", 2, true, {0}, {Answer::kOpenDialog}, -1, 1, 1, 1, true, 0},
    {"old firmware opens the dialog", 2, true, {1, 2}, {}, 2, 0, 1, 2, true, 2},
    {"old firmware, dialog chooses demo", 2, true, {1}, {}, 1, 0, 1, 1, false, 1},
    // The module answered the search but the machine could not be set up on it.
    {"set-up fails, demo mode", 2, true, {2}, {Answer::kDemoMode}, -1, 1, 0, 1, false, 1, {false}},
    {"set-up fails, retry", 2, true, {2, 2}, {Answer::kRetry}, -1, 1, 0, 2, true, 2, {false, true}},
    {"set-up fails, open dialog", 2, true, {2, 2}, {Answer::kOpenDialog}, 2, 1, 1, 2, true, 2, {false, true}},
};

TEST_F(ConnectionFixture, StartupFollowsDemoModeAndTheAnswers)
{
    // The rows share one fixture, so whatever a row scripts or checks has to be set anew here, or
    // it would carry over from the row before.
    for (const StartCase& c : kStartCases) {
        SCOPED_TRACE(c.name);
        journal.lines.clear();
        settings.DemoMode = c.demoMode;
        mapping.openResults = c.openResults;
        port.hardwareAnswers = c.answers;
        realMachine.initResults = c.initResults;
        // The lambda refers to the current row, so it is replaced in each round before the
        // connection can call it.
        port.hardwareDialog = [&] {
            if (c.dialogStores >= 0)
                settings.DemoMode = c.dialogStores;
            // A dialog that stores nothing reports false, as if it had been cancelled.
            return c.dialogStores >= 0;
        };
        SetActiveState(RealState());
        // Without this, a row could pass on the side that the previous row had activated. A null
        // back end matches neither side.
        SetActiveBackEnd(nullptr);
        mapping.configured.clear();
        if (c.moduleList)
            mapping.configured = {"CNC-Brik #01020304"};

        connection.ConnectHardware(true);

        EXPECT_EQ(journal.Count("ask hardware problem"), c.questions);
        EXPECT_EQ(journal.Count("hardware dialog"), c.dialogs);
        // The search lines end in a number, so they are counted by their beginning and not by the
        // whole text.
        int searches = 0;
        for (const std::string& line : journal.lines)
            searches += line.rfind("check modules open", 0) == 0;
        EXPECT_EQ(searches, c.searches);
        EXPECT_EQ(c.real ? IsRealActive() : IsSimulationActive(), true);
        // The set-up is also tried when it fails and the operator then picks demo mode. That row
        // ends in the simulation, so the real flag alone would expect too little.
        EXPECT_EQ(journal.Has("InitInOut"), c.real || !c.initResults.empty());
        // A failed set-up closes everything again before the operator is asked.
        EXPECT_EQ(journal.Count("ShutdownInOut"),
                  static_cast<int>(std::count(c.initResults.begin(), c.initResults.end(), false)));
        EXPECT_EQ(settings.DemoMode, c.demoModeAfter);
        // The hotkeys are held off while the connection runs; a count above zero would mean that
        // one of the paths left its guard in place.
        EXPECT_EQ(guard.Count(), 0);
        // The simulation has a module too, so code that asks for the first one finds it on either
        // side.
        ASSERT_NE(mapping.FirstModule(), nullptr);
        EXPECT_FALSE(journal.Has("ask network problem"));
    }
}

TEST_F(ConnectionFixture, DemoModeMergesTheStateAndLeavesOneStandInModule)
{
    settings.DemoMode = 2;
    mapping.openResults = {0};
    port.hardwareAnswers = {Answer::kDemoMode};
    // Set on the real machine's state, which is active at this point, and looked for on the
    // simulation's state after the switch.
    RealState().SetModalFlag(kModalCoolantFlood, true);
    state.TrafficLightShown = kLightYellow;
    LogLines log;

    connection.ConnectHardware(true);

    EXPECT_TRUE(IsSimulationActive());
    EXPECT_TRUE(SimState().TestModalBit(kModalCoolantFlood)) << "the simulation continues the modal state";
    EXPECT_TRUE(log.Has("Program runs in DEMO MODE"));
    ASSERT_EQ(mapping.modules.size(), 1u);
    EXPECT_NE(dynamic_cast<CncBrikModule*>(mapping.modules[0].get()), nullptr);
    EXPECT_EQ(state.TrafficLightShown, kLightYellow);
    EXPECT_EQ(journal.Text(), "clear signals\nclear modules\nload module list\nhotkeys off\nusb handwheel off\n"
                              "key filter cleared\ncheck modules open 0\nask hardware problem\nclear modules\n"
                              "read mapping []\nkey filter cleared\nhotkeys on\nusb handwheel on\nadd module\n"
                              "status text -1\nview state Sim\nfill io lists\nrefresh offsets\n");
}

TEST_F(ConnectionFixture, ConnectedModuleActivatesTheRealMachine)
{
    settings.DemoMode = 2;
    mapping.openResults = {2};
    simStage.GetThc().SetEnabled(true);
    realStage.GetThc().SetEnabled(true);
    // A value that the port gives and that must arrive in the real machine's state.
    port.softLimits = false;
    LogLines log;

    connection.ConnectHardware(true);

    EXPECT_TRUE(IsRealActive());
    EXPECT_TRUE(log.Has("Hardware connected: CNC-Brik #01020304"));
    EXPECT_EQ(state.TrafficLightShown, kLightNone) << "the next poll rewrites the lamp";
    EXPECT_FALSE(journal.Has("status text -1"));
    EXPECT_TRUE(journal.Has("view state Real"));
    EXPECT_FALSE(RealState().IsSoftLimits());
    // No control carries the torch height switch, so every connection switches it off.
    EXPECT_FALSE(realStage.GetThc().IsEnabled());
    EXPECT_EQ(mapping.modules.size(), 1u);
}

// A machine connected with its e-stop input on no pin would stay in e-stop: the message list
// names the way out. The simulation has no e-stop input to wire.
TEST_F(ConnectionFixture, AnEstopOnNoPinIsToldWhenTheMachineConnects)
{
    struct Case {
        int demoMode;
        bool estopOnPin;
        bool told;
    };
    const std::string notice = "The emergency stop input (signal 1) is on no pin: wire it with \"Hardware...\"";
    // The last row finds a module as well, but mode 3 stays in the simulation, so the notice must
    // not appear although signal 1 is on no pin.
    for (const Case& c : {Case{2, true, false}, Case{2, false, true}, Case{3, false, false}}) {
        SCOPED_TRACE(testing::Message() << c.demoMode << " " << c.estopOnPin);
        settings.DemoMode = c.demoMode;
        mapping.openResults = {2};
        // The pins stay in the mapping between rows, so the first row's pin must go before the
        // second row runs.
        mapping.inputsOnPins.clear();
        if (c.estopOnPin)
            mapping.inputsOnPins.insert(1);
        LogLines log;
        connection.ConnectHardware(true);
        EXPECT_EQ(IsRealActive(), c.demoMode == 2);
        EXPECT_EQ(log.Count(notice), c.told ? 1 : 0);
    }
}

TEST_F(ConnectionFixture, AModuleChosenAfterDemoModeGoesOnWithItsVariables)
{
    OpenParameterFiles();
    settings.DemoMode = 1;
    connection.ConnectHardware(true);
    ASSERT_TRUE(IsSimulationActive());
    // The two states get different values for 500, and 501 is set in the simulation alone. The
    // real machine must end with 7 and 3: an existing value is replaced and a new one is added.
    RealState().SetVar(500, 1.0);
    SimState().SetVar(500, 7.0); // say, imported with the settings in Demo mode
    SimState().SetVar(501, 3.0);

    settings.DemoMode = 2;
    mapping.openResults = {2};
    connection.ConnectHardware(false);
    ASSERT_TRUE(IsRealActive());
    EXPECT_EQ(RealState().GetVar(500), 7.0);
    EXPECT_EQ(RealState().GetVar(501), 3.0);

    // The next write of the variable file keeps what Demo mode set.
    ASSERT_TRUE(Parameters::WriteVariableFile(RealState()));
    double stored = 0.0;
    ASSERT_TRUE(GetParameterFile(ParamFile::VariableTable).GetDouble("#500", stored));
    EXPECT_EQ(stored, 7.0);
    // The parameter files are shared by the whole process, so they are closed and reset here for
    // the tests that follow.
    CloseParameterFiles(false);
    Parameters::ResetForTest();
}

TEST_F(ConnectionFixture, NetworkProblemOffersDemoModeOrQuits)
{
    settings.DemoMode = 2;
    mapping.openResults = {0};
    // The same empty search result leads to a different question: this error code asks about the
    // network and skips "Hardware problem".
    port.driverError = DriverError(HardwareConnection::kNoAdapter, "no network adapter");
    LogLines log;
    connection.ConnectHardware(true);
    EXPECT_TRUE(log.Has("no network adapter"));
    EXPECT_TRUE(journal.Has("ask network problem"));
    EXPECT_FALSE(journal.Has("ask hardware problem"));
    EXPECT_EQ(settings.DemoMode, 1);
    EXPECT_TRUE(IsSimulationActive());

    // Cancel: the window is asked to close and nothing is connected.
    journal.lines.clear();
    // With no back end active beforehand, the null check below proves that cancelling connected
    // neither side.
    SetActiveBackEnd(nullptr);
    // The first half ended with mode 1, which would go to the simulation without a search and
    // never reach the question.
    settings.DemoMode = 2;
    mapping.openResults = {0};
    port.driverError = DriverError(HardwareConnection::kNoAdapter, "no network adapter");
    port.networkOk = false;
    connection.SetParamSetFile("Mill.txt");
    connection.ConnectHardware(true);
    EXPECT_TRUE(journal.Has("request close"));
    EXPECT_EQ(ActiveBackEnd(), nullptr);
    EXPECT_FALSE(journal.Has("read mapping [Mill.txt]"));
    // The name is still pending because the mapping was never read. A later connection can use it,
    // while a finished one would have used it up.
    EXPECT_EQ(connection.ParamSetFile(), "Mill.txt");
    EXPECT_EQ(guard.Count(), 0) << "a refused close must not leave the hotkeys off";
    EXPECT_TRUE(journal.Has("hotkeys on"));
}

TEST_F(ConnectionFixture, OtherDriverErrorsArePrintedBeforeTheQuestion)
{
    settings.DemoMode = 2;
    mapping.openResults = {0};
    // A text field without terminator: printed up to the field's end and nothing more.
    DriverErrorRecord record = DriverError(2, "");
    // Fills the last byte too, which DriverError leaves alone, so that no terminating zero is left
    // in the field.
    std::memset(record.text, 'x', sizeof record.text);
    record.time = 0x41414141;
    port.driverError = record;
    port.hardwareAnswers = {Answer::kDemoMode};
    LogLines log;
    connection.ConnectHardware(true);
    EXPECT_TRUE(log.Has(std::string(DriverErrorRecord::kTextWidth, 'x')));
    EXPECT_FALSE(journal.Has("ask network problem"));
    EXPECT_TRUE(journal.Has("ask hardware problem"));
}

// A parameter set's name counts for one connection. The first reads "Laser.txt" and uses the name
// up, so the second reads the mapping with an empty name.
TEST_F(ConnectionFixture, ParameterSetMappingIsReadOnce)
{
    settings.DemoMode = 1;
    connection.SetParamSetFile("Laser.txt");
    connection.ConnectHardware(true);
    connection.ConnectHardware(true);
    EXPECT_EQ(journal.Count("read mapping [Laser.txt]"), 1);
    EXPECT_EQ(journal.Count("read mapping []"), 1);
}

TEST_F(ConnectionFixture, MenuCommandReconnectsThroughTheDialog)
{
    settings.DemoMode = 2;
    // Two results, one for the connection here and one for the reconnection by the menu command.
    mapping.openResults = {2, 2};
    connection.ConnectHardware(true);
    ASSERT_TRUE(IsRealActive());
    // Homing done before the reconnection must not count after it, so this flag has to be cleared
    // along with the mask.
    RealState().SetModalFlag(HardwareConnection::kModalAllHomed, true);
    journal.lines.clear();
    port.hardwareDialog = [] { return true; };

    connection.MenuHardware();

    // The real machine is shut down before its modules are closed. These checks go by position
    // from the cleared journal, so a step added before the shutdown moves both numbers.
    EXPECT_EQ(journal.lines[3], "ShutdownInOut");
    EXPECT_EQ(journal.lines[4], "close modules");
    // The dialog comes before the search, so the search already works with what the dialog stored.
    // A missing dialog line is found at the end of the journal and fails the comparison.
    EXPECT_LT(std::find(journal.lines.begin(), journal.lines.end(), "hardware dialog"),
              std::find(journal.lines.begin(), journal.lines.end(), "check modules open 2"));
    EXPECT_TRUE(IsRealActive());
    EXPECT_TRUE(journal.Has("ClearHomedMask"));
    EXPECT_FALSE(RealState().TestModalBit(HardwareConnection::kModalAllHomed));
    EXPECT_EQ(realBackEnd.Calls().back(), "SetOutputNow 27 0");
    // The macro runs near the end, with three more journal lines after it, and so after the search
    // and the set-up.
    EXPECT_EQ(journal.lines[journal.lines.size() - 4], "execute CALL \"Startup.txt\"");
    EXPECT_EQ(guard.Count(), 0);

    // Refused while the machine runs, and to a user without the right, before anything closes.
    journal.lines.clear();
    port.machineRunning = true;
    connection.MenuHardware();
    EXPECT_TRUE(journal.lines.empty());
    // Cleared again so that the second refusal can come from the missing right alone.
    port.machineRunning = false;
    port.hardwareRight = false;
    connection.MenuHardware();
    EXPECT_TRUE(journal.lines.empty());
    EXPECT_TRUE(IsRealActive());
}

TEST_F(ConnectionFixture, MenuCommandInDemoModeLeavesTheRealMachineClosed)
{
    settings.DemoMode = 1;
    connection.ConnectHardware(true);
    journal.lines.clear();
    connection.MenuHardware();
    EXPECT_FALSE(journal.Has("ShutdownInOut"));
    EXPECT_EQ(journal.Count("hardware dialog"), 1);
    EXPECT_TRUE(IsSimulationActive());
}

// Status 2 allows it with both stored modes tried here, while -1 allows it with mode 1 but not
// with mode 3. With status 0 or 1 it is refused.
TEST_F(ConnectionFixture, ReconnectOnlyWithoutConnectionOrBeforeTheFirstDemoPoll)
{
    struct ReconnectCase {
        int lastStatus, demoMode;
        bool allowed;
    };
    for (const ReconnectCase& c : {ReconnectCase{2, 2, true}, ReconnectCase{2, 1, true}, ReconnectCase{-1, 1, true},
                                   ReconnectCase{-1, 3, false}, ReconnectCase{0, 2, false},
                                   ReconnectCase{0, 1, false}, ReconnectCase{1, 2, false}}) {
        state.LastMachineStatus = c.lastStatus;
        settings.DemoMode = c.demoMode;
        EXPECT_EQ(connection.CanReconnect(), c.allowed) << c.lastStatus << " " << c.demoMode;
    }
}

TEST_F(ConnectionFixture, InitMachineConnectsThenShowsTheStatusAndTheNotices)
{
    // The status port gets a journal of its own, so that the last check can demand silence from it
    // while the connection fills the other one.
    Journal statusJournal;
    FakeStatusPort statusPort(statusJournal);
    EstopHandling estop(state, statusPort, settings);
    settings.DemoMode = 1;
    simBackEnd.state = kStatusDemo;
    // Set on the real machine's state before the connection. The value must travel through the
    // merged state to the simulation's stage, where it shows as "SetMaxRpm 24000".
    RealState().SetVar(927, 24000); // the simulation takes it over
    connection.SetParamSetFile("Router.txt");

    connection.InitMachine(estop);

    EXPECT_TRUE(IsSimulationActive());
    EXPECT_TRUE(journal.Has("read mapping [Router.txt]"));
    const std::size_t n = journal.lines.size();
    // The size is unsigned, so with fewer than three lines n - 3 would wrap round to a huge index.
    // The test has to stop here in that case.
    ASSERT_GE(n, 3u);
    EXPECT_EQ(journal.lines[n - 3], "hotkeys [Router.txt]");
    EXPECT_EQ(journal.lines[n - 2], "notice 1 Important information");
    EXPECT_EQ(journal.lines[n - 1], "notice 2 Additional hint");
    EXPECT_NE(simStage.Text().find("SetMaxRpm 24000"), std::string::npos) << simStage.Text();
    // The status poll ran: the lamp is written, and in demo mode the status text is left alone.
    EXPECT_EQ(state.TrafficLightShown, state.TrafficLightState);
    EXPECT_FALSE(simBackEnd.Calls().empty());
    EXPECT_TRUE(statusJournal.lines.empty());
}

} // namespace
} // namespace talvex

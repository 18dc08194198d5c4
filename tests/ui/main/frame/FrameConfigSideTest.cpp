// The configuration commands in the real main window: "Machine..." with the real dialog, the log
// options with the real dialog, "MODBUS..." around the real dialog, "Quit" leaving the decision
// to the close handler, the labels of a material machine, the offsets and matrix dialogs and the
// maintenance button's warning.
#include "ui/main/frame/FrameFixture.h"
#include "ui/main/frame/FrameMachineSide.h"

#include "core/GuiParameters.h"
#include "core/ParaFile.h"
#include "core/ParaGroups.h"
#include "core/ParameterFiles.h"
#include "core/users/UserManagement.h"
#include "io/IoMapping.h"
#include "io/IoModule.h"
#include "io/Modbus.h"
#include "machine/AxisConfig.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "machine/SpindleMapping.h"
#include "machine/SurfaceMapping.h"
#include "machine/Transformation.h"
#include "support/FakeBackEnd.h"
#include "support/LoginByName.h"
#include "support/ModalAnswerer.h"
#include "ui/dialogs/common/LogDialog.h"
#include "ui/dialogs/config/ConfigDialog.h"
#include "ui/dialogs/hardware/ModbusDialog.h"
#include "ui/dialogs/operation/MaintenanceDialog.h"
#include "ui/dialogs/operation/MatrixDialog.h"
#include "ui/dialogs/operation/OffsetDialog.h"
#include "ui/dialogs/setup/CalibPwmDialog.h"
#include "ui/dialogs/setup/SpindleMapDialog.h"
#include "ui/main/registry/ControlIds.h"
#include "ui/main/registry/GUI_Handler.h"
#include "ui/setup/SettingsFile.h"

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/grid.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/slider.h>
#include <wx/statbox.h>

namespace talvex::test {
namespace {

// Fires the main window's configuration commands as menu events, lets scripted answers drive the
// real modal dialogs, and then compares memory, files on disk and the window itself. A test queues
// its scripts before calling Menu, because that call returns only after the dialog has closed.
// Tests that log in hand the user management a pointer to a login port they own, so the port is
// cleared again before its owner goes. FrameSpindleMappingTest builds on the same fixture with
// stored tables and helpers that edit them. Machine settings, users, back end and log filter are
// shared by the whole process, which explains the restoring steps at the ends.
class FrameConfigSideTest : public FrameFilesFixture {
protected:
    void TearDown() override
    {
        // The frame goes down first. The log filter is shared by the process, so a mask or level
        // chosen in a test would otherwise govern the tests that follow.
        FrameFilesFixture::TearDown();
        SetLogMask(kInitialLogMask);
        SetLogLevel(kInitialLogLevel);
    }
    void Menu(const char* name)
    {
        wxCommandEvent event(wxEVT_MENU, ControlId(name));
        frame_->ProcessWindowEvent(event);
    }
    // Reads the file afresh on each call. A file that cannot be read gives an empty text, so a
    // search in it fails as an ordinary expectation.
    std::string Stored() const
    {
        return TempConfigDir::Read(dirs_.Config() / "GuiSettings.txt").value_or("");
    }
};

TEST_F(FrameConfigSideTest, LogOptionsShowTheStoredFilterAndApplyTheChoiceAtOnce)
{
    GuiParameters& gui = GetGuiParameters();
    // The mask is 0x4030: the bits of 0x30 tick rows 0 and 1, while 0x4000 belongs to no row. OK
    // builds the mask from the ticked rows, which gives 0x30, written to the file as decimal 48.
    gui.logMask = 0x30 | 0x4000;
    gui.logLevel = 12; // no entry shows it
    Build();
    ModalAnswerer answerer;
    std::vector<int> checked;
    int shownLevel = 0;
    answerer.Script([&](wxDialog& dialog) -> std::vector<ModalStep> {
        auto& log = static_cast<LogDialog&>(dialog);
        return {Do([&] {
                    for (int row = 0; row < LogDialog::kCategoryCount; ++row)
                        if (log.Categories()->IsChecked(row))
                            checked.push_back(row);
                    shownLevel = log.GetPriority();
                }),
                Press(dialog, wxID_OK)};
    });
    Menu("ID_MENU_LOGFILE_OPTIONS");
    EXPECT_EQ(checked, (std::vector<int>{0, 1}));
    // A level without an entry leaves the list with no selection, which the dialog reports as -1.
    // That value must not reach the stored level.
    EXPECT_EQ(shownLevel, -1);
    // OK without a level keeps the stored one; the bit of no row is gone.
    EXPECT_EQ(gui.logLevel, 12);
    EXPECT_EQ(gui.logMask, 0x30);
    EXPECT_EQ(GetLogMask(), 0x30);
    EXPECT_NE(Stored().find("LogMask=48"), std::string::npos);

    answerer.Script([](wxDialog& dialog) -> std::vector<ModalStep> {
        auto& log = static_cast<LogDialog&>(dialog);
        return {Do([&log] {
                    // Row 1 goes and row 0 stays, so the mask shrinks to the user actions alone.
                    log.Categories()->Check(1, false);
                    log.Priorities()->SetSelection(7); // "(0) All"
                }),
                Press(dialog, wxID_OK)};
    });
    Menu("ID_MENU_LOGFILE_OPTIONS");
    EXPECT_EQ(GetLogLevel(), 7);
    EXPECT_EQ(GetLogMask(), kLogUserActions);
    // With level 7 and only user actions ticked, a user action passes at 7 and is cut at 8. The
    // always category passes even at 8, and the trace buffer is cut even at 1 because its category
    // is off.
    EXPECT_TRUE(IsLogEnabled(kLogUserActions | 7));
    EXPECT_FALSE(IsLogEnabled(kLogUserActions | 8));
    EXPECT_TRUE(IsLogEnabled(kLogAlways | 8));
    EXPECT_FALSE(IsLogEnabled(kLogTraceBuffer | 1));
    EXPECT_NE(Stored().find("LogLevel=7"), std::string::npos);

    answerer.Script([](wxDialog& dialog) -> std::vector<ModalStep> {
        auto& log = static_cast<LogDialog&>(dialog);
        // Entry 1 is selected but the dialog is cancelled, so both the active and the stored level
        // must still be 7.
        return {Do([&log] { log.Priorities()->SetSelection(1); }), Press(dialog, wxID_CANCEL)};
    });
    Menu("ID_MENU_LOGFILE_OPTIONS");
    EXPECT_EQ(GetLogLevel(), 7);
    EXPECT_EQ(gui.logLevel, 7);
    EXPECT_EQ(answerer.Pending(), 0u);
    EXPECT_EQ(frame_->MachineSide().guard.Count(), 0);
}

// The machine kind picked as the operator picks it.
void PickMachineKind(wxDialog& dialog, int kind)
{
    // The dialog is known here only as a wxDialog, so the control is looked up by its window name.
    // A failed lookup ends this helper, not the test that called it.
    auto* choice = dynamic_cast<wxChoice*>(wxWindow::FindWindowByName("ID_CHOICE2", &dialog));
    ASSERT_NE(choice, nullptr);
    // The kind's number is also its row in the choice, so a plasma cutter selects row 5. Selecting
    // from code sends no event, hence the one sent by hand below.
    choice->SetSelection(kind);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(kind);
    choice->GetEventHandler()->ProcessEvent(event);
}

TEST_F(FrameConfigSideTest, MachineOpensTheConfigurationSaveAppliesItCancelDropsIt)
{
    GetMachineSettings().DemoMode = 1;
    Build();
    UserManagement& users = GetUserManagement();
    LoginByName login{"Administrator"};
    users.SetLoginPort(&login);
    ASSERT_TRUE(users.Login(-1));
    ModalAnswerer answerer;
    // Answers are used up in the order they are queued: this script takes the configuration
    // dialog, and the plain answer after it takes the box that follows the save.
    answerer.Script([](wxDialog& dialog) -> std::vector<ModalStep> {
        EXPECT_NE(dynamic_cast<ConfigDialog*>(&dialog), nullptr);
        return {Do([&dialog] { PickMachineKind(dialog, kPlasmaCutter); }), Press(dialog, wxID_OK)};
    });
    answerer.Answer(wxID_OK); // the backup advice
    Menu("ID_MENU_MACHINE");
    EXPECT_EQ(GetMachineSettings().MachineType, kPlasmaCutter);
    const std::string saved = TempConfigDir::Read(dirs_.Config() / "ParameterTable.txt").value_or("");
    // The line end belongs to the search text, so a value that merely starts with 5, such as 50,
    // does not match.
    EXPECT_NE(saved.find("MachineType=5\r\n"), std::string::npos);
    EXPECT_EQ(frame_->menuTools->GetItemLabelText(), "Materials..."); // the window follows
    ASSERT_EQ(answerer.Seen().size(), 2u);
    EXPECT_EQ(answerer.Seen()[0].title, "Talvex2T Configuration");
    EXPECT_EQ(answerer.Seen()[1].title, "Important");

    answerer.Script([](wxDialog& dialog) -> std::vector<ModalStep> {
        return {Do([&dialog] { PickMachineKind(dialog, kMillingMachine); }), Press(dialog, wxID_CANCEL)};
    });
    answerer.Answer(wxID_YES); // drop the change
    Menu("ID_MENU_MACHINE");
    EXPECT_EQ(GetMachineSettings().MachineType, kPlasmaCutter);
    // The whole text is compared with the copy taken after the save, so a cancelled dialog may not
    // touch other keys either.
    EXPECT_EQ(TempConfigDir::Read(dirs_.Config() / "ParameterTable.txt").value_or(""), saved);
    EXPECT_EQ(frame_->menuTools->GetItemLabelText(), "Materials...");
    EXPECT_EQ(answerer.Pending(), 0u);
    EXPECT_EQ(frame_->MachineSide().guard.Count(), 0);
    // The port is a local object of this test, so the pointer to it is withdrawn before the object
    // goes out of scope.
    users.SetLoginPort(nullptr);
    users.InitSecurity(); // "Default User" again
}

// The machine kind's caption of the spindle group carries no value: a mill's group shows its
// spindle override again, a plasma cutter's its voltage override, from the start and after every
// configuration, also on the way back from a plasma cutter.
TEST_F(FrameConfigSideTest, TheSpindleGroupShowsItsOverrideWheneverTheMachineKindIsApplied)
{
    GetMachineSettings().DemoMode = 1;
    Build();
    const auto caption = [this] { return frame_->spindleGroup->GetLabel().utf8_string(); };
    EXPECT_EQ(caption(), "Spindle 100%");
    UserManagement& users = GetUserManagement();
    LoginByName login{"Administrator"};
    users.SetLoginPort(&login);
    ASSERT_TRUE(users.Login(-1));
    // Moves the override off its starting value. The return to a mill must then show 90, which a
    // caption merely reset to 100 would fail.
    frame_->SetSpindleOverride(90);
    ASSERT_EQ(caption(), "Spindle 90%");
    ModalAnswerer answerer;
    // Starting and ending with a mill covers both directions. The captions expected are Spindle
    // 90%, Voltage 100% and Spindle 90% again.
    for (const int kind : {kMillingMachine, kPlasmaCutter, kMillingMachine}) {
        answerer.Script([kind](wxDialog& dialog) -> std::vector<ModalStep> {
            return {Do([&dialog, kind] { PickMachineKind(dialog, kind); }), Press(dialog, wxID_OK)};
        });
        answerer.Answer(wxID_OK); // the backup advice
        Menu("ID_MENU_MACHINE");
        EXPECT_EQ(caption(), kind == kPlasmaCutter ? "Voltage 100%" : "Spindle 90%") << kind;
    }
    // The slider kept its 90 through the plasma cutter's turn, so caption and control still agree.
    EXPECT_EQ(frame_->slider1->GetValue(), 90);
    EXPECT_EQ(answerer.Pending(), 0u);
    users.SetLoginPort(nullptr);
    users.InitSecurity(); // "Default User" again
}

TEST_F(FrameConfigSideTest, MachineWithoutItsRightOpensNothing)
{
    Build();
    UserManagement& users = GetUserManagement();
    users.InitSecurity();
    ASSERT_EQ(users.GetUserName(users.GetCurrentUserId()), "Default User"); // no configuration menu rights
    ModalAnswerer answerer;
    // Counts the log lines with this text written during the call, so a refusal logged twice would
    // fail as much as one not logged.
    const int refusals = LinesWhile("You have no rights", [&] { Menu("ID_MENU_MACHINE"); });
    EXPECT_EQ(refusals, 1);
    EXPECT_TRUE(answerer.Seen().empty());
    EXPECT_EQ(frame_->MachineSide().guard.Count(), 0);
}

// "Spindle mapping" with the administrator logged in and tables on the first two channels stored.
class FrameSpindleMappingTest : public FrameConfigSideTest {
protected:
    void SetUp() override
    {
        FrameConfigSideTest::SetUp();
        GetMachineSettings().DemoMode = 1;
        Build();
        GetUserManagement().SetLoginPort(&login_);
        ASSERT_TRUE(GetUserManagement().Login(-1));
        // The axis range of 0 to 100 matches the first and last nominal points of the tables
        // below.
        for (AxisRecord& axis : GetAxisParameters().Axes) {
            axis.MinPosition = 0;
            axis.MaxPosition = 100;
        }
        GetAxisMap().Build({1, 2, 3}, kMillingMachine, GetAxisParameters()); // X, Y, Z
        // Each table has three points, and only the middle one deviates: nominal 50 is stored as
        // 50.01 both ways. It has index 1, the point the tests edit and read back.
        for (int channel : {0, 1}) {
            SpindleMapping& table = GetSpindleMapping(channel);
            table.Reset();
            table.AddPoint(0, 0, 0);
            table.AddPoint(50, 50.01, 50.01);
            table.AddPoint(100, 100, 100);
        }
        ParaFile& file = GetParameterFile(ParamFile::SpindleMapping);
        // The tables go to disk as well as into memory, so that Cancel has stored values to return
        // to.
        ASSERT_TRUE(SpindleMappingSaveAll(file));
    }
    void TearDown() override
    {
        // The mapping tables and the axis map outlive the window and the test, so each is replaced
        // by a newly constructed one.
        for (int channel = 0; channel < kPitchAxisCount; ++channel)
            GetSpindleMapping(channel) = SpindleMapping{};
        GetAxisMap() = AxisMap{};
        GetUserManagement().SetLoginPort(nullptr);
        GetUserManagement().InitSecurity();
        FrameConfigSideTest::TearDown();
    }
    // Types into a cell of the shown table and leaves it.
    static void Enter(wxDialog& dialog, int row, int column, const char* text)
    {
        auto* grid = dynamic_cast<wxGrid*>(wxWindow::FindWindowByName("ID_GRID1", &dialog));
        ASSERT_NE(grid, nullptr);
        // Setting a cell from code raises no change event, so the one the grid sends after an edit
        // is sent by hand. Without it the dialog would not learn of the new text.
        grid->SetCellValue(row, column, text);
        wxGridEvent event(grid->GetId(), wxEVT_GRID_CELL_CHANGED, grid, row, column);
        grid->GetEventHandler()->ProcessEvent(event);
    }
    // Switches the editor to another axis through the choice's own event. The index is the row in
    // the choice, and row 1 shows the table of channel 1 here.
    static void PickAxis(wxDialog& dialog, int index)
    {
        auto* choice = dynamic_cast<wxChoice*>(wxWindow::FindWindowByName("ID_CHOICE1", &dialog));
        ASSERT_NE(choice, nullptr);
        choice->SetSelection(index);
        wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
        event.SetEventObject(choice);
        event.SetInt(index);
        choice->GetEventHandler()->ProcessEvent(event);
    }
    // GetPoint hands back its three values through references. Only the forward position is
    // returned, as that is the column the editing script changes.
    static double Forward(int channel, int point)
    {
        double nominal = 0, forward = 0, backward = 0;
        GetSpindleMapping(channel).GetPoint(point, nominal, forward, backward);
        return forward;
    }
    // The editor shown, a forward position changed on each of the first two channels, then `end`.
    void EditTwoChannels(ModalAnswerer& answerer, int end)
    {
        answerer.Script([end](wxDialog& dialog) -> std::vector<ModalStep> {
            EXPECT_NE(dynamic_cast<SpindleMapDialog*>(&dialog), nullptr);
            return {Do([&dialog] {
                        // Row 1, column 1 is the forward position of the middle point. Channel 0
                        // goes from 50.01 to 50.2 and channel 1 to 50.3. The two values differ, so
                        // a mix-up of the tables would show.
                        Enter(dialog, 1, 1, "50.2");
                        PickAxis(dialog, 1);
                        Enter(dialog, 1, 1, "50.3");
                    }),
                    Press(dialog, end)};
        });
    }
    // Hides the base fixture's function of the same name: in these tests the stored text is that
    // of the spindle mapping file, not of the GUI settings.
    std::string Stored() const
    {
        return TempConfigDir::Read(dirs_.Config() / "SpindleMapping.txt").value_or("");
    }

    // A member rather than a local, because SetUp hands out its address and the login port must
    // stay valid until TearDown clears it.
    LoginByName login_{"Administrator"};
};

TEST_F(FrameSpindleMappingTest, CancelRestoresEveryEditedTableAsStored)
{
    ModalAnswerer answerer;
    EditTwoChannels(answerer, wxID_CANCEL);
    Menu("ID_MENU_CALIB_SPINDLE_MAPPING");
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].title, "Spindle Mapping");
    // Channel 0 was edited first and was no longer on view when Cancel came, so restoring only the
    // visible table would fail here.
    EXPECT_EQ(Forward(0, 1), 50.01);
    EXPECT_EQ(Forward(1, 1), 50.01);
    EXPECT_EQ(frame_->MachineSide().guard.Count(), 0);
}

TEST_F(FrameSpindleMappingTest, SaveWritesTheTablesAndKeepsTheSurfaceMap)
{
    ParaFile& file = GetParameterFile(ParamFile::SpindleMapping);
    // The surface map keeps its keys in the same file as the spindle tables. They are put there
    // first, and the search for one of them after the save shows that writing the tables leaves
    // them in place.
    GetSurfaceMapping().Save(file);
    ASSERT_TRUE(file.Write());
    ASSERT_NE(Stored().find("SurfaceEnable="), std::string::npos);
    ModalAnswerer answerer;
    EditTwoChannels(answerer, wxID_OK);
    Menu("ID_MENU_CALIB_SPINDLE_MAPPING");
    EXPECT_EQ(Forward(0, 1), 50.2);
    EXPECT_EQ(Forward(1, 1), 50.3);
    const std::string stored = Stored();
    EXPECT_NE(stored.find("SurfaceEnable="), std::string::npos);
    EXPECT_NE(stored.find("50.3"), std::string::npos);
    EXPECT_EQ(answerer.Pending(), 0u);
}

TEST_F(FrameSpindleMappingTest, AFileThatCannotBeWrittenIsReported)
{
    const auto blocked = dirs_.Config() / "SpindleMapping.txt";
    std::filesystem::remove(blocked);
    // A directory under the file's name makes the write fail without depending on the access
    // rights of the account that runs the test.
    std::filesystem::create_directory(blocked);
    ModalAnswerer answerer;
    EditTwoChannels(answerer, wxID_OK);
    // Answers the error box that follows the editor. It is the second dialog seen.
    answerer.Answer(wxID_OK);
    Menu("ID_MENU_CALIB_SPINDLE_MAPPING");
    ASSERT_EQ(answerer.Seen().size(), 2u);
    // Only the start of the message is compared. After the path and the colon comes the reason for
    // the failure, whose wording is left open.
    EXPECT_EQ(answerer.Seen()[1].message.rfind("Could not write Parameterfile.\n" + blocked.string() + ": ", 0), 0u)
        << answerer.Seen()[1].message;
    EXPECT_EQ(answerer.Seen()[1].title, "System error!");
    EXPECT_EQ(Forward(0, 1), 50.2); // the tables stay in force
    std::filesystem::remove(blocked);
}

TEST_F(FrameConfigSideTest, ModbusWithoutTheHardwareRightOpensNothing)
{
    Build();
    UserManagement& users = GetUserManagement();
    users.InitSecurity();
    frame_->ApplyUserRights();
    // The default user may or may not hold the right, so the menu item is compared with the right
    // itself. The definite case follows once the grants are removed.
    EXPECT_EQ(frame_->menuModbus->IsEnabled(), users.HasRight(Rights::MenuConfigHardware));
    users.RemoveGrantsOfUser(users.GetCurrentUserId());
    frame_->ApplyUserRights();
    EXPECT_FALSE(frame_->menuModbus->IsEnabled());
    ModalAnswerer answerer;
    // The event goes straight to the window and so gets past the disabled menu item. This reaches
    // the check inside the command itself.
    const int refusals = LinesWhile("You have no rights", [&] { Menu("ID_MENU_MODBUS"); });
    EXPECT_EQ(refusals, 1);
    EXPECT_TRUE(answerer.Seen().empty());
    EXPECT_EQ(frame_->MachineSide().guard.Count(), 0);
    // Sets up the users again, since the grants removed above would be missing in later tests.
    users.InitSecurity();
}

TEST_F(FrameConfigSideTest, HardwareWithoutItsRightOpensNothingAndClosesNothing)
{
    Build();
    UserManagement& users = GetUserManagement();
    users.InitSecurity();
    users.RemoveGrantsOfUser(users.GetCurrentUserId());
    frame_->ApplyUserRights();
    IoMapping& mapping = GetIoMapping();
    mapping.ClearModules();
    auto module = std::make_unique<IoModule>();
    // The id marks this module, so the check after the refused command can tell that it is still
    // the same one and was not replaced.
    module->SetModuleId(5);
    mapping.AddModule(std::move(module));
    ModalAnswerer answerer;
    const int refusals = LinesWhile("You have no rights", [&] { Menu("ID_MENU_HARDWARE"); });
    EXPECT_EQ(refusals, 1);
    EXPECT_TRUE(answerer.Seen().empty()) << "no hardware selection";
    ASSERT_NE(mapping.FirstModule(), nullptr);
    EXPECT_EQ(mapping.FirstModule()->GetModuleId(), 5u) << "the modules stay open";
    mapping.ClearModules();
    users.InitSecurity();
}

TEST_F(FrameConfigSideTest, ModbusKeepsPollingOffWhileOpenAndKeepsOrDropsTheChanges)
{
    GetMachineSettings().DemoMode = 1;
    Build();
    UserManagement& users = GetUserManagement();
    LoginByName login{"Administrator"};
    users.SetLoginPort(&login);
    ASSERT_TRUE(users.Login(-1));
    EXPECT_TRUE(frame_->menuModbus->IsEnabled());
    BackEnd* previous = ActiveBackEnd();
    FakeBackEnd backEnd;
    SetActiveBackEnd(&backEnd);
    Modbus& master = GetModbus();
    master.ClearAll();
    master.SetDisplayHex(false);
    // Device 3 is the starting state. It is saved to disk below, so memory and file agree before
    // the dialog first opens.
    master.AddRegister(3, "Drive", 100, "speed", 200, false, false);
    dirs_.Write("config/ModbusTable.txt", "");
    ParaFile& file = GetParameterFile(ParamFile::ModbusTable);
    ASSERT_TRUE(OpenParameterFile(file, "ModbusTable.txt"));
    file.Clear();
    master.SaveTable(file);
    ASSERT_TRUE(file.Write());
    const std::string before = TempConfigDir::Read(dirs_.Config() / "ModbusTable.txt").value_or("");

    // Reduces the recorded calls to those that switch polling, in their order, because other calls
    // of the window may come between them.
    const auto polling = [&backEnd] {
        std::vector<std::string> calls = backEnd.Calls();
        std::erase_if(calls, [](const std::string& call) { return call.rfind("EnableModbus", 0) != 0; });
        return calls;
    };
    ModalAnswerer answerer;
    std::vector<std::string> pollingWhileOpen;
    answerer.Script([&](wxDialog& dialog) -> std::vector<ModalStep> {
        auto& modbus = static_cast<ModbusDialog&>(dialog);
        return {Do([&] {
                    pollingWhileOpen = polling();
                    // Adds device 7 directly to the shared table while the dialog is open, as an
                    // edit would. Cancel has to drop this as well as the hex display.
                    master.AddRegister(7, "Pump", 5, "", 50, true, false);
                    modbus.hexCheck->SetValue(true);
                    wxCommandEvent click(wxEVT_CHECKBOX, modbus.hexCheck->GetId());
                    click.SetInt(1);
                    modbus.hexCheck->GetEventHandler()->ProcessEvent(click);
                }),
                Press(dialog, wxID_CANCEL)};
    });
    Menu("ID_MENU_MODBUS");
    EXPECT_EQ(pollingWhileOpen, std::vector<std::string>{"EnableModbus 0"});
    // Polling was off while the dialog was open, and the second entry shows it switched on again
    // by the cancelled command.
    EXPECT_EQ(polling(), (std::vector<std::string>{"EnableModbus 0", "EnableModbus 1"}));
    EXPECT_FALSE(master.GetDisplayHex());
    EXPECT_EQ(master.DeviceCount(), 1);
    EXPECT_EQ(master.FindRegister(ModbusRegisterKey(7, 5, true)), nullptr);
    EXPECT_EQ(TempConfigDir::Read(dirs_.Config() / "ModbusTable.txt").value_or(""), before);

    // Empties the slots, so the resize flag read after OK must have been stored by this second
    // run.
    GetGuiParameters().ResetWindowSlots();
    answerer.Script([&](wxDialog& dialog) -> std::vector<ModalStep> {
        return {Do([&] { master.AddRegister(7, "Pump", 5, "", 50, true, false); }), Press(dialog, wxID_OK)};
    });
    Menu("ID_MENU_MODBUS");
    // Loads the written file into a separate object. Finding devices 3 and 7 there proves that the
    // file holds them, which the shared table in memory could not show.
    Modbus fresh;
    ParaFile written(ParaFile::kUpdate);
    ASSERT_TRUE(written.Open(dirs_.Config() / "ModbusTable.txt"));
    fresh.LoadTable(written);
    EXPECT_EQ(fresh.DeviceCount(), 2);
    EXPECT_NE(fresh.FindRegister(ModbusRegisterKey(7, 5, true)), nullptr);
    EXPECT_TRUE(GetGuiParameters().LoadWindowPosAndSize(kModbusWindow, false).resize);
    EXPECT_EQ(answerer.Pending(), 0u);
    EXPECT_EQ(frame_->MachineSide().guard.Count(), 0);

    master.ClearAll();
    master.SetDisplayHex(true);
    // The fake back end is local to this test, so the previous one is made active again before it
    // goes.
    SetActiveBackEnd(previous);
    users.SetLoginPort(nullptr);
    users.InitSecurity();
}

// The close box ends the modal loop like Cancel: the command destroys the dialog once.
TEST_F(FrameConfigSideTest, PwmCalibrationClosedByItsCloseBoxEndsCleanly)
{
    GetMachineSettings().DemoMode = 1;
    GetMachineSettings().MachineType = kLaserEngraver;
    // A bias of 20 percent is the value that must come back on exit. The back end takes it as a
    // fraction, hence the 0.2 in the calls below.
    GetMachineSettings().LaserBias = 20;
    Build();
    UserManagement& users = GetUserManagement();
    LoginByName login{"Administrator"};
    users.SetLoginPort(&login);
    ASSERT_TRUE(users.Login(-1));
    BackEnd* previous = ActiveBackEnd();
    FakeBackEnd backEnd;
    SetActiveBackEnd(&backEnd);
    ModalAnswerer answerer;
    answerer.Script([](wxDialog& dialog) -> std::vector<ModalStep> {
        auto& calibration = dynamic_cast<CalibPwmDialog&>(dialog);
        return {Do([&calibration] {
                    calibration.M3Box()->SetValue(true);
                    wxCommandEvent tick(wxEVT_CHECKBOX, calibration.M3Box()->GetId());
                    tick.SetInt(1);
                    tick.SetEventObject(calibration.M3Box());
                    calibration.M3Box()->GetEventHandler()->ProcessEvent(tick);
                }),
                Do([&dialog] { dialog.Close(); })};
    });
    Menu("ID_MENU_CALIB_PWM");
    std::vector<std::string> calls = backEnd.Calls();
    // Keeps the calls for analog output 5, the PWM bias and output 3. Other calls are dropped, so
    // they cannot disturb the order compared below.
    std::erase_if(calls, [](const std::string& call) {
        return call.rfind("SetAnalogOutput 5", 0) != 0 && call.rfind("SetPwmBias", 0) != 0 &&
               call.rfind("SetOutputNow 3", 0) != 0;
    });
    // The exit leaves the analog output at the duty of S = 0 before the bias goes back.
    EXPECT_EQ(calls, (std::vector<std::string>{"SetAnalogOutput 5 0.0", "SetPwmBias -1.0", "SetOutputNow 3 1",
                                               "SetOutputNow 3 0", "SetAnalogOutput 5 0.0", "SetPwmBias 0.2",
                                               "SetAnalogOutput 5 0.0"}));
    EXPECT_FALSE(RealState().TestModalBit(kModalSpindleCw));
    EXPECT_EQ(answerer.Pending(), 0u);
    EXPECT_EQ(frame_->MachineSide().guard.Count(), 0);
    SetActiveBackEnd(previous);
    users.SetLoginPort(nullptr);
    users.InitSecurity();
}

// In Demo mode the window's defaults and the PWM calibration work on the simulation's view, the
// one that shows the machine: MDI G1 gets the default feed, a running simulated spindle reads on.
TEST_F(FrameConfigSideTest, DemoModeUsesTheViewThatShowsTheMachine)
{
    GetMachineSettings().DemoMode = 1;
    GetMachineSettings().MachineType = kLaserEngraver;
    Build();
    // Published while the real machine's view is still the active one, as the window does before
    // Demo mode is chosen: the simulation's view has the defaults as well.
    SetActiveState(RealState());
    GetMachineSettings().DefaultFeed = 1000;
    GetMachineSettings().DefaultRPM = 12000;
    frame_->PublishConfigVariables();
    SetActiveState(SimState());
    EXPECT_EQ(SimState().GetVarByLetter('F'), 1000);
    EXPECT_EQ(SimState().GetVarByLetter('S'), 12000);

    // The settings export writes the variables the Demo runs with; the import fills them.
    RealState().SetVar(500, 1.0);
    // The same variable holds 1 in the real view and 42 in the simulated one, so the exported text
    // tells which of them was read.
    SimState().SetVar(500, 42.0);
    const SettingsTargets targets = frame_->MachineSettingsTargets();
    EXPECT_EQ(targets.variables, &SimState());
    const std::string exported = (dirs_.Data() / "demo.txt").string();
    ASSERT_TRUE(ExportSettings(exported, kParaUserVariables, targets));
    const std::string text = TempConfigDir::Read(exported).value_or("");
    EXPECT_NE(text.find("#500=42"), std::string::npos) << text;

    UserManagement& users = GetUserManagement();
    LoginByName login{"Administrator"};
    users.SetLoginPort(&login);
    ASSERT_TRUE(users.Login(-1));
    BackEnd* previous = ActiveBackEnd();
    FakeBackEnd backEnd;
    SetActiveBackEnd(&backEnd);
    // The two views are given opposite spindle flags. The box can show a running spindle only if
    // the dialog reads the simulated one.
    RealState().ClearModalFlag(kModalSpindleCw);
    SimState().SetModalFlag(kModalSpindleCw, true);
    bool shownOn = false;
    ModalAnswerer answerer;
    answerer.Script([&shownOn](wxDialog& dialog) -> std::vector<ModalStep> {
        auto& calibration = dynamic_cast<CalibPwmDialog&>(dialog);
        return {Do([&] { shownOn = calibration.M3Box()->GetValue(); }), Press(dialog, wxID_CANCEL)};
    });
    Menu("ID_MENU_CALIB_PWM");
    EXPECT_TRUE(shownOn) << "the simulated spindle read as off";
    EXPECT_EQ(answerer.Pending(), 0u);
    SetActiveBackEnd(previous);
    users.SetLoginPort(nullptr);
    users.InitSecurity();
}

TEST_F(FrameConfigSideTest, QuitAsksTheWindowToCloseWithoutForce)
{
    Build();
    int closes = 0;
    bool couldVeto = false;
    // A handler bound later is asked first, and without Skip the event goes no further, so the
    // window's own close handler does not run. The veto keeps the window alive for the checks.
    frame_->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
        ++closes;
        couldVeto = event.CanVeto();
        event.Veto();
    });
    Menu("ID_MENU_QUIT");
    EXPECT_EQ(closes, 1);
    // A forced close could not be vetoed, so this tells that the command left the decision open.
    EXPECT_TRUE(couldVeto);
    EXPECT_FALSE(frame_->IsBeingDeleted());
}

TEST_F(FrameConfigSideTest, MaterialMachinesRelabelToolsAndHideTheirControls)
{
    Talvex2Frame& frame = Build();
    Show();
    // The mill follows each material machine, so labels and controls have to change back as well
    // as change over. The trace adds the kind to a failure message.
    for (int type : {kPlasmaCutter, kMillingMachine, kWaterjetCutter, kMillingMachine}) {
        SCOPED_TRACE(type);
        GetMachineSettings().MachineType = type;
        const bool material = type != kMillingMachine;
        frame.UpdateToolOrMaterialLabels();
        EXPECT_EQ(frame.menuTools->GetItemLabelText(), material ? "Materials..." : "Tools...");
        EXPECT_EQ(frame.toolGroup->GetLabel(), material ? "Material" : "Tool");
        EXPECT_EQ(frame.bitmapButton17->IsShown(), !material);
        EXPECT_EQ(frame.panel4->IsEnabled(), !material);
    }
}

TEST_F(FrameConfigSideTest, OffsetsAndAxisScaleOpenTheirDialogs)
{
    GetMachineSettings().DemoMode = 1;
    Build();
    UserManagement& users = GetUserManagement();
    LoginByName login{"Administrator"};
    users.SetLoginPort(&login);
    ASSERT_TRUE(users.Login(-1));
    ModalAnswerer answerer;
    answerer.Script([](wxDialog& dialog) -> std::vector<ModalStep> {
        EXPECT_NE(dynamic_cast<OffsetDialog*>(&dialog), nullptr) << dialog.GetTitle();
        return {Press(dialog, wxID_CANCEL)};
    });
    // The second script belongs to the second menu command. A dialog opened out of turn would meet
    // the wrong script and fail its type check.
    answerer.Script([](wxDialog& dialog) -> std::vector<ModalStep> {
        EXPECT_NE(dynamic_cast<MatrixDialog*>(&dialog), nullptr) << dialog.GetTitle();
        return {Press(dialog, wxID_OK)};
    });
    Menu("ID_MENU_OFFSETS");
    Menu("ID_MENU_CALIB_AXIS_SCALE");
    EXPECT_EQ(answerer.Pending(), 0u);
    // Must stop the test when the list is empty, because front on an empty container is undefined.
    ASSERT_FALSE(GetAxisParameters().GeometryLevel.Operations().empty());
    EXPECT_EQ(GetAxisParameters().GeometryLevel.Operations().front().type, kTransMatrix);
    EXPECT_EQ(frame_->MachineSide().guard.Count(), 0);
    users.SetLoginPort(nullptr);
    users.InitSecurity();
}

TEST_F(FrameConfigSideTest, TheMaintenanceButtonStaysPressedOnlyAfterTheConfirmedWarning)
{
    GetMachineSettings().DemoMode = 1;
    Talvex2Frame& frame = Build();
    Show();
    UserManagement& users = GetUserManagement();
    LoginByName login{"Administrator"};
    users.SetLoginPort(&login);
    ASSERT_TRUE(users.Login(-1));
    // The handler fills in the event's id from the control's key, and the event is then passed to
    // it directly, so no real button has to be found or clicked.
    const auto click = [&frame] {
        wxCommandEvent event(wxEVT_BUTTON);
        frame.guiHandler->SetEventIdOfControl(event, GUI_Handler::KeyMaintenance);
        frame.guiHandler->OnControlEvent(event);
    };
    const auto pressed = [&frame] { return frame.guiHandler->GetControlState(GUI_Handler::KeyMaintenance); };
    ModalAnswerer answerer;
    answerer.Script([](wxDialog& dialog) -> std::vector<ModalStep> {
        auto* warning = dynamic_cast<MaintenanceDialog*>(&dialog);
        EXPECT_NE(warning, nullptr) << dialog.GetTitle();
        if (!warning)
            return {Press(dialog, wxID_CANCEL)};
        // Ticks the confirmation only once the dialog is on screen, then waits for OK to be
        // enabled before pressing it. Pressing at once could meet a button that is still disabled.
        return {WaitFor([warning] { return warning->IsShownOnScreen(); }), Click(warning->ConfirmBox()),
                WaitFor([warning] { return warning->OkButton()->IsEnabled(); }), Press(dialog, wxID_OK)};
    });
    click();
    EXPECT_TRUE(pressed());
    EXPECT_TRUE(frame.MachineSide().state.MaintenanceActive);

    click(); // while on: no warning, off again
    EXPECT_FALSE(pressed());
    EXPECT_FALSE(frame.MachineSide().state.MaintenanceActive);

    answerer.Script([](wxDialog& dialog) -> std::vector<ModalStep> { return {Press(dialog, wxID_CANCEL)}; });
    click();
    EXPECT_FALSE(pressed());
    EXPECT_FALSE(frame.MachineSide().state.MaintenanceActive);
    // Three clicks brought two dialogs: the first was confirmed, the second click switched off
    // without asking, and the third was cancelled.
    EXPECT_EQ(answerer.Seen().size(), 2u);
    EXPECT_EQ(answerer.Pending(), 0u);
    EXPECT_EQ(frame.MachineSide().guard.Count(), 0);
    users.SetLoginPort(nullptr);
    users.InitSecurity();
}

} // namespace
} // namespace talvex::test

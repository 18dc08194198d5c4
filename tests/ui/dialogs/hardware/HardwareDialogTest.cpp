// The hardware selection and the safety test in real windows, on the driver with emulated
// modules as the process's; the configuration files in a private folder, the questions, the name
// prompt and the notices answered by the modal answerer.
#include "ui/dialogs/hardware/BrikUpdate.h"
#include "ui/dialogs/hardware/EstopTestDialog.h"
#include "ui/dialogs/hardware/HardwareDialog.h"

#include "core/Directories.h"
#include "core/Encryptions.h"
#include "core/GuiParameters.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "core/users/UserManagement.h"
#include "io/ModuleLine.h"
#include "io/ModuleType.h"
#include "machine/MachineSettings.h"
#include "support/GuiTest.h"
#include "support/LoginByName.h"
#include "support/ModalAnswerer.h"
#include "support/TempConfigDir.h"
#include "ui/dialogs/common/DontAnoyMsgBox.h"
#include "ui/dialogs/common/SingleLine.h"
#include "ui/dialogs/hardware/TestPortixDialog.h"
#include "ui/hardware/FirmwareFile.h"
#include "ui/widgets/myTextCtrl.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <algorithm>
#include <string>
#include <vector>

namespace talvex::test {
namespace {

// Full names as the modules report them. The fixture's helpers use this one by default, and
// Released() derives its input bit from it.
const char* const kBrik = "CncBrik Fennick-Electronics";
const char* const kRask = "NetRask3 Fennick-Electronics";

// SetSelection raises no event in wxWidgets, so the listbox event a real click would send is built
// here and handled at once. When Select returns, the dialog has already reacted and its buttons
// can be read.
void Select(wxListBox* list, int index)
{
    list->SetSelection(index);
    wxCommandEvent event(wxEVT_LISTBOX, list->GetId());
    event.SetEventObject(list);
    event.SetInt(index);
    list->GetEventHandler()->ProcessEvent(event);
}

std::vector<std::string> Items(const wxListBox* list)
{
    std::vector<std::string> items;
    for (const wxString& item : list->GetStrings())
        items.push_back(item.utf8_string());
    return items;
}

// Each test runs on process-wide state: the I/O mapping, the machine settings, the users and the
// active driver. The constructor empties or replaces what the dialogs read, and the destructor
// puts it back so that the next test starts alike.
class HardwareDialogTest : public ::testing::Test {
protected:
    HardwareDialogTest()
    {
        OpenParameterFiles();
        // A "don't show again" tick is kept outside the dialog that asked, so one left by an
        // earlier test would suppress a notice that is expected here.
        GetGuiParameters().ClearDontAnoyFlags();
        GetIoMapping().ClearModules();
        SetActiveDriver(bench.driver.get());
    }
    ~HardwareDialogTest() override
    {
        // The body of the destructor runs before the members go, so the bench still exists while
        // the modules are cleared. The driver pointer is taken back next, before the bench that
        // owns the driver is destroyed.
        GetIoMapping().ClearModules();
        SetActiveDriver(nullptr);
        GetMachineSettings() = savedSettings;
        GetUserManagement().InitSecurity();
        CloseParameterFiles(false);
    }

    // A module of the configuration in force, opened.
    emu::EmulatedModule& Configured(std::uint32_t id, const char* name = kBrik)
    {
        // Puts the module on the emulator and into the mapping, which Free does not. A failed
        // expectation is recorded here but does not stop the test.
        emu::EmulatedModule& module = AddListed(bench, GetIoMapping(), {id, name});
        EXPECT_GE(GetIoMapping().CheckModulesOpen(), 2);
        return module;
    }
    // Adds a module to the emulator only. The mapping knows nothing of it, so the dialog finds it
    // by its scan and offers it as detected.
    emu::EmulatedModule& Free(std::uint32_t id, const char* name = kBrik)
    {
        emu::ModuleIdentity identity;
        identity.name = name;
        identity.mac = emu::EmulatorMac(id);
        // rfind with position 0 can match only at the start, so this is a prefix test: "NetRask4
        // ..." gives 0 and true, "NetPortix1 ..." gives npos and false.
        identity.handwheel = std::string(name).rfind("NetRask", 0) == 0;
        return bench.emulator->AddModule(identity);
    }
    // A record made by hand, without a scan, with the same EmulatorMac(id) that Free gives its
    // module. It serves to ask the mapping for a description or an alias.
    static ModuleInfoRecord Record(std::uint32_t id, const char* name = kBrik)
    {
        ModuleInfoRecord r;
        r.id = id;
        CopyField(r.name, name);
        r.mac = emu::EmulatorMac(id);
        return r;
    }
    // The text form in which ControllerAdr is kept, so that settings and files can be compared
    // with a module's number.
    static std::string MacText(std::uint32_t id)
    {
        MacAddress mac;
        mac.Set(emu::EmulatorMac(id).data());
        return ModuleMacText(mac);
    }
    // Both files on disk name the configuration in force.
    void WriteStartFiles(std::uint32_t primary)
    {
        MachineSettings& settings = GetMachineSettings();
        settings.DemoMode = 2;
        settings.ControllerAdr = MacText(primary);
        ParaFile& parameters = GetParameterFile(ParamFile::ParameterTable);
        settings.Save(parameters, true);
        // A failing assertion leaves this helper only; the test that called it goes on.
        ASSERT_TRUE(parameters.Write());
        ParaFile& mapping = GetParameterFile(ParamFile::MappingTable);
        GetIoMapping().ReadMapping(mapping); // the signals of the modules' pin models
        // The table is emptied only after it has been read, so what is written next comes from the
        // mapping in memory.
        mapping.Clear();
        GetIoMapping().WriteToFile(mapping, true);
    }
    // The free modules the driver's scan finds, as the hardware selection lists them.
    std::vector<ModuleInfoRecord> ScanFree()
    {
        std::vector<ModuleInfoRecord> found;
        // An id of 0 ends the scan, and each further step starts from the id before it. A module
        // whose information cannot be read is passed over.
        for (std::uint32_t id = bench.driver->SearchFreeModule(); id != 0; id = bench.driver->NextFreeModule(id)) {
            ModuleInfoRecord r;
            if (bench.driver->GetModuleInfo(id, &r))
                found.push_back(r);
        }
        return found;
    }
    // Reads the file itself rather than the table held in memory, so a test sees what was really
    // written. An unreadable file gives "?", in which no search for a key succeeds.
    std::string Disk(const char* name) const { return TempConfigDir::Read(dir.Config() / name).value_or("?"); }
    // Id of the first module of the mapping, where the axis controller stands, or 0 when the
    // mapping is empty.
    std::uint32_t FirstOpenId() const
    {
        const IoModule* m = GetIoMapping().FirstModule();
        return m ? m->GetModuleId() : 0;
    }
    // Input word with only the bit of pin 11 set, which is the emergency stop button released. The
    // pressed button is the word 0.
    static std::uint32_t Released() { return 1u << emu::InputBitOfPin(kBrik, 11); }

    // The order of the members matters: they are built before the constructor's body runs, so the
    // private folder is there when the parameter files are opened, and the clock is there for the
    // bench that uses it.
    TempConfigDir dir;
    // A copy, taken before the constructor's body or a test changes the settings.
    MachineSettings savedSettings = GetMachineSettings();
    ManualClock clock;
    DriverBench bench{clock, 0, ModuleLine::kScanCycle};
    ModalAnswerer answers;
};

// The second dialog is used from its first listing until everything is connected, so each part
// starts from the rows and the selection the part before it left.
TEST_F(HardwareDialogTest, ListsSelectionsButtonsAndTheNetworkNotice)
{
    {
        // Nothing configured, nothing found; the scan of the construction shows no notice.
        HardwareDialog dialog(nullptr);
        // The placeholder takes the place of a row, and the disabled list keeps it from being
        // selected as if it were a module.
        EXPECT_EQ(Items(dialog.DetectedList()), std::vector<std::string>{"-- none found --"});
        EXPECT_FALSE(dialog.DetectedList()->IsEnabled());
        EXPECT_TRUE(Items(dialog.ConnectedList()).empty());
        EXPECT_EQ(dialog.ScanResult()->GetLabel(), "No hardware found,\nProgram will run in DEMO mode.");
        // Without hardware the demo box is ticked and locked. Once modules are found, the second
        // dialog shows it free and unticked.
        EXPECT_TRUE(dialog.DemoBox()->GetValue());
        EXPECT_FALSE(dialog.DemoBox()->IsEnabled());
        EXPECT_TRUE(dialog.ScanButton()->IsEnabled());
        EXPECT_FALSE(dialog.ConnectButton()->IsEnabled());
        EXPECT_TRUE(answers.Seen().empty());
    }

    Configured(0x101);
    Free(0x102);
    Free(0x103, kRask);
    HardwareDialog dialog(nullptr);
    dialog.Show();
    const IoMapping& mapping = GetIoMapping();
    // The expected rows come from the mapping's own description, so the test checks which module
    // stands where and not how it is worded.
    const std::string a = mapping.ModuleDescription(Record(0x101)), b = mapping.ModuleDescription(Record(0x102)),
                      c = mapping.ModuleDescription(Record(0x103, kRask));
    EXPECT_EQ(Items(dialog.ConnectedList()), std::vector<std::string>{a});
    EXPECT_EQ(Items(dialog.DetectedList()), (std::vector<std::string>{b, c}));
    // The open module is counted, though left out as connected.
    EXPECT_EQ(dialog.ScanResult()->GetLabel(), "3 modules found");
    EXPECT_TRUE(dialog.DemoBox()->IsEnabled());
    EXPECT_FALSE(dialog.DemoBox()->GetValue());

    struct Case {
        wxListBox* list;
        int index;
        // identify, test, update, rename, connect, up, down, disconnect
        std::vector<bool> enabled;
    };
    // Reads the buttons at the moment of the call, in the same order as the flags of
    // Case::enabled. Changing one order means changing the other.
    auto states = [&] {
        std::vector<bool> s;
        for (wxButton* button : {dialog.IdentifyButton(), dialog.TestButton(), dialog.UpdateButton(),
                                 dialog.RenameButton(), dialog.ConnectButton(), dialog.UpButton(),
                                 dialog.DownButton(), dialog.DisconnectButton()})
            s.push_back(button->IsEnabled());
        return s;
    };
    // A detected CncBrik allows identify, update, rename and connect, and the NetRask3 allows the
    // test as well. The only connected module can be renamed or disconnected, but has no neighbour
    // to change places with.
    for (const Case& c : {Case{dialog.DetectedList(), 0, {1, 0, 1, 1, 1, 0, 0, 0}},
                          Case{dialog.DetectedList(), 1, {1, 1, 1, 1, 1, 0, 0, 0}},
                          Case{dialog.ConnectedList(), 0, {0, 0, 0, 1, 0, 0, 0, 1}}}) {
        SCOPED_TRACE(c.list->GetName().utf8_string() + " " + std::to_string(c.index));
        Select(c.list, c.index);
        EXPECT_EQ(states(), c.enabled);
        wxListBox* other = c.list == dialog.DetectedList() ? dialog.ConnectedList() : dialog.DetectedList();
        EXPECT_EQ(other->GetSelection(), wxNOT_FOUND) << "a selection in one list clears the other";
    }

    // The NetRask3, then the second CncBrik: its name prompt cancelled, connected all the same.
    Select(dialog.DetectedList(), 1);
    ClickButton(dialog.ConnectButton());
    // Queued before the click, because the name prompt is modal and opens while the click is being
    // handled. No answer was queued for the NetRask3.
    answers.Answer(wxID_CANCEL);
    // Row 0 is still the CncBrik, since only the row below it has moved to the connected list.
    Select(dialog.DetectedList(), 0);
    ClickButton(dialog.ConnectButton());
    // New modules are appended in the order of connecting, and the selection goes to the newest,
    // here row 2.
    EXPECT_EQ(Items(dialog.ConnectedList()), (std::vector<std::string>{a, c, b}));
    EXPECT_EQ(dialog.ConnectedList()->GetSelection(), 2);
    // [axis controller, extension, axis controller]: the axis controller stays first.
    Select(dialog.ConnectedList(), 1);
    // Moving row 1 up would put the extension module first.
    EXPECT_FALSE(dialog.UpButton()->IsEnabled());
    Select(dialog.ConnectedList(), 0);
    // Moving row 0 down would have the same result, as the extension module would take its place.
    EXPECT_FALSE(dialog.DownButton()->IsEnabled());
    // With a second axis controller beside it, the first may change.
    Select(dialog.ConnectedList(), 2);
    ClickButton(dialog.UpButton());
    // Rows 1 and 2 have changed places, and the selection moved along with the module from 2 to 1.
    EXPECT_EQ(Items(dialog.ConnectedList()), (std::vector<std::string>{a, b, c}));
    EXPECT_EQ(dialog.ConnectedList()->GetSelection(), 1);
    Select(dialog.ConnectedList(), 0);
    // Row 1 now holds an axis controller too, so one would still be first after the exchange.
    EXPECT_TRUE(dialog.DownButton()->IsEnabled());

    // Every module found is connected: the notice, once its box is ticked never again.
    answers.Script([](wxDialog& box) -> std::vector<ModalStep> {
        EXPECT_EQ(box.GetTitle(), "Network problem");
        // The cast is unchecked and relies on the notice being the next box to open. The tick is
        // set in a step before OK, while the box is still open.
        return {Do([&box] { static_cast<DontAnoyMsgBox&>(box).GetDontShowBox()->SetValue(true); }),
                Press(box, wxID_OK)};
    });
    ClickButton(dialog.ScanButton());
    EXPECT_EQ(dialog.ScanResult()->GetLabel(), "3 modules found");
    EXPECT_TRUE(Items(dialog.DetectedList()).empty());
    // Counted after the first notice. The second scan finds the same situation, so an unchanged
    // count shows that the tick was remembered, and nothing pending shows that the first notice
    // did appear.
    const std::size_t seen = answers.Seen().size();
    ClickButton(dialog.ScanButton());
    EXPECT_EQ(answers.Seen().size(), seen);
    EXPECT_EQ(answers.Pending(), 0u);
}

// The alias given in the prompt belongs to the mapping and not to the dialog's choice, so
// cancelling the dialog drops the new connection but keeps the name.
TEST_F(HardwareDialogTest, TheNamePromptsAliasStaysAfterCancel)
{
    Configured(0x111);
    Free(0x112);
    // Comes after Configured, because the files are written from the mapping and must name this
    // module.
    WriteStartFiles(0x111);
    const ModuleInfoRecord second = Record(0x112);
    HardwareDialog dialog(nullptr);
    std::string shown;
    // Scripts are used in the order in which dialogs open. This one is for the hardware dialog;
    // its click opens the name prompt, which takes the next script while this step is still
    // running.
    answers.Script([&](wxDialog& d) -> std::vector<ModalStep> {
        return {Do([&] {
                    Select(dialog.DetectedList(), 0);
                    ClickButton(dialog.ConnectButton());
                    // Read after the click has returned, when the prompt is closed and the row
                    // already carries the alias.
                    shown = Items(dialog.ConnectedList()).back();
                }),
                Press(d, wxID_CANCEL)};
    });
    answers.Script([](wxDialog& d) -> std::vector<ModalStep> {
        auto& prompt = static_cast<SingleLine&>(d);
        EXPECT_EQ(prompt.StaticText1->GetLabel(),
                  "When connecting more than one module it is\nrecommended to assign a unique name to each.");
        return {Do([&prompt] { prompt.TextCtrl1->ChangeValue("Gantry"); }), Press(d, wxID_OK)};
    });
    EXPECT_FALSE(dialog.RunModal());
    EXPECT_EQ(shown, "CncBrik Gantry");
    // Asked with the record made by hand, so the alias has to be found in the mapping and not in a
    // record the dialog changed.
    EXPECT_EQ(GetIoMapping().ModuleAlias(second), "Gantry");
    EXPECT_EQ(FirstOpenId(), 0x111u) << "the configuration in force is open again";
}

// Runs the same exchange twice: once with the safety test cancelled, which must leave files,
// settings and open module as they were, and once with it passed.
TEST_F(HardwareDialogTest, ANewPrimaryIsTakenOnlyAfterTheSafetyTest)
{
    Configured(0x121);
    emu::EmulatedModule& next = Free(0x122);
    // The button starts released, so the first phase, which waits for it to be pressed, cannot end
    // by itself.
    next.SetInputs(Released());
    WriteStartFiles(0x121);
    // Taken after the start files are written, as the texts the cancelled round must leave
    // untouched.
    const std::string mappingAtStart = Disk("MappingTable.txt"), parametersAtStart = Disk("ParameterTable.txt");

    // The axis controller in force out (asked), the other one in, then Save.
    auto choose = [&](HardwareDialog& dialog) {
        // Returns a script bound to one dialog, so both rounds make the same choice. After the
        // disconnection, row 0 of the detected list is the new module 0x122.
        return [&dialog](wxDialog& d) -> std::vector<ModalStep> {
            return {Do([&dialog] {
                        Select(dialog.ConnectedList(), 0);
                        ClickButton(dialog.DisconnectButton());
                        Select(dialog.DetectedList(), 0);
                        ClickButton(dialog.ConnectButton());
                    }),
                    Press(d, wxID_OK)};
        };
    };
    std::string prompt;
    bool down = false;
    {
        HardwareDialog dialog(nullptr);
        answers.Script(choose(dialog));
        // The question opens inside the first script's step, and the safety test only after that
        // script has pressed OK. The answers are queued in this order.
        answers.Answer(wxID_OK); // "After removing the axis controller ..."
        answers.Script([&](wxDialog& d) -> std::vector<ModalStep> {
            auto& test = static_cast<EstopTestDialog&>(d);
            // Copied into variables of the test, since the dialog can be read only while it is
            // open.
            prompt = test.Prompt()->GetLabel().utf8_string();
            down = test.ArrowPointsDown();
            return {Press(d, wxID_CANCEL)};
        });
        // Cancelling the safety test also ends the hardware selection: no further answer is
        // queued, and the result is false.
        EXPECT_FALSE(dialog.RunModal());
        EXPECT_FALSE(dialog.PrimaryChanged());
    }
    EXPECT_EQ(prompt, "Please PRESS the emergency stop button at the machine");
    EXPECT_TRUE(down);
    EXPECT_EQ(Disk("MappingTable.txt"), mappingAtStart);
    EXPECT_EQ(Disk("ParameterTable.txt"), parametersAtStart);
    EXPECT_EQ(GetMachineSettings().ControllerAdr, MacText(0x121));
    EXPECT_EQ(FirstOpenId(), 0x121u);

    // Pressed, then released at the machine: the poll ends each phase.
    {
        // A new dialog starts again from the configuration in force, which is still 0x121 after
        // the cancelled round.
        HardwareDialog dialog(nullptr);
        answers.Script(choose(dialog));
        answers.Answer(wxID_OK);
        // No button is pressed in this script. The phase ends when the dialog's poll sees the
        // input word go to 0.
        answers.Script([&](wxDialog&) -> std::vector<ModalStep> { return {Do([&] { next.SetInputs(0); })}; });
        // The second phase asks for a script of its own, and its prompt and arrow replace the
        // values kept from the cancelled round.
        answers.Script([&](wxDialog& d) -> std::vector<ModalStep> {
            auto& test = static_cast<EstopTestDialog&>(d);
            prompt = test.Prompt()->GetLabel().utf8_string();
            down = test.ArrowPointsDown();
            return {Do([&] { next.SetInputs(Released()); })};
        });
        EXPECT_TRUE(dialog.RunModal());
        EXPECT_TRUE(dialog.PrimaryChanged());
    }
    EXPECT_EQ(prompt, "Please RELEASE the emergency stop button at the machine");
    EXPECT_FALSE(down);
    EXPECT_EQ(answers.Pending(), 0u);
    // Only the one entry is looked for, as the file holds the other settings too.
    EXPECT_NE(Disk("ParameterTable.txt").find("ControllerAdr=" + MacText(0x122)), std::string::npos);
    EXPECT_NE(Disk("MappingTable.txt").find("moduleNum=1"), std::string::npos);
    EXPECT_EQ(FirstOpenId(), 0x122u);
}

TEST_F(HardwareDialogTest, AnAdministratorMayOverrideOnARedundantCircuit)
{
    emu::EmulatedModule& module = Configured(0x131);
    module.SetInputs(Released());
    // Set in the process's settings; the fixture's saved copy takes it back after the test.
    GetMachineSettings().RedundantCircuit = 1;
    UserManagement& users = GetUserManagement();
    users.InitSecurity();
    // A low cost keeps the hashing of the password short, as the hash itself is not under test.
    users.SetHashCost(1);
    LoginByName admin("Administrator");
    users.SetLoginPort(&admin);
    ASSERT_TRUE(users.Login(-1));
    // The port is a local object, so the user management must not keep its address once the login
    // is done.
    users.SetLoginPort(nullptr);
    // The password is given to the user now logged in, and the same text is typed into the dialog
    // below.
    ASSERT_TRUE(users.SetPassword(users.GetCurrentUserId(), "Korvel-7"));

    EstopTestDialog test(nullptr);
    bool fieldBeforeTick = true;
    answers.Script([&](wxDialog&) -> std::vector<ModalStep> {
        // The script presses no button: Enter in the password field has to end the phase.
        return {Do([&] {
                    fieldBeforeTick = test.PasswordField()->IsEnabled();
                    test.RedundantBox()->SetValue(true);
                    // SetValue ticks the box without an event, so the click is sent by hand.
                    // Without it the dialog would not learn of the tick.
                    wxCommandEvent click(wxEVT_CHECKBOX, test.RedundantBox()->GetId());
                    click.SetEventObject(test.RedundantBox());
                    click.SetInt(1);
                    test.RedundantBox()->GetEventHandler()->ProcessEvent(click);
                    test.PasswordField()->ChangeValue("Korvel-7");
                    wxCommandEvent enter(wxEVT_TEXT_ENTER, test.PasswordField()->GetId());
                    enter.SetEventObject(test.PasswordField());
                    test.PasswordField()->GetEventHandler()->ProcessEvent(enter);
                })};
    });
    EXPECT_TRUE(test.RunPhase(true)) << "the button is released: only the override passes";
    EXPECT_FALSE(fieldBeforeTick);
    EXPECT_TRUE(test.PasswordField()->HasFlag(wxTE_PASSWORD));
    EXPECT_EQ(answers.Pending(), 0u);
}

// Both prompts of the safety test are shown whole: the dialog is as wide as the longer one.
TEST_F(HardwareDialogTest, TheSafetyTestShowsEachPromptWhole)
{
    // No module is configured, as only the layout counts. One dialog runs both phases, so its
    // width has to suit either prompt.
    EstopTestDialog test(nullptr);
    std::vector<std::string> cut;
    auto check = [&](wxDialog& d) -> std::vector<ModalStep> {
        // Measured only once the window is on the screen, when its layout has been done.
        return {WaitFor([&d] { return d.IsShownOnScreen(); }), Do([&] {
                    const wxStaticText* prompt = test.Prompt();
                    const int needed = prompt->GetTextExtent(prompt->GetLabel()).GetWidth();
                    // A prompt is cut in two ways: the control is narrower than its text, or it
                    // reaches past the right edge of the dialog.
                    if (prompt->GetSize().GetWidth() < needed || prompt->GetRect().GetRight() >= d.GetClientSize().x)
                        cut.push_back(prompt->GetLabel().utf8_string());
                }),
                Press(d, wxID_CANCEL)};
    };
    answers.Script(check);
    EXPECT_FALSE(test.RunPhase(true));
    answers.Script(check);
    EXPECT_FALSE(test.RunPhase(false));
    // The streamed text is evaluated only when the expectation fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(cut.empty()) << cut.front();
    EXPECT_EQ(answers.Pending(), 0u);
}

// A good firmware file: the image's CRC-32 and a key word before the image.
std::string FirmwareImage()
{
    std::string bytes(kFirmwareFileSize, '\0');
    // The pattern repeats every 253 bytes, an odd length, so neighbouring blocks whose size is a
    // power of two differ and an exchanged block would show.
    for (std::size_t i = 8; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i % 253);
    const std::uint32_t crc = encryptions::Crc32(0, bytes.data() + 8, kFirmwareImageSize);
    // Lowest byte first, whatever the machine's own byte order: a CRC of 0x12345678 is stored as
    // 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        bytes[static_cast<std::size_t>(i)] = static_cast<char>(crc >> (8 * i));
    return bytes;
}

// One dialog serves all the actions, on the detected rows 0x152, 0x153 and 0x154 in this order.
// The open module 0x151 is not among them.
TEST_F(HardwareDialogTest, IdentifyTestRenameAndUpdateActOnTheDetectedModule)
{
    Configured(0x151);
    emu::EmulatedModule& brik = Free(0x152);
    emu::EmulatedModule& portix = Free(0x153, "NetPortix1 Fennick-Electronics");
    Free(0x154, "NetRask4 Fennick-Electronics");
    brik.SetFirmwareAfterUpdate("Sw V1.40");
    dir.Write("resources/update/CncBrik Fennick-Electronics V135.rom", FirmwareImage());
    // Asks the driver whether a link to the module is in use, connected or in update. A module
    // that gives no information counts as not held.
    auto held = [&](std::uint32_t id) {
        ModuleInfoRecord r;
        return bench.driver->GetModuleInfo(id, &r) && (r.state == STAT_CONNECTED || r.state == STAT_UPDATE);
    };
    HardwareDialog dialog(nullptr);
    dialog.Show();

    // Identify: blinking while its box is open, released after it.
    Select(dialog.DetectedList(), 0);
    answers.Answer(wxID_OK);
    ClickButton(dialog.IdentifyButton());
    ASSERT_EQ(answers.Seen().size(), 1u);
    EXPECT_EQ(answers.Seen()[0].title, "Identify Module");
    EXPECT_NE(answers.Seen()[0].message.find("\n\nModule can be identified by fast blinking."), std::string::npos);
    EXPECT_FALSE(dialog.IsIdentifying());
    EXPECT_FALSE(held(0x152));

    // Test on the I/O extension module: its dialog on the opened link, "Done", the link closed.
    Select(dialog.DetectedList(), 1);
    std::string title;
    bool heldInTest = false;
    // The link is checked while the test dialog is open, as it is closed again by the time the
    // click returns.
    answers.Script([&](wxDialog& d) -> std::vector<ModalStep> {
        title = d.GetTitle().utf8_string();
        heldInTest = held(0x153);
        return {Press(d, wxID_OK)};
    });
    ClickButton(dialog.TestButton());
    EXPECT_EQ(title, "IO extension module test");
    EXPECT_TRUE(heldInTest);
    EXPECT_FALSE(held(0x153));

    // Rename through the prompt.
    Select(dialog.DetectedList(), 1);
    answers.Script([](wxDialog& d) -> std::vector<ModalStep> {
        auto& prompt = static_cast<SingleLine&>(d);
        EXPECT_EQ(prompt.StaticText1->GetLabel(), "Enter name for module");
        return {Do([&prompt] { prompt.TextCtrl1->ChangeValue("Door"); }), Press(d, wxID_OK)};
    });
    ClickButton(dialog.RenameButton());
    EXPECT_EQ(Items(dialog.DetectedList())[1], "NetPortix1 Door");

    // Update: the module's newest file proposed; Yes to the warning, success confirmed, 4 and
    // a rescan that shows the new firmware. The link Identify closed is down until a scan.
    ClickButton(dialog.ScanButton());
    Select(dialog.DetectedList(), 0);
    std::string info, path;
    bool updateEnabled = false;
    answers.Script([&](wxDialog& d) -> std::vector<ModalStep> {
        auto& update = static_cast<BrikUpdate&>(d);
        // The click on the button opens the warning and the success box inside this step. No
        // button closes the update dialog here; after a successful update it ends by itself.
        return {Do([&] {
            info = update.InfoText()->GetLabel().utf8_string();
            path = update.PathField()->GetValue().utf8_string();
            updateEnabled = update.UpdateButton()->IsEnabled() && update.BrowseButton()->IsEnabled();
            ClickButton(update.UpdateButton());
        })};
    });
    answers.Answer(wxID_YES); // "Update - Warning"
    answers.Answer(wxID_OK);  // "Update successful"
    ClickButton(dialog.UpdateButton());
    // Only the beginning is compared, as the address that follows differs from module to module.
    EXPECT_EQ(info.rfind("Name: CncBrik Fennick-Electronics\nHardware: Hw V1.00\nSoftware: Sw V1.35\nMAC No: ", 0), 0u);
    EXPECT_EQ(path, GetUpdateDir() + "CncBrik Fennick-Electronics V135.rom");
    EXPECT_TRUE(updateEnabled);
    EXPECT_EQ(answers.Pending(), 0u);
    // The boxes so far are identify 0, module test 1, rename 2, update dialog 3, warning 4 and
    // success 5, so six must be there before 4 and 5 are read.
    ASSERT_GE(answers.Seen().size(), 6u);
    EXPECT_EQ(answers.Seen()[4].title, "Update - Warning");
    EXPECT_EQ(answers.Seen()[5].title, "Update successful");
    EXPECT_EQ(dialog.Model().DetectedSel(), -1);
    bool found = false;
    // Searched by id, so the check does not depend on the order the rescan gives. Finding the
    // module at all is checked separately, as the loop alone would pass without it.
    for (const ModuleInfoRecord& r : dialog.Model().DetectedModules()) {
        if (r.id == 0x152) {
            found = true;
            EXPECT_EQ(FieldText(r.swVersion), "Sw V1.40");
        }
    }
    EXPECT_TRUE(found);
    EXPECT_EQ(brik.FlashBlocks().size(), 147u);

    // Test on a module that no longer answers: told, not silently dropped.
    portix.SetSilent(true);
    // The module fell silent after the last scan, so the list still offers it. This reference to
    // the model's list also serves the handwheel module below.
    const auto& detected = dialog.Model().DetectedModules();
    const auto at = std::find_if(detected.begin(), detected.end(), [](const ModuleInfoRecord& r) { return r.id == 0x153; });
    ASSERT_NE(at, detected.end());
    // The list box shows the modules in the model's order, so the distance from the beginning is
    // the row.
    Select(dialog.DetectedList(), static_cast<int>(at - detected.begin()));
    answers.Answer(wxID_OK);
    ClickButton(dialog.TestButton());
    EXPECT_EQ(answers.Seen().back().message, "The module NetPortix1 Door cannot be opened for the test.");

    // Test on a handwheel module: its own test dialog.
    const auto rask = std::find_if(detected.begin(), detected.end(),
                                   [](const ModuleInfoRecord& r) { return r.id == 0x154; });
    ASSERT_NE(rask, detected.end());
    Select(dialog.DetectedList(), static_cast<int>(rask - detected.begin()));
    // Emptied so that the title kept from the earlier module test cannot be taken for this one.
    title.clear();
    answers.Script([&](wxDialog& d) -> std::vector<ModalStep> {
        title = d.GetTitle().utf8_string();
        return {Press(d, wxID_OK)};
    });
    ClickButton(dialog.TestButton());
    EXPECT_EQ(title, "Rask4 test");
}

// The file with the greatest name is proposed without a look at its content. Here that file is too
// short, so confirming the warning leads to a failure while a good V135 lies beside it.
TEST_F(HardwareDialogTest, TheUpdateDialogStaysOpenAfterNoOrAFailure)
{
    emu::EmulatedModule& brik = Free(0x162);
    dir.Write("resources/update/CncBrik Fennick-Electronics V135.rom", FirmwareImage());
    dir.Write("resources/update/CncBrik Fennick-Electronics V136.rom", "too short");
    std::vector<ModuleInfoRecord> found = ScanFree();
    ASSERT_EQ(found.size(), 1u);
    BrikUpdate update(nullptr);
    // The dialog is given the address of the record, and the vector holding it lives until the end
    // of the test.
    update.SetModule(&found[0]);
    std::string path;
    int attempts = 0;
    answers.Script([&](wxDialog& d) -> std::vector<ModalStep> {
        return {Do([&] {
                    path = update.PathField()->GetValue().utf8_string();
                    ClickButton(update.UpdateButton()); // No to the warning
                    ClickButton(update.UpdateButton()); // Yes: the proposed file is too short
                    // Set only after both clicks have returned, which shows that the dialog stayed
                    // usable after the No and after the failure.
                    attempts = 2;
                }),
                Press(d, wxID_CANCEL)};
    });
    answers.Answer(wxID_NO);
    answers.Answer(wxID_YES);
    answers.Answer(wxID_OK); // "Update failed"
    EXPECT_EQ(update.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(attempts, 2);
    EXPECT_EQ(path, GetUpdateDir() + "CncBrik Fennick-Electronics V136.rom") << "the greatest name";
    // The update dialog is 0, the refused warning 1, the accepted warning 2 and the failure 3.
    ASSERT_EQ(answers.Seen().size(), 4u);
    EXPECT_EQ(answers.Seen()[1].title, "Update - Warning");
    EXPECT_EQ(answers.Seen()[3].title, "Update failed");
    EXPECT_EQ(answers.Seen()[3].message, "Not a valid firmware update file");
    // The file is rejected before the module is touched: no block was written and the module is
    // not in update mode.
    EXPECT_TRUE(brik.FlashBlocks().empty());
    EXPECT_FALSE(brik.InUpdate());

    // A record without a module id never enables "Update".
    ModuleInfoRecord unread = found[0];
    unread.id = 0;
    BrikUpdate second(nullptr);
    second.SetModule(&unread);
    // Starts as true, so the check also fails if the script never runs.
    bool enabled = true;
    answers.Script([&](wxDialog& d) -> std::vector<ModalStep> {
        return {Do([&] { enabled = second.UpdateButton()->IsEnabled(); }), Press(d, wxID_CANCEL)};
    });
    second.ShowModal();
    EXPECT_FALSE(enabled);
}

// A path typed into the field counts as a chosen file once it names one.
TEST_F(HardwareDialogTest, ATypedFirmwarePathEnablesUpdate)
{
    Free(0x163);
    // Lies outside the update folder, so the dialog has nothing to propose and its field starts
    // empty.
    const std::string file = dir.Write("firmware/CncBrik Fennick-Electronics V140.rom", FirmwareImage()).string();
    const std::vector<ModuleInfoRecord> found = ScanFree();
    ASSERT_EQ(found.size(), 1u);
    BrikUpdate update(nullptr);
    update.SetModule(&found[0]);
    std::vector<bool> enabled;
    answers.Script([&](wxDialog& d) -> std::vector<ModalStep> {
        return {Do([&] {
                    enabled.push_back(update.UpdateButton()->IsEnabled()); // nothing proposed
                    // SetValue sends a text event, as typing does, where ChangeValue would not.
                    // The added "x" makes a path that names no file.
                    update.PathField()->SetValue(wxString::FromUTF8(file + "x"));
                    enabled.push_back(update.UpdateButton()->IsEnabled());
                    update.PathField()->SetValue(wxString::FromUTF8(file));
                    enabled.push_back(update.UpdateButton()->IsEnabled());
                    update.PathField()->SetValue(wxString());
                    enabled.push_back(update.UpdateButton()->IsEnabled());
                }),
                Press(d, wxID_CANCEL)};
    });
    update.ShowModal();
    // In turn: the empty field, the path ending in ".romx", the real path, and the field emptied
    // again, which has to disable the button once more.
    EXPECT_EQ(enabled, (std::vector<bool>{false, false, true, false}));
}

} // namespace
} // namespace talvex::test

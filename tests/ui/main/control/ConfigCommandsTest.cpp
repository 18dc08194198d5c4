// The configuration menu's commands, the settings export and import and the log options over
// scripted dialogs, a recording window, the real modal guard and fake back ends.
#include "ui/main/control/ConfigCommands.h"

#include "core/GuiParameters.h"
#include "core/MessageList.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "io/Modbus.h"
#include "machine/MachineStateFixture.h"
#include "machine/SpindleMapping.h"
#include "machine/Transformation.h"
#include "support/FakeBackEnd.h"
#include "support/FullDisk.h"
#include "ui/main/control/HardwareConnection.h"
#include "ui/main/control/MainWindowState.h"
#include "ui/main/control/ModalGuard.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace talvex::test {
namespace {

// What the dialogs answer; `onShow` runs while one is shown.
struct ConfigScript {
    int result = kDialogOk;
    // Bit mask of parameter groups, read by the Includes methods. It counts only together with
    // kDialogOk, so a cancelled import reports no group whatever is set here.
    int imported = 0; // the groups an import reads
    Matrix3x3 matrix;
    int mask = 0, priority = 0;
    bool written = true; // "ParameterTable.txt" by SaveOffsets and SaveCalibration
    std::function<void()> onShow;
    // Not owned, and written through without a null check, so it must be set before a dialog
    // records anything. RecordingConfigWindow points it at its own list, which puts dialog and
    // window calls into one sequence.
    std::vector<std::string>* journal = nullptr;
};

// Stands in for all ten dialogs. The name given by the factory tells them apart in the journal,
// and the answers come from the shared script, so a test can set them before the command creates
// the dialog.
class ScriptedConfigDialog final : public ConfigDialogPort,
                                   public OffsetDialogPort,
                                   public CalibPwmDialogPort,
                                   public MatrixDialogPort,
                                   public SpindleMapDialogPort,
                                   public GuiSettingsDialogPort,
                                   public CamViewDialogPort,
                                   public ParaFileDialogPort,
                                   public LogDialogPort,
                                   public ModbusDialogPort {
public:
    // Keeps a reference to the script, which must outlive the dialog; the test changes the answers
    // there, not in the dialog.
    ScriptedConfigDialog(ConfigScript& script, std::string name) : s_(script), name_(std::move(name)) {}
    // The entry is written first, then the callback runs, and the result is read last. A callback
    // therefore sees the state while the dialog is open and could still change the answer.
    int ShowModal() override
    {
        Add(name_ + " dialog");
        if (s_.onShow)
            s_.onShow();
        return s_.result;
    }
    void SaveConfiguration() override { Add("save configuration"); }
    bool SaveOffsets() override
    {
        // Journalled even when the scripted write fails, so a test can tell a failed save from one
        // that was not tried.
        Add("save offsets");
        return s_.written;
    }
    bool SaveCalibration() override
    {
        Add("save calibration");
        return s_.written;
    }
    // Leaves no journal line; the matrix goes to the static member, where a test can read it after
    // the dialog is gone.
    void SetMatrix(const Matrix3x3& matrix) override { preset = matrix; }
    Matrix3x3 GetMatrix() override { return s_.matrix; }
    void TransferFromControls() override { Add("transfer controls"); }
    void SaveSettings() override { Add("save modbus"); }
    void RestoreGeometry(int slot) override { Add("restore slot " + std::to_string(slot)); }
    void StoreGeometry(int slot) override { Add("store slot " + std::to_string(slot)); }
    void CloseCamera() override { Add("close camera"); }
    // Takes the path of ShowModal, so an import appears as "settings file dialog" and runs the
    // callback as well.
    void SetupImport() override { ShowModal(); }
    // Records the mask in hexadecimal and shows nothing: the callback does not run and the
    // scripted result plays no part.
    void SetupExport(int groups) override
    {
        char text[32];
        std::snprintf(text, sizeof text, "export 0x%x", groups);
        Add(text);
    }
    bool IncludesModuleAddresses() override { return Read(0x80); }
    // Two bits in one question: 0x1 or 0x40 alone is enough for a yes.
    bool IncludesMachineOrIo() override { return Read(0x41); }
    bool IncludesMacros() override { return Read(0x200); }
    bool IncludesOffsets() override { return Read(0x4); }
    bool IncludesToolList() override { return Read(0x2); }
    bool IncludesUserVariables() override { return Read(0x20); }
    void SetCategoryMask(int mask) override { Add("shown mask " + std::to_string(mask)); }
    void SetPriority(int level) override { Add("shown level " + std::to_string(level)); }
    int GetCategoryMask() override { return s_.mask; }
    int GetPriority() override { return s_.priority; }

    // Static because the command owns and destroys the dialog, so the test has no object left to
    // ask. The value stays until the next SetMatrix, also from one test to the next.
    static inline Matrix3x3 preset;

private:
    void Add(std::string line) { s_.journal->push_back(std::move(line)); }
    // With result kDialogOk and imported 0x48, the mask 0x41 gives true through bit 0x40, and 0x4
    // gives false.
    bool Read(int groups) const { return s_.result == kDialogOk && (s_.imported & groups) != 0; }

    ConfigScript& s_;
    std::string name_;
};

// Hotkeys and the USB handwheel as the modal guard switches them.
class RecordedInputDevices : public InputDevicesPort {
public:
    // Keeps just the latest state; tests that need the state during a dialog sample it from a
    // callback.
    void EnableHotkeys(bool on) override { hotkeysOn = on; }
    void EnableUsbHandwheel(bool) override {}
    void ClearKeyFilterMemory() override {}
    bool hotkeysOn = true;
};

// Plays the window, the dialog factory and the real machine at once. With one list behind all
// three roles, a single comparison checks the order across them, for example that a right is asked
// before its dialog is shown.
class RecordingConfigWindow : public ConfigCommandPort, public ConfigDialogFactory, public RealMachinePort {
public:
    // The journal points at this object's own list, so a copy of the window would still write to
    // the original's list.
    explicit RecordingConfigWindow(ModalGuard& guard) : guard_(guard) { script.journal = &calls; }

    // A plain answer without an entry, so the tests do not depend on how often a command asks for
    // it.
    bool IsMachineRunning() override { return running; }
    // Forwards to the real guard instead of recording, so nesting, the hotkeys and the end of a
    // handwheel jog are tested with the true counting.
    void SuspendInputDevices() override { guard_.Suspend(); }
    void ResumeInputDevices() override { guard_.Resume(); }
    // The single entry "right" in the refuse set turns down every right. The text tells a silent
    // question from one the operator hears about, and the number tells which right was asked.
    bool CheckRight(RightId right, bool silent) override
    {
        Add(std::string(silent ? "silent right " : "right ") + std::to_string(right));
        return !refuse.count("right");
    }
    void FillJogSpeedLists() override { Add("jog lists"); }
    void ConfigureAxisDisplays() override { Add("axis displays"); }
    void FillIoLists() override { Add("io lists"); }
    void PublishConfigVariables() override { Add("config variables"); }
    void ResetModuleHandwheel() override { Add("reset handwheel"); }
    void EnableJogging() override { Add("enable jogging"); }
    void UpdateSpindleButtons() override { Add("spindle buttons"); }
    void UpdateCoolantButtons() override { Add("coolant buttons"); }
    void InvalidateMachineModel() override { Add("machine model"); }
    void UpdateSoftLimits(bool on) override { Add(std::string("soft limits") + (on ? " on" : " off")); }
    void ShowConfiguredAxes() override { Add("configured axes"); }
    void SetWatchedFolder(const std::string& path) override { Add("watch " + path); }
    void UpdateOffset(bool init) override { Add(init ? "offset init" : "offset"); }
    void FillOffsetChoices() override { Add("offset choices"); }
    void ClearStartupMacroDone() override { Add("startup macro may run"); }
    void RunStartupMacro() override { Add("startup macro"); }
    // The argument is dropped, so the journal shows that a rebuild was asked for but not with
    // which flag.
    void RebuildToolpath(bool) override { Add("rebuild"); }
    // This and the next three setters keep the last value in labels and write no entry, so the
    // expected call lists do not mention them.
    void EnableCustomPage(bool on) override { labels.custom = on; }
    void ShowTrajectoryButton(bool on) override { labels.trajectory = on; }
    void SetToolsMenuLabel(const std::string& text) override { labels.menu = text; }
    void SetToolBoxLabel(const std::string& text) override { labels.box = text; }
    void ResetSpindleOverride() override { Add("spindle override 100"); }
    void ShowPowerButton(bool on) override { Add(std::string("power button") + (on ? " shown" : " hidden")); }
    void LayOutProgramPage() override { Add("program page"); }
    void ApplyToolTipSettings() override { Add("tooltips"); }
    bool HasCamera() override { return camera; }
    void SaveCameraConfig() override { Add("save camera"); }
    bool AskYesNo(const std::string& text, const std::string& caption) override
    {
        Add("ask " + caption + ": " + text);
        return yes;
    }
    void ShowMessage(const std::string& text, const std::string& caption) override
    {
        Add("message " + caption + ": " + text);
    }
    void RequestClose() override { Add("close"); }
    void SaveJogSettings() override { Add("save jog settings"); }
    // The entry comes before the callback, which lets a test act as the connection does and open
    // guarded dialogs of its own meanwhile.
    void ConnectHardware(bool atStart) override
    {
        Add(atStart ? "connect at start" : "connect");
        if (onConnect)
            onConnect();
    }
    void ExecuteCommand(const std::string& line) override { Add("execute " + line); }
    std::string LoadedProgram() override { return program; }
    void LoadNcFile(const std::string& name) override { Add("load " + name); }
    void LoadUserMacroIcons() override { Add("macro icons"); }
    void ReloadViewTools() override { Add("view tools"); }
    // The number is part of the entry because two different notices can follow one import.
    void ShowDontAnoyNotice(const std::string& text, const std::string& caption, int number) override
    {
        Add("notice " + std::to_string(number) + " " + caption + ": " + text);
    }
    void SetTraceFilter(int mask, int level) override
    {
        Add("trace " + std::to_string(mask) + " " + std::to_string(level));
    }
    // RealMachinePort
    bool InitInOut() override
    {
        // Initialisation succeeds in every test here; a failure of the modules is not scripted.
        Add("init io");
        return true;
    }
    void ShutdownInOut() override { Add("shutdown io"); }
    void ClearHomedMask() override { Add("clear homed"); }

    // The factory methods return the same class under different names; each test dialog is a new
    // object, but its answers come from the one script.
    std::unique_ptr<ConfigDialogPort> MakeConfigDialog() override { return Make("config"); }
    std::unique_ptr<OffsetDialogPort> MakeOffsetDialog() override { return Make("offset"); }
    std::unique_ptr<CalibPwmDialogPort> MakeCalibPwmDialog() override { return Make("pwm"); }
    std::unique_ptr<MatrixDialogPort> MakeMatrixDialog() override { return Make("matrix"); }
    std::unique_ptr<SpindleMapDialogPort> MakeSpindleMapDialog() override { return Make("spindle map"); }
    std::unique_ptr<GuiSettingsDialogPort> MakeGuiSettingsDialog() override { return Make("gui settings"); }
    std::unique_ptr<CamViewDialogPort> MakeCamViewDialog() override { return Make("camera"); }
    std::unique_ptr<ParaFileDialogPort> MakeParaFileDialog() override { return Make("settings file"); }
    std::unique_ptr<LogDialogPort> MakeLogDialog() override { return Make("log"); }
    std::unique_ptr<ModbusDialogPort> MakeModbusDialog() override { return Make("modbus"); }

    struct Labels {
        bool custom = true, trajectory = true;
        std::string menu, box;
    };

    ConfigScript script;
    std::vector<std::string> calls;
    // Names of what is to be refused; CheckRight looks for "right" here, and an empty set grants
    // every right.
    std::set<std::string> refuse;
    std::function<void()> onConnect;
    std::string program;
    Labels labels;
    bool running = false, camera = false, yes = false;
    int dialogsMade = 0;

private:
    void Add(std::string line) { calls.push_back(std::move(line)); }
    // Counts at creation, not at display, so a zero proves that the command did not even build a
    // dialog.
    std::unique_ptr<ScriptedConfigDialog> Make(const char* name)
    {
        ++dialogsMade;
        return std::make_unique<ScriptedConfigDialog>(script, name);
    }
    ModalGuard& guard_;
};

using CallList = std::vector<std::string>;

// Puts the fixed call groups and a test's own entries together in the order given, with nothing
// sorted or removed.
CallList Join(std::initializer_list<CallList> parts)
{
    CallList all;
    for (const CallList& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// ApplyMachineConfiguration's calls in demo mode, and the real machine's part of it.
const CallList kApplyStart = {"jog lists", "axis displays", "io lists", "config variables"};
// Expected between the other two groups when there is hardware. The order matters: the modules are
// shut down before they are opened again, and the homing is cleared after that.
const CallList kApplyReal = {"reset handwheel", "shutdown io",     "init io",        "clear homed",
                             "enable jogging",  "spindle buttons", "coolant buttons"};
// Follows in both modes, directly after kApplyStart in demo mode and after the real machine's part
// otherwise.
const CallList kApplyEnd = {"machine model"};

class ConfigCommandsTest : public MachineStateFixture {
protected:
    void SetUp() override
    {
        // The base class goes first, since the lines below use its folder and change settings that
        // are shared by the whole process.
        MachineStateFixture::SetUp();
        dir_.Write("config/macros/Startup.txt", "%\n");
        SetActiveBackEnd(&active_);
        // Demo mode is the starting point, so the real machine's calls stay out unless a test
        // chooses another mode.
        GetMachineSettings().DemoMode = 1;
        // The window serves as port, dialog factory and real machine. The real back end and the
        // active one are two separate fakes, as are the two views, so a call that goes to the
        // wrong one is noticed.
        ConfigCommandParts parts;
        parts.port = &window_;
        parts.dialogs = &window_;
        parts.state = [this]() -> MainWindowState& { return state_; };
        parts.realMachine = [this]() -> RealMachinePort& { return window_; };
        parts.realBackEnd = [this]() -> BackEnd* { return &real_; };
        parts.realView = [this] { return &realView_; };
        parts.backEnd = [] { return ActiveBackEnd(); };
        parts.view = [] { return &ActiveState(); };
        commands_ = std::make_unique<ConfigCommands>(parts);
    }
    void TearDown() override
    {
        // GUI parameters and spindle mappings are process-wide objects. Without the reset, a
        // backlash flag or a log level set by one test would still be there in the next.
        GetGuiParameters() = GuiParameters{};
        for (int axis = 0; axis < kPitchAxisCount; ++axis)
            GetSpindleMapping(axis) = SpindleMapping{};
        MachineStateFixture::TearDown();
    }
    // Looks for an exact entry at any position; tests that care about the order compare the whole
    // list instead.
    bool Has(const std::string& call) const
    {
        return std::find(window_.calls.begin(), window_.calls.end(), call) != window_.calls.end();
    }

    // The order of these members matters: the guard keeps references to the devices and the state,
    // the window to the guard, and the commands point at the window. Being last, the commands are
    // destroyed first.
    MainWindowState state_;
    RecordedInputDevices devices_;
    ModalGuard guard_{devices_, state_};
    RecordingConfigWindow window_{guard_};
    FakeBackEnd active_, real_;
    MachineState realView_{"real test view"};
    std::unique_ptr<ConfigCommands> commands_;
};

TEST_F(ConfigCommandsTest, DuringARunNoCommandOpensItsDialog)
{
    window_.running = true;
    using C = ConfigCommands;
    // Nine commands that must stay silent during a run. Modbus, the camera and quitting are left
    // out because they do record calls then, as their own tests show.
    for (auto command :
         {&C::OnMenuMachine, &C::OnMenuOffsets, &C::OnMenuCalibPwm, &C::OnMenuAxisScale, &C::OnSpindleMapping,
          &C::OnMenuGuiSettings, &C::OnExportSettings, &C::OnImportSettings, &C::OnLogfileOptions})
        ((*commands_).*command)();
    EXPECT_EQ(window_.dialogsMade, 0);
    // An empty list also shows that the run is checked before the right: the operator is not even
    // asked.
    EXPECT_TRUE(window_.calls.empty());
    EXPECT_TRUE(active_.Calls().empty());
    EXPECT_EQ(guard_.Count(), 0);
    EXPECT_TRUE(devices_.hotkeysOn);
}

TEST_F(ConfigCommandsTest, ADialogEndsAHandwheelJogForGood)
{
    state_.ActionState = kActionHandwheel;
    // Starts as true, so the test also fails if the dialog is not shown at all.
    bool hotkeysDuringDialog = true;
    window_.script.onShow = [&] { hotkeysDuringDialog = devices_.hotkeysOn; };
    window_.script.result = kDialogCancel;
    commands_->OnMenuOffsets();
    EXPECT_FALSE(hotkeysDuringDialog);
    EXPECT_TRUE(devices_.hotkeysOn);
    // Exactly one command with step and speed at zero. Nothing follows when the dialog closes, so
    // the jog is ended and not merely paused, even after Cancel.
    EXPECT_EQ(active_.Calls(), CallList{"HandwheelJog 0 0 step=0.0 speed=0.0 mode=1"});
    EXPECT_EQ(state_.ActionState, kActionNone);
    EXPECT_EQ(guard_.Count(), 0);
}

TEST_F(ConfigCommandsTest, AnImportsReconnectionLeavesTheHotkeysOffUntilTheImportEnds)
{
    // The connection's own dialogs take the guard inside the import's.
    bool hotkeysAfterReconnect = true;
    // The import holds the guard at 1. The connection raises it to 2 and drops it to 1 again,
    // which must not switch the hotkeys on; only the end of the import brings it to 0.
    window_.onConnect = [&] {
        guard_.Suspend();
        guard_.Resume();
        hotkeysAfterReconnect = devices_.hotkeysOn;
    };
    // 0x80 is the bit behind IncludesModuleAddresses, the group that makes an import connect
    // again.
    window_.script.imported = 0x80;
    commands_->OnImportSettings();
    EXPECT_TRUE(Has("connect at start"));
    EXPECT_FALSE(hotkeysAfterReconnect);
    EXPECT_TRUE(devices_.hotkeysOn);
    EXPECT_EQ(guard_.Count(), 0);
}

const std::string kMachineRight = "right " + std::to_string(Rights::MenuConfigMachine);

TEST_F(ConfigCommandsTest, MachineCancelChangesNothing)
{
    window_.script.result = kDialogCancel;
    commands_->OnMenuMachine();
    // The right comes first, then the dialog, and nothing after it: no save and no part of the
    // configuration is applied.
    EXPECT_EQ(window_.calls, (CallList{kMachineRight, "config dialog"}));
    EXPECT_TRUE(real_.Calls().empty());
}

TEST_F(ConfigCommandsTest, MachineWithoutItsRightOpensNothing)
{
    window_.refuse = {"right"};
    commands_->OnMenuMachine();
    EXPECT_EQ(window_.calls, CallList{kMachineRight}); // asked aloud: the operator hears why
    EXPECT_EQ(window_.dialogsMade, 0);
    EXPECT_EQ(guard_.Count(), 0);
    EXPECT_TRUE(devices_.hotkeysOn);
}

TEST_F(ConfigCommandsTest, MachineOkInDemoModeLeavesModulesAndHomingAlone)
{
    GetMachineSettings().WatchFileDir = "/jobs";
    // Set beforehand, so that clearing the homing by mistake would be noticed in the check below.
    realView_.SetModalFlag(HardwareConnection::kModalAllHomed, true);
    commands_->OnMenuMachine();
    // The file is saved before anything is applied, and the startup macro comes last, after
    // limits, axes and offset are in place. None of the entries of kApplyReal may appear between
    // the two groups.
    const CallList expected =
        Join({{kMachineRight, "config dialog", "save configuration"},
              kApplyStart,
              kApplyEnd,
              {"soft limits on", "configured axes", "watch /jobs", "offset init", "startup macro"}});
    EXPECT_EQ(window_.calls, expected);
    EXPECT_TRUE(real_.Calls().empty());
    EXPECT_TRUE(realView_.TestModalBit(HardwareConnection::kModalAllHomed));
    EXPECT_EQ(state_.TrafficLightShown, kLightNone);
}

TEST_F(ConfigCommandsTest, MachineOkWithHardwareReopensTheModulesAndForgetsTheHoming)
{
    // Any hardware call in this test depends on this: mode 2 takes the real machine's path, where
    // the fixture's mode 1 does not.
    GetMachineSettings().DemoMode = 2;
    state_.TrafficLightShown = kLightGreen;
    // Five bits that must be cleared and kModalContinuous, which must survive. Setting all of them
    // first shows that the command clears these bits and does not wipe the whole view.
    for (int bit : {9, 0, 1, 2, 3, int(kModalContinuous)})
        realView_.SetModalFlag(bit, true);
    commands_->ApplyMachineConfiguration();
    EXPECT_EQ(window_.calls, Join({kApplyStart, kApplyReal, kApplyEnd}));
    // The output goes to the real back end and not to the active one, and it is the single command
    // sent there.
    EXPECT_EQ(real_.Calls(), CallList{"SetOutputNow 27 0"});
    EXPECT_EQ(state_.TrafficLightShown, kLightNone); // the next poll writes the lamp again
    for (int bit : {9, 0, 1, 2, 3})
        EXPECT_FALSE(realView_.TestModalBit(bit)) << bit;
    EXPECT_TRUE(realView_.TestModalBit(kModalContinuous));
}

TEST_F(ConfigCommandsTest, MachineOkRunsTheStartupMacroAgainOnlyWithStartupOnEsRel)
{
    for (bool again : {false, true}) {
        SCOPED_TRACE(again);
        GetMachineSettings().StartupOnEsRel = again;
        window_.calls.clear();
        commands_->OnMenuMachine();
        const auto& calls = window_.calls;
        ASSERT_FALSE(calls.empty());
        // The macro is requested in both passes. What StartupOnEsRel changes is the earlier call
        // that forgets that it has already run; without the setting, that call must be missing.
        EXPECT_EQ(calls.back(), "startup macro");
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "startup macro may run"), again ? 1 : 0);
    }
}

TEST_F(ConfigCommandsTest, MaterialMachinesRelabelToolsAndHideTheirControls)
{
    // The rows alternate between the two kinds, so each pass has to change every label the one
    // before it left. Type 7 shows that a type not known as a material machine is treated like a
    // milling machine.
    const struct {
        int type;
        bool material;
    } cases[] = {{kPlasmaCutter, true}, {kMillingMachine, false}, {kWaterjetCutter, true}, {7, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        GetMachineSettings().MachineType = c.type;
        commands_->UpdateToolOrMaterialLabels();
        EXPECT_EQ(window_.labels.custom, !c.material);
        EXPECT_EQ(window_.labels.trajectory, !c.material);
        EXPECT_EQ(window_.labels.menu, c.material ? "Materials..." : "Tools...");
        EXPECT_EQ(window_.labels.box, c.material ? "Material" : "Tool");
    }
}

TEST_F(ConfigCommandsTest, OffsetsOkReloadsTheActiveOffsetAndRebuilds)
{
    GetAxisParameters().Offsets[1][0] = 12.5; // G55 X
    MachineState& view = ActiveState();
    // Offset number 2 belongs to row 1 of the table, since the numbers start at 1. The row is
    // changed after the selection, and the command has to bring the view from 12.5 to 40 without
    // losing the number.
    view.SetCurrOffsetFromFile(2);
    GetAxisParameters().Offsets[1][0] = 40; // what the dialog saved
    commands_->OnMenuOffsets();
    EXPECT_EQ(window_.calls, (CallList{"right " + std::to_string(Rights::MenuConfigOffsets), "offset dialog",
                                       "save offsets", "offset init", "offset choices", "rebuild"}));
    EXPECT_EQ(view.GetCurrTransNum(), 2);
    EXPECT_DOUBLE_EQ(view.GetCurrAxisOffset(0), 40);
}

TEST_F(ConfigCommandsTest, OffsetsAndAxisScaleWithoutTheirRightsOpenNothing)
{
    // Compares the text of the parameter file before and after, as a refused command must not
    // rewrite it, not even with the same values in another form.
    const std::string before = OnDisk();
    window_.refuse = {"right"};
    commands_->OnMenuOffsets();
    commands_->OnMenuAxisScale();
    // One loud question for each command and nothing else; the first refusal has no effect on the
    // second command.
    EXPECT_EQ(window_.calls, (CallList{"right " + std::to_string(Rights::MenuConfigOffsets),
                                       "right " + std::to_string(Rights::MenuConfigAxisScale)}));
    EXPECT_EQ(window_.dialogsMade, 0);
    EXPECT_EQ(OnDisk(), before);
    EXPECT_EQ(guard_.Count(), 0);
}

// The values stay in force; the operator learns that the next start would lose them.
TEST_F(ConfigCommandsTest, AParameterFileThatCannotBeWrittenIsReported)
{
    const std::string message = "message System error!: Could not write Parameterfile.";
    // Here the dialog itself reports the failure and gives no details, so the message ends without
    // a file name.
    window_.script.written = false;
    commands_->OnMenuOffsets();
    EXPECT_EQ(window_.calls.back(), message);
    // The offsets are applied and the toolpath is rebuilt in spite of the failed write; the
    // message comes after that.
    EXPECT_TRUE(Has("rebuild"));

    window_.calls.clear();
    const auto file = dir_.Config() / "ParameterTable.txt";
    // The file must go first, or the folder of the same name could not be created. The subfolder
    // makes it a non-empty directory, which a file cannot replace.
    std::filesystem::remove(file);
    std::filesystem::create_directories(file / "blocked");
    Matrix3x3 edited;
    edited.Diagonal(1.002, 1, 1);
    window_.script.matrix = edited;
    commands_->OnMenuAxisScale();
    EXPECT_EQ(window_.calls.back(), message + "\n" + file.string() + ": write failed"); // names the file
    // The edited matrix is in force although it did not reach the disk.
    EXPECT_DOUBLE_EQ(GetPlaneMatrix(GetAxisParameters().GeometryLevel).GetEntry(0), 1.002);
}

TEST_F(ConfigCommandsTest, PwmCalibrationStartsAt100PercentAndEndsWithTheOutputOff)
{
    for (int result : {kDialogOk, kDialogCancel}) {
        SCOPED_TRACE(result);
        window_.calls.clear();
        // The fake back end keeps its calls over both passes, so the number so far marks where
        // this pass begins.
        const std::size_t before = active_.Calls().size();
        window_.script.result = result;
        commands_->OnMenuCalibPwm();
        // The override is reset before the dialog opens, so that the calibration is not done at a
        // reduced speed setting. Only the save depends on the answer.
        CallList expected = {"right " + std::to_string(Rights::MenuConfigPWM), "spindle override 100", "pwm dialog"};
        if (result == kDialogOk)
            expected.push_back("save calibration");
        EXPECT_EQ(window_.calls, expected);
        const CallList sent = active_.Calls();
        // One command in each pass, after OK and after Cancel alike, so the output cannot stay at
        // the last test value.
        EXPECT_EQ(CallList(sent.begin() + static_cast<std::ptrdiff_t>(before), sent.end()),
                  CallList{"SetAnalogOutput 5 0.0"});
    }
}

TEST_F(ConfigCommandsTest, PwmCalibrationWithoutItsRightOpensNothingAndAFailedWriteIsReported)
{
    window_.refuse = {"right"};
    commands_->OnMenuCalibPwm();
    EXPECT_EQ(window_.calls, CallList{"right " + std::to_string(Rights::MenuConfigPWM)});
    EXPECT_EQ(window_.dialogsMade, 0);
    // Without the right the dialog had no chance to drive the output, so there is no switching off
    // either.
    EXPECT_TRUE(active_.Calls().empty());
    EXPECT_EQ(guard_.Count(), 0);

    window_.refuse.clear();
    window_.calls.clear();
    window_.script.written = false;
    commands_->OnMenuCalibPwm();
    EXPECT_EQ(window_.calls.back(), "message System error!: Could not write Parameterfile.");
    // The failed write must not skip the step that brings the output to zero.
    EXPECT_EQ(active_.Calls().back(), "SetAnalogOutput 5 0.0");
}

TEST_F(ConfigCommandsTest, AxisScaleStoresTheMatrixOnlyOnOk)
{
    Transformation& geometry = GetAxisParameters().GeometryLevel;
    // The values differ per axis, so a mix-up of X and Y would show. Entries 0 and 4 of the nine
    // are the first two on the diagonal.
    Matrix3x3 edited;
    edited.Diagonal(1.001, 0.999, 1);
    window_.script.matrix = edited;
    window_.script.result = kDialogCancel;
    commands_->OnMenuAxisScale();
    EXPECT_DOUBLE_EQ(GetPlaneMatrix(geometry).GetEntry(0), 1);
    // The table has no G53 entry yet, so its absence proves that Cancel did not write the matrix.
    EXPECT_EQ(OnDisk().find("G53"), std::string::npos);

    window_.script.result = kDialogOk;
    commands_->OnMenuAxisScale();
    // Still 1 and not 1.001, because the cancelled edit before did not reach the stored matrix and
    // the new one is set only after this dialog.
    EXPECT_DOUBLE_EQ(ScriptedConfigDialog::preset.GetEntry(0), 1); // preset with the stored matrix
    EXPECT_DOUBLE_EQ(GetPlaneMatrix(geometry).GetEntry(0), 1.001);
    EXPECT_DOUBLE_EQ(GetPlaneMatrix(geometry).GetEntry(4), 0.999);
    EXPECT_NE(OnDisk().find("G53"), std::string::npos);
    EXPECT_FALSE(Has("message System error!: Could not write Parameterfile."));
}

TEST_F(ConfigCommandsTest, AxisScaleSavedUnchangedPutsTheIdentityAtTheHeadOfG53)
{
    Transformation& geometry = GetAxisParameters().GeometryLevel;
    // A transformation that begins with something other than a matrix. Storing one must add an
    // operation in front of the rotation and not overwrite it.
    geometry.AddRotation(2, 30.0, {0, 0, 0});
    ASSERT_EQ(geometry.Operations().front().type, kTransRotation);
    commands_->OnMenuAxisScale(); // the scripted dialog answers the identity
    // Must hold before front() and back() are compared, or both could name the same operation.
    ASSERT_EQ(geometry.Operations().size(), 2u);
    EXPECT_EQ(geometry.Operations().front().type, kTransMatrix);
    for (int ix = 0; ix < 9; ++ix)
        EXPECT_DOUBLE_EQ(geometry.Operations().front().matrix.GetEntry(ix), Matrix3x3{}.GetEntry(ix)) << ix;
    EXPECT_EQ(geometry.Operations().back().type, kTransRotation);
}

TEST_F(ConfigCommandsTest, SpindleMappingCancelReloadsAndOkSetsBacklashOnlyWhenUsed)
{
    AxisParameters& axes = GetAxisParameters();
    // A value other than kBacklashFromMapping, so that the later change can be seen.
    axes.BacklashEna = 1;
    // Cancel: the edit made in the dialog is undone from the file.
    window_.script.onShow = [] { GetSpindleMapping(0).SetBacklashEnabled(true); };
    window_.script.result = kDialogCancel;
    commands_->OnSpindleMapping();
    EXPECT_FALSE(GetSpindleMapping(0).IsBacklashEnabled());

    // OK without backlash on a used axis: the axis parameters stay as they are.
    window_.script.onShow = [] { GetSpindleMapping(5).SetBacklashEnabled(true); }; // axis 5 is not used
    window_.script.result = kDialogOk;
    commands_->OnSpindleMapping();
    EXPECT_EQ(axes.BacklashEna, 1);
    // The two files are separate: OK writes the mapping, but the parameter table is left alone as
    // long as no axis in use has backlash.
    EXPECT_EQ(OnDisk(), "");
    EXPECT_NE(OnDisk("SpindleMapping.txt"), "");

    // Axis 0 is in use, so the same edit now counts, and the parameter table is written with the
    // new value.
    window_.script.onShow = [] { GetSpindleMapping(0).SetBacklashEnabled(true); };
    commands_->OnSpindleMapping();
    EXPECT_EQ(axes.BacklashEna, ConfigCommands::kBacklashFromMapping);
    EXPECT_NE(OnDisk().find("BacklashEna=3"), std::string::npos);
}

TEST_F(ConfigCommandsTest, SpindleMappingAsksItsRightAndReportsAFailedWrite)
{
    const std::string right = "right " + std::to_string(Rights::MenuConfigMapping);
    window_.refuse = {"right"};
    commands_->OnSpindleMapping();
    EXPECT_EQ(window_.calls, CallList{right});
    EXPECT_EQ(window_.dialogsMade, 0);

    // A file that cannot be replaced: the operator hears of it, the tables stay in force.
    window_.refuse.clear();
    // The command writes the mapping first and the parameter table only when backlash is switched
    // on, which the callback below does. Each pass blocks one of the two, so both ways to fail are
    // reached.
    for (const char* name : {"SpindleMapping.txt", "ParameterTable.txt"}) {
        SCOPED_TRACE(name);
        const auto blocked = dir_.Config() / name;
        std::filesystem::remove(blocked);
        std::filesystem::create_directory(blocked);
        window_.calls.clear();
        window_.script.onShow = [] { GetSpindleMapping(0).SetBacklashEnabled(true); };
        commands_->OnSpindleMapping();
        // The box names the file that failed and why.
        const std::string message = "message System error!: Could not write Parameterfile.\n" + blocked.string() + ": ";
        // Compared by the beginning, since the reason after the colon comes from the failed write.
        // Exactly one message may name the blocked file.
        EXPECT_EQ(std::count_if(window_.calls.begin(), window_.calls.end(),
                                [&](const std::string& call) { return call.starts_with(message); }),
                  1);
        EXPECT_TRUE(GetSpindleMapping(0).IsBacklashEnabled());
        // Clears the way for the next pass, in which only the other file may fail.
        std::filesystem::remove(blocked);
    }
}

TEST_F(ConfigCommandsTest, GuiSettingsOkAppliesAndCancelsAPowerOff)
{
    // Set to 1 before each command, so that a reset to 0 can be told from no change: Cancel keeps
    // it and OK clears it.
    state_.CloseState = 1;
    window_.script.result = kDialogCancel;
    commands_->OnMenuGuiSettings();
    // The tooltips are applied after Cancel too; the other steps need OK.
    EXPECT_EQ(window_.calls, (CallList{"gui settings dialog", "tooltips"}));
    EXPECT_EQ(state_.CloseState, 1);

    for (bool shown : {true, false}) {
        SCOPED_TRACE(shown);
        window_.calls.clear();
        state_.CloseState = 1;
        window_.script.result = kDialogOk;
        // Plays the operator's choice by writing it to the parameters while the dialog is shown.
        // The command then has to show or hide the button accordingly and store the same value.
        window_.script.onShow = [shown] { GetGuiParameters().powerButtonShow = shown; };
        commands_->OnMenuGuiSettings();
        const CallList expected = {"gui settings dialog", "transfer controls",
                                   shown ? "power button shown" : "power button hidden", "program page",
                                   "tooltips"};
        EXPECT_EQ(window_.calls, expected);
        EXPECT_EQ(state_.CloseState, 0);
        EXPECT_NE(OnDisk("GuiSettings.txt").find(shown ? "PowerButtonShow=1" : "PowerButtonShow=0"),
                  std::string::npos);
    }
}

// The settings stay in force; the box and the message list name the file the next start would
// miss them in.
TEST_F(ConfigCommandsTest, AGuiSettingsSaveOnAFullDiskIsToldWithTheFile)
{
    // Three commands write the same file, so one expected text with this path serves every case.
    const std::string path = (dir_.Config() / "GuiSettings.txt").string();
    const struct {
        const char* name;
        std::function<void()> command;
    } cases[] = {
        {"gui settings", [this] { commands_->OnMenuGuiSettings(); }},
        {"log options", [this] { commands_->OnLogfileOptions(); }},
        {"camera", [this] { commands_->OnCameraSetup(); }},
    };
    // The question about the camera needs a yes, otherwise that command would not write the
    // settings at all.
    window_.yes = true; // the camera module switched on
    window_.script.priority = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The findings leave the callable as one string, the boxes first and the message list
        // after them, each entry closed by a bar. One comparison thus also catches a missing or a
        // doubled report.
        const auto seen = OnAFullDisk([&] {
            MessageRing messages;
            RegisterMessageList(&messages);
            c.command();
            std::string text;
            for (const std::string& call : window_.calls)
                if (call.starts_with("message "))
                    text += call + "|";
            for (int i = 0; i < messages.Count(); ++i)
                text += "list " + messages.LineAt(i) + "|";
            return text;
        });
        // The result has to be there before it is dereferenced below.
        ASSERT_TRUE(seen);
        EXPECT_EQ(*seen, "message System error!: Could not write Parameterfile.\n" + path +
                             ": the disk is full|list " + path + " could not be written: the disk is full|");
    }
}

TEST_F(ConfigCommandsTest, CamerasAsksItsRightAndOffersToSwitchTheCameraOn)
{
    const std::string right = "right " + std::to_string(Rights::MenuConfigCamera);
    const std::string ask =
        "ask Camera module: The camera module is deactivated.\nDo you wish to activate it?";
    window_.refuse = {"right"};
    commands_->OnCameraSetup();
    EXPECT_EQ(window_.calls, CallList{right});

    window_.refuse.clear();
    window_.calls.clear();
    window_.yes = false;
    commands_->OnCameraSetup();
    // A no ends the command: the switch stays off and no settings file is created.
    EXPECT_EQ(window_.calls, (CallList{right, ask}));
    EXPECT_FALSE(GetGuiParameters().camSupport);
    EXPECT_EQ(OnDisk("GuiSettings.txt"), "");

    window_.calls.clear();
    window_.yes = true;
    commands_->OnCameraSetup();
    // Switching on opens no camera dialog, because the module starts only with the next run of the
    // program; the operator is told so.
    EXPECT_EQ(window_.calls,
              (CallList{right, ask,
                        "message Camera module: Please restart the software to\nactivate the camera "
                        "module."}));
    EXPECT_TRUE(GetGuiParameters().camSupport);
    EXPECT_NE(OnDisk("GuiSettings.txt").find("CAMSUPPORT=1"), std::string::npos);

    // With a camera, during a run too: its setup, the slot kept either way.
    window_.camera = window_.running = true;
    for (int result : {kDialogOk, kDialogCancel}) {
        window_.calls.clear();
        window_.script.result = result;
        commands_->OnCameraSetup();
        // Slot 8 is restored before the dialog and stored after it in both cases. Only OK closes
        // the camera and then saves its configuration, in that order.
        const CallList expected = result == kDialogOk
                                      ? CallList{right,          "restore slot 8", "camera dialog",
                                                 "close camera", "save camera",    "store slot 8"}
                                      : CallList{right, "restore slot 8", "camera dialog", "store slot 8"};
        EXPECT_EQ(window_.calls, expected);
    }
    EXPECT_EQ(guard_.Count(), 0);
}

TEST_F(ConfigCommandsTest, ModbusAsksItsRightAndKeepsPollingOffWhileTheDialogIsOpen)
{
    const std::string right = "right " + std::to_string(Rights::MenuConfigHardware);
    window_.refuse = {"right"};
    commands_->OnMenuModbus();
    EXPECT_EQ(window_.calls, CallList{right});
    EXPECT_EQ(window_.dialogsMade, 0);
    // The user action is logged although the right was refused, so the log also shows attempts.
    EXPECT_TRUE(LogHas("UserAction: MenuModbus"));
    window_.refuse.clear();

    window_.calls.clear();
    // Unlike the commands tested at the top, this one asks its right first and then stops because
    // of the run. No dialog is made and the polling is not touched.
    window_.running = true;
    commands_->OnMenuModbus();
    EXPECT_EQ(window_.calls, CallList{right});
    EXPECT_TRUE(active_.Calls().empty());
    window_.running = false;

    for (int result : {kDialogOk, kDialogCancel}) {
        SCOPED_TRACE(result);
        window_.calls.clear();
        const std::size_t before = active_.Calls().size();
        // Returns the back end calls of this pass alone; the fake keeps those of the earlier
        // passes.
        const auto since = [&] {
            const std::vector<std::string> all = active_.Calls();
            return std::vector<std::string>(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        };
        window_.script.result = result;
        std::vector<std::string> pollingWhileShown;
        bool suspended = false;
        // Takes its sample while the dialog is open. By then polling must be off and not yet on
        // again, which the list after the command alone could not prove.
        window_.script.onShow = [&] {
            pollingWhileShown = since();
            suspended = !devices_.hotkeysOn;
        };
        commands_->OnMenuModbus();
        const CallList expected =
            result == kDialogOk
                ? CallList{right, "restore slot 10", "modbus dialog", "save modbus", "store slot 10"}
                : CallList{right, "restore slot 10", "modbus dialog", "store slot 10"};
        EXPECT_EQ(window_.calls, expected);
        EXPECT_EQ(pollingWhileShown, std::vector<std::string>{"EnableModbus 0"});
        // Polling is switched on again after Cancel as well, once per pass.
        EXPECT_EQ(since(), (std::vector<std::string>{"EnableModbus 0", "EnableModbus 1"}));
        EXPECT_TRUE(suspended);
        EXPECT_TRUE(devices_.hotkeysOn);
    }
    // The callback refers to variables of the loop body that no longer exist, so it must not run
    // again.
    window_.script.onShow = nullptr;
    EXPECT_EQ(guard_.Count(), 0);
}

TEST_F(ConfigCommandsTest, ModbusCancelReloadsTheMasterAsTheFileHasIt)
{
    Modbus& master = GetModbus();
    // The master is shared by the whole process, so the test starts from an empty one and clears
    // it again at the end.
    master.ClearAll();
    master.SetDisplayHex(false);
    master.SetBaudrate(19200);
    master.AddRegister(3, "Drive", 100, "speed", 200, false, false);
    ParaFile& file = GetParameterFile(ParamFile::ModbusTable);
    // Fills the table with exactly one register and known settings; this is the state that Cancel
    // has to bring back.
    file.Clear();
    master.SaveTable(file);

    window_.script.result = kDialogCancel;
    // Changes three things at once: a second device, the display format and the baud rate.
    // Reloading the registers alone would leave the other two wrong.
    window_.script.onShow = [&master] {
        master.AddRegister(7, "Pump", 5, "", 50, true, false);
        master.SetDisplayHex(true);
        master.SetBaudrate(57600);
    };
    commands_->OnMenuModbus();
    window_.script.onShow = nullptr;
    EXPECT_FALSE(master.GetDisplayHex());
    EXPECT_EQ(master.GetBaudrate(), 19200);
    // One device means that the added one is gone and that the stored one was not loaded a second
    // time on top.
    EXPECT_EQ(master.DeviceCount(), 1);
    EXPECT_NE(master.FindRegister(ModbusRegisterKey(3, 100, false)), nullptr);
    EXPECT_EQ(master.FindRegister(ModbusRegisterKey(7, 5, true)), nullptr);
    master.ClearAll();
    file.Clear();
}

TEST_F(ConfigCommandsTest, QuitAsksTheWindowToClose)
{
    window_.running = true; // closing decides about a run
    commands_->OnQuit();
    // No right is asked and the run does not stop the command; it hands the decision to the
    // window.
    EXPECT_EQ(window_.calls, CallList{"close"});
    EXPECT_TRUE(LogHas("UserAction: Quit"));
}

const std::string kExportRight = "right " + std::to_string(Rights::MenuFileExportSettings);
const std::string kImportRight = "right " + std::to_string(Rights::MenuFileImportSettings);

TEST_F(ConfigCommandsTest, SettingsExportAndImportWithoutTheirRightOpenNothing)
{
    window_.refuse = {"right"};
    commands_->OnExportSettings();
    commands_->OnImportSettings();
    // Each command asks for its own right, and the refusal comes before the guard is taken, so the
    // hotkeys stay on.
    EXPECT_EQ(window_.calls, (CallList{kExportRight, kImportRight}));
    EXPECT_EQ(window_.dialogsMade, 0);
    EXPECT_EQ(guard_.Count(), 0);
    EXPECT_TRUE(devices_.hotkeysOn);
}

TEST_F(ConfigCommandsTest, ExportStoresTheJogSettingsFirstOnlyWhenTheyAreKept)
{
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        window_.calls.clear();
        GetMachineSettings().SaveJogSettings = keep;
        commands_->OnExportSettings();
        // The jog settings are stored before the export starts, so that the exported data can
        // contain them. The mask 0x7eff has bits 0 to 14 set except bit 8.
        const CallList expected = keep ? CallList{kExportRight, "save jog settings", "export 0x7eff"}
                                       : CallList{kExportRight, "export 0x7eff"};
        EXPECT_EQ(window_.calls, expected);
    }
}

TEST_F(ConfigCommandsTest, AnImportReactsToTheGroupsItRead)
{
    // The notices are numbered: 3 for a new tool list, 4 for the user variables. The text of
    // number 4 depends on ToolChangeMode, 1 giving the automatic one and 0 the other.
    const std::string caption = "Important information";
    const std::string toolList =
        "notice 3 " + caption +
        ": A new tool list has been loaded. Changes to the\ntool currently in the spindle "
        "(if any) will not\ntake place until the next tool change.";
    const std::string automatic =
        "notice 4 " + caption + ": To avoid unexpected behaviour of the automatic\ntool";
    const std::string other = "notice 4 " + caption + ": To avoid crashes because of wrong tool length\nor";
    const CallList apply = Join({kApplyStart, kApplyEnd});
    // Each row gives the answer, the groups read and the calls after the dialog. The first has all
    // sixteen bits set but is cancelled, so no group counts and only "offset init" remains, which
    // each row has. With macros and offsets together, loading the program again takes the place of
    // "offset choices" and "rebuild".
    const struct {
        const char* name;
        int result, groups, toolChangeMode;
        CallList expected;
    } cases[] = {
        {"cancelled", kDialogCancel, 0xffff, 0, {"offset init"}},
        {"hotkeys and GUI settings only", kDialogOk, 0x8 | 0x10, 0, {"offset init"}},
        {"machine parameters", kDialogOk, 0x1, 0, Join({apply, {"offset init"}})},
        {"I/O mapping with the module list", kDialogOk, 0x40 | 0x80, 0,
         Join({{"connect at start"}, apply, {"execute CALL \"Startup.txt\"", "offset init"}})},
        {"macros and offsets",
         kDialogOk,
         0x200 | 0x4,
         0,
         {"offset init", "load /progs/part.nc", "macro icons"}},
        {"offsets", kDialogOk, 0x4, 0, {"offset init", "offset init", "offset choices", "rebuild"}},
        {"tool list and user variables, automatic changer",
         kDialogOk,
         0x2 | 0x20,
         1,
         {"offset init", "view tools", toolList, automatic}},
        {"user variables", kDialogOk, 0x20, 0, {"offset init", other}},
    };
    // The import of macros needs a loaded program to load again, so one is named for every row.
    window_.program = "/progs/part.nc";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window_.calls.clear();
        window_.script.result = c.result;
        window_.script.imported = c.groups;
        GetMachineSettings().ToolChangeMode = c.toolChangeMode;
        commands_->OnImportSettings();
        // The right and the dialog must be there before the list is cut behind them; with fewer
        // entries the iterators below would be out of range.
        ASSERT_GE(window_.calls.size(), 2u);
        EXPECT_EQ(window_.calls[0], kImportRight);
        EXPECT_EQ(window_.calls[1], "settings file dialog");
        CallList calls(window_.calls.begin() + 2, window_.calls.end());
        // The notices' long texts by their beginning.
        for (std::string& line : calls)
            for (const std::string& prefix : {automatic, other})
                if (line.rfind(prefix, 0) == 0)
                    line = prefix;
        EXPECT_EQ(calls, c.expected);
    }
}

TEST_F(ConfigCommandsTest, LogOptionsApplyAtOnceAndKeepTheLevelWhenNoneIsChosen)
{
    GuiParameters& gui = GetGuiParameters();
    gui.logMask = 0x30;
    gui.logLevel = 3;
    // The live log and the stored parameters start with the same values, so a change to just one
    // of them shows up after either answer.
    SetLogMask(0x30);
    SetLogLevel(3);
    window_.script.mask = 0x810;
    window_.script.priority = 7;
    window_.script.result = kDialogCancel;
    commands_->OnLogfileOptions();
    // The dialog is given the current values before it is shown. The journal has them in decimal:
    // 0x30 is 48.
    EXPECT_EQ(window_.calls, (CallList{"shown mask 48", "shown level 3", "log dialog"}));
    EXPECT_EQ(GetLogMask(), 0x30);
    EXPECT_EQ(GetLogLevel(), 3);
    EXPECT_EQ(OnDisk("GuiSettings.txt"), "");

    window_.calls.clear();
    window_.script.result = kDialogOk;
    commands_->OnLogfileOptions();
    // The trace filter follows at once, without a restart; 0x810 is 2064 in decimal.
    EXPECT_EQ(window_.calls.back(), "trace 2064 7");
    EXPECT_EQ(GetLogMask(), 0x810);
    EXPECT_EQ(GetLogLevel(), 7);
    EXPECT_EQ(gui.logMask, 0x810);
    EXPECT_EQ(gui.logLevel, 7);
    EXPECT_NE(OnDisk("GuiSettings.txt").find("LogLevel=7"), std::string::npos);

    // A stored level the list cannot show: OK without a choice keeps it.
    gui.logLevel = 12;
    SetLogLevel(12);
    // Stands for no selected line in the list. It must not be taken as a level, neither for the
    // log nor for the file.
    window_.script.priority = -1;
    commands_->OnLogfileOptions();
    EXPECT_EQ(GetLogLevel(), 12);
    EXPECT_EQ(gui.logLevel, 12);
    // The filter gets the level that was kept, 12, and not -1; the mask is still taken from the
    // dialog.
    EXPECT_EQ(window_.calls.back(), "trace 2064 12");
}

} // namespace
} // namespace talvex::test

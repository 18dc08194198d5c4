// The tool change with its three kinds, the tool number change on the simulation, and the
// "Tools...", "Hotkeys...", "Macros..." and trajectory commands, over scripted dialogs and a
// recording window.
#include "ui/main/control/TableCommands.h"

#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "interp/InterpreterFixture.h"
#include "machine/MachineSettings.h"
#include "machine/ToolTable.h"
#include "motion/Simulation.h"
#include "support/FakeBackEnd.h"
#include "support/ReadOnlyFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <thread>

namespace talvex::test {
namespace {

// What each dialog answers; `onShow` runs while it is shown (the tool list edits the table).
struct DialogScript {
    // The defaults describe a dialog closed with OK and nothing selected: tool 0 in place 0,
    // manual change, no measuring. Tests change just the fields they need.
    int result = kDialogOk;
    int tool = 0, place = 0, kind = ToolChangeDialogPort::kManual;
    bool measure = false, changed = false;
    std::function<void()> onShow;
    // Null until the window's constructor points it at its own call list; the dialogs write
    // through it without a check, so a script has to belong to a window.
    std::vector<std::string>* journal = nullptr;
};

// Stands in for the tool change dialog. It keeps a reference to the script, so its answers are
// read when asked for, and it journals the measuring preset and its showing, which fixes their
// order among the window's calls.
class ScriptedToolChange : public ToolChangeDialogPort {
public:
    explicit ScriptedToolChange(DialogScript& script) : s_(script) {}
    void SetMeasureLength(bool on) override { s_.journal->push_back(on ? "measure preset on" : "measure preset off"); }
    int ShowModal() override
    {
        s_.journal->push_back("tool change dialog");
        return s_.result;
    }
    void GetSelection(int& tool, int& place) override
    {
        tool = s_.tool;
        place = s_.place;
    }
    int GetChangeKind() override { return s_.kind; }
    bool GetMeasureLength() override { return s_.measure; }

private:
    DialogScript& s_;
};

// The tool list, trajectory, macro and hotkey dialogs: one script answers for each.
class ScriptedDialog : public ToolListDialogPort,
                       public TrajectoryDialogPort,
                       public MacroDialogPort,
                       public HotkeyDialogPort {
public:
    // The name goes into the journal and is what tells the four kinds of dialog apart there.
    ScriptedDialog(DialogScript& script, std::string name) : s_(script), name_(std::move(name)) {}
    int ShowModal() override
    {
        s_.journal->push_back(name_ + " dialog");
        // Runs before the result is read, so onShow can change the answer of the very showing it
        // runs in; the test of the failed save ends its loop that way.
        if (s_.onShow)
            s_.onShow();
        return s_.result;
    }
    // This and MacrosChanged share one flag, since a test opens one kind of dialog at a time.
    bool IsChanged() override { return s_.changed; }
    bool MacrosChanged() override { return s_.changed; }
    void ApplyToolChecks() override { s_.journal->push_back("apply tool checks"); }

private:
    DialogScript& s_;
    std::string name_;
};

// Plays both the window and the dialog factory for TableCommands. Calls of both and of the dialogs
// land in one list, so a test can compare the whole order of events. The words in refuse make
// single requests fail: "right", "homing", "start" and "save".
class RecordingCommandWindow : public TableCommandPort, public DialogFactory {
public:
    // The journal points into this object, so the window has to stay where it was built; a copy's
    // dialogs would write into the first one's list.
    explicit RecordingCommandWindow(GCodeParser& parser) : parser_(parser) { script.journal = &calls; }

    bool IsMachineRunning() override { return running; }
    // Suspending counts up and resuming counts down, so guard is 0 when the two are balanced. Only
    // the resume is journaled, which shows where in the order the input devices come back.
    void SuspendInputDevices() override { ++guard; }
    void ResumeInputDevices() override
    {
        --guard;
        calls.push_back("resumed");
    }
    bool CheckRight(RightId right, bool silent) override
    {
        // Recorded before the answer, so a refused question is in the list too, and a silent one
        // can be told from one that may show a message.
        calls.push_back(std::string(silent ? "silent right " : "right ") + std::to_string(right));
        return !refuse.count("right");
    }
    bool CheckHoming(bool) override { return !refuse.count("homing"); }
    bool StartMacro(const std::string& line) override
    {
        // The line is listed even if the start is refused, so "start M6" in the list proves the
        // attempt and not a run.
        calls.push_back("start " + line);
        return !refuse.count("start");
    }
    // The back end takes the mode with the line, as its worker does.
    void ExecuteCommand(const std::string& line) override
    {
        // A test with a real back end takes the line over here. Otherwise the pending tool change
        // mode is taken from the parser and written next to the line; taking it uses it up, so a
        // later read gives -1.
        if (onExecute)
            onExecute(line);
        else
            calls.push_back("execute " + line + " mode " + std::to_string(parser_.TakeNextRunToolChangeMode()));
    }
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    void ShowToolInView(int tool) override { calls.push_back("view tool " + std::to_string(tool)); }
    void ReloadViewTools() override { calls.push_back("view tools reloaded"); }
    void ApplyDisplayOptions() override { calls.push_back("display options"); }
    void RebuildToolpath(bool) override { calls.push_back("rebuild"); }
    bool SaveHotkeys() override
    {
        calls.push_back("save hotkeys");
        // A refused save is listed like a good one; only the return value differs.
        return !refuse.count("save");
    }
    void ReloadHotkeys() override { calls.push_back("reload hotkeys"); }
    void UpdateHotkeyButtonLabels() override { calls.push_back("hotkey labels"); }
    std::string ParamSetFile() override { return paramSet; }
    void LoadUserMacroIcons() override { calls.push_back("macro icons"); }
    std::string LoadedProgram() override { return program; }
    void LoadNcFile(const std::string& name) override { calls.push_back("load " + name); }

    std::unique_ptr<ToolChangeDialogPort> MakeToolChangeDialog() override
    {
        return std::make_unique<ScriptedToolChange>(script);
    }
    std::unique_ptr<ToolListDialogPort> MakeToolListDialog() override
    {
        return std::make_unique<ScriptedDialog>(script, "tool list");
    }
    std::unique_ptr<TrajectoryDialogPort> MakeTrajectoryDialog() override
    {
        return std::make_unique<ScriptedDialog>(script, "trajectory");
    }
    std::unique_ptr<MacroDialogPort> MakeMacroDialog() override
    {
        return std::make_unique<ScriptedDialog>(script, "macro");
    }
    std::unique_ptr<HotkeyDialogPort> MakeHotkeyDialog() override
    {
        return std::make_unique<ScriptedDialog>(script, "hotkey");
    }
    // None of the tests here opens the PWM test or the MDI dialog, so both factories return null.
    std::unique_ptr<PwmTestDialogPort> MakePwmTestDialog() override { return nullptr; }
    std::unique_ptr<MdiDialogPort> MakeMdiDialog(MdiDialogPort::Execute, MdiDialogPort::Stop) override
    {
        return nullptr;
    }

    // The tool change dialog's answers.
    void Script(int result, int tool, int place, int kind, bool measure)
    {
        script.result = result;
        script.tool = tool;
        script.place = place;
        script.kind = kind;
        script.measure = measure;
    }
    // For tests that care whether something happened but not when; those that fix the order
    // compare the whole list.
    bool Has(const std::string& call) const { return std::find(calls.begin(), calls.end(), call) != calls.end(); }

    DialogScript script;
    std::vector<std::string> calls, messages;
    std::set<std::string> refuse;
    std::string paramSet, program;
    std::function<void(const std::string&)> onExecute; // in place of the recording
    bool running = false;
    int guard = 0;

private:
    GCodeParser& parser_;
};

// The text has no "silent" in front, so comparing with it also proves that the right was asked
// aloud.
const std::string kToolChangeRight = "right " + std::to_string(Rights::SpecialManualToolChange);

class TableCommandsTest : public InterpreterFixture {
protected:
    void SetUp() override
    {
        InterpreterFixture::SetUp();
        SetActiveBackEnd(&backEnd_);
        // One window object fills both the port and the dialog role. The back end and the view are
        // given as functions, so they are looked up when needed: a test can make another back end
        // active after SetUp and the commands will use it.
        TableCommandParts parts;
        parts.port = &window_;
        parts.dialogs = &window_;
        parts.parser = &parser_;
        parts.backEnd = []() -> BackEnd* { return ActiveBackEnd(); };
        parts.view = [this] { return &view_; };
        commands_ = std::make_unique<TableCommands>(parts);
    }
    // Puts a tool with just a number, a place and a length into the table; its other fields keep
    // the defaults of ToolRecord.
    static void PutLength(int number, int place, double length)
    {
        ToolRecord tool;
        tool.number = number;
        tool.place = place;
        tool.len1 = length;
        GetToolTable().Put(tool);
    }
    bool HasTool(int number, int place) const
    {
        // The record is needed by the call but thrown away; only whether the tool was found
        // counts.
        ToolRecord record;
        return GetToolTable().GetTool(record, number, place);
    }

    FakeBackEnd backEnd_;
    // Takes the parser of the base fixture, which exists before the members of this class are
    // built.
    RecordingCommandWindow window_{parser_};
    std::unique_ptr<TableCommands> commands_;
};

// The whole road of a manual change: right, preset, dialog, M66, the new tool in the view, then
// G79 for the measuring, and the input devices back at the end. AlwaysG79 is what switches the
// preset on.
TEST_F(TableCommandsTest, AManualChangeWithMeasuringStartsM66ThenG79)
{
    GetMachineSettings().AlwaysG79 = true;
    PutLength(3, 1, 12.5);
    window_.Script(kDialogOk, 3, 1, ToolChangeDialogPort::kManual, true);
    commands_->OnToolChange();
    const std::vector<std::string> expected = {kToolChangeRight, "measure preset on", "tool change dialog", "start M66", "view tool 3",
                                               "start G79", "resumed"};
    EXPECT_EQ(window_.calls, expected);
    EXPECT_EQ(view_.GetCurrToolNumber(), 3);
    EXPECT_EQ(view_.GetCurrToolP(), 1);
    // The dialog gives only number and place; the length of 12.5 comes from the tool table entry
    // for tool 3 in place 1.
    EXPECT_DOUBLE_EQ(view_.GetCurrToolLength(), 12.5);
    EXPECT_EQ(view_.GetVarByLetter('T'), 3);
    EXPECT_EQ(view_.GetVar(920), 3); // stored for the next start
    EXPECT_EQ(window_.guard, 0);
}

// With #940 at 0 an automatic change is refused as undefined. Changing just the number sets #940
// to 1 and sends M6 with mode 2 through ExecuteCommand instead of starting a macro, and the
// measuring follows directly.
TEST_F(TableCommandsTest, ChangeNumberOnlyDefinesTheToolChangerAndMeasuresAtOnce)
{
    view_.SetVar(940, 0);
    window_.Script(kDialogOk, 4, 2, ToolChangeDialogPort::kNumberOnly, true);
    commands_->OnToolChange();
    const std::vector<std::string> expected = {kToolChangeRight, "measure preset off", "tool change dialog", "execute M6 mode 2",
                                               "view tool 4", "start G79", "resumed"};
    EXPECT_EQ(window_.calls, expected);
    // The fake back end sees a Flush and no M6, because the line goes to the window's
    // ExecuteCommand, which records it here.
    EXPECT_EQ(backEnd_.Calls(), std::vector<std::string>{"Flush"});
    EXPECT_EQ(view_.GetVar(940), 1);
    EXPECT_EQ(view_.GetCurrToolNumber(), 4);
    // The mode went with the line and nowhere else.
    EXPECT_EQ(parser_.TakeNextRunToolChangeMode(), -1);
    // The mode must not reach the setting, which would change each later M6 as well.
    EXPECT_EQ(GetMachineSettings().ToolChangeMode, 0);
}

// A change that does not start leaves the state naming the tool in the spindle.
TEST_F(TableCommandsTest, ARefusedChangeChangesNothing)
{
    const struct {
        const char* name;
        int kind;
        const char* refuse;
        bool message;
    } cases[] = {
        {"automatic, tool changer undefined", ToolChangeDialogPort::kAutomatic, "", true},
        {"manual refused by the guards", ToolChangeDialogPort::kManual, "start", false},
        {"automatic refused by the guards", ToolChangeDialogPort::kAutomatic, "start", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty refuse marks the case of the undefined tool changer, where #940 has to be 0; in
        // the other two it is 1, so that only the refused start can stop the change.
        view_.SetVar(940, c.refuse[0] ? 1 : 0);
        // Tool 2 is written to each place that names the current one: the tool data, the letters T
        // and P, and by SaveToolState the stored variables. All of them are compared after the
        // failed attempt to change to tool 5.
        view_.SetCurrTool(2, 1, 7.5);
        view_.SetVarByLetter('T', 2);
        view_.SetVarByLetter('P', 1);
        view_.SaveToolState();
        window_.calls.clear();
        window_.messages.clear();
        // For the first case this puts an empty word into the set, which matches none of the
        // questions and so refuses nothing.
        window_.refuse = {c.refuse};
        window_.Script(kDialogOk, 5, 1, c.kind, true);
        commands_->OnToolChange();
        EXPECT_EQ(view_.GetCurrToolNumber(), 2);
        EXPECT_EQ(view_.GetCurrToolP(), 1);
        EXPECT_DOUBLE_EQ(view_.GetCurrToolLength(), 7.5);
        EXPECT_EQ(view_.GetVarByLetter('T'), 2);
        EXPECT_EQ(view_.GetVarByLetter('P'), 1);
        EXPECT_EQ(view_.GetVar(920), 2);
        EXPECT_FALSE(window_.Has("view tool 5"));
        // Measuring is asked for in the script, so a missing G79 shows that the refusal also ends
        // what would follow the change.
        EXPECT_FALSE(window_.Has("start G79"));
        // The commands report the undefined tool changer themselves; for a refused start they add
        // no message of their own.
        EXPECT_EQ(window_.messages.size(), c.message ? 1u : 0u);
        EXPECT_EQ(window_.guard, 0);
    }
    // The list is cleared for each case, so this looks at the last one: the automatic change did
    // get as far as M6 before it was refused.
    EXPECT_TRUE(window_.Has("start M6"));
}

// Cancel keeps tool 2 and starts nothing, while OK is obeyed even if nothing was picked.
TEST_F(TableCommandsTest, CancelOrNoSelection)
{
    view_.SetCurrTool(2, 1, 7.5);
    window_.script.result = kDialogCancel;
    commands_->OnToolChange();
    EXPECT_EQ(view_.GetCurrToolNumber(), 2);
    EXPECT_FALSE(window_.Has("start M66"));

    // OK with nothing selected goes on with tool 0 in place 0.
    window_.script.result = kDialogOk;
    commands_->OnToolChange();
    EXPECT_EQ(view_.GetCurrToolNumber(), 0);
    EXPECT_EQ(view_.GetCurrToolP(), 0);
    EXPECT_TRUE(window_.Has("start M66"));
}

// The number change runs on a machine whose M6 would otherwise change tools automatically.
TEST_F(TableCommandsTest, TheNumberChangeOnTheSimulationKeepsTheSetting)
{
    // 1 is the setting that has to survive; the number change brings its own mode 2 for a single
    // run.
    GetMachineSettings().ToolChangeMode = 1;
    PutLength(4, 1, 3);
    Simulation simulation(parser_);
    simulation.SetMachineState(&view_);
    ASSERT_TRUE(simulation.Init());
    // The commands ask for the active back end at each use, so from here on they work with the
    // simulation in place of the fake.
    SetActiveBackEnd(&simulation);
    // The tool as the tool change leaves it: a run starts with the stored one.
    view_.SetCurrTool(4, 1, 0);
    view_.SaveToolState();
    // Cleared so that the 4 found after the run can come from this run alone.
    view_.SetVar(950, 0);
    // The window's command road: the interpreter attached, the line to the back end.
    window_.onExecute = [&](const std::string& line) {
        // Attached before the line is handed over, so that the interpreter works on this
        // simulation and this view when the run starts.
        parser_.Attach(&simulation, &view_);
        simulation.ExecuteMdi(line);
    };
    commands_->ChangeToolNumberOnly();
    // The run goes on beside this thread, so it is polled; the limit of 60 seconds keeps a hanging
    // run from blocking the tests, and the assertion after the loop reports it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (simulation.IsRunning() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_FALSE(simulation.IsRunning());
    // The mask keeps two bits, and comparing with kRunDone alone demands that done is set and
    // error is not.
    EXPECT_EQ(static_cast<std::uint32_t>(simulation.GetFlags()) & (kRunDone | kRunError), kRunDone);
    // Mode 2 names the tool in #950 and runs no tool-change macro.
    EXPECT_EQ(view_.GetVar(950), 4);
    EXPECT_EQ(GetMachineSettings().ToolChangeMode, 1);
    // The simulation is a local of this test, so the active back end goes back to the member
    // before the simulation is destroyed.
    SetActiveBackEnd(&backEnd_);
}

TEST_F(TableCommandsTest, ToolsOkStoresTheTableAndCancelRestoresIt)
{
    PutLength(5, 1, 20);
    PutLength(6, 1, 30);
    ParaFile& file = GetParameterFile(ParamFile::ToolTable);
    // Cancel restores from the file, so the file has to hold both tools before the dialog is
    // opened.
    GetToolTable().Save(file);
    view_.SetCurrTool(6, 1, 30);
    // Plays the user's edit: tool 5 is gone from the table in memory before the dialog returns its
    // result.
    window_.script.onShow = [] { GetToolTable().Remove(5, 1); };

    window_.script.result = kDialogCancel;
    commands_->OnMenuTools();
    EXPECT_TRUE(HasTool(5, 1));
    // After a cancel the tool in the spindle is not sent to the machine again.
    EXPECT_FALSE(window_.Has("execute M6 mode 2"));

    window_.calls.clear();
    window_.script.result = kDialogOk;
    commands_->OnMenuTools();
    // After OK the view reloads its tools, and the current tool 6 is shown and sent again as a
    // number change, since its data may have been edited.
    const std::vector<std::string> expected = {"right " + std::to_string(Rights::MenuConfigTools),
                                               "tool list dialog",
                                               "view tools reloaded",
                                               "view tool 6",
                                               "execute M6 mode 2",
                                               "resumed"};
    EXPECT_EQ(window_.calls, expected);
    EXPECT_EQ(view_.GetVarByLetter('T'), 6);
    // Emptying the table and loading the file shows what was really stored; without this the edit
    // in memory would be enough to pass.
    GetToolTable().Clear();
    GetToolTable().Load(file);
    EXPECT_FALSE(HasTool(5, 1));
    EXPECT_TRUE(HasTool(6, 1));
    EXPECT_EQ(window_.guard, 0);
}

// A Save that cannot be written (a full disk; here a read-only folder) is told, in the message
// list as well, and the dialog comes back with the edits until it is saved or cancelled.
TEST_F(TableCommandsTest, ASaveThatCannotBeWrittenIsToldAndTheDialogShownAgain)
{
    const struct {
        const char* dialog;
        ParamFile file;
        std::function<void()> open;
    } cases[] = {
        {"tool list", ParamFile::ToolTable, [this] { commands_->OnMenuTools(); }},
        {"hotkey", ParamFile::Hotkeys, [this] { commands_->OnMenuHotkeys(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dialog);
        // The name is taken before the folder becomes read-only, both to find that folder and to
        // compare it with the message.
        const std::filesystem::path file = GetParameterFile(c.file).GetName();
        window_.refuse.insert("save"); // the hotkey port's write fails as the folder's does
        const auto seen = InReadOnlyFolder(file.parent_path(), [&] {
            // What happened is packed into one text, "2 shown|message", which the call hands back
            // for the checks below.
            int shown = 0;
            window_.script.result = kDialogOk;
            window_.script.onShow = [&] {
                // The first showing answers OK and its save fails; the second answers cancel.
                // Without that change the dialog would be shown again after each failed save
                // without end.
                if (++shown == 2)
                    window_.script.result = kDialogCancel;
            };
            c.open();
            std::string text = std::to_string(shown) + " shown";
            for (const std::string& message : window_.messages)
                text += "|" + message;
            return text;
        });
        window_.refuse.clear();
        // Has to hold a result before it is read through * and -> below.
        ASSERT_TRUE(seen);
        // rfind with position 0 compares the beginning alone: two showings and the file's name.
        // The cause behind the colon is left open, as its wording comes from the system.
        EXPECT_EQ(seen->rfind("2 shown|" + file.string() + " could not be written: ", 0), 0u) << *seen;
        EXPECT_NE(seen->find("\nThe changes have not been saved."), std::string::npos) << *seen;
        // Each message adds one bar, so a single bar means that the failure was told once and not
        // once per showing.
        EXPECT_EQ(std::count(seen->begin(), seen->end(), '|'), 1) << *seen;
    }
}

TEST_F(TableCommandsTest, AToolChangeWithoutItsRightOpensNothing)
{
    window_.refuse.insert("right");
    commands_->OnToolChange();
    // The list holds no "resumed" either: the right is asked before the input devices are
    // suspended.
    EXPECT_EQ(window_.calls, std::vector<std::string>{kToolChangeRight});
}

TEST_F(TableCommandsTest, ToolsWithoutItsRightOpensNothing)
{
    window_.refuse.insert("right");
    commands_->OnMenuTools();
    EXPECT_EQ(window_.calls, std::vector<std::string>{"right " + std::to_string(Rights::MenuConfigTools)});
}

// The button leads to the same right and the same dialog as the menu item, so it is no way round
// the right.
TEST_F(TableCommandsTest, TheToolsButtonAsksTheMenusRight)
{
    window_.refuse.insert("right");
    commands_->OnToolsButton();
    EXPECT_EQ(window_.calls, std::vector<std::string>{"right " + std::to_string(Rights::MenuConfigTools)});
    window_.refuse.clear();
    commands_->OnToolsButton();
    EXPECT_TRUE(window_.Has("tool list dialog"));
}

TEST_F(TableCommandsTest, HotkeysSaveOnOkReloadOnCancelAndRefuseACommandLineSet)
{
    commands_->OnMenuHotkeys();
    EXPECT_TRUE(window_.Has("save hotkeys"));
    window_.calls.clear();
    window_.script.result = kDialogCancel;
    commands_->OnMenuHotkeys();
    // The list starts with the dialog, so no right is asked for hotkeys. Cancel reads the stored
    // keys back, and the button labels are renewed after the input devices have returned.
    EXPECT_EQ(window_.calls, (std::vector<std::string>{"hotkey dialog", "reload hotkeys", "resumed", "hotkey labels"}));

    window_.calls.clear();
    // A parameter set named here blocks the dialog with a message. The lone "resumed" shows that
    // this is checked after the input devices were suspended, so this exit has to release them
    // too.
    window_.paramSet = "/configs/router.txt";
    commands_->OnMenuHotkeys();
    EXPECT_EQ(window_.calls, std::vector<std::string>{"resumed"});
    ASSERT_EQ(window_.messages.size(), 1u);
    EXPECT_EQ(window_.messages[0], "The actual configuration was loaded from a desktop Icon.\nThis can not be changed.");
    EXPECT_EQ(window_.guard, 0);
}

// The icons depend on OK and the program on the changed flag, each for itself. A changed macro
// reloads the program even after a cancel, because macro files may already have been written by
// then; with no program loaded there is nothing to reload.
TEST_F(TableCommandsTest, MacrosRebuildTheListOnOkAndReloadTheProgramWhenAMacroChanged)
{
    const struct {
        int result;
        bool changed;
        const char* program;
        std::vector<std::string> calls;
    } cases[] = {
        {kDialogOk, false, "/nc/part.nc", {"macro dialog", "macro icons", "resumed"}},
        {kDialogOk, true, "/nc/part.nc", {"macro dialog", "macro icons", "load /nc/part.nc", "resumed"}},
        {kDialogCancel, true, "/nc/part.nc", {"macro dialog", "load /nc/part.nc", "resumed"}},
        {kDialogOk, true, "", {"macro dialog", "macro icons", "resumed"}},
    };
    const std::string right = "right " + std::to_string(Rights::MenuConfigMacros);
    for (const auto& c : cases) {
        window_.calls.clear();
        window_.script.result = c.result;
        window_.script.changed = c.changed;
        window_.program = c.program;
        commands_->OnMenuMacros();
        // The question for the right comes first in each case, so it is put in front here and left
        // out of the table.
        std::vector<std::string> calls = {right};
        calls.insert(calls.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(window_.calls, calls);
    }
}

// The dialog writes files the interpreter runs: the right is asked, not only the menu item
// disabled.
TEST_F(TableCommandsTest, MacrosNeedTheRight)
{
    window_.refuse.insert("right");
    commands_->OnMenuMacros();
    EXPECT_EQ(window_.calls, std::vector<std::string>{"right " + std::to_string(Rights::MenuConfigMacros)});
    // Refused before the input devices were touched, so nothing is left suspended.
    EXPECT_EQ(window_.guard, 0);
}

// After OK the display options and then the tool checks are applied, changed or not; the toolpath,
// which takes a rebuild, is left alone unless the dialog reports a change.
TEST_F(TableCommandsTest, TrajectorySettingsReapplyAndRebuildOnlyAfterAChange)
{
    window_.script.changed = false;
    commands_->OnTrajectorySettings();
    EXPECT_EQ(window_.calls,
              (std::vector<std::string>{"trajectory dialog", "display options", "apply tool checks", "resumed"}));
    window_.calls.clear();
    window_.script.changed = true;
    commands_->OnTrajectorySettings();
    EXPECT_TRUE(window_.Has("rebuild"));
}

// A running machine stops all five commands before anything else. The empty list shows that not
// even the right was asked, and that no suspend and resume took place, as the resume would be
// listed.
TEST_F(TableCommandsTest, NothingOpensWhileTheMachineRuns)
{
    window_.running = true;
    commands_->OnToolChange();
    commands_->OnMenuTools();
    commands_->OnMenuHotkeys();
    commands_->OnMenuMacros();
    commands_->OnTrajectorySettings();
    EXPECT_TRUE(window_.calls.empty());
    EXPECT_EQ(window_.guard, 0);
}

} // namespace
} // namespace talvex::test

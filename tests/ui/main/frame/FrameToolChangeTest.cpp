// The main window's tool change through its own dialog factory: "Change Tool" over the window,
// what "Execute" starts, the change to no tool, and the right that guards the command; in demo
// mode the simulated tool shown and stored across "Offsets...".
#include "ui/main/frame/FrameFixture.h"

#include "core/Directories.h"
#include "core/GuiParameters.h"
#include "core/MessageBoxHook.h"
#include "core/ParameterFiles.h"
#include "core/users/UserManagement.h"
#include "machine/BackEnd.h"
#include "machine/ToolTable.h"
#include "support/FakeBackEnd.h"
#include "support/LoginByName.h"
#include "support/ModalAnswerer.h"
#include "ui/dialogs/operation/OffsetDialog.h"
#include "ui/dialogs/tools/ToolChangeDialog.h"
#include "ui/dialogs/tools/ToolSelectCtrl.h"
#include "ui/main/control/MainWindowState.h"
#include "ui/main/frame/FrameConfigSide.h"
#include "ui/main/frame/FrameMachineSide.h"
#include "ui/main/frame/FrameMacroSide.h"
#include "ui/main/registry/GUI_Handler.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/listbox.h>
#include <wx/textctrl.h>

namespace talvex {
namespace {

using test::Do;
using test::ModalStep;
using test::Press;

// Drives the main window's tool change against a fake back end, then the same window in demo mode
// on its own simulation. In the first fixture Open shows the window before the fake becomes the
// active back end, ChangeTool scripts the modal dialog before the command opens it, and MdiLines
// tells what reached the fake. The demo fixture runs MDI lines and the offsets dialog, then
// compares the tool text on screen with the variable file on disk. Tool table, machine state and
// settings are global, so each fixture fills the tool table in SetUp and clears it in TearDown.
class FrameToolChangeTest : public test::FrameFilesFixture {
protected:
    void SetUp() override
    {
        test::FrameFilesFixture::SetUp();
        for (int number = 1; number <= 3; ++number) {
            ToolRecord tool;
            tool.number = number;
            tool.place = 1;
            // Lengths of 10, 20 and 30 tell the tools apart: a current length of 30.0 can only
            // have come from tool 3.
            tool.len1 = 10.0 * number;
            GetToolTable().Put(tool);
        }
        backEnd_.state = kStatusDemo; // no start-up macro
        backEnd_.SetRunState(kRunDone);
    }
    void TearDown() override
    {
        // The fake is a member of this fixture and dies with it, so the global pointer has to let
        // go of it first.
        SetActiveBackEnd(nullptr);
        ActiveState().SetCurrTool(0, 0, 0.0);
        ActiveState().SetModalFlag(9, false);
        GetToolTable().Clear();
        test::FrameFilesFixture::TearDown();
    }
    Talvex2Frame& Open()
    {
        Talvex2Frame& frame = Build();
        Show();
        SetActiveBackEnd(&backEnd_);
        ActiveState().SetModalFlag(9, true); // homed
        return frame;
    }
    // The tool change with "Change Tool" worked through the steps.
    void ChangeTool(Talvex2Frame& frame, std::function<std::vector<ModalStep>(ToolChangeDialog&)> steps)
    {
        // The script must be queued before the command, because OnToolChange returns only after
        // the modal dialog has closed. `steps` is copied into it, the frame is held by reference.
        answerer_.Script([&frame, steps](wxDialog& d) -> std::vector<ModalStep> {
            auto* dialog = dynamic_cast<ToolChangeDialog*>(&d);
            EXPECT_NE(dialog, nullptr) << d.GetTitle();
            // An unexpected dialog is cancelled, so the test fails with its title instead of
            // hanging in a modal loop.
            if (!dialog)
                return {Press(d, wxID_CANCEL)};
            EXPECT_EQ(d.GetParent(), &frame);
            return steps(*dialog);
        });
        frame.MacroSide().commands.OnToolChange();
        // A script still pending here would mean that the command returned without opening a
        // dialog.
        EXPECT_EQ(answerer_.Pending(), 0u);
    }
    std::vector<std::string> MdiLines() const { return backEnd_.CallsStartingWith("ExecuteMdi"); }

    test::FakeBackEnd backEnd_;
    test::ModalAnswerer answerer_;
};

TEST_F(FrameToolChangeTest, ExecuteWithAToolAndTheManualChangeStartsM66)
{
    Talvex2Frame& frame = Open();
    ChangeTool(frame, [](ToolChangeDialog& d) -> std::vector<ModalStep> {
        return {Do([&d] {
                    // Rows go by tool number: row 3 yields tool 3 here, and current tool 2 opens
                    // on row 2 in the next test.
                    d.toolList->SetItemState(3, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                    EXPECT_EQ(d.modeChoice->GetSelection(), 0);
                }),
                Press(d, wxID_OK)};
    });
    // The whole list is compared, so a second MDI line would fail as well as a wrong one.
    EXPECT_EQ(MdiLines(), std::vector<std::string>{"ExecuteMdi \"M66\""});
    // No events have been pumped since the command returned, so the action still runs while the
    // state already names the new tool.
    EXPECT_EQ(frame.MachineSide().state.ActionState, kActionMdi);
    EXPECT_EQ(ActiveState().GetCurrToolNumber(), 3);
    EXPECT_EQ(ActiveState().GetCurrToolP(), 1);
    EXPECT_DOUBLE_EQ(ActiveState().GetCurrToolLength(), 30.0);
    EXPECT_TRUE(test::PumpUntil([&] { return frame.MachineSide().state.ActionState == kActionNone; }));
}

// The change of the number alone opens as configured, with "measure Length" as the setting
// says; with the row deselected "Execute" changes to no tool.
TEST_F(FrameToolChangeTest, DeselectedExecuteChangesToNoTool)
{
    // Mode 2 is also the index expected in the dialog's choice; AlwaysG79 is what ticks "measure
    // Length".
    GetMachineSettings().ToolChangeMode = 2;
    GetMachineSettings().AlwaysG79 = true;
    // Set before the command so that the dialog opens with row 2 selected, which gives the test a
    // row to deselect.
    ActiveState().SetCurrTool(2, 1, 20.0);
    Talvex2Frame& frame = Open();
    bool measure = false;
    // No valid index is -1, so a step that never ran cannot pass for a reading.
    int kind = -1, opened = -1;
    const ScopedLogSink sink = CaptureLog();
    ChangeTool(frame, [&](ToolChangeDialog& d) -> std::vector<ModalStep> {
        return {Do([&] {
                    kind = d.modeChoice->GetSelection();
                    measure = d.measureLength->GetValue();
                    opened = d.toolList->SelectedRow();
                    // Cleared once its opening value has been read, so that the change itself runs
                    // without measuring.
                    d.measureLength->SetValue(false);
                    // State 0 under the "selected" mask clears just that bit of row 2, which
                    // leaves the list without a selection.
                    d.toolList->SetItemState(2, 0, wxLIST_STATE_SELECTED);
                }),
                Press(d, wxID_OK)};
    });
    EXPECT_EQ(kind, 2);
    EXPECT_TRUE(measure);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(LogLines("Toolchange T=0 P=0"), 1);
    EXPECT_EQ(ActiveState().GetCurrToolNumber(), 0);
    EXPECT_EQ(ActiveState().GetCurrToolP(), 0);
    EXPECT_EQ(GetMachineSettings().ToolChangeMode, 2);
}

// The window's dialog answers the "no tool" change itself when no row is selected.
TEST_F(FrameToolChangeTest, TheDialogWithoutASelectedRowAnswersNoTool)
{
    ActiveState().SetCurrTool(3, 1, 30.0);
    Talvex2Frame& frame = Open();
    // Taken straight from the window's factory, so the answer is read at the port and no command
    // acts on it.
    const std::unique_ptr<ToolChangeDialogPort> port = frame.MacroSide().MakeToolChangeDialog();
    answerer_.Script([](wxDialog& d) -> std::vector<ModalStep> {
        auto& dialog = dynamic_cast<ToolChangeDialog&>(d);
        return {Do([&dialog] { dialog.toolList->SetItemState(3, 0, wxLIST_STATE_SELECTED); }), Press(d, wxID_OK)};
    });
    ASSERT_EQ(port->ShowModal(), kDialogOk);
    // Neither the expected 0 nor a tool in the table, so a GetSelection that left its arguments
    // untouched would be noticed.
    int tool = 7, place = 7;
    port->GetSelection(tool, place);
    EXPECT_EQ(tool, 0);
    EXPECT_EQ(place, 0);
}

TEST_F(FrameToolChangeTest, WithoutTheRightNothingOpens)
{
    Talvex2Frame& frame = Open();
    UserManagement& users = GetUserManagement();
    users.RemoveGrantsOfUser(users.GetCurrentUserId());
    std::vector<std::string> boxes;
    // The hook collects the texts instead of showing boxes; each is copied into a string because a
    // view need not outlive the call.
    const MessageBoxHandler before =
        SetMessageBoxHandler([&](std::string_view, std::string_view text) { boxes.emplace_back(text); });
    frame.MacroSide().commands.OnToolChange();
    // Handler and grants are put back before the assertions, so a failing ASSERT cannot leave them
    // changed for later tests.
    SetMessageBoxHandler(before);
    users.ReadSecuritydb();
    EXPECT_TRUE(answerer_.Seen().empty());
    ASSERT_EQ(boxes.size(), 1u);
    // rfind from position 0 gives 0 only when the text begins with these words; what follows them
    // is left open.
    EXPECT_EQ(boxes[0].rfind("You have no rights", 0), 0u) << boxes[0];
    EXPECT_TRUE(MdiLines().empty());
}

// Demo mode on the window's own simulation, the stored state loaded as a start-up loads it.
class FrameDemoToolTest : public test::FrameFilesFixture {
protected:
    void SetUp() override
    {
        test::FrameFilesFixture::SetUp();
        for (int number = 1; number <= 2; ++number) {
            ToolRecord tool;
            tool.number = number;
            tool.place = number;
            GetToolTable().Put(tool);
        }
        GetMachineSettings().DemoMode = 1;
        GetMachineSettings().WarnHomeMode = 2;
        GetGuiParameters().SetDontAnoyFlag(1, true);
        GetGuiParameters().SetDontAnoyFlag(2, true);
        // A manual change that the operator confirms at once.
        SetMacroDir((dirs_.Config() / "macros").string());
        dirs_.Write("config/macros/M66.txt", "%\n");
        MachineState& real = RealState();
        // The variables come first, since LoadStateFromVarFile takes the state from them.
        Parameters::LoadVariables(real, GetParameterFile(ParamFile::VariableTable));
        real.LoadStateFromVarFile();
        GetUserManagement().InitSecurity();
    }
    void TearDown() override
    {
        // Real and simulated machine are separate states, and a demo test may have changed both.
        for (MachineState* view : {&RealState(), &SimState()}) {
            view->SetCurrTool(0, 0, 0.0);
            view->SetCurrOffsetFromFile(0);
        }
        // The directory set in SetUp lies below this test's temporary configuration, so the global
        // path must not keep pointing there.
        SetMacroDir("macros");
        GetToolTable().Clear();
        test::FrameFilesFixture::TearDown();
    }
    // Finds the field through the handler's widget records by key. With no matching text field it
    // returns an empty string, which equals none of the expected tool names.
    std::string ToolShown() const
    {
        for (const GUI_Handler::WidgetRecord& widget : frame_->guiHandler->Widgets())
            if (widget.key == GUI_Handler::KeyToolText && widget.window)
                if (auto* field = dynamic_cast<wxTextCtrl*>(widget.window))
                    return field->GetValue().utf8_string();
        return {};
    }
    // The line as the MDI runs it, up to its end.
    void Mdi(const char* line)
    {
        // A fatal assertion leaves only this helper, which is why the callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(frame_->StartMacro(line)) << line;
        // The result is dropped on purpose: the next line checks the state itself and names the
        // MDI line that did not end.
        test::PumpUntil([&] { return frame_->MachineSide().state.ActionState == kActionNone; });
        ASSERT_EQ(frame_->MachineSide().state.ActionState, kActionNone) << line;
    }
    // "Offsets..." as the administrator, the steps taken before "Save".
    void SaveOffsets(std::function<void(OffsetDialog&)> steps)
    {
        test::LoginByName login{"Administrator"};
        UserManagement& users = GetUserManagement();
        users.SetLoginPort(&login);
        ASSERT_TRUE(users.Login(-1));
        answerer_.Script([steps](wxDialog& d) -> std::vector<ModalStep> {
            auto* dialog = dynamic_cast<OffsetDialog*>(&d);
            EXPECT_NE(dialog, nullptr) << d.GetTitle();
            if (!dialog)
                return {Press(d, wxID_CANCEL)};
            return {Do([dialog, steps] { steps(*dialog); }), Press(d, wxID_OK)};
        });
        frame_->ConfigSide().commands.OnMenuOffsets();
        EXPECT_EQ(answerer_.Pending(), 0u);
        // The login object is local, so the pointer to it is withdrawn before it goes out of
        // scope.
        users.SetLoginPort(nullptr);
        users.InitSecurity();
        // Lets events left over from the save run, so callers see the window after its refresh.
        test::PumpEvents(100);
    }
    // Reads the file on disk, not the variables in memory; a missing file gives an empty text in
    // which no entry is found.
    std::string StoredVariables() const
    {
        return test::TempConfigDir::Read(dirs_.Config() / "VariableTable.txt").value_or("");
    }

    test::ModalAnswerer answerer_;
};

// The simulation's view shows the machine: saving the offsets leaves its tool shown and stored,
// and the system chosen with "Use" becomes its own.
TEST_F(FrameDemoToolTest, SavedOffsetsKeepTheSimulatedToolAndSetTheChosenSystem)
{
    Talvex2Frame& frame = Build();
    Show();
    frame.InitMachine();
    // Everything below relies on demo mode having made the simulation the active state.
    ASSERT_EQ(&ActiveState(), &SimState());
    ASSERT_NO_FATAL_FAILURE(Mdi("T1 M6"));
    EXPECT_TRUE(test::PumpUntil([&] { return ToolShown() == "T1"; })) << ToolShown();

    // Saving with nothing changed must not disturb the tool: the field still says T1, and #920
    // holds its number as 1.0.
    ASSERT_NO_FATAL_FAILURE(SaveOffsets([](OffsetDialog&) {}));
    EXPECT_EQ(ToolShown(), "T1");
    EXPECT_NE(StoredVariables().find("#920=1.0"), std::string::npos) << StoredVariables();
    ASSERT_NO_FATAL_FAILURE(Mdi("T2 M6"));
    EXPECT_TRUE(test::PumpUntil([&] { return ToolShown() == "T2"; })) << ToolShown();

    ASSERT_NO_FATAL_FAILURE(SaveOffsets([](OffsetDialog& dialog) {
        // SetSelection raises no event in wxWidgets, so the selection event a click would cause is
        // built and sent by hand.
        dialog.List()->SetSelection(1); // G55
        wxCommandEvent select(wxEVT_LISTBOX, dialog.List()->GetId());
        select.SetEventObject(dialog.List());
        select.SetInt(1);
        dialog.List()->GetEventHandler()->ProcessEvent(select);
        test::ClickButton(dialog.UseButton());
    }));
    // Row 1 of the dialog's list counts from 0 and is G55, the second system, hence number 2. The
    // window's choice has one entry before G54, so its index is 2 too.
    EXPECT_EQ(SimState().GetCurrTransNum(), 2);
    EXPECT_EQ(frame.choice2->GetSelection(), 2);
    EXPECT_EQ(ToolShown(), "T2");
    const std::string stored = StoredVariables();
    // After the save #909 holds the chosen system and #920 the tool, both 2 here.
    for (const char* entry : {"#909=2.0", "#920=2.0"})
        EXPECT_NE(stored.find(entry), std::string::npos) << entry << " in\n" << stored;
}
} // namespace
} // namespace talvex

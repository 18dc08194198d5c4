/*
 * Plays the operator in the resume dialog: each run gets the state flags and a list of clicks,
 * typing and waits, and the tests check the answer and what was stored. The answer is 0 for
 * cancel, 1 for start immediately, 2 for retract and 3 for cursor back. Safe Z and the rapid
 * choice end up in the shared axis parameters, the feed in the active state's F variable. The
 * fixture fills those with known values first, and writes the macro without which retract can't be
 * chosen.
 */
#include "ui/dialogs/operation/RunFromDialog.h"

#include "core/MessageBoxHook.h"
#include "interp/PrgExecState.h"
#include "machine/MachineStateFixture.h"
#include "support/ModalScript.h"

#include <gtest/gtest.h>
#include <filesystem>
#include <string>
#include <vector>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace talvex {
namespace {

using test::Click;
using test::Do;
using test::ModalStep;
using test::Press;
using test::PressKey;
using test::RunModal;
using test::Steps;
using test::TypeKeys;
using test::TypeOver;
using test::WaitFor;

class RunFromDialogTest : public test::MachineStateFixture {
protected:
    void SetUp() override
    {
        // The base comes first, so the values below are laid over whatever it prepares.
        MachineStateFixture::SetUp();
        axes_.SafeZLevel = 20;
        axes_.RunFromRapid = true;
        // The feed field's upper limit comes from this: 50 * 60 = 3000, the figure in the refusal
        // message tested below.
        axes_.PathFeedMax = 50; // 3000 mm/min
        // Kept different from the F of 400 set next, so a test can tell which of the two the
        // dialog offered.
        GetMachineSettings().DefaultFeed = 800;
        ActiveState().SetVarByLetter('F', 400);
        dir_.Write(resumeMacro_, "%\nM99\n");
    }

    // Runs the dialog for the flags with the steps as the operator.
    int Run(RunFromDialog& dialog, std::uint32_t flags, std::vector<ModalStep> steps)
    {
        // The dialog is handed its modal loop as a function, which lets the script stand in for
        // the operator. The steps are moved into it, so a list serves one run.
        return dialog.Run(flags, [&](wxDialog& d) { return RunModal(d, std::move(steps)); });
    }

    // A reference to the shared parameters, not a copy: what a test sets here the dialog reads,
    // and what the dialog stores can be checked here.
    AxisParameters& axes_ = GetAxisParameters();
    // The approach's macro, there unless a test takes it away.
    const std::filesystem::path resumeMacro_ = std::filesystem::path("config") / "macros" / "PrgResume.txt";
};

TEST_F(RunFromDialogTest, IsBuiltWithItsTextsAndTheStoredValues)
{
    ActiveState().SetVarByLetter('F', 0); // no feed yet: the default feed is offered
    axes_.SafeZLevel = 12.125;
    RunFromDialog dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Resume Program");
    EXPECT_EQ(dialog.GetSafeZField()->GetValue(), "12.125");
    // With F at 0 the default feed of 800 is offered; otherwise the field would show F itself.
    EXPECT_EQ(dialog.GetFeedField()->GetValue(), "800.0");
    EXPECT_TRUE(dialog.GetRapidBox()->GetValue());
    EXPECT_TRUE(dialog.GetRapidBox()->IsEnabled());
    EXPECT_TRUE(dialog.GetRetractButton()->GetValue());
    EXPECT_EQ(dialog.GetRetractButton()->GetName(), "ID_RADIOBUTTON2");
    EXPECT_EQ(dialog.GetImmediateButton()->GetName(), "ID_RADIOBUTTON3");
    EXPECT_EQ(dialog.GetCursorBackButton()->GetName(), "ID_RADIOBUTTON1");
    EXPECT_TRUE(dialog.GetCautionPicture()->GetBitmap().IsOk());
    EXPECT_NE(dialog.FindWindow(wxID_OK), nullptr);
    EXPECT_NE(dialog.FindWindow(wxID_CANCEL), nullptr);
    auto* label = wxDynamicCast(dialog.FindWindowByName("ID_STATICTEXT7", &dialog), wxStaticText);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetLabel(), "Save Z level");
}

TEST_F(RunFromDialogTest, ShowsTheWarningsTheFlagsCallFor)
{
    // Each flag alone and then both together, since the two sets of warnings must also get along.
    for (std::uint32_t flags : {PrgExecState::kMoved, PrgExecState::kLineChanged,
                                PrgExecState::kMoved | PrgExecState::kLineChanged}) {
        RunFromDialog dialog(nullptr);
        RunFromWarnings shown;
        // Visibility is read during the run because the flags arrive with Run, not with the
        // constructor.
        const int result = Run(dialog, flags,
                               {Do([&] {
                                    shown.cautionPicture = dialog.GetCautionPicture()->IsShown();
                                    shown.caution = dialog.GetCautionText()->IsShown();
                                    shown.cursorPicture = dialog.GetCursorPicture()->IsShown();
                                    shown.cursorWarning = dialog.GetCursorText()->IsShown();
                                }),
                                Press(dialog, wxID_CANCEL)});
        EXPECT_EQ(result, 0);
        // The expectation comes from the same rule function the program offers, so this checks
        // that the window follows the rule, not the rule itself.
        const RunFromWarnings expected = RunFromWarningsFor(flags);
        EXPECT_EQ(shown.cautionPicture, expected.cautionPicture) << flags;
        EXPECT_EQ(shown.caution, expected.caution) << flags;
        EXPECT_EQ(shown.cursorPicture, expected.cursorPicture) << flags;
        EXPECT_EQ(shown.cursorWarning, expected.cursorWarning) << flags;
    }
}

TEST_F(RunFromDialogTest, StartImmediatelyClearsTheRapidBoxAndOkStoresEverything)
{
    RunFromDialog dialog(nullptr);
    // Both start as false, so a step that never ran fails its check instead of passing unseen.
    bool disabledWhileImmediate = false;
    bool restoredByRetract = false;
    // Clicks take effect through the event loop, so a WaitFor follows wherever the next step
    // depends on the result. The order matters: start immediately clears and disables the rapid
    // box, retract brings the tick back, and the second start immediately clears it again, which
    // is the state OK stores.
    const int result = Run(
        dialog, PrgExecState::kMoved,
        Steps({{Click(dialog.GetImmediateButton()),
               WaitFor([&] { return dialog.GetImmediateButton()->GetValue(); }),
               WaitFor([&] { return !dialog.GetRapidBox()->IsEnabled(); }),
               Do([&] { disabledWhileImmediate = !dialog.GetRapidBox()->GetValue(); }),
               Click(dialog.GetRetractButton()), WaitFor([&] { return dialog.GetRapidBox()->IsEnabled(); }),
               Do([&] { restoredByRetract = dialog.GetRapidBox()->GetValue(); }),
               Click(dialog.GetImmediateButton()),
               WaitFor([&] { return !dialog.GetRapidBox()->IsEnabled(); })},
              TypeOver(dialog.GetSafeZField(), "-5.5"),
              TypeOver(dialog.GetFeedField(), "1500"),
              {Press(dialog, wxID_OK)}}));
    EXPECT_TRUE(disabledWhileImmediate);
    EXPECT_TRUE(restoredByRetract);
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(dialog.IsRapidXY());
    EXPECT_FALSE(axes_.RunFromRapid);
    // A negative level is accepted as typed.
    EXPECT_EQ(axes_.SafeZLevel, -5.5);
    EXPECT_EQ(ActiveState().GetVarByLetter('F'), 1500.0);
    // The value has to reach the file as well as memory; the file's lines end in CR LF.
    EXPECT_NE(OnDisk().find("SafeZLevel=-5.5\r\n"), std::string::npos) << OnDisk();
}

TEST_F(RunFromDialogTest, CursorBackAnswersThreeAndStillStoresTheValues)
{
    RunFromDialog dialog(nullptr);
    const int result = Run(dialog, PrgExecState::kLineChanged,
                           Steps({{Click(dialog.GetCursorBackButton()),
                                  WaitFor([&] { return dialog.GetCursorBackButton()->GetValue(); })},
                                 TypeOver(dialog.GetSafeZField(), "30"),
                                 {Press(dialog, wxID_OK)}}));
    // Cursor back has its own answer but still goes through the storing of OK: safe Z becomes 30,
    // and the untouched feed field gives back its 400.
    EXPECT_EQ(result, 3);
    EXPECT_TRUE(dialog.IsRapidXY());
    EXPECT_TRUE(axes_.RunFromRapid);
    EXPECT_EQ(axes_.SafeZLevel, 30.0);
    EXPECT_EQ(ActiveState().GetVarByLetter('F'), 400.0);
}

TEST_F(RunFromDialogTest, CancelChangesNothingButTheRapidChoiceStartImmediatelyStored)
{
    // Starts unticked, so a true at the end can only come from the click in the script.
    axes_.RunFromRapid = false;
    RunFromDialog dialog(nullptr);
    const int result =
        Run(dialog, PrgExecState::kMoved,
            Steps({{Click(dialog.GetRapidBox()), WaitFor([&] { return dialog.GetRapidBox()->GetValue(); }),
                   Click(dialog.GetImmediateButton()),
                   WaitFor([&] { return !dialog.GetRapidBox()->IsEnabled(); })},
                  TypeOver(dialog.GetSafeZField(), "99"),
                  {Press(dialog, wxID_CANCEL)}}));
    EXPECT_EQ(result, 0);
    EXPECT_EQ(axes_.SafeZLevel, 20.0);
    EXPECT_EQ(ActiveState().GetVarByLetter('F'), 400.0);
    EXPECT_TRUE(axes_.RunFromRapid); // the ticked box, stored when start-immediately was chosen
    // The typed 99 must not have reached the file either.
    EXPECT_EQ(OnDisk().find("SafeZLevel=99"), std::string::npos);
}

TEST_F(RunFromDialogTest, AnEmptyFeedIsRefusedAndTheDialogStays)
{
    std::vector<std::string> messages;
    // Catches the refusal text instead of showing a box that would wait for an operator. The
    // handler is global, so the previous one is kept for putting back.
    const MessageBoxHandler previous =
        SetMessageBoxHandler([&](std::string_view, std::string_view text) { messages.emplace_back(text); });
    RunFromDialog dialog(nullptr);
    wxTextCtrl* feed = dialog.GetFeedField();
    bool stillOpen = false;
    const int result =
        Run(dialog, PrgExecState::kMoved,
            Steps({{Do([feed] { feed->SetFocus(); }),
                   WaitFor([feed] { return wxWindow::FindFocus() == feed; }), Do([feed] {
                       // Select all and Backspace empty the field the way a user would. Focus is
                       // awaited before this, as the key goes to whichever window holds it.
                       feed->SelectAll();
                       PressKey(WXK_BACK);
                   }),
                   WaitFor([feed] { return feed->GetValue().empty(); }), Press(dialog, wxID_OK),
                   WaitFor([&] { return !messages.empty(); }), Do([&] { stillOpen = dialog.IsModal(); })},
                  TypeOver(feed, "2500"),
                  {Press(dialog, wxID_OK)}}));
    // Put back before the first ASSERT, which could leave the test early with a handler still
    // pointing at the local list.
    SetMessageBoxHandler(previous);
    EXPECT_TRUE(stillOpen);
    ASSERT_EQ(messages.size(), 1u);
    // The empty quotes are the refused text, and 3000.0 is the limit from the fixture.
    EXPECT_EQ(messages[0], "\"\" cannot be used here. Please enter a number from 0.0 to 3000.0.");
    // The same run goes on after the refusal: 2500 is within range, and retract, never changed,
    // answers 2.
    EXPECT_EQ(result, 2);
    EXPECT_EQ(ActiveState().GetVarByLetter('F'), 2500.0);
}

// Without the approach's macro its choice is greyed, saying why, and start immediately is chosen.
TEST_F(RunFromDialogTest, WithoutThePrgResumeMacroRetractIsGreyed)
{
    // The macro must be gone before the dialog is built, because the choices are already greyed
    // and set when the constructor returns.
    std::filesystem::remove(dir_.Root() / resumeMacro_);
    RunFromDialog dialog(nullptr);
    EXPECT_FALSE(dialog.GetRetractButton()->IsEnabled());
    EXPECT_EQ(dialog.GetRetractButton()->GetToolTipText().utf8_string(), ResumeMacroMissingText());
    EXPECT_TRUE(dialog.GetImmediateButton()->GetValue());
    // Start immediately chosen by the dialog itself disables the box just as a click on it does.
    EXPECT_FALSE(dialog.GetRapidBox()->IsEnabled());
    EXPECT_TRUE(dialog.GetCursorBackButton()->IsEnabled());
    EXPECT_EQ(Run(dialog, PrgExecState::kLineChanged, {Press(dialog, wxID_OK)}), 1);

    // With it, retract is the choice, as ever.
    dir_.Write(resumeMacro_, "%\nM99\n");
    // A new dialog is needed, as the first was built without the macro.
    RunFromDialog withMacro(nullptr);
    EXPECT_TRUE(withMacro.GetRetractButton()->IsEnabled());
    EXPECT_TRUE(withMacro.GetRetractButton()->GetValue());
}

} // namespace
} // namespace talvex

// The main window's coordinate choices and the park toggle in a real window.
#include "ui/main/frame/FrameFixture.h"

#include "core/GuiParameters.h"
#include "core/MessageBoxHook.h"
#include "machine/AxisParameters.h"
#include "machine/BackEnd.h"
#include "machine/MachineState.h"
#include "support/FakeBackEnd.h"
#include "support/ModalAnswerer.h"
#include "ui/dialogs/operation/RotateDialog.h"
#include "ui/main/control/MainWindowState.h"
#include "ui/main/frame/FrameMachineSide.h"
#include "ui/main/frame/FrameProgramSide.h"
#include "ui/main/registry/GUI_Handler.h"
#include "ui/widgets/AngularMeter.h"

#include <wx/choice.h>
#include <wx/statbmp.h>
#include <wx/tglbtn.h>

#include <cstring>

namespace talvex {
namespace {

// Drives the real main window to check how it shows the coordinate system in force, how the park
// toggle follows its move, and what the rotation dialog sends and stores. Each test prepares state
// that lives outside the window, such as the active machine state and the axis or GUI parameters,
// then builds the window, triggers a handler and reads back widgets, ActionState and the calls
// recorded by a fake back end. That fake is a local of the test body installed through a global
// setter, so both fixtures clear the pointer in TearDown. Actions end only when events are pumped,
// so the checks for a running action come before the pumping.
class FrameOffsetSideTest : public test::FrameFixture {
protected:
    void TearDown() override
    {
        // The test's fake back end is already destroyed here, so the pointer goes before the base
        // class takes the window down.
        SetActiveBackEnd(nullptr);
        test::FrameFixture::TearDown();
    }
};

TEST_F(FrameOffsetSideTest, TheThreeChoicesListEverySystemWithItsComment)
{
    // Set before Build, because the texts are checked before UpdateOffset is called. Comment k
    // belongs to item k + 1, since G53 takes item 0: "Fixture 2" at index 4 shows up as G58. An
    // empty comment gives "workpiece offset".
    GetAxisParameters().OffsetComments = {"Vise", "", "", "", "Fixture 2", ""};
    Talvex2Frame& frame = Build();
    const std::vector<wxString> expected = {"G53 (machine coordinates)", "G54 (Vise)",
                                            "G55 (workpiece offset)",    "G56 (workpiece offset)",
                                            "G57 (workpiece offset)",    "G58 (Fixture 2)",
                                            "G59 (workpiece offset)"};
    for (wxChoice* choice : {frame.choice2, frame.choice3, frame.choice4}) {
        // Fatal on a wrong count, so the loop below never asks for an item past the end.
        ASSERT_EQ(choice->GetCount(), expected.size()) << choice->GetName();
        for (unsigned k = 0; k < expected.size(); ++k)
            EXPECT_EQ(choice->GetString(k), expected[k]) << choice->GetName() << " item " << k;
    }
    // Every choice and exactly one offset button follow the system in force.
    ActiveState().SetCurrOffsetFromFile(3);
    frame.UpdateOffset(true);
    for (wxChoice* choice : {frame.choice2, frame.choice3, frame.choice4})
        EXPECT_EQ(choice->GetSelection(), 3) << choice->GetName();
    // Counting from G53 as 0, system 3 is G56. The seven keys have consecutive ids, so only KeyG53
    // + 3 may be on.
    for (int index = 0; index < 7; ++index)
        EXPECT_EQ(frame.guiHandler->GetControlState(GUI_Handler::KeyG53 + index), index == 3) << index;
    // The active state is not owned by the window, so it is put back for whatever test runs next.
    ActiveState().SetCurrOffsetFromFile(0);
}

TEST_F(FrameOffsetSideTest, TheParkToggleShowsItsMoveUntilThePollSeesTheEnd)
{
    std::vector<std::string> boxes;
    // Collects the text of a refusal instead of letting a box block the test. The handler holds a
    // reference to boxes, so it is removed right after the click.
    SetMessageBoxHandler([&](std::string_view, std::string_view text) { boxes.emplace_back(text); });
    Talvex2Frame& frame = Build();
    Show();
    test::FakeBackEnd backEnd;
    SetActiveBackEnd(&backEnd);
    AxisParameters& axes = GetAxisParameters();
    // The range of -500 to 500 leaves room for the park position of 100 set below.
    for (AxisRecord& axis : axes.Axes) {
        axis.MinPosition = -500;
        axis.MaxPosition = 500;
    }
    axes.ParkPos[0] = 100;
    ActiveState().SetModalFlag(9, true); // homed
    // Reported as running before the click, so that the poll cannot take the move for finished at
    // once.
    backEnd.SetRunState(kRunExecuting);

    // A synthetic event does not flip the button as a real click would, so the value is set first;
    // SetValue itself sends no event.
    frame.toggleButton4->SetValue(true);
    wxCommandEvent click(wxEVT_TOGGLEBUTTON, frame.toggleButton4->GetId());
    click.SetEventObject(frame.toggleButton4);
    frame.toggleButton4->GetEventHandler()->ProcessEvent(click);
    SetMessageBoxHandler({});
    ASSERT_TRUE(boxes.empty()) << boxes.front();
    ASSERT_EQ(frame.MachineSide().state.ActionState, kActionJog) << backEnd.Text();
    EXPECT_NE(backEnd.Text().find("MoveTo X100.0"), std::string::npos) << backEnd.Text();
    EXPECT_TRUE(frame.toggleButton4->GetValue());

    // Gives the poll time to run while the back end still reports the move; the toggle has to stay
    // down.
    test::PumpEvents(100);
    EXPECT_TRUE(frame.toggleButton4->GetValue()) << "still moving";
    backEnd.SetRunState(0);
    EXPECT_TRUE(test::PumpUntil([&] { return !frame.toggleButton4->GetValue(); }));
    EXPECT_EQ(frame.MachineSide().state.ActionState, kActionNone);
    ActiveState().SetModalFlag(9, false);
}

class FrameRotationTest : public test::FrameFilesFixture {
protected:
    void TearDown() override
    {
        SetActiveBackEnd(nullptr);
        test::FrameFilesFixture::TearDown();
    }
    // The rotation button's road, the dialog answered by the steps.
    void Rotate(test::ModalAnswerer& answerer, const std::function<std::vector<test::ModalStep>(RotateDialog&)>& steps)
    {
        // The steps need the dialog itself, so they are made once it is open. A dialog of another
        // type is cancelled, which ends its modal loop instead of hanging the test.
        answerer.Script([steps](wxDialog& dialog) -> std::vector<test::ModalStep> {
            auto* rotate = dynamic_cast<RotateDialog*>(&dialog);
            EXPECT_NE(rotate, nullptr) << dialog.GetTitle();
            if (!rotate)
                return {test::Press(dialog, wxID_CANCEL)};
            return steps(*rotate);
        });
        wxCommandEvent click(wxEVT_BUTTON);
        frame_->OnRotate(click);
        EXPECT_EQ(answerer.Pending(), 0U);
    }
    static void Step(RotateDialog& dialog, const char* name)
    {
        // The assertion returns from Step only; the calling step carries on after a missing
        // button.
        wxWindow* button = wxWindow::FindWindowByName(name, &dialog);
        ASSERT_NE(button, nullptr) << name;
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(click);
    }
    static bool SamePicture(const wxBitmap& a, const wxBitmap& b)
    {
        // Equal sizes keep memcmp within both buffers. A bitmap that is not OK never matches, not
        // even another such one.
        if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize())
            return false;
        const wxImage x = a.ConvertToImage(), y = b.ConvertToImage();
        const std::size_t bytes = static_cast<std::size_t>(x.GetWidth()) * static_cast<std::size_t>(x.GetHeight());
        // Colour takes three bytes a pixel and alpha one, so a 10 x 10 picture compares 300 and
        // 100 bytes. Alpha is read only once both pictures are known to have it.
        return std::memcmp(x.GetData(), y.GetData(), 3 * bytes) == 0 && x.HasAlpha() == y.HasAlpha() &&
               (!x.HasAlpha() || std::memcmp(x.GetAlpha(), y.GetAlpha(), bytes) == 0);
    }
    // Keeps, in call order, just the calls starting with ExecuteMdi or MoveTo, so other traffic to
    // the back end cannot upset the comparisons.
    std::vector<std::string> MdiLines(const test::FakeBackEnd& backEnd) const
    {
        std::vector<std::string> lines;
        for (const std::string& call : backEnd.Calls())
            if (call.rfind("ExecuteMdi", 0) == 0 || call.rfind("MoveTo", 0) == 0)
                lines.push_back(call);
        return lines;
    }
};

TEST_F(FrameRotationTest, ExecuteSendsTheLineCancelNothingAndBothStoreThePlace)
{
    Talvex2Frame& frame = Build();
    Show();
    test::FakeBackEnd backEnd;
    backEnd.state = kStatusDemo; // no start-up macro
    // With the run already reported as done, the follow-up can end the MDI line without any
    // further change to the fake.
    backEnd.SetRunState(kRunDone);
    SetActiveBackEnd(&backEnd);
    GuiParameters& gui = GetGuiParameters();
    // Width and height come first, then the position: the dialog is expected to open at (140, 90).
    gui.SaveWindowPosAndSize(kRotationWindow, 300, 200, 140, 90, false);
    frame.ProgramSide().state.ProgramStartTime = 0; // the last MDI line, long ago
    const std::int64_t started = SystemWallSeconds()();
    test::ModalAnswerer answerer;
    // Filled inside the dialog after its move, and compared with the stored slot once the dialog
    // is gone.
    wxRect shown;
    Rotate(answerer, [&](RotateDialog& dialog) -> std::vector<test::ModalStep> {
        return {test::WaitFor([&dialog] { return dialog.IsShownOnScreen(); }), test::Do([&] {
                    EXPECT_EQ(dialog.GetPosition(), wxPoint(140, 90));
                    EXPECT_TRUE(SamePicture(dialog.IconPlace()->GetBitmap(), frame.jogImages.GetBitmap(11)))
                        << "the axis cross";
                    EXPECT_EQ(dialog.WorkpieceGauge()->GetValue(), 0);
                    Step(dialog, "ID_WP90");
                    EXPECT_EQ(dialog.WorkpieceGauge()->GetValue(), 90);
                    EXPECT_EQ(dialog.WorkpieceGauge()->Scale().AngleOf(90), 90) << "the needle points up";
                    dialog.Move(160, 110);
                    shown = dialog.GetRect();
                }),
                test::Press(dialog, wxID_OK)};
    });
    EXPECT_EQ(MdiLines(backEnd), std::vector<std::string>{"ExecuteMdi \"G17 G68 R90.0\""});
    // Checked before any further events are pumped, as the follow-up resets the action.
    EXPECT_EQ(frame.MachineSide().state.ActionState, kActionMdi);
    // The line's elapsed time counts from its own start, as an MDI line's does.
    EXPECT_GE(frame.ProgramSide().state.ProgramStartTime, started);
    const WindowSlot& slot = gui.Slot(kRotationWindow);
    EXPECT_EQ(wxRect(slot.x, slot.y, slot.width, slot.height), shown);

    // The follow-up ends the line.
    ASSERT_TRUE(test::PumpUntil([&] { return frame.MachineSide().state.ActionState == kActionNone; }));

    // Cancel after steps sends nothing and moves nothing, and the place is stored all the same.
    Rotate(answerer, [&](RotateDialog& dialog) -> std::vector<test::ModalStep> {
        return {test::WaitFor([&dialog] { return dialog.IsShownOnScreen(); }), test::Do([&] {
                    EXPECT_EQ(dialog.GetPosition(), wxPoint(160, 110));
                    Step(dialog, "ID_WM90");
                    Step(dialog, "ID_AP90");
                    dialog.Move(180, 130);
                }),
                test::Press(dialog, wxID_CANCEL)};
    });
    // The fake's record spans both dialogs, so the one line left is the 90 degree rotation sent by
    // the first.
    EXPECT_EQ(MdiLines(backEnd).size(), 1U);
    EXPECT_EQ(frame.MachineSide().state.ActionState, kActionNone);
    EXPECT_EQ(wxPoint(gui.Slot(kRotationWindow).x, gui.Slot(kRotationWindow).y), wxPoint(180, 130));
}

} // namespace
} // namespace talvex

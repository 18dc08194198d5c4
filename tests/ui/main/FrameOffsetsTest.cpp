// The main window's coordinate choices and the park toggle in a real window.
#include "FrameFixture.h"

#include "core/MessageBoxHook.h"
#include "machine/AxisParameters.h"
#include "machine/BackEnd.h"
#include "machine/MachineState.h"
#include "support/FakeBackEnd.h"
#include "ui/main/FrameMachineSide.h"
#include "ui/main/GUI_Handler.h"
#include "ui/main/MainWindowState.h"

#include <wx/choice.h>
#include <wx/tglbtn.h>

namespace talvex {
namespace {

// Drives the real main window through process-wide machine state and checks what its controls
// show. One test compares the lists and selection of the three coordinate choices with the offset
// in force; the other clicks the park toggle and steers the move's end through a fake back end's
// run state. Both set the state back by hand, since it outlives the frame.
class FrameOffsetsTest : public test::FrameFixture {
protected:
    void TearDown() override
    {
        // A test's own back end is already destroyed here, so the pointer is cleared before the
        // base class takes the frame down.
        SetActiveBackEnd(nullptr);
        test::FrameFixture::TearDown();
    }
};

TEST_F(FrameOffsetsTest, TheThreeChoicesListEverySystemWithItsComment)
{
    // The six comments belong to G54 to G59, so entry 4 names G58. An empty one gives "workpiece
    // offset", and G53 has a fixed text.
    GetAxisParameters().OffsetComments = {"Vise", "", "", "", "Fixture 2", ""};
    Talvex2Frame& frame = Build();
    const std::vector<wxString> expected = {"G53 (machine coordinates)", "G54 (Vise)",
                                            "G55 (workpiece offset)",    "G56 (workpiece offset)",
                                            "G57 (workpiece offset)",    "G58 (Fixture 2)",
                                            "G59 (workpiece offset)"};
    for (wxChoice* choice : {frame.choice2, frame.choice3, frame.choice4}) {
        // Stops the test on a wrong count, so GetString below stays within the list.
        ASSERT_EQ(choice->GetCount(), expected.size()) << choice->GetName();
        for (unsigned k = 0; k < expected.size(); ++k)
            EXPECT_EQ(choice->GetString(k), expected[k]) << choice->GetName() << " item " << k;
    }
    // Every choice and exactly one offset button follow the system in force.
    ActiveState().SetCurrOffsetFromFile(3);
    frame.UpdateOffset(true);
    for (wxChoice* choice : {frame.choice2, frame.choice3, frame.choice4})
        EXPECT_EQ(choice->GetSelection(), 3) << choice->GetName();
    // Counts from G53 at 0, so system 3 is G56. The sum relies on the seven key ids being
    // consecutive.
    for (int index = 0; index < 7; ++index)
        EXPECT_EQ(frame.guiHandler->GetControlState(GUI_Handler::KeyG53 + index), index == 3) << index;
    ActiveState().SetCurrOffsetFromFile(0);
}

TEST_F(FrameOffsetsTest, TheParkToggleShowsItsMoveUntilThePollSeesTheEnd)
{
    std::vector<std::string> boxes;
    // Collects message texts instead of opening boxes that would block the test; a refused move
    // then shows its reason in the assertion below.
    SetMessageBoxHandler([&](std::string_view, std::string_view text) { boxes.emplace_back(text); });
    Talvex2Frame& frame = Build();
    Show();
    test::FakeBackEnd backEnd;
    SetActiveBackEnd(&backEnd);
    AxisParameters& axes = GetAxisParameters();
    // Wide limits keep the park position of 100 inside the travel.
    for (AxisRecord& axis : axes.Axes) {
        axis.MinPosition = -500;
        axis.MaxPosition = 500;
    }
    axes.ParkPos[0] = 100;
    ActiveState().SetModalFlag(9, true); // homed
    // Set before the click, so the poll cannot take the move as finished at once.
    backEnd.SetRunState(kRunExecuting);

    // SetValue sends no event, so the button is put down first and the event is then sent by hand.
    frame.toggleButton4->SetValue(true);
    wxCommandEvent click(wxEVT_TOGGLEBUTTON, frame.toggleButton4->GetId());
    click.SetEventObject(frame.toggleButton4);
    frame.toggleButton4->GetEventHandler()->ProcessEvent(click);
    // The handler refers to the local boxes, so it goes before the first ASSERT, which could leave
    // the test early.
    SetMessageBoxHandler({});
    ASSERT_TRUE(boxes.empty()) << boxes.front();
    ASSERT_EQ(frame.MachineSide().state.ActionState, kActionJog) << backEnd.Text();
    EXPECT_NE(backEnd.Text().find("MoveTo X100.0"), std::string::npos) << backEnd.Text();
    EXPECT_TRUE(frame.toggleButton4->GetValue());

    test::PumpEvents(100);
    EXPECT_TRUE(frame.toggleButton4->GetValue()) << "still moving";
    backEnd.SetRunState(0);
    // Pumps until the poll has released the toggle, at most 50 rounds, so a missed end fails below
    // instead of hanging.
    for (int i = 0; i < 50 && frame.toggleButton4->GetValue(); ++i)
        test::PumpEvents(20);
    EXPECT_FALSE(frame.toggleButton4->GetValue());
    EXPECT_EQ(frame.MachineSide().state.ActionState, kActionNone);
    ActiveState().SetModalFlag(9, false);
}

} // namespace
} // namespace talvex

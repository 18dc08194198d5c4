/*
 * Drives the main window's machine side through its start-up into the simulation, the spindle
 * tooltips, homing, the missing-adapter question and the connection notice. A modal box would hold
 * up the test, so its answers are queued on a ModalAnswerer before the call that opens it and are
 * used up in that order. Seen() then tells which boxes came, and Pending() how many answers are
 * left over. The link test makes a FakeBackEnd the active back end and lets the window's own poll
 * react to it.
 */
#include "ui/main/frame/FrameMachineSide.h"

#include "core/GuiParameters.h"
#include "core/ParameterFiles.h"
#include "machine/BackEnd.h"
#include "machine/MachineSettings.h"
#include "motion/Simulation.h"
#include "support/FakeBackEnd.h"
#include "support/ModalAnswerer.h"
#include "ui/dialogs/common/DontAnoyMsgBox.h"
#include "ui/dialogs/hardware/InformeDialog.h"
#include "ui/main/frame/FrameFixture.h"
#include "views/CoordDisplay.h"

#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/statbmp.h>

namespace talvex {
namespace {

using test::Do;
using test::FakeBackEnd;
using test::ModalAnswerer;
using test::ModalStep;
using test::Press;
using test::PumpEvents;

class FrameMachineSideTest : public test::FrameFixture {};

TEST_F(FrameMachineSideTest, FreshStartRunsInDemoModeAndShowsEachNoticeUntilSilenced)
{
    // The open has to fail: this proves that no stored settings file takes part in the fresh
    // start.
    ASSERT_FALSE(OpenParameterFile(GetParameterFile(ParamFile::GuiSettings), "GuiSettings.txt"));
    GetGuiParameters().ClearDontAnoyFlags();
    GetMachineSettings().DemoMode = 0;
    Talvex2Frame& frame = Build();
    Show();

    ModalAnswerer answerer;
    // Nothing chosen: the hardware selection opens first; its Cancel leaves demo mode.
    answerer.Answer(wxID_CANCEL);
    // The first notice is ticked "don't show again", the second only confirmed.
    answerer.Script([](wxDialog& box) -> std::vector<ModalStep> {
        // The cast relies on the queue order, which pairs this script with the second box. The
        // tick must come before the OK press, as the box is gone afterwards.
        return {Do([&box] { static_cast<DontAnoyMsgBox&>(box).GetDontShowBox()->SetValue(true); }),
                Press(box, wxID_OK)};
    });
    answerer.Script([](wxDialog& box) -> std::vector<ModalStep> { return {Press(box, wxID_OK)}; });
    int demoLines = 0;
    // InitMachine() returns only once all three boxes are answered, so the checks below see the
    // finished start-up.
    demoLines = LinesWhile("Program runs in DEMO MODE", [&] { frame.InitMachine(); });

    EXPECT_EQ(demoLines, 1);
    EXPECT_EQ(ActiveBackEnd(), frame.simulation.get());
    // Addresses are compared, so an equal copy of the simulation's state would not pass.
    EXPECT_EQ(&ActiveState(), &SimState());
    EXPECT_EQ(GetMachineSettings().DemoMode, 1);
    ASSERT_EQ(answerer.Seen().size(), 3u);
    EXPECT_EQ(answerer.Seen()[0].title, "Select Controller Hardware");
    EXPECT_EQ(answerer.Seen()[1].title, "Important information");
    EXPECT_EQ(answerer.Seen()[2].title, "Additional hint");
    // The status pictures on every page show the demo state.
    for (const char* name : {"ID_STATICBITMAP2", "ID_STATICBITMAP5", "ID_STATICBITMAP3", "ID_STATICBITMAP8"}) {
        wxStaticBitmap* picture = frame.FindControl<wxStaticBitmap>(name);
        ASSERT_NE(picture, nullptr) << name;
        EXPECT_EQ(picture->GetToolTipText(), "Software runs in demo mode\n(no hardware connected)") << name;
    }

    // A second start-up shows only the notice that was not silenced.
    answerer.Script([](wxDialog& box) -> std::vector<ModalStep> { return {Press(box, wxID_OK)}; });
    frame.InitMachine();
    // Three boxes before and one now make 4. With DemoMode now 1 the hardware selection stays
    // away, and the ticked notice is skipped, so index 3 is the hint.
    ASSERT_EQ(answerer.Seen().size(), 4u);
    EXPECT_EQ(answerer.Seen()[3].title, "Additional hint");
    EXPECT_EQ(answerer.Pending(), 0u);
    EXPECT_EQ(frame.MachineSide().guard.Count(), 0);
}

// The spindle buttons of the program and jog pages say which way each turns the spindle.
TEST_F(FrameMachineSideTest, SpindleButtonsSayWhichWayTheyTurn)
{
    // The window is never shown here, so the tooltips must be in place once it is built.
    Talvex2Frame& frame = Build();
    for (wxBitmapButton* button : {frame.bitmapButton1, frame.bitmapButton51, frame.bitmapButton47}) {
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetToolTipText(), "Turn on/off the spindle clockwise") << button->GetName();
    }
    for (wxBitmapButton* button : {frame.bitmapButton23, frame.bitmapButton18, frame.bitmapButton48}) {
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->GetToolTipText(), "Turn on/off the spindle counterclockwise") << button->GetName();
    }
}

TEST_F(FrameMachineSideTest, AHomeButtonHomesItsAxisAndAnIdOfNoAxisNothing)
{
    Talvex2Frame& frame = Build();
    // A reference, so each check reads the current state and not the one at the start.
    const int& action = frame.MachineSide().state.ActionState;
    ModalAnswerer answerer;
    answerer.Answer(wxID_OK); // "Homing axis Z"
    wxCommandEvent none(wxEVT_BUTTON, wxID_ANY);
    frame.OnHomeAxisButton(none);
    EXPECT_EQ(action, kActionNone);
    // The queued answer is still unused here; a box opened by mistake would have taken it and
    // appeared in Seen().
    EXPECT_TRUE(answerer.Seen().empty());

    // Axis indices count from 0, so 2 is Z.
    wxCommandEvent z(wxEVT_BUTTON, CoordDisplay::AxisButtonId(2));
    frame.OnHomeAxisButton(z);
    EXPECT_EQ(action, kActionHoming);
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].title, "Homing");
}

TEST_F(FrameMachineSideTest, TheNoAdapterQuestionReadsWhole)
{
    Talvex2Frame& frame = Build();
    ModalAnswerer answerer;
    answerer.Answer(wxID_OK); // demo mode
    EXPECT_TRUE(frame.MachineSide().AskNetworkProblem());
    ASSERT_EQ(answerer.Seen().size(), 1u);
    EXPECT_EQ(answerer.Seen()[0].title, "Network problem");
    // Searches for the end of one sentence and the whole next one, so a message cut off before
    // them fails.
    const std::string& text = answerer.Seen()[0].message;
    EXPECT_NE(text.find("notebooks). Then restart the software."), std::string::npos) << text;
}

TEST_F(FrameMachineSideTest, PollShowsTheConnectionNoticeWhileTheLinkIsBad)
{
    Talvex2Frame& frame = Build();
    Show();
    FakeBackEnd link;
    link.connectionBad = true;
    SetActiveBackEnd(&link);
    ASSERT_TRUE(test::PumpUntil([&] { return frame.MachineSide().Notice() != nullptr; }));
    InformeDialog* notice = frame.MachineSide().Notice();
    ASSERT_NE(notice, nullptr);
    PumpEvents(100);
    EXPECT_EQ(frame.MachineSide().Notice(), notice) << "one notice per outage";
    EXPECT_TRUE(notice->IsShown());
    // A modal box would have disabled its parent; the operator can still use the window while this
    // notice is up.
    EXPECT_TRUE(frame.IsEnabled());

    link.connectionBad = false;
    EXPECT_TRUE(test::PumpUntil([&] { return frame.MachineSide().Notice() == nullptr; }));
    // The fake link is a local object, so the active back end must point elsewhere before the test
    // returns.
    SetActiveBackEnd(frame.simulation.get());
}

} // namespace
} // namespace talvex

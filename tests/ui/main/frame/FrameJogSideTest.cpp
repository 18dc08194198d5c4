// The main window's jog buttons pressed and held with real mouse events, and the axis layout of
// a mill and a plasma cutter.
#include "ui/main/frame/FrameFixture.h"

#include "machine/AxisConfig.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/BackEnd.h"
#include "machine/MachineSettings.h"
#include "support/FakeBackEnd.h"
#include "ui/main/control/MainWindowState.h"
#include "ui/main/frame/FrameJogSide.h"
#include "ui/main/frame/FrameMachineSide.h"
#include "views/CoordDisplay.h"

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include <wx/bmpbuttn.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/slider.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace talvex {
namespace {

class FrameJogSideTest : public test::FrameFixture {
protected:
    void TearDown() override
    {
        SetActiveBackEnd(nullptr);
        test::FrameFixture::TearDown();
    }
    // The back end's jog calls; the poll sends outputs besides.
    static std::vector<std::string> JogCalls(const test::FakeBackEnd& backEnd)
    {
        std::vector<std::string> jogs;
        for (const std::string& call : backEnd.Calls())
            if (call.rfind("Jog", 0) == 0 || call == "StopJog")
                jogs.push_back(call);
        return jogs;
    }
    // Pumps until the back end has `count` jog calls, and then a little for any beyond them.
    static void WaitForJogCalls(const test::FakeBackEnd& backEnd, std::size_t count)
    {
        EXPECT_TRUE(test::PumpUntil([&] { return JogCalls(backEnd).size() >= count; })) << count;
        test::PumpEvents(30);
    }
};

wxPoint CentreOf(wxWindow* window)
{
    const wxRect rect = window->GetScreenRect();
    return rect.GetLeftTop() + wxPoint(rect.width / 2, rect.height / 2);
}

TEST_F(FrameJogSideTest, PressAndHoldOnARealJogButton)
{
    Talvex2Frame& frame = Build();
    Show();
    frame.notebook1->SetSelection(static_cast<std::size_t>(frame.notebook1->FindPage(frame.panel3)));
    ASSERT_TRUE(test::WaitForDrawing(frame)); // the page laid out where the clicks go
    test::FakeBackEnd backEnd;
    SetActiveBackEnd(&backEnd);
    ASSERT_TRUE(frame.jogXUp->IsShownOnScreen());
    ASSERT_TRUE(frame.jogXUp->IsEnabled());

    wxUIActionSimulator mouse;
    // A press inside starts; leaving the button stops; the release outside sends nothing more.
    mouse.MouseMove(CentreOf(frame.jogXUp));
    mouse.MouseDown();
    WaitForJogCalls(backEnd, 1);
    ASSERT_EQ(JogCalls(backEnd).size(), 1U);
    EXPECT_EQ(JogCalls(backEnd)[0].rfind("Jog 0 +", 0), 0U) << JogCalls(backEnd)[0];
    EXPECT_EQ(frame.MachineSide().state.ActionState, kActionJog);
    mouse.MouseMove(CentreOf(frame.listBox1));
    WaitForJogCalls(backEnd, 2);
    mouse.MouseUp();
    test::PumpEvents(100);
    ASSERT_EQ(JogCalls(backEnd).size(), 2U);
    EXPECT_EQ(JogCalls(backEnd)[1], "StopJog");
    EXPECT_EQ(frame.MachineSide().state.ActionState, kActionNone);

    // A press reported while the pointer is outside the button starts nothing.
    wxMouseEvent outside(wxEVT_LEFT_DOWN);
    outside.SetEventObject(frame.jogXUp);
    frame.jogXUp->GetEventHandler()->ProcessEvent(outside);
    test::PumpEvents(50);
    EXPECT_EQ(JogCalls(backEnd).size(), 2U);

    // While a direct move runs the press is refused, but its release stops the move.
    frame.MachineSide().state.ActionState = kActionJog;
    mouse.MouseMove(CentreOf(frame.jogYUp));
    mouse.MouseClick();
    WaitForJogCalls(backEnd, 3);
    ASSERT_EQ(JogCalls(backEnd).size(), 3U);
    EXPECT_EQ(JogCalls(backEnd)[2], "StopJog");
    EXPECT_EQ(frame.MachineSide().state.ActionState, kActionNone);
}

// An e-stop, an alarm (a drive fault) or an open door while a jog button is held: the stop greys
// the button, so its release never comes. The jog ends there, the stop's own step runs (the
// outputs off), and after the release the window jogs again.
TEST_F(FrameJogSideTest, AStopWhileAJogButtonIsHeldEndsTheJogAndTheWindowJogsAfterTheRelease)
{
    Talvex2Frame& frame = Build();
    Show();
    frame.notebook1->SetSelection(static_cast<std::size_t>(frame.notebook1->FindPage(frame.panel3)));
    ASSERT_TRUE(test::WaitForDrawing(frame));
    frame.timer1.Stop(); // the test ticks the poll itself
    const auto tick = [&] {
        wxTimerEvent event(frame.timer1);
        frame.OnTimer1(event);
        test::PumpEvents(30);
    };
    const struct {
        const char* what;
        int state;
    } cases[] = {{"e-stop", kStatusEstop}, {"alarm", kStatusAlarm}, {"door open", kStatusDoorOpen}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        test::FakeBackEnd backEnd;
        backEnd.state = kStatusDemo; // no start-up macro
        SetActiveBackEnd(&backEnd);
        tick();
        ASSERT_TRUE(frame.jogXUp->IsEnabled());

        wxUIActionSimulator mouse;
        mouse.MouseMove(CentreOf(frame.jogXUp));
        mouse.MouseDown();
        WaitForJogCalls(backEnd, 1);
        ASSERT_EQ(frame.MachineSide().state.ActionState, kActionJog);

        backEnd.state = c.state;
        tick();
        EXPECT_EQ(frame.MachineSide().state.ActionState, kActionNone);
        ASSERT_EQ(JogCalls(backEnd).size(), 2U);
        EXPECT_EQ(JogCalls(backEnd)[1], "StopJog");
        const std::vector<std::string> calls = backEnd.Calls();
        EXPECT_NE(std::find_if(calls.begin(), calls.end(), [](const std::string& call) { return call.rfind("Stop ", 0) == 0; }),
                  calls.end())
            << "the stop's step ran";
        EXPECT_FALSE(frame.jogXUp->IsEnabled());
        EXPECT_FALSE(frame.JogSide().jog.MouseJogActive());
        mouse.MouseUp(); // on the greyed button: nothing arrives
        test::PumpEvents(50);

        backEnd.state = kStatusDemo;
        tick();
        EXPECT_TRUE(frame.jogXUp->IsEnabled());
        EXPECT_TRUE(frame.IsJoggingEnabled());
        mouse.MouseDown();
        WaitForJogCalls(backEnd, 3);
        ASSERT_EQ(JogCalls(backEnd).size(), 3U);
        EXPECT_EQ(JogCalls(backEnd)[2].rfind("Jog 0 +", 0), 0U) << JogCalls(backEnd)[2];
        mouse.MouseUp();
        WaitForJogCalls(backEnd, 4);
        EXPECT_EQ(frame.MachineSide().state.ActionState, kActionNone);
        SetActiveBackEnd(nullptr);
    }
}

TEST_F(FrameJogSideTest, OnlyConfiguredAxesAndTheMachineTypesControlsShow)
{
    Talvex2Frame& frame = Build();
    Show();
    // A mill: no plasma row, no voltage slider.
    EXPECT_FALSE(frame.slider3->IsShown());
    EXPECT_TRUE(frame.slider1->IsShown());
    EXPECT_FALSE(frame.jogBCcw->IsShown());
    EXPECT_FALSE(frame.jogVUp->IsShown());
    const CoordDisplay& jogDisplay = *frame.coordDisplays[CoordDisplay::kJogDisplay];
    ASSERT_NE(jogDisplay.FeedField(), nullptr);

    GetMachineSettings().MachineType = 5;
    GetMachineSettings().DisplayS = true;
    frame.ReconfigureAxisDisplays();
    EXPECT_TRUE(frame.slider3->IsShown());
    EXPECT_FALSE(frame.slider1->IsShown());
    ASSERT_NE(jogDisplay.VoltageField(), nullptr);
    EXPECT_TRUE(jogDisplay.VoltageField()->IsShown());
    EXPECT_FALSE(jogDisplay.SpindleField()->IsShown());
    // The voltage row's letter, hidden until now, shows whole (not clipped to a "\").
    ASSERT_TRUE(test::WaitForDrawing(frame));
    wxStaticText* letter = frame.coordDisplays[CoordDisplay::kProgramDisplay]->VoltageLetter();
    ASSERT_TRUE(letter->IsShownOnScreen());
    EXPECT_GE(letter->GetSize().x, letter->GetTextExtent(letter->GetLabel()).x);
    GetMachineSettings().MachineType = 0;
}

TEST_F(FrameJogSideTest, TheJogPageReadOutIsMeasuredWhenItsPageIsShown)
{
    Talvex2Frame& frame = Build();
    frame.SetSize(1252, 600);
    Show();
    AxisParameters& axes = GetAxisParameters();
    for (int axis = 0; axis < 3; ++axis)
        axes.Axes[axis].DisplayAxis = true;
    GetAxisMap().Build({1, 2, 3}, kMillingMachine, axes);
    frame.ReconfigureAxisDisplays();
    frame.notebook1->SetSelection(static_cast<std::size_t>(frame.notebook1->FindPage(frame.panel3)));
    ASSERT_TRUE(test::WaitForDrawing(frame));
    const CoordDisplay& display = *frame.coordDisplays[CoordDisplay::kJogDisplay];
    EXPECT_TRUE(frame.jogZUp->IsShown());
    for (int axis = 0; axis < 3; ++axis) {
        wxStaticText* letter = display.LetterLabel(axis);
        ASSERT_TRUE(letter->IsShownOnScreen()) << axis;
        EXPECT_GE(letter->GetSize().x, letter->GetTextExtent(letter->GetLabel()).x) << axis;
    }
    // The jog speed read-outs show their text whole.
    for (wxTextCtrl* speed : {frame.textCtrl6, frame.textCtrl7})
        EXPECT_GE(speed->GetSize().x, speed->GetTextExtent("99999 inch/min").x) << speed->GetName();
}

TEST_F(FrameJogSideTest, TheJogPageKeepsItsLayoutOverRepeatedMachineSaves)
{
    Talvex2Frame& frame = Build();
    frame.SetSize(1252, 600);
    Show();
    frame.notebook1->SetSelection(static_cast<std::size_t>(frame.notebook1->FindPage(frame.panel3)));
    ASSERT_TRUE(test::WaitForDrawing(frame));
    // Every control of the page where it stands and as large as it is.
    const auto layout = [&frame] {
        std::vector<std::pair<std::string, std::string>> rects;
        std::function<void(wxWindow*)> walk = [&](wxWindow* w) {
            for (wxWindow* child : w->GetChildren()) {
                const wxRect r = child->GetRect();
                if (child->IsShown())
                    rects.emplace_back(child->GetName().utf8_string(),
                                       wxString::Format("%d,%d %dx%d", r.x, r.y, r.width, r.height).utf8_string());
                walk(child);
            }
        };
        walk(frame.panel3);
        return rects;
    };
    frame.ApplyMachineConfiguration(); // settles what the controls measured since the page showed
    ASSERT_TRUE(test::WaitForDrawing(frame));
    const auto before = layout();
    for (int save = 0; save < 4; ++save) {
        frame.ApplyMachineConfiguration();
        ASSERT_TRUE(test::WaitForDrawing(frame));
    }
    const auto after = layout();
    ASSERT_EQ(after.size(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_EQ(after[i].second, before[i].second) << before[i].first;
}

} // namespace
} // namespace talvex

// The main window's side of the hotkey table: the process-wide table, the function buttons with
// their labels, and the modal guard switching the table.
#include "FrameFixture.h"

#include "input/Hotkeys.h"
#include "ui/main/GUI_Handler.h"

#include <wx/bmpbuttn.h>

namespace talvex {
namespace {

class FrameHotkeysTest : public test::FrameFixture {};

TEST_F(FrameHotkeysTest, FunctionButtonsRunAndShowTheirActions)
{
    Talvex2Frame& frame = Build();
    Show();
    ASSERT_NE(frame.hotkeys, nullptr);
    EXPECT_EQ(Hotkeys::Instance(), frame.hotkeys.get());
    constexpr int kToggleM8 = 53, kUserMacro1 = 98;
    ASSERT_TRUE(frame.hotkeys->ReassignKey(kToggleM8, HotkeyAssignment::MakeFunctionButton(2)));
    ASSERT_TRUE(frame.hotkeys->ReassignKey(kUserMacro1, HotkeyAssignment::MakeFunctionButton(3)));
    frame.UpdateHotkeyButtonLabels();

    // Both copies of a button: program page and jog page.
    EXPECT_FALSE(frame.bitmapButton58->IsShown());
    EXPECT_FALSE(frame.bitmapButton59->IsShown());
    for (wxBitmapButton* f2 : {frame.bitmapButton57, frame.bitmapButton60}) {
        EXPECT_TRUE(f2->IsShown());
        EXPECT_EQ(f2->GetToolTipText(), "Toggle M8");
    }
    EXPECT_EQ(frame.bitmapButton56->GetToolTipText(), "User macro 1");

    // A click goes through the control registry to the action.
    wxCommandEvent click(wxEVT_BUTTON, frame.bitmapButton60->GetId());
    click.SetEventObject(frame.bitmapButton60);
    EXPECT_EQ(LinesWhile("Talvex2Frame::ToggleMFunction",
                         [&] { frame.bitmapButton60->GetEventHandler()->ProcessEvent(click); }),
              1);

    // The modal guard switches the table off and on.
    frame.SuspendInputDevices();
    EXPECT_FALSE(frame.hotkeys->IsEnabled());
    frame.ResumeInputDevices();
    EXPECT_TRUE(frame.hotkeys->IsEnabled());

    DestroyFrame();
    for (int i = 0; i < 100 && Hotkeys::Instance(); ++i)
        test::PumpEvents(10);
    EXPECT_EQ(Hotkeys::Instance(), nullptr);
}

TEST_F(FrameHotkeysTest, PressStartButtonStartsOnlyWhileStartIsEnabled)
{
    Talvex2Frame& frame = Build();
    Show();
    frame.guiHandler->EnableControl(GUI_Handler::KeyStart, false);
    EXPECT_EQ(LinesWhile("UserAction: StartButton", [&] { frame.PressStartButton(); }), 0);
    frame.guiHandler->EnableControl(GUI_Handler::KeyStart, true);
    ASSERT_TRUE(frame.guiHandler->IsControlEnabled(GUI_Handler::KeyStart));
    EXPECT_EQ(LinesWhile("UserAction: StartButton", [&] { frame.PressStartButton(); }), 1);
}

} // namespace
} // namespace talvex

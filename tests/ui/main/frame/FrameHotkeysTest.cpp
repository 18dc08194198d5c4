// The main window's side of the hotkey table: the process-wide table, the function buttons with
// their labels, and the modal guard switching the table.
#include "ui/main/frame/FrameFixture.h"

#include "core/ParameterFiles.h"
#include "input/Hotkeys.h"
#include "support/ModalAnswerer.h"
#include "ui/dialogs/config/HotKeyDialog.h"
#include "ui/main/registry/GUI_Handler.h"

#include <wx/bmpbuttn.h>
#include <wx/checklst.h>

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
    EXPECT_EQ(frame.bitmapButton56->GetToolTipText(), "User defined macro #1");

    // A click goes through the control registry to the action, which sends its line.
    wxCommandEvent click(wxEVT_BUTTON, frame.bitmapButton60->GetId());
    click.SetEventObject(frame.bitmapButton60);
    EXPECT_EQ(LinesWhile("ExecuteCommand: M8",
                         [&] { frame.bitmapButton60->GetEventHandler()->ProcessEvent(click); }),
              1);

    // The modal guard switches the table off and on.
    frame.SuspendInputDevices();
    EXPECT_FALSE(frame.hotkeys->IsEnabled());
    frame.ResumeInputDevices();
    EXPECT_TRUE(frame.hotkeys->IsEnabled());

    DestroyFrame();
    EXPECT_TRUE(test::PumpUntil([] { return Hotkeys::Instance() == nullptr; }));
}

// The start hotkey and "Toggle Start" press the Start button: its own checks, nothing while it
// is disabled.
TEST_F(FrameHotkeysTest, StartPressedByHotkeyStartsOnlyWhileStartIsEnabled)
{
    constexpr int kToggleStart = 54;
    Talvex2Frame& frame = Build();
    Show();
    ASSERT_TRUE(frame.hotkeys->ReassignKey(kToggleStart, HotkeyAssignment::MakeKey('T', 0)));
    const struct {
        const char* what;
        std::function<void()> press;
    } cases[] = {
        {"Start button pressed", [&] { frame.PressStartButton(); }},
        {"Toggle Start",
         [&] {
             frame.hotkeys->DispatchEvent('T', 0, true);
             frame.hotkeys->DispatchEvent('T', 0, false);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        frame.guiHandler->EnableControl(GUI_Handler::KeyStart, false);
        EXPECT_EQ(LinesWhile("UserAction: StartButton", c.press), 0);
        frame.guiHandler->EnableControl(GUI_Handler::KeyStart, true);
        ASSERT_TRUE(frame.guiHandler->IsControlEnabled(GUI_Handler::KeyStart));
        EXPECT_EQ(LinesWhile("UserAction: StartButton", c.press), 1);
    }
}

TEST_F(FrameHotkeysTest, HotkeysMenuStoresOnSaveAndReloadsOtherwise)
{
    constexpr int kFeedHold = 48, kFeedResume = 49;
    dirs_.Write("config/Hotkeys.txt", "HK_File_Version=3\r\nHK_Actnum_00=48\r\nHK_Type_00=4\r\nHK_Key_00=1\r\n");
    ParaFile& file = GetParameterFile(ParamFile::Hotkeys);
    ASSERT_TRUE(OpenParameterFile(file, "Hotkeys.txt"));
    Talvex2Frame& frame = Build();
    Show();
    ASSERT_EQ(frame.hotkeys->FindByFunctionButton(1), kFeedHold) << "the construction read the function buttons";
    EXPECT_EQ(frame.bitmapButton58->GetToolTipText(), "Feed hold");

    // The button moved to "Feed resume" in the dialog, then Cancel or Save.
    test::ModalAnswerer answerer;
    auto moveButton = [&](int end) {
        answerer.Script([&, end](wxDialog& shown) -> std::vector<test::ModalStep> {
            auto& dialog = static_cast<HotKeyDialog&>(shown);
            return {test::Do([&dialog, &frame] {
                        EXPECT_FALSE(frame.hotkeys->IsEnabled()) << "input devices are suspended meanwhile";
                        dialog.actionList->SetSelection(kFeedResume);
                        wxCommandEvent click(wxEVT_BUTTON, dialog.functionRows[0].assign->GetId());
                        click.SetEventObject(dialog.functionRows[0].assign);
                        dialog.functionRows[0].assign->ProcessWindowEvent(click);
                    }),
                    test::Press(shown, end)};
        });
        answerer.Answer(wxID_YES); // it is held by "Feed hold"
        wxCommandEvent command(wxEVT_MENU, frame.menuHotkeys->GetId());
        frame.ProcessWindowEvent(command);
    };
    moveButton(wxID_CANCEL);
    EXPECT_EQ(frame.hotkeys->FindByFunctionButton(1), kFeedHold);
    EXPECT_TRUE(frame.hotkeys->IsEnabled());

    moveButton(wxID_OK);
    EXPECT_EQ(frame.hotkeys->FindByFunctionButton(1), kFeedResume);
    EXPECT_EQ(frame.bitmapButton58->GetToolTipText(), "Feed resume");
    EXPECT_EQ(test::TempConfigDir::Read(dirs_.Config() / "Hotkeys.txt"),
              "HK_File_Version=3\r\nHK_Actnum_00=49\r\nHK_Type_00=4\r\nHK_Key_00=1\r\n");
    EXPECT_EQ(answerer.Pending(), 0u);
    file.Close();
}

} // namespace
} // namespace talvex

/*
 * Checks a notice that its own check box can silence, with the choice kept by number in the GUI
 * parameters. Both tests begin with a temporary settings file and cleared flags, because the
 * parameters are reached through a shared object. Scripts queued in a ModalAnswerer play the user
 * and must be in place before the box opens. Once a number's flag is set, the call returns OK
 * without a dialog.
 */
#include "ui/dialogs/common/DontAnoyMsgBox.h"

#include "core/GuiParameters.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "support/ModalAnswerer.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>

namespace talvex {
namespace {

using test::Do;
using test::ModalAnswerer;
using test::ModalStep;
using test::Press;
using test::PressKey;
using test::WaitFor;
using test::TempConfigDir;

// The three calls build on each other: number 5 with OK alone, number 7 ticked and cancelled, then
// number 7 again with the flag left by the second call.
TEST(ShowDontAnoyMsgBox, ButtonsFollowTheStyleAndATickedBoxSilencesTheNotice)
{
    TempConfigDir dir;
    // Opened under the temporary directory, where the saved flag is looked up further down.
    ASSERT_FALSE(OpenParameterFile(GetParameterFile(ParamFile::GuiSettings), "GuiSettings.txt"));
    GuiParameters& gui = GetGuiParameters();
    gui.ClearDontAnoyFlags();

    ModalAnswerer answerer;
    bool okOnlyRow = false;
    answerer.Script([&](wxDialog& box) -> std::vector<ModalStep> {
        return {Do([&] {
                    // The style is judged by the buttons that exist: wxOK alone must give no
                    // window with the Cancel id.
                    okOnlyRow = box.FindWindow(wxID_OK) && !box.FindWindow(wxID_CANCEL);
                    EXPECT_EQ(box.GetTitle(), "Important");
                    EXPECT_EQ(static_cast<DontAnoyMsgBox&>(box).GetMessageText()->GetLabel(), "Back up the settings");
                }),
                Press(box, wxID_OK)};
    });
    EXPECT_EQ(ShowDontAnoyMsgBox("Back up the settings", "Important", 5, wxOK | wxCENTRE, nullptr), wxID_OK);
    EXPECT_TRUE(okOnlyRow);
    EXPECT_FALSE(gui.GetDontAnoyFlag(5));

    // The homing confirmation: ticked, then Cancel. The flag is set and saved nonetheless.
    bool bothButtons = false;
    answerer.Script([&](wxDialog& box) -> std::vector<ModalStep> {
        return {Do([&] {
                    bothButtons = box.FindWindow(wxID_OK) && box.FindWindow(wxID_CANCEL);
                    static_cast<DontAnoyMsgBox&>(box).GetDontShowBox()->SetValue(true);
                }),
                Press(box, wxID_CANCEL)};
    });
    EXPECT_EQ(ShowDontAnoyMsgBox("Homing axis X", "Homing", 7, wxOK | wxCANCEL | wxCENTRE, nullptr), wxID_CANCEL);
    EXPECT_TRUE(bothButtons);
    EXPECT_TRUE(gui.GetDontAnoyFlag(7));
    // Read straight after the call, so the flag must have reached the disk without a separate
    // save.
    const auto saved = TempConfigDir::Read(dir.Config() / "GuiSettings.txt");
    ASSERT_TRUE(saved);
    EXPECT_NE(saved->find(ParaFile::IndexedKey("doNotAnoy", 7) + "=1"), std::string::npos) << *saved;

    // Next time: OK without a dialog.
    const std::size_t seen = answerer.Seen().size();
    // No script is queued for this call, and the unchanged count below shows that no box opened.
    // The text now names axis Y, so the number decides and not the message.
    EXPECT_EQ(ShowDontAnoyMsgBox("Homing axis Y", "Homing", 7, wxOK | wxCANCEL | wxCENTRE, nullptr), wxID_OK);
    EXPECT_EQ(answerer.Seen().size(), seen);
    EXPECT_EQ(answerer.Pending(), 0u);
}

TEST(ShowDontAnoyMsgBox, EnterPressesOkAndLeavesTheBoxUnticked)
{
    TempConfigDir dir;
    ASSERT_FALSE(OpenParameterFile(GetParameterFile(ParamFile::GuiSettings), "GuiSettings.txt"));
    GuiParameters& gui = GetGuiParameters();
    gui.ClearDontAnoyFlags();

    ModalAnswerer answerer;
    bool okFocused = false, okDefault = false;
    answerer.Script([&](wxDialog& box) -> std::vector<ModalStep> {
        // The focus is awaited as well as the window, since the Enter sent next goes to the
        // focused control.
        return {WaitFor([&box] { return box.IsShownOnScreen() && wxWindow::FindFocus() != nullptr; }),
                Do([&] {
                    auto* ok = box.FindWindow(wxID_OK);
                    okFocused = ok && wxWindow::FindFocus() == ok;
                    // Without the test for null, a box lacking both the button and a default item
                    // would count as a match.
                    okDefault = ok && box.GetDefaultItem() == ok;
                    PressKey(WXK_RETURN);
                })};
    });
    EXPECT_EQ(ShowDontAnoyMsgBox("Homing axis X", "Homing", 7, wxOK | wxCANCEL | wxCENTRE, nullptr), wxID_OK);
    EXPECT_TRUE(okFocused);
    EXPECT_TRUE(okDefault);
    EXPECT_FALSE(gui.GetDontAnoyFlag(7));
}

} // namespace
} // namespace talvex

// The MDI window and "Macros" in real windows: the MDI window's title, size limits and keys
// typed on the virtual display; the macro list, "Edit Macro" and a double-clicked row edited
// in the scripted G-code editor, its row updated after "Save".
#include "ui/dialogs/operation/MacroDialog.h"
#include "ui/dialogs/operation/MdiDialog.h"

#include "core/Directories.h"
#include "core/GuiParameters.h"
#include "interp/MacroTable.h"
#include "machine/MachineSettings.h"
#include "support/GuiTest.h"
#include "support/ModalAnswerer.h"
#include "support/ScreenInk.h"
#include "support/TempConfigDir.h"
#include "ui/dialogs/common/GCodeEditor.h"
#include "ui/dialogs/operation/MacroListCtrl.h"
#include "ui/widgets/myTextCtrl.h"
#include "views/RichTextDisplay.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace talvex {
namespace {

using test::PumpUntil;

TEST(MdiDialog, TitleOnTopAndAWidthUpTo600AtAFixedHeight)
{
    test::RunInWindow([](wxFrame& frame) {
        // The windows are made with new and given up with Destroy below, as wxWidgets wants for
        // top-level windows; none of them is shown here.
        auto* fitted = new MdiDialog(&frame);
        EXPECT_EQ(fitted->GetTitle(), "Talvex2T MDI");
        EXPECT_TRUE(fitted->HasFlag(wxSTAY_ON_TOP));
        EXPECT_EQ(fitted->GetName(), "wxID_ANY");
        EXPECT_EQ(fitted->Entry()->GetName(), "ID_TEXTCTRL1");
        EXPECT_EQ(fitted->StopButton()->GetName(), "ID_BUTTON1");
        EXPECT_FALSE(fitted->StopButton()->IsEnabled());
        EXPECT_TRUE(fitted->Entry()->GetFont().GetWeight() == wxFONTWEIGHT_BOLD);
        EXPECT_EQ(fitted->Entry()->GetFont().GetPointSize(), 12);
        const wxSize minimum = fitted->GetMinSize();
        // The largest height equals the smallest, so only the width can change, from minimum.x up
        // to 600.
        EXPECT_EQ(fitted->GetMaxSize(), wxSize(600, minimum.y));
        EXPECT_GE(minimum.x, 150);
        auto* wide = new MdiDialog(&frame, 77, wxDefaultPosition, wxSize(1000, 400));
        // Sizes asked for in the constructor are held to the same limits: 1000 by 400 is cut to
        // 600 and the fixed height, 20 by 5 grows to the minimum.
        EXPECT_EQ(wide->GetSize(), wxSize(600, minimum.y));
        auto* narrow = new MdiDialog(&frame, wxID_ANY, wxDefaultPosition, wxSize(20, 5));
        EXPECT_EQ(narrow->GetSize(), minimum);
        // A width inside the limits is kept as given, while the height of 300 still gives way to
        // the fixed one.
        auto* between = new MdiDialog(&frame, wxID_ANY, wxDefaultPosition, wxSize(minimum.x + 40, 300));
        EXPECT_EQ(between->GetSize(), wxSize(minimum.x + 40, minimum.y));
        for (wxDialog* dialog : {static_cast<wxDialog*>(fitted), static_cast<wxDialog*>(wide),
                                 static_cast<wxDialog*>(narrow), static_cast<wxDialog*>(between)})
            dialog->Destroy();
    });
}

TEST(MdiDialog, TheNarrowestWindowHoldsTheStopButtonsLabelWhole)
{
    test::RunInWindow([](wxFrame& frame) {
        auto* narrow = new MdiDialog(&frame, wxID_ANY, wxDefaultPosition, wxSize(20, 5));
        narrow->EnableStop(true); // a dark label
        narrow->Show();
        wxButton* stop = narrow->StopButton();
        // The ink is read from the screen itself, so the window must really have been drawn before
        // it is measured.
        ASSERT_TRUE(test::WaitUntilDrawn(*narrow));
        EXPECT_LE(stop->GetRect().GetRight(), narrow->GetClientSize().x);
        // The label's ink whole, and clear of the button's frame at both ends.
        const auto [first, last] = test::InkColumns(stop->GetScreenRect());
        // The text extent can include a little empty space beside the outer letters, so two
        // columns may be missing. A label cut off at either end would fall short by more.
        EXPECT_GE(last - first + 1, stop->GetTextExtent(stop->GetLabel()).x - 2);
        // Columns count from the button's left edge. In a button 80 wide the ink must lie within
        // columns 4 to 75, which leaves four free at each end.
        EXPECT_GE(first, 4);
        EXPECT_LE(last, stop->GetSize().x - 5);
        narrow->Destroy();
    });
}

TEST(MdiDialog, TheStopButtonKeepsItsNaturalHeightAndMargins)
{
    test::RunInWindow([](wxFrame& frame) {
        auto* dialog = new MdiDialog(&frame, wxID_ANY, wxDefaultPosition, wxSize(20, 5));
        dialog->EnableStop(true);
        dialog->Show();
        ASSERT_TRUE(test::WaitUntilDrawn(*dialog));
        wxButton* stop = dialog->StopButton();
        // The entry's font comes late; the fixed height must still give the button its own.
        EXPECT_GE(stop->GetSize().y, stop->GetBestSize().y);
        // GetBottom is the last row inside the entry, so one more is the first row below it: the
        // button may touch the entry but not overlap it.
        EXPECT_GE(stop->GetPosition().y, dialog->Entry()->GetRect().GetBottom() + 1);
        // Counts the free rows under the button. With a client height of 60 and a last button row
        // of 54, 60 - 54 - 1 = 5 are left.
        EXPECT_GE(dialog->GetClientSize().y - stop->GetRect().GetBottom() - 1, 5);
        dialog->Destroy();
    });
}

TEST(MdiDialog, TypedLinesGoOnUpperCasedAndTheKeysWalkAndHide)
{
    test::RunInWindow([](wxFrame& frame) {
        auto* dialog = new MdiDialog(&frame);
        std::vector<std::string> lines;
        int stops = 0;
        // Both callbacks refer to local variables, so the dialog must not call them after this
        // function has ended.
        dialog->SetCallbacks([&lines](const std::string& line) { lines.push_back(line); }, [&stops] { ++stops; });
        dialog->ShowWithFocus();
        myTextCtrl* entry = dialog->Entry();
        // Keys go to whatever window has the focus, so typing waits until the window is up and its
        // entry has it.
        ASSERT_TRUE(PumpUntil([&] { return test::IsShownByServer(*dialog) && wxWindow::FindFocus() == entry; }));

        test::TypeKeys("g0 x1");
        // The entry keeps the small letters as typed; upper case appears only in the line handed
        // to the callback.
        ASSERT_TRUE(PumpUntil([&] { return entry->GetValue() == "g0 x1"; })) << entry->GetValue();
        test::PressKey(WXK_RETURN);
        ASSERT_TRUE(PumpUntil([&] { return !lines.empty(); }));
        EXPECT_EQ(lines, std::vector<std::string>{"G0 X1"});
        EXPECT_TRUE(entry->GetValue().empty());
        // Sending a line is what enables the stop button.
        EXPECT_TRUE(dialog->StopButton()->IsEnabled());
        test::TypeKeys("m5");
        test::PressKey(WXK_RETURN);
        // Both lines are now in the history, which the walk below relies on.
        ASSERT_TRUE(PumpUntil([&] { return lines.size() == 2; }));

        // The history holds G0 X1 and then M5. Up starts at the newest and goes back, Down
        // returns, and one Down past the newest leaves the entry empty.
        test::PressKey(WXK_UP);
        EXPECT_TRUE(PumpUntil([&] { return entry->GetValue() == "M5"; })) << entry->GetValue();
        test::PressKey(WXK_UP);
        EXPECT_TRUE(PumpUntil([&] { return entry->GetValue() == "G0 X1"; })) << entry->GetValue();
        test::PressKey(WXK_DOWN);
        EXPECT_TRUE(PumpUntil([&] { return entry->GetValue() == "M5"; })) << entry->GetValue();
        test::PressKey(WXK_DOWN);
        EXPECT_TRUE(PumpUntil([&] { return entry->GetValue().empty(); })) << entry->GetValue();
        // Typing leaves the walk where it stands: the next Up goes on to the older line.
        test::PressKey(WXK_UP);
        EXPECT_TRUE(PumpUntil([&] { return entry->GetValue() == "M5"; })) << entry->GetValue();
        // The 7 is added behind the recalled M5, so the cursor stands at the end of the recalled
        // text.
        test::TypeKeys("7");
        EXPECT_TRUE(PumpUntil([&] { return entry->GetValue() == "M57"; })) << entry->GetValue();
        test::PressKey(WXK_UP);
        EXPECT_TRUE(PumpUntil([&] { return entry->GetValue() == "G0 X1"; })) << entry->GetValue();

        dialog->EnableStop(false);
        EXPECT_FALSE(dialog->StopButton()->IsEnabled());
        test::PressKey(WXK_ESCAPE);
        EXPECT_TRUE(PumpUntil([&] { return !dialog->IsShown(); }));
        // Hidden, not gone: the history stays.
        EXPECT_EQ(dialog->Lines().History().size(), 2u);
        // Neither switching the button off nor Escape may count as a stop.
        EXPECT_EQ(stops, 0);
        dialog->Destroy();
    });
}

class MacroDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder names are held in the machine settings and also set through SetMacroDir and
        // SetIconDir, so both are brought to the same values here.
        GetMachineSettings().MacroDir = "macros";
        GetMachineSettings().IconDir = "icons";
        SetMacroDir("macros");
        SetIconDir("icons");
        std::filesystem::create_directories(dirs_.Config() / "macros");
        // The #LABEL line supplies the description of the M4 row, in place of a built-in one.
        dirs_.Write("config/macros/M4.txt", "#LABEL Left turn\nM4\n");
    }
    void TearDown() override
    {
        // Settings, window places and folder names are shared by the whole process. The second
        // test leaves a stored window place behind, so they all go back to their defaults.
        GetMachineSettings() = MachineSettings{};
        GetGuiParameters() = GuiParameters{};
        SetMacroDir("macros");
        SetIconDir("icons");
    }

    test::TempConfigDir dirs_;
};

TEST_F(MacroDialogTest, AllMacrosWithTheirDescriptionsAndEditOnlyWithARow)
{
    MacroDialog dialog(nullptr, nullptr);
    MacroListCtrl* list = dialog.List();
    // Rows run from 0 to 55, which makes User20 the last one.
    ASSERT_EQ(list->GetItemCount(), 56);
    EXPECT_EQ(list->GetItemText(0, 0), "M3");
    EXPECT_EQ(list->GetItemText(0, 1), "Spindle start CW");
    EXPECT_EQ(list->GetItemText(1, 1), "Left turn");
    EXPECT_EQ(list->GetItemText(55, 0), "User20");
    EXPECT_EQ(list->GetItemText(55, 1), "User defined macro #20");
    EXPECT_EQ(dialog.MacroFolderField()->GetValue(), "macros");
    EXPECT_EQ(dialog.IconFolderField()->GetValue(), "icons");
    bool disabledFirst = true, enabledAfter = false;
    std::string name;
    const int result = test::RunModal(
        dialog, {test::Do([&] {
                     // The button is looked at before the row is selected, in the same step, so
                     // the order of these two lines matters.
                     disabledFirst = !dialog.EditButton()->IsEnabled();
                     list->SetItemState(3, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
                 }),
                 test::WaitFor([&] { return dialog.EditButton()->IsEnabled(); }), test::Do([&] {
                     enabledAfter = true;
                     list->GetSelectedName(name);
                 }),
                 test::Press(dialog, wxID_CANCEL)});
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_TRUE(disabledFirst);
    EXPECT_TRUE(enabledAfter);
    EXPECT_EQ(name, "M6");
    // Selecting a row and cancelling is no change.
    EXPECT_FALSE(dialog.MacrosChanged());
}

TEST_F(MacroDialogTest, ADoubleClickedRowIsEditedAndSaveUpdatesTheRow)
{
    MacroDialog dialog(nullptr, nullptr);
    MacroListCtrl* list = dialog.List();
    test::ModalAnswerer answerer;
    // Scripts are used up in the order the dialogs open: this one works the macro dialog, the next
    // one the editor that the double click brings up. Its wait is met only after the editor has
    // been saved and row 3 shows the new label.
    answerer.Script([&](wxDialog& shown) -> std::vector<test::ModalStep> {
        return {test::Do([&] {
                    wxRect row;
                    list->GetItemRect(3, row);
                    const wxPoint centre = list->ClientToScreen(row.GetLeftTop() + wxPoint(20, row.height / 2));
                    wxUIActionSimulator mouse;
                    mouse.MouseMove(centre);
                    mouse.MouseDblClick();
                }),
                test::WaitFor([&] { return list->GetItemText(3, 1) == "Change with care"; }),
                test::Press(shown, wxID_CANCEL)};
    });
    std::string offered;
    answerer.Script([&](wxDialog& shown) -> std::vector<test::ModalStep> {
        // A cast to a reference throws if the second dialog is anything but the G-code editor.
        auto& editor = dynamic_cast<GCodeEditor&>(shown);
        return {test::Do([&] {
                    offered = editor.Custom1->GetText().utf8_string();
                    // The #LABEL line becomes the description the first script is waiting for.
                    editor.Custom1->SetTextForEdit("#LABEL Change with care\nM6\n");
                }),
                test::Press(shown, wxID_OK)};
    });
    // The file stays written when the dialog is cancelled.
    EXPECT_EQ(dialog.ShowModal(), wxID_CANCEL);
    EXPECT_EQ(answerer.Pending(), 0u);
    // No M6 file exists in the temporary folder, so the editor opens empty.
    EXPECT_EQ(offered, "");
    EXPECT_TRUE(dialog.MacrosChanged());
    EXPECT_EQ(test::TempConfigDir::Read(dirs_.Config() / "macros" / "M6.txt"), "#LABEL Change with care\nM6\n");
    // The editor's place is kept.
    EXPECT_TRUE(GetGuiParameters().LoadWindowPosAndSize(kMacroWindow, false).resize);
}

} // namespace
} // namespace talvex

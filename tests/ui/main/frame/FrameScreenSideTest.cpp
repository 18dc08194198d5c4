// The toolbar's screens and panels, the on-screen keyboard, the jog-speed arrows, the message
// list's "Clear" and hard-key events in the real main window.
#include "ui/main/frame/FrameFixture.h"

#include "core/users/UserManagement.h"
#include "machine/AxisParameters.h"
#include "ui/main/frame/FrameJogSide.h"
#include "ui/main/frame/FrameScreenSide.h"
#include "ui/main/dialogs/OnScreenKeyboard.h"
#include "ui/main/control/pages/ScreenPages.h"
#include "ui/main/registry/ControlIds.h"
#include "views/MessageList.h"
#include "views/TextDisplay.h"
#include "views/view3d/GCodeGrafic.h"

#include <wx/image.h>
#include <wx/listbox.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/spinbutt.h>
#include <wx/statbox.h>
#include <wx/toolbar.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

namespace talvex {
namespace {

class FrameScreenSideTest : public test::FrameFixture {
protected:
    // The command goes straight through the toolbar's handlers, so a test can check the outcome on
    // its next line without pumping events. A radio tool is always switched on, while a check tool
    // is flipped: one that was on goes off.
    static void ClickTool(Talvex2Frame& frame, wxToolBarToolBase* tool)
    {
        // A check or radio tool changes its own state before its command, as a click does.
        if (tool->CanBeToggled())
            frame.toolBar1->ToggleTool(tool->GetId(), tool->GetKind() == wxITEM_RADIO || !tool->IsToggled());
        // ToggleTool changes the tool's state without sending an event, so the command has to be
        // sent by hand.
        wxCommandEvent event(wxEVT_TOOL, tool->GetId());
        event.SetEventObject(frame.toolBar1);
        frame.toolBar1->ProcessWindowEvent(event);
    }
    // The path is relative to the resources folder. A picture that cannot be loaded gives an image
    // that is not OK, which SamePixels reports as different, so a missing file fails the check
    // instead of passing it.
    wxImage Picture(const std::string& relative) const
    {
        return wxImage(wxString::FromUTF8((dirs_.Resources() / relative).string()));
    }
    static bool SamePixels(const wxBitmap& bitmap, const wxImage& image)
    {
        const wxImage shown = bitmap.ConvertToImage();
        // The data holds three bytes for each pixel, red, green and blue; an alpha channel is not
        // compared. The sizes are checked before the bytes, because std::equal takes its length
        // from the second image and would read past the end of a smaller first one.
        return shown.IsOk() && image.IsOk() && shown.GetSize() == image.GetSize() &&
               std::equal(shown.GetData(), shown.GetData() + 3 * image.GetWidth() * image.GetHeight(),
                          image.GetData());
    }
};

TEST_F(FrameScreenSideTest, PanelsShareTheFreeHeightAndHidingAllLeavesTheProgramList)
{
    Talvex2Frame& frame = Build();
    Show();
    // Taken before the first click, to show at the end that hiding and showing panels never
    // resized the window itself.
    const wxSize size = frame.GetSize();
    // Program list and 3-D view shown: "Cam" without a capture device changes nothing visible,
    // and the layout gives both half the free height, the code list 81 pixels less.
    wxSizer* column = frame.programSizer->GetItem(std::size_t{0})->GetSizer();
    // Measured before any click, since the clicks lay the column out again. With 400 pixels free,
    // the 3-D view has to get 200 and the code list 200 - 81 = 119.
    const int freeHeight = column->GetSize().y - frame.listCtrl4->GetContainingSizer()->GetSize().y - 21;
    // At least 164 free pixels are needed: 164 / 2 - 81 = 1, while 163 gives 0 and leaves the list
    // no share to check.
    ASSERT_GT(freeHeight / 2 - 81, 0) << "a window high enough to show the shares";
    ClickTool(frame, frame.toolCam);
    EXPECT_FALSE(frame.cameraShown);
    // ClickTool has flipped the tool by itself before the command, so this holds only if the
    // command's handler puts the tool back.
    EXPECT_FALSE(frame.toolCam->IsToggled());
    EXPECT_TRUE(SamePixels(frame.toolCam->GetNormalBitmap(), Picture("images_tw/normal/tb_cam.png")));
    EXPECT_EQ(frame.glCanvas1->GetMinSize().y, freeHeight / 2);
    EXPECT_EQ(frame.listCtrl4->GetMinSize().y, freeHeight / 2 - 81);
    EXPECT_TRUE(SamePixels(frame.toolGrafic->GetNormalBitmap(), Picture("images_tw/pressed/tb_3d.png")));

    // With the program list gone, the 3-D view is the last panel. The click on its own tool after
    // this would leave the column empty, which is the case where the list has to return.
    ClickTool(frame, frame.toolGCode);
    EXPECT_FALSE(frame.programListShown);
    EXPECT_FALSE(frame.listCtrl4->IsShown());
    EXPECT_TRUE(frame.glCanvas1->IsShown());
    ClickTool(frame, frame.toolGrafic);
    EXPECT_TRUE(frame.programListShown) << "the layout undoes the last hide";
    EXPECT_TRUE(frame.toolGCode->IsToggled());
    EXPECT_TRUE(frame.listCtrl4->IsShown());
    EXPECT_FALSE(frame.graficShown);
    EXPECT_FALSE(frame.glCanvas1->IsShown());
    EXPECT_FALSE(frame.toolGrafic->IsToggled());
    EXPECT_EQ(frame.GetSize(), size);
}

TEST_F(FrameScreenSideTest, ScreenToolsSelectThePagesAndShowTheirState)
{
    Talvex2Frame& frame = Build();
    Show();
    ClickTool(frame, frame.toolDiag);
    EXPECT_EQ(frame.notebook1->GetSelection(), kPageDiagnostics);
    EXPECT_TRUE(frame.toolDiag->IsToggled());
    // The pictures have to follow the selection: the chosen screen's tool wears the pressed one
    // and the other three the normal one.
    EXPECT_TRUE(SamePixels(frame.toolDiag->GetNormalBitmap(), Picture("images_tw/pressed/tb_diag.png")));
    EXPECT_TRUE(SamePixels(frame.toolHome->GetNormalBitmap(), Picture("images_tw/normal/tb_Home.png")));
    EXPECT_TRUE(SamePixels(frame.toolJog->GetNormalBitmap(), Picture("images_tw/normal/tb_jog.png")));
    EXPECT_TRUE(SamePixels(frame.toolCustom->GetNormalBitmap(), Picture("images_tw/normal/tb_custom.png")));

    // The tab road keeps the tools in step too.
    frame.notebook1->SetSelection(kPageJogSetup);
    // SetSelection sends the notebook's page events, which ChangeSelection would not do. Pumping
    // gives anything they queue time to run before the tools are checked.
    test::PumpEvents(20);
    EXPECT_TRUE(frame.toolJog->IsToggled());
    EXPECT_FALSE(frame.toolDiag->IsToggled());
}

TEST_F(FrameScreenSideTest, RefusedPageTurnsTheNotebookAndTheToolsBack)
{
    Talvex2Frame& frame = Build();
    Show();
    UserManagement& users = GetUserManagement();
    // Done after the window is built and shown, so that only the page changes below meet a user
    // without grants.
    users.RemoveGrantsOfUser(users.GetCurrentUserId());
    const ScopedLogSink sink = CaptureLog();
    ClickTool(frame, frame.toolDiag);
    EXPECT_EQ(frame.notebook1->GetSelection(), kPageProgram);
    EXPECT_TRUE(frame.toolHome->IsToggled());
    EXPECT_FALSE(frame.toolDiag->IsToggled());
    EXPECT_TRUE(SamePixels(frame.toolDiag->GetNormalBitmap(), Picture("images_tw/normal/tb_diag.png")));

    frame.notebook1->SetSelection(kPageDiagnostics); // the tab
    test::PumpEvents(20);
    EXPECT_EQ(frame.notebook1->GetSelection(), kPageProgram);
    EXPECT_TRUE(frame.toolHome->IsToggled());
    // One line for the tool and one for the tab. A higher count would mean that turning the
    // notebook back was itself refused and logged.
    EXPECT_EQ(LogLines("You have no rights"), 2);
    // The grants were taken from the shared user management, so they are read in again before the
    // test ends.
    users.ReadSecuritydb();
}

TEST_F(FrameScreenSideTest, KeyboardStartsOnceWhileItRunsAndAgainAfterItEnded)
{
    const auto script =
        dirs_.Write("keyboard.sh", "#!/bin/sh\necho started >> \"" + (dirs_.Root() / "starts").string() +
                                       "\"\nwhile [ ! -e \"" + (dirs_.Root() / "stop").string() +
                                       "\" ]; do sleep 0.05; done\n");
    // The script is written as an ordinary file and needs the execute permission to be started by
    // its path.
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    SetOnScreenKeyboardCommand(script.string());
    // Counts the lines written so far. Before the first start the file does not exist, no line can
    // be read and the result is 0.
    auto starts = [&] {
        std::ifstream file(dirs_.Root() / "starts");
        int lines = 0;
        for (std::string line; std::getline(file, line);)
            ++lines;
        return lines;
    };
    const auto waitFor = [](const std::function<bool()>& done) { return test::PumpUntil(done); };
    Talvex2Frame& frame = Build();
    Show();
    OnScreenKeyboard& keyboard = frame.ScreenSide().keyboard;

    ClickTool(frame, frame.toolKeyb);
    ASSERT_TRUE(waitFor([&] { return starts() == 1; }));
    ClickTool(frame, frame.toolKeyb);
    // Gives a second script, if one were started, time to write its line; without the wait the
    // count could still be 1 by chance.
    test::PumpEvents(200);
    EXPECT_EQ(starts(), 1) << "running already";

    dirs_.Write("stop", "");
    ASSERT_TRUE(waitFor([&] { return !keyboard.IsRunning(); }));
    // Has to go before the next start, or the new script would find it and end at once.
    std::filesystem::remove(dirs_.Root() / "stop");
    ClickTool(frame, frame.toolKeyb);
    EXPECT_TRUE(waitFor([&] { return starts() == 2; })) << "started again after it ended";

    // Ends the second script as well. If it still ran, the click below would count as "running
    // already" and never try the missing command.
    dirs_.Write("stop", "");
    EXPECT_TRUE(waitFor([&] { return !keyboard.IsRunning(); }));

    // A keyboard that is not there: one log line, nothing started.
    SetOnScreenKeyboardCommand((dirs_.Root() / "no-keyboard").string());
    EXPECT_EQ(LinesWhile("cannot be started", [&] { ClickTool(frame, frame.toolKeyb); }), 1);
    EXPECT_FALSE(keyboard.IsRunning());
    // The command is set through a free function and not on the frame, so it would outlast this
    // window.
    SetOnScreenKeyboardCommand({});
}

TEST_F(FrameScreenSideTest, JogSpeedArrowsLeaveNoListEntrySelected)
{
    Talvex2Frame& frame = Build();
    Show();
    // Three different speeds are set before the lists are filled, so there is an entry for the
    // selection below.
    GetAxisParameters().JogSpeed = {100, 200, 300, 0, 0};
    frame.FillJogSpeedLists();
    frame.JogSide().jog.OnSpeedListSelection(2);
    // The list must have a selection first, or finding none after the arrow would prove nothing.
    ASSERT_NE(frame.listBox1->GetSelection(), wxNOT_FOUND);
    const double before = frame.JogSide().jog.ActJogSpeed();
    wxSpinEvent up(wxEVT_SPIN_UP, frame.spinButton1->GetId());
    up.SetEventObject(frame.spinButton1);
    frame.spinButton1->ProcessWindowEvent(up);
    const double after = frame.JogSide().jog.ActJogSpeed();
    EXPECT_NE(after, before);
    EXPECT_EQ(frame.listBox1->GetSelection(), wxNOT_FOUND);
    // The event sent above does not move the button by itself, so its value can match the new
    // speed only through the handler. The cast drops any fraction: 200.7 is compared as 200.
    EXPECT_EQ(frame.spinButton1->GetValue(), static_cast<int>(after));
}

// Where a window's columns on the screen hold anything drawn over the background colour: the
// first and last such column (-1 without any) and the widest run of empty columns between them.
struct DrawnColumns {
    // A window with nothing drawn also has a widest gap of 0, so the gap says something only once
    // `first` is known not to be -1.
    int first = -1, last = -1, widestGap = 0;
};

DrawnColumns DrawnOver(const wxRect& rect, const wxColour& background)
{
    // Reads the screen and not the window's own data, so the window has to be fully drawn before
    // the call.
    const wxImage image = test::ScreenPixels(rect);
    // One pixel is enough to make a column drawn, and one colour channel more than 20 away is
    // enough for the pixel. On a background of 240, a value of 215 counts and 225 does not.
    const auto drawn = [&](int x) {
        for (int y = 0; y < image.GetHeight(); ++y)
            if (std::abs(image.GetRed(x, y) - background.Red()) > 20 ||
                std::abs(image.GetGreen(x, y) - background.Green()) > 20 ||
                std::abs(image.GetBlue(x, y) - background.Blue()) > 20)
                return true;
        return false;
    };
    DrawnColumns columns;
    for (int x = 0; x < image.GetWidth(); ++x) {
        if (!drawn(x))
            continue;
        // Empty columns before the first drawn one are not a gap, nor are those after the last.
        // With columns 2, 3 and 6 drawn, the gaps are 3 - 2 - 1 = 0 and 6 - 3 - 1 = 2, so the
        // result is first 2, last 6, widest gap 2.
        if (columns.first < 0)
            columns.first = x;
        else
            columns.widestGap = std::max(columns.widestGap, x - columns.last - 1);
        // Must follow the gap's calculation, which needs the previous drawn column.
        columns.last = x;
    }
    return columns;
}

// The logout stores who logged out in the users' file.
class FrameScreenRightsTest : public test::FrameFilesFixture {};

// Logged out, the rights grey the feed and spindle sliders, which still show the override their
// captions read: the value, and a track drawn from end to end through the thumb as while they
// can be moved (not a thumb that seems to stand at the left end of a short track).
TEST_F(FrameScreenRightsTest, LoggedOutTheOverrideSlidersStillShowWhereTheyStand)
{
    GetMachineSettings().DemoMode = 1;
    Talvex2Frame& frame = Build();
    Show();
    UserManagement& users = GetUserManagement();
    // Reads the number that starts at the caption's first digit; std::stoi stops at the first
    // character after it. A caption without digits gives -1, which cannot equal the expected 100.
    const auto number = [](wxStaticBox* group) {
        const std::string caption = group->GetLabel().utf8_string();
        const std::size_t digit = caption.find_first_of("0123456789");
        return digit == std::string::npos ? -1 : std::stoi(caption.substr(digit));
    };
    // The logged-in pass comes first as the measure: the same window then has to pass the same
    // drawing checks after the logout.
    for (const bool loggedIn : {true, false}) {
        if (!loggedIn) {
            wxCommandEvent event(wxEVT_MENU, ControlId("ID_MENU_LOGOUT"));
            frame.ProcessWindowEvent(event);
            ASSERT_EQ(users.GetCurrentUserId(), kLoggedOutUserId);
        }
        // The checks below read pixels from the screen, so the repaint after the logout has to be
        // finished.
        ASSERT_TRUE(test::WaitForDrawing(frame));
        for (const auto& [slider, group] :
             {std::pair{frame.slider2, frame.feedGroup}, std::pair{frame.slider1, frame.spindleGroup}}) {
            const std::string name =
                slider->GetName().utf8_string() + (loggedIn ? " logged in" : " logged out");
            EXPECT_EQ(slider->IsEnabled(), loggedIn) << name;
            EXPECT_EQ(slider->GetValue(), 100) << name;
            EXPECT_EQ(number(group), slider->GetValue()) << group->GetLabel();
            const int width = slider->GetSize().x;
            const DrawnColumns track =
                DrawnOver(slider->GetScreenRect(), slider->GetParent()->GetBackgroundColour());
            // The track has to start in the first eighth of the slider and end in the last. For a
            // width of 160, the first drawn column must lie below 20 and the last above 140.
            EXPECT_TRUE(track.first >= 0 && track.first < width / 8) << name << ": from " << track.first;
            EXPECT_GT(track.last, width - width / 8) << name;
            EXPECT_LE(track.widestGap, 2) << name;
        }
    }
    users.InitSecurity(); // "Default User" again
}

TEST_F(FrameScreenSideTest, ClearFromTheMenuEmptiesTheListAndItsMirrors)
{
    Talvex2Frame& frame = Build();
    Show();
    frame.listCtrl2->AddLine("one");
    frame.listCtrl2->AddLine("two");
    frame.listCtrl2->UpdateDisplay();
    const std::array<wxListCtrl*, 4> views = {frame.listCtrl2, frame.listCtrl3, frame.listCtrl1,
                                              frame.listCtrl6};
    // All four must hold the two lines first; otherwise a count of 0 after the clear could come
    // from a view that never followed the list.
    for (wxListCtrl* view : views)
        ASSERT_EQ(view->GetItemCount(), 2);
    wxCommandEvent clear(wxEVT_MENU, ControlId("ID_MENU_CLEAR_MESSAGES"));
    frame.ProcessWindowEvent(clear);
    frame.listCtrl2->UpdateDisplay();
    for (wxListCtrl* view : views)
        EXPECT_EQ(view->GetItemCount(), 0);
}

TEST_F(FrameScreenSideTest, HardKeyEventsReachTheHotkeyTableUnchanged)
{
    Talvex2Frame& frame = Build();
    std::vector<bool> runs;
    frame.hotkeys->Add(
        "probe", [&](HotkeyTarget&, HandWheel*, bool pressed) { runs.push_back(pressed); }, false, false, -1);
    // The count is read right after adding, which takes the new entry to be the last one in the
    // table.
    const int action = frame.hotkeys->GetActionCount() - 1;
    // wxQueueEvent takes ownership of the event and only queues it. Nothing reaches the table
    // until events are pumped below, and then in the order queued.
    wxQueueEvent(&frame, new HardKeyEvent(HardKeyPressed, action, -1));
    wxQueueEvent(&frame, new HardKeyEvent(HardKeyReleased, action, -1));
    test::PumpEvents(50);
    // Comparing the whole vector checks three things at once: two runs, the press before the
    // release, and the right flag for each.
    EXPECT_EQ(runs, (std::vector<bool>{true, false}));
}

} // namespace
} // namespace talvex

// The program road in a real main window on its simulation: what a run of a program without a
// "%" line leaves in the message list, Start after a failed preview is mended, and MDI lines
// that fail or call a file by its name as typed.
#include "ui/main/frame/FrameFixture.h"
#include "ui/main/registry/GUI_Handler.h"

#include "core/AxisVector.h"
#include "core/Directories.h"
#include "core/users/UserManagement.h"
#include "interp/PrgExecState.h"
#include "machine/AxisConfig.h"
#include "machine/AxisMap.h"
#include "motion/Simulation.h"
#include "ui/dialogs/operation/MdiDialog.h"
#include "ui/main/control/MainWindowState.h"
#include "ui/main/frame/FrameMachineSide.h"
#include "ui/main/frame/FrameMacroSide.h"
#include "ui/main/frame/FrameProgramSide.h"
#include "ui/main/frame/FrameScreenSide.h"
#include "ui/widgets/myTextCtrl.h"
#include "views/MessageList.h"
#include "views/TextDisplay.h"

#include <algorithm>
#include <functional>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

namespace talvex {
namespace {

using test::PumpEvents;

// A three-axis mill, X 0..600 at 100 mm/s, homing not asked for.
class FrameProgramSideTest : public test::FrameFixture {
protected:
    void SetUp() override
    {
        test::FrameFixture::SetUp();
        savedMap_ = GetAxisMap();
        GetMachineSettings().WarnHomeMode = 2;
        AxisParameters& axes = GetAxisParameters();
        for (int axis = 0; axis < 3; ++axis) {
            AxisRecord& record = axes.Axes[static_cast<std::size_t>(axis)];
            record.Resolution = 1000;
            record.MaxVelocity = 100;
            record.WorkAcceler = 1000;
            record.MinPosition = axis == 0 ? 0 : -500;
            record.MaxPosition = 600;
        }
        GetAxisMap().Build({1, 2, 3}, kMillingMachine, axes);
        Build();
        Show();
        view_ = &ActiveState();
        system_ = view_->GetCurrTransNum();
    }
    void TearDown() override
    {
        test::FrameFixture::TearDown();
        GetAxisMap() = savedMap_;
        // The offsets were reset with the axis parameters: the view takes them on again.
        if (view_)
            view_->SetCurrOffsetFromFile(system_);
    }

    bool StartEnabled() const { return frame_->guiHandler->IsControlEnabled(GUI_Handler::KeyStart); }
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> lines;
        for (int i = 0; i < frame_->listCtrl2->Count(); ++i)
            lines.push_back(frame_->listCtrl2->OnGetItemText(i, 0).utf8_string());
        return lines;
    }
    // Start as its hotkey presses it, then the main poll follows the run to its end.
    void RunToEnd()
    {
        ASSERT_TRUE(StartEnabled());
        frame_->PressStartButton();
        ASSERT_TRUE(frame_->prgExecState->IsRunning());
        ASSERT_TRUE(test::PumpUntil([this] { return !frame_->prgExecState->IsRunning(); })) << "the run did not end";
    }
    double MachineX() const
    {
        AxisVector position;
        frame_->simulation->GetActPos(position);
        return position[0];
    }

    AxisMap savedMap_;
    MachineState* view_ = nullptr;
    int system_ = 0;
};

TEST_F(FrameProgramSideTest, ARunWithoutAPercentLineSaysSoAndTheFixedProgramStarts)
{
    const std::string note = "no line begins with \"%\", so no line runs";
    const std::string file = dirs_.Write("part.nc", "G0 X10\nG0 X20\nM30\n").string();
    ASSERT_TRUE(frame_->LoadNcFile(file, ""));
    ASSERT_NO_FATAL_FAILURE(RunToEnd());
    EXPECT_EQ(MachineX(), 0);
    auto lines = Messages();
    const auto said = std::find(lines.begin(), lines.end(), note);
    ASSERT_NE(said, lines.end());
    EXPECT_EQ(lines.back().rfind("Completed at: ", 0), 0u) << "the note comes before the run's end";

    // Mended in the file and loaded again, as the editor's save does: Start runs its lines.
    dirs_.Write("part.nc", "%\nG0 X10\nG0 X20\nM30\n");
    ASSERT_TRUE(frame_->LoadNcFile(file, ""));
    ASSERT_NO_FATAL_FAILURE(RunToEnd());
    EXPECT_NEAR(MachineX(), 20, 0.01);
    lines = Messages();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), note), 1);
}

TEST_F(FrameProgramSideTest, APreviewMendedByTheOffsetItNeededEnablesStartWithoutRewind)
{
    view_->SetCurrOffsetFromFile(1); // G54, still at the machine's zero
    ASSERT_TRUE(frame_->LoadNcFile(dirs_.Write("part.nc", "%\nG0 X-10\nG0 X5\nM30\n").string(), ""));
    EXPECT_EQ(frame_->listCtrl4->GetMode(), TextDisplay::kModeError);
    EXPECT_FALSE(StartEnabled());

    AxisVector offset;
    offset[0] = 50;
    frame_->ChangeOffsetTo(offset);
    EXPECT_EQ(frame_->prgExecState->GetFlags(), PrgExecState::kReady);
    EXPECT_EQ(frame_->listCtrl4->GetMode(), TextDisplay::kModeNormal);
    ASSERT_NO_FATAL_FAILURE(RunToEnd());
    EXPECT_NEAR(MachineX(), 55, 0.01);
}

// After a Stop the line the run stands at keeps a look of its own, so a line the operator picks
// next is not taken for it; Rewind takes the look away.
TEST_F(FrameProgramSideTest, TheStopLineLooksApartFromALinePickedAfterTheStop)
{
    ASSERT_TRUE(frame_->LoadNcFile(dirs_.Write("part.nc", "%\nG0 X500\nG0 X10\nM30\n").string(), ""));
    ASSERT_TRUE(StartEnabled());
    frame_->PressStartButton();
    ASSERT_TRUE(frame_->prgExecState->IsRunning());
    ASSERT_TRUE(test::PumpUntil([this] { return MachineX() > 1; })) << "the feed move did not start " << MachineX();
    frame_->OnStopButton();
    ASSERT_TRUE(test::PumpUntil([this] { return !frame_->prgExecState->IsRunning(); })) << "the run did not stop";
    const int stop = frame_->prgExecState->GetStopLine();
    ASSERT_EQ(stop, 2);
    TextDisplay& list = *frame_->listCtrl4;
    wxListEvent pick(wxEVT_LIST_ITEM_SELECTED, list.GetId());
    pick.SetEventObject(&list);
    pick.SetIndex(3); // line 4, "M30"
    list.GetEventHandler()->ProcessEvent(pick);
    EXPECT_EQ(list.GetSelectedLine(), 4);
    const wxItemAttr* stopLook = list.OnGetItemAttr(stop - 1);
    ASSERT_NE(stopLook, nullptr);
    EXPECT_EQ(stopLook->GetBackgroundColour(), *wxYELLOW);
    EXPECT_EQ(list.OnGetItemAttr(3), nullptr);

    frame_->ProgramSide().road.RewindProgram();
    EXPECT_EQ(list.OnGetItemAttr(stop - 1), nullptr);
}

// A program opened after a stopped run starts from its first line, the same program opened
// again as much as another: the line the old run stood at is no longer drawn as where it stands,
// not even once the operator picks a line.
TEST_F(FrameProgramSideTest, AProgramOpenedAfterAStopForgetsTheOldStopLine)
{
    const std::string part = dirs_.Write("part.nc", "%\nG0 X500\nG0 X10\nM30\n").string();
    const std::string other = dirs_.Write("other.nc", "%\nG0 X500\nG0 X10\nM30\n").string();
    TextDisplay& list = *frame_->listCtrl4;
    for (const std::string& next : {other, part}) {
        SCOPED_TRACE(next);
        ASSERT_TRUE(frame_->LoadNcFile(part, ""));
        ASSERT_TRUE(StartEnabled());
        frame_->PressStartButton();
        ASSERT_TRUE(frame_->prgExecState->IsRunning());
        ASSERT_TRUE(test::PumpUntil([this] { return MachineX() > 1; })) << "the move did not start " << MachineX();
        frame_->OnStopButton();
        ASSERT_TRUE(test::PumpUntil([this] { return !frame_->prgExecState->IsRunning(); })) << "the run did not stop";
        ASSERT_EQ(frame_->prgExecState->GetStopLine(), 2);
        ASSERT_NE(list.OnGetItemAttr(1), nullptr);

        ASSERT_TRUE(frame_->LoadNcFile(next, ""));
        EXPECT_EQ(frame_->ProgramSide().state.RunFromLine, 0);
        wxListEvent pick(wxEVT_LIST_ITEM_SELECTED, list.GetId());
        pick.SetEventObject(&list);
        pick.SetIndex(3); // line 4, "M30"
        list.GetEventHandler()->ProcessEvent(pick);
        ASSERT_EQ(frame_->ProgramSide().state.RunFromLine, 4);
        EXPECT_EQ(list.OnGetItemAttr(1), nullptr) << "the old stop line";
        EXPECT_EQ(frame_->prgExecState->GetStopLine(), 0);
        frame_->ProgramSide().road.RewindProgram();
    }
}

// The program list in the window as the operator sees it: one picked line, whether picked by a
// click or the arrow keys, and the line a stopped run stands at black on yellow beside it, also
// after the list is drawn again.
TEST_F(FrameProgramSideTest, TheListShowsOnePickedLineAndTheStopLineInYellow)
{
    ASSERT_TRUE(frame_->LoadNcFile(
        dirs_.Write("part.nc", "%\nG0 X1\nG0 X2\nG0 X500\nG0 X10\nG0 X20\nG0 X30\nM30\n").string(), ""));
    TextDisplay& list = *frame_->listCtrl4;
    ASSERT_TRUE(list.IsShownOnScreen());
    ASSERT_GE(list.GetCountPerPage(), 8) << "the list shows every row";
    const auto rowRect = [&](int line) {
        wxRect rect;
        list.GetItemRect(line - 1, rect);
        return wxRect(list.ClientToScreen(rect.GetTopLeft()), rect.GetSize());
    };
    wxUIActionSimulator user;
    const auto click = [&](int line) {
        user.MouseMove(rowRect(line).GetLeftTop() + wxPoint(rowRect(line).width / 2, rowRect(line).height / 2));
        user.MouseClick();
        EXPECT_TRUE(test::PumpUntil([&] { return list.GetSelectedLine() == line; })) << "line " << line;
    };
    // A row's look: its background beside the text, where no letter stands.
    const wxColour plain = list.GetBackgroundColour();
    const auto look = [&](int line) {
        const wxRect row = rowRect(line);
        const wxImage pixels = test::ScreenPixels(wxRect(row.GetRight() - 12, row.y + row.height / 2, 4, 1));
        return pixels.IsOk() ? wxColour(pixels.GetRed(0, 0), pixels.GetGreen(0, 0), pixels.GetBlue(0, 0))
                             : wxColour();
    };
    // The lines drawn marked (neither plain nor yellow) and the lines drawn yellow.
    const auto marked = [&](bool yellow) {
        EXPECT_TRUE(test::WaitForDrawing(*frame_));
        std::vector<int> lines;
        for (int line = 1; line <= 8; ++line) {
            const wxColour colour = look(line);
            if (colour == *wxYELLOW ? yellow : !yellow && colour != plain)
                lines.push_back(line);
        }
        return lines;
    };
    const auto selectedRows = [&] {
        std::vector<int> lines;
        for (long row = list.GetFirstSelected(); row >= 0; row = list.GetNextSelected(row))
            lines.push_back(static_cast<int>(row) + 1);
        return lines;
    };
    using Lines = std::vector<int>;

    // Without a run: clicks and the arrow keys move the one picked line.
    click(3);
    click(6);
    EXPECT_EQ(selectedRows(), Lines{6});
    EXPECT_EQ(marked(false), Lines{6});
    user.Char(WXK_DOWN);
    EXPECT_TRUE(test::PumpUntil([&] { return list.GetSelectedLine() == 7; }));
    EXPECT_EQ(selectedRows(), Lines{7});
    EXPECT_EQ(marked(false), Lines{7});
    frame_->ProgramSide().road.RewindProgram();

    ASSERT_TRUE(StartEnabled());
    frame_->PressStartButton();
    ASSERT_TRUE(frame_->prgExecState->IsRunning());
    ASSERT_TRUE(test::PumpUntil([this] { return MachineX() > 3; })) << "line 4 did not start " << MachineX();
    frame_->OnStopButton();
    ASSERT_TRUE(test::PumpUntil([this] { return !frame_->prgExecState->IsRunning(); })) << "the run did not stop";
    ASSERT_EQ(frame_->prgExecState->GetStopLine(), 4);
    EXPECT_EQ(list.GetSelectedLine(), 4);

    click(5);
    click(7);
    EXPECT_EQ(selectedRows(), Lines{7});
    EXPECT_EQ(marked(false), Lines{7});
    EXPECT_EQ(marked(true), Lines{4}) << "the stop line";
    user.Char(WXK_UP);
    EXPECT_TRUE(test::PumpUntil([&] { return list.GetSelectedLine() == 6; }));
    list.Refresh();
    EXPECT_EQ(selectedRows(), Lines{6});
    EXPECT_EQ(marked(false), Lines{6});
    EXPECT_EQ(marked(true), Lines{4});
}

// A user change names the new user in the status bar; the program's line and estimate stay.
TEST_F(FrameProgramSideTest, AUserChangeKeepsTheLineAndTheEstimateInTheStatusBar)
{
    ASSERT_TRUE(frame_->LoadNcFile(dirs_.Write("part.nc", "%\nG0 X100\nG0 X10\nM30\n").string(), ""));
    wxStatusBar* bar = frame_->statusBar1;
    const std::string line = bar->GetStatusText(2).utf8_string();
    const std::string time = bar->GetStatusText(3).utf8_string();
    ASSERT_EQ(line, "Line 0/4 = 0.00% ");
    ASSERT_EQ(time.rfind("Estimated time: ", 0), 0u) << time;
    const struct {
        const char* how;
        std::function<void()> change;
    } changes[] = {
        {"logout", [this] { frame_->ScreenSide().actions.MenuLogout(); }},
        {"login at start-up", [this] { frame_->OnUserChanged(); }},
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.how);
        bar->SetStatusText("", 1);
        c.change();
        EXPECT_EQ(bar->GetStatusText(1).utf8_string(), GetUserManagement().GetStatusText());
        EXPECT_EQ(bar->GetStatusText(2).utf8_string(), line);
        EXPECT_EQ(bar->GetStatusText(3).utf8_string(), time);
    }
    GetUserManagement().InitSecurity(); // "Default User" again
}

// MDI lines typed into the window's MDI dialog and run on the simulation.
class FrameMdiRunTest : public FrameProgramSideTest {
protected:
    void SetUp() override
    {
        FrameProgramSideTest::SetUp();
        SetMacroDir((dirs_.Config() / "macros").string());
        GetUserManagement().InitSecurity(); // "Default User", who may open MDI
        frame_->MacroSide().mdi.Open();
        for (wxWindow* child : frame_->GetChildren())
            if (auto* dialog = dynamic_cast<MdiDialog*>(child))
                mdi_ = dialog;
        ASSERT_NE(mdi_, nullptr);
    }
    void TearDown() override
    {
        SetMacroDir("macros");
        FrameProgramSideTest::TearDown();
    }
    // Typed and Enter pressed.
    void Enter(const char* text)
    {
        mdi_->Entry()->ChangeValue(text);
        wxCommandEvent enter(wxEVT_TEXT_ENTER, mdi_->Entry()->GetId());
        enter.SetEventObject(mdi_->Entry());
        enter.SetString(text);
        mdi_->Entry()->GetEventHandler()->ProcessEvent(enter);
    }
    // The window's poll ends the lines one by one until the MDI rests.
    void WaitForTheLinesToEnd()
    {
        ASSERT_TRUE(test::PumpUntil([this] { return frame_->MachineSide().state.ActionState == kActionNone; }))
            << "the MDI lines did not end";
    }

    MdiDialog* mdi_ = nullptr;
};

// A failing line shows its error as a program's would, and the lines queued behind it do not run.
TEST_F(FrameMdiRunTest, AFailingLineShowsItsErrorAndDropsTheLinesBehindIt)
{
    const struct {
        const char* line;
        const char* error; // the start of the message
    } cases[] = {
        {"G1 X1 Q", "number or formula expected line 1"},
        {"CALL \"missing.nc\"", "Subprogram file not found line 1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        Enter(c.line);
        Enter("G0 X30"); // waits behind the first
        ASSERT_NO_FATAL_FAILURE(WaitForTheLinesToEnd());
        const auto lines = Messages();
        EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                               [&](const std::string& line) { return line.rfind(c.error, 0) == 0; }),
                  lines.end())
            << testing::PrintToString(lines);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "1 waiting MDI lines dropped"), lines.end());
        EXPECT_EQ(MachineX(), 0);
    }
    // A good line still runs afterwards.
    Enter("G0 X5");
    ASSERT_NO_FATAL_FAILURE(WaitForTheLinesToEnd());
    EXPECT_NEAR(MachineX(), 5, 0.01);
}

// A name or label in quotes is found as typed.
TEST_F(FrameMdiRunTest, ACallKeepsTheCaseOfItsQuotedText)
{
    dirs_.Write("config/macros/Part.nc", "Cut\nG0 X25\nM99\n");
    Enter("call \"Cut@Part.nc\"");
    ASSERT_NO_FATAL_FAILURE(WaitForTheLinesToEnd());
    EXPECT_NEAR(MachineX(), 25, 0.01) << testing::PrintToString(Messages());
}

} // namespace
} // namespace talvex

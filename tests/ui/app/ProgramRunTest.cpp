// A program's whole road in the real application in Demo mode: the real start-up in private
// folders holding a three-axis mill, File-Open, the preview, Start, the run on the simulated
// machine followed line by line to its end, a stop and a run from a later line, and a program
// with an error. Every box is answered by the modal answerer.
#include "ui/app/Talvex2App.h"
#include "ui/main/frame/FrameProgramSide.h"
#include "ui/main/frame/Talvex2Frame.h"
#include "ui/main/registry/GUI_Handler.h"

#include "OpenProgram.h"
#include "interp/PrgExecState.h"
#include "motion/Simulation.h"
#include "support/DemoMill.h"
#include "support/GuiTest.h"
#include "support/ModalAnswerer.h"
#include "support/TempConfigDir.h"
#include "views/MessageList.h"
#include "views/TextDisplay.h"
#include "views/view3d/GCodeGrafic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <wx/bmpbuttn.h>

namespace talvex {
namespace {

using test::ModalAnswerer;
using test::TempConfigDir;

const bool kRunUsesTalvexApp = test::UseAppForTests(&CreateTalvex2App);

// 20 lines: a square, a tool change, a full circle, the end at X100 Y50 Z0. At 20 mm/s each
// side of the square takes 2.5 s, long enough for the list to be seen at it even on a busy machine.
constexpr const char* kProgram = "%\n(square, arc, tool change)\nG21 G90 G54\nG0 Z0\nG0 X10 Y10\nS10000 M3\n"
                                 "G1 Z-1 F1200\nG1 X60\nG1 Y60\nG1 X10\nG1 Y10\nG0 Z0\nT2 M6\nG0 X80 Y30\n"
                                 "G1 Z-1 F1200\nG2 X120 Y30 I20 J0\nG2 X80 Y30 I-20 J0\nG0 Z0 X100 Y50\nM5\nM30\n";

class ProgramRunTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(kRunUsesTalvexApp);
        test::WriteDemoMill(dir_, TALVEX_SOURCE_DIR "/resources");
        answerer_.AnswerWhenever("Warning!\nact. CPU-core load", wxID_OK);
        // The first idle moment finds no USB handwheel.
        answerer_.AnswerWhenever("A third party USB Handwheel is not connected", wxID_OK);
        ASSERT_TRUE(test::StartApp());
        frame_ = wxGetApp().MainFrame;
        ASSERT_NE(frame_, nullptr);
        // The first idle moment's checks and boxes come before the operator's first step.
        ASSERT_TRUE(test::PumpUntil([] { return wxGetApp().FirstIdleDone; }));
        test::PumpEvents(20);
    }
    void TearDown() override { test::StopApp(); }

    // File-Open's handler with the chooser answered OK on the file.
    void Open(const std::string& name, const std::string& text)
    {
        test::OpenThroughChooser(answerer_, *frame_, wxString::FromUTF8(dir_.Write("data/" + name, text).string()));
    }
    // A program button's command event, as its click sends it.
    void Press(wxWindow* button)
    {
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        click.SetEventObject(button);
        frame_->OnProgramButton(click);
    }
    int Completions() const
    {
        int n = 0;
        for (int i = 0; i < frame_->listCtrl2->Count(); ++i)
            n += frame_->listCtrl2->OnGetItemText(i, 0).StartsWith("Completed at: ") ? 1 : 0;
        return n;
    }
    // Pumps events, noting the lines the list selects, until `done`.
    bool PumpUntil(const std::function<bool()>& done)
    {
        return test::PumpUntil([&] {
            if (exec().IsRunning())
                followed_.insert(frame_->listCtrl4->GetSelectedLine());
            return done();
        });
    }
    PrgExecState& exec() const { return *frame_->prgExecState; }
    ProgramRoadState& road() const { return frame_->ProgramSide().state; }

    TempConfigDir dir_;
    ModalAnswerer answerer_;
    Talvex2Frame* frame_ = nullptr;
    std::set<int> followed_;
};

TEST_F(ProgramRunTest, LoadPreviewRunStopResumeAndAFaultyProgram)
{
    // 1. The whole program.
    Open("square.nc", kProgram);
    EXPECT_EQ(frame_->listCtrl4->GetItemCountOfRange(), 20);
    EXPECT_FALSE(frame_->glCanvas1->DisplayObjects().empty());
    EXPECT_GT(road().EstimatedRunTime, 0);
    EXPECT_EQ(exec().GetFlags(), PrgExecState::kReady);
    ASSERT_TRUE(frame_->guiHandler->IsControlEnabled(GUI_Handler::KeyStart));
    Press(frame_->bitmapButton4);
    ASSERT_TRUE(exec().IsRunning());
    ASSERT_TRUE(PumpUntil([&] { return Completions() == 1; }));
    // The list showed the lines of the square and the circle as they ran.
    const auto inside = [&](int first, int last) {
        return std::any_of(followed_.begin(), followed_.end(), [&](int line) { return line >= first && line <= last; });
    };
    EXPECT_TRUE(inside(8, 11) && inside(16, 17)) << "the list did not follow the run";
    AxisVector position;
    frame_->simulation->GetActPos(position);
    EXPECT_NEAR(position[0], 100, 0.01);
    EXPECT_NEAR(position[1], 50, 0.01);
    EXPECT_NEAR(position[2], 0, 0.01);
    // M30 rewound: line 1, ready, Start enabled again.
    EXPECT_EQ(frame_->listCtrl4->GetSelectedLine(), 1);
    EXPECT_EQ(exec().GetFlags(), PrgExecState::kReady);
    EXPECT_TRUE(frame_->guiHandler->IsControlEnabled(GUI_Handler::KeyStart));

    // 2. Stopped at line 8, resumed from line 14 after the resume question.
    followed_.clear();
    Press(frame_->bitmapButton4);
    ASSERT_TRUE(PumpUntil([&] { return frame_->listCtrl4->GetSelectedLine() >= 8; }));
    Press(frame_->bitmapButton7);
    ASSERT_TRUE(PumpUntil([&] { return !exec().IsRunning(); }));
    EXPECT_EQ(exec().GetFlags() & PrgExecState::kInterrupted, PrgExecState::kInterrupted);
    EXPECT_EQ(Completions(), 1) << "the stopped run read as completed";
    wxListEvent pick(wxEVT_LIST_ITEM_FOCUSED, frame_->listCtrl4->GetId());
    pick.m_itemIndex = 13;
    frame_->OnCodeListLine(pick);
    EXPECT_EQ(road().RunFromLine, 14);
    // The approach runs the resume macro: one that adds no moves of its own.
    dir_.Write("config/macros/PrgResume.txt", "%\nM99\nSimulation\nM99\n");
    answerer_.Answer(wxID_OK); // "Resume Program": retract, move, plunge
    const std::size_t seen = answerer_.Seen().size();
    followed_.clear();
    Press(frame_->bitmapButton4);
    ASSERT_EQ(answerer_.Seen().size(), seen + 1);
    EXPECT_EQ(answerer_.Seen().back().title, "Resume Program");
    ASSERT_TRUE(PumpUntil([&] { return Completions() == 2; })) << Completions();
    EXPECT_GE(*followed_.begin(), 14) << "the run did not resume from the chosen line";
    frame_->simulation->GetActPos(position);
    EXPECT_NEAR(position[0], 100, 0.01);
    EXPECT_NEAR(position[1], 50, 0.01);

    // 3. A program with an error: marked, Start stays off, nothing runs.
    Open("faulty.nc", "%\nG0 X10\nG0 X20 Y\nM30\n");
    EXPECT_EQ(frame_->listCtrl4->GetErrorLine(), 3);
    EXPECT_EQ(frame_->listCtrl4->GetMode(), TextDisplay::kModeError);
    EXPECT_FALSE(frame_->guiHandler->IsControlEnabled(GUI_Handler::KeyStart));
    Press(frame_->bitmapButton4);
    EXPECT_FALSE(exec().IsRunning());
    EXPECT_FALSE(frame_->simulation->IsRunning());
    test::PumpEvents(200);
    EXPECT_EQ(Completions(), 2);
    EXPECT_EQ(answerer_.Pending(), 0u);
}

} // namespace
} // namespace talvex

// The stored variables across a restart of the real application in Demo mode: a first start in
// a process of its own (as a restart has) runs a program that sets a global, a work offset and a
// tool, and quits; the second start in the same folders must carry on from them.
#include "ui/app/Talvex2App.h"
#include "ui/main/frame/Talvex2Frame.h"

#include "OpenProgram.h"
#include "interp/PrgExecState.h"
#include "machine/MachineState.h"
#include "motion/Simulation.h"
#include "support/DemoMill.h"
#include "support/GuiTest.h"
#include "support/ModalAnswerer.h"
#include "support/TempConfigDir.h"
#include "views/MessageList.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <wx/bmpbuttn.h>
#include <wx/choice.h>

extern char** environ;

namespace talvex {
namespace {

using test::ModalAnswerer;
using test::TempConfigDir;

const bool kStoredVariablesUseTalvexApp = test::UseAppForTests(&CreateTalvex2App);

// Set in the first start's process, which finds its folders in the environment.
constexpr const char* kFirstStartEnv = "TALVEX_TEST_FIRST_START";

// One start of the application with the demo mill's boxes answered, up to its first idle work.
class AppStart {
public:
    AppStart()
    {
        answerer_.AnswerWhenever("Warning!\nact. CPU-core load", wxID_OK);
        answerer_.AnswerWhenever("A third party USB Handwheel is not connected", wxID_OK);
        started_ = test::StartApp();
        if (!started_ || !wxGetApp().MainFrame)
            return;
        frame_ = wxGetApp().MainFrame;
        test::PumpUntil([] { return wxGetApp().FirstIdleDone; });
        test::PumpEvents(20);
    }
    ~AppStart() { test::StopApp(); }

    bool Ready() const { return started_ && frame_ && wxGetApp().FirstIdleDone; }
    Talvex2Frame& Frame() const { return *frame_; }

    // Opens the program through File-Open, starts it and waits for its end.
    bool Run(const std::string& path)
    {
        test::OpenThroughChooser(answerer_, *frame_, wxString::FromUTF8(path));
        const int before = Completions();
        wxCommandEvent click(wxEVT_BUTTON, frame_->bitmapButton4->GetId());
        click.SetEventObject(frame_->bitmapButton4);
        frame_->OnProgramButton(click);
        return test::PumpUntil(
            [&] { return Completions() > before && !frame_->prgExecState->IsRunning(); });
    }

    // Closes the window as the operator does, with the shutdown's saving, and ends the run.
    void Quit()
    {
        frame_->Close();
        EXPECT_TRUE(test::PumpUntil([] { return wxGetApp().MainFrame == nullptr; }));
        test::StopApp();
    }

private:
    int Completions() const
    {
        int n = 0;
        for (int i = 0; i < frame_->listCtrl2->Count(); ++i)
            n += frame_->listCtrl2->OnGetItemText(i, 0).StartsWith("Completed at: ") ? 1 : 0;
        return n;
    }

    ModalAnswerer answerer_;
    bool started_ = false;
    Talvex2Frame* frame_ = nullptr;
};

// This test's own case in a new process of its program, with kFirstStartEnv set: its exit status.
int RunFirstStartProcess()
{
    const ::testing::TestInfo& test = *::testing::UnitTest::GetInstance()->current_test_info();
    std::string exe = "/proc/self/exe";
    std::string filter = std::string("--gtest_filter=") + test.test_suite_name() + "." + test.name();
    char* argv[] = {exe.data(), filter.data(), nullptr};
    setenv(kFirstStartEnv, "1", 1);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ);
    unsetenv(kFirstStartEnv);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

void FirstStart()
{
    AppStart app;
    ASSERT_TRUE(app.Ready());
    const char* data = std::getenv(TempConfigDir::kDataEnv);
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(app.Run(std::string(data) + "/first.nc"));
    EXPECT_EQ(ActiveState().GetVar(500), 42.0);
    EXPECT_EQ(ActiveState().GetCurrTransNum(), 1);
    EXPECT_EQ(ActiveState().GetVar(920), 2.0);
    app.Quit();
}

TEST(StoredVariablesApp, GlobalsWorkOffsetAndToolComeBackAfterARestart)
{
    ASSERT_TRUE(kStoredVariablesUseTalvexApp);
    if (std::getenv(kFirstStartEnv)) {
        FirstStart();
        return;
    }
    TempConfigDir dir;
    test::WriteDemoMill(dir, TALVEX_SOURCE_DIR "/resources");
    // A manual change that the operator confirms at once keeps the new tool.
    dir.Write("config/macros/M66.txt", "%\n");
    dir.Write("data/first.nc", "%\nG10 L2 P1 X10 Y5\nG54\n#500=42\nT2 M6\nM30\n");
    ASSERT_EQ(RunFirstStartProcess(), 0) << "the first start failed";
    const auto stored = TempConfigDir::Read(dir.Config() / "VariableTable.txt");
    ASSERT_TRUE(stored);
    ASSERT_NE(stored->find("#500=42"), std::string::npos) << *stored;

    const std::string program = dir.Write("data/second.nc", "%\nG0 X=#500\nM30\n").string();
    {
        AppStart app;
        ASSERT_TRUE(app.Ready());
        MachineState& view = ActiveState();
        EXPECT_EQ(view.GetVar(500), 42.0);
        EXPECT_EQ(view.GetVar(909), 1.0);
        EXPECT_EQ(view.GetCurrTransNum(), 1);
        EXPECT_EQ(view.GetCurrTransformation().GetTotalOffset()[0], 10.0);
        EXPECT_EQ(app.Frame().choice2->GetSelection(), 1);
        EXPECT_EQ(view.GetVar(920), 2.0);
        EXPECT_EQ(view.GetCurrToolNumber(), 2);

        // X42 of G54 is X52 of the machine.
        ASSERT_TRUE(app.Run(program));
        AxisVector position;
        app.Frame().simulation->GetActPos(position);
        EXPECT_NEAR(position[0], 52.0, 0.01);
        app.Quit();
    }
    // The second quit keeps what it found.
    const auto after = TempConfigDir::Read(dir.Config() / "VariableTable.txt");
    ASSERT_TRUE(after);
    for (const char* entry : {"#500=42", "#909=1", "#920=2"})
        EXPECT_NE(after->find(entry), std::string::npos) << entry << " in\n" << *after;
}

} // namespace
} // namespace talvex

// MDI lines and macros as direct actions over a fake back end, followed by the program road as
// the main poll does: the queue behind a running line, its end by stop, error, fault or a refused
// queued line, the stops, the start guards and the user macros' road.
#include "ui/main/control/DirectActions.h"

#include "core/Error.h"
#include "interp/InterpreterFixture.h"
#include "interp/PrgExecState.h"
#include "support/FakeBackEnd.h"
#include "ui/main/control/ControlFakes.h"
#include "ui/main/control/MainWindowState.h"
#include "ui/main/control/roads/MdiWindow.h"
#include "views/preview/PreviewStage.h"

#include <gtest/gtest.h>

#include <set>

namespace talvex::test {
namespace {

// The window as the road and the direct actions see it; only what these tests read is kept.
class QueueWindow : public ProgramWindowPort, public DirectActionPort {
public:
    explicit QueueWindow(FakeBackEnd& backEnd) : backEnd_(backEnd) {}

    // ProgramWindowPort
    void AttachProgramList(bool) override {}
    void SetListMode(int) override {}
    void SelectListLine(int) override {}
    int SelectedListLine() override { return 0; }
    void SetErrorMark(int, int, int) override {}
    int ShownLineCount() override { return 0; }
    void BindCodeListSelection(bool) override {}
    void EnableControl(int, bool) override {}
    void SetControlState(int, bool) override {}
    bool IsControlEnabled(int) override { return false; }
    void SetStatusText(int, const std::string&) override {}
    std::string UserStatusText() override { return {}; }
    void SetWindowTitle(const std::string&) override {}
    void ShowMessage(const std::string&, const std::string&) override {}
    int RunResumeDialog(std::uint32_t, double&, bool&) override { return 0; }
    bool AskProgramPrompt() override { return true; }
    std::unique_ptr<ProgressView> OpenProgress(int) override { return nullptr; }
    void StartTimer1() override {}
    void StopTimer1() override {}
    void SuspendInputDevices() override {}
    void ResumeInputDevices() override {}
    void RefreshMessageList() override {}
    void PreviewChanged() override {}
    void SetTrafficLight(int) override {}
    int TrafficLight() override { return kLightYellow; }
    void HandWheelRunStarted() override {}

    // Both
    bool CheckRight(RightId right, bool silent) override
    {
        calls.push_back(std::string(silent ? "silent right " : "right ") + std::to_string(right));
        return !refuse.count("right");
    }
    bool CheckHoming(bool) override
    {
        calls.push_back("homing");
        return !refuse.count("homing");
    }
    bool CheckMotionAllowed(bool inMaintenance, bool withDoorOpen) override
    {
        calls.push_back("motion " + std::to_string(inMaintenance) + std::to_string(withDoorOpen));
        // Maintenance mode: only where the caller lets it pass.
        if (refuse.count("maintenance"))
            return inMaintenance;
        return !refuse.count("motion");
    }
    void EnableJogging() override { ++joggingUpdates; }
    void UpdateOffset(bool) override {}
    void ResetHandWheel() override { calls.push_back("wheel reset"); }
    // DirectActionPort
    void ShowStartPressed() override { calls.push_back("start pressed"); }
    void ExecuteCommand(const std::string& line) override
    {
        executed.push_back(line);
        backEnd_.SetRunState(kRunExecuting);
    }
    void EnableMacroButtons(bool run, bool stop) override
    {
        calls.push_back(std::string("macro buttons") + (run ? " run" : "") + (stop ? " stop" : ""));
    }
    void DirectActionStarted() override { calls.push_back("started"); }
    void RebuildIfOffsetsChanged() override { calls.push_back("rebuild if offsets changed"); }

    std::vector<std::string> calls, executed;
    std::set<std::string> refuse;
    int joggingUpdates = 0;

private:
    FakeBackEnd& backEnd_;
};

class DirectActionsTest : public InterpreterFixture {
protected:
    void SetUp() override
    {
        InterpreterFixture::SetUp();
        SetActiveBackEnd(&backEnd_);
        ProgramRoadParts road;
        road.parser = &parser_;
        road.preview = &preview_;
        road.exec = &exec_;
        road.window = &window_;
        road.backEnd = [this] { return &backEnd_; };
        road.clock = [this] { return now_; };
        road.actionState = &actionState_;
        road.directActionEnded = [this](std::uint32_t flags) { return actions_->LineEnded(flags); };
        road.directActionClosed = [this](std::uint32_t) { ++actionsClosed_; };
        road_ = std::make_unique<ProgramRoad>(state_, road);
        DirectActionParts parts;
        parts.port = &window_;
        parts.exec = &exec_;
        parts.backEnd = [this] { return &backEnd_; };
        parts.view = [this] { return &view_; };
        parts.clock = [this] { return now_; };
        parts.actionState = &actionState_;
        parts.programStartTime = &state_.ProgramStartTime;
        parts.moveDetectDistance = [] { return 0.5; };
        actions_ = std::make_unique<DirectActions>(parts);
    }

    // One poll tick after the running line ended with these run flags; true when the tick
    // ended early for the next queued line.
    bool EndLine(std::uint32_t flags)
    {
        backEnd_.SetRunState(flags);
        return road_->FollowProgram();
    }
    int Completions() const
    {
        int count = 0;
        for (const std::string& line : Messages())
            count += line.find("Completed at: ") != std::string::npos;
        return count;
    }
    bool HasMessage(const std::string& text) const
    {
        const auto messages = Messages();
        return std::find(messages.begin(), messages.end(), text) != messages.end();
    }

    PreviewStage preview_;
    PrgExecState exec_{nullptr};
    FakeBackEnd backEnd_;
    QueueWindow window_{backEnd_};
    ProgramRoadState state_;
    std::int64_t now_ = 5000;
    int actionState_ = kActionNone;
    int actionsClosed_ = 0; // ends the road told the window of
    std::unique_ptr<ProgramRoad> road_;
    std::unique_ptr<DirectActions> actions_;
};

TEST_F(DirectActionsTest, QueuedLinesRunOneAfterTheOtherInArrivalOrder)
{
    exec_.SetInterrupted(7);
    ASSERT_TRUE(actions_->StartMacro("G0 X1"));
    EXPECT_EQ(actionState_, kActionMdi);
    EXPECT_TRUE(exec_.IsRunning());
    EXPECT_EQ(state_.ProgramStartTime, now_);
    ASSERT_TRUE(actions_->StartMacro("G0 X2"));
    ASSERT_TRUE(actions_->StartMacro("G0 X3"));
    EXPECT_EQ(window_.executed, std::vector<std::string>{"G0 X1"});
    // The queued lines pass no guard when they arrive.
    EXPECT_EQ(std::count(window_.calls.begin(), window_.calls.end(), "homing"), 1);

    EXPECT_FALSE(road_->FollowProgram()); // still running
    EXPECT_EQ(window_.executed.size(), 1u);
    EXPECT_TRUE(EndLine(kRunDone));
    EXPECT_TRUE(EndLine(kRunDone));
    EXPECT_EQ(window_.executed, (std::vector<std::string>{"G0 X1", "G0 X2", "G0 X3"}));
    EXPECT_EQ(actionState_, kActionMdi);
    EXPECT_EQ(Completions(), 0);

    EXPECT_FALSE(EndLine(kRunDone));
    EXPECT_EQ(actionState_, kActionNone);
    EXPECT_EQ(exec_.GetFlags(), PrgExecState::kInterrupted);
    EXPECT_EQ(exec_.GetStopLine(), 7);
    EXPECT_EQ(Completions(), 1);
    EXPECT_EQ(actionsClosed_, 1);
    EXPECT_TRUE(actions_->Queue().empty());
}

// Nothing queued behind a line runs after the line was stopped, failed, or the machine faulted;
// only a line that ran to its end says "Completed at".
TEST_F(DirectActionsTest, StopErrorAndFaultDropTheQueue)
{
    const struct {
        const char* name;
        std::uint32_t flags;
        int machineState;
    } cases[] = {
        {"stopped", kRunBreakRequested, kStatusReady},
        {"error", kRunDone | kRunError, kStatusReady},
        {"fault", kRunDone, kStatusEstop},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        window_.executed.clear();
        backEnd_.state = kStatusReady;
        ASSERT_TRUE(actions_->StartMacro("G0 X1"));
        actions_->StartMacro("G0 X2");
        actions_->StartMacro("G0 X3");
        backEnd_.state = c.machineState;
        EXPECT_FALSE(EndLine(c.flags));
        EXPECT_EQ(window_.executed, std::vector<std::string>{"G0 X1"});
        EXPECT_TRUE(actions_->Queue().empty());
        EXPECT_EQ(actionState_, kActionNone);
        EXPECT_TRUE(HasMessage("2 waiting MDI lines dropped"));
        // A stopped or failed line never reads as completed; one that ran to its end does.
        EXPECT_EQ(Completions(), (c.flags & (kRunBreakRequested | kRunError)) == 0 ? 1 : 0);
        messages_.Clear();
    }
}

TEST_F(DirectActionsTest, AQueuedLineTheMachineRefusesDropsTheQueue)
{
    ASSERT_TRUE(actions_->StartMacro("G0 X1"));
    actions_->StartMacro("G0 X2");
    actions_->StartMacro("G0 X3");
    window_.refuse.insert("motion"); // the door was opened meanwhile
    EXPECT_FALSE(EndLine(kRunDone));
    EXPECT_EQ(std::count(window_.calls.begin(), window_.calls.end(), "motion 00"), 2);
    EXPECT_EQ(window_.executed, std::vector<std::string>{"G0 X1"});
    EXPECT_TRUE(actions_->Queue().empty());
    EXPECT_EQ(actionState_, kActionNone);
    EXPECT_TRUE(HasMessage("2 waiting MDI lines dropped"));
}

// The MDI stop and the stop macro button only ask the back end to stop a line: the follow-up
// ends the action and gives the interrupted program its flags back.
TEST_F(DirectActionsTest, StopsLeaveTheEndToTheFollowUp)
{
    for (const bool mdiStop : {true, false}) {
        SCOPED_TRACE(mdiStop ? "StopMdi" : "OnStopMacro");
        backEnd_.SetRunState(0);
        exec_.SetInterrupted(12);
        state_.RunFromLine = 12;
        actionsClosed_ = 0;
        const std::size_t stopsBefore = backEnd_.Calls().size();
        ASSERT_TRUE(actions_->StartMacro("G0 X1"));
        actions_->StartMacro("G0 X2");
        if (mdiStop)
            actions_->StopMdi();
        else
            actions_->StopMacro();
        EXPECT_EQ(backEnd_.Calls().size(), stopsBefore + 1);
        EXPECT_EQ(backEnd_.Calls().back(), "StopJog");
        EXPECT_EQ(actionState_, kActionMdi);
        EXPECT_TRUE(actions_->Queue().empty());
        EXPECT_FALSE(EndLine(kRunBreakRequested));
        EXPECT_EQ(actionState_, kActionNone);
        EXPECT_EQ(exec_.GetFlags(), PrgExecState::kInterrupted);
        EXPECT_EQ(exec_.GetStopLine(), 12);
        EXPECT_EQ(state_.RunFromLine, 12);
        EXPECT_EQ(actionsClosed_, 1);
    }
}

// The window stops a line for the safety door or an alarm input: the line's end says so with the
// cause's own text, once. The operator's stop says nothing more, also after a cause a program run
// left behind.
TEST_F(DirectActionsTest, ALineStoppedForADoorOrAlarmSaysItsCause)
{
    for (const int cause : {static_cast<int>(kErrSafetyDoorOpen), static_cast<int>(kErrAlarmInput1)}) {
        SCOPED_TRACE(cause);
        messages_.Clear();
        ASSERT_TRUE(actions_->StartMacro("G0 X1"));
        actions_->StartMacro("G0 X2");
        backEnd_.StopFor(cause);
        EXPECT_FALSE(EndLine(kRunBreakRequested | kRunError));
        EXPECT_EQ(actionState_, kActionNone);
        const auto messages = Messages();
        ASSERT_GE(messages.size(), 2u);
        EXPECT_EQ(messages[0], ErrorText(Error_t(cause)));
        EXPECT_EQ(messages[1], "1 waiting MDI lines dropped");
        EXPECT_FALSE(HasMessage(ErrorText(Error_t(kErrUserBreak))));
        EXPECT_EQ(backEnd_.TakeStopCause(), 0) << "told once";
    }

    // A run's stop whose cause its end never took, then the operator's stop of a line.
    messages_.Clear();
    backEnd_.StopFor(kErrSafetyDoorOpen);
    ASSERT_TRUE(actions_->StartMacro("G0 X1"));
    actions_->StopMdi();
    EXPECT_FALSE(EndLine(kRunBreakRequested | kRunError));
    EXPECT_FALSE(HasMessage(ErrorText(Error_t(kErrSafetyDoorOpen))));

    // A cause whose stop came as the line ended by itself is not told, and not kept.
    ASSERT_TRUE(actions_->StartMacro("G0 X1"));
    backEnd_.StopFor(kErrAlarmInput1);
    EXPECT_FALSE(EndLine(kRunDone));
    EXPECT_FALSE(HasMessage(ErrorText(Error_t(kErrAlarmInput1))));
    EXPECT_EQ(backEnd_.TakeStopCause(), 0);
}

TEST_F(DirectActionsTest, TheStopMacroButtonEndsOtherActionsAtOnceAndIgnoresNone)
{
    test::LogLines log;
    actions_->StopMacro();
    EXPECT_TRUE(backEnd_.Calls().empty());
    EXPECT_FALSE(log.Has("UserMacro stopped"));

    actionState_ = kActionJog;
    actions_->StopMacro();
    EXPECT_EQ(backEnd_.Calls(), std::vector<std::string>{"StopJog"});
    EXPECT_EQ(actionState_, kActionNone);
    EXPECT_TRUE(log.Has("UserMacro stopped"));

    // The MDI stop leaves anything but a line alone.
    actionState_ = kActionHoming;
    actions_->StopMdi();
    EXPECT_EQ(actionState_, kActionHoming);
    EXPECT_EQ(backEnd_.Calls().size(), 1u);
}

TEST_F(DirectActionsTest, OnlyG74WrittenExactlySkipsTheHomingQuestion)
{
    window_.refuse.insert("homing");
    const struct {
        const char* line;
        bool starts;
    } cases[] = {{"G74", true}, {"G74 X0", true}, {"g74", false}, {" G74", false}, {"G0 X1", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        window_.calls.clear();
        window_.executed.clear();
        actionState_ = kActionNone;
        exec_.SetReady();
        EXPECT_EQ(actions_->StartMacro(c.line), c.starts);
        EXPECT_EQ(std::count(window_.calls.begin(), window_.calls.end(), "homing"), c.starts ? 0 : 1);
        EXPECT_EQ(actionState_, c.starts ? kActionMdi : kActionNone);
        EXPECT_EQ(window_.executed.size(), c.starts ? 1u : 0u);
        // A refused line changes nothing.
        if (!c.starts) {
            EXPECT_EQ(exec_.GetFlags(), PrgExecState::kReady);
        }
    }
}

TEST_F(DirectActionsTest, AnEmptyLineRunsAsAnEmptyLine)
{
    view_.SetVarByLetter('T', 3);
    ASSERT_TRUE(actions_->StartMacro(""));
    EXPECT_EQ(window_.executed, std::vector<std::string>{""});
    EXPECT_FALSE(EndLine(kRunDone));
    EXPECT_EQ(actionState_, kActionNone);
    EXPECT_EQ(view_.GetVarByLetter('T'), 3);
}

TEST_F(DirectActionsTest, AUserMacroRunsItsFileByCall)
{
    EXPECT_TRUE(actions_->InvokeUserMacro(5));
    EXPECT_EQ(window_.executed, std::vector<std::string>{"CALL \"User05.txt\""});
    const std::vector<std::string> expected = {"right " + std::to_string(Rights::SpecialStartMacros),
                                               "homing",
                                               "motion 10",
                                               "wheel reset",
                                               "macro buttons stop",
                                               "homing",
                                               "motion 00",
                                               "wheel reset",
                                               "start pressed",
                                               "started"};
    EXPECT_EQ(window_.calls, expected);

    // Busy: refused without a word.
    window_.calls.clear();
    EXPECT_FALSE(actions_->InvokeUserMacro(6));
    EXPECT_TRUE(window_.calls.empty());
    EXPECT_TRUE(actions_->Queue().empty());
}

// A user macro runs from "Simulation" in Demo mode and from "%" on the machine: without its label
// it runs no line, and its start says so, as a program's start does.
TEST_F(DirectActionsTest, AUserMacroWithoutTheLabelItRunsFromSaysNoLineRuns)
{
    const struct {
        int machineState;
        const char* macro; // nullptr: no file (the interpreter warns of it)
        const char* note;  // nullptr: none
    } cases[] = {
        {kStatusDemo, "%\nG0 X1\nM30\n", "User01.txt: no line begins with \"Simulation\", so no line runs"},
        {kStatusDemo, "%\nG0 X1\nM99\n  Simulation (demo)\nG0 X2\nM30\n", nullptr},
        {kStatusDemo, "%\nG0 X1\nSimulation2\nM30\n", "User01.txt: no line begins with \"Simulation\", so no line runs"},
        {kStatusReady, "Simulation\nG0 X1\nM30\n", "User01.txt: no line begins with \"%\", so no line runs"},
        {kStatusReady, "%\nG0 X1\nM30\n", nullptr},
        {kStatusDemo, nullptr, nullptr},
    };
    const std::filesystem::path macro = dir_.Root() / "config" / "macros" / "User01.txt";
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.macro ? c.macro : "no file") + " in state " + std::to_string(c.machineState));
        std::filesystem::remove(macro);
        if (c.macro)
            dir_.Write("config/macros/User01.txt", c.macro);
        backEnd_.state = c.machineState;
        messages_.Clear();
        ASSERT_TRUE(actions_->InvokeUserMacro(1));
        EXPECT_EQ(Messages(), c.note ? std::vector<std::string>{c.note} : std::vector<std::string>{});
        EXPECT_FALSE(EndLine(kRunDone));
    }
}

TEST_F(DirectActionsTest, AUserMacroRefusedByRightOrMaintenance)
{
    // A hotkey reaches the macro without the list's check: the right is asked with its message.
    window_.refuse.insert("right");
    EXPECT_FALSE(actions_->InvokeUserMacro(1));
    EXPECT_EQ(window_.calls, std::vector<std::string>{"right " + std::to_string(Rights::SpecialStartMacros)});
    window_.refuse.clear();
    window_.calls.clear();

    // Maintenance passes the user macro's own check and is refused when the line would start.
    window_.refuse.insert("maintenance");
    EXPECT_FALSE(actions_->InvokeUserMacro(1));
    EXPECT_NE(std::find(window_.calls.begin(), window_.calls.end(), "macro buttons stop"), window_.calls.end());
    EXPECT_EQ(window_.calls.back(), "motion 00");
    EXPECT_TRUE(window_.executed.empty());
    EXPECT_EQ(actionState_, kActionNone);
    EXPECT_FALSE(exec_.IsRunning());
}

TEST_F(DirectActionsTest, AMoveBeyondTheThresholdMarksTheInterruptedProgramMoved)
{
    for (const double distance : {0.4, 0.6}) {
        SCOPED_TRACE(distance);
        exec_.SetInterrupted(3);
        backEnd_.actPos = AxisVector();
        ASSERT_TRUE(actions_->StartMacro("G0 X1"));
        backEnd_.actPos[0] = distance;
        EXPECT_FALSE(EndLine(kRunDone));
        EXPECT_EQ(exec_.NeedsResumeWarning(), distance > 0.5);
    }
    EXPECT_NE(std::find(window_.calls.begin(), window_.calls.end(), "rebuild if offsets changed"),
              window_.calls.end());
}

// The MDI window as its opener sees it: what was done to it, and the callbacks it was given.
class FakeMdiDialog : public MdiDialogPort {
public:
    explicit FakeMdiDialog(std::vector<std::string>& journal) : journal_(journal) {}
    void ShowWithFocus() override
    {
        shown_ = true;
        journal_.push_back("show");
    }
    void Hide() override
    {
        shown_ = false;
        journal_.push_back("hide");
    }
    bool IsShown() override { return shown_; }
    void EnableInput(bool enable) override { journal_.push_back(enable ? "input on" : "input off"); }
    void EnableStop(bool enable) override { journal_.push_back(enable ? "stop on" : "stop off"); }
    void StoreGeometry() override { journal_.push_back("store"); }

private:
    std::vector<std::string>& journal_;
    bool shown_ = false;
};

class FakeMdiFactory : public DialogFactory {
public:
    std::unique_ptr<ToolChangeDialogPort> MakeToolChangeDialog() override { return nullptr; }
    std::unique_ptr<ToolListDialogPort> MakeToolListDialog() override { return nullptr; }
    std::unique_ptr<TrajectoryDialogPort> MakeTrajectoryDialog() override { return nullptr; }
    std::unique_ptr<MacroDialogPort> MakeMacroDialog() override { return nullptr; }
    std::unique_ptr<HotkeyDialogPort> MakeHotkeyDialog() override { return nullptr; }
    std::unique_ptr<PwmTestDialogPort> MakePwmTestDialog() override { return nullptr; }
    std::unique_ptr<MdiDialogPort> MakeMdiDialog(MdiDialogPort::Execute run, MdiDialogPort::Stop stopIt) override
    {
        ++made;
        execute = std::move(run);
        stop = std::move(stopIt);
        return std::make_unique<FakeMdiDialog>(journal);
    }

    int made = 0;
    MdiDialogPort::Execute execute;
    MdiDialogPort::Stop stop;
    std::vector<std::string> journal;
};

class MdiWindowTest : public DirectActionsTest {
protected:
    const std::string kMdiRight = "right " + std::to_string(Rights::SpecialOpenMDI);
    void SetUp() override
    {
        DirectActionsTest::SetUp();
        mdi_ = std::make_unique<MdiWindow>(window_, factory_, *actions_);
    }
    FakeMdiFactory factory_;
    std::unique_ptr<MdiWindow> mdi_;
};

TEST_F(MdiWindowTest, OpensOnceForAUserWithTheRightAndKeepsTheWindow)
{
    window_.refuse.insert("right");
    mdi_->Open();
    EXPECT_EQ(window_.calls, std::vector<std::string>{kMdiRight}); // told, not silent
    EXPECT_EQ(factory_.made, 0);
    EXPECT_EQ(mdi_->Dialog(), nullptr);
    mdi_->LineEnded(); // nothing to enable yet
    mdi_->Hide();
    mdi_->StoreGeometry();

    window_.refuse.clear();
    mdi_->Open();
    mdi_->Open();
    EXPECT_EQ(factory_.made, 1);
    EXPECT_EQ(factory_.journal, (std::vector<std::string>{"show", "show"}));
}

TEST_F(MdiWindowTest, EachLineRunsOrWaitsAndOnlyWhileTheUserMay)
{
    mdi_->Open();
    factory_.execute("G0 X1");
    factory_.execute("G0 X2");
    EXPECT_EQ(window_.executed, std::vector<std::string>{"G0 X1"});
    EXPECT_EQ(std::vector<std::string>(actions_->Queue().begin(), actions_->Queue().end()),
              std::vector<std::string>{"G0 X2"});

    // Another user logged in meanwhile.
    window_.refuse.insert("right");
    window_.calls.clear();
    factory_.execute("G0 X3");
    EXPECT_EQ(window_.calls, std::vector<std::string>{kMdiRight});
    EXPECT_EQ(actions_->Queue().size(), 1u);

    // The stop drops the queue; the line's end lets the window take input and its stop rest.
    factory_.stop();
    EXPECT_TRUE(actions_->Queue().empty());
    factory_.journal.clear();
    mdi_->LineEnded();
    EXPECT_EQ(factory_.journal, (std::vector<std::string>{"input on", "stop off"}));
}

TEST_F(MdiWindowTest, HidingAndStoringTouchOnlyAWindowThatIsThere)
{
    mdi_->Open();
    mdi_->Hide();
    mdi_->Hide(); // already hidden
    mdi_->StoreGeometry();
    EXPECT_EQ(factory_.journal, (std::vector<std::string>{"show", "hide", "store"}));
}

} // namespace
} // namespace talvex::test

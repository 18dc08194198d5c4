// The program road on the real interpreter, the preview stage and a fake back end, behind a
// recording window: the rebuild and its progress window, the start checks and the run from a
// line, the end of a run, and the status texts.
#include "ui/main/control/roads/ProgramRoad.h"

#include "core/Directories.h"
#include "core/MessageBoxHook.h"
#include "core/Translate.h"
#include "importers/prefilters/ImportDinIso.h"
#include "interp/InterpreterFixture.h"
#include "interp/PrgExecState.h"
#include "machine/MachineSettings.h"
#include "machine/SurfaceMapping.h"
#include "support/FakeBackEnd.h"
#include "support/TempConfigDir.h"
#include "ui/main/control/MainWindowState.h"
#include "ui/main/control/GuiKeys.h"
#include "views/preview/PreviewStage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <filesystem>
#include <optional>
#include <sstream>
#include <tuple>

namespace talvex::test {
namespace {

// The progress window: counts its updates, runs a body at each, answers Abort when told.
class FakeProgress : public ProgressView {
public:
    explicit FakeProgress(std::function<bool(int)> onUpdate) : onUpdate_(std::move(onUpdate)) {}
    bool Update(int value) override { return onUpdate_ ? onUpdate_(value) : true; }

private:
    std::function<bool(int)> onUpdate_;
};

class RecordingWindow : public ProgramWindowPort {
public:
    explicit RecordingWindow(GCodeParser& parser) : parser_(parser) {}

    void AttachProgramList(bool attach) override { attached = attach; }
    void SetListMode(int mode) override { listMode = mode; }
    void SelectListLine(int line) override { selected = line; }
    int SelectedListLine() override { return selected; }
    void SetErrorMark(int line, int, int) override
    {
        errorLine = line;
        listMode = 2;
    }
    int ShownLineCount() override
    {
        int first = 0, last = 0;
        if (!attached || !parser_.GetTextControl()->GetFileRange(1, first, last))
            return 0;
        return last - first + 1;
    }
    void BindCodeListSelection(bool bind) override { listBound = bind; }
    void EnableControl(int key, bool on) override { enabled[key] = on; }
    void SetControlState(int key, bool on) override { pressed[key] = on; }
    bool IsControlEnabled(int key) override { return enabled[key]; }
    void SetStatusText(int field, const std::string& text) override { status[field] = text; }
    std::string UserStatusText() override { return "user"; }
    void SetWindowTitle(const std::string& text) override { title = text; }
    bool CheckRight(RightId right, bool) override
    {
        calls.push_back("right " + std::to_string(right));
        return !refuse.count("right");
    }
    void ShowMessage(const std::string& text, const std::string&) override { messages.push_back(text); }
    int RunResumeDialog(std::uint32_t, double& feed, bool& rapidXY) override
    {
        calls.push_back("resume");
        feed = resumeFeed;
        rapidXY = resumeRapid;
        return resumeAnswer;
    }
    bool AskProgramPrompt() override { return true; }
    std::unique_ptr<ProgressView> OpenProgress(int total) override
    {
        ++progressOpened;
        progressTotal = total;
        return std::make_unique<FakeProgress>(onProgress);
    }
    bool CheckHoming(bool proceed) override
    {
        calls.push_back(proceed ? "homing true" : "homing false");
        return !refuse.count("homing");
    }
    bool CheckMotionAllowed(bool inMaintenance, bool withDoorOpen) override
    {
        calls.push_back("motion " + std::to_string(inMaintenance) + std::to_string(withDoorOpen));
        return !refuse.count("motion");
    }
    void EnableJogging() override { ++joggingUpdates; }
    void StartTimer1() override {}
    void StopTimer1() override {}
    void SuspendInputDevices() override {}
    void ResumeInputDevices() override {}
    void UpdateOffset(bool) override { shownTransformed = ActiveState().IsTransformActive(); }
    void RefreshMessageList() override {}
    void PreviewChanged() override {}
    void SetTrafficLight(int value) override { light = value; }
    int TrafficLight() override { return light; }
    void ResetHandWheel() override { calls.push_back("wheel reset"); }
    void HandWheelRunStarted() override { calls.push_back("wheel started"); }

    bool attached = false, listBound = true;
    bool shownTransformed = false; // the position display's look at its last update
    int listMode = 0, selected = 0, errorLine = 0, light = kLightYellow, joggingUpdates = 0;
    int progressOpened = 0, progressTotal = 0;
    std::map<int, bool> enabled, pressed;
    std::map<int, std::string> status;
    std::string title;
    std::vector<std::string> calls, messages;
    std::set<std::string> refuse;
    int resumeAnswer = 0;
    double resumeFeed = 0;
    bool resumeRapid = false;
    std::function<bool(int)> onProgress;

private:
    GCodeParser& parser_;
};

class ProgramRoadTest : public InterpreterFixture {
protected:
    void SetUp() override
    {
        InterpreterFixture::SetUp();
        SetActiveBackEnd(&backEnd_);
        MakeRoad([this] { return now_; });
        previousQuestion_ = SetQuestionHandler([this](std::string_view, std::string_view) { return rangeAnswer_; });
    }
    void TearDown() override
    {
        SetQuestionHandler(previousQuestion_);
        road_.reset();
        InterpreterFixture::TearDown();
    }

    void MakeRoad(WallSeconds clock)
    {
        ProgramRoadParts parts;
        parts.parser = &parser_;
        parts.preview = &preview_;
        parts.exec = &exec_;
        parts.window = &window_;
        parts.backEnd = [this] { return &backEnd_; };
        parts.machineStage = [this] { return &stage_; };
        parts.clock = std::move(clock);
        parts.actionState = &actionState_;
        parts.outputsSwitchedOff = &switchedOff_;
        parts.fileLoaded = [this](const std::string& name, const std::string& source) {
            loaded_.push_back(name + " < " + source);
        };
        parts.runEnded = [this](RunEnd end) { ends_.push_back(end); };
        parts.directActionClosed = [this](std::uint32_t runFlags) {
            closed_.push_back({runFlags, actionState_});
        };
        road_ = std::make_unique<ProgramRoad>(state_, parts);
    }
    // Loads a program of these lines after a "%" line.
    void Load(const std::string& lines)
    {
        const auto file = dir_.Write("prog.nc", "%\n" + lines);
        ASSERT_TRUE(road_->LoadNcFile(file.string(), ""));
    }
    static std::string Moves(int count)
    {
        std::ostringstream text;
        for (int i = 1; i < count; ++i) // with the "%" line: `count` lines
            text << "G1 X" << (i % 100) << " F6000\n";
        return text.str();
    }
    int Runs() const
    {
        const auto calls = backEnd_.Calls();
        return static_cast<int>(std::count(calls.begin(), calls.end(), "RunProgram"));
    }
    bool Ran() const { return Runs() > 0; }
    // The event macro that makes the approach of a run from a line.
    void WriteResumeMacro(const std::string& name = "PrgResume.txt")
    {
        dir_.Write(std::filesystem::path("config") / "macros" / name, "%\nM99\nSimulation\nM99\n");
    }

    PreviewStage preview_;
    PrgExecState exec_{nullptr};
    RecordingWindow window_{parser_};
    FakeBackEnd backEnd_;
    ProgramRoadState state_;
    std::int64_t now_ = 1000;
    int actionState_ = 0;
    int switchedOff_ = 0; // the window's note of what a stop switched off
    bool rangeAnswer_ = false;
    QuestionHandler previousQuestion_;
    std::vector<std::string> loaded_; // "name < source" of each load
    std::vector<RunEnd> ends_;        // how each run ended
    // Run flags of each MDI-state action's end and the action state the window was in then.
    std::vector<std::pair<std::uint32_t, int>> closed_;
    std::unique_ptr<ProgramRoad> road_;
};

// ---- loading and rebuild -------------------------------------------------------------------

TEST_F(ProgramRoadTest, LoadShowsTheProgramReadyToStartWithItsOffsetsAndEstimate)
{
    Load("G55 G0 X10\nG1 X20 F600\nM30\n");
    EXPECT_TRUE(window_.attached);
    EXPECT_NE(window_.title.find("- Program: prog.nc"), std::string::npos);
    EXPECT_EQ(window_.status[0], "File loaded: " + (dir_.Root() / "prog.nc").string());
    EXPECT_EQ(exec_.GetFlags(), PrgExecState::kReady);
    EXPECT_EQ(Messages().back(), "Offsets used: G55");
    EXPECT_GT(state_.EstimatedRunTime, 0);
    EXPECT_EQ(window_.status[2], "Line 0/4 = 0.00% ");
    EXPECT_NE(window_.status[3].find("Estimated time: 00:00:"), std::string::npos);
    EXPECT_EQ(road_->RebuildPasses(), 1);
    EXPECT_EQ(loaded_, std::vector<std::string>{(dir_.Root() / "prog.nc").string() + " < "});
}

TEST_F(ProgramRoadTest, AnUnreadableFileIsRefusedBeforeAnythingChanges)
{
    Load("G0 X1\nM30\n");
    window_.calls.clear();
    const std::string before = window_.title;
    EXPECT_FALSE(road_->LoadNcFile((dir_.Root() / "missing.nc").string(), ""));
    ASSERT_EQ(window_.messages.size(), 1u);
    EXPECT_NE(window_.messages[0].find("missing.nc"), std::string::npos);
    EXPECT_EQ(window_.title, before);
    EXPECT_NE(parser_.GetFileName().find("prog.nc"), std::string::npos);
    EXPECT_EQ(exec_.GetFlags(), PrgExecState::kReady);
}

// The pre-filters in front of the load, with the ConstruCAM question answered by the test.
class PreFilteredLoadTest : public ProgramRoadTest {
protected:
    void SetUp() override
    {
        ProgramRoadTest::SetUp();
        savedPrompt_ = SetConstruCamPrompt([this](wxWindow*, const ConstruCamOptions&) { return answer_; });
        savedBox_ = SetMessageBoxHandler(
            [this](std::string_view, std::string_view text) { boxes_.emplace_back(text); });
    }
    void TearDown() override
    {
        SetMessageBoxHandler(savedBox_);
        SetConstruCamPrompt(savedPrompt_);
        GetMachineSettings().DefaultFeed = savedFeed_;
        ProgramRoadTest::TearDown();
    }
    std::string Write(const std::string& name, const std::string& text)
    {
        return dir_.Write(name, text).string();
    }
    std::string Path(const std::string& name) const { return (dir_.Root() / name).string(); }
    // A ConstruCAM program: its two marks, then the body.
    static std::string ConstruCam(const std::string& body)
    {
        return "(ConstruCAM-3D V2.1)\n(Datum)\n(Export \"ZozOZ-ED / PC-NC\")\n%\n" + body;
    }

    std::optional<ConstruCamOptions> answer_; // none: cancelled
    std::vector<std::string> boxes_;

private:
    ConstruCamPrompt savedPrompt_;
    MessageBoxHandler savedBox_;
    double savedFeed_ = GetMachineSettings().DefaultFeed;
};

TEST_F(PreFilteredLoadTest, AConvertedProgramIsLoadedUnderTheNameTheOperatorChose)
{
    const std::string file = Write("part.din", ConstruCam("G1 X1 F20\nG1 X2 F30\nM30\n"));
    ConstruCamOptions options;
    options.feed = ConstruCamOptions::Feed::kConstant;
    options.feedValue = 800;
    answer_ = options;
    ASSERT_TRUE(road_->LoadNcFile(file, ""));
    EXPECT_EQ(parser_.GetFileName(), Path("part.converted"));
    EXPECT_NE(window_.title.find("- Program: part.din"), std::string::npos);
    EXPECT_EQ(window_.status[0], "File loaded: " + file);
    EXPECT_EQ(loaded_, std::vector<std::string>{file + " < " + Path("part.converted")});
    EXPECT_EQ(GetMachineSettings().DefaultFeed, 800);
    const std::optional<std::string> converted = TempConfigDir::Read(Path("part.converted"));
    ASSERT_TRUE(converted);
    EXPECT_NE(converted->find("G1 X2 F800.0"), std::string::npos);
    EXPECT_EQ(exec_.GetFlags(), PrgExecState::kReady);
}

TEST_F(PreFilteredLoadTest, CancelledOptionsLoadTheFileUnchanged)
{
    const std::string file = Write("part.din", ConstruCam("G1 X1 F20\nM30\n"));
    ASSERT_TRUE(road_->LoadNcFile(file, "/drawings/part.dxf"));
    EXPECT_EQ(parser_.GetFileName(), file);
    EXPECT_EQ(loaded_, std::vector<std::string>{file + " < /drawings/part.dxf"});
    EXPECT_FALSE(std::filesystem::exists(Path("part.converted")));
}

TEST_F(PreFilteredLoadTest, AFailedConversionLoadsNothingAndSaysWhy)
{
    Load("G0 X1\nM30\n");
    loaded_.clear();
    const std::string before = window_.title;
    const std::string file = Write("part.din", ConstruCam("G1 X1 F20\nM30\n"));
    std::filesystem::create_directory(Path("part.converted"));
    answer_ = ConstruCamOptions{ConstruCamOptions::Feed::kMmPerSecond};
    EXPECT_FALSE(road_->LoadNcFile(file, ""));
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_NE(boxes_[0].find(file), std::string::npos);
    EXPECT_EQ(parser_.GetFileName(), Path("prog.nc"));
    EXPECT_EQ(window_.title, before);
    EXPECT_TRUE(loaded_.empty());
}

TEST_F(PreFilteredLoadTest, OrdinaryProgramsLoadThemselvesAndOnlyNcpProgramsGetACheckFile)
{
    for (const auto& [name, text, checked] :
         {std::tuple{"plain.nc", "%\nG0 X1\nM30\n", false},
          std::tuple{"part.ncp", "IMF_PBL_V1.0\n%\nG0 X1\nM30\n", true}}) {
        SCOPED_TRACE(name);
        const std::string file = Write(name, text);
        ASSERT_TRUE(road_->LoadNcFile(file, ""));
        EXPECT_EQ(parser_.GetFileName(), file);
        const std::string check = Path(std::filesystem::path(name).stem().string() + ".converted");
        EXPECT_EQ(std::filesystem::exists(check), checked);
    }
    EXPECT_TRUE(boxes_.empty());
}

TEST_F(ProgramRoadTest, TheProgressWindowOpensForMoreThan2000Lines)
{
    for (const auto& [lines, shown] : {std::pair{2000, false}, std::pair{2001, true}}) {
        window_.progressOpened = 0;
        Load(Moves(lines));
        EXPECT_EQ(window_.ShownLineCount(), lines);
        EXPECT_EQ(window_.progressOpened, shown ? 1 : 0) << lines;
        EXPECT_EQ(road_->LastPassShowedProgress(), shown) << lines;
    }
}

TEST_F(ProgramRoadTest, RequestsDuringARebuildFoldIntoOneMorePass)
{
    int updates = 0;
    window_.onProgress = [&](int) {
        if (++updates == 1) {
            road_->RebuildToolpath(false);
            road_->RebuildToolpath(false);
        }
        return true;
    };
    Load(Moves(2500));
    EXPECT_EQ(road_->RebuildPasses(), 2);
    EXPECT_FALSE(state_.RebuildActive);
}

TEST_F(ProgramRoadTest, AbortKeepsTheProgramLoadedWithTheBreakAtItsLine)
{
    Load("G1 X1 F600\nM30\n");
    const std::int64_t estimate = state_.EstimatedRunTime;
    window_.onProgress = [](int) { return false; };
    const auto file = dir_.Write("long.nc", "%\n" + Moves(3000));
    ASSERT_TRUE(road_->LoadNcFile(file.string(), ""));
    EXPECT_NE(parser_.GetFileName().find("long.nc"), std::string::npos);
    EXPECT_EQ(parser_.GetErrorCode(), kErrUserBreak);
    EXPECT_EQ(window_.selected, 1000);
    EXPECT_EQ(window_.listMode, 0);
    EXPECT_EQ(Messages().back(), ErrorText(Error_t(kErrUserBreak)) + " line 1000");
    EXPECT_FALSE(exec_.IsActive());
    EXPECT_TRUE(window_.enabled[GuiKey::Rewind]);
    EXPECT_EQ(state_.EstimatedRunTime, estimate);
}

TEST_F(ProgramRoadTest, AShortProgramThatLoopsLongShowsTheWindowAfterASecondAndAbortEndsIt)
{
    // Every read of the clock is a second later.
    int reads = 0;
    MakeRoad([&reads] { return std::int64_t{reads++}; });
    window_.onProgress = [](int) { return false; };
    Load("REPEAT=2147483646\nG1 X1 F600\nG1 X2\nNEXT\nM30\n");
    EXPECT_EQ(window_.progressOpened, 1);
    EXPECT_EQ(parser_.GetErrorCode(), kErrUserBreak);
    EXPECT_FALSE(state_.RebuildActive);
}

// Lines of a called file or a macro lie past the program's own in the text store: a loop there
// still reaches the window and its Abort, and the gauge stays within the program.
TEST_F(ProgramRoadTest, ALoopInACalledFileOrAMacroOpensTheWindowAndAbortEndsIt)
{
    const struct {
        const char* name;
        const char* program;
        const char* file;
        const char* text;
    } cases[] = {
        {"CALL", "CALL \"L@loop.txt\"\nM30\n", "loop.txt", "L\nREPEAT=100000\nNEXT\nM99\n"},
        {"macro", "M7\nM30\n", "config/macros/M7.txt", "%\nM99\nSimulation\nREPEAT=100000\nNEXT\nM99\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir_.Write(c.file, c.text);
        int reads = 0;
        MakeRoad([&reads] { return std::int64_t{reads++}; });
        window_.progressOpened = 0;
        std::vector<int> gauge;
        window_.onProgress = [&gauge](int value) {
            gauge.push_back(value);
            return false;
        };
        Load(c.program);
        EXPECT_EQ(window_.progressOpened, 1);
        EXPECT_EQ(parser_.GetErrorCode(), kErrUserBreak);
        EXPECT_EQ(gauge.size(), 1u);
        for (int value : gauge)
            EXPECT_LE(value, window_.progressTotal);
        EXPECT_FALSE(state_.RebuildActive);
    }
}

TEST_F(ProgramRoadTest, ThePreviewNeverChangesTheLiveView)
{
    const std::int32_t modal = view_.GetModalBits();
    const int system = view_.GetCurrTransNum();
    Load("G55 G20 G91 G1 X1 F100\nG92 X0\nM30\n");
    EXPECT_EQ(view_.GetModalBits(), modal);
    EXPECT_EQ(view_.GetCurrTransNum(), system);
    EXPECT_EQ(preview_.GetMachineState(), &view_);
    EXPECT_EQ(parser_.GetAttachedState(), &view_);
}

TEST_F(ProgramRoadTest, AProgramWithAnErrorIsMarkedAndCannotStart)
{
    Load("G1 X1 F600\nG1 X2 Q\nM30\n");
    EXPECT_EQ(window_.errorLine, 3);
    EXPECT_EQ(window_.listMode, 2);
    EXPECT_EQ(exec_.GetFlags(), 0u);
    EXPECT_FALSE(road_->Start());
    EXPECT_FALSE(Ran());
}

TEST_F(ProgramRoadTest, UsedOffsetsTextAndEstimateFactor)
{
    EXPECT_EQ(ProgramRoad::UsedOffsetsText(0x6, 1), "Offsets used: G54, G55");
    EXPECT_EQ(ProgramRoad::UsedOffsetsText(0x80, 1), "Offsets used: temp. Offset");
    EXPECT_EQ(ProgramRoad::UsedOffsetsText(0x82, 1), "Offsets used: G54, temp. Offset");
    EXPECT_EQ(ProgramRoad::UsedOffsetsText(0, 1), "Offsets used: none");
    EXPECT_EQ(ProgramRoad::UsedOffsetsText(0x8000, 2), "Offsets used: G55");
    EXPECT_DOUBLE_EQ(ProgramRoad::EstimateFactor(2500, 2000), 1.25);
    EXPECT_DOUBLE_EQ(ProgramRoad::EstimateFactor(2500, 0), 1.0);
}

TEST_F(ProgramRoadTest, CloseEmptiesListTitleAndPreview)
{
    Load("G1 X1 F600\nM30\n");
    road_->CloseNcFile();
    EXPECT_FALSE(road_->HasProgram());
    EXPECT_FALSE(window_.attached);
    EXPECT_EQ(window_.status[0], "");
    EXPECT_EQ(window_.title, "Talvex2T");
    EXPECT_EQ(exec_.GetFlags(), 0u);
    EXPECT_FALSE(road_->Start());
}

// ---- start ---------------------------------------------------------------------------------

TEST_F(ProgramRoadTest, StartChecksInOrderAndARefusalRunsNothing)
{
    struct Case {
        const char* refuse;
        std::vector<std::string> calls;
    };
    const std::string right = "right " + std::to_string(Rights::ActionExecuteProg);
    const std::vector<Case> cases = {
        {"right", {right}},
        {"homing", {right, "wheel reset", "homing true"}},
        {"motion", {right, "wheel reset", "homing true", "motion 00"}},
    };
    for (const Case& c : cases) {
        Load("G0 X10\nM30\n");
        window_.calls.clear();
        window_.refuse = {c.refuse};
        window_.pressed[GuiKey::Start] = true;
        EXPECT_FALSE(road_->Start()) << c.refuse;
        EXPECT_EQ(window_.calls, c.calls) << c.refuse;
        EXPECT_FALSE(Ran()) << c.refuse;
        EXPECT_EQ(window_.pressed[GuiKey::Start], std::string(c.refuse) == "right") << c.refuse;
    }
    // A back end that runs already: nothing, silently.
    window_.refuse.clear();
    backEnd_.SetRunState(kRunExecuting);
    EXPECT_FALSE(road_->Start());
    EXPECT_FALSE(Ran());
}

TEST_F(ProgramRoadTest, AFreshStartWritesTheStartVariablesAndRuns)
{
    Load("G0 X10 Y5\nM30\n");
    view_.SetModalBits(0x80);
    state_.RunFromLine = 0;
    ASSERT_TRUE(road_->Start());
    EXPECT_TRUE(Ran());
    EXPECT_EQ(view_.GetVar(0), 0);
    EXPECT_EQ(view_.GetVar(1), 0x80);
    EXPECT_EQ(view_.GetVar(2), 0);
    const AxisVector& last = parser_.GetLastPosition();
    for (int i = 0; i < kAxisCount; ++i)
        EXPECT_EQ(view_.GetVar(3 + i), last[i]) << i;
    EXPECT_EQ(view_.GetVar(12), view_.GetCurrToolLength());
    EXPECT_TRUE(exec_.IsRunning());
    EXPECT_FALSE(window_.listBound);
    EXPECT_EQ(parser_.GetChain(), &stage_);
    EXPECT_EQ(window_.light, kLightGreen);
    EXPECT_EQ(state_.ProgramStartTime, now_);
    EXPECT_EQ(window_.calls.back(), "wheel started");
}

// A program whose Y climbs by 1 per line under G55 (X offset -100).
std::string ClimbingProgram()
{
    std::ostringstream text;
    text << "G55\n";
    for (int y = 1; y <= 60; ++y)
        text << "G1 Y" << y << " F1000\n";
    text << "M30\n";
    return text.str();
}

TEST_F(ProgramRoadTest, RunFromALineFastForwardsInProgramCoordinates)
{
    WriteResumeMacro();
    Load(ClimbingProgram());
    view_.SetCurrOffsetFromFile(2); // G55 is in force at the machine too
    backEnd_.actPos = Axes({0, 0, 0});
    view_.SetModalBits(0x80);
    road_->SelectLine(40);
    EXPECT_EQ(state_.RunFromLine, 40);
    EXPECT_TRUE(exec_.NeedsResumeWarning());
    window_.resumeAnswer = 2;
    window_.resumeFeed = 500;
    window_.resumeRapid = true;
    ASSERT_TRUE(road_->Start());
    EXPECT_TRUE(Ran());
    EXPECT_EQ(view_.GetVar(2), 3);
    // Line 39 is "G1 Y37": the machine's X stays where it was, read in G55.
    EXPECT_NEAR(view_.GetVar(3), 100, 1e-9);
    EXPECT_NEAR(view_.GetVar(4), 37, 1e-9);
    EXPECT_EQ(view_.GetVar(1), 0x80);
    EXPECT_EQ(view_.GetVarByLetter('F'), 500);
    EXPECT_EQ(parser_.GetChain(), &stage_);
}

TEST_F(ProgramRoadTest, RunFromLineOneStartsFromTheMachinePosition)
{
    Load(ClimbingProgram());
    view_.SetCurrOffsetFromFile(2);
    backEnd_.actPos = Axes({-90, 7, 0});
    road_->SelectLine(2);
    road_->SelectLine(1);
    window_.resumeAnswer = 1;
    ASSERT_TRUE(road_->Start());
    EXPECT_NEAR(view_.GetVar(3), 10, 1e-9);
    EXPECT_NEAR(view_.GetVar(4), 7, 1e-9);
    EXPECT_EQ(view_.GetVar(2), 0);
}

TEST_F(ProgramRoadTest, ResumeAnswers)
{
    WriteResumeMacro();
    for (int answer : {0, 1, 2, 3}) {
        Load(ClimbingProgram());
        const int runs = Runs();
        road_->SelectLine(20);
        exec_.SetInterrupted(12);
        exec_.MarkMoved();
        window_.resumeAnswer = answer;
        window_.pressed[GuiKey::Start] = true;
        const bool started = road_->Start();
        EXPECT_EQ(started, answer == 1 || answer == 2) << answer;
        EXPECT_EQ(Runs() - runs, started ? 1 : 0) << answer;
        EXPECT_EQ(window_.pressed[GuiKey::Start], started) << answer;
        if (answer == 3) {
            EXPECT_EQ(window_.selected, 12);
            EXPECT_EQ(exec_.GetFlags(), PrgExecState::kInterrupted);
            EXPECT_EQ(exec_.GetStopLine(), 12);
        }
        exec_.Clear();
    }
}

// Retract, move and plunge is the work of the "PrgResume" macro: without its file the start with
// the approach is refused, naming the file, and nothing changes; starting immediately stays
// possible. The macro counts under any case of its name, as the interpreter finds it.
TEST_F(ProgramRoadTest, TheApproachNeedsThePrgResumeMacro)
{
    const std::string missing = (std::filesystem::path(GetMacroDir()) / "PrgResume.txt").string();
    for (const auto& [line, kind] : {std::pair{3, "G1"}, std::pair{4, "arc"}}) {
        SCOPED_TRACE(kind);
        std::filesystem::remove_all(dir_.Config() / "macros");
        Load("G1 X10 F600\nG1 X20 Y5\nG2 X30 Y15 I10 J0\nG1 X40\nM30\n");
        road_->SelectLine(line);
        const std::uint32_t flags = exec_.GetFlags();
        const int runs = Runs();
        window_.messages.clear();
        window_.resumeAnswer = 2;
        window_.pressed[GuiKey::Start] = true;
        const Translator previous = SetTranslator([](const char* english) { return "<" + std::string(english) + ">"; });
        EXPECT_FALSE(road_->Start());
        SetTranslator(previous);
        EXPECT_EQ(Runs(), runs);
        EXPECT_FALSE(window_.pressed[GuiKey::Start]);
        EXPECT_EQ(window_.messages.size(), 1u);
        for (const std::string& message : window_.messages) {
            EXPECT_NE(message.find(missing), std::string::npos) << message;
            EXPECT_EQ(message.front(), '<') << "not through the catalog: " << message;
        }
        EXPECT_EQ(exec_.GetFlags(), flags);
        EXPECT_EQ(state_.RunFromLine, line);

        window_.resumeAnswer = 1;
        EXPECT_TRUE(road_->Start());
        EXPECT_EQ(Runs(), runs + 1);
        EXPECT_EQ(view_.GetVar(2), 0);
        exec_.Clear();
    }
    WriteResumeMacro("prgresume.TXT");
    Load("G1 X10 F600\nG1 X20 Y5\nG2 X30 Y15 I10 J0\nG1 X40\nM30\n");
    road_->SelectLine(3);
    window_.resumeAnswer = 2;
    window_.messages.clear();
    EXPECT_TRUE(road_->Start());
    EXPECT_TRUE(window_.messages.empty());
    EXPECT_EQ(view_.GetVar(2), 1);
}

// The run-through from the top stops at the program's end: a start line inside the sub-program
// after it, or past the end, would run in the main program's modes (no G91 of the sub-program).
// It is refused, saying why, and nothing changes; every line up to the end is reached.
TEST_F(ProgramRoadTest, ALineTheRunThroughDoesNotReachIsRefused)
{
    // 1 %, 2 G55.., 3 M98, 4 M98, 5 M30, 6 O100, 7 G91.., 8 G1 X5, 9 M99, 10 (end)
    const std::string subAfterEnd = "G55 G90 G1 X10 F600\nM98 P100\nM98 P100\nM30\nO100\n"
                                    "G91 G1 Z-0.5 F200\nG1 X5 F600\nM99\n(end)\n";
    const struct {
        const std::string program;
        int line;
        bool refused;
    } cases[] = {
        {subAfterEnd, 4, false},
        {subAfterEnd, 5, false}, // the M30 line itself
        {subAfterEnd, 6, true},
        {subAfterEnd, 8, true},
        {subAfterEnd, 10, true},
        {"G55 G1 X1 F600\nM2\nG1 X2\n", 4, true},          // after M2
        {"G55 G1 X1 F600\nEXIT\nG1 X2\nM30\n", 4, false}, // a run goes on after EXIT
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program + " from line " + std::to_string(c.line));
        Load(c.program);
        road_->SelectLine(c.line);
        const std::uint32_t flags = exec_.GetFlags();
        const int system = view_.GetCurrTransNum();
        const int runs = Runs();
        window_.messages.clear();
        window_.resumeAnswer = 1;
        window_.pressed[GuiKey::Start] = true;
        EXPECT_EQ(road_->Start(), !c.refused);
        EXPECT_EQ(Runs() - runs, c.refused ? 0 : 1);
        EXPECT_EQ(parser_.GetChain(), &stage_);
        if (!c.refused) {
            EXPECT_TRUE(window_.messages.empty());
            exec_.Clear();
            continue;
        }
        ASSERT_EQ(window_.messages.size(), 1u);
        EXPECT_NE(window_.messages[0].find("line " + std::to_string(c.line)), std::string::npos)
            << window_.messages[0];
        EXPECT_NE(window_.messages[0].find("sub-program or after the program's end"), std::string::npos)
            << window_.messages[0];
        EXPECT_FALSE(window_.pressed[GuiKey::Start]);
        EXPECT_EQ(exec_.GetFlags(), flags);
        EXPECT_EQ(state_.RunFromLine, c.line);
        EXPECT_EQ(view_.GetCurrTransNum(), system) << "the run-through's G55 stays in it";
        exec_.Clear();
    }
}

TEST_F(ProgramRoadTest, AFailedFastForwardStartsNothing)
{
    WriteResumeMacro();
    Load("G1 X1 F600\nG1 X2\nG1 X3\nM30\n");
    // The file changes behind the preview: the run-through finds the fault.
    dir_.Write("prog.nc", "%\nG1 X1 F600\nG1 X2 Q\nG1 X3\nM30\n");
    parser_.NewMainFile((dir_.Root() / "prog.nc").string());
    road_->SelectLine(4);
    window_.resumeAnswer = 2;
    EXPECT_FALSE(road_->Start());
    EXPECT_FALSE(Ran());
    EXPECT_EQ(exec_.GetFlags(), 0u);
    EXPECT_EQ(window_.errorLine, 3);
    EXPECT_FALSE(window_.pressed[GuiKey::Start]);
}

// Without a "%" line a run from the top goes through no line of the program: the start says so.
TEST_F(ProgramRoadTest, AStartWithoutAPercentLineSaysNoLineRuns)
{
    const std::string note = "no line begins with \"%\", so no line runs";
    const struct {
        const char* program;
        int fromLine; // 0: from the top
        bool noted;
    } cases[] = {
        {"G0 X1\nG0 X2\nM30\n", 0, true},
        {"(part)\n  %\nG0 X1\nM30\n", 0, false},
        {"G0 X1\nG0 X2\nM30\n", 2, false}, // from a chosen line its lines run
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        ASSERT_TRUE(road_->LoadNcFile(dir_.Write("part.nc", c.program).string(), ""));
        if (c.fromLine != 0) {
            road_->SelectLine(c.fromLine);
            window_.resumeAnswer = 1;
        }
        const int runs = Runs();
        ASSERT_TRUE(road_->Start());
        EXPECT_EQ(Runs(), runs + 1);
        const auto messages = Messages();
        EXPECT_EQ(std::count(messages.begin(), messages.end(), note), c.noted ? 1 : 0);
        // The look for the "%" line leaves the interpreter's place where the run starts from.
        if (c.fromLine == 0) {
            EXPECT_EQ(parser_.GetTextControl()->GetLineNumber(), parser_.GetCurrentLine());
        }
        backEnd_.SetRunState(kRunDone);
        ends_.clear();
        road_->FollowProgram();
        // A run that went through none of its lines is not done: the job queue keeps its file.
        EXPECT_EQ(ends_, std::vector<RunEnd>{c.noted ? RunEnd::kRanNoLine : RunEnd::kCompleted});
        messages_.Clear();
    }
}

// The offset a program needs changed under it, then set back: the preview that works again
// makes it startable from the top, with no stale error mark and no line chosen before.
TEST_F(ProgramRoadTest, AMendedPreviewCanStartAgainWithoutRewind)
{
    Load("G1 X10 F600\nG55 G0 X-350\nM30\n"); // X-450 at the machine under G55 X-100
    road_->SelectLine(3);
    ASSERT_EQ(state_.RunFromLine, 3);
    GetAxisParameters().Offsets[1] = Axes({-200}); // beyond X's lower limit
    road_->RebuildToolpath(false);
    ASSERT_EQ(exec_.GetFlags(), 0u);
    EXPECT_EQ(window_.listMode, 2);
    EXPECT_FALSE(road_->Start());

    GetAxisParameters().Offsets[1] = Axes({-100});
    road_->RebuildToolpath(false);
    EXPECT_EQ(exec_.GetFlags(), PrgExecState::kReady);
    EXPECT_EQ(state_.RunFromLine, 0);
    EXPECT_EQ(window_.listMode, 0);
    window_.calls.clear();
    ASSERT_TRUE(road_->Start());
    EXPECT_TRUE(Ran());
    EXPECT_EQ(std::count(window_.calls.begin(), window_.calls.end(), "resume"), 0);

    // A good rebuild leaves a program that stopped on its way interrupted at its line.
    backEnd_.SetRunState(kRunBreakRequested);
    backEnd_.cursor = 2;
    road_->FollowProgram();
    ASSERT_EQ(exec_.GetFlags(), PrgExecState::kInterrupted);
    road_->RebuildToolpath(false);
    EXPECT_EQ(exec_.GetFlags(), PrgExecState::kInterrupted);
    EXPECT_EQ(exec_.GetStopLine(), 2);
}

TEST_F(ProgramRoadTest, AMendedPreviewShowsItsEstimatedTime)
{
    GetAxisParameters().Offsets[1] = Axes({-200}); // X-550 below: beyond X's lower limit
    Load("G55 G0 X-350\nG1 X0 F60\nM30\n");
    ASSERT_EQ(exec_.GetFlags(), 0u);
    // Range errors alone: the preview read the whole program and shows its time.
    EXPECT_EQ(window_.status[3], ProgramRoad::TimeStatusTexts(state_.EstimatedRunTime)[0]);

    GetAxisParameters().Offsets[1] = Axes({-100});
    road_->RebuildToolpath(false);
    ASSERT_EQ(exec_.GetFlags(), PrgExecState::kReady);
    ASSERT_GT(state_.EstimatedRunTime, 0); // 350 mm at 60 mm/min
    EXPECT_EQ(window_.status[3], ProgramRoad::TimeStatusTexts(state_.EstimatedRunTime)[0]);
}

// A preview that breaks off early (an error, Abort) shows the time of what it read, said to be
// partial; one with range errors alone read the whole program and shows its time. Neither shows
// the estimate of the program loaded before.
TEST_F(ProgramRoadTest, APreviewThatBreaksOffShowsItsPartialEstimate)
{
    const std::string partial = "Estimated time (partial): ";
    const std::string whole = "Estimated time: ";
    const struct {
        const char* why;
        std::string program;
        bool abort;
        const std::string& shown;
    } cases[] = {
        {"error at line 4", "G1 X10 F60\nG1 X20\nG1 X30 Q\nG1 X40\nM30\n", false, partial},
        {"abort", Moves(3000), true, partial},
        {"range error", "G1 X10 F60\nG1 X600\nM30\n", false, whole}, // X700 at the machine
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        window_.onProgress = nullptr;
        Load("G1 X100 F60\nM30\n"); // 100 mm at 60 mm/min
        const std::string before = window_.status[3];
        ASSERT_EQ(before, ProgramRoad::TimeStatusTexts(state_.EstimatedRunTime)[0]);
        if (c.abort)
            window_.onProgress = [](int) { return false; };
        ASSERT_TRUE(road_->LoadNcFile(dir_.Write("next.nc", "%\n" + c.program).string(), ""));
        ASSERT_FALSE(exec_.IsActive());
        EXPECT_NE(window_.status[3], before);
        EXPECT_EQ(window_.status[3].rfind(c.shown, 0), 0u) << window_.status[3];
        road_->SelectLine(2);
        EXPECT_EQ(window_.status[3].rfind(c.shown, 0), 0u) << window_.status[3];
    }
    // The range error's program: 600 mm at 60 mm/min.
    EXPECT_GE(window_.status[3], whole + "00:10:00 ");
    EXPECT_LT(window_.status[3], whole + "00:11:00 ");
    // The error's part: 20 mm at 60 mm/min, a little more for the ramps.
    road_->LoadNcFile(dir_.Write("next.nc", "%\nG1 X10 F60\nG1 X20\nG1 X30 Q\nM30\n").string(), "");
    EXPECT_GE(window_.status[3], partial + "00:00:20 ");
    EXPECT_LT(window_.status[3], partial + "00:00:30 ");
    // The status bar is wide enough for it.
    const auto texts = ProgramRoad::TimeStatusTexts(0);
    EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                            [&](const std::string& text) { return text.rfind(partial, 0) == 0; }));

    // A rebuild of the loaded program broken off says so too.
    Load(Moves(3000));
    ASSERT_EQ(window_.status[3].rfind(whole, 0), 0u);
    window_.onProgress = [](int) { return false; };
    road_->RebuildToolpath(false);
    ASSERT_EQ(parser_.GetErrorCode(), kErrUserBreak);
    EXPECT_EQ(window_.status[3].rfind(partial, 0), 0u) << window_.status[3];
}

// A range error ends the preview only where errors stop it ("StopOnError"): otherwise, as on a
// first start, the preview marks it and reads on to the end, and the time it shows is the whole
// program's, the lines after the error included.
TEST_F(ProgramRoadTest, ARangeErrorEndsThePreviewOnlyWhereErrorsStopIt)
{
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stop on error" : "read on");
        GetMachineSettings().StopOnError = stop;
        Load("G1 X10 F60\nG0 Z150\nG1 X100\nM30\n"); // Z above its limit of 100
        ASSERT_FALSE(exec_.IsActive());
        EXPECT_EQ(window_.errorLine, 3);
        EXPECT_EQ(parser_.BrokeOff(), stop);
        if (stop) {
            // 10 mm at 60 mm/min, a little more for the ramps.
            EXPECT_GE(window_.status[3], "Estimated time (partial): 00:00:10 ");
            EXPECT_LT(window_.status[3], "Estimated time (partial): 00:00:20 ");
        } else {
            // 100 mm at 60 mm/min and the rapid.
            EXPECT_GE(window_.status[3], "Estimated time: 00:01:40 ");
            EXPECT_LT(window_.status[3], "Estimated time: 00:01:50 ");
        }
    }
    GetMachineSettings().StopOnError = false;
}

TEST_F(ProgramRoadTest, StopBreaksARunningBackEndOnly)
{
    road_->Stop();
    EXPECT_EQ(backEnd_.Text().find("Stop"), std::string::npos);
    window_.enabled[GuiKey::Rewind] = true;
    backEnd_.SetRunState(kRunExecuting);
    road_->Stop();
    EXPECT_NE(backEnd_.Text().find("Stop"), std::string::npos);
    EXPECT_FALSE(window_.enabled[GuiKey::Rewind]);
}

// ---- the outputs a stop switched off -------------------------------------------------------

// A stop that switched the outputs off (the door, an alarm, an e-stop, or the door after a plain
// Stop) leaves the spindle or coolant off under a program that holds them on at its stopped line.
// Its resume, and a run from a later line, switch them on again before the first feed move, told
// in the message list; a beam or a jet is refused instead unless its own start sequence (the macro
// of its M word) or the operator's resume macro is there. The lamps (the view) show what the
// machine has. The run is the worker's, played here on the recording stage.
// 2 G21 G91, 3 the spindle or coolant word, 4 the feed move the stop broke off, 5 another.
std::string OwedProgram(const std::string& word)
{
    return "G21 G91\n" + word + "\nG1 X50 F300\nG1 X10\nM30\n";
}

class OwedOutputsTest : public ProgramRoadTest {
protected:
    void SetUp() override
    {
        ProgramRoadTest::SetUp();
        kept_ = GetMachineSettings();
    }
    void TearDown() override
    {
        GetMachineSettings() = kept_;
        ProgramRoadTest::TearDown();
    }
    // The worker's run of what Start attached, on the machine's level.
    void RunAsTheWorker(int endLine = 0)
    {
        stage_.execLevel = kExecMachine;
        stage_.Clear();
        if (endLine > 0)
            parser_.SetRunRange(0, endLine);
        parser_.ExecuteProgram("%");
        backEnd_.SetRunState(0);
    }
    // Started from the top and stopped at `line` after its outputs were switched on.
    void RunAndStopAt(int line)
    {
        ASSERT_TRUE(road_->Start());
        RunAsTheWorker(line - 1);
        exec_.SetInterrupted(line);
        state_.RunFromLine = line;
    }
    // The window's outputs-off: the modal bits cleared and noted as switched off.
    void SwitchOutputsOff()
    {
        for (int bit : {kModalSpindleCw, kModalSpindleCcw, kModalCoolantMist, kModalCoolantFlood}) {
            if (view_.TestModalBit(bit))
                switchedOff_ |= 1 << bit;
            view_.ClearModalFlag(bit);
        }
    }
    // Index of the first recorded line starting with `prefix`; the count when there is none.
    std::size_t First(const std::string& prefix) const
    {
        const auto& lines = stage_.lines;
        const auto at = std::find_if(lines.begin(), lines.end(),
                                     [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
        return static_cast<std::size_t>(at - lines.begin());
    }
    std::size_t FirstFeedMove() const
    {
        const auto& lines = stage_.lines;
        const auto at = std::find_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.rfind("AddLine", 0) == 0 && l.find("rapid") == std::string::npos;
        });
        return static_cast<std::size_t>(at - lines.begin());
    }
    std::size_t Count(const std::string& prefix) const
    {
        return static_cast<std::size_t>(std::count_if(stage_.lines.begin(), stage_.lines.end(),
                                                      [&](const std::string& l) { return l.rfind(prefix, 0) == 0; }));
    }
    bool Told(const std::string& text) const
    {
        const auto lines = Messages();
        return std::any_of(lines.begin(), lines.end(), [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    void WriteMacro(const std::string& name, const std::string& text)
    {
        dir_.Write(std::filesystem::path("config") / "macros" / name, text);
    }
    // A mill's run of the program stopped at line 4 by a stop that switched its outputs off, then
    // the machine of `kind`.
    void StoppedWithOutputsOff(const std::string& word, int kind = kMillingMachine)
    {
        GetMachineSettings().MachineType = kMillingMachine;
        switchedOff_ = 0;
        Load(OwedProgram(word));
        ASSERT_NO_FATAL_FAILURE(RunAndStopAt(4));
        SwitchOutputsOff();
        GetMachineSettings().MachineType = kind;
    }

    MachineSettings kept_;
};

TEST_F(OwedOutputsTest, AResumeSwitchesOnWhatTheStopSwitchedOffBeforeItsFirstFeedMove)
{
    struct Case {
        const char* road;
        const char* word;
        const char* command; // what switches it on again
        int bit;
        bool plainStopFirst; // the run ended by Stop: the saved bits hold it on
    };
    const Case cases[] = {
        {"door or alarm stop", "S8000 M3", "AddCmd M3", kModalSpindleCw, false},
        {"door or alarm stop", "S8000 M4", "AddCmd M4", kModalSpindleCcw, false},
        {"door or alarm stop", "M8", "AddCmd M8", kModalCoolantFlood, false},
        {"door or alarm stop", "M7", "AddCmd M7", kModalCoolantMist, false},
        {"Stop, then the door or an alarm", "S8000 M3", "AddCmd M3", kModalSpindleCw, true},
        {"Stop, then the door or an alarm", "M8", "AddCmd M8", kModalCoolantFlood, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.road) + ": " + c.word);
        switchedOff_ = 0;
        messages_.Clear();
        view_.SetModalBits(0);
        Load(OwedProgram(c.word));
        if (!c.plainStopFirst) {
            // The window switched the outputs off while the run was still ending: the bits the
            // run saved at its end lack them.
            stage_.onCommand = [this](const MachineCommand& command) {
                if (command.code == 'M')
                    SwitchOutputsOff();
            };
        }
        ASSERT_NO_FATAL_FAILURE(RunAndStopAt(4));
        stage_.onCommand = nullptr;
        if (c.plainStopFirst) {
            ASSERT_TRUE(parser_.GetSavedModalBits() & (1 << c.bit));
            SwitchOutputsOff();
        } else {
            ASSERT_FALSE(parser_.GetSavedModalBits() & (1 << c.bit)) << "the case shows no lost bit";
        }
        ASSERT_FALSE(view_.TestModalBit(c.bit));
        ASSERT_TRUE(road_->Start());
        EXPECT_EQ(switchedOff_, 0) << "the record is taken by the start";
        EXPECT_FALSE(view_.TestModalBit(c.bit)) << "the lamp shows it on before the machine has it";
        RunAsTheWorker();
        ASSERT_TRUE(parser_.IsOk()) << parser_.GetErrorMessage();
        EXPECT_EQ(Count(c.command), 1u) << stage_.Text();
        EXPECT_LT(First(c.command), FirstFeedMove()) << stage_.Text();
        if (c.bit <= kModalSpindleCcw) {
            EXPECT_LT(First("AddCmd S value=8000"), First(c.command)) << stage_.Text();
            EXPECT_TRUE(Told("switched on again with S8000 M")) << ::testing::PrintToString(Messages());
        } else {
            EXPECT_TRUE(Told("coolant off: switched on again with M")) << ::testing::PrintToString(Messages());
        }
    }
}

TEST_F(OwedOutputsTest, APlainStopThatLeftTheSpindleOnResumesAsBefore)
{
    Load(OwedProgram("S8000 M3"));
    ASSERT_NO_FATAL_FAILURE(RunAndStopAt(4));
    ASSERT_TRUE(road_->Start());
    RunAsTheWorker();
    EXPECT_EQ(Count("AddCmd M3"), 0u) << stage_.Text();
    EXPECT_FALSE(Told("switched on again"));
}

// The run-through to a later line switches nothing on at the machine: the spindle its M3 left on
// is switched on by the run, and the lamp stays dark until then. From the M3 line itself the
// program's own word does it, once.
TEST_F(OwedOutputsTest, ARunFromALineAfterTheSpindleWordSwitchesItOn)
{
    for (const auto& [line, restored] : {std::pair{4, true}, std::pair{5, true}, std::pair{3, false}}) {
        SCOPED_TRACE("from line " + std::to_string(line));
        Load(OwedProgram("S8000 M3"));
        view_.SetModalBits(0);
        road_->SelectLine(line);
        window_.resumeAnswer = 1;
        ASSERT_TRUE(road_->Start());
        EXPECT_FALSE(view_.TestModalBit(kModalSpindleCw)) << "the lamp shows the spindle on";
        EXPECT_EQ(view_.GetVar(0) != 0 && (static_cast<int>(view_.GetVar(0)) & 1) != 0, line > 3)
            << "#0 holds the program's bits after the run-through";
        RunAsTheWorker();
        ASSERT_TRUE(parser_.IsOk()) << parser_.GetErrorMessage();
        EXPECT_EQ(Count("AddCmd M3"), 1u) << stage_.Text();
        EXPECT_LT(First("AddCmd M3"), FirstFeedMove()) << stage_.Text();
        EXPECT_EQ(Told("switched on again"), restored);
        messages_.Clear();
        exec_.Clear();
    }
}

// Without its own macro the spindle waits its start delay before the tool moves.
TEST_F(OwedOutputsTest, TheSpindleWaitsItsStartDelayUnlessItsMacroDoes)
{
    GetMachineSettings().SpindleDelay = 2.5;
    for (bool macro : {false, true}) {
        SCOPED_TRACE(macro ? "with M3.txt" : "without M3.txt");
        if (macro)
            WriteMacro("M3.txt", "%\nM99\nSimulation\nM99\n");
        ASSERT_NO_FATAL_FAILURE(StoppedWithOutputsOff("S8000 M3"));
        ASSERT_TRUE(road_->Start());
        RunAsTheWorker();
        const std::size_t dwell = First("AddCmd G4 value=2.5");
        EXPECT_EQ(dwell < stage_.lines.size(), !macro) << stage_.Text();
        if (!macro) {
            EXPECT_LT(dwell, FirstFeedMove());
        }
    }
}

// A resume macro that switches the spindle on itself is not followed by another M3; one that
// does not is followed by it, before the first feed move.
TEST_F(OwedOutputsTest, TheResumeMacroRunsFirstWithTheSavedBits)
{
    for (bool switchesOn : {true, false}) {
        SCOPED_TRACE(switchesOn ? "the macro switches it on" : "the macro leaves it");
        WriteMacro("PrgResume.txt", switchesOn ? "%\nM3\nM99\n" : "%\n#4000=#0\nM99\n");
        ASSERT_NO_FATAL_FAILURE(StoppedWithOutputsOff("S8000 M3"));
        ASSERT_TRUE(road_->Start());
        RunAsTheWorker();
        ASSERT_TRUE(parser_.IsOk()) << parser_.GetErrorMessage();
        EXPECT_EQ(Count("AddCmd M3"), 1u) << stage_.Text();
        EXPECT_LT(First("AddCmd M3"), FirstFeedMove()) << stage_.Text();
        EXPECT_EQ(Told("switched on again"), !switchesOn);
        messages_.Clear();
    }
}

// A laser beam or a plasma torch starts only by its own sequence: without the macro of its word
// (nor a resume macro) the start is refused, saying why and what to do, and nothing changes; with
// the macro the run switches it on through it. Coolant is switched on as on a mill.
TEST_F(OwedOutputsTest, ABeamOrATorchIsRefusedUnlessItsOwnStartSequenceRuns)
{
    for (int kind : {static_cast<int>(kLaserEngraver), static_cast<int>(kPlasmaCutter)}) {
        for (bool runFrom : {false, true}) {
            SCOPED_TRACE(std::string(kind == kLaserEngraver ? "laser" : "plasma") + (runFrom ? ", run from" : ", resume"));
            std::filesystem::remove_all(dir_.Config() / "macros");
            ASSERT_NO_FATAL_FAILURE(StoppedWithOutputsOff("S8000 M3", kind));
            if (runFrom) {
                road_->SelectLine(5);
                window_.resumeAnswer = 1;
            }
            const std::uint32_t flags = exec_.GetFlags();
            const int runs = Runs();
            window_.messages.clear();
            window_.pressed[GuiKey::Start] = true;
            EXPECT_FALSE(road_->Start());
            EXPECT_EQ(Runs(), runs);
            EXPECT_FALSE(window_.pressed[GuiKey::Start]);
            ASSERT_EQ(window_.messages.size(), 1u);
            EXPECT_NE(window_.messages[0].find(kind == kLaserEngraver ? "laser beam" : "plasma torch"),
                      std::string::npos)
                << window_.messages[0];
            EXPECT_NE(window_.messages[0].find("from the line that switches it on (M3)"), std::string::npos)
                << window_.messages[0];
            EXPECT_EQ(exec_.GetFlags(), flags);
            EXPECT_FALSE(view_.TestModalBit(kModalSpindleCw)) << "the lamp shows the beam on";
            EXPECT_NE(switchedOff_, 0) << "the record is kept for the next try";

            // Its own start sequence switches it on.
            WriteMacro("M3.txt", "%\nM99\nSimulation\nM99\n");
            ASSERT_TRUE(road_->Start());
            RunAsTheWorker();
            ASSERT_TRUE(parser_.IsOk()) << parser_.GetErrorMessage();
            EXPECT_LT(First("AddCmd M3"), FirstFeedMove()) << stage_.Text();
            if (kind == kPlasmaCutter) {
                EXPECT_LT(First("AddCmd m3"), FirstFeedMove()) << stage_.Text();
            }
            exec_.Clear();
        }
    }
    // A resume macro that leaves the beam off: the run ends before its first move.
    std::filesystem::remove_all(dir_.Config() / "macros");
    ASSERT_NO_FATAL_FAILURE(StoppedWithOutputsOff("S8000 M3", kLaserEngraver));
    WriteMacro("PrgResume.txt", "%\nM99\n");
    ASSERT_TRUE(road_->Start());
    RunAsTheWorker();
    EXPECT_EQ(parser_.GetErrorCode(), kErrResumeWithoutBeam);
    EXPECT_EQ(FirstFeedMove(), stage_.lines.size()) << stage_.Text();
    // Coolant on a laser is switched on as on a mill.
    std::filesystem::remove_all(dir_.Config() / "macros");
    ASSERT_NO_FATAL_FAILURE(StoppedWithOutputsOff("M8", kLaserEngraver));
    ASSERT_TRUE(road_->Start());
    RunAsTheWorker();
    ASSERT_TRUE(parser_.IsOk()) << parser_.GetErrorMessage();
    EXPECT_LT(First("AddCmd M8"), FirstFeedMove()) << stage_.Text();
}

// ---- follow-up -----------------------------------------------------------------------------

class FollowTest : public ProgramRoadTest {
protected:
    // Runs the program on the recording stage as the back end would, then lets one tick find
    // the back end stopped with these run flags at that line.
    void RunAndFollow(const std::string& lines, std::uint32_t flags, int cursor)
    {
        Load(lines);
        parser_.Attach(&stage_, &view_);
        parser_.Rewind();
        parser_.ExecuteProgram("%");
        exec_.SetRunning();
        window_.light = kLightGreen;
        backEnd_.SetRunState(flags);
        backEnd_.cursor = cursor;
        road_->FollowProgram();
    }
};

TEST_F(FollowTest, M30RewindsTheProgram)
{
    RunAndFollow("G0 X1\nG0 X2\nM30\n", kRunDone, 4);
    EXPECT_EQ(window_.selected, 1);
    EXPECT_EQ(exec_.GetFlags(), PrgExecState::kReady);
    EXPECT_FALSE(window_.enabled[GuiKey::Rewind]);
    EXPECT_EQ(window_.status[2], "Line 0/4 = 0.00% ");
    EXPECT_EQ(state_.RunFromLine, 0);
    EXPECT_EQ(window_.light, kLightYellow);
    EXPECT_TRUE(window_.listBound);
    const auto messages = Messages();
    EXPECT_NE(messages.back().find("Completed at: "), std::string::npos);
    EXPECT_NE(messages.back().find("Elapsed time: "), std::string::npos);
}

TEST_F(FollowTest, ExitSelectsTheNextLineForTheNextRun)
{
    RunAndFollow("G0 X1\nEXIT\nG0 X2\nM30\n", kRunDone, 3);
    EXPECT_EQ(window_.selected, 4);
    EXPECT_EQ(state_.RunFromLine, 4);
    EXPECT_EQ(exec_.GetFlags(), PrgExecState::kInterrupted);
    EXPECT_TRUE(window_.enabled[GuiKey::Rewind]);
}

TEST_F(FollowTest, StopAndUserBreakInterrupt)
{
    RunAndFollow("G0 X1\nG0 X2\nM30\n", kRunBreakRequested, 2);
    EXPECT_EQ(exec_.GetFlags(), PrgExecState::kInterrupted);
    EXPECT_EQ(exec_.GetStopLine(), 2);

    // A break the interpreter raised (a back end's stop check): resumable at its line. Not
    // loaded through the road: its rebuild would loop until a second passed.
    parser_.NewMainFile(dir_.Write("loop.nc", "%\nREPEAT=2147483646\nG0 X1\nNEXT\nM30\n").string());
    parser_.SetRunRange(0, 0);
    struct BreakHook : CallBackHook {
        GCodeParser* parser = nullptr;
        int Callback(int) override { RaiseParserError(*parser, kErrUserBreak); }
    } hook;
    hook.parser = &parser_;
    parser_.Attach(&stage_, &view_);
    parser_.Rewind();
    parser_.SetProgressHook(&hook);
    parser_.ExecuteProgram("%");
    int line = 0, column = 0, length = 0;
    parser_.GetErrorPosition(line, column, length);
    ASSERT_EQ(parser_.GetErrorCode(), kErrUserBreak);
    exec_.SetRunning();
    backEnd_.SetRunState(kRunDone | kRunError);
    backEnd_.cursor = line;
    road_->FollowProgram();
    EXPECT_EQ(exec_.GetFlags(), PrgExecState::kInterrupted);
    EXPECT_EQ(exec_.GetStopLine(), line);
    EXPECT_EQ(state_.RunFromLine, line);
    EXPECT_EQ(window_.listMode, 0);
}

// The door or an alarm stops a run: the run is interrupted at its line, told with the cause's own
// text, not as the operator's break.
TEST_F(FollowTest, ADoorOrAlarmStopIsToldWithItsCause)
{
    for (const int cause : {static_cast<int>(kErrSafetyDoorOpen), static_cast<int>(kErrAlarmInput1)}) {
        SCOPED_TRACE(cause);
        Load("G0 X1\nG0 X2\nM5\nG0 X3\nM30\n");
        parser_.Attach(&stage_, &view_);
        parser_.Rewind();
        // The break the stop made, taken by the interpreter at the M5 line.
        stage_.onCommand = [this](const MachineCommand& command) {
            if (command.code == 'M' && command.number == 5)
                RaiseParserError(parser_, kErrUserBreak);
        };
        parser_.ExecuteProgram("%");
        stage_.onCommand = nullptr;
        backEnd_.StopFor(cause);
        exec_.SetRunning();
        backEnd_.SetRunState(kRunDone | kRunError);
        backEnd_.cursor = 3;
        road_->FollowProgram();
        EXPECT_EQ(exec_.GetFlags(), PrgExecState::kInterrupted);
        EXPECT_EQ(state_.RunFromLine, 4);
        const auto messages = Messages();
        EXPECT_NE(std::find(messages.begin(), messages.end(), ErrorText(Error_t(cause)) + " line 4"),
                  messages.end())
            << messages.back();
        EXPECT_EQ(backEnd_.TakeStopCause(), 0) << "told once";
    }
}

// The door opened as the run completed: its cause stays with that run, not with a later action.
TEST_F(FollowTest, ACauseThatCameAsTheRunCompletedIsTakenWithIt)
{
    backEnd_.StopFor(kErrSafetyDoorOpen);
    RunAndFollow("G0 X1\nG0 X2\nM30\n", kRunDone, 4);
    EXPECT_EQ(ends_, std::vector<RunEnd>{RunEnd::kCompleted});
    EXPECT_EQ(backEnd_.PendingStopCause(), 0);
}

TEST_F(FollowTest, AnErrorResetsAndMarksItsLine)
{
    Load("G0 X1\nG0 X2\nM30\n");
    dir_.Write("prog.nc", "%\nG0 X1\nG0 X2 Q\nM30\n");
    parser_.NewMainFile((dir_.Root() / "prog.nc").string());
    parser_.Attach(&stage_, &view_);
    parser_.Rewind();
    parser_.ExecuteProgram("%");
    exec_.SetRunning();
    backEnd_.SetRunState(kRunDone | kRunError);
    backEnd_.cursor = 3;
    road_->FollowProgram();
    EXPECT_EQ(exec_.GetFlags(), 0u);
    EXPECT_EQ(window_.errorLine, 3);
    EXPECT_EQ(window_.listMode, 2);
    // The error is told; its time follows, never "Completed".
    EXPECT_EQ(Messages().back().rfind("Elapsed time: ", 0), 0u) << Messages().back();
    for (const std::string& line : Messages())
        EXPECT_EQ(line.find("Completed at: "), std::string::npos) << line;
    EXPECT_EQ(ends_, std::vector<RunEnd>{RunEnd::kNotCompleted});
}

// The job queue goes on only after a run that reached its end.
TEST_F(FollowTest, OnlyARunToItsEndIsANormalEnd)
{
    const struct {
        const char* lines;
        std::uint32_t flags;
        int cursor;
        bool normal;
    } cases[] = {
        {"G0 X1\nG0 X2\nM30\n", kRunDone, 4, true},
        {"G0 X1\nG0 X2\n", kRunDone, 3, true},
        {"G0 X1\nEXIT\nG0 X2\nM30\n", kRunDone, 3, false},
        {"G0 X1\nG0 X2\nM30\n", kRunBreakRequested, 2, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines);
        ends_.clear();
        RunAndFollow(c.lines, c.flags, c.cursor);
        EXPECT_EQ(ends_, std::vector<RunEnd>{c.normal ? RunEnd::kCompleted : RunEnd::kNotCompleted});
    }
    EXPECT_TRUE(closed_.empty()) << "no MDI-state action ended";
    // An MDI line's end is no program's: it is told once the window is idle again, with its flags.
    ends_.clear();
    actionState_ = kActionMdi;
    exec_.SetReady();
    exec_.Suspend();
    backEnd_.SetRunState(kRunDone | kRunError);
    road_->FollowProgram();
    EXPECT_TRUE(ends_.empty());
    EXPECT_EQ(closed_, (std::vector<std::pair<std::uint32_t, int>>{{kRunDone | kRunError, kActionNone}}));
}

// A run that switched the map on and ended early takes its map with it at Rewind or when another
// program is loaded, told; a run that reached its end leaves the map as it left it.
TEST_F(FollowTest, RewindOrAnotherProgramSwitchesOffTheMapOfARunThatEndedEarly)
{
    const std::string program = "G54\nP0=0 P1=0 P2=20 P3=10 P4=3 P5=2\nL47\nL49 K1\nG1 X5 F600\nM30\n";
    SurfaceMapping& map = GetSurfaceMapping();
    const auto switchedOff = [this] {
        const auto messages = Messages();
        return std::count_if(messages.begin(), messages.end(), [](const std::string& line) {
            return line.find("Surface mapping switched off") != std::string::npos;
        });
    };
    for (const bool completed : {false, true}) {
        SCOPED_TRACE(completed ? "completed" : "stopped");
        map.Reset();
        stage_.execLevel = kExecSimulation;
        RunAndFollow(program, completed ? kRunDone : kRunBreakRequested, completed ? 7 : 6);
        // The machine took the switch.
        map.Apply(true);
        window_.shownTransformed = true;
        const auto before = switchedOff();
        road_->RewindProgram();
        EXPECT_EQ(map.IsActive(), completed);
        EXPECT_EQ(switchedOff() - before, completed ? 0 : 1);
        if (!completed) {
            EXPECT_FALSE(window_.shownTransformed) << "the position display still looks mapped";
        }
        // Rewound, the program's own L47 is taken again.
        EXPECT_EQ(parser_.RunSwitchedMapOn(), false);
    }
    // Another program loaded after such a run does not run on its map either, nor the same one
    // opened again (as after an edit outside): its preview would refuse its own L47. The
    // position display's look follows the map at once.
    const struct {
        const char* what;
        const char* name;
        std::string lines;
    } loads[] = {
        {"another program", "other.nc", "%\nG54 G1 X5 F600\nM30\n"},
        {"the same program reopened", "prog.nc", "%\n" + program},
    };
    for (const auto& load : loads) {
        SCOPED_TRACE(load.what);
        map.Reset();
        RunAndFollow(program, kRunBreakRequested, 6);
        map.Apply(true);
        window_.shownTransformed = true;
        const auto before = switchedOff();
        const auto file = dir_.Write(load.name, load.lines);
        ASSERT_TRUE(road_->LoadNcFile(file.string(), ""));
        EXPECT_FALSE(map.IsActive());
        EXPECT_EQ(switchedOff() - before, 1);
        EXPECT_FALSE(window_.shownTransformed);
        EXPECT_FALSE(parser_.RunSwitchedMapOn());
    }
    map.Reset();
}

TEST_F(FollowTest, WhileTheBackEndRunsTheListFollowsItsLine)
{
    Load("G0 X1\nG0 X2\nG0 X3\nM30\n");
    exec_.SetRunning();
    state_.ProgramStartTime = now_ - 75;
    backEnd_.SetRunState(kRunExecuting);
    backEnd_.cursor = 3;
    road_->FollowProgram();
    EXPECT_EQ(window_.selected, 3);
    EXPECT_EQ(window_.status[2], "Line 3/5 = 60.00% ");
    EXPECT_EQ(window_.status[3], "Elapsed time: 00:01:15 ");
    EXPECT_TRUE(exec_.IsRunning());
}

TEST_F(ProgramRoadTest, ProgressAndModalStatusTexts)
{
    road_->UpdateProgress(2, 4, 0);
    EXPECT_EQ(window_.status[1], "user");
    EXPECT_EQ(window_.status[2], "Line 2/4 = 50.00% ");
    road_->UpdateProgress(5, 3, 2);
    EXPECT_EQ(window_.status[2], "Line 2/4 = 50.00% ");
    road_->UpdateProgress(0, 0, 0);
    EXPECT_EQ(window_.status[2], "");
    EXPECT_EQ(window_.status[3], "");

    EXPECT_EQ(ProgramRoad::ModalStatusText(0), "G21 \u2022 G90 \u2022 G61 \u2022 G50 \u2022 G69");
    const std::int32_t all = (1 << 7) | (1 << 11) | (1 << 12) | (1 << 19) | (1 << 20) | (1 << 21);
    EXPECT_EQ(ProgramRoad::ModalStatusText(all), "G20 \u2022 G91 \u2022 G64 \u2022 G51 \u2022 G68 \u2022 L49");
}

// ---- progress ------------------------------------------------------------------------------

TEST(ProgressUpdate, LinesBeyondTheTotalHearAbortButMoveNothing)
{
    FileParser parser;
    std::int64_t now = 0;
    bool abort = false;
    int opened = 0;
    std::vector<int> gauge;
    ProgressUpdate hook(
        100, &parser,
        [&](int) {
            ++opened;
            return std::make_unique<FakeProgress>([&](int value) {
                gauge.push_back(value);
                return !abort;
            });
        },
        [&now] { return now; }, true);
    EXPECT_EQ(opened, 1);
    hook.Callback(40);
    hook.Callback(101);
    EXPECT_EQ(hook.GetLastLine(), 40);
    EXPECT_EQ(gauge, (std::vector<int>{40, 40}));
    abort = true;
    for (int line : {60, 101}) {
        try {
            hook.Callback(line);
            ADD_FAILURE() << "no user break at " << line;
        } catch (const Error_t& error) {
            EXPECT_EQ(error.code, kErrUserBreak) << line;
        }
        EXPECT_EQ(hook.GetLastLine(), 40) << line;
    }
    EXPECT_EQ(parser.GetErrorCode(), kErrUserBreak);
}

} // namespace
} // namespace talvex::test

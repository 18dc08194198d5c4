#include "ui/main/control/roads/ProgramRoad.h"

#include "core/AxisVector.h"
#include "core/Directories.h"
#include "core/Error.h"
#include "core/Logging.h"
#include "core/MessageList.h"
#include "core/ProgramConstants.h"
#include "core/Translate.h"
#include "importers/prefilters/ProgramPreFilters.h"
#include "interp/GCodeParser.h"
#include "interp/PrgExecState.h"
#include "interp/RunFrom.h"
#include "machine/AxisConfig.h"
#include "machine/MachineCommand.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "motion/FastForward.h"
#include "ui/main/control/MainWindowState.h"
#include "ui/main/control/GuiKeys.h"
#include "views/preview/PreviewStage.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <fstream>

namespace talvex {

namespace {

constexpr int kLogRunFrom = 0x803;
constexpr int kLogFollow = 0x24;
constexpr int kLogCoordinates = 0x1003;
constexpr const char* kResumeMacro = "PrgResume";

std::string RoadText(const char* english)
{
    return Translate(english);
}

std::string LocalTimeText(const char* englishFormat, std::int64_t wallSeconds)
{
    const std::time_t t = static_cast<std::time_t>(wallSeconds);
    std::tm local{};
    localtime_r(&t, &local);
    char buffer[128];
    std::strftime(buffer, sizeof buffer, Translate(englishFormat).c_str(), &local);
    return buffer;
}

// The run-through ended the program (M30, M2) before the line it was to stop in front of. An
// EXIT is no end: a start goes on after it.
bool EndedBefore(const GCodeParser& parser)
{
    const int stop = parser.GetStopState();
    return stop == kStopM30 || stop == kStopReturn || stop == kStopSubEnd;
}

constexpr std::int32_t kSpindleBits = (1 << kModalSpindleCw) | (1 << kModalSpindleCcw);
constexpr std::int32_t kCoolantBits = (1 << kModalCoolantMist) | (1 << kModalCoolantFlood);

// The spindle and coolant outputs that the program holds on while the machine has them off.
std::int32_t OwedOutputs(std::int32_t program, std::int32_t machine)
{
    std::int32_t owed = program & kCoolantBits & ~machine;
    if ((machine & kSpindleBits) == 0)
        owed |= program & kSpindleBits;
    return owed;
}

} // namespace

// ---- progress ------------------------------------------------------------------------------

ProgressUpdate::ProgressUpdate(int totalLines, FileParser* owner, ProgressViewFactory factory, WallSeconds clock,
                               bool showAtOnce)
    : totalLines_(totalLines), owner_(owner), factory_(std::move(factory)), clock_(std::move(clock)),
      start_(clock_()), showAtOnce_(showAtOnce)
{
    if (showAtOnce_ && factory_)
        view_ = factory_(totalLines_);
}

int ProgressUpdate::Callback(int line)
{
    // A called file's or a macro's lines lie past the program's own: they move neither the gauge
    // nor the estimate, but a loop in them must still reach Abort.
    const bool inProgram = line <= totalLines_;
    if (!view_ && factory_ && clock_() - start_ >= kShowAfterSeconds)
        view_ = factory_(totalLines_);
    if (view_ && !view_->Update(inProgram ? line : lastLine_) && owner_)
        RaiseParserError(*owner_, kErrUserBreak);
    if (inProgram)
        lastLine_ = line;
    return 0;
}

// ---- loading -------------------------------------------------------------------------------

ProgramRoad::ProgramRoad(ProgramRoadState& state, ProgramRoadParts parts) : state_(state), parts_(std::move(parts))
{
    if (!parts_.clock)
        parts_.clock = SystemWallSeconds();
}

bool ProgramRoad::HasProgram() const
{
    return !parts_.parser->GetFileName().empty();
}

bool ProgramRoad::LoadNcFile(const std::string& name, const std::string& sourceName)
{
    if (name.empty())
        return false;
    ProgramWindowPort& w = *parts_.window;
    // An unreadable file would load as an empty program that then "runs": refuse it first.
    if (!std::ifstream(name, std::ios::binary).is_open()) {
        LogMessage(0x13, "LoadNcFile: cannot read %s", name.c_str());
        w.ShowMessage(FormatTranslated("Cannot open file %s", name.c_str()), RoadText("Open NC-File"));
        return false;
    }
    // A ConstruCAM program may be converted into another file: that one is loaded, while the
    // operator's name stays on the title, the status line and the recent files.
    const PreFilterResult filtered = RunProgramPreFilters(name, sourceName);
    if (!filtered.load)
        return false;
    const std::string& program = filtered.program;
    PreviewStage::SetResolutionByFileSize(program);
    w.EnableControl(GuiKey::Rewind, false);
    w.AttachProgramList(false);
    w.SetListMode(0);
    UpdateProgress(0, 0, 3);
    w.RefreshMessageList();
    w.SetStatusText(0, FormatTranslated("File loaded: %s", name.c_str()));
    w.SetWindowTitle(
        FormatTranslated("%s - Program: %s", std::string(kProgramName).c_str(), BareFileName(name).c_str()));
    if (parts_.fileLoaded)
        parts_.fileLoaded(filtered.watchFile, filtered.watchSource);
    // No program runs on the map a stopped run left on, nor the same one opened again (its
    // preview would refuse its own L47).
    EndRunsMap();
    parts_.parser->NewMainFile(program);
    w.EnableControl(GuiKey::Edit, true);
    // Where a run of the program before stopped is no line of this one, even of the same file:
    // a line picked later would show it as the stop line again.
    parts_.exec->Clear();
    state_.RunFromLine = 0;
    parts_.parser->SetRunRange(0, 0);
    RebuildToolpath(true);
    UpdateProgress(0, w.ShownLineCount(), 1);
    return true;
}

void ProgramRoad::CloseNcFile()
{
    ProgramWindowPort& w = *parts_.window;
    for (int key : {GuiKey::Rewind, GuiKey::Edit, GuiKey::Start})
        w.EnableControl(key, false);
    parts_.exec->Clear();
    w.AttachProgramList(false);
    w.SetListMode(0);
    UpdateProgress(0, 0, 3);
    w.RefreshMessageList();
    w.SetStatusText(0, "");
    w.SetWindowTitle(std::string(kProgramName));
    state_.RunFromLine = 0;
    parts_.parser->NewMainFile("");
    parts_.parser->SetRunRange(0, 0);
    parts_.preview->ResetToolPath();
    parts_.preview->StartProgram("");
    parts_.preview->EndProgram();
    w.PreviewChanged();
    w.EnableJogging();
}

// ---- rebuild -------------------------------------------------------------------------------

double ProgramRoad::EstimateFactor(int lines, int lastHookLine)
{
    return lastHookLine != 0 ? static_cast<double>(lines) / lastHookLine : 1.0;
}

std::string ProgramRoad::UsedOffsetsText(std::uint32_t bits, int currentSystem)
{
    if ((bits & 0x8000u) != 0 && currentSystem >= 0 && currentSystem <= 6)
        bits |= 1u << currentSystem;
    std::string text = RoadText("Offsets used: ");
    bool any = false;
    for (int i = 0; i <= 6; ++i)
        if ((bits & (1u << i)) != 0) {
            text += (any ? ", G" : "G") + std::to_string(53 + i);
            any = true;
        }
    if ((bits & 0x80u) != 0) {
        text += (any ? ", " : "") + RoadText("temp. Offset");
        any = true;
    }
    if (!any)
        text += RoadText("none");
    return text;
}

void ProgramRoad::RebuildToolpath(bool newFile)
{
    if (!HasProgram())
        return;
    state_.RebuildRequested = true;
    if (state_.RebuildActive)
        return;
    state_.RebuildActive = true;
    GCodeParser& parser = *parts_.parser;
    PreviewStage& preview = *parts_.preview;
    MachineState& current = ActiveState();
    preview.SetCurrentTool(current.GetCurrToolNumber());
    if (newFile)
        parts_.window->AttachProgramList(true);
    {
        // The preview's modal changes stay in this copy.
        MachineState temp(current, ".temp");
        parser.Attach(&preview, &temp);
        while (state_.RebuildRequested)
            RunPass(newFile, temp);
        preview.SetMachineState(&current);
        parser.Attach(&preview, &current);
    }
    state_.RebuildActive = false;
    parts_.window->EnableJogging();
    LogMessage(kLogCoordinates, "RebuildToolpath() UpdateOffset...");
    current.UpdateOffset();
    LogMessage(kLogCoordinates, "RebuildToolpath() Update done");
    parts_.window->PreviewChanged();
}

void ProgramRoad::RunPass(bool newFile, MachineState& temp)
{
    GCodeParser& parser = *parts_.parser;
    PreviewStage& preview = *parts_.preview;
    ProgramWindowPort& w = *parts_.window;
    ++passes_;
    parser.Rewind();
    preview.SetMachineState(&temp);
    preview.ResetToolPath();
    parser.ClearUsedOffsets();
    const int lines = w.ShownLineCount();
    preview.SetTotalLines(lines);
    ProgressViewFactory factory = [&w](int total) { return w.OpenProgress(total); };
    ProgressUpdate hook(lines, &parser, factory, parts_.clock, lines > kRebuildDialogLines);
    parser.SetProgressHook(&hook);
    state_.RebuildRequested = false;
    parser.ExecuteProgram("%");
    parser.SetProgressHook(nullptr);
    lastPassShown_ = hook.IsShown();
    if (parser.IsOk()) {
        Print(UsedOffsetsText(parser.GetUsedOffsets(), ActiveState().GetCurrTransNum()));
        parser.Rewind();
        const bool mended = !newFile && parts_.exec->GetFlags() == 0;
        if (newFile) {
            parts_.exec->SetReadyAtLine();
        } else if (mended) {
            // A failed preview mended (the offset it lacked set, say): startable again, from the
            // top as after Rewind, since the reset dropped the resume question of a chosen line.
            parts_.exec->SetReady();
            state_.RunFromLine = 0;
            w.SetListMode(0);
        }
        const double factor = EstimateFactor(lines, hook.IsShown() ? hook.GetLastLine() : 0);
        state_.EstimatedRunTime = static_cast<std::int64_t>(preview.GetEstimatedTime() * factor);
        state_.PartialRunTime = -1;
        if (mended)
            UpdateProgress(0, lines, 1); // the failed pass left no estimate
    } else {
        // Never the estimate of the program before: range errors alone read the whole program,
        // an error that broke the preview off leaves the time of what was read.
        const auto seconds = static_cast<std::int64_t>(preview.GetEstimatedTime());
        if (parser.BrokeOff()) {
            state_.PartialRunTime = seconds;
        } else {
            state_.EstimatedRunTime = seconds;
            state_.PartialRunTime = -1;
        }
        ShowProgramError();
        parts_.exec->Reset();
        w.EnableControl(GuiKey::Rewind, true);
        if (!newFile)
            w.SetStatusText(3, EstimateText());
    }
}

// ---- start and stop ------------------------------------------------------------------------

bool ProgramRoad::Start()
{
    ProgramWindowPort& w = *parts_.window;
    GCodeParser& parser = *parts_.parser;
    PrgExecState& exec = *parts_.exec;
    LogMessage(0x13, "UserAction: StartButton");
    if (!w.CheckRight(Rights::ActionExecuteProg, false))
        return false;
    w.ResetHandWheel();
    BackEnd* backEnd = parts_.backEnd ? parts_.backEnd() : nullptr;
    if (!backEnd || backEnd->IsRunning())
        return false;
    // Nothing loaded, or a preview that failed: nothing to run.
    if (!HasProgram() || !exec.IsActive()) {
        w.SetControlState(GuiKey::Start, false);
        return false;
    }
    w.SetListMode(1);
    if (!w.CheckHoming(true) || !w.CheckMotionAllowed(false, false) || !parser.ReportRangeErrors()) {
        w.SetControlState(GuiKey::Start, false);
        return false;
    }
    MachineState& view = ActiveState();
    std::int32_t owed = 0;
    if (exec.NeedsResumeWarning()) {
        double feed = 0;
        bool rapidXY = false;
        w.SuspendInputDevices();
        const int result = w.RunResumeDialog(exec.GetFlags(), feed, rapidXY);
        const int stored = exec.GetStopLine();
        w.ResumeInputDevices();
        switch (result) {
        case 0: w.SetControlState(GuiKey::Start, false); return false;
        case 1:
        case 2:
            if (!PrepareRunFrom(feed, result == 2, rapidXY)) {
                w.SetControlState(GuiKey::Start, false);
                return false;
            }
            owed = runFromOwed_;
            break;
        case 3:
            LogMessage(0x13, "ResetCursor: runFrom=%d currLine=%d", state_.RunFromLine, parser.GetCurrentLine());
            w.SelectListLine(stored);
            w.SetControlState(GuiKey::Start, false);
            exec.SetInterrupted(stored);
            return false;
        default: break;
        }
    } else {
        // A resume at the stopped line: what the stop switched off is owed to the program there.
        if ((exec.GetFlags() & PrgExecState::kInterrupted) != 0 && state_.RunFromLine > 1) {
            const std::int32_t switchedOff = parts_.outputsSwitchedOff ? *parts_.outputsSwitchedOff : 0;
            owed = OwedOutputs(parser.GetSavedModalBits() | switchedOff, view.GetModalBits());
            if (!MayRestore(owed)) {
                w.SetControlState(GuiKey::Start, false);
                return false;
            }
        }
        SetStartVariables(view, parser.GetLastPosition(), view.GetModalBits(), 0, false, false);
        state_.ResumeFeed = 0;
        parser.SetResumeFeed(0);
    }
    // The run switches on what a stop switched off before its first move.
    parser.SetOwedOutputs(owed);
    if (parts_.outputsSwitchedOff)
        *parts_.outputsSwitchedOff = 0;
    w.BindCodeListSelection(false);
    exec.SetRunning();
    parser.Attach(parts_.machineStage(), &view);
    state_.ProgramStartTime = parts_.clock();
    parser.SetRunRange(state_.RunFromLine, 0);
    // Without a "%" line only the start and end macros run before the program "completes".
    runsNoLine_ = state_.RunFromLine == 0 && !HasStartLine(parser);
    if (runsNoLine_)
        Print(NoStartLineNote());
    parser.SetProgressHook(nullptr);
    w.StartTimer1();
    w.EnableJogging();
    w.EnableControl(GuiKey::Rewind, false);
    // A cause left by a stop of an MDI line or macro is not this run's.
    backEnd->TakeStopCause();
    backEnd->RunProgram();
    w.SetTrafficLight(kLightGreen);
    w.HandWheelRunStarted();
    return true;
}

bool ProgramRoad::PrepareRunFrom(double feed, bool approach, bool rapidXY)
{
    GCodeParser& parser = *parts_.parser;
    ProgramWindowPort& w = *parts_.window;
    MachineState& view = ActiveState();
    LogMessage(kLogRunFrom, "PrepareRunFrom line=%d", state_.RunFromLine);
    runFromOwed_ = 0;
    // The approach is the resume macro's work: without it the tool would go straight from where
    // it stands to the start line, through the material.
    if (approach && !RunFromForm::ResumeMacroFound()) {
        LogMessage(kLogRunFrom, "PrepareRunFrom: %s missing", kResumeMacro);
        w.ShowMessage(ResumeMacroMissingText(), RoadText("Resume Program"));
        return false;
    }
    const std::int32_t modalBefore = view.GetModalBits();
    // The run-through changes the view as it goes; a refused start gives it back.
    const MachineState before(view, ".runfrom");
    FastForward stage(parser);
    stage.SetMachineState(&view);
    parser.Attach(&stage, &view);
    parser.Rewind();
    parser.ClearUsedOffsets();
    bool ok = true;
    AxisVector machine;
    if (BackEnd* backEnd = parts_.backEnd ? parts_.backEnd() : nullptr)
        backEnd->GetActPos(machine);
    // The stage converts what it is given to machine coordinates: seed it in the program's.
    stage.AddLine(view.GetCurrTransformation().FromMachine(machine), 0.0, true, nullptr, false);
    AxisVector position = machine;
    std::int32_t modalAfter = modalBefore;
    if (state_.RunFromLine > 1) {
        parser.SetRunRange(0, state_.RunFromLine - 1);
        const int lines = w.ShownLineCount();
        ProgressViewFactory factory = [&w](int total) { return w.OpenProgress(total); };
        ProgressUpdate hook(lines, &parser, factory, parts_.clock, lines > kRunFromDialogLines);
        parser.SetProgressHook(&hook);
        parser.ExecuteProgram("%");
        parser.SetProgressHook(nullptr);
        ok = parser.IsOk();
        if (ok && EndedBefore(parser)) {
            // A line in a sub-program after the end, or past the end, would run in the main
            // program's modes: the run-through never passed the sub-program's own.
            LogMessage(kLogRunFrom, "PrepareRunFrom: line %d not reached", state_.RunFromLine);
            view.Merge(before);
            parser.Attach(parts_.machineStage(), &view);
            w.ShowMessage(FormatTranslated("The program never reaches line %d from its start: a line in a "
                                           "sub-program or after the program's end cannot be run from. "
                                           "Choose a line of the main program.",
                                           state_.RunFromLine),
                          RoadText("Resume Program"));
            return false;
        }
        if (ok) {
            // The run-through switched nothing on at the machine: what the program holds on there
            // and the machine has off is owed to the run, and the lamps show the machine's.
            modalAfter = view.GetModalBits();
            runFromOwed_ = OwedOutputs(modalAfter, modalBefore);
            if (!MayRestore(runFromOwed_)) {
                view.Merge(before);
                parser.Attach(parts_.machineStage(), &view);
                runFromOwed_ = 0;
                return false;
            }
            view.SetModalBits(modalAfter & ~runFromOwed_);
            parts_.exec->SetReadyAtLine();
        } else {
            ShowProgramError();
            parts_.exec->Reset();
            w.SetControlState(GuiKey::Start, false);
        }
        LogMessage(kLogRunFrom, "PrepareRunFrom G=%f", view.GetVarByLetter('G'));
        stage.GetPosition(position);
        LogMessage(kLogRunFrom, "PrepareRunFrom pos: X%f Y%f Z%f", position[0], position[1], position[2]);
    }
    state_.ResumeFeed = view.GetVarByLetter('F');
    if (ok)
        view.SetVarByLetter('F', feed);
    FrontEnd* machineStage = parts_.machineStage();
    parser.Attach(machineStage, &view);
    parser.SetResumeFeed(state_.ResumeFeed);
    MachineCommand spindle('S', 0);
    spindle.value = view.GetVarByLetter('S');
    if (machineStage)
        machineStage->AddCmd(spindle);
    if (ok)
        SetStartVariables(view, view.GetCurrTransformation().FromMachine(position), modalBefore, modalAfter, approach,
                          rapidXY);
    return ok;
}

bool ProgramRoad::MayRestore(std::int32_t owed)
{
    const int kind = GetMachineSettings().MachineType;
    if ((owed & kSpindleBits) == 0 || !IsBeamOrJetMachineType(kind))
        return true;
    // Only its own start sequence (the macro of its M word) or the operator's resume macro may
    // start a beam or a jet again.
    const int m = (owed & (1 << kModalSpindleCw)) != 0 ? 3 : 4;
    if (!GCodeParser::FindMacroFile("M" + std::to_string(m)).empty() || RunFromForm::ResumeMacroFound())
        return true;
    const char* tool = IsLaserMachineType(kind) ? "laser beam" : (kind == kPlasmaCutter ? "plasma torch" : "water jet");
    LogMessage(kLogRunFrom, "Start refused: the %s is off at line %d", tool, state_.RunFromLine);
    parts_.window->ShowMessage(FormatTranslated("The stop switched the %s off, and the program holds it on at line "
                                                "%d: the path would run on without it. Start the program from the "
                                                "line that switches it on (M%d), or from an earlier line.",
                                                Translate(tool).c_str(), state_.RunFromLine, m),
                               RoadText("Resume Program"));
    return false;
}

void ProgramRoad::SetStartVariables(MachineState& view, const AxisVector& position, std::int32_t modalBefore,
                                    std::int32_t modalAfter, bool approach, bool rapidXY)
{
    view.SetVar(0, modalAfter);
    view.SetVar(1, modalBefore);
    view.SetVar(2, (approach ? 1 : 0) + (rapidXY ? 2 : 0));
    for (int i = 0; i < kAxisCount; ++i)
        view.SetVar(3 + i, position[i]);
    view.SetVar(12, view.GetCurrToolLength());
}

void ProgramRoad::Stop()
{
    LogMessage(0x13, "UserAction: StopButton");
    BackEnd* backEnd = parts_.backEnd ? parts_.backEnd() : nullptr;
    if (!backEnd || !backEnd->IsRunning())
        return;
    backEnd->Stop(false);
    parts_.window->EnableControl(GuiKey::Rewind, false);
}

void ProgramRoad::SelectLine(int line)
{
    if (parts_.exec->IsRunning())
        return;
    parts_.preview->SetToolOnCursor(line);
    ProgramWindowPort& w = *parts_.window;
    if (line == w.SelectedListLine())
        return;
    w.SelectListLine(line);
    state_.RunFromLine = line;
    LogMessage(0x13, "UserAction: CodeListLine=%d", line);
    UpdateProgress(line, w.ShownLineCount(), 1);
    parts_.exec->MarkLineChanged();
    w.EnableControl(GuiKey::Rewind, true);
}

// ---- follow-up -----------------------------------------------------------------------------

bool ProgramRoad::FollowProgram()
{
    PrgExecState& exec = *parts_.exec;
    if (!exec.IsRunning())
        return false;
    ProgramWindowPort& w = *parts_.window;
    GCodeParser& parser = *parts_.parser;
    BackEnd* backEnd = parts_.backEnd ? parts_.backEnd() : nullptr;
    if (!backEnd)
        return false;
    int& actionState = *parts_.actionState;
    int line = backEnd->GetCursor();
    if (actionState != kActionMdi) {
        w.SelectListLine(line);
        UpdateProgress(line, w.ShownLineCount(), 2);
    }
    w.UpdateOffset(false);
    if (backEnd->IsRunning())
        return false;
    bool rewound = false;
    bool completed = false; // ran to its end, not stopped on the way
    const int flags = backEnd->GetFlags();
    if ((flags & kRunHold) != 0) {
        w.StopTimer1();
        w.SuspendInputDevices();
        const bool answered = w.AskProgramPrompt();
        w.ResumeInputDevices();
        if (answered)
            backEnd->Resume();
        else
            backEnd->Stop(false);
        w.StartTimer1();
    } else if (actionState == kActionMdi) {
        // The direct actions start the next queued line, or give the program its state back.
        if (parts_.directActionEnded) {
            if (parts_.directActionEnded(static_cast<std::uint32_t>(flags)))
                return true;
        } else {
            exec.Resume();
        }
    } else if ((flags & kRunDone) != 0) {
        switch (parser.GetStopState()) {
        case kStopM30:
            LogMessage(kLogFollow, "stateComplete M30 rewind");
            // A program that ends with its map on leaves it on, as it meant to.
            parser.ForgetRunMapSwitch();
            RewindProgram();
            rewound = true;
            completed = true;
            break;
        case kStopExit:
            LogMessage(kLogFollow, "EXIT GetCursor=%d", line);
            ++line;
            w.SelectListLine(line);
            exec.SetInterrupted(line);
            state_.RunFromLine = line;
            break;
        case kStopError:
            LogMessage(kLogFollow, "StopProgram GetCursor=%d", line);
            exec.SetInterrupted(line);
            break;
        default:
            completed = true;
            parser.ForgetRunMapSwitch();
            exec.SetCompleted();
            LogMessage(kLogFollow, "stateComplete GetCursor=%d", line);
            line = parser.GetCurrentLine();
            w.SelectListLine(line);
            LogMessage(kLogFollow, "stateComplete CurrLineNum=%d", line);
            break;
        }
    } else {
        LogMessage(kLogFollow, "StopProgram GetCursor=%d", line);
        exec.SetInterrupted(line);
    }
    if (exec.IsRunning())
        return false;
    EndAction(actionState != kActionMdi, static_cast<std::uint32_t>(flags), completed, rewound);
    return false;
}

void ProgramRoad::EndAction(bool programRan, std::uint32_t runFlags, bool completed, bool rewound)
{
    ProgramWindowPort& w = *parts_.window;
    GCodeParser& parser = *parts_.parser;
    w.SetControlState(GuiKey::Start, false);
    w.EnableControl(GuiKey::Rewind, !rewound);
    RunEnd end = RunEnd::kNotCompleted;
    if (!programRan) {
        *parts_.actionState = kActionNone;
    } else if (!parser.IsOk()) {
        ShowProgramError();
    } else {
        if (completed)
            end = runsNoLine_ ? RunEnd::kRanNoLine : RunEnd::kCompleted;
        w.SetListMode(0);
    }
    // A stop for the door or an alarm that came as the run completed is the run's, never a
    // later action's (a failed run's error took it already).
    if (programRan && parts_.backEnd)
        if (BackEnd* backEnd = parts_.backEnd())
            backEnd->TakeStopCause();
    // Only a run or line that reached its end says it completed: a failed or stopped one has
    // told its error, and its time alone follows.
    const bool reachedEnd = (runFlags & kRunDone) != 0 && (runFlags & (kRunError | kRunBreakRequested)) == 0 &&
                            (!programRan || parser.IsOk());
    const std::int64_t now = parts_.clock();
    const std::string elapsed = SpanText("Elapsed time: %H:%M:%S ", now - state_.ProgramStartTime);
    Print(reachedEnd ? LocalTimeText("Completed at: %H:%M:%S ", now) + elapsed : elapsed);
    w.UpdateOffset(true);
    w.EnableJogging();
    if (w.TrafficLight() == kLightGreen)
        w.SetTrafficLight(kLightYellow);
    w.BindCodeListSelection(true);
    if (programRan && parts_.runEnded)
        parts_.runEnded(end);
    if (!programRan && parts_.directActionClosed)
        parts_.directActionClosed(runFlags);
}

void ProgramRoad::ShowProgramError()
{
    GCodeParser& parser = *parts_.parser;
    ProgramWindowPort& w = *parts_.window;
    int line = 0, column = 0, length = 0;
    parser.GetErrorPosition(line, column, length);
    const int code = parser.GetErrorCode();
    Error_t error;
    error.code = code;
    BackEnd* backEnd = parts_.backEnd ? parts_.backEnd() : nullptr;
    const int cause = backEnd ? backEnd->TakeStopCause() : 0;
    if (code == kUserBreak || code == kArcLost) {
        // A break taken after the interpreter had read the whole program stands where the
        // motion stood; a stop for the door or an alarm is told as such.
        if (line <= 0 && backEnd)
            line = backEnd->GetCursor();
        if (code == kUserBreak && cause != 0)
            error.code = cause;
        parts_.exec->SetInterrupted(line);
        w.SetListMode(0);
        w.SelectListLine(line);
        Print(FormatTranslated("%s line %d", ErrorText(error).c_str(), line));
        state_.RunFromLine = line;
        return;
    }
    parts_.exec->Reset();
    w.SetListMode(2);
    w.SetErrorMark(line, column, length);
    w.SelectListLine(line);
    Print(parser.GetErrorMessage());
}

void ProgramRoad::EndRunsMap()
{
    // A run that switched the map on and ended early takes its map with it: left on, the
    // program's own L47 would refuse the next start and other programs would run mapped.
    if (!parts_.parser->RunSwitchedMapOn())
        return;
    parts_.parser->ForgetRunMapSwitch();
    MachineCommand off('L', 49);
    off.flag = 0;
    MachineState::ExecuteStateChange(ActiveState(), off);
    // The position display shows unmapped values from now on: its look follows at once.
    parts_.window->UpdateOffset(false);
    Print(Translate("Surface mapping switched off: the run that switched it on did not end"));
}

void ProgramRoad::RewindProgram()
{
    ProgramWindowPort& w = *parts_.window;
    EndRunsMap();
    parts_.parser->Rewind();
    parts_.preview->ResetToolPath();
    w.SetListMode(0);
    w.SelectListLine(1);
    w.EnableControl(GuiKey::Rewind, false);
    parts_.exec->SetReady();
    state_.StartAllowed = true;
    state_.RunFromLine = 0;
    parts_.parser->SetRunRange(0, 0);
    UpdateProgress(0, w.ShownLineCount(), 1);
}

void ProgramRoad::UpdateProgress(int line, int total, int mode)
{
    ProgramWindowPort& w = *parts_.window;
    w.SetStatusText(1, w.UserStatusText());
    if (line <= total)
        w.SetStatusText(2, total != 0 ? LineStatusText(line, total) : std::string());
    if (mode == 1)
        w.SetStatusText(3, EstimateText());
    else if (mode == 2)
        w.SetStatusText(3, SpanText("Elapsed time: %H:%M:%S ", parts_.clock() - state_.ProgramStartTime));
    else
        w.SetStatusText(3, "");
}

std::string ProgramRoad::EstimateText() const
{
    if (state_.PartialRunTime >= 0)
        return SpanText("Estimated time (partial): %H:%M:%S ", state_.PartialRunTime);
    return SpanText("Estimated time: %H:%M:%S ", state_.EstimatedRunTime);
}

std::vector<std::string> ProgramRoad::TimeStatusTexts(std::int64_t seconds)
{
    return {SpanText("Estimated time: %H:%M:%S ", seconds), SpanText("Elapsed time: %H:%M:%S ", seconds),
            SpanText("Estimated time (partial): %H:%M:%S ", seconds)};
}

void ProgramRoad::ShowUser()
{
    parts_.window->SetStatusText(1, parts_.window->UserStatusText());
}

std::string ProgramRoad::LineStatusText(int line, int total)
{
    return FormatTranslated("Line %d/%d = %1.2f%% ", line, total, line * 100.0 / total);
}

std::string ProgramRoad::ModalStatusText(std::int32_t modalBits)
{
    auto bit = [modalBits](int n) { return (modalBits & (std::int32_t{1} << n)) != 0; };
    const char* separator = " \u2022 ";
    std::string text = bit(11) ? "G20" : "G21";
    text += separator + std::string(bit(12) ? "G91" : "G90");
    text += separator + std::string(bit(7) ? "G64" : "G61");
    text += separator + std::string(bit(20) ? "G51" : "G50");
    text += separator + std::string(bit(21) ? "G68" : "G69");
    if (bit(19))
        text += separator + std::string("L49");
    return text;
}

} // namespace talvex

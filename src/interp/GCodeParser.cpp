#include "interp/GCodeParser.h"

#include "core/Assert.h"
#include "core/Logging.h"
#include "core/MessageList.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "core/Translate.h"
#include "interp/AskRequest.h"
#include "interp/FrontEnd.h"
#include "machine/AxisConfig.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/BackEnd.h"
#include "machine/MachineCommand.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "machine/SurfaceMapping.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <limits>

namespace talvex {

namespace {

constexpr int kLogRun = 0x1003;
constexpr int kLogSync = 0x22;
constexpr int kLogCatch = 0x24;
constexpr int kLogPosition = 0x41;
constexpr int kLogLineText = 0x804;

// The line range of the main program file of the running nest-0 run; read by sub-programs, which
// keep the line tag of their calling line.
std::atomic<int> mainFirstLine{0};
std::atomic<int> mainLastLine{0};

// An MDI text that runs a user macro: "User", two characters and ".txt".
bool IsUserMacroName(const std::string& name)
{
    return name.size() == 10 && name.compare(0, 4, "User") == 0 && name.compare(6, 4, ".txt") == 0;
}

} // namespace

int GCodeParser::IntegerPart(double value)
{
    if (!(std::fabs(value) < static_cast<double>(std::numeric_limits<int>::max())))
        return -1;
    return static_cast<int>(value);
}

int MachineAxisLetters::IndexOfLetter(char letter) const
{
    return GetAxisMap().IndexOfLetter(letter);
}

// ---- construction ---------------------------------------------------------------------------

GCodeParser::GCodeParser()
{
    InitFields();
}

GCodeParser::GCodeParser(MdiText, std::string_view text) : FileParser(kMdiText, text)
{
    InitFields();
    mdi_ = true;
}

GCodeParser::GCodeParser(SubFile, GCodeParser& parent) : FileParser(kSubFile, parent)
{
    InitFields();
    SetNestLevel(parent.nestLevel_ + 1);
    Attach(parent.chain_, parent.ownState_.get());
    attachedState_ = parent.attachedState_;
    progressHook_ = parent.progressHook_;
    runLines_ = parent.runLines_;
    radiusComp_ = parent.radiusComp_;
    target_ = parent.target_;
    lastPosition_ = parent.lastPosition_;
    previewMap_ = parent.previewMap_;
    runMapOn_ = parent.runMapOn_;
    toolSpeed_ = parent.toolSpeed_;
    toolMaxSpeed_ = parent.toolMaxSpeed_;
    inToolChange_ = parent.inToolChange_;
    inHoming_ = parent.inHoming_;
    fReported_ = parent.fReported_;
    sReported_ = parent.sReported_;
    drumReset_ = parent.drumReset_;
    runToolChangeMode_ = parent.runToolChangeMode_;
    if (ownState_)
        ownState_->SetVarByLetter('G', -1);
}

GCodeParser::~GCodeParser()
{
    if (nestLevel_ == 0)
        CloseLogFile();
    DropPendingAsk(ownState_.get());
}

void GCodeParser::InitFields()
{
    SetNestLevel(0);
}

double GCodeParser::ReadVariable()
{
    if (!ownState_)
        RaiseParserError(*this, kErrNumberExpected);
    return ReadVariableValue(*this, axisLetters_, VariableView{*ownState_, ownState_->GetViewName()});
}

// The run state only: the read position stays (an MDI text stands on its line from the start).
void GCodeParser::Reset()
{
    lineLetters_ = 0;
    lineKeywords_ = 0;
    lineGroups_ = 0;
    lineMotionG_ = -1;
    motionG_ = -1;
    resumeArc_ = false;
    mdi_ = false;
    knifeUsed_ = false;
    toolSkipLines_ = false;
    toolFixedSpeed_ = false;
    toolIgnoreF_ = false;
    unitFactor_ = 1.0;
    radiusComp_ = nullptr;
    stopState_ = kStopRunning;
    repeatLine_ = 0;
    repeatCount_ = 0;
    runStart_ = 0;
    runEnd_ = 0;
    resumeFeed_ = 0;
    toolSpeed_ = 0;
    toolMaxSpeed_ = 0;
    savedModalBits_ = 0;
    plane_ = 0;
    currentOffset_ = kNoOffset;
    printRedirection_ = 0;
    nonModalG53_ = false;
    const SurfaceMapping& map = GetSurfaceMapping();
    previewMap_ = {map.IsValid(), map.IsActive(), map.Columns(), map.Rows()};
}

void GCodeParser::NewMainFile(const std::string& fileName)
{
    SetNestLevel(0);
    FileParser::NewMainFile(fileName);
    texts_[kTextProgram] = "Main";
}

void GCodeParser::Attach(FrontEnd* chain, MachineState* view)
{
    chain_ = chain;
    ownState_.reset();
    attachedState_ = view;
    progressHook_ = nullptr;
    if (!view)
        return;
    ownState_ = std::make_unique<MachineState>(*view, ".parser");
    TrySetTool(IntegerPart(ownState_->GetVar(920)), IntegerPart(ownState_->GetVar(921)), false, false);
}

void GCodeParser::SetRunRange(int first, int end)
{
    runStart_ = first;
    runEnd_ = end;
}

void GCodeParser::SetNestLevel(int n)
{
    Reset();
    if (n > kMaxNestLevel)
        RaiseParserError(*this, kErrNestingTooDeep);
    nestLevel_ = n;
}

void GCodeParser::ClearUsedOffsets()
{
    usedOffsets_ = 0;
    currentOffset_ = kNoOffset;
}

double GCodeParser::GetLetter(char letter) const
{
    return ownState_ ? ownState_->GetVarByLetter(letter) : 0.0;
}

bool GCodeParser::HasAxisWord() const
{
    constexpr std::uint32_t kAxisLetters = (1u << ('X' - 'A')) | (1u << ('Y' - 'A')) | (1u << ('Z' - 'A')) |
                                           (1u << ('A' - 'A')) | (1u << ('B' - 'A')) | (1u << ('C' - 'A')) |
                                           (1u << ('U' - 'A')) | (1u << ('V' - 'A')) | (1u << ('W' - 'A'));
    return (lineLetters_ & kAxisLetters) != 0;
}

int GCodeParser::MainFirstLine()
{
    return mainFirstLine.load();
}

int GCodeParser::MainLastLine()
{
    return mainLastLine.load();
}

int GCodeParser::ExecLevel()
{
    return chain_ ? chain_->GetExecLevel() : kExecPreview;
}

int GCodeParser::LineWithinFile(int line) const
{
    int first = 1;
    int last = 0;
    if (!GetTextControl()->GetFileRange(line, first, last))
        return line;
    return line - first + 1;
}

// ---- synchronisation ------------------------------------------------------------------------

void GCodeParser::WaitForMachine()
{
    LogMessage(kLogSync, "WaitForMachine() start");
    chain_->WaitForMachine();
    LogMessage(kLogSync, "WaitForMachine() end");
}

void GCodeParser::ReadbackState()
{
    const AxisVector machine = ReadbackMachinePosition(*chain_, *attachedState_);
    attachedState_->SetPosition(attachedState_->GetCurrTransformation().FromMachine(machine));
    // Words read earlier on the line (T, N, R, I/J/K, F, S, the motion G...) postdate the state
    // read back: they keep their values. Axis words are placed again by ReadbackPos.
    std::array<double, 26> lineWords{};
    const std::uint32_t kept = readingWords_ ? lineLetters_ & ~LetterBit('M') : 0;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        if ((kept & LetterBit(letter)) != 0)
            lineWords[static_cast<std::size_t>(letter - 'A')] = ownState_->GetVarByLetter(letter);
    ownState_->Merge(*attachedState_);
    ownState_->CopyVars(*attachedState_, 30, Parameters::MinGlobal);
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        if ((kept & LetterBit(letter)) != 0)
            ownState_->SetVarByLetter(letter, lineWords[static_cast<std::size_t>(letter - 'A')]);
    incremental_ = ownState_->TestModalBit(kModalIncremental);
    unitFactor_ = ownState_->TestModalBit(kModalInch) ? 25.4 : 1.0;
}

void GCodeParser::ReadbackPos()
{
    target_ = ownState_->GetPosition();
    const AxisMap& map = GetAxisMap();
    static constexpr char kLetters[] = "XYZABCUVW";
    for (int axis = 0; axis < kAxisCount; ++axis) {
        if (!map.IsAxisUsed(axis))
            continue;
        const int code = map.LetterOfAxis(axis);
        if (code < 1 || code > kAxisCount)
            continue;
        const char letter = kLetters[code - 1];
        // Rotary axes are degrees in every unit system.
        const double scale = IsRotaryAxisLetter(code) ? 1.0 : unitFactor_;
        ownState_->SetVarByLetter(letter, target_[axis] / scale);
    }
    motionG_ = IntegerPart(ownState_->GetVarByLetter('G'));
    // Only a run that starts where an earlier one stopped inside an arc continues that arc; in the
    // middle of a program the next move starts where the last one ended.
    resumeArc_ = startingRun_ && (motionG_ == 2 || motionG_ == 3);
    if (resumeArc_) {
        const Vector3D& start = ownState_->GetArcStart();
        lastPosition_ = target_;
        lastPosition_[0] = start.x;
        lastPosition_[1] = start.y;
        lastPosition_[2] = start.z;
        LogMessage(kLogPosition, "ReadbackPos ResumeArc lastPos=(%f,%f,%f)", start.x, start.y, start.z);
    } else {
        lastPosition_ = target_;
        LogMessage(kLogPosition, "ReadbackPos = (%f,%f,%f) G=%d", target_[0], target_[1], target_[2],
                   motionG_);
    }
    cycleZ_ = ownState_->GetVarByLetter('z');
    // The axis words read so far on the line keep their values in the system read back.
    if (readingWords_)
        PlaceLineAxisWords();
}

void GCodeParser::Sync()
{
    WaitForMachine();
    ReadbackState();
    ReadbackPos();
}

void GCodeParser::FullForwardSync()
{
    WaitForMachine();
    if (auto* backEnd = dynamic_cast<BackEnd*>(chain_)) {
        AxisVector machine = attachedState_->GetMachinePosition();
        backEnd->GetActPos(machine);
        const AxisVector position = attachedState_->GetCurrTransformation().FromMachine(machine);
        attachedState_->SetPosition(position);
        ownState_->SetPosition(position);
    }
    if (attachedState_->TestModalBit(kModalThcEnabled))
        ownState_->SetVar(981, attachedState_->GetVar(981));
    attachedState_->CopyVars(*ownState_, 0, Parameters::MinGlobal);
    LogMessage(kLogSync, "FullForwardSync()");
    attachedState_->SetModalBits(ownState_->GetModalBits());
    ReadbackPos();
}

void GCodeParser::MergeBack(GCodeParser& child)
{
    if (child.ownState_)
        ownState_->Merge(*child.ownState_);
    child.ownState_.reset();
    child.attachedState_ = nullptr;
    child.chain_ = nullptr;
    child.progressHook_ = nullptr;
    child.radiusComp_ = nullptr;
    target_ = child.target_;
    lastPosition_ = child.lastPosition_;
    toolSpeed_ = child.toolSpeed_;
    toolMaxSpeed_ = child.toolMaxSpeed_;
    usedOffsets_ |= child.usedOffsets_;
    knifeUsed_ = knifeUsed_ || child.knifeUsed_;
}

// ---- the run --------------------------------------------------------------------------------

int GCodeParser::ExecuteProgram(std::string_view label)
{
    toolSkipLines_ = false;
    toolFixedSpeed_ = false;
    toolIgnoreF_ = false;
    brokeOff_ = false;
    const bool resume = runEnd_ > 0;
    const bool runFrom = runStart_ > 0;
    const bool userMacro = mdi_ && IsUserMacroName(GetFileName());
    LogMessage(kLogRun, "ExecuteProgram enter mdi=%d nest=%d", mdi_ ? 1 : 0, nestLevel_);
    ClearError();
    texts_[kTextError].clear();
    // An IF block never reaches into another run.
    ifStack_.clear();
    if (!TALVEX_REPORT_ASSERT(chain_ && ownState_ && attachedState_, "the interpreter is not attached")) {
        stopState_ = kStopError;
        return stopState_;
    }

    bool started = false;
    try {
        int lastLine = 0;
        bool lineOk = false;
        // Where the run starts.
        if (runFrom) {
            GotoLine(runStart_);
            lineOk = GetCurrentLine() != 0;
        } else if (!mdi_) {
            if (!SkipToLabel(label, true) && label == "Finish")
                return kStopReturn;
            lineOk = NextLine();
        } else {
            lineOk = GetCurrentLine() != 0;
        }
        runStart_ = GetCurrentLine();
        if (runEnd_ <= 0) {
            int first = 1;
            int last = 0;
            GetTextControl()->GetFileRange(runStart_, first, last);
            runEnd_ = last + 1;
        }

        if (nestLevel_ == 0) {
            rangeErrorCount_ = 0;
            firstRangeFlags_ = 0;
            rangeErrorLine_ = false;
            rangeMarkOn_ = false;
            fReported_ = false;
            sReported_ = false;
            drumReset_ = false;
            inToolChange_ = false;
            inHoming_ = false;
            int first = 1;
            int last = 0;
            GetTextControl()->GetFileRange(runStart_, first, last);
            mainFirstLine.store(first);
            mainLastLine.store(last);
            stopState_ = kStopRunning;
            *runLines_ = 0;
            chain_->SetRunPhase(0);
            chain_->StartProgram(GetFileName());
            started = true;
            RunStartSequence(runFrom, userMacro);
        }

        lastLine = runStart_;
        const int firstMain = mainFirstLine.load();
        const int lastMain = mainLastLine.load();
        while (stopState_ == kStopRunning && lineOk && lastLine < runEnd_) {
            if (IsLogEnabled(kLogLineText)) {
                LogMessage(kLogLineText, "Parser: %s", GetCurrentText() ? GetCurrentText() : "");
                LogMessage(0x806, "currTrans=%d", ownState_->GetCurrTransNum());
            }
            SetVariable();
            const int n = GetCurrentLine();
            if (n >= firstMain && n <= lastMain)
                chain_->SetLineTag(n);
            ExecuteLine();
            resumeArc_ = false;
            if (progressHook_ && (++*runLines_ >= kProgressLines || n % kProgressLines == 0)) {
                *runLines_ = 0;
                progressHook_->Callback(n);
            }
            lastLine = n;
            lineOk = NextLine();
            if (rangeMarkOn_ && !rangeErrorLine_) {
                chain_->SetRangeError(false);
                rangeMarkOn_ = false;
            }
            rangeErrorLine_ = false;
        }

        if (nestLevel_ == 0) {
            WaitForMachine();
            RequireNoRadiusComp(resume);
        }
        if (stopState_ != kStopM30 && !lineOk && lastLine > 0)
            GotoLine(lastLine);
    } catch (const Error_t& error) {
        brokeOff_ = true;
        CatchRunError(error);
    }
    startingRun_ = false;
    if (rangeErrorCount_ > 0)
        stopState_ = kStopError;

    try {
        if (nestLevel_ == 0) {
            if (rangeMarkOn_) {
                chain_->SetRangeError(false);
                rangeMarkOn_ = false;
            }
            RunEndSequence(resume, userMacro);
        }
        if (ExecLevel() > kExecSimulation) {
            if (nestLevel_ == 0) {
                ParaFile& file = GetParameterFile(ParamFile::ParameterTable);
                GetAxisParameters().SaveOffsets(file);
                if (!file.Write())
                    LogMessage(kLogAlways | 1, "ExecuteProgram: %s not written: %s",
                               ParameterFileName(ParamFile::ParameterTable), file.LastError().c_str());
                StoreToolLife();
            }
            Parameters::WriteVariableFile(*ownState_);
        }
    } catch (...) {
        // The stages that saw the start always see the end.
        if (started) {
            chain_->EndProgram();
            chain_->SetRunPhase(0);
        }
        throw;
    }
    LogMessage(kLogRun, "ExecuteProgram exit mdi=%d nest=%d", mdi_ ? 1 : 0, nestLevel_);
    if (started) {
        chain_->EndProgram();
        chain_->SetRunPhase(0);
    }
    MachineState::LogZ("### Stop 6");
    condition_.Clear();
    DropPendingAsk(ownState_.get());
    return stopState_;
}

void GCodeParser::RunStartSequence(bool runFrom, bool userMacro)
{
    ownState_->SetCurrTransLevel(mdi_, !runFrom);
    MachineCommand level('G', 69);
    level.flag = mdi_ ? 1 : 0;
    chain_->AddCmd(level);
    startingRun_ = true;
    Sync();
    if (!resumeArc_)
        FullForwardSync();
    startingRun_ = false;
    if (mdi_ && !userMacro)
        return;
    if (runFrom && !userMacro) {
        LogMessage(kLogPosition, "Execute runFrom G=%f", attachedState_->GetVarByLetter('G'));
        if (attachedState_->GetVarByLetter('F') < GetAxisParameters().PathFeedMin * 60.0)
            SetVar('F', GetMachineSettings().DefaultFeed);
        const bool keptResumeArc = resumeArc_;
        const AxisVector kept = lastPosition_;
        macroArgs_.assign(1, static_cast<double>(savedModalBits_));
        RunMacroFile("PrgResume");
        LogMessage(kLogPosition, "Execute Resume G=%f", attachedState_->GetVarByLetter('G'));
        lastPosition_[2] = attachedState_->GetPosition()[2];
        resumeArc_ = keptResumeArc;
        if (resumeArc_)
            for (int i = 0; i < 3; ++i)
                lastPosition_[i] = kept[i];
        LogMessage(kLogPosition, "runFrom lastPos = (%f,%f,%f)", lastPosition_[0], lastPosition_[1],
                   lastPosition_[2]);
        if (resumeFeed_ != 0.0)
            SetVar('F', resumeFeed_);
        RestoreOwedOutputs();
    } else {
        RunMacroFile("PrgStart");
    }
}

void GCodeParser::RestoreOwedOutputs()
{
    constexpr std::int32_t kSpindle = (1 << kModalSpindleCw) | (1 << kModalSpindleCcw);
    constexpr std::int32_t kCoolant = (1 << kModalCoolantMist) | (1 << kModalCoolantFlood);
    std::int32_t owed = owedOutputs_;
    owedOutputs_ = 0;
    // What the resume macro switched on is not switched again.
    const std::int32_t on = ownState_->GetModalBits();
    if ((on & kSpindle) != 0)
        owed &= ~kSpindle;
    owed &= ~(on & kCoolant);
    if (owed == 0)
        return;
    const MachineSettings& settings = GetMachineSettings();
    double delay = 0;
    if ((owed & kSpindle) != 0) {
        const int m = (owed & (1 << kModalSpindleCw)) != 0 ? 3 : 4;
        const bool ownSequence = !FindMacroFile("M" + std::to_string(m)).empty();
        // A beam or jet never starts where it stands unless its own start sequence runs.
        if (IsBeamOrJetMachineType(settings.MachineType) && !ownSequence)
            RaiseParserError(*this, kErrResumeWithoutBeam);
        std::string words = "M" + std::to_string(m);
        const double speed = GetLetter('S');
        if (speed > 0) {
            MachineCommand command('S', -1);
            command.value = speed;
            chain_->AddCmd(command);
            char number[32];
            std::snprintf(number, sizeof number, "S%g ", speed);
            words = number + words;
        }
        ExecuteM(m);
        Print(FormatTranslated("The stop had switched the spindle off: switched on again with %s before the program "
                               "goes on",
                               words.c_str()));
        // Its macro gets the start delay; without one the tool waits here before it cuts.
        if (!ownSequence)
            delay = settings.SpindleDelay;
    }
    if ((owed & kCoolant) != 0) {
        const int m = (owed & (1 << kModalCoolantFlood)) != 0 ? 8 : 7;
        ExecuteM(m);
        Print(FormatTranslated("The stop had switched the coolant off: switched on again with M%d before the program "
                               "goes on",
                               m));
        if (FindMacroFile("M" + std::to_string(m)).empty())
            delay = std::max(delay, settings.CoolantDelay);
    }
    if (delay > 0) {
        MachineCommand dwell('G', 4);
        dwell.value = delay;
        dwell.flag = 1;
        chain_->AddCmd(dwell);
    }
}

void GCodeParser::RunEndSequence(bool resume, bool userMacro)
{
    const int resumeG = IntegerPart(attachedState_->GetVarByLetter('G'));
    LogMessage(kLogSync, "Execute stop resumeG=%d", resumeG);
    LogMessage(kLogSync, "Execute completed 1 lastPos=(%f,%f,%f)", lastPosition_[0], lastPosition_[1],
               lastPosition_[2]);
    if (!mdi_ || userMacro) {
        if (resume && !userMacro) {
            // The run stopped at its end line: the next one continues from here.
            resumePosition_ = ownState_->GetPosition();
            attachedState_->SetArcStart({resumePosition_[0], resumePosition_[1], resumePosition_[2]});
            savedModalBits_ = attachedState_->GetModalBits();
        } else {
            MachineState::LogZ("### Stop 1");
            Sync();
            chain_->ClearBreak();
            resumePosition_ = ownState_->GetPosition();
            const Vector3D keptArcStart = ownState_->GetArcStart();
            savedModalBits_ = attachedState_->GetModalBits();
            LogMessage(kLogSync, "Execute completed 2 lastPos=(%f,%f,%f)", lastPosition_[0], lastPosition_[1],
                       lastPosition_[2]);
            const MachineSettings& settings = GetMachineSettings();
            const double flags = (settings.RetractZ ? 1 : 0) + 2 * (settings.SpindleOff ? 1 : 0) +
                                 4 * (settings.CoolantOff ? 1 : 0);
            macroArgs_ = {flags, static_cast<double>(savedModalBits_), attachedState_->GetSafeZLevel()};
            MachineState::LogZ("### Stop 2");
            chain_->SetRunPhase(2);
            try {
                RunMacroFile(stopState_ == kStopError ? "PrgStop" : "PrgEnd");
            } catch (const Error_t& error) {
                LogMessage(kLogSync, "Execute end macro error=%d ignored", error.code);
            }
            MachineState::LogZ("### Stop 3");
            LogMessage(kLogSync, "Execute completed 3 lastPos=(%f,%f,%f)", lastPosition_[0], lastPosition_[1],
                       lastPosition_[2]);
            attachedState_->SetArcStart(keptArcStart);
        }
        Sync();
        attachedState_->SetCurrTransLevel(true, false);
    }
    SetOverrideEnable(50, false);
    SetOverrideEnable(51, false);
    SetOverrideEnable(53, false);
    MachineState::LogZ("### Stop 4");
    Sync();
    SetVar('G', resumeG);
    MachineState::LogZ("### Stop 5");
    LogMessage(kLogSync, "Execute completed 4 lastPos=(%f,%f,%f)", lastPosition_[0], lastPosition_[1],
               lastPosition_[2]);
    motionG_ = resumeG;
    inToolChange_ = false;
    radiusComp_ = nullptr;
    CloseLogFile();
}

void GCodeParser::CatchRunError(const Error_t& error)
{
    if (IsRadiusCompActive()) {
        try {
            SwitchRadiusComp(0, 0.0, true);
        } catch (const Error_t&) {
            // The first error is the one to report.
        }
    }
    LogMessage(kLogSync, "Execute catch, error=%d", error.code);
    int line = 0;
    int column = 0;
    int length = 0;
    GetErrorPosition(line, column, length);
    if (IsOk()) {
        // Thrown past the parser (a stage or the progress hook): the line being read.
        line = LineWithinFile(GetCurrentLine());
        column = 0;
    }
    if (line <= 0) {
        // Raised after the last line (the closing wait for the machine): where the machine stood.
        line = LineWithinFile(attachedState_->GetLineRef());
        column = 0;
    }
    if (IsMachineErrorCode(error.code)) {
        LogMessage(kLogSync, "Execute Wait G=%f", attachedState_->GetVarByLetter('G'));
        try {
            WaitForMachine();
        } catch (const Error_t&) {
            // The machine stands already for the reason being reported.
        }
        chain_->SetRunPhase(1);
        line = LineWithinFile(attachedState_->GetLineRef());
    }
    LogMessage(kLogCatch, "Execute catch, row=%d", line);
    SetError(error.code);
    texts_[kTextError] = PositionMessage(error, line, column);
    stopState_ = kStopError;
}

std::string GCodeParser::PositionMessage(const Error_t& error, int line, int column) const
{
    return FormatTranslated("%s line %d column %d", ErrorText(error).c_str(), line, column);
}

} // namespace talvex

// Macro files and sub-programs: every call of another piece of G-code (the macro of a G or M
// code, the finish part of a spindle macro, the event macros of a run, M98 and CALL) runs in a
// child parser through one engine, which passes the call arguments, picks the start label by
// the execution level, restores the caller's modal state and turns an error inside the file into
// one error of the calling line.
#include "interp/GCodeParser.h"

#include "core/Directories.h"
#include "core/Logging.h"
#include "core/MessageList.h"
#include "core/Translate.h"
#include "interp/FrontEnd.h"
#include "machine/AxisConfig.h"
#include "machine/BackEnd.h"
#include "machine/MachineCommand.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <utility>

namespace talvex {

namespace {

namespace fs = std::filesystem;

constexpr int kLogCall = 0x8003;
constexpr int kLogToolChange = 0x8004;
constexpr int kLogSubPrg = 0x24;
constexpr int kLogBreak = 0x23;

bool EqualsNoCase(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::string GCodeParser::FindFileInFolder(const std::string& folder, const std::string& name)
{
    std::error_code error;
    const fs::path exact = fs::path(folder) / name;
    if (fs::is_regular_file(exact, error))
        return exact.string();
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (EqualsNoCase(it->path().filename().string(), name) && it->is_regular_file(error))
            return it->path().string();
    }
    return std::string();
}

bool GCodeParser::NameExistsInFolder(const std::string& folder, const std::string& name)
{
    std::error_code error;
    return fs::exists(fs::status(fs::path(folder) / name, error));
}

bool GCodeParser::IsPlainFileName(const std::string& name)
{
    if (name.empty() || name == "." || name == "..")
        return false;
    return name.find_first_of("/\\") == std::string::npos && !fs::path(name).has_root_name();
}

bool GCodeParser::ExecuteSubPrg(const std::string& folder, const std::string& file, const std::string& label,
                                bool warn)
{
    return RunSubPrg(folder, file, label, warn).good;
}

GCodeParser::SubPrgResult GCodeParser::RunSubPrg(const std::string& folder, const std::string& file,
                                                 const std::string& label, bool warn)
{
    const MachineSettings& settings = GetMachineSettings();
    std::string path = folder;
    if (!file.empty()) {
        path = FindFileInFolder(folder, file);
        if (path.empty())
            path = (fs::path(folder) / file).string();
    }
    const bool toolChange = file == "M6.txt" || file == "M66.txt";
    const bool jetStart = (file == "M3.txt" || file == "PrgResume.txt") &&
                          (settings.MachineType == kPlasmaCutter || settings.MachineType == kWaterjetCutter);
    if (toolChange)
        LogMessage(kLogToolChange, "ExecuteSubPrg ToolChange enter");

    const int level = ExecLevel();
    std::string start = label;
    if (label == "$mode") {
        start = level < kExecMachine ? "Simulation" : "%";
    } else if (label == "$finish") {
        if (level < kExecMachine)
            return {};
        start = "Finish";
    }

    // The caller's modal word and work offset, restored afterwards.
    const std::int32_t modal = ownState_->GetModalBits();
    SetVarIndexed('#', 939, modal);
    const int entryOffset = IntegerPart(ownState_->GetVar(909));
    const int entryMotion = motionG_;
    if (toolChange && !settings.ToolChangeInt)
        SetOverrideEnable(53, true);
    LogMessage(kLogCall, "ExecuteSubPrg: %s label=%s", path.c_str(), start.c_str());
    LogMessage(kLogToolChange, "ExecuteSubPrg enter #909=%d trans=%d #939=%d", entryOffset,
               ownState_->GetCurrTransNum(), modal);
    WaitForMachine();
    DebugToolVars();

    GCodeParser child(kSubFile, *this);
    const int oldPos = GetTextControl()->GetLineNumber();
    // A FIFO or a device of the name is refused without opening it: reading it could wait for
    // ever.
    std::error_code typeError;
    const fs::file_status type = fs::status(path, typeError);
    const bool notRegular = fs::exists(type) && !fs::is_regular_file(type);
    const int first = notRegular ? 0 : GetTextControl()->LoadFile(path);
    child.ownState_->SetViewName(ownState_->GetViewName() + "/" + (file.empty() ? path : file));
    LogMessage(kLogSubPrg, "subPrg.view=%s", child.ownState_->GetViewName().c_str());

    SubPrgResult result;
    int errorCode = notRegular ? kErrSubProgramNotRegular : 0;
    if (first != 0) {
        result.found = true;
        LogMessage(kLogSubPrg, "newPos=%d oldPos=%d", first, oldPos);
        child.GotoLine(first);
        child.lastSpindleSpeed_ = lastSpindleSpeed_;
        if (!macroArgs_.empty())
            WaitForMachine();
        for (std::size_t i = 0; i < macroArgs_.size(); ++i)
            child.SetVarIndexed('#', static_cast<int>(i), macroArgs_[i]);
        const int stop = child.ExecuteProgram(start);
        // The map's switch is the machine's: what the called program did to it stands.
        previewMap_ = child.previewMap_;
        runMapOn_ = child.runMapOn_;
        result.good = stop != kStopError && child.GetErrorCode() == 0;
        if (result.good && stop > kStopReturn) {
            stopState_ = stop;
            result.good = stop == kStopExit;
        } else if (!result.good) {
            errorCode = child.GetErrorCode() != 0 ? child.GetErrorCode() : kErrSubProgramFailed;
            if (!IsMachineErrorCode(errorCode)) {
                const int line = child.GetCurrentLine();
                const char* text = GetTextControl()->GetLine(line);
                Print(FormatTranslated("Error in subprogram/macro: %s", (file.empty() ? path : file).c_str()));
                Print(child.GetErrorMessage());
                Print(text ? text : "");
                errorCode = kErrSubProgramFailed;
            }
        }
        GetTextControl()->GotoLine(oldPos);
    } else if (notRegular) {
        LogMessage(kLogSubPrg, "ExecSubPrg: %s is not a regular file", path.c_str());
        // The error stands at the calling line: the message names the file and what it is.
        Print(FormatTranslated("Subprogram file is not a regular file: %s",
                               (file.empty() ? path : file).c_str()));
    } else if (warn) {
        Print(FormatTranslated("Warning: undefined macro %s", (file.empty() ? path : file).c_str()));
    }
    LogMessage(kLogSubPrg, "ExecSubPrg 2 %s", path.c_str());
    DebugToolVars();

    if (jetStart && result.good) {
        ownState_->SetVarByLetter('F', child.GetLetter('F'));
        ownState_->SetVarByLetter('S', child.GetLetter('S'));
        LogMessage(kLogCall, "ExecuteSubPrg isJetM3 F=%f S=%f", GetLetter('F'), GetLetter('S'));
    }
    if (toolChange)
        LogMessage(kLogToolChange, "ExecuteSubPrg ToolChange exit");
    if (inHoming_ && file == "G74.txt") {
        if (auto* backEnd = dynamic_cast<BackEnd*>(chain_))
            backEnd->SetHomedMask(IntegerPart(child.ownState_->GetVar(0)));
    }

    lastSpindleSpeed_ = child.lastSpindleSpeed_;
    penDownPending_ = penDownPending_ || child.penDownPending_;
    MergeBack(child);
    if (toolChange && !result.good)
        SelectToolAfterChange(ownState_->GetVar(940) != 0.0 ? IntegerPart(ownState_->GetVar(950)) : 0);
    const int leftOffset = IntegerPart(ownState_->GetVar(909));
    LogMessage(kLogToolChange, "ExecuteSubPrg exit #909=%d trans=%d #939=%d", leftOffset,
               ownState_->GetCurrTransNum(), modal);

    // The file keeps a work offset it selected; otherwise the caller's comes back. Only G53 to G59
    // can be selected, like with #909.
    const int offset = result.good || entryOffset == 0 || leftOffset != 0 ? leftOffset : entryOffset;
    if (offset >= 0 && offset <= 6) {
        SetOffset(53 + offset);
    } else if (errorCode == 0) {
        errorCode = kErrNumberOutOfRange;
    }
    if (((modal >> kModalToolLength) & 1) != ownState_->TestModalBit(kModalToolLength))
        SetToolLengthComp((modal >> kModalToolLength) & 1);
    if (((modal >> kModalInch) & 1) != ownState_->TestModalBit(kModalInch))
        SetInch((modal >> kModalInch) & 1);
    if (((modal >> kModalIncremental) & 1) != ownState_->TestModalBit(kModalIncremental))
        SetIncremental((modal >> kModalIncremental) & 1);
    // The override and stop switches the call changed go back on the machine too: a tool change
    // must not leave stopping disabled for the rest of the program.
    for (const auto& [bit, m] : {std::pair{kModalNoFeedOverride, 50}, std::pair{kModalNoSpindleOverride, 51},
                                 std::pair{kModalNoStop, 53}}) {
        const bool kept = ((modal >> bit) & 1) != 0;
        if (ownState_->TestModalBit(bit) != kept)
            SetOverrideEnable(m, kept);
    }
    FullForwardSync();
    motionG_ = entryMotion;
    macroArgs_.clear();
    LogMessage(kLogSubPrg, "ExecSubPrg 3 %s", path.c_str());
    DebugToolVars();

    if (errorCode != 0)
        RaiseParserError(*this, errorCode);

    // A stop requested while stopping was held off ends the program now.
    if (((modal >> kModalNoStop) & 1) == 0) {
        auto* backEnd = dynamic_cast<BackEnd*>(chain_);
        if (backEnd && (backEnd->GetFlags() & kRunDeferredBreak) != 0) {
            if (toolChange && result.good)
                SelectToolAfterChange(IntegerPart(ownState_->GetVar(920)));
            LogMessage(kLogBreak, "ExecuteSubPrg() deferred Break");
            RaiseParserError(*this, kErrUserBreak);
        }
    }
    return result;
}

bool GCodeParser::RunCodeMacro(char letter, int number)
{
    const bool keptToolChange = inToolChange_;
    const bool keptHoming = inHoming_;
    if ((letter == 'G' && number == 79) || (letter == 'M' && number == 6))
        inToolChange_ = true;
    if (letter == 'G' && (number == 74 || number == 52))
        inHoming_ = true;
    const std::string name = std::string(1, letter) + std::to_string(number) + ".txt";
    bool good = false;
    try {
        good = ExecuteSubPrg(GetMacroDir(), name, "$mode", true);
    } catch (...) {
        inToolChange_ = keptToolChange;
        inHoming_ = keptHoming;
        throw;
    }
    inToolChange_ = keptToolChange;
    inHoming_ = keptHoming;
    return good;
}

std::string GCodeParser::FindMacroFile(const std::string& name)
{
    return FindFileInFolder(GetMacroDir(), name + ".txt");
}

bool GCodeParser::RunMacroFile(const std::string& name)
{
    return ExecuteSubPrg(GetMacroDir(), name + ".txt", "$mode", true);
}

void GCodeParser::RunMFinishMacro(int m)
{
    ExecuteSubPrg(GetMacroDir(), "M" + std::to_string(m) + ".txt", "$finish", true);
}

} // namespace talvex

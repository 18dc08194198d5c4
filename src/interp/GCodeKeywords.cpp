// The keywords of the program language: their arguments, read with the line, and their actions,
// run by the line executor. IF blocks and REPEAT loops are found by reading the first word of the
// following lines; CALL runs a labelled part of a file through the sub-program engine; PRINT and
// LOGFILE write to the operator's list or to the one log file of the run.
#include "interp/GCodeParser.h"

#include "core/Directories.h"
#include "core/Logging.h"
#include "core/MessageList.h"
#include "core/NumberText.h"
#include "core/OwnFiles.h"
#include "core/Translate.h"
#include "interp/FrontEnd.h"
#include "machine/AxisParameters.h"
#include "machine/BackEnd.h"
#include "machine/MachineState.h"
#include "motionrules/LogicArray.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <mutex>

namespace talvex {

namespace {

namespace fs = std::filesystem;

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The LOGFILE of the running program: one for the process.
struct ProgramLogFile {
    std::mutex mutex;
    std::unique_ptr<std::FILE, CloseFile> file;
};

ProgramLogFile& TheLogFile()
{
    static ProgramLogFile logFile;
    return logFile;
}

// What IF reads besides variables: the machine's inputs and outputs through the active back end,
// and the logic array's nets.
class MachineConditionInputs : public ConditionInputs {
public:
    bool GetInput(int index) override
    {
        BackEnd* backEnd = ActiveBackEnd();
        return backEnd && backEnd->GetInput(index);
    }
    bool GetOutput(int index) override
    {
        BackEnd* backEnd = ActiveBackEnd();
        return backEnd && backEnd->GetOutput(index);
    }
    bool GetNet(int index) override { return GetLogicArray().GetNet(index); }
    double GetPositionTolerance() override { return GetAxisParameters().PositionTolerance; }
};

std::uint32_t Bit(int code)
{
    return std::uint32_t{1} << code;
}

} // namespace

// ---- arguments, read with the line ----------------------------------------------------------

void GCodeParser::ReadKeywordArguments(int code)
{
    switch (code) {
    case kKeyIf:
        ReadIfCondition();
        return;
    case kKeyCall:
        ReadCallArgument();
        return;
    case kKeySkip: {
        SkipBlanksAndComments();
        std::string label;
        if (!ReadName(label))
            RaiseParserError(*this, kErrMissingSkipLabel);
        texts_[kTextLabel] = label;
        return;
    }
    case kKeyLogfile:
        ReadLogfileArguments();
        return;
    case kKeyAskBool:
    case kKeyAskInt:
    case kKeyAskFlt:
    case kKeyAskVal:
        SkipBlanks();
        texts_[kTextMessage] = Translate(ReadQuotedText().c_str());
        return;
    case kKeyAskMulti: {
        SkipBlanks();
        const std::string title = ReadQuotedText();
        texts_[kTextAskTitle] = Translate(title.empty() ? "Please confirm" : title.c_str());
        ExpectSemicolon();
        texts_[kTextAskPicture] = ReadQuotedText();
        ExpectSemicolon();
        texts_[kTextAskHeading] = Translate(ReadQuotedText().c_str());
        ExpectSemicolon();
        texts_[kTextMessage] = Translate(ReadQuotedText().c_str());
        FillPlaceholders(texts_[kTextAskHeading]);
        FillPlaceholders(texts_[kTextMessage]);
        return;
    }
    default:
        RaiseParserError(*this, kErrUnsupportedVariable);
    }
}

void GCodeParser::ReadIfCondition()
{
    ParseCondition(*this, condition_, axisLetters_);
    SkipBlanks();
    const int mark = GetColumn();
    if (!MatchWord("THEN")) {
        SetMark(mark);
        RaiseParserError(*this, kErrMissingThen);
    }
}

// A quoted "label@file", or a file alone, which then runs as a macro would ("$mode").
void GCodeParser::ReadCallArgument()
{
    SkipBlanksAndComments();
    if (CurrentChar() != '"')
        RaiseParserError(*this, kErrMissingCallTarget);
    const std::string text = ReadQuotedText();
    const auto at = text.find('@');
    if (at == std::string::npos) {
        texts_[kTextLabel] = "$mode";
        texts_[kTextFile] = text;
    } else {
        texts_[kTextLabel] = text.substr(0, at);
        texts_[kTextFile] = text.substr(at + 1);
    }
    if (texts_[kTextFile].empty())
        RaiseParserError(*this, kErrMissingCallTarget);
}

void GCodeParser::ReadLogfileArguments()
{
    SkipBlanks();
    texts_[kTextMessage] = ReadQuotedText();
    printRedirection_ = 0;
    SkipBlanks();
    if (CurrentChar() == ';') {
        Advance();
        SkipBlanks();
        printRedirection_ = IntegerPart(ReadExpression(*this));
    }
}

void GCodeParser::ExpectSemicolon()
{
    SkipBlanks();
    if (CurrentChar() != ';')
        RaiseParserError(*this, kErrSemicolonExpected);
    Advance();
    SkipBlanks();
}

// Each "%d" or "%f" of the text takes the value of the next ";" expression of the line.
void GCodeParser::FillPlaceholders(std::string& text)
{
    std::size_t pos = 0;
    while ((pos = text.find('%', pos)) != std::string::npos) {
        if (pos + 1 >= text.size())
            RaiseParserError(*this, kErrFormatUnsupported);
        ExpectSemicolon();
        const double value = ReadExpression(*this);
        std::string replacement;
        if (text[pos + 1] == 'd')
            replacement = FitsInt(value) ? FormatInt(static_cast<int>(value)) : FormatFixed(value, 9, true);
        else if (text[pos + 1] == 'f')
            replacement = FormatFixed(value, 9, true);
        else
            RaiseParserError(*this, kErrFormatUnsupported);
        text.replace(pos, 2, replacement);
        pos += replacement.size();
    }
}

// ---- actions, run with the line -------------------------------------------------------------

void GCodeParser::ExecuteKeyword()
{
    const std::uint32_t keywords = lineKeywords_ & ~Bit(kKeyUntil);
    // The rule of the keyword that acts: which other words and keywords may share its line.
    const auto require = [this, keywords](int code, std::uint32_t letters, int error) {
        if ((keywords & ~Bit(code)) != 0 || (lineLetters_ & ~letters) != 0)
            RaiseParserError(*this, error);
    };
    const auto has = [keywords](int code) { return (keywords & Bit(code)) != 0; };

    if (has(kKeyOutput)) {
        require(kKeyOutput, 0, kErrOutputNeedsOwnLine);
        SetOutput(lineM_, outputState_);
    } else if (has(kKeyIf) || has(kKeyElse) || has(kKeyEndif)) {
        const int code = has(kKeyIf) ? kKeyIf : (has(kKeyElse) ? kKeyElse : kKeyEndif);
        require(code, 0, kErrIfNeedsOwnLine);
        if (code == kKeyIf)
            ExecuteIf();
        else if (code == kKeyElse)
            ExecuteElse();
        else if (ifStack_.empty())
            RaiseParserError(*this, kErrEndifWithoutIf);
        else
            ifStack_.pop_back();
    } else if (has(kKeyCall)) {
        require(kKeyCall, ~(LetterBit('G') | LetterBit('M')), kErrCallCombined);
        ExecuteCall();
    } else if (has(kKeySkip) || has(kKeyRewind)) {
        const int code = has(kKeySkip) ? kKeySkip : kKeyRewind;
        require(code, 0, kErrSkipNeedsOwnLine);
        if (code == kKeySkip)
            ExecuteSkip();
        else
            Rewind();
    } else if (has(kKeyExit)) {
        stopState_ = kStopExit;
    } else if (has(kKeyCls)) {
        Print(std::string(1, MessageRing::kClearCharacter));
    } else if (has(kKeyPrint)) {
        require(kKeyPrint, 0, kErrPrintCombined);
        ExecutePrint();
    } else if (has(kKeyRepeat) || has(kKeyNext)) {
        const int code = has(kKeyRepeat) ? kKeyRepeat : kKeyNext;
        require(code, 0, kErrRepeatCombined);
        if (code == kKeyRepeat)
            ExecuteRepeat();
        else
            ExecuteNext();
    } else if (const int ask = AskKeyword(keywords); ask != 0) {
        require(ask, LetterBit('I') | LetterBit('J') | LetterBit('P'), kErrAskCombined);
        ExecuteAsk(ask);
    } else if (has(kKeyLogfile)) {
        require(kKeyLogfile, 0, kErrLogfileCombined);
        OpenLogfile();
    }
    // QUIET alone: the line does nothing.
}

int GCodeParser::AskKeyword(std::uint32_t keywords)
{
    for (const int code : {kKeyAskBool, kKeyAskInt, kKeyAskFlt, kKeyAskMulti, kKeyAskVal})
        if ((keywords & Bit(code)) != 0)
            return code;
    return 0;
}

void GCodeParser::ExecuteIf()
{
    // Inputs and variables as the machine has them now.
    Sync();
    MachineConditionInputs inputs;
    if (condition_.Evaluate(VariableView{*attachedState_, attachedState_->GetViewName()}, inputs)) {
        ifStack_.push_back(kIfTaken);
    } else {
        ifStack_.push_back(kIfSkipping);
        SkipBlock(kKeyElse);
    }
}

void GCodeParser::ExecuteElse()
{
    if (ifStack_.empty() || ifStack_.back() != kIfTaken)
        RaiseParserError(*this, kErrElseWithoutIf);
    ifStack_.back() = kIfSkipping;
    SkipBlock(kKeyEndif);
}

// The first word of a line, past a line number, and the read position after it.
int GCodeParser::ReadFirstWord()
{
    int code = kWordEnd;
    int index = -1;
    double value = 0;
    ReadWord(code, index, value);
    if (code == 'N')
        ReadWord(code, index, value);
    SkipBlanksAndComments();
    return code;
}

// Skips lines up to the stop keyword at this block's level (or an ENDIF), and stands on it.
void GCodeParser::SkipBlock(int stopKind)
{
    const int startLine = GetCurrentLine();
    int nesting = 0;
    while (NextLine()) {
        const int code = ReadFirstWord();
        if (code == kKeyEndif || (nesting == 0 && code == stopKind)) {
            if (!AtLineEnd())
                RaiseParserError(*this, kErrIfNeedsOwnLine);
            if (nesting > 0) {
                --nesting;
                continue;
            }
            if (code == kKeyEndif && !ifStack_.empty())
                ifStack_.pop_back();
            return;
        }
        if (code == kKeyIf)
            ++nesting;
    }
    GotoLine(startLine);
    RaiseParserError(*this, kErrMissingEndif);
}

void GCodeParser::ExecuteRepeat()
{
    if (repeatLine_ != 0)
        RaiseParserError(*this, kErrRepeatNested);
    if (repeatCount_ > 0) {
        repeatLine_ = GetCurrentLine();
        return;
    }
    repeatCount_ = 0;
    const int startLine = GetCurrentLine();
    while (NextLine()) {
        if (ReadFirstWord() != kKeyNext)
            continue;
        if (!AtLineEnd())
            RaiseParserError(*this, kErrRepeatCombined);
        return;
    }
    GotoLine(startLine);
    RaiseParserError(*this, kErrNextNotFound);
}

void GCodeParser::ExecuteNext()
{
    if (repeatLine_ == 0)
        RaiseParserError(*this, kErrNextWithoutRepeat);
    if (--repeatCount_ > 0)
        GotoLine(repeatLine_);
    else
        repeatLine_ = 0;
}

// The file from the macro folder, else beside the running program. Only a bare file name is
// taken: a program must not reach files elsewhere.
void GCodeParser::ExecuteCall()
{
    const std::string& file = texts_[kTextFile];
    // The error stands at the calling line: the message names the file.
    const auto notFound = [&] {
        Print(FormatTranslated("Subprogram file not found: %s", file.c_str()));
        RaiseParserError(*this, kErrSubProgramFileNotFound);
    };
    if (!IsPlainFileName(file))
        notFound();
    // Something of the name that is no regular file (a FIFO) counts as there: the call refuses it
    // as what it is, not as missing.
    const auto inFolder = [&](const std::string& where) {
        return !FindFileInFolder(where, file).empty() || NameExistsInFolder(where, file);
    };
    std::string folder = GetMacroDir();
    if (!inFolder(folder)) {
        const fs::path own = fs::path(GetFileName()).parent_path();
        if (!own.empty() && inFolder(own.string()))
            folder = own.string();
    }
    // A file that was found and ended the program (M2, M30) is no missing file.
    if (!RunSubPrg(folder, file, texts_[kTextLabel], false).found)
        notFound();
}

void GCodeParser::ExecuteSkip()
{
    const int line = GetCurrentLine();
    if (!SkipToLabel(texts_[kTextLabel], true)) {
        GotoLine(line);
        RaiseParserError(*this, kErrLabelNotFound);
    }
}

void GCodeParser::ExecutePrint()
{
    if (ExecLevel() > kExecPreview) {
        if (printRedirection_ == 0) {
            Print(texts_[kTextMessage]);
        } else {
            ProgramLogFile& logFile = TheLogFile();
            std::lock_guard lock(logFile.mutex);
            if (!logFile.file)
                RaiseParserError(*this, kErrLogfileOpenFailed);
            std::fputs(texts_[kTextMessage].c_str(), logFile.file.get());
            std::fputc('\n', logFile.file.get());
            std::fflush(logFile.file.get());
        }
    }
    texts_[kTextMessage].clear();
}

namespace {

// A regular file for writing, new or existing; none for anything else. Opened without waiting:
// a FIFO or a device would hold the machine's worker until someone else read it, beyond the
// reach of Stop.
decltype(ProgramLogFile::file) OpenRegularFile(const std::string& name, bool append)
{
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd < 0)
        return {};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
        ::fcntl(fd, F_SETFL, (append ? O_APPEND : 0)) != 0 || (!append && ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return {};
    }
    decltype(ProgramLogFile::file) file(::fdopen(fd, append ? "a" : "w"));
    if (!file)
        ::close(fd);
    return file;
}

} // namespace

void GCodeParser::OpenLogfile()
{
    ProgramLogFile& logFile = TheLogFile();
    std::lock_guard lock(logFile.mutex);
    if (logFile.file)
        RaiseParserError(*this, kErrLogfileAlreadyOpen);
    if (printRedirection_ != 0 && printRedirection_ != 1)
        RaiseParserError(*this, kErrNumberOutOfRange);
    std::string name = texts_[kTextMessage];
    static constexpr std::string_view kAppData = "%appdata%";
    for (auto at = name.find(kAppData); at != std::string::npos; at = name.find(kAppData, at)) {
        const std::string data = GetUserDataDir();
        name.replace(at, kAppData.size(), data);
        at += data.size();
    }
    if (ExecLevel() == kExecPreview)
        return;
    if (name.empty() || IsProgramOwnFile(name)) {
        LogMessage(kLogAlways | 1, "LOGFILE refused: %s", name.c_str());
        RaiseParserError(*this, kErrLogfileOpenFailed);
    }
    logFile.file = OpenRegularFile(name, printRedirection_ != 0);
    if (!logFile.file) {
        LogMessage(kLogAlways | 1, "LOGFILE not opened: %s", name.c_str());
        RaiseParserError(*this, kErrLogfileOpenFailed);
    }
}

void GCodeParser::CloseLogFile()
{
    ProgramLogFile& logFile = TheLogFile();
    std::lock_guard lock(logFile.mutex);
    logFile.file.reset();
}

} // namespace talvex

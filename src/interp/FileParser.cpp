/*
 * Moves a byte cursor through a program's text, one line at a time, and reads blanks, comments,
 * letters, names, texts and numbers from it. The text sits in a TextControl that several parsers
 * can share, including its current line, while each parser keeps its own line number, column and
 * error state. Reading needs a line set by GotoLine or NextLine; until then the line counts as
 * ended. Errors pass through RaiseParserError to ThrowError, which records the span from the mark
 * to the cursor and throws.
 */
#include "interp/FileParser.h"

#include "core/Logging.h"
#include "core/Translate.h"

#include <cmath>
#include <cstdint>

namespace talvex {
namespace {

bool IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Bytes that may start a name (and continue it, with the digits).
bool IsNameStart(char c)
{
    // Signs and points count as name bytes, so SkipToLabel does not take "L1-2" or "L1.5" for the
    // label L1.
    return IsLetter(c) || c == '+' || c == '-' || c == '.' || c == '_';
}

// The double nearest to 10^n for the scale of fraction digits.
double PowerOfTen(int n)
{
    // Powers of ten up to 10^22 are exact in a double, so dividing by one of them rounds only
    // once. Larger ones come from std::pow.
    static constexpr double kExact[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    return n < 23 ? kExact[n] : std::pow(10.0, n);
}

constexpr int kLogParserLife = 0x16;

} // namespace

FileParser::FileParser() : text_(std::make_shared<TextControl>())
{
    LogMessage(kLogParserLife, "#Parser Constructor normal text=%p parser=%p",
               static_cast<void*>(text_.get()), static_cast<void*>(this));
    FileParser::Reset();
}

FileParser::FileParser(MdiText, std::string_view text) : text_(std::make_shared<TextControl>(text))
{
    // The log call needs a zero-terminated string, which a string_view does not promise.
    const std::string copy(text);
    LogMessage(kLogParserLife, "#Parser Constructor MDI: %s text=%p parser=%p", copy.c_str(),
               static_cast<void*>(text_.get()), static_cast<void*>(this));
    // For CALL "sub.nc" the file name is sub.nc, the part between the first and the last quote.
    // With no quote or only one, the name is empty; for other input the whole text serves as the
    // name.
    if (text.substr(0, 4) == "CALL") {
        const auto first = text.find('"');
        const auto last = text.rfind('"');
        fileName_ = first == std::string_view::npos || last == first
                        ? std::string()
                        : std::string(text.substr(first + 1, last - first - 1));
    } else {
        fileName_ = copy;
    }
    FileParser::Rewind();
}

// The text is shared, not copied. The new parser takes over the parent's line number but no line
// text, so it must be given a line by Rewind, GotoLine or NextLine before it can read.
FileParser::FileParser(SubFile, const FileParser& parent) : text_(parent.text_)
{
    LogMessage(kLogParserLife, "#Parser Constructor from=%p, text=%p parser=%p",
               static_cast<const void*>(&parent), static_cast<void*>(text_.get()), static_cast<void*>(this));
    FileParser::Reset();
    fileName_ = parent.fileName_;
    currentLine_ = parent.currentLine_;
}

FileParser::~FileParser()
{
    LogMessage(kLogParserLife, "#Parser Destructor text=%p parser=%p", static_cast<void*>(text_.get()),
               static_cast<void*>(this));
    currentText_ = nullptr;
}

// This class knows no variables, so a formula that refers to one fails here; a derived parser has
// to override this for Factor to get a value.
double FileParser::ReadVariable()
{
    RaiseParserError(*this, kErrNumberExpected);
}

// Leaves the text and the line number alone. With lineEnded_ set, Advance returns before it
// touches the null currentText_.
void FileParser::Reset()
{
    column_ = 0;
    ClearError();
    lineEnded_ = true;
    currentText_ = nullptr;
}

void FileParser::NewMainFile(const std::string& fileName)
{
    LogMessage(0x8001, "#Parser NewMainFile: %s text=%p parser=%p", fileName.c_str(),
               static_cast<void*>(text_.get()), static_cast<void*>(this));
    // Cleared in place, so parsers that share this text see the new program too, and line texts
    // they still hold must not be used.
    text_->Clear();
    fileName_ = fileName;
    currentLine_ = text_->LoadFile(fileName);
    Rewind();
}

void FileParser::ClearError()
{
    ok_ = true;
    lineValid_ = true;
    errorLine_ = 0;
    errorColumn_ = 0;
    errorEnd_ = 0;
    errorCode_ = 0;
}

void FileParser::Rewind()
{
    Reset();
    ClearError();
    GotoLine(1);
}

// The line number is read back from text_ and not taken from n, so the parser agrees with the
// place where the text control really stands.
void FileParser::GotoLine(int n)
{
    text_->GotoLine(n);
    currentLine_ = text_->GetLineNumber();
    currentText_ = text_->GetLineText();
    column_ = 0;
    markColumn_ = 0;
    lineEnded_ = currentText_ == nullptr || currentText_[0] == '\0';
}

bool FileParser::NextLine()
{
    if (currentLine_ == 0)
        return false;
    const char* text = nullptr;
    const int line = text_->NextLine(text);
    if (line == 0) {
        currentLine_ = 0;
        currentText_ = nullptr;
        lineEnded_ = true;
        return false;
    }
    currentLine_ = line;
    currentText_ = text;
    lineEnded_ = text[0] == '\0';
    // Makes the new line readable after an error in the one before. The recorded error itself
    // stays until ClearError.
    lineValid_ = true;
    column_ = 0;
    markColumn_ = 0;
    return true;
}

// Returns the byte it arrives at, not the one it leaves. At the end of the line it stays put and
// returns zero, so loops may call it without a test.
char FileParser::Advance()
{
    if (lineEnded_)
        return '\0';
    ++column_;
    const char c = currentText_[column_];
    if (c == '\0' || c == '\n' || c == '\r')
        lineEnded_ = true;
    return c;
}

void FileParser::SkipBlanks()
{
    for (char c = CurrentChar(); c == ' ' || c == '\t'; c = CurrentChar())
        Advance();
    // The mark is where the next item begins; an error raised while that item is read is reported
    // from here.
    markColumn_ = column_;
}

// May end on a later line than it began, since a comment can run over several lines. Outside a
// comment it stops at the end of the line.
void FileParser::SkipBlanksAndComments()
{
    while (!lineEnded_) {
        const char c = CurrentChar();
        if (c == '(') {
            const int openLine = currentLine_;
            const int openColumn = column_;
            Advance();
            for (;;) {
                if (lineEnded_) {
                    // Back to the test of lineEnded_, because the line just reached may be empty.
                    if (NextLine())
                        continue;
                    // Reported where the comment was opened.
                    GotoLine(openLine);
                    // One byte past the bracket, so the span from mark to cursor covers just the
                    // "(".
                    column_ = openColumn + 1;
                    markColumn_ = openColumn;
                    lineEnded_ = currentText_ == nullptr || currentText_[column_] == '\0';
                    RaiseParserError(*this, kErrMissingBracket);
                }
                const char inside = CurrentChar();
                Advance();
                // Brackets are not counted: the first ")" closes the comment, so "(a(b)c)" leaves
                // "c)" to be read.
                if (inside == ')')
                    break;
            }
        } else if (static_cast<signed char>(c) <= ' ') {
            // Control bytes, blanks and every byte above 0x7F (a byte-order mark among them).
            Advance();
        } else {
            break;
        }
    }
    markColumn_ = column_;
}

// Lower-case letters are refused. A digit, sign or point gets its own error code, which tells a
// number without its letter from a stray character.
char FileParser::ReadLetter()
{
    const char c = CurrentChar();
    if ((c >= 'A' && c <= 'Z') || c == '#') {
        Advance();
        return c;
    }
    if (IsAsciiDigit(c) || c == '+' || c == '-' || c == '.')
        RaiseParserError(*this, kErrUnexpectedNumber);
    RaiseParserError(*this, kErrUnexpectedCharacter);
}

// Returns false without moving when no name byte is found. A digit may not come first but may
// follow a sign, so "-12" is read as a name.
bool FileParser::ReadName(std::string& name)
{
    name.clear();
    char c = CurrentChar();
    if (IsAsciiDigit(c))
        RaiseParserError(*this, kErrUnexpectedNumber);
    while (IsNameStart(c) || (IsAsciiDigit(c) && !name.empty())) {
        name += c;
        Advance();
        c = CurrentChar();
    }
    return !name.empty();
}

// Simpler than ReadTextLiteral: the only escape is \n, bytes above 0x7F are kept and nothing is
// translated. The text must close on its own line.
std::string FileParser::ReadQuotedText()
{
    if (CurrentChar() != '"')
        RaiseParserError(*this, kErrQuotedTextExpected);
    Advance();
    std::string text;
    for (;;) {
        if (lineEnded_)
            RaiseParserError(*this, kErrQuotedTextExpected);
        const char c = CurrentChar();
        Advance();
        if (c == '"')
            return text;
        if (c != '\\') {
            text += c;
            continue;
        }
        if (lineEnded_)
            RaiseParserError(*this, kErrQuotedTextExpected);
        if (CurrentChar() != 'n') {
            markColumn_ = column_;
            RaiseParserError(*this, kErrUnexpectedCharacter);
        }
        text += '\n';
        Advance();
    }
}

// Digits with at most one point (when allowed) and a leading sign (a minus only when allowed).
// The digits accumulate exactly as far as a double allows; fraction digits then scale the value.
double FileParser::ReadNumber(bool allowPoint, bool allowSign)
{
    bool negative = false;
    if (CurrentChar() == '-') {
        negative = true;
        Advance();
    } else if (CurrentChar() == '+') {
        Advance();
    }
    double value = 0;
    // Below 2^53 every step is exact in integers, which is what the extended-precision step
    // gives there too, only faster; past it the extended-precision step takes over.
    constexpr std::uint64_t kExactLimit = std::uint64_t{1} << 53;
    std::uint64_t exact = 0;
    bool isExact = true;
    bool point = false;
    bool digits = false;
    int fractionDigits = 0;
    for (char c = CurrentChar();; c = CurrentChar()) {
        if (IsAsciiDigit(c)) {
            const int digit = c - '0';
            // `exact` stays below 2^53, so ten times it plus a digit stays near 9e16 and cannot
            // overflow 64 bits.
            if (isExact && exact * 10 + static_cast<std::uint64_t>(digit) < kExactLimit) {
                exact = exact * 10 + static_cast<std::uint64_t>(digit);
            } else {
                if (isExact) {
                    value = static_cast<double>(exact);
                    isExact = false;
                }
                value = static_cast<double>(static_cast<long double>(value) * 10 + digit);
            }
            digits = true;
            if (point)
                ++fractionDigits;
        } else if (c == '.') {
            // A second point raises the same error as a forbidden one, so "1.2.3" is refused at
            // the second point.
            if (!allowPoint || point)
                RaiseParserError(*this, kErrNoDecimalPointAllowed);
            point = true;
        } else {
            break;
        }
        Advance();
    }
    if (isExact)
        value = static_cast<double>(exact);
    if (negative) {
        // Refused only after the digits are read, so the error span covers the whole number and
        // not just its sign.
        if (!allowSign)
            RaiseParserError(*this, kErrNoNegativeAllowed);
        value = -value;
    }
    if (point) {
        // "12.50" arrives as 1250 with two fraction digits and becomes 1250 * 0.01 = 12.5.
        // Replacing these products by divisions would change the last bit of some values: 3 * 0.1
        // and 3 / 10 are different doubles.
        switch (fractionDigits) {
        case 0:
            break;
        case 1:
            value *= 0.1;
            break;
        case 2:
            value *= 0.01;
            break;
        case 3:
            value *= 0.001;
            break;
        case 4:
            value *= 0.0001;
            break;
        default:
            value /= PowerOfTen(fractionDigits);
            break;
        }
    } else if (!digits) {
        RaiseParserError(*this, kErrNumberExpected);
    }
    // Hundreds of digits overflow the double: never hand on an infinity.
    if (!std::isfinite(value))
        RaiseParserError(*this, kErrNumberOutOfRange);
    return value;
}

// On a mismatch both the column and the end flag are put back, since Advance may have reached the
// end of the line: "SQ" tried against "SQRT(" sets the flag. On success the cursor stands behind
// the word.
bool FileParser::MatchWord(std::string_view word)
{
    const int column = column_;
    const bool ended = lineEnded_;
    for (const char expected : word) {
        if (lineEnded_ || CurrentChar() != expected) {
            column_ = column;
            lineEnded_ = ended;
            return false;
        }
        Advance();
    }
    return true;
}

bool FileParser::SkipToLabel(std::string_view label, bool noThrow)
{
    // An empty label means no search: the parser stays where it is.
    if (label.empty())
        return true;
    if (currentLine_ != 0) {
        // The current line is tested first, from the cursor on. Only the first item of a line
        // counts as a label. On success the cursor is on the "%", but behind any other label.
        do {
            SkipBlanksAndComments();
            if (label == "%") {
                if (CurrentChar() == '%')
                    return true;
            } else if (MatchWord(label)) {
                // L1 must not stop on L10 or L1A.
                const char next = CurrentChar();
                if (!IsNameStart(next) && !IsAsciiDigit(next))
                    return true;
            }
        } while (NextLine());
    }
    // Covers only a label that is not found. A comment left open still throws from
    // SkipBlanksAndComments, which is why HasStartLine and FileHasLabel catch errors.
    if (noThrow)
        return false;
    RaiseParserError(*this, label == "%" ? kErrMissingPercent : kErrLabelNotFound);
}

void FileParser::ThrowError(const Error_t& error)
{
    lineValid_ = false;
    // A range error that follows a first error keeps the first error's position.
    if (ok_ || error.code != kErrNumberOutOfRange) {
        ok_ = false;
        errorEnd_ = column_;
        errorColumn_ = markColumn_;
        int first = 1;
        int last = 0;
        text_->GetFileRange(currentLine_, first, last);
        errorLine_ = currentLine_ - first + 1;
        errorCode_ = error.code;
        LogMessage(0x8001, "ThrowError: %d", error.code);
    }
    // Thrown even when the recorded position was kept, so the caught code can differ from the
    // stored one.
    throw error;
}

// Only records the code: nothing is thrown, no position is set and the line stays valid.
void FileParser::SetError(int code)
{
    errorCode_ = code;
    ok_ = false;
}

void FileParser::GetErrorPosition(int& line, int& column, int& length) const
{
    line = errorLine_;
    column = errorColumn_;
    length = errorEnd_ - errorColumn_;
}

FileParser::Nesting::Nesting(FileParser& parser) : parser_(parser)
{
    // Tested before counting up. A constructor that throws gets no destructor call, so a refused
    // level must not have changed the count.
    if (parser.nesting_ >= kMaxNesting)
        RaiseParserError(parser, kErrFormulaTooComplex);
    ++parser.nesting_;
}

// Callers rely on this not returning: many of them have no return statement after it.
void RaiseParserError(FileParser& parser, int code)
{
    parser.ThrowError(Error_t(code));
}

void RaiseParserError(FileParser& parser, const Error_t& error)
{
    parser.ThrowError(error);
}

bool HasStartLine(const FileParser& program)
{
    FileParser reader(FileParser::kSubFile, program);
    bool found = false;
    try {
        reader.Rewind();
        found = reader.GetCurrentLine() != 0 && reader.SkipToLabel("%", true);
    } catch (const Error_t&) {
        // A comment left open to the file's end: no start line.
    }
    // The search moved the line position of the shared text, so it is set back to the program's
    // line, after an error as well. The program's own column was never touched.
    program.GetTextControl()->GotoLine(program.GetCurrentLine());
    return found;
}

std::string NoStartLineNote()
{
    return Translate("no line begins with \"%\", so no line runs");
}

// Works on a text of its own, so a running program keeps its position. An empty label is found as
// soon as the file has a line.
bool FileHasLabel(const std::string& path, std::string_view label)
{
    FileParser reader;
    reader.NewMainFile(path);
    try {
        return reader.GetCurrentLine() != 0 && reader.SkipToLabel(label, true);
    } catch (const Error_t&) {
        return false; // a comment left open to the file's end
    }
}

std::string NoLabelNote(const std::string& file, std::string_view label)
{
    // Copied because "%s" needs a zero-terminated string and the view may be part of a longer
    // text.
    const std::string name(label);
    return FormatTranslated("%s: no line begins with \"%s\", so no line runs", file.c_str(), name.c_str());
}

} // namespace talvex

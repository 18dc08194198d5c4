#pragma once
// Reads a program held in a TextControl line by line and byte by byte: letters, numbers, names,
// quoted texts, words, comments and labels. Every error is thrown as an Error_t after the
// position of the token that caused it has been recorded (GetErrorPosition).
//
// Columns are zero-based byte indexes into the line. A parser is used by one thread at a time.
#include "core/Error.h"
#include "interp/TextControl.h"

#include <memory>
#include <string>
#include <string_view>

namespace talvex {

// Program lines are bytes: the character classes of the dialect are ASCII, whatever the locale.
inline bool IsAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

class FileParser {
public:
    struct MdiText {};
    struct SubFile {};
    static constexpr MdiText kMdiText{};
    static constexpr SubFile kSubFile{};

    // A main-program parser with an empty store of its own.
    FileParser();
    // A parser over a store that holds the text (an MDI line). Its file name is the quoted name
    // of a "CALL" text, else the whole text.
    FileParser(MdiText, std::string_view text);
    // A parser that shares the parent's store, file name and current line.
    FileParser(SubFile, const FileParser& parent);
    virtual ~FileParser();
    FileParser(const FileParser&) = delete;
    FileParser& operator=(const FileParser&) = delete;

    // Reads a variable reference at the read position and returns its value. A parser that has
    // no variables (the base) raises -1011.
    virtual double ReadVariable();
    // Clears the reading state.
    virtual void Reset();

    // Clears the store, loads the file and stands on line 1 (no line when loading failed; the
    // store's GetError says why).
    void NewMainFile(const std::string& fileName);

    void ClearError();
    void Rewind();
    void GotoLine(int n);
    // Next line of the same file; false at its end or when there is no current line.
    bool NextLine();

    int GetCurrentLine() const { return currentLine_; }
    std::string GetFileName() const { return fileName_; }
    TextControl* GetTextControl() const { return text_.get(); }
    const std::shared_ptr<TextControl>& GetSharedText() const { return text_; }
    const char* GetCurrentText() const { return currentText_; }
    int GetColumn() const { return column_; }

    // The byte at the read position, 0 at the end of the line.
    char CurrentChar() const { return lineEnded_ ? '\0' : currentText_[column_]; }
    // Moves one byte on and returns the new current byte (0 and no move at the end of the line).
    char Advance();
    // Skips blanks and tabs; the token starts here.
    void SkipBlanks();
    // Skips control bytes, blanks, bytes 0x80..0xFF and comments "(...)", which may run on over
    // following lines of the same file (-1010 when the file ends inside one); the token starts here.
    void SkipBlanksAndComments();

    // A..Z or "#". A digit, sign or point raises -1003; anything else -1004.
    char ReadLetter();
    // A name: first a letter, "+", "-", "." or "_", then those or digits. A leading digit raises
    // -1003. False when no name stands here.
    bool ReadName(std::string& name);
    // A text in double quotes; "\n" is a line break, any other escape raises -1004; a missing
    // quote raises -1013.
    std::string ReadQuotedText();
    // A number of digits with an optional point and sign; no blanks inside. See the .cpp.
    double ReadNumber(bool allowPoint, bool allowSign);
    double ReadUnsignedInt() { return ReadNumber(false, false); }
    double ReadSignedInt() { return ReadNumber(false, true); }
    double ReadReal() { return ReadNumber(true, true); }
    // True, with the position after the word, when the word stands at the read position;
    // otherwise false and the position unchanged. The byte after the word is not looked at.
    bool MatchWord(std::string_view word);
    // Moves to the first line, from the current one on, that begins with the label ("%": a line
    // whose first byte is "%"; any other label must not be followed by a letter, digit, "+", "-",
    // "." or "_"). At the end of the file: false when noThrow, else -1057 ("%") or -1030.
    bool SkipToLabel(std::string_view label, bool noThrow);

    // Brackets, function calls and bracket indexes nested in one another share one depth on a
    // line, whichever reader they pass through: each level costs stack, and a damaged line of
    // thousands of them must not end the process. A reader holds a Nesting while it reads inside
    // its level; one level beyond kMaxNesting raises -1044.
    static constexpr int kMaxNesting = 64;
    class Nesting {
    public:
        explicit Nesting(FileParser& parser);
        ~Nesting() { --parser_.nesting_; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        FileParser& parser_;
    };

    // Records the position (unless an error is recorded already and this one is -1008) and throws.
    [[noreturn]] void ThrowError(const Error_t& error);
    void SetError(int code);
    int GetErrorCode() const { return errorCode_; }
    bool IsOk() const { return ok_; }
    bool IsLineValid() const { return lineValid_; }
    bool AtLineEnd() const { return lineEnded_; }
    // Line within its own file (from 1), column where the token began, and the length up to where
    // the error was raised.
    void GetErrorPosition(int& line, int& column, int& length) const;

    // Where the current token began; errors are reported from there. Readers that find the
    // fault inside a token move it onto the fault.
    int GetMark() const { return markColumn_; }
    void SetMark(int column) { markColumn_ = column; }

private:
    std::shared_ptr<TextControl> text_;
    int errorLine_ = 0;
    int errorColumn_ = 0;
    int errorEnd_ = 0;
    int markColumn_ = 0;
    int errorCode_ = 0;
    bool ok_ = true;
    bool lineValid_ = true;
    bool lineEnded_ = true;
    int column_ = 0;
    int nesting_ = 0;
    const char* currentText_ = nullptr;
    int currentLine_ = 0;
    std::string fileName_;
};

// Throws the error with its position recorded in the parser; used throughout the interpreter
// and by the back ends for errors at the program line being interpreted.
[[noreturn]] void RaiseParserError(FileParser& parser, int code);
// The same with the error's detail kept for its text.
[[noreturn]] void RaiseParserError(FileParser& parser, const Error_t& error);

// Whether a line of the program's main file begins with "%" (after blanks and comments), where
// a run from the top starts. Reads with a parser of its own over the program's store and puts
// the store's current line back, so the program keeps its place. One thread with the program.
bool HasStartLine(const FileParser& program);
// The note for a program that has none: a run from the top goes through no line of it.
std::string NoStartLineNote();
// Whether a line of the file begins with the label, as a run from that label looks for it;
// false when the file cannot be read. Reads with a store of its own.
bool FileHasLabel(const std::string& path, std::string_view label);
// The note for a called file that lacks the label its run starts from.
std::string NoLabelNote(const std::string& file, std::string_view label);

} // namespace talvex

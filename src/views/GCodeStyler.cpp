/*
 * Assigns a style to each byte of program text. StyleText cuts the text into lines, StyleLine runs
 * a fresh LineLexer over one of them, and the only thing carried from line to line is whether a
 * comment is still open. Within a line the lexer switches between reading words and reading
 * formulas; a handler either marks bytes and moves on, or changes the mode and leaves the byte for
 * the next pass of the loop. The functions at the end translate styles and stored style values for
 * the settings.
 */
#include "views/GCodeStyler.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace talvex {
namespace {

struct Keyword {
    std::string_view text;
    GCodeStyle style;
};

// Keywords as the word reader recognises them: by their letters alone, whatever follows.
constexpr std::array<Keyword, 20> kKeywords = {{
    {"ASKBOOL", kStyleKeyword2}, {"ASKINT", kStyleKeyword2}, {"ASKFLT", kStyleKeyword2},
    {"ASKMULTI", kStyleKeyword2}, {"ASKVAL", kStyleKeyword2}, {"CALL", kStyleKeyword1},
    {"CLS", kStyleKeyword2},     {"ENDIF", kStyleKeyword1},  {"ELSE", kStyleKeyword1},
    {"EXIT", kStyleKeyword1},    {"IF", kStyleKeyword1},     {"LOGFILE", kStyleKeyword2},
    {"NEXT", kStyleKeyword1},    {"PRINT", kStyleKeyword2},  {"QUIET", kStyleKeyword2},
    {"SKIP", kStyleKeyword1},    {"UNTIL", kStyleKeyword1},  {"RETURN", kStyleKeyword1},
    {"REPEAT=", kStyleKeyword1}, {"REWIND", kStyleKeyword1},
}};

// The bracket belongs to the match, so a name without "(" directly after it is not taken as a
// function.
constexpr std::array<std::string_view, 11> kFunctions = {"ABS(",  "SIN(", "COS(", "TAN(", "SQRT(", "ASIN(",
                                                         "ACOS(", "ATAN(", "EXP(", "LOG(", "ROUND("};

// Plain ASCII ranges: the result does not depend on the locale, and bytes from 0x80 up, negative
// where char is signed, fall in no class.
bool IsUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(char c) { return c >= 'a' && c <= 'z'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return IsUpper(c) || IsLower(c); }
bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsLineEnd(char c) { return c == '\r' || c == '\n'; }

bool IsMovingG(int g)
{
    return (g >= 0 && g <= 3) || g == 28 || g == 73 || g == 74 || g == 79 || (g >= 81 && g <= 89);
}

bool IsControlM(int m) { return m == 0 || m == 1 || m == 2 || m == 30 || m == 98 || m == 99; }

// G and M get the default here; Address replaces it once it knows their number.
GCodeStyle LetterStyle(char letter)
{
    switch (letter) {
    case 'X': case 'Y': case 'Z': case 'A': case 'B': case 'C': case 'U': case 'V': case 'W':
        return kStyleCoord;
    case 'F':
        return kStyleFeed;
    case 'S':
        return kStyleSpindle;
    case 'T': case 'D': case 'H':
        return kStyleTool;
    case 'N':
        return kStyleLineNr;
    default:
        return kStyleParam;
    }
}

// Lexes one line, once. It views the caller's text and writes into the caller's vector, so it must
// not outlive either. pos_ only moves forward and styles are written only through Mark, so bytes
// that are stepped over keep kStyleDefault.
class LineLexer {
public:
    LineLexer(std::string_view line, int state, std::vector<std::uint8_t>& styles)
        : line_(line), styles_(styles), inComment_(state == GCodeStyler::kInComment)
    {
        // Overwrites whatever an earlier line left in the vector, which lets callers reuse one
        // buffer.
        styles_.assign(line.size(), kStyleDefault);
    }

    // Dispatches on the current byte until the line is used up. A handler that returns without
    // advancing must have changed inComment_ or mode_ so that the next pass consumes the byte;
    // otherwise this loop would not end. Line-end bytes are stepped over first, even inside a
    // comment, and stay in the default style.
    int Run()
    {
        while (pos_ < line_.size()) {
            const char c = line_[pos_];
            if (IsLineEnd(c)) {
                ++pos_;
                continue;
            }
            if (inComment_) {
                Comment();
                continue;
            }
            if (mode_ == Mode::Words)
                Word(c);
            else
                Formula(c);
        }
        return inComment_ ? GCodeStyler::kInComment : GCodeStyler::kNormal;
    }

private:
    // Words: address words and keywords. Formula: after "=", "[", IF, UNTIL and in print lists,
    // where "(" is a bracket while an operand is expected.
    enum class Mode { Words, Formula, Condition, PrintList };

    // Past the end this yields a zero character, which belongs to none of the classes above, so
    // look-ahead needs no bounds check of its own.
    char At(std::size_t i) const { return i < line_.size() ? line_[i] : '\0'; }
    bool StartsWith(std::string_view text) const { return line_.substr(pos_).starts_with(text); }

    // Styles the next length bytes, clipped to the line, and moves past them. A length of 0 is
    // allowed and does nothing.
    void Mark(std::size_t length, GCodeStyle style)
    {
        const std::size_t end = std::min(line_.size(), pos_ + length);
        std::fill(styles_.begin() + static_cast<std::ptrdiff_t>(pos_),
                  styles_.begin() + static_cast<std::ptrdiff_t>(end), style);
        pos_ = end;
    }

    // Starts on the "(" itself or, for a comment carried over, at the start of the line. Brackets
    // do not nest: "(a(b)" ends at its first ")". Without one, inComment_ stays set and Run
    // reports it to the next line.
    void Comment()
    {
        std::size_t end = pos_;
        while (end < line_.size() && line_[end] != ')' && !IsLineEnd(line_[end]))
            ++end;
        if (end < line_.size() && line_[end] == ')') {
            ++end;
            inComment_ = false;
        }
        Mark(end - pos_, kStyleComment);
    }

    // Starts on the opening quote. An unclosed string stops at the line end and, unlike a comment,
    // is not carried into the next line.
    void String()
    {
        Mark(1, kStyleString);
        while (pos_ < line_.size() && !IsLineEnd(line_[pos_])) {
            const char c = line_[pos_];
            if (c == '"') {
                Mark(1, kStyleString);
                return;
            }
            if (c == '\\') {
                // "\x41" is one escape of four characters, others such as "\n" have two. The scan
                // below stops early at a quote or line end, so a quote is never part of an escape:
                // in "\x4" followed by a quote, three characters are marked and the quote closes
                // the string.
                const std::size_t length = At(pos_ + 1) == 'x' ? 4 : 2;
                std::size_t end = pos_ + 1;
                while (end < pos_ + length && end < line_.size() && !IsLineEnd(line_[end]) && line_[end] != '"')
                    ++end;
                Mark(end - pos_, kStyleSpecial);
                continue;
            }
            Mark(1, kStyleString);
        }
    }

    // Digits with at most one point; returns the length.
    std::size_t NumberLength(std::size_t from) const
    {
        // "1.2.3" gives 3, since the second point stops the scan; a lone "." counts as length 1.
        std::size_t end = from;
        bool point = false;
        while (IsDigit(At(end)) || (At(end) == '.' && !point)) {
            point = point || At(end) == '.';
            ++end;
        }
        return end - from;
    }

    // The first character gets no special test, so a digit or sign can open the name; callers
    // check that themselves.
    std::size_t NameLength(std::size_t from) const
    {
        std::size_t end = from;
        while (IsLetter(At(end)) || IsDigit(At(end)) || At(end) == '_' || At(end) == '+' || At(end) == '-' ||
               At(end) == '.')
            ++end;
        return end - from;
    }

    // "#", "#I", "#O", "#N" and their number; a bracket index opens a formula.
    void Hash()
    {
        GCodeStyle style = kStyleVariable;
        std::size_t length = 1;
        switch (At(pos_ + 1)) {
        case 'I': style = kStyleInput; length = 2; break;
        case 'O': style = kStyleOutput; length = 2; break;
        case 'N': style = kStyleSpecial; length = 2; break;
        default: break;
        }
        while (IsDigit(At(pos_ + length)))
            ++length;
        // True when digits follow the prefix: "#5" has length 2 against 1, "#I3" length 3 against
        // 2.
        const bool number = length > (style == kStyleVariable ? 1u : 2u);
        Mark(length, style);
        // The "[" is left for Formula, which marks it as an operator. A condition or print list
        // keeps its mode, because it has to go on after the index.
        if (!number && At(pos_) == '[') {
            if (mode_ == Mode::Words)
                mode_ = Mode::Formula;
            expectOperand_ = true;
            return;
        }
        expectOperand_ = false;
    }

    // Compares prefixes and takes the first hit, so a new keyword that begins with an existing one
    // must stand before it in the table.
    const Keyword* MatchKeyword() const
    {
        for (const Keyword& keyword : kKeywords)
            if (StartsWith(keyword.text))
                return &keyword;
        return nullptr;
    }

    // A name opening a line that the word reader cannot take as a word: a label.
    bool LineLabel()
    {
        if (At(pos_) == '%') {
            Mark(1, kStyleActive);
            return true;
        }
        const std::size_t length = NameLength(pos_);
        const std::string_view name = line_.substr(pos_, length);
        if (name == "Simulation" || name == "Finish") {
            Mark(length, kStyleActive);
            return true;
        }
        // Comes before the word test below, which would take "O100" for an address word.
        if (At(pos_) == 'O' && IsDigit(At(pos_ + 1))) {
            Mark(1 + NumberLength(pos_ + 1), kStyleLabel);
            return true;
        }
        // A capital not followed by a letter or underscore is an address word: "G1X5" is no label,
        // while "LOOP1" is. A name that merely starts with a keyword, such as "CALLER", is not a
        // label either.
        const bool word = IsUpper(At(pos_)) && !IsLetter(At(pos_ + 1)) && At(pos_ + 1) != '_';
        if (length >= 2 && (IsLetter(At(pos_)) || At(pos_) == '_') && !word && MatchKeyword() == nullptr) {
            Mark(length, kStyleLabel);
            return true;
        }
        return false;
    }

    void Word(char c)
    {
        if (IsBlank(c)) {
            ++pos_;
            return;
        }
        // The "(" is not consumed; Comment marks it on the next pass. As this returns before
        // atLineStart_ is cleared, a label may still follow a comment that opens the line.
        if (c == '(') {
            inComment_ = true;
            return;
        }
        const bool lineStart = atLineStart_;
        atLineStart_ = false;
        if (lineStart && LineLabel())
            return;
        // Set by SKIP and valid for one word only. The name is taken whole, so "SKIP N10" shows
        // N10 as a label, while "SKIP 100" falls through to the number branch.
        if (expectLabel_) {
            expectLabel_ = false;
            const std::size_t length = NameLength(pos_);
            if (length > 0 && !IsDigit(c)) {
                Mark(length, kStyleLabel);
                return;
            }
        }
        if (c == '"') {
            String();
            return;
        }
        if (c == '#') {
            Hash();
            return;
        }
        if (c == '=' || c == '[') {
            Mark(1, kStyleOperator);
            mode_ = Mode::Formula;
            expectOperand_ = true;
            return;
        }
        // A number standing apart from its address letter, as in "X 5". A sign counts only if a
        // digit or point follows it.
        if (IsDigit(c) || c == '.' || ((c == '-' || c == '+') && (IsDigit(At(pos_ + 1)) || At(pos_ + 1) == '.'))) {
            Mark((c == '-' || c == '+' ? 1 : 0) + NumberLength(pos_ + (c == '-' || c == '+' ? 1 : 0)),
                 kStyleNumber);
            return;
        }
        if (!IsUpper(c)) {
            ++pos_; // the reader takes nothing else here
            return;
        }
        if (At(pos_ + 1) != '=' || StartsWith("REPEAT=")) {
            // Keywords go before addresses; otherwise "CALL" would be split into the words C, A, L
            // and L.
            if (const Keyword* keyword = MatchKeyword()) {
                KeywordFound(*keyword);
                return;
            }
        }
        Address(c);
    }

    // Marks the keyword and sets up how the rest of the line is read: as a condition, a print
    // list, a label or ordinary words.
    void KeywordFound(const Keyword& keyword)
    {
        const std::string_view text = keyword.text;
        if (text == "REPEAT=") {
            Mark(text.size() - 1, keyword.style);
            return; // the "=" opens the count's formula
        }
        Mark(text.size(), keyword.style);
        // Makes the "(" in "IF (" a bracket. Where the mode stays Words the flag has no effect
        // until a formula opens, which sets it again.
        expectOperand_ = true;
        if (text == "IF" || text == "UNTIL") {
            mode_ = Mode::Condition;
        } else if (text == "PRINT" || text == "LOGFILE" || text.starts_with("ASK")) {
            mode_ = Mode::PrintList;
            printStart_ = text == "PRINT";
        } else if (text == "SKIP") {
            expectLabel_ = true;
        }
    }

    // An address letter and its value. G, M, N and T numbers name a code and share its style.
    void Address(char letter)
    {
        GCodeStyle style = LetterStyle(letter);
        const std::size_t start = pos_ + 1;
        const bool sign = At(start) == '-' || At(start) == '+';
        const std::size_t number = NumberLength(start + (sign ? 1 : 0)) + (sign ? 1 : 0);
        int code = -1;
        // Only unsigned digits make a code; "G-1" and "G.5" keep -1 and get the non-moving style.
        // "G01" and "G1.1" both give 1.
        if (number > 0 && !sign && IsDigit(At(start))) {
            code = 0;
            // The limit stops the sum at six digits at most, so a long run of digits cannot
            // overflow the int, and such a value matches no listed code.
            for (std::size_t i = start; IsDigit(At(i)) && code < 100000; ++i)
                code = code * 10 + (At(i) - '0');
        }
        if (letter == 'G')
            style = code >= 0 && IsMovingG(code) ? kStyleMovingG : kStyleNonMovingG;
        else if (letter == 'M')
            style = code >= 0 && IsControlM(code) ? kStyleControlM : kStyleM;
        // "T5" gets one style throughout, whereas in "X-10.5" the letter has the coordinate style
        // and "-10.5" the number style.
        const bool codeWord = letter == 'G' || letter == 'M' || letter == 'N' || letter == 'T';
        if (codeWord) {
            Mark(1 + number, style);
        } else {
            Mark(1, style);
            Mark(number, kStyleNumber);
        }
    }

    // Reads one element in any mode but Words. expectOperand_ tracks whether a value may come
    // next, and that alone decides what "(" means: in "X=(1+2)(note)" the first opens a bracket,
    // the second a comment.
    void Formula(char c)
    {
        if (IsBlank(c)) {
            // "X=5 Y3" returns to words at the blank. Conditions and print lists run on across
            // blanks.
            if (mode_ == Mode::Formula)
                mode_ = Mode::Words; // a formula ends at a blank
            ++pos_;
            return;
        }
        if (c == '(' && !expectOperand_) {
            // Nothing continues the operand: the formula has ended and a comment follows.
            mode_ = Mode::Words;
            return;
        }
        // Only the first element after PRINT is tested: in "PRINT >1" the ">1" is special, in
        // "PRINT #1>1" the ">" is an operator. Blanks have returned above and do not use up the
        // flag.
        if (mode_ == Mode::PrintList && printStart_) {
            printStart_ = false;
            if (c == '>' && At(pos_ + 1) == '1') {
                Mark(2, kStyleSpecial);
                return;
            }
        }
        if (c == '(' || c == '[') {
            Mark(1, kStyleOperator);
            expectOperand_ = true;
            return;
        }
        if (c == ')' || c == ']') {
            Mark(1, kStyleOperator);
            expectOperand_ = false;
            return;
        }
        // The separators ";" and "," are in this set too, so a "(" after them is a bracket and not
        // a comment.
        if (std::string_view("+-*/^&|=<>!;,").find(c) != std::string_view::npos) {
            Mark(1, kStyleOperator);
            expectOperand_ = true;
            return;
        }
        if (c == '"') {
            String();
            expectOperand_ = false;
            return;
        }
        if (c == '#') {
            Hash();
            return;
        }
        if (c == '%' && mode_ == Mode::PrintList) {
            Mark(1 + NumberLength(pos_ + 1), kStyleSpecial);
            expectOperand_ = false;
            return;
        }
        // Signs never reach this branch: in "-5" the minus has been marked as an operator and only
        // the 5 is a number.
        if (IsDigit(c) || c == '.') {
            Mark(NumberLength(pos_), kStyleNumber);
            expectOperand_ = false;
            return;
        }
        if (IsUpper(c)) {
            FormulaName(c);
            return;
        }
        if (mode_ == Mode::Formula) {
            mode_ = Mode::Words; // the character ends the formula; the words go on
            return;
        }
        // Conditions and print lists step over a character they do not know, leaving it in the
        // default style, and carry on.
        ++pos_;
    }

    void FormulaName(char c)
    {
        // Must come before the variable branch, which would take the T as a variable and leave the
        // rest of the line in condition mode.
        if (mode_ == Mode::Condition && StartsWith("THEN")) {
            Mark(4, kStyleKeyword1);
            mode_ = Mode::Words;
            return;
        }
        if (!expectOperand_ && mode_ == Mode::Formula) {
            mode_ = Mode::Words; // "X=5Y3": the next word follows directly
            return;
        }
        for (std::string_view function : kFunctions) {
            if (StartsWith(function)) {
                Mark(function.size() - 1, kStyleIdentifier);
                expectOperand_ = true; // the bracket follows as an operator
                return;
            }
        }
        // A variable is a single letter, except that P takes its number along: "P10" is marked
        // whole, while "Q5" becomes a variable and a number.
        std::size_t length = 1;
        if (c == 'P' && IsDigit(At(pos_ + 1)))
            length = 1 + NumberLength(pos_ + 1);
        Mark(length, kStyleVariable);
        expectOperand_ = false;
    }

    std::string_view line_;
    std::vector<std::uint8_t>& styles_;
    // Next byte to read; every byte before it has its final style.
    std::size_t pos_ = 0;
    bool inComment_;
    Mode mode_ = Mode::Words;
    // True where a value may start: after an operator, a separator or an opening bracket. Used
    // only outside Words mode.
    bool expectOperand_ = false;
    bool atLineStart_ = true;
    bool expectLabel_ = false;
    bool printStart_ = false;
};

} // namespace

// Resizes styles to the line's length and returns the state to pass in for the following line.
int GCodeStyler::StyleLine(std::string_view line, int stateBefore, std::vector<std::uint8_t>& styles)
{
    return LineLexer(line, stateBefore, styles).Run();
}

// Each piece keeps its line end, so the result has exactly one entry per byte of text. "\r\n" ends
// one line, and a lone "\r" or "\n" does as well: "G1\r\nG2" is cut into 4 and 2 bytes. The state
// after the last line is dropped.
std::vector<std::uint8_t> GCodeStyler::StyleText(std::string_view text, int stateBefore)
{
    std::vector<std::uint8_t> result;
    result.reserve(text.size());
    std::vector<std::uint8_t> line;
    int state = stateBefore;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = text.size();
        else if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n')
            end += 2;
        else
            end += 1;
        state = StyleLine(text.substr(start, end - start), state, line);
        result.insert(result.end(), line.begin(), line.end());
        start = end;
    }
    return result;
}

// Default text shares the comment entry and identifiers share the active entry; any other value
// comes back unchanged, without a range check.
int StyleSettingsIndex(int style)
{
    switch (style) {
    case kStyleDefault:
        return kStyleComment;
    case kStyleIdentifier:
        return kStyleActive;
    default:
        return style;
    }
}

// Accepts 0 to 3 and splits the value into its two bits: 2 gives {true, false, true}. Anything
// else yields a default StyleEmphasis.
StyleEmphasis EmphasisOfStyleValue(int value)
{
    if (value < 0 || value > 3)
        return {};
    return {true, (value & 1) != 0, (value & 2) != 0};
}

} // namespace talvex

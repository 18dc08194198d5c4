/*
 * Evaluates formulas straight from the program text by recursive descent: there is no tree, each
 * function returns the value of what it has just read and leaves the cursor on the next byte.
 * Expression calls Term, Term calls Factor, and Factor goes back to Expression through Bracketed.
 * The readers for indexes, variable references, texts and PRINT items build on this chain and on
 * the same parser cursor. Errors leave by exception, so a function that returns has read a
 * complete item. The PRINT decimals are the one piece of state kept outside the parser.
 */
#include "interp/Expression.h"

#include "core/Geometry.h"
#include "core/Logging.h"
#include "core/NumberText.h"
#include "core/Translate.h"

#include <atomic>
#include <climits>
#include <cmath>

namespace talvex {
namespace {

constexpr int kLogVariables = 0x24;

// Shared by the whole process. Relaxed access is enough because the number stands alone and no
// other data is published with it.
std::atomic<int> printDecimals{3};

double Finite(FileParser& parser, double value)
{
    if (!std::isfinite(value))
        RaiseParserError(parser, kErrNumberOutOfRange);
    return value;
}

// The range check comes before the conversion, so 1e10 raises an error instead of reaching
// RoundToInt, whose result is an int.
int RoundChecked(FileParser& parser, double value)
{
    if (!FitsInt(value))
        RaiseParserError(parser, kErrNumberOutOfRange);
    return RoundToInt(value);
}

// Marks the ROUND entry of the table: Factor recognises this pointer and calls RoundChecked in its
// place, so that the range check runs first.
double Round(double x)
{
    return RoundToInt(x);
}

// The name includes the opening bracket. A match therefore leaves the cursor on the argument, and
// a plain letter such as the A in "A+1" is not taken for a function.
struct Function {
    const char* name;
    double (*apply)(double);
};

// Tried in this order: "ABS(" before "ASIN(" keeps every name reachable.
const Function kFunctions[] = {
    {"ABS(", [](double x) { return std::fabs(x); }},
    {"SIN(", [](double x) { return std::sin(x); }},
    {"COS(", [](double x) { return std::cos(x); }},
    {"TAN(", [](double x) { return std::tan(x); }},
    {"SQRT(", [](double x) { return std::sqrt(x); }},
    {"ASIN(", [](double x) { return std::asin(x); }},
    {"ACOS(", [](double x) { return std::acos(x); }},
    {"ATAN(", [](double x) { return std::atan(x); }},
    {"EXP(", [](double x) { return std::exp(x); }},
    {"LOG(", [](double x) { return std::log(x); }},
    {"ROUND(", Round},
};

double Expression(FileParser& parser);

// An expression inside brackets or a function call, up to and including its ")".
double Bracketed(FileParser& parser)
{
    // Counts one level before recursing, so a long run of "(" ends in kErrFormulaTooComplex
    // instead of using up the stack.
    const FileParser::Nesting level(parser);
    const double value = Expression(parser);
    if (parser.CurrentChar() != ')')
        RaiseParserError(parser, kErrMissingBracket);
    parser.Advance();
    return value;
}

double Factor(FileParser& parser)
{
    // No sign is accepted here: "2*-3" raises kErrNumberExpected, while "2*(-3)" works because the
    // bracket starts a new Expression.
    const char c = parser.CurrentChar();
    if (IsAsciiDigit(c) || c == '.')
        return parser.ReadReal();
    if (c == '(') {
        parser.Advance();
        return Bracketed(parser);
    }
    if ((c >= 'A' && c <= 'Z') || c == '#') {
        for (const auto& function : kFunctions) {
            if (!parser.MatchWord(function.name))
                continue;
            const double argument = Bracketed(parser);
            if (function.apply == Round)
                return RoundChecked(parser, argument);
            return Finite(parser, function.apply(argument));
        }
        return Finite(parser, parser.ReadVariable());
    }
    RaiseParserError(parser, kErrNumberExpected);
}

// All four operators have the same rank and run from left to right: "2*3^2" is (2*3)^2 = 36, not
// 18, and "2^3^2" is 64.
double Term(FileParser& parser)
{
    double value = Factor(parser);
    for (;;) {
        const char op = parser.CurrentChar();
        if (op != '*' && op != '/' && op != '&' && op != '^')
            return value;
        parser.Advance();
        const double right = Factor(parser);
        switch (op) {
        case '*':
            value = Finite(parser, value * right);
            break;
        case '/':
            // Tested before dividing so that 0/0 is reported as a division by zero too, not as a
            // number out of range.
            if (right == 0)
                RaiseParserError(parser, kErrDivisionByZero);
            value = Finite(parser, value / right);
            break;
        case '&':
            // Both sides are rounded first: "5.6&3" becomes 6 & 3 = 2.
            value = RoundChecked(parser, value) & RoundChecked(parser, right);
            break;
        default:
            // A negative base with a fractional exponent gives a NaN, which Finite turns into an
            // error.
            value = Finite(parser, std::pow(value, right));
            break;
        }
    }
}

// The leading sign applies to the whole first term, so "-2^2" reads 2^2 = 4 and then gives -4.
double Expression(FileParser& parser)
{
    double value = 0;
    const char sign = parser.CurrentChar();
    if (sign == '-' || sign == '+') {
        parser.Advance();
        const double term = Term(parser);
        value = sign == '-' ? Finite(parser, 0 - term) : term;
    } else {
        value = Term(parser);
    }
    // "|" ranks with "+" and "-", again from left to right: "1|2+1" is (1|2)+1 = 4, not 1|3 = 3.
    for (;;) {
        const char op = parser.CurrentChar();
        if (op != '+' && op != '-' && op != '|')
            return value;
        parser.Advance();
        const double right = Term(parser);
        if (op == '+')
            value = Finite(parser, value + right);
        else if (op == '-')
            value = Finite(parser, value - right);
        else
            value = RoundChecked(parser, value) | RoundChecked(parser, right);
    }
}

// A P index: 0..9 (-1009 above).
int PIndex(FileParser& parser, int n)
{
    // Only the upper end needs a test, since both callers pass an index that is already zero or
    // more.
    if (n > 9)
        RaiseParserError(parser, kErrIndexOutOfRange);
    return Parameters::VarIndexOfWord('P', n);
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

// The comparison is done in double, before any conversion. With a 32-bit int, 2147483647.4 passes
// and 2147483647.5 does not, because it rounds up to 2147483648. A NaN fails both comparisons.
bool FitsInt(double x)
{
    const double r = std::floor(x + 0.5);
    return r >= static_cast<double>(INT_MIN) && r <= static_cast<double>(INT_MAX);
}

double ReadExpression(FileParser& parser)
{
    return Expression(parser);
}

// Stops before "+", "-" and "|": from "2*3+1" it returns 6 and leaves the cursor on "+".
double ReadTerm(FileParser& parser)
{
    return Term(parser);
}

double ReadFactor(FileParser& parser)
{
    return Factor(parser);
}

// The limits apply to the rounded value: -0.4 counts as 0 and 999.4 as 999, while 999.6 becomes
// 1000 and is refused.
int ReadBracketIndex(FileParser& parser)
{
    if (parser.CurrentChar() != '[')
        RaiseParserError(parser, kErrUnexpectedCharacter);
    // An index holds a whole expression, which may hold indexes again.
    const FileParser::Nesting level(parser);
    parser.Advance();
    const double x = ReadExpression(parser);
    if (parser.CurrentChar() != ']')
        RaiseParserError(parser, kErrMissingBracket);
    // Checked as a double: #[1e12] is out of range, not whatever it rounds to.
    if (!FitsInt(x) || RoundToInt(x) < 0 || RoundToInt(x) > 999)
        RaiseParserError(parser, kErrIndexOutOfRange);
    parser.Advance();
    return RoundToInt(x);
}

int ReadVariableNumber(FileParser& parser, const AxisLetterMap& axes)
{
    const char c = parser.CurrentChar();
    // The letter is consumed before the switch, so the cases look at the byte after it and an
    // error span includes the letter.
    parser.Advance();
    switch (c) {
    case '#': {
        if (parser.CurrentChar() == '[')
            return ReadBracketIndex(parser);
        // Held as a double so that a long run of digits can be compared with INT_MAX before the
        // cast. The 0..999 limit belongs to the bracket form only.
        const double n = parser.ReadUnsignedInt();
        if (n > INT_MAX)
            RaiseParserError(parser, kErrIndexOutOfRange);
        return static_cast<int>(n);
    }
    case 'A':
    case 'B':
    case 'C':
    case 'U':
    case 'V':
    case 'W':
    case 'Z':
        // X and Y are not in this list; they reach the default case and are accepted without
        // asking the axis map.
        if (axes.IndexOfLetter(c) < 0)
            RaiseParserError(parser, kErrAxisNotSupported);
        return Parameters::VarIndexOfLetter(c);
    case 'E':
    case 'N':
    case 'O':
        RaiseParserError(parser, kErrInvalidFormulaVariable);
    case 'P':
        if (IsAsciiDigit(parser.CurrentChar())) {
            const double n = parser.ReadUnsignedInt();
            // Anything above 9 is cut to 10 before the cast: P12 and a number too large for an int
            // both arrive as 10, which PIndex refuses.
            return PIndex(parser, n > 9 ? 10 : static_cast<int>(n));
        }
        if (parser.CurrentChar() == '[')
            return PIndex(parser, ReadBracketIndex(parser));
        return Parameters::VarIndexOfLetter('P');
    default:
        if (c >= 'A' && c <= 'Z')
            return Parameters::VarIndexOfLetter(c);
        RaiseParserError(parser, kErrInvalidFormulaVariable);
    }
}

double ReadVariableValue(FileParser& parser, const AxisLetterMap& axes, const VariableView& view)
{
    const double value = view.variables.GetVar(ReadVariableNumber(parser, axes));
    // The name is a string_view and need not end in a zero byte, hence the explicit length.
    LogMessage(kLogVariables, "ReadVariable() view=%.*s val=%f", static_cast<int>(view.name.size()),
               view.name.data(), value);
    return value;
}

// Escapes are resolved first and the finished text is translated as a whole, so the translation is
// looked up by the unescaped text.
std::string ReadTextLiteral(FileParser& parser)
{
    if (parser.CurrentChar() != '"')
        RaiseParserError(parser, kErrQuotedTextExpected);
    parser.Advance();
    std::string text;
    for (;;) {
        if (parser.AtLineEnd())
            RaiseParserError(parser, kErrQuotedTextExpected);
        char c = parser.CurrentChar();
        parser.Advance();
        if (c == '"')
            break;
        if (c == '\\') {
            if (parser.AtLineEnd())
                RaiseParserError(parser, kErrQuotedTextExpected);
            const char escape = parser.CurrentChar();
            switch (escape) {
            case '"':
            case '\\':
                c = escape;
                break;
            case 'f':
                c = '\f';
                break;
            case 'n':
                c = '\n';
                break;
            case 'r':
                c = '\r';
                break;
            case 'x': {
                parser.Advance();
                const int high = HexDigit(parser.CurrentChar());
                parser.Advance();
                const int low = HexDigit(parser.CurrentChar());
                if (high < 0 || low < 0)
                    RaiseParserError(parser, kErrNumberFormat);
                c = static_cast<char>(high * 16 + low);
                break;
            }
            default:
                // Moves the mark to the byte after the backslash, so the reported position is the
                // unknown escape and not the start of the text.
                parser.SetMark(parser.GetColumn());
                RaiseParserError(parser, kErrUnexpectedCharacter);
            }
            // Consumes the last byte of the escape, which for \x is the second hex digit: "\x41"
            // gives 4 * 16 + 1 = 65, the letter A.
            parser.Advance();
        }
        text += static_cast<unsigned char>(c) >= 0x80 ? '?' : c;
    }
    return Translate(text.c_str());
}

std::string ReadPrintList(FileParser& parser)
{
    std::string text;
    parser.SkipBlanks();
    while (parser.IsLineValid() && !parser.AtLineEnd()) {
        const char c = parser.CurrentChar();
        if (c == '"') {
            text += ReadTextLiteral(parser);
        } else if (c == '%') {
            parser.Advance();
            const double decimals = parser.ReadUnsignedInt();
            if (decimals > INT_MAX)
                RaiseParserError(parser, kErrNumberOutOfRange);
            // Takes effect at once: in "2.25;%1;2.25" only the second number uses one decimal. The
            // setting stays even if a later item raises an error.
            SetPrintDecimals(static_cast<int>(decimals));
        } else {
            text += FormatFixed(ReadExpression(parser), GetPrintDecimals(), true);
        }
        parser.SkipBlanks();
        // The end is tested before a separator is demanded, so the last item needs none; a
        // trailing ";" is accepted too, as the loop then ends.
        if (parser.AtLineEnd())
            break;
        if (!ReadSeparator(parser))
            RaiseParserError(parser, kErrUnexpectedCharacter);
    }
    return text;
}

// The byte is consumed even when the result is false, so a caller cannot try to read it as
// something else afterwards.
bool ReadSeparator(FileParser& parser)
{
    parser.SkipBlanks();
    const char c = parser.CurrentChar();
    parser.Advance();
    parser.SkipBlanks();
    return c == ';';
}

bool ReadIndexOrValue(FileParser& parser, int& index, double& value)
{
    if (parser.CurrentChar() == '[') {
        index = ReadBracketIndex(parser);
        if (parser.CurrentChar() != '=')
            RaiseParserError(parser, kErrUnexpectedCharacter);
        return true;
    }
    const double x = parser.ReadReal();
    if (!parser.IsLineValid() || parser.CurrentChar() != '=') {
        value = x;
        return false;
    }
    // These checks run only once "=" has shown the number to be an index, so a plain value may be
    // negative or fractional. An index may be off by 0.0001: 3.00005 is read as 3, 3.2 is refused.
    if (x < -0.5)
        RaiseParserError(parser, kErrNoNegativeAllowed);
    if (!FitsInt(x))
        RaiseParserError(parser, kErrIndexOutOfRange);
    const int n = RoundToInt(x);
    if (std::fabs(x - n) > 0.0001)
        RaiseParserError(parser, kErrNoDecimalPointAllowed);
    index = n;
    return true;
}

// Without "=" nothing is consumed; with a wrong number, the "=" and the number are already behind
// the cursor. `state` is written only on success.
bool ReadSwitchState(FileParser& parser, int& state)
{
    if (parser.CurrentChar() != '=')
        return false;
    parser.Advance();
    const double value = parser.ReadUnsignedInt();
    if (!parser.IsLineValid() || (value != 0 && value != 1))
        return false;
    state = static_cast<int>(value);
    return true;
}

int GetPrintDecimals()
{
    return printDecimals.load(std::memory_order_relaxed);
}

void SetPrintDecimals(int decimals)
{
    printDecimals.store(decimals, std::memory_order_relaxed);
}

} // namespace talvex

#pragma once
// The formula language of the G-code dialect: expressions with their operators and functions,
// variable references, bracket indexes, text literals and the PRINT list. The readers work at
// the parser's read position, skip no blanks inside an expression (an expression ends at the
// first byte that does not continue it) and raise errors through the parser.
//
// Values are doubles, and every one that is made is finite: a result that is not (SQRT(-1),
// EXP(1000), a huge product) raises -1008 where it is made; division by zero raises -1068.
// Wherever a real becomes an integer (bitwise operators, indexes, ROUND, the condition
// operator "&") it is rounded with RoundToInt after a check that it fits the int range.
#include "core/Parameters.h"
#include "interp/FileParser.h"

#include <string>
#include <string_view>

namespace talvex {

// A machine-state view as formulas and conditions read it: its variables and its name for the
// log. The machine state derives from Parameters and passes itself with its name.
struct VariableView {
    const Parameters& variables;
    std::string_view name;
};

// The axis letters of the configured machine. The axis map answers it (IndexOfLetter: the
// logical axis of X Y Z A B C U V W, -1 for a letter the machine has no axis for).
class AxisLetterMap {
public:
    virtual ~AxisLetterMap() = default;
    virtual int IndexOfLetter(char letter) const = 0;
};

// expression: [+|-] term { (+|-||) term }; term: factor { (*|/|&|^) factor }; factor: a number,
// "(" expression ")", a function "ABS(" .. "ROUND(" or a variable (FileParser::ReadVariable).
double ReadExpression(FileParser& parser);
double ReadTerm(FileParser& parser);
double ReadFactor(FileParser& parser);

// "[" expression "]" giving 0..999 (-1010 without "]", -1009 outside the range).
int ReadBracketIndex(FileParser& parser);

// The variable number of a reference: "#" n or "#[..]", P0..P9 or "P[..]", an address letter
// (A B C U V W Z only where the machine has that axis, else -1002; E, N, O: -1015).
int ReadVariableNumber(FileParser& parser, const AxisLetterMap& axes);

// A variable reference and its value in the view, logged. The interpreter's ReadVariable.
double ReadVariableValue(FileParser& parser, const AxisLetterMap& axes, const VariableView& view);

// A text in double quotes with the escapes \" \\ \f \n \r \xHH; bytes above 0x7F become "?";
// the result is the text's translation.
std::string ReadTextLiteral(FileParser& parser);

// The items of a PRINT line, separated by ";": text literals, "%" n (sets the decimals of the
// numbers that follow, for this and later lines) and expressions.
std::string ReadPrintList(FileParser& parser);

// Skips blanks, takes one byte and skips blanks again; true when the byte was ";".
bool ReadSeparator(FileParser& parser);

// After "#" or "P" in a word: "[..]" or a number followed by "=" is an index (true, `index`;
// the "=" stays); any other number is a value (false, `value`).
bool ReadIndexOrValue(FileParser& parser, int& index, double& value);

// "=" and 0 or 1 after an output index: true with `state`; false when no "=" follows or the
// number is neither 0 nor 1.
bool ReadSwitchState(FileParser& parser, int& state);

// Decimals of the numbers PRINT writes: 3 at start, kept across runs.
int GetPrintDecimals();
void SetPrintDecimals(int decimals);

// True when floor(x + 0.5) lies within the int range (false for a value that is not a number).
bool FitsInt(double x);

} // namespace talvex

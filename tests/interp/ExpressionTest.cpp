/*
 * Runs the expression, text literal, print list and index readers over short one-line texts and
 * compares the value, the error code and often the column where reading stopped. The tables hold
 * one case per row and build a fresh parser for each, so a failing row leaves no read position
 * behind for the next. ErrorOf turns a thrown error into its code and gives 0 when nothing is
 * thrown, so good and bad rows go through the same check. Variables come from the fixture through
 * FormulaParser, while a bare FileParser serves the readers that need none. The print decimals are
 * the exception to this separation: they live outside the parsers and carry over from row to row.
 */
#include "interp/Expression.h"
#include "FormulaParser.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace talvex {
namespace {

using test::Axes;
using test::ErrorOf;
using test::FormulaParser;

// Fills a few variables with values that differ from each other, so that a read from the wrong
// place shows up in the result. The letters and the P forms are other ways to reach numbered
// variables: P3 is number 59 and P9 is number 65.
class ExpressionTest : public ::testing::Test {
protected:
    ExpressionTest()
    {
        vars_.SetVar(1, 5);
        vars_.SetVar(30, 2);   // A
        vars_.SetVar(45, 7);   // P
        vars_.SetVar(59, 3.5); // P3
        vars_.SetVar(65, 9);   // P9
        vars_.SetVar(999, 42);
    }

    // Declared before vars_, so the directory exists before the variables are built and is removed
    // after them. Keep this order.
    test::TempConfigDir dir_;
    Parameters vars_;
};

// Precedence, associativity, functions, variables and their errors in one table. `end` is the
// column where the expression stopped (-1: the whole text).
TEST_F(ExpressionTest, PrecedenceFunctionsAndVariables)
{
    // On a row with an error the value is not compared, but end still is: it is then the column
    // where the throw left the parser. "1/0" gives 3, so the divisor has been read before it is
    // refused, and "2*-3" gives 2, in front of the sign.
    struct Case {
        const char* text;
        double value;
        int error;
        int end;
    };
    // The tolerance grows with the expected value: 1/0.000001 may differ from 1e6 by 1, while
    // results up to 1 in size may differ by 0.000001.
    const double kNear = 1e-6;
    // With ^ on the level of *, 2*3^2 is (2*3)^2 = 36 and 2^3^2 is (2^3)^2 = 64. A leading sign
    // applies to the whole first term, so -2^2 is -4. The bit operators round their operands
    // first: 2.5&3 becomes 3&3 = 3. Halves round upwards, which makes ROUND(-2.5) -2 but
    // ROUND(2.5) 3. In #[#1-4] the inner #1 is 5, so the index is 1 and the result is 5 again.
    const Case cases[] = {
        // Operators: one level for + - |, one for * / & ^, all left-associative.
        {"1+2*3", 7, 0, -1},
        {"2*3^2", 36, 0, -1},
        {"2^3^2", 64, 0, -1},
        {"8/2/2", 2, 0, -1},
        {"1-2-3", -4, 0, -1},
        {"7&3", 3, 0, -1},
        {"4|1", 5, 0, -1},
        {"1+2|4", 7, 0, -1},
        {"-2^2", -4, 0, -1},
        {"+5", 5, 0, -1},
        {"2.5&3", 3, 0, -1},
        {"(1+2)*3", 9, 0, -1},
        {"2*(0-3)", -6, 0, -1},
        {".5*4", 2, 0, -1},
        {"1/0.000001", 1e6, 0, -1},
        {"#1 + 2", 5, 0, 2},
        {"3)", 3, 0, 1},
        {"2*-3", 0, kErrNumberExpected, 2},
        {"|1", 0, kErrNumberExpected, 0},
        {"", 0, kErrNumberExpected, 0},
        {"1+", 0, kErrNumberExpected, 2},
        {"1+x", 0, kErrNumberExpected, 2},
        {"(1+2", 0, kErrMissingBracket, 4},
        {"1/0", 0, kErrDivisionByZero, 3},
        {"1/(2-2)", 0, kErrDivisionByZero, 7},
        // Functions, radians.
        {"ABS(-3)", 3, 0, -1},
        {"SIN(1.5707963)", 1, 0, -1},
        {"COS(0)", 1, 0, -1},
        {"TAN(0)", 0, 0, -1},
        {"SQRT(16)", 4, 0, -1},
        {"ASIN(1)", M_PI / 2, 0, -1},
        {"ACOS(1)", 0, 0, -1},
        {"ATAN(1)", 0.7853981633974483, 0, -1},
        {"EXP(0)", 1, 0, -1},
        {"LOG(EXP(2))", 2, 0, -1},
        {"ROUND(-2.5)", -2, 0, -1},
        {"ROUND(2.5)", 3, 0, -1},
        {"ROUND(2.4999)", 2, 0, -1},
        {"ABS(2", 0, kErrMissingBracket, 5},
        {"ABS 2", 2, 0, 1}, // no function: the variable A, then B ends the expression
        // Non-finite results stop where they are made.
        {"SQRT(-1)", 0, kErrNumberOutOfRange, 8},
        {"ACOS(2)", 0, kErrNumberOutOfRange, 7},
        {"LOG(0)", 0, kErrNumberOutOfRange, 6},
        {"EXP(1000)", 0, kErrNumberOutOfRange, 9},
        {"10^400", 0, kErrNumberOutOfRange, 6},
        {"(0-8)^(1/3)", 0, kErrNumberOutOfRange, 11},
        {"1+SQRT(-1)*0", 0, kErrNumberOutOfRange, 10},
        // Integers out of the int range are refused before rounding.
        {"ROUND(10^12)", 0, kErrNumberOutOfRange, 12},
        {"10^12|1", 0, kErrNumberOutOfRange, 7},
        {"10^12&1", 0, kErrNumberOutOfRange, 7},
        {"2147483647|0", 2147483647, 0, -1},
        // Variables.
        {"#1*2", 10, 0, -1},
        {"#[999]", 42, 0, -1},
        {"#[#1-4]", 5, 0, -1},
        {"#12345", 0, 0, -1},
        {"P3", 3.5, 0, -1},
        {"P[9]", 9, 0, -1},
        {"P", 7, 0, -1},
        {"A+1", 3, 0, -1},
        {"X+Y", 0, 0, -1},
        {"#[1000]", 0, kErrIndexOutOfRange, 6},
        {"#[10^12]", 0, kErrIndexOutOfRange, 7},
        {"#[0-1]", 0, kErrIndexOutOfRange, 5},
        {"#[1", 0, kErrMissingBracket, 3},
        {"#99999999999", 0, kErrIndexOutOfRange, 12},
        {"P10", 0, kErrIndexOutOfRange, 3},
        {"P[10]", 0, kErrIndexOutOfRange, 5},
        {"E", 0, kErrInvalidFormulaVariable, 1},
        {"N", 0, kErrInvalidFormulaVariable, 1},
        {"O", 0, kErrInvalidFormulaVariable, 1},
        {"B", 0, kErrAxisNotSupported, 1},
        {"W", 0, kErrAxisNotSupported, 1},
        {"#x", 0, kErrNumberExpected, 1},
    };
    // A machine with X, Z and A: Y needs no axis, Z and A have one, B and W have none.
    const Axes axes("XZA");
    for (const auto& c : cases) {
        FormulaParser parser(c.text, vars_, axes);
        double value = 0;
        // A row that should succeed expects 0, so an unexpected throw fails here as well. The
        // value then stays 0 and may fail the next check too.
        EXPECT_EQ(ErrorOf([&] { value = ReadExpression(parser); }), c.error) << c.text;
        if (c.error == 0) {
            EXPECT_NEAR(value, c.value, kNear * std::max(1.0, std::fabs(c.value))) << c.text;
            EXPECT_TRUE(std::isfinite(value));
        }
        // Checked for failing rows too, since the stop column decides how much text an error
        // message marks.
        const int end = c.end < 0 ? static_cast<int>(std::string(c.text).size()) : c.end;
        EXPECT_EQ(parser.GetColumn(), end) << c.text;
    }
}

// The text is 15 characters long and X stands at column 3. The failing SQRT is only reached at
// column 7, yet the mark starts at X and runs to the end of the call, 15 - 3 = 12 characters.
// Reading the letter sets the start of the mark, and the expression reader must not move it.
TEST_F(ExpressionTest, ErrorsInsideAnExpressionAreMarkedFromTheToken)
{
    const Axes axes("XYZ");
    FormulaParser parser("G1 X=1+SQRT(-1)", vars_, axes);
    parser.SkipBlanks();
    parser.ReadLetter();
    parser.ReadUnsignedInt();
    parser.SkipBlanks();
    parser.ReadLetter();
    // Steps over the "=", which ReadExpression does not accept as the start of an expression.
    parser.Advance();
    EXPECT_EQ(ErrorOf([&] { ReadExpression(parser); }), kErrNumberOutOfRange);
    int line = 0, column = 0, length = 0;
    parser.GetErrorPosition(line, column, length);
    EXPECT_EQ(line, 1);
    EXPECT_EQ(column, 3);
    EXPECT_EQ(length, 12);
}

// Each open bracket or function call nests one level deeper, and without a limit a long enough
// text could exhaust the stack. Sixty brackets must still work, so a lower limit would break this
// test, while the deep texts must end in an ordinary error.
TEST_F(ExpressionTest, DeepNestingIsRefusedNotCrashing)
{
    const Axes axes("XYZ");
    const std::string fine = std::string(60, '(') + "1" + std::string(60, ')');
    FormulaParser ok(fine, vars_, axes);
    EXPECT_EQ(ReadExpression(ok), 1);
    const std::string deep = std::string(100000, '(') + "1" + std::string(100000, ')');
    FormulaParser refused(deep, vars_, axes);
    EXPECT_EQ(ErrorOf([&] { ReadExpression(refused); }), kErrFormulaTooComplex);
    // A thousand nested calls, to show that function brackets count towards the limit like plain
    // ones.
    const std::string functions = [] {
        std::string text;
        for (int i = 0; i < 1000; ++i)
            text += "ABS(";
        return text + "1" + std::string(1000, ')');
    }();
    FormulaParser nested(functions, vars_, axes);
    EXPECT_EQ(ErrorOf([&] { ReadExpression(nested); }), kErrFormulaTooComplex);
}

// The expression reader leaves variables to the parser's virtual ReadVariable. The base class has
// none to offer and reports a missing number, where FormulaParser looks the variable up.
TEST_F(ExpressionTest, PlainParserCannotReadVariables)
{
    FileParser parser(FileParser::kMdiText, "1+#1");
    EXPECT_EQ(ErrorOf([&] { ReadExpression(parser); }), kErrNumberExpected);
}

TEST(TextLiteral, EscapesAndBytes)
{
    struct Case {
        const char* text;
        const char* result;
        int error;
    };
    const Case cases[] = {
        {R"("plain")", "plain", 0},
        {R"("a\"b\\c")", "a\"b\\c", 0},
        {R"("\f\n\r")", "\f\n\r", 0},
        {R"("\x41\x7a")", "Az", 0},
        {R"("\xC3\xA4 \xff")", "?? ?", 0},
        {"\"\xC3\xA4\"", "??", 0},
        {R"("\xG1")", nullptr, kErrNumberFormat},
        {R"("\x4")", nullptr, kErrNumberFormat},
        {R"("\t")", nullptr, kErrUnexpectedCharacter},
        {R"("open)", nullptr, kErrQuotedTextExpected},
        {R"("open\)", nullptr, kErrQuotedTextExpected},
        {R"(none)", nullptr, kErrQuotedTextExpected},
    };
    for (const auto& c : cases) {
        FileParser parser(FileParser::kMdiText, c.text);
        std::string result;
        EXPECT_EQ(ErrorOf([&] { result = ReadTextLiteral(parser); }), c.error) << c.text;
        if (c.error == 0) {
            // Only reached on success, because the failing rows hold a null result that must not
            // be compared with a string.
            EXPECT_EQ(result, c.result) << c.text;
        }
    }
}

TEST_F(ExpressionTest, PrintListAndItsDecimals)
{
    const Axes axes("XYZ");
    struct Case {
        const char* text;
        const char* result;
        int error;
    };
    // The order of the rows matters: the third prints 0.7 only because the second set one decimal
    // with %1. Decimals are an upper limit, with trailing zeros dropped down to one digit: under
    // %4, 2/3 prints 0.6667 but 1 prints 1.0. A closing semicolon is accepted, whereas two items
    // without one are an error.
    const Case cases[] = {
        {R"( "x=";#1 ; " mm")", "x=5.0 mm", 0},
        {R"(%1;2/3)", "0.7", 0},
        {R"(2/3)", "0.7", 0}, // the decimals stay for later lines
        {R"(%4; 2/3; "|"; 1)", "0.6667|1.0", 0},
        {R"("a";)", "a", 0},
        {R"("a" "b")", nullptr, kErrUnexpectedCharacter},
        {R"(1,2)", nullptr, kErrUnexpectedCharacter},
        {R"("a";SQRT(0-1))", nullptr, kErrNumberOutOfRange},
        {R"(%99999999999)", nullptr, kErrNumberOutOfRange},
    };
    for (const auto& c : cases) {
        FormulaParser parser(c.text, vars_, axes);
        std::string result;
        EXPECT_EQ(ErrorOf([&] { result = ReadPrintList(parser); }), c.error) << c.text;
        if (c.error == 0) {
            EXPECT_EQ(result, c.result) << c.text;
        }
    }
    // The %4 row changed a setting that outlives its parser; without this call later tests in the
    // same process would print with four decimals.
    SetPrintDecimals(3);
}

// Covers the choice between "index=" and a plain value after a letter, and the reading of "=0" or
// "=1" as a switch.
TEST(WordIndex, IndexOrValueAndSwitchState)
{
    struct Case {
        const char* text;
        bool isIndex;
        double result;
        int error;
    };
    // The "=" after the number makes it an index; without it the number is a value and may have a
    // sign and a fraction. Brackets are for an index alone, so "[5]" without "=" fails. An index
    // may miss a whole number by a tiny amount, 12.00001 counting as 12, but 12.5 is refused. The
    // sign is checked before the range: -99999999999 reports the negative number.
    const Case cases[] = {
        {"[5]=1", true, 5, 0},
        {"12=3", true, 12, 0},
        {"12.00001=3", true, 12, 0},
        {"0=3", true, 0, 0},
        {"3.5", false, 3.5, 0},
        {"-2.5 X", false, -2.5, 0},
        {"[5]", false, 0, kErrUnexpectedCharacter},
        {"[1000]=1", false, 0, kErrIndexOutOfRange},
        {"12.5=3", false, 0, kErrNoDecimalPointAllowed},
        {"-1=3", false, 0, kErrNoNegativeAllowed},
        {"-99999999999=3", false, 0, kErrNoNegativeAllowed},
        {"99999999999=3", false, 0, kErrIndexOutOfRange},
    };
    for (const auto& c : cases) {
        FileParser parser(FileParser::kMdiText, c.text);
        // Start values that no row expects, so an output the reader forgot to set is noticed.
        int index = -7;
        double value = -7;
        bool isIndex = false;
        EXPECT_EQ(ErrorOf([&] { isIndex = ReadIndexOrValue(parser, index, value); }), c.error) << c.text;
        if (c.error == 0) {
            EXPECT_EQ(isIndex, c.isIndex) << c.text;
            EXPECT_EQ(isIndex ? index : value, c.result) << c.text;
            if (isIndex) {
                // The "=" is left unread for the caller, who goes on from there.
                EXPECT_EQ(parser.CurrentChar(), '=') << c.text;
            }
        }
    }

    // An expected -1 stands for text that is no switch state: the reader returns false and state
    // ends as -1. "=2" belongs here, as do a missing "=" and an empty text.
    const std::pair<const char*, int> states[] = {{"=1", 1}, {"=0", 0}, {"=2", -1}, {"1", -1}, {"", -1}};
    for (const auto& [text, expected] : states) {
        FileParser parser(FileParser::kMdiText, text);
        int state = -1;
        EXPECT_EQ(ReadSwitchState(parser, state), expected >= 0) << text;
        EXPECT_EQ(state, expected) << text;
    }
    // A fraction is an error, unlike "=2", which is merely reported as no switch state.
    FileParser fraction(FileParser::kMdiText, "=1.5");
    int state = 0;
    EXPECT_EQ(ErrorOf([&] { ReadSwitchState(fraction, state); }), kErrNoDecimalPointAllowed);
}

// The first call passes the blanks on both sides of the semicolon and stops at x. The second also
// moves past the comma to y but returns false, so a false result does not mean that the position
// stayed where it was.
TEST(Separator, SemicolonBetweenBlanks)
{
    FileParser parser(FileParser::kMdiText, " ; x , y");
    EXPECT_TRUE(ReadSeparator(parser));
    EXPECT_EQ(parser.CurrentChar(), 'x');
    parser.Advance();
    EXPECT_FALSE(ReadSeparator(parser));
    EXPECT_EQ(parser.CurrentChar(), 'y');
}

} // namespace
} // namespace talvex

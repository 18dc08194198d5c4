/*
 * Checks the character-level reader under the expression code: numbers, letters, names, quoted
 * texts, comments, labels, line steps and the position recorded with an error. Tests of a single
 * line build the parser straight from a text, while the ParserFile fixture writes bytes to a
 * temporary file and opens that as the main program. Further files go into the same text store
 * behind the program, with line numbers that run on, so several tests check that searches and line
 * steps stay inside their own file. The current line belongs to the store and the recorded error
 * to the parser until it is cleared, which makes the order of calls within a test matter.
 */
#include "interp/FileParser.h"
#include "FormulaParser.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

namespace talvex {
namespace {

using test::ErrorOf;
using test::TempConfigDir;

// Sets what a number may look like against the two permissions, point and sign. A plus is accepted
// even where signs are not permitted, a lone point reads as 0, and blanks are not skipped, neither
// in front of the number nor after its sign.
TEST(FileParser, NumberForms)
{
    struct Case {
        const char* text;
        bool point;
        bool sign;
        double value; // when no error
        int error;
        int endColumn; // read position afterwards
    };
    // The end column shows when a refusal happens. "-5" without permission for a sign is refused
    // after its digits, at column 2, while "1.5" without a point stops in front of the point, at
    // column 1. A lone "-" reports the forbidden sign when signs are refused and the missing
    // number when they are permitted.
    const Case cases[] = {
        {"10", true, true, 10, 0, 2},
        {"-.5", true, true, -0.5, 0, 3},
        {"+7", false, false, 7, 0, 2},
        {".", true, true, 0, 0, 1},
        {"1.25", true, true, 125 * 0.01, 0, 4},
        {"1.234567", true, true, 1234567 / 1e6, 0, 8},
        {"0.1", true, true, 1 * 0.1, 0, 3},
        {"12X", true, true, 12, 0, 2},
        {"3 4", true, true, 3, 0, 1},
        {"-0", false, true, 0, 0, 2},
        {"", true, true, 0, kErrNumberExpected, 0},
        {" 10", true, true, 0, kErrNumberExpected, 0},
        {"-", true, true, 0, kErrNumberExpected, 1},
        {"- 5", true, true, 0, kErrNumberExpected, 1},
        {"X", true, true, 0, kErrNumberExpected, 0},
        {"1.5", false, true, 0, kErrNoDecimalPointAllowed, 1},
        {"1.2.3", true, true, 0, kErrNoDecimalPointAllowed, 3},
        {"-5", true, false, 0, kErrNoNegativeAllowed, 2},
        {"-", false, false, 0, kErrNoNegativeAllowed, 1},
    };
    for (const auto& c : cases) {
        FileParser parser(FileParser::kMdiText, c.text);
        double value = 0;
        EXPECT_EQ(ErrorOf([&] { value = parser.ReadNumber(c.point, c.sign); }), c.error) << c.text;
        if (c.error == 0) {
            // An exact comparison, with no tolerance. The table therefore writes fractions as
            // their digits scaled by a power of ten, 1.234567 as 1234567 / 1e6, to arrive at the
            // same double.
            EXPECT_EQ(value, c.value) << c.text;
        }
        EXPECT_EQ(parser.GetColumn(), c.endColumn) << c.text;
    }

    // Long digit strings: each digit step rounds to a double in extended precision, also past
    // 2^53 where the steps stop being exact.
    for (const std::string digits : {"9007199254740991", "9007199254740993", "12345678901234567890123",
                                     "98765432109876543210.987654321"}) {
        double expected = 0;
        // Counts the digits after the point; -1 means that no point has been seen yet, so the
        // digits of the whole part are not counted.
        int fraction = -1;
        for (const char c : digits) {
            if (c == '.') {
                fraction = 0;
                continue;
            }
            // Multiplying and adding in long double and then casting gives one rounding to double
            // per digit. In 9007199254740993 the last step makes 2^53 + 1, which no double can
            // hold, and the cast brings it to 9007199254740992.
            expected = static_cast<double>(static_cast<long double>(expected) * 10 + (c - '0'));
            if (fraction >= 0)
                ++fraction;
        }
        // The digits after the point are scaled in a single division: the last text has nine of
        // them, so its digits are divided by 10^9 once.
        if (fraction > 0)
            expected /= std::pow(10.0, fraction);
        FileParser parser(FileParser::kMdiText, digits);
        EXPECT_EQ(parser.ReadReal(), expected) << digits;
    }

    // Hundreds of digits overflow a double: a range error, never an infinity.
    FileParser huge(FileParser::kMdiText, std::string(400, '9'));
    // 400 nines are far beyond the largest double, about 1.8e308.
    EXPECT_EQ(ErrorOf([&] { huge.ReadReal(); }), kErrNumberOutOfRange);
    FileParser tiny(FileParser::kMdiText, "0." + std::string(400, '0') + "1");
    // The opposite case is no error: 1e-401 is smaller than any double above zero and simply
    // becomes 0.
    EXPECT_EQ(tiny.ReadReal(), 0.0);
}

TEST(FileParser, LettersNamesAndWords)
{
    // "#" counts as a letter because it opens a variable. Characters that could begin a number get
    // an error of their own, and everything else, including lower case and the end of the line, is
    // an unexpected character.
    const std::pair<const char*, int> letters[] = {
        {"G", 0},
        {"Z", 0},
        {"#", 0},
        {"1", kErrUnexpectedNumber},
        {"+", kErrUnexpectedNumber},
        {"-", kErrUnexpectedNumber},
        {".", kErrUnexpectedNumber},
        {"g", kErrUnexpectedCharacter},
        {" ", kErrUnexpectedCharacter},
        {"", kErrUnexpectedCharacter},
        {"(", kErrUnexpectedCharacter},
    };
    for (const auto& [text, error] : letters) {
        FileParser parser(FileParser::kMdiText, text);
        // The inner comparison runs only when ReadLetter returns; on the failing rows the throw
        // passes it by and only the code is compared.
        EXPECT_EQ(ErrorOf([&] { EXPECT_EQ(parser.ReadLetter(), text[0]); }), error) << text;
    }

    std::string name;
    FileParser names(FileParser::kMdiText, "L10 _a.b-2+ 1x");
    EXPECT_TRUE(names.ReadName(name));
    EXPECT_EQ(name, "L10");
    // The parser stands on the blank after L10. No name there is a plain false, but a digit in
    // that place, as in "1x" below, throws.
    EXPECT_FALSE(names.ReadName(name));
    names.SkipBlanks();
    EXPECT_TRUE(names.ReadName(name));
    EXPECT_EQ(name, "_a.b-2+");
    names.SkipBlanks();
    EXPECT_EQ(ErrorOf([&] { names.ReadName(name); }), kErrUnexpectedNumber);

    // A match is all or nothing: REPEATX differs at its last character and "REPEAT=2;" is longer
    // than the text, and both leave the column at 0. The end of a word is not checked, so REP
    // matches the start of REPEAT and the next match goes on at column 3.
    FileParser words(FileParser::kMdiText, "REPEAT=2");
    EXPECT_FALSE(words.MatchWord("REPEATX"));
    EXPECT_EQ(words.GetColumn(), 0);
    EXPECT_FALSE(words.MatchWord("REPEAT=2;"));
    EXPECT_EQ(words.GetColumn(), 0);
    EXPECT_FALSE(words.AtLineEnd());
    EXPECT_TRUE(words.MatchWord("REP"));
    EXPECT_EQ(words.GetColumn(), 3);
    EXPECT_TRUE(words.MatchWord("EAT=2"));
    EXPECT_TRUE(words.AtLineEnd());
}

TEST(FileParser, QuotedTexts)
{
    struct Case {
        const char* text;
        const char* result;
        int error;
        int errorColumn;
    };
    // The last number is the column of the error mark. A bad escape is marked at the character
    // after the backslash, column 3 for the t, whereas a missing closing quote is marked where the
    // text began, column 0.
    const Case cases[] = {
        {"\"abc\" x", "abc", 0, 0},
        {"\"a\\nb\"", "a\nb", 0, 0},
        {"\"\"", "", 0, 0},
        {"\"a\\tb\"", nullptr, kErrUnexpectedCharacter, 3},
        {"\"abc", nullptr, kErrQuotedTextExpected, 0},
        {"\"abc\\", nullptr, kErrQuotedTextExpected, 0},
        {"abc\"", nullptr, kErrQuotedTextExpected, 0},
    };
    for (const auto& c : cases) {
        FileParser parser(FileParser::kMdiText, c.text);
        std::string result;
        EXPECT_EQ(ErrorOf([&] { result = parser.ReadQuotedText(); }), c.error) << c.text;
        if (c.error == 0) {
            EXPECT_EQ(result, c.result);
        } else {
            int line = 0, column = 0, length = 0;
            parser.GetErrorPosition(line, column, length);
            EXPECT_EQ(line, 1);
            EXPECT_EQ(column, c.errorColumn) << c.text;
        }
    }
}

// Gives each test one parser and a directory for its files. Open can be called repeatedly: it
// overwrites prog.nc and loads it into the same parser, so a reference from an earlier call then
// shows the new program.
class ParserFile : public ::testing::Test {
protected:
    // A parser standing on line 1 of a file holding the bytes.
    FileParser& Open(const std::string& bytes)
    {
        parser_.NewMainFile(dir_.Write("prog.nc", bytes).string());
        return parser_;
    }

    // Declared before the parser so that the directory outlives it.
    TempConfigDir dir_;
    FileParser parser_;
};

TEST_F(ParserFile, CommentsSpanLines)
{
    FileParser& p = Open("  (first\nsecond line of it\n)G1 (x) (y)\tX1\n( open\n\n   still open\n");
    p.SkipBlanksAndComments();
    EXPECT_EQ(p.GetCurrentLine(), 3);
    EXPECT_EQ(p.GetColumn(), 1);
    EXPECT_EQ(p.ReadLetter(), 'G');
    EXPECT_EQ(p.ReadUnsignedInt(), 1);
    p.SkipBlanksAndComments();
    EXPECT_EQ(p.GetColumn(), 12);
    EXPECT_EQ(p.ReadLetter(), 'X');

    // Open at the end of the file: reported where it was opened.
    ASSERT_TRUE(p.NextLine());
    EXPECT_EQ(ErrorOf([&] { p.SkipBlanksAndComments(); }), kErrMissingBracket);
    int line = 0, column = 0, length = 0;
    p.GetErrorPosition(line, column, length);
    EXPECT_EQ(line, 4);
    EXPECT_EQ(column, 0);
    EXPECT_EQ(length, 1);
}

TEST_F(ParserFile, BlanksControlBytesAndByteOrderMarkAreSkipped)
{
    // Columns count bytes of the stored line, skipped ones included: three for the byte order
    // mark, then 01, a blank, a tab and A0, which puts G at column 7.
    FileParser& p = Open("\xEF\xBB\xBF\x01 \t\xA0G0\n   \n(only a comment)\n");
    p.SkipBlanksAndComments();
    EXPECT_EQ(p.CurrentChar(), 'G');
    EXPECT_EQ(p.GetColumn(), 7);
    ASSERT_TRUE(p.NextLine());
    p.SkipBlanksAndComments();
    EXPECT_TRUE(p.AtLineEnd());
    ASSERT_TRUE(p.NextLine());
    p.SkipBlanksAndComments();
    EXPECT_TRUE(p.AtLineEnd());
    EXPECT_FALSE(p.NextLine());
    EXPECT_EQ(p.GetCurrentLine(), 0);
}

TEST_F(ParserFile, LabelL1IsNotFoundOnL10)
{
    struct Case {
        const char* label;
        int line; // 0: not found
    };
    const Case cases[] = {
        {"L1", 6}, {"L10", 2}, {"L1A", 3}, {"L1.", 8}, {"%", 4}, {"L2", 7}, {"L", 0}, {"", 1},
    };
    const std::string program = "G0\n L10\nL1A\n  %\nL1_x\n(c) L1 (start)\nL2(x)\nL1.\n";
    for (const auto& c : cases) {
        FileParser& p = Open(program);
        if (c.line != 0) {
            EXPECT_TRUE(p.SkipToLabel(c.label, false)) << c.label;
            EXPECT_EQ(p.GetCurrentLine(), c.line) << c.label;
        } else {
            // With true as the second argument a missing label is a plain false and the parser is
            // left on no line; with false, as further down, it throws.
            EXPECT_FALSE(p.SkipToLabel(c.label, true)) << c.label;
            EXPECT_EQ(p.GetCurrentLine(), 0);
        }
    }
    FileParser& p = Open(program);
    p.SkipToLabel("%", false);
    // The parser stops on the "%" itself but behind any other label: after "(c) L1" the column is
    // 6.
    EXPECT_EQ(p.CurrentChar(), '%');
    p.SkipToLabel("L1", false);
    EXPECT_EQ(p.GetColumn(), 6); // just after the label

    Open(program);
    // A missing "%" has its own error code, apart from the one for ordinary labels.
    EXPECT_EQ(ErrorOf([&] { parser_.SkipToLabel("L9", false); }), kErrLabelNotFound);
    Open("G0\n");
    EXPECT_EQ(ErrorOf([&] { parser_.SkipToLabel("%", false); }), kErrMissingPercent);
}

// The start line needs "%" as the first thing after blanks and comments, so "G0 %" does not count.
// A comment left open to the end of the file gives false here and no error.
TEST_F(ParserFile, StartLineOfTheMainFileOnlyAndThePlaceKept)
{
    const struct {
        const char* bytes;
        bool found;
    } cases[] = {
        {"G0\n  %\nG1\n", true},
        {"(first\nlines) % G0\n", true},
        {"G0 %\nG1\n", false},
        {"G0\nG1\n", false},
        {"", false},
        {"( open\nG0\n", false}, // a comment open to the end
    };
    for (const auto& c : cases)
        EXPECT_EQ(HasStartLine(Open(c.bytes)), c.found) << c.bytes;

    // A "%" in a file loaded after the program is none of the program's.
    FileParser& p = Open("G0\nG1\nG2\n");
    p.GetTextControl()->LoadFile(dir_.Write("sub.txt", "%\nG0\n").string());
    p.GotoLine(2);
    EXPECT_FALSE(HasStartLine(p));
    ASSERT_TRUE(p.NextLine());
    EXPECT_EQ(p.GetCurrentLine(), 3);
    EXPECT_STREQ(p.GetCurrentText(), "G2");
}

// Follows the recorded error through three failures in a row, in the program and in a second file,
// and then clears it.
TEST_F(ParserFile, ErrorsCarryLineWithinTheirFileAndColumn)
{
    FileParser& p = Open("%\nG1 X 10\n");
    const std::string sub = dir_.Write("sub.txt", "%\nG0\nG1 Y1.2.3\n").string();
    const int subFirst = p.GetTextControl()->LoadFile(sub);
    ASSERT_EQ(subFirst, 5);

    // A blank between letter and number: the number is missing.
    p.GotoLine(2);
    p.SkipBlanksAndComments();
    p.ReadLetter();
    p.SkipBlanksAndComments();
    EXPECT_EQ(p.ReadUnsignedInt(), 1);
    p.SkipBlanksAndComments();
    EXPECT_EQ(p.ReadLetter(), 'X');
    // The number has to follow its letter directly. X is at column 3 and reading stopped at column
    // 4, so one character is marked.
    EXPECT_EQ(ErrorOf([&] { p.ReadReal(); }), kErrNumberExpected);
    int line = 0, column = 0, length = 0;
    p.GetErrorPosition(line, column, length);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(column, 3);
    EXPECT_EQ(length, 1);
    EXPECT_FALSE(p.IsOk());
    EXPECT_FALSE(p.IsLineValid());
    EXPECT_EQ(p.GetErrorCode(), kErrNumberExpected);

    // A range error after a first error keeps the first position; any other code moves it.
    p.GotoLine(subFirst + 2);
    EXPECT_EQ(ErrorOf([&] { RaiseParserError(p, kErrNumberOutOfRange); }), kErrNumberOutOfRange);
    p.GetErrorPosition(line, column, length);
    EXPECT_EQ(line, 2);
    EXPECT_EQ(p.GetErrorCode(), kErrNumberExpected);

    p.SkipBlanks();
    p.ReadLetter();
    p.ReadUnsignedInt();
    p.SkipBlanks();
    p.ReadLetter();
    // Y stands at column 3 and the second point at column 7, so the mark covers the four
    // characters "Y1.2".
    EXPECT_EQ(ErrorOf([&] { p.ReadReal(); }), kErrNoDecimalPointAllowed);
    p.GetErrorPosition(line, column, length);
    EXPECT_EQ(line, 3); // the third line of the sub-program file
    EXPECT_EQ(column, 3);
    EXPECT_EQ(length, 4);
    EXPECT_EQ(p.GetErrorCode(), kErrNoDecimalPointAllowed);

    p.ClearError();
    EXPECT_TRUE(p.IsOk());
    EXPECT_EQ(p.GetErrorCode(), 0);
    p.GetErrorPosition(line, column, length);
    EXPECT_EQ(line, 0);
}

// The second file lies behind the program in the same store, and running on into it would execute
// lines that were not called. At the end the parser stands on no line: number 0, an empty text,
// and further steps stay false.
TEST_F(ParserFile, NextLineStopsAtTheEndOfItsFile)
{
    FileParser& p = Open("%\nG0\n");
    p.GetTextControl()->LoadFile(dir_.Write("sub.txt", "G1\n").string());
    p.GotoLine(2);
    EXPECT_EQ(p.CurrentChar(), 'G');
    EXPECT_FALSE(p.NextLine());
    EXPECT_EQ(p.GetCurrentLine(), 0);
    EXPECT_TRUE(p.AtLineEnd());
    EXPECT_EQ(p.CurrentChar(), '\0');
    EXPECT_FALSE(p.NextLine());
}

TEST_F(ParserFile, SubFileParserSharesTheStoreAndItsCurrentLine)
{
    FileParser& p = Open("%\nA\nB\nC\n");
    p.GotoLine(2);
    FileParser sub(FileParser::kSubFile, p);
    EXPECT_EQ(sub.GetTextControl(), p.GetTextControl());
    EXPECT_EQ(sub.GetCurrentLine(), 2);
    EXPECT_EQ(sub.GetFileName(), p.GetFileName());
    ASSERT_TRUE(sub.NextLine());
    EXPECT_EQ(sub.GetCurrentLine(), 3);
    // The store's one current line moved on: the main parser continues after it.
    ASSERT_TRUE(p.NextLine());
    EXPECT_EQ(p.GetCurrentLine(), 4);
    EXPECT_STREQ(p.GetCurrentText(), "C");
}

// Opening a missing file does not throw. The failure shows only in the store's error, and the
// parser then behaves as it does at the end of a file.
TEST_F(ParserFile, MissingMainFileLeavesNoLine)
{
    parser_.NewMainFile((dir_.Root() / "missing.nc").string());
    EXPECT_EQ(parser_.GetCurrentLine(), 0);
    EXPECT_EQ(parser_.GetTextControl()->GetError(), TextControl::kCannotOpen);
    EXPECT_TRUE(parser_.AtLineEnd());
    EXPECT_FALSE(parser_.NextLine());
}

// For a typed line the file name is the text between the quotes, with the label part kept, or the
// whole line when it has no quotes.
TEST(FileParser, MdiFileName)
{
    EXPECT_EQ(FileParser(FileParser::kMdiText, "CALL \"sub.txt\"").GetFileName(), "sub.txt");
    EXPECT_EQ(FileParser(FileParser::kMdiText, "CALL \"L1@sub.txt\" (x)").GetFileName(), "L1@sub.txt");
    EXPECT_EQ(FileParser(FileParser::kMdiText, "G0 X0").GetFileName(), "G0 X0");
    FileParser mdi(FileParser::kMdiText, "G0 X0");
    EXPECT_EQ(mdi.GetCurrentLine(), 1);
    EXPECT_EQ(mdi.CurrentChar(), 'G');
}

TEST(FileParser, PlainParserHasNoVariables)
{
    FileParser parser(FileParser::kMdiText, "X");
    EXPECT_EQ(ErrorOf([&] { parser.ReadVariable(); }), kErrNumberExpected);
}

} // namespace
} // namespace talvex

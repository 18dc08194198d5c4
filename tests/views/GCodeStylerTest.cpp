/*
 * Checks how G-code text is split into styles, one style per byte, and how styles map to their
 * settings. Styled runs GCodeStyler::StyleText over a whole text once, and StyleOf then looks
 * tokens up in it, from a position that the caller keeps. One test walks a single program in text
 * order, another styles a table of separate lines. The rest call the styler directly, for the
 * state passed from line to line and for bytes outside ASCII, or check the settings functions.
 */
#include "views/GCodeStyler.h"

#include <gtest/gtest.h>
#include <set>
#include <string>
#include <string_view>
#include <vector>

using namespace std::string_literals;

namespace talvex {
namespace {

// The style of a token of the text, found after `from`; fails when its bytes differ in style.
struct Styled {
    std::string text;
    // Runs parallel to text: styles[i] belongs to the byte text[i], so a position found in one
    // indexes the other.
    std::vector<std::uint8_t> styles;

    // Members are initialised in the order of their declaration, so text must stay declared before
    // styles: StyleText reads the member after the argument was moved into it.
    explicit Styled(std::string program) : text(std::move(program)), styles(GCodeStyler::StyleText(text)) {}

    // On a match, `from` moves behind the token, so asking again for a repeated token finds its
    // next occurrence. If nothing is found, `from` stays where it was and -1 is returned. The
    // token must not be empty, since the result is read at its first byte.
    int StyleOf(std::string_view token, std::size_t& from) const
    {
        const std::size_t at = text.find(token, from);
        if (at == std::string::npos) {
            ADD_FAILURE() << "no token " << token;
            return -1;
        }
        // Moved before the styles are compared, so a token with mixed styles does not upset the
        // search for the tokens after it.
        from = at + token.size();
        for (std::size_t i = at; i < at + token.size(); ++i)
            if (styles[i] != styles[at]) {
                ADD_FAILURE() << "token " << token << " has two styles";
                return -1;
            }
        return styles[at];
    }
};

TEST(GCodeStyler, EachTokenKindOfASmallProgram)
{
    // The line ends differ on purpose of coverage: "\n", one "\r\n" and a lone "\r" inside the
    // comment that goes on in the next line.
    const Styled program("%\n"
                         "Simulation\n"
                         "start_here (a label)\n"
                         "N10 G1 X-10.5 F500 S12000 T3 M3\n"
                         "G54 M98 P100 M30\n"
                         "#5=ABS(#1+2)*P3 (result)\n"
                         "IF #I4=1 & !(#O2=0) | #N7=1 THEN\n"
                         "PRINT >1; \"a\\nb\";%2;#5\n"
                         "SKIP start_here\n"
                         "ENDIF\r\n"
                         "(open comment\r"
                         " continued) G0 Z5 lower\n");
    // Entries must stand in the order of the program, because each search starts where the last
    // match ended; text between two entries may be left out. The same letters can get different
    // styles by place: "P" after M98 is a parameter word with a separate number, while "P3" inside
    // the formula is one variable.
    const struct {
        std::string_view token;
        GCodeStyle style;
    } expected[] = {
        {"%", kStyleActive},          {"Simulation", kStyleActive},  {"start_here", kStyleLabel},
        {"(a label)", kStyleComment}, {"N10", kStyleLineNr},         {" ", kStyleDefault},
        {"G1", kStyleMovingG},        {"X", kStyleCoord},            {"-10.5", kStyleNumber},
        {"F", kStyleFeed},            {"500", kStyleNumber},         {"S", kStyleSpindle},
        {"12000", kStyleNumber},      {"T3", kStyleTool},            {"M3", kStyleM},
        {"G54", kStyleNonMovingG},    {"M98", kStyleControlM},       {"P", kStyleParam},
        {"100", kStyleNumber},        {"M30", kStyleControlM},       {"#5", kStyleVariable},
        {"=", kStyleOperator},        {"ABS", kStyleIdentifier},     {"(", kStyleOperator},
        {"#1", kStyleVariable},       {"+", kStyleOperator},         {"2", kStyleNumber},
        {")", kStyleOperator},        {"P3", kStyleVariable},        {"(result)", kStyleComment},
        {"IF", kStyleKeyword1},       {"#I4", kStyleInput},          {"&", kStyleOperator},
        {"!(", kStyleOperator},       {"#O2", kStyleOutput},         {"|", kStyleOperator},
        {"#N7", kStyleSpecial},       {"THEN", kStyleKeyword1},      {"PRINT", kStyleKeyword2},
        {">1", kStyleSpecial},        {"\"a", kStyleString},         {"\\n", kStyleSpecial},
        {"b\"", kStyleString},        {";", kStyleOperator},         {"%2", kStyleSpecial},
        {"#5", kStyleVariable},       {"SKIP", kStyleKeyword1},      {"start_here", kStyleLabel},
        {"ENDIF", kStyleKeyword1},    {"\r\n", kStyleDefault},       {"(open comment", kStyleComment},
        {" continued)", kStyleComment}, {"G0", kStyleMovingG},       {"Z", kStyleCoord},
        {"lower", kStyleDefault},
    };
    // One position is shared by all entries. It makes the later "#5" match the one in the PRINT
    // line and not the assignment before it.
    std::size_t from = 0;
    for (const auto& item : expected)
        EXPECT_EQ(program.StyleOf(item.token, from), item.style) << item.token;

    // Counts the styles of all bytes, also of those not listed above. A style that no byte gets
    // leaves the set too small, so a new style needs a token in the program.
    const std::set<int> used(program.styles.begin(), program.styles.end());
    EXPECT_EQ(used.size(), static_cast<std::size_t>(kGCodeStyleCount)); // every style has a use
}

TEST(GCodeStyler, BracketsOfFormulasAreNotComments)
{
    // Each line is styled alone, and the token is its first occurrence there. A comment is given
    // whole, as "(note)", because all its bytes share one style; a bracket of a formula is given
    // as "(" alone, since the variables and numbers behind it have other styles.
    const struct {
        std::string_view line, token;
        GCodeStyle style;
    } cases[] = {
        {"X=(5+1)", "(", kStyleOperator},        // an operand is expected: a bracket
        {"X=5(note)", "(note)", kStyleComment},  // the formula has ended
        {"X=5 (note)", "(note)", kStyleComment}, // a blank ends a formula
        {"X=5Y3", "Y", kStyleCoord},             // the next word follows directly
        {"Y=X+1", "X", kStyleVariable},          // a letter in a formula is a variable
        {"G1 X10 UNTIL #I3=1 (sensor)", "(sensor)", kStyleComment},
        {"IF (#1>0) & (#2<1) THEN", "(", kStyleOperator},
        {"#[#1+1]=2", "[", kStyleOperator},
        {"I=5", "I", kStyleParam}, // "I" followed by "=" is a word, not the keyword IF
        {"REPEAT=3", "REPEAT", kStyleKeyword1},
        {"REPEAT=3", "3", kStyleNumber},
        {"CALL \"A@sub.txt\"", "\"A@sub.txt\"", kStyleString},
        {"LOGFILE \"x.txt\";1", "LOGFILE", kStyleKeyword2},
        {"ASKMULTI \"t\";\"p\"", "ASKMULTI", kStyleKeyword2},
        {"QUIET G1 X1", "QUIET", kStyleKeyword2},
        {"RETURN", "RETURN", kStyleKeyword1},
        {"Finish", "Finish", kStyleActive},
        {"O100", "O100", kStyleLabel},
        {"L10", "L", kStyleParam}, // a word, not a label
        {"G1 O100", "O", kStyleParam},
        {"G1 xyz", "xyz", kStyleDefault}, // lower case: not a word
        {"PRINT \"unclosed", "\"unclosed", kStyleString},
    };
    for (const auto& item : cases) {
        const Styled line{std::string(item.line)};
        std::size_t from = 0;
        EXPECT_EQ(line.StyleOf(item.token, from), item.style) << item.line << " / " << item.token;
    }
}

// StyleLine takes the state in which a line begins and returns the one in which it ends, so the
// caller must hand each result to the next line. The entries checked are offsets in the line
// styled last: in ") G0" the bracket is byte 0 and the G byte 2.
TEST(GCodeStyler, AnOpenCommentCarriesOverToTheNextLine)
{
    std::vector<std::uint8_t> styles;
    EXPECT_EQ(GCodeStyler::StyleLine("G1 (first\n", GCodeStyler::kNormal, styles), GCodeStyler::kInComment);
    EXPECT_EQ(GCodeStyler::StyleLine("still comment\n", GCodeStyler::kInComment, styles),
              GCodeStyler::kInComment);
    EXPECT_EQ(styles[0], kStyleComment);
    EXPECT_EQ(GCodeStyler::StyleLine(") G0", GCodeStyler::kInComment, styles), GCodeStyler::kNormal);
    EXPECT_EQ(styles[0], kStyleComment);
    EXPECT_EQ(styles[2], kStyleMovingG);
}

TEST(GCodeStyler, OneStylePerByteWhateverTheBytes)
{
    // The s suffix keeps the length of the literal. Built from a plain char pointer, the string
    // would end at the zero byte and lose the M3 that the last style check relies on.
    const std::string bytes = "G1 (\xe4\xf6\xfc) X\xff\x01 \"\xc3\xa4\" \0 M3"s;
    const auto styles = GCodeStyler::StyleText(bytes);
    // Asserted, not just expected, because the checks below use positions in bytes as indices into
    // styles.
    ASSERT_EQ(styles.size(), bytes.size());
    EXPECT_EQ(styles[bytes.find('\xe4')], kStyleComment);
    EXPECT_EQ(styles[bytes.find('\xc3')], kStyleString);
    EXPECT_EQ(styles[bytes.find('\xff')], kStyleDefault);
    EXPECT_EQ(styles.back(), kStyleM);
    EXPECT_TRUE(GCodeStyler::StyleText("").empty());
}

// Two styles borrow the settings of another one, and the loop demands that all others map to
// themselves.
TEST(GCodeStyler, SettingsOfEachStyle)
{
    EXPECT_EQ(StyleSettingsIndex(kStyleDefault), kStyleComment);
    EXPECT_EQ(StyleSettingsIndex(kStyleIdentifier), kStyleActive);
    for (int style = 0; style < kGCodeStyleCount; ++style) {
        if (style != kStyleDefault && style != kStyleIdentifier) {
            EXPECT_EQ(StyleSettingsIndex(style), style);
        }
    }

    // Values 0 to 3 act as two bits, 1 for italic and 2 for bold, so 3 gives both. Other values
    // are refused as a whole, not masked: 5 has the italic bit set, yet neither apply nor italic
    // is true.
    const struct {
        int value;
        bool apply, italic, bold;
    } cases[] = {{0, true, false, false}, {1, true, true, false}, {2, true, false, true},
                 {3, true, true, true},   {5, false, false, false}, {-1, false, false, false}};
    for (const auto& item : cases) {
        const StyleEmphasis emphasis = EmphasisOfStyleValue(item.value);
        EXPECT_EQ(emphasis.apply, item.apply) << item.value;
        EXPECT_EQ(emphasis.italic, item.italic) << item.value;
        EXPECT_EQ(emphasis.bold, item.bold) << item.value;
    }
}

} // namespace
} // namespace talvex

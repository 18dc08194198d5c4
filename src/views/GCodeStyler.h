#pragma once
// Colouring of G-code in the program dialect: one style number 0..23 per byte, in the order of the
// token classes of the GUI settings (kTokenClassNames). Free of the GUI toolkit so that the rules
// are tested without a display; the styled text control applies the result.
//
// What each style marks:
//   0 DEFAULT       blanks, line ends and anything the reader does not take (lower-case letters...)
//   1 ACTIVE        where a run starts: "%" opening a line, the labels "Simulation" and "Finish"
//   2 COMMENT       "(" up to ")", continued over line ends while open
//   3 STRING        quoted texts (PRINT, CALL, LOGFILE, ASK...)
//   4 LINENR        N words
//   5 LABEL         other labels opening a line ("O100", "Start"), the label after SKIP
//   6 FEED          F          7 SPINDLE  S          8 TOOL  T, D, H
//   9 PARAM         the other address letters (E, I, J, K, L, O, P, Q, R)
//  10 KEYWORD1      flow: IF THEN ELSE ENDIF REPEAT NEXT CALL SKIP REWIND EXIT RETURN UNTIL
//  11 KEYWORD2      PRINT LOGFILE CLS QUIET ASKBOOL ASKINT ASKFLT ASKMULTI ASKVAL
//  12 MOVINGGS      G codes that move: 0-3, 28, 73, 74, 79, 81-89 (letter and number)
//  13 NONEMOVINGGS  every other G code
//  14 CONTROLMS     M codes of program flow: 0, 1, 2, 30, 98, 99 (letter and number)
//  15 MS            every other M code
//  16 COORD         axis letters X Y Z A B C U V W
//  17 NUMBER        numbers, with their sign after an address letter
//  18 OPERATOR      operators, brackets of formulas and conditions, "=", ";"
//  19 IDENTIFIER    function names of formulas (ABS, SIN, ... ROUND)
//  20 INPUT         "#I" and its index   21 OUTPUT "#O" and its index
//  22 VARIABLE      "#" and its number, letters and P0..P9 read as variables in formulas
//  23 SPECIAL       "#N" logic nets, escapes in quoted texts, ">1" and "%n" of a print list
#include <cstdint>
#include <string_view>
#include <vector>

namespace talvex {

enum GCodeStyle : std::uint8_t {
    kStyleDefault = 0,
    kStyleActive,
    kStyleComment,
    kStyleString,
    kStyleLineNr,
    kStyleLabel,
    kStyleFeed,
    kStyleSpindle,
    kStyleTool,
    kStyleParam,
    kStyleKeyword1,
    kStyleKeyword2,
    kStyleMovingG,
    kStyleNonMovingG,
    kStyleControlM,
    kStyleM,
    kStyleCoord,
    kStyleNumber,
    kStyleOperator,
    kStyleIdentifier,
    kStyleInput,
    kStyleOutput,
    kStyleVariable,
    kStyleSpecial,
};
inline constexpr int kGCodeStyleCount = 24;

class GCodeStyler {
public:
    // What carries over from one line to the next.
    enum LineState : int { kNormal = 0, kInComment = 1 };

    // Styles one line, which may end with its line break (CR, LF or both). Writes one style per
    // byte into styles (resized to the line) and returns the state after the line.
    static int StyleLine(std::string_view line, int stateBefore, std::vector<std::uint8_t>& styles);

    // Styles a whole text, line by line.
    static std::vector<std::uint8_t> StyleText(std::string_view text, int stateBefore = kNormal);
};

// The settings pair (index into the GUI settings' colours and style values) whose look a style
// takes: DEFAULT looks like COMMENT and IDENTIFIER like ACTIVE; every other style has its own.
int StyleSettingsIndex(int style);

// Emphasis of a style value of the settings: 0 plain, 1 italic, 2 bold, 3 bold italic; any other
// value changes nothing (the font stays as made).
struct StyleEmphasis {
    bool apply = false;
    bool italic = false;
    bool bold = false;
};
StyleEmphasis EmphasisOfStyleValue(int value);

// The order in which the styles are set up.
inline constexpr int kStyleSetupOrder[kGCodeStyleCount] = {0,  2,  1,  19, 3,  4,  5,  6,  7,  8,  9,  10,
                                                           11, 12, 13, 14, 15, 16, 17, 18, 20, 21, 22, 23};

} // namespace talvex

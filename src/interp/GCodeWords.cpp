// Reading the words of a line and applying each at once, in the order in which they stand.
#include "interp/GCodeParser.h"

#include "core/Logging.h"
#include "core/MessageList.h"
#include "core/Translate.h"
#include "interp/FrontEnd.h"
#include "machine/AxisConfig.h"
#include "machine/AxisParameters.h"
#include "machine/MachineCommand.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"

#include <cmath>
#include <limits>

namespace talvex {

namespace {

constexpr int kLogWords = 0x22;

// These codes compete for the one motion place of a line. G51 and G68 are absent because
// ApplyGWord first enters them in their modal group and then gives them the same place.
bool IsMotionColumn(int g)
{
    switch (g) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
    case 10:
    case 28:
    case 52:
    case 63:
    case 65:
    case 66:
    case 73:
    case 74:
    case 92:
        return true;
    default:
        return g >= 79 && g <= 89;
    }
}

// M words outside this list end in an error as soon as they are read. 99 has to stay in it, since
// RETURN is turned into M99 and passes the same test.
bool IsAllowedM(int m)
{
    switch (m) {
    case 14:
    case 15:
    case 30:
    case 46:
    case 47:
    case 50:
    case 51:
    case 53:
    case 60:
    case 61:
    case 66:
    case 98:
    case 99:
        return true;
    default:
        return (m >= 0 && m <= 11) || (m >= 41 && m <= 44);
    }
}

} // namespace

// Delivers one word per call and returns false at the line end or once the line has failed. The
// code is either the letter itself or a keyword constant; index stays -1 unless a # variable, an
// output or an indexed P was read. Nothing is applied here: SetVariable hands each result to
// ApplyWord before it asks for the next, so a formula sees the values assigned earlier on the
// line.
bool GCodeParser::ReadWord(int& code, int& index, double& value)
{
    index = -1;
    value = 0;
    code = kWordEnd;
    SkipBlanksAndComments();
    if (AtLineEnd())
        return false;
    const char letter = ReadLetter();
    // A line that has failed is not read on (a range error alone does not count).
    if (!IsLineValid() && GetErrorCode() != kErrNumberOutOfRange)
        return false;
    code = letter;

    // Keywords and forms recognised before an "=".
    switch (letter) {
    case 'R':
        // ReadLetter has already taken the R, so just the rest of the keyword is matched. RETURN
        // then goes on as an ordinary M99, and a second M word on the line is refused.
        if (MatchWord("ETURN")) {
            code = 'M';
            value = 99;
            SkipBlanksAndComments();
            return true;
        }
        if (MatchWord("EPEAT=")) {
            code = kKeyRepeat;
            value = ReadExpression(*this);
            return true;
        }
        if (MatchWord("EWIND")) {
            code = kKeyRewind;
            return true;
        }
        break;
    case '#':
        if (CurrentChar() == 'I')
            RaiseParserError(*this, kErrAssignToInput);
        if (CurrentChar() == 'O') {
            Advance();
            code = kKeyOutput;
        } else {
            code = kKeyAssign;
        }
        // A true result means an index was found; a plain number after # is not enough and raises
        // the error.
        if (!ReadIndexOrValue(*this, index, value))
            RaiseParserError(*this, kErrIndexExpected);
        break;
    case 'P':
        if (MatchWord("RINT")) {
            code = kKeyPrint;
            LogMessage(0x24, "PRINT...");
            SkipBlanks();
            if (CurrentChar() == '>') {
                Advance();
                if (CurrentChar() != '1')
                    RaiseParserError(*this, kErrPrintRedirectionExpected);
                Advance();
                printRedirection_ = 1;
                if (!ReadSeparator(*this))
                    RaiseParserError(*this, kErrSemicolonExpected);
            } else {
                printRedirection_ = 0;
            }
            texts_[kTextMessage] = ReadPrintList(*this);
            return true;
        }
        // P has three forms: P= goes to the formula code below, a plain number is finished here,
        // and an index from 0 to 9 is kept so that an assignment may follow.
        if (CurrentChar() != '=') {
            int n = -1;
            double v = 0;
            if (!ReadIndexOrValue(*this, n, v)) {
                value = v;
                return true;
            }
            if (n > 9)
                RaiseParserError(*this, kErrIndexOutOfRange);
            index = n;
        }
        break;
    default:
        break;
    }

    // A value given as a formula (any letter: X=#1*2, F=#5, G=#3), or an assignment.
    if (CurrentChar() == '=') {
        // The position still stands on the "=" when ReadSwitchState is called, while the other
        // branch steps over it before reading the formula. The output number must be 1 to 999.
        if (code == kKeyOutput) {
            if (index < 1 || index > 999)
                RaiseParserError(*this, kErrIndexOutOfRange);
            int state = 0;
            if (!ReadSwitchState(*this, state))
                RaiseParserError(*this, kErrSwitchStateExpected);
            value = state;
        } else {
            Advance();
            value = ReadExpression(*this);
        }
        return true;
    }

    ReadKeywordWord(code, value, letter);
    return true;
}

// The keywords by their first letter, else a plain number directly after the letter.
void GCodeParser::ReadKeywordWord(int& code, double& value, char letter)
{
    struct Keyword {
        char first;
        const char* rest;
        int code;
        bool arguments; // read at once by the keyword's own reader
    };
    // The first match wins, so a keyword that begins with the whole text of another must stand
    // before it. RETURN, REPEAT, REWIND and PRINT are handled earlier, in ReadWord.
    static constexpr Keyword kKeywords[] = {
        {'A', "SKBOOL", kKeyAskBool, true}, {'A', "SKINT", kKeyAskInt, true},
        {'A', "SKFLT", kKeyAskFlt, true},   {'A', "SKMULTI", kKeyAskMulti, true},
        {'A', "SKVAL", kKeyAskVal, true},   {'C', "ALL", kKeyCall, true},
        {'C', "LS", kKeyCls, false},        {'E', "NDIF", kKeyEndif, false},
        {'E', "LSE", kKeyElse, false},      {'E', "XIT", kKeyExit, false},
        {'I', "F", kKeyIf, true},           {'L', "OGFILE", kKeyLogfile, true},
        {'N', "EXT", kKeyNext, false},      {'Q', "UIET", kKeyQuiet, false},
        {'S', "KIP", kKeySkip, true},
    };
    // ReadWord has already read what these words carry, so there is no number left to take.
    if (letter == 'P' || code == kKeyAssign || code == kKeyOutput)
        return;
    for (const Keyword& keyword : kKeywords) {
        if (keyword.first != letter || !MatchWord(keyword.rest))
            continue;
        code = keyword.code;
        if (keyword.arguments)
            ReadKeywordArguments(code);
        return;
    }
    if (letter == 'U' && MatchWord("NTIL")) {
        code = kKeyUntil;
        // The place is kept because ApplyWord may refuse the condition later and then moves back
        // here to report the error.
        untilColumn_ = GetMark();
        SkipBlanksAndComments();
        ParseCondition(*this, condition_, axisLetters_);
        return;
    }
    // No keyword matched, so the letter is a plain word: X12.5 gives 12.5.
    value = ReadReal();
}

// Clears what belongs to a single line, then reads and applies word by word. An error leaves the
// earlier words of the line applied, since there is no rollback here.
void GCodeParser::SetVariable()
{
    lineLetters_ = 0;
    lineKeywords_ = 0;
    lineGroups_ = 0;
    // Only the line's own motion code is cleared; motionG_ is modal and carries over, so a line of
    // bare axis words continues the last motion.
    lineMotionG_ = -1;
    pendingRadiusComp_ = 0;
    lineThcVoltage_ = false;
    lineMapHeight_.reset();
    lineAxisWords_ = {};
    int code = 0;
    int index = -1;
    double value = 0;
    readingWords_ = true;
    try {
        while (ReadWord(code, index, value))
            ApplyWord(code, index, value);
    } catch (...) {
        readingWords_ = false;
        throw;
    }
    readingWords_ = false;
    if (pendingRadiusComp_ != 0) {
        // Taken over and cleared before the call, so an error in SetRadiusComp does not leave the
        // request pending.
        const int g = pendingRadiusComp_;
        pendingRadiusComp_ = 0;
        SetRadiusComp(g);
    }
}

void GCodeParser::ApplyWord(int code, int index, double value)
{
    const MachineSettings& settings = GetMachineSettings();
    switch (code) {
    case kKeyUntil:
        // Words are applied in the order they stand, so the G1 or G4 must come before UNTIL on the
        // same line; a modal G1 from an earlier line is not enough.
        if (lineMotionG_ != 1 && lineMotionG_ != 4) {
            SetMark(untilColumn_);
            RaiseParserError(*this, kErrUntilOnlyG1G4);
        }
        MarkKeyword(code);
        return;
    case kKeyRepeat:
        MarkKeyword(code);
        repeatCount_ = IntegerPart(value);
        return;
    case kKeyAssign:
        // Written as a negated range so that a NaN is refused too. The test comes before the
        // assignment, which keeps a bad system number out of #909.
        if (index == 909 && !(value >= 0.0 && value <= 6.0 && value == std::floor(value)))
            RaiseParserError(*this, kErrNumberOutOfRange);
        SetVarIndexed('#', index, value);
        if (index == 909) {
            // Assigning #909 selects the system like its G word: #909=2 calls SetOffset(55).
            SetOffset(53 + static_cast<int>(value));
            currentOffset_ = static_cast<int>(value);
        }
        return;
    case kKeyOutput:
        // The output number shares lineM_ with the M codes; the keyword mark, not the letter M,
        // tells that the line switches an output.
        lineM_ = index;
        outputState_ = value != 0.0;
        MarkKeyword(code);
        return;
    default:
        break;
    }
    // Keyword constants lie below 'A' and letters from 'A' upwards. A new constant has to keep to
    // that, or it would be taken for a letter.
    if (code < 'A') {
        MarkKeyword(code);
        return;
    }

    const char letter = static_cast<char>(code);
    switch (letter) {
    case 'V':
        if (settings.MachineType == kPlasmaCutter) {
            // On a plasma cutter V is a voltage, not an axis. The limit scales with the divider: a
            // ThcDivider of 50 allows 0 to 500. The letter is cleared again and lineThcVoltage_
            // records the word instead.
            const double v = CheckWordRange('V', value, 0.0, 10.0 * settings.ThcDivider);
            SetVar('V', v);
            ClearLetter('V');
            lineThcVoltage_ = true;
            return;
        }
        SetAxisWord(letter, value);
        return;
    case 'A':
    case 'B':
    case 'C':
    case 'U':
    case 'W':
    case 'X':
    case 'Y':
        SetAxisWord(letter, value);
        return;
    case 'Z':
        // On an L48 line (its L stands first) Z is a map point's height, no target: it moves
        // nothing and is not held to the Z travel.
        if (HasLetter('L') && lineL_ == 48) {
            // The optional tells a height of 0 from no height, so a second Z is caught even after
            // Z0.
            if (lineMapHeight_)
                RaiseParserError(*this, kErrVariableSetTwice);
            lineMapColumns_[2] = GetMark();
            lineMapHeight_ = value * unitFactor_;
            return;
        }
        SetAxisWord(letter, value);
        return;
    case 'D':
        // An ignored D is not marked either, so TrySetTool does not find it on the line and uses
        // the diameter of the table.
        if (!settings.IgnoreD) {
            MarkLetter('D');
            SetVar('D', value);
        }
        return;
    case 'F':
        if (!toolIgnoreF_) {
            const AxisParameters& axes = GetAxisParameters();
            // F is per minute while the axis limits are per second, hence the 60: a PathFeedMax of
            // 100 allows 6000. The unit factor comes first, so in inch mode F10 is checked as 254.
            const double f =
                CheckWordRange('F', value * unitFactor_, 60.0 * axes.PathFeedMin, 60.0 * axes.PathFeedMax);
            SetVar('F', f);
        }
        return;
    case 'G':
        ApplyGWord(IntegerPart(value));
        return;
    case 'H':
        SetVar('H', CheckWordRange('H', value, 0.0, 3600.0));
        return;
    case 'I':
    case 'J':
    case 'K':
        if (letter != 'K' && HasLetter('L') && lineL_ == 48)
            lineMapColumns_[static_cast<std::size_t>(letter - 'I')] = GetMark();
        // The raw number goes out as the variable, while the word used for the geometry is
        // converted: in inch mode I1 gives 1 here and 25.4 below.
        SetVar(letter, value);
        // A map point's column and row are counts, not lengths in inches.
        SetWordUnchecked(letter, HasLetter('L') && lineL_ == 48 ? value : value * unitFactor_);
        return;
    case 'L':
        lineLColumn_ = GetMark();
        // Must be stored before the following words are read, because Z, I, J and K change their
        // meaning when it is 48.
        lineL_ = IntegerPart(value);
        ApplyLWord(lineL_);
        return;
    case 'M':
        if (HasLetter('M'))
            RaiseParserError(*this, kErrMultipleMCodes);
        lineM_ = IntegerPart(value);
        MarkLetter('M');
        if (!IsAllowedM(lineM_))
            RaiseParserError(*this, kErrUnknownMCode);
        return;
    case 'N':
        // The line number has to be the first word. It is set in the parser's own state alone and
        // not sent down the chain, unlike the letters that go through SetVar.
        if (lineLetters_ != 0 || lineKeywords_ != 0)
            RaiseParserError(*this, kErrLineNumberNotAllowed);
        ownState_->SetVarByLetter('N', value);
        MarkLetter('N');
        return;
    case 'O':
        RaiseParserError(*this, kErrOCodeNotAllowed);
    case 'P':
        MarkLetter('P');
        if (index >= 0)
            SetVarIndexed('P', index, value);
        else
            SetVar('P', value);
        return;
    case 'Q':
        MarkLetter('Q');
        SetVar('Q', value);
        return;
    case 'R':
        // The modal code decides, so R is also a radius on a line without a G word after G2 or G3.
        // A G2 on the same line counts only if it stands before the R.
        if (motionG_ == 2 || motionG_ == 3) {
            // The arc radius is a length like I, J and K: in inch mode it meets end points and
            // centres that are already in millimetres.
            SetWordUnchecked('R', value * unitFactor_);
        } else {
            MarkLetter('R');
            SetVar('R', value);
        }
        return;
    case 'S':
        ApplySWord(value);
        return;
    case 'T':
        if (HasLetter('T'))
            RaiseParserError(*this, kErrMultipleTCodes);
        CheckWordRange('T', value, 0.0, 99999999.0);
        return;
    default:
        RaiseParserError(*this, kErrUnsupportedVariable);
    }
}

void GCodeParser::ApplyGWord(int g)
{
    // Claims the line's single motion place, so G1 and G28 together raise an error. The code
    // always becomes the modal motion, but it is sent as the G variable just for G0 to G4 and
    // drill cycles, and not while the tool's lines are skipped.
    const auto motionColumn = [this, g] {
        if (lineMotionG_ >= 0)
            RaiseParserError(*this, kErrMultipleGCodes);
        motionG_ = g;
        lineMotionG_ = g;
        MarkLetter('G');
        if (!toolSkipLines_ && (g < 5 || IsDrillCycle(g))) {
            LogMessage(kLogWords, "SetVariable() G=%d", g);
            SetVar('G', g);
        }
    };
    if (IsMotionColumn(g)) {
        motionColumn();
        return;
    }
    switch (g) {
    case 17:
    case 18:
    case 19:
        UseModalGroup(kGroupPlane);
        // The plane is numbered from 0: G17 gives 0, G18 gives 1 and G19 gives 2.
        plane_ = g - 17;
        return;
    case 20:
    case 21:
        UseModalGroup(kGroupUnits);
        SetInch(g == 20);
        return;
    case 40:
    case 41:
    case 42:
        UseModalGroup(kGroupRadiusComp);
        // G40 needs no D word and acts at once; G41 and G42 wait for SetVariable to finish the
        // line.
        if (g != 40) {
            RequireNoRadiusComp(false);
            // Switched once the line is read: its D word may stand after the G word.
            pendingRadiusComp_ = g;
            return;
        }
        SetRadiusComp(g);
        return;
    case 43:
    case 49:
        UseModalGroup(kGroupToolLength);
        SetToolLengthComp(g == 43);
        return;
    case 50:
        UseModalGroup(kGroupScaling);
        SetScaling(false);
        return;
    case 51:
        UseModalGroup(kGroupScaling);
        // Turning scaling on takes the motion place as well, so G51 cannot share a line with G1.
        // G50 just switches it off.
        motionColumn();
        return;
    case 53:
        nonModalG53_ = true;
        g53MotionDone_ = false;
        // Read before SetOffset below replaces the active system: with system 2 selected the code
        // to return to is 55.
        g53RestoreCode_ = ownState_->GetCurrTransNum() + 53;
        LogMessage(0x803, "ParseLine G53");
        [[fallthrough]];
    case 54:
    case 55:
    case 56:
    case 57:
    case 58:
    case 59:
        UseModalGroup(kGroupCoordinateSystem);
        LogMessage(0x8003, "SetOffset code=%d", g);
        SetOffset(g);
        currentOffset_ = g - 53;
        ReadbackPos();
        return;
    case 61:
    case 62:
    case 64:
        UseModalGroup(kGroupPathMode);
        SetPathMode(g != 61);
        return;
    case 68:
        UseModalGroup(kGroupRotation);
        motionColumn();
        return;
    case 69:
        UseModalGroup(kGroupRotation);
        SetRotation(false);
        return;
    // Accepted without effect, so programs that state these modes still run.
    case 71:
    case 94:
    case 97:
        return;
    case 90:
    case 91:
        UseModalGroup(kGroupDistance);
        SetIncremental(g == 91);
        return;
    default:
        RaiseParserError(*this, kErrUnknownGCode);
    }
}

void GCodeParser::ApplyLWord(int l)
{
    // L must be the first word apart from a line number: N10 L48 passes, X5 L48 does not. L2 after
    // G10 is the exception, because the G word has already marked the line.
    if ((lineLetters_ & ~LetterBit('N')) != 0 || lineKeywords_ != 0) {
        if (l == 2 && motionG_ == 10) {
            MarkLetter('L');
            return;
        }
        RaiseParserError(*this, kErrLNeedsOwnLine);
    }
    switch (l) {
    case 0:
    case 47:
    case 48:
    case 49:
    case 51:
    case 52:
    case 53:
        MarkLetter('L');
        // The machine stands and the state is read back before the L action runs.
        Sync();
        return;
    case 2:
        if (motionG_ == 10)
            return;
        break;
    default:
        break;
    }
    RaiseParserError(*this, kErrUnknownLCode);
}

// The steps build on each other: the imposed speed replaces the word, the tool's limit caps it,
// and the machine range is checked last. With an imposed 18000 and a tool limit of 12000, S5000
// becomes 12000. S0 is never replaced by the imposed speed.
void GCodeParser::ApplySWord(double value)
{
    if (HasLetter('S'))
        RaiseParserError(*this, kErrMultipleSCodes);
    const MachineSettings& settings = GetMachineSettings();
    double s = value;
    if (s != 0.0 && toolFixedSpeed_)
        s = settings.DoReplaceS ? settings.ReplaceSby : toolSpeed_;
    // A limit of 0 means that the tool has none.
    if (toolMaxSpeed_ != 0.0 && toolMaxSpeed_ < s) {
        s = toolMaxSpeed_;
        Print(FormatTranslated("S limited to max. RPM of tool = %f", s));
    }
    s = CheckWordRange('S', s, settings.MinS, settings.MaxS);
    MachineCommand command('S', -1);
    command.value = s;
    chain_->AddCmd(command);
}

// Keeps the parser's own state and the chain in step by giving both the same value; an index of -1
// marks a word without one.
void GCodeParser::SetVar(char letter, double value)
{
    ownState_->SetVarByLetter(letter, value);
    MachineCommand command(letter, -1);
    command.value = value;
    chain_->AddCmd(command);
}

void GCodeParser::SetVarIndexed(char letter, int index, double value)
{
    ownState_->SetVarByWord(letter, index, value);
    MachineCommand command(letter, index);
    command.value = value;
    chain_->AddCmd(command);
}

} // namespace talvex

/*
 * Checks an ISEL NCP program line by line and turns the outcome into a short text. Detect looks
 * for the mark and fixes the output name, and Convert relies on that result: it loads the program
 * into the line reader and hands over to CheckProgram. There ReadBlock pulls words through
 * ReadCommand until the line ends, and a broken rule leaves it as an exception that CheckProgram
 * turns into one output line. The seen-bits live for one line, the program-start state for the
 * whole run.
 */
#include "importers/prefilters/NCP_Filter.h"

#include "core/Logging.h"
#include "core/Translate.h"
#include "importers/ImportFile.h"
#include "interp/Expression.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace talvex {

namespace {

constexpr int kLogNcpFilter = 19;
constexpr std::string_view kNcpMark = "IMF_PBL_V1.0";
constexpr const char* kLineEnd = "\r\n";

// The program start: a letter of its own that no address uses.
constexpr char kProgramStart = '%';
// A keyword that stands for a letter without a number.
constexpr double kNoNumber = -1;

// ReadCommand hands back letter and number as they stand here, so CWABS reaches ReadBlock as G and
// 2, just like a typed G2.
struct Keyword {
    const char* word;
    char letter;
    double number;
};

// Tried in this order among those with the same first letter: the longer CCW and CW forms
// before the shorter ones.
constexpr Keyword kKeywords[] = {
    {"COOLANT", 'M', 0},
    {"CCWHLXABS", 'G', 33},
    {"CWHLXABS", 'G', 22},
    {"CCWABS", 'G', 3},
    {"CWABS", 'G', 2},
    {"IMF_PBL", kProgramStart, kNoNumber},
    {"FASTVEL", 'V', kNoNumber},
    {"FASTABS", 'G', 0},
    {"GETTOOL", 'M', 6},
    {"MOVEABS", 'G', 1},
    {"PLANE", 'G', 17},
    {"SPINDLE", 'M', 3},
    {"VEL", 'F', 0},
};

// Takes only A to Z: D gives 1 << 3. ReadBlock deals with '%' before any call, since its code lies
// below 'A' and would shift by a negative count.
constexpr std::uint32_t Bit(char letter)
{
    return std::uint32_t{1} << (letter - 'A');
}

// These bits go into groupsSeen_, not lettersSeen_, where the same positions stand for D and M.
constexpr std::uint32_t kPlaneGroup = 1u << 3;
constexpr std::uint32_t kDistanceGroup = 1u << 12;

bool InMotionGroup(int g)
{
    static constexpr int kSingles[] = {0, 1, 2, 3, 4, 28, 52, 63, 65, 66, 73, 74, 92};
    return (g >= 79 && g <= 89) ||
           std::find(std::begin(kSingles), std::end(kSingles), g) != std::end(kSingles);
}

// Every axis letter counts as an axis: variables only have to be read past.
class AnyAxis : public AxisLetterMap {
public:
    int IndexOfLetter(char) const override { return 0; }
};

} // namespace

// The name is moved into the base first, so outputName_ is copied from there and not from the
// moved-from parameter.
NCP_Filter::NCP_Filter(std::string fileName)
    : ImportFilter(std::move(fileName)), outputName_(ImportFilter::GetFileName())
{
}

int NCP_Filter::Detect()
{
    const std::string& input = ImportFilter::GetFileName();
    if (IsConvertedName(input))
        return kNotRecognised;
    const auto found = FileContains(input, kNcpMark);
    if (!found || !*found)
        return kNotRecognised;
    detected_ = true;
    outputName_ = MakeOutputName(input);
    LogMessage(kLogNcpFilter, "Isel NCP file detected, output=%s", outputName_.c_str());
    return kRecognised;
}

bool NCP_Filter::Convert(wxWindow*)
{
    if (!detected_) {
        outputName_ = ImportFilter::GetFileName();
        return true;
    }
    NewMainFile(ImportFilter::GetFileName());
    if (GetTextControl()->GetError() != TextControl::kStatusOk)
        return Fail(FormatTranslated("Cannot read %s.", ImportFilter::GetFileName().c_str()));
    return WriteOutput(outputName_, CheckProgram());
}

double NCP_Filter::ReadVariable()
{
    // Called for its side effect: it moves the reader past the variable, and its value is dropped.
    ReadVariableNumber(*this, AnyAxis());
    return 0;
}

std::string NCP_Filter::CheckProgram()
{
    std::string output;
    // Reset here so that a second run does not take the first run's program start for a duplicate.
    percentLine_ = -1;
    percentPending_ = false;
    Rewind();
    for (bool more = GetCurrentLine() != 0; more; more = NextLine()) {
        try {
            ReadBlock();
        } catch (const Error_t& error) {
            int line = 0;
            int column = 0;
            int length = 0;
            GetErrorPosition(line, column, length);
            LogMessage(kLogNcpFilter, "Isel NCP line %d, column %d: %s (%d)", line, column + 1,
                       ErrorText(error).c_str(), error.code);
            ClearError();
            output += "Error";
            output += kLineEnd;
        }
        // Set only by a line that ReadBlock left without an error, so one line never yields both
        // texts.
        if (percentPending_) {
            percentLine_ = GetCurrentLine();
            percentPending_ = false;
            output += "%";
            output += kLineEnd;
        }
    }
    return output;
}

bool NCP_Filter::ReadCommand(char& letter, double& number)
{
    SkipBlanksAndComments();
    if (AtLineEnd())
        return false;
    letter = ReadLetter();
    for (const Keyword& keyword : kKeywords) {
        // The first letter is already consumed, so only the rest of the word is matched; with no
        // match, the letter is an address and its number follows.
        if (keyword.word[0] != letter || !MatchWord(keyword.word + 1))
            continue;
        letter = keyword.letter;
        number = keyword.number;
        return true;
    }
    if (CurrentChar() == '=') {
        Advance();
        number = ReadExpression(*this);
    } else {
        number = ReadReal();
    }
    return true;
}

void NCP_Filter::ReadBlock()
{
    lettersSeen_ = 0;
    groupsSeen_ = 0;
    char letter = 0;
    double number = 0;
    while (ReadCommand(letter, number)) {
        switch (letter) {
        case kProgramStart:
            if (percentLine_ >= 0 || percentPending_)
                RaiseParserError(*this, kErrUnexpectedCharacter);
            // The return skips the rest of the line, so the _V1.0 of the mark is not read as
            // words.
            percentPending_ = true;
            return;
        case 'N':
            if (lettersSeen_ != 0)
                RaiseParserError(*this, kErrLineNumberNotAllowed);
            lettersSeen_ |= Bit('N');
            break;
        case 'G': {
            // Written as a negation so that NaN, which no comparison accepts, is refused before
            // the cast to int.
            if (!(number >= 0 && number < 93))
                RaiseParserError(*this, kErrUnknownGCode);
            const int g = static_cast<int>(number);
            if (InMotionGroup(g)) {
                // One motion code, one plane and one distance mode may share a line: G17 G90 G1
                // passes, G1 G2 does not.
                if (lettersSeen_ & Bit('G'))
                    RaiseParserError(*this, kErrMultipleGCodes);
                lettersSeen_ |= Bit('G');
            } else if (g >= 17 && g <= 19) {
                if (groupsSeen_ & kPlaneGroup)
                    RaiseParserError(*this, kErrMultipleGCodes);
                groupsSeen_ |= kPlaneGroup;
            } else if (g == 90 || g == 91) {
                if (groupsSeen_ & kDistanceGroup)
                    RaiseParserError(*this, kErrMultipleGCodes);
                groupsSeen_ |= kDistanceGroup;
            } else {
                RaiseParserError(*this, kErrUnknownGCode);
            }
            break;
        }
        case 'M':
            if (lettersSeen_ & Bit('M'))
                RaiseParserError(*this, kErrMultipleMCodes);
            lettersSeen_ |= Bit('M');
            if (!(number >= 3 && number < 10))
                RaiseParserError(*this, kErrUnknownMCode);
            break;
        case 'S':
            if (lettersSeen_ & Bit('S'))
                RaiseParserError(*this, kErrMultipleSCodes);
            lettersSeen_ |= Bit('S');
            break;
        case 'T':
            if (lettersSeen_ & Bit('T'))
                RaiseParserError(*this, kErrMultipleTCodes);
            lettersSeen_ |= Bit('T');
            break;
        case 'P':
        case 'D':
        case 'Q':
        case 'R':
            // Repeats are allowed here; the bit only makes a later N on the line fail.
            lettersSeen_ |= Bit(letter);
            break;
        default:
            // F and the axis and arc words pass unchecked.
            if (std::string_view("FABCHIJKUWXYZ").find(letter) == std::string_view::npos)
                RaiseParserError(*this, kErrUnsupportedVariable);
            break;
        }
    }
}

} // namespace talvex

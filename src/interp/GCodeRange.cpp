// Range checks of word values and axis words, the range errors of moves and the report of the
// last preview's range errors.
#include "interp/GCodeParser.h"

#include "core/MessageBoxHook.h"
#include "core/MessageList.h"
#include "core/Translate.h"
#include "interp/FrontEnd.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "motionrules/SoftLimits.h"

#include <limits>
#include <numbers>
#include <string>

namespace talvex {

namespace {

// Checks word values and axis targets against their limits and keeps the tally of range errors. An
// axis word is converted to internal units, recorded for the line, made absolute and checked, and
// its value goes into the own view and the target. Errors of axis words and of whole moves share
// one count, the flags of the first error and the mark set on the chain. A preview may count them
// and read on, while a run stops by exception. The closing question to the operator is built from
// that count and those flags.
bool IsAxisLetter(char letter)
{
    switch (letter) {
    case 'X':
    case 'Y':
    case 'Z':
    case 'A':
    case 'B':
    case 'C':
    case 'U':
    case 'V':
    case 'W':
        return true;
    default:
        return false;
    }
}

// Rotary axes are programmed in degrees whatever the length unit.
bool IsRotaryLetter(char letter)
{
    return letter == 'A' || letter == 'B' || letter == 'C';
}

// Used as minus and plus bound, this lets every finite value pass, so the check still refuses a
// repeated letter but no size.
constexpr double kWholeRange = std::numeric_limits<double>::max();

} // namespace

// Bounds must be in the unit and coordinate system of the value. The register is written last, so
// a throw leaves its old content in place. Too high an F or S is cut to the upper bound instead of
// failing.
double GCodeParser::CheckWordRange(char letter, double value, double lower, double upper)
{
    // A letter counts once per line; code that applies a word again has to clear its letter first.
    if (HasLetter(letter))
        RaiseParserError(*this, kErrVariableSetTwice);
    MarkLetter(letter);
    bool outside = value < lower || value > upper;
    // The Z value is then stored as programmed, not cut to a limit.
    if (outside && letter == 'Z' && GetMachineSettings().ignoreZPreview && ExecLevel() == kExecPreview)
        outside = false;
    if (outside) {
        // The value is known to be outside here, so not being above the upper bound means it is
        // below the lower one.
        const bool below = value <= upper;
        bool fail = true;
        bool report = false;
        double result = value;
        if (letter == 'F' || letter == 'S') {
            // Bound by reference so that an excess is printed once per letter until the flag is
            // cleared; a value below the lower bound is printed each time and fails.
            bool& reported = letter == 'F' ? fReported_ : sReported_;
            if (below) {
                report = true;
            } else {
                report = !reported;
                reported = true;
                fail = false;
                result = upper;
            }
        } else if (IsAxisLetter(letter) && HasKeyword(kKeyUntil)) {
            // On an UNTIL line the target is cut to the limit, provided the axis now stands inside
            // its range: with limits 0 to 300 and the axis at 100, a word of 500 becomes 300. From
            // outside the range it stays an error.
            const double current = ownState_->GetVarByLetter(letter);
            if (current >= lower && current <= upper) {
                result = below ? lower : upper;
                fail = false;
            }
        } else {
            // Later errors stay silent, since the count is raised by the caller after this throw.
            report = rangeErrorCount_ == 0;
        }
        if (report) {
            const MachineSettings& settings = GetMachineSettings();
            const double limit = below ? lower : upper;
            if (settings.DisplayInch && unitFactor_ > 1.0 && letter != 'S')
                Print(below ? FormatTranslated("%c=%1.5f is below lower limit of %1.5f", letter, value / 25.4,
                                               limit / 25.4)
                            : FormatTranslated("%c=%1.5f is above upper limit of %1.5f", letter, value / 25.4,
                                               limit / 25.4));
            else
                Print(below
                          ? FormatTranslated("%c=%1.3f is below lower limit of %1.3f", letter, value, limit)
                          : FormatTranslated("%c=%1.3f is above upper limit of %1.3f", letter, value, limit));
        }
        if (fail)
            RaiseParserError(*this, kErrNumberOutOfRange);
        value = result;
    }
    ownState_->SetVarByLetter(letter, value);
    return value;
}

double GCodeParser::SetWordUnchecked(char letter, double value)
{
    return CheckWordRange(letter, value, -kWholeRange, kWholeRange);
}

void GCodeParser::SetAxisWord(char letter, double value)
{
    const AxisParameters& axes = GetAxisParameters();
    const AxisMap& map = GetAxisMap();
    const MachineSettings& settings = GetMachineSettings();
    char axisLetter = letter;
    double v = value;
    bool scaled = false;
    // Tool changes and homing address the real axes, so the drum conversion is left out there.
    if (axes.DrumEngraving && !inToolChange_ && !inHoming_ && settings.DefaultRotDia > 0.0) {
        const char linear = axes.DrumAxis == 0 ? 'Y' : 'X';
        if (letter == linear) {
            // Degrees of drum rotation for the length along the drum's surface.
            axisLetter = axes.DrumAxis == 0 ? 'A' : 'B';
            // One circumference is one turn: with a diameter of 100 mm, a length of 314.159 mm
            // gives 360 degrees. The unit factor is already in here, hence the flag that prevents
            // a second scaling below.
            v = value * unitFactor_ * 360.0 / (settings.DefaultRotDia * std::numbers::pi);
            scaled = true;
            // The first drum word sets the replaced linear axis to zero, once until the flag is
            // cleared, and without a limit check.
            if (!drumReset_) {
                drumReset_ = true;
                const int linearAxis = map.IndexOfLetter(linear);
                if (linearAxis >= 0)
                    target_[linearAxis] = 0.0;
                SetWordUnchecked(linear, 0.0);
            }
        }
    }
    const int axis = map.IndexOfLetter(axisLetter);
    if (axis < 0)
        RaiseParserError(*this, kErrAxisNotSupported);
    if (!scaled && !IsRotaryLetter(axisLetter))
        v *= unitFactor_;
    LineAxisWord& word = lineAxisWords_[static_cast<std::size_t>(axis)];
    // Stored before the target is added, so an incremental word keeps its bare increment and can
    // be placed again from another start position.
    word = {axisLetter, incremental_, v, GetMark(), false};
    if (incremental_) {
        incrementValues_[axis] = v;
        v += target_[axis];
    }
    // If the check throws, the target keeps its former value.
    target_[axis] = CheckAxisTarget(word, axis, v);
}

// Repeats the line's axis words after the position was read back. Increments are added to the
// target as it stands now, so the target must already hold the read-back position; otherwise the
// increment would count twice.
void GCodeParser::PlaceLineAxisWords()
{
    const int mark = GetMark();
    for (int axis = 0; axis < kAxisCount; ++axis) {
        LineAxisWord& word = lineAxisWords_[static_cast<std::size_t>(axis)];
        if (word.letter == 0)
            continue;
        const double v = word.incremental ? target_[axis] + word.value : word.value;
        // The mark moves to the word so that an error points at its column rather than at the G
        // word that caused the repeat.
        SetMark(word.column);
        // Without this the check would take the repeated word for a letter set twice.
        ClearLetter(word.letter);
        target_[axis] = CheckAxisTarget(word, axis, v);
    }
    SetMark(mark);
}

double GCodeParser::CheckAxisTarget(LineAxisWord& word, int axis, double v)
{
    const MachineSettings& settings = GetMachineSettings();
    double lower = -kWholeRange;
    double upper = kWholeRange;
    double offset = 0.0;
    // Under a rotation, scaling, matrix or the surface map the move is checked in machine
    // coordinates instead.
    if (!ownState_->IsTransformActive()) {
        // The limits are machine coordinates and are shifted into the program's system: limits 0
        // to 300 with an offset of 50 allow -50 to 250.
        offset = ownState_->GetCurrAxisOffset(axis);
        lower = ownState_->GetAxisMinLimit(axis) - offset;
        upper = ownState_->GetAxisMaxLimit(axis) - offset;
    }
    try {
        return CheckWordRange(word.letter, v, lower, upper);
    } catch (const Error_t& error) {
        // Other errors, such as a letter set twice, pass through uncounted.
        if (error.code != kErrNumberOutOfRange)
            throw;
        rangeErrorLine_ = true;
        const int level = ExecLevel();
        if (level == kExecPreview && !rangeMarkOn_) {
            chain_->SetRangeError(true);
            rangeMarkOn_ = true;
        }
        // A word placed again after a read-back counts once.
        if (!word.counted) {
            word.counted = true;
            ++rangeErrorCount_;
            if (rangeErrorCount_ == 1) {
                const bool above = v > upper;
                // The low byte carries the axis index and the higher bits the side; the report
                // below reads the side from here, so this must be set first.
                firstRangeFlags_ = (above ? kRangeAboveMax : kRangeBelowMin) + axis;
                ReportAxisRange(word.letter, axis, v, offset);
            }
        }
        // Counting and reporting come before the rethrow, so a stopped run has them too.
        if (level > kExecPreview || settings.StopOnError)
            throw;
        if (rangeErrorCount_ == 1)
            RecordRangeError(error);
        // The preview shows the move where it was programmed.
        return v;
    }
}

// Prints the sum that led to the error: programmed value plus offsets gives the machine position
// compared with the limit.
void GCodeParser::ReportAxisRange(char letter, int axis, double value, double offset)
{
    const MachineSettings& settings = GetMachineSettings();
    const double scale = settings.DisplayInch && unitFactor_ > 1.0 ? 1.0 / unitFactor_ : 1.0;
    const int system = ownState_->GetCurrTransNum();
    // The offset passed in contains the tool length for Z. It is split off for display: 50 in all
    // with a tool of 20 prints as 30 and 20.
    const double toolLength =
        axis == 2 && ownState_->TestModalBit(kModalToolLength) ? ownState_->GetCurrToolLength() : 0.0;
    const bool above = (firstRangeFlags_ & kRangeAboveMax) != 0;
    const char sign = above ? '>' : '<';
    const double limit = above ? ownState_->GetAxisMaxLimit(axis) : ownState_->GetAxisMinLimit(axis);
    const std::string offsetPart =
        system == 0 ? std::string()
                    : FormatTranslated("+ offset (G%d) %1.3f ", 53 + system, (offset - toolLength) * scale);
    if (toolLength != 0.0)
        Print(FormatTranslated("%c=%1.3f %s+ tool length %1.3f = %1.3f %c axis limit %1.3f", letter,
                               value * scale, offsetPart.c_str(), toolLength * scale,
                               (value + offset) * scale, sign, limit * scale));
    else
        Print(FormatTranslated("%c=%1.3f %s= %1.3f %c axis limit %1.3f", letter, value * scale,
                               offsetPart.c_str(), (value + offset) * scale, sign, limit * scale));
}

void GCodeParser::RecordRangeError(const Error_t& error)
{
    int line = 0;
    int column = 0;
    int length = 0;
    GetErrorPosition(line, column, length);
    // The stored position is used if the parser holds this very error; otherwise the current line
    // and mark stand in.
    if (IsOk() || GetErrorCode() != error.code) {
        line = LineWithinFile(GetCurrentLine());
        column = GetMark();
    }
    SetError(error.code);
    texts_[kTextError] = PositionMessage(error, line, column);
}

int GCodeParser::CountedRangeFlags(int flags)
{
    // Index 2 in the low byte is Z. A keepout collision always counts, even when Z is ignored.
    if (flags != 0 && (flags & kRangeKeepout) == 0 && (flags & 0xFF) == 2 &&
        GetMachineSettings().ignoreZPreview && ExecLevel() == kExecPreview)
        return 0;
    return flags;
}

void GCodeParser::RangeError(int flags)
{
    rangeErrorLine_ = true;
    const int code = (flags & kRangeKeepout) != 0 ? kErrKeepoutCollision : kErrNumberOutOfRange;
    // Thrown before the count is raised, unlike an axis word's error, which is counted first.
    if (ExecLevel() != kExecPreview || GetMachineSettings().StopOnError)
        RaiseParserError(*this, code);
    ++rangeErrorCount_;
    if (rangeErrorCount_ == 1) {
        // The parser keeps where the first one was found, as for a thrown error.
        try {
            RaiseParserError(*this, code);
        } catch (const Error_t& error) {
            RecordRangeError(error);
        }
        // Later errors leave the flags alone, so the final question names the first cause.
        firstRangeFlags_ = flags;
    }
    if (!rangeMarkOn_) {
        chain_->SetRangeError(true);
        rangeMarkOn_ = true;
    }
}

bool GCodeParser::ReportRangeErrors()
{
    if (rangeErrorCount_ == 0)
        return true;
    std::string reason;
    if ((firstRangeFlags_ & kRangeKeepout) != 0) {
        reason = Translate("The toolpath collides with the ATC keepout area.\n");
    } else {
        const std::string side =
            Translate((firstRangeFlags_ & kRangeBelowMin) != 0 ? "lower(1)" : "upper(1)");
        // An index beyond the axis table gives an empty letter instead of a lookup.
        const int axis = firstRangeFlags_ & 0xFF;
        const std::string letter = axis < kAxisCount ? GetAxisMap().GetLetter(axis) : std::string();
        reason = FormatTranslated("The toolpath was outside the %s limit of axis %s.\n", side.c_str(),
                                  letter.c_str());
    }
    const std::string text = FormatTranslated(
        "During the last preview one or more errors occured.\n%sIt is recommended to adjust the workpiece "
        "offset\nso that the toolpath fits within the limits.\nDo you wish to continue regardless of the "
        "error?",
        reason.c_str());
    return AskYesNo(Translate("Range Error"), text);
}

} // namespace talvex

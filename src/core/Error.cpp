/*
 * Turns an error number into the message an operator reads. ErrorText splits the codes in two: the
 * live stop codes -101..-105 go to a function installed through SetLiveErrorText, or to fixed
 * texts when there is none, while the other codes are looked up in a constant table. The fixed
 * texts pass through Translate with their English wording as the key, so rewording one also
 * changes the key its translation is found under. The installed function is the one piece of
 * changeable state here; the rest is constant data.
 */
#include "core/Error.h"

#include "core/Hook.h"
#include "core/Translate.h"

#include <algorithm>
#include <iterator>

namespace talvex {
namespace {

// One row of the table below. The text points to a string literal, so a row owns nothing and the
// whole table can be constexpr. Row order carries no meaning, because the lookup compares codes
// one by one: kErrSubProgramNotRegular (-1080), for example, stands directly after -1058.
struct Entry {
    std::int32_t code;
    // Kept in English and translated at each lookup, not when the table is built.
    const char* text;
};

// English texts; they are the translation keys.
constexpr Entry kTexts[] = {
    {kOk, "ok"},
    {kErrUserBreak, "user break"},
    {kErrSafetyDoorOpen, "safety door is open"},
    {kErrArcGoodLost, "arc-good signal lost during cut"},
    {kErrSoftwareLock, "software lock due to unsafe state"},
    {kErrSubProgramFailed, "main program:"},
    {kErrSafetyCircuitNotReady, "Safety circuit not ready"},
    {kErrSafetyRelayStuckOn, "Safety circuit relay stuck on"},
    {kErrSafetyStartButtonStuckOn, "Safety circuit start button stuck on"},
    {kErrSafetyInput2StuckOff, "Safety circuit input 2 stuck off"},
    {kErrSafetyInput1StuckOn, "Safety circuit input 1 stuck on"},
    {kErrSafetyInput2StuckOn, "Safety circuit input 2 stuck on"},
    {kErrSafetyCrossConnection, "Safety circuit cross connection"},
    {kErrSafetyEstopStuckOn, "Safety circuit estop stuck on"},
    {kErrUnknownGCode, "unknown G-code / not supported"},
    {kErrUnknownMCode, "unknown M-code / not supported"},
    {kErrAxisNotSupported, "axis not supported for machine type"},
    {kErrUnexpectedNumber, "unexpected number"},
    {kErrUnexpectedCharacter, "unexpected character"},
    {kErrUnsupportedVariable, "variable or command not supported"},
    {kErrNumberFormat, "number format error"},
    {kErrVariableSetTwice, "variable set twice per line"},
    {kErrNumberOutOfRange, "number out of range"},
    {kErrIndexOutOfRange, "index out of range"},
    {kErrMissingBracket, "missing bracket ')'"},
    {kErrNumberExpected, "number or formula expected"},
    {kErrNoDecimalPointAllowed, "no decimal point allowed here"},
    {kErrQuotedTextExpected, "text in quotation marks (\") expected"},
    {kErrNoNegativeAllowed, "no negative number allowed here"},
    {kErrInvalidFormulaVariable, "invalid variable for formula"},
    {kErrMultipleGCodes, "line contains multiple G-commands"},
    {kErrMultipleMCodes, "line contains multiple M-commands"},
    {kErrMultipleSCodes, "line contains multiple S-commands"},
    {kErrMultipleTCodes, "line contains multiple T-commands"},
    {kErrLineNumberNotAllowed, "line number (N) not allowed here"},
    {kErrOCodeNotAllowed, "O-code not allowed here"},
    {kErrRadiusDiffers, "radius differs at start/endpoint"},
    {kErrInputConditionExpected, "input condition (like #I4=1) expected"},
    {kErrComparisonExpected, "comparison expected (variable<=>expression)"},
    {kErrMissingThen, "missing THEN after IF"},
    {kErrMissingCallTarget, "missing label@filename after CALL"},
    {kErrMissingSkipLabel, "missing label after SKIP"},
    {kErrLNeedsOwnLine, "L not allowed here, needs extra line"},
    {kErrUnknownLCode, "unknown L-code / not supported"},
    {kErrLabelNotFound, "jump label not found in file"},
    {kErrNestingTooDeep, "max. subprogram nesting level exceeded"},
    {kErrUntilOnlyG1G4, "UNTIL only allowed for G1 or G4"},
    {kErrIfNeedsOwnLine, "IF, ELSE, ENDIF needs an extra line"},
    {kErrCallCombined, "CALL cannot be combined with other command"},
    {kErrSkipNeedsOwnLine, "SKIP or REWIND needs an extra line"},
    {kErrAmbiguousModalG, "modal G code is ambigous"},
    {kErrLinearWithIjk, "G0/G1 must not have IJK parameters"},
    {kErrArcMovesAbc, "G2/G3 must not move ABC axes"},
    {kErrArcMovesUvw, "G2/G3 must not move UVW axes"},
    {kErrUndefinedArc, "undefined arc, I, J, K or R must be given"},
    {kErrFeedTooSmall, "feed rate is zero or too small"},
    {kErrUntilInCompensation, "UNTIL not allowed during G41/G42"},
    {kErrToolNotFound, "tool not found or life exceeded"},
    {kErrFormulaTooComplex, "formula too complex"},
    {kErrIndexExpected, "index expected (like in '#2=100')"},
    {kErrAssignToInput, "illegal assignment to input"},
    {kErrSwitchStateExpected, "switch state =0 or =1 expected"},
    {kErrOutputNeedsOwnLine, "output assignment needs extra line"},
    {kErrElseWithoutIf, "ELSE without preceding IF THEN"},
    {kErrEndifWithoutIf, "ENDIF without preceding IF THEN"},
    {kErrMissingEndif, "missing ENDIF"},
    {kErrArcOutOfRange, "arc (partially) out of range"},
    {kErrRepeatCombined, "REPEAT/NEXT cannot be combined with other command"},
    {kErrRepeatNested, "REPEAT must not be nested"},
    {kErrNextWithoutRepeat, "NEXT without preceding REPEAT"},
    {kErrNextNotFound, "NEXT after REPEAT not found"},
    {kErrMissingPercent, "'%'-sign missing at beginning of program"},
    {kErrSubProgramFileNotFound, "Subprogram file not found"},
    {kErrSubProgramNotRegular, "Subprogram file is not a regular file"},
    {kErrPrintCombined, "PRINT cannot be combined with other command"},
    {kErrAskCombined, "ASK cannot be combined with other command"},
    {kErrReturnInMain, "Return not allowed in main program"},
    {kErrKeepoutCollision, "Collision with ATC keepout area"},
    {kErrCircleUndefined, "Circle with radius R doesn't exist or is ambigous"},
    {kErrLogfileOpenFailed, "Could not open Logfile"},
    {kErrLogfileAlreadyOpen, "Logfile is already open"},
    {kErrPrintRedirectionExpected, "Print redirection expected"},
    {kErrDivisionByZero, "Division by zero in formula"},
    {kErrSemicolonExpected, "Semicolon expected"},
    {kErrFormatUnsupported, "format error, only %f or %d supported"},
    {kErrScaleNeedsIjkOrP, "IJK or P required to define scale"},
    {kErrRotationNeedsR, "R required to define rotation angle"},
    {kErrG53WithoutMove, "nonmodal G53 without G0..G3 command"},
    {kErrModalG53WithG, "modal G53 not allowed with extra G command"},
    {kErrAskvalWithoutAskmulti, "ASKVAL without preceding ASKMULTI"},
    {kErrMissingP, "P argument is missing"},
    {kErrLogfileCombined, "LOGFILE cannot be combined with other command"},
    {kErrScaleFactorZero, "scale factor must not be zero"},
    {kErrScaleFactorTooSmall, "scale factor is too small"},
    {kErrMapPointOutsideGrid, "surface map point: I and J must be whole numbers within the grid set by L47"},
    {kErrMapHeightMissing, "surface map point without its height Z"},
    {kErrNoSurfaceMap, "no valid surface map to switch on, set its grid with L47"},
    {kErrSurfaceMapInG53, "surface mapping cannot be switched on in G53"},
    {kErrSurfaceMapInUse, "surface map is switched on: L49 K0 before a new grid"},
    {kErrMapPointWhileOn, "surface map is switched on: L49 K0 before new heights"},
    {kErrResumeWithoutBeam, "the stop switched the beam or torch off: run the program from the line that switches "
                            "it on, or from an earlier line"},
    {kErrCompensationActive, "radius compensation must be switched off"},
    {kErrCompensationTerminatedEarly, "radius compensation terminated early"},
    {kErrCompensationIntersection, "radius compensation contour intersection"},
    {kErrCompensationInternal, "radius compensation internal error"},
    {kErrCompensationNotXy, "radius compensation circle not in XY plane"},
    {kErrCompensationUTurn, "radius compensation U-turn not allowed"},
    {kErrCompensationRange, "range error after radius compensation"},
    {kErrResumeInCompensation,
     "resume inside G41/G42 section not possible, please choose line before last G41/G42\n"},
    {kErrKnifeNotXy, "tangential knife circle not in XY plane"},
    {kErrNetwork, "network communication error"},
    {kErrMaintenanceMode, "operation not allowed in maintenance mode"},
};

// Holder of the installed compose function. As a function-local static it is built on the first
// call, so code that runs during the start-up of another source file can already install or query
// it, whatever the order of static initialisation.
Hook<LiveErrorText>& TheLiveErrorText()
{
    static Hook<LiveErrorText> hook;
    return hook;
}

// The codes are negative, so the range reads backwards: kErrEmergencyStop (-101) is the upper end
// and kErrServoNotReady (-105) the lower. -103 passes both comparisons; the user break -100 and
// the safety door -106 each fail one and use the table.
bool IsLiveStopCode(std::int32_t code)
{
    return code <= kErrEmergencyStop && code >= kErrServoNotReady;
}

} // namespace

// Has a case of its own for each code that IsLiveStopCode accepts. ErrorText relies on that: it
// calls this function for those codes, and the default branch calls ErrorText back. A code added
// to the live range without a case here would make the two call each other without end when no
// compose function is installed.
std::string FallbackStopText(std::int32_t code)
{
    switch (code) {
    case kErrEmergencyStop:
        return Translate("emergency stop switch triggered");
    case kErrLimitSwitch:
        return Translate("limit or home switch triggered");
    case kErrAlarmInput1:
        return Translate("alarm input #1 triggered");
    case kErrAlarmInput2:
        return Translate("alarm input #2 triggered");
    case kErrServoNotReady:
        return Translate("one or more servo drives not ready");
    default:
        // Reached only by codes outside -101..-105, which ErrorText answers from its table or with
        // the unknown-error text, so the call back goes one level deep. The new Error_t carries
        // detail 0.
        return ErrorText(Error_t(code));
    }
}

// Kept apart from FallbackStopText because that function receives only the code, and this case
// differs from an ordinary emergency stop in the detail word alone.
std::string UnreadStopText()
{
    return Translate("a stop input (e-stop, limit or probe) was active too briefly to be read: handled as an "
                     "emergency stop");
}

// Live stop codes are handled first and return from their own block; they have no rows in kTexts,
// so without that block they would end as unknown system errors.
std::string ErrorText(const Error_t& error)
{
    if (IsLiveStopCode(error.code)) {
        // Fetched once into a local, so the test for an installed function and the call that
        // follows use the same result even if another thread installs a different one in between.
        // The function receives the whole error, detail word included, and its text is returned as
        // it is.
        const auto compose = TheLiveErrorText().Get();
        if (compose)
            return (*compose)(error);
        // Without a compose function, code -101 with detail kEstopUnread (1) gets the text about
        // the unread input, and -101 with another detail gets the plain emergency stop text. The
        // detail of -102..-105 has no influence here, so the drive mask of -105 is not shown.
        return error.code == kErrEmergencyStop && error.detail == kEstopUnread ? UnreadStopText()
                                                                              : FallbackStopText(error.code);
    }
    // A linear search, so the table needs no sorting; if a code were listed twice, the first row
    // would win.
    const auto found = std::find_if(std::begin(kTexts), std::end(kTexts),
                                    [&](const Entry& entry) { return entry.code == error.code; });
    if (found != std::end(kTexts))
        return Translate(found->text);
    // The number is appended after translation, which keeps one key for all unknown codes. -1066,
    // which has neither a name nor a row, gives the translated text followed by "-1066".
    return Translate("unknown system error #") + std::to_string(error.code);
}

// Replaces the function for the whole process. The previous one is handed back, so a caller that
// installs its own for a limited time can put the old one back afterwards.
LiveErrorText SetLiveErrorText(LiveErrorText compose)
{
    return TheLiveErrorText().Set(std::move(compose));
}

} // namespace talvex

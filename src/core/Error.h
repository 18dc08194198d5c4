#pragma once
// Numbered errors of the machine and the interpreter. An Error_t is thrown by value (and caught
// by its type) in any thread; ErrorText turns it into the operator's message.
#include <cstdint>
#include <functional>
#include <string>

namespace talvex {

// The error numbers. Codes without a name here have no text of their own.
enum ErrorCode : std::int32_t {
    kOk = 0,
    // Machine stop reasons. -107..-100 pass unchanged through sub-programs.
    kErrUserBreak = -100,
    kErrEmergencyStop = -101,
    kErrLimitSwitch = -102,
    kErrAlarmInput1 = -103,
    kErrAlarmInput2 = -104,
    kErrServoNotReady = -105, // detail word: bit i set when the drive of logical axis i is not ready
    kErrSafetyDoorOpen = -106,
    kErrArcGoodLost = -107,
    kErrSoftwareLock = -108,
    kErrSubProgramFailed = -110, // a sub-program's error handed on to its caller
    // Safety circuit.
    kErrSafetyCircuitNotReady = -200,
    kErrSafetyRelayStuckOn = -201,
    kErrSafetyStartButtonStuckOn = -202,
    kErrSafetyInput2StuckOff = -203,
    kErrSafetyInput1StuckOn = -204,
    kErrSafetyInput2StuckOn = -205,
    kErrSafetyCrossConnection = -206,
    kErrSafetyEstopStuckOn = -207,
    // Program errors.
    kErrUnknownGCode = -1000,
    kErrUnknownMCode = -1001,
    kErrAxisNotSupported = -1002,
    kErrUnexpectedNumber = -1003,
    kErrUnexpectedCharacter = -1004,
    kErrUnsupportedVariable = -1005,
    kErrNumberFormat = -1006,
    kErrVariableSetTwice = -1007,
    kErrNumberOutOfRange = -1008,
    kErrIndexOutOfRange = -1009,
    kErrMissingBracket = -1010,
    kErrNumberExpected = -1011,
    kErrNoDecimalPointAllowed = -1012,
    kErrQuotedTextExpected = -1013,
    kErrNoNegativeAllowed = -1014,
    kErrInvalidFormulaVariable = -1015,
    kErrMultipleGCodes = -1016,
    kErrMultipleMCodes = -1017,
    kErrMultipleSCodes = -1018,
    kErrMultipleTCodes = -1019,
    kErrLineNumberNotAllowed = -1020,
    kErrOCodeNotAllowed = -1021,
    kErrRadiusDiffers = -1022,
    kErrInputConditionExpected = -1023,
    kErrComparisonExpected = -1024,
    kErrMissingThen = -1025,
    kErrMissingCallTarget = -1026,
    kErrMissingSkipLabel = -1027,
    kErrLNeedsOwnLine = -1028,
    kErrUnknownLCode = -1029,
    kErrLabelNotFound = -1030,
    kErrNestingTooDeep = -1031,
    kErrUntilOnlyG1G4 = -1032,
    kErrIfNeedsOwnLine = -1033,
    kErrCallCombined = -1034,
    kErrSkipNeedsOwnLine = -1035,
    kErrAmbiguousModalG = -1036,
    kErrLinearWithIjk = -1037,
    kErrArcMovesAbc = -1038,
    kErrArcMovesUvw = -1039,
    kErrUndefinedArc = -1040,
    kErrFeedTooSmall = -1041,
    kErrUntilInCompensation = -1042,
    kErrToolNotFound = -1043,
    kErrFormulaTooComplex = -1044,
    kErrIndexExpected = -1045,
    kErrAssignToInput = -1046,
    kErrSwitchStateExpected = -1047,
    kErrOutputNeedsOwnLine = -1048,
    kErrElseWithoutIf = -1049,
    kErrEndifWithoutIf = -1050,
    kErrMissingEndif = -1051,
    kErrArcOutOfRange = -1052,
    kErrRepeatCombined = -1053,
    kErrRepeatNested = -1054,
    kErrNextWithoutRepeat = -1055,
    kErrNextNotFound = -1056,
    kErrMissingPercent = -1057,
    kErrSubProgramFileNotFound = -1058,
    kErrPrintCombined = -1059,
    kErrAskCombined = -1060,
    kErrReturnInMain = -1061,
    kErrKeepoutCollision = -1062,
    kErrCircleUndefined = -1063,
    kErrLogfileOpenFailed = -1064,
    kErrLogfileAlreadyOpen = -1065,
    kErrPrintRedirectionExpected = -1067,
    kErrDivisionByZero = -1068,
    kErrSemicolonExpected = -1069,
    kErrFormatUnsupported = -1070,
    kErrScaleNeedsIjkOrP = -1071,
    kErrRotationNeedsR = -1072,
    kErrG53WithoutMove = -1073,
    kErrModalG53WithG = -1074,
    kErrAskvalWithoutAskmulti = -1075,
    kErrMissingP = -1076,
    kErrLogfileCombined = -1077,
    kErrScaleFactorZero = -1078,
    kErrScaleFactorTooSmall = -1079,
    kErrSubProgramNotRegular = -1080, // a FIFO, device or folder of the called name
    kErrMapPointOutsideGrid = -1081,
    kErrMapHeightMissing = -1082,
    kErrNoSurfaceMap = -1083,
    kErrSurfaceMapInG53 = -1084,
    kErrSurfaceMapInUse = -1085,
    kErrMapPointWhileOn = -1086,
    kErrResumeWithoutBeam = -1087, // the stop switched the beam or torch off and nothing switched it on
    // Tool-radius compensation.
    kErrCompensationActive = -1100,
    kErrCompensationTerminatedEarly = -1101,
    kErrCompensationIntersection = -1102,
    kErrCompensationInternal = -1103,
    kErrCompensationNotXy = -1104,
    kErrCompensationUTurn = -1105,
    kErrCompensationRange = -1106,
    kErrResumeInCompensation = -1107,
    kErrKnifeNotXy = -1117,
    kErrNetwork = -1201,
    kErrMaintenanceMode = -1202,
};

struct Error_t {
    std::int32_t code = kOk;
    std::int32_t detail = 0; // read only for kErrServoNotReady and kErrEmergencyStop

    constexpr Error_t() = default;
    constexpr explicit Error_t(std::int32_t errorCode) : code(errorCode) {}

    // Lets a thrower give code and detail in one expression: throw Error_t(-105).SetArg(mask).
    constexpr Error_t& SetArg(std::int32_t detailWord)
    {
        detail = detailWord;
        return *this;
    }
    constexpr std::int32_t GetCode() const { return code; }
};

// The detail of kErrEmergencyStop for a stop the module latched with no input seen active: a stop
// input (e-stop, limit or probe) too brief for any read, handled as the e-stop.
constexpr std::int32_t kEstopUnread = 1;

// The machine stop reasons -107..-100 (user break included): they pass through sub-programs
// unchanged.
constexpr bool IsMachineErrorCode(std::int32_t code)
{
    return code >= kErrArcGoodLost && code <= kErrUserBreak;
}

// Fault 1..7 of the safety circuit -> -201..-207.
constexpr std::int32_t SafetyFaultToError(std::int32_t fault)
{
    return kErrSafetyCircuitNotReady - fault;
}

// The translated message of an error; every code has one ("unknown system error #<code>" for
// numbers without a text of their own). Never fails; any thread.
std::string ErrorText(const Error_t& error);

// Codes -101..-105 describe the live machine (which switch, which drive). The machine layer
// installs the function that composes them; without it the fixed fallback texts are used.
// Returns the function installed before.
using LiveErrorText = std::function<std::string(const Error_t& error)>;
LiveErrorText SetLiveErrorText(LiveErrorText compose);

// The fixed text of -101..-105 when nothing more can be said about the machine (translated).
std::string FallbackStopText(std::int32_t code);
// The text of an e-stop whose input was never read (kEstopUnread).
std::string UnreadStopText();

} // namespace talvex

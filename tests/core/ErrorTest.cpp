/*
 * Checks how error numbers become text and how an Error_t keeps its code and detail. ErrorText is
 * compared with literal texts, then probed across number ranges and at unassigned numbers. Two
 * replaceable hooks are tried in turn: one composes the texts of live stop codes, the other
 * translates the English. Both setters return the hook they displace, and a test must put it back
 * before it ends, because later tests in the same process use the same hook.
 */
#include "core/Error.h"
#include "core/Translate.h"

#include <gtest/gtest.h>
#include <map>
#include <string>
#include <thread>

namespace talvex {
namespace {

TEST(ErrorText, KnownCodes)
{
    // Compared character by character, including the line break that ends the text for -1107.
    const std::map<std::int32_t, std::string> expected = {
        {0, "ok"},
        {-100, "user break"},
        {-106, "safety door is open"},
        {-108, "software lock due to unsafe state"},
        {-110, "main program:"},
        {-200, "Safety circuit not ready"},
        {-207, "Safety circuit estop stuck on"},
        {-1000, "unknown G-code / not supported"},
        {-1013, "text in quotation marks (\") expected"},
        {-1057, "'%'-sign missing at beginning of program"},
        {-1065, "Logfile is already open"},
        {-1067, "Print redirection expected"},
        {-1070, "format error, only %f or %d supported"},
        {-1077, "LOGFILE cannot be combined with other command"},
        {-1100, "radius compensation must be switched off"},
        {-1107, "resume inside G41/G42 section not possible, please choose line before last G41/G42\n"},
        {-1117, "tangential knife circle not in XY plane"},
        {-1201, "network communication error"},
        {-1202, "operation not allowed in maintenance mode"},
    };
    for (const auto& [code, text] : expected)
        EXPECT_EQ(ErrorText(Error_t(code)), text) << code;
}

TEST(ErrorText, EveryDocumentedRangeHasItsTexts)
{
    const std::string unknown = "unknown system error #";
    // rfind with start position 0 can match only at the very beginning, so this is a prefix test:
    // a code has a text when its result doesn't begin with the fallback wording.
    auto hasText = [&](std::int32_t code) { return ErrorText(Error_t(code)).rfind(unknown, 0) != 0; };
    for (std::int32_t code = -100; code >= -108; --code)
        EXPECT_TRUE(hasText(code)) << code;
    for (std::int32_t code = -200; code >= -207; --code)
        EXPECT_TRUE(hasText(code)) << code;
    // -1066 is the one gap in this range. Both sides of the comparison are then false, so a text
    // appearing there would fail the test too.
    for (std::int32_t code = -1000; code >= -1077; --code)
        EXPECT_EQ(hasText(code), code != -1066) << code;
    for (std::int32_t code = -1100; code >= -1107; --code)
        EXPECT_TRUE(hasText(code)) << code;
}

TEST(ErrorText, UnknownNumbersNameTheNumber)
{
    // The smallest 32-bit value is written as a subtraction because 2147483648 doesn't fit an int;
    // a wider literal would break the deduction of one common element type for the list.
    for (const std::int32_t code :
         {-109, -1066, -99, -1203, -111, -1108, -1116, 1, 2147483647, -2147483647 - 1})
        EXPECT_EQ(ErrorText(Error_t(code)), "unknown system error #" + std::to_string(code));
}

TEST(ErrorText, LiveStopCodesFallBackToFixedTextsWithoutAMachine)
{
    EXPECT_EQ(ErrorText(Error_t(-101)), "emergency stop switch triggered");
    EXPECT_EQ(ErrorText(Error_t(-102)), "limit or home switch triggered");
    EXPECT_EQ(ErrorText(Error_t(-103)), "alarm input #1 triggered");
    EXPECT_EQ(ErrorText(Error_t(-104)), "alarm input #2 triggered");
    // The argument 0x5 leaves no trace in the fixed text; it shows up once a live hook is
    // installed, as in the next test.
    EXPECT_EQ(ErrorText(Error_t(-105).SetArg(0x5)), "one or more servo drives not ready");
}

TEST(ErrorText, TheMachineLayerComposesLiveStopTexts)
{
    const auto previous = SetLiveErrorText([](const Error_t& error) {
        return "live " + std::to_string(error.code) + "/" + std::to_string(error.detail);
    });
    EXPECT_EQ(ErrorText(Error_t(-105).SetArg(0x5)), "live -105/5");
    EXPECT_EQ(ErrorText(Error_t(-101)), "live -101/0");
    EXPECT_EQ(ErrorText(Error_t(-100)), "user break"); // only -101..-105 are live
    EXPECT_EQ(ErrorText(Error_t(-106)), "safety door is open");
    SetLiveErrorText(previous);
    EXPECT_EQ(ErrorText(Error_t(-101)), "emergency stop switch triggered");
}

TEST(ErrorText, TextsAreTranslatedWhenAskedAndTheNumberIsAddedAfterwards)
{
    // Keys without a translation are returned unchanged, which is how -1201 stays English below.
    const auto previous = SetTranslator([](const char* english) {
        const std::string key = english;
        if (key == "user break")
            return std::string("Benutzerabbruch");
        if (key == "unknown system error #")
            return std::string("unbekannter Systemfehler Nr. ");
        if (key == "one or more servo drives not ready")
            return std::string("Antrieb nicht bereit");
        return key;
    });
    EXPECT_EQ(ErrorText(Error_t(-100)), "Benutzerabbruch");
    // The lookup key ends at "#" and the number is appended to the translated text, so a single
    // entry serves any unknown number.
    EXPECT_EQ(ErrorText(Error_t(-1099)), "unbekannter Systemfehler Nr. -1099");
    EXPECT_EQ(ErrorText(Error_t(-105)), "Antrieb nicht bereit");
    EXPECT_EQ(ErrorText(Error_t(-1201)), "network communication error"); // no translation: English
    SetTranslator(previous);
    EXPECT_EQ(ErrorText(Error_t(-100)), "user break");
}

TEST(Error_t, CarriesCodeAndDetailAcrossThreads)
{
    static_assert(sizeof(Error_t) == 8);
    EXPECT_EQ(Error_t().code, 0);
    EXPECT_EQ(Error_t(-100).detail, 0);
    Error_t caught;
    // The exception is caught inside the thread, since one that leaves a thread function ends the
    // process. The copy in caught is read only after join, so the two threads never touch it at
    // once.
    std::thread worker([&] {
        try {
            throw Error_t(kErrServoNotReady).SetArg(0x104);
        } catch (const Error_t& error) {
            caught = error;
        }
    });
    worker.join();
    EXPECT_EQ(caught.code, -105);
    EXPECT_EQ(caught.detail, 0x104);
}

TEST(ErrorTest, MachineStopReasonsAndSafetyFaults)
{
    // The range includes both ends, -100 and -107. -108 is outside it although ErrorText has a
    // text for that code.
    EXPECT_TRUE(IsMachineErrorCode(-100));
    EXPECT_TRUE(IsMachineErrorCode(-107));
    EXPECT_FALSE(IsMachineErrorCode(-99));
    EXPECT_FALSE(IsMachineErrorCode(-108));
    // The fault number is subtracted from -200: fault 3 gives -203.
    EXPECT_EQ(SafetyFaultToError(3), -203);
    EXPECT_EQ(SafetyFaultToError(1), kErrSafetyRelayStuckOn);
    EXPECT_EQ(Error_t(kErrUserBreak).GetCode(), -100);
}

} // namespace
} // namespace talvex

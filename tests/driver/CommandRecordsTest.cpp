// Every command record as the module receives it: codes, layouts, scalings, firmware
// variants and the clamps, as one table.
#include "driver/CommandRecords.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace talvex {
namespace {

using Bytes = std::vector<uint8_t>;

const FirmwareFeatures kFw131 = FirmwareFeaturesOf("Sw V1.31");
const FirmwareFeatures kFw135 = FirmwareFeaturesOf("Sw V1.35");
const FirmwareFeatures kFw140 = FirmwareFeaturesOf("Sw V1.40");

// One row of the table. The record is built by a function called in the test body, not while the
// table is initialised, and expected holds the complete record including its two leading bytes.
struct RecordCase {
    const char* name;
    std::function<CommandRecord()> build;
    Bytes expected;
};

// Copies the record's bytes into a vector so that EXPECT_EQ can compare sizes and contents and
// print both sides on a mismatch.
Bytes Of(const CommandRecord& r)
{
    return Bytes(r.Bytes().begin(), r.Bytes().end());
}

// Picked to show truncation to 16 bits: 0x12345 travels as 0x2345, -70000 (0xFFFEEE90) as 0xEE90
// and 65536 as 0, while 1, -1 and 32767 survive unchanged.
const int32_t kSix[] = {1, -1, 0x12345, -70000, 32767, 65536};
// Sent as full 32-bit values, low byte first: 1000 becomes E8 03 00 00 and -2 becomes FE FF FF FF.
const int32_t kTwo[] = {1000, -2};
// Byte i holds the value i, so a shifted, swapped or missing byte shows up in the comparison.
const std::array<uint8_t, 128> kKey = [] {
    std::array<uint8_t, 128> k{};
    for (size_t i = 0; i < k.size(); ++i)
        k[i] = static_cast<uint8_t>(i);
    return k;
}();

Bytes KeyRecord()
{
    // Command code 14, then the count of data bytes, then the key in its own order.
    Bytes b = {14, 128};
    b.insert(b.end(), kKey.begin(), kKey.end());
    return b;
}

// Each expected record starts with the command code and the number of data bytes after those two;
// words follow low byte first. PositionSixAxes counts 14: one leading word plus six words. With
// e-stop fields, 65535 / ((50 / 200) / 0.005) = 1310.7 is cut to 1310, or 0x051E. Overrides scale
// 100 percent to 1024, so 150 percent gives 1536 (0x0600). For old firmware the third stop mask is
// folded into the first, 0x000F01 and 0x100000 giving 0x100F01. In the Thc rows 500 is clamped to
// 0x7F00 and then negated to 0x8100.
const RecordCase kRecords[] = {
    {"Nop", [] { return records::Nop(); }, {0, 0}},
    {"SetCounter", [] { return records::SetCounter(5, -2); }, {1, 5, 5, 0xFE, 0xFF, 0xFF, 0xFF}},
    // Only the low 16 bits of each count travel.
    {"PositionSixAxes",
     [] { return records::Position(0xBEEF, kSix, 6); },
     {2, 14, 0xEF, 0xBE, 1, 0, 0xFF, 0xFF, 0x45, 0x23, 0x90, 0xEE, 0xFF, 0x7F, 0, 0}},
    {"PositionOneAxis", [] { return records::Position(1, kSix, 1); }, {2, 4, 1, 0, 1, 0}},
    // a = 100, vmax = 50: 65535 / ((50 / 100) / 0.005) = 655.35; filter 0.005 s -> 4 -> 8.
    {"AccParamsOldFirmware",
     [] { return records::AccParams(100, 50, 0.005, 200, 0.01, kFw131); },
     {3, 4, 0x8F, 0x02, 8, 0}},
    {"AccParamsWithEstop",
     [] { return records::AccParams(100, 50, 0.02, 200, 0.01, kFw135); },
     {3, 8, 0x8F, 0x02, 16, 0, 8, 0, 0x1E, 0x05}},
    // Beyond the word: the fields stop at 65535 instead of wrapping.
    {"AccParamsClampedHigh",
     [] { return records::AccParams(1e6, 1, 100, 1e9, 1000, kFw135); },
     {3, 8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    {"AccParamsEstopZero",
     [] { return records::AccParams(100, 50, 0, 0, 0, kFw140); },
     {3, 8, 0x8F, 0x02, 8, 0, 0, 0, 0, 0}},
    {"Velocity", [] { return records::Velocity(0xFFFF); }, {4, 2, 0xFF, 0xFF}},
    {"Abort", [] { return records::Abort(); }, {5, 0}},
    {"FeedOverrideFull", [] { return records::FeedOverride(100); }, {6, 2, 0x00, 0x04}},
    {"FeedOverrideClamped", [] { return records::FeedOverride(150); }, {6, 2, 0x00, 0x04}},
    {"FeedOverrideNegative", [] { return records::FeedOverride(-3); }, {6, 2, 0, 0}},
    {"SpindleOverride150", [] { return records::SpindleOverride(150); }, {16, 2, 0x00, 0x06}},
    {"SpindleOverrideNegative", [] { return records::SpindleOverride(-5); }, {16, 2, 0, 0}},
    {"SpindleOverrideClamped", [] { return records::SpindleOverride(400); }, {16, 2, 0x00, 0x06}},
    {"Outputs", [] { return records::Outputs(0x0102, 0xA55A); }, {9, 4, 2, 1, 0x5A, 0xA5}},
    {"Stop", [] { return records::Stop(); }, {10, 0}},
    {"StopConditionOldFirmware",
     [] { return records::StopCondition(0x000F01, 0xABCDEF, 0x100000, kFw131); },
     {11, 6, 0x01, 0x0F, 0x10, 0xEF, 0xCD, 0xAB}},
    {"StopConditionThreeMasks",
     [] { return records::StopCondition(0x000F01, 0xABCDEF, 0x100000, kFw135); },
     {11, 9, 0x01, 0x0F, 0x00, 0xEF, 0xCD, 0xAB, 0x00, 0x00, 0x10}},
    {"Mapping", [] { return records::Mapping(3, 7); }, {12, 2, 3, 7}},
    {"PwmOldFirmware", [] { return records::Pwm(9, 50, 0.5, kFw131); }, {13, 4, 9, 0, 0xFF, 0x7F}},
    // 0.5 * 1023.9 = 511.95 -> 511.
    {"PwmTenBit", [] { return records::Pwm(9, 50, 0.5, kFw135); }, {13, 6, 9, 0, 0xFF, 0x7F, 0xFF, 0x01}},
    {"PwmClamped", [] { return records::Pwm(9, 120, 2, kFw140); }, {13, 6, 9, 0, 0xFF, 0xFF, 0xFF, 0x03}},
    {"UpdateKey", [] { return records::UpdateKey(kKey); }, KeyRecord()},
    {"FlashBlock",
     [] {
         // The initialiser sets the first byte and the language zeroes the other 31. The array
         // ends with this lambda while the test reads the record later, so the record has to carry
         // its own copy.
         const uint8_t data[32] = {0xAA};
         return records::FlashBlock(0x8000, data);
     },
     [] {
         // The count 34 is the two bytes of 0x8000 plus 32 data bytes. Resizing to 36 adds the two
         // leading bytes to that and fills the 31 zeros after 0xAA.
         Bytes b = {15, 34, 0x00, 0x80, 0xAA};
         b.resize(36, 0);
         return b;
     }()},
    {"OutputNow", [] { return records::OutputNow(12, 1); }, {17, 2, 12, 1}},
    // gain 2 -> 512, 5 V -> 2047, 1 V second voltage -> 409, acc 1000 -> 5.
    {"ThcOn",
     [] { return records::Thc(true, 2, 2.0, 5.0, 1.0, -100, 300, 50, 1000, 1, false); },
     {20, 26, 0x10, 2, 0xFF, 3, 0x00, 0x02, 0xFF, 0x07, 0x9C, 0xFF, 0xFF, 0xFF, 0x2C, 0x01, 0, 0, 50, 0, 0, 0, 5, 0,
      1, 0, 0x99, 0x01}},
    // Gain and voltage clamped, gain negated; off.
    {"ThcOffInvertedClamped",
     [] { return records::Thc(false, 0, 500, 12, -1, 0, 1, 60, 200, 0, true); },
     {20, 26, 0x10, 0, 0xFF, 0, 0x00, 0x81, 0xFF, 0x0F, 0, 0, 0, 0, 1, 0, 0, 0, 60, 0, 0, 0, 1, 0, 0, 0, 0x67, 0xFE}},
    // A second voltage beyond the word stops at its limit.
    {"ThcSecondVoltageSaturates",
     [] { return records::Thc(true, 0, 1, 0, 100, 0, 1, 60, 200, 0, false); },
     {20, 26, 0x10, 0, 0xFF, 3, 0x00, 0x01, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 60, 0, 0, 0, 1, 0, 0, 0, 0xFF, 0x7F}},
    {"Cmd21", [] { return records::Cmd21(1, 0x0203, 0xFFFF); }, {21, 6, 1, 0, 3, 2, 0xFF, 0xFF}},
    {"WriteParamsTwo",
     [] { return records::WriteParams(6, kTwo, 2); },
     {22, 10, 6, 0, 0xE8, 0x03, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF}},
    {"WriteParamsNone", [] { return records::WriteParams(4, kTwo, 0); }, {22, 2, 4, 0}},
    {"ReadParams", [] { return records::ReadParams(2, 6); }, {23, 3, 2, 0, 6}},
    {"OutputWithEnable", [] { return records::OutputWithEnable(0x1234, 4, 1); }, {24, 4, 0x34, 0x12, 4, 1}},
    // 10 / 0.25 / 200 = 0.2 of 2^30; 0.05 s -> 10, 0.01 s -> 8.
    {"HandwheelJogOn",
     [] { return records::HandwheelJog(10, 0.25, 0.05, 0.01); },
     {25, 6, 0xCC, 0xCC, 0xCC, 0x0C, 10, 8}},
    {"HandwheelJogRatioCapped", [] { return records::HandwheelJog(1000, 1, 0, 0); }, {25, 6, 0, 0, 0, 0x40, 0, 0}},
    {"HandwheelJogOff", [] { return records::HandwheelJog(0, 1, 0.05, 0.01); }, {25, 6, 0, 0, 0, 0, 0, 0}},
    {"HandwheelTarget",
     [] { return records::HandwheelTarget(-1, kTwo, 1); },
     {26, 8, 0xFF, 0xFF, 0xFF, 0xFF, 0xE8, 0x03, 0, 0}},
    {"Display",
     [] {
         // An array of two characters has no terminating zero, so the count is 4: two bytes for
         // 0x0102 and two for the text.
         const uint8_t text[] = {'O', 'K'};
         return records::Display(0x0102, text);
     },
     {27, 4, 2, 1, 'O', 'K'}},
    {"ModbusSend",
     [] {
         // The request travels as given. Its byte pairs are not swapped the way the driver's own
         // words are, so 0, 0x10 keeps its order.
         const uint8_t request[] = {6, 5, 1, 3, 0, 0x10, 0, 1, 0, 0};
         return records::ModbusSend(request);
     },
     {28, 10, 6, 5, 1, 3, 0, 0x10, 0, 1, 0, 0}},
    {"ModbusFetch", [] { return records::ModbusFetch(); }, {29, 0}},
};

// Runs the test below once per table row, so one wrong layout fails under its own name and leaves
// the other rows running.
class RecordTable : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordTable, BuildsTheBytesTheModuleReads)
{
    const RecordCase& c = GetParam();
    const CommandRecord r = c.build();
    EXPECT_EQ(Of(r), c.expected);
    // DataSize leaves out the code and count bytes: a Nop has 0 data bytes but is 2 bytes long.
    EXPECT_EQ(r.DataSize() + 2, r.Bytes().size());
}

// The row's name becomes part of the test name, so a new row needs a unique one made of letters
// and digits, without spaces or dashes.
INSTANTIATE_TEST_SUITE_P(Records, RecordTable, ::testing::ValuesIn(kRecords),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RecordScaling, VelocityWordAndConversions)
{
    EXPECT_EQ(VelocityWord(50, 50), 0xFFFF);
    // A speed a rounding error above the maximum scales to about 65535.5 and must stay at the full
    // word; wrapping to 0 would turn full speed into standstill.
    EXPECT_EQ(VelocityWord(50 * 1.0000076, 50), 0xFFFF);
    // Half speed is 32767.5, and the fraction is cut off, not rounded up.
    EXPECT_EQ(VelocityWord(25, 50), 32767);
    // A maximum of 0 yields 0 instead of a division by zero.
    EXPECT_EQ(VelocityWord(10, 0), 0);
    // Filter words have a lower bound here: 0.005 s gives 8, the same as 0.01 s in the table,
    // while 0.02 s gives 16.
    EXPECT_EQ(FilterWord(0.005), 8);
    EXPECT_EQ(FilterWord(0.02), 16);
    EXPECT_EQ(FilterWord(1e9), 0xFFFF);
    // Negative input ends at 0, since a wrapped unsigned word would read as a very large value.
    EXPECT_EQ(AccelerationWord(-5, 10), 0);
    // Out-of-range values saturate before the conversion, because casting a double that does not
    // fit the integer type is undefined in C++. NaN falls under the same rule and becomes 0.
    EXPECT_EQ(TruncInt16(-40000.7), -32768);
    EXPECT_EQ(TruncInt16(-2.9), -2);
    EXPECT_EQ(TruncInt32(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(TruncInt32(1e20), std::numeric_limits<int32_t>::max());
}

TEST(RecordScaling, FirmwareLinesCompareBytewise)
{
    EXPECT_FALSE(kFw131.newerThan131);
    EXPECT_FALSE(kFw131.atLeast135);
    EXPECT_TRUE(kFw135.atLeast135);
    // The comparison goes byte by byte, not by number: '4' is greater than '3', so "1.4" ranks
    // above both "1.31" and "1.35" although it is shorter.
    const FirmwareFeatures fw14 = FirmwareFeaturesOf("Sw V1.4");
    EXPECT_TRUE(fw14.newerThan131);
    EXPECT_TRUE(fw14.atLeast135);
    // Between the two thresholds, so the flags differ: newer than 1.31 but not yet 1.35. This
    // shows that they are tested separately.
    EXPECT_TRUE(FirmwareFeaturesOf("Sw V1.32").newerThan131);
    EXPECT_FALSE(FirmwareFeaturesOf("Sw V1.32").atLeast135);
    EXPECT_FALSE(FirmwareFeaturesOf("").newerThan131);
}

TEST(RecordDeathTest, DataBeyondTheRecordIsFatal)
{
    // The threadsafe style starts the test binary again for the dying child instead of continuing
    // from a plain fork, which matters when other threads may exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A one-byte count could still express 255, so the refusal comes from the record's own
    // capacity and not from the range of that byte.
    const std::array<uint8_t, 255> big{};
    EXPECT_DEATH(records::ModbusSend(big), "beyond the record");
}

} // namespace
} // namespace talvex

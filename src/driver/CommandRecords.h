#pragma once
// The command records the driver sends to a module: a code, the number of data bytes and the
// data, little-endian. Real values become integers by truncation toward zero; a value beyond
// its field stops at the field's limit instead of wrapping into an unrelated value.
//
// Records are built in place (no allocation): the position stream builds one per 5 ms.
#include "driver/FrameHeader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace talvex {

enum CommandCode : uint8_t {
    kCmdNop = 0,
    kCmdSetCounter = 1,
    kCmdPosition = 2,
    kCmdAccParams = 3,
    kCmdVelocity = 4,
    kCmdAbort = 5,
    kCmdFeedOverride = 6,
    kCmdOutputs = 9,
    kCmdStop = 10,
    kCmdStopCondition = 11,
    kCmdMapping = 12,
    kCmdPwm = 13,
    kCmdUpdateKey = 14,
    kCmdFlashBlock = 15,
    kCmdSpindleOverride = 16,
    kCmdOutputNow = 17,
    kCmdThc = 20,
    kCmd21 = 21,
    kCmdWriteParams = 22,
    kCmdReadParams = 23,
    kCmdOutputEnable = 24,
    kCmdHandwheelJog = 25,
    kCmdHandwheelTarget = 26,
    kCmdDisplay = 27,
    kCmdModbusSend = 28,
    kCmdModbusFetch = 29,
};

// Reply kinds besides the status reply (which names any other code).
constexpr uint8_t kReplyIdentification = 0xFF;
constexpr uint8_t kReplyModbus = kCmdModbusFetch;
constexpr uint8_t kReplyParams = kCmdReadParams;

// What the firmware line of the identification enables: a longer PWM record above "Sw V1.31",
// the e-stop acceleration and the third stop mask from "Sw V1.35" on. Lines compare byte-wise.
struct FirmwareFeatures {
    bool newerThan131 = false;
    bool atLeast135 = false;
};
FirmwareFeatures FirmwareFeaturesOf(const std::string& firmwareLine);

// Conversions of the records: truncation toward zero, saturated at the target's range (NaN
// gives 0).
int32_t TruncInt32(double x);
int16_t TruncInt16(double x);
uint16_t TruncUint16(double x);

// Scalings shared with the driver interface.
constexpr double kVelocityTolerance = 1.0000076295109483; // half a velocity step above vmax
// trunc(v / vmax * 65535); 0 while vmax is not known.
uint16_t VelocityWord(double v, double vmax);
// The change of the velocity word per 5 ms for an acceleration.
uint16_t AccelerationWord(double acceleration, double vmax);
// Filter time in 1.25 ms units, at least 8.
uint16_t FilterWord(double seconds);

class CommandRecord {
public:
    static constexpr size_t kMaxData = kMaxPayload - kRecordHeaderSize;

    explicit CommandRecord(uint8_t code);

    uint8_t Code() const { return bytes_[0]; }
    size_t DataSize() const { return size_ - kRecordHeaderSize; }
    std::span<const uint8_t> Bytes() const { return {bytes_.data(), size_}; }

    // Appends to the data; more than kMaxData bytes is a fatal error of the caller.
    CommandRecord& U8(uint8_t value);
    CommandRecord& U16(uint16_t value);
    CommandRecord& I16(int16_t value) { return U16(static_cast<uint16_t>(value)); }
    CommandRecord& I32(int32_t value);
    CommandRecord& U24(uint32_t value);
    CommandRecord& Raw(std::span<const uint8_t> data);

private:
    void Grow(size_t n);
    std::array<uint8_t, kMaxPayload> bytes_{};
    size_t size_ = kRecordHeaderSize;
};

// One builder per record; arguments are in range (the driver interface checks them).
namespace records {

CommandRecord Nop();
CommandRecord SetCounter(uint8_t axis, int32_t value);
// One step of the position stream: the low 16 bits of each of n (1..6) counts.
CommandRecord Position(uint16_t refNum, const int32_t* values, int n);
CommandRecord AccParams(double a, double vmax, double filterTime, double estopAcc, double t2,
                        FirmwareFeatures fw);
CommandRecord Velocity(uint16_t word);
CommandRecord Abort();
// Clamped to 0..100 %.
CommandRecord FeedOverride(double percent);
// Clamped to 0..150 %.
CommandRecord SpindleOverride(double percent);
CommandRecord Outputs(uint16_t refNum, uint16_t bits);
CommandRecord Stop();
// Three 24-bit masks; older firmware gets A | C and no third mask.
CommandRecord StopCondition(uint32_t maskA, uint32_t maskB, uint32_t maskC, FirmwareFeatures fw);
CommandRecord Mapping(uint8_t first, uint8_t second);
// Duty in percent (clamped to 0..100); the ten-bit value x * 1023.9 follows above "Sw V1.31".
CommandRecord Pwm(uint16_t refNum, double percent, double x, FirmwareFeatures fw);
CommandRecord UpdateKey(std::span<const uint8_t, 128> block);
CommandRecord FlashBlock(uint16_t address, std::span<const uint8_t> data);
CommandRecord OutputNow(uint8_t output, uint8_t state);
CommandRecord Thc(bool on, uint8_t axis, double gain, double volt, double volt2, int32_t lower, int32_t upper,
                  int32_t velocity, double acc, uint8_t automatic, bool invert);
CommandRecord Cmd21(uint16_t a, uint16_t b, uint16_t c);
CommandRecord WriteParams(uint16_t index, const int32_t* values, int n);
CommandRecord ReadParams(uint16_t index, uint8_t n);
CommandRecord OutputWithEnable(uint16_t refNum, uint8_t output, uint8_t enable);
// Jog on when a > 0 (ratio a / b / 200, at most 1, in 2^30 units; times c in 5 ms and d in
// 1.25 ms units); six zero bytes switch it off.
CommandRecord HandwheelJog(double a, double b, double c, double d);
CommandRecord HandwheelTarget(int32_t value, const int32_t* values, int n);
CommandRecord Display(uint16_t value, std::span<const uint8_t> text);
CommandRecord ModbusSend(std::span<const uint8_t> request);
CommandRecord ModbusFetch();

} // namespace records

} // namespace talvex

/*
 * Each builder turns one command into a byte record: the code, a length byte, then the payload
 * fields with the low byte first. Physical values are first scaled to integer words by helpers
 * that saturate instead of wrapping. The chained writers append through Grow, which keeps the
 * length byte in step, so the order of the calls is the layout of the record. Some commands have a
 * longer form, chosen by the firmware features.
 */
#include "driver/CommandRecords.h"

#include "core/Assert.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace talvex {

namespace {

// Cuts toward zero and saturates, because casting a double outside the range of T is undefined.
// For int16_t, 40000.7 gives 32767 and -1.9 gives -1; for uint16_t, negative values give 0. NaN
// gives 0.
template <typename T> T TruncTo(double x)
{
    if (std::isnan(x))
        return 0;
    const double t = std::trunc(x);
    if (t <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (t >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(t);
}

} // namespace

FirmwareFeatures FirmwareFeaturesOf(const std::string& firmwareLine)
{
    FirmwareFeatures fw;
    // Compared as text, character by character: "Sw V1.32" sets only this flag, "Sw V1.35" sets
    // both, and an empty line sets neither.
    fw.newerThan131 = firmwareLine.compare("Sw V1.31") > 0;
    fw.atLeast135 = firmwareLine.compare("Sw V1.35") >= 0;
    return fw;
}

int32_t TruncInt32(double x)
{
    return TruncTo<int32_t>(x);
}

int16_t TruncInt16(double x)
{
    return TruncTo<int16_t>(x);
}

uint16_t TruncUint16(double x)
{
    return TruncTo<uint16_t>(x);
}

uint16_t VelocityWord(double v, double vmax)
{
    // The share of vmax on a scale of 65535: v 50 with vmax 200 gives 16383. Values above vmax
    // stay at 65535 and negative ones at 0.
    return vmax > 0 ? TruncUint16(v / vmax * 65535) : 0;
}

uint16_t AccelerationWord(double acceleration, double vmax)
{
    // Acceleration 1000 with vmax 100 takes 0.1 to reach vmax, which is 20 steps of 0.005, so the
    // word is 65535 / 20, cut to 3276. Zero acceleration with a positive vmax divides by infinity
    // and gives 0.
    return TruncUint16(65535 / ((vmax / acceleration) / 0.005));
}

uint16_t FilterWord(double seconds)
{
    // Counts steps of 0.00125 s, with 8 as the floor: 0.021 s gives 16, 0.001 s gives 8.
    return std::max<uint16_t>(TruncUint16(seconds / 0.00125), 8);
}

CommandRecord::CommandRecord(uint8_t code)
{
    bytes_[0] = code;
}

// Claims n bytes at the end, which the caller then fills. The room is checked before the size
// changes, so no writer gets past the array.
void CommandRecord::Grow(size_t n)
{
    TALVEX_FATAL_ASSERT(size_ + n <= bytes_.size(), "CommandRecord: data beyond the record's room");
    size_ += n;
    bytes_[1] = static_cast<uint8_t>(size_ - kRecordHeaderSize);
}

CommandRecord& CommandRecord::U8(uint8_t value)
{
    Grow(1);
    bytes_[size_ - 1] = value;
    return *this;
}

CommandRecord& CommandRecord::U16(uint16_t value)
{
    Grow(2);
    WriteLe16(&bytes_[size_ - 2], value);
    return *this;
}

CommandRecord& CommandRecord::I32(int32_t value)
{
    // Unsigned first, so the shift is plain for negative values too. The low word goes first:
    // 0x12345678 is sent as 78 56 34 12.
    const auto u = static_cast<uint32_t>(value);
    U16(static_cast<uint16_t>(u));
    return U16(static_cast<uint16_t>(u >> 16));
}

CommandRecord& CommandRecord::U24(uint32_t value)
{
    // The top byte is dropped: 0x01ABCDEF is sent as EF CD AB.
    U8(static_cast<uint8_t>(value));
    U8(static_cast<uint8_t>(value >> 8));
    return U8(static_cast<uint8_t>(value >> 16));
}

CommandRecord& CommandRecord::Raw(std::span<const uint8_t> data)
{
    Grow(data.size());
    if (!data.empty())
        std::memcpy(&bytes_[size_ - data.size()], data.data(), data.size());
    return *this;
}

namespace records {

CommandRecord Nop()
{
    return CommandRecord(kCmdNop);
}

CommandRecord SetCounter(uint8_t axis, int32_t value)
{
    return CommandRecord(kCmdSetCounter).U8(axis).I32(value);
}

CommandRecord Position(uint16_t refNum, const int32_t* values, int n)
{
    CommandRecord r(kCmdPosition);
    r.U16(refNum);
    // Only the low 16 bits of each value are sent: 65537 goes out as 1 and -1 as 0xFFFF.
    for (int i = 0; i < n; ++i)
        r.U16(static_cast<uint16_t>(static_cast<uint32_t>(values[i])));
    return r;
}

CommandRecord AccParams(double a, double vmax, double filterTime, double estopAcc, double t2, FirmwareFeatures fw)
{
    CommandRecord r(kCmdAccParams);
    r.U16(AccelerationWord(a, vmax)).U16(FilterWord(filterTime));
    // The second time word and the e-stop acceleration came with the longer record.
    if (fw.atLeast135)
        r.U16(TruncUint16(t2 / 0.00125)).U16(AccelerationWord(estopAcc, vmax));
    return r;
}

CommandRecord Velocity(uint16_t word)
{
    return CommandRecord(kCmdVelocity).U16(word);
}

CommandRecord Abort()
{
    return CommandRecord(kCmdAbort);
}

CommandRecord FeedOverride(double percent)
{
    // 1024 stands for 100 percent, so 50 gives 512.
    return CommandRecord(kCmdFeedOverride).I16(TruncInt16(std::clamp(percent, 0.0, 100.0) * 1024 / 100));
}

CommandRecord SpindleOverride(double percent)
{
    // The same scale as the feed override, but up to 150 percent, which gives 1536.
    return CommandRecord(kCmdSpindleOverride).I16(TruncInt16(std::clamp(percent, 0.0, 150.0) * 1024 / 100));
}

CommandRecord Outputs(uint16_t refNum, uint16_t bits)
{
    return CommandRecord(kCmdOutputs).U16(refNum).U16(bits);
}

CommandRecord Stop()
{
    return CommandRecord(kCmdStop);
}

CommandRecord StopCondition(uint32_t maskA, uint32_t maskB, uint32_t maskC, FirmwareFeatures fw)
{
    CommandRecord r(kCmdStopCondition);
    // The shorter record has no third mask, so the bits of maskC are merged into maskA there.
    if (fw.atLeast135)
        r.U24(maskA).U24(maskB).U24(maskC);
    else
        r.U24(maskA | maskC).U24(maskB);
    return r;
}

CommandRecord Mapping(uint8_t first, uint8_t second)
{
    return CommandRecord(kCmdMapping).U8(first).U8(second);
}

CommandRecord Pwm(uint16_t refNum, double percent, double x, FirmwareFeatures fw)
{
    CommandRecord r(kCmdPwm);
    r.U16(refNum).U16(TruncUint16(std::clamp(percent, 0.0, 100.0) * 65535 / 100));
    if (fw.newerThan131)
        r.U16(static_cast<uint16_t>(TruncInt16(x * 1023.9) & 0x3FF));
    return r;
}

CommandRecord UpdateKey(std::span<const uint8_t, 128> block)
{
    return CommandRecord(kCmdUpdateKey).Raw(block);
}

CommandRecord FlashBlock(uint16_t address, std::span<const uint8_t> data)
{
    return CommandRecord(kCmdFlashBlock).U16(address).Raw(data);
}

CommandRecord OutputNow(uint8_t output, uint8_t state)
{
    return CommandRecord(kCmdOutputNow).U8(output).U8(state);
}

CommandRecord Thc(bool on, uint8_t axis, double gain, double volt, double volt2, int32_t lower, int32_t upper,
                  int32_t velocity, double acc, uint8_t automatic, bool invert)
{
    // The lower limit is 1/256, so the scaled gain is at least 1, and 127 * 256 = 32512 still fits
    // 16 bits. The sign is applied after the clamp, which would otherwise remove it.
    double g = std::clamp(gain, 0.00390625, 127.0);
    if (invert)
        g = -g;
    CommandRecord r(kCmdThc);
    r.U8(0x10).U8(axis).U8(0xFF).U8(on ? 3 : 0);
    r.I16(TruncInt16(g * 256));
    // 10 gives the full 4095. volt2 below uses the same factor but is limited only by the 16-bit
    // range.
    r.I16(TruncInt16(std::clamp(volt, 0.0, 10.0) * 409.5));
    r.I32(lower).I32(upper).I32(velocity);
    r.I16(TruncInt16(acc / 200));
    r.U16(automatic);
    r.I16(TruncInt16(volt2 * 409.5));
    return r;
}

CommandRecord Cmd21(uint16_t a, uint16_t b, uint16_t c)
{
    return CommandRecord(kCmd21).U16(a).U16(b).U16(c);
}

CommandRecord WriteParams(uint16_t index, const int32_t* values, int n)
{
    CommandRecord r(kCmdWriteParams);
    r.U16(index);
    for (int i = 0; i < n; ++i)
        r.I32(values[i]);
    return r;
}

CommandRecord ReadParams(uint16_t index, uint8_t n)
{
    return CommandRecord(kCmdReadParams).U16(index).U8(n);
}

CommandRecord OutputWithEnable(uint16_t refNum, uint8_t output, uint8_t enable)
{
    return CommandRecord(kCmdOutputEnable).U16(refNum).U8(output).U8(enable);
}

CommandRecord HandwheelJog(double a, double b, double c, double d)
{
    CommandRecord r(kCmdHandwheelJog);
    // Written as a negation so that NaN lands here too. The zero record has the same length as the
    // normal one.
    if (!(a > 0))
        return r.I32(0).U8(0).U8(0);
    // The ratio is capped at 1 and scaled by 2^30: a 50 with b 1 gives 0.25, sent as 268435456.
    r.I32(TruncInt32(std::min(1.0, a / b / 200) * 1073741824));
    // Just the low byte of each count is sent, so c from 0 to below 1.28 and d from 0 to below
    // 0.32 keep their value.
    r.U8(static_cast<uint8_t>(TruncInt16(c / 0.005)));
    r.U8(static_cast<uint8_t>(TruncInt16(d / 0.00125)));
    return r;
}

CommandRecord HandwheelTarget(int32_t value, const int32_t* values, int n)
{
    CommandRecord r(kCmdHandwheelTarget);
    r.I32(value);
    for (int i = 0; i < n; ++i)
        r.I32(values[i]);
    return r;
}

CommandRecord Display(uint16_t value, std::span<const uint8_t> text)
{
    return CommandRecord(kCmdDisplay).U16(value).Raw(text);
}

CommandRecord ModbusSend(std::span<const uint8_t> request)
{
    // The request is copied unchanged as the whole payload, its length bounded by the check in
    // Grow.
    return CommandRecord(kCmdModbusSend).Raw(request);
}

CommandRecord ModbusFetch()
{
    return CommandRecord(kCmdModbusFetch);
}

} // namespace records

} // namespace talvex

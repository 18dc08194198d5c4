// The module's replies into the link's reply store, and the store's readers.
#include "driver/CommandRecords.h"
#include "driver/NetworkBuffer.h"

#include "core/Logging.h"
#include "driver/DriverTrace.h"
#include "driver/ModuleStatus.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace talvex {

namespace {

// Offsets count from the start of the captured frame. The gauge is the first data field, hence the
// shared offset 22; 2 bytes of gauge, 2 of reference, 1 of status and 3 of inputs make
// kStatusHeaderSize, so the values start at 22 + 8 = 30.
constexpr size_t kReplyHlpLenOffset = 20;
constexpr size_t kCmdOffset = 21;
constexpr size_t kReplyDataOffset = 22;
constexpr size_t kGaugeOffset = 22;
constexpr size_t kRefNumOffset = 24;
constexpr size_t kStatusOffset = 26;
constexpr size_t kInputsOffset = 27;
constexpr size_t kValuesOffset = 30;
constexpr int kStatusHeaderSize = 8; // gauge, reference, status, inputs

// Widening to unsigned before the shift keeps a high top byte from overflowing an int. The bytes
// FE FF FF FF give 0xFFFFFFFE, which is -2.
int32_t ReadLe32(const uint8_t* at)
{
    return static_cast<int32_t>(static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 |
                                static_cast<uint32_t>(at[2]) << 16 | static_cast<uint32_t>(at[3]) << 24);
}

} // namespace

// Drops a reply that is short or old and spreads the rest over the fields the readers below copy
// out. It takes no lock itself while those readers hold linkLock_, so it must run with that lock
// held. The frame needs at least 22 bytes, because the length and command bytes are read before
// the length check.
void NetworkBuffer::HandleRecvData(std::span<const uint8_t> frame)
{
    const FrameHeader header = FrameHeader::Read(frame);
    const int llpLen = header.llpLen;
    const int hlpLen = frame[kReplyHlpLenOffset];
    const uint8_t cmd = frame[kCmdOffset];
    // Whatever the module announces, nothing beyond its llpLen (which lies within the captured
    // frame) is read: a reply longer than that is refused whole.
    if (hlpLen + 2 > llpLen) {
        print_message(kTraceError, "HandleRecvData Length Error ! llpLen=%d hlpLen=%d", llpLen, hlpLen);
        CountMalformed();
        return;
    }
    // An identification belongs to the scan; its sn 0 is no status number.
    if (cmd == kReplyIdentification)
        return;
    const uint8_t* p = frame.data();
    // One past the last data byte, the bound for the gauge, reference, status and inputs below.
    // With hlpLen 4 it is 26: gauge and reference are present, the status byte at 26 is not.
    const size_t end = kReplyDataOffset + static_cast<size_t>(hlpLen);
    if (llpLen < kStatusHeaderSize + 2 || hlpLen < kStatusHeaderSize) {
        if (state_ != STAT_UPDATE || cmd != kCmdFlashBlock) {
            print_message(kTraceError, "HandleRecvData Size Error ! llpLen=%d hlpLen=%d", llpLen, hlpLen);
            CountMalformed();
            return;
        }
        // A firmware-update reply may be short: its fields are taken as far as it holds them.
        print_message(kTraceError, "UPDATE bufGauge=%d refNum=%d",
                      end >= kGaugeOffset + 2 ? ReadLe16(p + kGaugeOffset) : bufGauge_,
                      end >= kRefNumOffset + 2 ? static_cast<int16_t>(ReadLe16(p + kRefNumOffset)) : refNum_);
    }
    // A repeated or old reply: its acknowledgement counted, its data are stale.
    if (static_cast<int16_t>(static_cast<uint16_t>(header.sn - lastRecvSn_)) <= 0) {
        // The signed 16-bit difference survives wrap-around: after 65535, number 2 differs by 3
        // and is new; after 5, the numbers 5 and 4 differ by 0 and -1 and end here.
        print_message(kTraceError, "HandleRecvData SNUM Error !!!");
        return;
    }
    if (cmd == kReplyModbus) {
        if (hlpLen >= 1 && hlpLen <= kMaxModbusReply) {
            modbusLen_ = static_cast<uint16_t>(hlpLen);
            std::memcpy(modbusData_.data(), p + kReplyDataOffset, static_cast<size_t>(hlpLen));
        }
    } else {
        if (end >= kGaugeOffset + 2)
            bufGauge_ = ReadLe16(p + kGaugeOffset);
        print_message(kTraceDetail, "bufGauge=%d usedCmd=%d bundleCnt=%d", bufGauge_, usedCmd_, bundleCnt_);
        if (end > kStatusOffset) {
            status_ = p[kStatusOffset];
            // While stopConditionsOut_ is above zero the latched bit is kept out of the stored
            // status, whatever the module reports.
            if (stopConditionsOut_ > 0)
                status_ &= ~static_cast<uint16_t>(module_status::kStopLatched);
            if (status_ & module_status::kModbusReady)
                LogMessage(kLogNetworkDriver | 3, "HandleRecvData() Modbus set");
        }
        if (end >= kInputsOffset + 3) {
            inputs_ = static_cast<uint32_t>(p[kInputsOffset] | p[kInputsOffset + 1] << 8 |
                                            p[kInputsOffset + 2] << 16);
        }
        // An hlpLen of 24 holds (24 - 8) / 4 = 4 values and a remainder of one to three bytes is
        // ignored. A short update reply gives zero or less, so no value is read from it.
        const int values = (hlpLen - kStatusHeaderSize) / 4;
        // Counted even when the reply has no values, so that a ReadParams for zero parameters also
        // sees its answer.
        if (cmd == kReplyParams)
            ++paramReplies_;
        if (values > 0 && cmd == kReplyParams) {
            // A parameter reply keeps the reference of the last motion.
            for (int i = 0; i < std::min(values, kMaxParams); ++i)
                params_[i] = ReadLe32(p + kValuesOffset + 4 * i);
            print_message(kTraceInfo, "HandleRecvData GetPar=%d", params_[0]);
        } else {
            if (end >= kRefNumOffset + 2)
                refNum_ = static_cast<int16_t>(ReadLe16(p + kRefNumOffset));
            for (int i = 0; i < std::min(values, kMaxPositions); ++i)
                positions_[i] = ReadLe32(p + kValuesOffset + 4 * i);
            if (values > 0) {
                print_message(kTraceLink, "HandleRecvData X=%d Y=%d Z=%d A=%d", positions_[0], positions_[1],
                              positions_[2], positions_[3]);
            }
        }
    }
    StatCount(stats_->repliesStored);
    // Refused replies returned earlier and did not use up their number, so a good copy under the
    // same number can still be stored.
    lastRecvSn_ = header.sn;
}

// One lock covers the reference and the positions, so no reply can change one between the two
// copies. An n above kMaxCopiedValues is cut and the rest of dst stays as it was; with n below 1
// or a null dst only ref is filled.
void NetworkBuffer::CopyPositions(int32_t* dst, int n, int16_t* ref)
{
    std::lock_guard lock(linkLock_);
    n = std::min(n, kMaxCopiedValues);
    if (ref)
        *ref = refNum_;
    if (n > 0 && dst)
        std::copy_n(positions_.begin(), n, dst);
}

void NetworkBuffer::CopyParams(int32_t* dst, int n)
{
    std::lock_guard lock(linkLock_);
    n = std::min(n, kMaxCopiedValues);
    if (n > 0 && dst)
        std::copy_n(params_.begin(), n, dst);
}

uint32_t NetworkBuffer::GetInputs()
{
    std::lock_guard lock(linkLock_);
    return inputs_;
}

// Hands a reply out once: the length is zeroed, so later calls return 0 until another reply is
// stored. Taking a 10-byte reply with n = 4 discards its last 6 bytes. A null dst or an n below 1
// leaves the reply in place.
int NetworkBuffer::TakeModbusReply(uint8_t* dst, int n)
{
    if (n <= 0 || !dst)
        return 0;
    std::lock_guard lock(linkLock_);
    const int count = std::min<int>(n, modbusLen_);
    std::memcpy(dst, modbusData_.data(), static_cast<size_t>(count));
    modbusLen_ = 0;
    return count;
}

uint32_t NetworkBuffer::ParamReplies()
{
    std::lock_guard lock(linkLock_);
    return paramReplies_;
}

} // namespace talvex

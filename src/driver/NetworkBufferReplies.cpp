// The module's replies into the link's reply store. Only the status header is stored here
// (buffer level, reference number, status byte, inputs); axis positions, parameter values
// and Modbus data belong to the command layer, which completes this store.
#include "driver/NetworkBuffer.h"

#include "core/Logging.h"
#include "driver/DriverTrace.h"

namespace talvex {

namespace {

constexpr size_t kHlpLenOffset = 20;
constexpr size_t kCmdOffset = 21;
constexpr size_t kGaugeOffset = 22;
constexpr size_t kRefNumOffset = 24;
constexpr size_t kStatusOffset = 26;
constexpr size_t kInputsOffset = 27;
constexpr int kStatusHeaderSize = 8; // gauge, reference, status, inputs
constexpr uint8_t kModbusReply = 29;
constexpr uint8_t kParamReply = 23;
constexpr uint16_t kStatusModbusReady = 0x10;

} // namespace

void NetworkBuffer::HandleRecvData(std::span<const uint8_t> frame)
{
    // ReceivePacket has checked that the frame holds llpLen (at least 2) payload bytes.
    const FrameHeader header = FrameHeader::Read(frame);
    const int llpLen = header.llpLen;
    const int hlpLen = frame[kHlpLenOffset];
    const uint8_t cmd = frame[kCmdOffset];
    if (llpLen < kStatusHeaderSize + 2 || hlpLen < kStatusHeaderSize) {
        print_message(kTraceError, "HandleRecvData Size Error ! llpLen=%d hlpLen=%d", llpLen, hlpLen);
        return;
    }
    // A repeated or old reply: its acknowledgement counted, its data are stale.
    if (static_cast<int16_t>(static_cast<uint16_t>(header.sn - lastRecvSn_)) <= 0) {
        print_message(kTraceError, "HandleRecvData SNUM Error !!!");
        return;
    }
    if (cmd != kModbusReply) {
        const uint8_t* p = frame.data();
        bufGauge_ = ReadLe16(p + kGaugeOffset);
        print_message(kTraceDetail, "bufGauge=%d usedCmd=%d bundleCnt=%d", bufGauge_, usedCmd_, bundleCnt_);
        status_ = p[kStatusOffset];
        if (status_ & kStatusModbusReady)
            LogMessage(kLogNetworkDriver | 3, "HandleRecvData() Modbus set");
        inputs_ =
            static_cast<uint32_t>(p[kInputsOffset] | p[kInputsOffset + 1] << 8 | p[kInputsOffset + 2] << 16);
        const int values = (hlpLen - kStatusHeaderSize) / 4;
        // A parameter reply with values keeps the reference of the last motion.
        if (!(cmd == kParamReply && values > 0))
            refNum_ = static_cast<int16_t>(ReadLe16(p + kRefNumOffset));
    }
    StatCount(stats_->repliesStored);
    lastRecvSn_ = header.sn;
}

} // namespace talvex

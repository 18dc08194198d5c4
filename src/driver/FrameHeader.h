#pragma once
// The link header behind the Ethernet header of every frame between the host and a module,
// and the limits of a packet. Multi-byte fields are little-endian.
#include "driver/EtherFrame.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace talvex {

constexpr size_t kLlpLenOffset = 14; // int16: payload bytes, or a RESCOM/ENDCOM marker
constexpr size_t kSnOffset = 16;     // u16: the sender's sequence number
constexpr size_t kAnOffset = 18;     // u8: low byte of the newest number received from the peer
constexpr size_t kAbOffset = 19;     // u8: the sender's acknowledge bitmap
constexpr size_t kPayloadOffset = kLinkHeaderSize;

constexpr size_t kMaxPayload = 256;     // payload bytes of one packet
constexpr int kMaxRecords = 10;         // command records in one packet
constexpr size_t kRecordHeaderSize = 2; // code and length in front of a record's data
constexpr size_t kMaxFrameSize = kLinkHeaderSize + kMaxPayload;

// llpLen markers of the header-only frames.
constexpr uint16_t kRescomLength = 0xFFFE; // reset the link and identify yourself
constexpr uint16_t kEndcomLength = 0xFFFF; // end the link

inline uint16_t ReadLe16(const uint8_t* at)
{
    return static_cast<uint16_t>(at[0] | at[1] << 8);
}

inline void WriteLe16(uint8_t* at, uint16_t value)
{
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

struct FrameHeader {
    MacBytes destination{};
    MacBytes source{};
    uint16_t etherType = kLinkEtherType;
    int16_t llpLen = 0;
    uint16_t sn = 0;
    uint8_t an = 0;
    uint8_t ab = 0;

    // The header of a frame of at least kLinkHeaderSize bytes (a shorter one reads as zeros).
    static FrameHeader Read(std::span<const uint8_t> frame);
    // Writes the header into the first kLinkHeaderSize bytes of frame.
    void Write(std::span<uint8_t> frame) const;

    // Bytes the frame takes on the wire: the header alone for RESCOM and ENDCOM.
    size_t FrameSize() const
    {
        return llpLen > 0 ? kLinkHeaderSize + static_cast<size_t>(llpLen) : kLinkHeaderSize;
    }
};

} // namespace talvex

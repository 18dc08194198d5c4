/*
 * Converts between the first 20 bytes of a frame and a FrameHeader, field by field, so struct
 * padding never reaches the wire. The EtherType is big-endian there, the link's own fields
 * little-endian.
 */
#include "driver/FrameHeader.h"

#include <cstring>

namespace talvex {

FrameHeader FrameHeader::Read(std::span<const uint8_t> frame)
{
    FrameHeader header;
    if (frame.size() < kLinkHeaderSize) {
        // The member's default is the link's own EtherType, which would make a short frame look
        // like a link frame.
        header.etherType = 0;
        return header;
    }
    const uint8_t* f = frame.data();
    std::memcpy(header.destination.data(), f + kEtherDestOffset, 6);
    std::memcpy(header.source.data(), f + kEtherSourceOffset, 6);
    header.etherType = FrameEtherType(frame);
    // As a signed value 0xFFFE becomes -2 and 0xFFFF becomes -1, so FrameSize counts the header
    // alone.
    header.llpLen = static_cast<int16_t>(ReadLe16(f + kLlpLenOffset));
    header.sn = ReadLe16(f + kSnOffset);
    header.an = f[kAnOffset];
    header.ab = f[kAbOffset];
    return header;
}

void FrameHeader::Write(std::span<uint8_t> frame) const
{
    if (frame.size() < kLinkHeaderSize)
        return;
    uint8_t* f = frame.data();
    std::memcpy(f + kEtherDestOffset, destination.data(), 6);
    std::memcpy(f + kEtherSourceOffset, source.data(), 6);
    f[kEtherTypeOffset] = static_cast<uint8_t>(etherType >> 8);
    f[kEtherTypeOffset + 1] = static_cast<uint8_t>(etherType);
    WriteLe16(f + kLlpLenOffset, static_cast<uint16_t>(llpLen));
    WriteLe16(f + kSnOffset, sn);
    f[kAnOffset] = an;
    f[kAbOffset] = ab;
}

} // namespace talvex

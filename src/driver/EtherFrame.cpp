/*
 * Picks the Ethernet header fields out of raw frames and formats addresses as text. The reads
 * check the frame's length first, so a short frame gives zeros.
 */
#include "driver/EtherFrame.h"

#include <cstdio>
#include <cstring>

namespace talvex {

std::string MacText(const MacBytes& mac)
{
    // Twelve digits, five colons and the terminating zero make 18.
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2], mac[3], mac[4],
                  mac[5]);
    return text;
}

namespace {

MacBytes MacAt(std::span<const uint8_t> frame, size_t offset)
{
    MacBytes mac{};
    if (frame.size() >= offset + mac.size())
        std::memcpy(mac.data(), frame.data() + offset, mac.size());
    return mac;
}

} // namespace

MacBytes FrameDestination(std::span<const uint8_t> frame)
{
    return MacAt(frame, kEtherDestOffset);
}

MacBytes FrameSource(std::span<const uint8_t> frame)
{
    return MacAt(frame, kEtherSourceOffset);
}

uint16_t FrameEtherType(std::span<const uint8_t> frame)
{
    if (frame.size() < kEtherHeaderSize)
        return 0;
    // Network order, high byte first: 0x15 followed by 0xB3 gives 0x15B3.
    return static_cast<uint16_t>(frame[kEtherTypeOffset] << 8 | frame[kEtherTypeOffset + 1]);
}

} // namespace talvex

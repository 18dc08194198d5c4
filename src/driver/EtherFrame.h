#pragma once
// Ethernet II framing of the module link: addresses, EtherType and the smallest frames.
#include "platform/NetDevice.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace talvex {

constexpr uint16_t kLinkEtherType = 0x15B3; // 5555
constexpr size_t kEtherDestOffset = 0;
constexpr size_t kEtherSourceOffset = 6;
constexpr size_t kEtherTypeOffset = 12;
constexpr size_t kEtherHeaderSize = 14;
// The link header (Ethernet header plus length, sequence and acknowledge fields).
constexpr size_t kLinkHeaderSize = 20;
// Capture filter that leaves only the link's frames.
constexpr const char* kLinkCaptureFilter = "ether proto 5555";

constexpr MacBytes kBroadcastMac = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};

// "XX:XX:XX:XX:XX:XX", upper-case hexadecimal.
std::string MacText(const MacBytes& mac);
inline bool MacEqual(const MacBytes& a, const MacBytes& b)
{
    return a == b;
}

// The addresses and EtherType of a frame of at least kEtherHeaderSize bytes.
MacBytes FrameDestination(std::span<const uint8_t> frame);
MacBytes FrameSource(std::span<const uint8_t> frame);
uint16_t FrameEtherType(std::span<const uint8_t> frame);

} // namespace talvex

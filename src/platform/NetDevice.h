#pragma once
// What the kernel tells about a network device: its Ethernet address and its kind.
// Every query opens a socket in the calling thread's network namespace.
#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace talvex {

using MacBytes = std::array<uint8_t, 6>;

// The device's own Ethernet address, or nothing when the device does not exist or is
// not an Ethernet device (loopback, tunnels and the like have no usable address).
std::optional<MacBytes> ReadEthernetMac(const std::string& device);

// True for a loopback device.
bool IsLoopbackDevice(const std::string& device);

// True for a wireless device (one that answers the wireless extensions).
bool IsWirelessDevice(const std::string& device);

// False when the process may not open raw packet sockets (it lacks CAP_NET_RAW): the capture
// library then opens no adapter at all.
bool RawCaptureAllowed();

} // namespace talvex

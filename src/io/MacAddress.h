#pragma once
// A module's 6-byte hardware address and its text form "XX:XX:XX:XX:XX:XX" (upper-case hex),
// by which the module list and the alias cache know a module.
#include <array>
#include <cstdint>
#include <string>

namespace talvex {

struct MacAddress {
    std::array<std::uint8_t, 6> bytes{};
    bool valid = false;

    void Clear()
    {
        bytes.fill(0);
        valid = false;
    }
    void Set(const std::uint8_t* six);
    void CopyTo(std::uint8_t* six) const;
    // Only two valid addresses with the same six bytes are equal.
    bool Equals(const MacAddress& other) const { return valid && other.valid && bytes == other.bytes; }
};

// "%02X:%02X:%02X:%02X:%02X:%02X", or "XX:XX:XX:XX:XX:XX" for an address that is not valid.
std::string ModuleMacText(const MacAddress& address);
// Valid only for exactly 17 characters: six two-digit hexadecimal groups joined by ":".
MacAddress ParseMac(const std::string& text);

} // namespace talvex

#pragma once
// Keyed text scrambler with a CRC-32 check, used for the values that must not be edited by
// hand (user accounts, the operating-hour total and its mirror). It is an obfuscation with one
// fixed key for every installation, not encryption.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace talvex {

class encryptions {
public:
    virtual ~encryptions() = default;

    // UTF-8 text -> printable base64 text: scrambled bytes followed by their CRC-32 (LE).
    static std::string Encode(std::string_view text);
    // The encoded text again, or "LEN-Error" (no data besides the check bytes) or
    // "CRC-Error" (the check does not match). Never fails otherwise.
    static std::string Decode(std::string_view scrambled);

    // Standard CRC-32 of IEEE 802.3 (reflected, polynomial 0xEDB88320, register inverted
    // before and after), continued from `start` (0 for a fresh checksum).
    static std::uint32_t Crc32(std::uint32_t start, const void* data, std::size_t length);

    static constexpr std::string_view kLengthError = "LEN-Error";
    static constexpr std::string_view kCrcError = "CRC-Error";
};

// Standard base64 with "=" padding. Decoding stops at the first "=" or at the first
// character outside the alphabet; a final group of two or three characters gives one or two
// bytes.
std::string Base64Encode(const void* data, std::size_t length);
std::vector<std::uint8_t> Base64Decode(std::string_view text);
bool IsBase64Char(char c);

} // namespace talvex

/*
 * Converts a module's hardware address between its six bytes and its colon-separated text, with
 * the valid flag telling a real address from an empty one.
 */
#include "io/MacAddress.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace talvex {

void MacAddress::Set(const std::uint8_t* six)
{
    std::memcpy(bytes.data(), six, bytes.size());
    valid = true;
}

void MacAddress::CopyTo(std::uint8_t* six) const
{
    std::memcpy(six, bytes.data(), bytes.size());
}

std::string ModuleMacText(const MacAddress& address)
{
    if (!address.valid)
        return "XX:XX:XX:XX:XX:XX";
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", address.bytes[0], address.bytes[1],
                  address.bytes[2], address.bytes[3], address.bytes[4], address.bytes[5]);
    return text;
}

namespace {

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // The cast keeps a negative char from reaching tolower, which is undefined for it.
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower >= 'a' && lower <= 'f')
        return lower - 'a' + 10;
    return -1;
}

} // namespace

MacAddress ParseMac(const std::string& text)
{
    MacAddress address;
    if (text.size() != 17)
        return address;
    std::array<std::uint8_t, 6> bytes{};
    for (int i = 0; i < 6; ++i) {
        // Each group takes three characters with its colon, so group 2 starts at 6 and its
        // separator sits at 5.
        const std::size_t at = static_cast<std::size_t>(i) * 3;
        if (i > 0 && text[at - 1] != ':')
            return address;
        const int high = HexDigit(text[at]);
        const int low = HexDigit(text[at + 1]);
        if (high < 0 || low < 0)
            return address;
        bytes[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(high << 4 | low);
    }
    // Set runs only after all six groups have been read, so a malformed text returns an address
    // that is still not valid.
    address.Set(bytes.data());
    return address;
}

} // namespace talvex

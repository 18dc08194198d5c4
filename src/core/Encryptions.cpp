/*
 * Scrambles short texts into printable base64 and back, with a CRC-32 over the scrambled bytes to
 * reveal changed data. Encode adds a key-derived amount to each byte, appends the checksum and
 * hands the result to Base64Encode. Decode runs the same steps backwards and tests the checksum
 * before it unscrambles anything. There is no shared mutable state: the key, the alphabet and the
 * CRC table are constants.
 */
#include "core/Encryptions.h"

#include <array>

namespace talvex {

namespace {

// Any 80 letters and any offset serve, as long as writer and reader agree: changing either
// makes every stored account and counter unreadable.
constexpr char kKey[] = "qHwTzLmRbKeXvJpNcYdSaGfUoWiQhBtEnMrZxCkVyPlDsAjFgIuOqTwLmHzRbNeKvXpJcYdGsAfUoWiQ";
// sizeof counts the terminating zero as well, hence the - 1 here and in Addend.
static_assert(sizeof(kKey) - 1 == 80);
constexpr int kKeyOffset = 61;

// The amount added to byte i: the key repeats every 80 bytes, and the offset turns a letter into a
// small number, "A" (65) into 4 and "z" (122) into 61.
std::uint8_t Addend(std::size_t i)
{
    const int k = static_cast<unsigned char>(kKey[i % (sizeof(kKey) - 1)]) - kKeyOffset;
    return static_cast<std::uint8_t>(k & 0xFF);
}

// Entry n is what eight single-bit steps make of the byte n, so Crc32 can take a whole byte with
// one lookup.
constexpr std::array<std::uint32_t, 256> MakeCrcTable()
{
    std::array<std::uint32_t, 256> table{};
    for (std::uint32_t n = 0; n < 256; ++n) {
        std::uint32_t c = n;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[n] = c;
    }
    return table;
}

constexpr std::array<std::uint32_t, 256> kCrcTable = MakeCrcTable();

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

// Inverting on entry and on exit cancels out between calls, so passing one result as the next
// `start` gives the checksum of the joined data. A length of 0 returns `start`.
std::uint32_t encryptions::Crc32(std::uint32_t start, const void* data, std::size_t length)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::uint32_t c = ~start;
    for (std::size_t i = 0; i < length; ++i)
        c = kCrcTable[(c ^ p[i]) & 0xFF] ^ (c >> 8);
    return ~c;
}

std::string encryptions::Encode(std::string_view text)
{
    std::vector<std::uint8_t> bytes(text.begin(), text.end());
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<std::uint8_t>(bytes[i] + Addend(i));
    // The checksum covers the scrambled bytes, so Decode can test it without the key. An empty
    // text yields the four check bytes alone, which Decode answers with kLengthError.
    const std::uint32_t crc = Crc32(0, bytes.data(), bytes.size());
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    return Base64Encode(bytes.data(), bytes.size());
}

std::string encryptions::Decode(std::string_view scrambled)
{
    std::vector<std::uint8_t> bytes = Base64Decode(scrambled);
    if (bytes.size() <= 4)
        return std::string(kLengthError);
    const std::size_t n = bytes.size() - 4;
    std::uint32_t stored = 0;
    for (int i = 0; i < 4; ++i)
        stored |= static_cast<std::uint32_t>(bytes[n + i]) << (8 * i);
    if (Crc32(0, bytes.data(), n) != stored)
        return std::string(kCrcError);
    std::string text(n, '\0');
    // The subtraction wraps modulo 256, which exactly undoes the wrapping addition in Encode.
    for (std::size_t i = 0; i < n; ++i)
        text[i] = static_cast<char>(static_cast<std::uint8_t>(bytes[i] - Addend(i)));
    return text;
}

bool IsBase64Char(char c)
{
    return Base64Value(c) >= 0;
}

std::string Base64Encode(const void* data, std::size_t length)
{
    const auto* p = static_cast<const std::uint8_t*>(data);
    std::string out;
    out.reserve((length + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= length; i += 3) {
        const std::uint32_t v = (p[i] << 16) | (p[i + 1] << 8) | p[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One or two bytes are left over. A single "A" (65) gives the sextets 16 and 16, hence "QQ==".
    if (const std::size_t rest = length - i; rest > 0) {
        const std::uint32_t v = (p[i] << 16) | (rest == 2 ? p[i + 1] << 8 : 0);
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::vector<std::uint8_t> Base64Decode(std::string_view text)
{
    std::vector<std::uint8_t> out;
    out.reserve(text.size() / 4 * 3 + 2);
    std::uint32_t group = 0;
    int count = 0;
    for (char c : text) {
        const int v = Base64Value(c);
        if (v < 0)
            break; // "=" or anything else ends the data
        group = (group << 6) | static_cast<std::uint32_t>(v);
        if (++count == 4) {
            out.push_back(static_cast<std::uint8_t>(group >> 16));
            out.push_back(static_cast<std::uint8_t>(group >> 8));
            out.push_back(static_cast<std::uint8_t>(group));
            group = 0;
            count = 0;
        }
    }
    // Two leftover characters hold 12 bits, of which the low 4 are padding: "QQ" gives 1040, and
    // 1040 >> 4 is 65. Three hold 18 bits with 2 of padding. A single one holds less than a byte
    // and is dropped.
    if (count == 2) {
        out.push_back(static_cast<std::uint8_t>(group >> 4));
    } else if (count == 3) {
        out.push_back(static_cast<std::uint8_t>(group >> 10));
        out.push_back(static_cast<std::uint8_t>(group >> 2));
    }
    return out;
}

} // namespace talvex

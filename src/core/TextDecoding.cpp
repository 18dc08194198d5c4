/*
 * Turns file bytes into UTF-8 and UTF-8 back into Windows-1252 bytes. DecodeText picks one path
 * from the leading bytes: a byte-order mark settles the encoding and broken units are then an
 * error, while unmarked bytes are taken as UTF-8 if every sequence is valid and as Windows-1252
 * otherwise. Utf8At is the single judge of a sequence, used both for validation and by
 * EncodeWindows1252. The UTF-16, UTF-32 and Windows-1252 paths build their text through
 * AppendUtf8, whereas valid UTF-8 is copied as it is. There is no shared mutable state, so calls
 * do not depend on one another.
 */
#include "core/TextDecoding.h"

#include <cstdint>

namespace talvex {

namespace {

// The code point of the UTF-8 sequence at s[i] and its length in bytes; 0 when the bytes there
// are not UTF-8.
std::size_t Utf8At(std::string_view s, std::size_t i, char32_t& cp)
{
    const auto c = static_cast<unsigned char>(s[i]);
    int extra = 0;
    if (c < 0x80) {
        // cp may hold a partial value after a failure, so callers must use it only when the
        // returned length is not 0.
        cp = c;
        return 1;
    } else if (c >= 0xC2 && c <= 0xDF) {
        // Lead bytes 0xC0 and 0xC1 could only encode values below 0x80, so starting at 0xC2
        // already excludes overlong two-byte forms; the check at the end therefore deals only with
        // the longer ones.
        extra = 1;
        cp = c & 0x1F;
    } else if (c >= 0xE0 && c <= 0xEF) {
        extra = 2;
        cp = c & 0x0F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        extra = 3;
        cp = c & 0x07;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text is invalid; this must come before the loop, which
    // reads s[i + extra].
    if (i + extra >= s.size())
        return 0;
    for (int k = 1; k <= extra; ++k) {
        const auto cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80)
            return 0;
        // Each continuation byte adds six bits: for E2 82 AC, cp goes from 0x2 to 0x82 to 0x20AC.
        cp = (cp << 6) | (cc & 0x3F);
    }
    // Overlong forms, surrogates and values beyond Unicode are not UTF-8.
    if ((extra == 2 && cp < 0x800) || (extra == 3 && (cp < 0x10000 || cp > 0x10FFFF)) ||
        (cp >= 0xD800 && cp <= 0xDFFF))
        return 0;
    return static_cast<std::size_t>(extra) + 1;
}

// Index of the first byte that breaks UTF-8, or npos when all of it is valid.
std::size_t FirstInvalidUtf8(std::string_view s)
{
    std::size_t i = 0;
    while (i < s.size()) {
        char32_t cp = 0;
        const std::size_t n = Utf8At(s, i, cp);
        if (n == 0)
            return i;
        // n is at least 1 here, so the loop always advances and ends.
        i += n;
    }
    return std::string_view::npos;
}

// Windows-1252 0x80..0x9F; the five unassigned bytes keep their C1 code.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

DecodedText DecodeUtf16(std::string_view b, bool bigEndian, TextEncoding enc)
{
    DecodedText r;
    r.encoding = enc;
    if (b.size() % 2 != 0) {
        r.error = "UTF-16 text with an odd number of bytes";
        return r;
    }
    // Assembles the unit from single bytes, so the result does not depend on the byte order of the
    // machine or the alignment of b.
    auto unit = [&](std::size_t i) -> char16_t {
        const auto lo = static_cast<unsigned char>(b[i + (bigEndian ? 1 : 0)]);
        const auto hi = static_cast<unsigned char>(b[i + (bigEndian ? 0 : 1)]);
        return static_cast<char16_t>(lo | (hi << 8));
    };
    // Only a starting size: one two-byte unit can become three bytes of UTF-8, and the string then
    // grows.
    r.text.reserve(b.size());
    for (std::size_t i = 0; i < b.size(); i += 2) {
        const char16_t u = unit(i);
        if (u >= 0xD800 && u <= 0xDBFF) {
            // A high surrogate at the very end gets 0 as its partner, which fails the range check
            // below and is reported as unpaired.
            const char16_t low = i + 2 < b.size() ? unit(i + 2) : 0;
            if (low < 0xDC00 || low > 0xDFFF) {
                r.error = "UTF-16 text with an unpaired surrogate at byte " + std::to_string(i);
                return r;
            }
            // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            AppendUtf8(r.text, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (char32_t(low) - 0xDC00));
            // Skips the low half, which would otherwise be reported as unpaired on the next round.
            i += 2;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            r.error = "UTF-16 text with an unpaired surrogate at byte " + std::to_string(i);
            return r;
        } else {
            AppendUtf8(r.text, u);
        }
    }
    r.ok = true;
    return r;
}

DecodedText DecodeUtf32(std::string_view b, bool bigEndian, TextEncoding enc)
{
    DecodedText r;
    r.encoding = enc;
    if (b.size() % 4 != 0) {
        r.error = "UTF-32 text whose length is not a multiple of four bytes";
        return r;
    }
    for (std::size_t i = 0; i < b.size(); i += 4) {
        char32_t c = 0;
        for (int k = 0; k < 4; ++k) {
            // Takes the most significant byte first in either order, so the shift below serves
            // both.
            const auto byte = static_cast<unsigned char>(b[i + (bigEndian ? k : 3 - k)]);
            c = (c << 8) | byte;
        }
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            // ok stays false, but text keeps the characters decoded before this one; callers have
            // to test ok before using it.
            r.error = "UTF-32 text with an invalid character at byte " + std::to_string(i);
            return r;
        }
        AppendUtf8(r.text, c);
    }
    r.ok = true;
    return r;
}

bool StartsWith(std::string_view s, std::string_view prefix)
{
    // substr shortens the count to what is there, so an input shorter than the prefix simply
    // compares unequal.
    return s.substr(0, prefix.size()) == prefix;
}

} // namespace

DecodedText DecodeText(std::string_view bytes)
{
    using namespace std::string_view_literals;
    // UTF-32 LE shares its first two bytes with UTF-16 LE, so it is tested first.
    if (StartsWith(bytes, "\xFF\xFE\x00\x00"sv))
        return DecodeUtf32(bytes.substr(4), false, TextEncoding::Utf32Le);
    // The sv suffix keeps the zero bytes; as a plain C string this mark would end at its first
    // byte and match everything.
    if (StartsWith(bytes, "\x00\x00\xFE\xFF"sv))
        return DecodeUtf32(bytes.substr(4), true, TextEncoding::Utf32Be);
    if (StartsWith(bytes, "\xFF\xFE"sv))
        return DecodeUtf16(bytes.substr(2), false, TextEncoding::Utf16Le);
    if (StartsWith(bytes, "\xFE\xFF"sv))
        return DecodeUtf16(bytes.substr(2), true, TextEncoding::Utf16Be);

    DecodedText r;
    if (StartsWith(bytes, "\xEF\xBB\xBF"sv)) {
        r.encoding = TextEncoding::Utf8Bom;
        const std::string_view body = bytes.substr(3);
        if (const std::size_t bad = FirstInvalidUtf8(body); bad != std::string_view::npos) {
            // bad counts from after the mark, so 3 is added to give the position in the whole
            // input: a fault at body index 0 is reported as byte 3.
            r.error = "invalid UTF-8 at byte " + std::to_string(bad + 3);
            return r;
        }
        r.text.assign(body);
        r.ok = true;
        return r;
    }
    // UTF-8 has to be tried before Windows-1252, which accepts any bytes. Plain ASCII and empty
    // input end here as UTF-8; a lone E9 fails as a cut-off sequence and becomes U+00E9 below.
    if (FirstInvalidUtf8(bytes) == std::string_view::npos) {
        r.encoding = TextEncoding::Utf8;
        r.text.assign(bytes);
        r.ok = true;
        return r;
    }
    r.encoding = TextEncoding::Windows1252;
    r.text.reserve(bytes.size() + bytes.size() / 2);
    for (char ch : bytes) {
        const auto c = static_cast<unsigned char>(ch);
        // Only 0x80..0x9F need the table, for example 0x80 gives U+20AC; all other bytes equal
        // their code point.
        AppendUtf8(r.text, c >= 0x80 && c < 0xA0 ? char32_t(kCp1252High[c - 0x80]) : char32_t(c));
    }
    r.ok = true;
    return r;
}

const char* EncodingName(TextEncoding encoding)
{
    switch (encoding) {
    case TextEncoding::Utf8: return "UTF-8";
    case TextEncoding::Utf8Bom: return "UTF-8 with byte-order mark";
    case TextEncoding::Utf16Le: return "UTF-16 LE";
    case TextEncoding::Utf16Be: return "UTF-16 BE";
    case TextEncoding::Utf32Le: return "UTF-32 LE";
    case TextEncoding::Utf32Be: return "UTF-32 BE";
    case TextEncoding::Windows1252: return "Windows-1252";
    }
    // Reached only for a value outside the enumerators.
    return "?";
}

// Chooses the shortest form by size but does not check validity: callers must keep out surrogates
// and values above 0x10FFFF, which Utf8At would reject when reading the result back.
void AppendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Reverses the assembly in Utf8At: 0x20AC splits into 0x2, 0x02 and 0x2C and is written as
        // E2 82 AC.
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string EncodeWindows1252(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    std::size_t i = 0;
    while (i < utf8.size()) {
        char32_t cp = 0;
        const std::size_t n = Utf8At(utf8, i, cp);
        if (n == 0) {
            out += '?';
            ++i;
            continue;
        }
        i += n;
        char byte = '?';
        if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
            byte = static_cast<char>(cp);
        } else if (cp > 0x9F) { // C1 controls have no byte of their own
            // Searches the decoding table backwards, so both directions share one set of pairs; a
            // character not found keeps the "?".
            for (int k = 0; k < 32; ++k)
                if (kCp1252High[k] == cp)
                    byte = static_cast<char>(0x80 + k);
        }
        out += byte;
    }
    return out;
}

} // namespace talvex

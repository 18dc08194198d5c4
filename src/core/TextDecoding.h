#pragma once
// Turning the bytes of a text file into UTF-8: UTF-8 with or without byte-order mark,
// UTF-16 and UTF-32 (either byte order) when a byte-order mark says so, and Windows-1252 for
// text that is none of these (files from older installations).
#include <string>
#include <string_view>

namespace talvex {

enum class TextEncoding { Utf8, Utf8Bom, Utf16Le, Utf16Be, Utf32Le, Utf32Be, Windows1252 };

struct DecodedText {
    bool ok = false;
    TextEncoding encoding = TextEncoding::Utf8;
    std::string text;  // UTF-8, byte-order mark removed
    std::string error; // why the bytes are not text of the marked encoding
};

// Decodes a whole file. Fails only for text marked as UTF-8/16/32 whose units are broken
// (odd length, lone surrogates, invalid sequences); unmarked bytes always decode.
DecodedText DecodeText(std::string_view bytes);

const char* EncodingName(TextEncoding encoding);

// Appends the UTF-8 form of one code point.
void AppendUtf8(std::string& out, char32_t c);

// UTF-8 text as Windows-1252 bytes, one per character: "?" for a character the code page lacks
// and for each byte of a broken sequence.
std::string EncodeWindows1252(std::string_view utf8);

} // namespace talvex

#include "pictures/PictureCheck.h"

#include "core/Translate.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace talvex {

std::string PictureCutText()
{
    return Translate("The picture could not be read: the file is damaged: its data end before its raster.");
}

std::string PictureDamagedText()
{
    return Translate("The picture could not be read: the file is damaged: its decoder found faults in its data.");
}

std::string PictureBeyondPaletteText()
{
    return Translate("The picture could not be read: the file is damaged: its pixels name colours its palette "
                     "does not hold.");
}

namespace {

using Bytes = std::string_view;
using Size = std::pair<std::uint32_t, std::uint32_t>;

unsigned At(Bytes b, std::size_t i)
{
    return static_cast<unsigned char>(b[i]);
}

std::uint32_t Big16(Bytes b, std::size_t i)
{
    return At(b, i) << 8 | At(b, i + 1);
}

std::uint32_t Big32(Bytes b, std::size_t i)
{
    return Big16(b, i) << 16 | Big16(b, i + 2);
}

std::uint32_t Little16(Bytes b, std::size_t i)
{
    return At(b, i + 1) << 8 | At(b, i);
}

std::uint32_t Little32(Bytes b, std::size_t i)
{
    return Little16(b, i + 2) << 16 | Little16(b, i);
}

std::uint64_t CeilDiv(std::uint64_t a, std::uint64_t b)
{
    return (a + b - 1) / b;
}

bool StartsWith(Bytes b, Bytes prefix)
{
    return b.substr(0, prefix.size()) == prefix;
}

// The first SOF segment after the markers before it.
// `window(at, count)`: up to `count` bytes of the file from `at` (a view of the bytes in memory,
// or a string read from the file): the file need not be in memory.
template <typename Window>
std::optional<Size> FindJpegSize(Window window)
{
    std::uint64_t at = 2;
    for (int segments = 0; segments < 10000; ++segments) {
        const auto w = window(at, 9);
        if (w.size() < 2 || At(w, 0) != 0xFF)
            return std::nullopt;
        const unsigned marker = At(w, 1);
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA || w.size() < 4) // end of image, or scan data before any frame
            return std::nullopt;
        const std::uint32_t length = Big16(w, 2);
        if (length < 2)
            return std::nullopt;
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (w.size() < 9)
                return std::nullopt;
            return Size{Big16(w, 7), Big16(w, 5)};
        }
        at += 2 + length;
    }
    return std::nullopt;
}

// The size a TIFF file's first IFD states.
template <typename Window>
std::optional<Size> FindTiffSize(Window window)
{
    const auto header = window(0, 8);
    const bool little = StartsWith(header, Bytes("II*\0", 4));
    if ((!little && !StartsWith(header, Bytes("MM\0*", 4))) || header.size() < 8)
        return std::nullopt;
    const auto u16 = [&](Bytes b, std::size_t i) { return little ? Little16(b, i) : Big16(b, i); };
    const auto u32 = [&](Bytes b, std::size_t i) { return little ? Little32(b, i) : Big32(b, i); };
    const std::uint64_t ifd = u32(header, 4);
    const auto count = window(ifd, 2);
    if (ifd < 8 || count.size() < 2)
        return std::nullopt;
    const auto entries = window(ifd + 2, std::size_t{12} * u16(count, 0));
    std::optional<std::uint32_t> width, height;
    for (std::size_t entry = 0; entry + 12 <= entries.size(); entry += 12) {
        const std::uint32_t tag = u16(entries, entry), type = u16(entries, entry + 2);
        std::optional<std::uint32_t> value;
        if (type == 3)
            value = u16(entries, entry + 8);
        else if (type == 4)
            value = u32(entries, entry + 8);
        if (tag == 256)
            width = value;
        else if (tag == 257)
            height = value;
    }
    if (!width || !height)
        return std::nullopt;
    return Size{*width, *height};
}

// The bytes in memory as a window.
auto WindowOn(Bytes b)
{
    return [b](std::uint64_t at, std::size_t count) {
        return at >= b.size() ? Bytes() : b.substr(static_cast<std::size_t>(at), count);
    };
}

// The file as a window, read where it is looked at.
auto WindowOn(std::ifstream& in)
{
    return [&in](std::uint64_t at, std::size_t count) {
        std::string bytes(count, '\0');
        in.clear();
        in.seekg(static_cast<std::streamoff>(at));
        in.read(bytes.data(), static_cast<std::streamsize>(count));
        bytes.resize(static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
        return bytes;
    };
}

std::optional<Size> JpegSize(Bytes b)
{
    return FindJpegSize(WindowOn(b));
}

std::optional<Size> TiffSize(Bytes b)
{
    return FindTiffSize(WindowOn(b));
}

// Why a TIFF's first directory does not say how its samples stand for colours, where libtiff
// guesses instead of refusing; empty when it says enough. Without a PhotometricInterpretation (no
// entry, or not one value) libtiff reads the samples as grey, and a palette picture's indices too
// when it has no whole colour map: a palette came out as levels next to black, CMYK solid black.
// One sample without a palette reads as grey or bilevel alike, black at 0, as readers take it.
std::string TiffColoursRefusal(Bytes b)
{
    const bool little = StartsWith(b, Bytes("II*\0", 4));
    const auto u16 = [&](std::size_t i) { return little ? Little16(b, i) : Big16(b, i); };
    const auto u32 = [&](std::size_t i) { return little ? Little32(b, i) : Big32(b, i); };
    if (b.size() < 8 || u32(4) < 8 || u32(4) > b.size() - 2)
        return {};
    const std::size_t ifd = u32(4);
    std::optional<std::uint32_t> photometric, samples, bits, compression;
    std::optional<std::uint64_t> mapCount, mapAt; // a colour map of shorts
    // The first entry of a tag counts: photometric, samples, bits, compression, colour map.
    bool seen[5] = {};
    for (std::size_t entry = ifd + 2; entry < ifd + 2 + std::size_t{12} * u16(ifd) && entry + 12 <= b.size();
         entry += 12) {
        const std::uint32_t tag = u16(entry), type = u16(entry + 2), count = u32(entry + 4);
        // One value as libtiff takes one of these tags: of any integer type, not negative, in 16 bits.
        std::optional<std::uint32_t> value;
        if (count == 1 && (type == 1 || (type == 6 && At(b, entry + 8) < 0x80)))
            value = At(b, entry + 8);
        else if (count == 1 && (type == 3 || (type == 8 && u16(entry + 8) < 0x8000)))
            value = u16(entry + 8);
        else if (count == 1 && (type == 4 || type == 9) && u32(entry + 8) <= 0xFFFF)
            value = u32(entry + 8);
        constexpr std::uint32_t kTags[] = {262, 277, 258, 259, 320};
        const auto* const known = std::find(std::begin(kTags), std::end(kTags), tag);
        if (known == std::end(kTags) || std::exchange(seen[known - std::begin(kTags)], true))
            continue;
        if (tag == 262)
            photometric = value;
        else if (tag == 277)
            samples = value;
        else if (tag == 258)
            bits = value;
        else if (tag == 259)
            compression = value;
        else if (type == 3) {
            mapCount = count;
            mapAt = u32(entry + 8);
        }
    }
    const bool map = seen[4];
    if (!photometric) {
        // libtiff reads an old-style JPEG's samples as YCbCr, as those files are written.
        if (compression != 6u && (samples.value_or(1) > 1 || map))
            return Translate("The picture could not be read: the file is damaged: it does not state how its samples "
                             "stand for colours.");
        return {};
    }
    const std::uint64_t entries = bits.value_or(1) <= 16 ? std::uint64_t{1} << bits.value_or(1) : 0;
    if (*photometric == 3 && !(mapCount && *mapCount == 3 * entries && *mapAt <= b.size() &&
                               *mapCount * 2 <= b.size() - *mapAt))
        return Translate("The picture could not be read: its colour map is missing or unusable.");
    return {};
}

// A progressive JPEG's encoder writes ten scans or so; a decoder runs through the whole picture
// for each one, and a file repeating a scan thousands of times holds it for as long.
constexpr unsigned kMaxJpegScans = 100;

// The scans of a JPEG file, counted up to its end of image; stops counting past `most`.
unsigned JpegScans(Bytes b, unsigned most)
{
    unsigned scans = 0;
    std::size_t at = 2;
    while (at + 4 <= b.size() && scans <= most) {
        if (At(b, at) != 0xFF)
            return scans;
        const unsigned marker = At(b, at + 1);
        if (marker == 0xFF || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8)) {
            at += marker == 0xFF ? 1 : 2;
            continue;
        }
        if (marker == 0xD9)
            return scans;
        at += 2 + Big16(b, at + 2);
        if (marker != 0xDA)
            continue;
        ++scans;
        // The entropy-coded data end at the first marker that is neither a stuffed zero nor a restart.
        while (at + 1 < b.size() &&
               !(At(b, at) == 0xFF && At(b, at + 1) != 0 && !(At(b, at + 1) >= 0xD0 && At(b, at + 1) <= 0xD7)))
            ++at;
    }
    return scans;
}

// Long comments are allowed, a header beyond this is not.
constexpr std::size_t kMaxPnmHeader = 64 * 1024;

// Comment lines before the magic number beyond this make a file no PNM picture.
constexpr int kMaxPnmLeadingComments = 256;

struct PnmHeader {
    enum class Read { kNotPnm, kUnusable, kGood };
    Read read = Read::kNotPnm;
    char kind = 0; // the digit of the magic number
    std::uint32_t width = 0, height = 0, maxval = 0;
    std::size_t rasterStart = 0; // after the one blank that ends the maxval
};

bool IsPnmBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// The header of a grey or colour PNM picture as the toolkit's decoder reads it: comment lines
// before the magic number, the rest of the magic number's line ignored, comment lines after it,
// then width, height and maxval as blank-separated words. A word that is not all digits, or a
// number beyond its field, makes the header unusable: the decoder would read 0 or a truncated
// value there.
PnmHeader ReadPnmHeader(Bytes text)
{
    text = text.substr(0, kMaxPnmHeader);
    std::size_t at = 0;
    const auto skipLine = [&] {
        while (at < text.size() && text[at] != '\n' && text[at] != '\r')
            ++at;
        if (text.substr(at, 2) == "\r\n")
            ++at;
        if (at < text.size())
            ++at;
    };
    const auto skipComments = [&] {
        while (at < text.size() && text[at] == '#')
            skipLine();
    };
    for (int comments = 0; at < text.size() && text[at] == '#'; ++comments) {
        if (comments == kMaxPnmLeadingComments)
            return {};
        skipLine();
    }
    if (at + 1 >= text.size() || text[at] != 'P' ||
        std::string_view("2356").find(text[at + 1]) == std::string_view::npos)
        return {};
    const char kind = text[at + 1];
    skipLine();
    skipComments();

    const auto word = [&](std::uint32_t largest) -> std::optional<std::uint32_t> {
        for (;;) {
            while (at < text.size() && IsPnmBlank(text[at]))
                ++at;
            if (at >= text.size() || text[at] != '#')
                break;
            skipLine();
        }
        const std::size_t start = at;
        std::uint64_t value = 0;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
            value = value * 10 + static_cast<std::uint64_t>(text[at] - '0');
            if (value > largest)
                return std::nullopt;
        }
        if (at == start || (at < text.size() && !IsPnmBlank(text[at])))
            return std::nullopt;
        return static_cast<std::uint32_t>(value);
    };
    PnmHeader header;
    header.read = PnmHeader::Read::kUnusable;
    header.kind = kind;
    const auto width = word(0xFFFFFFFFu);
    const auto height = width ? word(0xFFFFFFFFu) : std::nullopt;
    const auto maxval = height ? word(65535u) : std::nullopt;
    if (!maxval || *maxval == 0)
        return header;
    header.read = PnmHeader::Read::kGood;
    header.width = *width;
    header.height = *height;
    header.maxval = *maxval;
    header.rasterStart = at + 1;
    return header;
}

enum class PnmRaster { kWhole, kShort, kOverMaxval, kNotDigits };

// Whether a PNM raster holds every sample its header states, none of them above its maxval: the
// decoder scales a larger sample past the top of its byte (101 of 100 became 1, black). A text
// raster's samples are words between blanks, all digits: the decoder reads each word with
// strtoul, a sign or a letter in it making up a value (-1 of 100 became 38) and a comment a 0.
PnmRaster ReadPnmRaster(Bytes b, const PnmHeader& pnm)
{
    if (pnm.rasterStart > b.size())
        return PnmRaster::kShort;
    const Bytes raster = b.substr(pnm.rasterStart);
    const std::uint64_t channels = pnm.kind == '3' || pnm.kind == '6' ? 3 : 1;
    const std::uint64_t samples = static_cast<std::uint64_t>(pnm.width) * pnm.height * channels;
    if (pnm.kind == '5' || pnm.kind == '6') {
        const bool wide = pnm.maxval > 255;
        if (raster.size() < samples * (wide ? 2 : 1))
            return PnmRaster::kShort;
        for (std::size_t i = 0; i < samples; ++i)
            if ((wide ? Big16(raster, i * 2) : At(raster, i)) > pnm.maxval)
                return PnmRaster::kOverMaxval;
        return PnmRaster::kWhole;
    }
    std::size_t i = 0;
    for (std::uint64_t numbers = 0; numbers < samples; ++numbers) {
        while (i < raster.size() && IsPnmBlank(raster[i]))
            ++i;
        if (i == raster.size())
            return PnmRaster::kShort;
        for (std::uint64_t value = 0; i < raster.size() && !IsPnmBlank(raster[i]); ++i) {
            if (raster[i] < '0' || raster[i] > '9')
                return PnmRaster::kNotDigits;
            value = value * 10 + static_cast<std::uint64_t>(raster[i] - '0');
            if (value > pnm.maxval)
                return PnmRaster::kOverMaxval;
        }
    }
    return PnmRaster::kWhole;
}

// Samples of two bytes, most significant first and none above maxval, as bytes of 0 to 255.
std::string NarrowPnmSamples(Bytes raster, std::uint32_t maxval)
{
    std::string narrow(raster.size() / 2, '\0');
    for (std::size_t i = 0; i < narrow.size(); ++i) {
        narrow[i] = static_cast<char>((Big16(raster, i * 2) * 255 + maxval / 2) / maxval);
    }
    return narrow;
}

// A GIF's logical screen and its first frame, walking all of its blocks: only the first frame is
// decoded, but a frame further on with a broken structure makes the file a damaged one.
struct GifFrames {
    bool found = false;
    bool cut = false;      // the file ends inside a block
    bool badCode = false;  // a frame's LZW code size beyond what the decoder's tables hold
    Size screen, frame;    // the frame: the first one
    std::uint64_t data = 0; // bytes of LZW data in the first frame's sub-blocks
    std::size_t end = 0;    // after the first frame's last sub-block
    // The first frame's LZW code size, its first sub-block and the colours its pixels may name.
    unsigned codeSize = 0;
    std::size_t dataStart = 0;
    unsigned colours = 0;
};

GifFrames ReadGif(Bytes b)
{
    GifFrames gif;
    if (b.size() < 13)
        return gif;
    gif.screen = Size{Little16(b, 6), Little16(b, 8)};
    std::size_t at = 13;
    const unsigned screenColours = At(b, 10) & 0x80 ? 2u << (At(b, 10) & 7) : 0;
    at += 3 * screenColours;
    // The sub-blocks from `at` to their 0 terminator; false when the file ends first.
    const auto subBlocks = [&](std::uint64_t* payload) {
        while (at < b.size() && At(b, at) != 0) {
            if (payload)
                *payload += At(b, at);
            at += 1u + At(b, at);
        }
        if (at >= b.size())
            return false;
        ++at;
        return true;
    };
    while (at < b.size()) {
        const unsigned block = At(b, at);
        if (block == 0x21) {
            at += 2;
            if (!subBlocks(nullptr)) {
                gif.cut = true;
                return gif;
            }
        } else if (block == 0x2C) {
            const bool first = !gif.found;
            gif.found = true;
            if (at + 11 > b.size()) {
                gif.cut = true;
                return gif;
            }
            const unsigned flags = At(b, at + 9);
            // Without any colour table the decoder uses a default one of 256.
            const unsigned colours = flags & 0x80 ? 2u << (flags & 7) : screenColours ? screenColours : 256;
            if (first)
                gif.frame = Size{Little16(b, at + 5), Little16(b, at + 7)};
            at += 10;
            if (flags & 0x80)
                at += 3 * colours;
            if (at >= b.size()) {
                gif.cut = true;
                return gif;
            }
            // The toolkit's decoder keeps its codes in tables of 12 bits.
            const unsigned codeSize = At(b, at++);
            gif.badCode = gif.badCode || codeSize < 1 || codeSize > 11;
            if (first) {
                gif.codeSize = codeSize;
                gif.dataStart = at;
                gif.colours = colours;
            }
            if (!subBlocks(first ? &gif.data : nullptr)) {
                gif.cut = true;
                return gif;
            }
            if (first)
                gif.end = at;
        } else {
            return gif; // the trailer, or no block at all
        }
    }
    return gif;
}

enum class GifCoding { kWhole, kCut, kUndefinedCode, kBeyondPalette };

// Walks the first frame's LZW codes as a decoder would, without keeping a pixel: each code must
// stand for something, every pixel it codes must name a colour of the palette and the codes must
// reach the frame's last pixel. A decoder fills what the codes leave out from its own memory.
GifCoding WalkGifCodes(Bytes b, const GifFrames& gif, std::uint64_t pixels)
{
    constexpr unsigned kTableSize = 4096;
    const unsigned clear = 1u << gif.codeSize, end = clear + 1;
    // For each code: the pixels it stands for, its first index and its largest one.
    std::vector<std::uint32_t> length(kTableSize);
    std::vector<std::uint16_t> first(kTableSize), largest(kTableSize);
    for (unsigned code = 0; code < clear; ++code) {
        length[code] = 1;
        first[code] = largest[code] = static_cast<std::uint16_t>(code);
    }
    unsigned width = gif.codeSize + 1, next = clear + 2;
    int previous = -1;
    std::uint64_t coded = 0;
    // The bit reader over the sub-blocks.
    std::size_t at = gif.dataStart, blockEnd = gif.dataStart; // blockEnd: the next block's length byte
    std::uint32_t accumulator = 0;
    unsigned filled = 0;
    while (coded < pixels) {
        while (filled < width) {
            if (at >= blockEnd) {
                if (blockEnd >= b.size() || At(b, blockEnd) == 0)
                    return GifCoding::kCut;
                at = blockEnd + 1;
                blockEnd = at + At(b, blockEnd);
                if (blockEnd > b.size())
                    return GifCoding::kCut;
            }
            accumulator |= At(b, at++) << filled;
            filled += 8;
        }
        const unsigned code = accumulator & ((1u << width) - 1);
        accumulator >>= width;
        filled -= width;
        if (code == clear) {
            width = gif.codeSize + 1;
            next = clear + 2;
            previous = -1;
            continue;
        }
        if (code == end)
            return GifCoding::kCut;
        const unsigned stands = code;
        if (previous < 0) {
            if (code >= clear)
                return GifCoding::kUndefinedCode;
        } else if (code > next) {
            return GifCoding::kUndefinedCode;
        }
        if (previous >= 0 && next < kTableSize) {
            // The new code: the previous one and the first index of this one (of itself when
            // this is the code being defined).
            const unsigned tail = code == next ? first[previous] : first[code];
            length[next] = length[previous] + 1;
            first[next] = first[previous];
            largest[next] = std::max<std::uint16_t>(largest[previous], static_cast<std::uint16_t>(tail));
            ++next;
            if (next == (1u << width) && width < 12)
                ++width;
        }
        if (largest[stands] >= gif.colours)
            return GifCoding::kBeyondPalette;
        coded += length[stands];
        previous = static_cast<int>(stands);
    }
    return GifCoding::kWhole;
}

// An XPM picture's values line: width, height, colours and characters per pixel.
struct XpmValues {
    std::uint32_t width = 0, height = 0, colours = 0, charsPerPixel = 0;
};

// The four values of an XPM values line, of up to 32 bits each, after spaces and tabs; or as the
// decoder's "%u %u %u %u" reads them: after any white space, with a plus sign.
std::optional<XpmValues> ReadXpmValuesLine(Bytes line, bool likeScanf)
{
    const Bytes blanks = likeScanf ? " \t\n\v\f\r" : " \t";
    std::uint64_t values[4] = {};
    std::size_t at = 0;
    for (std::uint64_t& value : values) {
        while (at < line.size() && blanks.find(line[at]) != Bytes::npos)
            ++at;
        if (likeScanf && at < line.size() && line[at] == '+')
            ++at;
        const std::size_t start = at;
        for (; at < line.size() && line[at] >= '0' && line[at] <= '9'; ++at) {
            value = value * 10 + static_cast<std::uint64_t>(line[at] - '0');
            if (value > 0xFFFFFFFFu)
                return std::nullopt;
        }
        if (at == start)
            return std::nullopt;
    }
    return XpmValues{static_cast<std::uint32_t>(values[0]), static_cast<std::uint32_t>(values[1]),
                     static_cast<std::uint32_t>(values[2]), static_cast<std::uint32_t>(values[3])};
}

// The values line: the first quoted string.
std::optional<XpmValues> ReadXpmValues(Bytes b)
{
    const std::size_t open = b.find('"');
    if (open == Bytes::npos)
        return std::nullopt;
    const std::size_t close = b.find('"', open + 1);
    if (close == Bytes::npos)
        return std::nullopt;
    return ReadXpmValuesLine(b.substr(open + 1, close - open - 1), false);
}

enum class XpmRows { kWhole, kUnreadable, kFewer, kWrongLength, kNotHex };

// Whether a colour line's colour, as the decoder finds it, holds characters other than hexadecimal
// digits where it is written #rrggbb or #rrrrggggbbbb: the decoder reads any character there as a
// digit (black written with the letter O became 0x989898). It takes the first of the keys c, g,
// g4, m, b and s, in that order, that follows a blank after the pixel's characters, and the rest
// of the line as its colour; other forms it refuses itself.
bool XpmColourNotHex(Bytes line, std::size_t charsPerPixel)
{
    const Bytes blanks = " \t\n\v\f\r";
    for (const Bytes key : {Bytes("c "), Bytes("g "), Bytes("g4 "), Bytes("m "), Bytes("b "), Bytes("s ")}) {
        for (std::size_t at = charsPerPixel; at < line.size(); ++at) {
            if (line.substr(at, key.size()) != key || blanks.find(line[at - 1]) == Bytes::npos)
                continue;
            const Bytes colour = line.substr(at + key.size());
            if (colour.empty() || colour[0] != '#' || (colour.size() != 7 && colour.size() != 13))
                return false;
            return !std::all_of(colour.begin() + 1, colour.end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
            });
        }
    }
    return false;
}

// Walks an XPM file's lines as the decoder reads them: comments outside quotes taken out (the
// character after each one passed over unlooked at), then the text of each double-quoted string
// (the character after each one passed over), each string and each line break in one ending a
// line. The first line states the values, as "%u %u %u %u" reads them; each colour's line must
// hold a colour the decoder reads as it is written (XpmColourNotHex); each row's line must be as
// long as the width states: the decoder takes the characters it needs from a longer one and
// shifts nothing back. Strings or comments the file does not close, or a file that ends right
// after one, end the decoder's reading beyond its buffer.
XpmRows WalkXpmRows(Bytes b)
{
    b = b.substr(0, b.find('\0'));
    std::string valuesLine, colourLine;
    std::uint64_t line = 0, length = 0;
    std::optional<XpmValues> values;
    bool wrongLength = false, notHex = false;
    const auto colourLines = [&] {
        return values && values->charsPerPixel > 0 && line >= 1 && line <= values->colours;
    };
    const auto endLine = [&] {
        if (line == 0) {
            values = ReadXpmValuesLine(valuesLine, true);
        } else if (colourLines()) {
            notHex = notHex || XpmColourNotHex(colourLine, values->charsPerPixel);
            colourLine.clear();
        } else if (values && line > values->colours && line - values->colours <= values->height &&
                   length != static_cast<std::uint64_t>(values->width) * values->charsPerPixel) {
            wrongLength = true;
        }
        ++line;
        length = 0;
    };
    // The text without its comments, character by character.
    bool inString = false, passOver = false;
    const auto uncommented = [&](char c) {
        if (inString) {
            if (c == '"') {
                inString = false;
                passOver = true;
                endLine();
            } else if (c == '\n') {
                endLine();
            } else {
                if (line == 0 && valuesLine.size() < 256)
                    valuesLine += c;
                else if (colourLines())
                    colourLine += c;
                ++length;
            }
        } else if (passOver) {
            passOver = false;
        } else if (c == '"') {
            inString = true;
        }
    };
    char quote = 0, previous = 0;
    bool afterComment = false;
    for (std::size_t at = 0; at < b.size(); ++at) {
        const char c = b[at];
        if (quote != 0) {
            if (c == quote && previous != '\\')
                quote = 0;
        } else if (afterComment) {
            afterComment = false;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '/' && at + 1 < b.size() && b[at + 1] == '*') {
            const std::size_t close = b.find("*/", at + 2);
            if (close == Bytes::npos)
                return XpmRows::kUnreadable;
            at = close + 1;
            afterComment = true;
            continue;
        }
        uncommented(c);
        previous = c;
    }
    if (inString)
        return XpmRows::kUnreadable;
    // A file that ends right after a string or a comment has the decoder pass over a character
    // beyond its end; a whole one closes its array after them.
    if (passOver || afterComment)
        return XpmRows::kFewer;
    if (!values || values->charsPerPixel == 0 || values->charsPerPixel >= 64)
        return XpmRows::kWhole; // the decoder refuses those values itself
    if (line < 1 + static_cast<std::uint64_t>(values->colours) + values->height)
        return XpmRows::kFewer;
    if (notHex)
        return XpmRows::kNotHex;
    return wrongLength ? XpmRows::kWrongLength : XpmRows::kWhole;
}

std::string ShortRefusal()
{
    return Translate("The picture could not be read: the file is shorter than its raster.");
}

std::string TooLargeRefusal(std::uint32_t width, std::uint32_t height, double maxPixels)
{
    return FormatTranslated("The picture has %u x %u pixels, more than %.0f: it cannot be edited.", width, height,
                            maxPixels);
}

// Refuses a picture whose stated size is beyond the pixel limit; true when it did.
bool RefusedAsTooLarge(PictureCheck& check, double maxPixels)
{
    if (!(static_cast<double>(check.width) * check.height > maxPixels))
        return false;
    check.tooLarge = true;
    check.refusal = TooLargeRefusal(check.width, check.height, maxPixels);
    return true;
}

std::string RunPastLineRefusal()
{
    return Translate("The picture could not be read: the file is damaged: a run of its data goes on past the end of "
                     "its line.");
}

std::string LayoutRefusal()
{
    return Translate("The picture could not be read: its header states a pixel layout that cannot be read.");
}

// The fewest bytes a BMP file of this header can hold its raster in: the uncompressed raster,
// or a run of 255 pixels in two bytes for the run-length ones. None for other compressions.
std::optional<std::uint64_t> BmpLeastBytes(Bytes b, std::uint64_t pixels, std::uint32_t width, std::uint32_t height)
{
    if (b.size() < 30)
        return std::nullopt;
    const std::uint64_t rasterStart = Little32(b, 10);
    const bool core = Little32(b, 14) == 12;
    const std::uint64_t bits = core ? Little16(b, 24) : Little16(b, 28);
    const std::uint32_t compression = core || b.size() < 34 ? 0 : Little32(b, 30);
    if (compression == 0 || compression == 3 || compression == 6)
        return rasterStart + CeilDiv(width * bits, 32) * 4 * height;
    if (compression == 1 || compression == 2)
        return rasterStart + CeilDiv(pixels, 255) * 2;
    return std::nullopt;
}

// Whether the indices of an uncompressed BMP of 1, 4 or 8 bits a pixel all name a colour of its
// palette: the decoder makes the others black. True for the other layouts; those of the
// run-length ones are walked with their runs.
bool BmpIndicesInPalette(Bytes b, std::uint32_t width, std::uint32_t height)
{
    if (b.size() < 34)
        return true;
    const bool core = Little32(b, 14) == 12;
    const unsigned bits = core ? Little16(b, 24) : Little16(b, 28);
    const std::uint32_t compression = core || b.size() < 34 ? 0 : Little32(b, 30);
    const std::uint32_t used = core || b.size() < 50 ? 0 : Little32(b, 46);
    if ((bits != 1 && bits != 4 && bits != 8) || used == 0 || used >= (1u << bits))
        return true;
    const std::size_t start = Little32(b, 10);
    const auto fits = [used](unsigned index) { return index < used; };
    if (compression == 0) {
        const std::uint64_t rowBytes = CeilDiv(std::uint64_t{width} * bits, 32) * 4;
        for (std::uint64_t y = 0; y < height; ++y)
            for (std::uint64_t x = 0; x < width; ++x) {
                const std::uint64_t bit = x * bits, at = start + y * rowBytes + bit / 8;
                if (at >= b.size())
                    return true; // a short raster is refused for its length
                if (!fits((At(b, static_cast<std::size_t>(at)) >> (8 - bits - bit % 8)) & ((1u << bits) - 1)))
                    return false;
            }
        return true;
    }
    return true;
}

// What a BMP file's header states, as the decoder reads it.
struct BmpHeader {
    bool core = false; // the old header of 12 bytes
    std::uint32_t headerSize = 0;
    unsigned bits = 0;
    std::uint32_t compression = 0;
    std::uint32_t colours = 0;     // the palette's entries
    std::uint64_t paletteEnd = 0;  // where the header, its masks and its palette end
    std::uint64_t rasterStart = 0; // where the header says the pixels start
    std::uint32_t masks[4] = {};   // red, green, blue and alpha of the bit-field layouts
};

constexpr std::uint32_t kBmpRuns8 = 1, kBmpRuns4 = 2, kBmpBitFields = 3, kBmpJpeg = 4, kBmpPng = 5,
                        kBmpAlphaBitFields = 6;

// The header of a BMP file; none when the file ends inside it.
std::optional<BmpHeader> ReadBmpHeader(Bytes b)
{
    if (b.size() < 18)
        return std::nullopt;
    BmpHeader bmp;
    bmp.headerSize = Little32(b, 14);
    bmp.core = bmp.headerSize == 12;
    if (b.size() < 14 + std::uint64_t{std::max(bmp.headerSize, bmp.core ? 12u : 40u)})
        return std::nullopt;
    bmp.rasterStart = Little32(b, 10);
    bmp.bits = bmp.core ? Little16(b, 24) : Little16(b, 28);
    bmp.compression = bmp.core ? 0 : Little32(b, 30);
    std::uint64_t masksAfter = 0;
    const bool fields = bmp.compression == kBmpBitFields || bmp.compression == kBmpAlphaBitFields;
    // After a header of 40 bytes three masks, or four with alpha; a header from 52 bytes on holds
    // them itself, alpha's from 56 on.
    if (!bmp.core && fields && (bmp.headerSize == 40 || bmp.headerSize >= 52)) {
        if (bmp.headerSize == 40)
            masksAfter = bmp.compression == kBmpAlphaBitFields ? 16 : 12;
        if (b.size() < 54 + masksAfter)
            return std::nullopt;
        for (int i = 0; i < 3; ++i)
            bmp.masks[i] = Little32(b, 54 + 4 * static_cast<std::size_t>(i));
        if (bmp.headerSize >= 56 || masksAfter == 16)
            bmp.masks[3] = Little32(b, 66);
    }
    // The decoder reads as many entries as the header states, whatever the depth; all that the
    // indices can name when it states none.
    const std::uint32_t used = bmp.core ? 0 : Little32(b, 46);
    bmp.colours = used > 0 || bmp.bits > 8 ? used : 1u << bmp.bits;
    bmp.paletteEnd = 14 + std::uint64_t{bmp.headerSize} + masksAfter + std::uint64_t{bmp.colours} * (bmp.core ? 3 : 4);
    return bmp;
}

// Whether the masks of a bit-field BMP each are one run of bits within the pixel, none sharing
// a bit with another; alpha's may be empty, the colours' not.
bool BmpMasksUsable(const BmpHeader& bmp)
{
    std::uint32_t taken = 0;
    for (int i = 0; i < 4; ++i) {
        const std::uint32_t mask = bmp.masks[i];
        if (mask == 0 && i == 3)
            continue;
        const std::uint32_t low = mask & (~mask + 1);
        if (mask == 0 || (mask & taken) != 0 || (bmp.bits == 16 && mask > 0xFFFF) || ((mask + low) & mask) != 0)
            return false;
        taken |= mask;
    }
    return true;
}

// The refusal of a BMP header the decoder misreads, or whose layout it cannot read; empty for
// one it reads as it stands.
std::string BmpHeaderRefusal(const BmpHeader& bmp)
{
    const unsigned bits = bmp.bits;
    const bool depth = bits == 1 || bits == 4 || bits == 8 || bits == 24 || (!bmp.core && (bits == 16 || bits == 32));
    if (bmp.compression == kBmpJpeg || bmp.compression == kBmpPng)
        return Translate("The picture could not be read: its pixel layout is not supported: BMP pictures holding a "
                         "JPEG or PNG picture are not read.");
    const bool fields = bmp.compression == kBmpBitFields || bmp.compression == kBmpAlphaBitFields;
    // Run-length coding of another depth than its own, or a palette of more colours than the
    // indices can name, made the decoder read the pixels as another layout.
    const bool matches = bmp.compression == 0 || (bmp.compression == kBmpRuns8 && bits == 8) ||
                         (bmp.compression == kBmpRuns4 && bits == 4) || (fields && (bits == 16 || bits == 32));
    if ((!bmp.core && bmp.headerSize < 40) || !depth || !matches || (bits <= 8 && bmp.colours > (1u << bits)) ||
        (fields && !BmpMasksUsable(bmp)))
        return LayoutRefusal();
    // The decoder reads the pixels after the palette then, whatever the header says.
    if (bmp.rasterStart < bmp.paletteEnd)
        return Translate("The picture could not be read: the file is damaged: its header places its pixels inside "
                         "its header or its palette.");
    return {};
}

enum class BmpRuns { kWhole, kCut, kRunPastLine, kOutside, kBeyondPalette };

// Walks a run-length BMP's codes from its raster's start as the decoder places their pixels: a
// run or a stretch of pixels must end within its line, a move within the picture, each index must
// name a colour of the palette, and the codes must go on to the last line or to the code of the
// picture's end. The decoder wrote a stretch longer than its line on into the next lines and, from
// the last one, past its buffer, and the pixels after a move past the last line before its
// buffer. A line ends with its code or with its last pixel; the decoder passes over a line's end
// code at the start of a line, and so does the walk.
BmpRuns WalkBmpRuns(Bytes b, const BmpHeader& bmp, std::uint32_t width, std::uint32_t height)
{
    const bool eight = bmp.bits == 8;
    const auto fits = [&bmp](unsigned index) { return index < bmp.colours; };
    std::uint64_t x = 0, y = 0;
    std::uint64_t at = bmp.rasterStart;
    while (y < height) {
        if (at + 2 > b.size())
            return BmpRuns::kCut;
        const unsigned count = At(b, at), code = At(b, at + 1);
        at += 2;
        if (count > 0) { // one index, or for 4 bits two taking turns
            if (x + count > width)
                return BmpRuns::kRunPastLine;
            if (!fits(eight ? code : code >> 4) || (!eight && count > 1 && !fits(code & 15)))
                return BmpRuns::kBeyondPalette;
            x += count;
        } else if (code == 0) { // the end of the line
            if (x > 0) {
                x = 0;
                ++y;
            }
            continue;
        } else if (code == 1) { // the end of the picture
            return BmpRuns::kWhole;
        } else if (code == 2) { // a move on along the line and over lines
            if (at + 2 > b.size())
                return BmpRuns::kCut;
            x += At(b, at);
            y += At(b, at + 1);
            at += 2;
            if (x > width || y >= height)
                return BmpRuns::kOutside;
        } else { // `code` pixels as they stand, padded to a whole number of pairs of bytes
            const std::uint64_t bytes = eight ? code : (code + 1) / 2;
            if (x + code > width)
                return BmpRuns::kRunPastLine;
            if (at + bytes + bytes % 2 > b.size())
                return BmpRuns::kCut;
            for (std::uint64_t i = 0; i < bytes; ++i) {
                const unsigned byte = At(b, at + i);
                if (!fits(eight ? byte : byte >> 4) || (!eight && i * 2 + 1 < code && !fits(byte & 15)))
                    return BmpRuns::kBeyondPalette;
            }
            at += bytes + bytes % 2;
            x += code;
        }
        if (x == width) {
            x = 0;
            ++y;
        }
    }
    return BmpRuns::kWhole;
}

// A bit-field BMP as the layout its decoder reads whole: 32 bits a pixel, blue, green, red and
// alpha a byte each, each field scaled to a byte; rows in the file's order. The decoder reads
// the masks after a header of 40 bytes from the wrong place and drops the alpha field of a
// longer one. Alpha is 0 throughout without an alpha field, which the decoder takes for none.
std::string BmpFromBitFields(Bytes b, const BmpHeader& bmp, std::uint32_t width, std::uint32_t height)
{
    const auto field = [&bmp](std::uint32_t pixel, int i) -> char {
        const std::uint32_t mask = bmp.masks[i];
        if (mask == 0)
            return 0;
        const std::uint32_t low = mask & (~mask + 1);
        const std::uint64_t most = mask / low;
        return static_cast<char>((std::uint64_t{(pixel & mask) / low} * 255 + most / 2) / most);
    };
    const std::uint64_t rowBytes = CeilDiv(std::uint64_t{width} * bmp.bits, 32) * 4;
    const std::uint64_t size = std::uint64_t{width} * height * 4;
    std::string out = "BM";
    const auto put32 = [&out](std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out += static_cast<char>(v >> (8 * i) & 0xFF);
    };
    put32(static_cast<std::uint32_t>(54 + size));
    put32(0);
    put32(54);
    put32(40);
    out.append(b.substr(18, 8)); // width, and the height with its sign: the rows' order
    put32(1 | 32u << 16);        // one plane, 32 bits
    put32(0);
    put32(static_cast<std::uint32_t>(size));
    out.append(b.substr(38, 8)); // the resolution
    put32(0);
    put32(0);
    out.resize(static_cast<std::size_t>(54 + size));
    char* to = out.data() + 54;
    for (std::uint64_t y = 0; y < height; ++y)
        for (std::uint64_t x = 0; x < width; ++x, to += 4) {
            const std::uint64_t at = bmp.rasterStart + y * rowBytes + x * (bmp.bits / 8);
            const std::uint32_t pixel = bmp.bits == 16 ? Little16(b, at) : Little32(b, at);
            to[0] = field(pixel, 2);
            to[1] = field(pixel, 1);
            to[2] = field(pixel, 0);
            to[3] = field(pixel, 3);
        }
    return out;
}

// Whether a colour-mapped TGA's indices of one byte all name an entry of its map, the decoder
// making the others black; from `start` for `pixels` pixels, uncompressed or run-length coded. The
// map's entries stand for the indices from `first` on.
bool TgaIndicesInMap(Bytes b, std::size_t start, std::uint64_t pixels, bool runs, std::uint32_t first,
                     std::uint32_t entries)
{
    const std::size_t size = 1;
    const auto fits = [&](std::size_t at) { return At(b, at) >= first && At(b, at) - first < entries; };
    std::size_t at = start;
    for (std::uint64_t done = 0; done < pixels && at + size <= b.size();) {
        if (!runs) {
            if (!fits(at))
                return false;
            at += size;
            ++done;
            continue;
        }
        const unsigned packet = At(b, at++);
        const unsigned count = (packet & 0x7F) + 1;
        for (unsigned i = 0; i < (packet & 0x80 ? 1 : count) && at + size <= b.size(); ++i, at += size)
            if (!fits(at))
                return false;
        done += count;
    }
    return true;
}

enum class PcxCoding { kWhole, kCut, kRunPastLine };

// Walks a PCX raster's run-length coding line by line, each line `line` bytes, up to `end`: each
// must be whole (a decoder makes up the rows it lacks), and no run may go on past the end of its
// line: the decoder stops the line there and leaves the rest of it as its memory held.
PcxCoding WalkPcxCoding(Bytes b, std::uint64_t line, std::uint32_t lines, std::size_t end)
{
    std::size_t at = 128;
    for (std::uint32_t y = 0; y < lines; ++y)
        for (std::uint64_t decoded = 0; decoded < line;) {
            if (at >= end)
                return PcxCoding::kCut;
            const unsigned byte = At(b, at++);
            if ((byte & 0xC0) != 0xC0) {
                ++decoded;
                continue;
            }
            if (decoded + (byte & 0x3F) > line)
                return PcxCoding::kRunPastLine;
            if (at++ >= end)
                return PcxCoding::kCut;
            decoded += byte & 0x3F;
        }
    return PcxCoding::kWhole;
}

// A colour-mapped TGA of one byte a pixel whose map starts at an index above 0, as one whose map
// starts at 0 for the decoder, which takes the first entry for index 0: black entries added
// before the map's own, which no index names, and those beyond index 255 left out.
std::string TgaMapFromIndexZero(Bytes b)
{
    const std::size_t idLength = At(b, 0), entryBytes = CeilDiv(At(b, 7), 8);
    const std::size_t mapStart = Little16(b, 3), mapLength = Little16(b, 5);
    const std::size_t kept = std::min(mapLength, 256 - std::min<std::size_t>(mapStart, 256));
    const std::size_t entries = std::min<std::size_t>(mapStart, 256) + kept;
    std::string tga(b.substr(0, 18));
    tga[3] = tga[4] = '\0';
    tga[5] = static_cast<char>(entries & 0xFF);
    tga[6] = static_cast<char>(entries >> 8);
    tga.append(b.substr(18, idLength));
    tga.append((entries - kept) * entryBytes, '\0');
    const std::size_t map = std::min(b.size(), 18 + idLength);
    tga.append(b.substr(map, kept * entryBytes));
    tga.append(b.substr(std::min(b.size(), map + mapLength * entryBytes)));
    return tga;
}

// Up to `count` bytes from the start of the file.
std::string ReadHead(const std::string& path, std::size_t count)
{
    std::ifstream in(path, std::ios::binary);
    std::string head(count, '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    return head;
}


// What the whole file says; `b` holds all of it.
PictureCheck CheckBytes(std::string bytes, double maxPixels)
{
    PictureCheck check;
    const Bytes b = bytes;
    std::optional<Size> size;
    PnmHeader pnm;
    GifFrames gif;
    std::optional<XpmValues> xpm;
    std::optional<BmpHeader> bmp;
    if (StartsWith(b, "\x89PNG\r\n\x1A\n")) {
        check.format = PictureFormat::kPng;
        if (b.size() >= 24 && b.substr(12, 4) == "IHDR")
            size = Size{Big32(b, 16), Big32(b, 20)};
    } else if (StartsWith(b, "\xFF\xD8\xFF")) {
        check.format = PictureFormat::kJpeg;
        size = JpegSize(b);
    } else if (StartsWith(b, "GIF87a") || StartsWith(b, "GIF89a")) {
        check.format = PictureFormat::kGif;
        gif = ReadGif(b);
        if (gif.cut) {
            if (gif.found) { // what it states, for a file of which only the head is read
                std::tie(check.width, check.height) = gif.frame;
                if (RefusedAsTooLarge(check, maxPixels))
                    return check;
            }
            check.refusal = ShortRefusal();
            return check;
        }
        if (gif.found)
            size = gif.frame;
    } else if (StartsWith(b, "BM")) {
        check.format = PictureFormat::kBmp;
        if (b.size() >= 26) {
            if (Little32(b, 14) == 12) { // the old core header: 16-bit sizes
                size = Size{Little16(b, 18), Little16(b, 20)};
            } else {
                // A negative height is a picture stored top row first.
                const auto magnitude = [](std::uint32_t v) {
                    return v & 0x80000000u ? static_cast<std::uint32_t>(0) - v : v;
                };
                size = Size{magnitude(Little32(b, 18)), magnitude(Little32(b, 22))};
            }
        }
    } else if (StartsWith(b, Bytes("II*\0", 4)) || StartsWith(b, Bytes("MM\0*", 4))) {
        check.format = PictureFormat::kTiff;
        size = TiffSize(b);
    } else if (StartsWith(b, "/* XPM */")) {
        check.format = PictureFormat::kXpm;
        xpm = ReadXpmValues(b);
        if (xpm)
            size = Size{xpm->width, xpm->height};
    } else if (pnm = ReadPnmHeader(b); pnm.read != PnmHeader::Read::kNotPnm) {
        check.format = PictureFormat::kPnm;
        if (pnm.read == PnmHeader::Read::kUnusable) {
            check.refusal =
                Translate("The picture's header states no usable size or largest value: it cannot be read.");
            return check;
        }
        size = Size{pnm.width, pnm.height};
    } else if (b.size() >= 128 && At(b, 0) == 0x0A && At(b, 1) <= 5 && At(b, 2) == 1) {
        check.format = PictureFormat::kPcx;
        const std::uint32_t x0 = Little16(b, 4), y0 = Little16(b, 6), x1 = Little16(b, 8), y1 = Little16(b, 10);
        if (x1 >= x0 && y1 >= y0)
            size = Size{x1 - x0 + 1, y1 - y0 + 1};
    } else if (b.size() >= 18 && At(b, 1) <= 1 &&
               (At(b, 2) == 1 || At(b, 2) == 2 || At(b, 2) == 3 || At(b, 2) == 9 || At(b, 2) == 10 ||
                At(b, 2) == 11)) {
        check.format = PictureFormat::kTga;
        size = Size{Little16(b, 12), Little16(b, 14)};
    } else {
        return check;
    }
    if (!size) {
        check.refusal = Translate("The picture could not be read: it states no size.");
        return check;
    }
    check.width = size->first;
    check.height = size->second;
    // The decoders' answer to an empty picture is an assertion, not an error.
    if (check.format == PictureFormat::kGif && (gif.screen.first == 0 || gif.screen.second == 0))
        size = gif.screen;
    if (size->first == 0 || size->second == 0) {
        check.refusal = FormatTranslated("The picture states a size of %u x %u pixels: there is nothing to read.",
                                         size->first, size->second);
        return check;
    }
    const std::uint64_t pixels = static_cast<std::uint64_t>(check.width) * check.height;
    if (RefusedAsTooLarge(check, maxPixels))
        return check;

    // The fewest bytes the stated size can be packed into: a decoder takes the missing part of a
    // shorter raster as black (a full burn) or as whatever its memory held.
    std::uint64_t least = 0;
    switch (check.format) {
    case PictureFormat::kTga: {
        const unsigned idLength = At(b, 0), mapType = At(b, 1), type = At(b, 2), entryBits = At(b, 7),
                       depth = At(b, 16);
        const std::uint32_t mapStart = Little16(b, 3), mapLength = Little16(b, 5);
        const bool mapped = type == 1 || type == 9;
        const bool goodEntry = entryBits == 15 || entryBits == 16 || entryBits == 24 || entryBits == 32;
        if ((mapped && (mapType != 1 || mapLength == 0 || (depth != 8 && depth != 16))) ||
            (mapType == 1 && !goodEntry)) {
            check.refusal = Translate("The picture could not be read: its colour map is missing or unusable.");
            return check;
        }
        // The decoder reads indices of one byte only: those of two crashed it.
        if (mapped && depth != 8) {
            check.refusal = Translate("The picture could not be read: its pixel layout is not supported: of "
                                      "colour-mapped TGA pictures only those of one byte a pixel are read.");
            return check;
        }
        const bool grey = type == 3 || type == 11;
        if (!mapped && !(grey ? depth == 8 || depth == 16 : depth == 15 || depth == 16 || depth == 24 || depth == 32)) {
            check.refusal = LayoutRefusal();
            return check;
        }
        const std::uint64_t pixelBytes = CeilDiv(depth, 8);
        const std::uint64_t rasterStart = 18 + idLength + (mapType == 1 ? mapLength * CeilDiv(entryBits, 8) : 0);
        least = rasterStart + (type >= 9 ? CeilDiv(pixels, 128) * (1 + pixelBytes) : pixels * pixelBytes);
        if (mapped && b.size() >= least &&
            !TgaIndicesInMap(b, static_cast<std::size_t>(rasterStart), pixels, type == 9, mapStart, mapLength)) {
            check.refusal = PictureBeyondPaletteText();
            return check;
        }
        break;
    }
    case PictureFormat::kPcx: {
        const unsigned bits = At(b, 3), planes = At(b, 65);
        const std::uint64_t lineBytes = Little16(b, 66);
        if ((bits != 1 && bits != 2 && bits != 4 && bits != 8) || planes < 1 || planes > 4 ||
            lineBytes < CeilDiv(static_cast<std::uint64_t>(check.width) * bits, 8)) {
            check.refusal = LayoutRefusal();
            return check;
        }
        // A run of up to 63 bytes in two.
        least = 128 + CeilDiv(lineBytes * planes * check.height, 63) * 2;
        // A picture of 256 colours keeps its palette in the last 769 bytes, marked by a 12.
        const bool palette = bits == 8 && planes == 1 && b.size() >= 128 + 769 && At(b, b.size() - 769) == 0x0C;
        const std::size_t end = palette ? b.size() - 769 : b.size();
        if (b.size() < least)
            break;
        switch (WalkPcxCoding(b, lineBytes * planes, check.height, end)) {
        case PcxCoding::kWhole:
            break;
        case PcxCoding::kCut:
            check.refusal = PictureCutText();
            return check;
        case PcxCoding::kRunPastLine:
            check.refusal = RunPastLineRefusal();
            return check;
        }
        // The decoder reads 256 colours in one plane and 24 bits in three, and no other layout.
        if (bits != 8 || (planes != 1 && planes != 3)) {
            check.refusal = Translate("The picture could not be read: its pixel layout is not supported: of PCX "
                                      "pictures only those of 256 colours and those of 24 bits are read.");
            return check;
        }
        break;
    }
    case PictureFormat::kGif:
        if (gif.badCode) {
            check.refusal = Translate("The picture could not be read: a frame states an unusable code size.");
            return check;
        }
        // A 12-bit code stands for at most 4096 pixels.
        if (gif.data < CeilDiv(pixels * 12, 4096 * 8)) {
            check.refusal = ShortRefusal();
            return check;
        }
        switch (WalkGifCodes(b, gif, pixels)) {
        case GifCoding::kWhole:
            break;
        case GifCoding::kCut:
            check.refusal = PictureCutText();
            return check;
        case GifCoding::kUndefinedCode:
            check.refusal = Translate("The picture could not be read: the file is damaged: its data hold codes that "
                                      "stand for nothing.");
            return check;
        case GifCoding::kBeyondPalette:
            check.refusal = PictureBeyondPaletteText();
            return check;
        }
        break;
    case PictureFormat::kTiff:
        check.refusal = TiffColoursRefusal(b);
        if (!check.refusal.empty())
            return check;
        break;
    case PictureFormat::kJpeg:
        if (const unsigned scans = JpegScans(b, kMaxJpegScans); scans > kMaxJpegScans) {
            check.refusal = FormatTranslated(
                "The picture could not be read: it holds more than %u scans, more than any encoder writes.",
                kMaxJpegScans);
            return check;
        }
        break;
    case PictureFormat::kBmp: {
        bmp = ReadBmpHeader(b);
        if (!bmp) {
            check.refusal = ShortRefusal();
            return check;
        }
        if (std::string refusal = BmpHeaderRefusal(*bmp); !refusal.empty()) {
            check.refusal = std::move(refusal);
            return check;
        }
        least = BmpLeastBytes(b, pixels, check.width, check.height).value_or(0);
        if (b.size() < least)
            break;
        if (!BmpIndicesInPalette(b, check.width, check.height)) {
            check.refusal = PictureBeyondPaletteText();
            return check;
        }
        if (bmp->compression != kBmpRuns8 && bmp->compression != kBmpRuns4)
            break;
        switch (WalkBmpRuns(b, *bmp, check.width, check.height)) {
        case BmpRuns::kWhole:
            break;
        case BmpRuns::kCut:
            check.refusal = PictureCutText();
            return check;
        case BmpRuns::kRunPastLine:
            check.refusal = RunPastLineRefusal();
            return check;
        case BmpRuns::kOutside:
            check.refusal = Translate("The picture could not be read: the file is damaged: its data move outside the "
                                      "picture.");
            return check;
        case BmpRuns::kBeyondPalette:
            check.refusal = PictureBeyondPaletteText();
            return check;
        }
        break;
    }
    case PictureFormat::kXpm:
        if (xpm->colours == 0 || xpm->charsPerPixel == 0 || xpm->charsPerPixel > 31) {
            check.refusal = LayoutRefusal();
            return check;
        }
        // Each colour and each row a quoted string.
        least = static_cast<std::uint64_t>(xpm->colours) * (xpm->charsPerPixel + 4) +
                static_cast<std::uint64_t>(check.height) * (static_cast<std::uint64_t>(check.width) * xpm->charsPerPixel + 2);
        if (b.size() < least)
            break;
        switch (WalkXpmRows(b)) {
        case XpmRows::kWhole:
            break;
        case XpmRows::kUnreadable:
            check.refusal = PictureDamagedText();
            return check;
        case XpmRows::kFewer:
            check.refusal = PictureCutText();
            return check;
        case XpmRows::kWrongLength:
            check.refusal = Translate("The picture could not be read: the file is damaged: its rows are not as long "
                                      "as its width states.");
            return check;
        case XpmRows::kNotHex:
            check.refusal = Translate("The picture could not be read: the file is damaged: its colours hold "
                                      "characters other than hexadecimal digits.");
            return check;
        }
        break;
    case PictureFormat::kPnm:
        switch (ReadPnmRaster(b, pnm)) {
        case PnmRaster::kWhole:
            break;
        case PnmRaster::kShort:
            check.refusal = ShortRefusal();
            return check;
        case PnmRaster::kOverMaxval:
            check.refusal = Translate("The picture could not be read: the file is damaged: its samples exceed the "
                                      "largest value its header states.");
            return check;
        case PnmRaster::kNotDigits:
            check.refusal = Translate("The picture could not be read: the file is damaged: its samples hold characters "
                                      "other than digits.");
            return check;
        }
        break;
    default:
        break;
    }
    if (b.size() < least) {
        check.refusal = ShortRefusal();
        return check;
    }

    if (check.format == PictureFormat::kPnm) {
        // The decoder reads a binary raster of two bytes a sample as one byte a sample: those
        // samples reach it scaled to one byte.
        const bool wide = (pnm.kind == '5' || pnm.kind == '6') && pnm.maxval > 255;
        check.decoderInput = std::string("P") + pnm.kind + "\n" + std::to_string(pnm.width) + " " +
                             std::to_string(pnm.height) + "\n" + std::to_string(wide ? 255 : pnm.maxval) + "\n";
        if (wide)
            check.decoderInput += NarrowPnmSamples(b.substr(pnm.rasterStart), pnm.maxval);
        else
            check.decoderInput.append(b.substr(pnm.rasterStart));
    } else if (check.format == PictureFormat::kTga && (At(b, 2) == 1 || At(b, 2) == 9) && Little16(b, 3) > 0) {
        check.decoderInput = TgaMapFromIndexZero(b);
    } else if (check.format == PictureFormat::kBmp &&
               (bmp->compression == kBmpBitFields || bmp->compression == kBmpAlphaBitFields)) {
        check.decoderInput = BmpFromBitFields(b, *bmp, check.width, check.height);
    } else if (check.format == PictureFormat::kGif) {
        // The program shows one frame: the decoder gets no other.
        bytes.resize(gif.end);
        bytes += '\x3B';
        check.decoderInput = std::move(bytes);
    } else {
        check.decoderInput = std::move(bytes);
    }
    return check;
}

} // namespace

PictureFormat PictureFormatOf(const std::string& path)
{
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
        return PictureFormat::kNone;
    return CheckBytes(ReadHead(path, kMaxPnmHeader), kMaxPicturePixels).format;
}

std::uint64_t PictureFileLimit(PictureFormat format, std::uint32_t width, std::uint32_t height, double maxPixels)
{
    // The most a pixel can take in the format: 16-bit RGBA (PNG, and TIFF in 32-bit samples),
    // the text forms of PNM and XPM, a GIF's first frame among others.
    std::uint64_t perPixel = 8;
    switch (format) {
    case PictureFormat::kTiff:
        perPixel = 16;
        break;
    case PictureFormat::kPnm:
        perPixel = 24;
        break;
    case PictureFormat::kXpm:
        perPixel = 64;
        break;
    default:
        break;
    }
    // Beyond the raster: metadata, colour profiles, thumbnails, palettes, later frames.
    const std::uint64_t margin = maxPixels > kMaxIconPixels ? 16ull << 20 : 1ull << 20;
    const std::uint64_t limit = static_cast<std::uint64_t>(width) * height * perPixel + margin;
    return std::min(limit, kMaxPictureFileBytes);
}

PictureCheck CheckPicture(const std::string& path, double maxPixels)
{
    PictureCheck check;
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (error || status.type() == std::filesystem::file_type::not_found)
        return check;
    // A FIFO or a device would keep the reader waiting, or never end.
    if (status.type() != std::filesystem::file_type::regular) {
        check.refusal = FormatTranslated("%s is not a regular file: it cannot be read as a picture.", path.c_str());
        return check;
    }
    const std::uintmax_t length = std::filesystem::file_size(path, error);
    std::ifstream in(path, std::ios::binary);
    if (error || !in)
        return check;
    // The head decides whether the file is a picture at all and what size it states: a drawing,
    // or a picture far larger than its size takes, is not read whole.
    std::string head(static_cast<std::size_t>(std::min<std::uintmax_t>(length, kMaxPnmHeader)), '\0');
    in.read(head.data(), static_cast<std::streamsize>(head.size()));
    head.resize(static_cast<std::size_t>(in.gcount()));
    check = CheckBytes(head, maxPixels);
    if (check.format == PictureFormat::kNone || check.tooLarge || head.size() >= length)
        return check;
    check.decoderInput.clear();
    check.refusal.clear();
    if (check.width == 0 && (check.format == PictureFormat::kJpeg || check.format == PictureFormat::kTiff)) {
        // The size may stand after long segments, or (TIFF) at the file's end.
        const auto window = WindowOn(in);
        if (const auto size = check.format == PictureFormat::kJpeg ? FindJpegSize(window) : FindTiffSize(window)) {
            check.width = size->first;
            check.height = size->second;
            if (RefusedAsTooLarge(check, maxPixels))
                return check;
        }
    }
    const std::uint64_t limit = PictureFileLimit(check.format, check.width, check.height, maxPixels);
    if (length > limit) {
        check.refusal = FormatTranslated("The picture file has %ju bytes, more than %ju: it cannot be read.",
                                         static_cast<std::uintmax_t>(length), static_cast<std::uintmax_t>(limit));
        return check;
    }
    // The rest after the head: the file is read once.
    std::string bytes = std::move(head);
    const std::size_t headSize = bytes.size();
    bytes.resize(static_cast<std::size_t>(length));
    in.clear();
    in.seekg(static_cast<std::streamoff>(headSize));
    in.read(bytes.data() + headSize, static_cast<std::streamsize>(length - headSize));
    bytes.resize(headSize + static_cast<std::size_t>(std::max<std::streamsize>(in.gcount(), 0)));
    return CheckBytes(std::move(bytes), maxPixels);
}

} // namespace talvex

#pragma once
// Small pictures of every format the program takes, written byte by byte: the decoders' tests
// need no toolkit to make them.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace talvex::test {

inline std::string Bytes(std::initializer_list<unsigned> bytes)
{
    std::string s;
    for (const unsigned b : bytes)
        s += static_cast<char>(b);
    return s;
}

inline std::string Le16(unsigned v)
{
    return Bytes({v & 0xFF, v >> 8 & 0xFF});
}

inline std::string Le32(std::uint32_t v)
{
    return Le16(v & 0xFFFF) + Le16(v >> 16);
}

// A GIF screen with a palette of red and black, without frames.
inline std::string GifScreen(unsigned width = 1, unsigned height = 1)
{
    return "GIF89a" + Le16(width) + Le16(height) + Bytes({0x80, 0, 0, 0xFF, 0, 0, 0, 0, 0});
}

// A frame whose pixels are all palette entry 0 (red) as far as the LZW data reach.
inline std::string GifFrame(unsigned width = 1, unsigned height = 1, unsigned codeSize = 2)
{
    return Bytes({0x2C}) + Le16(0) + Le16(0) + Le16(width) + Le16(height) + Bytes({0, codeSize, 2, 0x44, 0x01, 0});
}

// `data` in sub-blocks of 255 bytes, then their terminator.
inline std::string GifSubBlocks(const std::string& data)
{
    std::string blocks;
    for (std::size_t at = 0; at < data.size(); at += 255) {
        const std::string block = data.substr(at, 255);
        blocks += static_cast<char>(block.size()) + block;
    }
    return blocks + '\0';
}

// The LZW codes of `indices` as GIF writes them: a clear code first, a clear whenever the table is
// full, the end code last; `endEarly` ends after that many pixels. In sub-blocks with their
// terminator.
inline std::string GifLzw(unsigned codeSize, const std::vector<unsigned>& indices, std::size_t endEarly = SIZE_MAX)
{
    const unsigned clear = 1u << codeSize, end = clear + 1;
    std::string bits;
    unsigned long long accumulator = 0;
    unsigned filled = 0, width = codeSize + 1, next = clear + 2;
    const auto put = [&](unsigned code) {
        accumulator |= static_cast<unsigned long long>(code) << filled;
        for (filled += width; filled >= 8; filled -= 8, accumulator >>= 8)
            bits += static_cast<char>(accumulator & 0xFF);
    };
    // The code of a code followed by an index; 0: none yet.
    std::vector<unsigned> table(std::size_t{4096} << codeSize);
    put(clear);
    const std::size_t count = std::min(indices.size(), endEarly);
    for (std::size_t i = 0; i < count;) {
        unsigned code = indices[i++];
        for (; i < count; ++i) {
            const unsigned longer = table[(std::size_t{code} << codeSize) + indices[i]];
            if (longer == 0)
                break;
            code = longer;
        }
        put(code);
        if (i == count)
            break;
        table[(std::size_t{code} << codeSize) + indices[i]] = next++;
        if (next == 4095) {
            put(clear);
            std::fill(table.begin(), table.end(), 0u);
            next = clear + 2;
            width = codeSize + 1;
        } else if (next > (1u << width) && width < 12) {
            ++width;
        }
    }
    put(end);
    if (filled > 0)
        bits += static_cast<char>(accumulator & 0xFF);
    return GifSubBlocks(bits);
}

// `codes` as they stand, each of codeSize + 1 bits, then `padding` zero bytes; in sub-blocks.
inline std::string GifRawCodes(unsigned codeSize, const std::vector<unsigned>& codes, std::size_t padding = 0)
{
    std::string bits;
    unsigned long long accumulator = 0;
    unsigned filled = 0;
    for (const unsigned code : codes) {
        accumulator |= static_cast<unsigned long long>(code) << filled;
        for (filled += codeSize + 1; filled >= 8; filled -= 8, accumulator >>= 8)
            bits += static_cast<char>(accumulator & 0xFF);
    }
    if (filled > 0)
        bits += static_cast<char>(accumulator & 0xFF);
    bits += std::string(padding, '\0');
    return GifSubBlocks(bits);
}

// A frame of `indices`, row by row, coded in full.
inline std::string GifCodedFrame(unsigned width, unsigned height, const std::vector<unsigned>& indices,
                                 unsigned codeSize = 2)
{
    return Bytes({0x2C}) + Le16(0) + Le16(0) + Le16(width) + Le16(height) + Bytes({0, codeSize}) +
           GifLzw(codeSize, indices);
}

// A red picture of 1 x 1.
inline std::string Gif()
{
    return GifScreen() + GifFrame() + Bytes({0x3B});
}

// A TGA header; type 2: true colour, 10: the same run-length encoded, 1: colour-mapped, its map's
// first entry standing for index `mapStart`.
inline std::string TgaHeader(unsigned type, unsigned width, unsigned height, unsigned depth = 24,
                             unsigned mapType = 0, unsigned mapLength = 0, unsigned entryBits = 0,
                             unsigned mapStart = 0)
{
    return Bytes({0, mapType, type}) + Le16(mapStart) + Le16(mapLength) + Bytes({entryBits}) + Le16(0) + Le16(0) +
           Le16(width) + Le16(height) + Bytes({depth, 0x20});
}

// Red, then blue, top row first.
inline std::string Tga()
{
    return TgaHeader(2, 2, 1) + Bytes({0, 0, 0xFF, 0xFF, 0, 0});
}

// Two red pixels in one run.
inline std::string TgaRle()
{
    return TgaHeader(10, 2, 1) + Bytes({0x81, 0, 0, 0xFF});
}

// A PCX header of 8 bits in `planes` planes.
inline std::string PcxHeader(unsigned width, unsigned height, unsigned lineBytes, unsigned bits = 8,
                             unsigned planes = 1)
{
    std::string h = Bytes({0x0A, 5, 1, bits}) + Le16(0) + Le16(0) + Le16(width - 1) + Le16(height - 1);
    h.resize(65, '\0');
    h += Bytes({planes}) + Le16(lineBytes);
    h.resize(128, '\0');
    return h;
}

// The palette of 256 colours after the raster: entry 0 red, 1 blue, the others black.
inline std::string PcxPalette()
{
    std::string palette = Bytes({0x0C, 0xFF, 0, 0, 0, 0, 0xFF});
    palette.resize(769, '\0');
    return palette;
}

// Palette entries 0 and 1 (red, blue) side by side.
inline std::string Pcx()
{
    return PcxHeader(2, 1, 2) + Bytes({0, 1}) + PcxPalette();
}

// A BMP of 24 bits; `pixels` the rows as stored, bottom row first.
inline std::string Bmp(std::int32_t width, std::int32_t height, const std::string& pixels)
{
    const std::string info = Le32(40) + Le32(static_cast<std::uint32_t>(width)) +
                             Le32(static_cast<std::uint32_t>(height)) + Le16(1) + Le16(24) + Le32(0) +
                             Le32(static_cast<std::uint32_t>(pixels.size())) + Le32(2835) + Le32(2835) +
                             Le32(0) + Le32(0);
    return "BM" + Le32(static_cast<std::uint32_t>(54 + pixels.size())) + Le32(0) + Le32(54) + info + pixels;
}

// One red pixel.
inline std::string Bmp()
{
    return Bmp(1, 1, Bytes({0, 0, 0xFF, 0}));
}

// A grey TIFF of 2 x 1, black then white, uncompressed in one strip.
inline std::string Tiff()
{
    const auto entry = [](unsigned tag, unsigned type, std::uint32_t value) {
        return Le16(tag) + Le16(type) + Le32(1) + (type == 3 ? Le16(value) + Le16(0) : Le32(value));
    };
    const unsigned entries = 9;
    const std::uint32_t data = 8 + 2 + entries * 12 + 4;
    return "II" + Le16(42) + Le32(8) + Le16(entries) + entry(256, 3, 2) + entry(257, 3, 1) + entry(258, 3, 8) +
           entry(259, 3, 1) + entry(262, 3, 1) + entry(273, 4, data) + entry(277, 3, 1) + entry(278, 3, 1) +
           entry(279, 4, 2) + Le32(0) + Bytes({0x00, 0xFF});
}

// A grey TIFF of `raster` (min-is-black, 8 bits) in strips of `rowsPerStrip`; only the first
// `stored` strips are in the file, the others' offsets lie beyond its end.
inline std::string TiffStrips(unsigned width, unsigned height, unsigned rowsPerStrip, const std::string& raster,
                              unsigned stored)
{
    const unsigned strips = (height + rowsPerStrip - 1) / rowsPerStrip;
    const std::size_t stripBytes = std::size_t{width} * rowsPerStrip;
    const auto entry = [](unsigned tag, unsigned type, std::uint32_t count, std::uint32_t value) {
        return Le16(tag) + Le16(type) + Le32(count) + (type == 3 && count == 1 ? Le16(value) + Le16(0) : Le32(value));
    };
    const unsigned entries = 9;
    const std::uint32_t offsets = 8 + 2 + entries * 12 + 4, counts = offsets + strips * 4,
                        data = counts + strips * 4;
    std::string tiff = "II" + Le16(42) + Le32(8) + Le16(entries) + entry(256, 3, 1, width) +
                       entry(257, 3, 1, height) + entry(258, 3, 1, 8) + entry(259, 3, 1, 1) + entry(262, 3, 1, 1) +
                       entry(273, 4, strips, offsets) + entry(277, 3, 1, 1) + entry(278, 3, 1, rowsPerStrip) +
                       entry(279, 4, strips, counts) + Le32(0);
    for (unsigned i = 0; i < strips; ++i)
        tiff += Le32(static_cast<std::uint32_t>(data + i * stripBytes));
    for (unsigned i = 0; i < strips; ++i)
        tiff += Le32(static_cast<std::uint32_t>(std::min(stripBytes, raster.size() - i * stripBytes)));
    return tiff + raster.substr(0, stored * stripBytes);
}

// A grey TIFF of `raster` (min-is-black, 8 bits) in uncompressed tiles of `tile` x `tile`.
inline std::string TiffTiles(unsigned width, unsigned height, unsigned tile, const std::string& raster)
{
    const unsigned across = (width + tile - 1) / tile, down = (height + tile - 1) / tile, tiles = across * down;
    const std::size_t tileBytes = std::size_t{tile} * tile;
    const auto entry = [](unsigned tag, unsigned type, std::uint32_t count, std::uint32_t value) {
        return Le16(tag) + Le16(type) + Le32(count) + (type == 3 && count == 1 ? Le16(value) + Le16(0) : Le32(value));
    };
    const unsigned entries = 10;
    const std::uint32_t offsets = 8 + 2 + entries * 12 + 4, counts = offsets + tiles * 4, data = counts + tiles * 4;
    std::string tiff = "II" + Le16(42) + Le32(8) + Le16(entries) + entry(256, 3, 1, width) + entry(257, 3, 1, height) +
                       entry(258, 3, 1, 8) + entry(259, 3, 1, 1) + entry(262, 3, 1, 1) + entry(277, 3, 1, 1) +
                       entry(322, 3, 1, tile) + entry(323, 3, 1, tile) + entry(324, 4, tiles, offsets) +
                       entry(325, 4, tiles, counts) + Le32(0);
    for (unsigned i = 0; i < tiles; ++i)
        tiff += Le32(static_cast<std::uint32_t>(data + i * tileBytes));
    for (unsigned i = 0; i < tiles; ++i)
        tiff += Le32(static_cast<std::uint32_t>(tileBytes));
    for (unsigned t = 0; t < tiles; ++t)
        for (unsigned y = 0; y < tile; ++y)
            for (unsigned x = 0; x < tile; ++x) {
                const unsigned px = t % across * tile + x, py = t / across * tile + y;
                tiff += px < width && py < height ? raster[std::size_t{py} * width + px] : '\0';
            }
    return tiff;
}

// A BMP of `bits` a pixel with a palette of `colours` (entry 0 red, the others black); `raster`
// as stored, bottom row first; compression 1 and 2: run-length coded of 8 and 4 bits.
inline std::string BmpIndexed(unsigned bits, std::int32_t width, std::int32_t height, unsigned colours,
                              const std::string& raster, unsigned compression = 0)
{
    std::string palette = Bytes({0, 0, 0xFF, 0});
    palette.resize(std::size_t{colours} * 4, '\0');
    const std::uint32_t start = 54 + static_cast<std::uint32_t>(palette.size());
    const std::string info = Le32(40) + Le32(static_cast<std::uint32_t>(width)) +
                             Le32(static_cast<std::uint32_t>(height)) + Le16(1) + Le16(bits) + Le32(compression) +
                             Le32(static_cast<std::uint32_t>(raster.size())) + Le32(2835) + Le32(2835) +
                             Le32(colours) + Le32(0);
    return "BM" + Le32(static_cast<std::uint32_t>(start + raster.size())) + Le32(0) + Le32(start) + info + palette +
           raster;
}

inline std::string Bmp8(std::int32_t width, std::int32_t height, unsigned colours, const std::string& raster,
                        unsigned compression = 0)
{
    return BmpIndexed(8, width, height, colours, raster, compression);
}

// A BMP of bit fields (compression 3, or 6 with alpha) with a header of `headerSize` bytes: of 40
// the masks follow it, a longer one holds them, from 56 bytes on alpha's too. `raster` as stored.
inline std::string BmpFields(unsigned headerSize, unsigned bits, std::int32_t width, std::int32_t height,
                             std::initializer_list<std::uint32_t> masks, const std::string& raster,
                             unsigned compression = 3)
{
    std::string info = Le32(headerSize) + Le32(static_cast<std::uint32_t>(width)) +
                       Le32(static_cast<std::uint32_t>(height)) + Le16(1) + Le16(bits) + Le32(compression) +
                       Le32(static_cast<std::uint32_t>(raster.size())) + Le32(2835) + Le32(2835) + Le32(0) + Le32(0);
    for (const std::uint32_t mask : masks)
        info += Le32(mask);
    info.resize(std::max<std::size_t>(info.size(), headerSize), '\0');
    const auto start = static_cast<std::uint32_t>(14 + info.size());
    return "BM" + Le32(static_cast<std::uint32_t>(start + raster.size())) + Le32(0) + Le32(start) + info + raster;
}

// Red, then blue.
inline std::string Xpm()
{
    return "/* XPM */\nstatic const char *picture[] = {\n\"2 1 2 1\",\n\"a c #FF0000\",\n\"b c #0000FF\",\n\"ab\"\n};\n";
}

} // namespace talvex::test

// Pictures decoded in the helper process: what it hands back for each format, the refusals of
// hostile files whatever road they take through the check, and a helper that crashes, runs out
// of a limit, hangs or talks nonsense costing a refusal, never this process.
#include "pictures/PictureDecode.h"

#include "pictures/JpegFiles.h"
#include "pictures/PictureFiles.h"
#include "platform/ChildProcess.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace talvex::test {
namespace {

namespace fs = std::filesystem;

class PictureDecodeTest : public ::testing::Test {
protected:
    std::string File(const std::string& bytes, const std::string& name = "picture")
    {
        return dir_.Write(name, bytes).string();
    }
    // A shell script standing in for the helper.
    std::string Helper(const std::string& body)
    {
        const fs::path script = dir_.Write("helper.sh", "#!/bin/sh\n" + body + "\n");
        fs::permissions(script, fs::perms::owner_all);
        return script.string();
    }
    TempConfigDir dir_;
};

constexpr const char* kFailed = "The picture could not be read: its decoder failed.";
constexpr const char* kUnsupported = "The picture could not be read: its decoder does not support its pixel layout.";

// The pixel at (x, y) as "r g b".
std::string Pixel(const DecodedPicture& p, std::uint32_t x, std::uint32_t y)
{
    const std::size_t at = (static_cast<std::size_t>(y) * p.width + x) * 3;
    return std::to_string(p.rgb[at]) + " " + std::to_string(p.rgb[at + 1]) + " " + std::to_string(p.rgb[at + 2]);
}

std::string Be32(std::uint32_t v)
{
    return Bytes({v >> 24 & 0xFF, v >> 16 & 0xFF, v >> 8 & 0xFF, v & 0xFF});
}

std::string PngChunk(const std::string& type, const std::string& data)
{
    const std::string typed = type + data;
    const auto crc = static_cast<std::uint32_t>(
        ::crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
    return Be32(static_cast<std::uint32_t>(data.size())) + typed + Be32(crc);
}

// A PNG of 8-bit samples of `colourType` (`channels` a pixel), rows each width x channels bytes,
// with `chunks` (written whole) between its header and its data.
std::string Png(unsigned width, unsigned height, unsigned colourType, unsigned channels, const std::string& samples,
                const std::string& chunks)
{
    const std::size_t rowBytes = std::size_t{width} * channels;
    std::string filtered;
    for (unsigned y = 0; y < height; ++y)
        filtered += '\0' + samples.substr(y * rowBytes, rowBytes);
    std::string packed(::compressBound(static_cast<uLong>(filtered.size())), '\0');
    uLongf size = static_cast<uLongf>(packed.size());
    ::compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(filtered.data()),
               static_cast<uLong>(filtered.size()));
    packed.resize(size);
    return "\x89PNG\r\n\x1A\n" + PngChunk("IHDR", Be32(width) + Be32(height) + Bytes({8, colourType, 0, 0, 0})) +
           chunks + PngChunk("IDAT", packed) + PngChunk("IEND", "");
}

// A PNG of 8-bit palette indices (`rows` each width bytes) with `colours` entries, red first, and
// `after` (chunks written whole) after its palette.
std::string PalettePng(unsigned width, unsigned height, unsigned colours, const std::string& indices,
                       const std::string& after = "")
{
    std::string palette = Bytes({0xFF, 0, 0});
    palette.resize(std::size_t{colours} * 3, '\0');
    return Png(width, height, 3, 1, indices, PngChunk("PLTE", palette) + after);
}

// A chunk whose CRC does not match its bytes.
std::string BadCrc(std::string chunk)
{
    chunk.back() = static_cast<char>(chunk.back() ^ 0x55);
    return chunk;
}

// `png` with `chunk` after its data, before its end chunk.
std::string AfterData(std::string png, const std::string& chunk)
{
    png.insert(png.size() - 12, chunk);
    return png;
}

// A TIFF of one strip written with libtiff, and where its strip and the strip's byte count lie.
struct WrittenTiff {
    std::string bytes;
    std::size_t strip = 0, stripBytes = 0, countAt = 0;
};

struct TiffLayout {
    unsigned compression, photometric, bits, samples;
};

// `raster`: the rows as libtiff takes them (samples of 16 bits in this machine's order).
WrittenTiff WriteTiff(const fs::path& file, unsigned width, unsigned height, TiffLayout layout,
                      const std::string& raster)
{
    TIFF* out = TIFFOpen(file.c_str(), "w");
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, layout.bits);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, layout.samples);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, layout.photometric);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(out, TIFFTAG_COMPRESSION, layout.compression);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, height);
    // A palette's colour map: entry 0 red, the others black.
    std::vector<std::uint16_t> map(std::size_t{3} << layout.bits, 0);
    map[0] = 0xFFFF;
    if (layout.photometric == PHOTOMETRIC_PALETTE)
        TIFFSetField(out, TIFFTAG_COLORMAP, map.data(), map.data() + (1u << layout.bits),
                     map.data() + (2u << layout.bits));
    const std::size_t rowBytes = raster.size() / height;
    for (unsigned y = 0; y < height; ++y) {
        std::string row = raster.substr(y * rowBytes, rowBytes);
        TIFFWriteScanline(out, row.data(), y, 0);
    }
    TIFFClose(out);
    WrittenTiff tiff;
    tiff.bytes = TempConfigDir::Read(file).value_or("");
    TIFF* in = TIFFOpen(file.c_str(), "r");
    tiff.strip = static_cast<std::size_t>(TIFFGetStrileOffset(in, 0));
    tiff.stripBytes = static_cast<std::size_t>(TIFFGetStrileByteCount(in, 0));
    TIFFClose(in);
    // The byte count's entry in the directory (little-endian, one value in the entry).
    const std::string entry = Le16(279) + Le16(4) + Le32(1) + Le32(static_cast<std::uint32_t>(tiff.stripBytes));
    const std::size_t at = tiff.bytes.find(entry);
    tiff.countAt = at == std::string::npos ? 0 : at + 8;
    return tiff;
}

// `tiff` (little-endian, as libtiff writes it here) with the entry of `tag` in its first directory
// renamed to `renamed`, or its count set to `count`.
std::string WithEntry(std::string tiff, unsigned tag, unsigned renamed, std::uint32_t count)
{
    const std::uint32_t ifd = static_cast<unsigned char>(tiff[4]) | static_cast<unsigned char>(tiff[5]) << 8 |
                              static_cast<unsigned char>(tiff[6]) << 16 |
                              static_cast<std::uint32_t>(static_cast<unsigned char>(tiff[7])) << 24;
    const unsigned entries = static_cast<unsigned char>(tiff[ifd]) | static_cast<unsigned char>(tiff[ifd + 1]) << 8;
    for (std::size_t at = ifd + 2; at < ifd + 2 + entries * 12; at += 12)
        if (tiff.substr(at, 2) == Le16(tag)) {
            tiff.replace(at, 2, Le16(renamed));
            tiff.replace(at + 4, 4, Le32(count));
        }
    return tiff;
}

// `tiff` without its PhotometricInterpretation: the entry renamed to Threshholding, a tag that
// changes nothing here, or left with a count of 0.
std::string WithoutPhotometric(const std::string& tiff, bool countZero = false)
{
    return countZero ? WithEntry(tiff, 262, 262, 0) : WithEntry(tiff, 262, 263, 1);
}

WrittenTiff WriteJpegTiff(const fs::path& file, unsigned width, unsigned height)
{
    return WriteTiff(file, width, height, {COMPRESSION_JPEG, PHOTOMETRIC_RGB, 8, 3},
                     std::string(std::size_t{width} * height * 3, '\xC0'));
}

// Where a baseline JPEG's scan data start: after its scan header.
std::size_t JpegScanData(const std::string& jpeg)
{
    const std::size_t scan = jpeg.find("\xFF\xDA");
    return scan + 2 + (static_cast<unsigned char>(jpeg[scan + 2]) << 8 | static_cast<unsigned char>(jpeg[scan + 3]));
}

// An old-style JPEG-compressed TIFF (compression 6, which libtiff does not write) of `jpeg`, a
// baseline JPEG in YCbCr: the tags point at its markers up to its scan data as the JPEG
// interchange format, and its scan data are the one strip, `stripBytes` of them counted.
std::string OldStyleJpegTiff(const std::string& jpeg, unsigned width, unsigned height, std::size_t stripBytes)
{
    const std::size_t data = JpegScanData(jpeg);
    const auto entry = [](unsigned tag, unsigned type, std::uint32_t count, std::uint32_t value) {
        return Le16(tag) + Le16(type) + Le32(count) + (type == 3 && count == 1 ? Le16(value) + Le16(0) : Le32(value));
    };
    const unsigned entries = 12;
    const std::uint32_t bitsAt = 8 + 2 + entries * 12 + 4, start = bitsAt + 6;
    return "II" + Le16(42) + Le32(8) + Le16(entries) + entry(256, 3, 1, width) + entry(257, 3, 1, height) +
           entry(258, 3, 3, bitsAt) + entry(259, 3, 1, 6) + entry(262, 3, 1, 6) +
           entry(273, 4, 1, static_cast<std::uint32_t>(start + data)) + entry(277, 3, 1, 3) +
           entry(278, 3, 1, height) + entry(279, 4, 1, static_cast<std::uint32_t>(stripBytes)) +
           entry(284, 3, 1, 1) + entry(513, 4, 1, start) + entry(514, 4, 1, static_cast<std::uint32_t>(data)) +
           Le32(0) + Le16(8) + Le16(8) + Le16(8) + jpeg;
}

// A fax picture of 100 x 100 (Group 4) in bands of 10 rows: in each, bytes of 8 black pixels and
// bytes of 4 white then 4 black, alternating, one band shifted by a byte against the next.
WrittenTiff WriteFaxTiff(const fs::path& file)
{
    std::string raster;
    for (unsigned y = 0; y < 100; ++y)
        for (unsigned x = 0; x < 13; ++x)
            raster += (x + y / 10) % 2 ? '\xFF' : '\x0F';
    return WriteTiff(file, 100, 100, {COMPRESSION_CCITTFAX4, PHOTOMETRIC_MINISWHITE, 1, 1}, raster);
}

// `bytes` with `count` bytes from `at` overwritten by the same pattern of junk.
std::string Junk(std::string bytes, std::size_t at, std::size_t count)
{
    for (std::size_t k = 0; k < count; ++k)
        bytes[at + k] = static_cast<char>((0x5A * k + 0x37) & 0xFF);
    return bytes;
}

TEST_F(PictureDecodeTest, TheHelperIsFoundFromTheBuildTree)
{
    EXPECT_TRUE(fs::exists(PictureDecoderPath())) << PictureDecoderPath();
}

TEST_F(PictureDecodeTest, EveryFormatComesBackWithItsPixels)
{
    // TIFF and XPM were refused as "No matching import filter found.".
    const struct {
        const char* what;
        std::string bytes;
        std::uint32_t width, height;
        std::string first, last; // the first and the last pixel
    } cases[] = {
        {"GIF", Gif(), 1, 1, "255 0 0", "255 0 0"},
        {"TGA", Tga(), 2, 1, "255 0 0", "0 0 255"},
        {"run-length TGA", TgaRle(), 2, 1, "255 0 0", "255 0 0"},
        {"PCX", Pcx(), 2, 1, "255 0 0", "0 0 255"},
        {"BMP", Bmp(), 1, 1, "255 0 0", "255 0 0"},
        {"TIFF", Tiff(), 2, 1, "0 0 0", "255 255 255"},
        {"XPM", Xpm(), 2, 1, "255 0 0", "0 0 255"},
        {"PNM", "P6\n2 1\n# a comment\n255\n" + Bytes({255, 0, 0, 0, 0, 255}), 2, 1, "255 0 0", "0 0 255"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedPicture picture = DecodePicture(File(c.bytes));
        ASSERT_TRUE(picture.Ok()) << picture.error;
        EXPECT_EQ(picture.width, c.width);
        EXPECT_EQ(picture.height, c.height);
        ASSERT_EQ(picture.rgb.size(), std::size_t{c.width} * c.height * 3);
        EXPECT_EQ(Pixel(picture, 0, 0), c.first);
        EXPECT_EQ(Pixel(picture, c.width - 1, c.height - 1), c.last);
    }
}

TEST_F(PictureDecodeTest, OnlyTheFirstFrameOfAGifIsDecoded)
{
    // 40 frames of 7000 x 7000 took 28.6 s and 2 GB; these later frames would not even fit the limit.
    std::string gif = GifScreen() + GifFrame();
    for (int i = 0; i < 50; ++i)
        gif += GifFrame(1000, 1000);
    gif += ";";
    PictureDecoding small;
    small.maxPixels = 16;
    const DecodedPicture picture = DecodePicture(File(gif), small);
    ASSERT_TRUE(picture.Ok()) << picture.error;
    EXPECT_EQ(picture.width, 1u);
    EXPECT_EQ(picture.height, 1u);
    EXPECT_EQ(Pixel(picture, 0, 0), "255 0 0");
}

TEST_F(PictureDecodeTest, HostilePicturesAreRefusedAndThisProcessLives)
{
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"the 18-byte TGA", Bytes({0, 0, 1, 0, 0, 0x01, 0x08, 0, 0, 0, 0, 0, 0x01, 0x0A, 0x05, 0x01, 8, 0})},
        {"the GIF whose second frame states a code size of 50",
         Gif().substr(0, Gif().size() - 1) + GifFrame(1, 1, 50) + ";"},
        {"the GIF whose frame data end without their terminator",
         GifScreen() + Bytes({0x2C}) + Le16(0) + Le16(0) + Le16(1) + Le16(1) + Bytes({0, 2, 2, 0x44, 0x01})},
        {"a PCX with 0xFF header fields", PcxHeader(1, 1, 2).substr(0, 3) + std::string(125, '\xFF') +
                                              std::string(800, 'x')},
        {"the width-0 PNM", "P5\n0 1\n255\n"},
        {"the width-0 BMP", Bmp(0, 1, "")},
        {"a short TGA", TgaHeader(2, 100, 100) + std::string(10, 'x')},
        {"a short PCX", PcxHeader(7000, 7000, 7000)},
        {"a short GIF", GifScreen(800, 800) + GifFrame(800, 800) + ";"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedPicture picture = DecodePicture(File(c.bytes));
        EXPECT_FALSE(picture.Ok());
        EXPECT_NE(picture.error, "");
        EXPECT_TRUE(picture.rgb.empty());
    }
}

// A picture that is not whole is refused with its reason, whatever its decoder would make of the
// missing part; a whole one of the same kind comes back exactly.
TEST_F(PictureDecodeTest, DamagedPicturesAreRefusedWithTheirReason)
{
    constexpr const char* kCut = "The picture could not be read: the file is damaged: its data end before its raster.";
    // Clear code, one pixel, end code, then zero padding: 39,999 of 40,000 pixels were the
    // decoder's memory, engraved at full power.
    const std::string earlyEnd = GifScreen(200, 200) + Bytes({0x2C}) + Le16(0) + Le16(0) + Le16(200) + Le16(200) +
                                 Bytes({0, 2}) + GifRawCodes(2, {4, 0, 5}, 20) + ";";
    std::vector<unsigned> undefined = {4, 0};
    undefined.resize(40, 7); // the next code to define is 6
    std::vector<unsigned> checker(200 * 200);
    for (std::size_t i = 0; i < checker.size(); ++i)
        checker[i] = (i % 200 / 10 + i / 200 / 10) % 2;
    const std::string whiteJpeg = Jpeg(400, 400, 255, 255, 255);
    // Its last scan repeated: 20,000 of them held the helper for 20 s at its CPU limit.
    std::string manyScans = Jpeg(64, 64, 40, 80, 120, true);
    const std::size_t lastScan = manyScans.rfind("\xFF\xDA"), end = manyScans.rfind("\xFF\xD9");
    const std::string scan = manyScans.substr(lastScan, end - lastScan);
    for (int i = 0; i < 150; ++i)
        manyScans.insert(end, scan);
    std::string greyStrips; // strip k of 10 rows all k x 20
    for (unsigned row = 0; row < 100; ++row)
        greyStrips += std::string(100, static_cast<char>(row / 10 * 20));
    constexpr const char* kDamaged =
        "The picture could not be read: the file is damaged: its decoder found faults in its data.";
    constexpr const char* kBeyondPalette =
        "The picture could not be read: the file is damaged: its pixels name colours its palette does not hold.";
    // A graphic-control extension with one more sub-block in place of its terminator, holding a
    // black frame; the frame after the extension is red.
    const std::string hiddenFrame = GifCodedFrame(2, 2, {1, 1, 1, 1});
    const std::string extraSubBlock = GifScreen(2, 2) + Bytes({0x21, 0xF9, 4, 0, 0, 0, 0}) +
                                      static_cast<char>(hiddenFrame.size()) + hiddenFrame + '\0' +
                                      GifCodedFrame(2, 2, {0, 0, 0, 0}) + ";";
    // Width and height stated twice: the first pair is 64 x 64, the second 1 x 1.
    const auto entry = [](unsigned tag, unsigned type, std::uint32_t value) {
        return Le16(tag) + Le16(type) + Le32(1) + (type == 3 ? Le16(value) + Le16(0) : Le32(value));
    };
    const std::string twice = "II" + Le16(42) + Le32(8) + Le16(11) + entry(256, 3, 64) + entry(256, 3, 1) +
                              entry(257, 3, 64) + entry(257, 3, 1) + entry(258, 3, 8) + entry(259, 3, 1) +
                              entry(262, 3, 1) + entry(273, 4, 8 + 2 + 11 * 12 + 4) + entry(277, 3, 1) +
                              entry(278, 3, 64) + entry(279, 4, 64 * 64) + Le32(0) + std::string(64 * 64, '\x80');
    std::string xpmRows;
    for (int y = 0; y < 64; ++y)
        xpmRows += ",\n\"" + std::string(64, 'a') + "\"";
    const std::string commentedSize =
        "/* XPM */\n/* \"1 1 1 1\" */\nstatic const char *picture[] = {\n\"64 64 1 1\",\n\"a c #000000\"" + xpmRows +
        "\n};\n";
    // A GIF of more than 64 KB whose frame states 10000 x 10000 pixels, its data running on.
    std::string hugeGif = GifScreen(10000, 10000) + Bytes({0x2C}) + Le16(0) + Le16(0) + Le16(10000) + Le16(10000) +
                          Bytes({0, 2});
    for (int i = 0; i < 300; ++i)
        hugeGif += '\xFF' + std::string(255, '\0');
    // 24-bit PCX of 4 x 4 (three planes of 4 bytes a row, no runs) and 1-bit PCX of 16 x 4 in
    // four planes.
    const std::string pcx24 = PcxHeader(4, 4, 4, 8, 3) + std::string(48, '\x10');
    const std::string pcx1 = PcxHeader(16, 4, 2, 1, 4) + std::string(32, '\x0F');
    const std::string pcxPalette = PcxPalette();
    // A map of 300 entries for the indices from 1 on: index 1 red, index 255 blue.
    std::string longMap(300 * 3, '\0');
    longMap[2] = '\xFF';
    longMap[254 * 3] = '\xFF';
    constexpr const char* kPcxLayout = "The picture could not be read: its pixel layout is not supported: of PCX "
                                       "pictures only those of 256 colours and those of 24 bits are read.";
    constexpr const char* kOverMaxval = "The picture could not be read: the file is damaged: its samples exceed the "
                                        "largest value its header states.";
    std::string tiled;
    for (unsigned y = 0; y < 32; ++y)
        for (unsigned x = 0; x < 32; ++x)
            tiled += static_cast<char>((x / 16 + 2 * (y / 16)) * 40);
    const WrittenTiff jpegTiff = WriteJpegTiff(dir_.Root() / "jpeg.tif", 64, 64);
    std::string shortJpegTiff = jpegTiff.bytes, corruptJpegTiff = jpegTiff.bytes;
    shortJpegTiff.replace(jpegTiff.countAt, 4, Le32(static_cast<std::uint32_t>(jpegTiff.stripBytes / 2)));
    corruptJpegTiff.replace(jpegTiff.strip + jpegTiff.stripBytes / 2, 2, "\xFF\xD9");
    const std::string oldStyleJpeg = Jpeg(64, 64, 200, 100, 50);
    const std::size_t oldStyleData = oldStyleJpeg.size() - JpegScanData(oldStyleJpeg);
    const std::string oldStyleTiff = OldStyleJpegTiff(oldStyleJpeg, 64, 64, oldStyleData);
    // Run-length BMPs of 24 x 12 (palette entry 0 red, 1 black): each line one run and its end,
    // the picture's end after them; `line` (0 the bottom one) replaced by `codes`.
    const auto runsBmp = [](unsigned bits, std::size_t line, const std::string& codes) {
        std::string rows;
        for (std::size_t y = 0; y < 12; ++y)
            rows += y == line ? codes : Bytes({24, 0, 0, 0});
        return BmpIndexed(bits, 24, 12, 2, rows + Bytes({0, 1}), bits == 8 ? 1 : 2);
    };
    // An 8 x 2 run-length BMP of 72 bytes, and a 24-bit one, their pixels said to start inside
    // their palette and header.
    std::string runsInPalette = Bmp8(8, 2, 2, Bytes({8, 1, 0, 0, 8, 1, 0, 0, 0, 1}), 1);
    runsInPalette.replace(10, 4, Le32(58));
    std::string pixelsInHeader = Bmp(2, 1, Bytes({0, 0, 0xFF, 0xFF, 0, 0, 0, 0}));
    pixelsInHeader.replace(10, 4, Le32(50));
    constexpr const char* kRunPastLine =
        "The picture could not be read: the file is damaged: a run of its data goes on past the end of its line.";
    constexpr const char* kOutside = "The picture could not be read: the file is damaged: its data move outside the "
                                     "picture.";
    constexpr const char* kLayout = "The picture could not be read: its header states a pixel layout that cannot be "
                                    "read.";
    // The rows lost at the cut or to the damage came back white: 4 burned rows of 100.
    const WrittenTiff fax = WriteFaxTiff(dir_.Root() / "fax.tif");
    std::string cutFax = fax.bytes;
    cutFax.replace(fax.countAt, 4, Le32(20));
    const std::string damagedFax = Junk(fax.bytes, fax.strip + fax.stripBytes / 2, 6);
    // A white row then a black one, coded as two runs of 4; the first run made one of 10.
    const WrittenTiff packBits = WriteTiff(dir_.Root() / "packbits.tif", 4, 2,
                                           {COMPRESSION_PACKBITS, PHOTOMETRIC_MINISBLACK, 8, 1},
                                           std::string(4, '\xFF') + std::string(4, '\0'));
    ASSERT_EQ(packBits.bytes.substr(packBits.strip, 4), Bytes({0xFD, 0xFF, 0xFD, 0}));
    std::string longRun = packBits.bytes;
    longRun[packBits.strip] = '\xF7';
    // Red and black, the red transparent: the band of red pixels became a full burn.
    const std::string redThenBlack = std::string(4, '\0') + std::string(4, '\1');
    const std::string transparentRed = PngChunk("tRNS", Bytes({0}));
    std::string twelveBits = Jpeg(16, 16, 200, 100, 50);
    const std::size_t frame = twelveBits.find("\xFF\xC0");
    twelveBits[frame + 1] = '\xC1'; // extended sequential: 12-bit samples allowed
    twelveBits[frame + 4] = 12;
    const WrittenTiff twelveBitTiff =
        WriteTiff(dir_.Root() / "twelve.tif", 2, 1, {COMPRESSION_NONE, PHOTOMETRIC_MINISBLACK, 12, 1}, "abc");
    // Without their PhotometricInterpretation libtiff took them for grey: the palette's indices
    // as levels next to black, the CMYK red and black both as black.
    const WrittenTiff paletteTiff =
        WriteTiff(dir_.Root() / "palette.tif", 4, 2, {COMPRESSION_NONE, PHOTOMETRIC_PALETTE, 8, 1}, redThenBlack);
    const WrittenTiff cmykTiff = WriteTiff(dir_.Root() / "cmyk.tif", 2, 1,
                                           {COMPRESSION_NONE, PHOTOMETRIC_SEPARATED, 8, 4},
                                           Bytes({0, 0xFF, 0xFF, 0, 0, 0, 0, 0xFF}));
    const WrittenTiff rgbTiff = WriteTiff(dir_.Root() / "rgb.tif", 2, 1, {COMPRESSION_NONE, PHOTOMETRIC_RGB, 8, 3},
                                          Bytes({0xFF, 0, 0, 0, 0, 0xFF}));
    const WrittenTiff bilevelTiff =
        WriteTiff(dir_.Root() / "bilevel.tif", 8, 1, {COMPRESSION_NONE, PHOTOMETRIC_MINISBLACK, 1, 1}, Bytes({0x0F}));
    constexpr const char* kNoPhotometric =
        "The picture could not be read: the file is damaged: it does not state how its samples stand for colours.";
    constexpr const char* kNoColourMap = "The picture could not be read: its colour map is missing or unusable.";
    // An XPM of red and white whose first colour is `colour`.
    const auto xpmColour = [](const std::string& colour) {
        return "/* XPM */\nstatic const char *picture[] = {\n\"2 1 2 1\",\n\"a " + colour +
               "\",\n\"b c #FFFFFF\",\n\"ab\"\n};\n";
    };
    constexpr const char* kXpmColour = "The picture could not be read: the file is damaged: its colours hold "
                                       "characters other than hexadecimal digits.";
    constexpr const char* kPnmDigits =
        "The picture could not be read: the file is damaged: its samples hold characters other than digits.";
    const struct {
        const char* what;
        std::string bytes;
        const char* refusal;
    } cases[] = {
        {"a TIFF stating its size twice", twice, kDamaged},
        {"an XPM with a size line in a comment", commentedSize, kDamaged},
        {"a GIF of more than 64 KB stating a size above the limit", hugeGif,
         "The picture has 10000 x 10000 pixels, more than 50000000: it cannot be edited."},
        // The lost rows were made up: white, yellow, blue.
        {"a 24-bit PCX cut", pcx24.substr(0, 128 + 30), kCut},
        {"a 1-bit PCX of four planes cut", pcx1.substr(0, 128 + 12), kCut},
        {"an 8-bit PCX whose raster ends in its palette", PcxHeader(4, 4, 4) + std::string(8, '\x01') + pcxPalette,
         kCut},
        // The decoder stopped the first line at the run and left the rest of it as its memory held.
        {"a 24-bit PCX whose run is longer than what is left of its line",
         PcxHeader(4, 2, 4, 8, 3) + Bytes({0xC8, 16, 0xC6, 16, 0xC2, 16, 0xCC, 16}),
         "The picture could not be read: the file is damaged: a run of its data goes on past the end of its line."},
        {"a whole 1-bit PCX of four planes", pcx1, kPcxLayout},
        {"a whole 1-bit PCX", PcxHeader(16, 2, 2, 1, 1) + std::string(4, '\x0F'), kPcxLayout},
        // 101 of a largest value of 100 was decoded as 1: black, at full power.
        {"an 8-bit grey PNM whose samples exceed its largest value", "P5\n2 1\n100\n" + Bytes({50, 101}), kOverMaxval},
        {"an 8-bit colour PNM whose samples exceed its largest value", "P6\n1 1\n100\n" + Bytes({0, 101, 0}),
         kOverMaxval},
        {"a 16-bit grey PNM whose samples exceed its largest value", "P5\n1 1\n1000\n" + Bytes({0x03, 0xE9}),
         kOverMaxval},
        {"a 16-bit colour PNM whose samples exceed its largest value",
         "P6\n1 1\n1000\n" + Bytes({0, 0, 0x03, 0xE9, 0, 0}), kOverMaxval},
        {"a text grey PNM whose samples exceed its largest value", "P2\n2 1\n100\n50 101\n", kOverMaxval},
        {"a text colour PNM whose samples exceed its largest value", "P3\n1 1\n100\n0 101 0\n", kOverMaxval},
        {"a 16-bit text grey PNM whose samples exceed its largest value", "P2\n1 1\n1000\n1001\n", kOverMaxval},
        // Read with strtoul: 50 -1 -50 100 of 100 became 7f7f7f 262626 a9a9a9 ffffff, a red of -1 full red.
        {"a text grey PNM with negative samples", "P2\n4 1\n100\n50 -1 -50 100\n", kPnmDigits},
        {"a text colour PNM with a negative sample", "P3\n1 1\n255\n-1 0 0\n", kPnmDigits},
        {"a text grey PNM with a plus sign", "P2\n2 1\n100\n+50 100\n", kPnmDigits},
        {"a text grey PNM with a letter after a sample", "P2\n2 1\n100\n5a 100\n", kPnmDigits},
        // The comment's first word was read as a sample of 0: black.
        {"a text grey PNM with a comment among its samples", "P2\n2 1\n100\n50 # note\n100\n", kPnmDigits},
        // The characters past the width were left out and the rest of the picture shifted.
        {"an XPM whose rows are longer than its width",
         "/* XPM */\n\"2 2 2 1\",\n\"a c #FFFFFF\",\n\"b c #000000\",\n\"aab\",\n\"aa\"\n};\n",
         "The picture could not be read: the file is damaged: its rows are not as long as its width states."},
        // The decoder read a character beyond the file's end.
        {"an XPM that ends right after its last row", "/* XPM */\n\"1 1 1 1\",\n\"a c #000000\",\n\"a\"", kCut},
        // Read as digits all the same: black written with the letter O was engraved 0x989898.
        {"an XPM colour with a letter among its hexadecimal digits", xpmColour("c #OOOOOO"), kXpmColour},
        {"an XPM colour of 12 digits with a letter among them", xpmColour("c #0000OOOO0000"), kXpmColour},
        {"an XPM colour with a letter among the digits the decoder passes over", xpmColour("c #00000000000O"),
         kXpmColour},
        {"an XPM colour with a sign among its digits", xpmColour("c #+FFFFF"), kXpmColour},
        {"an XPM grey-scale colour after a symbolic name, with a letter among its digits",
         xpmColour("s black g #OOOOOO"), kXpmColour},
        // Its decoder crashed.
        {"a colour-mapped TGA of two bytes a pixel",
         TgaHeader(1, 2, 1, 16, 1, 2, 24) + Bytes({0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 1, 0}),
         "The picture could not be read: its pixel layout is not supported: of colour-mapped TGA pictures only those "
         "of one byte a pixel are read."},
        {"a TGA whose pixels lie below the start of its map",
         TgaHeader(1, 2, 1, 8, 1, 2, 24, 1) + Bytes({0, 0, 0xFF, 0xFF, 0, 0, 1, 0}), kBeyondPalette},
        // Every index 200 of a palette of two decoded black: full power over the whole picture.
        {"a BMP whose pixels lie beyond its palette of two", Bmp8(4, 2, 2, std::string(8, '\xC8')), kBeyondPalette},
        {"a run-length BMP whose pixels lie beyond its palette of two",
         Bmp8(4, 2, 2, Bytes({4, 0, 0, 0, 4, 200, 0, 1}), 1), kBeyondPalette},
        {"a run-length 4-bit BMP whose pixels lie beyond its palette of two", runsBmp(4, 3, Bytes({24, 0x12, 0, 0})),
         kBeyondPalette},
        // The check read the palette's bytes as the pixels, the decoder the pixels after the palette.
        {"a run-length BMP whose pixels start inside its palette", runsInPalette,
         "The picture could not be read: the file is damaged: its header places its pixels inside its header or its "
         "palette."},
        {"a BMP whose pixels start inside its header", pixelsInHeader,
         "The picture could not be read: the file is damaged: its header places its pixels inside its header or its "
         "palette."},
        // The decoder wrote the stretch on into the next lines (172 dark pixels for 96), and from the
        // bottom line past its buffer.
        {"a run-length BMP whose stretch of 100 pixels goes on past its line",
         runsBmp(8, 5, Bytes({0, 100}) + std::string(100, '\1') + Bytes({0, 0})), kRunPastLine},
        {"a run-length BMP whose stretch on its bottom line goes on past it",
         runsBmp(8, 0, Bytes({0, 25}) + std::string(26, '\1') + Bytes({0, 0})), kRunPastLine},
        {"a run-length BMP whose run goes on past its line", runsBmp(8, 4, Bytes({30, 1, 0, 0})), kRunPastLine},
        {"a run-length 4-bit BMP whose stretch goes on past its line",
         runsBmp(4, 0, Bytes({0, 30}) + std::string(16, '\x11') + Bytes({0, 0})), kRunPastLine},
        {"a run-length 4-bit BMP whose run goes on past its line", runsBmp(4, 2, Bytes({25, 0x11, 0, 0})),
         kRunPastLine},
        {"a run-length BMP whose move goes past its line", runsBmp(8, 2, Bytes({10, 1, 0, 2, 20, 0, 0, 0})), kOutside},
        {"a run-length BMP whose move goes past its top line", runsBmp(8, 10, Bytes({0, 2, 0, 5, 4, 1, 0, 0})),
         kOutside},
        {"a run-length 4-bit BMP whose move goes past its top line", runsBmp(4, 10, Bytes({0, 2, 3, 2, 4, 0x11, 0, 0})),
         kOutside},
        // Six lines of twelve, then the file's end: the decoder refused it without a reason.
        {"a run-length BMP whose codes end before its last line",
         Bmp8(24, 12, 2, [] {
             std::string rows;
             for (int y = 0; y < 6; ++y)
                 rows += Bytes({24, 1, 0, 0});
             return rows;
         }(), 1),
         kCut},
        {"a run-length BMP whose stretch is cut", runsBmp(8, 11, Bytes({0, 24, 1, 1})).substr(0, 62 + 11 * 4 + 4),
         kCut},
        // The decoder read the pixels as another layout, or refused them without a reason.
        {"an 8-bit BMP stating 4-bit runs", BmpIndexed(8, 4, 2, 2, std::string(8, '\1'), 2), kLayout},
        {"a 4-bit BMP stating 8-bit runs", BmpIndexed(4, 4, 2, 2, Bytes({4, 1, 0, 0, 4, 1, 0, 1}), 1), kLayout},
        {"a 1-bit BMP stating a palette of 16 colours", BmpIndexed(1, 8, 2, 16, std::string(8, '\xAA')), kLayout},
        {"a 24-bit BMP stating bit fields", BmpFields(40, 24, 1, 1, {0xFF0000, 0xFF00, 0xFF}, std::string(4, '\0')),
         kLayout},
        {"a BMP of bit fields whose masks overlap",
         BmpFields(40, 32, 1, 1, {0xFF0000, 0xFFFF00, 0xFF}, std::string(4, '\0')), kLayout},
        {"a BMP of bit fields whose mask is not one run of bits",
         BmpFields(124, 16, 2, 1, {0xF801, 0x07E0, 0x1E, 0}, std::string(4, '\0')), kLayout},
        {"a BMP of 2 bits a pixel", BmpIndexed(2, 4, 1, 4, std::string(4, '\0')), kLayout},
        {"a BMP holding a JPEG picture", BmpFields(40, 24, 1, 1, {}, std::string(4, '\0'), 4),
         "The picture could not be read: its pixel layout is not supported: BMP pictures holding a JPEG or PNG "
         "picture are not read."},
        {"a PNG whose pixels lie beyond its palette of two", PalettePng(4, 2, 2, std::string(8, '\xC8')),
         kBeyondPalette},
        {"a TGA whose pixels lie beyond its palette of two",
         TgaHeader(1, 2, 1, 8, 1, 2, 24) + Bytes({0, 0, 0xFF, 0, 0, 0, 200, 200}), kBeyondPalette},
        {"a run-length TGA whose pixels lie beyond its palette of two",
         TgaHeader(9, 2, 1, 8, 1, 2, 24) + Bytes({0, 0, 0xFF, 0, 0, 0, 0x81, 200}), kBeyondPalette},
        // The gap was decoded mid-grey: a plain JPEG with the same damage is refused.
        {"a JPEG-compressed TIFF whose strip is counted short", shortJpegTiff, kCut},
        {"a JPEG-compressed TIFF whose strip data are corrupt", corruptJpegTiff, kDamaged},
        // Its lost rows were made up grey, libjpeg's warning of the old-style codec passing as one of a tag.
        {"an old-style JPEG-compressed TIFF whose strip is counted short",
         OldStyleJpegTiff(oldStyleJpeg, 64, 64, oldStyleData / 2), kCut},
        // The old-style codec ends the data with a marker of its own: damaged ones run out there too.
        {"an old-style JPEG-compressed TIFF whose strip data are corrupt",
         Junk(oldStyleTiff, oldStyleTiff.size() - oldStyleData / 2, 6), kCut},
        {"a fax TIFF whose strip is counted short", cutFax, kCut},
        {"a fax TIFF whose strip data are damaged", damagedFax, kDamaged},
        {"a PackBits TIFF whose run runs past its strip", longRun, kDamaged},
        {"a PNG whose transparency fails its CRC", PalettePng(4, 2, 2, redThenBlack, BadCrc(transparentRed)), kDamaged},
        {"a PNG whose transparency is longer than its palette",
         PalettePng(4, 2, 2, redThenBlack, PngChunk("tRNS", Bytes({0, 0xFF, 0xFF}))), kDamaged},
        {"a colour PNG whose transparent colour is cut short",
         Png(2, 1, 2, 3, Bytes({0xFF, 0, 0, 0, 0, 0}), PngChunk("tRNS", Bytes({0, 0xFF, 0, 0}))), kDamaged},
        // libpng drops it as out of place, and the picture decoded opaque: what was to be left, burned.
        {"a PNG whose transparency stands after its data", AfterData(PalettePng(4, 2, 2, redThenBlack), transparentRed),
         kDamaged},
        {"a colour PNG whose transparent colour stands after its data",
         AfterData(Png(2, 1, 2, 3, Bytes({0xFF, 0, 0, 0, 0, 0}), ""), PngChunk("tRNS", Bytes({0, 0xFF, 0, 0, 0, 0}))),
         kDamaged},
        {"a grey PNG whose transparent level stands after its data",
         AfterData(Png(2, 1, 0, 1, Bytes({0xFF, 0}), ""), PngChunk("tRNS", Bytes({0, 0xFF}))), kDamaged},
        {"a JPEG of 12-bit samples", twelveBits, kUnsupported},
        {"a TIFF of 12-bit samples", twelveBitTiff.bytes, kUnsupported},
        {"a palette TIFF without its PhotometricInterpretation", WithoutPhotometric(paletteTiff.bytes), kNoPhotometric},
        {"a palette TIFF whose PhotometricInterpretation has a count of 0",
         WithoutPhotometric(paletteTiff.bytes, true), kNoPhotometric},
        {"a CMYK TIFF without its PhotometricInterpretation", WithoutPhotometric(cmykTiff.bytes), kNoPhotometric},
        {"a CMYK TIFF whose PhotometricInterpretation has a count of 0", WithoutPhotometric(cmykTiff.bytes, true),
         kNoPhotometric},
        {"an RGB TIFF without its PhotometricInterpretation", WithoutPhotometric(rgbTiff.bytes), kNoPhotometric},
        // libtiff reads a palette picture's indices as grey when it has no colour map to look them up in.
        {"a palette TIFF without its colour map", WithEntry(paletteTiff.bytes, 320, 321, 3 * 256), kNoColourMap},
        {"a palette TIFF whose colour map is an entry short", WithEntry(paletteTiff.bytes, 320, 320, 3 * 255),
         kNoColourMap},
        {"a GIF whose codes end after one pixel of 40,000", earlyEnd, kCut},
        {"a GIF whose codes stop before its last pixel",
         GifScreen(200, 200) + Bytes({0x2C}) + Le16(0) + Le16(0) + Le16(200) + Le16(200) + Bytes({0, 2}) +
             GifLzw(2, checker, checker.size() - 1) + ";",
         kCut},
        {"a GIF using codes not yet defined",
         GifScreen(200, 200) + Bytes({0x2C}) + Le16(0) + Le16(0) + Le16(200) + Le16(200) + Bytes({0, 2}) +
             GifRawCodes(2, undefined) + ";",
         "The picture could not be read: the file is damaged: its data hold codes that stand for nothing."},
        {"a GIF whose pixels lie beyond its palette of two", GifScreen(2, 2) + GifCodedFrame(2, 2, {0, 1, 3, 0}) + ";",
         "The picture could not be read: the file is damaged: its pixels name colours its palette does not hold."},
        // Decoded whole, the missing part mid-grey: 370 lines at 75 % power over a white picture.
        {"a white JPEG cut after half of its bytes", whiteJpeg.substr(0, whiteJpeg.size() / 2), kCut},
        {"a progressive JPEG of 160 scans", manyScans,
         "The picture could not be read: it holds more than 100 scans, more than any encoder writes."},
        // Every missing strip became a copy of the last one read: 600 lines at full power.
        {"a TIFF of 10 strips with only its first in the file", TiffStrips(100, 100, 10, greyStrips, 1), kCut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedPicture picture = DecodePicture(File(c.bytes));
        EXPECT_EQ(picture.error, c.refusal);
        EXPECT_TRUE(picture.rgb.empty());
    }

    const std::string unknownTag = "II" + Le16(42) + Le32(8) + Le16(10) + entry(256, 3, 2) + entry(257, 3, 1) +
                                   entry(258, 3, 8) + entry(259, 3, 1) + entry(262, 3, 1) +
                                   entry(273, 4, 8 + 2 + 10 * 12 + 4) + entry(277, 3, 1) + entry(278, 3, 1) +
                                   entry(279, 4, 2) + entry(65000, 3, 7) + Le32(0) + Bytes({0x00, 0xFF});
    std::string cmykRaster = Bytes({0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0, 0, 0xFF, 0xFF, 0x80, 0, 0xFF, 0xFF, 0x80});
    const WrittenTiff cmyk8 =
        WriteTiff(dir_.Root() / "cmyk8.tif", 2, 2, {COMPRESSION_NONE, PHOTOMETRIC_SEPARATED, 8, 4}, cmykRaster);
    std::string cmykRaster16;
    for (const char sample : cmykRaster) {
        const std::uint16_t wide = static_cast<std::uint16_t>(static_cast<unsigned char>(sample) * 257u);
        cmykRaster16.append(reinterpret_cast<const char*>(&wide), 2);
    }
    const WrittenTiff cmyk16 =
        WriteTiff(dir_.Root() / "cmyk16.tif", 2, 2, {COMPRESSION_LZW, PHOTOMETRIC_SEPARATED, 16, 4}, cmykRaster16);
    const struct {
        const char* what;
        std::string bytes;
        std::vector<std::tuple<std::uint32_t, std::uint32_t, const char*>> pixels; // x, y, "r g b"
    } whole[] = {
        {"a GIF of 200 x 200 squares", GifScreen(200, 200) + GifCodedFrame(200, 200, checker) + ";",
         {{0, 0, "255 0 0"}, {199, 199, "255 0 0"}, {10, 10, "255 0 0"}, {10, 0, "0 0 0"}, {0, 10, "0 0 0"}}},
        {"a white JPEG of 400 x 400", whiteJpeg, {{0, 0, "255 255 255"}, {399, 399, "255 255 255"}}},
        {"a white progressive JPEG", Jpeg(64, 64, 255, 255, 255, true), {{0, 0, "255 255 255"}, {63, 63, "255 255 255"}}},
        // Decoded black: 300 lines at the machine's full S.
        {"a 16-bit grey PNM", "P5\n3 1\n65535\n" + Bytes({0xFF, 0xFF, 0x80, 0x00, 0x00, 0x7F}),
         {{0, 0, "255 255 255"}, {1, 0, "128 128 128"}, {2, 0, "0 0 0"}}},
        {"a 16-bit colour PNM of 1000 levels", "P6\n1 1\n1000\n" + Bytes({0x03, 0xE8, 0x01, 0xF4, 0, 0}),
         {{0, 0, "255 128 0"}}},
        {"a grey PNM of 16 levels", "P5\n2 1\n15\n" + Bytes({15, 5}), {{0, 0, "255 255 255"}, {1, 0, "85 85 85"}}},
        {"a TIFF of 10 strips", TiffStrips(100, 100, 10, greyStrips, 10),
         {{0, 0, "0 0 0"}, {99, 9, "0 0 0"}, {0, 10, "20 20 20"}, {50, 55, "100 100 100"}, {99, 99, "180 180 180"}}},
        // Rows stored in the order 0, 2, 1, 3.
        {"an interlaced GIF", GifScreen(1, 4) + Bytes({0x2C}) + Le16(0) + Le16(0) + Le16(1) + Le16(4) + Bytes({0x40, 2}) +
                                  GifLzw(2, {0, 0, 1, 1}) + ";",
         {{0, 0, "255 0 0"}, {0, 1, "0 0 0"}, {0, 2, "255 0 0"}, {0, 3, "0 0 0"}}},
        {"a GIF whose graphic-control extension holds a frame of its own", extraSubBlock,
         {{0, 0, "255 0 0"}, {1, 1, "255 0 0"}}},
        {"a TIFF of 16 x 16 tiles", TiffTiles(32, 32, 16, tiled),
         {{0, 0, "0 0 0"}, {31, 0, "40 40 40"}, {0, 31, "80 80 80"}, {31, 31, "120 120 120"}, {16, 16, "120 120 120"}}},
        {"a 24-bit PCX", pcx24, {{0, 0, "16 16 16"}, {3, 3, "16 16 16"}}},
        {"a PCX whose runs end with its lines", PcxHeader(4, 2, 4) + Bytes({0xC4, 1, 0xC3, 0, 1}) + pcxPalette,
         {{0, 0, "0 0 255"}, {3, 0, "0 0 255"}, {0, 1, "255 0 0"}, {3, 1, "0 0 255"}}},
        {"a PNM whose samples reach its largest value", "P6\n1 1\n100\n" + Bytes({100, 0, 50}), {{0, 0, "255 0 127"}}},
        {"a text PNM whose samples reach its largest value", "P3\n1 1\n100\n100 0 50\n", {{0, 0, "255 0 127"}}},
        // Refused as pixels beyond its palette: its indices 1 and 2 were taken as the map's entries 1 and 2.
        {"a colour-mapped TGA whose map starts at index 1",
         TgaHeader(1, 2, 1, 8, 1, 2, 24, 1) + Bytes({0, 0, 0xFF, 0xFF, 0, 0, 1, 2}),
         {{0, 0, "255 0 0"}, {1, 0, "0 0 255"}}},
        {"a colour-mapped TGA whose map of 300 entries starts at index 1",
         TgaHeader(1, 2, 1, 8, 1, 300, 24, 1) + longMap + Bytes({1, 255}), {{0, 0, "255 0 0"}, {1, 0, "0 0 255"}}},
        {"a run-length colour-mapped TGA whose map starts at index 5",
         TgaHeader(9, 3, 1, 8, 1, 2, 24, 5) + Bytes({0, 0, 0xFF, 0xFF, 0, 0, 0x81, 6, 0, 5}),
         {{0, 0, "0 0 255"}, {1, 0, "0 0 255"}, {2, 0, "255 0 0"}}},
        {"a JPEG-compressed TIFF", jpegTiff.bytes, {{0, 0, "192 192 192"}, {63, 63, "192 192 192"}}},
        {"an old-style JPEG-compressed TIFF", oldStyleTiff, {{0, 0, "200 100 50"}, {63, 63, "200 100 50"}}},
        // Lines ended early, a move, the picture's end before its last line: the rest is entry 0.
        {"a run-length BMP with line ends, a move and an early end",
         Bmp8(4, 3, 2, Bytes({2, 1, 0, 0, 0, 2, 1, 0, 2, 1, 0, 0, 0, 1}), 1),
         {{0, 0, "255 0 0"}, {3, 0, "255 0 0"}, {0, 1, "255 0 0"}, {1, 1, "0 0 0"}, {2, 1, "0 0 0"},
          {3, 1, "255 0 0"}, {1, 2, "0 0 0"}, {2, 2, "255 0 0"}}},
        // A line filled to its end needs no end code.
        {"a run-length 4-bit BMP of a run and a stretch",
         BmpIndexed(4, 4, 2, 2, Bytes({4, 0x01, 0, 4, 0x11, 0x10, 0, 1}), 2),
         {{0, 0, "0 0 0"}, {2, 0, "0 0 0"}, {3, 0, "255 0 0"}, {0, 1, "255 0 0"}, {1, 1, "0 0 0"}, {3, 1, "0 0 0"}}},
        // Refused by its decoder, which read the masks after the header from the wrong place.
        {"a 32-bit BMP of bit fields after a header of 40 bytes",
         BmpFields(40, 32, 2, 1, {0xFF0000, 0xFF00, 0xFF}, Bytes({0, 0, 0xFF, 0, 0xFF, 0, 0, 0})),
         {{0, 0, "255 0 0"}, {1, 0, "0 0 255"}}},
        {"a 16-bit BMP of bit fields after a header of 40 bytes",
         BmpFields(40, 16, 2, 1, {0xF800, 0x07E0, 0x1F}, Le16(0xF800) + Le16(0x001F)),
         {{0, 0, "255 0 0"}, {1, 0, "0 0 255"}}},
        // Its fields of 5 and 6 bits were shifted up, not scaled: white was 248 252 248.
        {"a 16-bit BMP of bit fields with a header of 124 bytes",
         BmpFields(124, 16, 2, 1, {0xF800, 0x07E0, 0x1F, 0}, Le16(0xFFFF) + Le16(0x07E0)),
         {{0, 0, "255 255 255"}, {1, 0, "0 255 0"}}},
        // libtiff warns of the tag; libpng of the chunk, which it drops.
        {"a TIFF with a tag libtiff does not know", unknownTag, {{0, 0, "0 0 0"}, {1, 0, "255 255 255"}}},
        {"a PNG whose text chunk fails its CRC",
         PalettePng(4, 2, 2, redThenBlack, BadCrc(PngChunk("tEXt", std::string("Title\0x", 7)))),
         {{0, 0, "255 0 0"}, {3, 1, "0 0 0"}}},
        // Cyan, magenta, yellow and black: red, then red under half black.
        {"a CMYK TIFF", cmyk8.bytes, {{0, 0, "255 0 0"}, {1, 1, "127 0 0"}}},
        {"a CMYK TIFF of 16-bit samples", cmyk16.bytes, {{0, 0, "255 0 0"}, {1, 1, "127 0 0"}}},
        {"a PNG with its transparency", PalettePng(4, 2, 2, redThenBlack, transparentRed),
         {{0, 0, "255 0 0"}, {3, 1, "0 0 0"}}},
        // A colour picture's palette is a suggestion for screens of few colours, wherever it stands.
        {"a colour PNG with a palette after its data",
         AfterData(Png(2, 1, 2, 3, Bytes({0xFF, 0, 0, 0, 0, 0xFF}), ""), PngChunk("PLTE", Bytes({0, 0xFF, 0}))),
         {{0, 0, "255 0 0"}, {1, 0, "0 0 255"}}},
        {"a palette TIFF", paletteTiff.bytes, {{0, 0, "255 0 0"}, {3, 1, "0 0 0"}}},
        // One sample without a palette is read as grey or bilevel, black at 0, as the twins with the tag.
        {"a grey TIFF without its PhotometricInterpretation", WithoutPhotometric(Tiff()),
         {{0, 0, "0 0 0"}, {1, 0, "255 255 255"}}},
        {"a bilevel TIFF without its PhotometricInterpretation", WithoutPhotometric(bilevelTiff.bytes, true),
         {{0, 0, "0 0 0"}, {3, 0, "0 0 0"}, {4, 0, "255 255 255"}, {7, 0, "255 255 255"}}},
        {"a bilevel TIFF", bilevelTiff.bytes,
         {{0, 0, "0 0 0"}, {3, 0, "0 0 0"}, {4, 0, "255 255 255"}, {7, 0, "255 255 255"}}},
        {"an XPM of 12-digit and lower-case colours",
         "/* XPM */\n\"2 1 2 1\",\n\"a c #ffff00000000\",\n\"b c #0000fF\",\n\"ab\"\n};\n",
         {{0, 0, "255 0 0"}, {1, 0, "0 0 255"}}},
        // A default palette for a GIF without any: black and white first.
        {"a GIF without any colour table", "GIF89a" + Le16(2) + Le16(1) + Bytes({0, 0, 0}) + GifCodedFrame(2, 1, {0, 1}) + ";",
         {{0, 0, "0 0 0"}, {1, 0, "255 255 255"}}},
    };
    for (const auto& c : whole) {
        SCOPED_TRACE(c.what);
        const DecodedPicture picture = DecodePicture(File(c.bytes));
        ASSERT_TRUE(picture.Ok()) << picture.error;
        for (const auto& [x, y, rgb] : c.pixels)
            EXPECT_EQ(Pixel(picture, x, y), rgb) << x << ", " << y;
    }
    const DecodedPicture transparent = DecodePicture(File(PalettePng(4, 2, 2, redThenBlack, transparentRed)));
    ASSERT_EQ(transparent.alpha.size(), 8u);
    EXPECT_EQ(transparent.alpha[0], 0);
    EXPECT_EQ(transparent.alpha[7], 255);
}

// A BMP's alpha field is kept as a PNG's alpha is: its decoder dropped it, and the transparent
// band of the picture was burned black.
TEST_F(PictureDecodeTest, ABmpWithAlphaKeepsItsTransparencyAsThePngOfTheSamePicture)
{
    // Top line a transparent black band; then red, green, blue at about half alpha, and white.
    const std::string png = Png(4, 2, 6, 4,
                                std::string(16, '\0') + Bytes({255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 136,
                                                                255, 255, 255, 255}),
                                "");
    const DecodedPicture expected = DecodePicture(File(png, "picture.png"));
    ASSERT_TRUE(expected.Ok()) << expected.error;
    ASSERT_EQ(expected.alpha.size(), 8u);
    // Stored bottom line first: blue, green, red, alpha a byte each, or four bits each.
    const std::string bgra = Bytes({0, 0, 255, 255, 0, 255, 0, 255, 255, 0, 0, 136, 255, 255, 255, 255}) +
                             std::string(16, '\0');
    const std::string bgra4444 = Le16(0xFF00) + Le16(0xF0F0) + Le16(0x800F) + Le16(0xFFFF) + std::string(8, '\0');
    const std::initializer_list<std::uint32_t> masks = {0xFF0000, 0xFF00, 0xFF, 0xFF000000};
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"32 bits, a header of 124 bytes", BmpFields(124, 32, 4, 2, masks, bgra)},
        {"32 bits, a header of 108 bytes", BmpFields(108, 32, 4, 2, masks, bgra)},
        {"32 bits, a header of 56 bytes", BmpFields(56, 32, 4, 2, masks, bgra)},
        {"32 bits, its masks after a header of 40 bytes", BmpFields(40, 32, 4, 2, masks, bgra, 6)},
        {"32 bits stored top line first", BmpFields(124, 32, 4, -2, masks, bgra.substr(16) + bgra.substr(0, 16))},
        {"16 bits of four fields of 4 bits", BmpFields(124, 16, 4, 2, {0x0F00, 0x00F0, 0x000F, 0xF000}, bgra4444)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const DecodedPicture bmp = DecodePicture(File(c.bytes));
        ASSERT_TRUE(bmp.Ok()) << bmp.error;
        EXPECT_EQ(bmp.rgb, expected.rgb);
        EXPECT_EQ(bmp.alpha, expected.alpha);
    }
    // Without an alpha field the picture has none.
    const DecodedPicture opaque = DecodePicture(File(BmpFields(124, 32, 4, 2, {0xFF0000, 0xFF00, 0xFF, 0}, bgra)));
    ASSERT_TRUE(opaque.Ok()) << opaque.error;
    EXPECT_EQ(opaque.rgb, expected.rgb);
    EXPECT_TRUE(opaque.alpha.empty());
}

TEST_F(PictureDecodeTest, AHelperThatCrashesRunsOutOfALimitHangsOrTalksNonsenseIsARefusal)
{
    // The header's last three words (no resolution), for a helper written in shell.
    std::string noResolution = "; printf '";
    for (int i = 0; i < 12; ++i)
        noResolution += "\\000";
    noResolution += "'";
    const struct {
        const char* what;
        std::string body;
        const char* error = kFailed;
        // Only the helpers that stay need the deadline; the others end on their own whatever the
        // machine's load.
        std::chrono::milliseconds timeout = std::chrono::minutes(2);
    } cases[] = {
        {"a crash", "kill -SEGV $$"},
        // Its time is told, not a failure: 20 s of CPU for a picture of the largest size.
        {"the CPU-time limit", "kill -XCPU $$", "The picture could not be read: its decoder took longer than 20 s."},
        {"killed for its memory", "kill -KILL $$"},
        {"an abort after reading", "cat >/dev/null; kill -ABRT $$"},
        {"no answer at all", "exec sleep 100000", "The picture could not be read: its decoder took longer than 0.3 s.",
         std::chrono::milliseconds(300)},
        {"an answer that is no header", "cat >/dev/null; echo nonsense"},
        // A header claiming 65536 x 65536 pixels, far beyond the limit, then nothing.
        {"more pixels than allowed", "cat >/dev/null; printf 'TVPX\\000\\000\\000\\000\\000\\000\\001\\000"
                                     "\\000\\000\\001\\000\\000\\000\\000\\000'" + noResolution},
        // The same header, then pixels without end: the helper must not be waited for while
        // it blocks on a full socket.
        {"more pixels than allowed, then pixels without end",
         "cat >/dev/null; printf 'TVPX\\000\\000\\000\\000\\000\\000\\001\\000"
         "\\000\\000\\001\\000\\000\\000\\000\\000'" + noResolution + "; exec cat /dev/zero"},
        // A full answer of 1 x 1 pixels, then no end: it held the caller for as long as it stayed.
        {"a full answer, then staying", "cat >/dev/null; printf 'TVPX\\000\\000\\000\\000\\001\\000\\000\\000"
                                        "\\001\\000\\000\\000\\000\\000\\000\\000'" + noResolution +
                                            "; printf abc; exec sleep 100000",
         "The picture could not be read: its decoder took longer than 0.3 s.", std::chrono::milliseconds(300)},
        // A header of 2 x 1 pixels, then fewer bytes than they take.
        {"a raster cut short", "cat >/dev/null; printf 'TVPX\\000\\000\\000\\000\\002\\000\\000\\000"
                               "\\001\\000\\000\\000\\000\\000\\000\\000'" + noResolution + "; printf abc"},
    };
    // Larger than a socket's buffers: a helper that never reads must not block the sender.
    const std::string picture = File(TgaHeader(2, 1000, 1000) + std::string(3'000'000, 'x'));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PictureDecoding how;
        how.helper = Helper(c.body);
        how.timeout = c.timeout;
        const DecodedPicture decoded = DecodePicture(picture, how);
        EXPECT_EQ(decoded.error, c.error);
        EXPECT_TRUE(decoded.rgb.empty());
    }
    PictureDecoding missing;
    missing.helper = (dir_.Root() / "no-such-helper").string();
    EXPECT_EQ(DecodePicture(File(Gif()), missing).error, kFailed);
}

// The icons of a start or an import are bounded by what the helper spent of its own CPU time,
// whatever the machine's load; the clock only as a last resort, from the first icon on.
TEST_F(PictureDecodeTest, IconsShareTheHelpersCpuTimeAndTheClockFromTheFirstIconOn)
{
    // Works until its CPU limit (the third argument) ends it, with the kernel's signal at the soft
    // limit, as the helper sets it.
    PictureDecoding how;
    how.maxPixels = kMaxIconPixels;
    how.helper = Helper("ulimit -S -t \"$3\"; while :; do :; done");
    IconsBudget budget(std::chrono::milliseconds(1200), std::chrono::minutes(10));
    const std::string picture = File(Gif());
    int decoded = 0;
    while (budget.Next(how)) {
        ASSERT_LT(decoded, 3);
        EXPECT_EQ(how.cpuSeconds, 1);
        const DecodedPicture refused = DecodePicture(picture, how);
        EXPECT_EQ(refused.error, "The picture could not be read: its decoder took longer than 1 s.");
        // Its limit of one second, as the kernel's accounting tells it.
        EXPECT_GE(refused.helperCpu, std::chrono::milliseconds(600));
        budget.Spend(refused.helperCpu);
        ++decoded;
    }
    EXPECT_EQ(decoded, 2);

    // A question answered before the first icon takes nothing of the clock: its time has run
    // past the clock's bound before the first icon, and the icon still gets its whole bound.
    const auto passed = [](std::chrono::steady_clock::time_point mark) {
        while (std::chrono::steady_clock::now() <= mark)
            std::this_thread::yield();
    };
    IconsBudget clock(std::chrono::seconds(3), std::chrono::milliseconds(50));
    passed(std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
    PictureDecoding first;
    ASSERT_TRUE(clock.Next(first));
    EXPECT_EQ(first.timeout, std::chrono::milliseconds(50));
    passed(std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
    EXPECT_FALSE(clock.Next(first));
}

TEST_F(PictureDecodeTest, ACancelEndsTheHelperAtOnceWhateverItIsDoingAndLeavesNoProcess)
{
    const fs::path pidFile = dir_.Root() / "helper.pid";
    // The helper's process id, written whole before it stays (a picture of 1 x 1 pixels after it
    // answered).
    const std::string tellPid = "echo $$ >'" + pidFile.string() + ".part'; mv '" + pidFile.string() + ".part' '" +
                                pidFile.string() + "'";
    const std::string oneByOne = "printf 'TVPX\\000\\000\\000\\000\\001\\000\\000\\000\\001\\000\\000\\000"
                                 "\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000\\000abc'";
    const struct {
        const char* what;
        std::string body;
    } cases[] = {
        // Larger than a socket's buffers: the picture is still being sent.
        {"reading nothing", tellPid + "; exec sleep 100000"},
        {"decoding", "cat >/dev/null; " + tellPid + "; exec sleep 100000"},
        {"staying after its answer", "cat >/dev/null; " + oneByOne + "; " + tellPid + "; exec sleep 100000"},
    };
    const std::string picture = File(TgaHeader(2, 1000, 1000) + std::string(3'000'000, 'x'));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::error_code ignored;
        fs::remove(pidFile, ignored);
        PictureDecoding how;
        how.helper = Helper(c.body);
        // Far beyond the time the test takes: a decoding ended by it is a refusal, not a cancel.
        how.timeout = std::chrono::minutes(2);
        int turns = 0;
        const DecodedPicture decoded = DecodePictureWhile(picture, how, [&](std::chrono::milliseconds) {
            ++turns;
            return !fs::exists(pidFile);
        });
        EXPECT_TRUE(decoded.cancelled);
        EXPECT_EQ(decoded.error, "");
        EXPECT_TRUE(decoded.rgb.empty());
        EXPECT_FALSE(decoded.Ok());
        EXPECT_EQ(decoded.format, PictureFormat::kTga);
        EXPECT_GT(turns, 0);
        // Killed and reaped: no process of that id is left, not even a zombie.
        ASSERT_TRUE(fs::exists(pidFile));
        const pid_t pid = std::stoi(TempConfigDir::Read(pidFile).value_or("0"));
        EXPECT_EQ(::kill(pid, 0), -1);
        EXPECT_EQ(errno, ESRCH);
    }
}

// A program killed while its helper decodes takes the helper with it: the helper here waits for
// input that never ends, as one busy with a large picture would stay.
TEST_F(PictureDecodeTest, TheHelperEndsWithTheProgramThatStartedIt)
{
    int input[2], report[2];
    ASSERT_EQ(::pipe(input), 0);
    ASSERT_EQ(::pipe(report), 0);
    const pid_t program = ::fork();
    ASSERT_GE(program, 0);
    if (program == 0) {
        ChildOptions options;
        options.input = input[0];
        options.output = options.error = ChildOptions::kNull;
        pid_t helper = 0;
        if (StartChild({PictureDecoderPath(), "gif", "100", "1", std::to_string(::getpid())}, options, helper) != 0)
            helper = 0;
        [[maybe_unused]] const ssize_t n = ::write(report[1], &helper, sizeof helper);
        for (;;)
            ::pause();
    }
    ::close(input[0]);
    ::close(report[1]);
    pid_t helper = 0;
    ASSERT_EQ(::read(report[0], &helper, sizeof helper), static_cast<ssize_t>(sizeof helper));
    ::close(report[0]);
    ASSERT_GT(helper, 0);
    // The helper's own handle, taken while it surely runs: it reads as ready once the helper has
    // ended, reaped or not.
    const int ended = static_cast<int>(::syscall(SYS_pidfd_open, helper, 0));
    ASSERT_GE(ended, 0);
    ::kill(program, SIGKILL);
    ::waitpid(program, nullptr, 0);
    pollfd wait{ended, POLLIN, 0};
    EXPECT_EQ(::poll(&wait, 1, 60000), 1) << "the helper outlived its program by a minute";
    ::close(ended);
    ::close(input[1]);
}

TEST_F(PictureDecodeTest, ADecodingWaitedForOnItsOwnThreadGivesThePictureOrTheRefusal)
{
    int turns = 0;
    const auto keepWaiting = [&turns](std::chrono::milliseconds) {
        ++turns;
        return true;
    };
    const DecodedPicture picture = DecodePictureWhile(File(Gif()), {}, keepWaiting);
    ASSERT_TRUE(picture.Ok()) << picture.error;
    EXPECT_FALSE(picture.cancelled);
    const DecodedPicture direct = DecodePicture(File(Gif()));
    EXPECT_EQ(picture.rgb, direct.rgb);
    EXPECT_EQ(picture.width, direct.width);

    PictureDecoding crashing;
    crashing.helper = Helper("kill -SEGV $$");
    const DecodedPicture refused = DecodePictureWhile(File(Gif()), crashing, keepWaiting);
    EXPECT_EQ(refused.error, kFailed);
    EXPECT_FALSE(refused.cancelled);

    // Cancelled before it began: no helper is started.
    const fs::path started = dir_.Root() / "started";
    std::atomic<bool> cancel{true};
    PictureDecoding early;
    early.helper = Helper("touch '" + started.string() + "'");
    early.cancel = &cancel;
    const DecodedPicture none = DecodePicture(File(Gif()), early);
    EXPECT_TRUE(none.cancelled);
    EXPECT_EQ(none.error, "");
    EXPECT_FALSE(fs::exists(started));
}

// Seeds of every format, each mutated at random places and cut short: whatever comes back is a
// picture within the limit or a refusal.
TEST_F(PictureDecodeTest, MutatedPicturesAreDecodedOrRefused)
{
    const std::string seeds[] = {Gif(), Tga(), TgaRle(), Pcx(), Bmp(), Tiff(), Xpm(),
                                 "P6\n2 1\n255\n" + Bytes({255, 0, 0, 0, 0, 255})};
    std::mt19937 random(140);
    const unsigned char values[] = {0x00, 0x01, 0x7F, 0x80, 0xFE, 0xFF};
    PictureDecoding how;
    how.maxPixels = 1 << 20;
    int decoded = 0, refused = 0;
    for (const std::string& seed : seeds) {
        const std::size_t head = std::min<std::size_t>(seed.size(), 160);
        std::vector<std::string> mutants;
        for (int i = 0; i < 24; ++i) {
            std::string m = seed;
            for (int k = 0; k < 1 + i % 3; ++k)
                m[random() % head] = static_cast<char>(values[random() % sizeof values]);
            mutants.push_back(m);
        }
        for (int cut = 1; cut < 8; ++cut)
            mutants.push_back(seed.substr(0, seed.size() * static_cast<std::size_t>(cut) / 8));
        for (const std::string& m : mutants) {
            const DecodedPicture picture = DecodePicture(File(m), how);
            if (picture.Ok()) {
                ++decoded;
                EXPECT_LE(static_cast<double>(picture.width) * picture.height, how.maxPixels);
                EXPECT_EQ(picture.rgb.size(), std::size_t{picture.width} * picture.height * 3);
            } else {
                ++refused;
                EXPECT_NE(picture.error, "");
            }
        }
    }
    EXPECT_GT(decoded, 0);
    EXPECT_GT(refused, 0);
}

} // namespace
} // namespace talvex::test

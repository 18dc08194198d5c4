// The picture check without any decoder: formats by their signature, the sizes files state, and
// the refusals of what no decoder may see (stated sizes of 0 or beyond the limit, files shorter
// than the fewest bytes their size packs into, header fields the decoders misread).
#include "pictures/PictureCheck.h"

#include "pictures/PictureFiles.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace talvex::test {
namespace {

class PictureCheckTest : public ::testing::Test {
protected:
    std::string File(const std::string& bytes) { return dir_.Write("picture", bytes).string(); }
    TempConfigDir dir_;
};

constexpr const char* kShort = "The picture could not be read: the file is shorter than its raster.";
constexpr const char* kLayout =
    "The picture could not be read: its header states a pixel layout that cannot be read.";

TEST_F(PictureCheckTest, EachFormatIsKnownByItsSignatureAndTakenWithItsSize)
{
    const struct {
        std::string bytes;
        PictureFormat format;
        std::uint32_t width, height;
    } cases[] = {
        {Gif(), PictureFormat::kGif, 1, 1},
        {Tga(), PictureFormat::kTga, 2, 1},
        {TgaRle(), PictureFormat::kTga, 2, 1},
        {Pcx(), PictureFormat::kPcx, 2, 1},
        {Bmp(), PictureFormat::kBmp, 1, 1},
        {Tiff(), PictureFormat::kTiff, 2, 1},
        {Xpm(), PictureFormat::kXpm, 2, 1},
        {"P5\n2 1\n255\n\x01\x02", PictureFormat::kPnm, 2, 1},
        {"MM" + Bytes({0, 42, 0, 0, 0, 8, 0, 2, 1, 0, 0, 4, 0, 0, 0, 1, 0, 0, 0, 7, 1, 1, 0, 3, 0, 0, 0, 1, 0, 5, 0,
                       0, 0, 0, 0, 0}),
         PictureFormat::kTiff, 7, 5},
    };
    for (const auto& c : cases) {
        const PictureCheck check = CheckPicture(File(c.bytes));
        EXPECT_EQ(check.format, c.format) << c.bytes;
        EXPECT_EQ(check.refusal, "") << c.bytes;
        EXPECT_EQ(check.width, c.width);
        EXPECT_EQ(check.height, c.height);
    }
    EXPECT_EQ(CheckPicture(File("plain text")).format, PictureFormat::kNone);
}

TEST_F(PictureCheckTest, AStatedSizeOfZeroIsRefusedInEveryFormat)
{
    // Each opened the toolkit's "An assertion failed!" window at every start as an icon.
    for (const std::string& bytes :
         {std::string("P5\n0 1\n255\n"), Bmp(0, 1, ""), Bmp(1, 0, ""), TgaHeader(2, 0, 5) + "abc",
          GifScreen() + GifFrame(0, 1) + ";", GifScreen(0, 0) + GifFrame() + ";",
          std::string("/* XPM */\n\"0 1 1 1\",\n\"a c #000000\"\n")}) {
        const PictureCheck check = CheckPicture(File(bytes));
        EXPECT_NE(check.format, PictureFormat::kNone) << bytes;
        EXPECT_NE(check.refusal.find("pixels: there is nothing to read."), std::string::npos)
            << bytes << ": " << check.refusal;
    }
    // PCX states its last pixel: a window from 1 to 0 is no size at all.
    std::string pcx = PcxHeader(1, 1, 2);
    pcx[4] = 1;
    EXPECT_NE(CheckPicture(File(pcx)).refusal, "");
}

TEST_F(PictureCheckTest, FilesShorterThanTheirStatedSizeCanBePackedIntoAreRefused)
{
    const struct {
        const char* what;
        std::string bytes;
        const char* refusal; // nullptr: taken
    } cases[] = {
        // Became 600 lines at full power over 150 x 150 mm.
        {"a TGA of 100 x 100 with 10 bytes of pixels", TgaHeader(2, 100, 100) + std::string(10, 'x'), kShort},
        {"a TGA of 100 x 100 with every byte", TgaHeader(2, 100, 100) + std::string(30000, 'x'), nullptr},
        {"a run-length TGA of 100 x 100 in 50 bytes", TgaHeader(10, 100, 100) + std::string(50, 'x'), kShort},
        {"a run-length TGA of 100 x 100 in runs of 128", TgaHeader(10, 100, 100) + std::string(79 * 4, 'x'), nullptr},
        {"a colour-mapped TGA without its map's bytes",
         TgaHeader(1, 2, 2, 8, 1, 256, 24) + std::string(4, '\0'), kShort},
        // 26.6 s and 165 MB for a 49 M-pixel picture of nothing.
        {"a PCX of 128 bytes stating 7000 x 7000", PcxHeader(7000, 7000, 7000), kShort},
        {"a PCX of 3 x 2 in two runs", PcxHeader(3, 2, 4) + Bytes({0xC4, 0, 0xC4, 0}), nullptr},
        {"a GIF of 800 x 800 with one sub-block", GifScreen(800, 800) + GifFrame(800, 800) + ";", kShort},
        {"a GIF of 800 x 800 of one colour, coded in full",
         GifScreen(800, 800) + GifCodedFrame(800, 800, std::vector<unsigned>(800 * 800, 0)) + ";", nullptr},
        {"a GIF whose frame data end without their terminator",
         GifScreen() + Bytes({0x2C}) + Le16(0) + Le16(0) + Le16(1) + Le16(1) + Bytes({0, 2, 2, 0x44, 0x01}), kShort},
        {"a GIF cut inside a later frame", Gif().substr(0, Gif().size() - 1) + GifFrame().substr(0, 12), kShort},
        {"a BMP of 4 x 4 with one row", Bmp(4, 4, std::string(12, 'x')), kShort},
        {"a BMP of 4 x 4 stored top row first", Bmp(4, -4, std::string(48, 'x')), nullptr},
        {"an XPM of 100 rows with one", "/* XPM */\n\"4 100 1 1\",\n\"a c #000000\",\n\"aaaa\"\n", kShort},
        {"a PNM of 100 x 100 with 10 bytes", "P6\n100 100\n255\n" + std::string(10, 'x'), kShort},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const PictureCheck check = CheckPicture(File(c.bytes));
        EXPECT_NE(check.format, PictureFormat::kNone);
        EXPECT_EQ(check.refusal, c.refusal ? c.refusal : "");
    }
}

TEST_F(PictureCheckTest, HeaderFieldsTheDecodersMisreadAreRefusedByName)
{
    std::string pcxFF = PcxHeader(1, 1, 2);
    for (std::size_t i = 3; i < 128; ++i)
        pcxFF[i] = '\xFF';
    pcxFF += std::string(900, 'x');
    std::string wideLines = PcxHeader(100, 1, 50); // fewer bytes per line than its pixels
    wideLines += std::string(900, 'x');
    const struct {
        const char* what;
        std::string bytes;
        std::string refusal;
    } cases[] = {
        // Crashed the toolkit's TGA decoder at every start as a user-macro icon.
        {"a colour-mapped TGA without a colour map",
         Bytes({0, 0, 1, 0, 0, 0x01, 0x08, 0, 0, 0, 0, 0, 0x01, 0x0A, 0x05, 0x01, 8, 0}),
         "The picture could not be read: its colour map is missing or unusable."},
        {"a TGA colour map of entries of 0 bits", TgaHeader(1, 1, 1, 8, 1, 2, 0) + "xxxx",
         "The picture could not be read: its colour map is missing or unusable."},
        {"a TGA of 7 bits per pixel", TgaHeader(2, 1, 1, 7) + "xxxx", kLayout},
        // Read past a heap block.
        {"a PCX with 0xFF header fields", pcxFF, kLayout},
        {"a PCX whose lines are shorter than its pixels", wideLines, kLayout},
        // Smashed the decoder's stack.
        {"a GIF whose second frame states a code size of 50", Gif().substr(0, Gif().size() - 1) + GifFrame(1, 1, 50) + ";",
         "The picture could not be read: a frame states an unusable code size."},
        {"a GIF of 1000 x 1000 in 29 bytes", GifScreen(1, 1) + GifFrame(1000, 1000) + ";",
         "The picture could not be read: the file is shorter than its raster."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CheckPicture(File(c.bytes)).refusal, c.refusal);
    }
}

// One byte lost anywhere in a run-length BMP's codes shifts all after it: 172 of 188 such pictures
// were decoded, 71 of them more than half dark. With a palette of all 256 colours the codes'
// structure alone tells; in the last line a loss can leave a shorter line, a picture of its own.
TEST_F(PictureCheckTest, AByteLostInARunLengthBmpsCodesIsRefused)
{
    std::string codes;
    for (int y = 0; y < 20; ++y)
        codes += Bytes({10, 1, 20, 0, 10, 1, 0, 0});
    codes += Bytes({0, 1});
    const std::string whole = Bmp8(40, 20, 256, codes, 1);
    ASSERT_EQ(CheckPicture(File(whole)).refusal, "");
    const std::size_t start = whole.size() - codes.size(), lastLine = whole.size() - 10;
    for (std::size_t lost = start; lost < lastLine; ++lost)
        EXPECT_NE(CheckPicture(File(whole.substr(0, lost) + whole.substr(lost + 1))).refusal, "")
            << "byte " << lost - start << " lost";
}

TEST_F(PictureCheckTest, OnlyTheFirstGifFrameCountsAndReachesTheDecoder)
{
    // 20,000 frames took 46 s; the program shows one.
    std::string gif = GifScreen();
    for (int i = 0; i < 3; ++i)
        gif += i == 0 ? GifFrame() : GifFrame(4000, 4000);
    gif += ";";
    const PictureCheck check = CheckPicture(File(gif), 100);
    EXPECT_EQ(check.refusal, "");
    EXPECT_EQ(check.width, 1u);
    EXPECT_EQ(check.decoderInput, Gif());
}

TEST_F(PictureCheckTest, AFifoIsRefusedWithoutWaitingForAWriter)
{
    const std::string fifo = (dir_.Root() / "picture.gif").string();
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const PictureCheck check = CheckPicture(fifo);
    EXPECT_EQ(check.format, PictureFormat::kNone);
    EXPECT_EQ(check.refusal, fifo + " is not a regular file: it cannot be read as a picture.");
}

// A file far larger than its stated raster takes is refused by its size, of which only the head
// is read: a 1 x 1 PNG of 600 MB took 7.7 s and 1.07 GB on the window's thread.
TEST_F(PictureCheckTest, AFileFarLargerThanItsStatedSizeIsRefusedByItsSize)
{
    const auto huge = [&](const std::string& name, const std::string& head, std::uintmax_t size) {
        const std::string path = dir_.Write(name, head).string();
        std::filesystem::resize_file(path, size); // sparse
        return path;
    };
    const std::string png = huge("big.png", "\x89PNG\r\n\x1A\n" + Bytes({0, 0, 0, 13}) + "IHDR" + Bytes({0, 0, 0, 1, 0, 0, 0, 1, 8, 2, 0, 0, 0}),
                                 600ull << 20);
    const struct {
        double maxPixels;
        const char* refusal;
    } limits[] = {
        {kMaxPicturePixels, "The picture file has 629145600 bytes, more than 16777224: it cannot be read."},
        {kMaxIconPixels, "The picture file has 629145600 bytes, more than 1048584: it cannot be read."},
    };
    for (const auto& c : limits) {
        const PictureCheck check = CheckPicture(png, c.maxPixels);
        EXPECT_EQ(check.format, PictureFormat::kPng);
        EXPECT_EQ(check.refusal, c.refusal);
        EXPECT_TRUE(check.decoderInput.empty());
    }
    // Within its limit the file is taken.
    EXPECT_EQ(CheckPicture(huge("fits.bmp", Bmp(4, 4, std::string(64, 'x')), 1000)).refusal, "");
    const PictureCheck bmp = CheckPicture(huge("big.bmp", Bmp(4, 4, ""), kMaxPictureFileBytes + 1));
    EXPECT_EQ(bmp.format, PictureFormat::kBmp);
    EXPECT_EQ(bmp.refusal, "The picture file has 1073741825 bytes, more than 16777344: it cannot be read.");
    const PictureCheck drawing = CheckPicture(huge("big.dxf", "0\nSECTION\n", kMaxPictureFileBytes + 1));
    EXPECT_EQ(drawing.format, PictureFormat::kNone);
    EXPECT_EQ(drawing.refusal, "");
}

TEST_F(PictureCheckTest, IconsHaveASmallerLimit)
{
    const std::string file = File(TgaHeader(2, 2000, 2000) + std::string(12'000'000, 'x'));
    EXPECT_EQ(CheckPicture(file).refusal, "");
    const PictureCheck icon = CheckPicture(file, kMaxIconPixels);
    EXPECT_TRUE(icon.tooLarge);
    EXPECT_EQ(icon.refusal, "The picture has 2000 x 2000 pixels, more than 1048576: it cannot be edited.");
}

// The size a file states is read from its header, however little of the raster follows.
TEST_F(PictureCheckTest, HeaderSizesOfTheFiveFormats)
{
    const auto file = [this](const std::string& name, const std::vector<unsigned char>& bytes) {
        return dir_.Write(name, std::string(bytes.begin(), bytes.end())).string();
    };
    const auto stated = [](const std::string& path) {
        const PictureCheck check = CheckPicture(path, 1e12);
        return std::make_pair(check.width, check.height);
    };
    const std::vector<unsigned char> png = {0x89, 'P', 'N',  'G',  '\r', '\n', 0x1A, '\n', 0,    0,
                                            0,    13,  'I',  'H',  'D',  'R',  0,    0,    0x9C, 0x40,
                                            0,    0,   0x9C, 0x41, 8,    2,    0,    0,    0};
    EXPECT_EQ(stated(file("a.png", png)), std::make_pair(40000u, 40001u));

    // The screen, then the first frame's descriptor and nothing of its data.
    const std::vector<unsigned char> gif = {'G', 'I', 'F', '8', '9', 'a', 0x20, 0x03, 0x58, 0x02, 0, 0, 0,
                                            0x2C, 0, 0, 0, 0, 0x20, 0x03, 0x58, 0x02, 0, 8};
    EXPECT_EQ(stated(file("a.gif", gif)), std::make_pair(800u, 600u));

    std::vector<unsigned char> bmp(54, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    bmp[14] = 40;
    bmp[18] = 0x10; // 16 wide
    bmp[22] = 0xF8; // -8: stored top row first
    bmp[23] = bmp[24] = bmp[25] = 0xFF;
    EXPECT_EQ(stated(file("a.bmp", bmp)), std::make_pair(16u, 8u));

    // An APP0 segment, then the frame.
    const std::vector<unsigned char> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0,    4,    0,    0,    0xFF,
                                             0xC2, 0,    11,   8,    0x01, 0x2C, 0x01, 0x90, 3};
    EXPECT_EQ(stated(file("a.jpg", jpeg)), std::make_pair(400u, 300u));

    // PNM as the toolkit reads it: comment lines around the magic number's line, then three words.
    const auto text = [&](const std::string& name, const std::string& bytes) {
        return file(name, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    };
    EXPECT_EQ(stated(text("a.pgm", "P5\n20000 20000\n255\n\x01\x02")), std::make_pair(20000u, 20000u));
    EXPECT_EQ(stated(text("a.ppm", "# made\nP6\n# by hand\n3\t2 65535\r\n")), std::make_pair(3u, 2u));

    for (const std::vector<unsigned char>& other :
         {std::vector<unsigned char>{0x0A, 5, 1, 8}, std::vector<unsigned char>{0xFF, 0xD8, 0xFF, 0xD9},
          std::vector<unsigned char>{'B', 'M', 0}, std::vector<unsigned char>{}}) {
        const PictureCheck check = CheckPicture(file("other", other));
        EXPECT_TRUE(check.format == PictureFormat::kNone || !check.refusal.empty());
        EXPECT_EQ(check.width, 0u);
    }
    EXPECT_EQ(stated((dir_.Root() / "missing.png").string()), std::make_pair(0u, 0u));
}

TEST_F(PictureCheckTest, PnmHeaderTheDecoderWouldDivideByIsUnusable)
{
    struct Case {
        const char* bytes;
        bool unusable;
    };
    const Case cases[] = {
        {"P5\n4 3\n0\n............", true},
        {"P2\n1 1\n0\n7\n", true},
        {"P6\n1 1\n0\n...", true},
        {"P5\n4 3\n65536\n", true}, // the decoder keeps 16 bits of it: 0
        {"P5 4 3 255\n", true},     // the decoder skips the rest of the magic number's line
        {"P5\n4 3\nabc\n", true},   // read as 0
        {"P5\n4\n", true},
        {"P5\n99999999999 1\n255\n", true},
        {"P5\n4 3\n255\n............", false},
        {"P5\n4 3\n1\n\1\1\1\1\1\1\1\1\1\1\1\1", false},
        {"P2\n2 1\n65535\n0 65535", false},
    };
    for (const Case& c : cases) {
        const PictureCheck check = CheckPicture(dir_.Write("p", c.bytes).string());
        EXPECT_EQ(check.format == PictureFormat::kPnm && !check.refusal.empty(), c.unusable) << c.bytes;
    }
    // The decoder does not take two-level pictures: no PNM picture of the program.
    EXPECT_NE(CheckPicture(dir_.Write("p", "P1\n1 1\n0\n").string()).format, PictureFormat::kPnm);
}

} // namespace
} // namespace talvex::test

#include "importers/bitmap/BitmapEdit.h"

#include "core/Translate.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace talvex {

double FitZoom(int viewWidth, int viewHeight, double width, double height)
{
    if (!(width > 0.0 && height > 0.0))
        return 1.0;
    const double sx = viewWidth / width;
    const double sy = viewHeight / height;
    if (sx < 1.0 || sy < 1.0)
        return std::min(sx, sy);
    return 1.0;
}

std::optional<ViewPoint> PixelAt(ViewPoint view, double zoom, int width, int height)
{
    if (!(zoom > 0.0) || view.x < 0 || view.y < 0)
        return std::nullopt;
    // The shown picture is the picture scaled and truncated.
    if (view.x >= static_cast<int>(width * zoom) || view.y >= static_cast<int>(height * zoom))
        return std::nullopt;
    const int x = static_cast<int>(view.x * (1.0 / zoom));
    const int y = static_cast<int>(view.y * (1.0 / zoom));
    return ViewPoint{std::min(x, width - 1), std::min(y, height - 1)};
}

PixelRect CropRect(ViewPoint corner1, ViewPoint corner2, double zoom, int width, int height)
{
    const auto scale = [zoom](int v) { return zoom == 0.0 ? 0 : static_cast<int>(v * (1.0 / zoom)); };
    // A drag can leave the view while the button is held: its corners are limited to the picture.
    const auto clampX = [width](int x) { return std::clamp(x, 0, std::max(width - 1, 0)); };
    const auto clampY = [height](int y) { return std::clamp(y, 0, std::max(height - 1, 0)); };
    const int x1 = clampX(scale(corner1.x));
    const int y1 = clampY(scale(corner1.y));
    const int x2 = clampX(scale(corner2.x));
    const int y2 = clampY(scale(corner2.y));
    return PixelRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

std::optional<double> RotationRadians(double degrees)
{
    if (!(degrees > 0.0))
        return std::nullopt;
    if (std::isinf(degrees))
        return std::nullopt;
    while (degrees > 360.0)
        degrees -= 360.0;
    return degrees / 180.0 * 3.1415925;
}

void PreviewModes::LeftDown(ViewPoint at)
{
    if (mode_ == Mode::kCropArmed || mode_ == Mode::kCropDragging) {
        mode_ = Mode::kCropDragging;
        corner1_ = at;
        corner2_ = at;
    }
}

bool PreviewModes::Move(ViewPoint at)
{
    if (mode_ != Mode::kCropDragging)
        return false;
    corner2_ = at;
    return true;
}

PreviewModes::Done PreviewModes::LeftUp(ViewPoint at, double zoom, int width, int height)
{
    switch (mode_) {
    case Mode::kMonoPick:
        if (const std::optional<ViewPoint> pixel = PixelAt(at, zoom, width, height)) {
            picked_ = *pixel;
            mode_ = Mode::kIdle;
            return Done::kMono;
        }
        return Done::kNothing;
    case Mode::kCropDragging:
        corner2_ = at;
        crop_ = CropRect(corner1_, corner2_, zoom, width, height);
        mode_ = Mode::kIdle;
        return Done::kCrop;
    case Mode::kIdle:
    case Mode::kCropArmed:
        break;
    }
    return Done::kNothing;
}

namespace {

std::uint32_t Big16(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) << 8 | p[1];
}

std::uint32_t Big32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[0]) << 24 | static_cast<std::uint32_t>(p[1]) << 16 |
           static_cast<std::uint32_t>(p[2]) << 8 | p[3];
}

std::uint32_t Little16(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[1]) << 8 | p[0];
}

std::uint32_t Little32(const unsigned char* p)
{
    return static_cast<std::uint32_t>(p[3]) << 24 | static_cast<std::uint32_t>(p[2]) << 16 |
           static_cast<std::uint32_t>(p[1]) << 8 | p[0];
}

using Size = std::pair<std::uint32_t, std::uint32_t>;

// The first SOF segment after the markers before it.
std::optional<Size> JpegSize(std::ifstream& in)
{
    in.seekg(2);
    unsigned char head[9];
    for (int segments = 0; segments < 10000; ++segments) {
        if (!in.read(reinterpret_cast<char*>(head), 2))
            return std::nullopt;
        if (head[0] != 0xFF)
            return std::nullopt;
        const unsigned char marker = head[1];
        if (marker == 0xFF) { // fill byte
            in.seekg(-1, std::ios::cur);
            continue;
        }
        if (marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01)
            continue;
        if (marker == 0xD9 || marker == 0xDA) // end of image, or scan data before any frame
            return std::nullopt;
        if (!in.read(reinterpret_cast<char*>(head + 2), 2))
            return std::nullopt;
        const std::uint32_t length = Big16(head + 2);
        if (length < 2)
            return std::nullopt;
        const bool frame =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (!in.read(reinterpret_cast<char*>(head + 4), 5))
                return std::nullopt;
            return Size{Big16(head + 7), Big16(head + 5)};
        }
        in.seekg(static_cast<std::streamoff>(length) - 2, std::ios::cur);
    }
    return std::nullopt;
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
PnmHeader ReadPnmHeader(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string text(kMaxPnmHeader, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(in.gcount()));

    std::size_t at = 0;
    const auto skipLine = [&] {
        while (at < text.size() && text[at] != '\n' && text[at] != '\r')
            ++at;
        if (text.compare(at, 2, "\r\n") == 0)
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

// Every image descriptor of a GIF file, walking its blocks; none when the structure breaks
// before the first frame.
std::optional<Size> GifLargestFrame(const std::string& bytes)
{
    if (bytes.size() < 13)
        return std::nullopt;
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
    Size largest{Little16(b + 6), Little16(b + 8)};
    std::size_t at = 13;
    if (b[10] & 0x80)
        at += 3u << ((b[10] & 7) + 1);
    const auto skipSubBlocks = [&] {
        while (at < bytes.size() && b[at] != 0)
            at += 1u + b[at];
        ++at;
    };
    bool frame = false;
    while (at < bytes.size()) {
        if (b[at] == 0x3B)
            break;
        if (b[at] == 0x21) {
            at += 2;
            skipSubBlocks();
        } else if (b[at] == 0x2C && at + 10 <= bytes.size()) {
            const std::uint32_t w = Little16(b + at + 5), h = Little16(b + at + 7);
            if (static_cast<double>(w) * h > static_cast<double>(largest.first) * largest.second)
                largest = {w, h};
            frame = true;
            const unsigned flags = b[at + 9];
            at += 10;
            if (flags & 0x80)
                at += 3u << ((flags & 7) + 1);
            ++at; // LZW code size
            skipSubBlocks();
        } else {
            break;
        }
    }
    if (!frame)
        return std::nullopt;
    return largest;
}

std::optional<std::string> ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

PictureCheck CheckPicture(const std::string& path, double maxPixels)
{
    PictureCheck check;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return check;
    unsigned char b[128] = {};
    in.read(reinterpret_cast<char*>(b), sizeof b);
    const std::size_t got = static_cast<std::size_t>(in.gcount());
    in.close();
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::optional<Size> size;
    PnmHeader pnm; // read only when no cheaper signature matched
    if (got >= 8 && std::memcmp(b, kPng, 8) == 0) {
        check.format = PictureFormat::kPng;
        size = PictureHeaderSize(path);
    } else if (got >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) {
        check.format = PictureFormat::kJpeg;
        size = PictureHeaderSize(path);
    } else if (got >= 6 && (std::memcmp(b, "GIF87a", 6) == 0 || std::memcmp(b, "GIF89a", 6) == 0)) {
        check.format = PictureFormat::kGif;
        if (const auto bytes = ReadAll(path))
            size = GifLargestFrame(*bytes);
    } else if (got >= 2 && b[0] == 'B' && b[1] == 'M') {
        check.format = PictureFormat::kBmp;
        size = PictureHeaderSize(path);
    } else if (pnm = ReadPnmHeader(path); pnm.read != PnmHeader::Read::kNotPnm) {
        check.format = PictureFormat::kPnm;
        if (pnm.read == PnmHeader::Read::kUnusable) {
            check.refusal =
                Translate("The picture's header states no usable size or largest value: it cannot be read.");
            return check;
        }
        size = Size{pnm.width, pnm.height};
    } else if (got >= 128 && b[0] == 0x0A && b[1] <= 5 && b[2] == 1) {
        check.format = PictureFormat::kPcx;
        const std::uint32_t x0 = Little16(b + 4), y0 = Little16(b + 6), x1 = Little16(b + 8), y1 = Little16(b + 10);
        if (x1 >= x0 && y1 >= y0)
            size = Size{x1 - x0 + 1, y1 - y0 + 1};
    } else if (got >= 18 && b[1] <= 1 && (b[2] == 1 || b[2] == 2 || b[2] == 3 || b[2] == 9 || b[2] == 10 || b[2] == 11)) {
        check.format = PictureFormat::kTga;
        size = Size{Little16(b + 12), Little16(b + 14)};
    } else {
        return check;
    }
    if (!size) {
        check.refusal = Translate("The picture could not be read: it states no size.");
        return check;
    }
    check.width = size->first;
    check.height = size->second;
    if (static_cast<double>(check.width) * check.height > maxPixels) {
        check.tooLarge = true;
        check.refusal = FormatTranslated("The picture has %u x %u pixels, more than %.0f: it cannot be edited.",
                                         check.width, check.height, maxPixels);
        return check;
    }
    if (check.format != PictureFormat::kPnm)
        return check;
    // The decoder would take the missing part of a short raster as black: a full burn.
    std::optional<std::string> bytes = ReadAll(path);
    const std::uint64_t channels = pnm.kind == '3' || pnm.kind == '6' ? 3 : 1;
    const std::uint64_t samples = static_cast<std::uint64_t>(pnm.width) * pnm.height * channels;
    bool complete = bytes && pnm.rasterStart <= bytes->size();
    if (complete && (pnm.kind == '5' || pnm.kind == '6')) {
        complete = bytes->size() - pnm.rasterStart >= samples * (pnm.maxval > 255 ? 2 : 1);
    } else if (complete) {
        std::uint64_t numbers = 0;
        bool inNumber = false;
        for (std::size_t i = pnm.rasterStart; i < bytes->size() && numbers < samples; ++i) {
            const bool digit = (*bytes)[i] >= '0' && (*bytes)[i] <= '9';
            numbers += digit && !inNumber ? 1 : 0;
            inNumber = digit;
        }
        complete = numbers >= samples;
    }
    if (!complete) {
        check.refusal = Translate("The picture could not be read: the file is shorter than its raster.");
        return check;
    }
    check.pnm = std::string("P") + pnm.kind + "\n" + std::to_string(pnm.width) + " " + std::to_string(pnm.height) +
                "\n" + std::to_string(pnm.maxval) + "\n";
    check.pnm.append(*bytes, pnm.rasterStart, std::string::npos);
    return check;
}

bool PnmHeaderUnusable(const std::string& path)
{
    return ReadPnmHeader(path).read == PnmHeader::Read::kUnusable;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> PictureHeaderSize(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    unsigned char b[26] = {};
    in.read(reinterpret_cast<char*>(b), sizeof b);
    const std::streamsize got = in.gcount();
    in.clear();
    static const unsigned char kPng[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    if (got >= 24 && std::memcmp(b, kPng, 8) == 0 && std::memcmp(b + 12, "IHDR", 4) == 0)
        return Size{Big32(b + 16), Big32(b + 20)};
    if (got >= 10 && (std::memcmp(b, "GIF87a", 6) == 0 || std::memcmp(b, "GIF89a", 6) == 0))
        return Size{Little16(b + 6), Little16(b + 8)};
    if (got >= 26 && b[0] == 'B' && b[1] == 'M') {
        if (Little32(b + 14) == 12) // the old core header: 16-bit sizes
            return Size{Little16(b + 18), Little16(b + 20)};
        const auto width = static_cast<std::int32_t>(Little32(b + 18));
        const auto height = static_cast<std::int32_t>(Little32(b + 22));
        // A negative height is a picture stored top row first.
        const auto magnitude = [](std::int32_t v) {
            return v < 0 ? static_cast<std::uint32_t>(0) - static_cast<std::uint32_t>(v)
                         : static_cast<std::uint32_t>(v);
        };
        return Size{magnitude(width), magnitude(height)};
    }
    if (got >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF)
        return JpegSize(in);
    if (const PnmHeader pnm = ReadPnmHeader(path); pnm.read == PnmHeader::Read::kGood)
        return Size{pnm.width, pnm.height};
    return std::nullopt;
}

} // namespace talvex

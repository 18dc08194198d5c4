#pragma once
// What a picture file says about itself before any decoder sees it: its format by signature, the
// size it states and whether the file can hold that size at all. No toolkit: the importers, the
// settings import and the widgets share it.
#include "pictures/PictureFormats.h"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

namespace talvex {

// Most pixels a picture may have: the bitmap dialog's history holds six copies of it.
inline constexpr double kMaxPicturePixels = 50'000'000.0;
// Icons are shown at 48 pixels: a thousand times that is plenty.
inline constexpr double kMaxIconPixels = 1024.0 * 1024.0;
// A picture file beyond this is not read into memory, whatever size it states.
inline constexpr std::uint64_t kMaxPictureFileBytes = 1ull << 30;

// What the file's bytes say before any decoder sees it.
struct PictureCheck {
    PictureFormat format = PictureFormat::kNone; // kNone: no picture the program takes
    std::string refusal; // a picture of that format that must not be decoded: why
    bool tooLarge = false; // the refusal is the stated size
    std::uint32_t width = 0, height = 0;
    // The bytes the decoder gets: a PNM picture with its header rewritten without comments, a
    // GIF cut after its first frame, a TGA colour map starting above index 0 as one from 0, a BMP
    // of bit fields as one of a byte for each of blue, green, red and alpha, any other format as
    // read.
    std::string decoderInput;
};

// The most bytes a picture file stating width x height may have: the largest plausible encoding of
// that raster, and a margin for what files carry beside it (a few MB for an icon's limit).
std::uint64_t PictureFileLimit(PictureFormat format, std::uint32_t width, std::uint32_t height, double maxPixels);

// The format of a regular file by its first bytes; the file is not read whole.
PictureFormat PictureFormatOf(const std::string& path);

// The refusal of a picture whose data end before its raster, and of one whose decoder reported
// other damage.
std::string PictureCutText();
std::string PictureDamagedText();
// The refusal of a picture whose pixels name colours its palette does not hold.
std::string PictureBeyondPaletteText();

// Recognises the format by its signature (a PNM magic number only after a bounded number of
// comment lines), reads the size the file states (for a GIF its screen and first frame) and
// refuses, undecoded: anything but a regular file, a stated size of 0 or above maxPixels, one
// without a readable size, header fields the decoders misread (a PNM maxval of 0, a TGA colour
// map of nothing, a PCX pixel layout that does not fit its lines, a GIF code size beyond 12 bits),
// layouts the decoders do not read (PCX other than 256 colours or 24 bits, TGA indices of two
// bytes, BMP of a depth, compression, palette or masks that do not fit together, or holding a JPEG
// or PNG), a BMP whose pixels are said to start inside its header or palette, a file shorter than
// the fewest bytes its stated size can be packed into, a raster whose coding ends early (GIF, PCX,
// XPM, BMP), runs past its line (PCX, BMP) or moves outside the picture (BMP) or names colours
// beyond its palette (GIF, BMP, TGA), PNM samples above their maxval or not all digits, XPM rows of
// another length than the width and colours with other characters than hexadecimal digits, a TIFF
// that does not state how its samples stand for colours (no PhotometricInterpretation for more
// than one sample or a palette, a palette without a whole colour map), and a file longer than
// PictureFileLimit, unread. The file is read once.
PictureCheck CheckPicture(const std::string& path, double maxPixels = kMaxPicturePixels);

} // namespace talvex

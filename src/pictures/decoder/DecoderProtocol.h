#pragma once
// What the picture decoder helper and the program say to each other over the helper's standard
// input and output (both ends of one socket pair, on the same machine: native byte order).
//   call:   talvex-picture-decoder <format name> <most pixels> <CPU seconds> <the program's pid>
//   input:  the picture's bytes, then end of file
//   answer: the header below, then for kDecoded width x height x 3 RGB bytes, top row first,
//           then width x height alpha bytes when kHasAlpha is set
#include <cstdint>

namespace talvex::picture_decoder {

inline constexpr std::uint32_t kMagic = 0x58505654; // "TVPX"

// kCut: the picture's data end before its raster; kDamaged: its decoder reported other damage;
// kBeyondPalette: its pixels name colours its palette does not hold; kUnsupported: a layout the
// format allows that the decoder cannot read.
enum Status : std::uint32_t { kDecoded = 0, kRefused = 1, kCut = 2, kDamaged = 3, kBeyondPalette = 4, kUnsupported = 5 };
enum Flags : std::uint32_t { kHasAlpha = 1, kHasResolution = 2 };

struct Header {
    std::uint32_t magic = kMagic;
    std::uint32_t status = kRefused;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t flags = 0;
    // With kHasResolution: what the file recorded, in the toolkit's units (1 inches, 2 cm).
    std::uint32_t resolutionUnit = 0;
    std::uint32_t resolutionX = 0;
    std::uint32_t resolutionY = 0;
};

} // namespace talvex::picture_decoder

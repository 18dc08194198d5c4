#pragma once
// The picture formats the program takes and the names the decoder helper is told them by: the
// one list the program and the helper share.
#include <string_view>

namespace talvex {

enum class PictureFormat { kNone, kPng, kJpeg, kGif, kBmp, kPnm, kTga, kPcx, kTiff, kXpm };

struct PictureFormatEntry {
    PictureFormat format;
    const char* name;
};

inline constexpr PictureFormatEntry kPictureFormats[] = {
    {PictureFormat::kPng, "png"}, {PictureFormat::kJpeg, "jpeg"}, {PictureFormat::kGif, "gif"},
    {PictureFormat::kBmp, "bmp"}, {PictureFormat::kPnm, "pnm"},   {PictureFormat::kTga, "tga"},
    {PictureFormat::kPcx, "pcx"}, {PictureFormat::kTiff, "tiff"}, {PictureFormat::kXpm, "xpm"},
};

// The format's short name ("png", "tiff", ...); "" for kNone.
inline const char* PictureFormatName(PictureFormat format)
{
    for (const PictureFormatEntry& entry : kPictureFormats)
        if (entry.format == format)
            return entry.name;
    return "";
}

// The format of that name; kNone for any other.
inline PictureFormat PictureFormatNamed(std::string_view name)
{
    for (const PictureFormatEntry& entry : kPictureFormats)
        if (name == entry.name)
            return entry.format;
    return PictureFormat::kNone;
}

} // namespace talvex

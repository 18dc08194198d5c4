#pragma once
// Pictures loaded from files at run time, all through one guarded loader: the file's first bytes
// decide its format before any decoder sees it, and its stated size is checked undecoded.
#include "importers/bitmap/BitmapEdit.h"

#include <string>
#include <wx/bitmap.h>
#include <wx/image.h>

namespace talvex {

struct LoadedPicture {
    wxImage image;  // invalid when refused
    std::string error; // why, for the operator
    PictureFormat format = PictureFormat::kNone; // what the first bytes said
    bool tooLarge = false;
};

// A picture of a format the program takes, or the reason it is refused.
LoadedPicture LoadCheckedPicture(const std::string& file, double maxPixels = kMaxPicturePixels);

// The picture in a PNG (or another format the loader takes) file; an invalid bitmap when the
// file is missing or refused. Nothing is logged to the operator: the caller decides what a
// missing picture means.
wxBitmap LoadPicture(const std::string& file);
// The same as an image; an invalid image when missing or refused.
wxImage LoadPictureImage(const std::string& file);

} // namespace talvex

#pragma once
// Pictures loaded from files at run time. A picture from outside the program (a drawing, an
// icon, a program's or a dialog's picture) is decoded by the helper process behind
// DecodePicture, never here; only the program's own pictures (buttons, pages, read-outs) are
// decoded in the program, after the same header checks.
#include "pictures/PictureDecode.h"

#include <chrono>
#include <functional>
#include <string>
#include <wx/bitmap.h>
#include <wx/image.h>

namespace talvex {

struct LoadedPicture {
    wxImage image;  // invalid when refused
    std::string error; // why, for the operator
    PictureFormat format = PictureFormat::kNone; // what the first bytes said
    bool tooLarge = false;
    bool cancelled = false; // the caller's wait ended it; error is empty then
    std::chrono::milliseconds helperCpu{0}; // the CPU time the helper spent on it
};

// A picture of a format the program takes, decoded by the helper, or the reason it is refused.
LoadedPicture LoadCheckedPicture(const std::string& file, const PictureDecoding& how = {});
// The same, decoded on a thread of its own while this one calls `turn` (DecodePictureWhile):
// cancelled when `turn` answers false.
LoadedPicture LoadCheckedPictureWhile(const std::string& file, const PictureDecoding& how,
                                      const std::function<bool(std::chrono::milliseconds spent)>& turn);
// The toolkit's image of what the helper decoded; invalid when it was refused.
wxImage ImageOf(DecodedPicture picture);

// The picture in a file from outside the program, through the helper; an invalid bitmap when the
// file is missing or refused. Nothing is logged to the operator: the caller decides what a
// missing picture means.
wxBitmap LoadPicture(const std::string& file);
// The same as an image; an invalid image when missing or refused.
wxImage LoadPictureImage(const std::string& file);

// One of the program's own pictures, decoded here after the header checks; an invalid bitmap
// when missing or refused.
wxBitmap LoadOwnPicture(const std::string& file);

} // namespace talvex

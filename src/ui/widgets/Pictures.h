#pragma once
// Pictures that dialogs load from files at run time.
#include <string>
#include <wx/bitmap.h>
#include <wx/image.h>

namespace talvex {

// The picture in a PNG (or another format the toolkit knows) file; an invalid bitmap when the
// file is missing or unreadable. Nothing is logged to the operator: the caller decides what a
// missing picture means.
wxBitmap LoadPicture(const std::string& file);
// The same as an image; an invalid image when missing or unreadable.
wxImage LoadPictureImage(const std::string& file);

} // namespace talvex

#include "ui/widgets/Pictures.h"

#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/log.h>

namespace talvex {

wxImage LoadPictureImage(const std::string& file)
{
    const wxString name = wxString::FromUTF8(file);
    if (name.empty() || !wxFileExists(name))
        return wxImage();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
    // A damaged file would otherwise open the toolkit's own error window.
    wxLogNull quiet;
    wxImage image;
    if (!image.LoadFile(name))
        return wxImage();
    return image;
}

wxBitmap LoadPicture(const std::string& file)
{
    const wxImage image = LoadPictureImage(file);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

} // namespace talvex

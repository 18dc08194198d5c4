#include "ui/widgets/Pictures.h"

#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/log.h>

namespace talvex {

wxBitmap LoadPicture(const std::string& file)
{
    const wxString name = wxString::FromUTF8(file);
    if (name.empty() || !wxFileExists(name))
        return wxBitmap();
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxInitAllImageHandlers();
    // A damaged file would otherwise open the toolkit's own error window.
    wxLogNull quiet;
    wxImage image;
    if (!image.LoadFile(name))
        return wxBitmap();
    return wxBitmap(image);
}

} // namespace talvex

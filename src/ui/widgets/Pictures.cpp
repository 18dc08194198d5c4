#include "ui/widgets/Pictures.h"

#include "core/Translate.h"
#include "importers/bitmap/BitmapEdit.h"

#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/imaggif.h>
#include <wx/imagjpeg.h>
#include <wx/imagpcx.h>
#include <wx/imagpng.h>
#include <wx/imagpnm.h>
#include <wx/imagtga.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/wfstream.h>

namespace talvex {
namespace {

// The toolkit's handler for a format the check took; registered on first use.
wxBitmapType HandlerFor(PictureFormat format)
{
    const auto ensure = [](wxBitmapType type, auto make) {
        if (!wxImage::FindHandler(type))
            wxImage::AddHandler(make()); // the toolkit owns its handlers
        return type;
    };
    switch (format) {
    case PictureFormat::kPng:
        return ensure(wxBITMAP_TYPE_PNG, [] { return new wxPNGHandler; });
    case PictureFormat::kJpeg:
        return ensure(wxBITMAP_TYPE_JPEG, [] { return new wxJPEGHandler; });
    case PictureFormat::kGif:
        return ensure(wxBITMAP_TYPE_GIF, [] { return new wxGIFHandler; });
    case PictureFormat::kBmp:
        return ensure(wxBITMAP_TYPE_BMP, [] { return new wxBMPHandler; });
    case PictureFormat::kPnm:
        return ensure(wxBITMAP_TYPE_PNM, [] { return new wxPNMHandler; });
    case PictureFormat::kTga:
        return ensure(wxBITMAP_TYPE_TGA, [] { return new wxTGAHandler; });
    case PictureFormat::kPcx:
        return ensure(wxBITMAP_TYPE_PCX, [] { return new wxPCXHandler; });
    case PictureFormat::kNone:
        break;
    }
    return wxBITMAP_TYPE_INVALID;
}

} // namespace

LoadedPicture LoadCheckedPicture(const std::string& file, double maxPixels)
{
    LoadedPicture result;
    const wxString name = wxString::FromUTF8(file);
    if (name.empty() || !wxFileExists(name)) {
        result.error = Translate("The picture file does not exist.");
        return result;
    }
    const PictureCheck check = CheckPicture(file, maxPixels);
    result.format = check.format;
    result.tooLarge = check.tooLarge;
    if (check.format == PictureFormat::kNone) {
        result.error = Translate("The file is no picture of a format the program takes.");
        return result;
    }
    if (!check.refusal.empty()) {
        result.error = check.refusal;
        return result;
    }
    // A damaged file would otherwise open the toolkit's own error window.
    wxLogNull quiet;
    const wxBitmapType type = HandlerFor(check.format);
    wxImage image;
    bool loaded = false;
    if (check.format == PictureFormat::kPnm) {
        wxMemoryInputStream stream(check.pnm.data(), check.pnm.size());
        loaded = image.LoadFile(stream, type);
    } else {
        wxFileInputStream stream(name);
        loaded = stream.IsOk() && image.LoadFile(stream, type);
    }
    if (!loaded || !image.IsOk()) {
        result.error = Translate("The picture could not be read: its decoder refused it.");
        return result;
    }
    // The stated size was checked; what was decoded must not exceed it either.
    if (static_cast<double>(image.GetWidth()) * image.GetHeight() > maxPixels) {
        result.tooLarge = true;
        result.error = FormatTranslated("The picture has %u x %u pixels, more than %.0f: it cannot be edited.",
                                        static_cast<unsigned>(image.GetWidth()),
                                        static_cast<unsigned>(image.GetHeight()), maxPixels);
        return result;
    }
    result.image = image;
    return result;
}

wxImage LoadPictureImage(const std::string& file)
{
    return LoadCheckedPicture(file).image;
}

wxBitmap LoadPicture(const std::string& file)
{
    const wxImage image = LoadPictureImage(file);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

} // namespace talvex

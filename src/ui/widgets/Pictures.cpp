/*
 * Turns picture files into toolkit images along two paths. Files from outside go through
 * LoadChecked, which tests that the file exists, runs the decoder it was given and has ImageOf
 * copy the pixels into a wxImage; LoadPictureImage and LoadPicture keep only that image and drop
 * the error text. LoadOwnPicture decodes in this process instead, from the bytes CheckPicture
 * returned, and accepts PNG only.
 */
#include "ui/widgets/Pictures.h"

#include "core/Translate.h"

#include <cstdlib>
#include <cstring>
#include <wx/filefn.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/log.h>
#include <wx/mstream.h>

namespace talvex {

wxImage ImageOf(DecodedPicture picture)
{
    if (!picture.Ok())
        return wxImage();
    // Widened first, so the product is computed in std::size_t; colour needs three bytes a pixel,
    // alpha one.
    const std::size_t pixels = static_cast<std::size_t>(picture.width) * picture.height;
    // wxImage takes buffers it frees with free().
    auto* rgb = static_cast<unsigned char*>(std::malloc(pixels * 3));
    if (!rgb)
        return wxImage();
    std::memcpy(rgb, picture.rgb.data(), pixels * 3);
    // With false as the last argument the image owns the buffer, so the early return below frees
    // it too.
    wxImage image(static_cast<int>(picture.width), static_cast<int>(picture.height), rgb, false);
    if (!picture.alpha.empty()) {
        auto* alpha = static_cast<unsigned char*>(std::malloc(pixels));
        if (!alpha)
            return wxImage();
        std::memcpy(alpha, picture.alpha.data(), pixels);
        image.SetAlpha(alpha, false);
    }
    // "Original size" of the bitmap import reads it.
    if (picture.resolutionX > 0 && picture.resolutionY > 0) {
        image.SetOption(wxIMAGE_OPTION_RESOLUTIONUNIT, picture.resolutionUnit);
        image.SetOption(wxIMAGE_OPTION_RESOLUTIONX, picture.resolutionX);
        image.SetOption(wxIMAGE_OPTION_RESOLUTIONY, picture.resolutionY);
    }
    return image;
}

namespace {

LoadedPicture LoadChecked(const std::string& file, const std::function<DecodedPicture()>& decode)
{
    LoadedPicture result;
    const wxString name = wxString::FromUTF8(file);
    if (name.empty() || !wxFileExists(name)) {
        result.error = Translate("The picture file does not exist.");
        return result;
    }
    DecodedPicture picture = decode();
    // These fields are copied out before the picture is moved into ImageOf.
    result.format = picture.format;
    result.tooLarge = picture.tooLarge;
    result.cancelled = picture.cancelled;
    result.error = picture.error;
    result.helperCpu = picture.helperCpu;
    // Leaves before the fallback text below, which is meant for failures and not for a cancelled
    // load.
    if (result.cancelled)
        return result;
    result.image = ImageOf(std::move(picture));
    // Covers both a decoder that failed without giving a reason and a failed allocation in
    // ImageOf.
    if (!result.image.IsOk() && result.error.empty())
        result.error = DecoderFailedText();
    return result;
}

} // namespace

LoadedPicture LoadCheckedPicture(const std::string& file, const PictureDecoding& how)
{
    // The lambda may capture by reference because LoadChecked runs it before returning.
    return LoadChecked(file, [&] { return DecodePicture(file, how); });
}

LoadedPicture LoadCheckedPictureWhile(const std::string& file, const PictureDecoding& how,
                                      const std::function<bool(std::chrono::milliseconds spent)>& turn)
{
    return LoadChecked(file, [&] { return DecodePictureWhile(file, how, turn); });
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

wxBitmap LoadOwnPicture(const std::string& file)
{
    const PictureCheck check = CheckPicture(file);
    // The program's own pictures are PNG files.
    if (check.format != PictureFormat::kPng || !check.refusal.empty())
        return wxBitmap();
    // Added only when no PNG handler is registered yet, so repeated calls do not pile up handlers.
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler); // the toolkit owns its handlers
    // A damaged file would otherwise open the toolkit's own error window.
    wxLogNull quiet;
    // The stream reads the checked bytes in place without copying them, so check has to outlive
    // it.
    wxMemoryInputStream stream(check.decoderInput.data(), check.decoderInput.size());
    wxImage image;
    if (!image.LoadFile(stream, wxBITMAP_TYPE_PNG) || !image.IsOk())
        return wxBitmap();
    return wxBitmap(image);
}

} // namespace talvex

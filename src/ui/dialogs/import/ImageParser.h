#pragma once
// The bitmap member of the drawing import: takes any picture the toolkit's image handlers read,
// lets the operator prepare it in the bitmap import dialog and writes the raster program beside
// it (logo.png gives logo.nc). GUI thread only.
#include "importers/DrawingImport.h"
#include "pictures/PictureDecode.h"

#include <string>
#include <wx/image.h>

namespace talvex {

class ImageParser : public DrawingImporter {
public:
    // `owner`: the window disabled while the picture decodes; `decoding`: how it decodes.
    explicit ImageParser(std::string fileName, wxWindow* owner = nullptr, PictureDecoding decoding = {});

    // 100 for a picture, 0 (silently) for anything else. A picture too large to edit, or whose
    // program would overwrite it, also scores 100, is not decoded, and is refused by RunDialog.
    // The picture decodes off the window's thread; when it takes a while the progress dialog
    // shows and keeps the window turning, and its Abort ends the decoding: the picture is then
    // this importer's too, and RunDialog answers false without a reason (a cancel).
    int Load() override;
    bool Convert(wxWindow* parent) override { return RunDialog(parent); }
    // The dialog, modal, then on "Start Conversion" the settings saved and the program written.
    // False when cancelled, refused or not written (ConversionError says why).
    bool RunDialog(wxWindow* parent);
    std::string GetOutputName() override { return outputName_; }
    std::string GetFileName() const { return fileName_; }
    std::string ConversionError() const override { return error_; }

    // The picture as loaded, transparent parts on white.
    const wxImage& GetImage() const { return image_; }

private:
    std::string fileName_;
    wxWindow* owner_;
    PictureDecoding decoding_;
    std::string outputName_;
    wxImage image_;
    bool loaded_ = false;
    std::string error_;
};

// Puts a picture with an alpha channel or a mask onto white: transparent parts become white,
// partly transparent ones are blended. Pictures without either are left alone.
void FlattenOntoWhite(wxImage& image);

// The factory for the chain's bitmap slot; `owner` as for ImageParser.
ImporterFactory BitmapImporterFactory(wxWindow* owner = nullptr);

} // namespace talvex

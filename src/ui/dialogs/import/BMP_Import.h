#pragma once
// "Talvex2T Bitmap Import Filter": the picture is edited (rotations, mirroring, grey and
// monochrome, cropping, inversion, undo) and the engraved size, laser powers and scan strategy
// are set, over the dialog's model (BitmapImportModel). "Start Conversion" limits every field to
// its range, asks the converter's checks and ends with wxID_OK only when they pass; Cancel and
// the close box end it with wxID_CANCEL. "Convert to Mono" and "Crop Image" arm a mode of the
// preview that the next click or drag completes; Escape or a right click ends it unchanged.
// GUI thread only.
#include "importers/bitmap/BitmapEdit.h"
#include "importers/bitmap/BitmapImportModel.h"

#include <array>
#include <string>
#include <vector>
#include <wx/dialog.h>
#include <wx/image.h>

class wxButton;
class wxCheckBox;
class wxChoice;
class wxCommandEvent;
class wxKeyEvent;
class wxTextCtrl;

namespace talvex {

class BitmapWindows;
class ImageParser;
class ParaFile;

class BMP_Import : public wxDialog {
public:
    BMP_Import(wxWindow* parent, ImageParser& parser, wxWindowID id = wxID_ANY,
               const wxPoint& pos = wxDefaultPosition, const wxSize& size = wxDefaultSize);
    ~BMP_Import() override;
    BMP_Import(const BMP_Import&) = delete;
    BMP_Import& operator=(const BMP_Import&) = delete;

    // The settings as the fields show them into the file, in memory only.
    void SaveSettings(ParaFile& file);
    // Writes the program of the current picture; false with ConversionError when not written.
    bool ConvertImage();
    const std::string& ConversionError() const { return error_; }

    // The picture as the preview shows it scaled, after an operation or at opening.
    void UpdatePreview();
    // The picture becomes the current one of the history; "Undo" is enabled.
    void PushUndoImage(const wxImage& image);
    // One picture back; before the first, the operator may load the picture as loaded again.
    void Undo();
    // Every colour channel c becomes 255 - c; alpha stays.
    static wxImage InvertImage(const wxImage& source);

    BitmapImportModel& Model() { return model_; }
    BitmapWindows* View() const { return view_; }
    const wxImage& CurrentImage() const { return history_.Current(); }
    int HistoryIndex() const { return history_.Index(); }
    double Zoom() const { return zoom_; }
    wxTextCtrl* Field(BmpField field) const { return fields_[static_cast<std::size_t>(field)]; }

private:
    void BuildLayout();
    wxTextCtrl* MakeField(wxWindow* parent, BmpField field, const char* name, bool enter, int width = -1);
    void ShowForm();
    void OnFieldText(BmpField field);
    void OnStart(wxCommandEvent& event);
    void OnCharHook(wxKeyEvent& event);

    // The operations: each works on a copy of the current picture and pushes the result.
    void Apply(const wxImage& next, bool sizeChanges);
    void OnRotateCcw();
    void OnRotateCw();
    void OnRotate180();
    void OnRotateByAngle();
    void OnMirrorHorizontal();
    void OnMirrorVertical();
    void OnConvertToGrey();
    void OnInvert();
    void OnConvertToMono();
    void OnCrop();
    void OnUndo();
    void OnModeEnded(PreviewModes::Done done);
    void ArmMode(bool armed);
    void UpdateDerivedValues();
    RasterJob Job() const;

    ImageParser& parser_;
    BitmapImportModel model_;
    ImageHistory<wxImage> history_;
    double zoom_ = 1.0;
    std::string error_;

    BitmapWindows* view_ = nullptr;
    std::array<wxTextCtrl*, kBmpFieldCount> fields_{};
    wxTextCtrl* pixelWidth_ = nullptr;
    wxTextCtrl* pixelHeight_ = nullptr;
    wxTextCtrl* effectiveResolution_ = nullptr;
    wxTextCtrl* turningLoop_ = nullptr;
    wxCheckBox* keepAspect_ = nullptr;
    wxCheckBox* originalSize_ = nullptr;
    wxCheckBox* bidirectional_ = nullptr;
    wxChoice* origin_ = nullptr;
    wxChoice* scanDir_ = nullptr;
    std::vector<wxButton*> operations_;
    wxButton* undo_ = nullptr;
    wxButton* start_ = nullptr;
};

// The picture's pixels as the raster converter takes them.
RasterPicture PictureOf(const wxImage& image);
// The picture with every pixel of exactly (r, g, b) white and every other black.
wxImage MonoByColour(const wxImage& image, unsigned char r, unsigned char g, unsigned char b);
// Rotated by `radians` about the centre, interpolating; what the picture no longer covers is white.
wxImage RotateOnWhite(const wxImage& image, double radians);

} // namespace talvex

#pragma once
// The bitmap import dialog without its window: the raster settings with their keys in
// "GuiSettings.txt", the texts and states of the dialog's fields, the values derived from them
// and what each field's change does. The window copies the operator's changes in through the
// handlers and shows Form() afterwards. No toolkit; GUI thread only.
#include "core/EntryRule.h"
#include "importers/bitmap/RasterEngraver.h"

#include <array>
#include <limits>
#include <string>

namespace talvex {

class ParaFile;

// The number fields of the dialog.
enum class BmpField : int {
    kWorkpieceX,
    kWorkpieceY,
    kPwrWhite,
    kPwrBlack,
    kPwrSkip,
    kNoiseReduction,
    kLineDist,
    kWorkFeed,
    kDelayCalib,
    kGamma,
    kRotateAngle,
};
inline constexpr int kBmpFieldCount = 11;

// The settings from the file; a missing key, a number that is not finite or lies outside its
// field's range (the work feed's up to `maxFeed`), or a stored choice index that names no item,
// keeps its default.
BMP_Settings LoadBmpSettings(ParaFile& file, double maxFeed = std::numeric_limits<double>::max());
// Writes the 15 keys, in memory only.
void SaveBmpSettings(ParaFile& file, const BMP_Settings& settings);

// Distance covered at the work feed during the laser delay, mm.
double BmpDelayOffset(const BMP_Settings& settings);
// Run-out past a line's end, mm: the braking distance at the work feed with the acceleration
// `accel` (mm/s²), plus the absolute delay offset when bidirectional.
double BmpOverTravel(const BMP_Settings& settings, double accel);
// Step length along a scan line: the distance covered in 7.5 ms at the work feed, mm.
double BmpEffectiveResolution(const BMP_Settings& settings);

// The resolution the image file recorded.
struct ImageResolution {
    enum class Unit { kNone, kInches, kCentimetres };
    double x = 0.0;
    double y = 0.0;
    Unit unit = Unit::kNone;
};

// What the dialog's controls show.
struct BmpForm {
    std::array<std::string, kBmpFieldCount> text;
    bool keepAspect = true;
    bool useOriginalSize = false;
    bool bidirectional = true;
    int origin = 0;
    int scanDir = 0;
    std::string pixelWidth, pixelHeight, turningLoop, effectiveResolution;
    bool sizeEntriesEnabled = true; // workpiece width and height
    bool keepAspectEnabled = true;

    std::string& operator[](BmpField field) { return text[static_cast<std::size_t>(field)]; }
    const std::string& operator[](BmpField field) const { return text[static_cast<std::size_t>(field)]; }
};

class BitmapImportModel {
public:
    // `accel`: the smallest work acceleration of X, Y and Z (mm/s²); `maxFeed`: the work feed
    // field's maximum (mm/min).
    BitmapImportModel(double accel, double maxFeed);

    // The range of a field.
    const EntryRule& Rule(BmpField field) const { return rules_[static_cast<std::size_t>(field)]; }

    // Settings from the file (defaults for missing keys); they become "last saved".
    void LoadSettings(ParaFile& file);
    // The fields read into the settings and written, in memory; they become "last saved".
    void SaveSettings(ParaFile& file);
    void SetDefaults() { settings = BMP_Settings{}; }
    // Settings into the fields, then the derived values.
    void TransferToWindow();
    // The fields as they stand into the settings (unreadable text as 0; a feed of 0 keeps the
    // delay time).
    void TransferFromWindow();
    void UpdateDerivedValues();

    // The current picture: its size in pixels and recorded resolution.
    void SetImage(double width, double height, const ImageResolution& resolution);

    // A field's text changed (typed, Enter, or rewritten when left): it is stored and the field's
    // handler runs.
    void OnTextChanged(BmpField field, const std::string& text);
    void OnKeepAspectChanged(bool checked);
    void OnOriginalSizeChanged(bool checked);
    void OnBidirectionalChanged(bool checked) { form_.bidirectional = checked; }
    void OnOriginChanged(int index) { form_.origin = index; }
    void OnScanDirChanged(int index) { form_.scanDir = index; }
    void OnDefaultValues();
    void OnLastSaved();

    // "Start Conversion": every field limited to its range and shown so, then read, and the
    // derived values computed from them. The settings are those of the fields as they now stand.
    void ClampFields();

    // The rotation angle field as typed (unreadable as 0).
    double RotateAngle() const;

    const BmpForm& Form() const { return form_; }
    double GetDelayOffset() const { return BmpDelayOffset(settings); }
    double OverTravel() const { return overTravel_; }
    double EffectiveResolution() const { return effectiveResolution_; }
    double ImageWidth() const { return imageWidth_; }
    double ImageHeight() const { return imageHeight_; }

    BMP_Settings settings;
    BMP_Settings lastSaved;

private:
    // The derived values and the pixel sizes from the settings as they stand.
    void ComputeDerived();
    bool HasImage() const { return imageWidth_ > 0.0 && imageHeight_ > 0.0; }
    void WriteEntry(BmpField field, const std::string& text);
    void WriteSize(BmpField field, double value);
    void OnWorkpieceWidthChanged();
    void OnWorkpieceHeightChanged();
    void OnWorkFeedChanged();
    void OnDelayCalibChanged();

    double accel_;
    std::array<EntryRule, kBmpFieldCount> rules_;
    BmpForm form_;
    bool updatingControls_ = false;
    double overTravel_ = 0.0;
    double effectiveResolution_ = 0.0;
    double imageWidth_ = 0.0;
    double imageHeight_ = 0.0;
    ImageResolution resolution_;
};

} // namespace talvex

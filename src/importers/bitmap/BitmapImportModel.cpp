/*
 * Keeps the settings of the bitmap import and the texts of its form in step. TransferToWindow
 * writes the settings into the form, TransferFromWindow reads them back, and UpdateDerivedValues
 * does the latter before it computes the turning loop, the resolution and the workpiece size.
 * Typed text and text written by the program both go through OnTextChanged; the flag
 * updatingControls_ keeps the field handlers from answering the program's own writes. The form
 * wins at each read back, so changed settings must be written to it first.
 */
#include "importers/bitmap/BitmapImportModel.h"

#include "core/NumberText.h"
#include "core/ParaFile.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace talvex {

namespace {

std::string Decimals2(double value)
{
    return FormatFixed(value, 2, true);
}

std::string Decimals9(double value)
{
    return FormatFixed(value, 9, true);
}

std::string Pixels(double value)
{
    // The fraction is cut off, not rounded.
    return FormatInt(static_cast<int>(value));
}

} // namespace

BMP_Settings LoadBmpSettings(ParaFile& file, double maxFeed)
{
    BMP_Settings s;
    // A value the field could not show or hold keeps the default: shown as "OVFL" or limited into
    // the field's range, it would become a program the operator never set.
    const auto read = [&file](const char* key, double& value, double minimum, double maximum) {
        std::string raw;
        double stored = 0.0;
        // NaN fails both comparisons and so keeps the default as well. The limits repeat those of
        // the entry rules in the BitmapImportModel constructor; change them together.
        if (file.GetRaw(key, raw) && TextToDouble(raw, stored) && stored >= minimum && stored <= maximum)
            value = stored;
    };
    read("BMP_workpieceX", s.BMP_workpieceX, 1.0, 999999.9);
    read("BMP_workpieceY", s.BMP_workpieceY, 1.0, 999999.9);
    file.GetBool("BMP_keepAspect", s.BMP_keepAspect);
    file.GetBool("BMP_useOriginalSize", s.BMP_useOriginalSize);
    read("BMP_pwrWhite", s.BMP_pwrWhite, 0.0, 100.0);
    read("BMP_pwrBlack", s.BMP_pwrBlack, 0.0, 100.0);
    read("BMP_pwrSkip", s.BMP_pwrSkip, 0.0, 20.0);
    read("BMP_noiseReduction", s.BMP_noiseReduction, 0.0, 30.0);
    read("BMP_lineDist", s.BMP_lineDist, 0.01, 100.0);
    read("BMP_workFeed", s.BMP_workFeed, 1.0, maxFeed);
    // The delay time is shown as the distance it causes at the feed, in its field's range.
    const double calibOffs = s.BMP_calibOffs;
    // Any finite number passes here, because the limit applies to the distance and not to the
    // time. The feed must have been read before, as BmpDelayOffset multiplies by it.
    read("BMP_calibOffs", s.BMP_calibOffs, -std::numeric_limits<double>::max(),
         std::numeric_limits<double>::max());
    // The negated form also catches a product that is NaN. At feed 6000 a stored 600 makes 2 * 60
    // = 120, so the value from before the read is put back.
    if (!(std::fabs(2.0 * BmpDelayOffset(s)) <= 100.0))
        s.BMP_calibOffs = calibOffs;
    read("BMP_gamma", s.BMP_gamma, 0.2, 5.0);
    // A choice shows one of its items: an index it does not have keeps the default.
    int index = 0;
    if (file.GetInt("BMP_origin", index) && index >= 0 && index <= 1)
        s.BMP_origin = index;
    if (file.GetInt("BMP_scanDir", index) && index >= 0 && index <= 2)
        s.BMP_scanDir = index;
    file.GetBool("BMP_bidirectional", s.BMP_bidirectional);
    return s;
}

void SaveBmpSettings(ParaFile& file, const BMP_Settings& s)
{
    // Nothing is checked against the ranges here; LoadBmpSettings does that when the values come
    // back. The keys must be the same in both functions.
    file.SetDouble("BMP_workpieceX", s.BMP_workpieceX);
    file.SetDouble("BMP_workpieceY", s.BMP_workpieceY);
    file.SetBool("BMP_keepAspect", s.BMP_keepAspect);
    file.SetBool("BMP_useOriginalSize", s.BMP_useOriginalSize);
    file.SetDouble("BMP_pwrWhite", s.BMP_pwrWhite);
    file.SetDouble("BMP_pwrBlack", s.BMP_pwrBlack);
    file.SetDouble("BMP_pwrSkip", s.BMP_pwrSkip);
    file.SetDouble("BMP_noiseReduction", s.BMP_noiseReduction);
    file.SetDouble("BMP_lineDist", s.BMP_lineDist);
    file.SetDouble("BMP_workFeed", s.BMP_workFeed);
    // Stored as the delay itself, not as the distance the form shows, so it does not depend on the
    // feed.
    file.SetDouble("BMP_calibOffs", s.BMP_calibOffs);
    file.SetDouble("BMP_gamma", s.BMP_gamma);
    file.SetInt("BMP_origin", s.BMP_origin);
    file.SetInt("BMP_scanDir", s.BMP_scanDir);
    file.SetBool("BMP_bidirectional", s.BMP_bidirectional);
}

double BmpDelayOffset(const BMP_Settings& s)
{
    // A delay of 3 at feed 6000 gives 0.3. This is the offset of one line; the form shows twice as
    // much.
    return s.BMP_calibOffs * s.BMP_workFeed * (1.0 / 60000.0);
}

double BmpOverTravel(const BMP_Settings& s, double accel)
{
    const double v = s.BMP_workFeed / 60.0;
    // The distance needed to reach v, or to stop from it, at constant acceleration: v * v / (2 *
    // accel). Feed 6000 gives v = 100, and with accel 1000 the result is 5. accel must be above 0.
    double overTravel = v * v / accel * 0.5;
    // The offset can have either sign, but it only ever lengthens the travel: with the delay of 3
    // from above, 5 becomes 5.3.
    if (s.BMP_bidirectional)
        overTravel += std::fabs(BmpDelayOffset(s));
    return overTravel;
}

double BmpEffectiveResolution(const BMP_Settings& s)
{
    // Proportional to the feed: 6000 gives 0.75.
    return s.BMP_workFeed / 60.0 * 0.0075;
}

// The first ten ranges follow the order in which LoadBmpSettings reads its numbers. The ninth
// limits the delay as the distance shown, not as the stored time; the last belongs to the rotation
// angle.
BitmapImportModel::BitmapImportModel(double accel, double maxFeed)
    : accel_(accel), rules_{EntryRule::Float(1.0, 999999.9), EntryRule::Float(1.0, 999999.9),
                            EntryRule::Float(0.0, 100.0),    EntryRule::Float(0.0, 100.0),
                            EntryRule::Float(0.0, 20.0),     EntryRule::Float(0.0, 30.0),
                            EntryRule::Float(0.01, 100.0),   EntryRule::Float(1.0, maxFeed),
                            EntryRule::Float(-100.0, 100.0), EntryRule::Float(0.2, 5.0),
                            EntryRule::Float(-360.0, 360.0)}
{
    // The angle lives in the form alone: neither TransferToWindow nor TransferFromWindow touches
    // it.
    form_[BmpField::kRotateAngle] = "90";
}

void BitmapImportModel::LoadSettings(ParaFile& file)
{
    // Only the settings change. TransferToWindow has to follow before anything reads the form
    // back, or the old texts would replace the loaded values.
    settings = LoadBmpSettings(file, Rule(BmpField::kWorkFeed).Maximum());
    lastSaved = settings;
}

void BitmapImportModel::SaveSettings(ParaFile& file)
{
    // Takes what stands in the fields now, in range or not; ClampFields is the step that limits
    // it.
    TransferFromWindow();
    SaveBmpSettings(file, settings);
    lastSaved = settings;
}

void BitmapImportModel::TransferToWindow()
{
    // Without the flag, writing the width would already run its handler and recompute the height
    // while half of the form still holds old texts.
    updatingControls_ = true;
    const BMP_Settings& s = settings;
    WriteEntry(BmpField::kWorkpieceX, Decimals2(s.BMP_workpieceX));
    WriteEntry(BmpField::kWorkpieceY, Decimals2(s.BMP_workpieceY));
    form_.keepAspect = s.BMP_keepAspect;
    form_.useOriginalSize = s.BMP_useOriginalSize;
    WriteEntry(BmpField::kPwrWhite, Decimals9(s.BMP_pwrWhite));
    WriteEntry(BmpField::kPwrBlack, Decimals9(s.BMP_pwrBlack));
    WriteEntry(BmpField::kPwrSkip, Decimals9(s.BMP_pwrSkip));
    WriteEntry(BmpField::kNoiseReduction, Decimals9(s.BMP_noiseReduction));
    WriteEntry(BmpField::kLineDist, Decimals9(s.BMP_lineDist));
    WriteEntry(BmpField::kWorkFeed, Decimals9(s.BMP_workFeed));
    // The field shows the distance between a forward and a backward line, not the delay time.
    WriteEntry(BmpField::kDelayCalib, Decimals9(2.0 * GetDelayOffset()));
    WriteEntry(BmpField::kGamma, Decimals9(s.BMP_gamma));
    form_.origin = s.BMP_origin;
    form_.scanDir = s.BMP_scanDir;
    form_.bidirectional = s.BMP_bidirectional;
    updatingControls_ = false;
    // Reads the form back, so the settings then hold what the texts say: a width of 33.3333 is
    // shown with two decimals and becomes 33.33.
    UpdateDerivedValues();
}

void BitmapImportModel::TransferFromWindow()
{
    BMP_Settings& s = settings;
    // Text that is no number counts as 0.
    const auto read = [this](BmpField field) { return TextToDoubleOr0(form_[field]); };
    s.BMP_workpieceX = read(BmpField::kWorkpieceX);
    s.BMP_workpieceY = read(BmpField::kWorkpieceY);
    s.BMP_keepAspect = form_.keepAspect;
    s.BMP_useOriginalSize = form_.useOriginalSize;
    s.BMP_pwrWhite = read(BmpField::kPwrWhite);
    s.BMP_pwrBlack = read(BmpField::kPwrBlack);
    s.BMP_pwrSkip = read(BmpField::kPwrSkip);
    s.BMP_noiseReduction = read(BmpField::kNoiseReduction);
    s.BMP_lineDist = read(BmpField::kLineDist);
    s.BMP_workFeed = read(BmpField::kWorkFeed);
    // The inverse of 2 * BmpDelayOffset: a distance of 0.6 at feed 6000 gives 0.6 / 6000 * 30000 =
    // 3. At feed 0 no time can be derived, so the delay in force is kept.
    if (s.BMP_workFeed != 0.0)
        s.BMP_calibOffs = read(BmpField::kDelayCalib) / s.BMP_workFeed * 30000.0;
    s.BMP_gamma = read(BmpField::kGamma);
    s.BMP_origin = form_.origin;
    s.BMP_scanDir = form_.scanDir;
    s.BMP_bidirectional = form_.bidirectional;
}

void BitmapImportModel::UpdateDerivedValues()
{
    TransferFromWindow();
    // Must come after the read back, since it computes from the settings.
    ComputeDerived();
    // The factors turn a size in inches or centimetres into millimetres: 600 pixels at 300 per
    // inch give 25.4 * 600 / 300 = 50.8. A file without a usable unit or resolution leaves the
    // sizes and the enabled states as they are.
    if (form_.useOriginalSize) {
        double factor = 0.0;
        if (resolution_.unit == ImageResolution::Unit::kInches)
            factor = 25.4;
        else if (resolution_.unit == ImageResolution::Unit::kCentimetres)
            factor = 10.0;
        else
            return;
        if (!(resolution_.x > 0.0 && resolution_.y > 0.0))
            return;
        settings.BMP_workpieceX = factor * imageWidth_ / resolution_.x;
        settings.BMP_workpieceY = factor * imageHeight_ / resolution_.y;
        form_.sizeEntriesEnabled = false;
        // Both sizes come from the file: neither is recomputed from the other's rounded text.
        updatingControls_ = true;
        WriteEntry(BmpField::kWorkpieceX, Decimals2(settings.BMP_workpieceX));
        WriteEntry(BmpField::kWorkpieceY, Decimals2(settings.BMP_workpieceY));
        updatingControls_ = false;
        // The box is shown checked; the setting stays as it was.
        form_.keepAspect = true;
        form_.keepAspectEnabled = false;
        return;
    }
    form_.sizeEntriesEnabled = true;
    form_.keepAspectEnabled = true;
    // The width leads: 100 wide with a picture of 400 x 300 gives a height of 75.
    if (settings.BMP_keepAspect && HasImage())
        WriteSize(BmpField::kWorkpieceY, settings.BMP_workpieceX / imageWidth_ * imageHeight_);
}

void BitmapImportModel::ComputeDerived()
{
    const BMP_Settings& s = settings;
    overTravel_ = BmpOverTravel(s, accel_);
    // With an over-travel of 5.3 and a line distance of 0.1 the form shows 5.35.
    form_.turningLoop = Decimals2(overTravel_ + s.BMP_lineDist * 0.5);
    effectiveResolution_ = BmpEffectiveResolution(s);
    form_.effectiveResolution = FormatFixed(effectiveResolution_, 3, true);
    form_.pixelWidth = Pixels(imageWidth_);
    form_.pixelHeight = Pixels(imageHeight_);
}

void BitmapImportModel::SetImage(double width, double height, const ImageResolution& resolution)
{
    // Only stores the values; the form and the sizes follow at the next UpdateDerivedValues.
    imageWidth_ = width;
    imageHeight_ = height;
    resolution_ = resolution;
}

void BitmapImportModel::WriteEntry(BmpField field, const std::string& text)
{
    // Runs the field's handler just as typed text does, unless updatingControls_ is set.
    OnTextChanged(field, text);
}

// A size the program computed from the other one: written without running its handler, so the
// other size is not computed back from the rounded text.
void BitmapImportModel::WriteSize(BmpField field, double value)
{
    (field == BmpField::kWorkpieceY ? settings.BMP_workpieceY : settings.BMP_workpieceX) = value;
    // The flag may already be set by a caller, so its former value is restored instead of false.
    const bool updating = updatingControls_;
    // With a picture of 300 x 200, a width of 100 gives the height text 66.67; its handler would
    // turn the width into 100.005.
    updatingControls_ = true;
    WriteEntry(field, Decimals2(value));
    updatingControls_ = updating;
}

void BitmapImportModel::OnTextChanged(BmpField field, const std::string& text)
{
    // Stored before the handler runs, because the handlers read the form. Fields without a handler
    // take effect at the next TransferFromWindow.
    form_[field] = text;
    switch (field) {
    case BmpField::kWorkpieceX:
        OnWorkpieceWidthChanged();
        break;
    case BmpField::kWorkpieceY:
        OnWorkpieceHeightChanged();
        break;
    case BmpField::kWorkFeed:
        OnWorkFeedChanged();
        break;
    case BmpField::kDelayCalib:
        OnDelayCalibChanged();
        break;
    default:
        break;
    }
}

void BitmapImportModel::OnWorkpieceWidthChanged()
{
    if (updatingControls_)
        return;
    double width = 0.0;
    // While the text is no number, both the setting and the other size stay as they were.
    if (!TextToDouble(form_[BmpField::kWorkpieceX], width))
        return;
    settings.BMP_workpieceX = width;
    if (settings.BMP_keepAspect && HasImage())
        WriteSize(BmpField::kWorkpieceY, width / imageWidth_ * imageHeight_);
}

void BitmapImportModel::OnWorkpieceHeightChanged()
{
    if (updatingControls_)
        return;
    double height = 0.0;
    if (!TextToDouble(form_[BmpField::kWorkpieceY], height))
        return;
    settings.BMP_workpieceY = height;
    // The mirror image of the width handler: here the height leads and the width follows.
    if (settings.BMP_keepAspect && HasImage())
        WriteSize(BmpField::kWorkpieceX, height / imageHeight_ * imageWidth_);
}

void BitmapImportModel::OnKeepAspectChanged(bool checked)
{
    form_.keepAspect = checked;
    settings.BMP_keepAspect = checked;
    // The height is fitted to the width, whichever of the two was typed last.
    if (checked && HasImage())
        WriteSize(BmpField::kWorkpieceY, settings.BMP_workpieceX / imageWidth_ * imageHeight_);
}

void BitmapImportModel::OnOriginalSizeChanged(bool checked)
{
    form_.useOriginalSize = checked;
    // Takes the checkbox over into the settings through the form. After unchecking, the sizes last
    // shown stay and their fields can be edited again.
    UpdateDerivedValues();
}

void BitmapImportModel::OnWorkFeedChanged()
{
    if (updatingControls_)
        return;
    // Set first, because the distance written below is computed from the new feed.
    settings.BMP_workFeed = TextToDoubleOr0(form_[BmpField::kWorkFeed]);
    // The delay time stays; the distance it makes follows the feed.
    updatingControls_ = true;
    // Has to happen before UpdateDerivedValues reads the delay back. A delay of 3 shows 0.6 at
    // feed 6000 and 0.3 at 3000; the old 0.6 read at 3000 would double the delay to 6. A field
    // emptied for typing counts as feed 0 and leaves the delay alone.
    if (settings.BMP_workFeed != 0.0)
        WriteEntry(BmpField::kDelayCalib, Decimals9(2.0 * GetDelayOffset()));
    updatingControls_ = false;
    UpdateDerivedValues();
}

void BitmapImportModel::OnDelayCalibChanged()
{
    if (!updatingControls_)
        UpdateDerivedValues();
}

void BitmapImportModel::OnDefaultValues()
{
    SetDefaults();
    TransferToWindow();
}

void BitmapImportModel::OnLastSaved()
{
    // Drops all changes to the settings since the last LoadSettings or SaveSettings.
    settings = lastSaved;
    TransferToWindow();
}

void BitmapImportModel::ClampFields()
{
    // Remembered before the loop overwrites it, to notice a corrected feed.
    const std::string typedFeed = form_[BmpField::kWorkFeed];
    updatingControls_ = true;
    for (int i = 0; i < kBmpFieldCount; ++i) {
        const auto field = static_cast<BmpField>(i);
        const EntryRule& rule = Rule(field);
        // Written straight into the form, so no handler runs between two fields.
        form_[field] = rule.Format(rule.ReadClamped(form_[field]));
    }
    if (form_[BmpField::kWorkFeed] != typedFeed) {
        // The delay field shows a distance at the feed: at the corrected feed the delay time
        // in force gives another one.
        BMP_Settings atFeed = settings;
        // The delay in force is 3, the feed typed 90000, the maximum 60000: the field showed 9 and
        // now gets 6. Left at 9, it would be read back below as a delay of 4.5.
        atFeed.BMP_workFeed = TextToDoubleOr0(form_[BmpField::kWorkFeed]);
        const EntryRule& delay = Rule(BmpField::kDelayCalib);
        form_[BmpField::kDelayCalib] =
            delay.Format(std::clamp(2.0 * BmpDelayOffset(atFeed), delay.Minimum(), delay.Maximum()));
    }
    updatingControls_ = false;
    // UpdateDerivedValues is not used here: it could compute a size anew and take it out of the
    // range just enforced. Two sizes limited one by one may therefore no longer match the
    // picture's proportions.
    TransferFromWindow();
    ComputeDerived();
}

double BitmapImportModel::RotateAngle() const
{
    // Text that is no number gives 0, an angle for which RotationRadians returns none.
    return TextToDoubleOr0(form_[BmpField::kRotateAngle]);
}

} // namespace talvex

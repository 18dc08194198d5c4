// The bitmap import dialog without its window: settings and their keys, derived values, the size
// rules, the picture history, the preview's mouse modes and the angle rule.
#include "importers/bitmap/BitmapImportModel.h"
#include "importers/bitmap/BitmapEdit.h"

#include "core/NumberText.h"
#include "core/ParaFile.h"
#include "machine/ParaFileFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <string>
#include <vector>

namespace talvex {
namespace {

constexpr double kAccel = 1000.0; // mm/s²
// Upper end of the feed range: a stored feed of 60001 is refused below and the default 2500 taken.
constexpr double kMaxFeed = 60000.0;

// All calls of Open work on the one model_, so a reference returned earlier sees the state left by
// the latest call. Whatever a previous Open or edit left behind has to be overwritten by the next
// load.
class BitmapImportModelTest : public test::ParaFileFixture {
protected:
    // A model on the settings file with `keys`, the picture of w x h pixels shown.
    BitmapImportModel& Open(const std::string& keys, double width = 400, double height = 300,
                            ImageResolution resolution = {})
    {
        // The order is that of the dialog's opening: settings first, then the picture whose
        // proportions and resolution the size rules need, then the transfer that fills the form
        // texts which Text reads.
        file_ = FileWith(keys, "GuiSettings.txt");
        model_.LoadSettings(*file_);
        model_.SetImage(width, height, resolution);
        model_.TransferToWindow();
        return model_;
    }
    std::string Text(BmpField field) const { return model_.Form()[field]; }

    BitmapImportModel model_{kAccel, kMaxFeed};
    std::unique_ptr<ParaFile> file_;
};

// One key for each of the 15 stored settings, with the first and the last in the positions where
// SaveSettings is expected to write them. Values such as 80.5 against 150 or scan direction 2
// against 0 differ from the defaults, so a key that is not read shows up.
const char* const kAllKeys = "BMP_workpieceX=80.5\r\nBMP_workpieceY=40.25\r\nBMP_keepAspect=0\r\n"
                             "BMP_useOriginalSize=1\r\nBMP_pwrWhite=5\r\nBMP_pwrBlack=90\r\nBMP_pwrSkip=3\r\n"
                             "BMP_noiseReduction=4\r\nBMP_lineDist=0.1\r\nBMP_workFeed=3000\r\n"
                             "BMP_calibOffs=-12\r\nBMP_gamma=1.5\r\nBMP_origin=1\r\nBMP_scanDir=2\r\n"
                             "BMP_bidirectional=0\r\n";

TEST_F(BitmapImportModelTest, StoredSettingsRoundTripAndBadChoicesKeepTheirDefaults)
{
    // No keys: the defaults.
    BitmapImportModel& model = Open("");
    const BMP_Settings defaults;
    // Width is held against a literal and feed against a default-constructed BMP_Settings, so the
    // loader has to agree with the struct's own defaults.
    EXPECT_EQ(model.settings.BMP_workpieceX, 150.0);
    EXPECT_EQ(model.settings.BMP_workFeed, defaults.BMP_workFeed);
    EXPECT_EQ(Text(BmpField::kWorkpieceX), "150.0");
    EXPECT_EQ(Text(BmpField::kPwrBlack), "100.0");
    EXPECT_EQ(Text(BmpField::kLineDist), "0.25");
    EXPECT_EQ(Text(BmpField::kGamma), "2.0");
    // The rotation angle has no key among the 15; its 90 is the form's own starting text.
    EXPECT_EQ(Text(BmpField::kRotateAngle), "90");
    EXPECT_TRUE(model.Form().keepAspect && model.Form().bidirectional && !model.Form().useOriginalSize);

    // All 15 stored: read, shown and written back as they were.
    file_ = FileWith(kAllKeys, "GuiSettings.txt");
    // A fresh model, so that none of the values checked below can be left over from the defaults
    // loaded above.
    BitmapImportModel other(kAccel, kMaxFeed);
    other.LoadSettings(*file_);
    other.SetImage(400, 300, {});
    other.TransferToWindow();
    const BMP_Settings& s = other.settings;
    EXPECT_EQ(s.BMP_workpieceX, 80.5);
    EXPECT_EQ(s.BMP_workpieceY, 40.25);
    EXPECT_FALSE(s.BMP_keepAspect);
    EXPECT_TRUE(s.BMP_useOriginalSize);
    EXPECT_EQ(s.BMP_pwrWhite, 5.0);
    EXPECT_EQ(s.BMP_pwrBlack, 90.0);
    EXPECT_EQ(s.BMP_pwrSkip, 3.0);
    EXPECT_EQ(s.BMP_noiseReduction, 4.0);
    EXPECT_EQ(s.BMP_lineDist, 0.1);
    EXPECT_EQ(s.BMP_workFeed, 3000.0);
    // A tolerance, because the delay is a time that the form shows as a distance; converting
    // between the two through the feed may cost the last digits.
    EXPECT_NEAR(s.BMP_calibOffs, -12.0, 1e-9);
    EXPECT_EQ(s.BMP_gamma, 1.5);
    EXPECT_EQ(s.BMP_origin, 1);
    EXPECT_EQ(s.BMP_scanDir, 2);
    EXPECT_FALSE(s.BMP_bidirectional);
    // The target starts empty, so the line count of 15 further down counts just what SaveSettings
    // wrote.
    auto copy = FileWith("", "Copy.txt");
    other.SaveSettings(*copy);
    BitmapImportModel again(kAccel, kMaxFeed);
    again.LoadSettings(*copy);
    EXPECT_EQ(again.settings.BMP_workpieceX, 80.5);
    EXPECT_NEAR(again.settings.BMP_calibOffs, -12.0, 1e-6);
    EXPECT_EQ(again.settings.BMP_scanDir, 2);
    EXPECT_EQ(copy->GetLineCount(), 15u);
    EXPECT_EQ(copy->GetLine(0).rfind("BMP_workpieceX=", 0), 0u);
    EXPECT_EQ(copy->GetLine(14).rfind("BMP_bidirectional=0", 0), 0u);

    // Choice indexes that name no item.
    for (const char* keys : {"BMP_scanDir=5\r\nBMP_origin=-1\r\n", "BMP_scanDir=-1\r\nBMP_origin=2\r\n"}) {
        file_ = FileWith(keys, "GuiSettings.txt");
        // Both choices fall back to index 0 instead of being limited to the nearest item: 5 does
        // not become 2. Origin 2 is one past its last item, 1.
        EXPECT_EQ(LoadBmpSettings(*file_).BMP_scanDir, 0) << keys;
        EXPECT_EQ(LoadBmpSettings(*file_).BMP_origin, 0) << keys;
    }

    // Numbers that are none, not finite or outside their field's range: the defaults.
    const struct {
        const char* keys;
        // A pointer to member lets the loop read the same setting from the loaded model and from
        // the defaults.
        double BMP_Settings::*setting;
        BmpField field;
        // The form text is checked as well as the number, since a refused value must not reach the
        // window either.
        const char* shown;
    } unusable[] = {
        {"BMP_workpieceX=1e308", &BMP_Settings::BMP_workpieceX, BmpField::kWorkpieceX, "150.0"},
        {"BMP_keepAspect=0\r\nBMP_workpieceY=0.5", &BMP_Settings::BMP_workpieceY, BmpField::kWorkpieceY, "100.0"},
        {"BMP_lineDist=-1", &BMP_Settings::BMP_lineDist, BmpField::kLineDist, "0.25"},
        {"BMP_workFeed=nan", &BMP_Settings::BMP_workFeed, BmpField::kWorkFeed, "2500.0"},
        {"BMP_workFeed=60001", &BMP_Settings::BMP_workFeed, BmpField::kWorkFeed, "2500.0"},
        {"BMP_gamma=abc", &BMP_Settings::BMP_gamma, BmpField::kGamma, "2.0"},
        {"BMP_gamma=inf", &BMP_Settings::BMP_gamma, BmpField::kGamma, "2.0"},
        {"BMP_pwrBlack=100.5", &BMP_Settings::BMP_pwrBlack, BmpField::kPwrBlack, "100.0"},
        {"BMP_pwrSkip=1e999", &BMP_Settings::BMP_pwrSkip, BmpField::kPwrSkip, "2.0"},
        // The delay time is shown as the distance it causes at the work feed.
        {"BMP_calibOffs=1e300", &BMP_Settings::BMP_calibOffs, BmpField::kDelayCalib, "1.25"},
    };
    // The workpieceY row switches keep aspect off, because the height could otherwise be computed
    // from the width: 150 mm on a 400 x 300 picture gives 112.5, not the default 100. The value
    // 1e999 is too large for a double, and 100.5 lies just above full power. The last row's 1.25
    // is twice 15 * 2500 / 60000.
    for (const auto& c : unusable) {
        BitmapImportModel& loaded = Open(c.keys);
        EXPECT_EQ(loaded.settings.*(c.setting), defaults.*(c.setting)) << c.keys;
        EXPECT_EQ(Text(c.field), c.shown) << c.keys;
    }
}

// Two ways back from edits: OnLastSaved restores the values read from the file when the model was
// opened, while OnDefaultValues ignores the file and restores the built-in ones.
TEST_F(BitmapImportModelTest, LastSavedBringsBackTheOpeningValuesAndDefaultsTheTable)
{
    BitmapImportModel& model = Open(kAllKeys);
    model.OnTextChanged(BmpField::kPwrBlack, "55");
    // Changing the feed also changes the distance shown for the delay, so restoring has to bring
    // back feed and delay as a matching pair. The check for -12 below would fail if the restored
    // distance were converted with the feed of 1000.
    model.OnTextChanged(BmpField::kWorkFeed, "1000");
    model.OnScanDirChanged(1);
    model.OnLastSaved();
    EXPECT_EQ(Text(BmpField::kPwrBlack), "90.0");
    EXPECT_EQ(Text(BmpField::kWorkFeed), "3000.0");
    EXPECT_EQ(model.Form().scanDir, 2);
    EXPECT_NEAR(model.settings.BMP_calibOffs, -12.0, 1e-9);
    model.OnDefaultValues();
    EXPECT_EQ(Text(BmpField::kPwrBlack), "100.0");
    EXPECT_EQ(model.Form().scanDir, 0);
    EXPECT_DOUBLE_EQ(model.settings.BMP_calibOffs, 15.0);
}

// The setting holds a delay time, the form a distance. The offset is time * feed / 60000, and the
// form shows twice that, the gap between a forward and a backward line. Editing the feed keeps the
// time and rewrites the distance; editing the distance rewrites the time.
TEST_F(BitmapImportModelTest, DelayCalibrationShowsTwiceTheOffsetAndKeepsTheDelayTimeAcrossFeeds)
{
    BitmapImportModel& model = Open("");
    // 15 * 2500 / 60000 = 0.625 mm, shown doubled as 1.25.
    EXPECT_DOUBLE_EQ(model.GetDelayOffset(), 0.625);
    EXPECT_EQ(Text(BmpField::kDelayCalib), "1.25");

    // Twice the feed doubles the distance the same delay causes: 15 * 5000 / 60000 = 1.25, shown
    // as 2.5.
    model.OnTextChanged(BmpField::kWorkFeed, "5000");
    EXPECT_DOUBLE_EQ(model.settings.BMP_calibOffs, 15.0);
    EXPECT_EQ(Text(BmpField::kDelayCalib), "2.5");

    model.OnTextChanged(BmpField::kWorkFeed, "2500");
    // The way back: 2.5 shown is an offset of 1.25, and 1.25 * 60000 / 2500 = 30.
    model.OnTextChanged(BmpField::kDelayCalib, "2.5");
    EXPECT_DOUBLE_EQ(model.settings.BMP_calibOffs, 30.0);

    // An empty feed: the delay time stays, nothing is derived from a feed of 0.
    model.OnTextChanged(BmpField::kWorkFeed, "");
    // Getting the time from the distance divides by the feed, so with a feed of 0 both the time
    // and the shown text keep their last values.
    EXPECT_DOUBLE_EQ(model.settings.BMP_calibOffs, 30.0);
    EXPECT_EQ(Text(BmpField::kDelayCalib), "2.5");
    EXPECT_EQ(model.EffectiveResolution(), 0.0);
    EXPECT_EQ(model.Form().effectiveResolution, "0.0");
    EXPECT_EQ(model.OverTravel(), 0.0);
}

TEST_F(BitmapImportModelTest, OverTravelIsTheBrakingDistancePlusTheDelayOffsetWhenBidirectional)
{
    struct Case {
        double feed, calib;
        bool bidirectional;
    };
    // The feed of 6000 gives round numbers: v = 100 mm/s, braking 100 * 100 / 2 / 1000 = 5 mm. The
    // delay of -20 adds 2 mm when bidirectional, giving 7. Its negative sign shows that the size
    // of the offset is added, not its signed value.
    for (const Case c :
         {Case{2500, 15, false}, Case{2500, 15, true}, Case{6000, -20, true}, Case{6000, -20, false}}) {
        BMP_Settings s;
        s.BMP_workFeed = c.feed;
        s.BMP_calibOffs = c.calib;
        s.BMP_bidirectional = c.bidirectional;
        // The feed is in mm/min and the acceleration in mm/s², hence the division by 60.
        const double v = c.feed / 60.0;
        const double braking = 0.5 * v * v / kAccel;
        const double expected = c.bidirectional ? braking + std::abs(c.calib * c.feed / 60000.0) : braking;
        EXPECT_DOUBLE_EQ(BmpOverTravel(s, kAccel), expected) << c.feed << " " << c.calib;
        EXPECT_DOUBLE_EQ(BmpEffectiveResolution(s), v * 0.0075);
    }
    // Through the dialog: the turning loop adds half a line.
    BitmapImportModel& model = Open("BMP_bidirectional=0\r\n");
    const double v = 2500.0 / 60.0;
    EXPECT_EQ(model.OverTravel(), 0.5 * v * v / kAccel);
    // Braking takes 0.868 mm and half of the default 0.25 mm line is 0.125, so the form shows the
    // sum 0.993 with two decimals.
    EXPECT_EQ(model.Form().turningLoop, FormatFixed(0.5 * v * v / kAccel + 0.125, 2, true));
    // A shown distance of -2.5 is an offset of -1.25, which enters the overtravel as +1.25 once
    // bidirectional is on.
    model.OnTextChanged(BmpField::kDelayCalib, "-2.5");
    model.OnBidirectionalChanged(true);
    model.UpdateDerivedValues();
    EXPECT_DOUBLE_EQ(model.OverTravel(), 0.5 * v * v / kAccel + 1.25);
}

// The 400 x 300 picture sets the ratio 4:3, and the side edited last decides the other one.
TEST_F(BitmapImportModelTest, KeepAspectComputesTheOtherSizeFromThePicture)
{
    BitmapImportModel& model = Open("");
    // 200 * 300 / 400 = 150. In the other direction below, 30 * 400 / 300 = 40.
    model.OnTextChanged(BmpField::kWorkpieceX, "200");
    EXPECT_EQ(Text(BmpField::kWorkpieceY), "150.0");
    EXPECT_EQ(model.settings.BMP_workpieceY, 150.0);
    model.OnTextChanged(BmpField::kWorkpieceY, "30");
    EXPECT_EQ(Text(BmpField::kWorkpieceX), "40.0");
    // Text that is no number recomputes nothing.
    model.OnTextChanged(BmpField::kWorkpieceX, "-");
    // The height still reads "30" and not "30.0": text typed by the user is left as typed until
    // something recomputes or limits that field.
    EXPECT_EQ(Text(BmpField::kWorkpieceY), "30");
    // Without keep aspect the sizes are free.
    model.OnKeepAspectChanged(false);
    model.OnTextChanged(BmpField::kWorkpieceX, "100");
    EXPECT_EQ(Text(BmpField::kWorkpieceY), "30");
    // Checking it again takes the height from the width.
    model.OnKeepAspectChanged(true);
    EXPECT_EQ(Text(BmpField::kWorkpieceY), "75.0");
}

// The size follows from pixels divided by the file's resolution. While that holds, the size
// entries and the keep aspect box are locked, because either could contradict the computed size.
TEST_F(BitmapImportModelTest, OriginalSizeTakesTheFilesResolution)
{
    BitmapImportModel& model = Open("", 1500, 1000, {300, 300, ImageResolution::Unit::kInches});
    model.OnOriginalSizeChanged(true);
    // 1500 pixels / 300 per inch * 25.4 = 127 mm, and 1000 / 300 * 25.4 = 84.67 mm after rounding.
    EXPECT_EQ(Text(BmpField::kWorkpieceX), "127.0");
    EXPECT_EQ(Text(BmpField::kWorkpieceY), "84.67");
    EXPECT_FALSE(model.Form().sizeEntriesEnabled);
    EXPECT_TRUE(model.Form().keepAspect);
    EXPECT_FALSE(model.Form().keepAspectEnabled);
    model.OnOriginalSizeChanged(false);
    EXPECT_TRUE(model.Form().sizeEntriesEnabled);
    EXPECT_TRUE(model.Form().keepAspectEnabled);
    EXPECT_TRUE(model.Form().keepAspect);

    // Switched on with keep aspect off: the box is shown checked.
    BitmapImportModel& off =
        Open("BMP_keepAspect=0\r\n", 1500, 1000, {300, 300, ImageResolution::Unit::kInches});
    EXPECT_FALSE(off.Form().keepAspect);
    off.OnOriginalSizeChanged(true);
    EXPECT_TRUE(off.Form().keepAspect);
    // The checked box is a matter of display; the stored choice stays off, so the user's own
    // setting is not lost through original size.
    EXPECT_FALSE(off.settings.BMP_keepAspect);

    // 1500 pixels / 100 per centimetre = 15 cm, that is 150 mm.
    Open("", 1500, 1000, {100, 100, ImageResolution::Unit::kCentimetres}).OnOriginalSizeChanged(true);
    EXPECT_EQ(Text(BmpField::kWorkpieceX), "150.0");

    // No resolution, or another unit: nothing changes.
    for (const ImageResolution r :
         {ImageResolution{}, ImageResolution{0, 300, ImageResolution::Unit::kInches},
          ImageResolution{300, 300, ImageResolution::Unit::kNone}}) {
        // Typing 60 gives the height 60 * 1000 / 1500 = 40. If the unusable resolution were
        // applied after all, both texts would change. One missing axis, as in {0, 300}, is enough
        // to refuse it.
        BitmapImportModel& none = Open("", 1500, 1000, r);
        none.OnTextChanged(BmpField::kWorkpieceX, "60");
        none.OnOriginalSizeChanged(true);
        EXPECT_EQ(Text(BmpField::kWorkpieceX), "60");
        EXPECT_EQ(Text(BmpField::kWorkpieceY), "40.0");
        EXPECT_TRUE(none.Form().sizeEntriesEnabled);
        EXPECT_TRUE(none.Form().keepAspectEnabled);
    }
}

// Typing stores raw values, even ones out of range, so that a half-typed number is not corrected
// under the user's hands. ClampFields then limits each field and writes the result to both the
// form and the settings.
TEST_F(BitmapImportModelTest, StartReadsEveryFieldLimitedToItsRange)
{
    BitmapImportModel& model = Open("");
    model.OnTextChanged(BmpField::kWorkFeed, "0");
    model.OnTextChanged(BmpField::kLineDist, "0.001");
    model.OnTextChanged(BmpField::kPwrSkip, "25");
    model.OnTextChanged(BmpField::kGamma, "x");
    // Between keystrokes the value is used as typed.
    EXPECT_EQ(model.settings.BMP_workFeed, 0.0);
    model.ClampFields();
    EXPECT_EQ(Text(BmpField::kWorkFeed), "1.0");
    EXPECT_EQ(Text(BmpField::kLineDist), "0.01");
    EXPECT_EQ(Text(BmpField::kPwrSkip), "20.0");
    // Text that is no number ends at the field's lower limit, here 0.2, not at the default 2.0
    // that loading a bad key gives.
    EXPECT_EQ(Text(BmpField::kGamma), "0.2");
    EXPECT_EQ(model.settings.BMP_workFeed, 1.0);
    EXPECT_EQ(model.settings.BMP_lineDist, 0.01);
    EXPECT_EQ(model.settings.BMP_pwrSkip, 20.0);
    EXPECT_EQ(model.settings.BMP_gamma, 0.2);
    // The delay time typed before stays; its distance follows the corrected feed.
    EXPECT_NEAR(model.settings.BMP_calibOffs, 15.0, 1e-9);
    // 2 * 15 * 1 / 60000 = 0.0005 at the corrected feed of 1. The feed has to be limited before
    // this distance is derived from it.
    EXPECT_EQ(Text(BmpField::kDelayCalib), "0.0005");
}

// The history holds six pictures, and Push drops the oldest when full. StepBack returns false at
// the first slot. The caller then answers with AtFirst: a picture replaces the first slot, and
// nullopt keeps it and disables Undo until the next Push.
TEST(ImageHistoryTest, SixSlotsAndTheUndoRule)
{
    ImageHistory<std::string> history("loaded");
    // Undo is enabled although there is no earlier step, because at the first slot it leads to the
    // AtFirst answer.
    EXPECT_TRUE(history.UndoEnabled());
    for (const char* step : {"1", "2", "3", "4", "5", "6"})
        history.Push(step);
    // The loaded picture plus six steps make seven, one more than fits, so "6" sits in the last
    // slot, index 5, and "1" has moved to index 0.
    EXPECT_EQ(history.Index(), 5);
    EXPECT_EQ(history.Current(), "6");
    for (const char* back : {"5", "4", "3", "2", "1"}) {
        ASSERT_TRUE(history.StepBack());
        EXPECT_EQ(history.Current(), back);
    }
    // The loaded picture was dropped; the sixth Undo asks.
    EXPECT_FALSE(history.StepBack());
    history.AtFirst(std::nullopt);
    EXPECT_EQ(history.Current(), "1");
    EXPECT_FALSE(history.UndoEnabled());
    history.Push("7");
    EXPECT_TRUE(history.UndoEnabled());
    // A Push after stepping back goes right behind the current picture: "7" takes index 1, where
    // "2" was, instead of being appended behind "6".
    EXPECT_EQ(history.Index(), 1);
    ASSERT_TRUE(history.StepBack());
    EXPECT_FALSE(history.StepBack());
    history.AtFirst(std::string("loaded"));
    EXPECT_EQ(history.Current(), "loaded");
}

// Angles above 360 are reduced by full turns, while 360 itself stays a full turn instead of
// becoming 0. Zero, negative and non-finite angles give an empty optional.
TEST(BitmapRulesTest, RotationAngles)
{
    // EXPECT_DOUBLE_EQ allows just a few units in the last place, so the expected value must use
    // the same shortened pi as the code; a more exact pi would fail.
    EXPECT_DOUBLE_EQ(*RotationRadians(450), 90.0 / 180.0 * 3.1415925);
    EXPECT_DOUBLE_EQ(*RotationRadians(360), 360.0 / 180.0 * 3.1415925);
    EXPECT_DOUBLE_EQ(*RotationRadians(30), 30.0 / 180.0 * 3.1415925);
    for (double none : {0.0, -90.0, TextToDoubleOr0(""), std::nan(""), HUGE_VAL})
        EXPECT_FALSE(RotationRadians(none)) << none;
}

TEST(BitmapRulesTest, PreviewScaleAndPickedPixel)
{
    // The zoom is the smaller of the two side ratios, capped at 1 so that small pictures are not
    // enlarged: min(400 / 1000, 400 / 500) = 0.4.
    EXPECT_DOUBLE_EQ(FitZoom(400, 400, 1000, 500), 0.4);
    EXPECT_DOUBLE_EQ(FitZoom(400, 400, 200, 100), 1.0);
    EXPECT_DOUBLE_EQ(FitZoom(400, 400, 300, 800), 0.5);
    // At 0.5 a 100 x 80 picture shows as 50 x 40.
    EXPECT_EQ(PixelAt({10, 20}, 0.5, 100, 80)->x, 20);
    EXPECT_EQ(PixelAt({10, 20}, 0.5, 100, 80)->y, 40);
    EXPECT_EQ(PixelAt({49, 39}, 0.5, 100, 80)->x, 98);
    // 50 / 0.5 = 100 is one past the last column, 99; the right and bottom edges of the shown
    // picture no longer belong to it.
    EXPECT_FALSE(PixelAt({50, 10}, 0.5, 100, 80));
    EXPECT_FALSE(PixelAt({10, 40}, 0.5, 100, 80));
    EXPECT_FALSE(PixelAt({-1, 10}, 0.5, 100, 80));
}

// The two corners are preview points in either order; they are divided by the zoom, sorted and
// limited to the picture. Right and bottom name the last pixel inside, so a width is right - left
// + 1.
TEST(BitmapRulesTest, CropCornersInPicturePixels)
{
    const auto check = [](PixelRect r, int left, int top, int right, int bottom) {
        EXPECT_EQ(r.left, left);
        EXPECT_EQ(r.top, top);
        EXPECT_EQ(r.right, right);
        EXPECT_EQ(r.bottom, bottom);
    };
    check(CropRect({10, 20}, {30, 40}, 0.5, 200, 200), 20, 40, 60, 80);
    check(CropRect({30, 40}, {10, 20}, 0.5, 200, 200), 20, 40, 60, 80);
    const PixelRect past = CropRect({10, 10}, {300, 250}, 1.0, 100, 80);
    check(past, 10, 10, 99, 79);
    // 99 - 10 + 1 = 90; the corner at 300 was limited to the last column, 99.
    EXPECT_EQ(past.Width(), 90);
    EXPECT_EQ(past.Height(), 70);
    const PixelRect click = CropRect({5, 6}, {5, 6}, 1.0, 100, 80);
    EXPECT_EQ(click.Width(), 1);
    EXPECT_EQ(click.Height(), 1);
    check(CropRect({-5, -7}, {3, 4}, 1.0, 100, 80), 0, 0, 3, 4);
    // A zoom of 0 cannot be divided by, so the result is the rectangle of zeros.
    check(CropRect({10, 20}, {30, 40}, 0.0, 100, 80), 0, 0, 0, 0);
}

// A mode is armed, waits for the mouse action that completes it, and is disarmed by completing.
// Mono needs a release on the picture, crop needs a press followed by a release.
TEST(BitmapRulesTest, PreviewModesCompleteOnlyOnWhatTheyWaitFor)
{
    PreviewModes modes;
    EXPECT_EQ(modes.LeftUp({1, 1}, 1.0, 10, 10), PreviewModes::Done::kNothing);

    modes.ArmMono();
    EXPECT_TRUE(modes.Armed());
    // Beside the shown picture: still waiting.
    EXPECT_EQ(modes.LeftUp({30, 3}, 0.5, 40, 40), PreviewModes::Done::kNothing);
    EXPECT_TRUE(modes.Armed());
    EXPECT_EQ(modes.LeftUp({5, 3}, 0.5, 40, 40), PreviewModes::Done::kMono);
    EXPECT_EQ(modes.PickedPixel().x, 10);
    EXPECT_EQ(modes.PickedPixel().y, 6);
    EXPECT_FALSE(modes.Armed());

    modes.ArmCrop();
    // A release without a press in the mode keeps waiting.
    EXPECT_EQ(modes.LeftUp({5, 5}, 1.0, 40, 40), PreviewModes::Done::kNothing);
    EXPECT_FALSE(modes.Move({6, 6}));
    modes.LeftDown({2, 3});
    EXPECT_TRUE(modes.Dragging());
    EXPECT_TRUE(modes.Move({8, 9}));
    EXPECT_EQ(modes.Corner2().x, 8);
    // The release point itself becomes the second corner: bottom is 13, not the 9 of the last
    // Move.
    EXPECT_EQ(modes.LeftUp({12, 13}, 1.0, 40, 40), PreviewModes::Done::kCrop);
    EXPECT_EQ(modes.Crop().left, 2);
    EXPECT_EQ(modes.Crop().bottom, 13);
    EXPECT_FALSE(modes.Armed());

    modes.ArmCrop();
    modes.LeftDown({2, 3});
    // Disarming during a drag must also forget the press; otherwise the release that follows would
    // still complete a crop.
    modes.Disarm();
    EXPECT_FALSE(modes.Dragging());
    EXPECT_EQ(modes.LeftUp({12, 13}, 1.0, 40, 40), PreviewModes::Done::kNothing);
}

} // namespace
} // namespace talvex

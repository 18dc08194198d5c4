// "Rotation" in a real window on a machine with A and C: the angle it is given on the workpiece
// gauge and the picture, the steps through its buttons, the axes offered, and the picture's place
// when the file is missing.
#include "ui/dialogs/operation/RotateDialog.h"

#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "support/AxisLetterCodes.h"
#include "support/TempConfigDir.h"
#include "ui/widgets/AngularMeter.h"
#include "ui/widgets/Pictures.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/statbmp.h>

#include <filesystem>

namespace talvex {
namespace {

namespace L = test::letters;
// These index an AxisVector, whose slots go by axis and not by the order of the axis map's list: C
// is fifth in the list SetUp builds, yet its position sits at 5. The dialog's per-axis calls count
// one higher, so A is 4 and C is 6 there.
constexpr int kAxisA = 3, kAxisC = 5;

// Delivers the click straight to the button's handler, so the result is there for the next check
// without an event loop. The ASSERT leaves only this helper: after a wrong name the calling test
// still runs on, with that step not taken.
void Press(wxDialog& dialog, const char* name)
{
    wxWindow* button = wxWindow::FindWindowByName(name, &dialog);
    ASSERT_NE(button, nullptr) << name;
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

// The opaque part of the preview: its width and height.
wxSize OpaqueExtent(const wxStaticBitmap& preview)
{
    const wxImage image = preview.GetBitmap().ConvertToImage();
    // The bounds start inside out, so the first opaque pixel sets all four. If right is still -1
    // after the loops, no pixel was opaque.
    int left = image.GetWidth(), right = -1, top = image.GetHeight(), bottom = -1;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.HasAlpha() && image.GetAlpha(x, y) > 128) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    // Both edges are included, hence the + 1: opaque columns 10 to 12 give a width of 3.
    return right < 0 ? wxSize(0, 0) : wxSize(right - left + 1, bottom - top + 1);
}

// The share of the preview's opaque pixels that are opaque in the expected picture too.
double OpaqueOverlap(const wxStaticBitmap& preview, const wxImage& expected)
{
    // Alpha is read here without asking for it first, so both images need an alpha channel, and
    // the expected one must be at least as large as the preview.
    const wxImage image = preview.GetBitmap().ConvertToImage();
    int opaque = 0, shared = 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (image.GetAlpha(x, y) > 128) {
                ++opaque;
                shared += expected.GetAlpha(x, y) > 128 ? 1 : 0;
            }
    // An empty preview counts as no overlap, which avoids dividing by zero and makes a blank
    // picture fail the "greater than" check.
    return opaque == 0 ? 0 : static_cast<double>(shared) / opaque;
}

class RotateDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The picture is copied into the test's own resources, so a test can delete it without
        // touching the source tree.
        std::filesystem::create_directories(dirs_.Resources() / "images");
        std::filesystem::copy_file(std::filesystem::path(TALVEX_SOURCE_RESOURCES) / "images" / "ABC.png",
                                   dirs_.Resources() / "images" / "ABC.png");
        // The real machine state is shared by the whole process; TearDown puts this position back.
        realPosition_ = RealState().GetPosition();
        GetAxisMap().Build({L::X, L::Y, L::Z, L::A, L::C}, kMillingMachine, GetAxisParameters());
        AxisVector position;
        position[kAxisA] = 10;
        position[kAxisC] = 359.5;
        RealState().SetPosition(position);
        // The selected axis outlives the model that chose it: this temporary is gone at once, yet
        // the next dialog opens on C. Choosing here keeps a test from starting with the axis an
        // earlier one left.
        RotationModel({0.0, 0.0, 0.0}).Choose("C");
    }
    void TearDown() override
    {
        RealState().SetPosition(realPosition_);
        GetAxisMap() = AxisMap{};
        GetAxisParameters() = AxisParameters{};
    }

    test::TempConfigDir dirs_;
    AxisVector realPosition_;
};

TEST_F(RotateDialogTest, ShowsTheAngleItIsGivenAndTheAxesOfTheMachine)
{
    RotateDialog dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Rotation");
    EXPECT_EQ(dialog.GetName(), "id");
    EXPECT_EQ(dynamic_cast<wxButton*>(dialog.FindWindow(wxID_OK))->GetLabel(), "Execute");
    dialog.SetAngle(-30);
    EXPECT_EQ(dialog.WorkpieceGauge()->GetValue(), -30);
    dialog.SetAngle(359.9);
    // The workpiece gauge drops the fraction, 359.9 to 359, while the axis gauge below rounds. It
    // also keeps the sign of -30 instead of wrapping it.
    EXPECT_EQ(dialog.WorkpieceGauge()->GetValue(), 359);
    // SetAngle sets the starting point and does not count as a change; a step button does.
    EXPECT_FALSE(dialog.IsAngleChanged());

    wxChoice* choice = dialog.AxisChoice();
    ASSERT_EQ(choice->GetCount(), 2U);
    EXPECT_EQ(choice->GetString(0), "A");
    EXPECT_EQ(choice->GetString(1), "C");
    EXPECT_EQ(choice->GetStringSelection(), "C");
    EXPECT_EQ(dialog.AxisGauge()->GetValue(), 360) << "359.5 rounds up";

    // The choice's selection picks the axis the steps turn.
    choice->SetSelection(0);
    // SetSelection sends no event in wxWidgets, so the dialog hears of the new axis only through
    // this one.
    wxCommandEvent chosen(wxEVT_CHOICE, choice->GetId());
    chosen.SetEventObject(choice);
    chosen.SetString("A");
    choice->GetEventHandler()->ProcessEvent(chosen);
    EXPECT_EQ(dialog.AxisGauge()->GetValue(), 10);
    Press(dialog, "ID_AM90");
    // 10 - 90 = -80, which the gauge shows as -80 + 360 = 280. The model keeps the unwrapped -80,
    // checked below along with the step of -90.
    EXPECT_EQ(dialog.AxisGauge()->GetValue(), 280);
    EXPECT_TRUE(dialog.IsAxisChanged(4));
    EXPECT_FALSE(dialog.IsAxisChanged(6));
    EXPECT_DOUBLE_EQ(dialog.GetAxisAngle(4), -80);
    EXPECT_DOUBLE_EQ(dialog.GetAxisStep(4), -90);
}

TEST_F(RotateDialogTest, StepsTurnTheNeedleAndThePicture)
{
    RotateDialog dialog(nullptr);
    dialog.SetAngle(0);
    // The unturned picture is the yardstick: the letters are wider than high, so a quarter turn
    // shows in the extents.
    const wxSize flat = OpaqueExtent(*dialog.Preview());
    EXPECT_GT(flat.x, flat.y) << "the letters side by side";
    EXPECT_EQ(dialog.Preview()->GetBitmap().GetSize(), wxSize(64, 64));

    Press(dialog, "ID_WP90");
    EXPECT_EQ(dialog.WorkpieceGauge()->GetValue(), 90);
    EXPECT_EQ(dialog.WorkpieceGauge()->Scale().AngleOf(90), 90) << "the needle points up";
    const wxSize turned = OpaqueExtent(*dialog.Preview());
    // Anticlockwise, as the needle turns: "A" at the bottom.
    const wxImage source = LoadPictureImage(RotateDialog::PictureFile());
    // (Turned about a point and smoothed, the letters shift by a pixel: not all of them overlap.)
    EXPECT_GT(OpaqueOverlap(*dialog.Preview(), source.Rotate90(false)), 0.8);
    // The extents alone can't tell the two directions apart, as both swap width and height. The
    // clockwise picture must therefore fit clearly worse than the anticlockwise one.
    EXPECT_LT(OpaqueOverlap(*dialog.Preview(), source.Rotate90(true)), 0.75);
    EXPECT_NEAR(turned.x, flat.y, 2);
    EXPECT_NEAR(turned.y, flat.x, 2);
    EXPECT_EQ(dialog.Preview()->GetBitmap().GetSize(), wxSize(64, 64));
    EXPECT_TRUE(dialog.IsAngleChanged());

    // Each press turns by 15 degrees, whatever the button's name suggests: 90, 75, 60.
    Press(dialog, "ID_WM30");
    Press(dialog, "ID_WM30");
    EXPECT_EQ(dialog.GetAngle(), 60);
    Press(dialog, "ID_BUTTON1");
    EXPECT_EQ(dialog.GetAngle(), 0);
    // Compared without tolerance, so a picture turned again from its already smoothed copy, rather
    // than from the source, would be likely to show here.
    EXPECT_EQ(OpaqueExtent(*dialog.Preview()), flat);
}

TEST_F(RotateDialogTest, AMissingPictureLeavesAnEmptyPlace)
{
    // Removed before the dialog is built, so it never has a picture to load.
    std::filesystem::remove(dirs_.Resources() / "images" / "ABC.png");
    RotateDialog dialog(nullptr);
    dialog.SetAngle(45);
    Press(dialog, "ID_WP30");
    // One step of 15 from 45. The angle goes on working without the picture, and the preview stays
    // 64 by 64 but fully transparent.
    EXPECT_EQ(dialog.WorkpieceGauge()->GetValue(), 60);
    EXPECT_EQ(dialog.Preview()->GetBitmap().GetSize(), wxSize(64, 64));
    EXPECT_EQ(OpaqueExtent(*dialog.Preview()), wxSize(0, 0));
}

TEST_F(RotateDialogTest, WithoutRotaryAxesTheAxisGroupIsDisabled)
{
    // Replaces the map from SetUp, which had A and C. The C chosen there must not survive: the
    // selected axis reads 0, and the gauge shows 0 although C's slot still holds 359.5.
    GetAxisMap().Build({L::X, L::Y, L::Z}, kMillingMachine, GetAxisParameters());
    RotateDialog dialog(nullptr);
    EXPECT_EQ(dialog.AxisChoice()->GetCount(), 0U);
    EXPECT_FALSE(dialog.AxisChoice()->IsEnabled());
    for (const char* name : {"ID_AM90", "ID_AM30", "ID_AP30", "ID_AP90"})
        EXPECT_FALSE(wxWindow::FindWindowByName(name, &dialog)->IsEnabled()) << name;
    EXPECT_EQ(RotationModel::SelectedAxis(), 0);
    EXPECT_EQ(dialog.AxisGauge()->GetValue(), 0);
}

} // namespace
} // namespace talvex

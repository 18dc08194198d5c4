// "Workpiece Offsets", "Axis Compensation Matrix" and "Maintenance Mode" in real windows: the
// letters and units of the axis map, the keys each field refuses, fields read clamped on "Save",
// and the maintenance warning's confirmation, picture and heading.
#include "ui/dialogs/operation/MaintenanceDialog.h"
#include "ui/dialogs/operation/MatrixDialog.h"
#include "ui/dialogs/operation/OffsetDialog.h"

#include "machine/MachineStateFixture.h"
#include "support/AxisLetterCodes.h"
#include "support/ModalScript.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/listbox.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>

namespace talvex::test {
namespace {

namespace L = letters;

// Shown and typed into, then ended with the button.
int RunMachineDialog(wxDialog& dialog, std::vector<ModalStep> steps, int button)
{
    // The window has to be on the screen before the steps type or click. The button comes last, so
    // steps must leave the dialog open and the button enabled, or the run cannot end as asked.
    std::vector<ModalStep> all{WaitFor([&dialog] { return dialog.IsShownOnScreen(); })};
    for (ModalStep& step : steps)
        all.push_back(std::move(step));
    all.push_back(Press(dialog, button));
    return RunModal(dialog, std::move(all));
}

void SelectOffsetRow(OffsetDialog& dialog, int row)
{
    // SetSelection alone sends no event, so the one a click would send is built by hand. It makes
    // the dialog switch its fields to the new row.
    dialog.List()->SetSelection(row);
    wxCommandEvent event(wxEVT_LISTBOX, dialog.List()->GetId());
    event.SetEventObject(dialog.List());
    event.SetInt(row);
    dialog.List()->GetEventHandler()->ProcessEvent(event);
}

class OffsetDialogTest : public MachineStateFixture {
protected:
    void SetUp() override
    {
        // The fixture has to prepare the shared machine state first; the axis map and limits below
        // are then laid over it.
        MachineStateFixture::SetUp();
        GetAxisMap().Build({L::X, L::Y, L::Z, L::A}, kMillingMachine, GetAxisParameters());
        for (AxisRecord& axis : GetAxisParameters().Axes) {
            // The same travel for all axes. These are the limits the key test meets on the park
            // position row.
            axis.MinPosition = -100;
            axis.MaxPosition = 400;
        }
        // Offset 0 is the G54 row. A value other than 0 lets the tests tell a stored 0 from an
        // untouched entry.
        GetAxisParameters().Offsets[0] = Axes({12.5});
        RealState().SetCurrOffsetFromFile(0);
    }
};

TEST_F(OffsetDialogTest, RowsShowTheLettersAndUnitsOfTheAxisMap)
{
    OffsetDialog dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Workpiece Offsets");
    EXPECT_EQ(dynamic_cast<wxButton*>(dialog.FindWindow(wxID_OK))->GetLabel(), "Save");
    ASSERT_EQ(dialog.List()->GetCount(), 7u);
    EXPECT_EQ(dialog.List()->GetString(0), "G54");
    EXPECT_EQ(dialog.List()->GetString(6), "Park position");
    EXPECT_EQ(dialog.List()->GetSelection(), 0);
    // The map decides which index a letter gets, so it is asked rather than assumed.
    const int a = GetAxisMap().AxisOfLetter(L::A);
    EXPECT_EQ(dialog.Letter(0)->GetLabel(), "X");
    EXPECT_EQ(dialog.Unit(0)->GetLabel(), "mm");
    EXPECT_EQ(dialog.Letter(a)->GetLabel(), "A");
    EXPECT_EQ(dialog.Unit(a)->GetLabel(), "^0");
    int unused = 0;
    // Stops at the first axis the map does not use. Four letters were given to the map, and its
    // field must be there but blank of unit and closed to typing.
    while (GetAxisMap().IsAxisUsed(unused))
        ++unused;
    EXPECT_EQ(dialog.Unit(unused)->GetLabel(), "");
    EXPECT_FALSE(dialog.Field(unused)->IsEnabled());
    EXPECT_EQ(dialog.Field(unused)->GetValue(), "0.0");
    EXPECT_EQ(dialog.Field(0)->GetValue(), "12.5");
    // The names do not follow the field index: field 0 ends in 1 and field 8 in 2.
    EXPECT_EQ(dialog.Field(0)->GetName(), "ID_TEXTCTRL1");
    EXPECT_EQ(dialog.Field(8)->GetName(), "ID_TEXTCTRL2");
}

TEST_F(OffsetDialogTest, KeysStayInsideTheRangeOfTheRowShown)
{
    OffsetDialog dialog(nullptr);
    // The third argument of TypeOver is the text that must be left. On G54 the eighth digit is
    // refused, and the comment stops at 20 letters. On the park row the axis limits of -100 and
    // 400 hold: 45 stays because 450 would be too large, and -100 stays because -1005 would be too
    // small.
    const int result =
        RunMachineDialog(dialog,
                         Steps({TypeOver(dialog.Field(0), "10000005", "1000000"),
                                TypeOver(dialog.Comment(), "abcdefghijklmnopqrstu", "abcdefghijklmnopqrst"),
                                {Do([&dialog] { SelectOffsetRow(dialog, 6); })},
                                TypeOver(dialog.Field(1), "450", "45"),
                                TypeOver(dialog.Field(2), "-1005", "-100")}),
                         wxID_CANCEL);
    EXPECT_EQ(result, wxID_CANCEL);
    // The park position is still the row shown, and it can be neither put to use nor given a
    // comment.
    EXPECT_FALSE(dialog.UseButton()->IsEnabled());
    EXPECT_FALSE(dialog.Comment()->IsEnabled());
    EXPECT_DOUBLE_EQ(GetAxisParameters().Offsets[0][0], 12.5) << "Cancel stores nothing";
}

// A field never holds the dialog: an emptied one reads as 0 on "Save".
TEST_F(OffsetDialogTest, SaveWithAnEmptiedFieldEndsTheDialog)
{
    OffsetDialog dialog(nullptr);
    // The field is left empty and focused, so Save meets it in that state.
    const int result = RunMachineDialog(dialog, {Do([&dialog] {
                                            dialog.Field(0)->SetFocus();
                                            dialog.Field(0)->Clear();
                                        })},
                                        wxID_OK);
    ASSERT_EQ(result, wxID_OK);
    // Called after the dialog has ended, while its object and fields still exist. The 12.5 from
    // SetUp must now be 0, in memory as well as in the file.
    EXPECT_TRUE(dialog.SaveOffsets());
    EXPECT_EQ(GetAxisParameters().Offsets[0][0], 0.0);
    EXPECT_NE(OnDisk().find("OffsetG54_00=0.0"), std::string::npos);
}

TEST(MatrixDialog, DiagonalAndCouplingFieldsRefuseKeysOutsideTheirRanges)
{
    MatrixDialog dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Axis Compensation Matrix");
    // A new dialog holds the identity matrix. Fields 0, 4 and 8 are the diagonal, the others the
    // coupling terms.
    EXPECT_EQ(dialog.Field(0)->GetValue(), "1.0");
    EXPECT_EQ(dialog.Field(1)->GetValue(), "0.0");
    EXPECT_EQ(dialog.Field(4)->GetName(), "ID_TEXTCTRL5");
    EXPECT_GE(dialog.ResetButton()->GetSize().x, dialog.ResetButton()->GetBestSize().x) << "its label fits";
    // A key is refused as soon as the text would leave the range: 1.5 stops at "1." on the
    // diagonal, 0.5 at "0." in a coupling field, and the minus never gets in. The emptied field 8
    // is filled with 0.99 once the focus moves on to field 2, which is why the script waits for
    // that text.
    const int result =
        RunMachineDialog(dialog,
                         Steps({TypeOver(dialog.Field(0), "1.5", "1."),
                                TypeOver(dialog.Field(1), "0.5", "0."),
                                TypeOver(dialog.Field(4), "-1", "1"),
                                {Do([&dialog] { dialog.Field(8)->Clear(); })},
                                TypeOver(dialog.Field(8), "", ""),
                                {Do([&dialog] { dialog.Field(2)->SetFocus(); }),
                                 WaitFor([&dialog] { return dialog.Field(8)->GetValue() == "0.99"; })}}),
                         wxID_OK);
    EXPECT_EQ(result, wxID_OK);
    const Matrix3x3 matrix = dialog.GetMatrix();
    // The text left in field 0 is "1.", which reads as 1.
    EXPECT_DOUBLE_EQ(matrix.GetEntry(0), 1.0);
    EXPECT_DOUBLE_EQ(matrix.GetEntry(8), 0.99);

    // Puts 0.99 back into field 8, so the 1.0 after the reset can only come from the button.
    dialog.SetMatrix(matrix);
    ClickButton(dialog.ResetButton());
    EXPECT_EQ(dialog.Field(8)->GetValue(), "1.0");
}

class MaintenanceDialogTest : public ::testing::Test {
protected:
    // Gives each test its own empty resource folder, so whether the picture exists is up to the
    // test.
    TempConfigDir dirs_;
};

TEST_F(MaintenanceDialogTest, OkFollowsTheConfirmationBox)
{
    MaintenanceDialog dialog(nullptr);
    EXPECT_EQ(dialog.GetTitle(), "Maintenance Mode");
    // Each flag becomes true only if its step runs and finds the expected state; a step left out
    // fails the checks below.
    bool disabledFirst = false, enabledWhenTicked = false, disabledAgain = false;
    const int result = RunMachineDialog(
        dialog,
        {Do([&] { disabledFirst = !dialog.OkButton()->IsEnabled(); }), Click(dialog.ConfirmBox()),
         WaitFor([&] { return dialog.ConfirmBox()->GetValue(); }),
         Do([&] { enabledWhenTicked = dialog.OkButton()->IsEnabled(); }), Click(dialog.ConfirmBox()),
         WaitFor([&] { return !dialog.ConfirmBox()->GetValue(); }),
         Do([&] { disabledAgain = !dialog.OkButton()->IsEnabled(); })},
        wxID_CANCEL);
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_TRUE(disabledFirst);
    EXPECT_TRUE(enabledWhenTicked);
    EXPECT_TRUE(disabledAgain);
    // The box was ticked and unticked again: only its last state counts.
    EXPECT_FALSE(dialog.IsConfirmed());
}

TEST_F(MaintenanceDialogTest, ThePictureAndAReadableHeading)
{
    {
        MaintenanceDialog dialog(nullptr); // no picture in the resources
        EXPECT_FALSE(dialog.Picture()->GetBitmap().IsOk());
    }
    // copy_file does not create folders, so this one has to exist first. The picture must be in
    // place before the second dialog is built, as its bitmap is checked straight after
    // construction.
    std::filesystem::create_directories(dirs_.Resources() / "images");
    std::filesystem::copy_file(std::filesystem::path(TALVEX_SOURCE_RESOURCES) / "images" / "attention.png",
                               dirs_.Resources() / "images" / "attention.png");
    MaintenanceDialog dialog(nullptr);
    EXPECT_EQ(dialog.Picture()->GetBitmap().GetSize(), wxSize(48, 48));
    const wxFont heading = dialog.Heading()->GetFont();
    EXPECT_EQ(heading.GetWeight(), wxFONTWEIGHT_BOLD);
    EXPECT_GE(heading.GetFractionalPointSize(), dialog.GetFont().GetFractionalPointSize());
    // At least one line of text high, so the layout has not squeezed the heading.
    EXPECT_GE(dialog.Heading()->GetSize().GetHeight(), dialog.ConfirmBox()->GetCharHeight());
}

} // namespace
} // namespace talvex::test

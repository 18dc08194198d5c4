// The two milling wizard forms in a real window: the menu's picture buttons and labels, which a
// press leaves open and only Cancel ends, and the face-milling form's fields, of which the tool
// fields stay disabled whatever the operator picks, ended with OK.
#include "ui/dialogs/import/MillWizards.h"
#include "ui/dialogs/import/WizPlanen.h"

#include "support/ModalScript.h"
#include "support/TempConfigDir.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/image.h>
#include <wx/radiobut.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <filesystem>
#include <string>
#include <vector>

namespace talvex {
namespace {

using test::Click;
using test::Do;
using test::Press;
using test::RunModal;
using test::WaitFor;

// Processes a button event directly, without mouse or focus. The handlers have run by the time
// this returns, so a check may follow at once.
void Pushed(wxWindow* button)
{
    wxCommandEvent click(wxEVT_BUTTON, button->GetId());
    click.SetEventObject(button);
    button->GetEventHandler()->ProcessEvent(click);
}

// A picture of the given size below the resources' "Wizards" folder.
void WritePicture(const test::TempConfigDir& dirs, const char* name, int width, int height)
{
    // The folder has to exist before saving, and saving needs a JPEG handler, which is registered
    // just once per process.
    std::filesystem::create_directories(dirs.Resources() / "Wizards");
    if (!wxImage::FindHandler(wxBITMAP_TYPE_JPEG))
        wxInitAllImageHandlers();
    wxImage image(width, height);
    image.SetRGB(wxRect(0, 0, width, height), 40, 90, 170);
    // A failure here ends this helper but not the calling test, which goes on to its own bitmap
    // checks.
    ASSERT_TRUE(image.SaveFile((dirs.Resources() / "Wizards" / name).string(), wxBITMAP_TYPE_JPEG));
}

TEST(MillWizards, EightPictureButtonsThatOnlyCancelEnds)
{
    test::TempConfigDir dirs;
    // Written before the menu is constructed, since the bitmaps are checked straight after
    // construction with no loading step between.
    WritePicture(dirs, "btnplanen.jpg", 48, 40);
    MillWizards menu(nullptr);
    EXPECT_EQ(menu.GetTitle(), "Milling Wizards");
    EXPECT_EQ(menu.FindWindow(wxID_OK), nullptr);
    // In the order of the menu's array, not of the numbers in the names. Index k ties name and
    // label together: 0 is "ID_BITMAPBUTTON9" with "Planfräsen", 1 is "ID_BITMAPBUTTON7" with
    // "Inner circle contour".
    const std::vector<std::string> buttons = {"ID_BITMAPBUTTON9", "ID_BITMAPBUTTON7", "ID_BITMAPBUTTON1",
                                              "ID_BITMAPBUTTON3", "ID_BITMAPBUTTON4", "ID_BITMAPBUTTON5",
                                              "ID_BITMAPBUTTON6", "ID_BITMAPBUTTON8"};
    const std::vector<std::string> labels = {"Planfräsen",           "Inner circle contour",  "outer circle contour",
                                             "Inner polygon contour", "outer polygon contour", "Polygon pocket",
                                             "Drill list",            "Drill figure"};
    for (int k = 0; k < MillWizards::kWizardCount; ++k) {
        const wxBitmapButton* button = menu.Buttons()[static_cast<std::size_t>(k)];
        EXPECT_EQ(button->GetName(), buttons[static_cast<std::size_t>(k)]);
        EXPECT_EQ(menu.Labels()[static_cast<std::size_t>(k)]->GetLabel().utf8_string(),
                  labels[static_cast<std::size_t>(k)]);
        // Only the face-milling picture exists; "BtnKreisTasche.jpg" is missing.
        EXPECT_EQ(button->GetBitmap().IsOk(), k == 0) << buttons[static_cast<std::size_t>(k)];
    }
    // The picture keeps the size it was written with; it is not scaled to the button.
    EXPECT_EQ(menu.Buttons()[0]->GetBitmap().GetSize(), wxSize(48, 40));

    // The steps are collected first and run inside the modal loop. One check after the eight
    // presses covers them together, and the result then has to come from the Cancel press.
    std::vector<test::ModalStep> steps;
    for (wxBitmapButton* button : menu.Buttons())
        steps.push_back(Do([button] { Pushed(button); }));
    steps.push_back(Do([&menu] { EXPECT_TRUE(menu.IsModal()) << "a press leaves it open"; }));
    steps.push_back(Press(menu, wxID_CANCEL));
    EXPECT_EQ(RunModal(menu, steps), wxID_CANCEL);
}

TEST(WizPlanen, ToolFieldsStayDisabledAndOkEndsIt)
{
    // The folder gets no picture here, which is why the form's bitmap is expected to be invalid
    // below.
    test::TempConfigDir dirs;
    WizPlanen form(nullptr);
    EXPECT_EQ(form.GetTitle(), "Wizard Planen");
    EXPECT_EQ(form.Offset()->GetCount(), 8U);
    EXPECT_EQ(form.Offset()->GetString(0), "no Offset (temp. Offset)");
    EXPECT_EQ(form.Offset()->GetStringSelection(), "G54");
    EXPECT_FALSE(form.Picture()->GetBitmap().IsOk()) << "no planen.jpg";
    // Fields are numbered from 1, in step with their window names, so the loop includes
    // kFieldCount.
    for (int number = 1; number <= WizPlanen::kFieldCount; ++number) {
        EXPECT_EQ(form.Field(number)->GetName(), wxString::Format("ID_TEXTCTRL%d", number));
        EXPECT_TRUE(form.Field(number)->IsEmpty());
    }
    EXPECT_FALSE(form.FromToolList()->GetValue());
    EXPECT_TRUE(form.OwnTool()->GetValue());
    EXPECT_FALSE(form.UseG43()->GetValue());

    // Called three times: after choosing the tool list, after ticking G43, and once the dialog has
    // ended.
    const auto toolFieldsDisabled = [&form] {
        EXPECT_FALSE(form.Field(7)->IsEnabled());
        EXPECT_FALSE(form.SelectTool()->IsEnabled());
        EXPECT_FALSE(form.Field(8)->IsEnabled());
    };
    // A WaitFor follows each click, so the checks run once the control has really changed and not
    // while the click is still on its way.
    const int result = RunModal(
        form, {Click(form.FromToolList()), WaitFor([&form] { return form.FromToolList()->GetValue(); }),
               Do([&form, toolFieldsDisabled] {
                   EXPECT_FALSE(form.OwnTool()->GetValue()) << "the two ways exclude each other";
                   toolFieldsDisabled();
               }),
               Click(form.UseG43()), WaitFor([&form] { return form.UseG43()->GetValue(); }),
               Do([&form, toolFieldsDisabled] {
                   // Text that is no number and a press on the code button must both leave the
                   // form open. OK then ends it with that text still in field 1, so the entry does
                   // not hold it back.
                   toolFieldsDisabled();
                   form.Field(1)->ChangeValue("not a number");
                   Pushed(form.CreateCode());
                   EXPECT_TRUE(form.IsModal());
               }),
               Press(form, wxID_OK)});
    EXPECT_EQ(result, wxID_OK);
    // The form lives on the stack, so its controls can still be read after the modal loop has
    // ended.
    toolFieldsDisabled();
}

} // namespace
} // namespace talvex

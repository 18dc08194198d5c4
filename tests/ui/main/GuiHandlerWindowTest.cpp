// The control registry on real widgets through the toolkit port.
#include "core/users/UsersFixture.h"
#include "support/GuiTest.h"
#include "ui/main/GUI_Handler.h"
#include "ui/main/WxGuiPort.h"
#include "ui/widgets/Led.h"

#include <filesystem>
#include <wx/bmpbuttn.h>
#include <wx/frame.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

namespace talvex::test {
namespace {

namespace fs = std::filesystem;
using G = GUI_Handler;

class GuiHandlerWindowTest : public UsersFixture {};

// One solid colour over the whole bitmap, so that a single pixel is enough to tell which picture a
// button shows.
wxBitmap Filled(const wxColour& colour)
{
    wxImage image(8, 8);
    image.SetRGB(wxRect(0, 0, 8, 8), colour.Red(), colour.Green(), colour.Blue());
    return wxBitmap(image);
}

// Goes through a wxImage to read the colour at (1, 1); the bitmap must therefore be valid and at
// least 2 x 2 pixels.
wxColour Pixel(const wxBitmap& bitmap)
{
    const wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(1, 1), image.GetGreen(1, 1), image.GetBlue(1, 1));
}

TEST_F(GuiHandlerWindowTest, PictureButtonsWithLedsShowTheirState)
{
    UserManagement& users = Load();
    RunInWindow([&](wxFrame& frame) {
        WxGuiPort port(&frame);
        G gui(port, nullptr, users);
        const wxColour normal(10, 20, 30), pressed(200, 100, 50), green(0, 218, 0);
        // The widgets are created with plain new because the frame, as their parent, deletes them.
        auto* button = new wxBitmapButton(&frame, wxID_ANY, Filled(normal));
        button->SetBitmapPressed(Filled(pressed));
        auto* led = new wxLed(&frame, wxID_ANY, wxColour(128, 128, 128), green, *wxBLACK);
        ASSERT_TRUE(gui.RegisterControl(G::kBitmapButton, G::KeySpindleCW, button, led));
        EXPECT_TRUE(gui.IsControlEnabled(G::KeySpindleCW));

        // One state change has to reach both registered widgets: the button takes its pressed
        // picture as its label and the LED lights up in green.
        gui.SetControlState(G::KeySpindleCW, true);
        EXPECT_EQ(Pixel(button->GetBitmapLabel()), pressed);
        EXPECT_TRUE(led->IsOn());
        EXPECT_EQ(led->ShownColour(), green);

        gui.SetControlState(G::KeySpindleCW, false);
        EXPECT_EQ(Pixel(button->GetBitmapLabel()), normal);
        // Off shows the LED's last constructor colour, black, and not the grey passed first.
        EXPECT_EQ(led->ShownColour(), *wxBLACK);

        // The event is not sent to the button. It only carries the button's id, from which the
        // registry has to find the key again.
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        EXPECT_EQ(gui.ControlKeyOfEvent(click), G::KeySpindleCW);
        gui.EnableControl(G::KeySpindleCW, false);
        EXPECT_FALSE(button->IsEnabled());
    });
}

TEST_F(GuiHandlerWindowTest, WidgetsMustBeOfTheirKindsClass)
{
    UserManagement& users = Load();
    RunInWindow([&](wxFrame& frame) {
        WxGuiPort port(&frame);
        G gui(port, nullptr, users);
        auto* slider = new wxSlider(&frame, wxID_ANY, 100, 0, 200);
        auto* text = new wxTextCtrl(&frame, wxID_ANY);
        auto* picture = new wxStaticBitmap(&frame, wxID_ANY, wxBitmap());
        EXPECT_FALSE(gui.RegisterWidget(G::kSliderWidget, G::KeyFeedSlider, text));
        EXPECT_FALSE(gui.RegisterWidget(G::kTextWidget, G::KeyToolText, slider));
        EXPECT_FALSE(gui.RegisterWidget(G::kBitmapWidget, G::KeyStatusIcon, nullptr));
        // A refused registration must leave no entry behind, whether the widget had the wrong
        // class or was null.
        EXPECT_TRUE(gui.Widgets().empty());

        EXPECT_TRUE(gui.RegisterWidget(G::kSliderWidget, G::KeyFeedSlider, slider));
        // The text control joins the slider under the same key, so a single SetWidgetValue has to
        // serve both.
        EXPECT_TRUE(gui.RegisterWidget(G::kTextWidget, G::KeyFeedSlider, text));
        EXPECT_TRUE(gui.RegisterWidget(G::kBitmapWidget, G::KeyStatusIcon, picture));
        gui.SetWidgetValue(G::KeyFeedSlider, 55.7);
        // The slider takes whole numbers and 55.7 is cut to 55, not rounded to 56, while the text
        // shows the value with three decimals.
        EXPECT_EQ(slider->GetValue(), 55);
        EXPECT_EQ(text->GetValue(), "55.700");
    });
}

TEST_F(GuiHandlerWindowTest, AnUnreadableIconLeavesItsSlotEmpty)
{
    UserManagement& users = Load();
    const fs::path images = dir_.Resources() / "images";
    fs::create_directories(images);
    // Three cases in one folder: a real picture for status 0, a file that is no picture for status
    // 1, and no file for status 2.
    fs::copy_file(fs::path(TALVEX_SOURCE_RESOURCES) / "images" / "OK_Status.png", images / "OK_Status.png");
    dir_.Write("resources/images/Reset.png", "not a picture");
    RunInWindow([&](wxFrame& frame) {
        WxGuiPort port(&frame);
        G gui(port, nullptr, users);
        auto* picture = new wxStaticBitmap(&frame, wxID_ANY, wxBitmap());
        ASSERT_TRUE(gui.RegisterWidget(G::kBitmapWidget, G::KeyStatusIcon, picture));
        gui.LoadStatusIcons();
        EXPECT_TRUE(gui.StatusIcon(0).IsOk());
        EXPECT_FALSE(gui.StatusIcon(1).IsOk()) << "damaged";
        EXPECT_FALSE(gui.StatusIcon(2).IsOk()) << "missing";
        gui.UpdateStatusText(0);
        EXPECT_TRUE(picture->GetBitmap().IsOk());
        gui.UpdateStatusText(1);
        // Status 1 has no usable icon, so the widget must end up empty instead of still showing
        // the good icon of status 0. The tooltip tells the state even without a picture.
        EXPECT_FALSE(picture->GetBitmap().IsOk());
        EXPECT_EQ(picture->GetToolTipText(), "Emergency Stop active\nplease release button at the machine");
    });
}

} // namespace
} // namespace talvex::test

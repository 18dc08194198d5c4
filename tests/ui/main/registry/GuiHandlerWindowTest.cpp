// The control registry on real widgets through the toolkit port.
#include "core/GuiParameters.h"
#include "core/users/UsersFixture.h"
#include "support/GuiTest.h"
#include "ui/main/frame/Talvex2Frame.h"
#include "ui/main/frame/WxGuiPort.h"
#include "ui/main/registry/GUI_Handler.h"
#include "ui/widgets/Led.h"

#include <dlfcn.h>
#include <filesystem>
#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>

namespace talvex::test {
namespace {

namespace fs = std::filesystem;
using G = GUI_Handler;

// Each test runs its body in a real window, because colours, tooltips and enabled states are read
// back from the widgets themselves.
class GuiHandlerWindowTest : public UsersFixture {};

// A picture of one colour lets a test tell by a single pixel which bitmap a button shows.
wxBitmap Filled(const wxColour& colour)
{
    wxImage image(8, 8);
    image.SetRGB(wxRect(0, 0, 8, 8), colour.Red(), colour.Green(), colour.Blue());
    return wxBitmap(image);
}

// Reads one pixel inside the edge, which is enough for the one-coloured pictures made by Filled.
wxColour Pixel(const wxBitmap& bitmap)
{
    const wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(1, 1), image.GetGreen(1, 1), image.GetBlue(1, 1));
}

// Follows one button through its life in the registry: registration, on, off, a click and
// disabling. The state shows twice, as the button's picture and as the LED's colour.
TEST_F(GuiHandlerWindowTest, PictureButtonsWithLedsShowTheirState)
{
    UserManagement& users = Load();
    RunInWindow([&](wxFrame& frame) {
        WxGuiPort port(&frame);
        G gui(port, nullptr, users);
        // Every colour differs from the others, so a mixed-up picture or LED colour cannot pass
        // unnoticed.
        const wxColour normal(10, 20, 30), pressed(200, 100, 50), green(0, 218, 0);
        auto* button = new wxBitmapButton(&frame, wxID_ANY, Filled(normal));
        button->SetBitmapPressed(Filled(pressed));
        auto* led = new wxLed(&frame, wxID_ANY, wxColour(128, 128, 128), green, *wxBLACK);
        ASSERT_TRUE(gui.RegisterControl(G::kBitmapButton, G::KeySpindleCW, button, led));
        EXPECT_TRUE(gui.IsControlEnabled(G::KeySpindleCW));

        // Switching on makes the pressed picture the button's normal label, so it stays visible
        // without the mouse being held down.
        gui.SetControlState(G::KeySpindleCW, true);
        EXPECT_EQ(Pixel(button->GetBitmapLabel()), pressed);
        EXPECT_TRUE(led->IsOn());
        EXPECT_EQ(led->ShownColour(), green);

        // Switching off must bring back the first picture, so the registry has to keep it while
        // the pressed one is shown.
        gui.SetControlState(G::KeySpindleCW, false);
        EXPECT_EQ(Pixel(button->GetBitmapLabel()), normal);
        EXPECT_EQ(led->ShownColour(), *wxBLACK);

        // The event carries only the button's window id, yet the registry must find the key from
        // it.
        wxCommandEvent click(wxEVT_BUTTON, button->GetId());
        EXPECT_EQ(gui.ControlKeyOfEvent(click), G::KeySpindleCW);
        gui.EnableControl(G::KeySpindleCW, false);
        EXPECT_FALSE(button->IsEnabled());
    });
}

// A widget is accepted only if its class fits the kind it is registered as. A refused one leaves
// no entry behind, and one key may hold widgets of different kinds.
TEST_F(GuiHandlerWindowTest, WidgetsMustBeOfTheirKindsClass)
{
    UserManagement& users = Load();
    RunInWindow([&](wxFrame& frame) {
        WxGuiPort port(&frame);
        G gui(port, nullptr, users);
        auto* slider = new wxSlider(&frame, wxID_ANY, 100, 0, 200);
        auto* text = new wxTextCtrl(&frame, wxID_ANY);
        auto* picture = new wxStaticBitmap(&frame, wxID_ANY, wxBitmap());
        // Two widgets of the wrong class and a null pointer: each call returns false and the list
        // stays empty.
        EXPECT_FALSE(gui.RegisterWidget(G::kSliderWidget, G::KeyFeedSlider, text));
        EXPECT_FALSE(gui.RegisterWidget(G::kTextWidget, G::KeyToolText, slider));
        EXPECT_FALSE(gui.RegisterWidget(G::kBitmapWidget, G::KeyStatusIcon, nullptr));
        EXPECT_TRUE(gui.Widgets().empty());

        EXPECT_TRUE(gui.RegisterWidget(G::kSliderWidget, G::KeyFeedSlider, slider));
        // The text field shares the slider's key under another kind, so a single value reaches
        // both.
        EXPECT_TRUE(gui.RegisterWidget(G::kTextWidget, G::KeyFeedSlider, text));
        EXPECT_TRUE(gui.RegisterWidget(G::kBitmapWidget, G::KeyStatusIcon, picture));
        // The slider takes whole numbers and cuts 55.7 to 55 instead of rounding it to 56, while
        // the text shows three decimals.
        gui.SetWidgetValue(G::KeyFeedSlider, 55.7);
        EXPECT_EQ(slider->GetValue(), 55);
        EXPECT_EQ(text->GetValue(), "55.700");
    });
}

// Three icon slots stand for the three cases: a good file, a file that is no picture and a file
// that is not there. Loading must go on past the bad ones, and the status text must still work
// without a picture.
TEST_F(GuiHandlerWindowTest, AnUnreadableIconLeavesItsSlotEmpty)
{
    UserManagement& users = Load();
    const fs::path images = dir_.Resources() / "images";
    fs::create_directories(images);
    // The one real icon is copied from the source tree; the other slots get a damaged file or
    // none, so the outcome depends only on this private folder.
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
        // Showing the good icon first proves that status 1 then clears the picture instead of
        // leaving the old one in place.
        gui.UpdateStatusText(0);
        EXPECT_TRUE(picture->GetBitmap().IsOk());
        gui.UpdateStatusText(1);
        EXPECT_FALSE(picture->GetBitmap().IsOk());
        // The tooltip still tells the status when its icon could not be loaded.
        EXPECT_EQ(picture->GetToolTipText(), "Emergency Stop active\nplease release button at the machine");
    });
}

// Whether GTK would show a tooltip for the window (looked up in the toolkit already loaded).
bool GtkHasToolTip(wxWindow* window)
{
    using HasToolTip = int (*)(void*);
    // Looked up once and kept. Asking the running process for the symbol needs no GTK header and
    // no extra library to link.
    static const auto hasToolTip = reinterpret_cast<HasToolTip>(dlsym(RTLD_DEFAULT, "gtk_widget_get_has_tooltip"));
    // Without the symbol the answer is false, which the first check of the test below turns into a
    // failure, so the later EXPECT_FALSE lines cannot pass for nothing.
    return hasToolTip && hasToolTip(window->GetHandle());
}

// Switching tooltips off must hide those already set as well as those set later, and must keep
// their texts, so that switching on again brings both back.
TEST_F(GuiHandlerWindowTest, TheTooltipSwitchReachesEveryWindow)
{
    UserManagement& users = Load();
    RunInWindow([&](wxFrame& frame) {
        WxGuiPort port(&frame);
        G gui(port, nullptr, users);
        // This field is never registered, so the switch has to reach windows the registry does not
        // know.
        auto* before = new wxTextCtrl(&frame, wxID_ANY);
        before->SetToolTip("set by the page");
        auto* registered = new wxBitmapButton(&frame, wxID_ANY, Filled(*wxWHITE));
        ASSERT_TRUE(gui.RegisterControl(G::kBitmapButton, G::KeyF1, registered));
        ASSERT_TRUE(GtkHasToolTip(before));

        // Changing the parameter is only half of it; ApplyToolTipSettings carries it to the
        // windows that exist.
        GetGuiParameters().toolTipEnable = false;
        ApplyToolTipSettings();
        EXPECT_FALSE(GtkHasToolTip(before));
        // A text set while tooltips are off must be stored without turning the tooltip on: wx
        // returns "Park", GTK shows nothing.
        gui.ShowControl(G::KeyF1, true, "Park");
        EXPECT_FALSE(GtkHasToolTip(registered)) << "set while switched off";
        EXPECT_EQ(registered->GetToolTipText(), "Park");

        GetGuiParameters().toolTipEnable = true;
        ApplyToolTipSettings();
        EXPECT_TRUE(GtkHasToolTip(before));
        EXPECT_TRUE(GtkHasToolTip(registered));
        EXPECT_EQ(before->GetToolTipText(), "set by the page");
    });
}

// Runs the rights check through the real main window. The same controls are checked for a user
// with one right and then for the default user, so they have to go off and come on again.
TEST_F(GuiHandlerWindowTest, TheMainWindowAppliesTheRightsToItsOwnControls)
{
    // Position 5: a user with the settings import only.
    UserManagement& users = Load(Users({"1,1,Superuser,!,0", "2,2,Administrator,--,0", "3,3,Default User,--,0",
                                        "4,4,User logged out,--,0", "5,2,Client-Admin,!,0", "6,3,Importer,--,0"}) +
                                 Entry("Secure", 0, "6," + std::to_string(Rights::MenuFileImportSettings)));
    LoginAs login;
    users.SetLoginPort(&login);
    // The frame is created outside the block below because it has to outlive the registry for the
    // last checks.
    auto* frame = new Talvex2Frame(nullptr);
    {
        WxGuiPort port(frame);
        G gui(port, nullptr, users);
        // The frame finds the registry through this global pointer, so it has to be set before
        // ApplyUserRights.
        SetGuiHandler(&gui);
        wxMenu menu;
        GuiFrameParts parts;
        parts.menu.importSettings = menu.Append(wxID_ANY, "Import settings");
        parts.menu.exportSettings = menu.Append(wxID_ANY, "Export settings");
        gui.SetFrameParts(parts);
        // Only this offset button is registered. The sliders, choices and other buttons checked
        // below are not, and the frame must still switch them.
        ASSERT_TRUE(gui.RegisterControl(G::kBitmapButton, G::KeyG54, frame->offsetButtons[1]));

        login.position = 5;
        ASSERT_TRUE(users.Login(-1));
        frame->ApplyUserRights();
        EXPECT_TRUE(parts.menu.importSettings->IsEnabled());
        EXPECT_FALSE(parts.menu.exportSettings->IsEnabled());
        // IsThisEnabled reads the window's own flag, so a disabled parent cannot make the check
        // pass.
        for (wxWindow* w : std::initializer_list<wxWindow*>{frame->slider2, frame->slider3, frame->choice2, frame->choice4,
                                                            frame->bitmapButton42, frame->bitmapButton41,
                                                            frame->bitmapButton46, frame->offsetButtons[1]})
            EXPECT_FALSE(w->IsThisEnabled()) << w->GetName();

        // The list counts from 0, so 2 is the third entry. The controls switched off above must
        // come on again, which shows that each call works out the rights anew.
        login.position = 2; // "Default User"
        ASSERT_TRUE(users.Login(-1));
        frame->ApplyUserRights();
        EXPECT_TRUE(parts.menu.exportSettings->IsEnabled());
        for (wxWindow* w : std::initializer_list<wxWindow*>{frame->slider2, frame->slider3, frame->choice2, frame->choice4,
                                                            frame->bitmapButton42, frame->bitmapButton41,
                                                            frame->bitmapButton46, frame->offsetButtons[1]})
            EXPECT_TRUE(w->IsThisEnabled()) << w->GetName();
    }
    // The registry was destroyed at the end of the block, and the global pointer must not be left
    // pointing at it.
    EXPECT_EQ(GetGuiHandler(), nullptr) << "gone with the registry";
    frame->ApplyUserRights(); // no registry: nothing to do
    // Destroy only marks a top-level window for deletion; the events pumped afterwards let wx
    // carry it out.
    frame->Destroy();
    PumpEvents(10);
}

} // namespace
} // namespace talvex::test

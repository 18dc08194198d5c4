// The indicator lamp drawn into a memory bitmap: the colour at its centre for off, on, disabled
// and disabled while on, and switching ignored while disabled.
#include "ui/widgets/Led.h"

#include "support/GuiTest.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

namespace talvex::test {
namespace {

const wxColour kDisabled(128, 128, 128), kOn(0, 218, 0), kOff(0, 0, 0);

wxColour CentreColour(const wxLed& led)
{
    const wxSize size(16, 16);
    wxBitmap bitmap(size);
    {
        wxMemoryDC dc(bitmap);
        led.Draw(dc, size);
    }
    const wxImage image = bitmap.ConvertToImage();
    return wxColour(image.GetRed(8, 8), image.GetGreen(8, 8), image.GetBlue(8, 8));
}

TEST(LedTest, CentreShowsTheColourOfItsState)
{
    RunInWindow([](wxFrame& frame) {
        auto* led = new wxLed(&frame, wxID_ANY, kDisabled, kOn, kOff);
        EXPECT_FALSE(led->IsOn());
        EXPECT_EQ(CentreColour(*led), kOff);

        led->SwitchOn();
        EXPECT_TRUE(led->IsOn());
        EXPECT_EQ(CentreColour(*led), kOn);

        // Disabled while on: grey, and the on state is kept for when it is enabled again.
        led->Disable();
        EXPECT_EQ(CentreColour(*led), kDisabled);
        EXPECT_TRUE(led->IsOn());
        led->Enable();
        EXPECT_EQ(CentreColour(*led), kOn);

        led->SwitchOff();
        led->Disable();
        EXPECT_EQ(CentreColour(*led), kDisabled);
    });
}

TEST(LedTest, SwitchingWhileDisabledIsIgnored)
{
    RunInWindow([](wxFrame& frame) {
        auto* led = new wxLed(&frame, wxID_ANY, kDisabled, kOn, kOff);
        led->Disable();
        led->SwitchOn();
        EXPECT_FALSE(led->IsOn());
        led->Enable();
        EXPECT_EQ(CentreColour(*led), kOff);
    });
}

} // namespace
} // namespace talvex::test

// The angular gauge drawn into a memory bitmap: where the needle points for the rotation
// dialog's full turn, the value text only when it is switched on, and no repaint for a value
// it already shows.
#include "ui/widgets/AngularMeter.h"

#include "support/GuiTest.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

namespace talvex::test {
namespace {

// An odd side has one middle pixel: 101 / 2 is 50, with 50 pixels on either side of it.
constexpr int kSide = 101;
constexpr int kCentre = kSide / 2;

wxImage Drawn(const kwxAngularMeter& meter)
{
    wxBitmap bitmap(kSide, kSide);
    {
        // The inner block ends the DC's life before the bitmap is read, since a bitmap should not
        // be converted while a memory DC still has it selected.
        wxMemoryDC dc(bitmap);
        meter.Draw(dc, wxSize(kSide, kSide));
    }
    return bitmap.ConvertToImage();
}

// The limits leave room for softened edges. White fails on green and blue, black fails on red.
bool IsNeedle(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) > 150 && image.GetGreen(x, y) < 80 && image.GetBlue(x, y) < 80;
}

// The rotation dialog's settings.
kwxAngularMeter* RotationGauge(wxWindow* parent)
{
    // The parent window owns the gauge and deletes it, so callers keep a plain pointer.
    auto* meter = new kwxAngularMeter(parent, wxID_ANY);
    meter->SetNumTick(3);
    meter->SetRange(0, 360);
    // With this range and these angles 0 points right and values grow counter-clockwise, so 90
    // points up.
    meter->SetAngle(180, -180);
    meter->SetNumSectors(1);
    meter->SetSectorColor(0, *wxWHITE);
    return meter;
}

TEST(AngularMeterTest, TheNeedleShowsAWorkpieceAngleAsOnPaper)
{
    RunInWindow([](wxFrame& frame) {
        kwxAngularMeter* meter = RotationGauge(&frame);
        const int r = 18; // inside the tick labels
        // The directions are in screen pixels with y growing downwards: 90 has dy -1, which puts
        // the probe at (50, 32).
        const struct {
            int value;
            int dx, dy;
        } cases[] = {{0, 1, 0}, {90, 0, -1}, {180, -1, 0}, {270, 0, 1}, {360, 1, 0}};
        for (const auto& c : cases) {
            meter->SetValue(c.value);
            const wxImage image = Drawn(*meter);
            EXPECT_TRUE(IsNeedle(image, kCentre + c.dx * r, kCentre + c.dy * r)) << c.value;
            // The opposite point must be free of the needle, which catches a reversed direction.
            EXPECT_FALSE(IsNeedle(image, kCentre - c.dx * r, kCentre - c.dy * r)) << c.value;
            // Swapping dx and dy probes a point a quarter turn away: for 0 that is (50, 68),
            // straight below the centre.
            EXPECT_FALSE(IsNeedle(image, kCentre + c.dy * r, kCentre + c.dx * r)) << c.value;
        }
    });
}

TEST(AngularMeterTest, TheValueIsPrintedOnlyWhenSwitchedOn)
{
    RunInWindow([](wxFrame& frame) {
        kwxAngularMeter* meter = RotationGauge(&frame);
        meter->SetValue(0); // the needle points right, clear of the text under the centre
        // Counts near-black pixels in a box below the centre, x 35 to 64 and y 55 to 79. The red
        // needle does not count as dark.
        const auto darkUnderCentre = [](const wxImage& image) {
            int dark = 0;
            for (int y = kCentre + 5; y < kCentre + 30; ++y)
                for (int x = kCentre - 15; x < kCentre + 15; ++x)
                    if (image.GetRed(x, y) < 60 && image.GetGreen(x, y) < 60 && image.GetBlue(x, y) < 60)
                        ++dark;
            return dark;
        };
        EXPECT_EQ(darkUnderCentre(Drawn(*meter)), 0);
        meter->DrawCurrent(true);
        // The step through 123 makes the following 0 a new value, as setting a value already shown
        // repaints nothing; the needle ends up clear of the text again.
        meter->SetValue(123);
        meter->SetValue(0);
        EXPECT_GT(darkUnderCentre(Drawn(*meter)), 5);
    });
}

class CountingMeter : public kwxAngularMeter {
public:
    using kwxAngularMeter::kwxAngularMeter;
    // Refresh is virtual, so calls made inside the base class are counted too, then passed on.
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override
    {
        ++refreshes;
        kwxAngularMeter::Refresh(eraseBackground, rect);
    }
    int refreshes = 0;
};

TEST(AngularMeterTest, OnlyANewValueRepaints)
{
    RunInWindow([](wxFrame& frame) {
        auto* meter = new CountingMeter(&frame, wxID_ANY);
        meter->SetValue(40);
        EXPECT_EQ(meter->refreshes, 1);
        meter->SetValue(40);
        EXPECT_EQ(meter->refreshes, 1);
        meter->SetValue(41);
        EXPECT_EQ(meter->refreshes, 2);
        EXPECT_EQ(meter->GetValue(), 41);
    });
}

} // namespace
} // namespace talvex::test

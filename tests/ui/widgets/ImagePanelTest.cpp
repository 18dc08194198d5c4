// The picture panel's painting into a memory bitmap: 1:1 in mode 0, stretched in any other
// mode, only the cleared background without a bitmap.
#include "ui/widgets/ImagePanel.h"

#include "support/GuiTest.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/image.h>

namespace talvex::test {
namespace {

const wxColour kBackground(10, 20, 30);
const wxSize kPanel(40, 30);

wxBitmap RedSquare()
{
    wxImage image(4, 4);
    image.SetRGB(wxRect(0, 0, 4, 4), 255, 0, 0);
    return wxBitmap(image);
}

// Paints the panel into a bitmap of its size; answers the colour of (x, y).
struct Painted {
    wxImage image;
    wxColour At(int x, int y) const
    {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }
};

Painted Paint(const wxImagePanel& panel)
{
    wxBitmap bitmap(kPanel);
    {
        wxMemoryDC dc(bitmap);
        panel.Paint(dc, kPanel);
    }
    return {bitmap.ConvertToImage()};
}

TEST(ImagePanelTest, ModeZeroPaintsAtNaturalSizeOtherModesStretch)
{
    RunInWindow([](wxFrame& frame) {
        auto* panel = new wxImagePanel(&frame, wxID_ANY, wxDefaultPosition, kPanel);
        panel->SetBackgroundColour(kBackground);
        EXPECT_EQ(panel->GetClassInfo()->GetClassName(), wxString("wxImagePanel"));

        // No bitmap: only the cleared background.
        EXPECT_EQ(Paint(*panel).At(1, 1), kBackground);

        panel->SetBitmap(RedSquare());
        Painted natural = Paint(*panel);
        EXPECT_EQ(natural.At(1, 1), *wxRED);
        EXPECT_EQ(natural.At(3, 3), *wxRED);
        EXPECT_EQ(natural.At(4, 4), kBackground);
        EXPECT_EQ(natural.At(38, 28), kBackground);

        panel->SetMode(1);
        Painted stretched = Paint(*panel);
        EXPECT_EQ(stretched.At(1, 1), *wxRED);
        EXPECT_EQ(stretched.At(20, 15), *wxRED);
        EXPECT_EQ(stretched.At(38, 28), *wxRED);

        panel->SetBitmap(wxNullBitmap);
        EXPECT_EQ(Paint(*panel).At(20, 15), kBackground);
    });
}

} // namespace
} // namespace talvex::test

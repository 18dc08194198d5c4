// Camera pictures as displays get them: each transformation moves the cross with the picture,
// overlays outside the picture are left out, and scaling only shrinks.
#include "support/FakeCapture.h"
#include "views/camera/VideoCam.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>

namespace talvex {
namespace {

struct Rgb {
    int r, g, b;
};

Rgb At(const wxImage& picture, int x, int y)
{
    return {picture.GetRed(x, y), picture.GetGreen(x, y), picture.GetBlue(x, y)};
}

// Grey pixels have equal channels and so fail this test, which is what lets BlockCentre tell a
// grey block from the red cross.
bool IsRed(Rgb p)
{
    return p.r > 200 && p.g < 60 && p.b < 60;
}

// A black picture with a blue 3 x 3 block around the pixel of the cross position, so that the
// picture's transformation can be compared with the cross's.
wxImage Picture(int width, int height, double crossX, double crossY)
{
    // The third argument clears the picture to black, which CrossRow, CrossColumn and BlockCentre
    // need as a background.
    wxImage picture(width, height, true);
    // Positions are percentages of the size: at 400 x 300 a cross at 30, 20 gives column 4 * 30 =
    // 120 and row 3 * 20 = 60. The casts drop any fraction.
    const int cx = static_cast<int>(width / 100.0 * crossX), cy = static_cast<int>(height / 100.0 * crossY);
    // The block reaches one pixel past its centre on each side, so a cross near an edge needs the
    // bounds check below.
    for (int y = cy - 1; y <= cy + 1; ++y)
        for (int x = cx - 1; x <= cx + 1; ++x)
            if (x >= 0 && x < width && y >= 0 && y < height)
                picture.SetRGB(x, y, 0, 0, 255);
    return picture;
}

CamParams Params(int flags, double angle, double crossX, double crossY)
{
    // The static capture outlives every CamParams returned here, whatever the constructor keeps of
    // it.
    static test::FakeCapture capture({test::FakeCaptureDevice{}});
    // Fields not set below keep the constructor's values. The tests that look for the cross rely
    // on it being on by default.
    CamParams params(0, capture);
    params.flags = flags;
    params.angle = angle;
    params.crossX = crossX;
    params.crossY = crossY;
    return params;
}

// The row and column drawn all red, if any.
std::optional<int> CrossRow(const wxImage& picture)
{
    // A single pixel that is not red rules a row out, so the vertical line of the cross, red in
    // one place of each other row, is not mistaken for the horizontal one.
    for (int y = 0; y < picture.GetHeight(); ++y) {
        bool all = true;
        for (int x = 0; x < picture.GetWidth() && all; ++x)
            all = IsRed(At(picture, x, y));
        if (all)
            return y;
    }
    return std::nullopt;
}

std::optional<int> CrossColumn(const wxImage& picture)
{
    for (int x = 0; x < picture.GetWidth(); ++x) {
        bool all = true;
        for (int y = 0; y < picture.GetHeight() && all; ++y)
            all = IsRed(At(picture, x, y));
        if (all)
            return x;
    }
    return std::nullopt;
}

// The blue block's middle, as a share of the picture's size.
std::pair<double, double> BlockCentre(const wxImage& picture)
{
    // The sums and the count are doubles, so the shares keep their fractions. Without any matching
    // pixel the result is 0 / 0, a NaN, and EXPECT_NEAR fails on it.
    double sumX = 0, sumY = 0, count = 0;
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x) {
            // Pure blue turned grey is about 0.114 * 255 = 29 in each channel, a sum of 87, so the
            // limit of 40 still lets it in. Where a cross one pixel wide hides the middle row and
            // column of the block, the four corners left over have the same centre.
            const Rgb p = At(picture, x, y);
            // Blue, or grey from blue: not black and not the red cross.
            if (p.r + p.g + p.b > 40 && !IsRed(p) && p.b >= p.r) {
                sumX += x;
                sumY += y;
                ++count;
            }
        }
    return {sumX / count / picture.GetWidth(), sumY / count / picture.GetHeight()};
}

struct TurnCase {
    const char* name;
    int flags;
    double angle;
    int width, height; // of the result (0: the toolkit's turn decides)
    int column, row;   // of the cross (-1: not checked)
    // How far the picture's own point may lie from the cross, as a share of the picture: a free
    // turn moves the cross in percent of a picture that the turn makes larger.
    double tolerance;
};

TEST(CamPictureTest, EveryTransformationCarriesTheCrossWithThePicture)
{
    // The expected cells follow from the cross at 30 % and 20 % of 400 x 300. Both mirrors give 70
    // % and 80 %, so 280 and 240. A quarter right swaps the sides: the column is 80 % of 300 = 240
    // and the row 30 % of 400 = 120. A quarter left gives 20 % of 300 = 60 and 70 % of 400 = 280.
    const TurnCase cases[] = {
        {"none", 0, 0, 400, 300, 120, 60, 0.01},
        {"both mirrors", 3, 0, 400, 300, 280, 240, 0.01},
        {"quarter right", 4, 0, 300, 400, 240, 120, 0.01},
        {"quarter left", 8, 0, 300, 400, 60, 280, 0.01},
        {"half", 0x10, 0, 400, 300, 280, 240, 0.01},
        {"negative angle turns nothing", 0x20, -5, 400, 300, 120, 60, 0.01},
        {"grey moves nothing", 0x40, 0, 400, 300, 120, 60, 0.01},
        {"free 10", 0x20, 10, 0, 0, -1, -1, 0.08},
        {"free 95", 0x20, 95, 0, 0, -1, -1, 0.08},
    };
    for (const TurnCase& c : cases) {
        SCOPED_TRACE(c.name);
        // ProcessCamPicture changes the picture in place, so each case starts from a new one.
        wxImage picture = Picture(400, 300, 30, 20);
        // A display of 4000 x 4000 is larger than any result here, which keeps scaling out of the
        // comparison.
        ProcessCamPicture(Params(c.flags, c.angle, 30, 20), picture, 4000, 4000);
        ASSERT_TRUE(picture.IsOk());
        if (c.width) {
            EXPECT_EQ(picture.GetWidth(), c.width);
            EXPECT_EQ(picture.GetHeight(), c.height);
        }
        const std::optional<int> row = CrossRow(picture), column = CrossColumn(picture);
        ASSERT_TRUE(row && column);
        if (c.column >= 0) {
            EXPECT_EQ(*column, c.column);
            EXPECT_EQ(*row, c.row);
        }
        // Block and cross are compared as shares because a turn can change the picture's size. The
        // tolerance of 0.01 also covers mirroring by pixel: column 120 of 400 lands on 279, not
        // 280.
        const auto [blockX, blockY] = BlockCentre(picture);
        EXPECT_NEAR(blockX, double(*column) / picture.GetWidth(), c.tolerance)
            << "turned otherwise than the cross";
        EXPECT_NEAR(blockY, double(*row) / picture.GetHeight(), c.tolerance)
            << "turned otherwise than the cross";
    }
}

TEST(CamPictureTest, FreeAngleAboveAFullTurnTurnsByTheRestAndTheCentreStays)
{
    // Assigning a wxImage shares its pixels by reference count, so the first call must detach its
    // picture before drawing or the second would start from a changed one.
    wxImage ten = Picture(400, 300, 30, 20), threeSeventy = ten;
    ProcessCamPicture(Params(0x20, 10, 30, 20), ten, 4000, 4000);
    ProcessCamPicture(Params(0x20, 370, 30, 20), threeSeventy, 4000, 4000);
    // The sizes must match first, because the comparison below reads as many bytes from both
    // buffers as ten holds, at three per pixel.
    ASSERT_EQ(ten.GetSize(), threeSeventy.GetSize());
    EXPECT_EQ(0, std::memcmp(ten.GetData(), threeSeventy.GetData(),
                             std::size_t(ten.GetWidth()) * ten.GetHeight() * 3));

    // 360 is a full turn, not none: the picture is the toolkit's turned one, the cross where it was.
    wxImage full = Picture(400, 300, 30, 20);
    ProcessCamPicture(Params(0x20, 360, 30, 20), full, 4000, 4000);
    const std::optional<int> row = CrossRow(full), column = CrossColumn(full);
    ASSERT_TRUE(row && column);
    // The turned picture may differ in size from 400 x 300, so the expected place is computed from
    // its real size, with 1.5 pixels for rounding.
    EXPECT_NEAR(*column, full.GetWidth() * 0.3, 1.5);
    EXPECT_NEAR(*row, full.GetHeight() * 0.2, 1.5);

    // The centre is the fixed point of a turn, so at 50 % the cross must sit at half the result's
    // size at every angle.
    for (double angle : {10.0, 45.0, 90.0, 200.0, 360.0}) {
        SCOPED_TRACE(angle);
        wxImage centred = Picture(400, 300, 50, 50);
        ProcessCamPicture(Params(0x20, angle, 50, 50), centred, 4000, 4000);
        EXPECT_EQ(CrossColumn(centred), centred.GetWidth() / 2);
        EXPECT_EQ(CrossRow(centred), centred.GetHeight() / 2);
    }
}

TEST(CamPictureTest, OverlaysOutsideThePictureAreLeftOut)
{
    // 100 % of 400 is column 400, one past the last. The value 1e300 does not fit an int, so it
    // has to be ruled out before any conversion, and NaN makes every ordered comparison false, so
    // a check that merely asks whether it is too large lets it through.
    for (auto [x, y] : {std::pair{100.0, 100.0}, {1e300, -1e300}, {std::nan(""), std::nan("")}}) {
        SCOPED_TRACE(x);
        wxImage picture(400, 300, true);
        CamParams params = Params(0, 0, x, y);
        params.circleOn = true;
        params.circleRadius = 1e300;
        ProcessCamPicture(params, picture, 4000, 4000);
        ASSERT_EQ(picture.GetSize(), wxSize(400, 300));
        // The picture is black and the default overlays are red and green, so one stray overlay
        // pixel makes the sum of red and green non-zero.
        for (int py = 0; py < 300; ++py)
            for (int px = 0; px < 400; ++px)
                ASSERT_EQ(At(picture, px, py).r + At(picture, px, py).g, 0) << px << "," << py;
    }
}

TEST(CamPictureTest, APictureSharedWithTheCameraKeepsItsPixels)
{
    const wxImage camera = Picture(40, 30, 30, 20);
    // Copy duplicates the pixels. A plain assignment would share them, and the comparison would
    // then read the same memory twice.
    const wxImage before = camera.Copy();
    for (int flags : {0, 1, 2, 0x40, 0x10, 4 | 1}) {
        SCOPED_TRACE(flags);
        // This assignment shares the camera's pixels, so overlay, mirror, grey, turn and the
        // shrink to 10 x 10 all have to work on memory of their own.
        wxImage picture = camera;
        CamParams params = Params(flags, 0, 50, 50);
        params.circleOn = true;
        ProcessCamPicture(params, picture, 10, 10);
        ASSERT_EQ(0, std::memcmp(camera.GetData(), before.GetData(), 40 * 30 * 3));
    }
}

TEST(CamPictureTest, CircleRadiusIsAShareOfThePictureHeight)
{
    // Both widths have height 300, so a radius of 10 is 30 pixels in each. Taken from the width it
    // would be 40 and 80.
    for (int width : {400, 800}) {
        SCOPED_TRACE(width);
        wxImage picture(width, 300, true);
        CamParams params = Params(0, 0, 50, 50);
        // The cross would otherwise run through the sampled points, which lie on its row and
        // column.
        params.crossOn = false;
        params.circleOn = true;
        params.circleRadius = 10;
        ProcessCamPicture(params, picture, 4000, 4000);
        const int cx = width / 2, cy = 150;
        EXPECT_EQ(At(picture, cx + 30, cy).g, 255);
        EXPECT_EQ(At(picture, cx, cy + 30).g, 255);
        EXPECT_EQ(At(picture, cx - 30, cy).g, 255);
        EXPECT_EQ(At(picture, cx + 31, cy).g, 0);
        EXPECT_EQ(At(picture, cx, cy).r, 0) << "the cross is off";
    }
}

TEST(CamPictureTest, GreyUsesTheLumaWeights)
{
    wxImage picture(4, 4);
    picture.SetRGB(wxRect(0, 0, 4, 4), 200, 100, 50);
    CamParams params = Params(0x40, 0, 50, 50);
    params.crossOn = false;
    ProcessCamPicture(params, picture, 4000, 4000);
    const Rgb p = At(picture, 0, 0);
    // 0.299 * 200 + 0.587 * 100 + 0.114 * 50 = 124.2, with 1 allowed for rounding.
    EXPECT_NEAR(p.r, 124, 1);
    EXPECT_EQ(p.r, p.g);
    EXPECT_EQ(p.g, p.b);
}

TEST(CamPictureTest, ScalingShrinksToFitAndNeverEnlarges)
{
    struct Case {
        int displayWidth, displayHeight, width, height;
    };
    // The smaller ratio decides: 320 x 480 gives 320 / 640 = 0.5 and 480 / 480 = 1, so the result
    // is 320 x 240. A zero in the display's size leaves the picture unscaled, even if the other
    // side is smaller than the picture.
    for (const Case& c : {Case{320, 240, 320, 240}, Case{320, 480, 320, 240}, Case{800, 600, 640, 480},
                          Case{0, 0, 640, 480}, Case{0, 100, 640, 480}}) {
        SCOPED_TRACE(testing::Message() << c.displayWidth << "x" << c.displayHeight);
        wxImage picture(640, 480, true);
        ProcessCamPicture(Params(0, 0, 50, 50), picture, c.displayWidth, c.displayHeight);
        EXPECT_EQ(picture.GetSize(), wxSize(c.width, c.height));
    }
}

} // namespace
} // namespace talvex

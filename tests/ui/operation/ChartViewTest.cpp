// The chart window's view without a window: fitting, the pixel mapping after a pan and a zoom,
// and the tick steps.
#include "ui/operation/ChartView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace talvex {
namespace {

constexpr int kW = 432, kH = 232; // 400 x 200 inside the fit margins

// The boxes join to x from -5 to 40 and y from -0.02 to 0.03, each limit set by a different box or
// pair of boxes. Fit puts these limits on the margins.
TEST(ChartView, FitsTheUnionOfTheBoxesInsideTheMargins)
{
    ChartBox all;
    for (ChartBox box :
         {ChartBox{0, 10, -0.01, 0.02, false}, ChartBox{5, 40, 0, 0.03, false},
          ChartBox{-5, 20, -0.02, 0, false}, ChartBox{0, 0, 0, 0, true}, ChartBox{0, 35, 0, 0.01, false}})
        all.Add(box);
    ChartView view;
    view.SetSize(kW, kH);
    view.Fit(all);
    const double m = ChartView::kFitMargin;
    EXPECT_DOUBLE_EQ(view.XToPixel(-5), m);
    EXPECT_DOUBLE_EQ(view.XToPixel(40), kW - m);
    EXPECT_DOUBLE_EQ(view.YToPixel(0.03), m);
    EXPECT_DOUBLE_EQ(view.YToPixel(-0.02), kH - m);
    // The visible part includes the margins. Here 45 units fill 400 pixels, so the 16 pixels on
    // the left add 1.8 and the view starts at -6.8.
    const ChartBox shown = view.Visible();
    EXPECT_LT(shown.minX, -5);
    EXPECT_GT(shown.maxY, 0.03);
}

// A side without length would give an endless scale, so it is widened around its middle: by 1 % of
// the other side in all, or to 1 for a single point.
TEST(ChartView, AFlatBoxIsPaddedToAFiniteScale)
{
    const struct {
        ChartBox box;
        double minX, maxX, minY, maxY;
    } cases[] = {
        {{0, 100, 0, 0, false}, 0, 100, -0.5, 0.5}, // the default table: no deviation at all
        {{2, 2, 0, 10, false}, 1.95, 2.05, 0, 10},  // 1 % of the other side
        {{3, 3, 7, 7, false}, 2.5, 3.5, 6.5, 7.5},  // a single point
    };
    for (const auto& c : cases) {
        ChartView view;
        view.SetSize(kW, kH);
        view.Fit(c.box);
        ASSERT_TRUE(std::isfinite(view.ScaleX()) && std::isfinite(view.ScaleY()));
        const double m = ChartView::kFitMargin;
        EXPECT_NEAR(view.PixelToX(m), c.minX, 1e-9);
        EXPECT_NEAR(view.PixelToX(kW - m), c.maxX, 1e-9);
        // Pixels count downwards and values upwards, so the smallest y lies at the bottom margin.
        EXPECT_NEAR(view.PixelToY(kH - m), c.minY, 1e-9);
        EXPECT_NEAR(view.PixelToY(m), c.maxY, 1e-9);
    }
}

TEST(ChartView, PanAndZoomKeepPixelsAndPlotPointsInStep)
{
    ChartView view;
    view.SetSize(kW, kH);
    view.Fit({0, 400, 0, 200, false}); // one unit per pixel
    const double m = ChartView::kFitMargin;
    // The margin is 16, so x = 0 moves to pixel 26 and y = 200 to pixel -4, just above the window.
    view.Pan(10, -20); // drag right and up: the content follows
    EXPECT_DOUBLE_EQ(view.XToPixel(0), m + 10);
    EXPECT_DOUBLE_EQ(view.YToPixel(200), m - 20);
    EXPECT_DOUBLE_EQ(view.PixelToX(m + 10), 0);

    const double px = 100, py = 50;
    const double x = view.PixelToX(px), y = view.PixelToY(py);
    // The point under the mouse must stay where it is: pixel (100, 50) shows (74, 146) before and
    // after. At twice the scale, 10 units further on are 20 pixels away.
    view.ZoomAt(px, py, 2);
    EXPECT_DOUBLE_EQ(view.XToPixel(x), px);
    EXPECT_DOUBLE_EQ(view.YToPixel(y), py);
    EXPECT_DOUBLE_EQ(view.XToPixel(x + 10), px + 20);
    EXPECT_DOUBLE_EQ(view.YToPixel(y + 10), py - 20);
    EXPECT_DOUBLE_EQ(view.PixelToX(view.XToPixel(123.25)), 123.25);
    EXPECT_DOUBLE_EQ(view.PixelToY(view.YToPixel(-7.5)), -7.5);

    view.ZoomAt(px, py, 0); // no factor: nothing changes
    EXPECT_DOUBLE_EQ(view.ScaleX(), 2);
}

// The arguments are pixels per unit and the least distance in pixels. At 30 pixels per unit, 50
// pixels are 1.67 units, so the step is 2.
TEST(ChartView, TickStepsAreOneTwoOrFiveTimesAPowerOfTen)
{
    EXPECT_DOUBLE_EQ(ChartView::TickStep(1, 50), 50);
    EXPECT_DOUBLE_EQ(ChartView::TickStep(10, 50), 5);
    EXPECT_DOUBLE_EQ(ChartView::TickStep(30, 50), 2);
    EXPECT_DOUBLE_EQ(ChartView::TickStep(20000, 50), 0.005);
    EXPECT_EQ(ChartView::Ticks(-0.7, 1.2, 0.5), (std::vector<double>{-0.5, 0, 0.5, 1}));
    // A step of 0 could never reach the end of the range, so it gives no ticks.
    EXPECT_TRUE(ChartView::Ticks(0, 1, 0).empty());
}

} // namespace
} // namespace talvex

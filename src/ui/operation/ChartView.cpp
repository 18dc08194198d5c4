/*
 * Maps plot coordinates to window pixels through an anchor, the plot point at pixel (0, 0), and
 * one scale per axis. Fit computes both from a box, Pan moves the anchor, and ZoomAt changes
 * scales and anchor together. Fit depends on the size given to SetSize, and a later resize keeps
 * scales and anchor until Fit runs again.
 */
#include "ui/operation/ChartView.h"

#include <algorithm>
#include <cmath>

namespace talvex {

void ChartBox::Add(const ChartBox& other)
{
    if (other.empty)
        return;
    if (empty) {
        *this = other;
        return;
    }
    minX = std::min(minX, other.minX);
    maxX = std::max(maxX, other.maxX);
    minY = std::min(minY, other.minY);
    maxY = std::max(maxY, other.maxY);
}

void ChartView::SetSize(int width, int height)
{
    width_ = std::max(width, 1);
    height_ = std::max(height, 1);
}

void ChartView::Fit(const ChartBox& box)
{
    if (box.empty)
        return;
    double minX = box.minX, maxX = box.maxX, minY = box.minY, maxY = box.maxY;
    const double w = maxX - minX, h = maxY - minY;
    if (w <= 0 && h <= 0) {
        minX -= 0.5, maxX += 0.5, minY -= 0.5, maxY += 0.5;
    } else if (w <= 0) {
        // A vertical line with h = 200 is widened by 1 on each side, so the division by the width
        // below never meets 0.
        minX -= 0.005 * h, maxX += 0.005 * h;
    } else if (h <= 0) {
        minY -= 0.005 * w, maxY += 0.005 * w;
    }
    const double usableX = std::max(width_ - 2.0 * kFitMargin, 1.0);
    const double usableY = std::max(height_ - 2.0 * kFitMargin, 1.0);
    scaleX_ = usableX / (maxX - minX);
    scaleY_ = usableY / (maxY - minY);
    // The margin is in pixels, so the new scales must be known before it can be turned into plot
    // units.
    left_ = minX - kFitMargin / scaleX_;
    top_ = maxY + kFitMargin / scaleY_;
}

ChartBox ChartView::Visible() const
{
    return {left_, PixelToX(width_), PixelToY(height_), top_, false};
}

void ChartView::Pan(double dx, double dy)
{
    left_ -= dx / scaleX_;
    top_ += dy / scaleY_;
}

void ChartView::ZoomAt(double px, double py, double factor)
{
    if (!(factor > 0) || !std::isfinite(factor))
        return;
    // The plot point is taken with the old scales; the anchor is then solved so that it lands on
    // the same pixel.
    const double x = PixelToX(px), y = PixelToY(py);
    scaleX_ *= factor;
    scaleY_ *= factor;
    left_ = x - px / scaleX_;
    top_ = y + py / scaleY_;
}

double ChartView::TickStep(double pixelsPerUnit, double minPixels)
{
    if (!(pixelsPerUnit > 0) || !std::isfinite(pixelsPerUnit))
        return 1;
    const double least = std::max(minPixels, 1.0) / pixelsPerUnit;
    const double power = std::pow(10.0, std::floor(std::log10(least)));
    // At 30 pixels per unit and 50 wanted, least is about 1.67 and power 1, so the step is 2. The
    // tolerance keeps a rounding error from skipping to the next step.
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * power >= least * (1 - 1e-12))
            return m * power;
    return 10 * power;
}

std::vector<double> ChartView::Ticks(double from, double to, double step)
{
    std::vector<double> ticks;
    if (!(step > 0) || !std::isfinite(from) || !std::isfinite(to))
        return ticks;
    // Multiplying a whole k avoids summed rounding errors; from 0.3 with step 0.25 starts at k =
    // 2, which is 0.5.
    for (double k = std::ceil(from / step); k * step <= to && ticks.size() < 1000; k += 1)
        ticks.push_back(k * step);
    return ticks;
}

} // namespace talvex

#pragma once
// The visible part of a chart: which rectangle of the plot plane the window shows and how plot
// coordinates map to its pixels (x to the right, y up on the plane and down in pixels), with the
// fit to the layers' boxes, panning, zooming about a pixel and the tick steps of the scales.
#include <vector>

namespace talvex {

// A rectangle of the plot plane; `empty` when no layer gave one.
struct ChartBox {
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool empty = true;

    // The smallest box holding both (an empty one adds nothing).
    void Add(const ChartBox& other);
};

class ChartView {
public:
    // Pixels kept free around the fitted box, so that points on its edge are drawn whole.
    static constexpr int kFitMargin = 16;

    // The window's drawing area in pixels; sizes below 1 count as 1.
    void SetSize(int width, int height);
    int Width() const { return width_; }
    int Height() const { return height_; }

    // Shows the whole box inside the margins. A side of length 0 is padded by 1 % of the
    // other side, or by 1 when both are 0, so the scale stays finite. An empty box changes nothing.
    void Fit(const ChartBox& box);

    // The plot rectangle the window shows.
    ChartBox Visible() const;

    double XToPixel(double x) const { return (x - left_) * scaleX_; }
    double YToPixel(double y) const { return (top_ - y) * scaleY_; }
    double PixelToX(double px) const { return left_ + px / scaleX_; }
    double PixelToY(double py) const { return top_ - py / scaleY_; }
    double ScaleX() const { return scaleX_; }
    double ScaleY() const { return scaleY_; }

    // The content follows a drag of (dx, dy) pixels.
    void Pan(double dx, double dy);
    // Scales both axes by `factor` (above 1 zooms in) keeping the plot point under the pixel.
    void ZoomAt(double px, double py, double factor);

    // A tick step of 1, 2 or 5 times a power of ten that puts at least `minPixels` between ticks
    // at `pixelsPerUnit`.
    static double TickStep(double pixelsPerUnit, double minPixels);
    // The multiples of `step` from `from` to `to` (at most 1000 of them).
    static std::vector<double> Ticks(double from, double to, double step);

private:
    int width_ = 1, height_ = 1;
    double left_ = 0, top_ = 1;      // plot point at pixel (0, 0)
    double scaleX_ = 1, scaleY_ = 1; // pixels per plot unit
};

} // namespace talvex

/*
 * Converts between positions in the scaled preview and pixels of the picture, and runs the mouse
 * modes that use them. A press, moves and a release pass through PreviewModes; the release turns
 * view positions into a pixel or a rectangle, stores it, returns to idle and reports which
 * operation is complete. The stored corners stay in view coordinates until then, so the zoom given
 * at the release decides the crop.
 */
#include "importers/bitmap/BitmapEdit.h"

#include <algorithm>
#include <cmath>

namespace talvex {

double FitZoom(int viewWidth, int viewHeight, double width, double height)
{
    if (!(width > 0.0 && height > 0.0))
        return 1.0;
    // A picture of 1000 x 500 in a view of 500 x 400 gives 0.5 and 0.8; the smaller factor makes
    // both sides fit.
    const double sx = viewWidth / width;
    const double sy = viewHeight / height;
    if (sx < 1.0 || sy < 1.0)
        return std::min(sx, sy);
    return 1.0;
}

std::optional<ViewPoint> PixelAt(ViewPoint view, double zoom, int width, int height)
{
    if (!(zoom > 0.0) || view.x < 0 || view.y < 0)
        return std::nullopt;
    // The shown picture is the picture scaled and truncated.
    if (view.x >= static_cast<int>(width * zoom) || view.y >= static_cast<int>(height * zoom))
        return std::nullopt;
    // At zoom 0.5 a picture 101 wide shows 50 columns, and view column 49 names pixel 98.
    const int x = static_cast<int>(view.x * (1.0 / zoom));
    const int y = static_cast<int>(view.y * (1.0 / zoom));
    return ViewPoint{std::min(x, width - 1), std::min(y, height - 1)};
}

PixelRect CropRect(ViewPoint corner1, ViewPoint corner2, double zoom, int width, int height)
{
    const auto scale = [zoom](int v) { return zoom == 0.0 ? 0 : static_cast<int>(v * (1.0 / zoom)); };
    // A drag can leave the view while the button is held: its corners are limited to the picture.
    const auto clampX = [width](int x) { return std::clamp(x, 0, std::max(width - 1, 0)); };
    const auto clampY = [height](int y) { return std::clamp(y, 0, std::max(height - 1, 0)); };
    // At zoom 0.5 the view columns 10 and 60 become 20 and 120; in a picture 100 wide the second
    // is limited to 99, so the crop is 80 wide.
    const int x1 = clampX(scale(corner1.x));
    const int y1 = clampY(scale(corner1.y));
    const int x2 = clampX(scale(corner2.x));
    const int y2 = clampY(scale(corner2.y));
    return PixelRect{std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

std::optional<double> RotationRadians(double degrees)
{
    // Written as a negation so that NaN is refused too.
    if (!(degrees > 0.0))
        return std::nullopt;
    if (std::isinf(degrees))
        return std::nullopt;
    while (degrees > 360.0)
        degrees -= 360.0;
    return degrees / 180.0 * 3.1415925;
}

void PreviewModes::LeftDown(ViewPoint at)
{
    // A further press while dragging starts the rectangle anew.
    if (mode_ == Mode::kCropArmed || mode_ == Mode::kCropDragging) {
        mode_ = Mode::kCropDragging;
        corner1_ = at;
        corner2_ = at;
    }
}

bool PreviewModes::Move(ViewPoint at)
{
    if (mode_ != Mode::kCropDragging)
        return false;
    corner2_ = at;
    return true;
}

PreviewModes::Done PreviewModes::LeftUp(ViewPoint at, double zoom, int width, int height)
{
    switch (mode_) {
    case Mode::kMonoPick:
        if (const std::optional<ViewPoint> pixel = PixelAt(at, zoom, width, height)) {
            picked_ = *pixel;
            mode_ = Mode::kIdle;
            return Done::kMono;
        }
        return Done::kNothing;
    case Mode::kCropDragging:
        // The release position counts even when no Move came before it.
        corner2_ = at;
        crop_ = CropRect(corner1_, corner2_, zoom, width, height);
        mode_ = Mode::kIdle;
        return Done::kCrop;
    case Mode::kIdle:
    case Mode::kCropArmed:
        break;
    }
    return Done::kNothing;
}

} // namespace talvex

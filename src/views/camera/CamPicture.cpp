// A camera picture as a display shows it: mirrored, greyed and turned by the camera's flags, with
// the cross position carried along, the cross and circle drawn at full size, then scaled down to
// fit the display (never up).
#include "core/Geometry.h"
#include "views/camera/VideoCam.h"

#include <cmath>

namespace talvex {

namespace {

// pi as the single-precision constant the turn was always made with.
constexpr double kPi = static_cast<double>(3.1415927f);

void SetPixel(wxImage& picture, double column, double row, const CamColour& colour)
{
    if (!(column >= 0 && column < picture.GetWidth() && row >= 0 && row < picture.GetHeight()))
        return;
    unsigned char* pixel =
        picture.GetData() +
        (static_cast<std::size_t>(row) * picture.GetWidth() + static_cast<std::size_t>(column)) * 3;
    pixel[0] = colour.red;
    pixel[1] = colour.green;
    pixel[2] = colour.blue;
}

} // namespace

void ProcessCamPicture(const CamParams& params, wxImage& picture, int displayWidth, int displayHeight)
{
    if (!picture.IsOk())
        return;
    double x = params.crossX, y = params.crossY;
    const int flags = params.flags;
    if (flags & kCamMirrorY) {
        picture = picture.Mirror(false);
        y = 100.0 - y;
    }
    if (flags & kCamMirrorX) {
        picture = picture.Mirror(true);
        x = 100.0 - x;
    }
    if (flags & kCamGrey)
        picture = picture.ConvertToGreyscale(0.299, 0.587, 0.114);
    if (flags & kCamTurnRight) {
        picture = picture.Rotate90(true);
        const double oldX = x;
        x = 100.0 - y;
        y = oldX;
    }
    if (flags & kCamTurnLeft) {
        picture = picture.Rotate90(false);
        const double oldX = x;
        x = y;
        y = 100.0 - oldX;
    }
    if (flags & kCamTurnHalf) {
        picture = picture.Rotate180();
        x = 100.0 - x;
        y = 100.0 - y;
    }
    double angle = params.angle;
    // A negative angle turns nothing; 360 stays a full turn.
    if ((flags & kCamTurnFree) && angle >= 0 && std::isfinite(angle) && picture.IsOk()) {
        if (angle > 360.0) {
            angle = std::fmod(angle, 360.0);
            if (angle == 0.0)
                angle = 360.0;
        }
        double u = x - 50.0, v = 50.0 - y, phi = 0.0, radius = 0.0;
        CartesianToPolar(u, v, phi, radius);
        PolarToCartesian(phi + angle, radius, u, v);
        x = u + 50.0;
        y = 50.0 - v;
        picture = picture.Rotate(angle / 180.0 * kPi,
                                 wxPoint(picture.GetWidth() / 2, picture.GetHeight() / 2), true, nullptr);
    }
    if (!picture.IsOk())
        return;

    const int width = picture.GetWidth(), height = picture.GetHeight();
    // Kept as doubles: a position far outside the picture must not overflow an int.
    const double cx = std::trunc(width / 100.0 * x);
    const double cy = std::trunc(height / 100.0 * y);
    if (params.crossOn) {
        if (cy >= 0 && cy < height)
            for (int column = 0; column < width; ++column)
                SetPixel(picture, column, cy, params.crossColour);
        if (cx >= 0 && cx < width)
            for (int row = 0; row < height; ++row)
                SetPixel(picture, cx, row, params.crossColour);
    }
    const double rp = std::trunc(height / 100.0 * params.circleRadius);
    if (params.circleOn && std::isfinite(rp) && std::isfinite(cx) && std::isfinite(cy)) {
        for (int k = 0; k < 1200; ++k) {
            double dx = 0.0, dy = 0.0;
            PolarToCartesian(k * 0.3, rp, dx, dy);
            SetPixel(picture, cx + std::trunc(dx), cy + std::trunc(dy), params.circleColour);
        }
    }

    if (displayWidth <= 0 || displayHeight <= 0 || (displayWidth >= width && displayHeight >= height))
        return;
    const double fx = static_cast<double>(width) / displayWidth;
    const double fy = static_cast<double>(height) / displayHeight;
    const double f = fx > fy ? fx : fy;
    picture = picture.Scale(std::max(1, static_cast<int>(width / f)),
                            std::max(1, static_cast<int>(height / f)), wxIMAGE_QUALITY_HIGH);
}

} // namespace talvex

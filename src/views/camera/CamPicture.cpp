// A camera picture as a display shows it: mirrored, greyed and turned by the camera's flags, with
// the cross position carried along, the cross and circle drawn at full size, then scaled down to
// fit the display (never up).
#include "core/Geometry.h"
#include "views/camera/VideoCam.h"

#include <algorithm>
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

// Mirrors, the half turn and grey work in place, on a picture of its own: the refresh runs this
// for every display at each new frame, and every full-size picture made and dropped costs as much
// as the work on it.
void MakeOwn(wxImage& picture)
{
    if (picture.GetRefData() && picture.GetRefData()->GetRefCount() > 1)
        picture = picture.Copy();
}

void Swap3(unsigned char* a, unsigned char* b)
{
    std::swap(a[0], b[0]);
    std::swap(a[1], b[1]);
    std::swap(a[2], b[2]);
}

void FlipRows(wxImage& picture)
{
    const std::size_t row = static_cast<std::size_t>(picture.GetWidth()) * 3;
    unsigned char* top = picture.GetData();
    unsigned char* bottom = top + row * (picture.GetHeight() - 1);
    for (; top < bottom; top += row, bottom -= row)
        std::swap_ranges(top, top + row, bottom);
}

void MirrorRows(wxImage& picture)
{
    const int width = picture.GetWidth();
    for (int y = 0; y < picture.GetHeight(); ++y) {
        unsigned char* left = picture.GetData() + static_cast<std::size_t>(y) * width * 3;
        unsigned char* right = left + (width - 1) * 3;
        for (; left < right; left += 3, right -= 3)
            Swap3(left, right);
    }
}

void TurnHalf(wxImage& picture)
{
    unsigned char* first = picture.GetData();
    unsigned char* last =
        first + (static_cast<std::size_t>(picture.GetWidth()) * picture.GetHeight() - 1) * 3;
    for (; first < last; first += 3, last -= 3)
        Swap3(first, last);
}

// Grey by the ITU-R BT.601 luma weights, rounded.
void MakeGrey(wxImage& picture)
{
    unsigned char* p = picture.GetData();
    const std::size_t pixels = static_cast<std::size_t>(picture.GetWidth()) * picture.GetHeight();
    for (std::size_t i = 0; i < pixels; ++i, p += 3) {
        const auto grey = static_cast<unsigned char>((299 * p[0] + 587 * p[1] + 114 * p[2] + 500) / 1000);
        p[0] = p[1] = p[2] = grey;
    }
}

} // namespace

void ProcessCamPicture(const CamParams& params, wxImage& picture, int displayWidth, int displayHeight)
{
    if (!picture.IsOk())
        return;
    double x = params.crossX, y = params.crossY;
    const int flags = params.flags;
    if (flags & kCamMirrorY) {
        MakeOwn(picture);
        FlipRows(picture);
        y = 100.0 - y;
    }
    if (flags & kCamMirrorX) {
        MakeOwn(picture);
        MirrorRows(picture);
        x = 100.0 - x;
    }
    if (flags & kCamGrey) {
        MakeOwn(picture);
        MakeGrey(picture);
    }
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
        MakeOwn(picture);
        TurnHalf(picture);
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

    if (params.crossOn || params.circleOn)
        MakeOwn(picture);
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

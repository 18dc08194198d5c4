/*
 * Keeps the camera state of the view, turns mouse input into changes of it and builds the
 * projection and view matrices from it. Mouse handlers only alter fields; the picture follows when
 * ViewTransform and Projection are next called. UpdateAspect has to run after a change of window
 * size or field of view, because Projection reads the stored aspect. The redraw clock and the
 * animation are independent of the camera and are driven by the times and steps passed to them.
 */
#include "views/view3d/ViewCamera.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

namespace talvex {

// Computes this * b, so the transform added last acts first on a point. The sum goes to a local
// because m is read until the last element is done.
void GlMatrix::Multiply(const GlMatrix& b)
{
    std::array<float, 16> r{};
    for (int c = 0; c < 4; ++c)
        for (int row = 0; row < 4; ++row) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += m[static_cast<std::size_t>(k * 4 + row)] * b.m[static_cast<std::size_t>(c * 4 + k)];
            r[static_cast<std::size_t>(c * 4 + row)] = s;
        }
    m = r;
}

void GlMatrix::Translate(float x, float y, float z)
{
    GlMatrix t;
    t.m[12] = x;
    t.m[13] = y;
    t.m[14] = z;
    Multiply(t);
}

void GlMatrix::Scale(float x, float y, float z)
{
    GlMatrix s;
    s.m[0] = x;
    s.m[5] = y;
    s.m[10] = z;
    Multiply(s);
}

void GlMatrix::Rotate(float degrees, int axis)
{
    const double a = degrees * std::numbers::pi / 180.0;
    const auto c = static_cast<float>(std::cos(a));
    const auto s = static_cast<float>(std::sin(a));
    // The two axes turned, in the order that makes the turn counter-clockwise seen from +axis.
    const int i = (axis + 1) % 3;
    // For axis 2 this gives i 0 and j 1, and 90 degrees takes (1, 0, 0) to (0, 1, 0).
    const int j = (axis + 2) % 3;
    GlMatrix r;
    r.m[static_cast<std::size_t>(i * 4 + i)] = c;
    r.m[static_cast<std::size_t>(i * 4 + j)] = s;
    r.m[static_cast<std::size_t>(j * 4 + i)] = -s;
    r.m[static_cast<std::size_t>(j * 4 + j)] = c;
    Multiply(r);
}

// The limits must differ pairwise, since each difference is a divisor; Projection guarantees this
// for the window size and the far plane.
GlMatrix GlMatrix::Frustum(float l, float r, float b, float t, float n, float f)
{
    GlMatrix p;
    p.m = {2 * n / (r - l), 0, 0, 0, 0, 2 * n / (t - b), 0, 0, (r + l) / (r - l), (t + b) / (t - b),
           -(f + n) / (f - n), -1, 0, 0, -2 * f * n / (f - n), 0};
    return p;
}

GlMatrix GlMatrix::Ortho(float l, float r, float b, float t, float n, float f)
{
    GlMatrix p;
    p.m = {2 / (r - l), 0, 0, 0, 0, 2 / (t - b), 0, 0, 0, 0, -2 / (f - n), 0,
           -(r + l) / (r - l), -(t + b) / (t - b), -(f + n) / (f - n), 1};
    return p;
}

bool GlMatrix::IsFinite() const
{
    return std::all_of(m.begin(), m.end(), [](float v) { return std::isfinite(v); });
}

std::array<float, 3> GlMatrix::TransformPoint(float x, float y, float z) const
{
    std::array<float, 4> r{};
    for (int row = 0; row < 4; ++row) {
        const auto k = static_cast<std::size_t>(row);
        r[k] = m[k] * x + m[4 + k] * y + m[8 + k] * z + m[12 + k];
    }
    // Division by the fourth component applies the perspective; a point for which it is 0 gives no
    // finite result.
    return {r[0] / r[3], r[1] / r[3], r[2] / r[3]};
}

void ViewCamera::SetClientSize(int w, int h)
{
    width = w;
    height = h;
}

void ViewCamera::UpdateAspect()
{
    // A window 0 pixels high or wide (minimised, not laid out yet) still gives a finite frustum.
    aspect = static_cast<float>(std::max(width, 1)) / static_cast<float>(std::max(height, 1));
    // At 45 degrees the cotangent is about 2.414; an 800 x 600 window then has a focalScale of
    // about 1.81.
    const double t = std::tan(fieldOfView / 2.0 * std::numbers::pi / 180.0);
    cotHalfFov = static_cast<float>(1.0 / t);
    focalScale = cotHalfFov / aspect;
}

GlMatrix ViewCamera::Projection(bool perspective) const
{
    // One unit is one pixel here, with the origin at the lower left, which is why ViewTransform
    // starts flat views by moving to half the width and height.
    if (!perspective)
        return GlMatrix::Ortho(0, static_cast<float>(std::max(width, 1)), 0,
                               static_cast<float>(std::max(height, 1)), -50000, 50000);
    const float near = nearPlane > 0 ? nearPlane : 1;
    float far = farPlane + farExtra;
    // A far plane at or below the near plane would leave an empty (or inverted) frustum.
    if (!(far > near))
        far = near + 1000;
    // Half the height of the near plane: the angle over 360 times pi is half the field of view in
    // radians, so 45 degrees and a near plane of 1 give about 0.414.
    const auto e = static_cast<float>(std::tan(fieldOfView / 360.0 * std::numbers::pi) * near);
    const float f = e * aspect;
    return GlMatrix::Frustum(-f, f, -e, e, near, far);
}

GlMatrix ViewCamera::ViewTransform(int viewMode)
{
    GlMatrix v;
    if (viewMode == kView3D) {
        v.Translate(panX, panY, (farPlane - 100) / -2);
        v.Scale(zoom, zoom, zoom);
        v.Rotate(dragTiltX, 0);
        v.Rotate(dragTiltY, 1);
        v.Rotate(tiltX, 0);
        v.Rotate(tiltY, 1);
        // The centre is stored as (x, -y, z) while drawing uses (x, z, -y), hence the swapped last
        // two indices. Being added last, this shift acts first and makes the rotations turn about
        // the centre.
        v.Translate(-rotationCentre[0], -rotationCentre[2], -rotationCentre[1]);
        return v;
    }
    v.Translate(static_cast<float>(width / 2), static_cast<float>(height / 2), 0);
    if (targetZoom != zoom) {
        v.Translate(panX * zoom + panX * targetZoom, panY * zoom + panY * targetZoom, 0);
        // A zoom set by Wheel takes effect here, so this call changes the camera and later calls
        // take the other branch.
        zoom = targetZoom;
    } else {
        // Together with the scaling and the shift by -pan below, this nets to zoom x (q + pan):
        // zoom 2, pan 10 and q 5 give 40 + 2 * (5 - 10) = 30.
        v.Translate(2 * panX * zoom, 2 * panY * zoom, 0);
    }
    v.Scale(zoom, zoom, 1);
    v.Translate(-panX, -panY, 0);
    if (viewMode == kViewTop) {
        v.Rotate(-270, 0);
    } else if (viewMode == kViewRight) {
        v.Rotate(-360, 0);
        v.Rotate(-90, 1);
    }
    return v;
}

void ViewCamera::ResetView(int viewMode, const std::array<float, 3>& p, const std::array<float, 3>& m)
{
    fieldOfView = 45;
    UpdateAspect();
    panX = panY = 0;
    // Both are set so that the next ViewTransform finds no pending zoom change.
    zoom = targetZoom = 1;
    const bool onProgram = centreOnProgram;
    switch (viewMode) {
    case kView3D:
        // p holds plain machine coordinates, while m already has its Y negated like
        // MachineFrame::centre. That is why p[1] and m[1] carry opposite signs in every case
        // below: a centre at Y 100 is p[1] 100 but m[1] -100, and both give a pan of -100.
        rotationCentre = onProgram ? std::array<float, 3>{p[0], -p[1], p[2]} : m;
        tiltX = 37;
        break;
    // A flat view shows the point q of its plane at zoom x (q + pan) from the middle: the pan
    // is minus the centre in the view's own axes (top X, Y; front X, Z; right Y, Z).
    case kViewTop:
        panX = onProgram ? -p[0] : -m[0];
        panY = onProgram ? -p[1] : m[1];
        break;
    case kViewFront:
        panX = onProgram ? -p[0] : -m[0];
        panY = onProgram ? -p[2] : -m[2];
        break;
    case kViewRight:
        panX = onProgram ? -p[1] : m[1];
        panY = onProgram ? -p[2] : -m[2];
        break;
    default:
        break;
    }
}

void ViewCamera::ButtonDown(int x, int y, MouseButton button)
{
    lastMouseX = x;
    lastMouseY = y;
    if (button == MouseButton::Left)
        mouseMode = kPan;
    else if (button == MouseButton::Right)
        mouseMode = kRotate;
}

bool ViewCamera::ButtonUp(int x, int y, MouseButton button, bool doubleClick)
{
    lastMouseX = x;
    lastMouseY = y;
    if (doubleClick && button == MouseButton::Left) {
        // Returning here leaves kReset in place instead of kNone; the toggled flag takes effect at
        // the next ResetView.
        mouseMode = kReset;
        centreOnProgram = !centreOnProgram;
        return false;
    }
    if (doubleClick && button == MouseButton::Right)
        return true;
    // The middle button never moves the view, but its release ends any drag.
    mouseMode = kNone;
    return false;
}

void ViewCamera::Motion(int x, int y, bool flatView)
{
    const auto dx = static_cast<float>(x - lastMouseX);
    const auto dy = static_cast<float>(y - lastMouseY);
    if (mouseMode == kRotate) {
        // The previous step is folded into the tilt before the new one replaces it, so no movement
        // is lost: moves of 3 and then 2 pixels to the right add 3 to tiltY and leave 2 in
        // dragTiltY.
        tiltX += dragTiltX;
        tiltY += dragTiltY;
        dragTiltY = dx; // one pixel is one degree
        dragTiltX = dy;
    } else if (mouseMode == kPan) {
        if (flatView) {
            // Dividing by zoom makes the picture follow the pointer: at zoom 2, 10 pixels are 5
            // units. Mouse y grows downwards, hence the minus for panY.
            panX += dx / zoom;
            panY -= dy / zoom;
        } else {
            // A field of view of 45 with a panStep of 0.13 moves 1.3 units a pixel; narrow fields
            // use a finer step that ignores panStep.
            const float step = fieldOfView < 4 ? fieldOfView / 40 : (fieldOfView / 5 + 1) * panStep;
            panX += dx * step;
            panY -= dy * step;
        }
    }
    lastMouseX = x;
    lastMouseY = y;
}

void ViewCamera::Wheel(int rotation, bool flatView)
{
    if (flatView) {
        if (rotation < 0) {
            targetZoom = zoom / 1.05f;
            if (targetZoom <= 0.05f)
                targetZoom = 0.05f;
        } else {
            targetZoom = zoom * 1.05f;
            if (targetZoom > 100)
                targetZoom = 100;
        }
        return;
    }
    if (rotation < 0) {
        // Zooming out first widens the field of view and shrinks zoom only once that is at 45;
        // zooming in undoes this in reverse order. The exact comparison works because std::min
        // yields exactly 45 at the limit.
        if (fieldOfView != 45) {
            fieldOfView = std::min(45.0f, fieldOfView + (fieldOfView > 3 ? 2.0f : 1.0f));
        } else {
            zoom -= 0.05f;
            if (zoom <= 0.1f)
                zoom = 0.1f;
        }
    } else if (zoom < 1) {
        zoom = std::min(1.0f, zoom + 0.05f);
    } else {
        // Steps of 2 become 1 from 3 downwards, so the field goes 5, 3, 2, 1 and stays there.
        fieldOfView -= fieldOfView > 3 ? 2.0f : 1.0f;
        if (fieldOfView < 1)
            fieldOfView = 1;
    }
}

// The starting point of the steady clock is arbitrary, so only differences between two readings
// have a meaning.
MonotonicMs SteadyClockMs()
{
    return [] {
        using namespace std::chrono;
        return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
    };
}

bool RedrawClock::Due(std::int64_t now, std::int64_t lastRenderTime, bool always)
{
    if (!always) {
        // A render time of 100 asks for a gap of 200, one of 600 for 2400, so slow scenes leave
        // time for other work. A refused call does not restart the wait.
        const std::int64_t wait = lastRenderTime > 500 ? 4 * lastRenderTime : 2 * lastRenderTime;
        if (now - lastDrawTime_ < wait)
            return false;
    }
    lastDrawTime_ = now;
    return true;
}

double RedrawClock::Step(std::int64_t now)
{
    // A gap of 50 gives 0.5; a long pause counts as at most 1, so the animation does not jump, and
    // two calls at the same time still give 0.01.
    const double s = std::clamp(static_cast<double>(now - lastTimerTime_) / 100.0, 0.01, 1.0);
    lastTimerTime_ = now;
    return s;
}

void ViewAnimation::Advance(double s)
{
    if (toolSpinMode == 3)
        toolSpinAngle = static_cast<int>(toolSpinAngle - 15 * s);
    else if (toolSpinMode == 4)
        toolSpinAngle = static_cast<int>(toolSpinAngle + 15 * s);
    const auto step = static_cast<float>(s);
    if (logoSwingUp) {
        logoSwingX += step;
        logoSwingY += step;
        // Only X decides the turning point, and the new direction applies from the next call, so
        // the swing passes 30 by up to one step.
        if (logoSwingX > 30)
            logoSwingUp = false;
    } else {
        logoSwingX -= step;
        logoSwingY -= step;
        if (logoSwingX < -30)
            logoSwingUp = true;
    }
}

} // namespace talvex

#pragma once
// The camera of the 3-D view as plain numbers: the mouse and wheel rules, the view reset and the
// matrices a frame loads. The canvas feeds it its events and client size and hands the matrices
// to OpenGL, so the arithmetic is tested without a display.
#include <array>
#include <cstdint>
#include <functional>

namespace talvex {

enum ViewModeId : int { kView3D = 0, kViewTop = 1, kViewFront = 2, kViewRight = 3 };

// A column-major 4x4 matrix; each operation multiplies on the right, as OpenGL's do.
struct GlMatrix {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    void Translate(float x, float y, float z);
    void Scale(float x, float y, float z);
    // Degrees about the axis 0 (X), 1 (Y) or 2 (Z).
    void Rotate(float degrees, int axis);
    void Multiply(const GlMatrix& b);
    static GlMatrix Frustum(float left, float right, float bottom, float top, float near, float far);
    static GlMatrix Ortho(float left, float right, float bottom, float top, float near, float far);
    bool IsFinite() const;
    // b = this x (x, y, z, 1), divided by w.
    std::array<float, 3> TransformPoint(float x, float y, float z) const;
};

enum class MouseButton { Left, Middle, Right };

struct ViewCamera {
    // 0 none, 2 rotating, 3 panning, 4 reset the view at the next frame.
    enum Mode : int { kNone = 0, kRotate = 2, kPan = 3, kReset = 4 };

    float focalScale = 0;
    float cotHalfFov = 0;
    float fieldOfView = 45; // degrees
    float aspect = 1;
    int lastMouseX = 0, lastMouseY = 0;
    std::array<float, 3> rotationCentre{}; // machine x, -y, z
    bool centreOnProgram = false;
    float tiltX = 0, tiltY = 0;         // accumulated rotation, degrees
    float dragTiltX = 0, dragTiltY = 0; // the current drag step
    float panX = 0, panY = 0;
    float zoom = 1;
    // 1 like zoom: a flat frame takes it over, and 0 would leave nothing the wheel could scale.
    float targetZoom = 1;
    float nearPlane = 1, farPlane = 1000, farExtra = 0;
    float panStep = 0, sceneScale = 0; // set by the machine model
    int mouseMode = kNone;
    int width = 1, height = 1; // client size, pixels

    void SetClientSize(int w, int h);
    // aspect, cotHalfFov and focalScale from the client size and the field of view.
    void UpdateAspect();
    // The perspective frustum, or the orthographic projection in window pixels.
    GlMatrix Projection(bool perspective) const;
    // The model-view matrix of a frame; a flat view takes targetZoom over.
    GlMatrix ViewTransform(int viewMode);
    // Field of view 45, no pan, zoom 1, centred on the program box centre (machine x, y, z) or
    // the machine frame centre (machine x, -y, z).
    void ResetView(int viewMode, const std::array<float, 3>& programCentre,
                   const std::array<float, 3>& machineCentre);

    void ButtonDown(int x, int y, MouseButton button);
    // True when a right double click asks for the view menu.
    bool ButtonUp(int x, int y, MouseButton button, bool doubleClick);
    void Motion(int x, int y, bool flatView);
    // rotation: the wheel's, negative when turned towards the operator.
    void Wheel(int rotation, bool flatView);
};

// Milliseconds of a monotonic clock.
using MonotonicMs = std::function<std::int64_t()>;
MonotonicMs SteadyClockMs();

// When the idle handler may draw: twice the last frame's render time after the last frame,
// four times above 500 ms; and the animation step since the last call.
class RedrawClock {
public:
    explicit RedrawClock(std::int64_t now) : lastDrawTime_(now), lastTimerTime_(now) {}

    // Whether a frame is due now; when it is, it counts as drawn now. `always` (the graphics
    // test) makes every call due.
    bool Due(std::int64_t now, std::int64_t lastRenderTime, bool always);
    // The animation step since the last call, 0.01 .. 1 (1 = 100 ms).
    double Step(std::int64_t now);

private:
    std::int64_t lastDrawTime_;
    std::int64_t lastTimerTime_;
};

// The idle logo's swing between about -30 and +30 degrees and the spinning tool.
struct ViewAnimation {
    float logoSwingX = 0, logoSwingY = 0;
    bool logoSwingUp = false;
    int toolSpinMode = 0; // 3 clockwise, 4 counter-clockwise
    int toolSpinAngle = 0;

    void Advance(double step);
};

} // namespace talvex

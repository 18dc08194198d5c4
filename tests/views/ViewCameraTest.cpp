// The 3-D view's camera arithmetic, redraw clock and stopwatch, without a display.
#include "views/view3d/PerfStopwatch.h"
#include "views/view3d/ViewCamera.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

namespace talvex::test {
namespace {

void Notches(ViewCamera& camera, int n, int rotation, bool flat)
{
    for (int i = 0; i < n; ++i)
        camera.Wheel(rotation, flat);
}

TEST(ViewCameraTest, WheelIn3DNarrowsTheFieldOfViewThenScales)
{
    ViewCamera camera;
    Notches(camera, 1, 120, false);
    EXPECT_FLOAT_EQ(camera.fieldOfView, 43);
    Notches(camera, 20, 120, false);
    EXPECT_FLOAT_EQ(camera.fieldOfView, 3);
    Notches(camera, 1, 120, false);
    EXPECT_FLOAT_EQ(camera.fieldOfView, 2);
    Notches(camera, 1, 120, false);
    EXPECT_FLOAT_EQ(camera.fieldOfView, 1);
    Notches(camera, 3, 120, false);
    EXPECT_FLOAT_EQ(camera.fieldOfView, 1);
    EXPECT_FLOAT_EQ(camera.zoom, 1);

    // Back: the field of view widens to 45 first (2, 3, 4, then by 2), only then the scene shrinks.
    Notches(camera, 3, -120, false);
    EXPECT_FLOAT_EQ(camera.fieldOfView, 4);
    Notches(camera, 20, -120, false);
    EXPECT_FLOAT_EQ(camera.fieldOfView, 44);
    Notches(camera, 1, -120, false);
    EXPECT_FLOAT_EQ(camera.fieldOfView, 45);
    EXPECT_FLOAT_EQ(camera.zoom, 1);
    Notches(camera, 1, -120, false);
    EXPECT_FLOAT_EQ(camera.zoom, 0.95f);

    camera.zoom = 0.12f;
    Notches(camera, 1, -120, false);
    EXPECT_FLOAT_EQ(camera.zoom, 0.1f);
    Notches(camera, 1, -120, false);
    EXPECT_FLOAT_EQ(camera.zoom, 0.1f);
    // Forward from below 1 restores the scale before the field of view narrows.
    Notches(camera, 1, 120, false);
    EXPECT_FLOAT_EQ(camera.zoom, 0.15f);
    EXPECT_FLOAT_EQ(camera.fieldOfView, 45);
}

TEST(ViewCameraTest, WheelInFlatViewsSetsTheTargetZoomWithinLimits)
{
    struct Case {
        float zoom;
        int rotation;
        float target;
    } cases[] = {{0.05f, -120, 0.05f}, {98, 120, 100}, {1, 120, 1.05f}, {1, -120, 1 / 1.05f}, {1, 0, 1.05f}};
    for (const Case& c : cases) {
        ViewCamera camera;
        camera.zoom = c.zoom;
        camera.Wheel(c.rotation, true);
        EXPECT_FLOAT_EQ(camera.targetZoom, c.target) << c.zoom << " " << c.rotation;
        EXPECT_FLOAT_EQ(camera.zoom, c.zoom);
    }
    // The frame takes the target over.
    ViewCamera camera;
    camera.Wheel(120, true);
    camera.ViewTransform(kViewTop);
    EXPECT_FLOAT_EQ(camera.zoom, 1.05f);
}

TEST(ViewCameraTest, PanAndRotateDrags)
{
    ViewCamera camera;
    camera.panStep = 0.5f;
    camera.ButtonDown(100, 100, MouseButton::Left);
    EXPECT_EQ(camera.mouseMode, ViewCamera::kPan);
    camera.Motion(110, 100, false);
    EXPECT_FLOAT_EQ(camera.panX, 50);
    camera.Motion(110, 90, false);
    EXPECT_FLOAT_EQ(camera.panY, 50);

    // Below 4 degrees the fine step, whatever panStep is.
    camera.fieldOfView = 2;
    camera.Motion(130, 90, false);
    EXPECT_FLOAT_EQ(camera.panX, 51);

    // Flat views move by pixels divided by the zoom.
    camera.zoom = 2;
    camera.Motion(140, 100, true);
    EXPECT_FLOAT_EQ(camera.panX, 56);
    EXPECT_FLOAT_EQ(camera.panY, 45);
    camera.ButtonUp(140, 100, MouseButton::Left, false);
    EXPECT_EQ(camera.mouseMode, ViewCamera::kNone);
    camera.Motion(200, 200, false);
    EXPECT_FLOAT_EQ(camera.panX, 56);

    // A rotating drag holds its last step apart and folds it in at the next motion.
    camera.ButtonDown(0, 0, MouseButton::Right);
    EXPECT_EQ(camera.mouseMode, ViewCamera::kRotate);
    camera.Motion(5, 3, false);
    EXPECT_FLOAT_EQ(camera.dragTiltY, 5);
    EXPECT_FLOAT_EQ(camera.dragTiltX, 3);
    EXPECT_FLOAT_EQ(camera.tiltY, 0);
    camera.Motion(7, 4, false);
    EXPECT_FLOAT_EQ(camera.tiltY, 5);
    EXPECT_FLOAT_EQ(camera.tiltX, 3);
    EXPECT_FLOAT_EQ(camera.dragTiltY, 2);
    EXPECT_FLOAT_EQ(camera.dragTiltX, 1);
    // The middle button never drags, but its release ends a drag.
    camera.ButtonDown(7, 4, MouseButton::Middle);
    EXPECT_EQ(camera.mouseMode, ViewCamera::kRotate);
    camera.ButtonUp(7, 4, MouseButton::Middle, false);
    EXPECT_EQ(camera.mouseMode, ViewCamera::kNone);
}

TEST(ViewCameraTest, DoubleClicks)
{
    ViewCamera camera;
    EXPECT_FALSE(camera.ButtonUp(3, 4, MouseButton::Left, true));
    EXPECT_TRUE(camera.centreOnProgram);
    EXPECT_EQ(camera.mouseMode, ViewCamera::kReset);
    camera.ButtonUp(3, 4, MouseButton::Left, true);
    EXPECT_FALSE(camera.centreOnProgram);
    EXPECT_TRUE(camera.ButtonUp(3, 4, MouseButton::Right, true));
    EXPECT_EQ(camera.lastMouseX, 3);
}

TEST(ViewCameraTest, ResetViewCentresEachViewMode)
{
    const std::array<float, 3> program{10, 20, 30};  // machine x, y, z
    const std::array<float, 3> machine{1, -2, -3};   // machine x, -y, z
    struct Case {
        int mode;
        bool onProgram;
        float panX, panY;
        std::array<float, 3> centre;
    } cases[] = {
        {kView3D, true, 0, 0, {10, -20, 30}}, {kView3D, false, 0, 0, {1, -2, -3}},
        {kViewTop, true, -10, -20, {}},        {kViewTop, false, -1, -2, {}},
        {kViewFront, true, -10, -30, {}},      {kViewFront, false, -1, 3, {}},
        {kViewRight, true, -20, -30, {}},      {kViewRight, false, -2, 3, {}},
    };
    for (const Case& c : cases) {
        ViewCamera camera;
        camera.SetClientSize(400, 200);
        camera.fieldOfView = 7;
        camera.zoom = 3;
        camera.targetZoom = 4;
        camera.tiltY = 12;
        camera.centreOnProgram = c.onProgram;
        camera.ResetView(c.mode, program, machine);
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.onProgram);
        EXPECT_FLOAT_EQ(camera.fieldOfView, 45);
        EXPECT_FLOAT_EQ(camera.zoom, 1);
        EXPECT_FLOAT_EQ(camera.targetZoom, 1);
        EXPECT_FLOAT_EQ(camera.aspect, 2);
        EXPECT_FLOAT_EQ(camera.panX, c.panX);
        EXPECT_FLOAT_EQ(camera.panY, c.panY);
        EXPECT_FLOAT_EQ(camera.tiltY, 12);
        if (c.mode == kView3D) {
            EXPECT_EQ(camera.rotationCentre, c.centre);
            EXPECT_FLOAT_EQ(camera.tiltX, 37);
        }
    }
}

// After a reset every view shows the centre it was reset to in the middle of the window: the
// program box centre (machine x, y, z) or the machine frame centre (machine x, -y, z).
TEST(ViewCameraTest, ResetViewPutsTheCentreInTheMiddle)
{
    for (bool onProgram : {true, false})
        for (int mode : {kView3D, kViewTop, kViewFront, kViewRight}) {
            ViewCamera camera;
            camera.SetClientSize(640, 480);
            camera.centreOnProgram = onProgram;
            camera.ResetView(mode, {100, 50, -10}, {100, -50, -10});
            const bool flat = mode != kView3D;
            GlMatrix mvp = camera.Projection(!flat);
            mvp.Multiply(camera.ViewTransform(mode));
            const auto ndc = mvp.TransformPoint(100, -10, -50); // drawing coordinates (x, z, -y)
            EXPECT_NEAR(ndc[0], 0, 1e-4) << mode << onProgram;
            EXPECT_NEAR(ndc[1], 0, 1e-4) << mode << onProgram;
        }
}

// A window 0 pixels high, a far plane at the near plane and a zero extent keep the matrices finite.
TEST(ViewCameraTest, DegenerateSizesGiveFiniteMatrices)
{
    for (auto [w, h] : {std::pair{0, 0}, {640, 0}, {0, 480}}) {
        ViewCamera camera;
        camera.SetClientSize(w, h);
        camera.UpdateAspect();
        camera.farPlane = 1;
        camera.ResetView(kView3D, {}, {});
        for (int mode : {kView3D, kViewTop, kViewFront, kViewRight}) {
            EXPECT_TRUE(camera.Projection(true).IsFinite()) << w << "x" << h;
            EXPECT_TRUE(camera.Projection(false).IsFinite()) << w << "x" << h;
            EXPECT_TRUE(camera.ViewTransform(mode).IsFinite()) << w << "x" << h;
        }
        EXPECT_TRUE(std::isfinite(camera.focalScale));
    }
    // The far plane is pushed beyond the near plane: a point between them is inside the frustum.
    ViewCamera camera;
    camera.farPlane = 0.5f;
    camera.UpdateAspect();
    const auto ndc = camera.Projection(true).TransformPoint(0, 0, -2);
    EXPECT_GT(ndc[2], -1);
    EXPECT_LT(ndc[2], 1);
}

TEST(RedrawClockTest, FramesWaitTwiceTheRenderTimeFourTimesAbove500)
{
    struct Case {
        std::int64_t render, notBefore;
    } cases[] = {{300, 600}, {500, 1000}, {600, 2400}, {0, 0}};
    for (const Case& c : cases) {
        RedrawClock clock(10000);
        if (c.notBefore > 0) {
            EXPECT_FALSE(clock.Due(10000 + c.notBefore - 1, c.render, false)) << c.render;
        }
        EXPECT_TRUE(clock.Due(10000 + c.notBefore, c.render, false)) << c.render;
        // Counted from the frame just allowed.
        if (c.notBefore > 0) {
            EXPECT_FALSE(clock.Due(10000 + c.notBefore + 1, c.render, false)) << c.render;
        }
        // The graphics test draws at every call.
        EXPECT_TRUE(clock.Due(10000 + c.notBefore + 1, c.render, true));
    }
}

TEST(RedrawClockTest, AnimationStepIsClamped)
{
    RedrawClock clock(0);
    EXPECT_DOUBLE_EQ(clock.Step(3600 * 1000), 1);  // a long pause: one full step
    EXPECT_DOUBLE_EQ(clock.Step(3600 * 1000), 0.01); // a burst: at least 0.01
    EXPECT_DOUBLE_EQ(clock.Step(3600 * 1000 + 50), 0.5);

    ViewAnimation anim;
    anim.toolSpinMode = 4;
    anim.Advance(1);
    EXPECT_EQ(anim.toolSpinAngle, 15);
    anim.toolSpinMode = 3;
    anim.Advance(0.5);
    EXPECT_EQ(anim.toolSpinAngle, 7);
}

TEST(ViewAnimationTest, LogoSwingsBetweenAboutMinusAndPlus30)
{
    ViewAnimation anim;
    float low = 0, high = 0;
    for (int i = 0; i < 400; ++i) {
        anim.Advance(1);
        low = std::min(low, anim.logoSwingX);
        high = std::max(high, anim.logoSwingX);
        EXPECT_FLOAT_EQ(anim.logoSwingY, anim.logoSwingX);
    }
    EXPECT_FLOAT_EQ(low, -31);
    EXPECT_FLOAT_EQ(high, 31);
}

TEST(PerfStopwatchTest, RunningReadingsGrowStoppedReadingsStay)
{
    PerfStopwatch watch;
    watch.Start();
    const double first = watch.ElapsedMicroseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    const double second = watch.ElapsedMicroseconds();
    EXPECT_GE(first, 0);
    EXPECT_GE(second, first + 1000); // not truncated to 0 on a nanosecond clock
    watch.Stop();
    const double stopped = watch.ElapsedMicroseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(watch.ElapsedMicroseconds(), stopped);
    EXPECT_DOUBLE_EQ(watch.ElapsedMilliseconds(), stopped * 0.001);
    EXPECT_GE(stopped, second);
    // A new start measures afresh.
    watch.Start();
    EXPECT_LT(watch.ElapsedMicroseconds(), stopped);
}

} // namespace
} // namespace talvex::test

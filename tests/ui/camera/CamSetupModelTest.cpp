// The camera setup dialog's rules without a window, over a camera model that records its calls.
#include "ui/camera/CamSetupModel.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace talvex {
namespace {

// One camera (number 1) of 640 x 480; every call that changes something is recorded.
class FakeCamSettings : public CamSettingsPort {
public:
    // For a camera other than 1 the caller's angle stays untouched and the flags are 0, so a
    // caller has to give the angle a start value.
    int GetFlags(int camera, double& a) const override
    {
        if (camera != 1)
            return 0;
        a = angle;
        return flags;
    }
    void SetFlags(int camera, int f, double a) override
    {
        // The word is recorded but not stored in flags, so a run of changes in a test builds on
        // the word the model itself keeps. int(a) drops the fraction: an angle of 7.5 is recorded
        // as 7.
        calls.push_back("flags " + std::to_string(camera) + " " + std::to_string(f) + " " +
                        std::to_string(int(a)));
    }
    void GetCrossPosition(int camera, double& x, double& y) const override
    {
        if (camera == 1)
            x = crossX, y = crossY;
    }
    void SetCrossPosition(int camera, double x, double y) override
    {
        if (camera == 1)
            crossX = x, crossY = y;
    }
    void GetSize(int camera, int& w, int& h) const override
    {
        if (camera == 1)
            w = 640, h = 480;
    }
    int GetParam(int camera) const override { return camera == 1 ? interval : -1; }
    // Records the request even for a camera it refuses, and leaves interval alone, so the camera
    // goes on reporting 200 ms after a change.
    bool SetParam(int camera, int i) override
    {
        calls.push_back("interval " + std::to_string(camera) + " " + std::to_string(i));
        return camera == 1;
    }
    double GetCircleRadius(int camera) const override { return camera == 1 ? radius : 0.0; }
    void SetCircleRadius(int camera, double r) override
    {
        if (camera == 1)
            radius = r;
    }

    int flags = 0;
    double angle = 0, crossX = 50, crossY = 50, radius = 10;
    int interval = 200;
    std::vector<std::string> calls;
};

TEST(CamSetupModelTest, PictureControlsEditTheFlagWord)
{
    FakeCamSettings camera;
    camera.flags = 4 | 64;
    CamSetupModel model(camera);
    model.Select(1);
    EXPECT_EQ(model.Flags(), 68);

    // The entry replaces the two low bits and leaves 64 (grey) and 4 (a turn) as they are: 64 + 4
    // + 0 up to 64 + 4 + 3.
    for (int entry = 0; entry < 4; ++entry)
        model.SetMirror(entry);
    EXPECT_EQ(camera.calls,
              (std::vector<std::string>{"flags 1 68 0", "flags 1 69 0", "flags 1 70 0", "flags 1 71 0"}));
    model.SetGrey(false);
    EXPECT_EQ(camera.calls.back(), "flags 1 7 0");
    model.SetGrey(true);
    EXPECT_EQ(camera.calls.back(), "flags 1 71 0");

    // One turn bit at a time.
    EXPECT_FALSE(model.SetRotation(CamRotation::Half));
    // 71 loses the turn bit 4 and gains 16: 64 + 16 + 3 = 83. Left then swaps 16 for 8, which
    // gives 75, and None leaves 64 + 3 = 67.
    EXPECT_EQ(camera.calls.back(), "flags 1 83 0");
    EXPECT_FALSE(model.SetRotation(CamRotation::Left));
    EXPECT_EQ(camera.calls.back(), "flags 1 75 0");
    model.SetRotation(CamRotation::None);
    EXPECT_EQ(camera.calls.back(), "flags 1 67 0");
}

TEST(CamSetupModelTest, TheAdjustableAngleGoesWithEnterAndStays)
{
    FakeCamSettings camera;
    CamSetupModel model(camera);
    model.Select(1);
    // The true result sets this turn apart from the fixed ones, which return false and are sent at
    // once.
    EXPECT_TRUE(model.SetRotation(CamRotation::Adjustable));
    EXPECT_TRUE(camera.calls.empty()) << "nothing before Enter";
    model.EnterAngle("12");
    EXPECT_EQ(camera.calls.back(), "flags 1 32 12");
    // Mirror and grey keep the angle: a later save stores 12, not 0.
    model.SetMirror(1);
    EXPECT_EQ(camera.calls.back(), "flags 1 33 12");
    model.SetGrey(true);
    EXPECT_EQ(camera.calls.back(), "flags 1 97 12");
    // The flag word stays at 97 = 64 + 32 + 1, so the turn remains adjustable and just the angle
    // falls back.
    model.EnterAngle("twelve");
    EXPECT_EQ(camera.calls.back(), "flags 1 97 0") << "no number gives 0";

    camera.flags = 32;
    camera.angle = 7.5;
    // Selecting the same camera again reads its flags and angle afresh; without this the model
    // would go on with 97 and 0.
    model.Select(1);
    EXPECT_EQ(model.Angle(), 7.5);
    model.SetGrey(true);
    EXPECT_EQ(camera.calls.back(), "flags 1 96 7");
}

TEST(CamSetupModelTest, ControlsShowTheFlagWord)
{
    struct Case {
        int flags;
        CamPictureControls controls;
    };
    // The two low bits give the mirror entry. In the last case bit 8 is set as well, but 32
    // decides the rotation.
    for (const Case& c :
         {Case{0, {0, false, CamRotation::None, false}}, Case{3, {3, false, CamRotation::None, false}},
          Case{2 | 64, {2, true, CamRotation::None, false}},
          Case{4 | 16, {0, false, CamRotation::Half, false}},
          Case{8 | 32, {0, false, CamRotation::Adjustable, true}}}) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(CamSetupModel::ControlsFor(c.flags), c.controls);
    }
}

TEST(CamSetupModelTest, TheCrossMovesByOnePixelWithinThePicture)
{
    FakeCamSettings camera;
    CamSetupModel model(camera);
    double x = 0, y = 0;
    EXPECT_FALSE(model.MoveCross(CrossMove::Left, x, y)) << "no camera";
    EXPECT_EQ(camera.crossX, 50);

    model.Select(1);
    camera.crossX = 0.3;
    camera.crossY = 99.9;
    // One pixel is 100 / 640 = 0.15625 percent. 0.3 - 0.15625 = 0.14375 is less than one pixel, so
    // the cross is held at 0.15625.
    model.MoveCross(CrossMove::Left, x, y);
    EXPECT_DOUBLE_EQ(camera.crossX, 100.0 / 640) << "stops one pixel from the edge";
    // 99.9 + 100 / 480 = 100.108 would leave the picture. The far edge holds the cross at the full
    // 100, while the near edge stops it one pixel earlier.
    model.MoveCross(CrossMove::Down, x, y);
    EXPECT_EQ(camera.crossY, 100.0);
    model.MoveCross(CrossMove::Down, x, y);
    EXPECT_EQ(camera.crossY, 100.0);
    camera.crossX = 99.95;
    model.MoveCross(CrossMove::Right, x, y);
    EXPECT_EQ(camera.crossX, 100.0);
    model.MoveCross(CrossMove::Up, x, y);
    EXPECT_DOUBLE_EQ(camera.crossY, 100.0 - 100.0 / 480);
    model.MoveCross(CrossMove::Reset, x, y);
    EXPECT_EQ(x, 50.0);
    EXPECT_EQ(camera.crossY, 50.0);
    EXPECT_EQ(CamSetupModel::FormatCross(12.345), "12.35%");
}

TEST(CamSetupModelTest, FrameRateAndCircleDiameter)
{
    EXPECT_EQ(CamSetupModel::IntervalForRate(1), 1000);
    // 1000 / 60 = 16.67 is cut to 16 ms.
    EXPECT_EQ(CamSetupModel::IntervalForRate(60), 16);
    EXPECT_EQ(CamSetupModel::RateForInterval(200), 5);
    // 1000 / 16 = 62.5 is cut to 62, so a rate of 60 does not come back as 60. 15 ms would be 66,
    // which gives no value at all.
    EXPECT_EQ(CamSetupModel::RateForInterval(16), 62);
    EXPECT_EQ(CamSetupModel::RateForInterval(15), std::nullopt) << "leaves the slider";

    FakeCamSettings camera;
    CamSetupModel model(camera);
    model.SetFrameRate(10);
    EXPECT_EQ(camera.calls.back(), "interval 0 100") << "no camera: the model ignores it";
    model.Select(1);
    model.SetFrameRate(60);
    EXPECT_EQ(camera.calls.back(), "interval 1 16");
    // The fake still holds 200 ms and 1000 / 200 = 5: the rate reported is the camera's, not the
    // 60 just asked for.
    EXPECT_EQ(model.FrameRate(), 5);

    // Twice the radius, cut to a whole number: 25.4 becomes 25. The way back halves without
    // rounding, so 37 gives 18.5.
    EXPECT_EQ(CamSetupModel::DiameterSlider(12.7), 25);
    EXPECT_EQ(CamSetupModel::DiameterSlider(10), 20);
    model.SetCircleDiameter(37);
    EXPECT_EQ(camera.radius, 18.5);
}

} // namespace
} // namespace talvex

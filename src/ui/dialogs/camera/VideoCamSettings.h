/*
 * Adapts a VideoCam to the CamSettingsPort interface. Each override passes its arguments straight
 * on to the camera model's method of the same name and hands back what that gives. No value is
 * kept here, so a write goes to the model at once and a read asks the model again.
 */
#pragma once
// The window's camera model as the camera dialogs reach its settings.
#include "ui/camera/CamSetupModel.h"
#include "views/camera/VideoCam.h"

namespace talvex {

class VideoCamSettings final : public CamSettingsPort {
public:
    explicit VideoCamSettings(VideoCam& camera) : camera_(camera) {}

    int GetFlags(int camera, double& angle) const override { return camera_.GetFlags(camera, angle); }
    void SetFlags(int camera, int flags, double angle) override { camera_.SetFlags(camera, flags, angle); }
    void GetCrossPosition(int camera, double& x, double& y) const override
    {
        camera_.GetCrossPosition(camera, x, y);
    }
    void SetCrossPosition(int camera, double x, double y) override { camera_.SetCrossPosition(camera, x, y); }
    void GetSize(int camera, int& width, int& height) const override
    {
        camera_.GetSize(camera, width, height);
    }
    int GetParam(int camera) const override { return camera_.GetParam(camera); }
    bool SetParam(int camera, int interval) override { return camera_.SetParam(camera, interval); }
    double GetCircleRadius(int camera) const override { return camera_.GetCircleRadius(camera); }
    void SetCircleRadius(int camera, double radius) override { camera_.SetCircleRadius(camera, radius); }

    VideoCam& Camera() const { return camera_; }

private:
    // Not owned: the VideoCam has to outlive this object. Being a reference, it also lets the
    // const Camera() hand out a camera that can be changed.
    VideoCam& camera_;
};

} // namespace talvex

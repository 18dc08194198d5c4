/*
 * Edits one camera at a time through the port. Select takes a copy of the flag word and angle; the
 * mirror, grey and rotation setters change single bits of that copy and send the whole word, so a
 * camera must be selected first. Cross, frame rate and circle have no copy here and go straight to
 * the camera.
 */
#include "ui/camera/CamSetupModel.h"

#include "core/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace talvex {

namespace {

constexpr int kMirrorBits = 1 | 2;
constexpr int kTurnBits = 4 | 8 | 16 | 32;
constexpr int kGreyBit = 64;

} // namespace

void CamSetupModel::Select(int camera)
{
    // Word and angle are cleared first, so with camera 0 nothing of the previous camera remains.
    camera_number_ = std::max(camera, 0);
    flags_ = 0;
    angle_ = 0.0;
    if (camera_number_ > 0)
        flags_ = camera_.GetFlags(camera_number_, angle_);
}

CamPictureControls CamSetupModel::ControlsFor(int flags)
{
    CamPictureControls controls;
    controls.mirror = flags & kMirrorBits;
    controls.grey = (flags & kGreyBit) != 0;
    const std::pair<int, CamRotation> turns[] = {{4, CamRotation::Right},
                                                 {8, CamRotation::Left},
                                                 {16, CamRotation::Half},
                                                 {32, CamRotation::Adjustable}};
    // The last match wins: flags 36 (4 and 32) show Adjustable.
    for (const auto& [bit, rotation] : turns)
        if (flags & bit)
            controls.rotation = rotation;
    controls.angleEnabled = (flags & 32) != 0;
    return controls;
}

void CamSetupModel::SetMirror(int entry)
{
    // Only the two mirror bits are replaced: flags 68 with entry 2 become 70.
    flags_ = (flags_ & ~kMirrorBits) | (std::clamp(entry, 0, 3) & kMirrorBits);
    camera_.SetFlags(camera_number_, flags_, angle_);
}

void CamSetupModel::SetGrey(bool on)
{
    flags_ = on ? flags_ | kGreyBit : flags_ & ~kGreyBit;
    camera_.SetFlags(camera_number_, flags_, angle_);
}

bool CamSetupModel::SetRotation(CamRotation rotation)
{
    flags_ &= ~kTurnBits;
    switch (rotation) {
    case CamRotation::Right:
        flags_ |= 4;
        break;
    case CamRotation::Left:
        flags_ |= 8;
        break;
    case CamRotation::Half:
        flags_ |= 16;
        break;
    case CamRotation::Adjustable:
        flags_ |= 32;
        // The copy already holds bit 32; the next call that sends flags passes it on.
        return true;
    case CamRotation::None:
        break;
    }
    // The camera gets angle 0 for a fixed turn, while angle_ keeps its value for a return to
    // Adjustable.
    camera_.SetFlags(camera_number_, flags_, 0.0);
    return false;
}

void CamSetupModel::EnterAngle(const std::string& text)
{
    angle_ = TextToDoubleOr0(text);
    camera_.SetFlags(camera_number_, flags_, angle_);
}

bool CamSetupModel::MoveCross(CrossMove move, double& x, double& y)
{
    if (camera_number_ <= 0)
        return false;
    camera_.GetCrossPosition(camera_number_, x, y);
    int width = 0, height = 0;
    camera_.GetSize(camera_number_, width, height);
    // One pixel of the delivered picture; a closed device has no pixels to step by.
    const double stepX = width > 0 ? 100.0 / width : 1.0;
    const double stepY = height > 0 ? 100.0 / height : 1.0;
    switch (move) {
    case CrossMove::Left:
        // The lower limit is one step, not 0: at width 200 the step is 0.5, so Left from 0.7 gives
        // 0.5.
        x = std::max(x - stepX, stepX);
        break;
    case CrossMove::Up:
        y = std::max(y - stepY, stepY);
        break;
    case CrossMove::Right:
        x = std::min(x + stepX, 100.0);
        break;
    case CrossMove::Down:
        y = std::min(y + stepY, 100.0);
        break;
    case CrossMove::Reset:
        x = y = 50.0;
        break;
    }
    camera_.SetCrossPosition(camera_number_, x, y);
    return true;
}

std::string CamSetupModel::FormatCross(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%0.2f%%", value);
    return text;
}

int CamSetupModel::IntervalForRate(int rate)
{
    // Whole milliseconds: rate 30 gives 33, which reads back as 30. The clamp also rules out
    // division by zero.
    return 1000 / std::clamp(rate, 1, 60);
}

std::optional<int> CamSetupModel::RateForInterval(int interval)
{
    if (interval <= 15)
        return std::nullopt;
    return 1000 / interval;
}

void CamSetupModel::SetFrameRate(int rate)
{
    camera_.SetParam(camera_number_, IntervalForRate(rate));
}

std::optional<int> CamSetupModel::FrameRate() const
{
    return RateForInterval(camera_.GetParam(camera_number_));
}

int CamSetupModel::DiameterSlider(double radius)
{
    const double diameter = 2.0 * radius;
    // Written as a negation so that NaN, too, gives 0 instead of reaching the integer conversion.
    if (!(diameter >= 0.0))
        return 0;
    return static_cast<int>(std::min(diameter, 100.0));
}

void CamSetupModel::SetCircleDiameter(int slider)
{
    // Dividing by 2.0 keeps odd diameters: 25 is stored as 12.5 and shown as 25 again.
    camera_.SetCircleRadius(camera_number_, slider / 2.0);
}

} // namespace talvex

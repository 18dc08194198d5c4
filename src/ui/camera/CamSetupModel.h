#pragma once
// What the camera setup dialog does to the selected camera, without a window: the flag word that
// the grey, rotation and mirror controls edit (with the angle kept across them), the cross moved
// pixel by pixel, the frame rate as a picture interval and the circle slider as a diameter.
#include <optional>
#include <string>

namespace talvex {

// The camera model's settings as the camera dialogs reach them; camera numbers from 1, and a
// number the model does not know changes nothing.
class CamSettingsPort {
public:
    virtual ~CamSettingsPort() = default;
    virtual int GetFlags(int camera, double& angle) const = 0;
    virtual void SetFlags(int camera, int flags, double angle) = 0;
    virtual void GetCrossPosition(int camera, double& x, double& y) const = 0;
    virtual void SetCrossPosition(int camera, double x, double y) = 0;
    virtual void GetSize(int camera, int& width, int& height) const = 0;
    virtual int GetParam(int camera) const = 0;
    virtual bool SetParam(int camera, int interval) = 0;
    virtual double GetCircleRadius(int camera) const = 0;
    virtual void SetCircleRadius(int camera, double radius) = 0;
};

// The rotation radio buttons, in the dialog's order.
enum class CamRotation : int { None, Right, Left, Half, Adjustable };

// How the picture controls show a flag word.
struct CamPictureControls {
    int mirror = 0; // 0 none, 1 horizontal, 2 vertical, 3 both
    bool grey = false;
    CamRotation rotation = CamRotation::None; // the last turn bit set
    bool angleEnabled = false;
    bool operator==(const CamPictureControls&) const = default;
};

enum class CrossMove : int { Left, Right, Up, Down, Reset };

class CamSetupModel {
public:
    explicit CamSetupModel(CamSettingsPort& camera) : camera_(camera) {}

    // Camera n (0: none) becomes the one edited; its flag word and angle are copied.
    void Select(int camera);
    int Camera() const { return camera_number_; }
    int Flags() const { return flags_; }
    double Angle() const { return angle_; }

    static CamPictureControls ControlsFor(int flags);
    // "Mirror" entry 0..3 and "Gray": the flag word goes to the camera with the angle copy, so
    // that a turn by the adjustable angle keeps its angle.
    void SetMirror(int entry);
    void SetGrey(bool on);
    // One turn bit at most. "adjustable" sends nothing: its angle goes with Enter in the field.
    // Answers whether the angle field is enabled.
    bool SetRotation(CamRotation rotation);
    // Enter in the angle field; text that is no number gives 0.
    void EnterAngle(const std::string& text);

    // The cross by one pixel of the delivered picture, not past the edges, or back to the
    // middle; false (nothing changed) without a camera.
    bool MoveCross(CrossMove move, double& x, double& y);
    static std::string FormatCross(double value);

    // Frame rate 1..60 as the picture interval (1000 / rate ms), and back: an interval of 15 ms
    // or less leaves the slider as it is (nullopt).
    static int IntervalForRate(int rate);
    static std::optional<int> RateForInterval(int interval);
    void SetFrameRate(int rate);
    std::optional<int> FrameRate() const;

    // The circle slider shows the diameter, the camera keeps the radius.
    static int DiameterSlider(double radius);
    void SetCircleDiameter(int slider);

private:
    CamSettingsPort& camera_;
    int camera_number_ = 0;
    int flags_ = 0;
    double angle_ = 0.0;
};

} // namespace talvex

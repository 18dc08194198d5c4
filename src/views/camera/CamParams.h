#pragma once
// The settings of one camera: which capture device it is, the operator's name for it, how its
// picture is mirrored, turned and greyed, the cross and circle drawn over it, and the device's
// video-processing properties as read when the camera was counted.
#include <cstdint>
#include <string>
#include <vector>

namespace talvex {

class CaptureInterface;

// Picture transformations, applied in the order of ProcessCamPicture.
enum CamFlag : int {
    kCamMirrorX = 0x01,
    kCamMirrorY = 0x02,
    kCamTurnRight = 0x04,
    kCamTurnLeft = 0x08,
    kCamTurnHalf = 0x10,
    kCamTurnFree = 0x20,
    kCamGrey = 0x40,
};

struct CamColour {
    std::uint8_t red = 0, green = 0, blue = 0, alpha = 255;
    bool operator==(const CamColour&) const = default;
};

// One video-processing property of the device.
struct CamProperty {
    std::int32_t id = 0;
    std::int32_t kind = 1; // a value in a range
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    std::int32_t step = 0;
    std::int32_t defaultValue = 0;
    std::int32_t value = 0;
    std::string name;       // translated
    std::int32_t flags = 0; // 1 automatic, 2 manual
};

// A device's name as a camera name: control bytes (line breaks among them) become blanks, so that
// it stays on its line of the settings file.
std::string CleanCamName(const std::string& name);

class CamParams {
public:
    // Reads the device's name and its property list.
    CamParams(int deviceIndex, CaptureInterface& capture);
    virtual ~CamParams() = default;
    CamParams(const CamParams&) = default;
    CamParams& operator=(const CamParams&) = default;

    bool GetFirstProperty(CamProperty& property);
    bool GetNextProperty(CamProperty& property);
    // Sends value and flags of a listed property to the device; what the device takes is kept in
    // the list, so that saving writes what was set.
    bool SetProperty(int id, std::int32_t value, std::int32_t flags);
    const std::vector<CamProperty>& Properties() const { return properties_; }

    int DeviceIndex() const { return deviceIndex_; }
    const std::string& DeviceName() const { return deviceName_; }

    std::string name;
    int flags = 0;
    double angle = 0.0;
    bool crossOn = true;
    CamColour crossColour{255, 0, 0, 255};
    double crossX = 50.0, crossY = 50.0;
    bool circleOn = false;
    CamColour circleColour{0, 255, 0, 255};
    double circleRadius = 10.0;

private:
    CaptureInterface* capture_;
    std::vector<CamProperty> properties_;
    int cursor_ = -1;
    std::string deviceName_;
    int deviceIndex_;
};

} // namespace talvex

#pragma once
// Video capture devices as the camera model sees them: devices by index (0 to kDevicePlaces - 1),
// each opened at a frame size and then delivering frames on its own until it is stopped. The
// newest frame of each device is kept; IsFrameNew and CopyPixels are the thread-safe way in.
// Destroying the object closes every open device.
#include <cstddef>
#include <cstdint>
#include <string>

namespace talvex {

// One video-processing setting of a device (32-bit values as the device reports them).
struct VideoSetting {
    std::int32_t minimum = 0;
    std::int32_t maximum = 0;
    std::int32_t step = 0;
    std::int32_t value = 0;
    std::int32_t flags = 0; // kVideoSettingAuto or kVideoSettingManual
    std::int32_t defaultValue = 0;
};

inline constexpr std::int32_t kVideoSettingAuto = 1;
inline constexpr std::int32_t kVideoSettingManual = 2;

// Property numbers: 0 Brightness, 1 Contrast, 2 Hue, 3 Saturation, 4 Sharpness, 5 Gamma,
// 6 ColorEnable, 7 WhiteBalance, 8 BacklightCompensation, 9 Gain.
inline constexpr int kVideoPropertyCount = 10;

class CaptureInterface {
public:
    static constexpr int kDevicePlaces = 20;

    virtual ~CaptureInterface() = default;

    // No diagnostic output from here on.
    virtual void SetQuiet() = 0;
    // Counts the capture devices present and refreshes their names.
    virtual int ListDevices(bool quiet) = 0;
    // 8-bit text, at most 253 characters, without control characters; empty for an unknown index.
    virtual std::string DeviceName(int device) const = 0;
    // Opens the device at the offered size nearest to the one asked for (smallest sum of the
    // width and height differences) and starts it; false when the index is invalid, the device
    // cannot be opened or is open already (nothing changes then).
    virtual bool SetupDevice(int device, int width, int height) = 0;
    virtual void StopDevice(int device) = 0;
    // Size of the frames the open device delivers; 0 when it is closed.
    virtual int FrameWidth(int device) const = 0;
    virtual int FrameHeight(int device) const = 0;
    // width x height x 3; 0 when closed.
    virtual std::size_t FrameBytes(int device) const = 0;
    // A frame arrived since the last CopyPixels; false when the device is closed.
    virtual bool IsFrameNew(int device) = 0;
    // Copies the newest frame as packed RGB, top row first, into a buffer of bufferSize bytes;
    // waits at most 1000 ms for a frame. Refuses (false) a frame that is not exactly
    // width x height x 3 bytes or does not fit the buffer. swapRedBlue and flipRows both true
    // ask for that canonical layout, which is all this interface delivers.
    virtual bool CopyPixels(int device, std::uint8_t* buffer, std::size_t bufferSize, bool swapRedBlue,
                            bool flipRows) = 0;
    // True when the device's video-processing settings could be reached, with `setting` filled.
    virtual bool GetVideoSetting(int device, int property, VideoSetting& setting) = 0;
    virtual bool SetVideoSetting(int device, int property, std::int32_t value, std::int32_t flags,
                                 bool useDefault) = 0;
};

} // namespace talvex

#pragma once
// Video capture on Linux: the /dev/video* nodes that capture video, opened through libv4l2 so
// that every camera delivers packed RGB whatever its own format. Each open device streams from
// memory-mapped buffers on a thread of its own, which keeps the newest frame.
#include "platform/CaptureInterface.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace talvex {

// A video node as its QUERYCAP answered.
struct CaptureNode {
    std::filesystem::path path;
    std::uint32_t capabilities = 0; // of the whole device
    std::uint32_t deviceCaps = 0;   // of this node, when capabilities holds V4L2_CAP_DEVICE_CAPS
    std::string card;
};

// The nodes that capture video, in the order given; metadata, output and other nodes are left out.
std::vector<CaptureNode> SelectCaptureNodes(const std::vector<CaptureNode>& nodes);
// The "videoN" entries of a folder, by N.
std::vector<std::filesystem::path> ListVideoNodes(const std::filesystem::path& folder);
// A device's name from its fixed-size, maybe unterminated text: control bytes become blanks,
// at most 253 characters, trailing blanks dropped.
std::string CleanDeviceName(const std::uint8_t* bytes, std::size_t size);

// The sizes a device offers in one format: a single size (minimum = maximum), or a range with
// steps (a step of 0 counts as 1).
struct FrameSizeOption {
    int minWidth = 0, maxWidth = 0, stepWidth = 1;
    int minHeight = 0, maxHeight = 0, stepHeight = 1;
};
struct FrameSize {
    int width = 0, height = 0;
    bool operator==(const FrameSize&) const = default;
};
// The offered size with the smallest |dw| + |dh| to the one asked for (the first of equals);
// nullopt when nothing is offered.
std::optional<FrameSize> ChooseFrameSize(const std::vector<FrameSizeOption>& offered, int width, int height);

// What the capture asks of libv4l2: packed RGB, 3 bytes a pixel, rows without gaps.
struct CaptureFormat {
    std::uint32_t pixelFormat = 0;
    std::uint32_t bytesPerLine = 0;
    std::uint32_t imageBytes = 0;
};
CaptureFormat CaptureFormatFor(FrameSize size);

// The V4L2 control behind a property number (0..9), and its automatic control (0: none);
// nullopt for properties without a counterpart (ColorEnable).
struct VideoControl {
    std::uint32_t id = 0;
    std::uint32_t autoId = 0;
};
std::optional<VideoControl> VideoControlFor(int property);

class V4l2Capture : public CaptureInterface {
public:
    explicit V4l2Capture(std::filesystem::path folder = "/dev");
    ~V4l2Capture() override;
    V4l2Capture(const V4l2Capture&) = delete;
    V4l2Capture& operator=(const V4l2Capture&) = delete;

    void SetQuiet() override { quiet_ = true; }
    int ListDevices(bool quiet) override;
    std::string DeviceName(int device) const override;
    bool SetupDevice(int device, int width, int height) override;
    void StopDevice(int device) override;
    int FrameWidth(int device) const override;
    int FrameHeight(int device) const override;
    std::size_t FrameBytes(int device) const override;
    bool IsFrameNew(int device) override;
    bool CopyPixels(int device, std::uint8_t* buffer, std::size_t bufferSize, bool swapRedBlue,
                    bool flipRows) override;
    bool GetVideoSetting(int device, int property, VideoSetting& setting) override;
    bool SetVideoSetting(int device, int property, std::int32_t value, std::int32_t flags,
                         bool useDefault) override;

private:
    class Device;
    struct OpenControl;
    Device* Find(int device) const;
    std::optional<OpenControl> FindControl(int device, int property) const;
    void Say(const std::string& text) const;

    std::filesystem::path folder_;
    bool quiet_ = false;
    std::array<std::unique_ptr<Device>, kDevicePlaces> devices_;
};

} // namespace talvex

#pragma once
// A capture interface without hardware: named devices with the sizes they offer, a test pattern
// with a frame counter and corner markers, frames delivered when the test says so, video
// settings, and devices that refuse to open or deliver frames of the wrong size.
#include "platform/CaptureInterface.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace talvex::test {

struct FakeCaptureDevice {
    std::string name = "Fake camera";
    std::vector<std::pair<int, int>> sizes = {{640, 480}};
    bool refuseSetup = false;
    // Settings the device has, by property number; a missing number is unreachable.
    std::map<int, VideoSetting> settings;
    bool failSettingQueries = false;
    // The next delivered frames are this many bytes short.
    std::size_t shortFrame = 0;
};

class FakeCapture : public CaptureInterface {
public:
    explicit FakeCapture(std::vector<FakeCaptureDevice> devices = {})
        : devices_(std::move(devices)), open_(devices_.size())
    {
    }

    // Test side.
    FakeCaptureDevice& Device(int device) { return devices_.at(static_cast<std::size_t>(device)); }
    // A new frame of every open device (or of one).
    void Deliver();
    void Deliver(int device);
    bool IsOpen(int device) const { return open_.at(static_cast<std::size_t>(device)).open; }
    int FramesDelivered(int device) const { return open_.at(static_cast<std::size_t>(device)).counter; }
    // Every call that changes a device, as "setup 0 640x480", "stop 0", "set 0 3 50 2".
    const std::vector<std::string>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }
    int CopiesMade() const { return copies_; }
    // The pattern's pixel (r, g, b) for a device's frame: the corners 2 x 2 red (top left),
    // green (top right), blue (bottom left) and white; elsewhere (device * 40, counter & 255, 128).
    static void Pattern(int device, int counter, int width, int height, std::uint8_t* out);

    // CaptureInterface.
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

    bool Quiet() const { return quiet_; }

private:
    struct State {
        bool open = false;
        int width = 0, height = 0;
        bool fresh = false;
        int counter = 0;
    };
    bool Valid(int device) const { return device >= 0 && static_cast<std::size_t>(device) < devices_.size(); }

    std::vector<FakeCaptureDevice> devices_;
    std::vector<State> open_;
    std::vector<std::string> calls_;
    int copies_ = 0;
    bool quiet_ = false;
};

} // namespace talvex::test

// A camera picture as the camera panel gets it, on the GUI thread for every display: a full HD
// frame with cross and circle into a 640 x 360 display, unturned and with a quarter turn. Target:
// at most 15 ms a picture.
#include "platform/CaptureInterface.h"
#include "views/camera/VideoCam.h"

#include <benchmark/benchmark.h>

namespace {

using namespace talvex;

// A device that offers nothing, for settings made by hand.
class NoCapture : public CaptureInterface {
public:
    void SetQuiet() override {}
    int ListDevices(bool) override { return 0; }
    std::string DeviceName(int) const override { return "bench"; }
    bool SetupDevice(int, int, int) override { return false; }
    void StopDevice(int) override {}
    int FrameWidth(int) const override { return 0; }
    int FrameHeight(int) const override { return 0; }
    std::size_t FrameBytes(int) const override { return 0; }
    bool IsFrameNew(int) override { return false; }
    bool CopyPixels(int, std::uint8_t*, std::size_t, bool, bool) override { return false; }
    bool GetVideoSetting(int, int, VideoSetting&) override { return false; }
    bool SetVideoSetting(int, int, std::int32_t, std::int32_t, bool) override { return false; }
};

void BM_CamPicture(benchmark::State& state)
{
    NoCapture capture;
    CamParams params(0, capture);
    params.flags = static_cast<int>(state.range(0));
    params.circleOn = true;
    params.crossX = 40;
    params.crossY = 60;
    wxImage frame(1920, 1080);
    unsigned char* data = frame.GetData();
    for (std::size_t i = 0; i < std::size_t(1920) * 1080 * 3; ++i)
        data[i] = static_cast<unsigned char>(i * 7 / 3);
    for (auto _ : state) {
        // The refresh hands over the camera's picture, shared.
        wxImage picture = frame;
        ProcessCamPicture(params, picture, 640, 360);
        benchmark::DoNotOptimize(picture.GetData());
    }
}
BENCHMARK(BM_CamPicture)->Arg(0)->Arg(kCamTurnRight)->Unit(benchmark::kMillisecond);

} // namespace

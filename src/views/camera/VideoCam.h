#pragma once
// The camera model: finds up to ten capture devices once, keeps the newest good picture of each,
// and hands processed pictures (mirrored, turned, grey, with cross and circle, scaled to fit) to
// up to ten registered displays. It owns each camera's settings and their keys in
// "GuiSettings.txt". GUI thread only; the capture interface takes frames on its own threads.
//
// Cameras are numbered 1..N in the order their devices were counted; camera n keeps the device
// index and frame record of its own device, so a device that refused to open shifts nothing.
#include "core/Hook.h"
#include "views/camera/CamParams.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>
#include <wx/image.h>

namespace talvex {

class CaptureInterface;
class ParaFile;

// Where a display slot's pictures go; the GUI side fills its control with them.
class CamDisplayTarget {
public:
    virtual ~CamDisplayTarget() = default;
    // The control's outer size now.
    virtual void MeasureSize(int& width, int& height) const = 0;
    virtual void ShowPicture(const wxImage& picture) = 0;
};

// The progress window of the resolution probe.
class CamProbeProgress {
public:
    virtual ~CamProbeProgress() = default;
    // Shows the step (of kProbeSteps) and lets pending events through; false when the operator
    // cancelled.
    virtual bool Update(int step) = 0;
    static constexpr int kProbeSteps = 17;
};
using CamProbeProgressMaker = std::function<std::unique_ptr<CamProbeProgress>()>;

struct CamResolution {
    int width = 0, height = 0;
    bool operator==(const CamResolution&) const = default;
};

// Makes the capture the application's camera model works with; unset, the window takes the
// system's. Tests put a fake capture here.
using CaptureMaker = std::function<std::unique_ptr<CaptureInterface>()>;
Hook<CaptureMaker>& CameraCaptureMaker();

// ProcessImage's work: transformations, overlays and scaling of one picture by a camera's
// settings. A display of width or height 0 leaves the picture unscaled. A picture that shares its
// pixels with another is never written into: the other keeps its pixels.
void ProcessCamPicture(const CamParams& params, wxImage& picture, int displayWidth, int displayHeight);

class VideoCam {
public:
    static constexpr int kMaxCameras = 10;
    static constexpr int kSlots = 10;
    // A millisecond tick; the system's steady clock unless a test gives one.
    using TickSource = std::function<std::uint32_t()>;

    // `settings` is the parameter file the first enumeration loads the camera keys from.
    VideoCam(std::unique_ptr<CaptureInterface> capture, ParaFile& settings, TickSource ticks = {});
    virtual ~VideoCam();
    VideoCam(const VideoCam&) = delete;
    VideoCam& operator=(const VideoCam&) = delete;

    // Opens the devices and loads their settings the first time; later calls answer the count.
    int EnumerateDevices();
    int GetDeviceCount() const { return count_; }
    // The sizes camera n delivers, largest first (count: capacity in, entries out); the device
    // runs again at its size afterwards. False for an invalid camera, a capacity of 16 or less,
    // a refused opening or a cancel (the device is then left closed).
    bool EnumerateResolutions(int camera, int& count, std::vector<CamResolution>& sizes,
                              const CamProbeProgressMaker& progress);
    bool OpenDevice(int camera, int width, int height);
    void GetSize(int camera, int& width, int& height) const;
    bool GrabImage(int camera, int slot);

    // The lowest free slot for camera n, or -1 (invalid camera, all slots taken).
    int RegisterDisplay(int camera, CamDisplayTarget* target);
    void UnregisterDisplay(int slot);
    void SetDisplayParams(int slot, int width, int height);
    bool BeforeOpen(int) { return true; }
    bool BeforeClose(int) { return true; }
    // Refreshes every active slot; a slot's picture is processed again only when a new frame
    // arrived, the camera's settings or the control's size changed.
    void OnTimer();
    // Grab interval in ms (1..10000); -1 / false for an invalid camera.
    int GetParam(int camera) const;
    bool SetParam(int camera, int interval);
    void ProcessImage(int cameraIndex, wxImage& picture, int displayWidth, int displayHeight) const;

    // The settings of camera n; an invalid camera gives empty text, 0, false or leaves the
    // outputs unchanged, and its setters do nothing.
    std::string GetName(int camera) const;
    bool SetName(int camera, const std::string& name);
    std::string GetDeviceName(int camera) const;
    int GetFlags(int camera, double& angle) const;
    void SetFlags(int camera, int flags, double angle);
    void SetCross(int camera, bool on, std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    bool GetCrossColour(int camera, CamColour& colour) const;
    void GetCrossPosition(int camera, double& x, double& y) const;
    void SetCrossPosition(int camera, double x, double y);
    void SetCircle(int camera, bool on, CamColour colour);
    bool GetCircleColour(int camera, CamColour& colour) const;
    double GetCircleRadius(int camera) const;
    void SetCircleRadius(int camera, double radius);
    bool GetFirstProperty(int camera, CamProperty& property);
    bool GetNextProperty(int camera, CamProperty& property);
    bool SetPropertyValue(int camera, int id, std::int32_t value, std::int32_t flags);

    void LoadConfig(ParaFile& file);
    // Writes the keys of every camera and the file.
    void SaveConfig(ParaFile& file);
    // Removes the keys of every camera (not written yet) and counts no camera from then on.
    void PurgeConfig(int unused, ParaFile& file);

    // For the wx side and tests: slot state.
    bool IsSlotActive(int slot) const;

private:
    struct DisplaySlot {
        CamDisplayTarget* target = nullptr;
        int camera = -1;
        bool active = false;
        int width = 0, height = 0;
        // What the control shows now was made from these.
        std::uint64_t shownFrame = 0;
        std::uint64_t shownRevision = 0;
        int shownWidth = 0, shownHeight = 0;
        bool shown = false;
    };
    struct CamFrame {
        std::vector<std::uint8_t> buffer;
        wxImage picture;
        bool valid = false;
        std::uint32_t lastGrab = 0;
        int interval = 200;
        std::uint64_t serial = 0; // counts the pictures taken
    };

    bool Valid(int camera) const { return camera >= 1 && camera <= count_; }
    CamParams* Params(int camera);
    const CamParams* Params(int camera) const;
    CamFrame& Frame(int camera);
    const CamFrame& Frame(int camera) const;
    void Changed(int camera);

    std::unique_ptr<CaptureInterface> capture_;
    ParaFile& settings_;
    TickSource ticks_;
    std::vector<CamParams> params_;
    int count_ = 0;
    bool enumerated_ = false;
    std::array<DisplaySlot, kSlots> slots_{};
    std::array<CamFrame, kMaxCameras> frames_{};
    std::array<std::uint64_t, kMaxCameras> revisions_{};
};

} // namespace talvex

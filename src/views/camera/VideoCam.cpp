/*
 * Runs the cameras from opening to display: EnumerateDevices opens the devices and loads their
 * settings, then each OnTimer call grabs due frames and passes processed copies to the registered
 * slots. Callers use camera numbers from 1, while settings and revisions are indexed from 0 by
 * camera and frame records by device index. Two counters decide whether a slot is drawn again: a
 * frame's serial, raised by GrabImage, and a camera's revision, raised by the setters that alter
 * the drawn picture. Every camera number is checked against the device count, so nothing works
 * before EnumerateDevices or after PurgeConfig.
 */
#include "views/camera/VideoCam.h"

#include "core/ParaFile.h"
#include "platform/CaptureInterface.h"

#include <chrono>
#include <string>
#include <wx/log.h>

namespace talvex {

namespace {

// EnumerateResolutions tries these in order and adds at most one size for each. With the size
// found first that makes up to 17 entries, which is why it refuses a capacity of 16.
constexpr CamResolution kProbeSizes[] = {{2560, 1920}, {2450, 1440}, {2048, 1536}, {1920, 1080},
                                         {1600, 1200}, {1280, 720},  {1280, 960},  {1024, 768},
                                         {800, 600},   {800, 450},   {640, 480},   {640, 360},
                                         {480, 360},   {480, 270},   {320, 240},   {320, 180}};

// Requested as width and height when no particular size is wanted; the size really delivered is
// read back from the capture interface.
constexpr int kLargest = 10000;
// Property keys have two-digit indexes; a damaged count reads no further.
constexpr int kMaxPropertyKeys = 100;

// Cut to 32 bits, the count wraps to 0 after about 49.7 days, so ticks may only be compared by
// unsigned difference, as OnTimer does.
std::uint32_t SystemTicks()
{
    using namespace std::chrono;
    return static_cast<std::uint32_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// The camera index counts from 0 here: index 3 with "-ID:" gives "Cam03-ID:". The property's own
// index is passed to the file separately.
std::string PropertyPrefix(int camera, const char* key)
{
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "Cam%02d", camera);
    return prefix + std::string(key);
}

// The keys of one camera that hold single values, for removing them.
const char* const kCameraKeys[] = {
    "CamName:",     "CamDevName:",  "CamCross:",     "CamCross_R:",  "CamCross_G:", "CamCross_B:",
    "CamCrossX:",   "CamCrossY:",   "CamFlags:",     "CamAngle:",    "CamCircle:",  "CamCircle_R:",
    "CamCircle_G:", "CamCircle_B:", "CamCircleRad:", "ParameterCnt:"};

} // namespace

Hook<CaptureMaker>& CameraCaptureMaker()
{
    // Built on the first call, so it can be used during the start-up of other static objects
    // whatever their order.
    static Hook<CaptureMaker> maker;
    return maker;
}

// The settings file is held by reference and must outlive this object at least until the first
// enumeration has read it. An empty tick source is replaced by the steady clock.
VideoCam::VideoCam(std::unique_ptr<CaptureInterface> capture, ParaFile& settings, TickSource ticks)
    : capture_(std::move(capture)), settings_(settings),
      ticks_(ticks ? std::move(ticks) : TickSource(SystemTicks))
{
    capture_->SetQuiet();
}

// Defined here because the header only declares CaptureInterface, and unique_ptr needs the full
// type to delete it.
VideoCam::~VideoCam() = default;

// Turns a camera number into its settings, or null if the number is out of range; most accessors
// rely on this as their only check. The pointer leads into params_, so it must not be kept while
// EnumerateDevices is still adding cameras.
CamParams* VideoCam::Params(int camera)
{
    return Valid(camera) ? &params_[static_cast<std::size_t>(camera - 1)] : nullptr;
}

const CamParams* VideoCam::Params(int camera) const
{
    return Valid(camera) ? &params_[static_cast<std::size_t>(camera - 1)] : nullptr;
}

// The camera must be valid, since the result of Params is used unchecked. If device 1 of devices
// 0, 1 and 2 refuses to open, camera 2 is device 2: its frame is frames_[2], but its revision is
// revisions_[1].
VideoCam::CamFrame& VideoCam::Frame(int camera)
{
    return frames_[static_cast<std::size_t>(Params(camera)->DeviceIndex())];
}

const VideoCam::CamFrame& VideoCam::Frame(int camera) const
{
    return frames_[static_cast<std::size_t>(Params(camera)->DeviceIndex())];
}

// Makes the next OnTimer draw this camera's slots again even when no new frame has come. There is
// no range check, so callers confirm the camera first.
void VideoCam::Changed(int camera)
{
    ++revisions_[static_cast<std::size_t>(camera - 1)];
}

int VideoCam::EnumerateDevices()
{
    // The devices stay open from the first time on: opening them again would fail.
    if (enumerated_)
        return count_;
    // Set before the search, so a first run that finds no device is not repeated either.
    enumerated_ = true;
    count_ = 0;
    // The limit keeps device indexes inside frames_, which has kMaxCameras entries.
    const int devices = std::min(capture_->ListDevices(true), kMaxCameras);
    for (int device = 0; device < devices; ++device) {
        if (!capture_->SetupDevice(device, kLargest, kLargest))
            continue;
        // Adding the entry and raising count_ go together: Valid tests count_ alone before params_
        // is indexed.
        params_.emplace_back(device, *capture_);
        frames_[static_cast<std::size_t>(device)].buffer.assign(capture_->FrameBytes(device), 0);
        ++count_;
    }
    // Loading comes after the loop because its setters reject camera numbers above count_.
    if (count_ > 0)
        LoadConfig(settings_);
    return count_;
}

bool VideoCam::EnumerateResolutions(int camera, int& count, std::vector<CamResolution>& sizes,
                                    const CamProbeProgressMaker& makeProgress)
{
    if (!Valid(camera) || count <= 16)
        return false;
    const int device = Params(camera)->DeviceIndex();
    std::unique_ptr<CamProbeProgress> progress = makeProgress ? makeProgress() : nullptr;
    // Remembered before the device is stopped, because the probes below change the size it runs at
    // and the last step must restore it.
    const CamResolution before{capture_->FrameWidth(device), capture_->FrameHeight(device)};
    capture_->StopDevice(device);
    if (!capture_->SetupDevice(device, kLargest, kLargest))
        return false;
    CamResolution last{capture_->FrameWidth(device), capture_->FrameHeight(device)};
    std::vector<CamResolution> found{last};
    capture_->StopDevice(device);
    int step = 1;
    for (const CamResolution& probe : kProbeSizes) {
        // Asked before each probe, while the device is stopped. A cancel leaves the caller's count
        // and sizes as they were, since both are written only after the last probe.
        if (progress && !progress->Update(step))
            return false;
        ++step;
        // Sizes wider than the last one delivered are passed over. After 1920 x 1080, for example,
        // the probes 2560, 2450 and 2048 wide are skipped and 1920 x 1080 is the first one tried.
        if (probe.width > last.width)
            continue;
        if (!capture_->SetupDevice(device, probe.width, probe.height))
            return false;
        // The device may deliver another size than the one requested, so the list takes what it
        // reports. A size equal to the previous one is dropped, which removes repeats that follow
        // each other.
        const CamResolution delivered{capture_->FrameWidth(device), capture_->FrameHeight(device)};
        capture_->StopDevice(device);
        if (!(delivered == last)) {
            found.push_back(delivered);
            last = delivered;
        }
    }
    sizes = std::move(found);
    count = static_cast<int>(sizes.size());
    // The list is already handed over here; the result only tells whether the device runs again.
    return capture_->SetupDevice(device, before.width, before.height);
}

bool VideoCam::OpenDevice(int camera, int width, int height)
{
    if (!Valid(camera))
        return false;
    const int device = Params(camera)->DeviceIndex();
    // The device is stopped first, so a refused size leaves it stopped rather than running at its
    // former size.
    capture_->StopDevice(device);
    return capture_->SetupDevice(device, width, height);
}

// An invalid camera leaves both outputs untouched, so callers set them beforehand, as SaveConfig
// does with 0.
void VideoCam::GetSize(int camera, int& width, int& height) const
{
    if (!Valid(camera))
        return;
    const int device = Params(camera)->DeviceIndex();
    width = capture_->FrameWidth(device);
    height = capture_->FrameHeight(device);
}

bool VideoCam::GrabImage(int camera, int)
{
    if (!Valid(camera))
        return false;
    const int device = Params(camera)->DeviceIndex();
    // Without a new frame the last picture stays valid and lastGrab stays old, so OnTimer asks
    // again at its next call instead of waiting a whole interval.
    if (!capture_->IsFrameNew(device))
        return false;
    CamFrame& frame = Frame(camera);
    // The device may run at a larger size than when the buffer was made.
    const std::size_t bytes = capture_->FrameBytes(device);
    if (bytes == 0)
        return false;
    // The buffer grows but never shrinks; after a change to a smaller size only its first part is
    // used.
    if (frame.buffer.size() < bytes)
        frame.buffer.resize(bytes);
    if (!capture_->CopyPixels(device, frame.buffer.data(), frame.buffer.size(), true, true))
        return false;
    const int width = capture_->FrameWidth(device);
    const int height = capture_->FrameHeight(device);
    // The wrapping below reads three bytes for each pixel, so the sizes must agree: 640 x 480
    // needs 921600 bytes. On a mismatch the picture is marked invalid and displays get nothing new
    // until a good frame arrives.
    if (width <= 0 || height <= 0 || std::size_t(width) * std::size_t(height) * 3 != bytes) {
        frame.valid = false;
        return false;
    }
    // Wrapped without copying; the copy kept lets the buffer be refilled.
    const wxImage wrapped(width, height, frame.buffer.data(), true);
    if (!wrapped.IsOk()) {
        frame.valid = false;
        return false;
    }
    frame.picture = wrapped.Copy();
    frame.lastGrab = ticks_();
    frame.valid = true;
    // Raised only for a complete picture, so a failed grab causes no redraw.
    ++frame.serial;
    return true;
}

// The target is not owned. OnTimer calls it through this pointer, so it must be unregistered
// before it is destroyed. One target may hold several slots, as duplicates are not looked for.
int VideoCam::RegisterDisplay(int camera, CamDisplayTarget* target)
{
    if (!Valid(camera) || !target)
        return -1;
    for (int i = 0; i < kSlots; ++i) {
        DisplaySlot& slot = slots_[static_cast<std::size_t>(i)];
        if (slot.active)
            continue;
        // Clears what the previous user left, above all `shown`, so that the first refresh draws
        // whatever the old serial and sizes were.
        slot = DisplaySlot{};
        slot.target = target;
        slot.camera = camera;
        slot.active = true;
        return i;
    }
    return -1;
}

// An index out of range or a slot already free is ignored, so calling this twice does no harm. The
// freed slot can be given out again by the next RegisterDisplay.
void VideoCam::UnregisterDisplay(int slot)
{
    if (slot < 0 || slot >= kSlots || !slots_[static_cast<std::size_t>(slot)].active)
        return;
    slots_[static_cast<std::size_t>(slot)] = DisplaySlot{};
}

void VideoCam::SetDisplayParams(int slot, int width, int height)
{
    if (slot < 0 || slot >= kSlots)
        return;
    slots_[static_cast<std::size_t>(slot)].width = width;
    slots_[static_cast<std::size_t>(slot)].height = height;
}

bool VideoCam::IsSlotActive(int slot) const
{
    return slot >= 0 && slot < kSlots && slots_[static_cast<std::size_t>(slot)].active;
}

void VideoCam::OnTimer()
{
    if (count_ == 0)
        return;
    for (int i = 0; i < kSlots; ++i) {
        DisplaySlot& slot = slots_[static_cast<std::size_t>(i)];
        if (!slot.active || !Valid(slot.camera))
            continue;
        int width = 0, height = 0;
        // Measured at each call, so a resized control is drawn again without having to report its
        // size.
        slot.target->MeasureSize(width, height);
        CamFrame& frame = Frame(slot.camera);
        // The unsigned difference stays right when the ticks wrap: a grab 100 ms before the wrap
        // and a tick of 150 after it give 250, which exceeds an interval of 200. Slots of one
        // camera share the frame, so after the first slot's successful grab the others find it
        // fresh.
        if (static_cast<std::uint32_t>(ticks_() - frame.lastGrab) >
            static_cast<std::uint32_t>(frame.interval))
            GrabImage(slot.camera, i);
        // A hidden or not yet laid out control gets nothing.
        if (!frame.valid || width <= 0 || height <= 0)
            continue;
        const std::uint64_t revision = revisions_[static_cast<std::size_t>(slot.camera - 1)];
        // A slot is skipped only if frame, settings and size all match its last drawing. Leaving
        // one out of the test would keep an outdated picture on the control.
        if (slot.shown && slot.shownFrame == frame.serial && slot.shownRevision == revision &&
            slot.shownWidth == width && slot.shownHeight == height)
            continue;
        // Shares the camera's pixels until a step writes: processing copies them then.
        wxImage picture = frame.picture;
        // ProcessImage counts cameras from 0, unlike the other methods, hence the minus 1.
        ProcessImage(slot.camera - 1, picture, width, height);
        // Noted before the picture is tested, so one that processing could not produce is not
        // tried again until the frame, settings or size change.
        slot.shown = true;
        slot.shownFrame = frame.serial;
        slot.shownRevision = revision;
        slot.shownWidth = width;
        slot.shownHeight = height;
        if (picture.IsOk())
            slot.target->ShowPicture(picture);
    }
}

int VideoCam::GetParam(int camera) const
{
    return Valid(camera) ? Frame(camera).interval : -1;
}

// A refused interval leaves the old one in force. It belongs to the camera's frame record, so it
// applies to all displays of that camera.
bool VideoCam::SetParam(int camera, int interval)
{
    if (!Valid(camera) || interval < 1 || interval > 10000)
        return false;
    Frame(camera).interval = interval;
    return true;
}

// The index is used unchecked and must lie within the counted cameras.
void VideoCam::ProcessImage(int cameraIndex, wxImage& picture, int displayWidth, int displayHeight) const
{
    ProcessCamPicture(params_[static_cast<std::size_t>(cameraIndex)], picture, displayWidth, displayHeight);
}

// ---- settings --------------------------------------------------------------------------------

std::string VideoCam::GetName(int camera) const
{
    const CamParams* params = Params(camera);
    return params ? params->name : std::string();
}

bool VideoCam::SetName(int camera, const std::string& name)
{
    CamParams* params = Params(camera);
    if (!params)
        return false;
    // The revision is not raised, as the name is not part of the drawn picture. Control bytes are
    // accepted here and blanked when SaveConfig writes the name.
    params->name = name;
    return true;
}

std::string VideoCam::GetDeviceName(int camera) const
{
    const CamParams* params = Params(camera);
    return params ? params->DeviceName() : std::string();
}

int VideoCam::GetFlags(int camera, double& angle) const
{
    const CamParams* params = Params(camera);
    if (!params)
        return 0;
    angle = params->angle;
    return params->flags;
}

// The values are stored unchecked; what a negative or very large angle means is settled by
// ProcessCamPicture when it draws.
void VideoCam::SetFlags(int camera, int flags, double angle)
{
    if (CamParams* params = Params(camera)) {
        params->flags = flags;
        params->angle = angle;
        Changed(camera);
    }
}

void VideoCam::SetCross(int camera, bool on, std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    if (CamParams* params = Params(camera)) {
        params->crossOn = on;
        params->crossColour = CamColour{red, green, blue, 255};
        Changed(camera);
    }
}

bool VideoCam::GetCrossColour(int camera, CamColour& colour) const
{
    const CamParams* params = Params(camera);
    if (!params)
        return false;
    colour = params->crossColour;
    colour.alpha = 255;
    // The result tells whether the cross is on, not whether the call worked: a cross that is off
    // gives false but still fills in its colour.
    return params->crossOn;
}

void VideoCam::GetCrossPosition(int camera, double& x, double& y) const
{
    if (const CamParams* params = Params(camera)) {
        x = params->crossX;
        y = params->crossY;
    }
}

void VideoCam::SetCrossPosition(int camera, double x, double y)
{
    if (CamParams* params = Params(camera)) {
        params->crossX = x;
        params->crossY = y;
        Changed(camera);
    }
}

void VideoCam::SetCircle(int camera, bool on, CamColour colour)
{
    if (CamParams* params = Params(camera)) {
        params->circleOn = on;
        params->circleColour = colour;
        Changed(camera);
    }
}

// As with the cross, false can mean that the circle is off while its colour has been filled in.
bool VideoCam::GetCircleColour(int camera, CamColour& colour) const
{
    const CamParams* params = Params(camera);
    if (!params)
        return false;
    colour = params->circleColour;
    colour.alpha = 255;
    return params->circleOn;
}

double VideoCam::GetCircleRadius(int camera) const
{
    const CamParams* params = Params(camera);
    return params ? params->circleRadius : 0.0;
}

void VideoCam::SetCircleRadius(int camera, double radius)
{
    if (CamParams* params = Params(camera)) {
        params->circleRadius = radius;
        Changed(camera);
    }
}

// The cursor lies in the camera's settings, so walks over different cameras are independent of
// each other.
bool VideoCam::GetFirstProperty(int camera, CamProperty& property)
{
    CamParams* params = Params(camera);
    return params && params->GetFirstProperty(property);
}

bool VideoCam::GetNextProperty(int camera, CamProperty& property)
{
    CamParams* params = Params(camera);
    return params && params->GetNextProperty(property);
}

// False also when the device does not list this id or refuses the value; the stored value then
// stays. The revision is not raised, since this changes what the device sends and not how a
// picture is drawn.
bool VideoCam::SetPropertyValue(int camera, int id, std::int32_t value, std::int32_t flags)
{
    CamParams* params = Params(camera);
    return params && params->SetProperty(id, value, flags);
}

// ---- camera keys -----------------------------------------------------------------------------

void VideoCam::LoadConfig(ParaFile& file)
{
    for (int i = 0; i < count_ && i < kMaxCameras; ++i) {
        const int camera = i + 1;
        // Both names must be present, and the first camera without them ends the loading for all
        // later ones, which keep their defaults. The device name is read only as this test and is
        // not compared with the actual device.
        std::string name, deviceName;
        // Entry i belongs to camera i + 1, whatever device that is now.
        if (!file.GetStringIdx("CamName:", i, name) || !file.GetStringIdx("CamDevName:", i, deviceName))
            break;
        SetName(camera, name);

        int on = 0, red = 0, green = 0, blue = 0;
        const bool crossOn = file.GetIntIdx("CamCross:", i, on);
        const bool crossRed = file.GetIntIdx("CamCross_R:", i, red);
        const bool crossGreen = file.GetIntIdx("CamCross_G:", i, green);
        const bool crossBlue = file.GetIntIdx("CamCross_B:", i, blue);
        // The cross is set only if all four values were read; otherwise it stays as it was. The
        // casts keep the low eight bits, so a stored 300 becomes 44.
        if (crossOn && crossRed && crossGreen && crossBlue)
            SetCross(camera, on != 0, static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                     static_cast<std::uint8_t>(blue));

        double x = 50.0, y = 50.0;
        // Set again after a failed read, so the default holds whatever the call left in the
        // variable.
        if (!file.GetDoubleIdx("CamCrossX:", i, x))
            x = 50.0;
        if (!file.GetDoubleIdx("CamCrossY:", i, y))
            y = 50.0;
        SetCrossPosition(camera, x, y);

        // Unlike the cross, a circle with any value missing is reset to off and green, so loading
        // again does not keep an earlier circle.
        if (file.GetIntIdx("CamCircle:", i, on) && file.GetIntIdx("CamCircle_R:", i, red) &&
            file.GetIntIdx("CamCircle_G:", i, green) && file.GetIntIdx("CamCircle_B:", i, blue))
            SetCircle(camera, on != 0,
                      CamColour{static_cast<std::uint8_t>(red), static_cast<std::uint8_t>(green),
                                static_cast<std::uint8_t>(blue), 255});
        else
            SetCircle(camera, false, CamColour{0, 255, 0, 255});

        double radius = 10.0;
        if (!file.GetDoubleIdx("CamCircleRad:", i, radius))
            radius = 10.0;
        SetCircleRadius(camera, radius);

        int flags = 0;
        double angle = 0.0;
        const bool haveFlags = file.GetIntIdx("CamFlags:", i, flags);
        // Flags and angle are taken together or not at all; a missing angle also discards the
        // flags that were read.
        if (file.GetDoubleIdx("CamAngle:", i, angle) && haveFlags)
            SetFlags(camera, flags, angle);

        int width = kLargest, height = kLargest;
        if (!file.GetIntIdx("HWResX:", i, width))
            width = kLargest;
        if (!file.GetIntIdx("HWResY:", i, height))
            height = kLargest;
        // Reopening at the stored size comes before the properties, so they are sent to the device
        // as it will go on running.
        OpenDevice(camera, width, height);

        int stored = 0;
        if (file.GetIntIdx("ParameterCnt:", i, stored) && stored > 0) {
            // A stored count of 250 reads only indexes 0 to 99. An incomplete entry is passed over
            // and the following ones are still read.
            for (int j = 0; j < std::min(stored, kMaxPropertyKeys); ++j) {
                int id = 0, value = 0, propertyFlags = 0;
                const bool haveId = file.GetIntIdx(PropertyPrefix(i, "-ID:"), j, id);
                const bool haveValue = file.GetIntIdx(PropertyPrefix(i, "-val:"), j, value);
                const bool haveFlag = file.GetIntIdx(PropertyPrefix(i, "-flag:"), j, propertyFlags);
                if (haveId && haveValue && haveFlag)
                    SetPropertyValue(camera, id, value, propertyFlags);
            }
        }
    }
}

// Entry i holds camera i + 1, the same numbering LoadConfig uses, so settings return to a camera
// by position and not by device name.
void VideoCam::SaveConfig(ParaFile& file)
{
    for (int i = 0; i < count_; ++i) {
        const int camera = i + 1;
        const CamParams& params = params_[static_cast<std::size_t>(i)];
        // Cleaned at this point because SetName stores any text, and a line break in it would
        // split the entry in the file.
        file.SetStringIdx("CamName:", i, CleanCamName(params.name));
        file.SetStringIdx("CamDevName:", i, CleanCamName(params.DeviceName()));
        file.SetIntIdx("CamFlags:", i, params.flags);
        file.SetDoubleIdx("CamAngle:", i, params.angle);
        file.SetIntIdx("CamCross:", i, params.crossOn ? 1 : 0);
        file.SetIntIdx("CamCross_R:", i, params.crossColour.red);
        file.SetIntIdx("CamCross_G:", i, params.crossColour.green);
        file.SetIntIdx("CamCross_B:", i, params.crossColour.blue);
        file.SetDoubleIdx("CamCrossX:", i, params.crossX);
        file.SetDoubleIdx("CamCrossY:", i, params.crossY);
        file.SetIntIdx("CamCircle:", i, params.circleOn ? 1 : 0);
        file.SetIntIdx("CamCircle_R:", i, params.circleColour.red);
        file.SetIntIdx("CamCircle_G:", i, params.circleColour.green);
        file.SetIntIdx("CamCircle_B:", i, params.circleColour.blue);
        file.SetDoubleIdx("CamCircleRad:", i, params.circleRadius);
        int width = 0, height = 0;
        // The size the device runs at now is saved, not the one once requested, and LoadConfig
        // opens the device with it next time.
        GetSize(camera, width, height);
        file.SetIntIdx("HWResX:", i, width);
        file.SetIntIdx("HWResY:", i, height);
        // Counts entries written, not ids: a device listing ids 0, 1 and 7 uses indexes 0, 1 and 2
        // and saves a count of 3. LoadConfig finds the property again by its stored id.
        int j = 0;
        for (const CamProperty& property : params.Properties()) {
            file.SetStringIdx(PropertyPrefix(i, "-Name:"), j, CleanCamName(property.name));
            file.SetIntIdx(PropertyPrefix(i, "-ID:"), j, property.id);
            file.SetIntIdx(PropertyPrefix(i, "-val:"), j, property.value);
            file.SetIntIdx(PropertyPrefix(i, "-flag:"), j, property.flags);
            ++j;
        }
        file.SetIntIdx("ParameterCnt:", i, j);
    }
    // Written once, after the entries of all cameras have been set.
    file.Write();
    wxLogMessage("VideoCam::SaveConfig called");
}

void VideoCam::PurgeConfig(int, ParaFile& file)
{
    for (int i = 0; i < count_ && i < kMaxCameras; ++i) {
        for (const char* key : kCameraKeys)
            file.RemoveIdx(key, i);
        // Also the keys past the last saved count, left by a save with more properties.
        for (int j = 0; j < kMaxPropertyKeys; ++j)
            for (const char* key : {"-Name:", "-ID:", "-val:", "-flag:"})
                file.RemoveIdx(PropertyPrefix(i, key), j);
        std::string unused;
        // These keys have no stored count, so the loop runs until the first index without a
        // "-ResX:" entry. The value itself is not needed.
        for (int k = 0; file.GetStringIdx(PropertyPrefix(i, "-ResX:"), k, unused); ++k) {
            file.RemoveIdx(PropertyPrefix(i, "-ResX:"), k);
            file.RemoveIdx(PropertyPrefix(i, "-ResY:"), k);
        }
        file.RemoveIdx("HWResX:", i);
        file.RemoveIdx("HWResY:", i);
    }
    // Must come after the loop, which needs the count. From here on every camera number is invalid
    // and OnTimer returns at once. EnumerateDevices also answers 0 without searching again, and a
    // later SaveConfig writes no camera keys back.
    count_ = 0;
}

} // namespace talvex

/*
 * Captures RGB frames from Video4Linux devices through libv4l2 and reads or changes their picture
 * controls. ListDevices scans the folder for nodes, keeps those that capture video and fills
 * numbered places; the other calls take such a place number, so it has to run first. SetupDevice
 * negotiates a size and starts one thread per open device, which copies whole frames into a packed
 * buffer guarded by a mutex. IsFrameNew and CopyPixels read that buffer, while the settings calls
 * go straight to the open descriptor. Stopping joins the thread before the driver's buffers are
 * released.
 */
#include "platform/V4l2Capture.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <libv4l2.h>
#include <linux/videodev2.h>
#include <mutex>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>

namespace talvex {

namespace {

// With V4L2_CAP_DEVICE_CAPS set, capabilities covers the whole physical device and deviceCaps just
// this node. A camera's metadata node can show the capture bit in the former without being able to
// capture, so deviceCaps decides when present.
bool CapturesVideo(std::uint32_t capabilities, std::uint32_t deviceCaps)
{
    const std::uint32_t caps = (capabilities & V4L2_CAP_DEVICE_CAPS) ? deviceCaps : capabilities;
    return (caps & V4L2_CAP_VIDEO_CAPTURE) != 0;
}

// Repeats a call that a signal interrupted, so callers need not handle EINTR. It goes through
// libv4l2, which can convert a camera's own format to RGB24.
int Ioctl(int fd, unsigned long request, void* argument)
{
    int result;
    do
        result = v4l2_ioctl(fd, request, argument);
    while (result == -1 && errno == EINTR);
    return result;
}

// Nearest value of min + k * step within [min, max].
int Nearest(int wanted, int minimum, int maximum, int step)
{
    // std::clamp is undefined when the lower bound exceeds the upper.
    if (maximum < minimum)
        std::swap(minimum, maximum);
    step = std::max(step, 1);
    const long clamped = std::clamp<long>(wanted, minimum, maximum);
    // Adding half a step rounds to the nearest one: wanted 650 with limits 160 to 1000 and step 16
    // gives (490 + 8) / 16 = 31 steps, so 656.
    long steps = (clamped - minimum + step / 2) / step;
    long value = minimum + steps * step;
    // Rounding up can pass a maximum that is off the grid: 0 to 10 by 4 with 10 wanted gives 12,
    // then 8.
    if (value > maximum)
        value -= step;
    return static_cast<int>(std::max<long>(value, minimum));
}

// Opens the node just long enough to ask for its capabilities. One that cannot be opened or does
// not answer gives nullopt, and ListDevices leaves it out.
std::optional<CaptureNode> QueryNode(const std::filesystem::path& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    v4l2_capability cap{};
    int result;
    do
        result = ::ioctl(fd, VIDIOC_QUERYCAP, &cap);
    while (result == -1 && errno == EINTR);
    ::close(fd);
    if (result == -1)
        return std::nullopt;
    CaptureNode node;
    node.path = path;
    node.capabilities = cap.capabilities;
    node.deviceCaps = cap.device_caps;
    node.card = CleanDeviceName(cap.card, sizeof cap.card);
    return node;
}

} // namespace

std::vector<CaptureNode> SelectCaptureNodes(const std::vector<CaptureNode>& nodes)
{
    std::vector<CaptureNode> selected;
    for (const CaptureNode& node : nodes)
        if (CapturesVideo(node.capabilities, node.deviceCaps))
            selected.push_back(node);
    return selected;
}

std::vector<std::filesystem::path> ListVideoNodes(const std::filesystem::path& folder)
{
    std::vector<std::pair<long, std::filesystem::path>> found;
    std::error_code error;
    // With an error code passed, a folder that cannot be opened gives an empty range and so an
    // empty list.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= 5 || name.compare(0, 5, "video") != 0)
            continue;
        const std::string digits = name.substr(5);
        // At most six digits are accepted, which keeps std::stol within range.
        if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }) ||
            digits.size() > 6)
            continue;
        found.emplace_back(std::stol(digits), entry.path());
    }
    // Sorting by number puts video2 before video10, which a sort by name would not.
    std::sort(found.begin(), found.end());
    std::vector<std::filesystem::path> paths;
    for (auto& [number, path] : found)
        paths.push_back(std::move(path));
    return paths;
}

// Size bounds the scan in case the field has no terminating zero. Control characters become
// spaces, trailing spaces go, and the result is cut at 253 bytes.
std::string CleanDeviceName(const std::uint8_t* bytes, std::size_t size)
{
    std::string name;
    for (std::size_t i = 0; i < size && bytes[i] != 0 && name.size() < 253; ++i)
        name.push_back(bytes[i] < 0x20 || bytes[i] == 0x7f ? ' ' : static_cast<char>(bytes[i]));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    return name;
}

// Fits the wanted size into each option and keeps the one with the smallest sum of width and
// height differences. With 640x480 wanted and 320x240 and 800x600 offered, the distances are 560
// and 280, so 800x600 wins. On a tie the earlier option stays; an empty list gives nullopt.
std::optional<FrameSize> ChooseFrameSize(const std::vector<FrameSizeOption>& offered, int width, int height)
{
    std::optional<FrameSize> best;
    long bestDistance = 0;
    for (const FrameSizeOption& option : offered) {
        const FrameSize size{Nearest(width, option.minWidth, option.maxWidth, option.stepWidth),
                             Nearest(height, option.minHeight, option.maxHeight, option.stepHeight)};
        const long distance = std::labs(long{size.width} - width) + std::labs(long{size.height} - height);
        if (!best || distance < bestDistance) {
            best = size;
            bestDistance = distance;
        }
    }
    return best;
}

// Three bytes per pixel without row padding: 640x480 gives 1920 bytes per line and 921600 in all.
CaptureFormat CaptureFormatFor(FrameSize size)
{
    CaptureFormat format;
    format.pixelFormat = V4L2_PIX_FMT_RGB24;
    format.bytesPerLine = static_cast<std::uint32_t>(size.width) * 3;
    format.imageBytes = format.bytesPerLine * static_cast<std::uint32_t>(size.height);
    return format;
}

// Pairs a property number with its control and the control that switches it to automatic, 0
// meaning there is none. Numbers without a case, 6 among them, give nullopt, which makes both
// settings calls return false.
std::optional<VideoControl> VideoControlFor(int property)
{
    switch (property) {
    case 0:
        return VideoControl{V4L2_CID_BRIGHTNESS, V4L2_CID_AUTOBRIGHTNESS};
    case 1:
        return VideoControl{V4L2_CID_CONTRAST, 0};
    case 2:
        return VideoControl{V4L2_CID_HUE, V4L2_CID_HUE_AUTO};
    case 3:
        return VideoControl{V4L2_CID_SATURATION, 0};
    case 4:
        return VideoControl{V4L2_CID_SHARPNESS, 0};
    case 5:
        return VideoControl{V4L2_CID_GAMMA, 0};
    case 7:
        return VideoControl{V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_AUTO_WHITE_BALANCE};
    case 8:
        return VideoControl{V4L2_CID_BACKLIGHT_COMPENSATION, 0};
    case 9:
        return VideoControl{V4L2_CID_GAIN, V4L2_CID_AUTOGAIN};
    default:
        return std::nullopt;
    }
}

// One node: its name, and while it is open the descriptor, the mapped buffers and the thread
// that takes frames out of them.
class V4l2Capture::Device {
public:
    Device(std::filesystem::path path, std::string name) : path_(std::move(path)), name_(std::move(name)) {}
    ~Device() { Stop(); }

    const std::filesystem::path& Path() const { return path_; }
    const std::string& Name() const { return name_; }
    bool IsOpen() const { return fd_ >= 0; }
    int Width() const { return IsOpen() ? size_.width : 0; }
    int Height() const { return IsOpen() ? size_.height : 0; }
    int Fd() const { return fd_; }

    std::string Start(int width, int height);
    void Stop();
    bool IsFrameNew();
    bool Copy(std::uint8_t* buffer, std::size_t bufferSize);

private:
    std::vector<FrameSizeOption> OfferedSizes() const;
    void Stream();

    std::filesystem::path path_;
    std::string name_;
    int fd_ = -1;
    // Size the driver accepted, which may differ from the one asked for. It is written while no
    // thread runs, so Stream reads it without the lock.
    FrameSize size_;
    // Bytes from one row to the next in the driver's buffers, at least width * 3.
    std::size_t stride_ = 0;
    // The position here equals the driver's buffer index; Stream relies on that.
    std::vector<std::pair<void*, std::size_t>> maps_;
    std::thread thread_;
    std::atomic<bool> stopping_{false};

    // Guards frame_ and fresh_, which the thread and the callers share.
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<std::uint8_t> frame_; // packed RGB of the newest frame
    bool fresh_ = false;
};

std::vector<FrameSizeOption> V4l2Capture::Device::OfferedSizes() const
{
    std::vector<FrameSizeOption> offered;
    v4l2_frmsizeenum sizes{};
    sizes.pixel_format = V4L2_PIX_FMT_RGB24;
    // The driver ends the list by failing the call; the limit of 256 stops one that does not.
    for (sizes.index = 0; Ioctl(fd_, VIDIOC_ENUM_FRAMESIZES, &sizes) == 0 && sizes.index < 256;
         ++sizes.index) {
        FrameSizeOption option;
        if (sizes.type == V4L2_FRMSIZE_TYPE_DISCRETE) {
            option.minWidth = option.maxWidth = static_cast<int>(sizes.discrete.width);
            option.minHeight = option.maxHeight = static_cast<int>(sizes.discrete.height);
        } else {
            option.minWidth = static_cast<int>(sizes.stepwise.min_width);
            option.maxWidth = static_cast<int>(sizes.stepwise.max_width);
            option.stepWidth = static_cast<int>(sizes.stepwise.step_width);
            option.minHeight = static_cast<int>(sizes.stepwise.min_height);
            option.maxHeight = static_cast<int>(sizes.stepwise.max_height);
            option.stepHeight = static_cast<int>(sizes.stepwise.step_height);
            offered.push_back(option);
            // A stepwise or continuous answer describes the whole range in one entry, so there is
            // nothing further to enumerate.
            break;
        }
        offered.push_back(option);
    }
    if (offered.empty()) {
        // No list: the size the device is set to now is the one offered.
        v4l2_format current{};
        current.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        if (Ioctl(fd_, VIDIOC_G_FMT, &current) == 0) {
            FrameSizeOption option;
            option.minWidth = option.maxWidth = static_cast<int>(current.fmt.pix.width);
            option.minHeight = option.maxHeight = static_cast<int>(current.fmt.pix.height);
            offered.push_back(option);
        }
    }
    return offered;
}

// Returns an empty string on success, otherwise the reason. The order matters: the format
// determines the buffer length, so it is set before buffers are requested, and buffers are queued
// before streaming begins. Failures after opening go through fail, which calls Stop to undo the
// steps already taken.
std::string V4l2Capture::Device::Start(int width, int height)
{
    if (IsOpen())
        return "already open";
    fd_ = v4l2_open(path_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0)
        return std::string("cannot open: ") + std::strerror(errno);
    auto fail = [this](std::string reason) {
        Stop();
        return reason;
    };
    const std::optional<FrameSize> chosen = ChooseFrameSize(OfferedSizes(), width, height);
    if (!chosen || chosen->width <= 0 || chosen->height <= 0)
        return fail("no frame size offered");
    const CaptureFormat wanted = CaptureFormatFor(*chosen);
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    format.fmt.pix.width = static_cast<std::uint32_t>(chosen->width);
    format.fmt.pix.height = static_cast<std::uint32_t>(chosen->height);
    format.fmt.pix.pixelformat = wanted.pixelFormat;
    format.fmt.pix.field = V4L2_FIELD_NONE;
    format.fmt.pix.bytesperline = wanted.bytesPerLine;
    // The driver may adjust the request instead of refusing it, so its answer is checked as well
    // as the return value.
    if (Ioctl(fd_, VIDIOC_S_FMT, &format) == -1 || format.fmt.pix.pixelformat != V4L2_PIX_FMT_RGB24 ||
        format.fmt.pix.width == 0 || format.fmt.pix.height == 0 || format.fmt.pix.width > 32768 ||
        format.fmt.pix.height > 32768)
        return fail("RGB frames refused");
    size_ = {static_cast<int>(format.fmt.pix.width), static_cast<int>(format.fmt.pix.height)};
    // Drivers may pad rows. A reported length below the packed row, such as 0, is raised to it.
    stride_ = std::max<std::size_t>(format.fmt.pix.bytesperline, std::size_t(size_.width) * 3);

    v4l2_requestbuffers request{};
    // A wish: the driver writes back the number it granted, and the loop below uses that.
    request.count = 4;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    if (Ioctl(fd_, VIDIOC_REQBUFS, &request) == -1 || request.count == 0)
        return fail("no streaming buffers");
    for (std::uint32_t i = 0; i < request.count; ++i) {
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        buffer.index = i;
        if (Ioctl(fd_, VIDIOC_QUERYBUF, &buffer) == -1)
            return fail("buffer query failed");
        void* start =
            v4l2_mmap(nullptr, buffer.length, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, buffer.m.offset);
        if (start == MAP_FAILED)
            return fail("buffer mapping failed");
        maps_.emplace_back(start, buffer.length);
        if (Ioctl(fd_, VIDIOC_QBUF, &buffer) == -1)
            return fail("buffer queueing failed");
    }
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Ioctl(fd_, VIDIOC_STREAMON, &type) == -1)
        return fail("streaming refused");
    {
        std::lock_guard lock(mutex_);
        frame_.clear();
        fresh_ = false;
    }
    // Stop leaves this true, so it is reset before the new thread first reads it.
    stopping_ = false;
    thread_ = std::thread([this] { Stream(); });
    return {};
}

// Works on a closed or half-started device too: the join is skipped without a thread, the driver
// calls without a descriptor. The thread must end first, since it uses the mappings and the
// descriptor released afterwards.
void V4l2Capture::Device::Stop()
{
    stopping_ = true;
    if (thread_.joinable())
        thread_.join();
    if (fd_ >= 0) {
        v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        Ioctl(fd_, VIDIOC_STREAMOFF, &type);
        for (auto& [start, length] : maps_)
            v4l2_munmap(start, length);
        maps_.clear();
        // The count of 0 asks the driver to free its buffers. They are unmapped beforehand because
        // a driver may refuse while mappings remain.
        v4l2_requestbuffers release{};
        release.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        release.memory = V4L2_MEMORY_MMAP;
        Ioctl(fd_, VIDIOC_REQBUFS, &release);
        v4l2_close(fd_);
        fd_ = -1;
    }
    std::lock_guard lock(mutex_);
    frame_.clear();
    fresh_ = false;
    size_ = {};
}

// Thread body: takes a filled buffer, copies it without padding, publishes it and gives the buffer
// back. A caller that falls behind gets the newest frame, as each one replaces the last.
void V4l2Capture::Device::Stream()
{
    const std::size_t rowBytes = std::size_t(size_.width) * 3;
    const std::size_t frameBytes = rowBytes * std::size_t(size_.height);
    std::vector<std::uint8_t> packed;
    while (!stopping_) {
        pollfd wait{fd_, POLLIN, 0};
        // The 100 ms limit lets the loop notice stopping_ when no frames arrive, so a silent
        // camera does not block Stop.
        if (::poll(&wait, 1, 100) <= 0)
            continue;
        v4l2_buffer buffer{};
        buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
        buffer.memory = V4L2_MEMORY_MMAP;
        if (Ioctl(fd_, VIDIOC_DQBUF, &buffer) == -1) {
            // EAGAIN just means that no buffer is ready on this non-blocking descriptor. Other
            // errors may repeat at once, and the pause keeps the loop from spinning.
            if (errno != EAGAIN)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        // A short or damaged frame is not taken.
        const bool whole =
            buffer.index < maps_.size() && !(buffer.flags & V4L2_BUF_FLAG_ERROR) &&
            stride_ * (std::size_t(size_.height) - 1) + rowBytes <= maps_[buffer.index].second &&
            buffer.bytesused >= stride_ * (std::size_t(size_.height) - 1) + rowBytes;
        // The last row needs no padding after it: 640x480 with a stride of 2048 needs 2048 * 479 +
        // 1920 = 982912 bytes, both mapped and filled.
        if (whole) {
            packed.resize(frameBytes);
            const auto* source = static_cast<const std::uint8_t*>(maps_[buffer.index].first);
            for (int row = 0; row < size_.height; ++row)
                std::memcpy(packed.data() + row * rowBytes, source + row * stride_, rowBytes);
            {
                std::lock_guard lock(mutex_);
                // Swapping keeps the lock short and leaves packed with the previous frame's
                // storage to reuse.
                frame_.swap(packed);
                fresh_ = true;
            }
            arrived_.notify_all();
        }
        // Given back even when the frame was skipped; otherwise the driver would run out of
        // buffers to fill.
        Ioctl(fd_, VIDIOC_QBUF, &buffer);
    }
}

// Neither waits nor marks the frame as taken; Copy does both.
bool V4l2Capture::Device::IsFrameNew()
{
    std::lock_guard lock(mutex_);
    return IsOpen() && fresh_;
}

// Waits up to a second for a fresh frame; if none comes, the previous one, if there is one, is
// copied again. A buffer smaller than width * height * 3 bytes gives false and leaves the frame
// fresh.
bool V4l2Capture::Device::Copy(std::uint8_t* buffer, std::size_t bufferSize)
{
    if (!IsOpen())
        return false;
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, std::chrono::milliseconds(1000), [this] { return fresh_; });
    const std::size_t expected = std::size_t(size_.width) * std::size_t(size_.height) * 3;
    if (frame_.empty() || frame_.size() != expected || expected > bufferSize)
        return false;
    std::memcpy(buffer, frame_.data(), expected);
    fresh_ = false;
    return true;
}

V4l2Capture::V4l2Capture(std::filesystem::path folder) : folder_(std::move(folder)) {}

// Defaulted here, where Device is a complete type that devices_ can delete; deleting a device
// stops its stream.
V4l2Capture::~V4l2Capture() = default;

void V4l2Capture::Say(const std::string& text) const
{
    if (!quiet_)
        std::fprintf(stderr, "V4l2Capture: %s\n", text.c_str());
}

// Null for a number out of range and for an unfilled place. The pointer is lent; devices_ keeps
// ownership.
V4l2Capture::Device* V4l2Capture::Find(int device) const
{
    if (device < 0 || device >= kDevicePlaces)
        return nullptr;
    return devices_[static_cast<std::size_t>(device)].get();
}

// Refills the places in node number order and returns how many are filled, at most kDevicePlaces.
int V4l2Capture::ListDevices(bool quiet)
{
    std::vector<CaptureNode> nodes;
    for (const std::filesystem::path& path : ListVideoNodes(folder_))
        if (std::optional<CaptureNode> node = QueryNode(path))
            nodes.push_back(std::move(*node));
    std::vector<CaptureNode> capture = SelectCaptureNodes(nodes);
    if (capture.size() > static_cast<std::size_t>(kDevicePlaces))
        capture.resize(kDevicePlaces);
    for (std::size_t i = 0; i < devices_.size(); ++i) {
        // An open device keeps its place while its node is still listed there.
        if (devices_[i] && devices_[i]->IsOpen() && i < capture.size() &&
            devices_[i]->Path() == capture[i].path)
            continue;
        // Destroying the old Device stops its stream. If the node at place 0 vanishes, an open
        // camera at place 1 moves to place 0 as a new, closed Device and must be set up again.
        devices_[i] =
            i < capture.size() ? std::make_unique<Device>(capture[i].path, capture[i].card) : nullptr;
    }
    if (!quiet)
        Say(std::to_string(capture.size()) + " capture devices");
    return static_cast<int>(capture.size());
}

std::string V4l2Capture::DeviceName(int device) const
{
    const Device* found = Find(device);
    return found ? found->Name() : std::string();
}

// Also false when the device is already open, which then goes on streaming at its current size;
// call StopDevice first to change it.
bool V4l2Capture::SetupDevice(int device, int width, int height)
{
    Device* found = Find(device);
    if (!found)
        return false;
    const std::string failure = found->Start(width, height);
    if (!failure.empty())
        Say(found->Path().string() + ": " + failure);
    return failure.empty();
}

void V4l2Capture::StopDevice(int device)
{
    if (Device* found = Find(device))
        found->Stop();
}

int V4l2Capture::FrameWidth(int device) const
{
    const Device* found = Find(device);
    return found ? found->Width() : 0;
}

int V4l2Capture::FrameHeight(int device) const
{
    const Device* found = Find(device);
    return found ? found->Height() : 0;
}

// The least buffer size CopyPixels accepts while the device is open; 0 when it is closed.
std::size_t V4l2Capture::FrameBytes(int device) const
{
    return std::size_t(FrameWidth(device)) * std::size_t(FrameHeight(device)) * 3;
}

bool V4l2Capture::IsFrameNew(int device)
{
    Device* found = Find(device);
    return found && found->IsFrameNew();
}

bool V4l2Capture::CopyPixels(int device, std::uint8_t* buffer, std::size_t bufferSize, bool, bool)
{
    Device* found = Find(device);
    return found && buffer && found->Copy(buffer, bufferSize);
}

// An open device's enabled control for a property, with its limits.
struct V4l2Capture::OpenControl {
    // Borrowed from devices_, so valid until ListDevices replaces that place.
    Device* found;
    VideoControl control;
    v4l2_queryctrl query;
};

// First step of both settings calls. Gives nullopt when the device is not open, the property has
// no control here, or the driver lacks or has disabled it.
std::optional<V4l2Capture::OpenControl> V4l2Capture::FindControl(int device, int property) const
{
    Device* found = Find(device);
    const std::optional<VideoControl> control = VideoControlFor(property);
    if (!found || !found->IsOpen() || !control)
        return std::nullopt;
    v4l2_queryctrl query{};
    query.id = control->id;
    if (Ioctl(found->Fd(), VIDIOC_QUERYCTRL, &query) == -1 || (query.flags & V4L2_CTRL_FLAG_DISABLED))
        return std::nullopt;
    return OpenControl{found, *control, query};
}

// Writes to setting only after the current value has been read, so a failed call leaves it
// unchanged.
bool V4l2Capture::GetVideoSetting(int device, int property, VideoSetting& setting)
{
    const std::optional<OpenControl> open = FindControl(device, property);
    if (!open)
        return false;
    Device* found = open->found;
    const VideoControl* control = &open->control;
    const v4l2_queryctrl& query = open->query;
    v4l2_control current{};
    current.id = control->id;
    if (Ioctl(found->Fd(), VIDIOC_G_CTRL, &current) == -1)
        return false;
    setting.minimum = query.minimum;
    setting.maximum = query.maximum;
    setting.step = query.step;
    setting.defaultValue = query.default_value;
    setting.value = current.value;
    // Manual stands unless an automatic control exists, can be read and is on.
    setting.flags = kVideoSettingManual;
    if (control->autoId) {
        v4l2_control automatic{};
        automatic.id = control->autoId;
        if (Ioctl(found->Fd(), VIDIOC_G_CTRL, &automatic) == 0 && automatic.value != 0)
            setting.flags = kVideoSettingAuto;
    }
    return true;
}

// With kVideoSettingAuto and an automatic control present, value and useDefault are not used.
// Without such a control the request falls through and the value is written as in manual mode.
bool V4l2Capture::SetVideoSetting(int device, int property, std::int32_t value, std::int32_t flags,
                                  bool useDefault)
{
    const std::optional<OpenControl> open = FindControl(device, property);
    if (!open)
        return false;
    Device* found = open->found;
    const VideoControl* control = &open->control;
    const v4l2_queryctrl& query = open->query;
    const bool automatic = flags == kVideoSettingAuto;
    // The mode is switched before the value is written, as a driver may refuse or ignore a manual
    // value while automatic control is on.
    if (control->autoId) {
        v4l2_control mode{};
        mode.id = control->autoId;
        mode.value = automatic ? 1 : 0;
        Ioctl(found->Fd(), VIDIOC_S_CTRL, &mode);
    }
    if (automatic && control->autoId)
        return true;
    v4l2_control set{};
    set.id = control->id;
    set.value = useDefault ? query.default_value : value;
    return Ioctl(found->Fd(), VIDIOC_S_CTRL, &set) == 0;
}

} // namespace talvex

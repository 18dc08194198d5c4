/*
 * Simulates cameras whose frames exist only as a counter: Deliver raises it and marks the frame
 * fresh, and CopyPixels draws the matching pattern straight into the caller's buffer. A device
 * must be opened with SetupDevice before deliveries count, and StopDevice closes it again.
 * devices_ holds what the test configured and open_ the running state, both indexed by device
 * number. Calls through the capture interface answer a bad number with false, 0 or an empty name.
 */
#include "support/FakeCapture.h"

#include <cstdlib>
#include <cstring>

namespace talvex::test {

void FakeCapture::Deliver()
{
    for (std::size_t i = 0; i < open_.size(); ++i)
        if (open_[i].open)
            Deliver(static_cast<int>(i));
}

void FakeCapture::Deliver(int device)
{
    // at() throws std::out_of_range for a bad number, so a mistake in the test itself shows up at
    // once.
    State& state = open_.at(static_cast<std::size_t>(device));
    if (!state.open)
        return;
    // Frames are not queued: after two deliveries without a copy, the reader gets only the second.
    ++state.counter;
    state.fresh = true;
}

void FakeCapture::Pattern(int device, int counter, int width, int height, std::uint8_t* out)
{
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // `out` must hold width * height * 3 bytes, rows from the top without padding. At
            // width 640, pixel (2, 1) starts at byte (640 + 2) * 3 = 1926.
            std::uint8_t* p = out + (std::size_t(y) * width + x) * 3;
            const bool left = x < 2, right = x >= width - 2, top = y < 2, bottom = y >= height - 2;
            std::uint8_t r = static_cast<std::uint8_t>(device * 40),
                         g = static_cast<std::uint8_t>(counter & 255), b = 128;
            // In frames under 4 pixels wide or high the corners overlap, and the first match in
            // this chain wins.
            if (top && left)
                r = 255, g = 0, b = 0;
            else if (top && right)
                r = 0, g = 255, b = 0;
            else if (bottom && left)
                r = 0, g = 0, b = 255;
            else if (bottom && right)
                r = g = b = 255;
            p[0] = r, p[1] = g, p[2] = b;
        }
}

int FakeCapture::ListDevices(bool)
{
    return static_cast<int>(devices_.size());
}

std::string FakeCapture::DeviceName(int device) const
{
    return Valid(device) ? devices_[static_cast<std::size_t>(device)].name : std::string();
}

bool FakeCapture::SetupDevice(int device, int width, int height)
{
    if (!Valid(device))
        return false;
    const FakeCaptureDevice& spec = devices_[static_cast<std::size_t>(device)];
    State& state = open_[static_cast<std::size_t>(device)];
    // Logged before the checks below, so a refused attempt is in the calls too, with the size
    // asked for and not the one chosen.
    calls_.push_back("setup " + std::to_string(device) + " " + std::to_string(width) + "x" +
                     std::to_string(height));
    if (spec.refuseSetup || state.open || spec.sizes.empty())
        return false;
    std::pair<int, int> best = spec.sizes.front();
    long bestDistance = -1;
    for (const auto& size : spec.sizes) {
        // Picks the offered size with the smallest sum of width and height differences. For
        // 800x600, 640x480 is 160 + 120 = 280 away and 1280x720 is 480 + 120 = 600, so 640x480
        // wins. On a tie the size listed first stays.
        const long distance = std::labs(long{size.first} - width) + std::labs(long{size.second} - height);
        if (bestDistance < 0 || distance < bestDistance)
            best = size, bestDistance = distance;
    }
    state.open = true;
    state.width = best.first;
    state.height = best.second;
    state.fresh = false;
    return true;
}

void FakeCapture::StopDevice(int device)
{
    if (!Valid(device))
        return;
    calls_.push_back("stop " + std::to_string(device));
    State& state = open_[static_cast<std::size_t>(device)];
    // The counter is kept, so frame numbers go on from here when the device is opened again.
    state.open = false;
    state.width = state.height = 0;
    state.fresh = false;
}

int FakeCapture::FrameWidth(int device) const
{
    return Valid(device) ? open_[static_cast<std::size_t>(device)].width : 0;
}

int FakeCapture::FrameHeight(int device) const
{
    return Valid(device) ? open_[static_cast<std::size_t>(device)].height : 0;
}

std::size_t FakeCapture::FrameBytes(int device) const
{
    return std::size_t(FrameWidth(device)) * std::size_t(FrameHeight(device)) * 3;
}

bool FakeCapture::IsFrameNew(int device)
{
    return Valid(device) && open_[static_cast<std::size_t>(device)].open &&
           open_[static_cast<std::size_t>(device)].fresh;
}

bool FakeCapture::CopyPixels(int device, std::uint8_t* buffer, std::size_t bufferSize, bool, bool)
{
    // Freshness is not required: the latest frame can be copied again, but there must have been at
    // least one delivery.
    if (!Valid(device) || !open_[static_cast<std::size_t>(device)].open ||
        open_[static_cast<std::size_t>(device)].counter == 0)
        return false;
    State& state = open_[static_cast<std::size_t>(device)];
    const std::size_t expected = FrameBytes(device);
    // min() keeps the unsigned subtraction from wrapping when shortFrame exceeds the frame. A
    // 640x480 frame has 921600 bytes; with shortFrame at 3, 921597 are delivered and the copy is
    // refused.
    const std::size_t delivered =
        expected - std::min(expected, devices_[static_cast<std::size_t>(device)].shortFrame);
    // Cleared before the size check, so a refused frame is used up too and IsFrameNew stays false
    // until the next delivery.
    state.fresh = false;
    // As a real device's layer does: a frame that is not exactly width x height x 3 is refused.
    if (delivered != expected || expected > bufferSize)
        return false;
    Pattern(device, state.counter, state.width, state.height, buffer);
    ++copies_;
    return true;
}

bool FakeCapture::GetVideoSetting(int device, int property, VideoSetting& setting)
{
    // failSettingQueries affects reading only; SetVideoSetting still works. On each false return
    // `setting` is left untouched.
    if (!Valid(device) || devices_[static_cast<std::size_t>(device)].failSettingQueries)
        return false;
    const auto& settings = devices_[static_cast<std::size_t>(device)].settings;
    const auto found = settings.find(property);
    if (found == settings.end())
        return false;
    setting = found->second;
    return true;
}

bool FakeCapture::SetVideoSetting(int device, int property, std::int32_t value, std::int32_t flags, bool)
{
    if (!Valid(device))
        return false;
    auto& settings = devices_[static_cast<std::size_t>(device)].settings;
    const auto found = settings.find(property);
    if (found == settings.end())
        return false;
    // Reached only for a property the device has, so a rejected change leaves no line, unlike a
    // refused setup.
    calls_.push_back("set " + std::to_string(device) + " " + std::to_string(property) + " " +
                     std::to_string(value) + " " + std::to_string(flags));
    found->second.value = value;
    found->second.flags = flags;
    return true;
}

} // namespace talvex::test

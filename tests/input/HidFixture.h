#pragma once
// Doubles for the USB input tests: a HID library that plays a scripted report stream per device
// node, a clock that moves only with the reader's sleeps, and a receiver that writes every
// RCEvent it handles as one line of text.
#include "input/HidBackend.h"
#include "input/HidReader.h"
#include "input/RCEvent.h"

#include <wx/app.h>
#include <wx/init.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace talvex::test {

using Bytes = std::vector<unsigned char>;

// A report: the leading bytes, then a 24-bit little-endian button word.
inline Bytes WithButtons(std::initializer_list<int> head, std::uint32_t buttons)
{
    Bytes out;
    for (int b : head)
        out.push_back(static_cast<unsigned char>(b));
    for (int shift : {0, 8, 16})
        out.push_back(static_cast<unsigned char>((buttons >> shift) & 0xFF));
    return out;
}

class ScriptedHidBackend : public HidBackend {
public:
    struct Feature {
        std::string path;
        Bytes bytes;
    };

    bool Start(std::string& error) override
    {
        if (!startError.empty())
            error = startError;
        return startError.empty();
    }
    std::vector<HidDeviceInfo> Enumerate() override
    {
        std::lock_guard lock(mutex_);
        ++enumerations;
        return records;
    }
    std::unique_ptr<HidDevice> Open(const std::string& path, std::string& error) override
    {
        std::lock_guard lock(mutex_);
        if (auto it = openErrors.find(path); it != openErrors.end()) {
            error = it->second;
            return nullptr;
        }
        ++opens;
        ++liveHandles;
        return std::make_unique<Device>(*this, path);
    }

    // The stream of one node: a report, n failed reads, a time-out. A node whose stream is empty
    // times out at once (or after the real time-out with realTimeouts).
    void Report(const std::string& path, Bytes bytes)
    {
        std::lock_guard lock(mutex_);
        reads_[path].push_back({static_cast<int>(bytes.size()), std::move(bytes)});
    }
    void Fail(const std::string& path, int times = 1)
    {
        std::lock_guard lock(mutex_);
        for (int i = 0; i < times; ++i)
            reads_[path].push_back({-1, {}});
    }
    void Timeout(const std::string& path)
    {
        std::lock_guard lock(mutex_);
        reads_[path].push_back({0, {}});
    }
    int ReadsOf(const std::string& path)
    {
        std::lock_guard lock(mutex_);
        return readCount_[path];
    }
    std::vector<Feature> Features()
    {
        std::lock_guard lock(mutex_);
        return features_;
    }
    void ClearFeatures()
    {
        std::lock_guard lock(mutex_);
        features_.clear();
    }
    bool Pending(const std::string& path)
    {
        std::lock_guard lock(mutex_);
        return !reads_[path].empty();
    }

    static HidDeviceInfo Record(int vendorId, int productId, std::string path, int interfaceNumber = 0)
    {
        HidDeviceInfo info;
        info.vendorId = vendorId;
        info.productId = productId;
        info.path = std::move(path);
        info.interfaceNumber = interfaceNumber;
        return info;
    }

    std::string startError; // non-empty: there is no HID library
    std::vector<HidDeviceInfo> records;
    std::map<std::string, std::string> openErrors;
    bool realTimeouts = false;
    int featureResult = -2; // -2: the whole report is sent
    std::atomic<int> enumerations{0};
    std::atomic<int> opens{0};
    std::atomic<int> liveHandles{0};

private:
    struct Read {
        int result;
        Bytes bytes;
    };

    class Device : public HidDevice {
    public:
        Device(ScriptedHidBackend& owner, std::string path) : owner_(owner), path_(std::move(path)) {}
        ~Device() override { --owner_.liveHandles; }
        int Read(unsigned char* data, std::size_t length, int timeoutMs) override
        {
            {
                std::lock_guard lock(owner_.mutex_);
                ++owner_.readCount_[path_];
                auto& queue = owner_.reads_[path_];
                if (!queue.empty()) {
                    ScriptedHidBackend::Read r = std::move(queue.front());
                    queue.pop_front();
                    const std::size_t n = std::min(length, r.bytes.size());
                    std::copy_n(r.bytes.begin(), n, data);
                    return r.result > 0 ? static_cast<int>(n) : r.result;
                }
            }
            if (owner_.realTimeouts)
                std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
            return 0;
        }
        int SendFeatureReport(const unsigned char* data, std::size_t length) override
        {
            std::lock_guard lock(owner_.mutex_);
            owner_.features_.push_back({path_, Bytes(data, data + length)});
            return owner_.featureResult == -2 ? static_cast<int>(length) : owner_.featureResult;
        }

    private:
        ScriptedHidBackend& owner_;
        std::string path_;
    };

    std::mutex mutex_;
    std::map<std::string, std::deque<Read>> reads_;
    std::map<std::string, int> readCount_;
    std::vector<Feature> features_;
};

// Time for a reader without a thread: each sleep moves the clock by its length.
struct FakeTime {
    std::int64_t ns = 1'000'000'000;
    std::vector<int> sleeps;
    std::function<void()> onSleep;

    std::int64_t Ms() const { return ns / 1'000'000; }
    HidReaderEnv Env(HidBackend& backend)
    {
        HidReaderEnv env;
        env.backend = &backend;
        env.clockNs = [this] { return ns; };
        env.sleep = [this](int ms) {
            ns += std::int64_t(ms) * 1'000'000;
            sleeps.push_back(ms);
            if (onSleep)
                onSleep();
        };
        env.thread = false;
        return env;
    }
};

// The toolkit's event queue needs an application object; a console one serves.
inline void EnsureWxApp()
{
    static wxInitializer initializer;
}

// One line per handled event: "status 1", or the flags in hex with the flagged fields, such as
// "0x38 +102 speed=0.5 step=0.001" ("+" pressed, "-" released); a jog start such as
// "0x80 axis=1 preset=-1 speed=200 step=5".
inline std::string Describe(const RCEvent& e)
{
    if (e.GetId() == RC_STATUS_EVENT)
        return e.IsConnected() ? "status 1" : "status 0";
    char text[256];
    std::string out;
    std::snprintf(text, sizeof text, "0x%02X", e.GetFlags());
    out = text;
    const int f = e.GetFlags();
    if (f & (kRcButton | kRcDerivedButton)) {
        std::snprintf(text, sizeof text, " %c%d", e.IsPressed() ? '+' : '-', e.GetButton());
        out += text;
    }
    const auto add = [&](int bit, const char* name, double value) {
        if (f & bit) {
            std::snprintf(text, sizeof text, " %s=%.6g", name, value);
            out += text;
        }
    };
    add(kRcFeedOverride, "feed", e.GetFeedOverride());
    add(kRcSpindleOverride, "spindle", e.GetSpindleOverride());
    add(kRcJogSpeed, "speed", e.GetJogSpeed());
    add(kRcJogStep, "step", e.GetJogStep());
    add(kRcAxis, "axis", e.GetAxis());
    // A jog start carries its preset, speed and step without their flags.
    if ((f & kRcAxis) && e.GetAxis() >= 0) {
        std::snprintf(text, sizeof text, " preset=%d speed=%.6g step=%.6g", e.GetPresetIndex(), e.GetJogSpeed(),
                      e.GetJogStep());
        out += text;
    }
    return out;
}

class RecordingReceiver : public wxEvtHandler {
public:
    RecordingReceiver()
    {
        EnsureWxApp();
        Bind(EVT_RC, [this](RCEvent& e) { lines_.push_back(Describe(e)); });
    }
    // Handles what is queued and returns the lines since the last call.
    std::vector<std::string> Drain()
    {
        wxTheApp->ProcessPendingEvents();
        std::vector<std::string> out;
        out.swap(lines_);
        return out;
    }

private:
    std::vector<std::string> lines_;
};

} // namespace talvex::test

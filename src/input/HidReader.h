#pragma once
// HID_API: the background reader behind every USB handwheel and remote control. It looks for one
// USB HID device by vendor and product id, opens the device's interfaces the driver's mode asks
// for, reads input reports and hands each report that matters to the driver's callbacks. It also
// sends the driver's feature reports (display contents).
//
// The thread repeats Step, one pass of the reader loop: wait for ids, enumerate and open, or one
// read of each open interface followed by a short pause. Tests call Step themselves with a clock
// and a sleep of their own. Every wait is bounded and ends early when the reader is asked to stop;
// the destructor stops and joins the thread and closes the devices.
//
// Modes: 1 reads the records with the ids and delivers a report that differs from the last one
// delivered; 2 reads interface 0 and delivers when the control bytes changed or the wheel moved;
// 3 reads interface 0 the same way as mode 1 and interface 1 as the second slot. A record that
// repeats a path already seen in the same pass is skipped.
#include "input/HidBackend.h"

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace talvex {

// (report bytes, length, time stamp): the bytes are the reader's buffer, valid during the call;
// the stamp is a monotonic clock in 100-ns ticks, low 32 bits, taken right after the read.
using HidReportCallback = std::function<void(const unsigned char* data, int length, std::uint32_t stamp)>;
// 1 when a slot was opened; 0 at start and when a slot was given up.
using HidConnectionCallback = std::function<void(int connected)>;
// The first failed read after a good one: the device is probably gone.
using HidLossCallback = std::function<void()>;

// What the reader stands on. Empty members take the system's: hidapi, the steady clock and a wait
// that ends early on a stop; thread false leaves the stepping to the owner.
struct HidReaderEnv {
    HidBackend* backend = nullptr;
    std::function<std::int64_t()> clockNs;
    std::function<void(int milliseconds)> sleep;
    bool thread = true;
};

// Why the device is not open, for the driver's start log.
struct HidDiagnosis {
    bool noLibrary = false;
    std::string libraryError;
    int records = 0;       // enumeration records with the ids in the last pass
    std::string openError; // the library's reason of the last failed open
};

class HID_API {
public:
    static constexpr int kReportBytes = 50;
    static constexpr int kReadTimeoutMs = 100;
    static constexpr int kReadPauseMs = 20;
    static constexpr int kEnumeratePauseMs = 200;
    static constexpr int kIdlePauseMs = 50;
    static constexpr int kMaxErrors = 100; // the next failed read in a row gives the device up
    static constexpr int kZeroReportIntervalMs = 2000;

    HID_API(HidReportCallback report, HidConnectionCallback connection, int mode, HidReportCallback second,
            HidReaderEnv env = {});
    ~HID_API();
    HID_API(const HID_API&) = delete;
    HID_API& operator=(const HID_API&) = delete;

    // The device to look for; nothing is enumerated while either is 0.
    void SetVidPid(int vendorId, int productId);
    // Reports are read only once set; a driver sets it when its start found the device.
    void SetAlwaysRead(bool on);
    void SetLossCallback(HidLossCallback loss);
    // No callback is called after this returns.
    void ClearCallbacks();

    // The primary slot is open; logged, for the driver's start and the main window.
    bool IsConnected() const;
    // The same without a log line, for the display refresh of every idle event.
    bool IsOpen() const { return primary_.connected.load(); }
    bool IsEnumerated() const { return enumerated_.load(); }
    // The reader has ended (no HID library, or asked to stop).
    bool HasEnded() const { return ended_.load(); }
    HidDiagnosis Diagnose() const;
    // Waits until the first enumeration pass has ended, the reader has ended or the time is up.
    // Without a thread it steps the reader itself.
    void WaitForEnumeration(int timeoutMs);

    // Sends on interface 0 (the primary slot). True only when the whole report was sent.
    bool SendFeatureReport(const unsigned char* data, int length);

    // Asks the thread to end; waits in progress return early. The destructor joins it.
    void RequestStop();
    bool StopRequested() const { return stop_.load(); }
    // Sleeps with the reader's sleep; false when a stop was requested.
    bool Sleep(int milliseconds);
    std::int64_t NowMs() const { return clockNs_() / 1'000'000; }

    // One pass of the reader loop; false once the reader has ended.
    bool Step();

private:
    struct Slot {
        std::unique_ptr<HidDevice> device; // guarded by ioMutex_ for changes
        std::atomic<bool> connected{false};
        std::string path;
        int index = -1;
    };

    void Run();
    void Enumerate(int vendorId, int productId);
    Slot* ChooseSlot(const HidDeviceInfo& record);
    void ReadPass();
    // One read of an open slot, delivered through deliver; false when it gave the slot up.
    bool ReadSlot(Slot& slot, void (HID_API::*deliver)(const unsigned char*, int, std::uint32_t));
    // Counts one failed read; true when it gave the slot up.
    bool Failure(Slot& slot);
    void GiveUp(Slot& slot);
    void Break();
    void DeliverPrimary(const unsigned char* data, int n, std::uint32_t stamp);
    void DeliverSecond(const unsigned char* data, int n, std::uint32_t stamp);
    std::uint32_t Stamp() const;
    void CallConnection(int connected);

    HidBackend* backend_;
    std::function<std::int64_t()> clockNs_;
    std::function<void(int)> sleep_;
    const int mode_;

    std::mutex callbackMutex_;
    HidReportCallback report_;
    HidConnectionCallback connection_;
    HidReportCallback second_;
    HidLossCallback loss_;

    std::atomic<int> vendorId_{0};
    std::atomic<int> productId_{0};
    std::atomic<bool> alwaysRead_{false};
    std::atomic<bool> enumerated_{false};
    std::atomic<bool> ended_{false};
    std::atomic<bool> stop_{false};
    std::mutex stopMutex_;
    std::condition_variable stopWake_;

    // Open and close, and feature reports, never overlap (hidapi allows only a read beside
    // another call); the diagnosis lives under the same lock.
    mutable std::mutex ioMutex_;
    Slot primary_;
    Slot secondSlot_;
    HidDiagnosis diagnosis_;

    // Reader-thread state.
    bool started_ = false;
    bool reading_ = false;
    bool readLoopEntered_ = false;
    bool lossArmed_ = false;
    int errorCount_ = 0;
    std::array<unsigned char, kReportBytes> last_{};
    std::int64_t lastSecondMs_ = 0;

    std::thread thread_;
};

} // namespace talvex

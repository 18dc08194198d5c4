/*
 * Keeps a USB HID device open and turns its input reports into callbacks, through a loop that
 * advances one Step at a time. Step first starts the library, then enumerates until the primary
 * slot is open, then reads; a slot given up after repeated failures sends it back to enumerating.
 * Handles change only under ioMutex_, while reads run without it. Callbacks run under
 * callbackMutex_ with ioMutex_ free, so a callback may send a feature report.
 */
#include "input/HidReader.h"

#include "core/Logging.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>

namespace talvex {
namespace {

constexpr int kLogCode = 0x16;

std::int64_t SteadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// The thread starts as the last step of the body, because Run uses the clock, the slots and the
// callbacks at once. The reader keeps a plain pointer to the back end, which has to outlive it.
HID_API::HID_API(HidReportCallback report, HidConnectionCallback connection, int mode,
                 HidReportCallback second, HidReaderEnv env)
    : backend_(env.backend ? env.backend : &SystemHidBackend()),
      clockNs_(env.clockNs ? std::move(env.clockNs) : std::function<std::int64_t()>(SteadyNs)),
      sleep_(std::move(env.sleep)), mode_(mode), report_(std::move(report)),
      connection_(std::move(connection)), second_(std::move(second))
{
    LogMessage(kLogCode, "HID Clear isConnected=false");
    if (env.thread)
        thread_ = std::thread([this] { Run(); });
}

HID_API::~HID_API()
{
    // The stop must come before the join, or Run would never return. Once the thread is joined, it
    // can no longer be reading from a handle that is closed below.
    RequestStop();
    if (thread_.joinable())
        thread_.join();
    std::lock_guard lock(ioMutex_);
    for (Slot* slot : {&primary_, &secondSlot_}) {
        if (slot->device) {
            slot->device.reset();
            slot->connected = false;
            LogMessage(kLogCode, "HID free isConnected=false");
        }
    }
    LogMessage(kLogCode, "HID-API destructor");
}

void HID_API::SetVidPid(int vendorId, int productId)
{
    // Two separate stores: starting from 0 and 0, a pass that falls between them still sees
    // product id 0 and idles.
    vendorId_ = vendorId;
    productId_ = productId;
}

void HID_API::SetAlwaysRead(bool on)
{
    alwaysRead_ = on;
}

void HID_API::SetLossCallback(HidLossCallback loss)
{
    std::lock_guard lock(callbackMutex_);
    loss_ = std::move(loss);
}

void HID_API::ClearCallbacks()
{
    std::lock_guard lock(callbackMutex_);
    report_ = nullptr;
    connection_ = nullptr;
    loss_ = nullptr;
}

bool HID_API::IsConnected() const
{
    const bool connected = primary_.connected.load();
    LogMessage(kLogCode, "HID IsConnected %d", connected ? 1 : 0);
    return connected;
}

HidDiagnosis HID_API::Diagnose() const
{
    std::lock_guard lock(ioMutex_);
    return diagnosis_;
}

void HID_API::WaitForEnumeration(int timeoutMs)
{
    // Without a thread, the supplied clock has to advance: while an id is 0 no pass enumerates,
    // and only the deadline or a stop ends the loop.
    const std::int64_t end = NowMs() + timeoutMs;
    while (!IsEnumerated() && !HasEnded() && NowMs() < end) {
        if (thread_.joinable())
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        else
            Step();
    }
}

bool HID_API::SendFeatureReport(const unsigned char* data, int length)
{
    // Held for the whole transfer, so the reader thread can't close the handle in the middle of
    // it.
    std::lock_guard lock(ioMutex_);
    if (!primary_.device || length <= 0)
        return false;
    return primary_.device->SendFeatureReport(data, static_cast<std::size_t>(length)) == length;
}

void HID_API::RequestStop()
{
    {
        // The flag is atomic, yet it is set under the mutex: otherwise a sleeper that had just
        // tested it, but was not yet waiting, would miss the notify and sleep its full time.
        std::lock_guard lock(stopMutex_);
        stop_ = true;
    }
    stopWake_.notify_all();
}

bool HID_API::Sleep(int milliseconds)
{
    if (sleep_) {
        sleep_(milliseconds);
    } else {
        std::unique_lock lock(stopMutex_);
        stopWake_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return stop_.load(); });
    }
    return !stop_.load();
}

void HID_API::Run()
{
    while (Step()) {
    }
}

std::uint32_t HID_API::Stamp() const
{
    // Nanoseconds become 100-ns ticks, so 1,000,000 ns gives 10,000. The low 32 bits wrap after
    // about 429 seconds, so two stamps are compared by unsigned difference.
    return static_cast<std::uint32_t>(clockNs_() / 100);
}

void HID_API::CallConnection(int connected)
{
    // The mutex is not recursive and stays locked during the call, so a callback must not call
    // SetLossCallback or ClearCallbacks.
    std::lock_guard lock(callbackMutex_);
    if (connection_)
        connection_(connected);
}

bool HID_API::Step()
{
    if (ended_)
        return false;
    if (!started_) {
        started_ = true;
        LogMessage(kLogCode, "HID Entry start");
        std::string error;
        const bool ok = backend_->Start(error);
        errorCount_ = 0;
        CallConnection(0);
        if (!ok) {
            LogMessage(0x13, "HID library not available: %s", error.c_str());
            // The reason is stored before ended_ is set, so whoever sees HasEnded can already read
            // it through Diagnose.
            std::lock_guard lock(ioMutex_);
            diagnosis_.noLibrary = true;
            diagnosis_.libraryError = error;
            ended_ = true;
            return false;
        }
        return true;
    }
    if (stop_) {
        ended_ = true;
        return false;
    }
    if (!reading_) {
        LogMessage(kLogCode, "HID Entry while");
        const int vendorId = vendorId_, productId = productId_;
        if (vendorId == 0 || productId == 0) {
            Sleep(kIdlePauseMs);
            return true;
        }
        Enumerate(vendorId, productId);
        // Set only after Enumerate has stored its diagnosis, so a caller of WaitForEnumeration
        // finds the result of a complete pass.
        enumerated_ = true;
        last_.fill(0x55); // the first report after every enumeration is delivered
        // The primary slot alone decides: in mode 3, an open second slot without a primary one
        // leads to another enumeration.
        reading_ = primary_.device != nullptr;
        if (!reading_)
            Break();
        return true;
    }
    ReadPass();
    return true;
}

HID_API::Slot* HID_API::ChooseSlot(const HidDeviceInfo& record)
{
    switch (mode_) {
    case 1:
        // In mode 1 each distinct path goes to the same slot, so when several open, the last one
        // replaces the others.
        return &primary_;
    case 2:
        return record.interfaceNumber == 0 ? &primary_ : nullptr;
    case 3:
        if (record.interfaceNumber == 0)
            return &primary_;
        return record.interfaceNumber == 1 ? &secondSlot_ : nullptr;
    default:
        return nullptr;
    }
}

void HID_API::Enumerate(int vendorId, int productId)
{
    LogMessage(kLogCode, "HID Entry enumerate VID:%x,PID:%x", vendorId, productId);
    const std::vector<HidDeviceInfo> list = backend_->Enumerate();
    std::set<std::string> seen;
    int records = 0;
    std::string openError;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const HidDeviceInfo& record = list[i];
        if (record.vendorId != vendorId || record.productId != productId)
            continue;
        // Counted before the path check: three collections of one node give records 3 but a single
        // open.
        ++records;
        if (!seen.insert(record.path).second)
            continue; // another top-level collection of a node already taken
        Slot* slot = ChooseSlot(record);
        if (!slot)
            continue;
        std::string error;
        std::unique_ptr<HidDevice> device = backend_->Open(record.path, error);
        if (!device) {
            LogMessage(0x13, "HID open %s failed: %s", record.path.c_str(), error.c_str());
            openError = error;
            continue;
        }
        {
            std::lock_guard lock(ioMutex_);
            slot->device.reset(); // the old handle is closed before it is replaced
            slot->device = std::move(device);
            slot->index = static_cast<int>(i);
            slot->path = record.path;
            slot->connected = true;
        }
        // Called once the lock's block has ended, because a callback that sends a feature report
        // takes ioMutex_ itself.
        CallConnection(1);
    }
    std::lock_guard lock(ioMutex_);
    diagnosis_.records = records;
    diagnosis_.openError = openError;
}

void HID_API::Break()
{
    LogMessage(kLogCode, "HID Entry break. mIn_device.device_handle = %d, TestDestroy()= %d",
               primary_.device ? 1 : 0, stop_ ? 1 : 0);
    reading_ = false;
    Sleep(kEnumeratePauseMs);
}

void HID_API::GiveUp(Slot& slot)
{
    {
        std::lock_guard lock(ioMutex_);
        slot.device.reset();
        slot.connected = false;
    }
    CallConnection(0);
}

bool HID_API::Failure(Slot& slot)
{
    // Only a received report arms this, so a run of failures calls the loss callback once, at its
    // first failure.
    if (lossArmed_) {
        lossArmed_ = false;
        std::lock_guard lock(callbackMutex_);
        if (loss_)
            loss_();
    }
    // The count is tested before it is raised: 101 failed reads in a row bring it to 101, and the
    // 102nd gives the slot up. Both slots share the count.
    if (errorCount_ > kMaxErrors) {
        LogMessage(kLogCode, "HID Entry Reset Device due MaxError");
        errorCount_ = 0;
        GiveUp(slot);
        return true;
    }
    ++errorCount_;
    return false;
}

// The slot must be open. A time-out (0) neither raises nor clears the error count, and a failed
// read still returns true until Failure gives the slot up.
bool HID_API::ReadSlot(Slot& slot, void (HID_API::*deliver)(const unsigned char*, int, std::uint32_t))
{
    std::array<unsigned char, kReportBytes> buffer{};
    const int n = slot.device->Read(buffer.data(), buffer.size(), kReadTimeoutMs);
    const std::uint32_t stamp = Stamp();
    if (n < 0)
        return !Failure(slot);
    if (n > 0) {
        errorCount_ = 0;
        lossArmed_ = true;
        (this->*deliver)(buffer.data(), std::min(n, kReportBytes), stamp);
    }
    return true;
}

void HID_API::ReadPass()
{
    if (!readLoopEntered_) {
        readLoopEntered_ = true;
        // Starts the interval for all-zero reports of the second slot at the first read pass.
        lastSecondMs_ = NowMs();
    }
    if (alwaysRead_) {
        if (!ReadSlot(primary_, &HID_API::DeliverPrimary)) {
            Break();
            return;
        }
        // Only an open second slot is read: reading a closed one fails and resets the device.
        if (mode_ == 3 && secondSlot_.device && !ReadSlot(secondSlot_, &HID_API::DeliverSecond)) {
            Break();
            return;
        }
    }
    Sleep(kReadPauseMs);
}

void HID_API::DeliverPrimary(const unsigned char* data, int n, std::uint32_t stamp)
{
    bool changed;
    if (mode_ == 2) {
        // Byte 0, the report id, is never compared. A report too short for the compared bytes
        // counts as changed.
        if (n == 8)
            changed = std::memcmp(data + 2, last_.data() + 2, 4) != 0 || data[6] != 0;
        else if (n >= 5)
            changed = std::memcmp(data + 1, last_.data() + 1, 3) != 0 || data[4] != 0;
        else
            changed = true;
        if (changed)
            LogMessage(kLogCode, "HID mod send event");
    } else {
        changed = std::memcmp(data, last_.data(), static_cast<std::size_t>(n)) != 0;
    }
    if (!changed)
        return;
    // Only a report that passed the test becomes the new reference. ReadSlot limits n to
    // kReportBytes, so the copy fits.
    std::memcpy(last_.data(), data, static_cast<std::size_t>(n));
    std::lock_guard lock(callbackMutex_);
    if (report_)
        report_(data, n, stamp);
}

void HID_API::DeliverSecond(const unsigned char* data, int n, std::uint32_t stamp)
{
    const bool allZero = std::all_of(data, data + n, [](unsigned char b) { return b == 0; });
    const std::int64_t now = NowMs();
    // A report with a nonzero byte always passes, even when repeated. After one at 5000 ms,
    // all-zero reports are dropped up to 7000 and delivered from 7001, which restarts the
    // interval.
    if (allZero && now - lastSecondMs_ <= kZeroReportIntervalMs)
        return;
    lastSecondMs_ = now;
    std::lock_guard lock(callbackMutex_);
    if (second_)
        second_(data, n, stamp);
}

} // namespace talvex

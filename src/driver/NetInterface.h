#pragma once
// One opened network adapter and its receive thread, which hands the link's frames to the
// driver core.
#include "driver/AdapterSource.h"
#include "driver/DriverStatistics.h"
#include "driver/FrameTransport.h"
#include "driver/InterthreadSignal.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <thread>

namespace talvex {

class NetInterface;

// Receives the frames of the receive threads: the driver core's dispatch to its modules.
class FrameDispatcher {
public:
    virtual ~FrameDispatcher() = default;
    // Runs in the adapter's receive thread for each frame longer than the 20-byte link
    // header that the adapter did not send itself. The frame is valid during the call only.
    virtual void DispatchPacket(NetInterface& adapter, std::span<const uint8_t> frame) = 0;
};

class InterfaceInfo {
public:
    static constexpr size_t kNameWidth = 64;         // names are cut to 63 characters
    static constexpr size_t kDescriptionWidth = 256; // descriptions to 255

    explicit InterfaceInfo(OpenedAdapter adapter);
    virtual ~InterfaceInfo();
    InterfaceInfo(const InterfaceInfo&) = delete;
    InterfaceInfo& operator=(const InterfaceInfo&) = delete;

    const std::string& Name() const { return name_; }
    const std::string& Description() const { return description_; }
    const MacBytes& Mac() const { return mac_; }

    // Sends one raw frame; false on failure (ErrorText). Any thread.
    bool SendFrame(std::span<const uint8_t> frame);
    std::string ErrorText() const;

    // The next frame for the driver: its length with frame viewing it (valid until the next
    // call); -2 while the adapter is stopped; another negative value when the transport
    // failed. Time-outs, frames of 15 bytes or less and the adapter's own frames are skipped.
    int ReceivePacket(std::span<const uint8_t>& frame);

    // Set and clear the stop; a stopped receive thread parks until resumed.
    void Stop();
    void Resume();
    bool IsStopped() const { return stopped_.load(); }

    // The driver core marks the adapters it opened.
    bool IsOpened() const { return opened_; }
    void SetOpened(bool opened) { opened_ = opened; }

protected:
    FrameTransport& Transport() { return *transport_; }
    void CloseTransport() { transport_.reset(); }

    InterthreadSignal signal_; // guards stopped_ changes and users_, wakes a parked thread
    std::atomic<bool> stopped_{false};
    std::atomic<bool> quit_{false};

private:
    std::string name_;
    std::string description_;
    MacBytes mac_{};
    std::unique_ptr<FrameTransport> transport_;
    bool opened_ = false;
};

class NetInterface : public InterfaceInfo {
public:
    // stats: the block for the receive thread's progress marks (a private one when none).
    NetInterface(FrameDispatcher& core, OpenedAdapter adapter, DriverStatistics* stats = nullptr);
    // Ends the receive thread (also a parked one or one waiting for a frame) and then
    // closes the transport. Never waits for a frame.
    ~NetInterface() override;

    bool StartReadThread();
    // A scan or an open module needs frames from this adapter: the first user resumes a
    // parked receive thread, the last one to leave stops it.
    void Acquire();
    void Release();
    int Users();

    FrameDispatcher& Core() const { return core_; }
    // The receive thread runs (started and not ended by a transport failure).
    bool IsReading() const { return reading_.load(); }

private:
    void ReadThread();

    FrameDispatcher& core_;
    DriverStatistics ownStats_{};
    DriverStatistics* stats_;
    int users_ = 0;
    std::atomic<bool> reading_{false};
    std::thread thread_;
};

} // namespace talvex

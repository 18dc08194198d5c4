#pragma once
// An Ethernet segment inside the process: every frame sent by one endpoint reaches every
// endpoint, the sender included (as a capture sees its own outgoing frames). Lets the link
// and a module emulator talk without root and without a network device.
#include "driver/FrameTransport.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

namespace talvex {

class InProcessTransport;

class InProcessWire {
public:
    // Frames an endpoint holds before it drops new ones (a full capture buffer).
    static constexpr size_t kQueueLimit = 4096;

    InProcessWire();
    // A new endpoint; with linkFramesOnly it receives only the link's EtherType, like a
    // capture with the link's filter. Endpoints may outlive the wire object.
    std::unique_ptr<InProcessTransport> Attach(bool linkFramesOnly = true);

private:
    friend class InProcessTransport;
    struct Hub;
    std::shared_ptr<Hub> hub_;
};

class InProcessTransport : public FrameTransport {
public:
    ~InProcessTransport() override;

    int Receive(std::span<const uint8_t>& frame) override;
    bool Send(std::span<const uint8_t> frame) override;
    void Wake() override;
    std::string ErrorText() const override;

    // Makes every later Receive fail, as a device that went away.
    void Fail(const std::string& why);

private:
    friend class InProcessWire;
    InProcessTransport(std::shared_ptr<InProcessWire::Hub> hub, bool linkFramesOnly);
    void Deliver(std::span<const uint8_t> frame);

    std::shared_ptr<InProcessWire::Hub> hub_;
    const bool linkFramesOnly_;
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::deque<std::vector<uint8_t>> queue_;
    std::vector<uint8_t> current_;
    bool wake_ = false;
    bool failed_ = false;
    std::string error_;
};

} // namespace talvex

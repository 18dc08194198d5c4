/*
 * Carries frames between endpoints that share one hub. Send holds the hub's lock while it offers
 * the frame to each endpoint, whose Deliver filters it and queues a copy; Receive needs only the
 * endpoint's own lock. Where both locks are held, the hub's is taken first.
 */
#include "driver/InProcessTransport.h"

#include "driver/EtherFrame.h"

#include <algorithm>
#include <chrono>

namespace talvex {

// The pointers do not own: each endpoint removes itself on destruction, and its shared_ptr keeps
// the hub alive after the wire is gone.
struct InProcessWire::Hub {
    std::mutex mutex;
    std::vector<InProcessTransport*> endpoints;
};

InProcessWire::InProcessWire() : hub_(std::make_shared<Hub>()) {}

std::unique_ptr<InProcessTransport> InProcessWire::Attach(bool linkFramesOnly)
{
    std::unique_ptr<InProcessTransport> endpoint(new InProcessTransport(hub_, linkFramesOnly));
    std::lock_guard lock(hub_->mutex);
    hub_->endpoints.push_back(endpoint.get());
    return endpoint;
}

InProcessTransport::InProcessTransport(std::shared_ptr<InProcessWire::Hub> hub, bool linkFramesOnly)
    : hub_(std::move(hub)), linkFramesOnly_(linkFramesOnly)
{
}

InProcessTransport::~InProcessTransport()
{
    // Waits for a running Send to finish, so no Deliver is still using this endpoint when its
    // members go.
    std::lock_guard lock(hub_->mutex);
    auto& endpoints = hub_->endpoints;
    endpoints.erase(std::remove(endpoints.begin(), endpoints.end(), this), endpoints.end());
}

int InProcessTransport::Receive(std::span<const uint8_t>& frame)
{
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, std::chrono::milliseconds(kReadTimeoutMs),
                      [this] { return wake_ || failed_ || !queue_.empty(); });
    // A failure wins and is permanent; a wake is used up once and goes ahead of queued frames,
    // which stay for the next call.
    if (failed_)
        return kError;
    if (wake_) {
        wake_ = false;
        return kBreak;
    }
    if (queue_.empty())
        return kTimeout;
    // The caller's span points into current_, because pop_front destroys the queue's element.
    current_ = std::move(queue_.front());
    queue_.pop_front();
    frame = current_;
    return kFrame;
}

bool InProcessTransport::Send(std::span<const uint8_t> frame)
{
    if (frame.size() < kEtherHeaderSize) {
        std::lock_guard lock(mutex_);
        error_ = "frame shorter than an Ethernet header";
        return false;
    }
    std::lock_guard lock(hub_->mutex);
    for (InProcessTransport* endpoint : hub_->endpoints)
        endpoint->Deliver(frame);
    return true;
}

void InProcessTransport::Deliver(std::span<const uint8_t> frame)
{
    if (linkFramesOnly_ && FrameEtherType(frame) != kLinkEtherType)
        return;
    std::lock_guard lock(mutex_);
    // The new frame is dropped and the older ones kept; Send still returns true.
    if (queue_.size() >= InProcessWire::kQueueLimit)
        return;
    queue_.emplace_back(frame.begin(), frame.end());
    arrived_.notify_one();
}

void InProcessTransport::Wake()
{
    std::lock_guard lock(mutex_);
    wake_ = true;
    arrived_.notify_one();
}

void InProcessTransport::Fail(const std::string& why)
{
    std::lock_guard lock(mutex_);
    failed_ = true;
    error_ = why;
    arrived_.notify_one();
}

std::string InProcessTransport::ErrorText() const
{
    std::lock_guard lock(mutex_);
    return error_;
}

} // namespace talvex

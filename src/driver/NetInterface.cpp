/*
 * Reads frames from one adapter on a thread of its own and passes them to the dispatcher, parking
 * that thread while the adapter has no users. stopped_ asks the thread to park and quit_ to end. A
 * thread blocked in a read is brought back by the transport's Wake and a parked one by signal_, so
 * the destructor uses both. Acquire and Release count the users, and only the first and the last
 * of them change stopped_.
 */
#include "driver/NetInterface.h"

#include "driver/DriverTrace.h"
#include "driver/EtherFrame.h"

#include <mutex>
#include <system_error>

namespace talvex {

namespace {

// Keeps at most width - 1 characters; the width must be at least 1.
std::string CutAdapterText(std::string text, size_t width)
{
    if (text.size() >= width)
        text.resize(width - 1);
    return text;
}

} // namespace

InterfaceInfo::InterfaceInfo(OpenedAdapter adapter)
    : name_(CutAdapterText(std::move(adapter.name), kNameWidth)),
      description_(CutAdapterText(std::move(adapter.description), kDescriptionWidth)), mac_(adapter.mac),
      transport_(std::move(adapter.transport))
{
}

InterfaceInfo::~InterfaceInfo()
{
    stopped_ = true;
}

bool InterfaceInfo::SendFrame(std::span<const uint8_t> frame)
{
    // Without a transport the send fails, and ErrorText then gives "adapter closed".
    return transport_ && transport_->Send(frame);
}

std::string InterfaceInfo::ErrorText() const
{
    return transport_ ? transport_->ErrorText() : std::string("adapter closed");
}

// Returns the length of a frame from another station, -2 when asked to park or end, or the
// transport's own negative code when it fails. It uses transport_ unchecked, so the transport must
// stay open while the receive thread runs.
int InterfaceInfo::ReceivePacket(std::span<const uint8_t>& frame)
{
    for (;;) {
        const int rc = transport_->Receive(frame);
        if (rc < 0 && rc != FrameTransport::kBreak)
            return rc;
        // Tested before the frame is looked at, so a frame that arrives together with a stop is
        // dropped. A break with neither flag set just leads to the next read.
        if (stopped_ || quit_)
            return -2;
        if (rc != FrameTransport::kFrame)
            continue;
        // Frames with the adapter's own source address are this host's sends seen by the capture,
        // not answers.
        if (frame.size() <= 15 || MacEqual(FrameSource(frame), mac_))
            continue;
        return static_cast<int>(frame.size());
    }
}

void InterfaceInfo::Stop()
{
    {
        std::lock_guard lock(signal_);
        stopped_ = true;
    }
    // The receive thread need not wait for the read time-out to notice.
    if (transport_)
        transport_->Wake();
}

void InterfaceInfo::Resume()
{
    // The flag changes under the lock that the parked thread holds while testing it, so the signal
    // cannot fall between its test and its wait.
    std::lock_guard lock(signal_);
    stopped_ = false;
    signal_.Signal();
}

NetInterface::NetInterface(FrameDispatcher& core, OpenedAdapter adapter, DriverStatistics* stats)
    : InterfaceInfo(std::move(adapter)), core_(core), stats_(stats ? stats : &ownStats_)
{
}

NetInterface::~NetInterface()
{
    print_message(kTraceInfo, "NetInterface destructor, close Interface");
    {
        std::lock_guard lock(signal_);
        quit_ = true;
        stopped_ = true;
        signal_.Signal();
    }
    // A thread that ended by itself after a read error is still joinable and must be joined as
    // well.
    if (thread_.joinable()) {
        Transport().Wake();
        print_message(kTraceInfo, "NetInterface destructor, join thread");
        thread_.join();
    }
    // Closed only now: the receive thread may have been inside the capture library.
    CloseTransport();
    print_message(kTraceInfo, "NetInterface destructor ok");
}

bool NetInterface::StartReadThread()
{
    // This also refuses a restart after the thread has ended on an error, since it has not been
    // joined.
    if (thread_.joinable())
        return false;
    try {
        // Set before the thread exists, because the thread clears it at its end; set afterwards,
        // it could overwrite the false of a thread that failed at once.
        reading_ = true;
        thread_ = std::thread([this] { ReadThread(); });
    } catch (const std::system_error&) {
        reading_ = false;
        return false;
    }
    print_message(kTraceInfo, " ReadThread started");
    return true;
}

void NetInterface::Acquire()
{
    std::lock_guard lock(signal_);
    // Going from 0 to 1 users resumes reading; a second user is only counted.
    if (users_++ == 0) {
        stopped_ = false;
        signal_.Signal();
    }
}

void NetInterface::Release()
{
    bool stop = false;
    {
        std::lock_guard lock(signal_);
        // Each call must match an earlier Acquire. From 0 the count would become -1, and the next
        // Acquire would not resume the thread.
        if (--users_ == 0) {
            stopped_ = true;
            stop = true;
        }
    }
    if (stop)
        Transport().Wake();
}

int NetInterface::Users()
{
    std::lock_guard lock(signal_);
    return users_;
}

void NetInterface::ReadThread()
{
    print_message(kTraceThreads, "ReadThread self=%04X thread=%d", ThreadSelfId(), ThreadSystemId());
    bool failed = false;
    while (!quit_) {
        std::span<const uint8_t> frame;
        const int r = ReceivePacket(frame);
        StatMark(stats_->receiveThreadMark, kReceiveAfterRead);
        if (quit_)
            break;
        if (r > static_cast<int>(kLinkHeaderSize)) {
            StatMark(stats_->receiveThreadMark, kReceiveBeforeDispatch);
            // Runs on the receive thread without signal_ held, so the next frame is not read until
            // the dispatcher returns.
            core_.DispatchPacket(*this, frame);
            StatMark(stats_->receiveThreadMark, kReceiveAfterDispatch);
        } else if (r == -2) {
            print_message(kTraceInfo, "ReadThread suspended");
            StatMark(stats_->receiveThreadMark, kReceiveSuspended);
            // If a resume came in after ReceivePacket returned, stopped_ is already false here and
            // the thread reads on without waiting.
            std::lock_guard lock(signal_);
            StatMark(stats_->receiveThreadMark, kReceiveParked);
            while (stopped_ && !quit_)
                signal_.Wait();
            if (!quit_)
                print_message(kTraceInfo, "ReadThread resumed");
        } else if (r < 0) {
            // Any failure of the transport ends the thread; repeating it would only spin.
            failed = true;
            break;
        }
        StatMark(stats_->receiveThreadMark, kReceiveLoopEnd);
    }
    if (failed) {
        print_message(kTraceError, "ReadThread aborted due to error!!!");
        print_message(kTraceError, "%s: %s", Name().c_str(), ErrorText().c_str());
    }
    // Cleared on every way out of the loop, so after a failure it is false although thread_ still
    // waits to be joined.
    reading_ = false;
    StatMark(stats_->receiveThreadMark, kReceiveEnded);
}

} // namespace talvex

/*
 * The peer's thread takes frames from the transport and hands them to Handle, which filters by
 * address, applies inbound loss, records the frame and sorts packets by sequence number before
 * Execute splits them into records. The acknowledgement is worked out from expected_, newest_ and
 * held_ and leaves through SendReplyLocked. mutex_ guards the state shared with the test's thread;
 * the Locked methods, Execute, Received and Changed expect the caller to hold it. Changed advances
 * generation_, on which WaitFor sleeps.
 */
#include "support/LinkPeer.h"

#include <cstring>

namespace talvex::test {

namespace {

// Compares across the 16-bit wrap by reading the difference as signed: Newer(2, 65535) sees 3 and
// is true, Newer(65535, 2) sees -3 and is false. Equal numbers are not newer.
bool Newer(uint16_t a, uint16_t b)
{
    return static_cast<int16_t>(static_cast<uint16_t>(a - b)) > 0;
}

} // namespace

LinkPeer::LinkPeer(std::unique_ptr<FrameTransport> transport, const MacBytes& mac, DriverClock* clock)
    : transport_(std::move(transport)), mac_(mac), clock_(clock)
{
    thread_ = std::thread([this] { Thread(); });
}

LinkPeer::~LinkPeer()
{
    // Set before Wake, so that a Receive ended by it finds the loop condition false; the other way
    // round the thread could wait again and join would hang.
    stop_ = true;
    transport_->Wake();
    thread_.join();
}

MacBytes LinkPeer::HostMac()
{
    std::lock_guard lock(mutex_);
    return hostMac_;
}

void LinkPeer::SetHostMac(const MacBytes& mac)
{
    std::lock_guard lock(mutex_);
    hostMac_ = mac;
    // Keeps Handle from replacing this address with the source of the first frame.
    hostKnown_ = true;
}

void LinkPeer::SetAnswering(bool on)
{
    std::lock_guard lock(mutex_);
    answering_ = on;
}

void LinkPeer::SetLoss(double inbound, double outbound, uint32_t seed)
{
    std::lock_guard lock(mutex_);
    lossIn_ = inbound;
    lossOut_ = outbound;
    randomIn_.seed(seed);
    // Separate generators keep the inbound drops independent of how many replies were sent.
    randomOut_.seed(seed ^ 0x9E3779B9u);
}

void LinkPeer::SetGauge(uint16_t gauge)
{
    std::lock_guard lock(mutex_);
    gauge_ = gauge;
}

void LinkPeer::SetStatus(uint8_t status)
{
    std::lock_guard lock(mutex_);
    status_ = status;
}

void LinkPeer::OnRecord(std::function<void(std::span<const uint8_t>)> handler)
{
    std::lock_guard lock(mutex_);
    onRecord_ = std::move(handler);
}

void LinkPeer::ResetLink()
{
    // Only the numbering starts over and the link reopens; recorded frames, records and counters
    // stay.
    std::lock_guard lock(mutex_);
    expected_ = 1;
    newest_ = 0;
    held_ = {};
    sn_ = 0;
    linkOpen_ = true;
}

bool LinkPeer::Reply(const PeerReply& reply, int sn)
{
    std::lock_guard lock(mutex_);
    // An explicit sn also moves the peer's counter: after Reply(r, 10), a plain Reply(r) goes out
    // as 11.
    const uint16_t number = sn >= 0 ? static_cast<uint16_t>(sn) : ++sn_;
    if (sn >= 0)
        sn_ = number;
    return SendReplyLocked(reply, number);
}

PeerReply LinkPeer::CurrentAck()
{
    std::lock_guard lock(mutex_);
    return AckLocked();
}

bool LinkPeer::SendRaw(std::span<const uint8_t> frame)
{
    // Goes straight to the transport, so outbound loss and the peer's numbering do not apply.
    std::lock_guard lock(mutex_);
    return transport_->Send(frame);
}

std::vector<PeerFrame> LinkPeer::Frames()
{
    std::lock_guard lock(mutex_);
    return frames_;
}

size_t LinkPeer::FrameCount()
{
    std::lock_guard lock(mutex_);
    return frames_.size();
}

int LinkPeer::CopiesOf(uint16_t sn)
{
    std::lock_guard lock(mutex_);
    int n = 0;
    for (const PeerFrame& f : frames_)
        n += f.header.llpLen >= 0 && f.header.sn == sn;
    return n;
}

std::vector<std::vector<uint8_t>> LinkPeer::Records()
{
    std::lock_guard lock(mutex_);
    return records_;
}

size_t LinkPeer::RecordCount()
{
    std::lock_guard lock(mutex_);
    return records_.size();
}

size_t LinkPeer::Duplicates()
{
    std::lock_guard lock(mutex_);
    return duplicates_;
}

size_t LinkPeer::Malformed()
{
    std::lock_guard lock(mutex_);
    return malformed_;
}

uint16_t LinkPeer::LastSn()
{
    std::lock_guard lock(mutex_);
    return sn_;
}

bool LinkPeer::WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds patience)
{
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    for (;;) {
        uint64_t seen = 0;
        {
            // The generation is read before the condition is tested, so a change that comes
            // between the test and the wait ends the wait at once instead of being missed.
            std::lock_guard lock(mutex_);
            seen = generation_;
        }
        // Runs without the lock, because conditions call methods such as FrameCount that take
        // mutex_ themselves.
        if (condition())
            return true;
        std::unique_lock lock(mutex_);
        if (!changed_.wait_until(lock, giveUp, [&] { return generation_ != seen; })) {
            lock.unlock();
            return condition();
        }
    }
}

void LinkPeer::Changed()
{
    ++generation_;
    changed_.notify_all();
}

void LinkPeer::Thread()
{
    while (!stop_) {
        std::span<const uint8_t> frame;
        const int rc = transport_->Receive(frame);
        if (rc == FrameTransport::kFrame)
            Handle(frame);
        else if (rc < 0 && rc != FrameTransport::kBreak)
            break;
    }
}

void LinkPeer::Handle(std::span<const uint8_t> frame)
{
    if (frame.size() < kLinkHeaderSize)
        return;
    const FrameHeader header = FrameHeader::Read(frame);
    if (header.etherType != kLinkEtherType || header.source == mac_)
        return;
    if (header.destination != mac_ && header.destination != kBroadcastMac)
        return;
    std::lock_guard lock(mutex_);
    // A dropped frame leaves no trace: it is not recorded, teaches no host address and gets no
    // answer.
    if (lossIn_ > 0 && std::uniform_real_distribution<double>(0, 1)(randomIn_) < lossIn_)
        return;
    if (!hostKnown_) {
        hostMac_ = header.source;
        hostKnown_ = true;
    }
    frames_.push_back({header, std::vector<uint8_t>(frame.begin(), frame.end()), clock_ ? clock_->Now() : 0});
    // Wakes waiters also for frames that return early below; as the mutex stays held, they see the
    // state only after Handle is done.
    Changed();

    const auto llp = static_cast<uint16_t>(header.llpLen);
    if (llp == kRescomLength) {
        // The same steps as ResetLink, which cannot be called here because it would lock mutex_ a
        // second time.
        expected_ = 1;
        newest_ = 0;
        held_ = {};
        sn_ = 0;
        linkOpen_ = true;
        return;
    }
    if (llp == kEndcomLength) {
        linkOpen_ = false;
        return;
    }
    if (!linkOpen_ || header.llpLen < 0 ||
        kLinkHeaderSize + static_cast<size_t>(header.llpLen) > frame.size()) {
        ++malformed_;
        return;
    }
    const std::span<const uint8_t> payload =
        frame.subspan(kPayloadOffset, static_cast<size_t>(header.llpLen));
    const uint16_t sn = header.sn;
    // With expected_ at 5, sn 5 gives 0 and runs, 7 gives 2 and is held, 4 gives -1 and is a
    // duplicate, and 13 gives 8 and is refused without an answer.
    const int16_t ahead = static_cast<int16_t>(static_cast<uint16_t>(sn - expected_));
    if (ahead < 0 || (ahead > 0 && held_[sn & 7].valid && held_[sn & 7].sn == sn)) {
        ++duplicates_;
    } else if (ahead == 0) {
        Execute(sn, payload);
        ++expected_;
        // Packets held behind the gap follow in order.
        while (held_[expected_ & 7].valid && held_[expected_ & 7].sn == expected_) {
            Held next = std::move(held_[expected_ & 7]);
            held_[expected_ & 7] = {};
            Execute(next.sn, next.payload);
            ++expected_;
        }
    } else if (ahead < 8) {
        // Held numbers are 1 to 7 ahead, so no two share a slot. The payload is copied because it
        // must outlive the received frame.
        held_[sn & 7] = {true, sn, std::vector<uint8_t>(payload.begin(), payload.end())};
    } else {
        ++malformed_; // beyond any window the host may have
        return;
    }
    // A late packet that fills a gap must not move the acknowledged window back.
    if (Newer(sn, newest_))
        newest_ = sn;
    Changed();
    // Duplicates are answered too, so a host that lost the first acknowledgement gets another.
    if (answering_) {
        PeerReply reply = AckLocked();
        SendReplyLocked(reply, ++sn_);
    }
}

void LinkPeer::Execute(uint16_t, std::span<const uint8_t> payload)
{
    size_t at = 0;
    while (at + kRecordHeaderSize <= payload.size()) {
        // The length byte counts the data alone. If a record overruns the payload, the ones before
        // it have already been executed.
        const size_t size = kRecordHeaderSize + payload[at + 1];
        if (at + size > payload.size()) {
            ++malformed_;
            return;
        }
        const auto record = payload.subspan(at, size);
        records_.emplace_back(record.begin(), record.end());
        lastCode_ = record[0];
        // The handler runs with mutex_ held, so it must not call the peer's public methods that
        // lock it.
        if (onRecord_)
            onRecord_(record);
        at += size;
    }
    if (at != payload.size())
        ++malformed_;
}

bool LinkPeer::Received(uint16_t sn) const
{
    // Everything before the next expected number has been executed (also the numbers
    // before 1 that a fresh link never sends).
    if (!Newer(sn, static_cast<uint16_t>(expected_ - 1)))
        return true;
    // Numbers 8 apart share a slot, so the stored sn has to match as well.
    const Held& h = held_[sn & 7];
    return h.valid && h.sn == sn;
}

// Bit 0x80 stands for newest_ and each lower bit for the number before it. With 7 held, 6 missing
// and everything earlier executed, ab is 0xBF. Only the low byte of newest_ goes into an.
PeerReply LinkPeer::AckLocked() const
{
    PeerReply reply;
    reply.an = static_cast<uint8_t>(newest_);
    reply.ab = 0;
    for (int k = 0; k < 8; ++k) {
        if (Received(static_cast<uint16_t>(newest_ - k)))
            reply.ab |= static_cast<uint8_t>(0x80 >> k);
    }
    reply.cmd = lastCode_;
    reply.gauge = gauge_;
    reply.refNum = refNum_;
    reply.status = status_;
    return reply;
}

bool LinkPeer::SendReplyLocked(const PeerReply& reply, uint16_t sn)
{
    // Two axes give hlpLen 16 and llpLen 18. The length must fit the single byte p[0], so 61 axes
    // are the limit; their values go out as the zeros the buffer starts with.
    const int hlpLen = 8 + 4 * reply.axes;
    std::vector<uint8_t> frame(kLinkHeaderSize + 2 + static_cast<size_t>(hlpLen), 0);
    FrameHeader header;
    header.destination = hostMac_;
    header.source = mac_;
    header.llpLen = static_cast<int16_t>(hlpLen + 2);
    header.sn = sn;
    header.an = reply.an;
    header.ab = reply.ab;
    header.Write(frame);
    uint8_t* p = frame.data() + kPayloadOffset;
    p[0] = static_cast<uint8_t>(hlpLen);
    p[1] = reply.cmd;
    WriteLe16(p + 2, reply.gauge);
    WriteLe16(p + 4, static_cast<uint16_t>(reply.refNum));
    p[6] = reply.status;
    // Only the low 24 bits of inputs are sent, lowest byte first.
    p[7] = static_cast<uint8_t>(reply.inputs);
    p[8] = static_cast<uint8_t>(reply.inputs >> 8);
    p[9] = static_cast<uint8_t>(reply.inputs >> 16);
    return SendLocked(frame);
}

bool LinkPeer::SendLocked(std::span<const uint8_t> frame)
{
    // A dropped reply still reports success, as the sender could not notice the loss.
    if (lossOut_ > 0 && std::uniform_real_distribution<double>(0, 1)(randomOut_) < lossOut_)
        return true;
    return transport_->Send(frame);
}

} // namespace talvex::test

/*
 * Carries command records to one module in numbered packets, with a sliding window of eight, and
 * takes in the module's acknowledgements. Senders append records to an open bundle; a flush or the
 * bundle timer moves it into the window and queues it, and the send thread calls back through
 * SendBuffer::Transmit to put it on the wire. ReceivePacket releases acknowledged packets, which
 * wakes senders sleeping on linkLock_. Methods that hold this lock call others that take it again,
 * so it has to be recursive. The timers, the send queue and the route are set before use;
 * linkEpoch_ tells a waiter that its link was reset or closed.
 */
#include "driver/NetworkBuffer.h"

#include "core/Assert.h"
#include "core/Logging.h"
#include "driver/CommandRecords.h"
#include "driver/DriverTrace.h"
#include "driver/ModuleStatus.h"
#include "driver/NetInterface.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace talvex {

namespace {

// A broken invariant of the link: traced like every link failure, then fatal.
#define LINK_INVARIANT(cond, text)                                                                           \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            print_message(kTraceError, "%s", text);                                                          \
            ::talvex::FatalAssertFailed(__FILE__, __LINE__, __func__, #cond, text);                          \
        }                                                                                                    \
    } while (0)

// Code 0 with no data, the shortest record WellFormedRecord would accept. EventIdle hands it
// straight to AppendRecord, so it has to be well formed as it stands.
constexpr uint8_t kNopRecord[] = {0, 0};

// Selects the records that count towards the buffer level in GetStatus. Code 2 is also a stream
// record; code 8 is not.
bool IsMotionRecord(uint8_t code)
{
    return code == 2 || code == 8;
}

bool IsStreamRecord(uint8_t code)
{
    // These records advance streamRecords_ only; of them, just code 2 also enters the motion count
    // of its packet.
    return code == 2 || code == 3 || code == 4 || code == 9 || code == 13 || code == 24;
}

// a is newer than b, 16-bit sequence numbers.
bool Newer(uint16_t a, uint16_t b)
{
    // The signed difference keeps the order across the wrap: 2 against 65535 gives 3, so 2 is
    // newer. It holds for distances below 32768.
    return static_cast<int16_t>(static_cast<uint16_t>(a - b)) > 0;
}

const char* StateName(int32_t state)
{
    switch (state) {
    case STAT_FREE:
        return "STAT_FREE";
    case STAT_CONNECTED:
        return "STAT_CONNECTED";
    case STAT_UPDATE:
        return "STAT_UPDATE";
    case STAT_RESCOM:
        return "STAT_RESCOM";
    case STAT_BROKEN:
        return "STAT_BROKEN";
    case STAT_DOWN:
        return "STAT_DOWN";
    default:
        return "?";
    }
}

// The timers do not exist before CreateTimers; until then starting and cancelling them does
// nothing.
void StartTimer(TimeoutEvent* timer, int32_t micros)
{
    if (timer)
        timer->Start(micros);
}

void CancelTimer(TimeoutEvent* timer)
{
    if (timer)
        timer->Cancel();
}

// A record as the module reads it: code, length, exactly that many data bytes, and small
// enough for one packet.
bool WellFormedRecord(std::span<const uint8_t> record)
{
    // The size test comes first because record[1] may be read only when the header is there. Six
    // bytes with a length byte of 4 pass, as 2 + 4 = 6. A length byte of 255 would make 257 bytes,
    // over the 256 a packet holds, so 254 data bytes are the limit.
    return record.size() >= kRecordHeaderSize && record.size() <= kMaxPayload &&
           record.size() == kRecordHeaderSize + record[1];
}

} // namespace

// The send queue knows only SendJob; the packet leads back to its link, which checks under the
// link lock whether it may still go out.
SendJob::Sent SendBuffer::Transmit()
{
    return owner->Transmit(*this);
}

NetworkBuffer::NetworkBuffer(DriverStatistics* stats) : stats_(stats ? stats : &ownStats_)
{
    // Chains the buffers 0 to 8 into the free list. It is used as a stack: the buffer released
    // last is taken first.
    for (int i = 0; i < kBuffers; ++i) {
        buffers_[i].owner = this;
        buffers_[i].nextFree = i + 1 < kBuffers ? &buffers_[i + 1] : nullptr;
    }
    freeList_ = &buffers_[0];
}

NetworkBuffer::~NetworkBuffer()
{
    // The timers go first, since an action still running could queue a packet again after the
    // queue was cleared. The link lock must not be held here: the actions take it, and ending a
    // timer waits for a running one.
    bundleTimer_.reset();
    idleTimer_.reset();
    noAckTimer_.reset();
    if (jobList_) {
        // The packets are members of this object, so none may stay in the queue beyond its
        // lifetime. All nine are withdrawn, queued or not.
        for (SendBuffer& buffer : buffers_)
            jobList_->Withdraw(buffer);
    }
}

void NetworkBuffer::CreateTimers(AlarmClock& clock)
{
    // Timers of an earlier call are ended before clock_ changes, so no old action runs against the
    // new clock.
    bundleTimer_.reset();
    idleTimer_.reset();
    noAckTimer_.reset();
    clock_ = &clock;
    lastReceive_ = clock.GetMicroseconds();
    bundleTimer_ = std::make_unique<TimeoutEvent>(clock, [this] { EventBundle(); });
    idleTimer_ = std::make_unique<TimeoutEvent>(clock, [this] { EventIdle(); });
    noAckTimer_ = std::make_unique<TimeoutEvent>(clock, [this] { EventNoAck(); });
}

void NetworkBuffer::SetJobList(JobList& jobList)
{
    std::lock_guard lock(linkLock_);
    jobList_ = &jobList;
}

void NetworkBuffer::SetRoute(NetInterface& iface, const MacBytes& ownMac, const MacBytes& moduleMac)
{
    // Adapter and addresses change under one lock, so TransmitPacket never pairs an old address
    // with a new adapter.
    std::lock_guard lock(linkLock_);
    iface_ = &iface;
    ownMac_ = ownMac;
    moduleMac_ = moduleMac;
}

NetInterface* NetworkBuffer::GetInterface()
{
    std::lock_guard lock(linkLock_);
    return iface_;
}

MacBytes NetworkBuffer::ModuleMac()
{
    std::lock_guard lock(linkLock_);
    return moduleMac_;
}

MacBytes NetworkBuffer::OwnMac()
{
    std::lock_guard lock(linkLock_);
    return ownMac_;
}

// ---- sending records ----

bool NetworkBuffer::SendBundled(std::span<const uint8_t> record)
{
    StatCount(stats_->sendBundled);
    return Submit(record, false);
}

bool NetworkBuffer::SendNow(std::span<const uint8_t> record)
{
    StatCount(stats_->sendNow);
    // sendBundled counts the calls of all four send methods; sendNow counts the immediate ones
    // among them.
    StatCount(stats_->sendBundled);
    return Submit(record, true);
}

bool NetworkBuffer::SendNowUnlessFull(std::span<const uint8_t> record)
{
    StatCount(stats_->sendNow);
    StatCount(stats_->sendBundled);
    return Submit(record, true, false);
}

bool NetworkBuffer::SendBundledUnlessFull(std::span<const uint8_t> record)
{
    StatCount(stats_->sendBundled);
    return Submit(record, false, false);
}

bool NetworkBuffer::Submit(std::span<const uint8_t> record, bool now, bool mayWait)
{
    // AppendRecord may have to wait for window room, and a wait gives up only one hold of the
    // lock. With a second hold the receive thread could never get in to release a packet.
    TALVEX_FATAL_ASSERT(!linkLock_.HeldByCaller(), "SendBundled: the caller holds the link lock");
    if (!WellFormedRecord(record)) {
        print_message(kTraceError, "SendBundled malformed record size=%zu", record.size());
        return false;
    }
    std::lock_guard lock(linkLock_);
    if (!AppendRecord(record, mayWait))
        return false;
    // A full bundle goes at once. Otherwise the timer is started anew with each record, so a
    // steady run of records is sent when the bundle fills up, not 5 ms after its first record.
    if (now || bundleCnt_ >= kMaxRecords)
        FlushBuffer();
    else
        StartTimer(bundleTimer_.get(), kBundleMicros);
    return true;
}

bool NetworkBuffer::AppendRecord(std::span<const uint8_t> record, bool mayWait)
{
    // Taken before the first wait, so that a reset during any round of the loop is noticed, even
    // when the link is open again by then.
    const uint32_t epoch = linkEpoch_;
    const int32_t size = static_cast<int32_t>(record.size());
    for (;;) {
        // A record that does not fit the open bundle's room sends the bundle first.
        if (bundle_ && bundleBytes_ + size > static_cast<int32_t>(kMaxPayload))
            FlushBuffer();
        // Another sender may have opened a bundle while this one waited: it is used.
        if (bundle_)
            break;
        // A bundle is opened only while the window has room, and used_ grows only when a bundle or
        // an ENDCOM is sent. An open bundle is therefore sure of its slot, and FlushBuffer and
        // EventBundle never need to wait.
        if (used_ < kWindow) {
            bundle_ = TakeFreeBuffer();
            break;
        }
        // Waking up is no promise of room, as another sender may have taken it; the loop tests
        // everything again.
        if (!mayWait || !WaitForRelease(epoch))
            return false;
    }
    std::memcpy(bundle_->frame.data() + kPayloadOffset + bundleBytes_, record.data(), record.size());
    bundleBytes_ += size;
    print_message(kTraceDetail, "SendBundled size=%d", size);
    if (IsMotionRecord(record[0]))
        ++bundle_->motionCmds;
    if (record[0] == kCmdStopCondition) {
        // The module clears its latch when it takes the new condition: until then the latch
        // it reports is the old condition's.
        ++bundle_->stopConditions;
        // Counted per packet as well, so that DropUsedBuffer can take off exactly what the
        // released packet carried.
        ++stopConditionsOut_;
        status_ &= ~static_cast<uint16_t>(module_status::kStopLatched);
    }
    if (IsStreamRecord(record[0]))
        ++streamRecords_;
    ++bundleCnt_;
    // The guard lies behind the frame image, so a copy running past its end shows here.
    LINK_INVARIANT(bundle_->guard == SendBuffer::kGuard, "SendBundled() guard overwritten!");
    return true;
}

// The caller has made sure that used_ is below kWindow and no bundle is open. The counts start
// from zero, but the frame keeps its old bytes, including the old number, until SendNewBuffer
// writes the new one.
SendBuffer* NetworkBuffer::TakeFreeBuffer()
{
    StatCount(stats_->getFreeBuffer);
    SendBuffer* buffer = freeList_;
    LINK_INVARIANT(buffer != nullptr, "No free Send buffer left!");
    LINK_INVARIANT(!buffer->inUse, "GetFreeBuffer() already used!");
    freeList_ = buffer->nextFree;
    buffer->nextFree = nullptr;
    bundleBytes_ = 0;
    bundleCnt_ = 0;
    buffer->motionCmds = 0;
    buffer->stopConditions = 0;
    buffer->sendCount = 0;
    buffer->inUse = true;
    print_message(kTraceDetail, "GetFreeBuffer used=%d res=%p", used_, static_cast<void*>(buffer));
    return buffer;
}

bool NetworkBuffer::WaitForRelease(uint32_t epoch)
{
    // A closed or lost link releases nothing any more: no timer acts, no frame is taken.
    if (linkEpoch_ != epoch || state_ <= 0)
        return false;
    // Wait releases the lock once; a caller that held it already would lose its hold.
    TALVEX_FATAL_ASSERT(linkLock_.CallerDepth() == 1, "a link wait needs the link lock held exactly once");
    print_message(kTraceDetail, "GetFreeBuffer wait");
    // Changed under the lock on both sides of the wait, so DropUsedBuffer and EndWaits can tell
    // whether anyone needs a signal.
    ++waiting_;
    linkLock_.Wait();
    --waiting_;
    print_message(kTraceDetail, "GetFreeBuffer wakeup used=%d", used_);
    // The state alone is not enough: a link closed and opened again during the wait is positive
    // once more, but the caller's record or packets belonged to the link before.
    return linkEpoch_ == epoch && state_ > 0;
}

void NetworkBuffer::EndWaits()
{
    // Advanced even when nobody sleeps on the lock: SendEndcom waits on the send queue instead and
    // compares the epoch afterwards.
    ++linkEpoch_;
    if (waiting_ > 0)
        linkLock_.SignalAll();
}

void NetworkBuffer::FlushBuffer()
{
    TALVEX_FATAL_ASSERT(linkLock_.HeldByCaller(), "FlushBuffer: the caller must hold the link lock");
    print_message(kTraceDetail, "FlushBuffer()");
    if (bundle_) {
        CancelTimer(bundleTimer_.get());
        SendBuffer* buffer = bundle_;
        const auto llpLen = static_cast<uint16_t>(bundleBytes_);
        // From here the packet belongs to the window alone. Were it still the open bundle too,
        // ResetLink would put it on the free list twice.
        bundle_ = nullptr;
        SendNewBuffer(buffer, llpLen);
    }
    bundleBytes_ = 0;
    bundleCnt_ = 0;
}

void NetworkBuffer::SendNewBuffer(SendBuffer* buffer, uint16_t llpLen)
{
    StatCount(stats_->sendNewBuffer);
    if (TimersAct())
        StartTimer(idleTimer_.get(), kIdleMicros);
    // With packets outstanding the no-acknowledge timer already counts the silence since the
    // module last answered: restarted by every new packet, a host polling every 50 ms would find
    // the link bad after a third of a second and lose it long before its repeats ran out.
    if (used_ == 0) {
        noAckInterval_ = kNoAckFirstMicros;
        StartTimer(noAckTimer_.get(), noAckInterval_);
    }
    ++snCounter_;
    print_message(kTraceDetail, "SendNewBuffer %4X", snCounter_);
    // Packet 9 uses slot 1, as packet 1 did. Releasing in order with at most eight outstanding
    // keeps the slot free, also when the number wraps, since 65536 is a multiple of 8.
    SendBuffer*& slot = window_[snCounter_ & (kWindow - 1)];
    LINK_INVARIANT(slot == nullptr, "SendNewBuffer: buffer already used!");
    LINK_INVARIANT((rackOred_ & 1) != 0, "SendNewBuffer: rack_ored overflow!");
    slot = buffer;
    lastSentSn_ = snCounter_;
    // Bit 7 stands for the newest packet, bit 7-k for the one k before it; set means acknowledged.
    // The shift brings in a clear bit for the new packet: 0xFF becomes 0x7F, then 0x3F with two
    // outstanding. The bit that falls out must be set, or an unacknowledged packet would be
    // forgotten.
    rackOred_ >>= 1;
    // Only length and number are fixed now. Addresses and acknowledgement are filled in by
    // TransmitPacket at each sending, so a repeat carries the current ones.
    WriteLe16(buffer->frame.data() + kLlpLenOffset, llpLen);
    WriteLe16(buffer->frame.data() + kSnOffset, snCounter_);
    ++used_;
    usedCmd_ += buffer->motionCmds;
    print_message(kTraceDetail, "UsedCmd + %d = %d", buffer->motionCmds, usedCmd_);
    if (jobList_)
        jobList_->AddNewJob(*buffer);
}

// Takes one packet out of the window, the counts and the send queue and wakes the waiting senders.
// windowBase_ is left to the caller: ProcessAck steps it on, ResetLink sets it back to 1.
void NetworkBuffer::DropUsedBuffer(uint16_t sn)
{
    StatCount(stats_->dropUsedBuffer);
    SendBuffer*& slot = window_[sn & (kWindow - 1)];
    print_message(kTraceDetail, "DropUsedBuffer used=%d buf=%p i=%d", used_, static_cast<void*>(slot),
                  sn & (kWindow - 1));
    LINK_INVARIANT(slot != nullptr, "DropUsedBuffer() null pointer!");
    LINK_INVARIANT(slot->inUse, "DropUsedBuffer() unused buffer!");
    SendBuffer* buffer = slot;
    slot = nullptr;
    --used_;
    usedCmd_ -= buffer->motionCmds;
    stopConditionsOut_ -= buffer->stopConditions;
    print_message(kTraceDetail, "UsedCmd - %d = %d", buffer->motionCmds, usedCmd_);
    // A repeat may still wait in the send queue: a released buffer must not go out again.
    if (jobList_)
        jobList_->RemoveJob(*buffer);
    buffer->inUse = false;
    buffer->nextFree = freeList_;
    freeList_ = buffer;
    if (waiting_ > 0)
        linkLock_.SignalAll();
}

// Waits for an empty window, so packets other senders add meanwhile are waited for too; a bundle
// they open later is not flushed. With nothing outstanding it returns true at once, whatever the
// state.
bool NetworkBuffer::FlushAndWait()
{
    StatCount(stats_->flushAndWait);
    TALVEX_FATAL_ASSERT(!linkLock_.HeldByCaller(), "FlushAndWait: the caller holds the link lock");
    std::lock_guard lock(linkLock_);
    const uint32_t epoch = linkEpoch_;
    FlushBuffer();
    while (used_ > 0) {
        if (!WaitForRelease(epoch))
            return false;
    }
    return true;
}

bool NetworkBuffer::SendEndcom()
{
    print_message(kTraceLink, "Send ENDCOM");
    TALVEX_FATAL_ASSERT(!linkLock_.HeldByCaller(), "SendEndcom: the caller holds the link lock");
    // The answer is checked before anything is queued: on a bad link the wait for window room
    // could last until the link is declared lost.
    if (ConnectionIsBad())
        return false;
    SendBuffer* buffer = nullptr;
    uint32_t epoch = 0;
    {
        std::lock_guard lock(linkLock_);
        epoch = linkEpoch_;
        for (;;) {
            // Also a bundle another sender opened while this one waited: it goes first.
            FlushBuffer();
            if (used_ < kWindow)
                break;
            if (!WaitForRelease(epoch))
                return false;
        }
        // An ENDCOM carries no records, but it takes a number and a window slot like any packet,
        // so it also needs room in the window.
        buffer = TakeFreeBuffer();
        SendNewBuffer(buffer, kEndcomLength);
    }
    if (!jobList_)
        return false;
    bool taken = false;
    // The link lock is free here, because the send thread needs it to transmit. Slices of 50 ms,
    // up to 100 of them for the 5 seconds, let the loop notice a send queue that is stopping.
    for (int64_t waited = 0; !taken && waited < kEndcomTakeMicros && !jobList_->IsStopping(); waited += 50000)
        taken = jobList_->WaitUntilTaken(*buffer, 50000);
    // Taken is not yet sent: a close resets the link right after this, and a packet the send
    // thread finds released no longer goes out.
    if (taken)
        jobList_->Withdraw(*buffer);
    std::lock_guard lock(linkLock_);
    if (!taken)
        print_message(kTraceError, "Send ENDCOM: the send thread did not take it");
    // A reset during the wait takes the packet off the queue as well, so the epoch has to be
    // unchanged too.
    return taken && linkEpoch_ == epoch;
}

// ---- status ----

int NetworkBuffer::GetStatus(int* level, int* status)
{
    std::lock_guard lock(linkLock_);
    // Records of the open bundle enter usedCmd_ only when it is sent, so nothing counts twice.
    // With a gauge of 12, 3 motion records unacknowledged and 2 in the bundle, the level is 17.
    const int open = bundle_ ? bundle_->motionCmds : 0;
    print_message(kTraceDetail, "GetStatus() bufGauge=%d usedCmd=%d bufCmdCnt=%d", bufGauge_, usedCmd_, open);
    if (level)
        *level = bufGauge_ + usedCmd_ + open;
    if (status)
        *status = status_;
    return status_;
}

uint32_t NetworkBuffer::StreamRecords()
{
    std::lock_guard lock(linkLock_);
    // Counted when a record enters a bundle and not set back by ResetLink, so callers should
    // compare two readings rather than use the value by itself.
    return streamRecords_;
}

void NetworkBuffer::ClearStatusModbus()
{
    LogMessage(kLogNetworkDriver | 3, "ClearStatusModbus ()");
    std::lock_guard lock(linkLock_);
    status_ &= ~static_cast<uint16_t>(module_status::kModbusReady);
}

bool NetworkBuffer::ConnectionIsBad()
{
    std::lock_guard lock(linkLock_);
    // With 5 or 6 silent expiries there is only a trace; from 7 on the connection counts as bad.
    if (nack_ > kNackWarn)
        print_message(kTraceError, "ConnectionIsBad nack=%d", nack_);
    return nack_ > kNackBad;
}

int32_t NetworkBuffer::SinceLastReceive() const
{
    // Uses the same choice of clock as ReceivePacket, or the difference would mix two time bases.
    // Both times are read without the link lock.
    const int64_t now = clock_ ? clock_->GetMicroseconds() : SystemClock::Instance().Now();
    return SaturatingDiff(now, lastReceive_.load());
}

LinkSnapshot NetworkBuffer::Snapshot()
{
    std::lock_guard lock(linkLock_);
    LinkSnapshot s;
    s.state = state_;
    s.used = used_;
    s.usedCmd = usedCmd_;
    s.bundleCnt = bundleCnt_;
    s.bundleBytes = bundleBytes_;
    s.bundleOpen = bundle_ != nullptr;
    s.waiting = waiting_;
    s.nack = nack_;
    s.noAckInterval = noAckInterval_;
    s.windowBase = windowBase_;
    s.lastSentSn = lastSentSn_;
    s.lastRecvSn = lastRecvSn_;
    s.rackOred = rackOred_;
    s.an = an_;
    s.ab = ab_;
    // Malformed frames are counted without the link lock, so this value may be newer than the
    // other fields.
    s.malformed = malformed_.load();
    return s;
}

int64_t NetworkBuffer::TimerDeadline(LinkTimer timer)
{
    const TimeoutEvent* event = timer == LinkTimer::kBundle ? bundleTimer_.get()
                                : timer == LinkTimer::kIdle ? idleTimer_.get()
                                                            : noAckTimer_.get();
    // Read without the link lock: the timer may expire or be started again right after, so the
    // result holds only for the moment.
    if (!event || event->GetState() != TimerEvent::kArmed)
        return 0;
    return event->Deadline();
}

// ---- states ----

bool NetworkBuffer::TimersAct() const
{
    // One read serves both comparisons, as the state can change between two. STAT_RESCOM counts as
    // active for receiving, but gets no keep-alive and is not declared lost.
    const int32_t state = state_;
    return state == STAT_CONNECTED || state == STAT_UPDATE;
}

void NetworkBuffer::CancelTimers()
{
    CancelTimer(bundleTimer_.get());
    CancelTimer(noAckTimer_.get());
    CancelTimer(idleTimer_.get());
}

// Also called with the link lock held, by EventNoAck and TransmitPacket when they give the link
// up.
void NetworkBuffer::SetModStat(int32_t state)
{
    print_message(kTraceLink, "SetModStat %s", StateName(state));
    std::lock_guard lock(linkLock_);
    switch (state) {
    case STAT_RESCOM:
        ResetLink();
        break;
    case STAT_CONNECTED:
        // Starts the keep-alive of a link on which nothing has been sent yet; later each new
        // packet starts this timer again.
        StartTimer(idleTimer_.get(), kIdleMicros);
        break;
    case STAT_FREE:
    case STAT_DOWN:
        // Unlike STAT_BROKEN this keeps the window: packets stay in it until a ResetLink, though
        // nobody waits for them any more.
        CancelTimers();
        break;
    case STAT_BROKEN:
        CancelTimers();
        ResetLink();
        break;
    default:
        break;
    }
    state_ = state;
    // A closed or lost link acknowledges nothing more: whoever waits for it gives up.
    if (state <= 0)
        EndWaits();
}

void NetworkBuffer::ResetLink()
{
    std::lock_guard lock(linkLock_);
    lastRecvSn_ = 0;
    lastSentSn_ = 0;
    windowBase_ = 1;
    rackOred_ = 0xFF;
    snCounter_ = 0;
    an_ = 0;
    ab_ = 0xFF;
    // Released through the window's own path, which also takes them off the send queue.
    for (SendBuffer* buffer : window_) {
        // The slot follows from the number in the frame, which SendNewBuffer wrote when it filled
        // the slot, so each call empties the very slot being visited.
        if (buffer)
            DropUsedBuffer(buffer->Sn());
    }
    // An open bundle is in neither the window nor the send queue, so it goes straight back to the
    // free list and its records are lost.
    if (bundle_) {
        bundle_->inUse = false;
        bundle_->nextFree = freeList_;
        freeList_ = bundle_;
        bundle_ = nullptr;
    }
    nack_ = 0;
    usedCmd_ = 0;
    used_ = 0;
    bundleBytes_ = 0;
    bundleCnt_ = 0;
    bufGauge_ = 0;
    status_ = 0;
    stopConditionsOut_ = 0;
    inputs_ = 0;
    // Senders woken by the releases above get the lock only after this method is done, and then
    // find a new epoch instead of room in the window.
    EndWaits();
}

// ---- timers ----

void NetworkBuffer::EventBundle()
{
    StatCount(stats_->bundleTimeouts);
    print_message(kTraceDetail, "EventBundle");
    std::lock_guard lock(linkLock_);
    // Between the expiry and the lock another thread may have sent the bundle, and then there is
    // nothing to do. If a new one is open already, it goes early, which does no harm.
    if (bundle_) {
        SendBuffer* buffer = bundle_;
        const auto llpLen = static_cast<uint16_t>(bundleBytes_);
        bundle_ = nullptr;
        bundleBytes_ = 0;
        bundleCnt_ = 0;
        SendNewBuffer(buffer, llpLen);
    }
}

void NetworkBuffer::EventIdle()
{
    StatCount(stats_->idleTimeouts);
    std::lock_guard lock(linkLock_);
    if (used_ == 0 && !bundle_ && TimersAct()) {
        print_message(kTraceLink, "EventIdle... send NOP");
        // The window is empty: the NOP finds room without waiting (the timer thread never waits).
        if (AppendRecord(kNopRecord, false))
            FlushBuffer();
        // The timer is not started here because SendNewBuffer did so for the NOP. The NOP also
        // starts the no-acknowledge timer, and so an idle link notices that its module is gone.
        return;
    }
    print_message(kTraceLink, "EventIdle... no action");
    // An acknowledgement still outstanding must not end the keep-alive for good: look again
    // in a second.
    if (TimersAct())
        StartTimer(idleTimer_.get(), kIdleMicros);
}

void NetworkBuffer::EventNoAck()
{
    StatCount(stats_->noAckTimeouts);
    print_message(kTraceDetail, "EventNoAck...");
    std::lock_guard lock(linkLock_);
    if (!TimersAct())
        return;
    ++nack_;
    // With SetGiveUpWhenBad the 7th silent expiry ends the link, otherwise the 26th.
    if (nack_ > kNackLost || (nack_ > kNackBad && giveUpWhenBad_.load())) {
        print_message(kTraceError, "EventNoAck... connection lost");
        StatCount(stats_->linksLost);
        SetModStat(STAT_BROKEN);
        return;
    }
    // Doubles from 25 ms up to 400 ms; the next step would be 800 and is cut to 500.
    noAckInterval_ = std::min(noAckInterval_ * 2, kNoAckMaxMicros);
    print_message(kTraceInfo, "EventNoAck... repeat+retrigger nack=%d adr=%p", nack_,
                  static_cast<void*>(this));
    // The module's answer to the newest packet carries a fresh bitmap.
    if (RepeatSend(lastSentSn_))
        StartTimer(noAckTimer_.get(), noAckInterval_);
}

// ---- the wire ----

bool NetworkBuffer::RepeatSend(uint16_t sn)
{
    std::lock_guard lock(linkLock_);
    SendBuffer* buffer = window_[sn & (kWindow - 1)];
    if (!buffer)
        return false;
    if (TraceEnabled(kTraceInfo))
        print_message(kTraceInfo, "RepeatSend sn=%04X dest=%s", sn, MacText(moduleMac_).c_str());
    // Only queues the packet. The send is counted in TransmitPacket, so a repeat taken off the
    // queue before that does not use up one of the 30.
    if (jobList_)
        jobList_->AddNewJob(*buffer);
    return true;
}

bool NetworkBuffer::SendPacket(uint16_t sn)
{
    return TransmitPacket(sn) != SendJob::Sent::kNothing;
}

SendJob::Sent NetworkBuffer::Transmit(SendBuffer& buffer)
{
    uint16_t sn = 0;
    {
        std::lock_guard lock(linkLock_);
        // The packet may have been released between leaving the queue and this point. The lock is
        // given up again below, so TransmitPacket looks the number up in the window once more.
        if (!buffer.inUse)
            return SendJob::Sent::kNothing;
        sn = buffer.Sn();
    }
    return TransmitPacket(sn);
}

SendJob::Sent NetworkBuffer::TransmitPacket(uint16_t sn)
{
    std::array<uint8_t, kMaxFrameSize> frame;
    size_t length = 0;
    int repeat = 0;
    NetInterface* iface = nullptr;
    {
        std::lock_guard lock(linkLock_);
        print_message(kTraceDetail, "SendPacket %d", sn);
        SendBuffer* buffer = window_[sn & (kWindow - 1)];
        if (!buffer)
            return SendJob::Sent::kNothing;
        // The slot may have passed to a later packet, for example from number 3 to number 11.
        if (!buffer->inUse || buffer->Sn() != sn) {
            print_message(kTraceError, "SendPacket buffer obsolete %d", sn);
            return SendJob::Sent::kNothing;
        }
        if (buffer->sendCount >= kMaxSends) {
            print_message(kTraceError, "SendPacket repeated same packet too often");
            // The module answers but never gets this packet: the link cannot go on.
            if (TimersAct()) {
                StatCount(stats_->linksLost);
                // This resets the link and puts buffer back on the free list, so it must not be
                // touched afterwards.
                SetModStat(STAT_BROKEN);
            }
            return SendJob::Sent::kNothing;
        }
        FrameHeader header;
        header.destination = moduleMac_;
        header.source = ownMac_;
        header.llpLen = buffer->LlpLen();
        header.sn = sn;
        header.an = an_;
        header.ab = ab_;
        header.Write(buffer->frame);
        length = header.FrameSize();
        // The copy lets the adapter send without the link lock: the receive thread is not held up,
        // and the buffer may be released and filled again meanwhile.
        std::memcpy(frame.data(), buffer->frame.data(), length);
        // Takes the count before this send, so 0 marks the first one. The attempt counts even when
        // the adapter then fails.
        repeat = buffer->sendCount++;
        iface = iface_;
    }
    const std::span<const uint8_t> wire(frame.data(), length);
    // A failed send leaves the packet in the window; the no-acknowledge timer or a reported gap
    // queues it again.
    if (!iface || !iface->SendFrame(wire)) {
        print_message(kTraceError, "SendPacket %d failed: %s", sn,
                      iface ? iface->ErrorText().c_str() : "no adapter");
        return SendJob::Sent::kNothing;
    }
    TraceFrame("Send: ", wire, repeat);
    return repeat == 0 ? SendJob::Sent::kFirst : SendJob::Sent::kRepeat;
}

void NetworkBuffer::TraceFrame(const char* prefix, std::span<const uint8_t> frame, int repeat)
{
    // Leaves before the address texts are built, as this runs for each frame sent and received.
    // Both callers make sure that a whole header is there to read.
    if (!TraceEnabled(kTraceInfo))
        return;
    const FrameHeader h = FrameHeader::Read(frame);
    const std::string from = MacText(h.source);
    const std::string to = MacText(h.destination);
    if (repeat > 0) {
        print_message(kTraceInfo, "%s %s->%s len=%d sn=%04X an=%02X ab=%02X rep=%d", prefix, from.c_str(),
                      to.c_str(), h.llpLen, h.sn, h.an, h.ab, repeat);
    } else {
        print_message(kTraceInfo, "%s %s->%s len=%d sn=%04X an=%02X ab=%02X", prefix, from.c_str(),
                      to.c_str(), h.llpLen, h.sn, h.an, h.ab);
    }
}

// ---- receiving ----

void NetworkBuffer::ReceivePacket(std::span<const uint8_t> frame)
{
    StatCount(stats_->framesToLink);
    if (!IsActive())
        return;
    if (frame.size() < kLinkHeaderSize) {
        CountMalformed();
        return;
    }
    const FrameHeader header = FrameHeader::Read(frame);
    // A module never sends RESCOM or ENDCOM (negative lengths) nor a frame without a reply.
    if (header.etherType != kLinkEtherType || header.llpLen < 2) {
        print_message(kTraceWarning, "ReceivePacket refused type=%04X len=%d", header.etherType,
                      header.llpLen);
        CountMalformed();
        return;
    }
    // The length is at least 2 by now; a negative one would turn into a huge size here. A frame
    // may be longer than its length field says, but not shorter: length 4 needs 24 bytes.
    if (kLinkHeaderSize + static_cast<size_t>(header.llpLen) > frame.size()) {
        print_message(kTraceWarning, "ReceivePacket short frame len=%d size=%zu", header.llpLen,
                      frame.size());
        CountMalformed();
        return;
    }
    // The marks on both sides of the lock tell a thread waiting for the link from one working in
    // it.
    StatMark(stats_->receiveThreadMark, kLinkBeforeLock);
    std::lock_guard lock(linkLock_);
    StatMark(stats_->receiveThreadMark, kLinkLocked);
    // A frame whose acknowledgement is refused changes nothing: its reply is not stored, and the
    // time of the last receive stays.
    if (ProcessAck(header, frame)) {
        StatCount(stats_->acksAccepted);
        StatMark(stats_->receiveThreadMark, kLinkAckAccepted);
        HandleSendAck(header);
        StatMark(stats_->receiveThreadMark, kLinkBeforeStore);
        HandleRecvData(frame);
        lastReceive_ = clock_ ? clock_->GetMicroseconds() : SystemClock::Instance().Now();
    }
    StatMark(stats_->receiveThreadMark, kLinkDone);
}

bool NetworkBuffer::ProcessAck(const FrameHeader& header, std::span<const uint8_t> frame)
{
    TraceFrame("Recv: ", frame, 0);
    // Tells how far the module's newest number lies behind ours, from the low bytes alone: with
    // 0x0102 sent and an = 0xFF it is 3. A negative offset names a packet never sent, one above 7
    // lies outside the window.
    const int offset = static_cast<int8_t>(static_cast<uint8_t>(lastSentSn_ - header.an));
    if (offset < 0 || offset > kWindow - 1) {
        print_message(kTraceWarning, "Ignoring packet with offset=%d", offset);
        return false;
    }
    // The module's bitmap has its `an` at bit 7; shifted, it lines up with ours.
    rackOred_ |= static_cast<uint8_t>(header.ab >> offset);
    // Release in order; a packet acknowledged behind a gap waits for the gap.
    uint16_t bit = static_cast<uint16_t>(windowBase_ - lastSentSn_ + 7);
    // With packets 9 to 12 out and 10 lost, the module reports an = 12 and ab = 0xDF. The loop
    // starts at bit 9 - 12 + 7 = 4, releases 9 and stops at the clear bit 5; 11 and 12 stay until
    // 10 arrives. Once all are released, bit is 8 and the loop ends.
    while (bit <= 7 && (rackOred_ >> bit & 1) != 0) {
        DropUsedBuffer(windowBase_);
        ++windowBase_;
        ++bit;
    }
    // A clear bit in ab means a later packet got through, so the oldest one is repeated without
    // waiting for the timer. With ab = 0xFF the module has merely not seen the newest packets yet.
    if (header.ab != 0xFF && !Newer(windowBase_, lastSentSn_))
        RepeatSend(windowBase_);
    // Each accepted frame ends the silence, even if it releases nothing. While packets remain
    // outstanding the timer starts over at 25 ms.
    nack_ = 0;
    if (rackOred_ == 0xFF) {
        CancelTimer(noAckTimer_.get());
    } else {
        noAckInterval_ = kNoAckFirstMicros;
        StartTimer(noAckTimer_.get(), noAckInterval_);
    }
    return true;
}

void NetworkBuffer::HandleSendAck(const FrameHeader& header)
{
    const uint8_t sn = static_cast<uint8_t>(header.sn);
    // The signed byte difference survives the wrap: 0x02 after 0xFE is 4 ahead. A repeated or late
    // frame gives 0 or less and does not take the acknowledged number back.
    const int ahead = static_cast<int8_t>(static_cast<uint8_t>(sn - an_));
    if (ahead <= 0)
        return;
    // Frames of the module were lost; the newest number is taken all the same.
    if (ahead > kMaxModuleLead)
        print_message(kTraceError, "HandleSendAck: 8 packets lost!");
    an_ = sn;
}

} // namespace talvex

#include "motionrules/TraceBuffer.h"

#include "core/Assert.h"
#include "core/Logging.h"
#include "machine/MachineState.h"

namespace talvex {

namespace {

constexpr int kMinimumSize = 512;
// Far beyond any module buffer; keeps a wild request from asking for the whole memory.
constexpr int kLargestSize = 1 << 20;

// A broken condition of the ring: reported with where it happened, then the ring carries on.
void Report(const char* function, int line, const char* condition, const char* message)
{
    ReportAssertion(AssertionReport{__FILE__, line, function, condition, message});
}

// Nobody may wait for the ring while holding the pool lock: the ring takes them the other way.
void CheckLockOrder(const char* function)
{
    if (StateChangeLock::HeldByThisThread())
        Report(function, __LINE__, "!StateChangeLock::HeldByThisThread()",
               "TraceBuffer entered under the StateChange lock");
}

} // namespace

int CmpRefNum(std::uint16_t a, std::uint16_t b)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(a - b));
}

TraceBuffer::TraceBuffer(int capacity, std::uint16_t firstReference)
    : TraceBuffer(capacity, firstReference, RealState())
{
}

TraceBuffer::TraceBuffer(int capacity, std::uint16_t firstReference, MachineState& view) : view_(view)
{
    int size = kMinimumSize;
    while (2LL * capacity > size - 1 && size < kLargestSize)
        size *= 2;
    ring_ = std::make_unique<TraceEntry[]>(static_cast<std::size_t>(size));
    mask_ = size - 1;
    lastReference_ = firstReference;
    ring_[0].reference = firstReference;
}

TraceBuffer::~TraceBuffer() = default;

void TraceBuffer::Clear(std::uint16_t reference, std::int32_t line)
{
    CheckLockOrder(__func__);
    std::lock_guard lock(mutex_);
    LogMessage(kLogTraceBuffer | 3, "TraceBuffer::Clear ref=$%04X line=%d", reference, line);
    readIndex_.store(0, std::memory_order_release);
    writeIndex_.store(0, std::memory_order_release);
    ring_[0].reference = reference;
    ring_[0].line = line;
    for (int i = 0; i <= mask_; ++i)
        ring_[i].changes.Clear();
    lastReference_ = reference;
}

void TraceBuffer::WriteWithChange(std::uint16_t reference, std::int32_t line, double feed,
                                  StateChange* change)
{
    CheckLockOrder(__func__);
    std::lock_guard lock(mutex_);
    InternalWrite(reference, line, feed);
    if (change)
        ring_[writeIndex_.load(std::memory_order_relaxed)].changes.Add(change);
}

void TraceBuffer::WriteWithChanges(std::uint16_t reference, std::int32_t line, double feed,
                                   StateChangeList& source)
{
    CheckLockOrder(__func__);
    std::lock_guard lock(mutex_);
    InternalWrite(reference, line, feed);
    ring_[writeIndex_.load(std::memory_order_relaxed)].changes.Transfer(source);
}

void TraceBuffer::InternalWrite(std::uint16_t reference, std::int32_t line, double feed)
{
    if (CmpRefNum(lastReference_, reference) > 0) {
        Report(__func__, __LINE__, "CmpRefNum (lastRef, refNum) <= 0", "TraceBuffer write refNum decreased");
        LogMessage(kLogTraceBuffer | 1, "TraceBuffer::Write ### ref=$%04X last=$%04X", reference,
                   lastReference_);
    }
    const int ri = readIndex_.load(std::memory_order_relaxed);
    int wi = writeIndex_.load(std::memory_order_relaxed);
    if (reference != lastReference_) {
        const int next = (wi + 1) & mask_;
        if (next != ri) {
            wi = next;
        } else {
            // The ring is sized so that this cannot happen while the writers keep to the module's
            // buffer. Should it happen anyway, the newest entry takes the new reference: its
            // changes then apply a little later than due, but none is lost or applied early.
            Report(__func__, __LINE__, "wi != ri", "TraceBuffer write overflow");
        }
    }
    LogMessage(kLogTraceBuffer | 5, "TraceBuffer::Write ref=$%04X line=%d wi=$%04X ri=$%04X", reference, line,
               wi, ri);
    TraceEntry& entry = ring_[wi];
    entry.reference = reference;
    entry.line = line;
    entry.feed = feed;
    lastReference_ = reference;
    writeIndex_.store(wi, std::memory_order_release);
}

void TraceBuffer::Read(std::uint16_t reference, double& feed)
{
    CheckLockOrder(__func__);
    std::lock_guard lock(mutex_);
    const int wi = writeIndex_.load(std::memory_order_relaxed);
    int ri = readIndex_.load(std::memory_order_relaxed);
    while (ri != wi) {
        const int next = (ri + 1) & mask_;
        if (CmpRefNum(ring_[next].reference, reference) > 0)
            break; // not executed yet
        ring_[ri].changes.ExecuteAll(view_);
        ri = next;
        readIndex_.store(ri, std::memory_order_release);
    }
    TraceEntry& current = ring_[ri];
    LogMessage(kLogTraceBuffer | 5, "TraceBuffer::Read ref=$%04X line=%d wi=$%04X ri=$%04X", reference,
               current.line, wi, ri);
    view_.SetLineRef(current.line);
    // Changes written to the current entry since the last read take effect now.
    current.changes.ExecuteAll(view_);
    feed = current.feed;
}

bool TraceBuffer::IsEmpty() const
{
    return readIndex_.load(std::memory_order_acquire) == writeIndex_.load(std::memory_order_acquire);
}

} // namespace talvex

#pragma once
// The driver's counters. The block sits in the trace viewer's shared memory when a viewer
// is there (its layout is shared with the viewer), otherwise in private memory. Counters
// are statistics: threads bump them without a lock, atomically so no count is torn.
#include <atomic>
#include <cstdint>

namespace talvex {

struct DriverStatistics {
    uint32_t firstSends;   // packets put on the wire for the first time
    uint32_t repeatSends;  // packets put on the wire again
    uint32_t framesToLink; // frames handed to a module's link
    uint32_t acksAccepted; // frames whose acknowledgement was accepted
    uint32_t getFreeBuffer;
    uint32_t dropUsedBuffer;
    uint32_t sendNewBuffer;
    uint32_t bundleTimeouts;
    uint32_t idleTimeouts;
    uint32_t noAckTimeouts;
    uint32_t linksLost;
    uint32_t sendBundled;
    uint32_t sendNow;
    uint32_t flushAndWait;
    uint32_t framesDispatched; // frames dispatched by a receive thread
    uint32_t scanReplies;      // identification replies handled during scans
    uint32_t scans;
    uint32_t modulesPurged;
    uint32_t modulesOpened;
    uint32_t modulesClosed;
    uint32_t setAccParams;
    uint32_t setVelocity;
    uint32_t nextPosition;
    uint32_t setPwm;
    uint32_t setOutputs;
    uint32_t getActPos;
    uint32_t getInputs;
    uint32_t getStatus;
    uint32_t stopMotion;
    uint32_t setFeedOverride;
    uint32_t errors;      // SetError calls
    uint32_t timerFiring; // raised while a timer event fires
    uint32_t reserved128;
    uint32_t repliesStored;
    uint32_t timerLoops;        // passes of the timer thread's loop
    uint32_t sendThreadMark;    // progress mark of the send thread
    uint32_t receiveThreadMark; // progress mark of the receive threads
    uint32_t reserved148;
    uint32_t reserved152;
};

static_assert(sizeof(DriverStatistics) == 156, "the viewer reads 39 counters");

inline void StatCount(uint32_t& counter, int32_t delta = 1)
{
    std::atomic_ref<uint32_t>(counter).fetch_add(static_cast<uint32_t>(delta), std::memory_order_relaxed);
}

inline void StatMark(uint32_t& mark, uint32_t value)
{
    std::atomic_ref<uint32_t>(mark).store(value, std::memory_order_relaxed);
}

inline uint32_t StatRead(const uint32_t& counter)
{
    return std::atomic_ref<uint32_t>(const_cast<uint32_t&>(counter)).load(std::memory_order_relaxed);
}

// Progress marks: the point a thread has reached, for a viewer watching a stuck thread.
enum SendThreadMark : uint32_t {
    kSendLoopStart = 1,
    kSendQueueLocked = 2,
    kSendAboutToWait = 3,
    kSendAfterWait = 4,
    kSendTakingBuffer = 5,
    kSendBeforeUnlock = 6,
    kSendUnlocked = 7,
};

enum ReceiveThreadMark : uint32_t {
    kReceiveAfterRead = 1,
    kReceiveBeforeDispatch = 2,
    kReceiveAfterDispatch = 3,
    kReceiveSuspended = 4,
    kReceiveParked = 5,
    kReceiveLoopEnd = 6,
    kReceiveEnded = 7,
    // Inside the dispatch and the link (set by their owners).
    kDispatchEntry = 10,
    kDispatchLookedUp = 11,
    kDispatchScanReply = 12,
    kDispatchBeforeLink = 13,
    kDispatchDone = 14,
    kLinkBeforeLock = 31,
    kLinkLocked = 32,
    kLinkAckAccepted = 33,
    kLinkBeforeStore = 34,
    kLinkDone = 35,
};

} // namespace talvex

#pragma once
// The send queue: the link queues its packets here and one send thread puts them on the
// wire, oldest first, for every module.
#include "core/LinkedList.h"
#include "driver/DriverStatistics.h"
#include "driver/InterthreadSignal.h"

#include <condition_variable>
#include <cstdint>
#include <thread>

namespace talvex {

// A packet waiting for the send thread (the link's packet buffer). Its links belong to the
// send queue and change only under the queue's lock; take a job off the queue (RemoveJob)
// before destroying it.
class SendJob : private LinkedNode {
public:
    enum class Sent { kNothing, kFirst, kRepeat };

    SendJob() = default;
    SendJob(const SendJob&) = delete;
    SendJob& operator=(const SendJob&) = delete;

    // Runs in the send thread without the queue's lock: builds the frame under the owner's
    // lock and sends it outside. Says whether a frame went out, first or again.
    virtual Sent Transmit() = 0;

private:
    friend class JobList;
};

class JobList {
public:
    // stats: counts first and repeated transmissions, holds the send thread's progress
    // marks; a private block when none.
    explicit JobList(DriverStatistics* stats = nullptr);
    // Ends the send thread after the job it is sending; jobs still queued are unlinked
    // without being sent.
    ~JobList();
    JobList(const JobList&) = delete;
    JobList& operator=(const JobList&) = delete;

    bool Start();
    // Ends the send thread after the job it is sending; queued jobs stay queued. Lets the
    // owner end the sending before the adapters and links that jobs refer to go away.
    void Stop();

    // Queues the job at the tail; a job already queued stays where it is (sent once).
    void AddNewJob(SendJob& job);
    // Takes a queued job off the queue; nothing when it is not queued.
    void RemoveJob(SendJob& job);
    // Takes the job off the queue and waits until the send thread is no longer inside its
    // Transmit: afterwards the job may be destroyed. Not from the send thread, and not while
    // holding a lock that Transmit takes.
    void Withdraw(SendJob& job);
    bool IsQueued(const SendJob& job);
    // The queue is being destroyed: the send thread ends after the job it is sending.
    bool IsStopping();
    size_t QueuedCount();

    // Waits until the send thread has taken the job off the queue (or it was removed);
    // false when that did not happen within micros or the queue is stopping.
    bool WaitUntilTaken(const SendJob& job, int64_t micros);

private:
    void SendThread();
    void Mark(uint32_t mark) { StatMark(stats_->sendThreadMark, mark); }

    DriverStatistics ownStats_{};
    DriverStatistics* stats_;
    InterthreadSignal signal_;
    std::condition_variable_any taken_;
    LinkedList queue_;           // oldest first; linking never allocates
    SendJob* sending_ = nullptr; // the job inside Transmit
    bool stop_ = false;
    std::thread thread_;
};

} // namespace talvex

/*
 * Hands jobs from callers to one send thread, which takes them in order and runs Transmit on each
 * with the queue unlocked. signal_ is the lock for the queue, sending_ and stop_ and also wakes
 * the send thread; taken_ carries news the other way, that a job has left the queue or that its
 * Transmit has returned. Stop leaves the queue as it is, so a later Start goes on with the jobs
 * left there.
 */
#include "driver/JobList.h"

#include "driver/DriverTrace.h"

#include <chrono>
#include <mutex>
#include <system_error>

namespace talvex {

JobList::JobList(DriverStatistics* stats) : stats_(stats ? stats : &ownStats_) {}

JobList::~JobList()
{
    Stop();
    print_message(kTraceThreads, "JobList destructor ok");
    std::lock_guard lock(signal_);
    while (queue_.PopFirst()) {
    }
    stop_ = true;
    taken_.notify_all();
}

void JobList::Stop()
{
    if (thread_.joinable()) {
        print_message(kTraceThreads, "cancel SendThread...");
        {
            std::lock_guard lock(signal_);
            stop_ = true;
            signal_.Signal();
        }
        print_message(kTraceThreads, "join SendThread...");
        // Joined without the lock: the thread takes it again after Transmit before it can see
        // stop_, so joining under it would never end.
        thread_.join();
    }
}

bool JobList::Start()
{
    {
        std::lock_guard lock(signal_);
        // Assigning to a std::thread that is still joinable would terminate the program.
        if (thread_.joinable())
            return false;
        stop_ = false;
    }
    try {
        thread_ = std::thread([this] { SendThread(); });
    } catch (const std::system_error&) {
        return false;
    }
    print_message(kTraceThreads, "SendThread started");
    return true;
}

void JobList::AddNewJob(SendJob& job)
{
    std::lock_guard lock(signal_);
    if (job.IsLinked()) {
        print_message(kTraceDetail, "AddNewJob already added buf=%p", static_cast<void*>(&job));
    } else {
        print_message(kTraceDetail, "AddNewJob AddTail buf=%p", static_cast<void*>(&job));
        queue_.AddTail(&job);
    }
    signal_.Signal();
}

void JobList::RemoveJob(SendJob& job)
{
    std::lock_guard lock(signal_);
    if (!job.IsLinked())
        return;
    job.Remove();
    taken_.notify_all();
}

void JobList::Withdraw(SendJob& job)
{
    std::unique_lock lock(signal_);
    if (job.IsLinked())
        job.Remove();
    taken_.notify_all();
    // On the send thread the wait below could not end for the job being sent: sending_ is cleared
    // only by that thread, after Transmit returns.
    if (std::this_thread::get_id() == thread_.get_id())
        return;
    taken_.wait(lock, [&] { return sending_ != &job; });
}

bool JobList::IsQueued(const SendJob& job)
{
    std::lock_guard lock(signal_);
    return job.IsLinked();
}

bool JobList::IsStopping()
{
    std::lock_guard lock(signal_);
    return stop_;
}

size_t JobList::QueuedCount()
{
    std::lock_guard lock(signal_);
    size_t n = 0;
    for (const LinkedNode* node = queue_.First(); node; node = node->Next())
        ++n;
    return n;
}

bool JobList::WaitUntilTaken(const SendJob& job, int64_t micros)
{
    std::unique_lock lock(signal_);
    // A stop ends the wait too, so the link is tested once more: a job taken just before the stop
    // still gives true.
    return taken_.wait_for(lock, std::chrono::microseconds(micros), [&] {
        return !job.IsLinked() || stop_;
    }) && !job.IsLinked();
}

void JobList::SendThread()
{
    print_message(kTraceThreads, "SendThread self=%04X thread=%d", ThreadSelfId(), ThreadSystemId());
    std::unique_lock lock(signal_);
    for (;;) {
        Mark(kSendLoopStart);
        Mark(kSendQueueLocked);
        while (queue_.IsEmpty() && !stop_) {
            Mark(kSendAboutToWait);
            signal_.Wait();
            Mark(kSendAfterWait);
        }
        if (stop_)
            break;
        Mark(kSendTakingBuffer);
        SendJob* job = static_cast<SendJob*>(queue_.PopFirst());
        // Set in the same locked section as the pop, so Withdraw finds a job either linked or in
        // sending_, with no gap between the two.
        sending_ = job;
        taken_.notify_all();
        Mark(kSendBeforeUnlock);
        lock.unlock();
        Mark(kSendUnlocked);
        // The job is unlinked by now, so AddNewJob can queue it again during this call and it is
        // then sent once more.
        const SendJob::Sent sent = job->Transmit();
        if (sent == SendJob::Sent::kFirst)
            StatCount(stats_->firstSends);
        else if (sent == SendJob::Sent::kRepeat)
            StatCount(stats_->repeatSends);
        lock.lock();
        sending_ = nullptr;
        taken_.notify_all();
    }
}

} // namespace talvex

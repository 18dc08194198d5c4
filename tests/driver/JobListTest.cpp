// The send queue and its send thread.
#include "driver/JobList.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using talvex::DriverStatistics;
using talvex::JobList;
using talvex::SendJob;

namespace {

constexpr auto kPatience = std::chrono::seconds(10);

// Records the jobs in the order the send thread transmits them.
class SendLog {
public:
    void Add(char name)
    {
        std::lock_guard lock(mutex_);
        sent_.push_back(name);
        changed_.notify_all();
    }
    std::string WaitFor(size_t n)
    {
        std::unique_lock lock(mutex_);
        changed_.wait_for(lock, kPatience, [&] { return sent_.size() >= n; });
        return sent_;
    }
    std::string Sent()
    {
        std::lock_guard lock(mutex_);
        return sent_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string sent_;
};

class FakeJob : public SendJob {
public:
    FakeJob(SendLog& log, char name) : log_(log), name_(name) {}
    // The next Transmit reports that it has started and waits until Release.
    void HoldNext()
    {
        hold_ = true;
        started_ = {};
        release_ = {};
        released_ = release_.get_future().share();
    }
    void WaitStarted() { ASSERT_EQ(started_.get_future().wait_for(kPatience), std::future_status::ready); }
    void Release() { release_.set_value(); }

    Sent Transmit() override
    {
        if (hold_) {
            hold_ = false;
            started_.set_value();
            released_.wait();
        }
        log_.Add(name_);
        return transmissions_++ == 0 ? Sent::kFirst : Sent::kRepeat;
    }

private:
    SendLog& log_;
    char name_;
    int transmissions_ = 0;
    bool hold_ = false;
    std::promise<void> started_;
    std::promise<void> release_;
    std::shared_future<void> released_;
};

TEST(JobList, SendsOldestFirstAndCountsRepeats)
{
    DriverStatistics stats{};
    SendLog log;
    FakeJob a(log, 'a'), b(log, 'b'), c(log, 'c');
    {
        JobList queue(&stats);
        // Held in a's transmission, the thread leaves b and c queued in order.
        a.HoldNext();
        queue.AddNewJob(a);
        ASSERT_TRUE(queue.Start());
        a.WaitStarted();
        queue.AddNewJob(b);
        queue.AddNewJob(c);
        queue.AddNewJob(b); // already queued: stays where it is, sent once
        EXPECT_EQ(queue.QueuedCount(), 2u);
        a.Release();
        EXPECT_EQ(log.WaitFor(3), "abc");

        queue.AddNewJob(a); // a repeat
        EXPECT_TRUE(queue.WaitUntilTaken(a, 10000000));
        EXPECT_EQ(log.WaitFor(4), "abca");
    }
    // Read once the send thread has ended.
    EXPECT_EQ(stats.firstSends, 3u);
    EXPECT_EQ(stats.repeatSends, 1u);
}

TEST(JobList, RemovedJobIsNotSent)
{
    SendLog log;
    FakeJob a(log, 'a'), b(log, 'b'), c(log, 'c');
    JobList queue;
    a.HoldNext();
    queue.AddNewJob(a);
    ASSERT_TRUE(queue.Start());
    a.WaitStarted();
    queue.AddNewJob(b);
    queue.AddNewJob(c);
    queue.RemoveJob(b);
    queue.RemoveJob(b); // not queued any more: nothing happens
    EXPECT_FALSE(queue.IsQueued(b));
    EXPECT_TRUE(queue.WaitUntilTaken(b, 0));
    a.Release();
    EXPECT_EQ(log.WaitFor(2), "ac");
}

TEST(JobList, DestroyedWithQueuedJobsUnlinksThemUnsent)
{
    SendLog log;
    FakeJob a(log, 'a'), b(log, 'b'), c(log, 'c');
    auto queue = std::make_unique<JobList>();
    JobList* raw = queue.get();
    a.HoldNext();
    queue->AddNewJob(a);
    ASSERT_TRUE(queue->Start());
    a.WaitStarted();
    queue->AddNewJob(b);
    queue->AddNewJob(c);
    auto destroyed = std::async(std::launch::async, [&] { queue.reset(); });
    // The destructor waits for the job being sent; what is still queued stays unsent.
    while (!raw->IsStopping())
        std::this_thread::yield();
    a.Release();
    destroyed.get();
    EXPECT_EQ(log.Sent(), "a");
    // Unlinked: a new queue takes them again.
    JobList next;
    next.AddNewJob(b);
    next.AddNewJob(c);
    EXPECT_EQ(next.QueuedCount(), 2u);
}

TEST(JobList, WaitUntilTakenGivesUpWithoutASendThread)
{
    SendLog log;
    FakeJob a(log, 'a');
    JobList queue;
    queue.AddNewJob(a);
    EXPECT_FALSE(queue.WaitUntilTaken(a, 1000));
    EXPECT_TRUE(queue.IsQueued(a));
}

TEST(JobList, StopsAtOnceWhateverTheSendThreadIsDoing)
{
    SendLog log;
    FakeJob a(log, 'a');
    for (int i = 0; i < 200; ++i) {
        JobList queue;
        ASSERT_TRUE(queue.Start());
        if (i % 2)
            queue.AddNewJob(a);
    }
}

} // namespace

// The send queue and its send thread.
#include "driver/JobList.h"
#include "OrderLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using talvex::DriverStatistics;
using talvex::JobList;
using talvex::SendJob;
using talvex::test::kPatience;
using talvex::test::OrderLog;

namespace {

class FakeJob : public SendJob {
public:
    FakeJob(OrderLog& log, char name) : log_(log), name_(name) {}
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
    OrderLog& log_;
    char name_;
    int transmissions_ = 0;
    bool hold_ = false;
    std::promise<void> started_;
    std::promise<void> release_;
    std::shared_future<void> released_;
};

// A queue whose send thread is held inside a's transmission while b and c wait, in order.
class HeldQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        a.HoldNext();
        queue->AddNewJob(a);
        ASSERT_TRUE(queue->Start());
        a.WaitStarted();
        queue->AddNewJob(b);
        queue->AddNewJob(c);
    }

    DriverStatistics stats{};
    OrderLog log;
    FakeJob a{log, 'a'}, b{log, 'b'}, c{log, 'c'};
    std::unique_ptr<JobList> queue = std::make_unique<JobList>(&stats);
};

TEST_F(HeldQueueTest, SendsOldestFirstAndCountsRepeats)
{
    queue->AddNewJob(b); // already queued: stays where it is, sent once
    EXPECT_EQ(queue->QueuedCount(), 2u);
    a.Release();
    EXPECT_EQ(log.WaitFor(3), "abc");

    queue->AddNewJob(a); // a repeat
    EXPECT_TRUE(queue->WaitUntilTaken(a, 10000000));
    EXPECT_EQ(log.WaitFor(4), "abca");
    queue.reset(); // the counts are read once the send thread has ended
    EXPECT_EQ(stats.firstSends, 3u);
    EXPECT_EQ(stats.repeatSends, 1u);
}

TEST_F(HeldQueueTest, RemovedJobIsNotSent)
{
    queue->RemoveJob(b);
    queue->RemoveJob(b); // not queued any more: nothing happens
    EXPECT_FALSE(queue->IsQueued(b));
    EXPECT_TRUE(queue->WaitUntilTaken(b, 0));
    a.Release();
    EXPECT_EQ(log.WaitFor(2), "ac");
}

TEST_F(HeldQueueTest, WithdrawWaitsForTheJobBeingSent)
{
    queue->Withdraw(b); // queued: taken off at once
    EXPECT_FALSE(queue->IsQueued(b));
    auto withdrawn = std::async(std::launch::async, [&] { queue->Withdraw(a); });
    EXPECT_EQ(withdrawn.wait_for(std::chrono::milliseconds(20)), std::future_status::timeout);
    a.Release();
    EXPECT_EQ(withdrawn.wait_for(kPatience), std::future_status::ready);
    EXPECT_EQ(log.WaitFor(2), "ac");
}

TEST_F(HeldQueueTest, StopEndsTheSendThreadAndKeepsTheQueue)
{
    auto stopped = std::async(std::launch::async, [&] { queue->Stop(); });
    while (!queue->IsStopping())
        std::this_thread::yield();
    a.Release();
    stopped.get();
    EXPECT_EQ(log.Names(), "a");
    EXPECT_EQ(queue->QueuedCount(), 2u);
    EXPECT_TRUE(queue->IsStopping());
}

TEST_F(HeldQueueTest, DestroyedWithQueuedJobsUnlinksThemUnsent)
{
    JobList* raw = queue.get();
    auto destroyed = std::async(std::launch::async, [&] { queue.reset(); });
    // The destructor waits for the job being sent; what is still queued stays unsent.
    while (!raw->IsStopping())
        std::this_thread::yield();
    a.Release();
    destroyed.get();
    EXPECT_EQ(log.Names(), "a");
    // Unlinked: a new queue takes them again.
    JobList next;
    next.AddNewJob(b);
    next.AddNewJob(c);
    EXPECT_EQ(next.QueuedCount(), 2u);
}

TEST(JobList, WaitUntilTakenGivesUpWithoutASendThread)
{
    OrderLog log;
    FakeJob a(log, 'a');
    JobList queue;
    queue.AddNewJob(a);
    EXPECT_FALSE(queue.WaitUntilTaken(a, 1000));
    EXPECT_TRUE(queue.IsQueued(a));
}

TEST(JobList, StopsAtOnceWhateverTheSendThreadIsDoing)
{
    OrderLog log;
    FakeJob a(log, 'a');
    for (int i = 0; i < 200; ++i) {
        JobList queue;
        ASSERT_TRUE(queue.Start());
        if (i % 2)
            queue.AddNewJob(a);
    }
}

} // namespace

// The timer service with a clock that only the test moves.
#include "driver/AlarmClock.h"
#include "OrderLog.h"
#include "support/ManualClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

using talvex::AlarmClock;
using talvex::InterthreadSignal;
using talvex::SaturatingDiff;
using talvex::TimeoutEvent;
using talvex::TimerEvent;
using talvex::test::kPatience;
using talvex::test::ManualClock;
using talvex::test::OrderLog;

namespace {

// Events are armed on a timer service whose time moves when a test moves the clock. Their actions
// run on the service's own thread, so the fixture tests wait on the log for a number of letters
// before comparing the firing order. The later tests build their own service to check its shutdown
// and its default clock. The last ones exercise the saturating difference and the re-entrant lock
// with wait and signal, using plain threads.
class AlarmClockTest : public ::testing::Test {
protected:
    ManualClock clock;
    OrderLog log;
    // Declared last, so it is destroyed first: the service is gone before the clock it refers to
    // and the log that actions write to.
    AlarmClock alarm{clock};
};

TEST_F(AlarmClockTest, EqualDeadlinesBothFireLowerAddressFirst)
{
    std::vector<std::unique_ptr<TimeoutEvent>> events;
    events.push_back(std::make_unique<TimeoutEvent>(alarm, log.Adder('a')));
    events.push_back(std::make_unique<TimeoutEvent>(alarm, log.Adder('b')));
    // std::less gives a total order even for pointers to separate heap objects, which a plain <
    // does not promise. Which event lies lower can differ from run to run, so the expected text is
    // chosen from this result.
    const bool aLower = std::less<TimeoutEvent*>()(events[0].get(), events[1].get());
    // Armed higher address first, so the order cannot come from the arming order.
    (aLower ? events[1] : events[0])->Start(1000);
    (aLower ? events[0] : events[1])->Start(1000);
    // The clock stands still between the two Start calls, so this is a true tie and only the
    // address can decide.
    EXPECT_EQ(events[0]->Deadline(), events[1]->Deadline());
    EXPECT_EQ(alarm.ArmedCount(), 2u);

    clock.Advance(1000);
    EXPECT_EQ(log.WaitFor(2), aLower ? "ab" : "ba");
    EXPECT_EQ(events[0]->GetState(), TimerEvent::kFired);
    EXPECT_EQ(events[1]->GetState(), TimerEvent::kFired);
}

TEST_F(AlarmClockTest, FiresInDeadlineOrderNotArmingOrder)
{
    TimeoutEvent late(alarm, log.Adder('l'));
    TimeoutEvent early(alarm, log.Adder('e'));
    late.Start(3000);
    early.Start(1000);
    // One step passes both deadlines, 1000 and 3000, so both events are due together and the order
    // must come from the deadlines.
    clock.Advance(5000);
    EXPECT_EQ(log.WaitFor(2), "el");
}

TEST_F(AlarmClockTest, ReArmingMovesTheEvent)
{
    TimeoutEvent a(alarm, log.Adder('a'));
    TimeoutEvent b(alarm, log.Adder('b'));
    a.Start(1000);
    b.Start(3000);
    a.Start(5000); // was the first entry: the thread must not fire it at 1000
    EXPECT_EQ(a.Deadline(), ManualClock::kStart + 5000);
    // At 4000 only b (3000) is due. The next step of 1000 reaches a's moved deadline of 5000
    // exactly, which is enough to fire it.
    clock.Advance(4000);
    EXPECT_EQ(log.WaitFor(1), "b");
    clock.Advance(1000);
    EXPECT_EQ(log.WaitFor(2), "ba");
}

TEST_F(AlarmClockTest, StartZeroDisarmsAndLeavesIdle)
{
    TimeoutEvent a(alarm, log.Adder('a'));
    TimeoutEvent b(alarm, log.Adder('b'));
    EXPECT_EQ(a.GetState(), TimerEvent::kIdle);
    a.Start(1000);
    EXPECT_EQ(a.GetState(), TimerEvent::kArmed);
    a.Start(0);
    EXPECT_EQ(a.GetState(), TimerEvent::kIdle);
    a.Start(-5);
    EXPECT_EQ(a.GetState(), TimerEvent::kIdle);
    b.Start(2000);
    clock.Advance(2000);
    // a would have fired before b had it stayed armed.
    EXPECT_EQ(log.WaitFor(1), "b");
    EXPECT_EQ(alarm.ArmedCount(), 0u);
}

TEST_F(AlarmClockTest, CancelledEventDoesNotFire)
{
    TimeoutEvent a(alarm, log.Adder('a'));
    TimeoutEvent b(alarm, log.Adder('b'));
    a.Start(1000);
    b.Start(2000);
    a.Cancel();
    EXPECT_EQ(a.GetState(), TimerEvent::kIdle);
    // Passes both deadlines. Had a stayed armed, its letter would come first, so "b" alone shows
    // the cancel took effect.
    clock.Advance(2000);
    EXPECT_EQ(log.WaitFor(1), "b");
}

TEST_F(AlarmClockTest, ClockSetBackFiresTheFirstAtOnceAndKeepsTheSpacing)
{
    TimeoutEvent a(alarm, log.Adder('a'));
    TimeoutEvent b(alarm, log.Adder('b'));
    TimeoutEvent c(alarm, log.Adder('c'));
    a.Start(25000);
    b.Start(50000);
    c.Start(100000);

    const int64_t back = ManualClock::kStart - 3600LL * 1000000;
    clock.Set(back);
    // Waiting for a first makes sure the jump has been handled before the deadlines are read. The
    // whole queue moves so that its first entry is due now: a's 25000 is taken off each, leaving b
    // at 50000 - 25000 = 25000 and c at 100000 - 25000 = 75000.
    EXPECT_EQ(log.WaitFor(1), "a");
    EXPECT_EQ(b.Deadline() - back, 25000);
    EXPECT_EQ(c.Deadline() - back, 75000);

    clock.Advance(25000);
    EXPECT_EQ(log.WaitFor(2), "ab");
    clock.Advance(50000);
    EXPECT_EQ(log.WaitFor(3), "abc");
}

TEST_F(AlarmClockTest, ClockSetBackIsNoticedWhenArming)
{
    TimeoutEvent a(alarm, log.Adder('a'));
    TimeoutEvent b(alarm, log.Adder('b'));
    a.Start(25000);
    // The timer thread is not told; the next Start finds the jump.
    const int64_t back = ManualClock::kStart - 3600LL * 1000000;
    clock.SetQuietly(back);
    b.Start(10000);
    // a had the longer delay, yet it fires first: the jump makes it due at once, while b counts
    // its 10000 from the new time.
    EXPECT_EQ(log.WaitFor(1), "a");
    EXPECT_EQ(b.Deadline(), back + 10000);
    clock.Advance(10000);
    EXPECT_EQ(log.WaitFor(2), "ab");
}

TEST_F(AlarmClockTest, ForwardJumpFiresEverythingDue)
{
    TimeoutEvent a(alarm, log.Adder('a'));
    TimeoutEvent b(alarm, log.Adder('b'));
    a.Start(1000000);
    b.Start(2000000);
    clock.Advance(3600LL * 1000000);
    EXPECT_EQ(log.WaitFor(2), "ab");
}

TEST_F(AlarmClockTest, FireMayReArmItself)
{
    int count = 0;
    std::mutex mutex;
    std::condition_variable changed;
    // Declared before it is filled so that the action can capture it and start the event again.
    // Being the last local, it is also destroyed before the mutex, condition and counter its
    // action uses.
    std::unique_ptr<TimeoutEvent> tick;
    tick = std::make_unique<TimeoutEvent>(alarm, [&] {
        std::lock_guard lock(mutex);
        if (++count < 3)
            tick->Start(1000);
        changed.notify_all();
    });
    tick->Start(1000);
    for (int i = 1; i <= 3; ++i) {
        clock.Advance(1000);
        // Each step must wait for the firing before it. The action re-arms while holding the
        // mutex, so once count reaches i the next deadline is already set from the current time;
        // advancing earlier would leave that deadline ahead of the clock.
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, kPatience, [&] { return count >= i; }));
    }
    EXPECT_EQ(tick->GetState(), TimerEvent::kFired);
}

TEST_F(AlarmClockTest, EventDestroyedWhileItFiresIsWaitedFor)
{
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> finished{false};
    // The action stops halfway until released, which holds the event in the middle of firing while
    // another thread destroys it.
    auto event = std::make_unique<TimeoutEvent>(alarm, [&] {
        entered.set_value();
        released.wait();
        finished = true;
    });
    event->Start(1000);
    clock.Advance(1000);
    ASSERT_EQ(entered.get_future().wait_for(kPatience), std::future_status::ready);

    std::promise<void> destroying;
    std::atomic<bool> finishedWhenDestroyed{false};
    std::thread destroyer([&] {
        destroying.set_value();
        event.reset();
        // Read straight after the destruction: it is true only if the destructor waited for the
        // action to run to its end.
        finishedWhenDestroyed = finished.load();
    });
    destroying.get_future().wait();
    release.set_value();
    destroyer.join();
    EXPECT_TRUE(finishedWhenDestroyed);
}

TEST_F(AlarmClockTest, EventReArmedByItsOwnFiringWhileDestroyedIsNotLeftArmed)
{
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    // The action needs its own raw pointer, because reset() empties the unique_ptr before it
    // deletes the event.
    TimeoutEvent* self = nullptr;
    auto event = std::make_unique<TimeoutEvent>(alarm, [&] {
        entered.set_value();
        released.wait();
        self->Start(1000);
    });
    self = event.get();
    event->Start(1000);
    clock.Advance(1000);
    ASSERT_EQ(entered.get_future().wait_for(kPatience), std::future_status::ready);

    std::thread destroyer([&] { event.reset(); });
    // Give the destroyer time to reach its wait for the firing action.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    release.set_value();
    destroyer.join();
    // The action armed the event again while the destructor was waiting, so a disarm done only
    // before that wait would leave a dead event in the queue.
    EXPECT_EQ(alarm.ArmedCount(), 0u);
}

TEST(AlarmClock, EventsOutlivingTheServiceAreDetached)
{
    ManualClock clock;
    auto alarm = std::make_unique<AlarmClock>(clock);
    TimeoutEvent armed(*alarm, [] {});
    TimeoutEvent idle(*alarm, [] {});
    armed.Start(1000);
    // The service goes first here, and it must put the still armed event back to idle.
    alarm.reset();
    EXPECT_EQ(armed.GetState(), TimerEvent::kIdle);
    armed.Start(1000); // does nothing and must not touch the dead service
    idle.Cancel();
    EXPECT_EQ(armed.GetState(), TimerEvent::kIdle);
}

TEST(AlarmClock, StopsAtOnceWhateverTheTimerThreadIsDoing)
{
    ManualClock clock;
    // Odd rounds stop the service with an event just armed and destroyed, even rounds right after
    // construction. Nothing is asserted: a stop request that the thread missed would show as a
    // hang.
    for (int i = 0; i < 200; ++i) {
        AlarmClock alarm(clock);
        if (i % 2) {
            TimeoutEvent event(alarm, [] {});
            event.Start(1000000);
        }
    }
}

TEST(AlarmClock, RealClockFiresSoon)
{
    AlarmClock alarm;
    std::promise<void> fired;
    TimeoutEvent event(alarm, [&] { fired.set_value(); });
    event.Start(1000);
    EXPECT_EQ(fired.get_future().wait_for(kPatience), std::future_status::ready);
}

TEST(SaturatingDiff, ClampsToThirtyOneBits)
{
    // The limits are symmetric, so the lowest 32-bit value is not a result: -2147483648 - 0 gives
    // -2147483647.
    struct Case {
        int64_t a, b;
        int32_t diff;
    } cases[] = {
        {5, 3, 2},
        {3, 5, -2},
        {int64_t{1} << 40, 0, 2147483647},
        {0, int64_t{1} << 40, -2147483647},
        {2147483647, 0, 2147483647},
        {-2147483648LL, 0, -2147483647},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SaturatingDiff(c.a, c.b), c.diff) << c.a << " - " << c.b;
}

TEST(InterthreadSignal, WaitReleasesALockEnteredTwice)
{
    InterthreadSignal signal;
    bool ready = false;
    std::thread waiter([&] {
        std::lock_guard outer(signal);
        std::lock_guard inner(signal);
        // The flag is tested in a loop under the lock, so neither an early signal nor a spurious
        // wake-up can end the wait wrongly.
        while (!ready)
            signal.Wait();
    });
    for (;;) {
        std::lock_guard lock(signal); // would block for ever if the waiter kept a level
        // A waiter counted while this thread holds the lock is already inside Wait, so the signal
        // cannot be lost.
        if (signal.Waiters() > 0) {
            ready = true;
            signal.Signal();
            break;
        }
    }
    waiter.join();
}

TEST(InterthreadSignal, KnowsHowOftenTheCallerHoldsIt)
{
    InterthreadSignal signal;
    EXPECT_EQ(signal.CallerDepth(), 0);
    std::lock_guard outer(signal);
    {
        std::lock_guard inner(signal);
        EXPECT_EQ(signal.CallerDepth(), 2);
    }
    EXPECT_TRUE(signal.HeldByCaller());
    // Another thread sees it held by someone else, not by itself.
    std::thread([&] { EXPECT_FALSE(signal.HeldByCaller()); }).join();
    // Through a wait the depth is given up and taken back.
    EXPECT_FALSE(signal.WaitFor(1));
    // The inner guard has gone, so one level is left, and the timed wait must restore exactly that
    // one.
    EXPECT_EQ(signal.CallerDepth(), 1);
}

TEST(InterthreadSignal, SignalAllWakesEveryWaiter)
{
    InterthreadSignal signal;
    bool go = false;
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            std::lock_guard lock(signal);
            while (!go)
                signal.Wait();
        });
    for (;;) {
        std::lock_guard lock(signal);
        // All three must be waiting before the single SignalAll. If it woke just one of them, the
        // others would sleep on and the joins would never return.
        if (signal.Waiters() == 3) {
            go = true;
            signal.SignalAll();
            break;
        }
    }
    for (auto& t : waiters)
        t.join();
}

TEST(InterthreadSignal, WaitForWithoutTimeLeftReturnsAtOnce)
{
    InterthreadSignal signal;
    std::lock_guard lock(signal);
    EXPECT_FALSE(signal.WaitFor(0));
    EXPECT_FALSE(signal.WaitFor(-1000));
    EXPECT_FALSE(signal.WaitFor(200)); // nobody signals: the time runs out
}

} // namespace

/*
 * Builds a re-entrant lock that tracks its depth and owner, and a wait that gives up all levels of
 * it. The waiter count, pending flag and generation are plain fields, so they rely on the caller
 * holding the lock.
 */
#include "driver/InterthreadSignal.h"

#include <chrono>

namespace talvex {

void CriticalSection::Enter()
{
    bool taken = false;
    for (int i = 0; i < kSpinCount && !taken; ++i)
        taken = mutex_.try_lock();
    if (!taken)
        mutex_.lock();
    if (depth_++ == 0)
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

void CriticalSection::Leave()
{
    // The owner is cleared before the unlock; afterwards it could overwrite the id of the next
    // holder.
    if (--depth_ == 0)
        owner_.store(std::thread::id(), std::memory_order_relaxed);
    mutex_.unlock();
}

void InterthreadSignal::Signal()
{
    // Without a waiter the signal is lost, and two signals before a waiter runs release only one.
    if (waiters_ > 0) {
        pending_ = true;
        cv_.notify_one();
    }
}

void InterthreadSignal::SignalAll()
{
    if (waiters_ > 0) {
        ++generation_;
        cv_.notify_all();
    }
}

void InterthreadSignal::Wait()
{
    WaitWithLimit(false, 0);
}

bool InterthreadSignal::WaitFor(int64_t micros)
{
    if (micros <= 0)
        return false;
    return WaitWithLimit(true, micros);
}

namespace {

// Releases every level of a re-entrant lock for the wait and restores them after it.
class WholeLock {
public:
    WholeLock(std::recursive_mutex& mutex, int& depth, std::atomic<std::thread::id>& owner)
        : mutex_(mutex), depth_(depth), owner_(owner)
    {
    }
    void unlock()
    {
        // Saved first, since other threads change the depth during the wait. Entered three times,
        // the mutex is unlocked three times here and locked three times in lock().
        saved_ = depth_;
        depth_ = 0;
        owner_.store(std::thread::id(), std::memory_order_relaxed);
        for (int i = 0; i < saved_; ++i)
            mutex_.unlock();
    }
    void lock()
    {
        mutex_.lock();
        for (int i = 1; i < saved_; ++i)
            mutex_.lock();
        depth_ = saved_;
        owner_.store(std::this_thread::get_id(), std::memory_order_relaxed);
    }

private:
    std::recursive_mutex& mutex_;
    int& depth_;
    std::atomic<std::thread::id>& owner_;
    int saved_ = 0;
};

} // namespace

bool InterthreadSignal::WaitWithLimit(bool limited, int64_t micros)
{
    ++waiters_;
    WholeLock whole(mutex_, depth_, owner_);
    // A SignalAll releases just the waits that began before it, as later ones start from the
    // advanced number.
    const uint64_t generation = generation_;
    const auto woken = [&] { return pending_ || generation_ != generation; };
    bool signalled = true;
    if (limited)
        signalled = cv_.wait_for(whole, std::chrono::microseconds(micros), woken);
    else
        cv_.wait(whole, woken);
    // A thread woken by SignalAll leaves a pending Signal in place for another waiter, or for the
    // next Wait, which then returns at once.
    if (signalled && generation_ == generation)
        pending_ = false;
    --waiters_;
    return signalled;
}

} // namespace talvex

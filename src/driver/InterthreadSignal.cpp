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
    ++depth_;
}

void CriticalSection::Leave()
{
    --depth_;
    mutex_.unlock();
}

void InterthreadSignal::Signal()
{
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
    WholeLock(std::recursive_mutex& mutex, int& depth) : mutex_(mutex), depth_(depth) {}
    void unlock()
    {
        saved_ = depth_;
        depth_ = 0;
        for (int i = 0; i < saved_; ++i)
            mutex_.unlock();
    }
    void lock()
    {
        mutex_.lock();
        for (int i = 1; i < saved_; ++i)
            mutex_.lock();
        depth_ = saved_;
    }

private:
    std::recursive_mutex& mutex_;
    int& depth_;
    int saved_ = 0;
};

} // namespace

bool InterthreadSignal::WaitWithLimit(bool limited, int64_t micros)
{
    ++waiters_;
    WholeLock whole(mutex_, depth_);
    const uint64_t generation = generation_;
    const auto woken = [&] { return pending_ || generation_ != generation; };
    bool signalled = true;
    if (limited)
        signalled = cv_.wait_for(whole, std::chrono::microseconds(micros), woken);
    else
        cv_.wait(whole, woken);
    if (signalled && generation_ == generation)
        pending_ = false;
    --waiters_;
    return signalled;
}

} // namespace talvex

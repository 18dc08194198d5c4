#pragma once
// The two locking primitives of the driver's threads: a re-entrant lock that spins a
// little before it blocks, and that lock with a wait-and-signal facility.
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace talvex {

class CriticalSection {
public:
    static constexpr int kSpinCount = 1024;

    CriticalSection() = default;
    virtual ~CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    // Re-entrant for the thread that holds it.
    void Enter();
    void Leave();

    // For std::lock_guard and std::unique_lock.
    void lock() { Enter(); }
    void unlock() { Leave(); }

    // How often the calling thread has entered (0 when another thread holds it, or none).
    int CallerDepth() const
    {
        return owner_.load(std::memory_order_relaxed) == std::this_thread::get_id() ? depth_ : 0;
    }
    bool HeldByCaller() const { return CallerDepth() > 0; }

protected:
    // How often the holder has entered; only the holder reads or changes it.
    int Depth() const { return depth_; }

private:
    friend class InterthreadSignal;
    std::recursive_mutex mutex_;
    int depth_ = 0;
    // The holder; only the holder writes it, so a thread reading its own id sees the truth.
    std::atomic<std::thread::id> owner_{};
};

// Wakes one waiting thread per Signal. The caller holds the lock for all three operations;
// a wait releases it entirely (also when entered several times) and takes it back before
// it returns. A waiter re-checks its condition after waking: a signal may be left over.
class InterthreadSignal : public CriticalSection {
public:
    void Signal();
    // Wakes every thread that waits now.
    void SignalAll();
    void Wait();
    // Waits at most micros microseconds; returns at once when micros <= 0. True when woken
    // by a signal, false when the time ran out.
    bool WaitFor(int64_t micros);

    int Waiters() const { return waiters_; }

private:
    bool WaitWithLimit(bool limited, int64_t micros);

    std::condition_variable_any cv_;
    int waiters_ = 0;
    bool pending_ = false;    // one release at most, like a semaphore of maximum 1
    uint64_t generation_ = 0; // advanced by SignalAll
};

} // namespace talvex

#pragma once
// The driver's timer service: one thread fires one-shot timer events in deadline order.
// Deadlines are driver time (DriverClock); when that clock goes back, the armed deadlines
// move back with it so that the earliest falls due at once and the rest keep their spacing.
#include "driver/DriverClock.h"
#include "driver/DriverStatistics.h"
#include "driver/InterthreadSignal.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <set>
#include <thread>
#include <unordered_set>
#include <utility>

namespace talvex {

class AlarmClock;

// a - b, clamped to -2147483647 .. 2147483647.
int32_t SaturatingDiff(int64_t a, int64_t b);

class TimerEvent {
public:
    enum State : int32_t { kDestroyed = 0, kArmed = 1, kFired = 2, kIdle = 3 };

    explicit TimerEvent(AlarmClock& owner);
    virtual ~TimerEvent();
    TimerEvent(const TimerEvent&) = delete;
    TimerEvent& operator=(const TimerEvent&) = delete;

    // Arms the event micros from now; an armed event is moved. micros <= 0 only disarms.
    void Start(int32_t micros);
    // Disarms an armed event; nothing otherwise (also not while it fires).
    void Cancel();

    State GetState() const;
    int64_t Deadline() const;
    // deadline <= the driver time now.
    bool IsDue(int64_t deadline) const;

    static int64_t AddMicroseconds(int64_t time, int32_t micros) { return time + micros; }

protected:
    // Runs in the timer thread, outside the service lock: it may start or cancel timers
    // (itself too) and take other locks.
    virtual void Fire() {}

    // Disarms the event and, when its Fire runs in the timer thread right now, waits until
    // it has returned (not when called from that Fire itself). A derived class whose Fire
    // uses its own members calls this first in its destructor; the base calls it too.
    // The caller must not hold a lock that the running Fire takes.
    void Detach();

private:
    friend class AlarmClock;
    AlarmClock* owner_;
    int64_t deadline_ = 0;
    State state_ = kIdle;
};

// A timer that calls an action when it fires (the link's bundle, idle and no-acknowledge
// timers bind their link's operations here).
class TimeoutEvent : public TimerEvent {
public:
    TimeoutEvent(AlarmClock& owner, std::function<void()> action);
    ~TimeoutEvent() override;

protected:
    void Fire() override;

private:
    std::function<void()> action_;
};

class AlarmClock {
public:
    // stats: the block that counts the loops and marks a firing; a private one when none.
    explicit AlarmClock(DriverClock& clock = SystemClock::Instance(), DriverStatistics* stats = nullptr);
    // Disarms every event, ends the timer thread (after a Fire in progress) and detaches the
    // events that still exist: they stay valid and do nothing when started.
    ~AlarmClock();
    AlarmClock(const AlarmClock&) = delete;
    AlarmClock& operator=(const AlarmClock&) = delete;

    // The driver time now.
    int64_t GetMicroseconds() const { return clock_.Now(); }
    DriverClock& Clock() const { return clock_; }
    // Makes the timer thread look at the clock again.
    void Wake();
    size_t ArmedCount();

private:
    friend class TimerEvent;
    struct EarlierThan {
        // Earlier deadline first; equal deadlines by address, so both are kept.
        bool operator()(const std::pair<int64_t, TimerEvent*>& a,
                        const std::pair<int64_t, TimerEvent*>& b) const
        {
            if (a.first != b.first)
                return a.first < b.first;
            return std::less<TimerEvent*>()(a.second, b.second);
        }
    };

    void TimerThread();
    // Caller holds the lock.
    void ShiftDeadlines(int64_t now);
    void Insert(TimerEvent* event);
    void Remove(TimerEvent* event);

    DriverClock& clock_;
    DriverStatistics ownStats_{};
    DriverStatistics* stats_;
    int watchId_ = 0;
    InterthreadSignal signal_; // the service lock and the wake-up of the timer thread
    std::set<std::pair<int64_t, TimerEvent*>, EarlierThan> map_;
    std::unordered_set<TimerEvent*> events_; // every event bound to this service
    TimerEvent* firing_ = nullptr;
    std::condition_variable_any fireDone_;
    int64_t lastNow_ = 0;
    bool running_ = true;
    std::thread thread_;
};

} // namespace talvex

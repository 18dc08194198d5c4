/*
 * The timer thread sleeps until the first deadline in an ordered map, takes that event out under
 * the service lock and runs its action with the lock released. Start, Cancel and Detach edit the
 * same map from other threads and signal the thread when the front entry changes. An event is in
 * the map only while armed, and its key holds its deadline, so it is removed before the deadline
 * is rewritten. Clock and events may end in either order, since each side unlinks itself from the
 * other.
 */
#include "driver/AlarmClock.h"

#include "driver/DriverTrace.h"

#include <limits>
#include <mutex>
#include <vector>

namespace talvex {

int32_t SaturatingDiff(int64_t a, int64_t b)
{
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    // Both operands are times, far from the ends of int64; clamp the difference.
    const int64_t d = a - b;
    if (d > kMax)
        return static_cast<int32_t>(kMax);
    if (d < -kMax)
        return static_cast<int32_t>(-kMax);
    return static_cast<int32_t>(d);
}

TimerEvent::TimerEvent(AlarmClock& owner) : owner_(&owner)
{
    std::lock_guard lock(owner.signal_);
    owner.events_.insert(this);
}

TimerEvent::~TimerEvent()
{
    Detach();
}

void TimerEvent::Detach()
{
    if (!owner_)
        return;
    AlarmClock& clock = *owner_;
    std::unique_lock lock(clock.signal_);
    if (state_ == kArmed)
        clock.Remove(this);
    // A Fire that destroys its own event must not wait here, since it would wait for its own
    // return.
    if (std::this_thread::get_id() != clock.thread_.get_id())
        clock.fireDone_.wait(lock, [&] { return clock.firing_ != this; });
    // The action that fired during the wait may have armed the event again.
    if (state_ == kArmed)
        clock.Remove(this);
    // With the owner cleared, the second Detach from the base destructor returns at once.
    clock.events_.erase(this);
    owner_ = nullptr;
    state_ = kDestroyed;
}

void TimerEvent::Start(int32_t micros)
{
    if (!owner_)
        return;
    AlarmClock& clock = *owner_;
    const int64_t now = clock.GetMicroseconds();
    std::lock_guard lock(clock.signal_);
    if (state_ == kArmed) {
        clock.Remove(this);
        state_ = kIdle;
    }
    if (micros <= 0)
        return;
    deadline_ = AddMicroseconds(now, micros);
    state_ = kArmed;
    // The clock went back, so the armed events move first. This event is inserted afterwards
    // because its deadline is already in the new time.
    if (now < clock.lastNow_)
        clock.ShiftDeadlines(now);
    clock.lastNow_ = now;
    clock.Insert(this);
}

void TimerEvent::Cancel()
{
    if (!owner_)
        return;
    std::lock_guard lock(owner_->signal_);
    if (state_ == kArmed) {
        owner_->Remove(this);
        state_ = kIdle;
    }
}

TimerEvent::State TimerEvent::GetState() const
{
    if (!owner_)
        return state_;
    std::lock_guard lock(owner_->signal_);
    return state_;
}

int64_t TimerEvent::Deadline() const
{
    if (!owner_)
        return deadline_;
    std::lock_guard lock(owner_->signal_);
    return deadline_;
}

bool TimerEvent::IsDue(int64_t deadline) const
{
    return owner_ && deadline <= owner_->GetMicroseconds();
}

TimeoutEvent::TimeoutEvent(AlarmClock& owner, std::function<void()> action)
    : TimerEvent(owner), action_(std::move(action))
{
}

TimeoutEvent::~TimeoutEvent()
{
    // Waiting in the base destructor would be too late, as action_ would already be gone while
    // Fire may still use it.
    Detach();
}

void TimeoutEvent::Fire()
{
    if (action_)
        action_();
}

AlarmClock::AlarmClock(DriverClock& clock, DriverStatistics* stats)
    : clock_(clock), stats_(stats ? stats : &ownStats_), lastNow_(clock.Now())
{
    // A clock moved by hand wakes the thread so it looks at the new time.
    watchId_ = clock_.Watch([this] { Wake(); });
    thread_ = std::thread([this] { TimerThread(); });
}

AlarmClock::~AlarmClock()
{
    clock_.Unwatch(watchId_);
    {
        std::lock_guard lock(signal_);
        running_ = false;
        for (const auto& [deadline, event] : map_)
            event->state_ = TimerEvent::kIdle;
        map_.clear();
        signal_.Signal();
    }
    // Joined without the lock, which the thread needs again after a Fire in progress.
    thread_.join();
    std::lock_guard lock(signal_);
    for (TimerEvent* event : events_)
        event->owner_ = nullptr;
    events_.clear();
}

void AlarmClock::Wake()
{
    std::lock_guard lock(signal_);
    signal_.Signal();
}

size_t AlarmClock::ArmedCount()
{
    std::lock_guard lock(signal_);
    return map_.size();
}

void AlarmClock::Insert(TimerEvent* event)
{
    const auto [it, inserted] = map_.emplace(event->deadline_, event);
    // A later deadline leaves the current wait right, so only a new front entry wakes the thread.
    if (inserted && it == map_.begin())
        signal_.Signal();
}

void AlarmClock::Remove(TimerEvent* event)
{
    const auto it = map_.find({event->deadline_, event});
    if (it == map_.end())
        return;
    const bool first = it == map_.begin();
    map_.erase(it);
    if (first)
        signal_.Signal();
}

void AlarmClock::ShiftDeadlines(int64_t now)
{
    if (map_.empty())
        return;
    // With now 1000 and deadlines 5000 and 5300, d is 4000 and they become 1000 and 1300.
    const int64_t d = map_.begin()->first - now;
    if (d <= 0)
        return;
    // Keys in a set cannot be changed in place, so the events are copied out and inserted anew.
    std::vector<TimerEvent*> events;
    events.reserve(map_.size());
    for (const auto& entry : map_)
        events.push_back(entry.second);
    map_.clear();
    for (TimerEvent* event : events) {
        event->deadline_ -= d;
        map_.emplace(event->deadline_, event);
    }
    // The first deadline moved: a waiting timer thread recomputes its wait.
    signal_.Signal();
}

void AlarmClock::TimerThread()
{
    print_message(kTraceThreads, "TimerThread self=%04X thread=%d", ThreadSelfId(), ThreadSystemId());
    std::unique_lock lock(signal_);
    while (running_) {
        StatCount(stats_->timerLoops);
        TimerEvent* due = nullptr;
        if (map_.empty()) {
            signal_.Wait();
        } else {
            const auto [deadline, first] = *map_.begin();
            const int64_t now = clock_.Now();
            if (deadline <= now) {
                map_.erase(map_.begin());
                // Out of the map and no longer armed before Fire runs, so Fire can start the same
                // event again.
                first->state_ = TimerEvent::kFired;
                due = first;
            } else if (now < lastNow_) {
                ShiftDeadlines(now);
                lastNow_ = now;
                continue;
            } else {
                lastNow_ = now;
                // A deadline beyond the clamp just ends the wait early, and the loop waits again
                // for the rest.
                signal_.WaitFor(SaturatingDiff(deadline, now));
            }
        }
        if (!due)
            continue;
        // Set before the lock is released, so a Detach from another thread sees the running Fire
        // and waits. The event may be gone once Fire returns, so it is not touched after that.
        firing_ = due;
        lock.unlock();
        StatCount(stats_->timerFiring);
        due->Fire();
        StatCount(stats_->timerFiring, -1);
        lock.lock();
        firing_ = nullptr;
        fireDone_.notify_all();
    }
}

} // namespace talvex

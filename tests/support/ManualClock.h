#pragma once
// A driver clock that only moves when the test moves it; timer threads watching it wake
// after every move.
#include "driver/DriverClock.h"

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

namespace talvex::test {

class ManualClock : public DriverClock {
public:
    // Some day in 2023, in microseconds since 1970.
    static constexpr int64_t kStart = 1'700'000'000'000'000;

    explicit ManualClock(int64_t start = kStart) : now_(start) {}

    int64_t Now() const override { return now_.load(); }

    void Set(int64_t now)
    {
        std::lock_guard lock(mutex_);
        now_ = now;
        for (auto& [id, watcher] : watchers_)
            watcher();
    }
    void Advance(int64_t micros) { Set(Now() + micros); }
    // Moves the time without waking the watchers.
    void SetQuietly(int64_t now) { now_ = now; }

    int Watch(Watcher watcher) override
    {
        std::lock_guard lock(mutex_);
        watchers_[++lastId_] = std::move(watcher);
        return lastId_;
    }
    void Unwatch(int id) override
    {
        std::lock_guard lock(mutex_);
        watchers_.erase(id);
    }

private:
    std::atomic<int64_t> now_;
    std::mutex mutex_;
    std::map<int, Watcher> watchers_;
    int lastId_ = 0;
};

} // namespace talvex::test

#pragma once
// The driver's time: microseconds since 1970 of the wall clock, which may jump. The timer
// service and the link take it from a DriverClock, so tests can set and jump the time.
#include <cstdint>
#include <functional>

namespace talvex {

class DriverClock {
public:
    virtual ~DriverClock() = default;
    virtual int64_t Now() const = 0;

    // A clock that is moved by hand calls its watchers after each move, so a thread that
    // waits for a deadline looks again. The wall clock has nothing to tell.
    using Watcher = std::function<void()>;
    virtual int Watch(Watcher) { return 0; }
    virtual void Unwatch(int) {}
};

class SystemClock : public DriverClock {
public:
    int64_t Now() const override;
    // The process-wide wall clock.
    static SystemClock& Instance();
};

} // namespace talvex

/*
 * Reads the wall clock through clock_gettime and scales it to whole microseconds, dropping the
 * remaining nanoseconds.
 */
#include "driver/DriverClock.h"

#include <ctime>

namespace talvex {

int64_t SystemClock::Now() const
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

SystemClock& SystemClock::Instance()
{
    static SystemClock clock;
    return clock;
}

} // namespace talvex

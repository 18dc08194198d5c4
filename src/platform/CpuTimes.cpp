/*
 * Takes snapshots of the clock and of processor time in 100 ns counts and turns two of them into a
 * load percentage. ReadCpuTimes fills one snapshot; CpuLoadPercent works on the differences, so
 * the older one goes first.
 */
#include "platform/CpuTimes.h"

#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

namespace talvex {

namespace {

std::int64_t HundredNs(const timeval& t)
{
    return static_cast<std::int64_t>(t.tv_sec) * 10000000 + static_cast<std::int64_t>(t.tv_usec) * 10;
}

} // namespace

CpuTimes ReadCpuTimes()
{
    CpuTimes t;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    t.wall = static_cast<std::int64_t>(now.tv_sec) * 10000000 + now.tv_nsec / 100;
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0) {
        t.kernel = HundredNs(usage.ru_stime);
        t.user = HundredNs(usage.ru_utime);
    }
    // sysconf gives -1 on failure; falling back to 1 keeps the count usable as a divisor.
    const long online = sysconf(_SC_NPROCESSORS_ONLN);
    t.processors = online > 0 ? static_cast<int>(online) : 1;
    return t;
}

double CpuLoadPercent(const CpuTimes& before, const CpuTimes& after)
{
    const std::int64_t wall = after.wall - before.wall;
    if (wall <= 0)
        return 0.0;
    const std::int64_t busy = (after.kernel - before.kernel) + (after.user - before.user);
    const int processors = after.processors > 0 ? after.processors : 1;
    // One second of wall time (10,000,000) with 20,000,000 of busy time on 4 processors gives 50.
    return 100.0 * static_cast<double>(busy) / static_cast<double>(wall) / processors;
}

} // namespace talvex

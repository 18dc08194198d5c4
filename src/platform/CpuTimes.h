#pragma once
// What the start-up's processor-load check measures: this process's own processor time, a
// monotonic clock and the number of online processors. Times in 100 ns counts.
#include <cstdint>

namespace talvex {

struct CpuTimes {
    std::int64_t wall = 0;   // monotonic clock
    std::int64_t kernel = 0; // this process, all threads
    std::int64_t user = 0;
    int processors = 1;
};

CpuTimes ReadCpuTimes();

// 100 x (kernel + user time spent) / wall time passed / processors; 0 when no wall time passed.
double CpuLoadPercent(const CpuTimes& before, const CpuTimes& after);

} // namespace talvex

#include "views/view3d/PerfStopwatch.h"

#include <chrono>

namespace talvex {

using Clock = std::chrono::steady_clock;

std::int64_t PerfStopwatch::Counter()
{
    return Clock::now().time_since_epoch().count();
}

std::int64_t PerfStopwatch::Frequency()
{
    return Clock::period::den / Clock::period::num;
}

PerfStopwatch::PerfStopwatch() : frequency_(Frequency()) {}

void PerfStopwatch::Start()
{
    stopped_ = false;
    startCount_ = Counter();
}

void PerfStopwatch::Stop()
{
    stopped_ = true;
    stopCount_ = Counter();
}

double PerfStopwatch::ElapsedMicroseconds()
{
    if (!stopped_)
        stopCount_ = Counter();
    // In double: in integers 1000000 / frequency is 0 for a nanosecond clock.
    const double microsPerCount = 1000000.0 / static_cast<double>(frequency_);
    // The difference of the counts first keeps the precision of a large counter origin.
    startTime_ = static_cast<double>(startCount_) * microsPerCount;
    stopTime_ = static_cast<double>(stopCount_) * microsPerCount;
    return static_cast<double>(stopCount_ - startCount_) * microsPerCount;
}

} // namespace talvex

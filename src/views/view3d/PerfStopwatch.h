#pragma once
// A high-resolution stopwatch for timing test frames of the 3-D view. Counts come from the
// steady clock; the frequency is its counts per second.
#include <cstdint>

namespace talvex {

class PerfStopwatch {
public:
    PerfStopwatch();

    void Start();
    void Stop();
    // While running, the time since Start; after Stop, the time between Start and Stop.
    double ElapsedMicroseconds();
    double ElapsedMilliseconds() { return ElapsedMicroseconds() * 0.001; }

    static std::int64_t Counter();
    static std::int64_t Frequency();

private:
    double startTime_ = 0;
    double stopTime_ = 0;
    bool stopped_ = false;
    std::int64_t frequency_ = 0;
    std::int64_t startCount_ = 0;
    std::int64_t stopCount_ = 0;
};

} // namespace talvex

#pragma once
// The remaining-time estimate of the progress windows, and the clock it reads.
#include <cstdint>
#include <functional>
#include <string>

namespace talvex {

// Whole seconds of the calendar clock; tests put in one that they move.
using WallSeconds = std::function<std::int64_t()>;
WallSeconds SystemWallSeconds();

// "%H:%M:%S" of a span of whole seconds (hours run on past 24).
std::string FormatSpan(std::int64_t seconds);

// A translated pattern holding "%H:%M:%S", filled with a span.
std::string SpanText(const char* englishFormat, std::int64_t seconds);

// The remaining-time estimate of a progress window: refreshed once per elapsed second, from
// the time so far scaled by range / value. A value that has not moved since the call before
// (the run is in a called file or a macro, whose lines are not counted) allows no estimate.
class ProgressEstimate {
public:
    ProgressEstimate(std::int64_t range, WallSeconds clock);
    void SetRange(std::int64_t range) { range_ = range; }
    // The new label text when a further second has passed since the last one, else empty.
    std::string Update(std::int64_t value);
    // The label a window starts with.
    static std::string InitialText();

private:
    std::int64_t range_;
    WallSeconds clock_;
    std::int64_t start_;
    std::int64_t lastSecond_ = 0;
    std::int64_t lastValue_ = -1;
};

} // namespace talvex

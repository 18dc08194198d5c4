/*
 * Estimates the remaining time of a run from the elapsed seconds and the share of the range done,
 * and formats it as label text. Update reads the injected clock and passes its result through
 * SpanText, which puts the span into the translated pattern.
 */
#include "core/ProgressEstimate.h"

#include "core/Translate.h"

#include <cstdio>
#include <ctime>
#include <utility>

namespace talvex {

WallSeconds SystemWallSeconds()
{
    return [] { return static_cast<std::int64_t>(std::time(nullptr)); };
}

std::string FormatSpan(std::int64_t seconds)
{
    if (seconds < 0)
        seconds = 0;
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%02lld:%02lld:%02lld", static_cast<long long>(seconds / 3600),
                  static_cast<long long>(seconds / 60 % 60), static_cast<long long>(seconds % 60));
    return buffer;
}

std::string SpanText(const char* englishFormat, std::int64_t seconds)
{
    std::string text = Translate(englishFormat);
    const std::size_t at = text.find("%H:%M:%S");
    if (at != std::string::npos)
        text.replace(at, 8, FormatSpan(seconds));
    return text;
}

// start_ calls the member clock_, which works because clock_ is declared, and so initialised,
// before it.
ProgressEstimate::ProgressEstimate(std::int64_t range, WallSeconds clock)
    : range_(range), clock_(std::move(clock)), start_(clock_())
{
}

std::string ProgressEstimate::InitialText()
{
    return SpanText("Remaining time: %H:%M:%S", 0);
}

std::string ProgressEstimate::Update(std::int64_t value)
{
    const std::int64_t seconds = clock_() - start_;
    const bool moved = value != lastValue_;
    // Stored before the early return, so movement is judged against the previous call, not the
    // previous label.
    lastValue_ = value;
    if (seconds <= lastSecond_)
        return {};
    lastSecond_ = seconds;
    if (value <= 0 || !moved)
        return Translate("Remaining time: unknown");
    const std::int64_t elapsedMs = seconds * 1000;
    // With range 1000, value 250 and 60 s elapsed: 240000 - 60000 = 180000 ms, shown as 00:03:00.
    // A value beyond the range goes negative, which FormatSpan shows as zero.
    const std::int64_t remainingMs = range_ * elapsedMs / value - elapsedMs;
    return SpanText("Remaining time: %H:%M:%S", remainingMs / 1000);
}

} // namespace talvex

#include "core/Logging.h"

#include <atomic>
#include <chrono>
#include <ctime>

namespace talvex {
namespace {

// Read on every call from every thread: atomics so that a change is seen without a lock.
std::atomic<int> logLevel{kInitialLogLevel};
std::atomic<int> logMask{kInitialLogMask};

void WriteToStderr(std::string_view line)
{
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fputc('\n', stderr);
}

std::int64_t SystemLocalMilliseconds()
{
    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t seconds = system_clock::to_time_t(now);
    std::tm local{};
    localtime_r(&seconds, &local);
    const auto ms = duration_cast<milliseconds>(now.time_since_epoch()).count();
    return ms + static_cast<std::int64_t>(local.tm_gmtoff) * 1000;
}

struct Target {
    std::mutex mutex; // one line at a time, and no sink is replaced while it writes
    LogSink sink = WriteToStderr;
    LogClock clock;
};

Target& TheTarget()
{
    // Never destroyed: objects destroyed at process exit (the parameter files) still log.
    static Target* const target = new Target;
    return *target;
}

std::int64_t Now()
{
    Target& target = TheTarget();
    LogClock clock;
    {
        std::lock_guard lock(target.mutex);
        clock = target.clock;
    }
    return clock ? clock() : SystemLocalMilliseconds();
}

} // namespace

bool IsLogEnabled(int code)
{
    if (code & kLogAlways)
        return true;
    return (code & kLogLevelBits) <= logLevel.load(std::memory_order_relaxed) &&
           (code & logMask.load(std::memory_order_relaxed)) != 0;
}

void SetLogLevel(int value)
{
    logLevel.store(value & kLogLevelBits, std::memory_order_relaxed);
}

void SetLogMask(int value)
{
    logMask.store(value & ~kLogLevelBits, std::memory_order_relaxed);
}

int GetLogLevel()
{
    return logLevel.load(std::memory_order_relaxed);
}

int GetLogMask()
{
    return logMask.load(std::memory_order_relaxed);
}

std::string LogTimeStamp(std::int64_t localMilliseconds)
{
    // Floor division keeps the time of day in range for times before the epoch as well.
    std::int64_t seconds = localMilliseconds / 1000;
    std::int64_t milli = localMilliseconds % 1000;
    if (milli < 0) {
        milli += 1000;
        --seconds;
    }
    std::int64_t s = seconds % 86400;
    if (s < 0)
        s += 86400;
    char text[32];
    std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld.%03ld", static_cast<long>(s / 3600),
                  static_cast<long>((s / 60) % 60), static_cast<long>(s % 60), static_cast<long>(milli));
    return text;
}

void WriteLogLine(std::string_view line)
{
    Target& target = TheTarget();
    std::lock_guard lock(target.mutex);
    if (!target.sink)
        return;
    try {
        target.sink(line);
    } catch (...) {
        // A failing target must not take the caller down; the line is lost.
    }
}

void LogMessageV(int code, const char* format, va_list args)
{
    if (!IsLogEnabled(code))
        return;
    try {
        // The caller's text is expanded on its own and the time stamp put in front of the result,
        // so nothing in the stamp can ever be read as a conversion.
        std::string line = LogTimeStamp(Now());
        line += ' ';
        const std::size_t start = line.size();
        va_list copy;
        va_copy(copy, args);
        char small[256];
        const int length = std::vsnprintf(small, sizeof small, format, copy);
        va_end(copy);
        if (length < 0) {
            line += format; // an unusable format is logged as it stands rather than dropped
        } else if (static_cast<std::size_t>(length) < sizeof small) {
            line.append(small, static_cast<std::size_t>(length));
        } else {
            line.resize(start + static_cast<std::size_t>(length) + 1);
            std::vsnprintf(line.data() + start, static_cast<std::size_t>(length) + 1, format, args);
            line.resize(start + static_cast<std::size_t>(length));
        }
        WriteLogLine(line);
    } catch (...) {
        // Out of memory: the line is lost, the caller goes on.
    }
}

void LogMessage(int code, const char* format, ...)
{
    if (!IsLogEnabled(code))
        return;
    va_list args;
    va_start(args, format);
    LogMessageV(code, format, args);
    va_end(args);
}

LogSink SetLogSink(LogSink sink)
{
    Target& target = TheTarget();
    std::lock_guard lock(target.mutex);
    std::swap(target.sink, sink);
    return sink;
}

LogClock SetLogClock(LogClock clock)
{
    Target& target = TheTarget();
    std::lock_guard lock(target.mutex);
    std::swap(target.clock, clock);
    return clock;
}

LogFile::LogFile(const std::filesystem::path& file) : file_(std::fopen(file.c_str(), "ab")) {}

void LogFile::Write(std::string_view line)
{
    std::lock_guard lock(mutex_);
    if (!file_)
        return;
    std::fwrite(line.data(), 1, line.size(), file_.get());
    std::fputc('\n', file_.get());
    std::fflush(file_.get());
}

LogSink LogFile::Sink()
{
    return [this](std::string_view line) { Write(line); };
}

} // namespace talvex

#pragma once
// Collects the driver's trace lines that reach the application log while it lives (errors
// and warnings by default; other categories when asked), and restores the log's level and
// mask afterwards.
#include "core/Logging.h"

#include <algorithm>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace talvex::test {

class TraceCapture {
public:
    explicit TraceCapture(int level = 1, int mask = kLogNetworkDriver)
        : sink_([this](std::string_view line) {
              std::lock_guard lock(mutex_);
              lines_.emplace_back(line);
          }),
          level_(GetLogLevel()), mask_(GetLogMask())
    {
        SetLogLevel(level);
        SetLogMask(mask);
    }
    ~TraceCapture()
    {
        SetLogLevel(level_);
        SetLogMask(mask_);
    }
    TraceCapture(const TraceCapture&) = delete;
    TraceCapture& operator=(const TraceCapture&) = delete;

    bool Contains(std::string_view text)
    {
        std::lock_guard lock(mutex_);
        return std::any_of(lines_.begin(), lines_.end(),
                           [&](const std::string& l) { return l.find(text) != std::string::npos; });
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard lock(mutex_);
        return lines_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> lines_;
    ScopedLogSink sink_;
    int level_;
    int mask_;
};

} // namespace talvex::test

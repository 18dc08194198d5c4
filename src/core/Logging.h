#pragma once
// Diagnostic log of the whole program.
//
// A log code carries a level in its low four bits (1 errors, 2 warnings, 3 messages, 4 verbose,
// 5 trace, 6 debug, 7 most detailed) and one category bit or more above them; 0x8000 is always
// written. A line reads "hh:mm:ss.mmm message" in local time.
//
// The format argument of LogMessage is a printf format and must be a literal of the program:
// text from outside (files, program lines, module replies, user entries) is logged with
// LogMessage(code, "%s", text.c_str()), never as the format itself.
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace talvex {

// Category bits, with the labels of the log options dialog.
enum LogCategory : int {
    kLogUserActions = 0x10,       // "User actions"
    kLogTraceBuffer = 0x20,       // "Trace buffer"
    kLogPositionData = 0x40,      // "Position data"
    kLogInOutput = 0x80,          // "In/Output"
    kLog3DGraphics = 0x100,       // "3D graphics"
    kLogNetworkDriver = 0x200,    // "Network driver"
    kLogImportFilter = 0x400,     // "Import filter"
    kLogTrajectory = 0x800,       // "Trajectory planning"
    kLogTransformations = 0x1000, // "Offsets and Transformations"
    kLogModbus = 0x2000,          // "MODBUS communication"
};

inline constexpr int kLogLevelBits = 0xF;
inline constexpr int kLogAlways = 0x8000;
inline constexpr int kInitialLogLevel = 7;
inline constexpr int kInitialLogMask = kLogUserActions;

// Writes one line when the code passes the filter. Never fails, any thread.
void LogMessage(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
void LogMessageV(int code, const char* format, va_list args) __attribute__((format(printf, 2, 0)));

// The filter alone: 0x8000 set, or level <= log level and a category in the mask.
bool IsLogEnabled(int code);

void SetLogLevel(int value); // keeps value & 0xF
void SetLogMask(int value);  // keeps value with the level bits cleared
int GetLogLevel();
int GetLogMask();

// Hands a finished line to the log target as it stands: no filter, no time stamp, no format.
void WriteLogLine(std::string_view line);

// Where lines go. The sink is called with one line (no line end) at a time, never from two
// threads at once. An empty sink drops every line. Returns the sink that was installed before.
// The initial sink writes to standard error.
using LogSink = std::function<void(std::string_view line)>;
LogSink SetLogSink(LogSink sink);

// Local time in milliseconds since the epoch; replaceable so that tests can fix the time stamp.
// An empty clock restores the system clock. Returns the clock that was installed before.
using LogClock = std::function<std::int64_t()>;
LogClock SetLogClock(LogClock clock);

// "hh:mm:ss.mmm" of a local time in milliseconds since the epoch.
std::string LogTimeStamp(std::int64_t localMilliseconds);

// A log file opened for appending; each line is flushed so that a crash loses nothing.
class LogFile {
public:
    explicit LogFile(const std::filesystem::path& file);
    bool IsOpen() const { return file_ != nullptr; }
    void Write(std::string_view line);
    // A sink that writes into this file; the file must outlive its installation.
    LogSink Sink();

private:
    struct Closer {
        void operator()(std::FILE* f) const { std::fclose(f); }
    };
    std::unique_ptr<std::FILE, Closer> file_;
    std::mutex mutex_;
};

// Installs a sink for the lifetime of the object and puts the previous one back afterwards.
class ScopedLogSink {
public:
    explicit ScopedLogSink(LogSink sink) : previous_(SetLogSink(std::move(sink))) {}
    ~ScopedLogSink() { SetLogSink(std::move(previous_)); }
    ScopedLogSink(const ScopedLogSink&) = delete;
    ScopedLogSink& operator=(const ScopedLogSink&) = delete;

private:
    LogSink previous_;
};

} // namespace talvex

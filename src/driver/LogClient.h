#pragma once
// The driver's trace: lines go into a text ring in the shared memory that a trace viewer
// creates ("Talvex_sharedLog"), next to the driver's counters. Without a viewer tracing
// costs one test per line and the counters live in a private block.
#include "driver/DriverStatistics.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace talvex {

class SharedMemory;

class Log_Client {
public:
    static constexpr const char* kSharedName = "Talvex_sharedLog";
    // Layout of the shared memory: write index u16 at 0, read index u16 at 2 (the viewer's),
    // one reserved byte, the text ring, then the counters.
    static constexpr size_t kWriteIndexOffset = 0;
    static constexpr size_t kReadIndexOffset = 2;
    static constexpr size_t kRingOffset = 5;
    static constexpr size_t kRingSize = 4091;
    static constexpr size_t kRingLimit = 4090; // most bytes held, so full is never taken for empty
    static constexpr size_t kStatsOffset = 4096;
    static constexpr size_t kSegmentSize = kStatsOffset + sizeof(DriverStatistics);
    static constexpr size_t kMaxLine = 255;
    // Longest time a writer waits for the viewer to make room before it drops its line.
    static constexpr int kMaxWaitMicros = 10000;

    // Opens the viewer's segment when it exists. The first client becomes the one that
    // print_message writes to, until it is destroyed.
    explicit Log_Client(const std::string& sharedName = kSharedName);
    ~Log_Client();
    Log_Client(const Log_Client&) = delete;
    Log_Client& operator=(const Log_Client&) = delete;

    // The category bits (the low four bits are the level's and are cleared).
    void SetMask(uint32_t mask) { mask_ = mask & ~0xFu; }
    // The level: the low four bits of the argument.
    void SetLevel(uint32_t level) { level_ = level & 0xFu; }
    uint32_t Mask() const { return mask_; }
    uint32_t Level() const { return level_; }

    // A line of this code (category bits | level) passes the filter.
    bool Enabled(uint32_t code) const { return (code & 0xFu) <= level_ && (code & ~0xFu & mask_) != 0; }
    bool IsMapped() const { return shared_ != nullptr; }

    // The counters in use: the shared block when mapped, else the private one. Parts of the
    // driver take this pointer once, when they are built.
    DriverStatistics* GetStats() { return stats_; }

    // Puts one line (without its newline, cut to kMaxLine characters) into the ring. A line
    // that finds no room within kMaxWaitMicros, or finds the viewer's read index out of
    // range, is dropped; once a wait has run out, lines are dropped without waiting until
    // the viewer makes room again. Returns whether the line went in.
    bool Write(std::string_view line);

    // Bytes the ring holds; -1 when not mapped or the indexes are out of range.
    int RingFill() const;
    uint64_t DroppedLines() const { return dropped_.load(std::memory_order_relaxed); }

    // The client print_message writes to; none before a driver exists.
    static Log_Client* Current() { return current_.load(std::memory_order_acquire); }

private:
    void MapSharedMemory(const std::string& sharedName);
    uint16_t LoadIndex(size_t offset) const;
    void StoreWriteIndex(uint16_t value);

    std::unique_ptr<SharedMemory> shared_;
    uint8_t* view_ = nullptr;
    std::atomic<uint32_t> level_{15};
    std::atomic<uint32_t> mask_{0x10};
    std::mutex mutex_;
    bool stalled_ = false; // a wait ran out and the viewer has not made room since
    std::atomic<uint64_t> dropped_{0};
    DriverStatistics privateStats_{};
    DriverStatistics* stats_ = &privateStats_;

    static std::atomic<Log_Client*> current_;
};

// Writes one trace line "hh:mm:ss.uuuuuu message" (UTC time of day) into the ring when the
// current client's level and mask let the code through, and the message into the
// application log when the log's own level and mask do. Any thread may call it. The format
// is a printf format written in the code: outside text (names, frame contents) goes in as an
// argument of "%s", never as the format. Returns the length of the line, 0 when written
// nowhere.
int print_message(uint32_t code, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Whether print_message would write a line of this code anywhere: lets a caller skip
// building the arguments of a line nobody reads.
bool TraceEnabled(uint32_t code);

// "hh:mm:ss.uuuuuu " of the current UTC time of day.
std::string TimeOfDayText();

} // namespace talvex

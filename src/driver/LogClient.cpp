/*
 * Filters and formats trace lines, then copies them into a text ring in shared memory, the
 * application log or both. print_message builds the line and hands it to Write on the client that
 * current_ names. The driver moves only the write index and the reader the read index, so mutex_
 * merely keeps the driver's own threads apart. Without a usable segment the client stays unmapped,
 * Write returns false and the counters stay in the private block.
 */
#include "driver/LogClient.h"

#include "core/Logging.h"
#include "platform/SharedMemory.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

namespace talvex {

std::atomic<Log_Client*> Log_Client::current_{nullptr};

Log_Client::Log_Client(const std::string& sharedName)
{
    // Mapped before the client is published, so a thread that finds it through Current sees view_
    // and shared_ complete.
    MapSharedMemory(sharedName);
    Log_Client* none = nullptr;
    current_.compare_exchange_strong(none, this, std::memory_order_acq_rel);
}

Log_Client::~Log_Client()
{
    Log_Client* self = this;
    // Changes nothing when another client is the current one. A client built later is not moved up
    // in its place.
    current_.compare_exchange_strong(self, nullptr, std::memory_order_acq_rel);
    // Pointers that GetStats gave out earlier are not redirected, so their users must be finished
    // before the segment is released.
    stats_ = &privateStats_;
    view_ = nullptr;
    shared_.reset();
}

void Log_Client::MapSharedMemory(const std::string& sharedName)
{
    auto segment = SharedMemory::OpenExisting(sharedName);
    // A segment too small for the ring and the counters is not the viewer's.
    if (!segment || segment->Size() < kSegmentSize)
        return;
    view_ = segment->Data();
    stats_ = reinterpret_cast<DriverStatistics*>(view_ + kStatsOffset);
    // Only the counters are cleared; the indexes and any unread text in the ring stay.
    std::memset(stats_, 0, sizeof(DriverStatistics));
    shared_ = std::move(segment);
}

uint16_t Log_Client::LoadIndex(size_t offset) const
{
    // atomic_ref needs an aligned object, which the offsets 0 and 2 give for a uint16_t. Callers
    // check view_ first.
    auto* p = reinterpret_cast<uint16_t*>(view_ + offset);
    return std::atomic_ref<uint16_t>(*p).load(std::memory_order_acquire);
}

void Log_Client::StoreWriteIndex(uint16_t value)
{
    auto* p = reinterpret_cast<uint16_t*>(view_ + kWriteIndexOffset);
    std::atomic_ref<uint16_t>(*p).store(value, std::memory_order_release);
}

int Log_Client::RingFill() const
{
    if (!view_)
        return -1;
    const int w = LoadIndex(kWriteIndexOffset);
    const int r = LoadIndex(kReadIndexOffset);
    if (w > static_cast<int>(kRingLimit) || r > static_cast<int>(kRingLimit))
        return -1;
    // A negative difference means the writer has wrapped: write 10 and read 4085 give -4075 + 4091
    // = 16 bytes.
    const int fill = w - r;
    return fill < 0 ? fill + static_cast<int>(kRingSize) : fill;
}

bool Log_Client::Write(std::string_view line)
{
    if (!view_)
        return false;
    if (line.size() > kMaxLine)
        line = line.substr(0, kMaxLine);
    const size_t n = line.size() + 1;

    std::unique_lock lock(mutex_);
    // Taken after the lock, so time spent waiting for other writers does not count towards the
    // limit.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::microseconds(kMaxWaitMicros);
    for (;;) {
        const uint16_t read = LoadIndex(kReadIndexOffset);
        if (read > kRingLimit) {
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        // Only this side writes the write index; one out of range was not written by us.
        uint16_t write = LoadIndex(kWriteIndexOffset);
        if (write > kRingLimit) {
            // Setting it to the read index makes the ring empty, so unread text is given up and
            // writing can go on.
            write = read;
            StoreWriteIndex(write);
        }
        const size_t fill = write >= read ? write - read : write + kRingSize - read;
        if (n + fill <= kRingLimit)
            break;
        if (stalled_ || std::chrono::steady_clock::now() >= giveUp) {
            stalled_ = true;
            dropped_.fetch_add(1, std::memory_order_relaxed);
            return false;
        }
        // Other threads may write during the sleep, so both indexes are read afresh on each pass
        // and lines can go in out of the order of their calls.
        lock.unlock();
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        lock.lock();
    }
    stalled_ = false;

    uint8_t* ring = view_ + kRingOffset;
    // The mutex has been held since the room was checked, so no other writer has moved the index.
    size_t write = LoadIndex(kWriteIndexOffset);
    char text[kMaxLine + 1];
    std::memcpy(text, line.data(), line.size());
    text[line.size()] = '\n';
    // The index never reaches kRingSize: a line that ends exactly at the end wraps to 0.
    if (write + n >= kRingSize) {
        // With write 4080 and n 20, 11 bytes go to the end and 9 to the start, and the index
        // becomes 9. With n 11 the second copy is empty and the index becomes 0.
        const size_t first = kRingSize - write;
        std::memcpy(ring + write, text, first);
        std::memcpy(ring, text + first, n - first);
        write = n - first;
    } else {
        std::memcpy(ring + write, text, n);
        write += n;
    }
    // Stored last, with release order, so a reader that loads the new index with acquire order
    // finds the text already in place.
    StoreWriteIndex(static_cast<uint16_t>(write));
    return true;
}

std::string TimeOfDayText()
{
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm utc{};
    gmtime_r(&now.tv_sec, &utc);
    char text[32];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d.%06d ", utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<int>(now.tv_nsec / 1000));
    return text;
}

bool TraceEnabled(uint32_t code)
{
    const Log_Client* client = Log_Client::Current();
    // The same two tests as in print_message; a change to one must be made in the other.
    return (client && client->IsMapped() && client->Enabled(code)) || IsLogEnabled(static_cast<int>(code));
}

int print_message(uint32_t code, const char* format, ...)
{
    Log_Client* client = Log_Client::Current();
    const bool toRing = client && client->IsMapped() && client->Enabled(code);
    // Without a viewer the application log is the only place the driver's lines can go;
    // its own level and mask decide.
    const bool toLog = IsLogEnabled(static_cast<int>(code));
    if (!toRing && !toLog)
        return 0;
    const std::string prefix = TimeOfDayText();
    char line[Log_Client::kMaxLine + 1];
    std::memcpy(line, prefix.data(), prefix.size());
    char* message = line + prefix.size();
    va_list args;
    va_start(args, format);
    // The prefix takes 16 of the 256 bytes, leaving 239 characters and the terminator for the
    // message. A longer message is cut here, so the line is at most 255 characters and Write has
    // nothing left to cut.
    std::vsnprintf(message, sizeof line - prefix.size(), format, args);
    va_end(args);
    if (toLog)
        LogMessage(static_cast<int>(code), "%s", message);
    const std::string_view text(line);
    if (toRing)
        client->Write(text);
    return static_cast<int>(text.size());
}

} // namespace talvex

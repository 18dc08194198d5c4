#pragma once

#include <functional>
#include <source_location>
#include <utility>

namespace talvex {

// Two kinds of checks live here.
//
// Fatal: a broken invariant of the lists and mailboxes leaves pointers that can no longer be
// trusted, so the process reports where it happened and aborts. There is no return.
//
// Reported: a range check of the vector helpers (an index outside 0..8, min above max) is
// told to whoever listens and the caller goes on with a safe result.

struct AssertionReport {
    const char* file;
    int line;
    const char* function;
    const char* condition;
    const char* message;
};

[[noreturn]] void FatalAssertFailed(const char* file, int line, const char* function, const char* condition,
                                    const char* message);

// The fatal assertion of the lists and mailboxes; the caller's file and line are reported.
inline void Assert(bool condition, const char* message,
                   std::source_location where = std::source_location::current())
{
    if (!condition) {
        FatalAssertFailed(where.file_name(), static_cast<int>(where.line()), where.function_name(),
                          "\"Assert failure\"", message);
    }
}

#define TALVEX_FATAL_ASSERT(cond, message)                                                                   \
    do {                                                                                                     \
        if (!(cond)) {                                                                                       \
            ::talvex::FatalAssertFailed(__FILE__, __LINE__, __func__, #cond, (message));                     \
        }                                                                                                    \
    } while (0)

// Reports a failed range check and returns; the caller continues with a safe value.
void ReportAssertion(const AssertionReport& report);

using AssertionHandler = std::function<void(const AssertionReport&)>;

// Replaces where reports go (an empty handler restores the default, which writes the report
// to the log). Returns the handler that was installed before.
AssertionHandler SetAssertionHandler(AssertionHandler handler);

// Installs a report handler for the lifetime of the object and puts the previous one back.
class ScopedAssertionHandler {
public:
    explicit ScopedAssertionHandler(AssertionHandler handler)
        : previous_(SetAssertionHandler(std::move(handler)))
    {
    }
    ~ScopedAssertionHandler() { SetAssertionHandler(std::move(previous_)); }
    ScopedAssertionHandler(const ScopedAssertionHandler&) = delete;
    ScopedAssertionHandler& operator=(const ScopedAssertionHandler&) = delete;

private:
    AssertionHandler previous_;
};

// Reports a failed check and yields false; yields true when the condition holds.
#define TALVEX_REPORT_ASSERT(cond, message)                                                                  \
    ((cond) ? true                                                                                           \
            : (::talvex::ReportAssertion(                                                                    \
                   ::talvex::AssertionReport{__FILE__, __LINE__, __func__, #cond, (message)}),               \
               false))

// Where a write through a reported out-of-range index lands, so that it cannot touch a
// neighbour; it reads as zero each time it is handed out.
template <typename T> T& DiscardedSlot()
{
    thread_local T slot{};
    slot = T{};
    return slot;
}

} // namespace talvex

/*
 * Carries out both kinds of checks: a fatal one writes to the log and the terminal and aborts, a
 * reported one goes to the installed handler or, without one, to the log, and returns. The handler
 * sits in one process-wide hook, created on first use so that static initializers may already
 * report or install.
 */
#include "core/Assert.h"

#include "core/Hook.h"
#include "core/Logging.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace talvex {

namespace {

Hook<AssertionHandler>& Handler()
{
    static Hook<AssertionHandler> hook;
    return hook;
}

void WriteDefaultReport(const AssertionReport& r)
{
    LogMessage(kLogAlways, "%s:%d: %s: check failed: %s: %s", r.file, r.line, r.function, r.condition,
               r.message ? r.message : "");
}

} // namespace

void FatalAssertFailed(const char* file, int line, const char* function, const char* condition,
                       const char* message)
{
    const char* text = message ? message : "";
    // Into the log file as well as onto the terminal: the process ends right after.
    LogMessage(kLogAlways, "%s:%d: %s: fatal assertion failed: %s: %s", file, line, function, condition,
               text);
    std::fprintf(stderr, "%s:%d: %s: fatal assertion failed: %s: %s\n", file, line, function, condition,
                 text);
    // abort() does not promise to flush open streams.
    std::fflush(stderr);
    std::abort();
}

void ReportAssertion(const AssertionReport& report)
{
    if (const auto handler = Handler().Get()) {
        (*handler)(report);
    } else {
        WriteDefaultReport(report);
    }
}

AssertionHandler SetAssertionHandler(AssertionHandler handler)
{
    return Handler().Set(std::move(handler));
}

} // namespace talvex

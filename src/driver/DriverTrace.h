#pragma once
// Trace codes of the driver: category 0x200, the level in the low four bits.
#include "core/Logging.h"
#include "driver/LogClient.h"

#include <cstdint>

namespace talvex {

constexpr uint32_t kTraceCategory = kLogNetworkDriver;
constexpr uint32_t kTraceError = kTraceCategory | 1;   // failures
constexpr uint32_t kTraceModule = kTraceCategory | 2;  // modules registered
constexpr uint32_t kTraceWarning = kTraceCategory | 2; // frames refused by the link
constexpr uint32_t kTraceInfo = kTraceCategory | 3;    // adapters, scans, open and close
constexpr uint32_t kTraceThreads = kTraceCategory | 4; // threads starting and ending
constexpr uint32_t kTraceLink = kTraceCategory | 4;    // link states, keep-alives, ENDCOM
constexpr uint32_t kTraceDetail = kTraceCategory | 6;  // per packet and per record

// The calling thread's ids for the trace: the library's (low 16 bits) and the kernel's.
unsigned ThreadSelfId();
int ThreadSystemId();

} // namespace talvex

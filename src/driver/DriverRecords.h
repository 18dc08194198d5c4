#pragma once
// The records the driver interface hands out: the reason of a failure and a module's
// identity. Callers copy them byte by byte (a shorter copy takes the leading fields), so
// their layouts are fixed.
#include "platform/NetDevice.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

namespace talvex {

// Error codes of the driver interface.
enum DriverError : int32_t {
    kDriverNoError = 0,
    kDriverModuleNotFound = 1, // an id not in the registry (driver record)
    kDriverWrongState = 2,     // a link state the operation does not accept (module record)
    kDriverRange = 3,          // an argument outside its range
    kDriverNoAnswer = 4,       // a free module did not answer when it was opened (module record)
    kDriverAddressShared = 5,  // two modules answer with the module's address (module record)
    kDriverNoAdapter = -11,    // no network adapter could be opened
    kDriverNoSendThread = -12, // the send thread did not start
};

struct DriverErrorRecord {
    static constexpr size_t kTextWidth = 256;
    int32_t code = 0;
    uint32_t module = 0; // the module's id (module records)
    MacBytes mac{};      // the module's MAC (module records)
    char text[kTextWidth] = {};
    uint32_t time = 0; // seconds since 1970 of the last error
};
static_assert(std::is_trivially_copyable_v<DriverErrorRecord>);

struct ModuleInfoRecord {
    uint32_t id = 0;
    char swVersion[16] = {};
    char hwVersion[16] = {};
    char name[64] = {};
    MacBytes mac{};
    int32_t state = 0;
    uint32_t bufferSize = 0;
    char adapterName[64] = {};
};
static_assert(std::is_trivially_copyable_v<ModuleInfoRecord>);

// Bytes 2..5 of a module's MAC, read little-endian: 00:11:22:33:44:55 gives 0x55443322.
uint32_t ModuleIdFromMac(const MacBytes& mac);

// Copies text into a field of width bytes, cut and always terminated.
template <size_t N> void CopyField(char (&field)[N], const std::string& text)
{
    const size_t n = text.size() < N - 1 ? text.size() : N - 1;
    text.copy(field, n);
    field[n] = '\0';
}

// A field as text, never read past its width: a caller's copy may lack the terminating zero.
template <size_t N> std::string FieldText(const char (&field)[N])
{
    return std::string(field, strnlen(field, N));
}

// An error record with its own lock: the receive threads, the scan and every caller may set
// and fetch it.
class ErrorSlot {
public:
    // Time in seconds since 1970; the text (cut to the record's width) follows the code's text.
    void Set(int32_t code, uint32_t module, uint32_t time, std::string_view text = {});
    DriverErrorRecord Get();
    // The record when its code is not 0, and clears the code; nothing otherwise.
    bool Take(DriverErrorRecord& out);
    int32_t Code();
    // Identity of the module the slot belongs to.
    void SetIdentity(uint32_t module, const MacBytes& mac);
    void Clear();

private:
    std::mutex mutex_;
    DriverErrorRecord record_;
};

} // namespace talvex

/*
 * Keeps one error record behind a mutex and hands it out as a copy, so its fields are never seen
 * half changed. A code of 0 means that no error is held.
 */
#include "driver/DriverRecords.h"

#include <cstring>

namespace talvex {

uint32_t ModuleIdFromMac(const MacBytes& mac)
{
    return static_cast<uint32_t>(mac[2]) | static_cast<uint32_t>(mac[3]) << 8 | static_cast<uint32_t>(mac[4]) << 16 |
           static_cast<uint32_t>(mac[5]) << 24;
}

// Leaves the MAC as SetIdentity stored it, but replaces the module id.
void ErrorSlot::Set(int32_t code, uint32_t module, uint32_t time, std::string_view text)
{
    std::lock_guard lock(mutex_);
    record_.code = code;
    record_.module = module;
    CopyField(record_.text, std::string(text));
    record_.time = time;
}

DriverErrorRecord ErrorSlot::Get()
{
    std::lock_guard lock(mutex_);
    return record_;
}

bool ErrorSlot::Take(DriverErrorRecord& out)
{
    std::lock_guard lock(mutex_);
    if (record_.code == 0)
        return false;
    out = record_;
    // Only the code is cleared: a later Get still returns the old text and time.
    record_.code = 0;
    return true;
}

int32_t ErrorSlot::Code()
{
    std::lock_guard lock(mutex_);
    return record_.code;
}

void ErrorSlot::SetIdentity(uint32_t module, const MacBytes& mac)
{
    std::lock_guard lock(mutex_);
    record_.module = module;
    record_.mac = mac;
}

void ErrorSlot::Clear()
{
    std::lock_guard lock(mutex_);
    record_ = {};
}

} // namespace talvex

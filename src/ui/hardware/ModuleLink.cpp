/*
 * Forwards the module calls to the driver that is active at that moment; the lookup is done anew
 * in each call, so no driver pointer is kept between polls. The && stops at a null driver, which
 * turns the call into a plain false.
 */
#include "ui/hardware/ModuleLink.h"

#include "driver/TalvDriver.h"

namespace talvex {

bool DriverModuleLink::KeepAlive(std::uint32_t id, bool force)
{
    TalvDriver* driver = ActiveDriver();
    return driver && driver->KeepAlive(id, force);
}

bool DriverModuleLink::GetInputs(std::uint32_t id, std::uint32_t& word)
{
    TalvDriver* driver = ActiveDriver();
    // Without a driver word keeps the caller's value.
    return driver && driver->GetInputs(id, &word);
}

bool DriverModuleLink::GetActPos(std::uint32_t id, std::int32_t* dst, int n)
{
    TalvDriver* driver = ActiveDriver();
    return driver && driver->GetActPos(id, dst, n, nullptr);
}

bool DriverModuleLink::SetOutputs(std::uint32_t id, std::uint16_t bits)
{
    TalvDriver* driver = ActiveDriver();
    return driver && driver->SetOutputs(id, bits, nullptr, false);
}

bool DriverModuleLink::WriteDisplay(std::uint32_t id, std::uint16_t value, const char* text, int len)
{
    TalvDriver* driver = ActiveDriver();
    return driver && driver->WriteDisplay(id, value, text, len);
}

} // namespace talvex

/*
 * Gathers the module records the hardware dialogs show, from two sources: the walk over the
 * mapping's configured modules and the driver's search for free ones.
 */
#include "ui/hardware/ModuleScan.h"

#include "driver/TalvDriver.h"
#include "io/IoMapping.h"
#include "io/IoModule.h"

namespace talvex {

std::vector<HardwareSelectionModel::Configured> ConfiguredModules(const IoMapping& mapping)
{
    std::vector<HardwareSelectionModel::Configured> list;
    for (const IoModule* m = mapping.FirstModule(); m != nullptr; m = mapping.NextModule(m)) {
        HardwareSelectionModel::Configured entry;
        m->address.CopyTo(entry.mac.data());
        ModuleInfoRecord record;
        // A module that fails the query still gets its entry, with its address but without a
        // record.
        if (m->QueryInfo(record))
            entry.record = record;
        list.push_back(entry);
    }
    return list;
}

std::vector<ModuleInfoRecord> ScanFreeModules()
{
    std::vector<ModuleInfoRecord> records;
    TalvDriver* driver = ActiveDriver();
    if (driver == nullptr)
        return records;
    // Id 0 ends the search; a failed record read skips one module and the walk goes on from its
    // id.
    for (std::uint32_t id = driver->SearchFreeModule(); id != 0; id = driver->NextFreeModule(id)) {
        ModuleInfoRecord record;
        if (driver->GetModuleInfo(id, &record))
            records.push_back(record);
    }
    return records;
}

void CloseModuleLink(std::uint32_t moduleId)
{
    if (TalvDriver* driver = ActiveDriver())
        driver->CloseModule(moduleId);
}

} // namespace talvex

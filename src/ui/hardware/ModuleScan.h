#pragma once
// The hardware dialogs' calls on the active driver: the records of the configured modules, a
// network scan and closing a link. Each finds nothing (or does nothing) while there is no driver.
// GUI thread; the scan blocks for about a second.
#include "driver/DriverRecords.h"
#include "ui/hardware/HardwareSelectionModel.h"

#include <cstdint>
#include <vector>

namespace talvex {

class IoMapping;

// The mapping's configured modules in their order, each with its record when it can be read.
std::vector<HardwareSelectionModel::Configured> ConfiguredModules(const IoMapping& mapping);
// The records of the free and down modules on the network; those that cannot be read are left out.
std::vector<ModuleInfoRecord> ScanFreeModules();
void CloseModuleLink(std::uint32_t moduleId);

} // namespace talvex

#pragma once
// What kind of module answered: its type from the name, hardware and firmware lines of its
// identification, the least firmware the system drives it with, and the texts the dialogs show.
#include "driver/DriverRecords.h"

#include <string>

namespace talvex {

enum ModuleType : int {
    kModuleUnknown = 0,        // unknown or unsupported: closed again
    kModuleFirmwareTooOld = 1, // kept open, without pins
    kModuleCncBrik = 2,
    kModuleNetWix = 3,
    kModuleQuorvan = 4,
    kModuleNetRask3 = 5,
    kModuleNetRask4 = 6,
    kModuleNetWix2 = 7,
    kModuleMicroBrik = 8,
    kModuleNetPortix1 = 9,
};

// The type, and in minimumFirmware the least firmware the module needs (empty for an unknown
// name). Versions are the text after the last "V" and compare as texts, character by
// character: "1.9" is above "1.40". machineKind is the configured machine type.
int GetModuleType(const ModuleInfoRecord& record, int machineKind, std::string& minimumFirmware);
// The same on the configured machine.
int GetModuleType(const ModuleInfoRecord& record, std::string& minimumFirmware);
int ModuleTypeOf(const ModuleInfoRecord& record);

// Modules that carry motion axes and may be the primary module.
bool IsMotionModuleType(int type);
bool IsMotionModule(const ModuleInfoRecord& record);
bool IsNetWix2Fw142(const ModuleInfoRecord& record);

// The firmware version: the text after the last "V" of the firmware line (all of it without one).
std::string FirmwareVersionOf(const ModuleInfoRecord& record);

// "<name> #<MAC bytes 2..5>", e.g. "NetWix Drevant #22334455".
std::string ModuleIdText(const ModuleInfoRecord& record);
// The name up to its first blank.
std::string ModuleProductName(const ModuleInfoRecord& record);

} // namespace talvex

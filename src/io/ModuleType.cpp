/*
 * Decides from the identification lines of a module which type it is and whether its firmware is
 * new enough. The version parts are cut out first, then a general check by hardware version runs,
 * and then the name is looked up in a table whose row can set another minimum. The shorter queries
 * go through that same decision with the configured machine type, so their answers can change with
 * the settings. The remaining functions cut or format the text fields for display.
 */
#include "io/ModuleType.h"

#include "machine/AxisConfig.h"
#include "machine/MachineSettings.h"

#include <cstdio>

namespace talvex {

namespace {

// The version part of a version line: the text after its last "V", or all of it.
template <std::size_t N> std::string VersionOf(const char (&field)[N])
{
    // A line that ends in "V" gives an empty version, which sorts below every other text and so
    // counts as too old wherever a minimum applies.
    const std::string line = FieldText(field);
    const std::size_t v = line.rfind('V');
    return v == std::string::npos ? line : line.substr(v + 1);
}

// Where a row's least firmware comes from: none (unsupported), the machine kind (CncBrik), the
// hardware version alone, the knife cutter or else the hardware version, or "1.34".
enum class Minimum { None, CncBrik, Hardware, KnifeOrHardware, Fixed };

// One accepted name with its type. The whole name has to match, so a name that merely begins like
// a row is not found.
struct NameRow {
    const char* name;
    int type;
    Minimum minimum;
};

// In the order they are compared.
constexpr NameRow kNameRows[] = {
    {"MicroBrik Fennick-Electronics", kModuleUnknown, Minimum::None},
    {"CncBrik Pravik CNC-Technik", kModuleCncBrik, Minimum::CncBrik},
    {"CncBrik Drevant", kModuleCncBrik, Minimum::CncBrik},
    {"CncBrik+THC Fennick-Electronics", kModuleCncBrik, Minimum::CncBrik},
    {"CncBrik+THC Drevant", kModuleCncBrik, Minimum::CncBrik},
    {"CncBrik Fennick-Electronics", kModuleCncBrik, Minimum::CncBrik},
    {"NetWix Fennick-Electronics", kModuleNetWix, Minimum::Hardware},
    {"NetWix Drevant", kModuleNetWix, Minimum::Hardware},
    {"NetWix2 Fennick-Electronics", kModuleNetWix2, Minimum::Hardware},
    {"NetWix2 Drevant", kModuleNetWix2, Minimum::KnifeOrHardware},
    {"Quorvan Fennick-Electronics", kModuleQuorvan, Minimum::Hardware},
    {"NetRask3 Fennick-Electronics", kModuleNetRask3, Minimum::Fixed},
    {"NetRask3 Drevant", kModuleNetRask3, Minimum::Fixed},
    {"NetRask4 Fennick-Electronics", kModuleNetRask4, Minimum::Fixed},
    {"NetRask4 Drevant", kModuleNetRask4, Minimum::Fixed},
    {"NetPortix1 Drevant", kModuleNetPortix1, Minimum::Fixed},
    {"NetPortix1 Fennick-Electronics", kModuleNetPortix1, Minimum::Fixed},
};

} // namespace

int GetModuleType(const ModuleInfoRecord& record, int machineKind, std::string& minimumFirmware)
{
    const std::string hardware = VersionOf(record.hwVersion);
    const std::string firmware = VersionOf(record.swVersion);
    // Newer boards need newer firmware, whatever the module is.
    minimumFirmware = hardware >= "1.10" ? "1.40" : "1.35";
    // This comes before the name lookup, so a module with an unknown name can also be reported as
    // too old. Hardware "1.20" with firmware "1.38" ends here, because "1.38" sorts below "1.40".
    if (hardware >= "1.10" && firmware < minimumFirmware)
        return kModuleFirmwareTooOld;

    const std::string name = FieldText(record.name);
    for (const NameRow& row : kNameRows) {
        if (name != row.name)
            continue;
        switch (row.minimum) {
        case Minimum::None:
            return row.type;
        case Minimum::CncBrik:
            // Rows replace the general minimum, but newer boards have passed the 1.40 check by
            // now, so a lower value here does not let them through with less. On older hardware,
            // firmware "1.34" is enough on a laser machine and too old on a milling machine.
            minimumFirmware = IsLaserMachineType(machineKind) ? "1.34" : "1.35";
            break;
        case Minimum::Hardware:
            // Keeps the minimum that was chosen by the hardware version above.
            break;
        case Minimum::KnifeOrHardware:
            if (machineKind == kKnifeCutter)
                minimumFirmware = "1.34";
            break;
        case Minimum::Fixed:
            minimumFirmware = "1.34";
            break;
        }
        return firmware < minimumFirmware ? kModuleFirmwareTooOld : row.type;
    }
    return kModuleUnknown;
}

int GetModuleType(const ModuleInfoRecord& record, std::string& minimumFirmware)
{
    return GetModuleType(record, GetMachineSettings().MachineType, minimumFirmware);
}

int ModuleTypeOf(const ModuleInfoRecord& record)
{
    std::string minimum;
    return GetModuleType(record, minimum);
}

bool IsMotionModuleType(int type)
{
    // The too old result is a type of its own and not in this list, so IsMotionModule is false for
    // a motion module whose firmware is below its minimum.
    return type == kModuleCncBrik || type == kModuleNetWix || type == kModuleQuorvan ||
           type == kModuleNetWix2 || type == kModuleMicroBrik;
}

bool IsMotionModule(const ModuleInfoRecord& record)
{
    return IsMotionModuleType(ModuleTypeOf(record));
}

bool IsNetWix2Fw142(const ModuleInfoRecord& record)
{
    // Compared as text, so "1.5" passes and "1.100" does not. A module below its minimum has
    // another type and fails at the first condition.
    return ModuleTypeOf(record) == kModuleNetWix2 && VersionOf(record.swVersion) >= "1.42";
}

std::string FirmwareVersionOf(const ModuleInfoRecord& record)
{
    return VersionOf(record.swVersion);
}

std::string ModuleIdText(const ModuleInfoRecord& record)
{
    // Blank, number sign, eight hex digits and the terminator take 11 characters, so 16 are
    // enough.
    char number[16];
    std::snprintf(number, sizeof number, " #%02X%02X%02X%02X", record.mac[2], record.mac[3], record.mac[4],
                  record.mac[5]);
    return FieldText(record.name) + number;
}

std::string ModuleProductName(const ModuleInfoRecord& record)
{
    const std::string name = FieldText(record.name);
    // Without a blank, find gives npos and substr returns the whole name.
    return name.substr(0, name.find(' '));
}

} // namespace talvex

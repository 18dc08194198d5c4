#pragma once
// The groups of a settings file: one bit each, and the name of the section that carries it.
// Section names compare exactly, letter case included. Any thread.
#include <array>
#include <string>
#include <string_view>

namespace talvex {

enum ParaGroup : int {
    kParaMachine = 0x1,
    kParaToolList = 0x2,
    kParaOffsets = 0x4,
    kParaHotkeys = 0x8,
    kParaGuiParameters = 0x10,
    kParaUserVariables = 0x20,
    kParaIoMapping = 0x40,
    kParaModuleAddresses = 0x80, // no section: the addresses inside "MachineParameters" and "ioMapping"
    kParaMacros = 0x200,
    kParaLogic = 0x400,
    kParaModbus = 0x800,
    kParaPitchCompensation = 0x1000,
    kParaImportFilter = 0x2000,
    kParaIcons = 0x4000,
    // Every bit above; 0x100 is no group.
    kParaAllGroups = 0x7eff,
};

struct ParaGroupEntry {
    int bit;
    const char* name;
};

// In the order of an export.
inline constexpr std::array<ParaGroupEntry, 13> kParaGroupTable{{
    {kParaMachine, "MachineParameters"},
    {kParaOffsets, "Offsets"},
    {kParaToolList, "ToolList"},
    {kParaHotkeys, "Hotkeys"},
    {kParaGuiParameters, "GuiParameters"},
    {kParaUserVariables, "UserVariables"},
    {kParaIoMapping, "ioMapping"},
    {kParaMacros, "Macros"},
    {kParaIcons, "Icons"},
    {kParaLogic, "Logic"},
    {kParaModbus, "Modbus"},
    {kParaPitchCompensation, "PitchCompensation"},
    {kParaImportFilter, "Importfilter"},
}};

// The section name of one group bit; empty for anything else (0x80 included).
inline std::string ParaGroupName(int bit)
{
    for (const ParaGroupEntry& entry : kParaGroupTable)
        if (entry.bit == bit)
            return entry.name;
    return {};
}

// The bit of a section name; 0 for any other name.
inline int ParaGroupFlag(std::string_view name)
{
    for (const ParaGroupEntry& entry : kParaGroupTable)
        if (name == entry.name)
            return entry.bit;
    return 0;
}

} // namespace talvex

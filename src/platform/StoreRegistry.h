#pragma once
// A named text value kept outside the configuration folder and shared by every user of the
// machine: the stand-in for a machine-wide registry value. Each key is a folder below the
// store's root, each value a file in it holding the text as UTF-8.
#include <filesystem>
#include <string>
#include <string_view>

namespace talvex {

// Root folder of the machine-wide value store: $TALVEX_REGISTRY_DIR when set and not
// empty, otherwise /var/lib/talvex-registry.
std::filesystem::path MachineValueStoreDir();
inline constexpr const char* kRegistryDirEnv = "TALVEX_REGISTRY_DIR";

// Reads value `name` of `key` ("Software\\SysRun"); false when it is missing, unreadable or
// longer than `maxChars` UTF-16 characters.
bool ReadMachineValue(std::string_view key, std::string_view name, std::string& value,
                      std::size_t maxChars = 99);
// Writes the value, creating the key when needed; the old value is replaced atomically.
bool WriteMachineValue(std::string_view key, std::string_view name, std::string_view value);

class StoreRegistry {
public:
    virtual ~StoreRegistry() = default;

    // The mirror value "SysRun" of key "Software\\SysRun"; empty when absent, unreadable or
    // of 100 characters or more.
    void ReadSysRun(std::string& text) const;
    // True when the value was written.
    bool WriteSysRun(std::string_view text) const;
};

} // namespace talvex

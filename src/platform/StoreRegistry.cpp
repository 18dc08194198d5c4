/*
 * Keeps named text values as files below one root folder, which an environment variable can move.
 * Reading and writing both turn key and name into a path with ValuePath, so they meet at the same
 * file. StoreRegistry applies them to one fixed key and value.
 */
#include "platform/StoreRegistry.h"

#include "platform/AtomicFile.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

namespace talvex {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kSysRunKey = "Software\\SysRun";
constexpr std::string_view kSysRunValue = "SysRun";

// Splits the key at either kind of slash and skips empty parts: key "Software\\SysRun" with name
// "SysRun" gives Software/SysRun/SysRun below the root.
fs::path ValuePath(std::string_view key, std::string_view name)
{
    fs::path p = MachineValueStoreDir();
    std::string part;
    for (char c : key) {
        if (c == '\\' || c == '/') {
            if (!part.empty())
                p /= part;
            part.clear();
        } else {
            part += c;
        }
    }
    if (!part.empty())
        p /= part;
    return p / std::string(name);
}

// Length as the registry counts it: UTF-16 code units.
std::size_t Utf16Length(std::string_view s)
{
    std::size_t n = 0;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const auto c = static_cast<unsigned char>(s[i]);
        if ((c & 0xC0) == 0x80)
            continue; // continuation byte
        // A lead byte from 0xF0 up starts a four-byte sequence, which UTF-16 stores as a surrogate
        // pair, so it counts as 2; a two-byte "é" counts as 1.
        n += c >= 0xF0 ? 2 : 1;
    }
    return n;
}

} // namespace

fs::path MachineValueStoreDir()
{
    const char* env = std::getenv(kRegistryDirEnv);
    if (env && *env)
        return fs::path(env);
    return fs::path("/var/lib/talvex-registry");
}

bool ReadMachineValue(std::string_view key, std::string_view name, std::string& value, std::size_t maxChars)
{
    std::ifstream in(ValuePath(key, name), std::ios::binary);
    if (!in)
        return false;
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad() || Utf16Length(text) > maxChars)
        return false;
    // Assigned last, so a failed read leaves the caller's value untouched.
    value = std::move(text);
    return true;
}

bool WriteMachineValue(std::string_view key, std::string_view name, std::string_view value)
{
    const fs::path file = ValuePath(key, name);
    std::error_code ec;
    fs::create_directories(file.parent_path(), ec);
    if (ec)
        return false;
    return WriteFileAtomically(file, value);
}

void StoreRegistry::ReadSysRun(std::string& text) const
{
    text.clear();
    std::string value;
    if (ReadMachineValue(kSysRunKey, kSysRunValue, value))
        text = std::move(value);
}

bool StoreRegistry::WriteSysRun(std::string_view text) const
{
    return WriteMachineValue(kSysRunKey, kSysRunValue, text);
}

} // namespace talvex

#pragma once
// Operator aliases of modules by hardware address ("Mill", "Lathe2"): at most 20, unique in
// address and in name, the entries of opened modules at the front; when full, the entry at the
// end goes. Stored in the mapping file under "ModuleCacheName_NN" and "ModuleCacheMAC_NN".
// GUI thread only.
#include "io/MacAddress.h"

#include <string>
#include <vector>

namespace talvex {

class ParaFile;

struct NameCacheEntry {
    MacAddress address;
    std::string name;
    bool inUse = false;
};

class NameCache {
public:
    static constexpr int kCapacity = 20;

    NameCache() = default;
    virtual ~NameCache() = default;

    // Empty when the address has no alias.
    std::string Lookup(const MacAddress& address) const;
    // Replaces the address's alias; a name another module carries gets a number (Mill, Mill1,
    // Mill2, Mill09 -> Mill10).
    void Add(const MacAddress& address, const std::string& name);
    // The entry of an opened module moves to the front.
    void MarkInUse(const MacAddress& address);
    void Load(ParaFile& file);
    void Save(ParaFile& file) const;

    const std::vector<NameCacheEntry>& Entries() const { return entries_; }

private:
    std::vector<NameCacheEntry> entries_;
};

// The name with its trailing number raised by one ("Mill" -> "Mill1", "Mill09" -> "Mill10");
// a number that is unreadable, or whose successor would not fit an int, counts as 0.
std::string NextAliasName(const std::string& name);

} // namespace talvex

/*
 * Keeps a short ordered list that maps module addresses to unique names. Position decides what is
 * lost: opened modules are moved to the front, and a new address drops the last entry when the
 * list is full. Loading runs through the same insertion as a new alias, so stored duplicates are
 * resolved by the same rules.
 */
#include "io/NameCache.h"

#include "core/ParaFile.h"

#include <algorithm>
#include <charconv>
#include <climits>

namespace talvex {

namespace {

constexpr const char* kNameKey = "ModuleCacheName";
constexpr const char* kMacKey = "ModuleCacheMAC";

} // namespace

std::string NextAliasName(const std::string& name)
{
    // For "Mill09" the last non-digit is at 3, so p is 4, "09" reads as 9 and the result is
    // "Mill10". A name of digits alone has p 0, so "007" becomes "8".
    const std::size_t last = name.find_last_not_of("0123456789");
    const std::size_t p = last == std::string::npos ? 0 : last + 1;
    int number = 0;
    const char* begin = name.data() + p;
    const char* end = name.data() + name.size();
    const auto parsed = std::from_chars(begin, end, number);
    if (begin == end || parsed.ec != std::errc() || number == INT_MAX)
        number = 0;
    return name.substr(0, p) + std::to_string(number + 1);
}

std::string NameCache::Lookup(const MacAddress& address) const
{
    for (const NameCacheEntry& entry : entries_) {
        if (entry.address.Equals(address))
            return entry.name;
    }
    return {};
}

void NameCache::Add(const MacAddress& address, const std::string& name)
{
    // The address's old entry goes first, so its own name does not count as taken and replacing an
    // alias in a full list drops no other module.
    std::erase_if(entries_, [&](const NameCacheEntry& e) { return e.address.Equals(address); });
    if (static_cast<int>(entries_.size()) >= kCapacity)
        entries_.pop_back();

    std::string unique = name;
    // Repeats until a whole pass finds no clash, because a raised name may match an entry already
    // passed. With Mill1 and Mill stored, a new Mill becomes Mill1 in the first pass and Mill2 in
    // the second.
    for (bool changed = true; changed;) {
        changed = false;
        for (const NameCacheEntry& entry : entries_) {
            if (entry.name == unique) {
                unique = NextAliasName(unique);
                changed = true;
            }
        }
    }

    // With no entry in use this is end() and the new entry is appended, so loading into an empty
    // list keeps the stored order.
    const auto firstInUse =
        std::find_if(entries_.begin(), entries_.end(), [](const NameCacheEntry& e) { return e.inUse; });
    entries_.insert(firstInUse, NameCacheEntry{address, unique, false});
}

void NameCache::MarkInUse(const MacAddress& address)
{
    const auto found =
        std::find_if(entries_.begin(), entries_.end(), [&](const NameCacheEntry& e) { return e.address.Equals(address); });
    if (found == entries_.end())
        return;
    // Copied because erase invalidates the iterator and destroys the entry.
    NameCacheEntry entry = *found;
    entries_.erase(found);
    entry.inUse = true;
    entries_.insert(entries_.begin(), entry);
}

void NameCache::Load(ParaFile& file)
{
    for (int n = 0; n < kCapacity; ++n) {
        std::string name;
        std::string mac;
        // An incomplete pair is skipped and the loop goes on, so a gap in the numbering does not
        // end the loading.
        if (!file.GetString(ParaFile::IndexedKey(kNameKey, n), name) ||
            !file.GetStringIdx(kMacKey, n, mac) || name.empty() || mac.empty())
            continue;
        const MacAddress address = ParseMac(mac);
        if (address.valid)
            Add(address, name);
    }
}

void NameCache::Save(ParaFile& file) const
{
    int n = 0;
    for (const NameCacheEntry& entry : entries_) {
        // Escaped, so that a line break in an alias cannot split the line.
        file.SetString(ParaFile::IndexedKey(kNameKey, n), entry.name);
        file.SetStringIdx(kMacKey, n, ModuleMacText(entry.address));
        ++n;
    }
}

} // namespace talvex

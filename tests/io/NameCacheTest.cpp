// The module alias cache: unique names, replacement by address, capacity, the in-use order,
// and the file keys.
#include "io/NameCache.h"
#include "machine/ParaFileFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace talvex {
namespace {

// Addresses differ only in their last byte, so a test can name an entry by n. The byte is binary:
// Mac(19) ends in 13 when written as hex text, which matters when comparing with the address texts
// in the files below.
MacAddress Mac(int n)
{
    const std::uint8_t bytes[6] = {0, 0x11, 0x22, 0x33, 0x44, static_cast<std::uint8_t>(n)};
    MacAddress mac;
    mac.Set(bytes);
    return mac;
}

// Flattens the cache into one string, so a single comparison checks names, order and marks
// together. A star follows a name in use, and every entry ends with a space, the last one too.
std::string Names(const NameCache& cache)
{
    std::string all;
    for (const NameCacheEntry& e : cache.Entries())
        all += e.name + (e.inUse ? "*" : "") + " ";
    return all;
}

TEST(NameCacheTest, NextAliasNames)
{
    // The number at the end goes up by one, and a name without a number gets 1. 2147483647 is the
    // largest 32-bit signed value, so from there on the count restarts at 1.
    const std::pair<const char*, const char*> cases[] = {
        {"Mill", "Mill1"}, {"Mill1", "Mill2"}, {"Mill09", "Mill10"}, {"2", "3"}, {"", "1"},
        {"Mill2147483646", "Mill2147483647"},
        {"Mill2147483647", "Mill1"}, // its successor would not fit
        {"Mill99999999999", "Mill1"},
    };
    for (const auto& [name, next] : cases)
        EXPECT_EQ(NextAliasName(name), next) << name;
}

TEST(NameCacheTest, NamesStayUnique)
{
    NameCache cache;
    cache.Add(Mac(1), "Mill");
    cache.Add(Mac(2), "Mill");
    cache.Add(Mac(3), "Mill");
    EXPECT_EQ(Names(cache), "Mill Mill1 Mill2 ");
    // With Mac(2)'s entry removed, Mill1 is free again. If the old entry were still there, the
    // search would pass Mill1 and Mill2 and end at Mill3.
    cache.Add(Mac(2), "Mill"); // its own old entry goes first
    EXPECT_EQ(cache.Lookup(Mac(2)), "Mill1");
    cache.Add(Mac(4), "Mill09");
    cache.Add(Mac(5), "Mill09");
    EXPECT_EQ(cache.Lookup(Mac(5)), "Mill10");
    cache.Add(Mac(6), "mill"); // names compare with their case
    EXPECT_EQ(cache.Lookup(Mac(6)), "mill");
    EXPECT_EQ(cache.Lookup(Mac(9)), "");
}

TEST(NameCacheTest, CapacityAndInUseOrder)
{
    NameCache cache;
    // Twenty different names, Ma to Mt, fill the cache exactly, so the next new address has to
    // displace an entry.
    for (int n = 0; n < 20; ++n)
        cache.Add(Mac(n), "M" + std::string(1, static_cast<char>('a' + n)));
    cache.Add(Mac(20), "new"); // the last entry (Mac 19) goes
    EXPECT_EQ(cache.Entries().size(), 20u);
    EXPECT_EQ(cache.Lookup(Mac(19)), "");
    EXPECT_EQ(cache.Entries().back().name, "new");

    NameCache small;
    small.Add(Mac(1), "A");
    small.Add(Mac(2), "B");
    small.MarkInUse(Mac(2));
    small.MarkInUse(Mac(7)); // no entry: nothing happens
    EXPECT_EQ(Names(small), "B* A ");
    // The entry marked last moves to the front, so the order is now A* B*.
    small.MarkInUse(Mac(1));
    small.Add(Mac(3), "C"); // before the first entry in use
    EXPECT_EQ(Names(small), "C A* B* ");
}

class NameCacheFileTest : public test::ParaFileFixture {};

TEST_F(NameCacheFileTest, SaveAndLoadKeepTheOrder)
{
    NameCache cache;
    cache.Add(Mac(1), "Lathe");
    cache.Add(Mac(2), "Mill");
    // Marking moves Mill ahead of Lathe, which is why Mill is saved in slot 00.
    cache.MarkInUse(Mac(2));
    auto file = FileWith("ModuleCacheName_05=old\nModuleCacheMAC_05=00:11:22:33:44:05\n", "MappingTable.txt");
    cache.Save(*file);
    EXPECT_NE(Lines(*file).find("ModuleCacheName_00=Mill\nModuleCacheMAC_00=00:11:22:33:44:02\n"),
              std::string::npos);

    NameCache loaded;
    loaded.Load(*file);
    // The order survives the file but the in-use mark does not: Mill comes back without its star.
    EXPECT_EQ(Names(loaded), "Mill Lathe old "); // the leftover of an earlier save comes back too
}

TEST_F(NameCacheFileTest, BadEntriesAreSkipped)
{
    // Each of the first four entries breaks one rule: no address, dashes for colons, an empty
    // name, a last byte of one digit. Slot 20 lies past the twenty slots 00 to 19. The two valid
    // entries share a name, so loading has to number the second one as Add does.
    auto file = FileWith("ModuleCacheName_00=NoMac\n"
                         "ModuleCacheName_01=Dashes\nModuleCacheMAC_01=00-11-22-33-44-01\n"
                         "ModuleCacheName_02=\nModuleCacheMAC_02=00:11:22:33:44:02\n"
                         "ModuleCacheName_03=Short\nModuleCacheMAC_03=00:11:22:33:44:3\n"
                         "ModuleCacheName_04=Good\nModuleCacheMAC_04=00:11:22:33:44:04\n"
                         "ModuleCacheName_05=Good\nModuleCacheMAC_05=00:11:22:33:44:05\n"
                         "ModuleCacheName_20=Beyond\nModuleCacheMAC_20=00:11:22:33:44:20\n",
                         "MappingTable.txt");
    NameCache cache;
    cache.Load(*file);
    EXPECT_EQ(Names(cache), "Good Good1 ");
}

} // namespace
} // namespace talvex

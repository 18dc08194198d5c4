/*
 * Checks the one text value that StoreRegistry keeps as a file below the registry folder, apart
 * from the configuration folder. Writes report success or failure; reads give an empty text when
 * there is no value to return. TempConfigDir supplies the folder, and its environment variable
 * tells the store where to look.
 */
#include "platform/StoreRegistry.h"
#include "support/TempConfigDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace talvex {
namespace {

namespace fs = std::filesystem;
using test::TempConfigDir;

TEST(StoreRegistry, MissingKeyReadsEmptyAndWriteCreatesIt)
{
    TempConfigDir dir;
    StoreRegistry reg;
    // Starts filled, to show that a read without a key clears the text rather than leaving it
    // alone.
    std::string text = "old";
    reg.ReadSysRun(text);
    EXPECT_EQ(text, "");
    // Reading alone must not create the store.
    EXPECT_FALSE(fs::exists(dir.Registry()));

    ASSERT_TRUE(reg.WriteSysRun("c2NyYW1ibGVk=="));
    EXPECT_TRUE(fs::is_regular_file(dir.Registry() / "Software" / "SysRun" / "SysRun"));
    reg.ReadSysRun(text);
    EXPECT_EQ(text, "c2NyYW1ibGVk==");

    ASSERT_TRUE(reg.WriteSysRun("second"));
    reg.ReadSysRun(text);
    EXPECT_EQ(text, "second");
    // The configuration folder is not where the mirror lives.
    EXPECT_TRUE(fs::is_empty(dir.Config()));
}

TEST(StoreRegistry, ValuesOfOneHundredCharactersOrMoreReadEmpty)
{
    TempConfigDir dir;
    StoreRegistry reg;
    std::string text;
    ASSERT_TRUE(reg.WriteSysRun(std::string(99, 'a')));
    reg.ReadSysRun(text);
    EXPECT_EQ(text.size(), 99u);
    // The write succeeds at this length too; the limit applies on reading, so 99 characters come
    // back and 100 give an empty text.
    ASSERT_TRUE(reg.WriteSysRun(std::string(100, 'a')));
    reg.ReadSysRun(text);
    EXPECT_EQ(text, "");
    // Characters, not bytes: 99 two-byte characters still fit.
    std::string umlauts;
    for (int i = 0; i < 99; ++i)
        umlauts += "ä";
    // These are 198 bytes, which a limit counted in bytes would turn into an empty text.
    ASSERT_TRUE(reg.WriteSysRun(umlauts));
    reg.ReadSysRun(text);
    EXPECT_EQ(text, umlauts);
}

TEST(StoreRegistry, UnwritableStoreFailsAndKeepsTheOldValue)
{
    TempConfigDir dir;
    StoreRegistry reg;
    ASSERT_TRUE(reg.WriteSysRun("kept"));
    // A store root that is a file cannot hold keys.
    const fs::path blocked = dir.Write("blocked", "x");
    // The same object follows the change, so the store's root is not fixed when the object is
    // made.
    setenv(TempConfigDir::kRegistryEnv, blocked.c_str(), 1);
    EXPECT_FALSE(reg.WriteSysRun("new"));
    std::string text = "x";
    reg.ReadSysRun(text);
    EXPECT_EQ(text, "");
    // Back at the first root, the old value shows that the failed write did not touch it.
    setenv(TempConfigDir::kRegistryEnv, dir.Registry().c_str(), 1);
    reg.ReadSysRun(text);
    EXPECT_EQ(text, "kept");
}

} // namespace
} // namespace talvex

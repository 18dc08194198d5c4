/*
 * Checks the fixture from outside: what the environment and the disk hold while it lives, and what
 * is left after its scope ends. The tests change the real process environment, so the first one
 * clears its own variable at the end.
 */
#include "support/TempConfigDir.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

using talvex::test::TempConfigDir;
namespace fs = std::filesystem;

TEST(TempConfigDir, AnnouncesPrivateFoldersAndRestoresTheEnvironment)
{
    // One variable set and one unset, to cover both ways of restoring.
    setenv(TempConfigDir::kConfigEnv, "/before", 1);
    unsetenv(TempConfigDir::kDataEnv);
    fs::path root;
    {
        TempConfigDir dir;
        root = dir.Root();
        EXPECT_EQ(std::getenv(TempConfigDir::kConfigEnv), dir.Config().string());
        EXPECT_EQ(std::getenv(TempConfigDir::kDataEnv), dir.Data().string());
        EXPECT_TRUE(fs::is_directory(dir.Resources()));

        // The explicit length 5 keeps the bytes after the NUL.
        const fs::path file = dir.Write("config/sub/a.txt", std::string("x\0y\r\n", 5));
        EXPECT_EQ(TempConfigDir::Read(file), std::string("x\0y\r\n", 5));
        EXPECT_FALSE(TempConfigDir::Read(dir.Root() / "missing").has_value());
    }
    EXPECT_FALSE(fs::exists(root));
    EXPECT_STREQ(std::getenv(TempConfigDir::kConfigEnv), "/before");
    EXPECT_EQ(std::getenv(TempConfigDir::kDataEnv), nullptr);
    unsetenv(TempConfigDir::kConfigEnv);
}

TEST(TempConfigDir, TwoFixturesNeverShareAFolder)
{
    TempConfigDir a;
    TempConfigDir b;
    EXPECT_NE(a.Root(), b.Root());
}

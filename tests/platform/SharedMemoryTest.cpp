/*
 * Checks the named shared memory segment from both sides: one object creates it, another opens it
 * by name, and both map the same bytes. Opening never makes a segment, a second creation under a
 * taken name fails, and the name goes with its creator. Each test that makes or opens a segment
 * takes a fresh name.
 */
#include "platform/SharedMemory.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <unistd.h>

using talvex::SharedMemory;

namespace {

std::string UniqueName()
{
    // The process id keeps test programs running at the same time apart, the counter the tests
    // within one.
    static std::atomic<int> counter{0};
    return "TalvexShmTest_" + std::to_string(getpid()) + "_" + std::to_string(counter++);
}

TEST(SharedMemory, OpenExistingNeverCreates)
{
    const std::string name = UniqueName();
    std::string error;
    EXPECT_FALSE(SharedMemory::OpenExisting(name, &error));
    EXPECT_NE(error.find("/" + name), std::string::npos) << error;
    EXPECT_FALSE(SharedMemory::OpenExisting(name)); // still not there
}

TEST(SharedMemory, BothSidesSeeTheSameBytes)
{
    const std::string name = UniqueName();
    auto created = SharedMemory::Create(name, 5000);
    ASSERT_TRUE(created);
    // The size asked for, not one rounded up to whole pages; the last byte, 4999, reads as zero.
    EXPECT_EQ(created->Size(), 5000u);
    EXPECT_EQ(created->Data()[4999], 0);

    // The name is taken with or without its leading slash.
    auto opened = SharedMemory::OpenExisting("/" + name);
    ASSERT_TRUE(opened);
    EXPECT_EQ(opened->Size(), 5000u); // the whole segment
    std::memcpy(created->Data() + 100, "hello", 5);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(opened->Data()) + 100, 5), "hello");

    std::string error;
    EXPECT_FALSE(SharedMemory::Create(name, 10, &error)) << "a second creator";
    EXPECT_FALSE(error.empty());
}

TEST(SharedMemory, CreatorRemovesTheName)
{
    const std::string name = UniqueName();
    // Destroying the creator's object is what removes the name.
    SharedMemory::Create(name, 64).reset();
    EXPECT_FALSE(SharedMemory::OpenExisting(name));
}

TEST(SharedMemory, PosixNames)
{
    EXPECT_EQ(SharedMemory::PosixName("Talvex_sharedLog"), "/Talvex_sharedLog");
    EXPECT_EQ(SharedMemory::PosixName("//x"), "/x");
}

} // namespace

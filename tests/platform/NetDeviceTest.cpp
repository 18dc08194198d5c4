#include "platform/NetDevice.h"

#include <gtest/gtest.h>

using talvex::IsLoopbackDevice;
using talvex::IsWirelessDevice;
using talvex::ReadEthernetMac;

namespace {

TEST(NetDevice, LoopbackHasNoEthernetAddress)
{
    EXPECT_TRUE(IsLoopbackDevice("lo"));
    EXPECT_FALSE(IsWirelessDevice("lo"));
    EXPECT_FALSE(ReadEthernetMac("lo"));
}

TEST(NetDevice, UnknownAndMalformedNamesAreRefused)
{
    for (const char* name : {"", "tvx-no-such-dev", "a-name-longer-than-ifnamsiz", "../lo"}) {
        EXPECT_FALSE(ReadEthernetMac(name)) << name;
        EXPECT_FALSE(IsLoopbackDevice(name)) << name;
        EXPECT_FALSE(IsWirelessDevice(name)) << name;
    }
}

} // namespace

/*
 * Checks the questions asked about a network device by its name, and whether raw capture is
 * allowed. The loopback device serves as the known one, since it needs no hardware. The capability
 * test runs its check in a child process and reads the answer from the exit status.
 */
#include "platform/NetDevice.h"

#include <gtest/gtest.h>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using talvex::IsLoopbackDevice;
using talvex::IsWirelessDevice;
using talvex::RawCaptureAllowed;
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
    // IFNAMSIZ is 16 with the terminator, so the 27 characters of the third name do not fit. The
    // last would leave the folder if it were joined to a path.
    for (const char* name : {"", "tvx-no-such-dev", "a-name-longer-than-ifnamsiz", "../lo"}) {
        EXPECT_FALSE(ReadEthernetMac(name)) << name;
        EXPECT_FALSE(IsLoopbackDevice(name)) << name;
        EXPECT_FALSE(IsWirelessDevice(name)) << name;
    }
}

// Without CAP_NET_RAW the capture library opens no adapter; the window then names the cause.
TEST(NetDevice, RawCaptureFollowsTheCapability)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root, to hold the capability and drop it";
    EXPECT_TRUE(RawCaptureAllowed());
    // The capability is dropped in a child, so that this process keeps it for the tests that
    // follow.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2]{};
        if (syscall(SYS_capget, &header, data) != 0)
            _exit(2);
        // CAP_NET_RAW is below 32, so its bit is in the first of the two words.
        data[0].effective &= ~(1u << CAP_NET_RAW);
        data[0].permitted &= ~(1u << CAP_NET_RAW);
        if (syscall(SYS_capset, &header, data) != 0)
            _exit(3);
        _exit(RawCaptureAllowed() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: still allowed; 2, 3: the capability could not be dropped";
}

} // namespace

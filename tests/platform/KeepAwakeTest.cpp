/*
 * Checks what KeepSystemAwake reports when D-Bus gives no help: first a bus that accepts the
 * connection and stays silent, then a session bus that cannot be found. The buses are chosen
 * through environment variables, which ScopedEnv sets and puts back when the scope ends. The
 * report holds the system bus's line first and the session bus's line second.
 */
#include "platform/KeepAwake.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace talvex {
namespace {

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // A null value removes the variable for the scope, so that a test can also run without it.
    ScopedEnv(const char* name, const char* value) : name_(name)
    {
        // The old value is copied, since setenv and unsetenv may invalidate the pointer that
        // getenv gave.
        if (const char* old = std::getenv(name))
            old_ = old, hadOld_ = true;
        if (value)
            setenv(name, value, 1);
        else
            unsetenv(name);
    }
    ~ScopedEnv()
    {
        if (hadOld_)
            setenv(name_, old_.c_str(), 1);
        else
            unsetenv(name_);
    }

private:
    const char* name_;
    std::string old_;
    bool hadOld_ = false;
};

TEST(KeepSystemAwake, ASilentBusIsGivenUpAndReported)
{
    // A socket that takes the connection and never says a word.
    const std::string path = (std::filesystem::temp_directory_path() / ("talvex-silent-bus-" + std::to_string(getpid()))).string();
    const int listener = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    path.copy(addr.sun_path, sizeof(addr.sun_path) - 1);
    unlink(path.c_str());
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)), 0);
    // Listening is enough: the kernel completes a connect into the backlog although accept is
    // never called.
    ASSERT_EQ(listen(listener, 4), 0);

    const std::string address = "unix:path=" + path;
    ScopedEnv system("DBUS_SYSTEM_BUS_ADDRESS", address.c_str());
    ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", address.c_str());
    const std::vector<std::string> report = KeepSystemAwake("Talvex2T", "test");
    close(listener);
    unlink(path.c_str());

    ASSERT_EQ(report.size(), 2u);
    EXPECT_EQ(report[0].rfind("keep awake: system bus: ", 0), 0u) << report[0];
    EXPECT_EQ(report[1].rfind("keep awake: session bus: ", 0), 0u) << report[1];
}

TEST(KeepSystemAwake, NoSessionBusIsOneLine)
{
    ScopedEnv session("DBUS_SESSION_BUS_ADDRESS", nullptr);
    // Without an address, the session bus is usually looked for as the socket "bus" in this
    // folder, so it has to go too.
    ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
    const std::vector<std::string> report = KeepSystemAwake("Talvex2T", "test");
    ASSERT_EQ(report.size(), 2u);
    EXPECT_EQ(report[1], "keep awake: session bus: no bus");
}

} // namespace
} // namespace talvex

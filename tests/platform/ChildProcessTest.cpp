// Starting a child: its standard descriptors, no other descriptor of ours, its environment, the
// name looked up on PATH, and a child left to run that is reaped when it ends.
#include "platform/ChildProcess.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace talvex {
namespace {

// What the child writes to its standard output, until it ends; its exit status.
std::string RunToEnd(const std::vector<std::string>& argv, ChildOptions options, int* status = nullptr)
{
    int pipe[2];
    EXPECT_EQ(::pipe2(pipe, O_CLOEXEC), 0);
    options.output = pipe[1];
    pid_t pid = 0;
    EXPECT_EQ(StartChild(argv, options, pid), 0);
    ::close(pipe[1]);
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    ::close(pipe[0]);
    int code = 0;
    while (::waitpid(pid, &code, 0) < 0 && errno == EINTR) {
    }
    if (status)
        *status = code;
    return text;
}

TEST(ChildProcessTest, TheChildGetsItsStandardDescriptorsAndNoneOfOurOthers)
{
    // A descriptor of ours that would survive an exec.
    const int ours = ::open("/dev/null", O_RDONLY);
    ASSERT_GE(ours, 3);
    const std::string script = "[ -e /proc/self/fd/" + std::to_string(ours) + " ] && echo leaked; echo $HOME; cat";
    ChildOptions options;
    options.input = ChildOptions::kNull;
    EXPECT_EQ(RunToEnd({"/bin/sh", "-c", script}, options), std::string(::getenv("HOME") ? ::getenv("HOME") : "") + "\n");
    options.emptyEnvironment = true;
    EXPECT_EQ(RunToEnd({"/bin/sh", "-c", "echo \"[$HOME]\""}, options), "[]\n") << "no environment";
    ::close(ours);
}

TEST(ChildProcessTest, ANameIsLookedUpOnPathAndAMissingProgramIsItsError)
{
    int status = -1;
    EXPECT_EQ(RunToEnd({"sh", "-c", "exit 3"}, {}, &status), "");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
    pid_t pid = 0;
    EXPECT_EQ(StartChild({"/nonexistent/program"}, {}, pid), ENOENT);
    EXPECT_EQ(StartChild({}, {}, pid), ENOENT);
}

TEST(ChildProcessTest, AChildLeftToRunIsReapedWhenItEnds)
{
    ChildOptions options;
    options.input = options.output = options.error = ChildOptions::kNull;
    options.newSession = true;
    pid_t pid = 0;
    ASSERT_EQ(StartChild({"/bin/sh", "-c", "exit 0"}, options, pid), 0);
    LeaveChild(pid);
    // A child not reaped stays as a zombie, which a signal still reaches.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (::kill(pid, 0) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(::kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

} // namespace
} // namespace talvex

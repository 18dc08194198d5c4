/*
 * Creates Linux network namespaces with the ip tool, run through a shell, and moves threads into
 * them with setns. The name links the parts: "ip netns add" leaves a handle under /run/netns,
 * which Run and InNamespace open to switch a thread. setns changes the calling thread alone, so
 * Run uses up a fresh thread, while InNamespace switches the caller and its destructor switches it
 * back.
 */
#include "support/NetNamespace.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <exception>
#include <fcntl.h>
#include <filesystem>
#include <sched.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace talvex::test {

namespace {

std::atomic<int> counter{0};

int Shell(const std::string& command)
{
    // system returns a wait status, not an exit code: a command that exits with 2 gives 2 here, a
    // shell killed by a signal gives -1.
    const int rc = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// Namespaces left by test processes that died before their destructors ran.
void RemoveStaleNamespaces()
{
    std::error_code ec;
    // With the error code overload a missing directory gives an empty loop instead of an
    // exception.
    for (const auto& entry : std::filesystem::directory_iterator("/run/netns", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("tvx-", 0) != 0)
            continue;
        // For "tvx-4711-0" the number ends at the second dash, giving 4711; a name without a
        // number gives 0 and is left alone.
        const long pid = std::strtol(name.c_str() + 4, nullptr, 10);
        // Signal 0 only probes. ESRCH alone proves the process gone; EPERM means that it lives
        // under another user.
        if (pid > 0 && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH)
            Shell("ip netns delete " + name);
    }
}

} // namespace

std::string NetTestBlocker()
{
    if (geteuid() != 0)
        return "net test skipped: creating a network namespace and veth pair needs root (running as uid " +
               std::to_string(geteuid()) + ")";
    return {};
}

NetNamespace::NetNamespace()
{
    static std::once_flag once;
    std::call_once(once, RemoveStaleNamespaces);
    // The counter keeps several namespaces of one process apart: "tvx-4711-0", then "tvx-4711-1".
    name_ = "tvx-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
    if (Shell("ip netns add " + name_) != 0)
        throw std::runtime_error("cannot create network namespace " + name_);
    Exec("ip link set lo up");
}

NetNamespace::~NetNamespace()
{
    Shell("ip netns delete " + name_);
}

int NetNamespace::Exec(const std::string& command) const
{
    return Shell("ip netns exec " + name_ + " " + command);
}

void NetNamespace::Run(const std::function<void()>& body) const
{
    // An exception leaving a thread's function ends the process, so it is carried over and
    // rethrown in the caller after the join.
    std::exception_ptr error;
    std::thread worker([&] {
        try {
            const std::string path = "/run/netns/" + name_;
            const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                throw std::runtime_error("cannot open " + path);
            const int rc = setns(fd, CLONE_NEWNET);
            close(fd);
            if (rc != 0)
                throw std::runtime_error("cannot enter network namespace " + name_);
            body();
        } catch (...) {
            error = std::current_exception();
        }
    });
    worker.join();
    if (error)
        std::rethrow_exception(error);
}

InNamespace::InNamespace(const NetNamespace& space)
{
    // Must come before setns: afterwards this path names the new namespace and the way back is
    // lost.
    home_ = open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const std::string path = "/run/netns/" + space.Name();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const int rc = fd < 0 ? -1 : setns(fd, CLONE_NEWNET);
    if (fd >= 0)
        close(fd);
    if (home_ < 0 || rc != 0) {
        // The destructor does not run when the constructor throws.
        if (home_ >= 0)
            close(home_);
        throw std::runtime_error("cannot enter network namespace " + space.Name());
    }
}

InNamespace::~InNamespace()
{
    setns(home_, CLONE_NEWNET);
    close(home_);
}

VethPair::VethPair()
{
    // Creates the pair inside A and places the far end directly in B. A throw from here on still
    // removes both namespaces, as the members are already built.
    if (a_.Exec(std::string("ip link add ") + IfA() + " type veth peer name " + IfB() + " netns " + b_.Name()) != 0)
        throw std::runtime_error("cannot create the veth pair");
    if (a_.Exec(std::string("ip link set ") + IfA() + " up") != 0 ||
        b_.Exec(std::string("ip link set ") + IfB() + " up") != 0)
        throw std::runtime_error("cannot bring the veth pair up");
}

} // namespace talvex::test

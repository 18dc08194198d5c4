#pragma once
// Runs work in a child process while `folder` is read-only for it: as root through a read-only
// bind mount in a mount namespace of its own (root may write anywhere else), otherwise through
// the folder's permissions. Returns what the work returned, or nothing when the child failed
// (`status` then says how).
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace talvex::test {

inline std::optional<std::string> InReadOnlyFolder(const std::filesystem::path& folder,
                                                   const std::function<std::string()>& work, int* status = nullptr)
{
    namespace fs = std::filesystem;
    int fds[2];
    if (::pipe(fds) != 0)
        return std::nullopt;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        if (::geteuid() == 0) {
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
                ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                ::_exit(2);
        } else {
            fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
        }
        const std::string answer = work();
        if (::write(fds[1], answer.data(), answer.size()) < 0)
            ::_exit(3);
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string answer;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int childStatus = 0;
    ::waitpid(child, &childStatus, 0);
    fs::permissions(folder, fs::perms::owner_all);
    if (status)
        *status = childStatus;
    if (!WIFEXITED(childStatus) || WEXITSTATUS(childStatus) != 0)
        return std::nullopt;
    return answer;
}

} // namespace talvex::test

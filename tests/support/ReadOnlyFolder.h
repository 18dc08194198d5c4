#pragma once
// Runs work in a child process while `folder` is read-only for it: as root through a read-only
// bind mount in a mount namespace of its own (root may write anywhere else), otherwise through
// the folder's permissions. Returns what the work returned, or nothing when the child failed
// (`status` then says how).
#include "support/ChildAnswer.h"

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <filesystem>

namespace talvex::test {

inline std::optional<std::string> InReadOnlyFolder(const std::filesystem::path& folder,
                                                   const std::function<std::string()>& work, int* status = nullptr)
{
    namespace fs = std::filesystem;
    std::optional<std::string> answer = AnswerFromChild(
        [&] {
            if (::geteuid() != 0) {
                fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
                return true;
            }
            return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   ::mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
                   ::mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        },
        work, status);
    fs::permissions(folder, fs::perms::owner_all);
    return answer;
}

} // namespace talvex::test

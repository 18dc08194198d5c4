#pragma once
// Runs work in a child process on a "full disk": a file size limit of 0 makes every write to a
// regular file fail as a full disk does (EFBIG, no signal). Returns what the work returned, or
// nothing when the child failed.
#include "support/ChildAnswer.h"

#include <sys/resource.h>

#include <csignal>

namespace talvex::test {

inline std::optional<std::string> OnAFullDisk(const std::function<std::string()>& work)
{
    return AnswerFromChild(
        [] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{0, 0};
            return ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
        },
        work);
}

} // namespace talvex::test

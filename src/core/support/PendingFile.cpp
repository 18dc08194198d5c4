/*
 * Reserves a new file beside the target and renames it over the target on Commit; a non-empty
 * path_ means the object still owns that file and the destructor has to remove it.
 */
#include "core/support/PendingFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <system_error>
#include <unistd.h>

namespace talvex {

PendingFile::PendingFile(std::filesystem::path target) : target_(std::move(target))
{
    for (int n = 0; n < 100; ++n) {
        std::filesystem::path candidate = target_;
        candidate += n == 0 ? std::string(".part") : ".part" + std::to_string(n);
        // Exclusive: never over a file of the operator's.
        const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            ::close(fd);
            path_ = std::move(candidate);
            return;
        }
        // Only a taken name is worth another try; a missing folder would fail the next name in the
        // same way.
        if (errno != EEXIST) {
            error_ = std::strerror(errno);
            return;
        }
    }
    error_ = std::strerror(EEXIST);
}

PendingFile::~PendingFile()
{
    if (!path_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }
}

bool PendingFile::Commit()
{
    if (path_.empty())
        return false;
    std::error_code error;
    std::filesystem::rename(path_, target_, error);
    if (error) {
        error_ = error.message();
        return false;
    }
    // With path_ empty the destructor has nothing to remove, and a second Commit returns false.
    path_.clear();
    return true;
}

} // namespace talvex

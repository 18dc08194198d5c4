/*
 * Replaces a file's contents by writing a complete copy beside it and renaming that copy over the
 * target, so a reader opening the path gets either the old bytes or the new ones. The copy's name
 * is built from the target name, a mark, the process id and a shared counter; IsLeftTemporaryOf
 * recognises that pattern, so copies left by an interrupted run can be found and passed to a sweep
 * such as RemoveLeftFiles. LimitAccess separately narrows the permissions of an existing file.
 */
#include "platform/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace talvex {

namespace {

// Shared by all threads, so two writers in one process get different temporary names; the process
// id separates processes.
std::atomic<unsigned> g_counter{0};

// "<name>.tmp<pid>-<n>" is the copy that takes the file's place.
constexpr std::string_view kTemporaryMark = ".tmp";

bool WriteAll(int fd, std::string_view bytes)
{
    const char* p = bytes.data();
    std::size_t left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write may take fewer bytes than asked, so the loop goes on from the first unwritten
        // one.
        p += n;
        left -= static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

bool IsNoRoomError(int error)
{
    return error == ENOSPC || error == EDQUOT || error == EFBIG;
}

std::vector<std::filesystem::path> RemoveLeftFiles(const std::filesystem::path& folder,
                                                   const std::function<bool(const std::string&)>& isLeft)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    std::vector<fs::path> left;
    // Matches are gathered first and deleted afterwards, so the folder doesn't change under the
    // iterator. A folder that can't be opened gives an empty result.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code typeError;
        if (isLeft(it->path().filename().string()) && it->symlink_status(typeError).type() == fs::file_type::regular)
            left.push_back(it->path());
    }
    std::vector<fs::path> removed;
    for (const fs::path& file : left) {
        std::error_code removeError;
        if (fs::remove(file, removeError))
            removed.push_back(file);
    }
    return removed;
}

bool IsLeftTemporaryOf(std::string_view name, std::string_view target)
{
    if (name.size() <= target.size() + kTemporaryMark.size() || name.substr(0, target.size()) != target ||
        name.substr(target.size(), kTemporaryMark.size()) != kTemporaryMark)
        return false;
    // The size check above leaves at least one character here, which front() needs. For target
    // "a.txt", "a.txt.tmp41-0" leaves "41-0" and matches, while "a.txt.tmp" is rejected.
    const std::string_view rest = name.substr(target.size() + kTemporaryMark.size());
    return rest.front() >= '0' && rest.front() <= '9' && rest.find_first_not_of("0123456789-") == std::string_view::npos;
}

bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes, std::optional<mode_t> mode)
{
    struct stat old {};
    const bool replacing = ::stat(file.c_str(), &old) == 0;
    // A regular file only, and one that may be written: a write-protected file stays as it is.
    if (replacing && (!S_ISREG(old.st_mode) || ::access(file.c_str(), W_OK) != 0))
        return false;

    const mode_t createMode = mode ? (*mode & 0777) : 0666;
    std::string temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = file.string() + std::string(kTemporaryMark) + std::to_string(::getpid()) + "-" + std::to_string(g_counter++);
        // O_EXCL refuses a name that already exists, and the loop then tries the next number.
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    // The final permissions before the first byte, so that no one reads through wider ones.
    bool ok = true;
    if (mode)
        ok = ::fchmod(fd, *mode & 0777) == 0;
    else if (replacing)
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    if (ok)
        ok = WriteAll(fd, bytes);
    if (ok)
        ok = ::fsync(fd) == 0;
    // Close can report a late write error, so it must succeed before the rename.
    if (::close(fd) != 0)
        ok = false;
    if (ok)
        ok = ::rename(temp.c_str(), file.c_str()) == 0;
    if (!ok)
        ::unlink(temp.c_str());
    return ok;
}

bool LimitAccess(const std::filesystem::path& file, mode_t mode)
{
    // A link's target may be any file of the account's: it is never changed through the link.
    struct stat st {};
    if (::lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return false;
    const mode_t now = st.st_mode & 07777;
    // Bits are only taken away: 0644 limited to 0600 becomes 0600, but 0400 stays 0400 and needs
    // no chmod.
    const mode_t keep = now & (mode & 0777);
    return keep == now || ::chmod(file.c_str(), keep) == 0;
}

} // namespace talvex

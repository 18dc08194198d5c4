#include "platform/FolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace talvex {

namespace {

enum class Outcome { kTaken, kHeld, kNone };

void CloseIfOpen(int& fd)
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}

Outcome LockFolder(int fd)
{
    int rc = 0;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc == 0)
        return Outcome::kTaken;
    return errno == EWOULDBLOCK ? Outcome::kHeld : Outcome::kNone;
}

// The lock file, regular and never through a link. One that is made gets the rights to write it
// that the folder gives, whatever the umask: each user sharing the folder opens it for writing,
// and whoever may write the folder could replace the file anyway. `writable` is false for a file
// that may only be read.
int OpenLockFile(int folderFd, const char* name, bool& writable)
{
    constexpr int kFlags = O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY;
    int fd = -1;
    // A second try for a file removed between the two opens.
    for (int attempt = 0; attempt < 2 && fd < 0; ++attempt) {
        writable = true;
        fd = ::openat(folderFd, name, O_RDWR | O_CREAT | O_EXCL | kFlags, 0666);
        if (fd >= 0) {
            struct stat folder {};
            if (::fstat(folderFd, &folder) == 0)
                (void)::fchmod(fd, folder.st_mode & 0666);
            return fd;
        }
        if (errno != EEXIST)
            return -1;
        fd = ::openat(folderFd, name, O_RDWR | kFlags);
        if (fd < 0 && errno == EACCES) {
            writable = false;
            fd = ::openat(folderFd, name, O_RDONLY | kFlags);
        }
        if (fd < 0 && errno != ENOENT)
            return -1;
    }
    struct stat file {};
    if (fd >= 0 && (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode)))
        CloseIfOpen(fd);
    return fd;
}

// A record lock on the whole file: one for writing, or for reading where the file may only be
// read (that keeps a writer out and is kept out by one). Taken as an open file description's
// lock: NFS forwards it to the server as any record lock and SMB sends it as a byte-range lock,
// unless the folder is mounted to keep locks local, while a flock there stays on this computer
// (a folder's always, a file's on many kernels). Unlike a process's record lock it survives
// this process closing some other descriptor of the file, and a second holder in this process
// conflicts with it.
Outcome LockRecord(int fd, bool write)
{
    struct flock lock {};
    lock.l_type = write ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    int rc = 0;
    do
        rc = ::fcntl(fd, F_OFD_SETLK, &lock);
    while (rc != 0 && errno == EINTR);
    if (rc != 0 && errno == EINVAL) { // a kernel without them: the process's record lock
        do
            rc = ::fcntl(fd, F_SETLK, &lock);
        while (rc != 0 && errno == EINTR);
    }
    if (rc == 0)
        return Outcome::kTaken;
    return errno == EACCES || errno == EAGAIN ? Outcome::kHeld : Outcome::kNone;
}

} // namespace

FolderLock::~FolderLock()
{
    Release();
}

FolderLock::Result FolderLock::Take(const std::string& folder, const std::string& name)
{
    Release();
    // Read access is enough for the folder's lock: users who share the folder share it.
    int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return Result::kUnavailable;
    const Outcome onFolder = LockFolder(folderFd);
    if (onFolder == Outcome::kHeld) {
        CloseIfOpen(folderFd);
        return Result::kHeldElsewhere;
    }
    bool writable = false;
    int fileFd = OpenLockFile(folderFd, name.c_str(), writable);
    const Outcome onFile = fileFd < 0 ? Outcome::kNone : LockRecord(fileFd, writable);
    if (onFile == Outcome::kHeld) {
        CloseIfOpen(fileFd);
        CloseIfOpen(folderFd);
        return Result::kHeldElsewhere;
    }
    if (onFolder != Outcome::kTaken)
        CloseIfOpen(folderFd);
    if (onFile != Outcome::kTaken)
        CloseIfOpen(fileFd);
    folderFd_ = folderFd;
    fileFd_ = fileFd;
    return onFile == Outcome::kTaken && writable ? Result::kTaken : Result::kUnavailable;
}

void FolderLock::Release()
{
    CloseIfOpen(fileFd_);
    CloseIfOpen(folderFd_);
}

} // namespace talvex

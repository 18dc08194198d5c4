#pragma once
// A lock that one process at a time holds on a folder, made of two advisory locks the system
// drops with the process, so that a crash leaves no stale lock behind:
// - a lock on the folder itself, which no file's removal undoes;
// - a record lock on a file of the folder, opened for writing, which a network file system's
//   server sees: the clients of NFS and SMB take a folder's lock on their own computer only, so
//   that one alone keeps out no program on another computer sharing the folder.
// The file is made when missing and never removed: removed, it would let a second holder in.
#include <string>

namespace talvex {

class FolderLock {
public:
    enum class Result { kTaken, kHeldElsewhere, kUnavailable };

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock on `folder` through its file `name`. kHeldElsewhere while another holder has
    // either lock (nothing is held then); kUnavailable when the folder cannot be opened, or the
    // file cannot be made, opened for writing or locked (the folder's file system takes no locks):
    // what could be taken is held all the same, which keeps out a second holder on this computer.
    Result Take(const std::string& folder, const std::string& name);
    void Release();

private:
    int folderFd_ = -1;
    int fileFd_ = -1;
};

} // namespace talvex

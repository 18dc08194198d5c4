#pragma once
// A lock that one process at a time holds on a folder: an advisory lock on the folder itself,
// which the system drops with the process, so that a crash leaves no stale lock behind, and no
// file in it whose removal would let a second holder in.
#include <string>

namespace talvex {

class FolderLock {
public:
    enum class Result { kTaken, kHeldElsewhere, kUnavailable };

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock on `folder`. kHeldElsewhere while another holder has it; kUnavailable when
    // the folder cannot be opened or its file system takes no locks.
    Result Take(const std::string& folder);
    void Release();
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace talvex

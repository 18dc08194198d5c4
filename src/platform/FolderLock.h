#pragma once
// A lock that one process at a time holds on a folder: an advisory lock on a file in it, which
// the system drops with the process, so that a crash leaves no stale lock behind.
#include <string>

namespace talvex {

class FolderLock {
public:
    enum class Result { kTaken, kHeldElsewhere, kUnavailable };

    FolderLock() = default;
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // Takes the lock through the file `name` in `folder` (made when missing). kHeldElsewhere
    // while another holder has it; kUnavailable when the file can be neither made nor opened.
    Result Take(const std::string& folder, const std::string& name);
    void Release();
    bool Held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

} // namespace talvex

// The lock of a folder, which computers may share: the folder's own lock keeps out a second
// holder of this computer, the record lock of its file one that a network file system's server
// tells of (there a client takes the folder's lock for itself alone).
#include "platform/FolderLock.h"

#include "support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <linux/capability.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace talvex {
namespace {

namespace fs = std::filesystem;
using test::TempConfigDir;

constexpr const char* kName = ".Talvex2T.lock";

// A holder in a process of its own, holding one of the two locks only: the file's record lock,
// as a program on another computer shows itself here, or the folder's lock. It holds until it
// ends, and ends when its pipe closes.
class OtherHolder {
public:
    // kReader: a program that may only read the file (this process's rights over files given up).
    enum Kind { kRecordOnly, kFolderOnly, kReader };

    OtherHolder(const fs::path& folder, Kind kind)
    {
        int ready[2], go[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(go), 0);
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(ready[0]);
            ::close(go[1]);
            bool held = false;
            if (kind == kRecordOnly) {
                const int fd = ::open((folder / kName).c_str(), O_RDWR | O_CREAT, 0644);
                struct flock lock {};
                lock.l_type = F_WRLCK;
                lock.l_whence = SEEK_SET;
                held = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0;
            } else if (kind == kFolderOnly) {
                const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
                held = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            } else {
                __user_cap_header_struct head{_LINUX_CAPABILITY_VERSION_3, 0};
                __user_cap_data_struct caps[2]{};
                ::syscall(SYS_capget, &head, caps);
                caps[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
                ::syscall(SYS_capset, &head, caps);
                static FolderLock lock; // held until the process ends
                held = lock.Take(folder.string(), kName) == FolderLock::Result::kUnavailable;
            }
            const char answer = held ? '1' : '0';
            (void)!::write(ready[1], &answer, 1);
            char ignored;
            while (::read(go[0], &ignored, 1) < 0 && errno == EINTR) {
            }
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(go[0]);
        go_ = go[1];
        char answer = '0';
        while (::read(ready[0], &answer, 1) < 0 && errno == EINTR) {
        }
        ::close(ready[0]);
        held_ = answer == '1';
    }
    ~OtherHolder() { End(); }

    bool Held() const { return held_; }
    // Returns once the process is gone, and with it its lock.
    void End()
    {
        if (go_ < 0)
            return;
        ::close(go_);
        go_ = -1;
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }

private:
    pid_t pid_ = -1;
    int go_ = -1;
    bool held_ = false;
};

// Whether the folder's own lock is free: the refused holder or one that let go holds none.
bool FolderLockFree(const fs::path& folder)
{
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    const bool free = fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    if (fd >= 0)
        ::close(fd);
    return free;
}

// Either lock held elsewhere refuses the folder, the holder's end frees it again.
TEST(FolderLock, EitherLockHeldElsewhereRefusesTheFolderUntilItsHolderEnds)
{
    for (const OtherHolder::Kind kind : {OtherHolder::kRecordOnly, OtherHolder::kFolderOnly}) {
        SCOPED_TRACE(kind == OtherHolder::kRecordOnly ? "the file's record lock" : "the folder's lock");
        TempConfigDir dir;
        OtherHolder other(dir.Root(), kind);
        ASSERT_TRUE(other.Held());
        FolderLock lock;
        EXPECT_EQ(lock.Take(dir.Root().string(), kName), FolderLock::Result::kHeldElsewhere);
        if (kind == OtherHolder::kRecordOnly) {
            EXPECT_TRUE(FolderLockFree(dir.Root()));
        }
        other.End();
        EXPECT_EQ(lock.Take(dir.Root().string(), kName), FolderLock::Result::kTaken);
        EXPECT_FALSE(FolderLockFree(dir.Root()));
        // A second holder of this process, on either lock, is refused as well.
        FolderLock second;
        EXPECT_EQ(second.Take(dir.Root().string(), kName), FolderLock::Result::kHeldElsewhere);
        lock.Release();
        EXPECT_TRUE(FolderLockFree(dir.Root()));
        EXPECT_EQ(second.Take(dir.Root().string(), kName), FolderLock::Result::kTaken);
        second.Release();
        // The file stays: removed, it would let a second holder in beside a running one.
        EXPECT_TRUE(fs::is_regular_file(dir.Root() / kName));
    }
}

// The holder of a file that exists before it opens it too: the lock of one program's start
// keeps out the next one's.
TEST(FolderLock, AFileLeftByAnEarlierHolderIsLockedAgain)
{
    TempConfigDir dir;
    dir.Write(kName, "");
    {
        OtherHolder other(dir.Root(), OtherHolder::kRecordOnly);
        ASSERT_TRUE(other.Held());
        FolderLock lock;
        EXPECT_EQ(lock.Take(dir.Root().string(), kName), FolderLock::Result::kHeldElsewhere);
    }
    FolderLock lock;
    EXPECT_EQ(lock.Take(dir.Root().string(), kName), FolderLock::Result::kTaken);
}

// Whether a holder elsewhere keeps a record lock for writing out.
bool RecordLockFree(const fs::path& file)
{
    const int fd = ::open(file.c_str(), O_RDWR);
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    const bool free = fd >= 0 && ::fcntl(fd, F_SETLK, &lock) == 0;
    if (fd >= 0)
        ::close(fd);
    return free;
}

// A user who may only read the file shares the lock as a reader: told as no lock, since a second
// reader is not kept out, but a writer elsewhere is, until the reader ends.
TEST(FolderLock, AFileThatMayOnlyBeReadIsLockedForReading)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the reader gives up root's rights over files";
    TempConfigDir dir;
    const fs::path file = dir.Write(kName, "");
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    OtherHolder reader(dir.Root(), OtherHolder::kReader);
    ASSERT_TRUE(reader.Held());
    EXPECT_FALSE(RecordLockFree(file));
    FolderLock lock;
    EXPECT_EQ(lock.Take(dir.Root().string(), kName), FolderLock::Result::kHeldElsewhere);
    reader.End();
    EXPECT_TRUE(RecordLockFree(file));
    EXPECT_EQ(lock.Take(dir.Root().string(), kName), FolderLock::Result::kTaken);
}

// Where the file cannot be the lock, the folder is told as one that takes no lock; its own lock
// is held all the same, and nothing is written through a link.
TEST(FolderLock, AFileThatCannotBeLockedIsToldAsNoLockAndTheFolderLockIsKept)
{
    TempConfigDir dir;
    const fs::path target = dir.Write("elsewhere/target", "keep");
    struct Case {
        const char* what;
        void (*make)(const fs::path& lockFile, const fs::path& target);
    };
    const Case cases[] = {
        {"a folder", [](const fs::path& lockFile, const fs::path&) { fs::create_directory(lockFile); }},
        {"a link", [](const fs::path& lockFile, const fs::path& target) { fs::create_symlink(target, lockFile); }},
        {"a pipe", [](const fs::path& lockFile, const fs::path&) { ASSERT_EQ(::mkfifo(lockFile.c_str(), 0600), 0); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path folder = dir.Root() / c.what;
        fs::create_directory(folder);
        c.make(folder / kName, target);
        FolderLock lock;
        EXPECT_EQ(lock.Take(folder.string(), kName), FolderLock::Result::kUnavailable);
        EXPECT_FALSE(FolderLockFree(folder));
        FolderLock second;
        EXPECT_EQ(second.Take(folder.string(), kName), FolderLock::Result::kHeldElsewhere);
    }
    EXPECT_EQ(TempConfigDir::Read(target), "keep");
    FolderLock none;
    EXPECT_EQ(none.Take((dir.Root() / "missing").string(), kName), FolderLock::Result::kUnavailable);
}

// The file made by one user of a shared folder can be locked by the others: it may be written
// by whoever may write the folder, whatever the maker's umask.
TEST(FolderLock, AMadeFileMayBeWrittenByWhoeverMayWriteTheFolder)
{
    TempConfigDir dir;
    const fs::path shared = dir.Root() / "shared";
    fs::create_directory(shared);
    fs::permissions(shared, fs::perms::owner_all | fs::perms::group_all | fs::perms::others_read |
                                fs::perms::others_exec);
    const mode_t previous = ::umask(077);
    FolderLock lock;
    const FolderLock::Result result = lock.Take(shared.string(), kName);
    ::umask(previous);
    EXPECT_EQ(result, FolderLock::Result::kTaken);
    EXPECT_EQ(fs::status(shared / kName).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::group_write |
                  fs::perms::others_read);
}

} // namespace
} // namespace talvex

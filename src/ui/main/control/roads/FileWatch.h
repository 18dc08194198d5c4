#pragma once
// The watched folder without the toolkit: the raw events of the folder watcher settle into one
// change per save, and the settled changes reload the loaded program, re-import its drawing,
// load or offer new files, or work the folder through as a job queue, as "WatchFileMode" says.
// The window fills FileWatchPort and feeds the watcher's events; GUI thread only.
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace talvex {

// Milliseconds of a steady clock; tests put in one that they move.
using SettleClock = std::function<std::chrono::milliseconds()>;
SettleClock SteadySettleClock();

enum class FileEventKind { kCreated, kModified, kRenamedTo, kRemoved };

// A save writes many times, and editors often write a new file and rename it over the old one.
// A path's events count as one change once none came for the quiet time and the file's size
// and modification time stayed the same since the last look; a file that is gone by then (a
// temporary file renamed away, a deleted one) gives none.
class FileSettler {
public:
    static constexpr std::chrono::milliseconds kQuietTime{500};

    struct Change {
        std::string path;
        FileEventKind origin; // the first event: kCreated, kRenamedTo or kModified
    };

    explicit FileSettler(SettleClock clock);
    void Note(const std::string& path, FileEventKind kind);
    // The changes that settled since the last call, in the order their paths were first seen.
    std::vector<Change> Poll();
    bool IsPending(const std::string& path) const { return pending_.count(path) != 0; }
    bool Empty() const { return pending_.empty(); }
    void Clear() { pending_.clear(); }

private:
    struct Pending {
        std::uint64_t order = 0;
        FileEventKind origin = FileEventKind::kModified;
        std::chrono::milliseconds last{};
        std::optional<std::pair<std::uintmax_t, std::int64_t>> seen; // size, modification time
    };
    SettleClock clock_;
    std::map<std::string, Pending> pending_;
    std::uint64_t nextOrder_ = 0;
};

// What the watched folder needs of the main window.
class FileWatchPort {
public:
    virtual ~FileWatchPort() = default;
    virtual int WatchFileMode() = 0;
    // True, after telling the operator, while the machine runs.
    virtual bool IsMachineRunning() = 0;
    virtual bool AskYesNo(const std::string& caption, const std::string& text) = 0;
    // A load that succeeds calls WatchLoadedFile.
    virtual void LoadNcFile(const std::string& path) = 0;
    virtual void ImportDrawing(const std::string& path) = 0;
    // Watches this folder (and no other) for files created, changed, renamed and deleted.
    virtual void WatchFolder(const std::string& folder) = 0;
};

class FileWatch {
public:
    FileWatch(FileWatchPort& port, SettleClock clock);

    // The first time only: the state cleared, then the configured folder watched.
    void Start(const std::string& watchFileDir);
    bool IsStarted() const { return started_; }
    // Watches the configured folder, written with or without its final separator; the job queue
    // then looks for its first job file.
    void SetWatchedFolder(const std::string& folder);
    // After every load: the program, or its drawing when it was imported, is the watched file.
    // The job queue stays on its folder; it remembers whether the program is its job file.
    void WatchLoadedFile(const std::string& program, const std::string& source);
    // The next settled change, e.g. the program editor's own save, is not taken for another's.
    // The load after that save marks the file as it wrote it: only a change that leaves the
    // file so is ignored, whether its events came before the load or after it.
    void IgnoreNextFileEvent(bool ignore);

    // A raw event of the watcher.
    void OnFileEvent(const std::string& path, FileEventKind kind);
    // Acts on the changes that have settled; the window calls it while HasPending.
    void Tick();
    bool HasPending() const { return !settler_.Empty(); }

    // ---- job queue ---------------------------------------------------------------------------
    // The first regular, visible program file (IsProgramFileName) of the watched folder in name
    // order; files still being written are left for later.
    bool FindFirstJobFile();
    bool JobFileFound() const { return jobFileFound_; }
    // Idle time: loads the job file that the last search found, or the first one after it when
    // it is gone by now.
    void LoadWatchedFile();
    // After a run that ended without error: when the job file ran, it is deleted (unless it is
    // gone already or another file was saved under its name) and the next one loaded. True when
    // one was loaded.
    bool JobEnded();
    // After a run that went through no line of the job file: the file is kept, the operator told,
    // and the next job is not loaded until the kept file is removed or renamed away, or fixed in
    // place, which loads it again.
    void JobRanNoLine();

    const std::string& WatchedFolder() const { return watchedFolder_; }
    const std::string& WatchedFile() const { return watchedFile_; }
    bool WatchedIsSource() const { return watchedIsSource_; }
    const std::string& JobFileName() const { return jobFileName_; }

private:
    // Nothing when `folder` is no folder.
    void WatchFolder(const std::string& folder, bool configured);
    void OnSettled(const FileSettler::Change& change);
    void OnCreated(const std::string& path, int mode);
    void OnModified(int mode);
    bool Ask(const std::string& caption, const std::string& text);
    std::string JobPath() const;
    // Loads the file of the last search, searching again while the one found is gone and moving
    // aside one that cannot be loaded. True when one was loaded.
    bool LoadFoundJob();
    // Renames a job file to a hidden name the search skips; false when it stays.
    bool MoveJobAside(const std::string& path);

    // The file a job was loaded from: device, inode, size and modification time.
    struct FileIdentity {
        std::uint64_t device = 0, inode = 0;
        std::int64_t size = 0, seconds = 0, nanoseconds = 0;
        bool operator==(const FileIdentity&) const = default;
    };
    static std::optional<FileIdentity> IdentityOf(const std::string& path);

    FileWatchPort& port_;
    FileSettler settler_;
    bool started_ = false;
    std::string watchedFolder_;
    std::string watchedFile_;
    bool watchedIsSource_ = false;
    bool questionOpen_ = false;
    bool ignoreNextEvent_ = false;
    std::string ownWriteFile_; // the file as our own save left it, until a change of it settles
    std::optional<FileIdentity> ownWrite_;
    std::string jobFileName_;
    bool jobFileFound_ = false;
    std::string jobLoading_; // the job file being handed to the loader
    std::string jobLoaded_;  // the loaded program when it is the queue's job file
    bool jobKept_ = false;   // that job ran no line and waits to be fixed or removed
    std::optional<FileIdentity> jobLoadingIdentity_;
    std::optional<FileIdentity> jobLoadedIdentity_;
    bool loadingJob_ = false;
};

} // namespace talvex

#include "ui/main/control/roads/FileWatch.h"

#include "core/Logging.h"
#include "core/MessageList.h"
#include "core/ProgramConstants.h"
#include "core/Translate.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace talvex {

namespace fs = std::filesystem;

namespace {

constexpr int kLogWatch = 0x13;

// One spelling per file, so that an event's path and a loaded program's compare.
std::string WatchPathKey(const std::string& path)
{
    if (path.empty())
        return path;
    std::error_code error;
    const fs::path absolute = fs::absolute(fs::path(path), error);
    return (error ? fs::path(path) : absolute).lexically_normal().string();
}

std::optional<std::pair<std::uintmax_t, std::int64_t>> RegularFileStamp(const std::string& path)
{
    std::error_code error;
    if (!fs::is_regular_file(path, error))
        return std::nullopt;
    const std::uintmax_t size = fs::file_size(path, error);
    if (error)
        return std::nullopt;
    const auto time = fs::last_write_time(path, error);
    if (error)
        return std::nullopt;
    return std::make_pair(size, static_cast<std::int64_t>(time.time_since_epoch().count()));
}

} // namespace

SettleClock SteadySettleClock()
{
    return [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    };
}

// ---- settling --------------------------------------------------------------------------------

FileSettler::FileSettler(SettleClock clock) : clock_(std::move(clock)) {}

void FileSettler::Note(const std::string& path, FileEventKind kind)
{
    if (kind == FileEventKind::kRemoved) {
        pending_.erase(path);
        return;
    }
    auto [it, added] = pending_.try_emplace(path);
    Pending& pending = it->second;
    if (added) {
        pending.order = nextOrder_++;
        pending.origin = kind;
    } else if (kind == FileEventKind::kRenamedTo && pending.origin == FileEventKind::kModified) {
        // Renamed over a file that was being written: the rename is what happened to the name.
        pending.origin = kind;
    }
    pending.last = clock_();
}

std::vector<FileSettler::Change> FileSettler::Poll()
{
    const std::chrono::milliseconds now = clock_();
    std::vector<std::pair<std::uint64_t, Change>> settled;
    for (auto it = pending_.begin(); it != pending_.end();) {
        Pending& pending = it->second;
        const auto stamp = RegularFileStamp(it->first);
        if (!stamp) {
            it = pending_.erase(it);
            continue;
        }
        if (now - pending.last >= kQuietTime && pending.seen == stamp) {
            settled.push_back({pending.order, Change{it->first, pending.origin}});
            it = pending_.erase(it);
            continue;
        }
        // Still being written, or not looked at since the last event: look again later.
        if (pending.seen != stamp && pending.seen)
            pending.last = now;
        pending.seen = stamp;
        ++it;
    }
    std::sort(settled.begin(), settled.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<Change> changes;
    for (auto& [order, change] : settled)
        changes.push_back(std::move(change));
    return changes;
}

// ---- the watched folder ----------------------------------------------------------------------

FileWatch::FileWatch(FileWatchPort& port, SettleClock clock) : port_(port), settler_(std::move(clock)) {}

void FileWatch::Start(const std::string& watchFileDir)
{
    if (started_)
        return;
    started_ = true;
    jobFileFound_ = questionOpen_ = watchedIsSource_ = ignoreNextEvent_ = jobKept_ = false;
    ownWriteFile_.clear();
    ownWrite_.reset();
    watchedFolder_.clear();
    watchedFile_.clear();
    SetWatchedFolder(watchFileDir);
}

void FileWatch::SetWatchedFolder(const std::string& folder)
{
    // Written with or without its final separators: "/" itself keeps its one.
    const std::size_t end = folder.find_last_not_of("/\\");
    if (end == std::string::npos)
        WatchFolder(folder.substr(0, 1), true);
    else
        WatchFolder(folder.substr(0, end + 1), true);
}

void FileWatch::WatchFolder(const std::string& folder, bool configured)
{
    if (!started_ || folder.empty())
        return;
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return;
    watchedFolder_ = WatchPathKey(folder);
    settler_.Clear();
    port_.WatchFolder(watchedFolder_);
    LogMessage(kLogWatch, "Watching folder %s", watchedFolder_.c_str());
    if (configured && port_.WatchFileMode() == 4)
        jobFileFound_ = FindFirstJobFile();
}

void FileWatch::WatchLoadedFile(const std::string& program, const std::string& source)
{
    if (!started_)
        return;
    watchedIsSource_ = !source.empty();
    const std::string watched = WatchPathKey(watchedIsSource_ ? source : program);
    // Loaded after our own save: what the save wrote is known now, so its events need not be
    // the next ones, and those dropped with the folder's pending changes below leave no mark.
    ownWriteFile_.clear();
    ownWrite_.reset();
    if (ignoreNextEvent_) {
        ignoreNextEvent_ = false;
        ownWriteFile_ = WatchPathKey(program);
        ownWrite_ = IdentityOf(ownWriteFile_);
    }
    if (port_.WatchFileMode() == 4) {
        // The queue keeps to its folder; only its own job file is deleted after its run.
        jobLoaded_ = !jobLoading_.empty() && WatchPathKey(program) == jobLoading_ ? jobLoading_ : std::string();
        jobKept_ = false;
        jobLoadedIdentity_ = jobLoaded_.empty() ? std::nullopt : jobLoadingIdentity_;
        watchedFile_ = watched;
        return;
    }
    jobLoaded_.clear();
    WatchFolder(fs::path(watched).parent_path().string(), false);
    watchedFile_ = watched;
}

void FileWatch::IgnoreNextFileEvent(bool ignore)
{
    ignoreNextEvent_ = ignore;
    ownWriteFile_.clear();
    ownWrite_.reset();
}

void FileWatch::OnFileEvent(const std::string& path, FileEventKind kind)
{
    if (!started_ || path.empty())
        return;
    const std::string key = WatchPathKey(path);
    settler_.Note(key, kind);
    // The kept job removed or renamed away: the queue moves on to the next one.
    if (kind == FileEventKind::kRemoved && jobKept_ && key == jobLoaded_ && port_.WatchFileMode() == 4 &&
        !port_.IsMachineRunning()) {
        jobKept_ = false;
        LogMessage(kLogWatch, "Job queue: kept job %s gone", key.c_str());
        jobFileFound_ = FindFirstJobFile();
    }
}

void FileWatch::Tick()
{
    // A question's own event loop runs the timer again: what settles meanwhile is dropped.
    for (const FileSettler::Change& change : settler_.Poll())
        OnSettled(change);
}

bool FileWatch::Ask(const std::string& caption, const std::string& text)
{
    questionOpen_ = true;
    const bool yes = port_.AskYesNo(caption, text);
    questionOpen_ = false;
    return yes;
}

void FileWatch::OnSettled(const FileSettler::Change& change)
{
    const int mode = port_.WatchFileMode();
    if (mode == 0 || questionOpen_)
        return;
    if (ignoreNextEvent_) {
        ignoreNextEvent_ = false;
        LogMessage(kLogWatch, "Watched folder: own change of %s ignored", change.path.c_str());
        return;
    }
    if (ownWrite_ && change.path == ownWriteFile_) {
        const bool own = IdentityOf(change.path) == ownWrite_;
        ownWriteFile_.clear();
        ownWrite_.reset();
        if (own) {
            LogMessage(kLogWatch, "Watched folder: own change of %s ignored", change.path.c_str());
            return;
        }
    }
    // A save that renames a new file over the watched one changes the watched file; any other
    // name that appears is a new file.
    const bool watched = change.path == watchedFile_;
    if (change.origin == FileEventKind::kCreated || (change.origin == FileEventKind::kRenamedTo && !watched))
        OnCreated(change.path, mode);
    else if (watched)
        OnModified(mode);
}

void FileWatch::OnCreated(const std::string& path, int mode)
{
    if (mode == 4) {
        if (!port_.IsMachineRunning())
            jobFileFound_ = FindFirstJobFile();
        return;
    }
    if ((mode != 2 && mode != 3) || path == watchedFile_)
        return;
    if (port_.IsMachineRunning())
        return;
    if (mode == 2 &&
        !Ask(Translate("New NC-File received"),
             FormatTranslated("A new file was found:\n%s\nDo you want to load it?", path.c_str())))
        return;
    watchedFile_ = path;
    port_.LoadNcFile(path);
}

void FileWatch::OnModified(int mode)
{
    if (mode == 4) {
        // The kept job fixed in place (saved over or renamed over): look again, as for a new file.
        if (jobKept_ && !port_.IsMachineRunning())
            jobFileFound_ = FindFirstJobFile();
        return;
    }
    if (mode != 1 && mode != 3)
        return;
    if (port_.IsMachineRunning())
        return;
    const std::string file = watchedFile_;
    if (!watchedIsSource_) {
        if (mode == 1 && !Ask(Translate("File change notification"),
                              Translate("The currently loaded NC-File was changed.\n Do you want to reload it?")))
            return;
        port_.LoadNcFile(file);
        return;
    }
    if (mode == 3)
        return;
    if (Ask(Translate("File change notification"),
            Translate("The original drawing was changed. You want to start the\nimport again discarding the "
                      "currently loaded NC-File?")))
        port_.ImportDrawing(file);
}

// ---- job queue -------------------------------------------------------------------------------

bool FileWatch::FindFirstJobFile()
{
    jobFileFound_ = false;
    jobFileName_.clear();
    std::error_code error;
    fs::directory_iterator it(watchedFolder_, error);
    if (watchedFolder_.empty() || error)
        return false;
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(error)) {
        if (error)
            break;
        const std::string name = it->path().filename().string();
        std::error_code typeError;
        if (name.empty() || name[0] == '.' || !IsProgramFileName(name) || !it->is_regular_file(typeError) ||
            typeError)
            continue;
        if (settler_.IsPending(WatchPathKey(it->path().string())))
            continue;
        names.push_back(name);
    }
    if (names.empty())
        return false;
    jobFileName_ = *std::min_element(names.begin(), names.end());
    jobFileFound_ = true;
    return true;
}

std::string FileWatch::JobPath() const
{
    return (fs::path(watchedFolder_) / jobFileName_).string();
}

std::optional<FileWatch::FileIdentity> FileWatch::IdentityOf(const std::string& path)
{
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                        static_cast<std::int64_t>(info.st_size),
                        static_cast<std::int64_t>(info.st_mtim.tv_sec),
                        static_cast<std::int64_t>(info.st_mtim.tv_nsec)};
}

bool FileWatch::MoveJobAside(const std::string& path)
{
    // Hidden, so the search skips it; a number keeps an earlier one of the same name.
    const fs::path from(path);
    if (!IdentityOf(path))
        return true; // gone meanwhile
    const std::string base = "." + from.filename().string() + ".failed";
    std::error_code error;
    for (int n = 1; n <= 100; ++n) {
        const fs::path to = from.parent_path() / (n == 1 ? base : base + "-" + std::to_string(n));
        if (fs::exists(to, error) || error)
            continue;
        fs::rename(from, to, error);
        if (error)
            break;
        Print(FormatTranslated("Job queue: %s cannot be loaded; it was renamed to %s", path.c_str(),
                               to.filename().string().c_str()));
        return true;
    }
    LogMessage(kLogAlways | 1, "Job queue: cannot move %s aside: %s", path.c_str(), error.message().c_str());
    Print(FormatTranslated("Job queue stopped: %s cannot be loaded", path.c_str()));
    return false;
}

bool FileWatch::LoadFoundJob()
{
    // The loader's boxes run the event loop, whose idle time would load the same file again.
    if (loadingJob_)
        return false;
    loadingJob_ = true;
    bool loaded = false;
    // Each round takes one name out of the folder's list; the bound is for a file system that
    // lists a file it cannot look at.
    for (int round = 0; jobFileFound_ && round < 1000; ++round) {
        jobFileFound_ = false;
        const std::string path = JobPath();
        const std::optional<FileIdentity> identity = IdentityOf(path);
        if (identity) {
            // Only a load that succeeds reaches WatchLoadedFile; a failed one leaves the program.
            const std::string before = jobLoaded_;
            const std::optional<FileIdentity> beforeIdentity = jobLoadedIdentity_;
            jobLoaded_.clear();
            jobLoading_ = WatchPathKey(path);
            jobLoadingIdentity_ = identity;
            port_.LoadNcFile(path);
            loaded = !jobLoaded_.empty();
            jobLoading_.clear();
            jobLoadingIdentity_.reset();
            if (!loaded) {
                jobLoaded_ = before;
                jobLoadedIdentity_ = beforeIdentity;
            }
            // Left first in the folder, a file that cannot be loaded would block the queue.
            if (loaded || !MoveJobAside(path))
                break;
        }
        FindFirstJobFile();
    }
    jobFileFound_ = false;
    loadingJob_ = false;
    return loaded;
}

void FileWatch::LoadWatchedFile()
{
    if (jobFileFound_)
        LoadFoundJob();
}

bool FileWatch::JobEnded()
{
    if (port_.WatchFileMode() != 4 || jobLoaded_.empty())
        return false;
    const std::string done = jobLoaded_;
    const std::optional<FileIdentity> ran = jobLoadedIdentity_;
    jobLoaded_.clear();
    jobLoadedIdentity_.reset();
    const std::optional<FileIdentity> now = IdentityOf(done);
    if (!now) {
        LogMessage(kLogWatch, "Job queue: %s done, already removed", done.c_str());
    } else if (now != ran) {
        // A new job saved under the same name: it runs next.
        LogMessage(kLogWatch, "Job queue: %s done, the file saved under its name meanwhile is kept",
                   done.c_str());
    } else {
        std::error_code error;
        fs::remove(done, error);
        if (error) {
            // Left in place it would be found and run again.
            LogMessage(kLogAlways | 1, "Job queue: cannot delete %s: %s", done.c_str(),
                       error.message().c_str());
            return false;
        }
        LogMessage(kLogWatch, "Job queue: %s done", done.c_str());
    }
    // The next one is loaded now, not again at idle time.
    return FindFirstJobFile() && LoadFoundJob();
}

void FileWatch::JobRanNoLine()
{
    if (port_.WatchFileMode() != 4 || jobLoaded_.empty())
        return;
    LogMessage(kLogWatch, "Job queue: %s ran no line, kept", jobLoaded_.c_str());
    jobKept_ = true;
    Print(FormatTranslated("Job queue: %s ran no line, so it was kept and the next job is not loaded; fix or "
                           "remove the file to move on",
                           jobLoaded_.c_str()));
}

} // namespace talvex

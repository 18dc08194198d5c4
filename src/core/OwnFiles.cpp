#include "core/OwnFiles.h"

#include "core/Directories.h"

#include <filesystem>
#include <sys/stat.h>

namespace talvex {

namespace fs = std::filesystem;

namespace {

fs::path ResolvedOwnPath(const fs::path& path)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(path, error);
    if (error)
        return path.lexically_normal();
    const fs::path resolved = fs::weakly_canonical(absolute, error);
    return error ? absolute.lexically_normal() : resolved;
}

// True when the resolved `path` lies in the resolved `folder` or below it.
bool LiesInOwnFolder(const fs::path& path, const std::string& folder)
{
    if (folder.empty())
        return false;
    const fs::path f = ResolvedOwnPath(folder);
    auto pi = path.begin();
    for (auto fi = f.begin(); fi != f.end(); ++fi, ++pi) {
        if (fi->empty())
            continue; // a trailing separator
        if (pi == path.end() || *pi != *fi)
            return false;
    }
    return true;
}

bool IsOwnDataName(const fs::path& name)
{
    const std::string text = name.string();
    return text == kLogFileName || text == kLogTempName || text == kTeachLogName || text == kInstanceLockName ||
           text == kFolderLockName ||
           name.extension() == kIconSettingsExtension;
}

bool SameOwnFile(const struct stat& target, const fs::path& other)
{
    struct stat info {};
    return ::stat(other.c_str(), &info) == 0 && info.st_dev == target.st_dev && info.st_ino == target.st_ino;
}

// Whether one of the files of `folder` (below it too when `deep`) that `own` accepts is the
// target itself.
template <class Iterator, class Accept>
bool OwnFolderHolds(const std::string& folder, const struct stat& target, Accept own)
{
    if (folder.empty())
        return false;
    std::error_code error;
    Iterator it(folder, fs::directory_options::skip_permission_denied, error);
    for (; !error && it != Iterator(); it.increment(error))
        if (own(it->path()) && SameOwnFile(target, it->path()))
            return true;
    return false;
}

} // namespace

bool IsProgramOwnFile(const std::string& path)
{
    const fs::path resolved = ResolvedOwnPath(path);
    const std::string config = GetConfigDir();
    const std::string macros = GetMacroDir();
    const std::string data = GetUserDataDir();
    for (const std::string& folder : {config, GetBackupDir(), macros})
        if (LiesInOwnFolder(resolved, folder))
            return true;
    if (resolved.parent_path() == ResolvedOwnPath(data) && IsOwnDataName(resolved.filename()))
        return true;
    // A hard link has a path of its own, and a file of the folders may itself be a link to the
    // target: the file that would be written is compared with each of the program's files.
    struct stat target {};
    if (::stat(path.c_str(), &target) != 0)
        return false;
    const auto any = [](const fs::path&) { return true; };
    return OwnFolderHolds<fs::recursive_directory_iterator>(config, target, any) ||
           OwnFolderHolds<fs::directory_iterator>(macros, target, any) ||
           OwnFolderHolds<fs::directory_iterator>(data, target,
                                                  [](const fs::path& file) { return IsOwnDataName(file.filename()); });
}

} // namespace talvex

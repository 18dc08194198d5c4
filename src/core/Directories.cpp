/*
 * Works out where the program keeps its configuration, user data, resources and temporary files,
 * and tests whether those folders can be used. Most paths are built on demand from the
 * configuration or the resources folder, each of which an environment variable can override. The
 * macro and icon folders are stored relative to the configuration folder where they lie near it
 * and are resolved again on each read. TakeConfigFolder records the identity of the configuration
 * folder, and ConfigFolderMoved later compares the path against it. Two separate mutexes guard the
 * stored folders and the taken one.
 */
#include "core/Directories.h"

#include "core/Logging.h"
#include "core/MessageBoxHook.h"
#include "core/Translate.h"
#include "platform/AtomicFile.h"
#include "platform/PlatformShell.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <mutex>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace talvex {

namespace fs = std::filesystem;

namespace {

// A variable that is set but empty counts as unset.
std::string EnvFolder(const char* name)
{
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : std::string();
}

std::string WithoutTrailingSeparator(std::string s)
{
    // The size test keeps the root: "/opt/x//" becomes "/opt/x", while "/" stays.
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

bool IsWritableFolder(const fs::path& dir)
{
    std::error_code ec;
    // Creating a file in a folder needs search permission as well as write permission.
    return fs::is_directory(dir, ec) && ::access(dir.c_str(), W_OK | X_OK) == 0;
}

// Held just while the two strings below are copied or replaced; paths are resolved outside it,
// because that may touch the disk.
std::mutex g_foldersMutex;
std::string g_macroDir = "macros";
std::string g_iconDir = "icons";

// The configuration folder as taken: its path and the folder it named then, kept open so that
// its number is not given to a folder made anew under the path.
struct TakenFolder {
    std::string path;
    int fd = -1;
};
// Guards g_taken. It is not recursive and GetConfigDir may lock it through IsTaken, so
// GetConfigDir must not be called while it is held.
std::mutex g_takenMutex;
std::optional<TakenFolder> g_taken;

// The caller holds g_takenMutex. The descriptor is closed here, since TakenFolder has no
// destructor that would do it.
void ForgetTaken()
{
    if (g_taken && g_taken->fd >= 0)
        ::close(g_taken->fd);
    g_taken.reset();
}

bool IsTaken(const std::string& path)
{
    std::lock_guard lock(g_takenMutex);
    return g_taken && g_taken->path == path;
}

} // namespace

// Errors from creating the folders are ignored: the writability test decides about the first one,
// and the user folder is returned without a test, so its problems show up later in
// ConfigFolderProblem or TestFolder.
fs::path ChooseConfigDir(const fs::path& machineWide, const fs::path& userFolder, bool& fellBack)
{
    std::error_code ec;
    fs::create_directories(machineWide, ec);
    if (IsWritableFolder(machineWide)) {
        fellBack = false;
        return machineWide;
    }
    fellBack = true;
    fs::create_directories(userFolder, ec);
    return userFolder;
}

// The environment variable is read on each call and wins over the default, which is chosen once
// per process.
std::string GetConfigDir()
{
    if (std::string env = EnvFolder(kConfigDirEnv); !env.empty()) {
        // Created like the default folder; one that cannot be is named when its files fail.
        // Once taken, a folder under its name would be a new one, that the next start takes for
        // a first start: the taken one may have been moved.
        std::string folder = WithoutTrailingSeparator(std::move(env));
        if (!IsTaken(folder)) {
            std::error_code ec;
            fs::create_directories(folder, ec);
        }
        return folder;
    }
    // Initialized once, even with several threads calling: the fallback is logged a single time,
    // and the choice does not change if the rights on the machine-wide folder change later.
    static const std::string chosen = [] {
        bool fellBack = false;
        const fs::path user = XdgConfigHome() / "talvex";
        const fs::path dir = ChooseConfigDir(kMachineConfigDir, user, fellBack);
        if (fellBack)
            LogMessage(0x12, "Configuration folder %s cannot be created or written; using %s", kMachineConfigDir,
                       dir.c_str());
        return dir.string();
    }();
    return chosen;
}

void TakeConfigFolder()
{
    {
        // Taken anew: a missing folder is made as before the first take.
        std::lock_guard lock(g_takenMutex);
        // Must come before GetConfigDir, which does not create a folder that still counts as
        // taken. The block ends first so that the mutex is free for that call.
        ForgetTaken();
    }
    const std::string path = GetConfigDir();
    // O_PATH gives a handle that identifies the folder without needing read permission on it,
    // which is enough for fstat. O_CLOEXEC keeps it from being passed on to programs started
    // later.
    const int fd = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    // Nothing is taken then, and ConfigFolderMoved reports no move.
    if (fd < 0)
        return;
    std::lock_guard lock(g_takenMutex);
    g_taken = TakenFolder{path, fd};
}

// Compares device and inode number, not names: if the folder is renamed and a new one made under
// the old path, the inode differs and the result is false. A symbolic link at the path is
// followed, and a failing fstat or stat also gives false.
bool PathNamesHeldFolder(const std::string& path, int heldFolder)
{
    struct stat held {};
    struct stat now {};
    return ::fstat(heldFolder, &held) == 0 && ::stat(path.c_str(), &now) == 0 && S_ISDIR(now.st_mode) &&
           now.st_dev == held.st_dev && now.st_ino == held.st_ino;
}

// Returns the message for the user, or an empty string when no folder was taken or the path still
// names the taken one.
std::string ConfigFolderMoved()
{
    std::lock_guard lock(g_takenMutex);
    if (!g_taken)
        return std::string();
    if (PathNamesHeldFolder(g_taken->path, g_taken->fd))
        return std::string();
    return FormatTranslated("The configuration folder %s has been moved or removed while the program was "
                            "running: nothing is written there any more.",
                            g_taken->path.c_str());
}

// Empty when the folder exists or could be created just now; otherwise the translated reason. The
// call may therefore create the folder as a side effect.
std::string ConfigFolderProblem()
{
    const fs::path folder = GetConfigDir();
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return std::string();
    if (fs::exists(folder, ec))
        return FormatTranslated("The configuration folder %s is not a folder but a file.", folder.c_str());
    fs::create_directories(folder, ec);
    if (!ec)
        return std::string();
    // A file where a folder of the path belongs says more than the system's "Not a directory".
    std::string reason = ec.message();
    // Climbs to the nearest parent that exists and stops there, because whatever lies above an
    // existing entry must be a folder. For "/a/f/b/c" with "/a/f" a file, "/a/f/b" does not exist,
    // then "/a/f" is found and named as the reason. The root is its own parent, which ends the
    // loop.
    for (fs::path above = folder.parent_path(); !above.empty() && above != above.parent_path();
         above = above.parent_path()) {
        std::error_code statusEc;
        const fs::file_status status = fs::status(above, statusEc);
        if (fs::exists(status)) {
            if (!fs::is_directory(status))
                reason = FormatTranslated("%s is a file.", above.c_str());
            break;
        }
    }
    return FormatTranslated("The configuration folder %s cannot be created: %s", folder.c_str(), reason.c_str());
}

// Ends in a separator, like the backup and help folders below, so a file name can be appended
// directly.
std::string GetDefaultsDir()
{
    return GetConfigDir() + "/defaults/";
}

std::string GetBackupDir()
{
    return GetConfigDir() + "/backup/";
}

std::string GetHelpDir()
{
    return GetConfigDir() + "/Help/";
}

std::string GetUserDataDir()
{
    if (std::string env = EnvFolder(kDataDirEnv); !env.empty())
        return WithoutTrailingSeparator(std::move(env));
    return (XdgDataHome() / "talvex").string();
}

// Tries the environment variable, then the share folder next to the executable's folder, then the
// executable's folder itself. An executable in /usr/bin leads to /usr/share/talvex if that folder
// exists.
std::string GetResourcesDir()
{
    if (std::string env = EnvFolder(kResourcesDirEnv); !env.empty())
        return WithoutTrailingSeparator(std::move(env));
    const fs::path exeDir = GetExecutableDir();
    const fs::path installed = (exeDir / ".." / "share" / "talvex").lexically_normal();
    std::error_code ec;
    if (fs::is_directory(installed, ec))
        return WithoutTrailingSeparator(installed.string());
    return exeDir.string();
}

// An empty name gives the resources folder itself. The result has no trailing separator; callers
// that want one add it.
std::string GetResourcesSubdir(std::string_view name)
{
    fs::path p = GetResourcesDir();
    if (!name.empty())
        p /= std::string(name);
    return WithoutTrailingSeparator(p.lexically_normal().string());
}

std::string GetImagesDir()
{
    return GetResourcesSubdir("images") + "/";
}

std::string GetLanguageDir()
{
    return GetResourcesSubdir("lang");
}

std::string GetToolsDir()
{
    return GetResourcesSubdir("tools");
}

std::string GetStlDir()
{
    return GetResourcesSubdir("stl");
}

std::string GetUpdateDir()
{
    return GetResourcesSubdir("update") + "/";
}

// Accepts both kinds of separator, so "jobs\part.nc" and "jobs/part.nc" both give "part.nc"; a
// path ending in a separator gives an empty name.
std::string BareFileName(std::string_view path)
{
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string GetTempDir()
{
    std::error_code ec;
    const fs::path p = fs::temp_directory_path(ec);
    // The lookup fails, for example, when the environment names a temp folder that does not exist.
    return ec ? std::string("/tmp") : WithoutTrailingSeparator(p.string());
}

std::string GetExecutablePath()
{
    return ExecutablePath().string();
}

std::string GetExecutableDir()
{
    const std::string path = GetExecutablePath();
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Resolved on each call, so a relative entry follows the configuration folder of the moment.
std::string GetMacroDir()
{
    std::string stored;
    {
        std::lock_guard lock(g_foldersMutex);
        stored = g_macroDir;
    }
    return MakeConfigAbsolute(stored);
}

std::string GetIconDir()
{
    std::string stored;
    {
        std::lock_guard lock(g_foldersMutex);
        stored = g_iconDir;
    }
    return MakeConfigAbsolute(stored);
}

void SetMacroDir(std::string_view folder)
{
    // Converted before the lock is taken, as GetConfigDir may create folders and write to the log.
    std::string stored = MakeConfigRelative(folder);
    std::lock_guard lock(g_foldersMutex);
    g_macroDir = std::move(stored);
}

void SetIconDir(std::string_view folder)
{
    std::string stored = MakeConfigRelative(folder);
    std::lock_guard lock(g_foldersMutex);
    g_iconDir = std::move(stored);
}

// Shortens an absolute path to one relative to the configuration folder when at most two folders,
// ".." included, lie on the way; otherwise the path comes back unchanged. With the configuration
// in /c/t, "/c/t/macros/a.nc" has one folder and becomes "macros/a.nc", while "/c/x/y/a.nc" needs
// "..", "x" and "y" and stays absolute. The work is purely lexical, so the path need not exist.
std::string MakeConfigRelative(std::string_view path)
{
    const fs::path p{std::string(path)};
    if (!p.is_absolute())
        return std::string(path);
    // A path ending in a separator names its last folder as a folder, not as a file name.
    const bool trailing = path.size() > 1 && path.back() == '/';
    const fs::path base = fs::path(GetConfigDir()).lexically_normal();
    const fs::path rel = fs::path(WithoutTrailingSeparator(std::string(path))).lexically_normal().lexically_relative(base);
    // No relative form exists, for instance when the configuration folder itself is given as a
    // relative path.
    if (rel.empty())
        return std::string(path);
    if (rel == ".")
        return trailing ? "./" : ".";
    int folders = 0;
    for (const fs::path& part : rel) {
        (void)part;
        ++folders;
    }
    if (!trailing)
        --folders; // the last component is the name, not a folder
    if (folders > 2)
        return std::string(path);
    return rel.string() + (trailing ? "/" : "");
}

// Counterpart of MakeConfigRelative; absolute paths pass through unchanged, and "." and ".." parts
// are folded without looking at the disk.
std::string MakeConfigAbsolute(std::string_view path)
{
    const fs::path p{std::string(path)};
    if (p.is_absolute())
        return std::string(path);
    return (fs::path(GetConfigDir()) / p).lexically_normal().string();
}

// Replaces an empty entry, or one that leads back to the configuration folder, by the fallback.
// The key serves the log line alone.
std::string UsableSubFolder(const std::string& stored, const char* key, const char* fallback)
{
    if (stored.empty())
        return fallback;
    std::error_code ec1, ec2;
    // Links and ".." are resolved on both sides, so that "macros/.." or a link to the
    // configuration folder is recognised too. If either side cannot be resolved, the stored value
    // is kept.
    const fs::path folder = fs::weakly_canonical(MakeConfigAbsolute(stored), ec1);
    const fs::path config = fs::weakly_canonical(GetConfigDir(), ec2);
    if (ec1 || ec2 || folder != config)
        return stored;
    LogMessage(kLogAlways | 3, "%s=%s is the configuration folder itself: %s taken", key, stored.c_str(), fallback);
    return fallback;
}

// True once the viewer has been started; each failure shows a message box before false is
// returned.
bool OpenManual(const std::string& path)
{
    std::string text;
    switch (OpenWithDefaultProgram(path)) {
    case OpenResult::Started:
        return true;
    case OpenResult::NotFound:
    case OpenResult::AccessDenied:
        text = Translate("The manual could not be found or is damaged.\nPlease try to reinstall.") + " (" + path + ")";
        break;
    case OpenResult::OutOfMemory:
        text = Translate("Your system is running out of memory.\nCannot open the manual.");
        break;
    case OpenResult::NoHandler:
        text = Translate("There is no PDF-Reader installed on this computer.");
        break;
    case OpenResult::OtherFailure:
        text = Translate("Unknown Error occured. Cannot open the manual.") + "\n(" + path + ")";
        break;
    }
    ShowMessageBox(Translate("Error opening manual"), text);
    return false;
}

// Returns false and fills error, if given, when there is no desktop folder or the launcher cannot
// be written; error is left alone on success.
bool CreateDesktopShortcut(std::string_view name, const std::string& target, std::string_view description,
                           const std::string& workDir, std::string_view arguments, std::string* error)
{
    const std::optional<fs::path> desktop = DesktopDir();
    if (!desktop) {
        if (error)
            *error = FormatTranslated("There is no desktop folder %s.", DesktopDirPath().c_str());
        return false;
    }
    // A Windows-style ".lnk" name becomes a launcher of the same name.
    fs::path file = *desktop / std::string(name);
    // "Mill.lnk" becomes "Mill.desktop", and the launcher gets the title "Mill".
    if (file.extension() != ".desktop")
        file.replace_extension(".desktop");
    const bool ok = WriteDesktopLauncher(file, file.stem().string(), target, description, workDir, arguments);
    if (!ok) {
        LogMessage(0x11, "Desktop shortcut %s could not be written", file.c_str());
        if (error)
            *error = FormatTranslated("The launcher %s could not be written.", file.c_str());
    }
    return ok;
}

bool TestFolderAccess(const std::string& folder)
{
    return TestFolder(folder) == FolderTest::kUsable;
}

// Proves the rights by doing the work: creates a file, writes a line, reads it back and removes
// it. A lack of space is told apart from missing rights, so that the user gets the right advice.
FolderTest TestFolder(const std::string& folder)
{
    static constexpr std::string_view kLine = "Testmessage to check file system rights.";
    // A name of its own: two instances (or another user's file in /tmp) sharing one
    // test file would remove it under each other and report a folder as unusable.
    std::string name = (fs::path(folder) / "Testfile-XXXXXX.tst").string();
    // Fills in the X's inside name and creates the file in one step; 4 is the length of ".tst",
    // which stays as it is.
    const int fd = mkstemps(name.data(), 4);
    if (fd < 0)
        return IsNoRoomError(errno) ? FolderTest::kFull : FolderTest::kNoRights;
    const fs::path file = name;
    // Whatever fails on the way (a full disk), the test file goes again.
    const std::string line = std::string(kLine) + '\n';
    int writeError = 0;
    // fsync pushes the data out, so that a full disk shows up here and not after the test has
    // passed. EIO stands in when errno is 0, because a zero writeError means success below.
    if (::write(fd, line.data(), line.size()) != static_cast<ssize_t>(line.size()) || ::fsync(fd) != 0)
        writeError = errno == 0 ? EIO : errno;
    // An earlier error is kept, as it is the cause.
    if (::close(fd) != 0 && writeError == 0)
        writeError = errno;
    const bool written = writeError == 0;
    std::string first;
    bool readBack = false;
    if (written) {
        std::ifstream in(file, std::ios::binary);
        readBack = in && std::getline(in, first);
    }
    std::error_code ec;
    const bool removed = fs::remove(file, ec);
    // Checked after the removal, so the test file is gone on this path as well.
    if (IsNoRoomError(writeError))
        return FolderTest::kFull;
    // A folder where files can be written but not deleted does not count as usable.
    return readBack && first == kLine && removed ? FolderTest::kUsable : FolderTest::kNoRights;
}

// Tests all five folders without stopping at the first failure. Text is appended to report and
// full, so the caller starts with empty strings if it wants just this result.
bool CheckFolderRights(std::string& report, std::string* full)
{
    const std::pair<std::string, const char*> folders[] = {
        {GetConfigDir(), "Parameter File Folder has no access rights.\n"},
        {GetMacroDir(), "Macrco File Folder has no access rights.\n"},
        {GetUserDataDir(), "Logfile Folder has no access rights.\n"},
        {GetBackupDir(), "Backup Folder has no access rights.\n"},
        {GetTempDir(), "Tempfile Folder has no access rights.\n"},
    };
    bool ok = true;
    for (const auto& [folder, line] : folders) {
        const FolderTest test = TestFolder(folder);
        if (test == FolderTest::kUsable)
            continue;
        // Without a list for full folders, a full one is reported with the access rights line, so
        // that no failure goes unmentioned.
        if (test == FolderTest::kFull && full)
            *full += folder + "\n";
        else
            report += Translate(line);
        ok = false;
    }
    return ok;
}

} // namespace talvex

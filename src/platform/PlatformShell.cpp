/*
 * Connects the program to the user's desktop: it finds the home, configuration, data and desktop
 * folders, opens documents with the default viewer and writes launcher files. The folder functions
 * build on HomeDir, each preferring an environment variable or setting where there is a usable
 * one. Opening goes through a replaceable opener guarded by a mutex, and without one RealOpen
 * starts xdg-open as a detached child. Launcher text passes through two escaping helpers before it
 * is written atomically.
 */
#include "platform/PlatformShell.h"

#include "platform/AtomicFile.h"
#include "platform/ChildProcess.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace talvex {

namespace fs = std::filesystem;

namespace {

std::mutex g_openerMutex;
DocumentOpener g_opener;

// Tries the folders of PATH in order and returns the first match. An empty entry is skipped, not
// read as the current folder: /a::/b tries /a and then /b. An unset or empty PATH is replaced by
// the three usual folders.
std::optional<fs::path> FindOnPath(const char* program)
{
    const char* path = std::getenv("PATH");
    std::string_view dirs = path && *path ? path : "/usr/local/bin:/usr/bin:/bin";
    while (!dirs.empty()) {
        const std::size_t colon = dirs.find(':');
        const std::string_view dir = dirs.substr(0, colon);
        dirs = colon == std::string_view::npos ? std::string_view() : dirs.substr(colon + 1);
        if (dir.empty())
            continue;
        const fs::path candidate = fs::path(dir) / program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

OpenResult RealOpen(const fs::path& document)
{
    struct stat st {};
    // Checked before the start because nothing waits for the viewer: its own failure to find or
    // read the document would not come back as a result.
    if (::stat(document.c_str(), &st) != 0)
        return errno == EACCES ? OpenResult::AccessDenied
               : (errno == ENOENT || errno == ENOTDIR) ? OpenResult::NotFound
                                                       : OpenResult::OtherFailure;
    if (::access(document.c_str(), R_OK) != 0)
        return OpenResult::AccessDenied;
    const std::optional<fs::path> opener = FindOnPath("xdg-open");
    if (!opener)
        return OpenResult::NoHandler;

    // The viewer runs in a session of its own and is left to run: nothing waits for it.
    ChildOptions options;
    options.input = options.output = options.error = ChildOptions::kNull;
    options.newSession = true;
    pid_t pid = 0;
    const int started = StartChild({opener->string(), document.string()}, options, pid);
    if (started != 0)
        return started == ENOMEM || started == EAGAIN ? OpenResult::OutOfMemory : OpenResult::OtherFailure;
    LeaveChild(pid);
    return OpenResult::Started;
}

// Quoting of one argument of an Exec line of a desktop entry.
std::string QuoteExecArg(std::string_view s)
{
    // A percent sign is doubled because Exec lines use it to begin field codes; the other special
    // characters get a backslash. So a$b% becomes "a\$b%%", quotes included.
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        if (c == '%')
            out += '%';
        out += c;
    }
    return out + "\"";
}

// A value of a desktop entry is one line; escapes as the format defines them.
std::string EntryValue(std::string_view s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\\': out += "\\\\"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

// Empty when the link cannot be read.
fs::path ExecutablePath()
{
    std::error_code ec;
    fs::path p = fs::read_symlink("/proc/self/exe", ec);
    return ec ? fs::path() : p;
}

fs::path HomeDir()
{
    if (const char* home = std::getenv("HOME"); home && *home)
        return fs::path(home);
    // Without a usable HOME the user database answers, and the root folder is the last resort.
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        return fs::path(pw->pw_dir);
    return fs::path("/");
}

fs::path XdgConfigHome()
{
    // The base directory rules accept absolute paths only, so a relative or empty value falls back
    // to the default.
    if (const char* v = std::getenv("XDG_CONFIG_HOME"); v && *v == '/')
        return fs::path(v);
    return HomeDir() / ".config";
}

fs::path XdgDataHome()
{
    if (const char* v = std::getenv("XDG_DATA_HOME"); v && *v == '/')
        return fs::path(v);
    return HomeDir() / ".local" / "share";
}

fs::path DesktopDirPath()
{
    fs::path desktop = HomeDir() / "Desktop";
    // user-dirs.dirs holds lines such as XDG_DESKTOP_DIR="$HOME/Schreibtisch".
    std::ifstream dirs(XdgConfigHome() / "user-dirs.dirs");
    std::string line;
    // Reading goes on after a match, so the last usable entry wins. With the home /home/u,
    // $HOME/Schreibtisch loses its first 5 characters and becomes /home/u/Schreibtisch. A value
    // that starts with neither $HOME nor a slash changes nothing.
    while (std::getline(dirs, line)) {
        const std::string_view prefix = "XDG_DESKTOP_DIR=\"";
        if (line.rfind(prefix, 0) != 0)
            continue;
        std::string value = line.substr(prefix.size());
        if (const std::size_t end = value.rfind('"'); end != std::string::npos)
            value.erase(end);
        if (value.rfind("$HOME", 0) == 0)
            desktop = HomeDir().string() + value.substr(5);
        else if (!value.empty() && value[0] == '/')
            desktop = value;
    }
    return desktop;
}

std::optional<fs::path> DesktopDir()
{
    fs::path desktop = DesktopDirPath();
    std::error_code ec;
    if (!fs::is_directory(desktop, ec))
        return std::nullopt;
    return desktop;
}

void SetDocumentOpener(DocumentOpener opener)
{
    std::lock_guard lock(g_openerMutex);
    g_opener = std::move(opener);
}

OpenResult OpenWithDefaultProgram(const fs::path& document)
{
    DocumentOpener opener;
    {
        // The opener is copied under the lock and called after its release, so it may run long or
        // call SetDocumentOpener itself without a deadlock.
        std::lock_guard lock(g_openerMutex);
        opener = g_opener;
    }
    return opener ? opener(document) : RealOpen(document);
}

bool WriteDesktopLauncher(const fs::path& file, const std::string& name, const fs::path& target,
                          std::string_view description, const fs::path& workDir, std::string_view argument)
{
    // Two layers of escaping apply in this order: quoting for the command line here, then
    // EntryValue for the file format. /opt/a$b is first "/opt/a\$b", then the backslash is doubled
    // and the line reads Exec="/opt/a\\$b".
    std::string exec = QuoteExecArg(target.string());
    if (!argument.empty())
        exec += " " + QuoteExecArg(argument);
    std::string text = "[Desktop Entry]\n"
                       "Type=Application\n"
                       "Version=1.0\n"
                       "Name=" + EntryValue(name) + "\n"
                       "Comment=" + EntryValue(description) + "\n"
                       "Exec=" + EntryValue(exec) + "\n";
    if (!workDir.empty())
        text += "Path=" + EntryValue(workDir.string()) + "\n";
    text += "Terminal=false\n";
    // False can also come from the chmod after this write, and then the new launcher is already in
    // place.
    if (!WriteFileAtomically(file, text))
        return false;
    // Desktops start only launchers that are executable.
    return ::chmod(file.c_str(), 0755) == 0;
}

} // namespace talvex

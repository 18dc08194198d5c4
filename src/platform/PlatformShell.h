#pragma once
// The desktop services the program uses: where the running executable and the user's
// folders are, opening a document with its default program and making a desktop launcher.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace talvex {

// Full path of the running executable (empty when it cannot be found).
std::filesystem::path ExecutablePath();
// $HOME, or the account's home from the password database.
std::filesystem::path HomeDir();
// XDG base folders: the variable when set to an absolute path, otherwise the default below
// the home folder.
std::filesystem::path XdgConfigHome();
std::filesystem::path XdgDataHome();
// Where the user's desktop folder is (XDG_DESKTOP_DIR of user-dirs.dirs, else ~/Desktop),
// whether it exists or not.
std::filesystem::path DesktopDirPath();
// The same folder; nullopt when it does not exist.
std::optional<std::filesystem::path> DesktopDir();

enum class OpenResult {
    Started,       // the default program was started with the document
    NotFound,      // the file or its folder is missing
    AccessDenied,  // the file cannot be read
    NoHandler,     // no program opens documents on this system
    OutOfMemory,   // the program could not be started for lack of resources
    OtherFailure,
};

// Opens the document with the desktop's default program (xdg-open); the program's own
// outcome is not awaited.
OpenResult OpenWithDefaultProgram(const std::filesystem::path& document);
// Replaces the opener, for tests; an empty function restores the real one.
using DocumentOpener = std::function<OpenResult(const std::filesystem::path&)>;
void SetDocumentOpener(DocumentOpener opener);

// Writes a desktop launcher `file` (a ".desktop" file) that starts `target` with one
// argument (none when empty) in `workDir`; true when it was written.
bool WriteDesktopLauncher(const std::filesystem::path& file, const std::string& name,
                          const std::filesystem::path& target, std::string_view description,
                          const std::filesystem::path& workDir, std::string_view argument);

} // namespace talvex

#pragma once
// The standard folders of the program, the rule by which chosen folders are stored relative
// to the configuration folder, the manuals, the desktop shortcut and the folder access test.
//
// Folders (each can be pointed elsewhere through its environment variable):
// - configuration: $TALVEX_CONFIG_DIR, else the machine-wide /var/lib/talvex (it holds the
//   files of every operator of the machine), else, when that cannot be created or written, the
//   user's $XDG_CONFIG_HOME/talvex (logged once);
// - user data (log, support package): $TALVEX_DATA_DIR, else $XDG_DATA_HOME/talvex;
// - resources (images, lang, tools, stl, update): $TALVEX_RESOURCES_DIR, else
//   <executable folder>/../share/talvex when it exists, else the executable's folder.
// Folders are UTF-8 text; the getters without trailing separator say so below.
#include <filesystem>
#include <string>
#include <string_view>

namespace talvex {

inline constexpr const char* kConfigDirEnv = "TALVEX_CONFIG_DIR";
inline constexpr const char* kDataDirEnv = "TALVEX_DATA_DIR";
inline constexpr const char* kResourcesDirEnv = "TALVEX_RESOURCES_DIR";
inline constexpr const char* kMachineConfigDir = "/var/lib/talvex";

std::string GetConfigDir();   // no trailing separator; created when missing, until taken
// Why the configuration folder cannot hold the parameter files, for the operator: it is no
// folder, or it cannot be created, and why. Empty when it is a folder.
std::string ConfigFolderProblem();
// Notes the configuration folder as the one this process works in (start-up, once its lock is
// held): from then on no folder is made anew under its name, and ConfigFolderMoved tells when
// that name no longer names it.
void TakeConfigFolder();
// Empty while the configuration folder taken is still where it was, or none was taken; otherwise
// that it has been moved or removed, for the operator.
std::string ConfigFolderMoved();
// True while `path` names the folder `heldFolder` (a descriptor of it kept open) is: false once
// the folder was moved or removed, or another stands under the name.
bool PathNamesHeldFolder(const std::string& path, int heldFolder);
std::string GetDefaultsDir(); // configuration folder + "/defaults/"
std::string GetBackupDir();   // configuration folder + "/backup/"
std::string GetHelpDir();     // configuration folder + "/Help/"
std::string GetUserDataDir(); // no trailing separator; start-up creates it
std::string GetResourcesDir();
std::string GetResourcesSubdir(std::string_view name); // no trailing separator
std::string GetImagesDir();   // with trailing separator
std::string GetLanguageDir(); // no trailing separator
std::string GetToolsDir();    // no trailing separator
std::string GetStlDir();      // no trailing separator
std::string GetUpdateDir();   // with trailing separator
std::string GetTempDir();
std::string GetExecutablePath();
std::string GetExecutableDir();

// The text after the last "/" or "\" of a path, the whole path when it has neither: a Windows
// path names its file too.
std::string BareFileName(std::string_view path);

// The macro and icon folders as chosen in the machine settings, made absolute.
std::string GetMacroDir();
std::string GetIconDir();
void SetMacroDir(std::string_view folder); // stores MakeConfigRelative of it
void SetIconDir(std::string_view folder);

// An absolute path within two folder steps of the configuration folder (".." counts as a
// step) becomes relative to it; anything else stays as it is.
std::string MakeConfigRelative(std::string_view path);
// A relative path is resolved against the configuration folder; an absolute one is kept.
std::string MakeConfigAbsolute(std::string_view path);
// A stored macro or icon folder, or `fallback` (its default sub-folder, logged) when it names the
// configuration folder itself, links resolved: a settings file's clearing of that folder would
// reach every other file there. An empty one is the fallback too.
std::string UsableSubFolder(const std::string& stored, const char* key, const char* fallback);

// Opens a PDF manual with the desktop's default program; false after an error box.
bool OpenManual(const std::string& path);
// Puts a launcher for `target` on the user's desktop; false when the desktop folder is not
// found or the launcher cannot be written, with the reason in `error` when given.
bool CreateDesktopShortcut(std::string_view name, const std::string& target, std::string_view description,
                           const std::string& workDir, std::string_view arguments, std::string* error = nullptr);

// True when "Testfile.tst" could be written, read back, closed and deleted in the folder.
bool TestFolderAccess(const std::string& folder);
// The same, saying why a folder is not usable: a full disk (or quota) is no matter of rights.
enum class FolderTest { kUsable, kNoRights, kFull };
FolderTest TestFolder(const std::string& folder);
// Tests the configuration, macro, user data, backup and temporary folders; appends a line to
// the report for each that fails, or with `full` given, the path of each on a full disk there.
bool CheckFolderRights(std::string& report, std::string* full = nullptr);

// The choice behind GetConfigDir without an override: the machine-wide folder when it exists
// or can be created and is writable, otherwise the user folder (created when missing).
// `fellBack` tells which one was chosen.
std::filesystem::path ChooseConfigDir(const std::filesystem::path& machineWide,
                                      const std::filesystem::path& userFolder, bool& fellBack);

} // namespace talvex

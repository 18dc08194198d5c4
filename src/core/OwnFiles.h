#pragma once
// The files the program writes for itself outside the configuration and macro folders, named
// once for the start-up, the editing code and the interpreter, which must never let a program's
// LOGFILE truncate one of them.
#include "core/ProgramConstants.h"

#include <string>
#include <string_view>

namespace talvex {

// In the user data folder.
inline constexpr const char* kLogFileName = "log.txt";
inline constexpr const char* kLogTempName = "log.tmp";
inline constexpr const char* kTeachLogName = "TeachLog.txt";
// The single-instance lock of older versions was a file of this name.
inline constexpr std::string_view kInstanceLockName = kProgramName;
// The file through which the data and the configuration folder are locked (FolderLock).
inline constexpr const char* kFolderLockName = ".Talvex2T.lock";
// "Create icon" exports the settings to "<icon name>.ini".
inline constexpr const char* kIconSettingsExtension = ".ini";

// True when `path` is, or would become, one of the program's own files: anything in the
// configuration folder (parameter files, backups), in the macro folder, or one of the files
// above. Symbolic links are resolved and an existing file is compared by device and inode as
// well, so neither a symbolic nor a hard link to one of them passes.
bool IsProgramOwnFile(const std::string& path);

} // namespace talvex

#pragma once
// Replacing a file so that a crash or a full disk never leaves it half written: the bytes go
// to a new file in the same folder, which takes the old file's place only once complete.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace talvex {

// True when the whole content reached the disk and replaced `file`. Without `mode` a new file
// gets 0666 less the umask and a replaced one keeps its own permissions; with it the file ends up
// with exactly `mode`, whatever an earlier one had (a private file stays private even after
// someone widened it). The bytes are never visible with wider permissions than the final file has.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         std::optional<mode_t> mode = std::nullopt);

// True for the error of a write that found no room (the disk or the user's quota full, the file
// size limit): no matter of rights, and told as such.
bool IsNoRoomError(int error);

// Removes the regular files of `folder` (never a link or a folder) whose names `isLeft` marks,
// such as the copies of writes cut short; returns those removed.
std::vector<std::filesystem::path> RemoveLeftFiles(const std::filesystem::path& folder,
                                                   const std::function<bool(const std::string&)>& isLeft);

// True when `name` is the temporary copy a write of the file named `target` left when it was cut
// short (the process killed between writing and replacing).
bool IsLeftTemporaryOf(std::string_view name, std::string_view target);

// Takes every right that `mode` does not give, the group's included. True when the regular file
// `file` ends up so (or already was); false for a symbolic link, whose target is left alone.
bool LimitAccess(const std::filesystem::path& file, mode_t mode);

} // namespace talvex

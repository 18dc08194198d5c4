#pragma once
// Replacing a file so that a crash or a full disk never leaves it half written: the bytes go
// to a new file in the same folder, which takes the old file's place only once complete.
#include <filesystem>
#include <optional>
#include <string_view>
#include <sys/types.h>

namespace talvex {

// True when the whole content reached the disk and replaced `file`. A new file gets `mode`
// (default 0666) less the umask, a replaced one keeps its own permissions, except that others
// keep no more than `mode` gives them: a private mode (0600) takes their rights from an old
// file. The bytes are never visible with wider permissions than the final file has.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes,
                         std::optional<mode_t> mode = std::nullopt);

// Takes from others the rights that `mode` does not give them, as a replacing write does; owner
// and group keep theirs. True when the regular file `file` ends up so (or already was).
bool LimitOthersAccess(const std::filesystem::path& file, mode_t mode);

} // namespace talvex

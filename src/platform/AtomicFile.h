#pragma once
// Replacing a file so that a crash or a full disk never leaves it half written: the bytes go
// to a new file in the same folder, which takes the old file's place only once complete.
#include <filesystem>
#include <string_view>

namespace talvex {

// True when the whole content reached the disk and replaced `file`. A new file gets the
// default permissions (0666 less the umask), a replaced one keeps its own.
bool WriteFileAtomically(const std::filesystem::path& file, std::string_view bytes);

} // namespace talvex

#pragma once
// Reading program files for the pre-filters: bytes as they are (zero bytes, missing line ends
// and any line length included), a read error told apart from the end of the file.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace talvex {

// The first `count` lines, each cut to `limit` bytes (line ends removed); nullopt when the file
// cannot be read or ends before the last of them begins.
std::optional<std::vector<std::string>> ReadFirstLines(const std::string& path, int count, std::size_t limit);

// The whole file; nullopt when it cannot be read.
std::optional<std::string> ReadWholeFile(const std::string& path);

// True when the bytes occur in the file, false when not; nullopt when it cannot be read. The
// bytes must hold no line break (a file is searched like its lines one by one).
std::optional<bool> FileContains(const std::string& path, std::string_view bytes);

} // namespace talvex

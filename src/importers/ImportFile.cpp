/*
 * Reads files through C streams opened in binary mode, so the bytes arrive unchanged, and in
 * blocks, so a line may be longer than a block. The three readers each open the file themselves
 * and share no state. A reader that runs out of data asks ferror, which separates a read error
 * from the end of the file.
 */
#include "importers/ImportFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace talvex {

namespace {

struct FileClose {
    // unique_ptr calls this only for a non-null handle, so a failed fopen closes nothing.
    void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

constexpr std::size_t kChunk = 1 << 20;

File OpenForReading(const std::string& path)
{
    return File(std::fopen(path.c_str(), "rb"));
}

} // namespace

std::optional<std::vector<std::string>> ReadFirstLines(const std::string& path, int count, std::size_t limit)
{
    const File file = OpenForReading(path);
    if (!file || count <= 0)
        return std::nullopt;
    std::vector<std::string> lines;
    bool atLineStart = true;
    std::vector<char> chunk(64 * 1024);
    for (;;) {
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), file.get());
        if (n == 0)
            break;
        for (std::size_t pos = 0; pos < n;) {
            if (atLineStart) {
                // Checked when a further line begins, so the last wanted line is complete even
                // when it spans several chunks.
                if (static_cast<int>(lines.size()) == count)
                    return lines;
                lines.emplace_back();
                atLineStart = false;
            }
            const char* begin = chunk.data() + pos;
            const auto* newline = static_cast<const char*>(std::memchr(begin, '\n', n - pos));
            const std::size_t length = newline ? static_cast<std::size_t>(newline - begin) : n - pos;
            std::string& line = lines.back();
            // Bytes past the limit are dropped, yet pos still moves over them: with limit 10, a
            // line that holds 8 bytes takes 2 more and then none.
            line.append(begin, std::min(length, limit - std::min(limit, line.size())));
            pos += length;
            if (newline) {
                ++pos;
                atLineStart = true;
            }
        }
    }
    // A last line without a line break counts; a break at the end of the file starts no further
    // line.
    if (std::ferror(file.get()) || static_cast<int>(lines.size()) < count)
        return std::nullopt;
    return lines;
}

std::optional<std::string> ReadWholeFile(const std::string& path)
{
    const File file = OpenForReading(path);
    if (!file)
        return std::nullopt;
    std::string bytes;
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    // The extra chunk covers the enlarged buffer of the last read, so a file that keeps its size
    // causes no reallocation.
    if (!ec)
        bytes.reserve(size + kChunk);
    for (;;) {
        const std::size_t old = bytes.size();
        bytes.resize(old + kChunk);
        const std::size_t n = std::fread(bytes.data() + old, 1, kChunk, file.get());
        bytes.resize(old + n);
        if (n < kChunk)
            break;
    }
    if (std::ferror(file.get()))
        return std::nullopt;
    return bytes;
}

std::optional<bool> FileContains(const std::string& path, std::string_view bytes)
{
    const File file = OpenForReading(path);
    if (!file)
        return std::nullopt;
    // Each chunk starts with the tail of the one before, so a hit across their border counts.
    const std::size_t keep = bytes.empty() ? 0 : bytes.size() - 1;
    // Room for a full read behind the kept tail. For 4 searched bytes 3 are carried over: enough
    // to complete a hit across the border, too few to be one alone.
    std::vector<char> chunk(kChunk + keep);
    std::size_t held = 0;
    for (;;) {
        const std::size_t n = std::fread(chunk.data() + held, 1, kChunk, file.get());
        if (n == 0)
            break;
        held += n;
        if (::memmem(chunk.data(), held, bytes.data(), bytes.size()) != nullptr)
            return true;
        const std::size_t tail = std::min(keep, held);
        std::memmove(chunk.data(), chunk.data() + held - tail, tail);
        held = tail;
    }
    if (std::ferror(file.get()))
        return std::nullopt;
    return false;
}

} // namespace talvex

#pragma once
// The text of the loaded program and of every sub-program or macro file loaded while it runs,
// split into lines with one running line number across all files.
//
// Numbering: entry 0 holds no text; each file takes one entry without text (its start mark),
// one entry per line and one entry without text (its end mark). The first file's lines are
// 1..n, its end mark n+1, the next file's first line n+3, and so on. Reading past a file's last
// line therefore meets an entry without text.
//
// Each file is read once into one buffer; line breaks are overwritten with zero bytes so that
// every line is a zero-terminated byte string inside it, and the index holds pointers to them.
// Lines are bytes: no encoding is assumed, and a zero byte inside a line ends its text early.
//
// Threads: one thread loads (the one that runs the interpreter); any thread may read lines,
// file ranges and counts at the same time, and sees a loaded file once LoadFile has returned.
// Clear and destruction need the store to themselves. The current line (GotoLine, NextLine) is
// the loader's: it is shared by all parsers that hold the store, which run in one thread.
#include "interp/TextIndex.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace talvex {

// Releases a file buffer (allocated with malloc or aligned_alloc).
struct TextBufferFree {
    void operator()(char* bytes) const noexcept;
};
using TextBuffer = std::unique_ptr<char[], TextBufferFree>;

// One loaded file.
struct TextFileNode {
    TextBuffer buffer;          // the file's bytes and one more; breaks replaced by zeros
    std::size_t bufferSize = 0; // bytes allocated
    std::string fileName;       // as passed to LoadFile; empty for a text given directly
    int firstLine = 0;
    int lineCount = 0;
    bool complete = false; // false while loading, and for a file whose read fell short
};

class TextControl {
public:
    // Result of the last operation (GetError).
    enum Status : int {
        kStatusOk = 0,
        kCannotOpen = 1,
        kOutOfMemory = 2,
        kNoFurtherLine = 6,
        kTooLarge = 7,
        kShortRead = 8,
    };

    // Files of this size or more are refused.
    static constexpr long long kMaxFileSize = 2147483648LL;

    TextControl();
    // A store holding the text as one nameless file (an MDI line). The bytes are taken as they are.
    explicit TextControl(std::string_view text);
    ~TextControl();
    TextControl(const TextControl&) = delete;
    TextControl& operator=(const TextControl&) = delete;

    // Drops all files and lines.
    void Clear();

    // Loads a file and returns the number of its first line, or 0 on failure (reason in GetError).
    // A file already loaded (FindLoadedFile) is not read again: the same lines are returned.
    int LoadFile(const std::string& fileName);

    // First line of a loaded file of this name, or 0. An exact match comes first; a bare name
    // (without "/" or "\") also finds a file loaded with a path that ends in that name.
    int FindLoadedFile(std::string_view fileName) const;

    // Makes line n current when it holds text; otherwise no line is current (GetError unchanged).
    void GotoLine(int n);

    // Advances the current line by one. Returns its number and text, or 0 (status 6) when the
    // next entry holds no text: a file's end is never crossed into the next file.
    int NextLine(const char*& text);
    int NextLine();

    // Text of line n, null when n is no line. No state change.
    const char* GetLine(int n) const;

    // First and last line of the file that holds line n; false (first 1, last 0) when none does.
    bool GetFileRange(int n, int& first, int& last) const;

    const char* GetLineText() const { return currentText_; }
    int GetLineNumber() const { return currentLine_; }
    int GetError() const { return error_; }

    // Length in bytes of the longest line loaded so far.
    int GetMaxLineLength() const { return maxLineLength_.load(std::memory_order_acquire); }

    // Number of index entries (the highest line number that may exist is one less).
    int GetEntryCount() const { return index_.GetCount(); }

    // Bytes held by file buffers, file records and the index.
    std::size_t GetMemoryUsage() const;

private:
    TextFileNode* AddNode(std::unique_ptr<TextFileNode> node);
    void FinishFile(TextFileNode& node, int lines, int maxLength);

    TextIndex index_;
    mutable std::mutex filesMutex_; // guards files_ and the nodes' numbers for other threads
    std::vector<std::unique_ptr<TextFileNode>> files_;
    std::atomic<int> maxLineLength_{0};
    const char* currentText_ = nullptr;
    int currentLine_ = 0;
    int error_ = kStatusOk;
};

} // namespace talvex

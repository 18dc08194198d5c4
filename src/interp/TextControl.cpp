#include "interp/TextControl.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace talvex {
namespace {

// Bytes read per step; each step is split while it is still in the cache.
constexpr std::size_t kReadStep = 512 * 1024;
// Buffers from this size on ask for huge pages: faulting in a large file page by page costs
// more than reading it.
constexpr std::size_t kHugeBufferFrom = 8 * 1024 * 1024;
constexpr std::size_t kHugePage = 2 * 1024 * 1024;

// The part of a name after its last "/" or "\".
std::string_view BareName(std::string_view name)
{
    const auto slash = name.find_last_of("/\\");
    return slash == std::string_view::npos ? name : name.substr(slash + 1);
}

// A buffer of at least `size` bytes, or null; `allocated` tells how many.
TextBuffer AllocateBuffer(std::size_t size, std::size_t& allocated)
{
    if (size >= kHugeBufferFrom) {
        allocated = (size + kHugePage - 1) / kHugePage * kHugePage;
        auto* bytes = static_cast<char*>(std::aligned_alloc(kHugePage, allocated));
        if (bytes != nullptr)
            ::madvise(bytes, allocated, MADV_HUGEPAGE);
        return TextBuffer(bytes);
    }
    allocated = size;
    return TextBuffer(static_cast<char*>(std::malloc(size)));
}

class FileHandle {
public:
    // Non-blocking: opening a FIFO without a writer would wait for one. Only regular files are
    // read, and for them the flag changes nothing.
    explicit FileHandle(const char* path) : fd_(::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK)) {}
    ~FileHandle()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    FileHandle(const FileHandle&) = delete;
    FileHandle& operator=(const FileHandle&) = delete;
    int Get() const { return fd_; }

private:
    int fd_;
};

// Splits a buffer in place while its bytes arrive: CR LF is one break, any other CR or LF is
// one break, and each break becomes a zero byte that ends the line before it.
class LineSplitter {
public:
    LineSplitter(char* buffer, std::size_t length, TextIndex& index, int maxLength)
        : buffer_(buffer), length_(length), index_(index), maxLength_(maxLength)
    {
        buffer_[length_] = '\0';
    }

    // Splits the bytes that have arrived (the first `available`). Until all have arrived the last
    // one waits: a CR there may be the first half of a CR LF.
    void Split(std::size_t available)
    {
        if (available == 0)
            return;
        const bool all = available >= length_;
        const std::size_t end = all ? length_ : available - 1;
        std::size_t i = scanned_;
#ifdef __SSE2__
        const __m128i lf = _mm_set1_epi8('\n');
        const __m128i cr = _mm_set1_epi8('\r');
        for (; i + 16 <= end; i += 16) {
            const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(buffer_ + i));
            auto mask = static_cast<unsigned>(
                _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(chunk, lf), _mm_cmpeq_epi8(chunk, cr))));
            while (mask != 0) {
                const std::size_t at = i + static_cast<std::size_t>(__builtin_ctz(mask));
                mask &= mask - 1;
                if (at >= lineStart_) // else the LF of a CR LF taken with its CR
                    Break(at);
            }
        }
#endif
        if (all) {
            for (; i < end; ++i) {
                if ((buffer_[i] == '\n' || buffer_[i] == '\r') && i >= lineStart_)
                    Break(i);
            }
        }
        scanned_ = i;
    }

    // After the last bytes: a last line without a break is a line too.
    void Finish()
    {
        if (lineStart_ < length_)
            AddLine(lineStart_, length_);
    }

    int Lines() const
    {
        return lines_;
    }
    int MaxLength() const
    {
        return maxLength_;
    }

private:
    void Break(std::size_t at)
    {
        const std::size_t start = lineStart_;
        if (buffer_[at] == '\r' && at + 1 < length_ && buffer_[at + 1] == '\n') {
            buffer_[at + 1] = '\0';
            lineStart_ = at + 2;
        } else {
            lineStart_ = at + 1;
        }
        buffer_[at] = '\0';
        AddLine(start, at);
    }

    void AddLine(std::size_t start, std::size_t end)
    {
        index_.Append(buffer_ + start);
        ++lines_;
        maxLength_ = std::max(maxLength_, static_cast<int>(end - start));
    }

    char* const buffer_;
    const std::size_t length_;
    TextIndex& index_;
    std::size_t lineStart_ = 0;
    std::size_t scanned_ = 0;
    int lines_ = 0;
    int maxLength_;
};

} // namespace

void TextBufferFree::operator()(char* bytes) const noexcept
{
    std::free(bytes);
}

TextControl::TextControl() = default;

TextControl::TextControl(std::string_view text)
{
    auto node = std::make_unique<TextFileNode>();
    node->buffer = AllocateBuffer(text.size() + 1, node->bufferSize);
    if (!node->buffer)
        throw std::bad_alloc();
    std::memcpy(node->buffer.get(), text.data(), text.size());
    TextFileNode* added = AddNode(std::move(node));
    LineSplitter splitter(added->buffer.get(), text.size(), index_, 0);
    splitter.Split(text.size());
    splitter.Finish();
    FinishFile(*added, splitter.Lines(), splitter.MaxLength());
}

TextControl::~TextControl() = default;

void TextControl::Clear()
{
    {
        std::lock_guard lock(filesMutex_);
        files_.clear();
    }
    index_.Clear();
    maxLineLength_.store(0, std::memory_order_release);
    currentText_ = nullptr;
    currentLine_ = 0;
    error_ = kStatusOk;
}

// Registers a node and gives it its start mark (entry 0 is the first file's).
TextFileNode* TextControl::AddNode(std::unique_ptr<TextFileNode> node)
{
    node->firstLine = index_.GetCount() + 1;
    index_.AddEntry(nullptr);
    std::lock_guard lock(filesMutex_);
    files_.push_back(std::move(node));
    return files_.back().get();
}

// Shows a split file to every thread: its lines, then its end mark and range.
void TextControl::FinishFile(TextFileNode& node, int lines, int maxLength)
{
    index_.Append(nullptr);
    index_.Publish();
    {
        std::lock_guard lock(filesMutex_);
        node.lineCount = lines;
        node.complete = true;
    }
    maxLineLength_.store(maxLength, std::memory_order_release);
    error_ = kStatusOk;
    currentLine_ = node.firstLine;
}

int TextControl::LoadFile(const std::string& fileName)
{
    if (const int first = FindLoadedFile(fileName); first != 0) {
        error_ = kStatusOk;
        return first;
    }
    FileHandle file(fileName.c_str());
    struct stat info {};
    if (file.Get() < 0 || ::fstat(file.Get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error_ = kCannotOpen;
        return 0;
    }
    const auto length = static_cast<long long>(info.st_size);
    // Every byte may be a line: the numbers of all files must stay within the int range.
    if (length >= kMaxFileSize || index_.GetCount() + length + 3 > INT_MAX) {
        error_ = kTooLarge;
        return 0;
    }
    const auto size = static_cast<std::size_t>(length);
    auto node = std::unique_ptr<TextFileNode>(new (std::nothrow) TextFileNode);
    if (node)
        node->buffer = AllocateBuffer(size + 1, node->bufferSize);
    if (!node || !node->buffer) {
        error_ = kOutOfMemory;
        return 0;
    }
    node->fileName = fileName;
    TextFileNode* added = nullptr;
    try {
        added = AddNode(std::move(node));
        // The file is read once, step by step, and each step is split while it is fresh.
        LineSplitter splitter(added->buffer.get(), size, index_,
                              maxLineLength_.load(std::memory_order_relaxed));
        std::size_t done = 0;
        while (done < size) {
            const ssize_t got =
                ::read(file.Get(), added->buffer.get() + done, std::min(kReadStep, size - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                break;
            done += static_cast<std::size_t>(got);
            splitter.Split(done);
        }
        if (done == size) {
            splitter.Finish();
            FinishFile(*added, splitter.Lines(), splitter.MaxLength());
            return added->firstLine;
        }
        error_ = kShortRead;
    } catch (const std::bad_alloc&) {
        error_ = kOutOfMemory;
    }
    // The file keeps its start mark but no lines and no name, so that a later load of the name
    // tries again. Nobody saw its lines: the buffer can go.
    index_.DropUnpublished();
    if (added != nullptr) {
        std::lock_guard lock(filesMutex_);
        added->buffer.reset();
        added->bufferSize = 0;
    }
    return 0;
}

int TextControl::FindLoadedFile(std::string_view fileName) const
{
    if (fileName.empty())
        return 0;
    std::lock_guard lock(filesMutex_);
    for (const auto& node : files_) {
        if (node->complete && node->fileName == fileName)
            return node->firstLine;
    }
    if (fileName.find_first_of("/\\") != std::string_view::npos)
        return 0;
    for (const auto& node : files_) {
        if (node->complete && !node->fileName.empty() && BareName(node->fileName) == fileName)
            return node->firstLine;
    }
    return 0;
}

void TextControl::GotoLine(int n)
{
    const char* text = GetLine(n);
    if (text != nullptr) {
        currentLine_ = n;
        currentText_ = text;
        error_ = kStatusOk;
    } else {
        currentLine_ = 0;
        currentText_ = nullptr;
    }
}

int TextControl::NextLine(const char*& text)
{
    if (currentLine_ < INT_MAX)
        ++currentLine_;
    currentText_ = index_.Find(currentLine_);
    text = currentText_;
    if (currentText_ == nullptr) {
        error_ = kNoFurtherLine;
        return 0;
    }
    error_ = kStatusOk;
    return currentLine_;
}

int TextControl::NextLine()
{
    const char* text = nullptr;
    return NextLine(text);
}

const char* TextControl::GetLine(int n) const
{
    return n > 0 ? index_.Find(n) : nullptr;
}

bool TextControl::GetFileRange(int n, int& first, int& last) const
{
    std::lock_guard lock(filesMutex_);
    for (const auto& node : files_) {
        if (node->lineCount > 0 && n >= node->firstLine && n <= node->firstLine + node->lineCount - 1) {
            first = node->firstLine;
            last = node->firstLine + node->lineCount - 1;
            return true;
        }
    }
    first = 1;
    last = 0;
    return false;
}

std::size_t TextControl::GetMemoryUsage() const
{
    std::size_t bytes = sizeof(*this) + index_.GetMemoryUsage();
    std::lock_guard lock(filesMutex_);
    bytes += files_.capacity() * sizeof(files_[0]);
    for (const auto& node : files_)
        bytes += sizeof(*node) + node->bufferSize + node->fileName.capacity();
    return bytes;
}

} // namespace talvex

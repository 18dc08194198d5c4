#pragma once
// Append-only index from entry numbers to line texts: a tree of pages with 100 slots each that
// grows upward, so a lookup takes one step per level and appending never moves stored entries.
//
// One thread appends; any thread may look up at the same time without a lock. An entry becomes
// visible to other threads once AddEntry has returned, and stays where it is until Clear.
#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

namespace talvex {

class TextIndex {
public:
    static constexpr int kFanOut = 100;

    TextIndex();
    ~TextIndex();
    TextIndex(const TextIndex&) = delete;
    TextIndex& operator=(const TextIndex&) = delete;

    // Appends one entry (a line text, or null for an entry without text) and makes every entry
    // appended so far visible. Writer only.
    void AddEntry(const char* text)
    {
        Append(text);
        Publish();
    }

    // Appends one entry that other threads (and Find) do not see before Publish. Writer only.
    void Append(const char* text)
    {
        const int n = pending_;
        if (static_cast<unsigned>(n - tail_->firstKey) >= static_cast<unsigned>(kFanOut))
            tail_ = LeafFor(n);
        std::atomic_ref(tail_->slots[n - tail_->firstKey]).store(text, std::memory_order_relaxed);
        pending_ = n + 1;
    }
    // Makes the appended entries visible, with every page created for them.
    void Publish() { count_.store(pending_, std::memory_order_release); }
    // Forgets the entries appended since the last Publish; their numbers are used again.
    void DropUnpublished() { pending_ = count_.load(std::memory_order_relaxed); }
    // Number of entries appended, published or not. Writer only.
    int GetPendingCount() const { return pending_; }

    // The text of entry n; null for n < 0, n >= GetCount() or an entry without text. Any thread.
    const char* Find(int n) const;

    // Number of entries stored. Any thread.
    int GetCount() const { return count_.load(std::memory_order_acquire); }

    // Height of the tree: 1 while the root is a leaf (up to 100 entries), 2 up to 10000, ...
    int GetLevels() const;

    // Bytes held by the pages.
    std::size_t GetMemoryUsage() const;

    // Drops every entry and page. Writer only, and no other thread may read meanwhile: texts
    // handed out before stay valid (they are not ours) but the pages go away.
    void Clear();

private:
    // Child pages above the leaves, line texts on a leaf; read and written atomically. A leaf's
    // slots are written before they are published, so only the pages above them start cleared.
    struct Page {
        int level;    // height above the leaves; 0 = leaf
        int keyDist;  // entries covered by one slot
        int firstKey; // entry number of slot 0
        const void* slots[kFanOut];
    };

    Page* NewPage(int level, int keyDist, int firstKey);
    Page* LeafFor(int n);

    struct BlockFree {
        void operator()(Page* pages) const noexcept;
    };
    struct Block {
        std::unique_ptr<Page[], BlockFree> pages;
        int size;
    };

    // Pages come in blocks that double in size up to huge-page blocks: few allocations and page
    // faults for a large program, little memory for a one-line text.
    std::vector<Block> blocks_; // owner of every page; writer only
    int blockUsed_ = 0;
    std::atomic<Page*> root_{nullptr};
    std::atomic<int> count_{0}; // published entries
    int pending_ = 0;           // appended entries; writer only
    Page* tail_ = nullptr;      // the leaf the last entry went to; writer only
};

} // namespace talvex

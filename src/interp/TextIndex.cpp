/*
 * Stores line texts under consecutive numbers in a tree of pages that one writer extends while
 * readers look up without locks. Append asks LeafFor for a page when the current leaf does not
 * cover the next number, LeafFor takes missing pages from NewPage, and Find walks down from the
 * root. Readers depend on the order of stores: a page's header is set before the page is linked,
 * and the count is raised last.
 */
#include "interp/TextIndex.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <sys/mman.h>

namespace talvex {

TextIndex::TextIndex()
{
    Clear();
}

TextIndex::~TextIndex() = default;

namespace {
constexpr std::size_t kIndexHugePage = 2 * 1024 * 1024;
}

void TextIndex::BlockFree::operator()(Page* pages) const noexcept
{
    std::free(pages);
}

TextIndex::Page* TextIndex::NewPage(int level, int keyDist, int firstKey)
{
    if (blocks_.empty() || blockUsed_ == blocks_.back().size) {
        constexpr int kHugeBlock = static_cast<int>(kIndexHugePage / sizeof(Page));
        // With 64-bit pointers a page takes 816 bytes, so blocks hold 1, 2, 4 and so on up to 2048
        // pages, then 2570, the most that fit in 2 MB.
        const int size = blocks_.empty() ? 1 : std::min(blocks_.back().size * 2, kHugeBlock);
        void* memory = nullptr;
        if (size == kHugeBlock) {
            memory = std::aligned_alloc(kIndexHugePage, kIndexHugePage);
            if (memory != nullptr)
                ::madvise(memory, kIndexHugePage, MADV_HUGEPAGE);
        } else {
            memory = std::malloc(sizeof(Page) * static_cast<std::size_t>(size));
        }
        if (memory == nullptr)
            throw std::bad_alloc();
        // Page addresses stay valid when blocks_ grows, since only the owning pointers move.
        blocks_.push_back(Block{std::unique_ptr<Page[], BlockFree>(static_cast<Page*>(memory)), size});
        blockUsed_ = 0;
    }
    Page* page = &blocks_.back().pages[blockUsed_++];
    page->level = level;
    page->keyDist = keyDist;
    page->firstKey = firstKey;
    if (level > 0)
        std::fill(std::begin(page->slots), std::end(page->slots), nullptr);
    return page;
}

void TextIndex::Clear()
{
    blocks_.clear();
    blockUsed_ = 0;
    tail_ = NewPage(0, 1, 0);
    root_.store(tail_, std::memory_order_release);
    pending_ = 0;
    count_.store(0, std::memory_order_release);
}

// The leaf that holds entry n, creating the pages on the way. Pages of dropped entries stay in
// the tree and are found again.
TextIndex::Page* TextIndex::LeafFor(int n)
{
    Page* root = root_.load(std::memory_order_relaxed);
    // Compared as long long because a root with keyDist 100,000,000 covers more than an int can
    // hold. One new level is enough, as entries come one by one.
    if (static_cast<long long>(n) >= static_cast<long long>(root->keyDist) * kFanOut) {
        // The tree is full: a new root goes above the old one.
        Page* top = NewPage(root->level + 1, root->keyDist * kFanOut, 0);
        std::atomic_ref(top->slots[0]).store(root, std::memory_order_relaxed);
        root_.store(top, std::memory_order_release);
        root = top;
    }
    Page* page = root;
    while (page->level > 0) {
        std::atomic_ref slot(page->slots[(n - page->firstKey) / page->keyDist]);
        auto* child = static_cast<Page*>(const_cast<void*>(slot.load(std::memory_order_relaxed)));
        if (child == nullptr) {
            // n can serve as the first key because numbers rise by one: a missing page is first
            // needed at its lowest entry, such as 12300 for the leaf of 12345.
            child = NewPage(page->level - 1, page->keyDist / kFanOut, n);
            slot.store(child, std::memory_order_release);
        }
        page = child;
    }
    return page;
}

const char* TextIndex::Find(int n) const
{
    // Entries below the count have all their pages linked, so the walk needs no null check. In a
    // three-level tree, entry 12345 is reached through slots 1, 23 and 45.
    if (n < 0 || n >= count_.load(std::memory_order_acquire))
        return nullptr;
    const Page* page = root_.load(std::memory_order_acquire);
    while (page->level > 0) {
        page = static_cast<const Page*>(
            std::atomic_ref(const_cast<const void*&>(page->slots[(n - page->firstKey) / page->keyDist]))
                .load(std::memory_order_acquire));
    }
    return static_cast<const char*>(std::atomic_ref(const_cast<const void*&>(page->slots[n - page->firstKey]))
                                        .load(std::memory_order_relaxed));
}

int TextIndex::GetLevels() const
{
    return root_.load(std::memory_order_acquire)->level + 1;
}

// Counts whole blocks, including pages not yet handed out. It reads blocks_ without a lock, so no
// other thread may be appending meanwhile.
std::size_t TextIndex::GetMemoryUsage() const
{
    std::size_t pages = 0;
    for (const auto& block : blocks_)
        pages += static_cast<std::size_t>(block.size);
    return pages * sizeof(Page) + blocks_.capacity() * sizeof(blocks_[0]);
}

} // namespace talvex

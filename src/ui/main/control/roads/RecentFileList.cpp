/*
 * Keeps recent paths newest first while recycling a fixed pool of ten menu ids. The constructor
 * fills the list from the stored slots without saving; later changes go through Save, which hands
 * over a full snapshot. The ids in use fill the front of ids_, though not in display order, so the
 * entry count indexes the next free one.
 */
#include "ui/main/control/roads/RecentFileList.h"

#include <algorithm>

namespace talvex {

RecentFileList::RecentFileList(int firstId, const Slots& stored, SaveSlots save) : save_(std::move(save))
{
    for (int i = 0; i < kMaxEntries; ++i)
        ids_[static_cast<std::size_t>(i)] = firstId + i;
    for (const std::string& path : stored) {
        // A slot whose path is already shown would give two items one file.
        if (path.empty() || Find(path) >= 0)
            continue;
        // At most ten stored slots arrive, so this index stays inside ids_.
        entries_.push_back({ids_[entries_.size()], path});
    }
}

int RecentFileList::NextFreeId() const
{
    return Count() < kMaxEntries ? ids_[entries_.size()] : entries_.back().id;
}

int RecentFileList::Find(const std::string& path) const
{
    const auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.path == path; });
    return it == entries_.end() ? -1 : static_cast<int>(it - entries_.begin());
}

void RecentFileList::AddFile(const std::string& path)
{
    if (path.empty())
        return;
    if (const int at = Find(path); at >= 0) {
        // Copied first, because erase would invalidate a reference into the vector.
        Entry entry = entries_[static_cast<std::size_t>(at)];
        entries_.erase(entries_.begin() + at);
        entries_.insert(entries_.begin(), entry);
    } else if (Count() < kMaxEntries) {
        entries_.insert(entries_.begin(), Entry{ids_[entries_.size()], path});
    } else {
        // The pool is used up, so the oldest entry's id passes on and ids_ stays unchanged.
        const int id = entries_.back().id;
        entries_.pop_back();
        entries_.insert(entries_.begin(), Entry{id, path});
    }
    Save();
}

std::optional<std::string> RecentFileList::PathOf(int id) const
{
    for (const Entry& entry : entries_)
        if (entry.id == id)
            return entry.path;
    return std::nullopt;
}

void RecentFileList::Remove(int id)
{
    const auto it = std::find_if(entries_.begin(), entries_.end(), [id](const Entry& e) { return e.id == id; });
    if (it == entries_.end())
        return;
    entries_.erase(it);
    // The freed id moves to the first unused place, the others stay in use.
    const auto used = std::find(ids_.begin(), ids_.end(), id);
    // After the erase, size() indexes the last place that was in use. With ids 5, 6, 7 shown,
    // removing 5 gives 7, 6, 5, and 5 is next.
    std::iter_swap(used, ids_.begin() + static_cast<std::ptrdiff_t>(entries_.size()));
    Save();
}

void RecentFileList::Clear()
{
    entries_.clear();
    Save();
}

void RecentFileList::Save() const
{
    if (!save_)
        return;
    // Starts as empty strings, which clears slots of dropped entries.
    Slots slots;
    for (std::size_t i = 0; i < entries_.size(); ++i)
        slots[i] = entries_[i].path;
    save_(slots);
}

std::string MenuLabelOfPath(const std::string& path)
{
    std::string label;
    label.reserve(path.size());
    for (char c : path) {
        label += c;
        if (c == '&')
            label += '&';
    }
    return label;
}

} // namespace talvex

#pragma once
// The history of the last programs loaded, newest first, without the toolkit: ten slots, each
// entry keeping the id of its menu item beside its path. The menu (RecentFiles) shows it; the
// GUI settings keep it across restarts. GUI thread only.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace talvex {

class RecentFileList {
public:
    static constexpr int kMaxEntries = 10;
    using Slots = std::array<std::string, kMaxEntries>;
    // Receives all ten slots after every change (empty slots past the entries).
    using SaveSlots = std::function<void(const Slots&)>;

    struct Entry {
        int id = 0; // one of ids()
        std::string path;
    };

    // `firstId` .. `firstId` + 9 are the entries' ids. The stored slots fill the list in order:
    // empty slots and repeated paths are skipped, and the entries take the ids in turn.
    RecentFileList(int firstId, const Slots& stored, SaveSlots save);

    const std::vector<Entry>& Entries() const { return entries_; }
    int Count() const { return static_cast<int>(entries_.size()); }
    // The id the next new entry takes while fewer than ten are shown.
    int NextFreeId() const;

    // Puts path at the top: an existing entry moves there, a new one takes a free id or, with
    // ten entries, the id of the bottom one, which is dropped. Saved.
    void AddFile(const std::string& path);
    // The path of the entry with this id.
    std::optional<std::string> PathOf(int id) const;
    // Drops the entry with this id; its id becomes the next to be used. Saved.
    void Remove(int id);
    // Drops every entry. Saved at once, so that the next start shows the history empty too.
    void Clear();

private:
    int Find(const std::string& path) const;
    void Save() const;

    std::array<int, kMaxEntries> ids_{}; // ids_[0..count-1] are those in use
    std::vector<Entry> entries_;
    SaveSlots save_;
};

// A path as a menu label: "&" doubled, so the toolkit shows it instead of reading a mnemonic.
std::string MenuLabelOfPath(const std::string& path);

} // namespace talvex

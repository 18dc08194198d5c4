#pragma once
// The machine presets under the configuration folder's "defaults": its sub-folders and settings
// files ("*.ini" in any letter case) as a tree of machine kinds. Folders named "Addons" (any
// case), hidden entries, folders reached through a symbolic link and anything more than
// kPresetScanDepth folders down are left out. At each level the folders come first, then the
// files, each sorted by name letter case aside. One log line (code 0x13) for each folder and
// file found. Reads no file. Any thread.
#include <string>
#include <vector>

namespace talvex {

inline constexpr int kPresetScanDepth = 8;

struct PresetItem {
    std::string name; // a folder's name; a file's name up to its last "."
    bool isFile = false;
    std::string path;                 // a file's path as found: its folder's path, "/", its name
    std::vector<PresetItem> children; // a folder's folders, then its files

    bool operator==(const PresetItem&) const = default;
};

// The contents of folder/name below an item named `name` (a folder, isFile false); a folder that
// cannot be read gives an item without children.
PresetItem ScanPresets(const std::string& folder, const std::string& name);

// True when the tree holds at least one file.
bool HasPresetFile(const PresetItem& item);

} // namespace talvex

/*
 * Walks a folder recursively and builds a tree of presets whose order does not depend on how the
 * file system lists entries. Each level is first collected into folders and files, then sorted,
 * and only then descended into and logged. Errors are not reported: an unreadable folder simply
 * has no children. As folders without presets stay in the tree, HasPresetFile must search it to
 * tell whether there is anything to choose.
 */
#include "ui/setup/PresetScan.h"

#include "core/Logging.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace talvex {
namespace {

namespace fs = std::filesystem;

constexpr int kPresetLog = 0x13;

std::string Lower(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // a plain char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Letter case aside, then as written, so that the order never depends on the listing.
bool NameBefore(const std::string& a, const std::string& b)
{
    const std::string la = Lower(a);
    const std::string lb = Lower(b);
    // "Mill" and "mill" are equal in lower case, so the second comparison decides and puts "Mill"
    // first.
    return la != lb ? la < lb : a < b;
}

bool IsPresetFile(const std::string& fileName)
{
    return fileName.size() > 4 && Lower(fileName.substr(fileName.size() - 4)) == ".ini";
}

void ScanInto(const fs::path& folder, PresetItem& parent, int depth)
{
    std::error_code error;
    fs::directory_iterator listing(folder, error);
    if (error)
        return;
    std::vector<std::pair<std::string, fs::path>> folders;
    std::vector<PresetItem> files;
    // When increment fails the loop ends, and the entries gathered so far are still sorted and
    // kept.
    for (; listing != fs::directory_iterator(); listing.increment(error)) {
        if (error)
            break;
        const fs::directory_entry& entry = *listing;
        const std::string name = entry.path().filename().string();
        if (name.empty() || name[0] == '.')
            continue;
        // A separate error code keeps a failed query on one entry from ending the listing; that
        // entry counts as neither folder nor file and is dropped.
        std::error_code ignored;
        if (entry.is_directory(ignored))
            folders.emplace_back(name, entry.path());
        else if (entry.is_regular_file(ignored) && IsPresetFile(name))
            files.push_back({name, true, entry.path().string(), {}});
    }
    std::sort(folders.begin(), folders.end(),
              [](const auto& a, const auto& b) { return NameBefore(a.first, b.first); });
    std::sort(files.begin(), files.end(),
              [](const auto& a, const auto& b) { return NameBefore(a.name, b.name); });

    // A folder is logged before it is judged, so skipped ones appear in the log too. The root has
    // depth 0: files in a folder eight levels down are still taken, its sub-folders are not.
    for (const auto& [name, path] : folders) {
        LogMessage(kPresetLog, "parameter dir found: %s", name.c_str());
        std::error_code ignored;
        // A link may lead out of the presets or back up into them.
        if (Lower(name) == "addons" || fs::is_symlink(path, ignored) || depth >= kPresetScanDepth)
            continue;
        PresetItem item{name, false, {}, {}};
        ScanInto(path, item, depth + 1);
        parent.children.push_back(std::move(item));
    }
    for (PresetItem& file : files) {
        LogMessage(kPresetLog, "parameter file found: %s", file.name.c_str());
        // The extension goes only after sorting, so it took part in the order: "a-b.ini" comes
        // before "a.ini" because "-" sorts before ".". Only the last dot counts, so "mill.v2.ini"
        // becomes "mill.v2".
        file.name = file.name.substr(0, file.name.rfind('.'));
        parent.children.push_back(std::move(file));
    }
}

} // namespace

PresetItem ScanPresets(const std::string& folder, const std::string& name)
{
    PresetItem root{name, false, {}, {}};
    ScanInto(fs::path(folder) / name, root, 0);
    return root;
}

bool HasPresetFile(const PresetItem& item)
{
    // Passes itself to any_of for the children and stops at the first file found; a folder with no
    // children gives false.
    return item.isFile || std::any_of(item.children.begin(), item.children.end(), HasPresetFile);
}

} // namespace talvex

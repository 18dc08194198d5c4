#pragma once
// The General page of the configuration dialog as values: what each control shows for the
// machine settings, and what it stores back. Entries are choice indexes, -1 for no selection.
#include <string>
#include <vector>

namespace talvex {

class MachineSettings;

struct GeneralValues {
    std::vector<std::string> languages; // the catalogs found, in the order found
    int language = -1;
    int machineType = -1;
    std::string comment;
    int displayUnits = 0; // 0 metric, 1 imperial
    int reloadMode = -1;
    std::string watchPath;
    bool loadLastJob = false;
    bool stopOnError = false;
    bool ignoreZPreview = false;
    int restoreTransformation = -1;
    int toolChange = -1;
    bool alwaysG79 = false;
    bool toolChangeInterruptible = false;
    int g53Mode = -1;
};

// Entry counts of the page's choices (the machine kinds are AxisConfigCount).
inline constexpr int kReloadModes = 5;
inline constexpr int kRestoreModes = 3;
inline constexpr int kToolChangeModes = 3;
inline constexpr int kG53Modes = 3;
inline constexpr int kG53Automatic = 2;

// The controls for the settings; the stored language is matched letter case aside.
GeneralValues LoadGeneralValues(const MachineSettings& settings, std::vector<std::string> languages);
// The controls into the settings. A choice without a selection keeps its stored number, the
// language its stored name.
void StoreGeneralValues(const GeneralValues& values, MachineSettings& settings);

// Where the watch-path chooser starts: the field's folder, else the folder of the NC files.
std::string WatchChooserStart(const std::string& field, const std::string& ncFilePath);
// The watch path of a chosen folder: it ends with the separator, as stored settings write it.
std::string WatchPathOf(const std::string& folder);

} // namespace talvex

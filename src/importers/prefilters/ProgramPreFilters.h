#pragma once
// The pre-filter steps of loading a program file: the DIN/ISO pre-filter decides which file is
// loaded, the changed-file watch learns which names to watch, and the NCP pre-filter writes its
// check of the program beside it.
#include <string>

namespace talvex {

struct PreFilterResult {
    // False when a conversion failed (already reported to the operator): load nothing.
    bool load = true;
    std::string program; // the file to load
    // The names for the changed-file watch: the program file and its source.
    std::string watchFile;
    std::string watchSource;
};

// `fileName` is the program file; `sourceName` the drawing it was made from, or empty. Asks the
// operator (through the ConstruCAM prompt) when the file needs it; failures are shown in a
// message box and logged.
PreFilterResult RunProgramPreFilters(const std::string& fileName, const std::string& sourceName);

} // namespace talvex

#pragma once
// The two PDF manuals of the Help menu.
#include <string>

namespace talvex {

// The help folder, the current translation of the base name and ".pdf".
std::string ManualPath(const char* baseName);
// Logs "Open PDF: %s" and opens the manual (an error box when that fails).
bool OpenUserManual();
bool OpenReferenceManual();

} // namespace talvex

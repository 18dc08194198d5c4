#pragma once
// Language catalogs: gettext ".mo" files lying directly in the language folder, named by the
// language (the catalog "Deutsch.mo" is the language "Deutsch"). One catalog at a time is
// active; it serves the toolkit's own lookups and the program's Translate hook. Catalogs load
// without needing a system locale for the language to be installed. GUI thread only; Translate
// may be called from any thread meanwhile.
#include <string>
#include <vector>

namespace talvex {

// Fills `list` with the catalog names found in the language folder, in the order of the file
// system (no sorting); each is logged. An unreadable folder gives an empty list.
void LanguageScanCatalogs(std::vector<std::string>& list);
// Registers the language folder with the catalog loader (once per process).
void AddCatalogSearchPath();
// Drops the active catalog and loads the named one; the empty name means English and is
// always true. False (texts stay English) when the catalog cannot be loaded.
bool LoadLanguageCatalog(const std::string& name);
// The name of the active catalog, empty for English.
std::string ActiveLanguageCatalog();

} // namespace talvex

#pragma once
// The language chooser: the catalogs of the language folder in a single-choice list.
#include <string>
#include <wx/string.h>

class wxWindow;

namespace talvex {

// Lists the catalogs ("English" alone when there are none), preselects `name` and, on OK,
// takes the chosen catalog as the name and loads it: the result is LoadLanguageCatalog's. On
// Cancel the name and the active catalog stay and the result is false.
bool ChooseLanguage(wxWindow* parent, const wxString& caption, std::string& name);

} // namespace talvex

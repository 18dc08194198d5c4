#pragma once
// The main window until its frame is built: an empty frame under the main screen's title that
// says so.
#include <wx/string.h>

class wxFrame;

namespace talvex {

wxFrame* CreateMainWindow(const wxString& paramSetName);

} // namespace talvex

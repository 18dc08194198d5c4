#pragma once
// Window ids of the main window's named controls: each name gets its own id the first time it
// is asked for and keeps it for the life of the process. GUI thread only.
#include <string_view>
#include <wx/defs.h>

namespace talvex {

wxWindowID ControlId(std::string_view name);

} // namespace talvex

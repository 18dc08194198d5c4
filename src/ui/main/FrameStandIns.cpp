// The main window's commands and operations whose items are not built yet: each logs its name
// once per call and does nothing. Frame, mouse and page events go on to the toolkit's own
// handling. Each item replaces its entries here.
#include "core/Logging.h"
#include "core/ParaFile.h"
#include "ui/main/Talvex2Frame.h"

#include <wx/listctrl.h>

namespace talvex {

namespace {

void NotBuiltYet(const char* command)
{
    LogMessage(kLogAlways | 3, "%s: not built yet", command);
}

} // namespace

// Commands of the pages, menus and toolbar.
#define FRAME_STAND_IN(name, Event)                                                                                   \
    void Talvex2Frame::name(Event&) { NotBuiltYet("Talvex2Frame::" #name); }
FRAME_STAND_IN(OnCameraButton, wxCommandEvent)
#undef FRAME_STAND_IN

} // namespace talvex

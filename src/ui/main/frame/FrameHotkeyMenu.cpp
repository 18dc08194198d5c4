// The "Hotkeys..." command: the hotkey dialog over the live table, which is stored on "Save" and
// otherwise reloaded from "Hotkeys.txt", so that the dialog's changes are dropped.
#include "ui/main/frame/FrameMacroSide.h"
#include "ui/main/frame/Talvex2Frame.h"

namespace talvex {

void Talvex2Frame::OnMenuHotkeys(wxCommandEvent&)
{
    MacroSide().commands.OnMenuHotkeys();
}

} // namespace talvex

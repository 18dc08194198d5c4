// The "Hotkeys..." command: the hotkey dialog over the live table, which is stored on "Save" and
// otherwise reloaded from "Hotkeys.txt", so that the dialog's changes are dropped.
#include "core/ParameterFiles.h"
#include "input/Hotkeys.h"
#include "ui/dialogs/HotKeyDialog.h"
#include "ui/main/Talvex2Frame.h"

namespace talvex {

void Talvex2Frame::OnMenuHotkeys(wxCommandEvent&)
{
    if (!hotkeys)
        return;
    SuspendInputDevices();
    {
        // The window looks for no USB device yet.
        HotKeyDialog dialog(this, *hotkeys, nullptr);
        if (dialog.ShowModal() == wxID_OK)
            SaveHotkeys();
        else
            hotkeys->ImportFile(false, GetParameterFile(ParamFile::Hotkeys));
    }
    ResumeInputDevices();
    UpdateHotkeyButtonLabels();
}

} // namespace talvex

// The main window as the hotkey table and the handwheel panel see it: the operations their
// actions call, the function buttons and their labels.
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "core/Translate.h"
#include "input/Hotkeys.h"
#include "machine/BackEnd.h"
#include "ui/main/frame/FrameMachineSide.h"
#include "ui/main/frame/Talvex2Frame.h"
#include "ui/main/registry/GUI_Handler.h"

#include <wx/panel.h>
#include <wx/sizer.h>

namespace talvex {

// --- the table -----------------------------------------------------------------------------

void Talvex2Frame::CreateHotkeys()
{
    hotkeys = std::make_unique<Hotkeys>();
    hotkeys->SetMainFrame(this, this);
    Hotkeys::SetInstance(hotkeys.get());
}

void Talvex2Frame::DispatchFunctionButton(int button, bool pressed)
{
    if (hotkeys)
        hotkeys->DispatchFunctionButton(button, pressed);
}

void Talvex2Frame::SetHotkeyButtonLabel(int button, int key)
{
    const int action = hotkeys ? hotkeys->FindByFunctionButton(button) : -1;
    if (action < 0) {
        guiHandler->ShowControl(key, false, std::string());
        return;
    }
    const int macro = hotkeys->MacroIndex(action);
    guiHandler->ShowControl(key, true,
                            macro >= 0 ? GetUserMacroDescription(macro) : Translate(hotkeys->ActionName(action).c_str()));
}

void Talvex2Frame::UpdateHotkeyButtonLabels()
{
    for (int button = 1; button <= Hotkeys::kFunctionButtons; ++button)
        SetHotkeyButtonLabel(button, GUI_Handler::KeyF1 + button - 1);
    if (programSizer && panel2)
        programSizer->SetSizeHints(panel2);
    if (jogSizer && panel3)
        jogSizer->FitInside(panel3);
    if (rootSizer)
        rootSizer->Layout();
}

// --- operations built here -----------------------------------------------------------------

void Talvex2Frame::ToggleProgramScreen()
{
    // The Start button pressed: nothing while it is disabled, otherwise the start's own checks.
    PressStartButton();
}

void Talvex2Frame::OnHardKeyEvent(HardKeyEvent& event)
{
    if (hotkeys)
        hotkeys->OnHardKeyEvent(event);
}

void Talvex2Frame::ReadHotkeys()
{
    // The function buttons' labels: from the "Hotkeys" section of a parameter set named for the
    // frame, else from "Hotkeys.txt".
    if (!paramSetName.empty()) {
        ParaFile file(ParaFile::kSectionRead);
        const bool hasSection = file.OpenSection(paramSetName.utf8_string(), "Hotkeys");
        if (hasSection)
            hotkeys->ImportFile(true, file);
        file.Close();
        if (hasSection)
            return;
    }
    hotkeys->ImportFile(true, GetParameterFile(ParamFile::Hotkeys));
}

} // namespace talvex

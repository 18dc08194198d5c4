// The main window's menu items and controls by the rights of the user now logged in.
#include "core/GuiParameters.h"
#include "ui/main/frame/FrameMachineSide.h"
#include "ui/main/frame/Talvex2Frame.h"
#include "ui/main/registry/GUI_Handler.h"
#include "ui/main/registry/UserRights.h"
#include "views/camera/VideoCam.h"

#include <wx/bmpbuttn.h>
#include <wx/choice.h>
#include <wx/slider.h>

namespace talvex {

void Talvex2Frame::ApplyUserRights()
{
    GUI_Handler* gui = GetGuiHandler();
    if (!gui)
        return;
    RightsControls controls;
    controls.feedSlider = slider2;
    controls.spindleSlider = slider1;
    controls.voltageSlider = slider3;
    controls.offsetChoices = {choice2, choice3, choice4};
    controls.macroStart = bitmapButton42;
    controls.timerReset = bitmapButton40;
    controls.partCounterReset = bitmapButton41;
    controls.mdiButtons = {bitmapButton25, bitmapButton46};
    ApplyRightsTable(*gui, gui->FrameParts().menu, controls, GetGuiParameters().powerButtonShow);
    RestoreWindowGeometry(IsShown());
    // The cameras are counted the first time; later calls only answer the count.
    if (camera)
        camera->EnumerateDevices();
    // A right granted or taken may change what the e-stop state allows.
    MachineSide().estop.UpdateEstop();
}

} // namespace talvex

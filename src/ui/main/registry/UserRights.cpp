/*
 * Brings menu items, loose windows and registered controls into line with the rights of the
 * current user. Menu items and loose windows are checked here and written straight through the
 * port, while registered controls are requested by key and EnableControl looks up their right. The
 * answers are not kept, so the function has to run again after a change of user. Start, Stop and
 * run-from are not touched; UpdateOperatingMode decides about them.
 */
#include "ui/main/registry/UserRights.h"

#include "core/users/UserManagement.h"
#include "ui/main/registry/GUI_Handler.h"

namespace talvex {

void ApplyRightsTable(GUI_Handler& gui, const MainMenuItems& menu, const RightsControls& controls,
                      bool powerButtonShown)
{
    GuiWidgetPort& port = gui.Port();
    UserManagement& users = gui.Users();
    // Null entries are skipped, so a menu may lack some of the items.
    auto item = [&](wxMenuItem* m, RightId right) {
        if (m)
            port.EnableMenuItem(m, users.CheckRight(right, true));
    };
    auto control = [&](wxWindow* w, RightId right) {
        if (w)
            port.Enable(w, users.CheckRight(right, true));
    };
    using namespace Rights;
    item(menu.openNc, OpenNCFiles);
    item(menu.recentFiles, OpenNCFiles);
    item(menu.createNc, MenuFileCreateNC);
    item(menu.importDrawing, MenuFileOpenDrawing);
    item(menu.importSettings, MenuFileImportSettings);
    item(menu.exportSettings, MenuFileExportSettings);
    if (menu.quit) {
        // With the power-off button the program ends only through it.
        if (powerButtonShown)
            port.EnableMenuItem(menu.quit, false);
        else
            item(menu.quit, MenuFileQuit);
    }
    item(menu.tools, MenuConfigTools);
    item(menu.macros, MenuConfigMacros);
    item(menu.user, MenuConfigUser);
    item(menu.hardware, MenuConfigHardware);
    item(menu.modbus, MenuConfigHardware);
    item(menu.hotkeys, MenuConfigHotKey);
    item(menu.machine, MenuConfigMachine);
    item(menu.offsets, MenuConfigOffsets);
    item(menu.pwm, MenuConfigPWM);
    item(menu.axisScale, MenuConfigAxisScale);
    // No right is asked for this one, and it comes from the frame parts, not from the menu passed
    // in.
    if (wxMenuItem* cameras = gui.FrameParts().camerasItem)
        port.EnableMenuItem(cameras, true);
    item(menu.language, MenuConfigLanguage);
    item(menu.login, MenuUserLogin);
    item(menu.logout, MenuUserLogout);
    item(menu.update, MenuSupportUpdates);
    item(menu.userManual, MenuHelpUsermanual);
    item(menu.about, MenuHelpAbout);
    item(menu.guiSettings, MenuConfigGUISet);
    item(menu.logfileOptions, MenuSupportLogfile);
    item(menu.referenceManual, MenuHelpReferenzmanual);
    item(menu.spindleMapping, MenuConfigMapping);
    item(menu.sendRequest, MenuSupportRequest);
    for (int key = GUI_Handler::KeyG53; key <= GUI_Handler::KeyG59; ++key)
        gui.EnableControl(key, true);
    control(controls.feedSlider, ActionOverrideFeed);
    control(controls.spindleSlider, ActionOverrideSpindle);
    // Voltage has no right of its own here and follows the spindle override.
    control(controls.voltageSlider, ActionOverrideSpindle);
    for (wxWindow* choice : controls.offsetChoices)
        control(choice, SpecialChangeOffsets);
    control(controls.macroStart, SpecialStartMacros);
    control(controls.timerReset, SpecialResetTimer);
    control(controls.partCounterReset, SpecialResetPartCounter);
    for (wxWindow* mdi : controls.mdiButtons)
        control(mdi, SpecialOpenMDI);
    // Relies on the keys being contiguous: 14..21 cover the feed, spindle and jog speed buttons,
    // resets included. A key inserted into that range would be enabled here too.
    for (int key = GUI_Handler::KeyFeedPlus; key <= GUI_Handler::KeyJogSpeedMinus; ++key)
        gui.EnableControl(key, true);
    // KeyCamera has no entry in RightOfKey, so this request enables it for every user; the other
    // two can be refused.
    for (int key : {GUI_Handler::KeyLengthComp, GUI_Handler::KeyHomeAll, GUI_Handler::KeyCamera})
        gui.EnableControl(key, true);
}

} // namespace talvex

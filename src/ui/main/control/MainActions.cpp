#include "ui/main/control/MainActions.h"

#include "core/Logging.h"
#include "core/Parameters.h"
#include "core/ProgramConstants.h"
#include "core/Translate.h"
#include "machine/MachineSettings.h"
#include "ui/main/control/MainWindowState.h"

namespace talvex {

void MainActions::MenuUsers()
{
    LogMessage(0x13, "UserAction: MenuUsers");
    if (port_.IsMachineRunning())
        return;
    port_.SuspendInputDevices();
    port_.ShowUserDialog();
    port_.ResumeInputDevices();
    port_.EnableJogging();
}

// Logging in and out stays possible while a program runs: the rights follow the new user at once.
void MainActions::MenuLogin()
{
    LogMessage(0x13, "UserAction: Login");
    port_.SuspendInputDevices();
    port_.Login();
    port_.ApplyUserRights();
    port_.ShowUserInStatusBar();
    port_.EnableJogging();
    port_.ResumeInputDevices();
}

void MainActions::MenuLogout()
{
    LogMessage(0x13, "UserAction: Logout");
    port_.SuspendInputDevices();
    port_.Logout();
    port_.ApplyUserRights();
    port_.ShowUserInStatusBar();
    port_.EnableJogging();
    port_.ResumeInputDevices();
}

void MainActions::MenuLanguage()
{
    LogMessage(0x13, "UserAction: MenuLanguage");
    if (port_.IsMachineRunning())
        return;
    port_.SuspendInputDevices();
    const std::string title = FormatTranslated("%s translation", std::string(kProgramName).c_str());
    if (port_.ChooseLanguage(title, settings_.Language)) {
        // The language is in force until the program ends; the next start reads the file.
        if (const std::string unwritten = port_.SaveMachineSettings(); !unwritten.empty())
            port_.ShowMessage(unwritten, Translate("System error!"));
        port_.ShowMessage(Translate("The language has been changed. However, text in\nopen windows won't be "
                                    "updated until the next\nrestart of the software."),
                          Translate("Language selection"));
    }
    port_.ResumeInputDevices();
}

void MainActions::PowerOff()
{
    if (port_.IsMachineRunning() || state_.CloseState > 0)
        return;
    // In power-button mode the Quit item is disabled and this button is the only way out: it
    // asks the same right.
    if (!port_.CheckRight(Rights::MenuFileQuit, false))
        return;
    state_.CloseState = 1;
    port_.ExecuteCommand("CALL \"Shutdown.txt\"");
}

void MainActions::RewindFromHotkey()
{
    if (port_.IsRewindEnabled())
        port_.Rewind();
}

void MainActions::OpenMdi()
{
    // The MDI buttons are disabled without the right; a hotkey has no control of its own.
    if (port_.CheckRight(Rights::SpecialOpenMDI, false))
        port_.OpenMdiDialog();
}

} // namespace talvex

/*
 * Runs a sequence of start-up checks through the window's port: input devices, log level, folders,
 * surface map, last program, maintenance. OnFirstIdle drives them in a fixed order, and each step
 * that needs the operator waits for the answer before the next begins. CheckMaintenance and
 * RunStartupMacro can also be called by themselves. The two flags kept between calls limit the
 * reload of the last program and the start-up macro.
 */
#include "ui/main/control/roads/FirstIdle.h"

#include "core/Directories.h"
#include "core/GuiParameters.h"
#include "core/Logging.h"
#include "core/Translate.h"
#include "interp/MacroTable.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "machine/MachineTimer.h"
#include "machine/Transformation.h"
#include "ui/main/control/MainWindowState.h"

#include <filesystem>
#include <system_error>

namespace talvex {

void StartupChecks::OnFirstIdle()
{
    port_.DetectHandwheels();
    if (IsLogEnabled(kDebugLogCode))
        port_.ShowMessage(
            Translate("Please note that the message priority in the logfile options\nis set to "
                      "debugging level. This is OK if you like to debug\nthe software. If not, you "
                      "should set the priority to a higher\nlevel to avoid long loading times and "
                      "decreased performance\n(see Support Menu -> Logfile options)."),
            Translate("Logfile options"));
    // A folder that is merely missing is made; only one that cannot be written is reported.
    std::error_code ignored;
    // The error code keeps a failed creation from throwing; CheckFolderRights below then looks at
    // the folders.
    for (const std::string& folder : {GetMacroDir(), GetBackupDir()})
        std::filesystem::create_directories(folder, ignored);
    std::string report, full;
    // The two strings are tested separately, so both boxes can appear, one after the other.
    CheckFolderRights(report, &full);
    if (!full.empty())
        port_.ShowMessage(FormatTranslated("The disk is full: these folders cannot be written:\n%s", full.c_str()),
                          Translate("Critical system error"));
    if (!report.empty())
        port_.ShowMessage(
            FormatTranslated("Some important files or directories don\u00b4t have\nthe correct access "
                             "rights:\n%s\nThe program needs this rights to work properly.",
                             report.c_str()),
            Translate("Critical system error"));
    OfferSurfaceMap();
    // The flag guards only the reload: a second call would repeat the other checks but not replace
    // the program loaded by then.
    if (!firstIdleRan_ && settings_.LoadLastJob)
        ReloadLastJob();
    firstIdleRan_ = true;
    CheckMaintenance();
}

void StartupChecks::OfferSurfaceMap()
{
    if (!port_.LoadSurfaceMap())
        return;
    if (!port_.AskYesNo(
            Translate("A surface mapping saved from the last session has been\nfound. Do you want to "
                      "re-activate it?\n"),
            Translate("Surface mapping"), "", ""))
        return;
    MachineState& view = ActiveState();
    // G53 never carries a map.
    if (view.GetCurrTransNum() == 0) {
        LogMessage(0x13, "Surface mapping not re-activated: G53 is active");
        return;
    }
    Transformation& level = view.GetCurrTransformation();
    level.SetMapping(true);
    // The modal flag and the view take the state read back from the transformation, not the
    // requested true, so all three agree if the mapping did not switch on.
    const bool active = level.IsMappingActive();
    view.SetModalFlag(kModalMapping, active);
    view.SetSurfaceMapping(active);
    port_.ShowSurfaceMap();
    port_.UpdateOffset(true);
}

void StartupChecks::ReloadLastJob()
{
    // The poll must not touch the back end while the program and its preview are rebuilt.
    port_.StopTimer1();
    // Entry 0 of the recent files is taken as the last job. An empty entry or a file that is gone
    // is skipped without a message, and the timer starts again either way.
    const std::string& last = gui_.recentFiles[0];
    std::error_code error;
    if (!last.empty() && std::filesystem::is_regular_file(last, error))
        port_.LoadNcFile(last);
    port_.StartTimer1();
}

void StartupChecks::CheckMaintenance()
{
    if (!timer_ || !timer_->CheckMaintenance(settings_))
        return;
    // The text is fetched before ClearMaintenance, while the maintenance is still due.
    const std::string text = timer_->MaintenanceMessage(settings_);
    const bool showPdf = settings_.MaintDsiplayPdf;
    // The Yes button carries the label that fits the settings, and with either label Yes clears
    // the reminder. No leaves it due, so the next call asks again.
    const bool done = port_.AskYesNo(text, Translate("Maintenance required"),
                                     Translate(showPdf ? "Display instructions" : "Maintenance done"),
                                     Translate("Remind me later"));
    if (!done)
        return;
    // Done even when the instructions cannot be opened: the opener has said why.
    timer_->ClearMaintenance();
    if (showPdf) {
        LogMessage(0x13, "Open PDF: %s", settings_.MaintPdfName.c_str());
        port_.OpenDocument(settings_.MaintPdfName);
    }
}

void StartupChecks::RunStartupMacro()
{
    // Nor while the window closes: no motion starts behind the shutdown macro.
    if (startupMacroDone_ || state_.LastMachineStatus != kStatusReady || state_.CloseState != 0)
        return;
    // With StartupOnEsRel set the flag stays false and each later call may run the macro again;
    // without it the first call that gets this far is the last until ClearStartupMacroDone. An
    // empty macro line uses up that one run too.
    startupMacroDone_ = !settings_.StartupOnEsRel;
    if (const std::string line = StartupMacroLine(); !line.empty())
        port_.ExecuteCommand(line);
}

} // namespace talvex

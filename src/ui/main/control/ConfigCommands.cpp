/*
 * Runs the setup commands of the main window through ports, without touching the toolkit. A
 * command that opens a dialog first checks the conditions that apply to it, then holds an
 * InputDevicesSuspended guard while the dialog is open, and on OK stores the values and refreshes
 * what depends on them. Machine setup and settings import share ApplyMachineConfiguration, which
 * must run after the new settings are in place because it reads them. The back end and machine
 * views are fetched through callbacks at the time of use, and may be absent. A failed write is
 * reported after the new values have been applied, not rolled back.
 */
#include "ui/main/control/ConfigCommands.h"

#include "core/GuiParameters.h"
#include "core/Logging.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "core/Translate.h"
#include "interp/MacroTable.h"
#include "io/Modbus.h"
#include "machine/AxisConfig.h"
#include "machine/AxisParameters.h"
#include "machine/BackEnd.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "machine/SpindleMapping.h"
#include "machine/Transformation.h"
#include "ui/main/control/HardwareConnection.h"
#include "ui/main/control/MainWindowState.h"

#include <string>
#include <vector>

namespace talvex {

namespace {

constexpr int kLogConfigCommand = kLogUserActions | 3;
// These numbers select the "don't show again" flag of each notice. They must differ, or hiding one
// notice would hide the other as well.
constexpr int kToolListNotice = 3;
constexpr int kUserVariablesNotice = 4;
constexpr int kLowestPriority = 0, kHighestPriority = 7;

// The axis parameters into "ParameterTable.txt", written at once; false when it could not be.
bool SaveAxisParameters()
{
    // Save only fills the parameter file object; Write brings it to disk, and its result is the
    // one returned.
    ParaFile& file = GetParameterFile(ParamFile::ParameterTable);
    GetAxisParameters().Save(file);
    return file.Write();
}

} // namespace

// port_ is declared before parts_ in the class, so it is bound before parts is moved from. The
// port must not be null and must outlive this object, since only a reference is kept.
ConfigCommands::ConfigCommands(ConfigCommandParts parts) : port_(*parts.port), parts_(std::move(parts)) {}

void ConfigCommands::OnMenuMachine()
{
    LogMessage(kLogConfigCommand, "UserAction: MenuConfigMachine");
    // The running test comes first: it tells the operator itself, and the right is then not asked
    // at all. With silent false, the right check may speak up too.
    if (port_.IsMachineRunning() || !port_.CheckRight(Rights::MenuConfigMachine, false))
        return;
    InputDevicesSuspended guard(port_);
    // Declared after the guard, the dialog is destroyed before it, so the input devices come back
    // only once the dialog is gone.
    const std::unique_ptr<ConfigDialogPort> dialog = parts_.dialogs->MakeConfigDialog();
    if (dialog->ShowModal() != kDialogOk)
        return;
    // The settings must be saved first: the refresh steps below read the global machine settings.
    // The startup macro comes last, when axes, limits and offsets already follow the new
    // configuration.
    dialog->SaveConfiguration();
    ApplyMachineConfiguration();
    port_.UpdateSoftLimits(true);
    port_.ShowConfiguredAxes();
    const MachineSettings& settings = GetMachineSettings();
    // A copy: the watcher keeps the path while the settings may change again.
    port_.SetWatchedFolder(std::string(settings.WatchFileDir));
    port_.UpdateOffset(true);
    // Clearing the done mark lets the startup macro run again. Without this setting
    // RunStartupMacro is still called, but the mark stays as it was.
    if (settings.StartupOnEsRel)
        port_.ClearStartupMacroDone();
    port_.RunStartupMacro();
}

void ConfigCommands::ApplyMachineConfiguration()
{
    port_.FillJogSpeedLists();
    port_.ConfigureAxisDisplays();
    port_.FillIoLists();
    UpdateToolOrMaterialLabels();
    port_.PublishConfigVariables();
    // Demo mode has no modules to reopen, so only the window's lists, labels and variables are
    // refreshed.
    if (!GetMachineSettings().IsDemoMode()) {
        port_.ResetModuleHandwheel();
        // The inputs and outputs are closed before they are opened again, so that they start with
        // the new configuration.
        parts_.realMachine().ShutdownInOut();
        parts_.realMachine().InitInOut();
        parts_.state().TrafficLightShown = kLightNone;
        // The modules were reopened: no axis counts as homed until it is homed again.
        parts_.realMachine().ClearHomedMask();
        // Both an empty callback and a null result end up as null here, and the step is skipped.
        if (BackEnd* real = parts_.realBackEnd ? parts_.realBackEnd() : nullptr)
            real->SetOutputNow(HardwareConnection::kOutputHomingCompleted, false);
        // Reopened modules no longer match the old modal state. Homed, spindle and coolant flags
        // are cleared before the buttons are updated below.
        if (MachineState* view = parts_.realView ? parts_.realView() : nullptr)
            for (int bit : {HardwareConnection::kModalAllHomed, int(kModalSpindleCw), int(kModalSpindleCcw),
                            int(kModalCoolantMist), int(kModalCoolantFlood)})
                view->ClearModalFlag(bit);
        port_.EnableJogging();
        port_.UpdateSpindleButtons();
        port_.UpdateCoolantButtons();
    }
    // Needed in demo mode too, so it stands outside the branch.
    port_.InvalidateMachineModel();
}

void ConfigCommands::UpdateToolOrMaterialLabels()
{
    const int type = GetMachineSettings().MachineType;
    // Plasma and waterjet cutters work with materials instead of tools. For them the menu reads
    // "Materials...", the box "Material", and the custom page and trajectory button go away; for
    // other types all four are set back.
    const bool material = type == kPlasmaCutter || type == kWaterjetCutter;
    port_.EnableCustomPage(!material);
    port_.ShowTrajectoryButton(!material);
    port_.SetToolsMenuLabel(Translate(material ? "Materials..." : "Tools..."));
    port_.SetToolBoxLabel(Translate(material ? "Material" : "Tool"));
}

void ConfigCommands::OnMenuOffsets()
{
    LogMessage(kLogConfigCommand, "UserAction: MenuOffset");
    if (port_.IsMachineRunning() || !port_.CheckRight(Rights::MenuConfigOffsets, false))
        return;
    InputDevicesSuspended guard(port_);
    const std::unique_ptr<OffsetDialogPort> dialog = parts_.dialogs->MakeOffsetDialog();
    if (dialog->ShowModal() != kDialogOk)
        return;
    // The result is only remembered here: the window must follow the new offsets even when the
    // file could not be written.
    const bool written = dialog->SaveOffsets();
    // The offset in use is read again under its current number, before the window refreshes its
    // display and toolpath from it.
    if (MachineState* view = parts_.view ? parts_.view() : nullptr)
        view->SetCurrOffsetFromFile(view->GetCurrTransNum());
    port_.UpdateOffset(true);
    port_.FillOffsetChoices();
    // False because the same program stays loaded and only its offsets moved.
    port_.RebuildToolpath(false);
    if (!written)
        ReportParameterWriteFailure();
}

void ConfigCommands::OnMenuCalibPwm()
{
    LogMessage(kLogConfigCommand, "UserAction: MenuCalibPwm");
    // The dialog drives the spindle output: not only the menu item asks.
    if (port_.IsMachineRunning() || !port_.CheckRight(Rights::MenuConfigPWM, false))
        return;
    InputDevicesSuspended guard(port_);
    // The calibration measures the unscaled output, whatever the user may override.
    port_.ResetSpindleOverride();
    bool written = true;
    {
        // The inner block destroys the dialog before the output is set to zero, so the dialog
        // cannot drive the output again afterwards.
        const std::unique_ptr<CalibPwmDialogPort> dialog = parts_.dialogs->MakeCalibPwmDialog();
        if (dialog->ShowModal() == kDialogOk)
            written = dialog->SaveCalibration();
    }
    // Done after OK and after Cancel alike, since the dialog may have left a voltage on the output
    // either way.
    if (BackEnd* backEnd = parts_.backEnd ? parts_.backEnd() : nullptr)
        backEnd->SetAnalogOutput(kPwmOutput, 0.0);
    if (!written)
        ReportParameterWriteFailure();
}

void ConfigCommands::OnMenuAxisScale()
{
    if (port_.IsMachineRunning() || !port_.CheckRight(Rights::MenuConfigAxisScale, false))
        return;
    InputDevicesSuspended guard(port_);
    const std::unique_ptr<MatrixDialogPort> dialog = parts_.dialogs->MakeMatrixDialog();
    Transformation& geometry = GetAxisParameters().GeometryLevel;
    // The dialog gets the plane matrix and hands one back; the live geometry is changed only after
    // OK, so Cancel has nothing to undo.
    dialog->SetMatrix(GetPlaneMatrix(geometry));
    if (dialog->ShowModal() != kDialogOk)
        return;
    PlaneToMachine(geometry, dialog->GetMatrix());
    if (!SaveAxisParameters())
        ReportParameterWriteFailure();
}

// The new values stay in force; only the stored copy is behind.
void ConfigCommands::ReportParameterWriteFailure(std::initializer_list<ParamFile> files)
{
    std::vector<const ParaFile*> stored;
    for (ParamFile f : files)
        stored.push_back(&GetParameterFile(f));
    // The text names the files that are unwritten. If it comes back empty, a general message is
    // shown, so a failure is not passed over in silence.
    const std::string text = TellUnwritten(stored);
    port_.ShowMessage(text.empty() ? Translate("Could not write Parameterfile.") : text, Translate("System error!"));
}

void ConfigCommands::OnSpindleMapping()
{
    if (port_.IsMachineRunning() || !port_.CheckRight(Rights::MenuConfigMapping, false))
        return;
    InputDevicesSuspended guard(port_);
    const std::unique_ptr<SpindleMapDialogPort> dialog = parts_.dialogs->MakeSpindleMapDialog();
    ParaFile& file = GetParameterFile(ParamFile::SpindleMapping);
    if (dialog->ShowModal() != kDialogOk) {
        // The dialog edited the tables in place: the stored ones undo it.
        SpindleMappingLoadAll(file);
        return;
    }
    bool written = SpindleMappingSaveAll(file);
    // Only tables with backlash switch the axis parameters to it. Without any, BacklashEna keeps
    // its value and the parameter table is not written.
    if (SpindleMappingAnyBacklash()) {
        GetAxisParameters().BacklashEna = kBacklashFromMapping;
        // The save stands first so that it runs even when the mapping file failed. With written
        // false and a successful save the result stays false, and the failure is still reported.
        written = SaveAxisParameters() && written;
    }
    if (!written)
        ReportParameterWriteFailure({ParamFile::SpindleMapping, ParamFile::ParameterTable});
}

void ConfigCommands::OnMenuGuiSettings()
{
    if (port_.IsMachineRunning())
        return;
    InputDevicesSuspended guard(port_);
    const std::unique_ptr<GuiSettingsDialogPort> dialog = parts_.dialogs->MakeGuiSettingsDialog();
    if (dialog->ShowModal() == kDialogOk) {
        // The controls are copied into the settings first; the save and the power button below
        // read them from there.
        dialog->TransferFromControls();
        GuiParameters& gui = GetGuiParameters();
        // The settings stay in force; only the stored copy is behind.
        if (!gui.Save(GetParameterFile(ParamFile::GuiSettings)))
            ReportParameterWriteFailure({ParamFile::GuiSettings});
        port_.ShowPowerButton(gui.powerButtonShow);
        port_.LayOutProgramPage();
        // A power-off requested before is dropped.
        parts_.state().CloseState = 0;
    }
    // Runs after Cancel as well, outside the OK branch.
    port_.ApplyToolTipSettings();
}

void ConfigCommands::OnMenuModbus()
{
    LogMessage(kLogConfigCommand, "UserAction: MenuModbus");
    if (!port_.CheckRight(Rights::MenuConfigHardware, false))
        return;
    if (port_.IsMachineRunning())
        return;
    InputDevicesSuspended guard(port_);
    // The dialog changes the master's tables, which only the GUI thread may touch while the
    // back end polls nothing.
    BackEnd* backEnd = parts_.backEnd ? parts_.backEnd() : nullptr;
    // The pointer is kept for the whole command, so the back end whose polling is stopped here is
    // the one that gets it back at the end.
    if (backEnd)
        backEnd->EnableModbus(false);
    {
        // The block ends the dialog before polling starts again. Cancel reloads the table from the
        // parameter file, which undoes edits the dialog made in place.
        const std::unique_ptr<ModbusDialogPort> dialog = parts_.dialogs->MakeModbusDialog();
        dialog->RestoreGeometry(kModbusWindow);
        if (dialog->ShowModal() == kDialogOk)
            dialog->SaveSettings();
        else
            GetModbus().LoadTable(GetParameterFile(ParamFile::ModbusTable));
        // Stored for OK and Cancel, and while the dialog still exists.
        dialog->StoreGeometry(kModbusWindow);
    }
    if (backEnd)
        backEnd->EnableModbus(true);
}

void ConfigCommands::OnCameraSetup()
{
    if (!port_.CheckRight(Rights::MenuConfigCamera, false))
        return;
    InputDevicesSuspended guard(port_);
    if (port_.HasCamera()) {
        const std::unique_ptr<CamViewDialogPort> dialog = parts_.dialogs->MakeCamViewDialog();
        dialog->RestoreGeometry(kCamConfigSlot);
        if (dialog->ShowModal() == kDialogOk) {
            // After OK the dialog lets go of the camera before the window stores the camera keys.
            dialog->CloseCamera();
            port_.SaveCameraConfig();
        }
        dialog->StoreGeometry(kCamConfigSlot);
        return;
    }
    const std::string caption = Translate("Camera module");
    if (!port_.AskYesNo(Translate("The camera module is deactivated.\nDo you wish to activate it?"), caption))
        return;
    GuiParameters& gui = GetGuiParameters();
    gui.camSupport = true;
    // Unwritten, the next start would have no camera module to activate.
    if (!gui.Save(GetParameterFile(ParamFile::GuiSettings))) {
        ReportParameterWriteFailure({ParamFile::GuiSettings});
        return;
    }
    port_.ShowMessage(Translate("Please restart the software to\nactivate the camera module."), caption);
}

void ConfigCommands::OnQuit()
{
    LogMessage(kLogConfigCommand, "UserAction: Quit");
    // Only a request: the window decides whether it closes.
    port_.RequestClose();
}

void ConfigCommands::OnExportSettings()
{
    LogMessage(kLogConfigCommand, "UserAction: MenuExport");
    if (port_.IsMachineRunning() || !port_.CheckRight(Rights::MenuFileExportSettings, false))
        return;
    // The exported GUI settings hold the jog choices of the moment.
    if (GetMachineSettings().SaveJogSettings)
        port_.SaveJogSettings();
    InputDevicesSuspended guard(port_);
    // The temporary dialog lives until the end of this statement, which covers the whole export.
    parts_.dialogs->MakeParaFileDialog()->SetupExport(kParaAllGroups);
}

void ConfigCommands::OnImportSettings()
{
    LogMessage(kLogConfigCommand, "UserAction: MenuImport");
    if (port_.IsMachineRunning() || !port_.CheckRight(Rights::MenuFileImportSettings, false))
        return;
    InputDevicesSuspended guard(port_);
    // Copied out of the dialog below, because the notices are shown after it has been destroyed.
    bool toolList = false, userVariables = false;
    {
        const std::unique_ptr<ParaFileDialogPort> dialog = parts_.dialogs->MakeParaFileDialog();
        dialog->SetupImport();
        // Reconnected with the imported module list before the configuration is applied to it.
        const bool modules = dialog->IncludesModuleAddresses();
        if (modules)
            port_.ConnectHardware(true);
        if (dialog->IncludesMachineOrIo())
            ApplyMachineConfiguration();
        // The startup line is fetched only after the hardware was reconnected. An empty line means
        // there is nothing to execute.
        if (const std::string line = modules ? StartupMacroLine() : std::string(); !line.empty())
            port_.ExecuteCommand(line);
        port_.UpdateOffset(true);
        if (dialog->IncludesMacros()) {
            // The program's macro calls now run the imported macros.
            const std::string program = port_.LoadedProgram();
            // Without a loaded program there are no macro calls to refresh, and only the icons are
            // loaded again.
            if (!program.empty())
                port_.LoadNcFile(program);
            port_.LoadUserMacroIcons();
        } else if (dialog->IncludesOffsets()) {
            port_.UpdateOffset(true);
            port_.FillOffsetChoices();
            port_.RebuildToolpath(false);
        }
        toolList = dialog->IncludesToolList();
        userVariables = dialog->IncludesUserVariables();
    }
    const std::string caption = Translate("Important information");
    // The two notices are independent: an import with both a tool list and user variables shows
    // both, one after the other.
    if (toolList) {
        port_.ReloadViewTools();
        port_.ShowDontAnoyNotice(
            Translate("A new tool list has been loaded. Changes to the\ntool currently in the "
                      "spindle (if any) will not\ntake place until the next tool change."),
            caption, kToolListNotice);
    }
    if (userVariables) {
        // Mode 1 gets the wording that also warns about the automatic tool changer; every other
        // mode gets the shorter one. Both say that #900 to #950 were kept.
        const char* text = GetMachineSettings().ToolChangeMode == 1
                               ? "To avoid unexpected behaviour of the automatic\ntool changer or crashes "
                                 "because of wrong tool\n"
                                 "length or diameter the values of tool related\nvariables (#900..#950) have "
                                 "been preserved. If\n"
                                 "you wish to update theese variables, please\nperform a tool change."
                               : "To avoid crashes because of wrong tool length\nor diameter the values of "
                                 "tool related\nvariables "
                                 "(#900..#950) have been preserved. If\nyou wish to update theese variables, "
                                 "please\nperform a "
                                 "tool change.";
        port_.ShowDontAnoyNotice(Translate(text), caption, kUserVariablesNotice);
    }
}

void ConfigCommands::OnLogfileOptions()
{
    LogMessage(kLogConfigCommand, "UserAction: LogfileOptions");
    if (port_.IsMachineRunning())
        return;
    InputDevicesSuspended guard(port_);
    GuiParameters& gui = GetGuiParameters();
    const std::unique_ptr<LogDialogPort> dialog = parts_.dialogs->MakeLogDialog();
    // The dialog starts from the stored mask and level, not from what the logger may use at the
    // moment.
    dialog->SetCategoryMask(gui.logMask);
    dialog->SetPriority(gui.logLevel);
    if (dialog->ShowModal() != kDialogOk)
        return;
    const int mask = dialog->GetCategoryMask();
    int level = dialog->GetPriority();
    // No entry chosen (a stored level the list cannot show): the level stays. Stored as -1 it
    // would read as 15, and every category would log at every level.
    if (level < kLowestPriority || level > kHighestPriority)
        level = gui.logLevel;
    // Logger, trace client and stored settings must receive the same pair. The running log changes
    // at once, even if the save below fails.
    SetLogMask(mask);
    SetLogLevel(level);
    port_.SetTraceFilter(mask, level);
    gui.logMask = mask;
    gui.logLevel = level;
    if (!gui.Save(GetParameterFile(ParamFile::GuiSettings)))
        ReportParameterWriteFailure({ParamFile::GuiSettings});
}

} // namespace talvex

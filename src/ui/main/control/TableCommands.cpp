#include "ui/main/control/TableCommands.h"

#include "core/Logging.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "core/Translate.h"
#include "interp/GCodeParser.h"
#include "machine/BackEnd.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "machine/ToolTable.h"

namespace talvex {

namespace {

constexpr int kLogTableCommand = kLogUserActions | 3;
constexpr int kToolChangerStateVar = 940; // 0 while the tool changer's state is undefined

constexpr int kStoredToolVar = 920;  // the tool a run starts with
constexpr int kStoredPlaceVar = 921;

// The tool the state named before a change, to put back when the change does not start.
struct ToolSnapshot {
    explicit ToolSnapshot(const MachineState& view)
        : number(view.GetCurrToolNumber()), place(view.GetCurrToolP()), length(view.GetCurrToolLength()),
          letterT(view.GetVarByLetter('T')), letterP(view.GetVarByLetter('P')),
          storedTool(view.GetVar(kStoredToolVar)), storedPlace(view.GetVar(kStoredPlaceVar))
    {
    }
    void Restore(MachineState& view) const
    {
        view.SetCurrTool(number, place, length);
        view.SetVarByLetter('T', letterT);
        view.SetVarByLetter('P', letterP);
        view.SetVar(kStoredToolVar, storedTool);
        view.SetVar(kStoredPlaceVar, storedPlace);
    }

    int number, place;
    double length, letterT, letterP, storedTool, storedPlace;
};

} // namespace

TableCommands::TableCommands(TableCommandParts parts) : port_(*parts.port), parts_(std::move(parts)) {}

void TableCommands::OnToolChange()
{
    LogMessage(kLogTableCommand, "UserAction: ToolChange");
    // The button is enabled by the right, but a hotkey reaches the command without it.
    if (port_.IsMachineRunning() || !port_.CheckRight(Rights::SpecialManualToolChange, false))
        return;
    InputDevicesSuspended guard(port_);
    const std::unique_ptr<ToolChangeDialogPort> dialog = parts_.dialogs->MakeToolChangeDialog();
    dialog->SetMeasureLength(GetMachineSettings().AlwaysG79);
    if (dialog->ShowModal() != kDialogOk || !port_.CheckHoming(true))
        return;
    int tool = 0, place = 0;
    dialog->GetSelection(tool, place);
    const int kind = dialog->GetChangeKind();
    LogMessage(kLogTableCommand, "Toolchange T=%d P=%d", tool, place);
    MachineState& view = *parts_.view();
    // Refused before anything changes: the state must keep naming the tool in the spindle.
    if (kind == ToolChangeDialogPort::kAutomatic && view.GetVar(kToolChangerStateVar) == 0) {
        port_.ShowMessage(Translate("The state of the tool changer is undefined.\nPlease verify that all tools are "
                                    "in their correct\nplace and the displayed current tool number matches\nthe "
                                    "tool in the spindle. If necessary, perform a\nmanual toolchange or 'change "
                                    "number only', first."));
        return;
    }
    // A line's run starts with the tool the state stores, so the new one is set first; it is
    // taken back, and the variable file left alone, when the line does not start.
    const ToolSnapshot before(view);
    view.SetCurrTool(tool, place, 0.0);
    view.SetVarByLetter('T', tool);
    view.SetVarByLetter('P', place);
    view.SetVar(kStoredToolVar, tool);
    view.SetVar(kStoredPlaceVar, place);
    bool started = true;
    if (kind == ToolChangeDialogPort::kManual)
        started = port_.StartMacro("M66");
    else if (kind == ToolChangeDialogPort::kAutomatic)
        started = port_.StartMacro("M6");
    if (!started) {
        before.Restore(view);
        return;
    }
    view.SaveToolState();
    if (kind == ToolChangeDialogPort::kNumberOnly) {
        ChangeToolNumberOnly();
        view.SetVar(kToolChangerStateVar, 1);
    }
    port_.ShowToolInView(tool);
    if (dialog->GetMeasureLength())
        port_.StartMacro("G79");
    ToolRecord record;
    if (GetToolTable().GetTool(record, tool, place))
        view.SetCurrTool(tool, place, record.len1);
}

void TableCommands::ChangeToolNumberOnly()
{
    GCodeParser& parser = *parts_.parser;
    parser.SetNextRunToolChangeMode(kNumberOnlyMode);
    port_.ExecuteCommand("M6");
    if (BackEnd* backEnd = parts_.backEnd ? parts_.backEnd() : nullptr)
        backEnd->Flush();
    // The back end has taken the mode when it took the line; a line it refused must not leave
    // the mode to a later one.
    parser.SetNextRunToolChangeMode(-1);
}

void TableCommands::OnTrajectorySettings()
{
    if (port_.IsMachineRunning())
        return;
    InputDevicesSuspended guard(port_);
    const std::unique_ptr<TrajectoryDialogPort> dialog = parts_.dialogs->MakeTrajectoryDialog();
    dialog->ShowModal();
    port_.ApplyDisplayOptions();
    if (dialog->IsChanged())
        port_.RebuildToolpath(false);
    dialog->ApplyToolChecks();
}

void TableCommands::OnMenuTools()
{
    LogMessage(kLogTableCommand, "UserAction: MenuTools");
    // The menu is enabled by the right, but a hotkey or an enabled menu of a changed user is not.
    if (port_.IsMachineRunning() || !port_.CheckRight(Rights::MenuConfigTools, false))
        return;
    InputDevicesSuspended guard(port_);
    const std::unique_ptr<ToolListDialogPort> dialog = parts_.dialogs->MakeToolListDialog();
    ParaFile& file = GetParameterFile(ParamFile::ToolTable);
    for (;;) {
        if (dialog->ShowModal() != kDialogOk) {
            // The dialog edited the table in place: the stored one undoes it.
            GetToolTable().Load(file);
            return;
        }
        file.Clear();
        if (GetToolTable().Save(file))
            break;
        // A full disk: the edits would be gone at the next start. The dialog comes back with them.
        TellNotSaved(file);
    }
    MachineState& view = *parts_.view();
    port_.ReloadViewTools();
    port_.ShowToolInView(view.GetCurrToolNumber());
    view.SetVarByLetter('T', view.GetCurrToolNumber());
    view.SetVarByLetter('P', view.GetCurrToolP());
    // The machine takes the edited data of its current tool without a tool change.
    ChangeToolNumberOnly();
}

void TableCommands::OnToolsButton()
{
    if (port_.CheckRight(Rights::MenuConfigTools, false))
        OnMenuTools();
}

void TableCommands::OnMenuHotkeys()
{
    LogMessage(kLogTableCommand, "UserAction: MenuHotkeys");
    if (port_.IsMachineRunning())
        return;
    {
        InputDevicesSuspended guard(port_);
        if (!port_.ParamSetFile().empty()) {
            port_.ShowMessage(
                Translate("The actual configuration was loaded from a desktop Icon.\nThis can not be changed."));
            return;
        }
        const std::unique_ptr<HotkeyDialogPort> dialog = parts_.dialogs->MakeHotkeyDialog();
        bool shown = true;
        while (shown) {
            if (dialog->ShowModal() != kDialogOk) {
                port_.ReloadHotkeys();
                break;
            }
            shown = !port_.SaveHotkeys();
            if (shown)
                TellNotSaved(GetParameterFile(ParamFile::Hotkeys));
        }
    }
    port_.UpdateHotkeyButtonLabels();
}

void TableCommands::TellNotSaved(const ParaFile& file)
{
    TellUnwritten({&file}); // the message list keeps it after the box
    port_.ShowMessage(FormatTranslated("%s could not be written: %s\nThe changes have not been saved.",
                                       file.GetName().c_str(), file.LastError().c_str()));
}

void TableCommands::OnMenuMacros()
{
    LogMessage(kLogTableCommand, "UserAction: Menu Macros");
    // The dialog writes files the interpreter runs: not only the menu item asks.
    if (port_.IsMachineRunning() || !port_.CheckRight(Rights::MenuConfigMacros, false))
        return;
    InputDevicesSuspended guard(port_);
    const std::unique_ptr<MacroDialogPort> dialog = parts_.dialogs->MakeMacroDialog();
    if (dialog->ShowModal() == kDialogOk)
        port_.LoadUserMacroIcons();
    // After Cancel too: a macro saved in the dialog stays saved, and the preview uses it.
    if (dialog->MacrosChanged()) {
        const std::string program = port_.LoadedProgram();
        if (!program.empty())
            port_.LoadNcFile(program);
    }
}

} // namespace talvex

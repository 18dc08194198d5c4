#pragma once
// The main window's direct actions and table commands put together: MDI lines, macros and user
// macros with their queue, the tool change, "Tools...", "Hotkeys...", "Macros..." and the
// trajectory settings, with the window's controls and dialogs behind their ports. Created by the
// window on first use; GUI thread only.
#include "ui/main/control/DirectActions.h"
#include "ui/main/control/TableCommands.h"
#include "ui/main/control/roads/MdiWindow.h"
#include "ui/ports/DialogPorts.h"

class wxImage;

namespace talvex {

class Talvex2Frame;

// The picture fitted into a size x size square, its proportions kept and centred on a
// transparent ground; a picture of that size comes back as it is.
wxImage FitMacroIcon(const wxImage& picture, int size);

class FrameMacroSide final : public DirectActionPort, public TableCommandPort, public DialogFactory {
public:
    explicit FrameMacroSide(Talvex2Frame& frame);
    FrameMacroSide(const FrameMacroSide&) = delete;
    FrameMacroSide& operator=(const FrameMacroSide&) = delete;

    DirectActions actions;
    TableCommands commands;
    MdiWindow mdi;

    // DirectActionPort and TableCommandPort
    bool CheckRight(RightId right, bool silent) override;
    bool CheckHoming(bool proceed) override;
    bool CheckMotionAllowed(bool inMaintenance, bool withDoorOpen) override;
    void ResetHandWheel() override;
    void EnableJogging() override;
    void ShowStartPressed() override;
    void ExecuteCommand(const std::string& line) override;
    void EnableMacroButtons(bool run, bool stop) override;
    void DirectActionStarted() override;
    void RebuildIfOffsetsChanged() override;
    bool IsMachineRunning() override;
    void SuspendInputDevices() override;
    void ResumeInputDevices() override;
    bool StartMacro(const std::string& line) override;
    void ShowMessage(const std::string& text) override;
    void ShowToolInView(int tool) override;
    void ReloadViewTools() override;
    void ApplyDisplayOptions() override;
    void RebuildToolpath(bool newFile) override;
    bool SaveHotkeys() override;
    void ReloadHotkeys() override;
    void UpdateHotkeyButtonLabels() override;
    std::string ParamSetFile() override;
    void LoadUserMacroIcons() override;
    std::string LoadedProgram() override;
    void LoadNcFile(const std::string& name) override;
    // DialogFactory
    std::unique_ptr<ToolChangeDialogPort> MakeToolChangeDialog() override;
    std::unique_ptr<ToolListDialogPort> MakeToolListDialog() override;
    std::unique_ptr<TrajectoryDialogPort> MakeTrajectoryDialog() override;
    std::unique_ptr<MacroDialogPort> MakeMacroDialog() override;
    std::unique_ptr<HotkeyDialogPort> MakeHotkeyDialog() override;
    std::unique_ptr<PwmTestDialogPort> MakePwmTestDialog() override;
    std::unique_ptr<MdiDialogPort> MakeMdiDialog(MdiDialogPort::Execute execute, MdiDialogPort::Stop stop) override;

    // Tests put in their own dialogs; null returns to the window's.
    void SetDialogFactory(DialogFactory* factory) { dialogs_ = factory; }

private:
    Talvex2Frame& frame_;
    DialogFactory* dialogs_ = nullptr;
};

} // namespace talvex

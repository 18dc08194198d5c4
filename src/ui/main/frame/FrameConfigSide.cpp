// The main window's configuration commands, the settings export and import and the log options.
#include "ui/main/frame/FrameConfigSide.h"

#include "core/ParameterFiles.h"
#include "core/users/UserManagement.h"
#include "driver/LogClient.h"
#include "driver/TalvDriver.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "motion/RealMachine.h"
#include "ui/dialogs/camera/CamView.h"
#include "ui/dialogs/common/DontAnoyMsgBox.h"
#include "ui/dialogs/common/LogDialog.h"
#include "ui/dialogs/config/ConfigDialog.h"
#include "ui/dialogs/config/GUISettings.h"
#include "ui/dialogs/hardware/IoAssignDialog.h"
#include "ui/dialogs/hardware/ModbusDialog.h"
#include "ui/dialogs/operation/MatrixDialog.h"
#include "ui/dialogs/operation/OffsetDialog.h"
#include "ui/dialogs/setup/CalibPwmDialog.h"
#include "ui/dialogs/setup/ParaFileDialog.h"
#include "ui/dialogs/setup/SpindleMapDialog.h"
#include "ui/main/control/MainActions.h"
#include "ui/main/frame/FrameCommandSide.h"
#include "ui/main/frame/FrameJogSide.h"
#include "ui/main/frame/FrameLifecycleSide.h"
#include "ui/main/frame/FrameMachineSide.h"
#include "ui/main/frame/FrameProgramSide.h"
#include "ui/main/frame/Talvex2Frame.h"
#include "ui/main/frame/WxGuiPort.h"
#include "views/camera/VideoCam.h"
#include "views/view3d/GCodeGrafic.h"

#include <wx/bmpbuttn.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/statbox.h>

namespace talvex {

namespace {

// The settings export and import with the main window as its parent.
class FrameParaFileDialog final : public ParaFileDialogPort {
public:
    // The targets are fetched while the dialog is constructed, so it works on the view that is
    // active at that moment; a wrapper kept across a change of back end would still hold the
    // earlier view.
    explicit FrameParaFileDialog(Talvex2Frame& frame) : dialog_(&frame, frame.MachineSettingsTargets())
    {
    }
    void SetupImport() override { dialog_.SetupImport(); }
    void SetupExport(int groups) override { dialog_.SetupExport(groups); }
    bool IncludesModuleAddresses() override { return dialog_.Model().IncludesModuleAddresses(); }
    bool IncludesMachineOrIo() override { return dialog_.Model().IncludesMachineOrIo(); }
    bool IncludesMacros() override { return dialog_.Model().IncludesMacros(); }
    bool IncludesOffsets() override { return dialog_.Model().IncludesOffsets(); }
    bool IncludesToolList() override { return dialog_.Model().IncludesToolList(); }
    bool IncludesUserVariables() override { return dialog_.Model().IncludesUserVariables(); }

private:
    ParaFileDialog dialog_;
};

// "Machine..." with the main window as its parent.
class FrameMachineDialog final : public ConfigDialogPort {
public:
    // The callback captures this wrapper and takes the address of dialog_ only when it runs, so
    // the I/O assignment dialog gets "Machine..." as its parent, not the main window. The wrapper
    // must therefore stay at one address while the dialog lives; make_unique in MakeConfigDialog
    // gives it a fixed place on the heap.
    explicit FrameMachineDialog(wxWindow* parent)
        : dialog_(parent, [this] { return std::make_unique<IoAssignDialog>(&dialog_); })
    {
    }
    int ShowModal() override { return dialog_.ShowModal(); }
    void SaveConfiguration() override { dialog_.SaveConfiguration(); }

private:
    ConfigDialog dialog_;
};

// "Workpiece Offsets" with the main window as its parent.
class FrameOffsetDialog final : public OffsetDialogPort {
public:
    explicit FrameOffsetDialog(wxWindow* parent) : dialog_(parent) {}
    int ShowModal() override { return dialog_.ShowModal(); }
    bool SaveOffsets() override { return dialog_.SaveOffsets(); }

private:
    OffsetDialog dialog_;
};

// "PWM Output Calibration" with the main window as its parent.
class FrameCalibPwmDialog final : public CalibPwmDialogPort {
public:
    explicit FrameCalibPwmDialog(wxWindow* parent) : dialog_(parent) {}
    int ShowModal() override { return dialog_.ShowModal(); }
    bool SaveCalibration() override { return dialog_.SaveCalibration(); }

private:
    CalibPwmDialog dialog_;
};

// "Axis Compensation Matrix" with the main window as its parent.
class FrameMatrixDialog final : public MatrixDialogPort {
public:
    explicit FrameMatrixDialog(wxWindow* parent) : dialog_(parent) {}
    void SetMatrix(const Matrix3x3& matrix) override { dialog_.SetMatrix(matrix); }
    int ShowModal() override { return dialog_.ShowModal(); }
    // The matrix is returned by value, so the caller can keep it after the dialog is destroyed.
    Matrix3x3 GetMatrix() override { return dialog_.GetMatrix(); }

private:
    MatrixDialog dialog_;
};

// "Logfile output filter" with the main window as its parent.
class FrameLogDialog final : public LogDialogPort {
public:
    explicit FrameLogDialog(wxWindow* parent) : dialog_(parent) {}
    void SetCategoryMask(int mask) override { dialog_.SetCategoryMask(mask); }
    void SetPriority(int level) override { dialog_.SetPriority(level); }
    int ShowModal() override { return dialog_.ShowModal(); }
    int GetCategoryMask() override { return dialog_.GetCategoryMask(); }
    int GetPriority() override { return dialog_.GetPriority(); }

private:
    LogDialog dialog_;
};

// The pitch compensation editor with the main window as its parent.
class FrameSpindleMapDialog final : public SpindleMapDialogPort {
public:
    explicit FrameSpindleMapDialog(wxWindow* parent) : dialog_(parent, -1) {}
    int ShowModal() override { return dialog_.ShowModal(); }

private:
    SpindleMapDialog dialog_;
};

// The GUI settings dialog with a given parent. The request callback is moved into the dialog,
// which can thus ask for a graphics test without knowing the frame or its 3-D view.
class FrameGuiSettingsDialog final : public GuiSettingsDialogPort {
public:
    FrameGuiSettingsDialog(wxWindow* parent, GUISettings::GraficTestRequest requestGraficTest)
        : dialog_(parent, std::move(requestGraficTest))
    {
    }
    int ShowModal() override { return dialog_.ShowModal(); }
    void TransferFromControls() override { dialog_.TransferFromControls(); }

private:
    GUISettings dialog_;
};

// "MODBUS Configuration" with the main window as its parent.
class FrameModbusDialog final : public ModbusDialogPort {
public:
    explicit FrameModbusDialog(wxWindow* parent) : dialog_(parent) {}
    void RestoreGeometry(int slot) override { dialog_.RestoreGeometry(slot); }
    void StoreGeometry(int slot) override { dialog_.StoreGeometry(slot); }
    int ShowModal() override { return dialog_.ShowModal(); }
    void SaveSettings() override { dialog_.SaveSettings(); }

private:
    ModbusDialog dialog_;
};

// Collects what ConfigCommands works with. The side serves as both the port and the dialog
// factory, while the states and back ends are handed over as functions that look them up on each
// call, so a switch between the real machine and the simulation is followed without rebuilding the
// commands. It runs while the side is still under construction, so it only takes the side's
// address and calls nothing on it.
ConfigCommandParts FrameConfigParts(Talvex2Frame& frame, FrameConfigSide& side)
{
    ConfigCommandParts parts;
    parts.port = &side;
    parts.dialogs = &side;
    // MachineSide() is asked at the time of use, not here, so building the commands does not touch
    // the machine side.
    parts.state = [&frame]() -> MainWindowState& { return frame.MachineSide().state; };
    parts.realMachine = [&frame]() -> RealMachinePort& { return frame.MachineSide(); };
    // Gives null as long as realMachine is empty, so whoever calls this has to check the result.
    parts.realBackEnd = [&frame]() -> BackEnd* { return frame.realMachine.get(); };
    // The real view stays the real machine's state even while the simulation is active; `view`
    // below follows whichever one is active.
    parts.realView = [] { return &RealState(); };
    parts.backEnd = [] { return ActiveBackEnd(); };
    parts.view = [] { return &ActiveState(); };
    return parts;
}

} // namespace

// Both pointers are borrowed: the active state and the window's hotkeys, which are null if the
// window has none. The result is a snapshot and has to be fetched again after the active view
// changes.
SettingsTargets Talvex2Frame::MachineSettingsTargets()
{
    return SettingsTargets{&ActiveState(), hotkeys.get(), true};
}

// `commands` is declared ahead of frame_ and dialogs_ and so is initialised first. That is why its
// parts are built from the parameter `frame` and not from frame_, and why no port method may be
// called before this constructor has finished: it would use an unbound reference.
FrameConfigSide::FrameConfigSide(Talvex2Frame& frame)
    : commands(FrameConfigParts(frame, *this)), frame_(frame)
{
}

// ---- the rest of the window ----------------------------------------------------------------

bool FrameConfigSide::IsMachineRunning()
{
    return frame_.MachineSide().IsMachineRunning();
}

void FrameConfigSide::SuspendInputDevices()
{
    frame_.SuspendInputDevices();
}

void FrameConfigSide::ResumeInputDevices()
{
    frame_.ResumeInputDevices();
}

bool FrameConfigSide::CheckRight(RightId right, bool silent)
{
    return GetUserManagement().CheckRight(right, silent);
}

void FrameConfigSide::FillJogSpeedLists()
{
    frame_.FillJogSpeedLists();
}

void FrameConfigSide::ConfigureAxisDisplays()
{
    frame_.ConfigureAxisDisplays();
}

void FrameConfigSide::FillIoLists()
{
    frame_.CommandSide().FillIoLists();
}

// Goes through the window's own method, which writes the variables into the real and the simulated
// view alike, not just into the active one.
void FrameConfigSide::PublishConfigVariables()
{
    frame_.PublishConfigVariables();
}

void FrameConfigSide::ResetModuleHandwheel()
{
    frame_.ProgramSide().ResetHandWheel();
}

void FrameConfigSide::EnableJogging()
{
    frame_.EnableJogging();
}

void FrameConfigSide::UpdateSpindleButtons()
{
    frame_.MachineSide().estop.UpdateSpindleButtons();
}

void FrameConfigSide::UpdateCoolantButtons()
{
    frame_.MachineSide().estop.UpdateCoolantButtons();
}

// The canvas pointer may be null, in which case there is no drawn model to refresh and the call
// does nothing.
void FrameConfigSide::InvalidateMachineModel()
{
    if (frame_.glCanvas1)
        frame_.glCanvas1->InvalidateMachine();
}

void FrameConfigSide::UpdateSoftLimits(bool on)
{
    frame_.UpdateSoftLimits(on);
}

void FrameConfigSide::ShowConfiguredAxes()
{
    frame_.ShowConfiguredAxes();
}

// The window passes this on to its file side, so the first call also creates that side if nothing
// else has used it yet.
void FrameConfigSide::SetWatchedFolder(const std::string& path)
{
    frame_.SetWatchedFolder(path);
}

void FrameConfigSide::UpdateOffset(bool init)
{
    frame_.UpdateOffset(init);
}

void FrameConfigSide::FillOffsetChoices()
{
    frame_.FillOffsetChoices();
}

void FrameConfigSide::ClearStartupMacroDone()
{
    frame_.LifecycleSide().startup.ClearStartupMacroDone();
}

void FrameConfigSide::RunStartupMacro()
{
    frame_.MachineSide().RunStartupMacro();
}

void FrameConfigSide::RebuildToolpath(bool newFile)
{
    frame_.RebuildToolpath(newFile);
}

void FrameConfigSide::EnableCustomPage(bool on)
{
    if (frame_.panel4)
        frame_.panel4->Enable(on);
}

// Returns early when the button is missing or already in the wanted state, so repeated calls cost
// no layout: with the button shown, ShowTrajectoryButton(true) changes nothing.
void FrameConfigSide::ShowTrajectoryButton(bool on)
{
    wxBitmapButton* button = frame_.bitmapButton17;
    if (!button || button->IsShown() == on)
        return;
    // The page is laid out after the change of visibility because a sizer gives hidden controls no
    // room; in the reverse order the layout would still reckon with the old state.
    button->Show(on);
    frame_.LayOutPage(frame_.panel2);
}

// Texts cross the port as UTF-8 in std::string and become wxString only here, as in the other
// methods that take a text. A plain conversion would go by the current locale and could garble
// translated labels.
void FrameConfigSide::SetToolsMenuLabel(const std::string& text)
{
    if (frame_.menuTools)
        frame_.menuTools->SetItemLabel(wxString::FromUTF8(text));
}

void FrameConfigSide::SetToolBoxLabel(const std::string& text)
{
    if (frame_.toolGroup)
        frame_.toolGroup->SetLabel(wxString::FromUTF8(text));
}

void FrameConfigSide::ResetSpindleOverride()
{
    frame_.JogSide().overrides.ResetSpindleOverride();
}

// Only the visibility changes here, without the new layout that ShowTrajectoryButton does, so the
// neighbouring controls move only when their page is next laid out.
void FrameConfigSide::ShowPowerButton(bool on)
{
    if (frame_.bitmapButton62)
        frame_.bitmapButton62->Show(on);
}

// Needs both the panel and its sizer to exist, as neither is checked.
void FrameConfigSide::LayOutProgramPage()
{
    // With false, a different sizer that the panel had until now is detached but not deleted, so
    // other pointers to it stay valid.
    frame_.panel2->SetSizer(frame_.programSizer, false);
    // Fit brings the panel to the sizer's minimum size, and SetSizeHints then keeps it from being
    // made smaller than that.
    frame_.programSizer->Fit(frame_.panel2);
    frame_.programSizer->SetSizeHints(frame_.panel2);
}

// The leading ::talvex:: picks the free function. Without it the name would resolve to this very
// method, which would call itself without end.
void FrameConfigSide::ApplyToolTipSettings()
{
    ::talvex::ApplyToolTipSettings();
}

// Has to be asked before MakeCamViewDialog, which dereferences the camera pointer without a check
// of its own.
bool FrameConfigSide::HasCamera()
{
    return frame_.camera != nullptr;
}

// The camera values go into the GUI settings file and have no file of their own. Without a camera
// nothing is written.
void FrameConfigSide::SaveCameraConfig()
{
    if (frame_.camera)
        frame_.camera->SaveConfig(GetParameterFile(ParamFile::GuiSettings));
}

// Only an explicit Yes counts as true. The order is text, then caption, while
// FrameFileSide::AskYesNo takes the caption first; both are strings, so the compiler does not
// notice a swap.
bool FrameConfigSide::AskYesNo(const std::string& text, const std::string& caption)
{
    return wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), wxYES_NO, &frame_) == wxYES;
}

void FrameConfigSide::ShowMessage(const std::string& text, const std::string& caption)
{
    wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), wxOK, &frame_);
}

// Close(false) sends a close event that its handler may veto, so the window can still be open when
// this returns and callers must not count on its end.
void FrameConfigSide::RequestClose()
{
    frame_.Close(false);
}

void FrameConfigSide::SaveJogSettings()
{
    frame_.SaveJogSettings();
}

void FrameConfigSide::ConnectHardware(bool atStart)
{
    frame_.MachineSide().connection.ConnectHardware(atStart);
}

void FrameConfigSide::ExecuteCommand(const std::string& line)
{
    frame_.MachineSide().ExecuteCommand(line);
}

std::string FrameConfigSide::LoadedProgram()
{
    return frame_.parser.GetFileName();
}

// Passes an empty source, the argument that the file side's two-argument LoadNcFile fills in.
void FrameConfigSide::LoadNcFile(const std::string& name)
{
    frame_.LoadNcFile(name, std::string());
}

void FrameConfigSide::LoadUserMacroIcons()
{
    frame_.LoadUserMacroIcons();
}

void FrameConfigSide::ReloadViewTools()
{
    if (frame_.glCanvas1)
        frame_.glCanvas1->Tools().ReloadTools();
}

// The notice has just an OK button, so the result carries no answer and is dropped.
void FrameConfigSide::ShowDontAnoyNotice(const std::string& text, const std::string& caption, int number)
{
    ShowDontAnoyMsgBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), number, wxOK | wxCENTRE,
                       &frame_);
}

// The filter goes straight to the active driver. With no driver it is dropped here and not kept
// for one that becomes active later, so it has to be set again then.
void FrameConfigSide::SetTraceFilter(int mask, int level)
{
    if (TalvDriver* driver = ActiveDriver()) {
        // The cast keeps the bit pattern: a mask of -1 becomes 0xFFFFFFFF, which has each of the
        // 32 bits set.
        driver->Trace().SetMask(static_cast<uint32_t>(mask));
        driver->Trace().SetLevel(static_cast<uint32_t>(level));
    }
}

// ---- dialogs -------------------------------------------------------------------------------

std::unique_ptr<ConfigDialogPort> FrameConfigSide::MakeConfigDialog()
{
    // As in the other Make methods, a factory set with SetDialogFactory takes precedence and is
    // looked up on each call, so setting or clearing it affects the next dialog and none already
    // open. The caller owns the result. The toolkit's dialog is a member of the wrapper and ends
    // with it, so Destroy() must not be called on it.
    return dialogs_ ? dialogs_->MakeConfigDialog() : std::make_unique<FrameMachineDialog>(&frame_);
}

std::unique_ptr<OffsetDialogPort> FrameConfigSide::MakeOffsetDialog()
{
    return dialogs_ ? dialogs_->MakeOffsetDialog() : std::make_unique<FrameOffsetDialog>(&frame_);
}

std::unique_ptr<CalibPwmDialogPort> FrameConfigSide::MakeCalibPwmDialog()
{
    return dialogs_ ? dialogs_->MakeCalibPwmDialog() : std::make_unique<FrameCalibPwmDialog>(&frame_);
}

std::unique_ptr<MatrixDialogPort> FrameConfigSide::MakeMatrixDialog()
{
    return dialogs_ ? dialogs_->MakeMatrixDialog() : std::make_unique<FrameMatrixDialog>(&frame_);
}

std::unique_ptr<SpindleMapDialogPort> FrameConfigSide::MakeSpindleMapDialog()
{
    return dialogs_ ? dialogs_->MakeSpindleMapDialog() : std::make_unique<FrameSpindleMapDialog>(&frame_);
}

std::unique_ptr<GuiSettingsDialogPort> FrameConfigSide::MakeGuiSettingsDialog()
{
    if (dialogs_)
        return dialogs_->MakeGuiSettingsDialog();
    Talvex2Frame* frame = &frame_;
    // The callback captures the frame pointer and checks the canvas when the test is requested,
    // not when the dialog is made, so a window without a 3-D view ignores the request.
    return std::make_unique<FrameGuiSettingsDialog>(frame, [frame] {
        if (frame->glCanvas1)
            frame->glCanvas1->RequestGraficTest();
    });
}

// CamView implements the port itself and needs no wrapper like the other dialogs. It is built on
// the window's camera object, so that object has to outlive the dialog.
std::unique_ptr<CamViewDialogPort> FrameConfigSide::MakeCamViewDialog()
{
    if (dialogs_)
        return dialogs_->MakeCamViewDialog();
    // Opened only while the camera model exists.
    return std::make_unique<CamView>(&frame_, *frame_.camera, wxID_ANY);
}

// Takes the frame itself, not just a parent window, because the wrapper also fetches the settings
// targets from it.
std::unique_ptr<ParaFileDialogPort> FrameConfigSide::MakeParaFileDialog()
{
    return dialogs_ ? dialogs_->MakeParaFileDialog() : std::make_unique<FrameParaFileDialog>(frame_);
}

std::unique_ptr<LogDialogPort> FrameConfigSide::MakeLogDialog()
{
    return dialogs_ ? dialogs_->MakeLogDialog() : std::make_unique<FrameLogDialog>(&frame_);
}

std::unique_ptr<ModbusDialogPort> FrameConfigSide::MakeModbusDialog()
{
    return dialogs_ ? dialogs_->MakeModbusDialog() : std::make_unique<FrameModbusDialog>(&frame_);
}

// ---- the window's commands ------------------------------------------------------------------

FrameConfigSide& Talvex2Frame::ConfigSide()
{
    // The pointer is set only once the constructor has returned, so nothing in that constructor
    // may call ConfigSide(): it would find the pointer still empty and start building another
    // side.
    if (!configSide)
        configSide = std::make_unique<FrameConfigSide>(*this);
    return *configSide;
}

// Not an event handler but an entry for other code that has the frame; like the handlers below, it
// creates the side if this is the first use.
void Talvex2Frame::ApplyMachineConfiguration()
{
    ConfigSide().commands.ApplyMachineConfiguration();
}

void Talvex2Frame::UpdateToolOrMaterialLabels()
{
    ConfigSide().commands.UpdateToolOrMaterialLabels();
}

void Talvex2Frame::OnMenuMachine(wxCommandEvent&)
{
    ConfigSide().commands.OnMenuMachine();
}

void Talvex2Frame::OnMenuOffsets(wxCommandEvent&)
{
    ConfigSide().commands.OnMenuOffsets();
}

void Talvex2Frame::OnMenuCalibPwm(wxCommandEvent&)
{
    ConfigSide().commands.OnMenuCalibPwm();
}

void Talvex2Frame::OnMenuAxisScale(wxCommandEvent&)
{
    ConfigSide().commands.OnMenuAxisScale();
}

void Talvex2Frame::OnSpindleMapping(wxCommandEvent&)
{
    ConfigSide().commands.OnSpindleMapping();
}

void Talvex2Frame::OnMenuGuiSettings(wxCommandEvent&)
{
    ConfigSide().commands.OnMenuGuiSettings();
}

void Talvex2Frame::OnCameraSetup(wxCommandEvent&)
{
    ConfigSide().commands.OnCameraSetup();
}

void Talvex2Frame::OnMenuModbus(wxCommandEvent&)
{
    ConfigSide().commands.OnMenuModbus();
}

void Talvex2Frame::OnQuit(wxCommandEvent&)
{
    ConfigSide().commands.OnQuit();
}

void Talvex2Frame::OnExportSettings(wxCommandEvent&)
{
    ConfigSide().commands.OnExportSettings();
}

void Talvex2Frame::OnImportSettings(wxCommandEvent&)
{
    ConfigSide().commands.OnImportSettings();
}

void Talvex2Frame::OnLogfileOptions(wxCommandEvent&)
{
    ConfigSide().commands.OnLogfileOptions();
}

// The qualified call in the loop reaches the free function with two arguments. Unqualified, the
// lookup would stop at this member, which takes none, and the code would not compile. Both views
// get their values from the same machine settings.
void Talvex2Frame::PublishConfigVariables()
{
    // The defaults hold for either back end: published before Demo mode or a module is chosen
    // (whose switch carries only the global variables over), the view made active later has them.
    for (MachineState* view : {&RealState(), &SimState()})
        talvex::PublishConfigVariables(GetMachineSettings(), *view);
}

} // namespace talvex

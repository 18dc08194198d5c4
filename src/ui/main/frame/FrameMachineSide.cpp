/*
 * Connects the controllers for input locking, emergency stop, hardware connection and polling with
 * the window, the I/O mapping and the drivers. Control runs both ways: window events near the end
 * call a controller, and the controllers call back through the port methods to touch widgets, ask
 * the user or reach the hardware. They share one state object, which also records the active
 * machine and the current action. Widgets and devices may be absent, and most port methods then do
 * nothing or answer false. A driver has to exist before modules are checked or adapters are
 * chosen, which EnsureDriver takes care of.
 */
#include "machine/BackEnd.h"
#include "ui/main/frame/FrameCommandSide.h"
#include "ui/main/frame/FrameMachineSide.h"
#include "ui/main/frame/FrameMacroSide.h"
#include "ui/main/frame/FrameProgramSide.h"
#include "ui/main/dialogs/ProgressWindow.h"
#include "ui/main/registry/GUI_Handler.h"

#include "core/GuiParameters.h"
#include "core/Logging.h"
#include "core/MessageList.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "core/Translate.h"
#include "core/users/UserManagement.h"
#include "driver/TalvDriver.h"
#include "input/HandWheel.h"
#include "input/Hotkeys.h"
#include "input/USB_HandWheel.h"
#include "interp/PrgExecState.h"
#include "io/IoMapping.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "motion/RealMachine.h"
#include "motion/Simulation.h"
#include "platform/NetDevice.h"
#include "ui/dialogs/common/DontAnoyMsgBox.h"
#include "ui/dialogs/hardware/HardwareDialog.h"
#include "ui/dialogs/hardware/InformeDialog.h"
#include "ui/dialogs/operation/MaintenanceDialog.h"
#include "ui/main/frame/Talvex2Frame.h"
#include "ui/widgets/UiText.h"
#include "views/MessageList.h"
#include "views/view3d/GCodeGrafic.h"

#include <algorithm>
#include <wx/app.h>
#include <wx/utils.h>
#include <wx/checkbox.h>
#include <wx/gauge.h>
#include <wx/msgdlg.h>
#include <wx/tglbtn.h>

namespace talvex {

namespace {

constexpr const char* kHardwareProblemText =
    "An error occured connecting to a hardware\nmodule. Please check if the machine is\n"
    "connected and powered on. Do you wish to\nopen the hardware setup dialog? Otherwise,\n"
    "the software will run in demo mode)";

// The capture library and its permission take the place of the packet driver of other systems.
constexpr const char* kNetworkProblemText =
    "There seems to be no active network adaptor. Press OK if\nyou want to run in demo mode. If not "
    "choose Cancel to quit\nthe program. Please check if libpcap and all network\ndrivers are installed "
    "correctly and the program may capture\npackets (CAP_NET_RAW, \"make net-access\"). Make sure that the "
    "network\nhardware is not deactivated by power save mode (especially\nfor battery powered devices like "
    "notebooks). Then restart the software.";

// Printed in addition to a dialog, by AskNetworkProblem and OpenHardwareDialog, when raw capture
// is not permitted.
constexpr const char* kCapturePermissionText =
    "No network adapter can be used: the program may not capture network packets (CAP_NET_RAW). "
    "Run \"make net-access\" once after each build, then start the program again.";

} // namespace

// The header's declaration order counts here: state is built first because the controllers take
// references to it, and frame_ is bound after all of them. A controller's constructor must
// therefore not call a port method. The repeated *this is one object passed as several interfaces,
// and each machine likewise fills two fields of its MachineSide record. The machine pointers are
// the ones the frame holds at this moment, so both machines should be set up earlier.
FrameMachineSide::FrameMachineSide(Talvex2Frame& frame)
    : guard(*this, state), estop(state, *this, GetMachineSettings()),
      connection(state, guard, GetMachineSettings(), *this, *this, *this,
                 MachineSide{frame.simulation.get(), frame.simulation.get(), &SimState()},
                 MachineSide{frame.realMachine.get(), frame.realMachine.get(), &RealState()}),
      poll(state, *this, *this, estop), frame_(frame)
{
    // The simulation is the constructor's choice until the connection has settled it.
    if (ActiveBackEnd() && ActiveBackEnd() == frame.simulation.get())
        state.ActiveMachine = frame.simulation.get();
}

// notice_ needs no delete: the frame destroys its child windows, and CloseNotice ends the dialog
// earlier.
FrameMachineSide::~FrameMachineSide() = default;

FrameAppPort* FrameMachineSide::App() const
{
    // A cast across to an interface unrelated to wxApp, checked at run time. The result is null
    // without an application object and also when that object does not implement the port, so
    // callers have to test it.
    return dynamic_cast<FrameAppPort*>(wxTheApp);
}

// --- input devices ------------------------------------------------------------------------

void FrameMachineSide::EnableHotkeys(bool on)
{
    if (frame_.hotkeys)
        frame_.hotkeys->Enable(on);
}

void FrameMachineSide::EnableUsbHandwheel(bool on)
{
    if (frame_.UsbHandwheel)
        frame_.UsbHandwheel->EnableReceiver(on, &frame_);
}

void FrameMachineSide::ClearKeyFilterMemory()
{
    if (FrameAppPort* app = App())
        app->ClearKeyFilterMemory();
}

// --- machine status -----------------------------------------------------------------------

bool FrameMachineSide::IsProgramRunning()
{
    // Before the execution state exists, the answer is that no program runs.
    return frame_.prgExecState && frame_.prgExecState->IsRunning();
}

void FrameMachineSide::UpdateStatusText(int code)
{
    if (GUI_Handler* gui = GetGuiHandler())
        gui->UpdateStatusText(code);
}

void FrameMachineSide::EnableJogging()
{
    frame_.EnableJogging();
}

void FrameMachineSide::RunStartupMacro()
{
    frame_.RunStartupMacro();
}

void FrameMachineSide::AllOutputsOff()
{
    GetIoMapping().AllOutputsOff(false);
}

namespace {

// Buttons are addressed by key through the handler. Without a handler the state is dropped, not
// remembered, so it has to be sent again once a handler exists.
void SetButtonState(int key, bool on)
{
    if (GUI_Handler* gui = GetGuiHandler())
        gui->SetControlState(key, on);
}

} // namespace

// The clockwise state also lights the plasma spindle button.
void FrameMachineSide::ShowSpindleCw(bool on)
{
    SetButtonState(GUI_Handler::KeySpindleCW, on);
    SetButtonState(GUI_Handler::KeyPlasmaSpindle, on);
}

void FrameMachineSide::ShowSpindleCcw(bool on)
{
    SetButtonState(GUI_Handler::KeySpindleCCW, on);
}

void FrameMachineSide::ShowMist(bool on)
{
    SetButtonState(GUI_Handler::KeyMist, on);
}

void FrameMachineSide::ShowFlood(bool on)
{
    SetButtonState(GUI_Handler::KeyFlood, on);
}

void FrameMachineSide::ShowThc(bool on)
{
    SetButtonState(GUI_Handler::KeyThc, on);
}

void FrameMachineSide::ShowAutoVolt(bool on)
{
    SetButtonState(GUI_Handler::KeyAutoVolt, on);
}

void FrameMachineSide::ShowMaintenance(bool on)
{
    SetButtonState(GUI_Handler::KeyMaintenance, on);
}

bool FrameMachineSide::CheckMaintenanceRight()
{
    return GetUserManagement().CheckRight(Rights::Maintenance, false);
}

bool FrameMachineSide::RunMaintenanceDialog()
{
    MaintenanceDialog dialog(&frame_, wxID_ANY);
    // Both conditions are needed: leaving the dialog with OK is not enough unless it also reports
    // the confirmation.
    return dialog.ShowModal() == wxID_OK && dialog.IsConfirmed();
}

// --- I/O mapping --------------------------------------------------------------------------

void FrameMachineSide::ClearSignals()
{
    GetIoMapping().ClearSignals();
}

void FrameMachineSide::ClearModules()
{
    GetIoMapping().ClearModules();
}

void FrameMachineSide::CloseModules()
{
    GetIoMapping().CloseModules();
}

void FrameMachineSide::LoadModuleList()
{
    GetIoMapping().LoadModuleList(GetParameterFile(ParamFile::MappingTable));
}

int FrameMachineSide::CheckModulesOpen()
{
    // Comes before the check so that an active driver is there when the modules are looked at. It
    // may also replace an own driver that had found no adapter.
    frame_.EnsureDriver();
    return GetIoMapping().CheckModulesOpen();
}

// An empty name selects the general mapping table, the same file LoadModuleList uses. Otherwise
// the mapping comes from the section of the parameter set. If that section cannot be opened,
// nothing is read and the general table does not step in.
void FrameMachineSide::ReadMapping(const std::string& paramSetFile)
{
    if (paramSetFile.empty()) {
        GetIoMapping().ReadMapping(GetParameterFile(ParamFile::MappingTable));
        return;
    }
    ParaFile section(ParaFile::kSectionRead);
    if (section.OpenSection(paramSetFile, "ioMapping"))
        GetIoMapping().ReadMapping(section);
    section.Close();
}

IoModule* FrameMachineSide::FirstModule()
{
    return GetIoMapping().FirstModule();
}

// Ownership passes to the mapping; the caller's pointer is empty afterwards.
void FrameMachineSide::AddModule(std::unique_ptr<IoModule> module)
{
    GetIoMapping().AddModule(std::move(module));
}

bool FrameMachineSide::InputHasPin(int signal)
{
    return GetIoMapping().IsInputMapped(signal);
}

// --- real machine -------------------------------------------------------------------------

bool FrameMachineSide::InitInOut()
{
    // A missing real machine looks the same to the caller as a failed initialisation.
    return frame_.realMachine && frame_.realMachine->InitInOut();
}

void FrameMachineSide::ShutdownInOut()
{
    if (frame_.realMachine)
        frame_.realMachine->ShutdownInOut();
}

void FrameMachineSide::ClearHomedMask()
{
    if (frame_.realMachine)
        frame_.realMachine->ClearHomedMask();
}

// --- connection ---------------------------------------------------------------------------

HardwareAnswer FrameMachineSide::AskHardwareProblem()
{
    wxMessageDialog question(&frame_, UiText(kHardwareProblemText), UiText("Hardware problem"),
                             wxYES_NO | wxCANCEL | wxCENTRE);
    question.SetYesNoCancelLabels(UiText("Open dialog"), UiText("Retry"), UiText("Demo mode"));
    // The yes and no buttons stand for opening the dialog and retrying. Cancel and closing the box
    // both end in the default branch, so dismissing the question means demo mode.
    switch (question.ShowModal()) {
    case wxID_YES: return HardwareAnswer::kOpenDialog;
    case wxID_NO: return HardwareAnswer::kRetry;
    default: return HardwareAnswer::kDemoMode;
    }
}

// True means the user accepts demo mode, false that the program should quit, as the text in the
// box explains. This method only reports the choice; ending the program is left to the caller.
bool FrameMachineSide::AskNetworkProblem()
{
    if (!RawCaptureAllowed())
        Print(Translate(kCapturePermissionText));
    wxMessageDialog question(&frame_, UiText(kNetworkProblemText), UiText("Network problem"),
                             wxOK | wxCANCEL | wxCENTRE);
    return question.ShowModal() == wxID_OK;
}

void FrameMachineSide::RequestClose()
{
    // The argument false leaves the close open to a veto, so Talvex2Frame::OnClose may refuse it
    // and the caller cannot count on the window being gone. ForceCloseWindow is the variant
    // without a veto.
    frame_.Close(false);
}

bool FrameMachineSide::OpenHardwareDialog()
{
    CloseSplash();
    // The selection scans through the process's driver, which only the start-up search made so
    // far: after a start in Demo mode or with nothing chosen there is none yet.
    TalvDriver* driver = frame_.EnsureDriver();
    // The hint appears only for the window's own driver with an empty adapter list and no capture
    // permission. With the permission present, the empty list has another cause and the hint would
    // mislead.
    if (driver == frame_.driver.get() && driver->Core().AdapterCount() == 0 && !RawCaptureAllowed())
        Print(Translate(kCapturePermissionText));
    HardwareDialog dialog(&frame_);
    // The primary is asked about only after RunModal has returned true. A dialog that ran but left
    // the primary as it was gives false.
    return dialog.RunModal() && dialog.PrimaryChanged();
}

bool FrameMachineSide::TakeDriverError(DriverErrorRecord& record)
{
    TalvDriver* driver = ActiveDriver();
    // sizeof applied to a reference gives the size of the record itself, not of a pointer. Without
    // an active driver there is no error to take and the record stays untouched.
    return driver && driver->GetError(0, &record, sizeof record);
}

void FrameMachineSide::SetViewMachineState(MachineState& view)
{
    if (frame_.glCanvas1)
        frame_.glCanvas1->SetMachineState(&view);
}

void FrameMachineSide::FillIoLists()
{
    frame_.CommandSide().FillIoLists();
}

bool FrameMachineSide::SoftLimitsChecked()
{
    // A missing check box counts as unchecked.
    return frame_.checkBox1 && frame_.checkBox1->GetValue();
}

void FrameMachineSide::RefreshOffsets()
{
    frame_.ApplyLengthCompensation();
    frame_.UpdateOffset(true);
}

bool FrameMachineSide::ThcControlState()
{
    // No control carries the torch height switch.
    return false;
}

void FrameMachineSide::LoadHotkeys(const std::string& paramSetFile)
{
    if (!frame_.hotkeys)
        return;
    if (paramSetFile.empty()) {
        frame_.hotkeys->ImportFile(false, GetParameterFile(ParamFile::Hotkeys));
        return;
    }
    ParaFile section(ParaFile::kSectionRead);
    if (section.OpenSection(paramSetFile, "Hotkeys"))
        frame_.hotkeys->ImportFile(true, GetParameterFile(ParamFile::Hotkeys));
    section.Close();
}

void FrameMachineSide::ShowNotice(int number, const char* caption, const char* text)
{
    ShowDontAnoyMsgBox(UiText(text), UiText(caption), number, wxOK, &frame_);
}

bool FrameMachineSide::MayConfigureHardware()
{
    return GetUserManagement().CheckRight(Rights::MenuConfigHardware, false);
}

// Meant as a gate before a dialog: true means the user has already been told to stop the machine,
// and the caller should give up without a message of its own. The MDI window is hidden even when
// the answer is false.
bool FrameMachineSide::IsMachineRunning()
{
    // The MDI window would stay on top of the dialog that follows.
    if (frame_.macroSide)
        frame_.macroSide->mdi.Hide();
    BackEnd* backEnd = ActiveBackEnd();
    // The program state and the back end are asked separately and either one is enough. No active
    // back end counts as standing still.
    if (!IsProgramRunning() && !(backEnd && backEnd->IsRunning()))
        return false;
    wxMessageBox(UiText("Please stop the machine, first."), UiText("Machine running"), wxOK | wxCENTRE,
                 &frame_);
    return true;
}

void FrameMachineSide::ExecuteCommand(const std::string& line)
{
    frame_.CommandSide().command.ExecuteCommand(line);
}

// --- connection notice --------------------------------------------------------------------

void FrameMachineSide::OpenNotice()
{
    // Shown without blocking, so the connection attempt can go on and look at IsNoticeCancelled in
    // between. The pointer is overwritten here, so an earlier notice has to be closed with
    // CloseNotice first.
    notice_ = new InformeDialog(&frame_, -1);
    notice_->Show(true);
}

bool FrameMachineSide::IsNoticeCancelled()
{
    return notice_ && notice_->cancelled;
}

void FrameMachineSide::CloseNotice()
{
    // Destroy instead of delete, because the library puts off freeing a top-level window until its
    // pending events are handled. Clearing the pointer at once makes IsNoticeCancelled answer
    // false from then on and a second close harmless.
    if (notice_)
        notice_->Destroy();
    notice_ = nullptr;
}

// --- main poll ----------------------------------------------------------------------------

void FrameMachineSide::CloseSplash()
{
    if (FrameAppPort* app = App())
        app->CloseSplash();
}

void FrameMachineSide::PollInputDevices()
{
    // The handwheel panel is reached through the hotkeys object, so without hotkeys neither of the
    // two is polled.
    if (!frame_.hotkeys)
        return;
    frame_.hotkeys->PollInputSignals();
    if (HandWheel* wheel = frame_.hotkeys->GetHandWheel())
        wheel->Update();
}

void FrameMachineSide::UpdateCoordValues()
{
    frame_.UpdateCoordValues();
}

void FrameMachineSide::UpdateMessageList()
{
    // Called from the poll, so the list is redrawn only when it has a change waiting and not on
    // every pass.
    if (frame_.listCtrl2 && frame_.listCtrl2->IsUpdatePending())
        frame_.listCtrl2->UpdateDisplay();
}

void FrameMachineSide::RefreshDiagnostics(int bufferLevel)
{
    frame_.CommandSide().RefreshIoLists();
    if (CoordDisplay* display = frame_.coordDisplays[CoordDisplay::kHomeDisplay].get())
        display->UpdateHomeState();
    // A gauge accepts values from 0 to its range only. With a range of 100, a level of 130 is
    // shown as 100 and a level of -5 as 0.
    if (frame_.gauge1)
        frame_.gauge1->SetValue(std::clamp(bufferLevel, 0, frame_.gauge1->GetRange()));
}

void FrameMachineSide::ShowAlarmLeds(bool alarm1, bool alarm2)
{
    if (GUI_Handler* gui = GetGuiHandler()) {
        gui->SetWidgetValue(GUI_Handler::KeyAlarm1Led, alarm1 ? 1 : 0);
        gui->SetWidgetValue(GUI_Handler::KeyAlarm2Led, alarm2 ? 1 : 0);
    }
}

bool FrameMachineSide::FollowProgram()
{
    return frame_.ProgramSide().road.FollowProgram();
}

// One pressed toggle is enough, and a toggle that does not exist counts as released.
bool FrameMachineSide::IsDirectMoveTogglePressed()
{
    return (frame_.toggleButton4 && frame_.toggleButton4->GetValue()) ||
           (frame_.toggleButton5 && frame_.toggleButton5->GetValue());
}

void FrameMachineSide::ReleaseDirectMoveToggles()
{
    // SetValue on a toggle button sends no event, so releasing the buttons here does not run their
    // handlers.
    for (wxToggleButton* toggle : {frame_.toggleButton4, frame_.toggleButton5})
        if (toggle)
            toggle->SetValue(false);
}

void FrameMachineSide::ResetToolPath()
{
    if (frame_.glCanvas1)
        frame_.glCanvas1->ResetToolPath();
}

void FrameMachineSide::UpdateSoftLimits(bool on)
{
    frame_.UpdateSoftLimits(on);
}

// Reads the setting, not the widget, so the answer does not depend on whether the button has been
// created or is visible.
bool FrameMachineSide::PowerButtonShown()
{
    return GetGuiParameters().powerButtonShow;
}

void FrameMachineSide::ForceCloseWindow()
{
    // The argument true takes away the right to veto, so CanVeto is false in the close handler. If
    // an update command is still running, Talvex2Frame::OnClose nevertheless postpones the close
    // and notes it with the value 2. The call goes to the application's top window, and without
    // one nothing happens.
    if (wxWindow* top = wxTheApp ? wxTheApp->GetTopWindow() : nullptr)
        top->Close(true);
}

void FrameMachineSide::UpdateModalStatus()
{
    frame_.ProgramSide().UpdateModalStatus();
}

void FrameMachineSide::WakeUpIdle()
{
    // Has idle events sent even when no other event is waiting; otherwise idle work would rest
    // until the next user action.
    wxWakeUpIdle();
}

// --- the window's members ----------------------------------------------------------------

TalvDriver* Talvex2Frame::EnsureDriver()
{
    // There are three outcomes: a driver set by someone else is returned as it is, an own driver
    // with at least one adapter is kept, and an own driver without adapters or no driver at all
    // leads to a new one. Since active is not null when it is compared, equality also proves that
    // driver may be dereferenced. A caller should not keep the returned pointer across a later
    // call, which may destroy that driver.
    TalvDriver* active = ActiveDriver();
    // A driver of ours that found no adapter is made again: the adapter may be there now.
    if (active && !(active == driver.get() && driver->Core().AdapterCount() == 0))
        return active;
    // Withdrawn before the object is destroyed, so ActiveDriver does not hand out a dangling
    // pointer in between.
    if (active)
        SetActiveDriver(nullptr);
    // Destroys the old driver before the new one is built. Assignment alone would construct the
    // new one first, and both would exist for a moment.
    driver.reset();
    driver = std::make_unique<TalvDriver>();
    const GuiParameters& gui = GetGuiParameters();
    // Mask and level are set before the driver is made active, so code that fetches it through
    // ActiveDriver finds the logging already configured.
    driver->Trace().SetMask(static_cast<uint32_t>(gui.logMask));
    driver->Trace().SetLevel(static_cast<uint32_t>(gui.logLevel));
    SetActiveDriver(driver.get());
    return driver.get();
}

FrameMachineSide& Talvex2Frame::MachineSide()
{
    // Created on the first call, which is also when the constructor picks up the frame's
    // simulation and real machine. These should exist before anything asks for the machine side.
    if (!machineSide)
        machineSide = std::make_unique<FrameMachineSide>(*this);
    return *machineSide;
}

void Talvex2Frame::SuspendInputDevices()
{
    MachineSide().guard.Suspend();
}

void Talvex2Frame::ResumeInputDevices()
{
    MachineSide().guard.Resume();
}

void Talvex2Frame::EnterMaintenanceMode(bool on)
{
    FrameMachineSide& side = MachineSide();
    // The emergency-stop controller gets the guard with this call, since its constructor is not
    // given one.
    side.estop.EnterMaintenanceMode(on, side.guard);
}

void Talvex2Frame::InitMachine()
{
    FrameMachineSide& side = MachineSide();
    // The parameter set name is handed over before the initialisation starts, converted from the
    // window's string type to UTF-8.
    side.connection.SetParamSetFile(paramSetName.utf8_string());
    side.connection.InitMachine(side.estop);
}

void Talvex2Frame::OnTimer1(wxTimerEvent&)
{
    MachineSide().poll.Tick();
}

void Talvex2Frame::OnMenuHardware(wxCommandEvent&)
{
    MachineSide().connection.MenuHardware();
}

void Talvex2Frame::OnReconnectHardware(wxMouseEvent& event)
{
    // Passes the click on to the default mouse handling, even when no reconnection is possible and
    // the method ends early.
    event.Skip();
    FrameMachineSide& side = MachineSide();
    if (!side.connection.CanReconnect())
        return;
    LogMessage(0x13, "Trying to reconnect hardware...");
    // Cursor and progress window are scoped objects: both are undone on leaving the method, also
    // through an exception, the progress window first.
    wxBusyCursor busy;
    // The window stays disabled while the search runs.
    ProgressWindow progress(this, 1);
    progress.Dialog().SetMessage(UiText("Trying to reconnect hardware..."));
    side.connection.ConnectHardware(true);
}

void Talvex2Frame::OnAutoVolt(wxCommandEvent&)
{
    // Without an active machine the new setting of the check box is not passed on to anything.
    if (FrontEnd* stage = MachineSide().state.ActiveMachine)
        stage->GetThc().SetAuto(checkBox5->GetValue());
}

void Talvex2Frame::UnlockDoor()
{
    BackEnd* backEnd = ActiveBackEnd();
    // The door is released only while no action is under way. During a jog, for example, the
    // request is dropped without a message and has to be made again later.
    if (backEnd && MachineSide().state.ActionState == kActionNone)
        backEnd->UnlockDoor();
}

} // namespace talvex

// The main window's program road: loading, preview, start, stop, run from a line, follow-up,
// homing and the availability of the motion and program controls.
#include "ui/main/frame/FrameProgramSide.h"

#include "core/Error.h"
#include "core/GuiParameters.h"
#include "core/Logging.h"
#include "core/MessageList.h"
#include "core/ProgramConstants.h"
#include "core/Translate.h"
#include "core/support/Support.h"
#include "core/users/UserManagement.h"
#include "input/HandWheel.h"
#include "input/Hotkeys.h"
#include "interp/PrgExecState.h"
#include "interp/RunFrom.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "motion/Simulation.h"
#include "ui/dialogs/common/DontAnoyMsgBox.h"
#include "ui/dialogs/operation/RunFromDialog.h"
#include "ui/main/control/MainWindowState.h"
#include "ui/main/control/MotionChecks.h"
#include "ui/main/frame/FrameFileSide.h"
#include "ui/main/frame/FrameJogSide.h"
#include "ui/main/frame/FrameMachineSide.h"
#include "ui/main/frame/FrameMacroSide.h"
#include "ui/main/frame/FrameOffsetSide.h"
#include "ui/main/dialogs/ProgressWindow.h"
#include "ui/main/frame/Talvex2Frame.h"
#include "ui/main/registry/GUI_Handler.h"
#include "ui/main/control/GuiKeys.h"
#include "ui/main/frame/RecentFiles.h"
#include "ui/widgets/UiText.h"
#include "views/CoordDisplay.h"
#include "views/MessageList.h"
#include "views/TextDisplay.h"
#include "views/view3d/GCodeGrafic.h"

#include <wx/bmpbuttn.h>
#include <wx/checklst.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/statusbr.h>
#include <wx/tglbtn.h>

namespace talvex {

// ApplyJogging hands GuiKey values to GUI_Handler, which knows them by its own constants. If the
// two lists drift apart for one of these keys, the build stops here instead of the wrong control
// being switched. A key added to both lists is covered only once it is added to this check too.
static_assert(GuiKey::Start == GUI_Handler::KeyStart && GuiKey::Stop == GUI_Handler::KeyStop &&
              GuiKey::RunFrom == GUI_Handler::KeyRunFrom && GuiKey::Edit == GUI_Handler::KeyEdit &&
              GuiKey::Rewind == GUI_Handler::KeyRewind && GuiKey::SpindleCW == GUI_Handler::KeySpindleCW &&
              GuiKey::SpindleCCW == GUI_Handler::KeySpindleCCW && GuiKey::Mist == GUI_Handler::KeyMist &&
              GuiKey::Flood == GUI_Handler::KeyFlood && GuiKey::ToolChange == GUI_Handler::KeyToolChange &&
              GuiKey::HomeAll == GUI_Handler::KeyHomeAll && GuiKey::Maintenance == GUI_Handler::KeyMaintenance);

namespace {

// Runs inside the initialiser list of FrameProgramSide, when the side is only partly built. Its
// address may be stored here, but none of its methods may be called, as they use frame_, which is
// not yet set. That is why the frame comes as its own argument.
ProgramRoadParts RoadParts(Talvex2Frame& frame, FrameProgramSide& side)
{
    ProgramRoadParts parts;
    parts.parser = &frame.parser;
    // The canvas and the program state are taken once, as plain pointers. The window must have
    // made both before the first call of ProgramSide() and must keep the same objects, because a
    // later replacement would not reach the road.
    parts.preview = frame.glCanvas1;
    parts.exec = frame.prgExecState.get();
    parts.window = &side;
    // A function and not a pointer, so the road gets the back end that is active at the moment it
    // asks.
    parts.backEnd = [] { return ActiveBackEnd(); };
    parts.machineStage = [&frame] { return frame.MachineSide().state.ActiveMachine; };
    // The addresses of the live fields are passed, so the road works on the same values that
    // ApplyJogging and the homing commands use, not on copies.
    parts.actionState = &frame.MachineSide().state.ActionState;
    parts.outputsSwitchedOff = &frame.MachineSide().state.OutputsSwitchedOff;
    parts.fileLoaded = [&frame](const std::string& name, const std::string& source) {
        // The recent list may be absent; the file watch is told in either case, with the source
        // name as well as the name.
        if (frame.recentFiles)
            frame.recentFiles->AddFile(name);
        frame.FileSide().watch.WatchLoadedFile(name, source);
    };
    // Only a completed run and a run that executed no line reach the file watch. Other ends pass
    // without a call.
    parts.runEnded = [&frame](RunEnd end) {
        if (end == RunEnd::kCompleted)
            frame.FileSide().watch.JobEnded();
        else if (end == RunEnd::kRanNoLine)
            frame.FileSide().watch.JobRanNoLine();
    };
    // The answer of the macro actions goes back to the road, unlike with the other callbacks,
    // which return nothing.
    parts.directActionEnded = [&frame](std::uint32_t runFlags) {
        return frame.MacroSide().actions.LineEnded(runFlags);
    };
    // The MDI side is told first, then the offsets, which also get the run flags.
    parts.directActionClosed = [&frame](std::uint32_t runFlags) {
        frame.MacroSide().mdi.LineEnded();
        frame.OffsetSide().offsets.DirectActionClosed(runFlags);
    };
    return parts;
}

} // namespace

// Members are built in the order of the header: state, then the road that is given it, then
// homing, and frame_ last. Until frame_ is set the port methods cannot work, so neither the road
// nor the homing commands may call back through the port while they are being built.
FrameProgramSide::FrameProgramSide(Talvex2Frame& frame)
    : road(state, RoadParts(frame, *this)), homing(*this, frame.MachineSide().state.ActionState), frame_(frame)
{
}

// ---- program list, controls, status bar ----------------------------------------------------

void FrameProgramSide::AttachProgramList(bool attach)
{
    // The list shows the parser's own text control and not a copy. Detaching gives it a null text,
    // so it no longer refers to the parser's text.
    frame_.listCtrl4->SetText(attach ? frame_.parser.GetTextControl() : nullptr);
}

void FrameProgramSide::SetListMode(int mode)
{
    frame_.listCtrl4->SetMode(mode);
}

void FrameProgramSide::SelectListLine(int line)
{
    frame_.listCtrl4->SelectLine(line);
}

int FrameProgramSide::SelectedListLine()
{
    return frame_.listCtrl4->GetSelectedLine();
}

void FrameProgramSide::SetErrorMark(int line, int column, int length)
{
    frame_.listCtrl4->SetErrorMark(line, column, length);
}

int FrameProgramSide::ShownLineCount()
{
    return frame_.listCtrl4->GetItemCountOfRange();
}

void FrameProgramSide::BindCodeListSelection(bool bind)
{
    frame_.BindCodeListSelection(bind);
}

void FrameProgramSide::EnableControl(int key, bool on)
{
    frame_.guiHandler->EnableControl(key, on);
}

void FrameProgramSide::SetControlState(int key, bool on)
{
    frame_.guiHandler->SetControlState(key, on);
}

bool FrameProgramSide::IsControlEnabled(int key)
{
    return frame_.guiHandler->IsControlEnabled(key);
}

void FrameProgramSide::SetStatusText(int field, const std::string& text)
{
    wxStatusBar* bar = frame_.statusBar1;
    // Field numbers start at 0, so field 4 needs a bar of at least five fields. Text for a field
    // the bar lacks is dropped.
    if (!bar || field >= bar->GetFieldsCount())
        return;
    const wxString shown = wxString::FromUTF8(text);
    // Written on every tick of a run: the fields change width only when a text did.
    if (bar->GetStatusText(field) == shown)
        return;
    bar->SetStatusText(shown, field);
    frame_.FitStatusFields();
}

std::string FrameProgramSide::UserStatusText()
{
    return GetUserManagement().GetStatusText();
}

void FrameProgramSide::SetWindowTitle(const std::string& title)
{
    frame_.SetTitle(wxString::FromUTF8(title));
}

bool FrameProgramSide::CheckRight(RightId right, bool silent)
{
    return GetUserManagement().CheckRight(right, silent);
}

void FrameProgramSide::ShowMessage(const std::string& text, const std::string& caption)
{
    // Modal: the call returns only when the operator has closed the box, so the code that reports
    // an error waits here.
    wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), wxOK | wxICON_ERROR | wxCENTRE, &frame_);
}

// ---- dialogs -------------------------------------------------------------------------------

int FrameProgramSide::RunResumeDialog(std::uint32_t flags, double& feed, bool& rapidXY)
{
    RunFromDialog dialog(&frame_);
    const int result = dialog.Run(flags);
    // The feed comes from GetRunFromFeed() and not from the dialog object, and is read after Run.
    // Both outputs are written whatever the result was, so the caller has to look at the result
    // before using them.
    feed = GetRunFromFeed();
    rapidXY = dialog.IsRapidXY();
    return result;
}

bool FrameProgramSide::AskProgramPrompt()
{
    return frame_.parser.ShowAskDialog();
}

std::unique_ptr<ProgressView> FrameProgramSide::OpenProgress(int total)
{
    // The caller owns the progress window and ends it by letting the pointer go.
    return std::make_unique<ProgressWindow>(&frame_, total);
}

int FrameProgramSide::AskHoming()
{
    // The answer is the dialog's id: wxID_YES for homing now, wxID_NO for going on without it,
    // wxID_CANCEL for dropping the action.
    wxMessageDialog question(
        &frame_,
        UiText("No homing procedure has been performed yet\nContinuing without could cause "
               "inaccurate\npositioning or collisions. Do you wish to\nperform the homing "
               "procedure now?"),
        UiText("Homing recommended"), wxYES_NO | wxCANCEL | wxCENTRE);
    // Only the words on the buttons change; the ids returned stay those of yes and no.
    question.SetYesNoLabels(UiText("Home now"), UiText("No homing"));
    return question.ShowModal();
}

bool FrameProgramSide::ConfirmAxisHoming(const std::string& letter)
{
    const wxString text = wxString::FromUTF8(FormatTranslated("Homing axis %s", letter.c_str()));
    // Only OK counts as consent; any other result is a no.
    return ShowDontAnoyMsgBox(text, UiText("Homing"), 7, wxOK | wxCANCEL, &frame_) == wxID_OK;
}

void FrameProgramSide::StartMacro(const std::string& text)
{
    frame_.StartMacro(text);
}

// ---- guards and the rest of the window -----------------------------------------------------

bool FrameProgramSide::CheckHoming(bool proceed)
{
    // The check itself lies in HomingCommands, which comes back to this object through HomingPort
    // for the question and the macro.
    return homing.CheckHoming(proceed);
}

bool FrameProgramSide::CheckMotionAllowed(bool inMaintenance, bool withDoorOpen)
{
    // Judged by the status last stored on the machine side, not by asking the back end now, so the
    // answer is as fresh as that field.
    const int status = frame_.MachineSide().state.LastMachineStatus;
    if (MotionAllowedInStatus(status, inMaintenance, withDoorOpen, GetMachineSettings().SafetyDoorMode))
        return true;
    Error_t error;
    // The back end supplies the reason only after a refusal. With no active back end the error
    // keeps its default code, and that text is printed.
    if (BackEnd* backEnd = ActiveBackEnd())
        error.code = backEnd->GetMotionError();
    Print(ErrorText(error));
    return false;
}

void FrameProgramSide::EnableJogging()
{
    // The port's name for ApplyJogging; the window's own EnableJogging ends there too.
    ApplyJogging();
}

// Collects the state of machine, program, rights and window, lets ComputeJogging decide, and
// passes the result to the controls. It is more than a repaint: it can end a jog that is being
// held, and it stores the two answers that IsStartAllowed and IsJoggingEnabled give out. Call it
// after any of these inputs has changed.
void FrameProgramSide::ApplyJogging()
{
    JoggingInputs in;
    BackEnd* backEnd = ActiveBackEnd();
    // Without a back end the machine state is taken as 0, and without a program state the flags
    // below are 0 too.
    in.machineState = backEnd ? backEnd->GetState() : 0;
    in.actionState = frame_.MachineSide().state.ActionState;
    in.execFlags = frame_.prgExecState ? frame_.prgExecState->GetFlags() : 0;
    in.safetyDoorMode = GetMachineSettings().SafetyDoorMode;
    for (int i = 0; i < 7; ++i)
        in.axisLetters[static_cast<std::size_t>(i)] = GetAxisMap().HasLetter(3 + i);
    // Edit is an input here and is not set by this method, so whoever changes it must do so before
    // the call for the change to count.
    in.editEnabled = frame_.guiHandler->IsControlEnabled(GuiKey::Edit);
    // Needs the macro list to exist and at least one row in it to be selected.
    in.macroSelected = frame_.listCtrl5 && frame_.listCtrl5->GetSelectedItemCount() > 0;
    // Asked silently: this is a refresh and no action by the operator, so a missing right must
    // only grey a control and not raise a message.
    const auto hasRight = [](RightId right) { return GetUserManagement().CheckRight(right, true); };
    // A jog held by its button goes on while a new one could start, its buttons left enabled for
    // the release; otherwise it ends here, before its button is greyed.
    JoggingInputs asIdle = in;
    // A held jog is itself an action, so the true action state cannot tell whether a new jog could
    // start. With the action set to none, the remaining inputs such as door, alarm, program flags
    // and rights decide.
    asIdle.actionState = kActionNone;
    const JoggingEnables idle = ComputeJogging(asIdle, hasRight);
    // Ended for the door or an alarm input, the jog's end says so.
    const int cause = in.machineState == kStatusDoorOpen ? kErrSafetyDoorOpen
                      : in.machineState == kStatusAlarm  ? kErrAlarmInput1
                                                         : 0;
    // Returns whether a held jog goes on. This must come before the controls are switched, because
    // a jog that may not go on has to end while its button is still enabled.
    const bool held = frame_.JogSide().jog.KeepHeldJog(idle.ena, cause);
    // Read again because the call above may have ended the jog and so changed the action state.
    // With the earlier copy the controls would be set for an action that is already over.
    in.actionState = frame_.MachineSide().state.ActionState;
    JoggingEnables e = ComputeJogging(in, hasRight);
    // Only the jog buttons take the idle answer. Park, zero, homing, start and the rest keep the
    // answer for the true action state, so holding a jog button does not open them.
    if (held) {
        e.jogX = idle.jogX;
        e.jogY = idle.jogY;
        e.diagonals = idle.diagonals;
        e.jogAxes = idle.jogAxes;
    }
    LogMessage(0x13, "EnableJogging ena=%d", e.ena ? 1 : 0);

    // Null windows are skipped, so a control that the window does not have needs no test at each
    // call.
    auto enable = [](std::initializer_list<wxWindow*> windows, bool on) {
        for (wxWindow* window : windows)
            if (window)
                window->Enable(on);
    };
    Talvex2Frame& f = frame_;
    enable({f.jogXUp, f.jogXDown}, e.jogX);
    enable({f.jogYUp, f.jogYDown}, e.jogY);
    enable({f.xUpYUp, f.xDownYUp, f.xDownYDown, f.xUpYDown}, e.diagonals);
    // The position in this table is the index into jogAxes: Z is 0, A 1, B 2, C 3, U 4, V 5 and W
    // 6. The order must stay the one in which ComputeJogging fills that array.
    const std::array<std::pair<wxWindow*, wxWindow*>, 7> axes = {
        std::pair<wxWindow*, wxWindow*>{f.jogZUp, f.jogZDown}, {f.jogACcw, f.jogACw}, {f.jogBCcw, f.jogBCw},
        {f.jogCCcw, f.jogCCw}, {f.jogUUp, f.jogUDown}, {f.jogVUp, f.jogVDown}, {f.jogWUp, f.jogWDown}};
    for (std::size_t i = 0; i < axes.size(); ++i)
        enable({axes[i].first, axes[i].second}, e.jogAxes[i]);
    enable({f.toggleButton4}, e.park);
    enable({f.toggleButton5}, e.zero);
    GUI_Handler& gui = *f.guiHandler;
    gui.EnableControl(GuiKey::HomeAll, e.homeAll);
    // The axis buttons of the home display follow the same answer as the control that homes all
    // axes.
    if (CoordDisplay* home = f.coordDisplays[CoordDisplay::kHomeDisplay].get())
        home->EnableAxisButtons(e.homeAll);
    gui.EnableControl(GuiKey::ToolChange, e.toolChange);
    gui.EnableControl(GuiKey::SpindleCW, e.spindleCw);
    gui.EnableControl(GuiKey::SpindleCCW, e.spindleCcw);
    gui.EnableControl(GuiKey::Mist, e.mist);
    gui.EnableControl(GuiKey::Flood, e.flood);
    enable({f.checkListBox1}, e.outputList);
    gui.EnableControl(GuiKey::Maintenance, e.maintenance);
    enable({f.listCtrl5}, e.macroList);
    enable({f.bitmapButton42}, e.macroStart);
    enable({f.bitmapButton43}, e.macroStop);
    // Kept for IsStartAllowed and IsJoggingEnabled, which return these without computing anew.
    // startAllowed is a separate answer from e.start, which only switches the start control.
    state.StartAllowed = e.startAllowed;
    state.JoggingEnabled = e.ena;
    gui.EnableControl(GuiKey::Start, e.start);
    gui.EnableControl(GuiKey::Stop, e.stop);
    gui.EnableControl(GuiKey::RunFrom, e.runFrom);
    gui.EnableControl(GuiKey::Rewind, e.rewind);
}

void FrameProgramSide::StartTimer1()
{
    frame_.StartTimer1();
}

void FrameProgramSide::StopTimer1()
{
    frame_.timer1.Stop();
}

void FrameProgramSide::SuspendInputDevices()
{
    frame_.SuspendInputDevices();
}

void FrameProgramSide::ResumeInputDevices()
{
    frame_.ResumeInputDevices();
}

void FrameProgramSide::UpdateOffset(bool init)
{
    frame_.UpdateOffset(init);
}

void FrameProgramSide::RefreshMessageList()
{
    // The list is redrawn only when it reports new content, so calling this often costs little.
    if (frame_.listCtrl2 && frame_.listCtrl2->IsUpdatePending())
        frame_.listCtrl2->UpdateDisplay();
}

void FrameProgramSide::PreviewChanged()
{
    // The new transformation is set and the machine view marked as outdated before the redraw is
    // asked for. Refresh only requests a paint, which follows later from the event loop; false
    // leaves out erasing the background.
    frame_.glCanvas1->UpdateMachineTransform(ActiveState().GetCurrTransformation());
    frame_.glCanvas1->InvalidateMachine();
    frame_.glCanvas1->Refresh(false);
}

void FrameProgramSide::SetTrafficLight(int light)
{
    // Only the shared machine state is changed here; TrafficLight() reads the same field back.
    frame_.MachineSide().state.TrafficLightState = light;
}

void FrameProgramSide::ResetHandWheel()
{
    if (HandWheel* wheel = frame_.hotkeys ? frame_.hotkeys->GetHandWheel() : nullptr)
        wheel->Reset(true);
}

void FrameProgramSide::HandWheelRunStarted()
{
    HandWheel* wheel = frame_.hotkeys ? frame_.hotkeys->GetHandWheel() : nullptr;
    // Two conditions: a wheel is there, and the axis parameters ask for the feed override at
    // program start.
    if (wheel && GetAxisParameters().WheelFovrOnStart)
        wheel->FeedOverrideOnStart();
}

int FrameProgramSide::TrafficLight()
{
    return frame_.MachineSide().state.TrafficLightState;
}

void FrameProgramSide::UpdateModalStatus()
{
    // Compared with the text last sent from here, so unchanged modal bits cost neither a write nor
    // a look at the status bar. The stored text starts empty, so an empty first text writes
    // nothing.
    const std::string text = ProgramRoad::ModalStatusText(ActiveState().GetModalBits());
    if (text == modalStatus_)
        return;
    modalStatus_ = text;
    SetStatusText(4, text);
}

// ---- the window's commands ------------------------------------------------------------------

FrameProgramSide& Talvex2Frame::ProgramSide()
{
    // programSide is set only after the constructor has returned. Nothing that runs in the
    // constructor may call this accessor, or it would start building a second side.
    if (!programSide)
        programSide = std::make_unique<FrameProgramSide>(*this);
    return *programSide;
}

void Talvex2Frame::OnMenuFileOpen(wxCommandEvent&)
{
    LogMessage(0x13, "UserAction: MenuFileOpen");
    // Also asked here: a hotkey reaches this command whatever the menu's state.
    if (!GetUserManagement().CheckRight(Rights::MenuFileOpenNC, false))
        return;
    // Tested, like the right, before the input devices are suspended, so both early returns leave
    // them as they were.
    if (MachineSide().IsMachineRunning())
        return;
    SuspendInputDevices();
    GuiParameters& gui = GetGuiParameters();
    // With no folder stored yet the chooser keeps the one it has.
    if (!gui.ncFilePath.empty())
        programFileDialog->SetDirectory(wxString::FromUTF8(gui.ncFilePath));
    programFileDialog->SetMessage(UiText("Select NC program file"));
    programFileDialog->SetWildcard(UiText(std::string(kNcFileWildcard).c_str()));
    if (programFileDialog->ShowModal() == wxID_OK) {
        // The chosen file's folder: a typed path leaves the chooser's own folder where it was.
        const wxString path = programFileDialog->GetPath();
        // Only the folder part is kept: /nc/jobs/part.nc gives /nc/jobs. It is stored before
        // loading, so the folder is remembered even when the file fails to load.
        gui.ncFilePath = wxFileName(path).GetPath().utf8_string();
        LoadNcFile(path.utf8_string(), std::string());
    }
    // Reached after OK, after cancel and after a failed load alike, so each suspend above has its
    // resume.
    ResumeInputDevices();
}

bool Talvex2Frame::LoadNcFile(const std::string& name, const std::string& sourceName)
{
    const bool loaded = ProgramSide().road.LoadNcFile(name, sourceName);
    // The support object is optional and hears only of files that did load, so a failed attempt
    // leaves its entry unchanged.
    if (loaded && support)
        support->SetNcFile(name);
    return loaded;
}

void Talvex2Frame::RebuildToolpath(bool newFile)
{
    ProgramSide().road.RebuildToolpath(newFile);
}

void Talvex2Frame::OnCloseNcFile(wxCommandEvent&)
{
    LogMessage(0x13, "UserAction: MenuFileClose");
    // A program is not closed while the machine runs; the command then ends without a message from
    // here.
    if (MachineSide().IsMachineRunning())
        return;
    ProgramSide().road.CloseNcFile();
}

void Talvex2Frame::OnProgramButton(wxCommandEvent& event)
{
    const int key = guiHandler->ControlKeyOfEvent(event);
    // Start and run-from lead to the same call, and the key pressed is not passed on. A key that
    // is neither of these nor stop does nothing.
    if (key == GUI_Handler::KeyStart || key == GUI_Handler::KeyRunFrom)
        OnStartButton();
    else if (key == GUI_Handler::KeyStop)
        OnStopButton();
}

void Talvex2Frame::OnStartButton()
{
    ProgramSide().road.Start();
}

void Talvex2Frame::PressStartButton()
{
    // The handler is called directly below, so a greyed control would not hold the press back by
    // itself. This test does that.
    if (!guiHandler->IsControlEnabled(GUI_Handler::KeyStart))
        return;
    // Imitates a press in its order: first the control changes its state, then the handler runs.
    // The event carries the control's id so that OnProgramButton finds KeyStart in it. The handler
    // has finished when this method returns, as nothing is queued.
    guiHandler->ToggleControl(GUI_Handler::KeyStart);
    wxCommandEvent event(wxEVT_BUTTON);
    guiHandler->SetEventIdOfControl(event, GUI_Handler::KeyStart);
    OnProgramButton(event);
}

void Talvex2Frame::OnUserChanged()
{
    // The next user opens it afresh, with the right checked.
    if (macroSide)
        macroSide->mdi.Hide();
    ApplyUserRights();
    ProgramSide().road.ShowUser();
}

void Talvex2Frame::OnStopButton()
{
    ProgramSide().road.Stop();
}

void Talvex2Frame::OnRewind(wxCommandEvent&)
{
    LogMessage(0x13, "UserAction: Rewind");
    BackEnd* backEnd = ActiveBackEnd();
    // Without an active back end the rewind is allowed; only one that reports running holds it
    // back.
    if (!backEnd || !backEnd->IsRunning())
        ProgramSide().road.RewindProgram();
}

void Talvex2Frame::OnCodeListLine(wxListEvent& event)
{
    ProgramSide().road.SelectLine(static_cast<int>(event.GetIndex()) + 1);
}

void Talvex2Frame::OnHomeAll(wxCommandEvent&)
{
    // Not silent, unlike the checks in ApplyJogging: here the operator has asked for something and
    // may be told that the right is missing.
    if (GetUserManagement().CheckRight(Rights::ActionHoming, false))
        StartHoming(HomingCommands::kAllAxes);
}

void Talvex2Frame::OnHomeAxisButton(wxCommandEvent& event)
{
    if (!GetUserManagement().CheckRight(Rights::ActionHoming, false))
        return;
    // An id that names no axis homes nothing (never all axes).
    const int axis = CoordDisplay::AxisFromId(event.GetId());
    if (axis >= 0)
        StartHoming(axis);
}

bool Talvex2Frame::StartHoming(int axis)
{
    return ProgramSide().homing.StartHoming(axis);
}

bool Talvex2Frame::CheckHoming(bool proceed)
{
    return ProgramSide().homing.CheckHoming(proceed);
}

bool Talvex2Frame::CheckMotionAllowed(bool inMaintenance, bool withDoorOpen)
{
    // FrameOffsetSide comes through here as well, so direct moves, offsets and the program road
    // are all judged by the same test.
    return ProgramSide().CheckMotionAllowed(inMaintenance, withDoorOpen);
}

void Talvex2Frame::EnableJogging()
{
    ProgramSide().ApplyJogging();
}

bool Talvex2Frame::IsStartAllowed()
{
    // The answer of the last ApplyJogging, not a new test; a change since then shows only after
    // the next refresh.
    return ProgramSide().state.StartAllowed;
}

bool Talvex2Frame::IsJoggingEnabled()
{
    return ProgramSide().state.JoggingEnabled;
}

} // namespace talvex

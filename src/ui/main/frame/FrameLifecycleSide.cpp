// The main window's first idle moment, start-up macro, close and activation.
#include "ui/main/frame/FrameLifecycleSide.h"

#include "core/Directories.h"
#include "core/GuiParameters.h"
#include "core/Logging.h"
#include "input/HandWheel.h"
#include "input/Hotkeys.h"
#include "input/USB_HandWheel.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "machine/SurfaceMapping.h"
#include "ui/main/frame/FrameCameraWindow.h"
#include "ui/main/frame/FrameCommandSide.h"
#include "ui/main/frame/FrameMachineSide.h"
#include "ui/main/frame/FrameMacroSide.h"
#include "ui/main/frame/Talvex2Frame.h"
#include "views/view3d/GCodeGrafic.h"

#include <algorithm>
#include <chrono>
#include <wx/app.h>
#include <wx/bmpbuttn.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

namespace talvex {

namespace {

// FromUTF8 returns an empty string when the bytes are not valid UTF-8, so text in another encoding
// would show up as an empty message.
wxString LifecycleText(const std::string& text)
{
    return wxString::FromUTF8(text);
}

} // namespace

// Asking the frame for its machine side creates that side if it does not exist yet, so its state
// outlives the set-up of both controllers here. The machine timer is passed as the pointer it
// holds at this moment. frame_ is bound last, which means neither controller may call back into
// this object from its constructor.
FrameLifecycleSide::FrameLifecycleSide(Talvex2Frame& frame)
    : startup(*this, frame.MachineSide().state, GetMachineSettings(), GetGuiParameters(),
              frame.machineTimer.get()),
      close(*this, frame.MachineSide().state, GetMachineSettings(), GetGuiParameters()), frame_(frame)
{
}

// --- first idle ---------------------------------------------------------------------------

void FrameLifecycleSide::DetectHandwheels()
{
    frame_.DetectHandwheels();
}

void FrameLifecycleSide::ShowMessage(const std::string& text, const std::string& caption)
{
    wxMessageBox(LifecycleText(text), LifecycleText(caption), wxOK | wxCENTRE, &frame_);
}

// The labels count as a pair: with an empty yesLabel the standard button texts stay and noLabel is
// ignored. An answer other than the yes button is reported as false.
bool FrameLifecycleSide::AskYesNo(const std::string& text, const std::string& caption,
                                  const std::string& yesLabel, const std::string& noLabel)
{
    wxMessageDialog question(&frame_, LifecycleText(text), LifecycleText(caption), wxYES_NO | wxCENTRE);
    if (!yesLabel.empty())
        question.SetYesNoLabels(LifecycleText(yesLabel), LifecycleText(noLabel));
    return question.ShowModal() == wxID_YES;
}

bool FrameLifecycleSide::LoadSurfaceMap()
{
    return GetSurfaceMapping().Load();
}

void FrameLifecycleSide::ShowSurfaceMap()
{
    frame_.ShowSurfaceMap(true);
}

void FrameLifecycleSide::UpdateOffset(bool init)
{
    frame_.UpdateOffset(init);
}

bool FrameLifecycleSide::LoadNcFile(const std::string& name)
{
    return frame_.LoadNcFile(name, "");
}

void FrameLifecycleSide::StopTimer1()
{
    frame_.timer1.Stop();
}

void FrameLifecycleSide::StartTimer1()
{
    frame_.StartTimer1();
}

bool FrameLifecycleSide::OpenDocument(const std::string& path)
{
    return OpenManual(path);
}

void FrameLifecycleSide::ExecuteCommand(const std::string& line)
{
    frame_.CommandSide().command.ExecuteCommand(line);
}

// --- close --------------------------------------------------------------------------------

bool FrameLifecycleSide::PowerButtonShown()
{
    // Asks the button itself, so a missing or hidden button counts as not shown. The method of the
    // same name in FrameMachineSide reads the setting instead.
    return frame_.bitmapButton62 && frame_.bitmapButton62->IsShown();
}

// More than a query: the machine side hides the MDI window and, if something runs, shows a message
// box before it returns true. Use IsProgramRunning where the user must not be disturbed.
bool FrameLifecycleSide::IsMachineRunning()
{
    return frame_.MachineSide().IsMachineRunning();
}

bool FrameLifecycleSide::IsProgramRunning()
{
    return frame_.MachineSide().IsProgramRunning();
}

bool FrameLifecycleSide::HasUsbHandwheel()
{
    return frame_.UsbHandwheel != nullptr;
}

bool FrameLifecycleSide::IsUsbHandwheelSwitchOn()
{
    // A missing handwheel and one that is switched off both give false; HasUsbHandwheel tells them
    // apart.
    return frame_.UsbHandwheel && frame_.UsbHandwheel->IsSwitchOn();
}

void FrameLifecycleSide::ReleaseUsbHandwheel()
{
    if (!frame_.UsbHandwheel)
        return;
    // The display can only be reset while the object exists, so this comes before the release.
    // Afterwards HasUsbHandwheel is false and a second call does nothing.
    frame_.UsbHandwheel->ResetDisplay();
    frame_.UsbHandwheel.reset();
}

// The overload for closing has no caption of its own and takes the library's default one.
void FrameLifecycleSide::ShowMessage(const std::string& text)
{
    wxMessageBox(LifecycleText(text), wxMessageBoxCaptionStr, wxOK, &frame_);
}

void FrameLifecycleSide::CheckMaintenance()
{
    startup.CheckMaintenance();
}

void FrameLifecycleSide::CloseHandWheelPanel()
{
    if (frame_.hotkeys)
        if (HandWheel* panel = frame_.hotkeys->GetHandWheel())
            panel->OnClose();
}

// The deadline is checked after each pass, so even 0 ms handles events once. With 12 ms and
// handlers that take no time, the passes start at about 0, 5 and 10 ms and the wait ends near 15
// ms; a slow handler or a modal dialog stretches it further.
void FrameLifecycleSide::WaitWithEvents(int milliseconds)
{
    // Events keep flowing, so a prompt, the stop button and the status poll work meanwhile.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    do {
        wxTheApp->ProcessPendingEvents();
        // The argument true makes a nested call return quietly when a yield is already under way,
        // instead of raising an error.
        wxTheApp->Yield(true);
        // The short sleep keeps the loop from using a full processor core while it waits.
        wxMilliSleep(5);
    } while (std::chrono::steady_clock::now() < until);
}

bool FrameLifecycleSide::AskProgramPrompt()
{
    return frame_.parser.ShowAskDialog();
}

void FrameLifecycleSide::SuspendInputDevices()
{
    frame_.SuspendInputDevices();
}

void FrameLifecycleSide::ResumeInputDevices()
{
    frame_.ResumeInputDevices();
}

void FrameLifecycleSide::ShutdownInOut()
{
    frame_.MachineSide().ShutdownInOut();
}

void FrameLifecycleSide::SaveWindowGeometry()
{
    // The MDI dialog and the camera view keep their own slots once they exist.
    const wxRect rect = frame_.GetRect();
    // The order is width, height, x, y, with the size before the position. For a maximized window
    // the rectangle is the maximized one, and the flag passed with it tells the two cases apart.
    GetGuiParameters().SaveWindowPosAndSize(kMainWindow, rect.width, rect.height, rect.x, rect.y,
                                            frame_.IsMaximized());
    // The pointers are tested directly so that closing does not create a dialog or camera window
    // merely to store its place.
    if (frame_.macroSide)
        frame_.macroSide->mdi.StoreGeometry();
    if (frame_.cameraWindow)
        frame_.cameraWindow->StoreGeometry();
}

void FrameLifecycleSide::SaveJogSettings()
{
    frame_.SaveJogSettings();
}

// --- the window's members -------------------------------------------------------------------

FrameLifecycleSide& Talvex2Frame::LifecycleSide()
{
    // The pointer is set only after the constructor has returned, so code running inside that
    // constructor must not call this method, or it would start a second construction.
    if (!lifecycleSide)
        lifecycleSide = std::make_unique<FrameLifecycleSide>(*this);
    return *lifecycleSide;
}

void Talvex2Frame::OnFirstIdle()
{
    LifecycleSide().startup.OnFirstIdle();
}

void Talvex2Frame::CheckMaintenance()
{
    LifecycleSide().startup.CheckMaintenance();
}

void Talvex2Frame::RunStartupMacro()
{
    LifecycleSide().startup.RunStartupMacro();
}

// The argument has no influence: the validity of the map alone decides between drawing it and
// clearing the surface, so a call with false can still draw.
void Talvex2Frame::ShowSurfaceMap(bool)
{
    if (!glCanvas1)
        return;
    const SurfaceMapping& map = GetSurfaceMapping();
    if (map.IsValid())
        map.Display(ActiveState().GetCurrTransformation(), *glCanvas1);
    else
        glCanvas1->ClearSurface();
}

void Talvex2Frame::OnClose(wxCloseEvent& event)
{
    // The update command is still inside a server call that handles events: the window and its
    // update object must outlive it, so the close waits for its end.
    if (updateCommandRunning_) {
        LogMessage(0x13, "OnClose waits for the update command");
        // Keeps the strongest request made during the update: 1 for a close that may be vetoed, 2
        // for a forced one. A forced close followed by an ordinary one gives max(2, 1) = 2, so the
        // force is not lost.
        closeAfterUpdate_ = std::max(closeAfterUpdate_, event.CanVeto() ? 1 : 2);
        if (event.CanVeto())
            event.Veto();
        return;
    }
    // Skipping the event hands it to the library's default handler, which destroys the window.
    // Without it the window would stay open although the close sequence had agreed.
    if (LifecycleSide().close.OnClose(event.CanVeto())) {
        event.Skip();
        return;
    }
    if (event.CanVeto())
        event.Veto();
}

void Talvex2Frame::OnActivate(wxActivateEvent& event)
{
    // Comes first so that the library's own activation handling runs whatever the jog test
    // decides. That test reads machineSide directly and therefore does not create a machine side
    // for a mere change of focus.
    event.Skip();
    // A held jog key cannot keep the machine moving once the focus went elsewhere (also to a
    // dialog of ours). A handwheel jog is not the window's to end.
    if (!event.GetActive() && !IsBeingDeleted() && machineSide &&
        machineSide->state.ActionState == kActionJog)
        Hotkey_JogStop();
}

} // namespace talvex

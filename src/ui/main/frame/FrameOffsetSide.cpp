// The main window's work offsets, coordinate systems, rotation and direct moves.
#include "ui/main/frame/FrameOffsetSide.h"

#include "core/GuiParameters.h"
#include "core/Logging.h"
#include "core/MessageList.h"
#include "core/users/UserManagement.h"
#include "input/HandWheel.h"
#include "input/Hotkeys.h"
#include "interp/PrgExecState.h"
#include "machine/MachineState.h"
#include "ui/dialogs/operation/CoordDialog.h"
#include "ui/dialogs/operation/RotateDialog.h"
#include "ui/main/frame/FrameJogSide.h"
#include "ui/main/frame/FrameMachineSide.h"
#include "ui/main/frame/Talvex2Frame.h"
#include "ui/main/registry/GUI_Handler.h"
#include "ui/widgets/myTextCtrl.h"
#include "views/CoordDisplay.h"
#include "views/MessageList.h"
#include "views/view3d/GCodeGrafic.h"

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/textctrl.h>
#include <wx/tglbtn.h>

namespace talvex {

namespace {

// The entry of the window's icon list that the rotation dialog shows: the axis cross.
constexpr int kRotationIcon = 11;

// "Rotation" at the place stored in its window slot, which it stores again when it goes, on
// every road out.
class FrameRotateDialog final : public RotateDialogPort {
public:
    // Place and picture are set here, before the dialog is shown, so ShowModal opens it where it
    // last stood.
    explicit FrameRotateDialog(Talvex2Frame& frame) : dialog_(&frame)
    {
        const WindowRestore restore = GetGuiParameters().LoadWindowPos(kRotationWindow, false);
        if (restore.move)
            dialog_.Move(restore.x, restore.y);
        // Index 11 needs a list of at least 12 pictures. With a shorter list SetIconPicture is not
        // called and the dialog opens as it was built.
        if (kRotationIcon < frame.jogImages.GetImageCount())
            dialog_.SetIconPicture(frame.jogImages.GetBitmap(kRotationIcon));
    }
    // The rectangle can still be read here because members are destroyed only after this body has
    // run. The caller's unique_ptr therefore decides when the place is stored.
    ~FrameRotateDialog() override
    {
        const wxRect rect = dialog_.GetRect();
        // The size goes into the slot along with the place, though the constructor takes back only
        // x and y.
        GetGuiParameters().SaveWindowPosAndSize(kRotationWindow, rect.width, rect.height, rect.x, rect.y, false);
    }
    FrameRotateDialog(const FrameRotateDialog&) = delete;
    FrameRotateDialog& operator=(const FrameRotateDialog&) = delete;

    void SetAngle(double angle) override { dialog_.SetAngle(angle); }
    int ShowModal() override { return dialog_.ShowModal(); }
    double GetAngle() override { return dialog_.GetAngle(); }
    bool IsAngleChanged() override { return dialog_.IsAngleChanged(); }
    bool IsAxisChanged(int code) override { return dialog_.IsAxisChanged(code); }
    double GetAxisStep(int code) override { return dialog_.GetAxisStep(code); }

private:
    RotateDialog dialog_;
};

} // namespace

// ---- the side ------------------------------------------------------------------------------

FrameOffsetSide::FrameOffsetSide(Talvex2Frame& frame)
    : moves(*this, frame.MachineSide().state), offsets(*this, frame.MachineSide().state, moves), frame_(frame)
{
}

bool FrameOffsetSide::CheckRight(RightId right, bool silent)
{
    return GetUserManagement().CheckRight(right, silent);
}

// The frame hands this to FrameProgramSide::CheckMotionAllowed, which also prints the motion error
// when it refuses.
bool FrameOffsetSide::CheckMotionAllowed(bool inMaintenance, bool withDoorOpen)
{
    return frame_.CheckMotionAllowed(inMaintenance, withDoorOpen);
}

void FrameOffsetSide::PrintMessage(const std::string& text)
{
    Print(text);
}

void FrameOffsetSide::EndHandwheelMode()
{
    frame_.EndHandwheelMode();
}

// Through the frame this ends in the HomingCommands of FrameProgramSide, so direct moves and the
// program road share one homing check.
bool FrameOffsetSide::CheckHoming(bool proceed)
{
    return frame_.CheckHoming(proceed);
}

void FrameOffsetSide::ResetHandWheel()
{
    // The hotkeys and the wheel may each be absent; then there is nothing to reset.
    if (HandWheel* wheel = frame_.hotkeys ? frame_.hotkeys->GetHandWheel() : nullptr)
        wheel->Reset(true);
}

void FrameOffsetSide::StartTimer1()
{
    frame_.StartTimer1();
}

int FrameOffsetSide::OnlyXYChoice()
{
    // Without the choice the answer is 0, the same as its first entry. A choice with nothing
    // selected gives wxNOT_FOUND (-1), which is passed on as it is.
    return frame_.choice5 ? frame_.choice5->GetSelection() : 0;
}

double FrameOffsetSide::ActJogSpeed()
{
    return frame_.JogSide().jog.ActJogSpeed();
}

void FrameOffsetSide::SetToggle(DirectMoveToggle toggle, bool pressed)
{
    // Every toggle other than Park is taken for the zero button. SetValue sends no toggle event,
    // so a change made from here does not come back as a press by the operator.
    wxToggleButton* button = toggle == DirectMoveToggle::Park ? frame_.toggleButton4 : frame_.toggleButton5;
    if (button)
        button->SetValue(pressed);
}

bool FrameOffsetSide::IsProgramRunning()
{
    // No program state counts as not running.
    return frame_.prgExecState && frame_.prgExecState->IsRunning();
}

void FrameOffsetSide::MarkMoved()
{
    if (frame_.prgExecState)
        frame_.prgExecState->MarkMoved();
}

void FrameOffsetSide::BeginDirectAction()
{
    frame_.BeginDirectAction();
}

bool FrameOffsetSide::InterpreterValid()
{
    return frame_.parser.IsOk();
}

std::uint32_t FrameOffsetSide::UsedOffsets()
{
    return frame_.parser.GetUsedOffsets();
}

void FrameOffsetSide::RebuildToolpath()
{
    // The false says that this is no new file: the program already loaded is worked through again.
    frame_.RebuildToolpath(false);
}

void FrameOffsetSide::ExecuteCommand(const std::string& line)
{
    frame_.MachineSide().ExecuteCommand(line);
}

void FrameOffsetSide::UpdateMachineTransform()
{
    // The transformation is read from the active state at this moment, so offsets or rotation must
    // be changed there before this is called.
    if (frame_.glCanvas1)
        frame_.glCanvas1->UpdateMachineTransform(ActiveState().GetCurrTransformation());
}

void FrameOffsetSide::ShowCoordinateSystem(int index)
{
    // The button group gets the index unchecked, while each choice tests it against its own
    // entries, as SetSelection must not be given an entry that does not exist. An index of 6 is
    // skipped by a choice with 6 entries (0 to 5). SetSelection sends no event, so OnCoordChoice
    // is not entered from here.
    frame_.guiHandler->SelectOneOfGroup(index);
    for (wxChoice* choice : {frame_.choice2, frame_.choice3, frame_.choice4})
        if (choice && index >= 0 && index < static_cast<int>(choice->GetCount()))
            choice->SetSelection(index);
}

void FrameOffsetSide::SetDisplayState(int state)
{
    for (const std::unique_ptr<CoordDisplay>& display : frame_.coordDisplays)
        if (display)
            display->SetState(state);
}

bool FrameOffsetSide::LengthCompShown()
{
    // The button's own state is the record of length compensation here; no separate flag is kept
    // on this side.
    return frame_.guiHandler->GetControlState(GUI_Handler::KeyLengthComp);
}

void FrameOffsetSide::ShowLengthComp(bool on)
{
    frame_.guiHandler->SetControlState(GUI_Handler::KeyLengthComp, on);
}

bool FrameOffsetSide::IsMachineRunning()
{
    return frame_.MachineSide().IsMachineRunning();
}

std::unique_ptr<RotateDialogPort> FrameOffsetSide::MakeRotateDialog()
{
    // Each request builds a new dialog, and the caller owns it.
    return std::make_unique<FrameRotateDialog>(frame_);
}

FrameOffsetSide& Talvex2Frame::OffsetSide()
{
    // Built on the first call and kept, so the window's commands share one set of offsets and
    // moves. The constructor calls MachineSide() for the machine state, so that accessor must work
    // by then.
    if (!offsetSide)
        offsetSide = std::make_unique<FrameOffsetSide>(*this);
    return *offsetSide;
}

// ---- coordinate systems and offsets --------------------------------------------------------

void Talvex2Frame::SetCoordMode(int mode)
{
    OffsetSide().offsets.SetCoordMode(mode);
}

void Talvex2Frame::OnCoordChoice(wxCommandEvent& event)
{
    // The position of the entry is passed on as the mode itself, so the order of the entries
    // carries meaning and cannot be changed alone.
    SetCoordMode(event.GetSelection());
}

void Talvex2Frame::UpdateOffset(bool init)
{
    OffsetSide().offsets.UpdateOffset(init);
}

void Talvex2Frame::FillOffsetChoices()
{
    const std::vector<std::string> items = OffsetChoiceItems();
    for (wxChoice* choice : {choice2, choice3, choice4}) {
        if (!choice)
            continue;
        // Kept and put back after the renaming, so the choice shows the same entry as before
        // whatever SetString does to the selection.
        const int selection = choice->GetSelection();
        // Entry 0 keeps its text. The shorter of the two lists sets the end: 7 items and 10
        // entries rename entries 1 to 6.
        for (std::size_t k = 1; k < items.size() && k < choice->GetCount(); ++k)
            choice->SetString(static_cast<unsigned>(k), wxString::FromUTF8(items[k]));
        choice->SetSelection(selection);
    }
}

void Talvex2Frame::ApplyLengthCompensation()
{
    OffsetSide().offsets.ApplyLengthCompensation(guiHandler->GetControlState(GUI_Handler::KeyLengthComp));
}

void Talvex2Frame::OnLengthCompButton(wxCommandEvent&)
{
    // During a program run the press leaves the compensation as it is; only the offset update
    // below takes place.
    if (!OffsetSide().IsProgramRunning()) {
        // ToggleControl returns the new state. It must come before ApplyLengthCompensation, which
        // reads the button again to learn whether to switch on or off.
        const bool on = guiHandler->ToggleControl(GUI_Handler::KeyLengthComp);
        LogMessage(kLogUserActions | 3, "UserAction: LenComp %d", on ? 1 : 0);
        ApplyLengthCompensation();
    }
    UpdateOffset(true);
}

void Talvex2Frame::ResetAxis(int axis)
{
    OffsetSide().offsets.ResetAxis(axis);
}

void Talvex2Frame::OnZeroButton(wxCommandEvent& event)
{
    // An axis button is known by its id. Only an id without an axis is looked up as a control, and
    // there just the zero-all key acts, passing -1 in place of an axis number; other ids do
    // nothing.
    const int axis = CoordDisplay::AxisFromId(event.GetId());
    if (axis >= 0)
        ResetAxis(axis);
    else if (guiHandler->ControlKeyOfEvent(event) == GUI_Handler::KeyZeroAll)
        ResetAxis(-1);
}

void Talvex2Frame::OnCoordDoubleClick(wxMouseEvent& event)
{
    LogMessage(kLogUserActions | 3, "UserAction: CoordDoubleClick");
    WorkOffsets& offsets = OffsetSide().offsets;
    // Asked before the input devices are suspended, so this early return has nothing to resume.
    if (!offsets.MayChangeOffsets())
        return;
    // Null when the event comes from something other than a text field. The dialog then opens
    // empty and is not moved.
    auto* value = dynamic_cast<wxTextCtrl*>(event.GetEventObject());
    // Paired with ResumeInputDevices at the end; a return added in between would leave the devices
    // suspended. The inner block destroys the dialog before the focus moves and the devices
    // resume.
    SuspendInputDevices();
    {
        CoordDialog dialog(this);
        // ChangeValue, unlike SetValue, sends no text event, so the preset value does not look
        // like typing.
        dialog.TextCtrl1->ChangeValue(value ? value->GetValue() : wxString());
        if (value) {
            // Centred over the value the operator clicked.
            const wxRect rect = value->GetScreenRect();
            const wxSize size = dialog.GetSize();
            // Half the difference in size is the shift: a field at x 400 and 100 wide under a
            // dialog 300 wide gives 400 + (100 - 300) / 2 = 300.
            dialog.Move(rect.x + (rect.width - size.x) / 2, rect.y + (rect.height - size.y) / 2);
        }
        const int axis = CoordDisplay::AxisFromId(event.GetId());
        // With an id that names no axis the dialog still opens, but OK changes nothing.
        if (dialog.ShowModal() == wxID_OK && axis >= 0)
            offsets.TypeCoordinate(axis, dialog.TextCtrl1->GetValue().utf8_string(), dialog.CheckBox1->GetValue());
    }
    if (listCtrl2)
        listCtrl2->SetFocus();
    ResumeInputDevices();
}

void Talvex2Frame::ChangeOffsetTo(const AxisVector& offset)
{
    OffsetSide().offsets.ChangeOffsetTo(offset);
}

void Talvex2Frame::RebuildIfOffsetsChanged()
{
    OffsetSide().offsets.RebuildIfOffsetsChanged();
}

void Talvex2Frame::OnRotate(wxCommandEvent&)
{
    OffsetSide().offsets.OnRotate();
}

// ---- direct moves --------------------------------------------------------------------------

bool Talvex2Frame::DirectMove(bool start, const AxisVector& target)
{
    return OffsetSide().moves.DirectMove(start, target);
}

void Talvex2Frame::OnParkPos()
{
    OffsetSide().moves.OnParkPos();
}

void Talvex2Frame::OnZeroPos()
{
    OffsetSide().moves.OnZeroPos();
}

void Talvex2Frame::MoveToZero(int axis)
{
    OffsetSide().moves.MoveToZero(axis);
}

void Talvex2Frame::OnMoveToCamera(int towards)
{
    // Any value other than 0 means towards the camera.
    OffsetSide().moves.OnMoveToCamera(towards != 0);
}

void Talvex2Frame::OnSetOffsetToCamera()
{
    OffsetSide().offsets.SetOffsetToCamera();
}

void Talvex2Frame::OnParkButton(wxCommandEvent&)
{
    OnParkPos();
}

void Talvex2Frame::OnParkToggle(wxCommandEvent&)
{
    // The toggle's new position is not passed on: button and toggle give the same command, and
    // DirectMoves gets no word of which one was used.
    OnParkPos();
}

void Talvex2Frame::OnZeroToggle(wxCommandEvent&)
{
    OnZeroPos();
}

void Talvex2Frame::NoteMdiStart()
{
    OffsetSide().offsets.NoteMdiStart();
}

} // namespace talvex

// The main window's command line, spindle and coolant buttons, torch height control, soft-limit
// check boxes and the diagnostics page's I/O lists.
#include "ui/main/frame/FrameCommandSide.h"

#include "core/Logging.h"
#include "core/users/UserManagement.h"
#include "io/IoMapping.h"
#include "machine/AxisParameters.h"
#include "machine/BackEnd.h"
#include "machine/MachineSettings.h"
#include "ui/main/frame/FrameMachineSide.h"
#include "ui/main/frame/FrameMacroSide.h"
#include "ui/main/frame/FrameProgramSide.h"
#include "ui/main/frame/Talvex2Frame.h"
#include "ui/main/registry/GUI_Handler.h"

#include <array>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

namespace talvex {

// --- the check lists -----------------------------------------------------------------------

void CheckListBoxView::Clear()
{
    if (list_)
        list_->Clear();
}

void CheckListBoxView::Append(const std::string& text)
{
    if (list_)
        list_->Append(wxString::FromUTF8(text));
}

int CheckListBoxView::FirstVisibleRow()
{
    // Without a list the answer is row 0, which goes with the 0 rows per page returned below.
    return list_ ? list_->GetTopItem() : 0;
}

int CheckListBoxView::RowsPerPage()
{
    if (!list_)
        return 0;
    // The character height stands in for the row height. A client area 200 pixels high with
    // 16-pixel characters gives 12 rows, as the division drops the half row. The test for a height
    // above zero keeps the division valid.
    const int charHeight = list_->GetCharHeight();
    return charHeight > 0 ? list_->GetClientSize().y / charHeight : 0;
}

bool CheckListBoxView::IsChecked(int row)
{
    // The row must be one of the list's rows; only a missing list is handled here, and it counts
    // as unticked.
    return list_ && list_->IsChecked(static_cast<unsigned>(row));
}

void CheckListBoxView::Check(int row, bool on)
{
    // Setting a mark from code sends no wxEVT_CHECKLISTBOX, so a refresh doesn't come back as if
    // the user had switched an output.
    if (list_)
        list_->Check(static_cast<unsigned>(row), on);
}

// --- the side ------------------------------------------------------------------------------

FrameCommandSide::FrameCommandSide(Talvex2Frame& frame)
    : command(*this, frame.MachineSide().state, frame.parser, GetMachineSettings()), inputsView(frame.checkListBox2),
      outputsView(frame.checkListBox1), ioLists(inputsView, outputsView, *this), frame_(frame)
{
}

void FrameCommandSide::FillIoLists()
{
    // The options are read afresh on each call, so a changed setting reaches the lists only with
    // the next fill.
    IoListOptions options;
    options.wheelHideIo = GetAxisParameters().WheelHideIo;
    options.plasma = frame_.isPlasmaMachine;
    options.thcUseLimits = GetMachineSettings().ThcUseLimits;
    ioLists.Fill(GetIoMapping(), options);
}

void FrameCommandSide::RefreshIoLists()
{
    // With no active back end the marks stay as they were last shown.
    if (BackEnd* backEnd = ActiveBackEnd())
        ioLists.Refresh(*backEnd);
}

bool FrameCommandSide::CheckRight(RightId right, bool silent)
{
    return GetUserManagement().CheckRight(right, silent);
}

bool FrameCommandSide::CheckMotionAllowed(bool inMaintenance, bool withDoorOpen)
{
    return frame_.CheckMotionAllowed(inMaintenance, withDoorOpen);
}

bool FrameCommandSide::IsProgramRunning()
{
    return frame_.MachineSide().IsProgramRunning();
}

void FrameCommandSide::UpdateSpindleButtons()
{
    frame_.MachineSide().estop.UpdateSpindleButtons();
}

void FrameCommandSide::UpdateCoolantButtons()
{
    frame_.MachineSide().estop.UpdateCoolantButtons();
}

bool FrameCommandSide::ThcShown()
{
    return frame_.MachineSide().estop.ThcShown();
}

void FrameCommandSide::ShowSoftLimitBoxes(bool enabled, bool ticked)
{
    for (wxCheckBox* box : {frame_.checkBox1, frame_.checkBox2}) {
        if (!box)
            continue;
        box->Enable(enabled);
        // SetValue sends no check box event, so showing the state in both boxes doesn't lead back
        // into OnSoftLimits.
        box->SetValue(ticked);
    }
}

void FrameCommandSide::ShowSoftLimitIcon(bool on)
{
    if (frame_.guiHandler)
        frame_.guiHandler->SetWidgetValue(GUI_Handler::KeySoftLimitIcon, on ? 1 : 0);
}

void FrameCommandSide::LayOutOutputs()
{
    // The list may be missing or may sit in no sizer; either way there is nothing to lay out.
    if (wxSizer* box = frame_.checkListBox1 ? frame_.checkListBox1->GetContainingSizer() : nullptr)
        box->Layout();
}

void FrameCommandSide::ShowAlarmTexts(const std::string& alarm1, const std::string& alarm2)
{
    // The registry's alarm keys hold only the LEDs; the labels beside them show the texts.
    if (frame_.guiHandler) {
        frame_.guiHandler->SetWidgetText(GUI_Handler::KeyAlarm1Led, alarm1);
        frame_.guiHandler->SetWidgetText(GUI_Handler::KeyAlarm2Led, alarm2);
    }
    Talvex2Frame& f = frame_;
    // Each text goes to four labels, and the array pairs each label with the text it shows.
    const std::array<std::pair<wxStaticText*, const std::string*>, 8> labels = {{
        {f.staticText20, &alarm1}, {f.staticText18, &alarm1}, {f.staticText7, &alarm1}, {f.staticText23, &alarm1},
        {f.staticText21, &alarm2}, {f.staticText19, &alarm2}, {f.staticText8, &alarm2}, {f.staticText22, &alarm2},
    }};
    for (const auto& [label, text] : labels) {
        const wxString wanted = wxString::FromUTF8(*text);
        // Labels that already show the text are skipped, so repeated calls with the same texts
        // cost no layout and cause no flicker.
        if (!label || label->GetLabel() == wanted)
            continue;
        label->SetLabel(wanted);
        // A new text can need another width, so the page around the label is laid out again.
        if (wxWindow* page = label->GetParent())
            page->Layout();
    }
}

bool FrameCommandSide::IsMachineRunning()
{
    return frame_.MachineSide().IsMachineRunning();
}

void FrameCommandSide::OpenPwmTest()
{
    // The guard is declared before the dialog, so it still holds while the dialog is shown and
    // destroyed.
    ModalGuard::Scope modal(frame_.MachineSide().guard);
    LogMessage(0x13, "UserAction: PwmDoubleClick");
    // A null dialog simply means none is shown; the log line has been written by then.
    if (const std::unique_ptr<PwmTestDialogPort> dialog = frame_.MacroSide().MakePwmTestDialog())
        dialog->ShowModal();
}

// --- the window's members ------------------------------------------------------------------

FrameCommandSide& Talvex2Frame::CommandSide()
{
    if (!commandSide)
        commandSide = std::make_unique<FrameCommandSide>(*this);
    return *commandSide;
}

void Talvex2Frame::OnM3Button(wxCommandEvent&)
{
    // Logged before the switch, so the press is on record whatever the command line then does with
    // it. The M4, M7 and M8 buttons follow the same pattern.
    LogMessage(0x13, "UserAction: M3Button");
    ToggleMFunction(3);
}

void Talvex2Frame::OnM4Button(wxCommandEvent&)
{
    LogMessage(0x13, "UserAction: M4Button");
    ToggleMFunction(4);
}

void Talvex2Frame::OnM7Button(wxCommandEvent&)
{
    LogMessage(0x13, "UserAction: M7Button");
    ToggleMFunction(7);
}

void Talvex2Frame::OnM8Button(wxCommandEvent&)
{
    LogMessage(0x13, "UserAction: M8Button");
    ToggleMFunction(8);
}

void Talvex2Frame::ToggleMFunction(int function)
{
    // The buttons meet here and differ only in the number they pass: 3, 4, 7 or 8.
    CommandSide().command.ToggleMFunction(function);
}

void Talvex2Frame::ToggleThc()
{
    CommandSide().command.ToggleThc();
}

void Talvex2Frame::SetThcEnabled(bool on)
{
    CommandSide().command.SetThcEnabled(on);
}

void Talvex2Frame::UpdateSoftLimits(bool wanted)
{
    CommandSide().command.UpdateSoftLimits(wanted);
}

void Talvex2Frame::OnSoftLimits(wxCommandEvent& event)
{
    LogMessage(0x13, "UserAction: SoftLimits");
    // The box has already changed when the event arrives, so its tick is passed on as the wanted
    // state. ShowSoftLimitBoxes is the way back by which both boxes are set to the state to be
    // shown.
    UpdateSoftLimits(event.IsChecked());
}

void Talvex2Frame::OnOutputToggled(wxCommandEvent& event)
{
    const int row = event.GetInt();
    // Only rows in the list go on: with 16 rows, 0 to 15 pass while -1 and 16 are dropped.
    if (row < 0 || !checkListBox1 || row >= static_cast<int>(checkListBox1->GetCount()))
        return;
    // The event gives only the row, so the new tick is read from the list itself.
    CommandSide().ioLists.OnOutputToggled(row, checkListBox1->IsChecked(static_cast<unsigned>(row)));
}

void Talvex2Frame::OnOutputDoubleClick(wxCommandEvent& event)
{
    CommandSide().ioLists.OnOutputDoubleClick(event.GetInt());
}

} // namespace talvex

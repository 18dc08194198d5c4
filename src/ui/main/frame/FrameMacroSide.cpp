// The main window's MDI lines, macros and user macros, the tool change and the commands of the
// tool, hotkey and macro tables.
#include "ui/main/frame/FrameMacroSide.h"

#include "core/Directories.h"
#include "core/GuiParameters.h"
#include "core/Logging.h"
#include "core/MessageList.h"
#include "core/ParameterFiles.h"
#include "core/Translate.h"
#include "core/users/UserManagement.h"
#include "input/HandWheel.h"
#include "input/Hotkeys.h"
#include "interp/MacroTable.h"
#include "interp/PrgExecState.h"
#include "machine/BackEnd.h"
#include "machine/MachineState.h"
#include "ui/dialogs/config/HotKeyDialog.h"
#include "ui/dialogs/hardware/TestPwmDialog.h"
#include "ui/dialogs/operation/MacroDialog.h"
#include "ui/dialogs/operation/MdiDialog.h"
#include "ui/dialogs/setup/TrajectoryDialog.h"
#include "ui/dialogs/tools/ToolChangeDialog.h"
#include "ui/dialogs/tools/ToolListDialog.h"
#include "ui/dialogs/tools/ToolSelectCtrl.h"
#include "ui/main/control/MainWindowState.h"
#include "ui/main/frame/FrameMachineSide.h"
#include "ui/main/frame/FrameProgramSide.h"
#include "ui/main/frame/Talvex2Frame.h"
#include "ui/main/registry/GUI_Handler.h"
#include "ui/widgets/Pictures.h"
#include "views/view3d/GCodeGrafic.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/choice.h>
#include <wx/listctrl.h>
#include <wx/msgdlg.h>
#include <wx/weakref.h>

namespace talvex {

namespace {

// Pixels on each side of the square that a loaded macro icon is fitted to before it joins the
// image list, since a wxImageList holds pictures of one size.
constexpr int kMacroIconSize = 64;

// "Change Tool" over the main window, for the window's tool change.
class FrameToolChangeDialog final : public ToolChangeDialogPort {
public:
    explicit FrameToolChangeDialog(wxWindow* parent) : dialog_(parent) {}
    void SetMeasureLength(bool on) override { dialog_.measureLength->SetValue(on); }
    // Any result other than wxID_OK counts as a cancel, so closing the dialog by its frame changes
    // no tool.
    int ShowModal() override { return dialog_.ShowModal() == wxID_OK ? kDialogOk : kDialogCancel; }
    void GetSelection(int& tool, int& place) override
    {
        // No row selected: the "no tool" change.
        tool = place = 0;
        // The zeros set above are what the caller gets if the list writes nothing here, so they
        // must be set before this call.
        dialog_.toolList->GetSelection(tool, place);
    }
    // The kind is the bare index of the chosen entry, so reordering the entries of modeChoice
    // changes what the caller is told.
    int GetChangeKind() override { return dialog_.modeChoice->GetSelection(); }
    bool GetMeasureLength() override { return dialog_.measureLength->GetValue(); }

private:
    // Held as a member and not as a local of ShowModal, so that the row, the kind and the check
    // box can still be read after the modal loop has ended.
    ToolChangeDialog dialog_;
};

// "Move ATC\nto tool" of the tool list: the tool changer's macro as the window's direct action.
class FrameToolListWindow final : public ToolListWindowPort {
public:
    FrameToolListWindow(Talvex2Frame& frame, FrameMacroSide& side) : frame_(frame), side_(side) {}
    bool IsMachineRunning() override
    {
        // The tool changer's own macro, started from the dialog, counts as running too.
        if (frame_.MachineSide().state.ActionState != kActionNone) {
            wxMessageBox(wxString::FromUTF8(Translate("Please stop the machine, first.")),
                         wxString::FromUTF8(Translate("Machine running")), wxOK | wxCENTRE, &frame_);
            return true;
        }
        // With no direct action under way, the answer comes from the machine side, and this class
        // adds no message box of its own for it.
        return frame_.MachineSide().IsMachineRunning();
    }
    // The value travels in variable 0 of the active state and not in the macro line, so it has to
    // be set before StartMacro for the macro to find it.
    void SetMacroArgument(double value) override { ActiveState().SetVar(0, value); }
    // Goes through the window's one DirectActions object, which works on the same ActionState that
    // IsMachineRunning tests above.
    bool StartMacro(const std::string& line) override { return side_.StartMacro(line); }

private:
    Talvex2Frame& frame_;
    FrameMacroSide& side_;
};

class FrameToolListDialog final : public ToolListDialogPort {
public:
    FrameToolListDialog(Talvex2Frame& frame, FrameMacroSide& side) : frame_(frame), window_(frame, side) {}
    int ShowModal() override
    {
        // The dialog lives for one ShowModal call, while the port it points to is a member and
        // therefore outlives it.
        ToolListDialog dialog(&frame_, &window_);
        return dialog.ShowModal();
    }

private:
    Talvex2Frame& frame_;
    FrameToolListWindow window_;
};

// "Trajectory Settings" with the main window as its parent; the tool checks reach its 3-D view.
class FrameTrajectoryDialog final : public TrajectoryDialogPort {
public:
    explicit FrameTrajectoryDialog(Talvex2Frame& frame) : frame_(frame), dialog_(&frame) {}
    int ShowModal() override { return dialog_.ShowModal() == wxID_OK ? kDialogOk : kDialogCancel; }
    bool IsChanged() override { return dialog_.IsChanged(); }
    void ApplyToolChecks() override
    {
        // Without a 3-D view the checks are dropped; there is nothing else here that stores them.
        if (!frame_.glCanvas1)
            return;
        for (const auto& [tool, visible] : dialog_.ToolChecks())
            frame_.glCanvas1->SetToolVisible(tool, visible);
    }

private:
    Talvex2Frame& frame_;
    // Outlives ShowModal, because IsChanged and ToolChecks are read from its controls or state
    // once it has closed.
    TrajectoryDialog dialog_;
};

class FrameMacroDialog final : public MacroDialogPort {
public:
    // The hotkey table stays the window's; the dialog gets a plain pointer, which is null if the
    // window has no table.
    FrameMacroDialog(wxWindow* parent, Hotkeys* hotkeys) : dialog_(parent, hotkeys) {}
    int ShowModal() override { return dialog_.ShowModal(); }
    bool MacrosChanged() override { return dialog_.MacrosChanged(); }

private:
    MacroDialog dialog_;
};

// The window's MDI dialog, a child of the window, which destroys it.
class FrameMdiDialog final : public MdiDialogPort {
public:
    explicit FrameMdiDialog(MdiDialog* dialog) : dialog_(dialog) {}
    void ShowWithFocus() override
    {
        // The window may have destroyed the dialog while this port is still held, so this and the
        // other methods test the weak reference before each use.
        if (dialog_)
            dialog_->ShowWithFocus();
    }
    void Hide() override
    {
        if (dialog_)
            dialog_->Hide();
    }
    // A destroyed dialog counts as not shown.
    bool IsShown() override { return dialog_ && dialog_->IsShown(); }
    void EnableInput(bool enable) override
    {
        if (dialog_)
            dialog_->EnableInput(enable);
    }
    void EnableStop(bool enable) override
    {
        if (dialog_)
            dialog_->EnableStop(enable);
    }
    void StoreGeometry() override
    {
        // Once the dialog is destroyed its position can no longer be read, so the geometry has to
        // be stored while it still exists.
        if (!dialog_)
            return;
        const wxRect rect = dialog_->GetRect();
        // Stored under kMdiWindow, the key MakeMdiDialog loads from. Note the order of the
        // arguments: width and height come before x and y.
        GetGuiParameters().SaveWindowPosAndSize(kMdiWindow, rect.width, rect.height, rect.x, rect.y,
                                                dialog_->IsMaximized());
    }

private:
    // Becomes null by itself when the window deletes the dialog. A plain pointer would dangle
    // then, and a unique_ptr would delete the dialog a second time.
    wxWeakRef<MdiDialog> dialog_;
};

// The hotkey configuration over the window's live table.
class FrameHotkeyDialog final : public HotkeyDialogPort {
public:
    FrameHotkeyDialog(wxWindow* parent, Hotkeys* table, USB_HandWheel* device)
        : parent_(parent), table_(table), device_(device)
    {
    }
    int ShowModal() override
    {
        // With no table to edit, nothing is shown and the caller sees a cancel, so it needs no
        // null test of its own.
        if (!table_)
            return kDialogCancel;
        // The window's USB device, whose buttons the dialog can teach.
        HotKeyDialog dialog(parent_, *table_, device_);
        return dialog.ShowModal();
    }

private:
    wxWindow* parent_;
    Hotkeys* table_;
    USB_HandWheel* device_;
};

// The PWM test centred over the outputs list; its restore runs when this is destroyed.
class FramePwmTestDialog final : public PwmTestDialogPort {
public:
    FramePwmTestDialog(wxWindow* parent, wxWindow* over) : dialog_(parent)
    {
        if (over) {
            // Half of the free space goes on each side. A 200 x 100 dialog over a 400 x 300 list
            // at (100, 50) has 200 x 200 free and moves to (200, 150). A dialog larger than the
            // list gives negative values and sticks out evenly on both sides.
            const wxSize free = over->GetSize() - dialog_.GetSize();
            dialog_.Move(over->GetScreenPosition() + wxPoint(free.x / 2, free.y / 2));
        }
    }
    int ShowModal() override { return dialog_.ShowModal(); }

private:
    TestPwmDialog dialog_;
};

// Gathers what DirectActions works with. It runs while FrameMacroSide is still being constructed,
// so it may take the address of side but must not call its methods.
DirectActionParts MacroActionParts(Talvex2Frame& frame, FrameMacroSide& side)
{
    DirectActionParts parts;
    parts.port = &side;
    // The pointer is taken once, so prgExecState has to exist before the first call of MacroSide()
    // and must not be replaced afterwards.
    parts.exec = frame.prgExecState.get();
    // Back end and view are passed as functions, so each use asks for the one active at that
    // moment and a change of either is followed.
    parts.backEnd = [] { return ActiveBackEnd(); };
    parts.view = [] { return &ActiveState(); };
    parts.clock = SystemWallSeconds();
    // Points at the machine side's own field, so the actions and the rest of the window share one
    // action state instead of keeping copies in step. The program start time below is shared in
    // the same way.
    parts.actionState = &frame.MachineSide().state.ActionState;
    parts.programStartTime = &frame.ProgramSide().state.ProgramStartTime;
    return parts;
}

// The side is handed over twice, as the command port and as the dialog factory. Dialogs asked for
// by the table commands thus pass through the Make methods below, where another factory can step
// in.
TableCommandParts MacroTableParts(Talvex2Frame& frame, FrameMacroSide& side)
{
    TableCommandParts parts;
    parts.port = &side;
    parts.dialogs = &side;
    parts.parser = &frame.parser;
    parts.backEnd = [] { return ActiveBackEnd(); };
    parts.view = [] { return &ActiveState(); };
    return parts;
}

} // namespace

// Expects a valid picture and a size of at least 1: a width or height of zero would divide by
// zero, and the clamps need an upper bound no lower than 1. LoadUserMacroIcons tests IsOk before
// it calls this.
wxImage FitMacroIcon(const wxImage& picture, int size)
{
    const int width = picture.GetWidth(), height = picture.GetHeight();
    if (width == size && height == size)
        return picture;
    // The smaller ratio makes both sides fit. For 128 x 32 into 64 the ratios are 0.5 and 2, so
    // 0.5 wins and the result is 64 x 16. A picture smaller than the square is enlarged, 32 x 32
    // by a factor of 2.
    const double scale = std::min(double(size) / width, double(size) / height);
    const int fittedWidth = std::clamp(static_cast<int>(std::lround(width * scale)), 1, size);
    // A very flat picture would round to nothing: 1000 x 2 into 64 gives a height of 0.128, which
    // the clamp raises to one row. The upper bound keeps the copy loop inside the square.
    const int fittedHeight = std::clamp(static_cast<int>(std::lround(height * scale)), 1, size);
    wxImage scaled = picture.Scale(fittedWidth, fittedHeight, wxIMAGE_QUALITY_HIGH);
    // The copy loop reads an alpha value for each pixel, so a picture without an alpha channel
    // gets one first.
    if (!scaled.HasAlpha())
        scaled.InitAlpha();
    wxImage square(size, size, true);
    square.InitAlpha();
    // InitAlpha leaves the new square opaque; clearing it makes the margins that the copy loop
    // does not reach transparent.
    std::fill_n(square.GetAlpha(), size * size, static_cast<unsigned char>(0));
    // Integer division puts an odd pixel on the right or bottom: 31 free pixels become 15 on the
    // left and 16 on the right. In the 64 x 16 example the top margin is 24.
    const int left = (size - fittedWidth) / 2, top = (size - fittedHeight) / 2;
    for (int y = 0; y < fittedHeight; ++y)
        for (int x = 0; x < fittedWidth; ++x) {
            square.SetRGB(left + x, top + y, scaled.GetRed(x, y), scaled.GetGreen(x, y), scaled.GetBlue(x, y));
            square.SetAlpha(left + x, top + y, scaled.GetAlpha(x, y));
        }
    return square;
}

// Members are initialised in the order of their declaration, so actions, commands and mdi are
// built before frame_ and dialogs_ are set. The helpers therefore use the frame parameter, and the
// three objects must not call back into this one from their constructors. The mdi member takes
// actions by name and so has to stay declared after it.
FrameMacroSide::FrameMacroSide(Talvex2Frame& frame)
    : actions(MacroActionParts(frame, *this)), commands(MacroTableParts(frame, *this)), mdi(*this, *this, actions),
      frame_(frame)
{
}

// ---- guards and the rest of the window -------------------------------------------------------

bool FrameMacroSide::CheckRight(RightId right, bool silent)
{
    return GetUserManagement().CheckRight(right, silent);
}

bool FrameMacroSide::CheckHoming(bool proceed)
{
    return frame_.CheckHoming(proceed);
}

bool FrameMacroSide::CheckMotionAllowed(bool inMaintenance, bool withDoorOpen)
{
    return frame_.CheckMotionAllowed(inMaintenance, withDoorOpen);
}

void FrameMacroSide::ResetHandWheel()
{
    frame_.ProgramSide().ResetHandWheel();
}

void FrameMacroSide::EnableJogging()
{
    frame_.EnableJogging();
}

void FrameMacroSide::ShowStartPressed()
{
    frame_.guiHandler->SetControlState(GUI_Handler::KeyStart, true);
}

void FrameMacroSide::ExecuteCommand(const std::string& line)
{
    frame_.MachineSide().ExecuteCommand(line);
}

void FrameMacroSide::EnableMacroButtons(bool run, bool stop)
{
    // Either button may be absent, so each is tested by itself; the first runs the selected macro
    // and the second stops it.
    if (frame_.bitmapButton42)
        frame_.bitmapButton42->Enable(run);
    if (frame_.bitmapButton43)
        frame_.bitmapButton43->Enable(stop);
}

void FrameMacroSide::DirectActionStarted()
{
    frame_.NoteMdiStart();
}

void FrameMacroSide::RebuildIfOffsetsChanged()
{
    frame_.RebuildIfOffsetsChanged();
}

bool FrameMacroSide::IsMachineRunning()
{
    return frame_.MachineSide().IsMachineRunning();
}

void FrameMacroSide::SuspendInputDevices()
{
    frame_.SuspendInputDevices();
}

void FrameMacroSide::ResumeInputDevices()
{
    frame_.ResumeInputDevices();
}

bool FrameMacroSide::StartMacro(const std::string& line)
{
    return actions.StartMacro(line);
}

void FrameMacroSide::ShowMessage(const std::string& text)
{
    // The text is taken as UTF-8, as Translate's results are elsewhere in this file.
    wxMessageBox(wxString::FromUTF8(text), wxMessageBoxCaptionStr, wxOK | wxCENTRE, &frame_);
}

void FrameMacroSide::ShowToolInView(int tool)
{
    if (!frame_.glCanvas1)
        return;
    ToolDisplay& tools = frame_.glCanvas1->Tools();
    // The record is added before it is looked up, so that a tool the view has not shown yet can
    // become the current one.
    tools.AddToolRecord(tool);
    tools.currentToolRecord = tools.FindToolRecord(tool);
    frame_.glCanvas1->Refresh(false);
}

void FrameMacroSide::ReloadViewTools()
{
    if (frame_.glCanvas1)
        frame_.glCanvas1->Tools().ReloadTools();
}

void FrameMacroSide::ApplyDisplayOptions()
{
    frame_.ApplyDisplayOptions();
}

void FrameMacroSide::RebuildToolpath(bool newFile)
{
    frame_.RebuildToolpath(newFile);
}

bool FrameMacroSide::SaveHotkeys()
{
    // The namespace is needed: a plain SaveHotkeys() would find this member first and call itself
    // without end.
    return talvex::SaveHotkeys();
}

void FrameMacroSide::ReloadHotkeys()
{
    // Reads the file back into the existing table object rather than making a new one, so pointers
    // to the table handed to dialogs stay valid.
    if (frame_.hotkeys)
        frame_.hotkeys->ImportFile(false, GetParameterFile(ParamFile::Hotkeys));
}

void FrameMacroSide::UpdateHotkeyButtonLabels()
{
    frame_.UpdateHotkeyButtonLabels();
}

std::string FrameMacroSide::ParamSetFile()
{
    return frame_.paramSetName.utf8_string();
}

void FrameMacroSide::LoadUserMacroIcons()
{
    frame_.LoadUserMacroIcons();
}

std::string FrameMacroSide::LoadedProgram()
{
    return frame_.parser.GetFileName();
}

void FrameMacroSide::LoadNcFile(const std::string& name)
{
    frame_.LoadNcFile(name, std::string());
}

// ---- dialogs -------------------------------------------------------------------------------

std::unique_ptr<ToolChangeDialogPort> FrameMacroSide::MakeToolChangeDialog()
{
    // A factory set through SetDialogFactory takes precedence here and in the other Make methods;
    // with none set, the window's own dialog is made. The caller owns the returned port either
    // way.
    return dialogs_ ? dialogs_->MakeToolChangeDialog() : std::make_unique<FrameToolChangeDialog>(&frame_);
}

std::unique_ptr<ToolListDialogPort> FrameMacroSide::MakeToolListDialog()
{
    // Passes this object along, so that a macro started from the tool list runs through the same
    // actions as one started from the window.
    return dialogs_ ? dialogs_->MakeToolListDialog() : std::make_unique<FrameToolListDialog>(frame_, *this);
}

std::unique_ptr<TrajectoryDialogPort> FrameMacroSide::MakeTrajectoryDialog()
{
    return dialogs_ ? dialogs_->MakeTrajectoryDialog() : std::make_unique<FrameTrajectoryDialog>(frame_);
}

std::unique_ptr<MacroDialogPort> FrameMacroSide::MakeMacroDialog()
{
    return dialogs_ ? dialogs_->MakeMacroDialog() : std::make_unique<FrameMacroDialog>(&frame_, frame_.hotkeys.get());
}

std::unique_ptr<HotkeyDialogPort> FrameMacroSide::MakeHotkeyDialog()
{
    // Table and USB device remain the window's property. A null table is accepted here, since the
    // port then answers with a cancel.
    return dialogs_ ? dialogs_->MakeHotkeyDialog()
                    : std::make_unique<FrameHotkeyDialog>(&frame_, frame_.hotkeys.get(),
                                                          frame_.UsbHandwheel.get());
}

std::unique_ptr<PwmTestDialogPort> FrameMacroSide::MakePwmTestDialog()
{
    // The outputs list serves only as the place to centre over; without it the dialog keeps its
    // default position.
    return dialogs_ ? dialogs_->MakePwmTestDialog()
                    : std::make_unique<FramePwmTestDialog>(&frame_, frame_.checkListBox1);
}

std::unique_ptr<MdiDialogPort> FrameMacroSide::MakeMdiDialog(MdiDialogPort::Execute execute, MdiDialogPort::Stop stop)
{
    // The callbacks are moved on, so this branch has to return: after it both are empty for the
    // code below.
    if (dialogs_)
        return dialogs_->MakeMdiDialog(std::move(execute), std::move(stop));
    const WindowRestore restore = GetGuiParameters().LoadWindowPosAndSize(kMdiWindow, false);
    // Position and size are restored independently, each falling back to the wx default. The frame
    // is the parent and deletes the dialog, which is why the plain new has no matching delete and
    // the returned port merely watches it.
    auto* dialog = new MdiDialog(&frame_, wxID_ANY, restore.move ? wxPoint(restore.x, restore.y) : wxDefaultPosition,
                                 restore.resize ? wxSize(restore.width, restore.height) : wxDefaultSize);
    dialog->SetCallbacks(std::move(execute), std::move(stop));
    return std::make_unique<FrameMdiDialog>(dialog);
}

// ---- the window's commands ------------------------------------------------------------------

FrameMacroSide& Talvex2Frame::MacroSide()
{
    // Built on first use, when it captures pointers from the window, so those parts must exist by
    // then. The member is still null while the constructor runs; calling MacroSide() from there
    // would start a second construction.
    if (!macroSide)
        macroSide = std::make_unique<FrameMacroSide>(*this);
    return *macroSide;
}

bool Talvex2Frame::StartMacro(const std::string& line)
{
    return MacroSide().actions.StartMacro(line);
}

void Talvex2Frame::StopMdi()
{
    MacroSide().actions.StopMdi();
}

void Talvex2Frame::BeginDirectAction()
{
    MacroSide().actions.BeginAction();
}

void Talvex2Frame::ChangeToolNumberOnly()
{
    MacroSide().commands.ChangeToolNumberOnly();
}

void Talvex2Frame::OnMdi(wxCommandEvent&)
{
    MacroSide().mdi.Open();
}

void Talvex2Frame::InvokeUserMacro(int number)
{
    // User macros are numbered from 1 here, while descriptions, list data and selectedUserMacro
    // count from 0.
    MacroSide().actions.InvokeUserMacro(number);
}

std::string Talvex2Frame::GetUserMacroDescription(int index)
{
    // The leading qualification reaches the free function; without it this member would hide that
    // function and call itself.
    return ::talvex::GetUserMacroDescription(index);
}

void Talvex2Frame::LoadUserMacroIcons()
{
    // The list may not exist, and then there is nothing to fill. Otherwise list and images are
    // rebuilt from scratch, which makes repeated calls harmless to the row numbering.
    if (!listCtrl5)
        return;
    listCtrl5->DeleteAllItems();
    userMacroImages.RemoveAll();
    // Counts the rows actually inserted, which differ from the macro numbers when some are
    // missing: with only macros 1 and 3 present, rows 0 and 1 carry the data 0 and 2.
    long row = 0;
    // An icon the icons' budget no longer covers keeps the built-in picture.
    IconsBudget budget;
    for (int number = 1; number <= kUserMacroCount; ++number) {
        if (!UserMacroExists(number - 1))
            continue;
        listCtrl5->InsertItem(row, wxString::FromUTF8(::talvex::GetUserMacroDescription(number - 1)));
        // The icon has the macro file's name.
        const std::string name = GetMacroName(kBuiltInMacroCount + number - 1) + ".png";
        const std::string path = (std::filesystem::path(GetIconDir()) / name).string();
        // Shown at 48 pixels: a larger stated size is refused before any decoding.
        PictureDecoding how;
        how.maxPixels = kMaxIconPixels;
        LoadedPicture picture;
        std::error_code missing;
        // The error_code form does not throw; a path that cannot be examined counts as missing and
        // leads to the built-in picture.
        if (std::filesystem::exists(path, missing)) {
            // Asked before each decoding and charged after it, whether the decoding succeeded or
            // not, so that many slow or broken icons together cannot hold up the window without
            // limit.
            if (budget.Next(how)) {
                picture = LoadCheckedPicture(path, how);
                budget.Spend(picture.helperCpu);
            } else {
                picture.error = Translate("The start's time for icons had run out.");
            }
        }
        // Three cases end without an image: no file, no budget left, or a failed load. A missing
        // file is normal and leaves the error empty, so it is passed over without a message.
        if (picture.image.IsOk()) {
            LogMessage(kLogUserActions | 3, "Loading macro icon: %s", path.c_str());
            // Each pass adds exactly one image, here or in the other branch, so that an image's
            // index equals its row. The loop at the end relies on this.
            userMacroImages.Add(wxBitmap(FitMacroIcon(picture.image, kMacroIconSize)));
        } else {
            if (!picture.error.empty())
                Print(FormatTranslated("The icon %s was not loaded: %s", path.c_str(), picture.error.c_str()));
            // The built-in pictures are indexed by macro and not by row, since macros without a
            // file take up no row.
            userMacroImages.Add(macroImages.GetBitmap(number - 1));
        }
        // Ties the row to its macro; the selection handlers read this index back instead of using
        // the row, which may differ from it.
        listCtrl5->SetItemData(row, number - 1);
        ++row;
    }
    // SetImageList leaves ownership with the window, so userMacroImages must live as long as the
    // list uses it.
    listCtrl5->SetImageList(&userMacroImages, wxIMAGE_LIST_NORMAL);
    for (long i = 0; i < row; ++i)
        listCtrl5->SetItemImage(i, static_cast<int>(i));
}

void Talvex2Frame::OnMacroListSelected(wxListEvent& event)
{
    selectedUserMacro = static_cast<int>(event.GetData());
    // The right is asked for silently, as merely selecting a row should not raise a message;
    // without it the run button stays disabled.
    const bool mayStart = GetUserManagement().CheckRight(Rights::SpecialStartMacros, true);
    MacroSide().EnableMacroButtons(mayStart, false);
}

void Talvex2Frame::OnMacroListDeselected(wxListEvent&)
{
    MacroSide().EnableMacroButtons(false, false);
}

void Talvex2Frame::OnMacroListActivated(wxListEvent& event)
{
    // A double click does not pass through the run button, so its disabled state gives no
    // protection here and the right is tested again.
    if (!GetUserManagement().CheckRight(Rights::SpecialStartMacros, true))
        return;
    selectedUserMacro = static_cast<int>(event.GetData());
    // An empty event is enough, because the handler ignores its argument.
    wxCommandEvent run;
    OnRunSelectedMacro(run);
}

void Talvex2Frame::OnRunSelectedMacro(wxCommandEvent&)
{
    // A negative value means that no macro has been chosen. The addition turns the index from the
    // list into the macro number: index 2 runs user macro 3.
    if (selectedUserMacro >= 0)
        InvokeUserMacro(selectedUserMacro + 1);
}

void Talvex2Frame::OnStopMacro(wxCommandEvent&)
{
    MacroSide().actions.StopMacro();
}

void Talvex2Frame::OnToolChange(wxCommandEvent&)
{
    MacroSide().commands.OnToolChange();
}

void Talvex2Frame::OnTrajectoryButton(wxCommandEvent&)
{
    MacroSide().commands.OnTrajectorySettings();
}

void Talvex2Frame::OnToolsButton(wxCommandEvent&)
{
    MacroSide().commands.OnToolsButton();
}

void Talvex2Frame::OnMenuTools(wxCommandEvent&)
{
    MacroSide().commands.OnMenuTools();
}

void Talvex2Frame::OnMenuMacros(wxCommandEvent&)
{
    MacroSide().commands.OnMenuMacros();
}

// The hotkey dialog over the live table, which is stored on "Save" and otherwise reloaded from
// "Hotkeys.txt", so that the dialog's changes are dropped.
void Talvex2Frame::OnMenuHotkeys(wxCommandEvent&)
{
    MacroSide().commands.OnMenuHotkeys();
}

} // namespace talvex

// The toolbar's screens and panels, the page change, the user, language and power-off commands
// and the window's small actions.
#include "ui/main/frame/FrameScreenSide.h"

#include "core/Logging.h"
#include "core/ParameterFiles.h"
#include "core/users/UserManagement.h"
#include "input/Hotkeys.h"
#include "input/USB_HandWheel.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "machine/MachineTimer.h"
#include "ui/dialogs/config/LanguageChooser.h"
#include "ui/main/frame/FrameJogSide.h"
#include "ui/main/frame/FrameMachineSide.h"
#include "ui/main/frame/FrameProgramSide.h"
#include "ui/main/frame/Talvex2Frame.h"
#include "ui/main/registry/GUI_Handler.h"
#include "ui/widgets/ImagePanel.h"
#include "ui/widgets/ImagePanelTarget.h"
#include "views/TextDisplay.h"
#include "views/camera/VideoCam.h"
#include "views/view3d/GCodeGrafic.h"

#include <array>
#include <wx/listbox.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/sizer.h>
#include <wx/spinbutt.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

namespace talvex {

// Connects the page and command logic in pages and actions to the window's notebook, toolbar, text
// fields and user management. The window's event handlers go through ScreenSide(), which builds
// this object on first use, and pass the command to pages or actions; these act on the widgets
// through the port methods. The panel tools take another path: a toggle flips its flag in the
// window, then ArrangeScreenPanels corrects the flags, lays out the view column and opens or
// closes the camera display. The frame is held by reference and must outlive this object.
FrameScreenSide::FrameScreenSide(Talvex2Frame& frame)
    : pages(*this, frame.MachineSide().state),
      actions(*this, frame.MachineSide().state, GetMachineSettings()), frame_(frame)
{
}

// The relative path is the cache key, so the two forms of one file are separate entries, such as
// images_tw/normal/tb_cam.png and images_tw/pressed/tb_cam.png. The reference returned points into
// the map and stays valid when further pictures are added.
const wxBitmap& FrameScreenSide::ToolPicture(const std::string& file, bool pressed)
{
    const std::string relative = (pressed ? "images_tw/pressed/" : "images_tw/normal/") + file;
    auto found = loaded_.find(relative);
    if (found == loaded_.end()) {
        wxBitmap picture = pictures_.Load(relative);
        // A missing picture leaves the tool blank, in the size of the others.
        if (!picture.IsOk())
            picture = wxBitmap(32, 32);
        // The blank substitute is cached too, so a missing file is tried once and not at each
        // toolbar update.
        found = loaded_.emplace(relative, picture).first;
    }
    return found->second;
}

bool FrameScreenSide::CheckRight(RightId right, bool silent)
{
    return GetUserManagement().CheckRight(right, silent);
}

void FrameScreenSide::TurnBackTo(int page)
{
    // ChangeSelection sends no page events, unlike SetSelection, so turning back does not start
    // another page change. The check also drops -1, the notebook's value for no page.
    if (page >= 0 && page < static_cast<int>(frame_.notebook1->GetPageCount()))
        frame_.notebook1->ChangeSelection(static_cast<std::size_t>(page));
}

void FrameScreenSide::ShowScreenTool(int page)
{
    // Indexed by page number, so the order must follow the notebook's pages. It differs from the
    // order on the toolbar, where Custom stands before Diag.
    const std::array<wxToolBarToolBase*, 4> tools = {frame_.toolHome, frame_.toolJog, frame_.toolDiag,
                                                     frame_.toolCustom};
    // Pressing one radio tool releases the others of its group. ToggleTool sends no tool event, so
    // the page is not selected a second time.
    if (page >= 0 && page < 4)
        frame_.toolBar1->ToggleTool(tools[page]->GetId(), true);
    // Must follow the toggle, because the screen tools' pictures are chosen from the state the
    // toolbar then reports.
    frame_.UpdateToolbarImages();
}

void FrameScreenSide::SetActiveCoordDisplay(int page)
{
    // A page outside 0 to 3 leaves no active display. The pointer is only borrowed from
    // coordDisplays and has to be set again if that entry is replaced.
    frame_.shownCoordDisplay = page >= 0 && page < 4 ? frame_.coordDisplays[page].get() : nullptr;
}

void FrameScreenSide::UpdateSoftLimits(bool on)
{
    frame_.UpdateSoftLimits(on);
}

void FrameScreenSide::StartTimer1()
{
    frame_.StartTimer1();
}

void FrameScreenSide::ShowHomeState()
{
    // Addresses the diagnostics page's display whichever page is shown, and does nothing while
    // that display does not exist.
    if (CoordDisplay* display = frame_.coordDisplays[kPageDiagnostics].get())
        display->UpdateHomeState();
}

void FrameScreenSide::ShowUserTime(const std::string& text)
{
    // ChangeValue sets the text without the text event that SetValue would send.
    frame_.textCtrl2->ChangeValue(wxString::FromUTF8(text));
}

void FrameScreenSide::ShowPartCount(const std::string& text)
{
    frame_.textCtrl4->ChangeValue(wxString::FromUTF8(text));
}

void FrameScreenSide::UpdateCoordValues()
{
    frame_.UpdateCoordValues();
}

MachineTimer* FrameScreenSide::Timer()
{
    // The frame keeps ownership; the result is null while it holds no timer.
    return frame_.machineTimer.get();
}

bool FrameScreenSide::IsMachineRunning()
{
    return frame_.MachineSide().IsMachineRunning();
}

void FrameScreenSide::SuspendInputDevices()
{
    frame_.SuspendInputDevices();
}

void FrameScreenSide::ResumeInputDevices()
{
    frame_.ResumeInputDevices();
}

void FrameScreenSide::ShowUserDialog()
{
    GetUserManagement().ShowDialog();
}

void FrameScreenSide::Login()
{
    GetUserManagement().Login(-1);
}

void FrameScreenSide::Logout()
{
    GetUserManagement().Logout();
}

void FrameScreenSide::ApplyUserRights()
{
    frame_.ApplyUserRights();
}

void FrameScreenSide::ShowUserInStatusBar()
{
    frame_.ProgramSide().road.ShowUser();
}

void FrameScreenSide::EnableJogging()
{
    frame_.EnableJogging();
}

bool FrameScreenSide::ChooseLanguage(const std::string& title, std::string& name)
{
    // The qualified name is needed: inside the class, the method of the same name hides the free
    // function.
    return talvex::ChooseLanguage(nullptr, wxString::FromUTF8(title), name);
}

// The settings are put into the table first, then the table is written, and only then is
// TellUnwritten asked about it. The text it gives is the result, so the order of the calls must
// stay.
std::string FrameScreenSide::SaveMachineSettings()
{
    ParaFile& table = GetParameterFile(ParamFile::ParameterTable);
    GetMachineSettings().Save(table, true);
    table.Write();
    return TellUnwritten({&table});
}

void FrameScreenSide::ShowMessage(const std::string& text, const std::string& caption)
{
    wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), wxOK | wxCENTRE, nullptr);
}

void FrameScreenSide::ExecuteCommand(const std::string& line)
{
    frame_.MachineSide().ExecuteCommand(line);
}

bool FrameScreenSide::IsRewindEnabled()
{
    return frame_.guiHandler->IsControlEnabled(GUI_Handler::KeyRewind);
}

void FrameScreenSide::Rewind()
{
    // The window's handler is called directly with an empty event, so it has finished when this
    // returns; nothing is queued.
    wxCommandEvent event;
    frame_.OnRewind(event);
}

void FrameScreenSide::OpenMdiDialog()
{
    wxCommandEvent event;
    frame_.OnMdi(event);
}

// ---- the window ----------------------------------------------------------------------------

FrameScreenSide& Talvex2Frame::ScreenSide()
{
    // The constructor asks the window for its machine side, so that must be obtainable when the
    // first caller arrives here.
    if (!screenSide)
        screenSide = std::make_unique<FrameScreenSide>(*this);
    return *screenSide;
}

void Talvex2Frame::OnNotebookPageChanged(wxBookCtrlEvent& event)
{
    // Lets the event go on to further handlers, also when the page is refused below.
    event.Skip();
    const int page = event.GetSelection();
    // The old page is handed over as well, since a refused change has to be turned back to it. A
    // false answer ends the handling before any layout is queued.
    if (!ScreenSide().pages.PageChanged(page, event.GetOldSelection()))
        return;
    // Measured once the page is on screen.
    if (page >= 0 && page < static_cast<int>(notebook1->GetPageCount()))
        CallAfter([this, shown = notebook1->GetPage(static_cast<std::size_t>(page))] { LayOutPage(shown); });
}

void Talvex2Frame::UpdatePartCounter()
{
    ScreenSide().pages.UpdatePartCounter();
}

// Each screen tool selects its page as a click on the tab would; the tools then show the page the
// notebook actually shows, which is the old one when the page was refused.
void Talvex2Frame::SelectScreen(int page)
{
    // SetSelection sends the page events, so OnNotebookPageChanged has already run, and may have
    // turned the page back, when it returns.
    if (page != notebook1->GetSelection())
        notebook1->SetSelection(static_cast<std::size_t>(page));
    ScreenSide().ShowScreenTool(notebook1->GetSelection());
}

void Talvex2Frame::SelectMainScreen(wxCommandEvent&)
{
    SelectScreen(kPageProgram);
}

void Talvex2Frame::SelectJogScreen(wxCommandEvent&)
{
    SelectScreen(kPageJogSetup);
}

void Talvex2Frame::SelectDiagnosticsScreen(wxCommandEvent&)
{
    SelectScreen(kPageDiagnostics);
}

void Talvex2Frame::SelectCustomScreen(wxCommandEvent&)
{
    SelectScreen(kPageCustom);
}

// The panel tools are pressed according to the window's flags, whatever the click did to the
// button. For the screen tools it is the reverse: their pictures follow the state the toolbar
// already has.
void Talvex2Frame::UpdateToolbarImages()
{
    FrameScreenSide& side = ScreenSide();
    const std::pair<wxToolBarToolBase*, bool> panels[] = {
        {toolGCode, programListShown}, {toolGrafic, graficShown}, {toolCam, cameraShown}};
    // Entry i belongs to panels[i], so both lists must keep the same order.
    const char* panelFiles[] = {"tb_gcode.png", "tb_3d.png", "tb_cam.png"};
    for (std::size_t i = 0; i < std::size(panels); ++i) {
        const auto [tool, shown] = panels[i];
        toolBar1->ToggleTool(tool->GetId(), shown);
        toolBar1->SetToolNormalBitmap(tool->GetId(), side.ToolPicture(panelFiles[i], shown));
    }
    const std::pair<wxToolBarToolBase*, const char*> screens[] = {{toolHome, "tb_Home.png"},
                                                                  {toolJog, "tb_jog.png"},
                                                                  {toolCustom, "tb_custom.png"},
                                                                  {toolDiag, "tb_diag.png"}};
    for (const auto& [tool, file] : screens)
        toolBar1->SetToolNormalBitmap(tool->GetId(),
                                      side.ToolPicture(file, toolBar1->GetToolState(tool->GetId())));
}

void Talvex2Frame::OnToggleProgramList(wxCommandEvent&)
{
    // Only a request so far: ArrangeScreenPanels replaces the flag by what the layout grants.
    programListShown = !programListShown;
    ArrangeScreenPanels();
}

void Talvex2Frame::OnToggleGraphics(wxCommandEvent&)
{
    graficShown = !graficShown;
    ArrangeScreenPanels();
}

void Talvex2Frame::OnToggleCamera(wxCommandEvent&)
{
    cameraShown = !cameraShown;
    ArrangeScreenPanels();
}

void Talvex2Frame::ArrangeScreenPanels()
{
    // Kept so that the last step can put it back: showing or hiding a panel must not change the
    // window's size.
    const wxSize size = GetSize();
    // The view column holds the panel sizer: 3-D view, camera picture and the "Program" group.
    wxSizer* column = programSizer->GetItem(std::size_t{0})->GetSizer();
    // The sizers are found by position, so an item inserted before either of them in the page
    // would break this lookup.
    wxSizer* views = column->GetItem(std::size_t{0})->GetSizer();
    wxSizer* group = listCtrl4->GetContainingSizer();
    const bool cameraAvailable = camera && camera->GetDeviceCount() > 0;
    const PanelLayout layout = LayOutScreenPanels({programListShown, graficShown, cameraShown}, cameraAvailable,
                                                  column->GetSize().y, group->GetSize().y);
    // From here on the flags hold what is really shown, which may differ from what was asked for.
    // The code below and the toolbar rely on these corrected values.
    programListShown = layout.shown.programList;
    graficShown = layout.shown.grafic;
    cameraShown = layout.shown.camera;
    views->Show(group, programListShown, true);
    imagePanel1->Show(cameraShown);
    glCanvas1->Show(graficShown);
    // Only the height is prescribed; -1 leaves the width to the sizer.
    if (programListShown)
        listCtrl4->SetMinSize(wxSize(-1, layout.codeListHeight));
    if (graficShown)
        glCanvas1->SetMinSize(wxSize(-1, layout.share));
    if (camera) {
        // Camera 1 shows in the panel while it is shown.
        if (cameraShown) {
            // A negative number means that no display is registered. Camera 1 is therefore opened
            // once, and later arrangements only pass on the panel's size.
            if (cameraDisplay < 0) {
                camera->BeforeOpen(1);
                cameraDisplay = camera->RegisterDisplay(1, cameraPanelTarget.get());
            }
            const wxSize panelSize = imagePanel1->GetSize();
            camera->SetDisplayParams(cameraDisplay, panelSize.x, panelSize.y);
        } else if (cameraDisplay >= 0) {
            camera->BeforeClose(1);
            camera->UnregisterDisplay(cameraDisplay);
            // Lets the next showing register again and keeps a repeated hide from unregistering
            // twice.
            cameraDisplay = -1;
        }
    }
    // Runs after the flags are final, because the panel tools' state and pictures are taken from
    // them.
    UpdateToolbarImages();
    group->Layout();
    views->Layout();
    column->Layout();
    panel2->Layout();
    SetSize(size);
}

void Talvex2Frame::InitOnScreenKeyboard()
{
    // Called for its effect alone: the keyboard is a member of the screen side, so building that
    // side creates the keyboard before it is first shown.
    ScreenSide();
}

void Talvex2Frame::OnVirtualKeyboard(wxCommandEvent&)
{
    ScreenSide().keyboard.Show();
}

// ---- user, language and power-off commands -------------------------------------------------

void Talvex2Frame::OnMenuUsers(wxCommandEvent&)
{
    ScreenSide().actions.MenuUsers();
}

void Talvex2Frame::OnMenuLogin(wxCommandEvent&)
{
    ScreenSide().actions.MenuLogin();
}

void Talvex2Frame::OnMenuLogout(wxCommandEvent&)
{
    ScreenSide().actions.MenuLogout();
}

void Talvex2Frame::OnLanguage(wxCommandEvent&)
{
    ScreenSide().actions.MenuLanguage();
}

void Talvex2Frame::OnShutdownButton(wxCommandEvent&)
{
    ScreenSide().actions.PowerOff();
}

// ---- small actions -------------------------------------------------------------------------

void Talvex2Frame::RewindFromHotkey()
{
    ScreenSide().actions.RewindFromHotkey();
}

void Talvex2Frame::OpenMdi()
{
    ScreenSide().actions.OpenMdi();
}

void Talvex2Frame::OnResetUserTimer(wxCommandEvent&)
{
    ScreenSide().pages.ResetUserTimer();
}

void Talvex2Frame::OnResetPartCounter(wxCommandEvent&)
{
    ScreenSide().pages.ResetPartCounter();
}

} // namespace talvex

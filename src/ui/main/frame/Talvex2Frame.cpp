/*
 * Builds the main window in two stages and takes it apart in a fixed order. The constructor first
 * creates the control registry, the frame, the pages and the menus, connects the events and
 * registers the controls; RunConstructionSequence then adds the machine side, restores settings
 * and starts the poll. Both back ends share the window's one parser, and the simulation is the
 * active one at the end of construction. The destructor withdraws the process-wide pointers and
 * the links from child windows around the release of the objects behind them. The remaining
 * handlers mostly pass sliders and buttons on to the registry.
 */
#include "ui/main/frame/Talvex2Frame.h"

#include "ui/main/frame/FrameCameraWindow.h"
#include "ui/main/frame/FrameCommandSide.h"
#include "ui/main/frame/FrameConfigSide.h"
#include "ui/main/frame/FrameFileSide.h"
#include "ui/main/frame/FrameJogSide.h"
#include "ui/main/frame/FrameLifecycleSide.h"
#include "ui/main/frame/FrameMachineSide.h"
#include "ui/main/frame/FrameMacroSide.h"
#include "ui/main/frame/FrameOffsetSide.h"
#include "ui/main/frame/FrameProgramSide.h"
#include "ui/main/frame/FrameScreenSide.h"
#include "ui/main/frame/FrameUsbDevices.h"
#include "ui/main/frame/RecentFiles.h"

#include "core/GuiParameters.h"
#include "core/Logging.h"
#include "core/Manuals.h"
#include "core/ParaFile.h"
#include "core/ParameterFiles.h"
#include "core/ProgramConstants.h"
#include "core/Translate.h"
#include "core/support/ProgUpdate.h"
#include "core/support/Support.h"
#include "core/users/UserManagement.h"
#include "driver/LogClient.h"
#include "driver/TalvDriver.h"
#include "interp/PrgExecState.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "machine/MachineTimer.h"
#include "motion/RealMachine.h"
#include "motion/Simulation.h"
#include "platform/V4l2Capture.h"
#include "ui/dialogs/common/AboutDialog.h"
#include "ui/dialogs/common/AskPresenter.h"
#include "ui/dialogs/import/ImportConstruCam.h"
#include "ui/main/frame/FrameBindings.h"
#include "ui/main/pages/PageBlocks.h"
#include "ui/main/frame/WxGuiPort.h"
#include "ui/main/registry/ControlIds.h"
#include "ui/main/registry/GUI_Handler.h"
#include "ui/widgets/EntryValidators.h"
#include "ui/widgets/ImagePanel.h"
#include "ui/widgets/ImagePanelTarget.h"
#include "views/MessageList.h"
#include "views/TextDisplay.h"
#include "views/camera/VideoCam.h"
#include "views/view3d/GCodeGrafic.h"

#include <wx/artprov.h>
#include <wx/bmpbuttn.h>
#include <wx/filedlg.h>
#include <wx/icon.h>
#include <wx/listctrl.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/slider.h>
#include <wx/statbmp.h>
#include <wx/statbox.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/toolbar.h>

namespace talvex {

namespace {

// Null until RunConstructionSequence has bound the canvas's events, and null again after the
// window's destructor, so callers of MainGrafic have to expect null.
GCodeGrafic* g_mainGrafic = nullptr;
// Written only by the destructor and never set back: once true, it stays true for the rest of the
// process.
bool g_frameDestroyed = false;

} // namespace

GCodeGrafic* MainGrafic()
{
    return g_mainGrafic;
}

bool FrameDestroyed()
{
    return g_frameDestroyed;
}

Talvex2Frame::Talvex2Frame(wxWindow* parent, const wxString&, wxWindowID)
{
    // The pages keep their alignment flags also where a box sizer ignores them.
    wxSizerFlags::DisableConsistencyChecks();
    // The handler is built over *guiPort, so the port has to exist first. The members are declared
    // in the same order, which also destroys the handler before its port.
    guiPort = std::make_unique<WxGuiPort>(this);
    guiHandler = std::make_unique<GUI_Handler>(*guiPort, this, GetUserManagement());
    SetGuiHandler(guiHandler.get());
    // The wxFrame base was default-constructed, so the native window exists only from this call
    // on. Until then the frame's address may be stored, as the port and the handler do, but the
    // frame cannot serve as a parent for controls.
    Create(parent, wxID_ANY, PageText("Talvex II Main Screen"), wxDefaultPosition, wxDefaultSize,
           wxDEFAULT_FRAME_STYLE, "wxID_ANY");
    SetMinSize(wxSize(1024, 600));
    SetBackgroundColour(PageGrey());
    wxIcon icon;
    icon.CopyFromBitmap(wxArtProvider::GetBitmap(wxART_EXECUTABLE_FILE, wxART_FRAME_ICON));
    SetIcon(icon);

    frameSizer = new wxBoxSizer(wxHORIZONTAL);
    panel1 = new wxPanel(this, ControlId("ID_PANEL1"), wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL,
                         "ID_PANEL1");
    panel1->SetBackgroundColour(PageGrey());
    rootSizer = new wxBoxSizer(wxHORIZONTAL);
    notebook1 = new wxNotebook(panel1, ControlId("ID_NOTEBOOK1"), wxDefaultPosition, wxDefaultSize, wxNB_RIGHT,
                               "ID_NOTEBOOK1");
    notebook1->SetBackgroundColour(PageGrey());

    // One picture log for the whole window: a file shared by several buttons is reported once.
    PagePictures pictures;
    // The panels become children of the notebook here but are no pages yet; AssembleNotebook adds
    // them once their contents are built.
    auto pagePanel = [this](const char* name, long style) {
        auto* panel = new wxPanel(notebook1, ControlId(name), wxDefaultPosition, wxDefaultSize, style, name);
        panel->SetBackgroundColour(PageGrey());
        return panel;
    };
    panel2 = pagePanel("ID_PANEL2", 0);
    PageBuilder program(panel2, pictures);
    BuildProgramPage(program);
    // The Jog/Setup page has no column that can give up width: where the window is narrower (or
    // lower) than the page, the page scrolls instead of cutting its last column.
    auto* jogPage = new wxScrolledWindow(notebook1, ControlId("ID_PANEL3"), wxDefaultPosition, wxDefaultSize,
                                         wxTAB_TRAVERSAL | wxHSCROLL | wxVSCROLL, "ID_PANEL3");
    jogPage->SetBackgroundColour(PageGrey());
    // A wxScrolledWindow does not scroll until it has a rate; one scroll step is 10 pixels in both
    // directions.
    jogPage->SetScrollRate(10, 10);
    panel3 = jogPage;
    PageBuilder jog(panel3, pictures);
    BuildJogPage(jog);
    panel5 = pagePanel("ID_PANEL5", wxTAB_TRAVERSAL);
    PageBuilder diagnostics(panel5, pictures);
    BuildDiagnosticsPage(diagnostics);
    panel4 = pagePanel("ID_PANEL4", wxTAB_TRAVERSAL);
    PageBuilder custom(panel4, pictures);
    BuildCustomPage(custom);

    AssembleNotebook();
    BuildMenus();
    BuildProgramFileDialog();
    timer1.SetOwner(this, ControlId("ID_TIMER1"));
    BuildJogImages();
    BuildStatusBar();
    messagePopup.Append(ControlId("ID_MENU_CLEAR_MESSAGES"), PageText("Clear"), wxEmptyString, wxITEM_NORMAL);
    timer2.SetOwner(this, ControlId("ID_TIMER2"));
    // The statistics timer runs from here, while timer1 has only been given its owner: its poll
    // needs objects that RunConstructionSequence creates, and starts there.
    timer2.Start(1000, wxTIMER_CONTINUOUS);
    BuildMacroImages();
    BuildFileDialogs();
    CreateToolBar1();
    FitFrame();
    Center(wxBOTH);
    ConnectEvents();
    // The registry finds the controls by name, so this has to follow the building of the pages,
    // and it has to precede the construction sequence, which already sets control states through
    // the registry.
    RegisterControls();
    RunConstructionSequence();
}

// The child windows are deleted by the wxFrame base after this body and after the members are
// gone. Links from a child to a member, such as the stop line source and the macro list's
// pictures, are therefore cut here. The explicit resets replace the reverse declaration order
// wherever one object still uses another; keep their order when adding a member.
Talvex2Frame::~Talvex2Frame()
{
    // No tick and no activation reaches what goes below.
    timer1.Stop();
    timer2.Stop();
    // The camera display gives its display slot back while the camera model exists.
    cameraWindow.reset();
    // The device's reader thread reaches the active back end: it stops before the back ends go.
    UsbHandwheel.reset();
    Unbind(wxEVT_ACTIVATE, &Talvex2Frame::OnActivate, this);
    // The program list outlives the run state it reads its stop line from.
    if (listCtrl4)
        listCtrl4->SetStopLineSource(nullptr);
    // Points into coordDisplays, so it is cleared before the displays it could refer to are
    // destroyed.
    shownCoordDisplay = nullptr;
    for (auto& display : coordDisplays)
        display.reset();
    // The process-wide pointer goes before the back ends do: device reader threads may still
    // follow it.
    SetActiveBackEnd(nullptr);
    simulation.reset();
    // The real machine leaves the modules in a safe state through the driver: it goes first.
    realMachine.reset();
    // Null when the window never made a driver of its own. The active pointer is cleared only if
    // it names this driver, so one set by another owner stays in force.
    if (driver) {
        if (ActiveDriver() == driver.get())
            SetActiveDriver(nullptr);
        driver.reset();
    }
    hotkeys.reset();
    if (g_mainGrafic == glCanvas1)
        g_mainGrafic = nullptr;
    GetUserManagement().SetMainFrame(nullptr);
    if (SupportObject() == support.get())
        SetSupportObject(nullptr);
    prgExecState.reset();
    InstallAskPresenter(nullptr);
    SetConstruCamPrompt({});
    if (GetGuiHandler() == guiHandler.get())
        SetGuiHandler(nullptr);
    g_frameDestroyed = true;
    // The list's pictures go before the list does.
    if (listCtrl5)
        listCtrl5->SetImageList(nullptr, wxIMAGE_LIST_NORMAL);
    // In toolbar mode the menu bar is not the frame's to delete.
    if (GetMenuBar() != menuBar)
        delete menuBar;
}

// The order of the AddPage calls fixes the page indices: 0 Program, 1 Jog/Setup, 2 Diagnostics, 3
// Custom. It does not follow the panel numbers, since panel5 is page 2 and panel4 is page 3. The
// coordinate displays and their grids use the same indices, so a change of order here has to be
// made there too.
void Talvex2Frame::AssembleNotebook()
{
    notebook1->AddPage(panel2, PageText("Program"), true);
    notebook1->AddPage(panel3, PageText("Jog/Setup"), false);
    notebook1->AddPage(panel5, PageText("Diagnostics"), false);
    notebook1->AddPage(panel4, PageText("Custom"), false);
    rootSizer->Add(notebook1, 1, wxALL | wxEXPAND, 0);
    panel1->SetSizer(rootSizer);
    rootSizer->Fit(panel1);
    rootSizer->SetSizeHints(panel1);
    frameSizer->Add(panel1, 1, wxALL | wxEXPAND, 0);
    SetSizer(frameSizer);
}

// The picture is an index into jogImages, so that list has to be filled first. A name that finds
// no bitmap button is skipped.
void Talvex2Frame::SetJogArrowPictures()
{
    for (const JogArrowPicture& arrow : JogArrowPictures())
        if (auto* button = FindControl<wxBitmapButton>(arrow.button))
            button->SetBitmapLabel(jogImages.GetBitmap(arrow.picture));
}

// Walks the registry table and resolves each window name to its control. A name that finds nothing
// is not skipped: the registry receives null for it. Only entries registered as controls can carry
// a companion; widget entries are passed without one.
void Talvex2Frame::RegisterControls()
{
    for (const RegistryEntry& entry : FrameRegistryEntries()) {
        wxWindow* control = FindControl(entry.control);
        if (entry.call == RegistryCall::Widget)
            guiHandler->RegisterWidget(entry.kind, entry.key, control);
        else
            guiHandler->RegisterControl(entry.kind, entry.key, control,
                                        entry.companion ? FindControl(entry.companion) : nullptr);
    }
}

// Copies the pointers as they stand at the time of the call. A member assigned later does not
// reach the registry by itself, which is why the construction sequence calls this again once the
// "Recent files" item exists.
void Talvex2Frame::SetRegistryFrameParts()
{
    GuiFrameParts parts;
    parts.feedGroup = feedGroup;
    parts.feedPanel = panel6;
    parts.spindleGroup = spindleGroup;
    parts.spindlePanel = panel11;
    parts.jogPageSpeedField = textCtrl7;
    parts.camerasItem = menuCameras;
    MainMenuItems& menu = parts.menu;
    menu.openNc = menuOpenNcFile;
    menu.recentFiles = menuRecentFiles;
    menu.createNc = menuCreateNcFile;
    menu.importDrawing = menuImportDrawing;
    menu.importSettings = menuImportSettings;
    menu.exportSettings = menuExportSettings;
    menu.quit = menuQuit;
    menu.tools = menuTools;
    menu.macros = menuMacros;
    menu.user = menuUser;
    menu.hardware = menuHardware;
    menu.modbus = menuModbus;
    menu.hotkeys = menuHotkeys;
    menu.machine = menuMachine;
    menu.offsets = menuOffsets;
    menu.pwm = menuCalibPwm;
    menu.axisScale = menuAxisScale;
    menu.language = menuLanguage;
    menu.guiSettings = menuGuiSettings;
    menu.spindleMapping = menuSpindleMapping;
    menu.login = menuLogin;
    menu.logout = menuLogout;
    menu.update = menuUpdate;
    menu.sendRequest = menuSendRequest;
    menu.logfileOptions = menuLogfileOptions;
    menu.userManual = menuUserManual;
    menu.referenceManual = menuReferenceManual;
    menu.about = menuAbout;
    guiHandler->SetFrameParts(parts);
}

// Each part is applied only when the stored settings ask for it. Maximising comes last, so that
// the size and position set before it are the ones the window returns to when it is restored.
void Talvex2Frame::RestoreWindowGeometry(bool shown)
{
    const WindowRestore restore = GetGuiParameters().LoadWindowPosAndSize(kMainWindow, shown);
    if (restore.resize)
        SetSize(restore.width, restore.height);
    if (restore.move)
        Move(restore.x, restore.y);
    if (restore.maximise)
        Maximize(true);
}

// The numbered steps depend on each other: the displays need the page grids, the poll needs the
// back ends and the run state, and the last layout needs the final visibility of the buttons.
// Check what a step reads before moving it.
void Talvex2Frame::RunConstructionSequence()
{
    GuiParameters& gui = GetGuiParameters();
    // 1, 2
    SetRegistryFrameParts();
    guiHandler->LoadStatusIcons();
    SetTitle(wxString::FromUTF8(FormatTranslated("%s Main Screen", std::string(kProgramName).c_str())));
    // 3, 4
    CreateSupportObjects();
    // Without camera support both camera and cameraPanelTarget stay null, so code using them has
    // to test for that.
    if (gui.camSupport) {
        const auto maker = CameraCaptureMaker().Get();
        // A capture maker that has been installed takes precedence; otherwise the camera reads
        // through Video4Linux.
        camera = std::make_unique<VideoCam>(maker ? (*maker)() : std::make_unique<V4l2Capture>(),
                                            GetParameterFile(ParamFile::GuiSettings));
        cameraPanelTarget = std::make_unique<ImagePanelTarget>(imagePanel1);
    }
    // 6: window geometry of the main window's slot.
    RestoreWindowGeometry(false);
    // 7: the list Print writes into, and its mirrors on the other pages.
    listCtrl2->RegisterForPrint();
    for (MessageMirror* mirror : {listCtrl3, listCtrl1, listCtrl6})
        mirror->Attach(listCtrl2);
    // 8
    const std::array<wxPanel*, 4> pages = {panel2, panel3, panel5, panel4};
    // The index i selects the panel, its grid and the display number together. Only the home
    // display gets the homing handler for its axis buttons; the other three get the zeroing
    // handler.
    for (int i = 0; i < 4; ++i)
        coordDisplays[i] = std::make_unique<CoordDisplay>(
            pages[i], coordinateGrids[i],
            i == CoordDisplay::kHomeDisplay ? &Talvex2Frame::OnHomeAxisButton : &Talvex2Frame::OnZeroButton,
            &Talvex2Frame::OnCoordDoubleClick, this, i);
    // Matches the Program page, which AssembleNotebook added as the selected one.
    shownCoordDisplay = coordDisplays[0].get();
    // 9
    ConfigureAxisDisplays();
    UpdateToolOrMaterialLabels();
    // 10..12: both back ends; the simulation serves until the hardware is connected.
    simulation = std::make_unique<Simulation>(parser);
    simulation->Init();
    simulation->SetMachineState(&SimState());
    realMachine = std::make_unique<RealMachine>(parser);
    realMachine->Init();
    realMachine->SetMachineState(&RealState());
    // The member stays null until the hardware connection sets it, while the process-wide pointer
    // names the simulation from the next line on. The two do not mean the same during this time.
    activeBackEnd = nullptr;
    SetActiveBackEnd(simulation.get());
    // 13, 14
    machineTimer = std::make_unique<MachineTimer>();
    UpdateSoftLimits(true);
    // 15
    glCanvas1->BindEvents();
    // Published only after its events are bound, so code that gets the view from MainGrafic finds
    // it connected.
    g_mainGrafic = glCanvas1;
    // 16
    LoadJogSettings();
    FillJogSpeedLists();
    // 17, 18
    SetFloatValidator(textCtrl5, 0.0, 1000.0, nullptr);
    diagnosticsShown = false;
    // 19: tool-length compensation as it was at the last shutdown (#939).
    const int modal = static_cast<int>(RealState().GetVar(939));
    // Only the bit 0x40 (64) counts: a stored 67 gives 64 and switches the state on, while 63
    // gives 0 and leaves it off. The state is set before the compensation is applied.
    guiHandler->SetControlState(GUI_Handler::KeyLengthComp, (modal & 0x40) != 0);
    ApplyLengthCompensation();
    UpdateOffset(true);
    FillOffsetChoices();
    // 20, 21
    for (const char* name : JogArrowBindOrder())
        if (wxWindow* button = FindControl(name))
            BindJogButton(button);
    for (wxWindow* list : std::initializer_list<wxWindow*>{listCtrl2, listCtrl3, listCtrl1, listCtrl6})
        list->Bind(wxEVT_RIGHT_DOWN, &Talvex2Frame::OnMessageListRightDown, this);
    // 22
    CreateHotkeys();
    // Bound after CreateHotkeys, because the handler passes the signal changes on to the hotkey
    // table.
    Bind(HardKeyPressed, &Talvex2Frame::OnHardKeyEvent, this);
    Bind(HardKeyReleased, &Talvex2Frame::OnHardKeyEvent, this);
    Bind(wxEVT_ACTIVATE, &Talvex2Frame::OnActivate, this);
    for (wxWindow* estop : std::initializer_list<wxWindow*>{staticBitmap2, staticBitmap5, staticBitmap3, staticBitmap8})
        estop->Bind(wxEVT_LEFT_DCLICK, &Talvex2Frame::OnReconnectHardware, this);
    // 23, 24
    BindCodeListSelection(true);
    recentFiles = new RecentFiles(this);
    menuRecentFiles = new wxMenuItem(fileMenu, ControlId("ID_MENU_RECENT_FILES"), PageText("Recent files"),
                                     wxEmptyString, wxITEM_NORMAL, recentFiles);
    // Position 1 is the second place in the menu, so BuildMenus must already have put at least one
    // item there. The item owns the submenu; recentFiles is only a plain pointer to it.
    fileMenu->Insert(1, menuRecentFiles);
    recentFiles->BindItem([this](const std::string& path, const std::string& source) { LoadNcFile(path, source); });
    SetRegistryFrameParts();
    // 25, 26
    prgExecState = std::make_unique<PrgExecState>(guiHandler.get());
    // Gives the program list the stop line only while a run is marked as interrupted, and 0
    // otherwise. The lambda holds a plain pointer to the run state, so the destructor has to
    // remove it before that object goes.
    listCtrl4->SetStopLineSource([exec = prgExecState.get()] {
        return (exec->GetFlags() & PrgExecState::kInterrupted) != 0 ? exec->GetStopLine() : 0;
    });
    // The 40 ms poll starts only now that the back ends, the coordinate displays and the run state
    // exist.
    StartTimer1();
    // 27, 28
    LogMessage(kLogUserActions | 2, "Startup Version: %s", std::string(kProgramVersion).c_str());
    SetLogMask(gui.logMask);
    // Null is normal at this point, since the window makes its own driver only when the modules
    // are first searched for. The mask and level then go to the program's log alone.
    TalvDriver* active = ActiveDriver();
    if (active)
        active->Trace().SetMask(static_cast<uint32_t>(gui.logMask));
    SetLogLevel(gui.logLevel);
    if (active)
        active->Trace().SetLevel(static_cast<uint32_t>(gui.logLevel));
    // 29, 30
    LoadUserMacroIcons();
    PublishConfigVariables();
    ApplyDisplayOptions();
    if (GetMachineSettings().DefaultCv)
        RealState().SetModalFlag(7, true);
    // 31..33: the window starts in toolbar mode.
    InitOnScreenKeyboard();
    // Only detaches the menu bar. It stays alive through menuBar, so it can be shown again, and
    // the destructor deletes it if it is still detached.
    SetMenuBar(nullptr);
    // Set before the two calls below, which take the tool pictures and the panel layout from these
    // states.
    programListShown = true;
    graficShown = true;
    cameraShown = false;
    screenArrangement = -1;
    UpdateToolbarImages();
    ArrangeScreenPanels();
    // 34..38
    menuUpdate->Enable(false);
    ShowConfiguredAxes();
    guiHandler->EnableControl(GUI_Handler::KeyEdit, false);
    ApplyToolTipSettings();
    imagePanel1->SetDoubleBuffered(true);
    // 39, 40
    ReadHotkeys();
    UpdateHotkeyButtonLabels();
    // 41, 42
    bitmapButton62->Show(gui.powerButtonShow);
    // Fitted again because the power button may just have been hidden, and a hidden item takes no
    // room in a sizer. The false keeps a sizer set earlier from being deleted.
    panel2->SetSizer(programSizer, false);
    programSizer->Fit(panel2);
    programSizer->SetSizeHints(panel2);
    // 43
    ApplySpecialGuiMode();
    InstallAskPresenter(this);
    // The loader asks without a parent; the watched folder reaches it without a guard of its own.
    SetConstruCamPrompt([this](wxWindow* parent, const ConstruCamOptions& initial) {
        // Lives until the dialog has returned its answer, so the input devices stay suspended for
        // the whole time it is open.
        ModalGuard::Scope guard(MachineSide().guard);
        return AskConstruCamOptions(parent, initial);
    });
}

// The comparison is exact, including upper and lower case. With any other value the registry keeps
// the mode it has.
void Talvex2Frame::ApplySpecialGuiMode()
{
    std::string mode;
    GetParameterFile(ParamFile::Users).GetString("SpecialGUIMode", mode);
    if (mode == "HorseShoe")
        guiHandler->SetGuiMode(2);
}

// ---- commands of the construction's own items -------------------------------------------

void Talvex2Frame::OnGenericButton(wxCommandEvent& event)
{
    guiHandler->OnControlEvent(event);
}

void Talvex2Frame::OnFeedSlider(wxCommandEvent&)
{
    ForwardSlider(slider2);
}

void Talvex2Frame::OnSpindleSlider(wxCommandEvent&)
{
    ForwardSlider(slider1);
}

void Talvex2Frame::OnPlasmaSlider(wxCommandEvent&)
{
    ForwardSlider(slider3);
}

// The command is handled within this call, not queued, and carries the slider's position as its
// integer: a slider standing at 120 arrives as 120. The slider handlers ignore their own event, so
// the value is the one at the time of the call.
void Talvex2Frame::ForwardSlider(wxSlider* slider)
{
    // Sliders reach the registry's dispatcher the way picture buttons do: by their own id.
    wxCommandEvent command(wxEVT_BUTTON, slider->GetId());
    command.SetEventObject(slider);
    command.SetInt(slider->GetValue());
    OnGenericButton(command);
}

void Talvex2Frame::OnMessageListRightDown(wxMouseEvent& event)
{
    auto* list = dynamic_cast<wxWindow*>(event.GetEventObject());
    if (!list)
        return;
    // The click is relative to the list, but PopupMenu expects frame coordinates, so it goes by
    // way of the screen. With the list's origin at (300, 400) on the screen and the frame's at
    // (100, 50), a click at (10, 20) becomes (310, 420) and then (210, 370).
    PopupMenu(&messagePopup, ScreenToClient(list->ClientToScreen(event.GetPosition())));
}

void Talvex2Frame::OnClearMessages(wxCommandEvent&)
{
    // The mirrors show the one list: clearing it clears them all.
    listCtrl2->Clear();
}

void Talvex2Frame::OpenUserManual(wxCommandEvent&)
{
    // The qualifier is needed: the member function of the same name hides the namespace's
    // function, and the plain name would find only the member, which wants an event.
    talvex::OpenUserManual();
}

void Talvex2Frame::OpenReferenceManual(wxCommandEvent&)
{
    talvex::OpenReferenceManual();
}

void Talvex2Frame::OnAbout(wxCommandEvent&)
{
    LogMessage(kLogUserActions | 3, "UserAction: About");
    ShowAboutDialog(this);
}

// Passing this limits the search to the frame's own window hierarchy; a null parent would search
// all top-level windows. The result may be null, which the cast in FindControl passes on.
wxWindow* Talvex2Frame::FindControlWindow(std::string_view name) const
{
    return wxWindow::FindWindowById(ControlId(name), this);
}

} // namespace talvex

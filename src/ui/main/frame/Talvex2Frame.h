#pragma once
// The main window: frame, root panel, notebook and the four pages (Program, Jog/Setup,
// Diagnostics, Custom) with every control, laid out and in their initial state. The controls
// are members named after their window names ("ID_BITMAPBUTTON4" is bitmapButton4, the lamp
// "ID_LED_BITMAPBUTTON23" is ledBitmapButton23); each also carries the window id ControlId gives
// its name. On top of the pages the constructor builds the menus, status bar, file dialogs and
// toolbar, connects every event, registers the controls with the control registry and creates
// what the window owns besides controls: both back ends with the simulation active, the timers,
// the message list's mirrors. GUI thread only.
#include "core/users/UserManagement.h"
#include "input/HotkeyTarget.h"
#include "input/Hotkeys.h"
#include "interp/GCodeParser.h"
#include "ui/main/registry/GuiPort.h"
#include "views/CoordDisplay.h"

#include <array>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <wx/frame.h>
#include <wx/imaglist.h>
#include <wx/menu.h>
#include <wx/timer.h>

class wxBitmapButton;
class wxBoxSizer;
class wxButton;
class wxCheckBox;
class wxActivateEvent;
class wxBookCtrlEvent;
class wxCheckListBox;
class wxChoice;
class wxFlexGridSizer;
class wxGauge;
class wxListBox;
class wxFileDialog;
class wxListCtrl;
class wxListEvent;
class wxNotebook;
class wxPanel;
class wxSlider;
class wxSpinButton;
class wxSpinEvent;
class wxStaticBox;
class wxStatusBar;
class wxStaticBitmap;
class wxStaticText;
class wxTextCtrl;
class wxToggleButton;
class wxToolBar;
class wxToolBarToolBase;

namespace talvex {

class GCodeGrafic;
class ImagePanelTarget;
class MessageList;
class MessageMirror;
class BackEnd;
class GUI_Handler;
class WxGuiPort;
class MachineTimer;
class PageBuilder;
class PrgExecState;
class ProgUpdate;
class Simulation;
class VideoCam;
class RealMachine;
class TalvDriver;
class FrameCameraWindow;
class FrameJogSide;
class Support;
struct SettingsTargets;
class FrameMachineSide;
class FrameProgramSide;
class FrameFileSide;
class FrameOffsetSide;
class FrameCommandSide;
class FrameMacroSide;
class FrameUsbDevices;
class RCEvent;
class USB_HandWheel;
class FrameLifecycleSide;
class FrameScreenSide;
class FrameConfigSide;
class RecentFiles;
class TextDisplay;
class wxImagePanel;
class wxLed;

// The process-wide 3-D view: the main window's, while it exists.
GCodeGrafic* MainGrafic();
// Set by the main window's destructor: from then on no file watcher is made.
bool FrameDestroyed();

class Talvex2Frame : public wxFrame, public GuiCommands, public HotkeyTarget, public UserChangeReceiver {
public:
    // Only the parent is used; the frame is created with wxID_ANY and is not shown.
    explicit Talvex2Frame(wxWindow* parent, const wxString& parameterSetFile = wxString(), wxWindowID id = -1);
    ~Talvex2Frame() override;

    // Menu items and controls by the current user's rights; after every login and logout.
    void ApplyUserRights();

    // A control by its window name (lamps by the name of their id); null when there is none or
    // it is of another type.
    template <class T = wxWindow>
    T* FindControl(std::string_view name) const
    {
        return dynamic_cast<T*>(FindControlWindow(name));
    }

    // ---- members built before the window ------------------------------------------------
    GCodeParser parser; // the embedded interpreter, built first
    // The control registry over its toolkit port; process-wide while the window exists.
    std::unique_ptr<WxGuiPort> guiPort;
    std::unique_ptr<GUI_Handler> guiHandler;
    wxMenu messagePopup{0L};
    wxTimer timer1; // main poll, every 40 ms once the construction ends
    wxTimer timer2; // statistics, every second from the start
    wxImageList jogImages{32, 32, true, 1};     // the jog arrows' pictures, by index
    wxImageList macroImages{64, 64, true, 1};    // the user macros' default pictures

    // ---- menus, status bar, file dialogs, toolbar -----------------------------------------
    wxMenuBar* menuBar = nullptr; // owned by the frame also while the toolbar replaces it
    wxMenu *fileMenu = nullptr, *configMenu = nullptr, *calibrationMenu = nullptr, *userMenu = nullptr,
           *supportMenu = nullptr, *helpMenu = nullptr, *toolbarMenu = nullptr;
    wxMenuItem *menuOpenNcFile = nullptr, *menuRecentFiles = nullptr, *menuCreateNcFile = nullptr,
               *menuImportDrawing = nullptr, *menuCloseNcFile = nullptr, *menuImportSettings = nullptr,
               *menuExportSettings = nullptr, *menuQuit = nullptr;
    wxMenuItem *menuMachine = nullptr, *menuOffsets = nullptr, *menuTools = nullptr, *menuHardware = nullptr,
               *menuModbus = nullptr, *menuCameras = nullptr, *menuHotkeys = nullptr, *menuMacros = nullptr, *menuUser = nullptr,
               *menuLanguage = nullptr, *menuCalibration = nullptr, *menuGuiSettings = nullptr;
    wxMenuItem *menuCalibPwm = nullptr, *menuAxisScale = nullptr, *menuSpindleMapping = nullptr;
    wxMenuItem *menuLogin = nullptr, *menuLogout = nullptr;
    wxMenuItem *menuUpdate = nullptr, *menuSendRequest = nullptr, *menuLogfileOptions = nullptr;
    wxMenuItem *menuUserManual = nullptr, *menuReferenceManual = nullptr, *menuAbout = nullptr;
    wxMenuItem* menuShowToolbar = nullptr;
    wxStatusBar* statusBar1 = nullptr;
    wxFileDialog* programFileDialog = nullptr;
    wxFileDialog* newFileDialog = nullptr;
    wxFileDialog* updateFileDialog = nullptr;
    wxToolBar* toolBar1 = nullptr;
    wxToolBarToolBase *toolHome = nullptr, *toolJog = nullptr, *toolCustom = nullptr, *toolDiag = nullptr,
                      *toolGCode = nullptr, *toolCam = nullptr, *toolGrafic = nullptr, *toolImport = nullptr,
                      *toolKeyb = nullptr, *toolShowMenu = nullptr;

    // ---- objects the construction creates -------------------------------------------------
    std::unique_ptr<Support> support; // published as SupportObject while the window exists
    std::unique_ptr<ProgUpdate> progUpdate;
    std::unique_ptr<VideoCam> camera; // only with "CAMSUPPORT"
    // The camera panel as camera 1's display, and its slot while it is shown (-1: none).
    std::unique_ptr<ImagePanelTarget> cameraPanelTarget;
    int cameraDisplay = -1;
    // The camera display window, made by the camera button's first press.
    std::unique_ptr<FrameCameraWindow> cameraWindow;
    std::array<std::unique_ptr<CoordDisplay>, 4> coordDisplays;
    std::unique_ptr<Simulation> simulation;
    std::unique_ptr<RealMachine> realMachine;
    // The driver the window made when the modules were first searched for; null while none was
    // needed or another owner had set one up. It outlives both back ends.
    std::unique_ptr<TalvDriver> driver;
    std::unique_ptr<MachineTimer> machineTimer;
    std::unique_ptr<Hotkeys> hotkeys; // the process-wide hotkey table while the window exists
    RecentFiles* recentFiles = nullptr; // owned by its item of the File menu
    std::unique_ptr<PrgExecState> prgExecState;
    std::unique_ptr<FrameMachineSide> machineSide; // made on first use
    std::unique_ptr<FrameProgramSide> programSide; // made on first use
    std::unique_ptr<FrameJogSide> jogSide;         // made on first use
    std::unique_ptr<FrameFileSide> fileSide;       // made on first use
    std::unique_ptr<FrameOffsetSide> offsetSide;   // made on first use
    std::unique_ptr<FrameCommandSide> commandSide; // made on first use
    std::unique_ptr<FrameMacroSide> macroSide;     // made on first use
    std::unique_ptr<FrameUsbDevices> usbDevices;   // made on first use; outlives UsbHandwheel
    // The USB handwheel or remote control found at the first idle moment; null when none was.
    std::unique_ptr<USB_HandWheel> UsbHandwheel;
    std::unique_ptr<FrameLifecycleSide> lifecycleSide; // made on first use
    std::unique_ptr<FrameScreenSide> screenSide;   // made on first use
    std::unique_ptr<FrameConfigSide> configSide;   // made on first use
    wxImageList userMacroImages{64, 64, false, 1}; // the user macro list's pictures, by row
    int selectedUserMacro = -1; // item data of the last selected user macro row

    // ---- state the behaviour reads and changes --------------------------------------------
    wxWindow* settingsDialog = nullptr;
    wxWindow* pwmCalibrationDialog = nullptr;
    int statusLightShown = -1; // -1: the first update always draws
    bool diagnosticsShown = false;
    // The coordinate display of the selected page (ActiveCoordDisplay); null on any other page.
    CoordDisplay* shownCoordDisplay = nullptr;
    // Written by the axis layout: "MachineType" 5, and the "VFD load" input 80 mapped.
    bool isPlasmaMachine = false, hasAnalogInput80 = false;
    BackEnd* activeBackEnd = nullptr; // set by the hardware connection
    bool programListShown = true, graficShown = true, cameraShown = false;
    int screenArrangement = -1;
    // Kept empty: a parameter set given on the command line is imported by the application.
    wxString paramSetName;

    // Operations, grouped by the file that defines them (named in each heading). The hotkey
    // table's operations (HotkeyTarget overrides) stand with the side that defines them.

    // ---- toolbar mode and bindings (FrameToolbar.cpp) -------------------------------------
    // True: the toolbar replaces the menu bar; false: the menu bar comes back. The frame keeps
    // its size either way.
    void ShowToolbarMode(bool toolbar);
    // Selecting a line of the program list reaches OnCodeListLine only while bound; focusing
    // one always does.
    void BindCodeListSelection(bool bind);
    void BindJogButton(wxWindow* button);

    // ---- the poll's start (FrameTimers.cpp) and the window's geometry (Talvex2Frame.cpp) ----
    // A 40 ms continuous poll.
    void StartTimer1();
    // Size, position and maximised state from the main window's slot of the GUI settings.
    void RestoreWindowGeometry(bool shown);

    // ---- hardware connection, polls, modal guard, door (FrameMachineSide.cpp) ---------------
    // Connects the modules, or the simulation in demo mode, and finishes the machine side's
    // start-up.
    void InitMachine();
    // The hardware connection, the 40 ms poll, the status poll and the modal guard.
    FrameMachineSide& MachineSide();
    // The process's driver, made on first use; null when it could not be made.
    TalvDriver* EnsureDriver();
    // The modal guard around a modal dialog of the window; always in pairs.
    void SuspendInputDevices();
    void ResumeInputDevices();
    void UnlockDoor() override;

    // ---- MDI lines, macros, tool change and the table commands (FrameMacroSide.cpp) -----------
    FrameMacroSide& MacroSide();
    // Runs the line as the direct action, or queues it behind the running one; false when a
    // guard refused it.
    bool StartMacro(const std::string& line);
    // The MDI dialog's stop.
    void StopMdi();
    // "M6" changing the tool number only.
    void ChangeToolNumberOnly();
    // A direct action begins (a move of the offset side): the window shows it running.
    void BeginDirectAction();
    void InvokeUserMacro(int number) override;
    std::string GetUserMacroDescription(int index) override;

    // ---- configuration commands, settings export and import, log options (FrameConfigSide.cpp) --
    FrameConfigSide& ConfigSide();
    // After "Machine..." and an import of machine parameters or the I/O mapping.
    void ApplyMachineConfiguration();

    // ---- the program road, start, stop, homing and the motion guards (FrameProgramSide.cpp) ----
    FrameProgramSide& ProgramSide();
    // False, with a message and nothing changed, when the file cannot be read.
    bool LoadNcFile(const std::string& name, const std::string& sourceName);
    void RebuildToolpath(bool newFile);
    bool CheckMotionAllowed(bool inMaintenance, bool withDoorOpen);
    void EnableJogging();
    bool IsStartAllowed();
    bool IsJoggingEnabled() override;
    // StartHoming takes -1 for all axes or one axis 0..8.
    void OnStartButton() override;
    void OnStopButton() override;
    bool StartHoming(int axis) override;
    bool CheckHoming(bool proceed) override;
    // Start as if the start button were pressed, when it is enabled.
    void PressStartButton();
    // After the start-up login: the new user's rights and an empty progress display.
    void OnUserChanged() override;

    // ---- jogging, overrides, read-outs and the axis layout (FrameJogSide.cpp) -------------------
    FrameJogSide& JogSide();
    // Position, feed, speed, voltage, load and tool of the active back end; every poll tick.
    void UpdateCoordValues();
    // Keeps the jog choices in "GuiSettings.txt".
    void SaveJogSettings();
    // After the machine configuration changed.
    void ReconfigureAxisDisplays();
    // Each page measured again and laid out: its controls the first time it is on screen, then
    // only its sizers.
    void LayOutPages();
    void LayOutPage(wxWindow* page);
    // The status fields' widths for their texts, again after a text changed.
    void FitStatusFields();
    void Hotkey_JogStart(int axis, int direction, int speedIndex, int axis2, int direction2) override;
    void Hotkey_JogStop() override;
    bool HandwheelMode(bool on) override;
    void EndHandwheelMode() override;
    void SelectJogSpeed(int index) override;
    void SelectJogSpeedByIndex(int index) override;
    void SelectJogStep(int index) override;
    bool GetHandwheelJogParams(double& step, double& speed, int axis, int preset) override;
    void OnAbortOrFeedHold() override;
    void OnFeedResume() override;
    double GetFeedOverride() override;
    double GetSpindleOverride() override;
    double GetFeedForDisplay() override;
    double GetSpindleSpeedForDisplay() override;
    void GetWorkPosition(AxisVector& position) override;

    // ---- watched folder, drawing import, editing (FrameFileSide.cpp) ----------------------------
    FrameFileSide& FileSide();
    // Imports the named drawing, or one the operator chooses when the name is empty (it then
    // holds the chosen path); true when a program was loaded.
    bool ImportDrawing(std::string& name);
    // Each time the application's event loop starts; the watcher starts once.
    void StartFileWatcher();
    void SetWatchedFolder(const std::string& path);
    // The job queue found a file; idle time loads it.
    bool JobFileFound();
    void LoadWatchedFile();

    // ---- work offsets, rotation and direct moves (FrameOffsetSide.cpp) --------------------------
    FrameOffsetSide& OffsetSide();
    // start false stops the running action; true when a move was sent.
    bool DirectMove(bool start, const AxisVector& target);
    // The given machine position becomes the zero of the current work coordinate system.
    void ChangeOffsetTo(const AxisVector& offset);
    void RebuildIfOffsetsChanged();
    // An MDI line starts: the work offset in force is noted to tell a change after it.
    void NoteMdiStart();
    void MoveToZero(int axis) override;
    void OnZeroPos() override;
    void OnParkPos() override;
    void OnMoveToCamera(int towards) override;
    void OnSetOffsetToCamera() override;
    void ResetAxis(int axis) override;
    void SetCoordMode(int mode) override;

    // ---- USB handwheels and remote controls (FrameUsbDevices.cpp) -------------------------------
    FrameUsbDevices& UsbDevices();
    // Once, at the first idle moment: the first device that answers becomes UsbHandwheel and
    // sends its events to OnRemoteControl; without one the operator is told.
    void DetectHandwheels();
    void OnRemoteControl(RCEvent& event);
    // Idle time: the USB handwheel's display.
    void UpdateHandwheelDisplay();

    // ---- first idle, start-up macro, close and activation (FrameLifecycleSide.cpp) ------------
    FrameLifecycleSide& LifecycleSide();
    // Once, at the first idle moment after the start-up, when the 3-D view has drawn.
    void OnFirstIdle();
    // Asks about a due maintenance.
    void CheckMaintenance();
    // The stored surface grid in the 3-D view, or none; the argument is not used.
    void ShowSurfaceMap(bool);
    // "Startup.txt", once per run or after every release of the emergency stop.
    void RunStartupMacro();

    // ---- the camera picture and its display window (FrameCameraWindow.cpp) ------------------
    // True when the screen point lies on the button's rectangle on the screen, edges included.
    static bool IsPointInButton(const wxWindow* button, int x, int y);
    // Idle time: the camera picture.
    void UpdateCameraIdle();

    // ---- screens, toolbar panels, user commands and small actions (FrameScreenSide.cpp) ------
    FrameScreenSide& ScreenSide();
    // Selects the page as its tab would; the screen tools show the page then shown.
    void SelectScreen(int page);
    // The screen and panel tools' pictures by their states.
    void UpdateToolbarImages();
    // "Part Count" from #919.
    void UpdatePartCounter();
    void RewindFromHotkey() override;
    void OpenMdi() override;

    // ---- command line, spindle, coolant, THC, soft limits, I/O lists (FrameCommandSide.cpp) -----
    FrameCommandSide& CommandSide();
    void ToggleMFunction(int function) override;
    void ToggleThc() override;
    void SetThcEnabled(bool on) override;

    // ---- the hotkey table, function button labels, input signals (FrameHotkeys.cpp) -----------
    // Makes the table and names it as the process-wide one.
    void CreateHotkeys();
    // Function button 1..3 with control key 48..50: the name of its action, hidden without one.
    void SetHotkeyButtonLabel(int button, int key);
    void UpdateHotkeyButtonLabels();
    // An input signal's change, handed to the hotkey table.
    void OnHardKeyEvent(HardKeyEvent& event);
    void ToggleProgramScreen() override;

    // ---- handlers -------------------------------------------------------------------------
    // Program page
    void OnProgramButton(wxCommandEvent& event);
    void OnRewind(wxCommandEvent& event);
    void OnMenuFileOpen(wxCommandEvent& event);
    void OnEditProgram(wxCommandEvent& event);
    void OnCodeListLine(wxListEvent& event);
    // Picture buttons and sliders reach the control registry by the sender's id.
    void OnGenericButton(wxCommandEvent& event);
    void OnFeedSlider(wxCommandEvent& event);
    void OnSpindleSlider(wxCommandEvent& event);
    void OnPlasmaSlider(wxCommandEvent& event);
    void OnAutoVolt(wxCommandEvent& event);
    void OnToolChange(wxCommandEvent& event);
    void OnTrajectoryButton(wxCommandEvent& event);
    void OnM3Button(wxCommandEvent& event);
    void OnM4Button(wxCommandEvent& event);
    void OnM7Button(wxCommandEvent& event);
    void OnM8Button(wxCommandEvent& event);
    void OnParkButton(wxCommandEvent& event);
    void OnToolsButton(wxCommandEvent& event);
    void OnMdi(wxCommandEvent& event);
    void OnHomeAll(wxCommandEvent& event);
    void OnCameraButton(wxCommandEvent& event);
    void OnZeroButton(wxCommandEvent& event);
    // The coordinate displays' axis buttons (Zero on pages 0, 1, 3; Home on Diagnostics) and
    // value double clicks; the axis is CoordDisplay::AxisFromId of the event's id.
    void OnHomeAxisButton(wxCommandEvent& event);
    void OnCoordDoubleClick(wxMouseEvent& event);
    void OnLengthCompButton(wxCommandEvent& event);
    void OnShutdownButton(wxCommandEvent& event);
    // Jog/Setup page
    void OnJogSpeedList(wxCommandEvent& event);
    void OnJogStepCheck(wxCommandEvent& event);
    void OnJogStepText(wxCommandEvent& event);
    void OnJogStepList(wxCommandEvent& event);
    void OnJogSpeedSpinUp(wxSpinEvent& event);
    void OnJogSpeedSpinDown(wxSpinEvent& event);
    void ShowSpunJogSpeed();
    void OnRotate(wxCommandEvent& event);
    void OnParkToggle(wxCommandEvent& event);
    void OnZeroToggle(wxCommandEvent& event);
    void OnCoordChoice(wxCommandEvent& event) override;
    void OnSoftLimits(wxCommandEvent& event);
    // Diagnostics page
    void OnOutputToggled(wxCommandEvent& event);
    void OnOutputDoubleClick(wxCommandEvent& event);
    void OnResetUserTimer(wxCommandEvent& event);
    void OnResetPartCounter(wxCommandEvent& event);
    // Custom page
    void OnMacroListSelected(wxListEvent& event);
    void OnMacroListDeselected(wxListEvent& event);
    void OnMacroListActivated(wxListEvent& event);
    void OnRunSelectedMacro(wxCommandEvent& event);
    void OnStopMacro(wxCommandEvent& event);
    // Notebook and menus
    void OnNotebookPageChanged(wxBookCtrlEvent& event);
    void OnCreateNcFile(wxCommandEvent& event);
    void OnMenuImportDrawing(wxCommandEvent& event);
    void OnCloseNcFile(wxCommandEvent& event);
    void OnImportSettings(wxCommandEvent& event);
    void OnExportSettings(wxCommandEvent& event);
    void OnQuit(wxCommandEvent& event);
    void OnMenuMachine(wxCommandEvent& event);
    void OnMenuOffsets(wxCommandEvent& event);
    void OnMenuTools(wxCommandEvent& event);
    void OnMenuHardware(wxCommandEvent& event);
    void OnCameraSetup(wxCommandEvent& event);
    void OnMenuModbus(wxCommandEvent& event);
    void OnMenuHotkeys(wxCommandEvent& event);
    void OnMenuMacros(wxCommandEvent& event);
    void OnMenuUsers(wxCommandEvent& event);
    void OnLanguage(wxCommandEvent& event);
    void OnMenuCalibPwm(wxCommandEvent& event);
    void OnMenuAxisScale(wxCommandEvent& event);
    void OnSpindleMapping(wxCommandEvent& event);
    void OnMenuGuiSettings(wxCommandEvent& event);
    void OnMenuLogin(wxCommandEvent& event);
    void OnMenuLogout(wxCommandEvent& event);
    void OnDownloadUpdate(wxCommandEvent& event);
    void OnSupportRequest(wxCommandEvent& event);
    void OnLogfileOptions(wxCommandEvent& event);
    void OpenUserManual(wxCommandEvent& event);
    void OpenReferenceManual(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnShowToolbar(wxCommandEvent& event);
    void OnClearMessages(wxCommandEvent& event);
    // Timers
    void OnTimer1(wxTimerEvent& event);
    void OnStatisticsTimer(wxTimerEvent& event);
    // Toolbar
    void SelectMainScreen(wxCommandEvent& event);
    void SelectJogScreen(wxCommandEvent& event);
    void SelectCustomScreen(wxCommandEvent& event);
    void SelectDiagnosticsScreen(wxCommandEvent& event);
    void OnToggleProgramList(wxCommandEvent& event);
    void OnToggleCamera(wxCommandEvent& event);
    void OnToggleGraphics(wxCommandEvent& event);
    void OnToolbarImport(wxCommandEvent& event);
    void OnVirtualKeyboard(wxCommandEvent& event);
    void OnShowMenu(wxCommandEvent& event);
    // Frame and bindings of the construction
    void OnClose(wxCloseEvent& event);
    void OnJogMouse(wxMouseEvent& event);
    void OnMessageListRightDown(wxMouseEvent& event);
    void OnActivate(wxActivateEvent& event);
    void OnReconnectHardware(wxMouseEvent& event);

    // Operations of the behaviour the construction calls; stand-ins until their items exist.
    void ConfigureAxisDisplays();
    void UpdateToolOrMaterialLabels();
    void UpdateSoftLimits(bool init);
    void LoadJogSettings();
    void FillJogSpeedLists();
    void ApplyLengthCompensation();
    void UpdateOffset(bool init);
    void FillOffsetChoices();
    void LoadUserMacroIcons();
    void PublishConfigVariables();
    // What the settings export and import read and fill: the variables of the view that shows
    // the machine (the simulation's in Demo mode) and the window's hotkeys.
    SettingsTargets MachineSettingsTargets();
    void ApplyDisplayOptions();
    void InitOnScreenKeyboard();
    void ArrangeScreenPanels();
    void ShowConfiguredAxes();

    // Commands the control registry routes its buttons and sliders to.
    void IncFeedOverride() override;
    void DecFeedOverride() override;
    void IncSpindleOverride() override;
    void DecSpindleOverride() override;
    void SetFeedOverride(double percent) override;
    void SetSpindleOverride(double percent) override;
    void IncJogSpeed() override;
    void DecJogSpeed() override;
    void SetPlasmaOverride(double percent) override;
    void DecPlasmaOverride() override;
    void IncPlasmaOverride() override;
    void EnterMaintenanceMode(bool on) override;
    void DispatchFunctionButton(int button, bool pressed) override;

    // ---- frame ----------------------------------------------------------------------------
    wxBoxSizer* frameSizer = nullptr;
    wxPanel* panel1 = nullptr; // root panel
    wxBoxSizer* rootSizer = nullptr;
    wxNotebook* notebook1 = nullptr;
    // The Coordinates grid of each page for its coordinate display: 0 Program, 1 Jog/Setup,
    // 2 Diagnostics, 3 Custom.
    std::array<wxFlexGridSizer*, 4> coordinateGrids{};

    // ---- Program page ---------------------------------------------------------------------
    wxPanel* panel2 = nullptr;
    wxBoxSizer* programSizer = nullptr;
    GCodeGrafic* glCanvas1 = nullptr;
    wxImagePanel* imagePanel1 = nullptr;
    wxBitmapButton *bitmapButton4 = nullptr, *bitmapButton5 = nullptr, *bitmapButton6 = nullptr,
                   *bitmapButton7 = nullptr, *bitmapButton8 = nullptr, *bitmapButton9 = nullptr;
    TextDisplay* listCtrl4 = nullptr;
    wxPanel *panel7 = nullptr, *panel8 = nullptr;
    wxPanel *panel6 = nullptr, *panel11 = nullptr, *panel12 = nullptr;
    wxBitmapButton *bitmapButton13 = nullptr, *bitmapButton11 = nullptr, *bitmapButton12 = nullptr;
    wxBitmapButton *bitmapButton16 = nullptr, *bitmapButton14 = nullptr, *bitmapButton15 = nullptr;
    wxBitmapButton *bitmapButton52 = nullptr, *bitmapButton53 = nullptr, *bitmapButton54 = nullptr;
    wxSlider *slider2 = nullptr, *slider1 = nullptr, *slider3 = nullptr;
    wxStaticBox *feedGroup = nullptr, *spindleGroup = nullptr; // their captions show the overrides
    wxStaticBox* toolGroup = nullptr; // "Tool Settings", relabelled by the machine type
    wxCheckBox* checkBox5 = nullptr;
    wxTextCtrl *textCtrl6 = nullptr, *textCtrl1 = nullptr;
    wxBitmapButton *bitmapButton21 = nullptr, *bitmapButton22 = nullptr;
    wxBitmapButton *bitmapButton10 = nullptr, *bitmapButton17 = nullptr;
    wxLed *ledBitmapButton23 = nullptr, *ledBitmapButton18 = nullptr, *ledBitmapButton20 = nullptr,
          *ledBitmapButton1 = nullptr, *ledBitmapButton19 = nullptr;
    wxBitmapButton *bitmapButton23 = nullptr, *bitmapButton18 = nullptr, *bitmapButton20 = nullptr,
                   *bitmapButton1 = nullptr, *bitmapButton19 = nullptr;
    wxBitmapButton *bitmapButton58 = nullptr, *bitmapButton57 = nullptr, *bitmapButton56 = nullptr;
    wxBitmapButton *bitmapButton64 = nullptr, *bitmapButton63 = nullptr, *bitmapButton25 = nullptr,
                   *bitmapButton24 = nullptr, *bitmapButton33 = nullptr;
    wxBitmapButton *bitmapButton2 = nullptr, *bitmapButton3 = nullptr;
    std::array<wxBitmapButton*, 7> offsetButtons{}; // ID_BITMAPBUTTON26 (G53) to ID_BITMAPBUTTON32 (G59)
    wxLed *ledStaticText20 = nullptr, *ledStaticText21 = nullptr;
    wxStaticText *staticText20 = nullptr, *staticText21 = nullptr;
    wxBitmapButton* bitmapButton62 = nullptr; // power off
    wxStaticBitmap* staticBitmap2 = nullptr;
    MessageList* listCtrl2 = nullptr;

    // ---- Jog/Setup page -------------------------------------------------------------------
    wxPanel* panel3 = nullptr;
    wxBoxSizer* jogSizer = nullptr;
    wxBitmapButton *xDownYUp = nullptr, *jogYUp = nullptr, *xUpYUp = nullptr, *jogXDown = nullptr,
                   *jogXUp = nullptr, *xDownYDown = nullptr, *jogYDown = nullptr, *xUpYDown = nullptr;
    wxBitmapButton *jogZUp = nullptr, *jogACcw = nullptr, *jogBCcw = nullptr, *jogCCcw = nullptr,
                   *jogWUp = nullptr;
    wxBitmapButton *jogZDown = nullptr, *jogACw = nullptr, *jogBCw = nullptr, *jogCCw = nullptr,
                   *jogWDown = nullptr;
    wxBitmapButton *jogVUp = nullptr, *jogUDown = nullptr, *jogUUp = nullptr, *jogVDown = nullptr;
    wxStaticBitmap* staticBitmap6 = nullptr;
    wxStaticText *staticText2 = nullptr, *staticText13 = nullptr, *staticText12 = nullptr,
                 *staticText3 = nullptr, *staticText24 = nullptr, *staticText25 = nullptr;
    wxStaticText *staticText5 = nullptr, *staticText4 = nullptr, *staticText15 = nullptr;
    wxListBox *listBox1 = nullptr, *listBox2 = nullptr;
    wxCheckBox *checkBox4 = nullptr, *checkBox3 = nullptr;
    wxTextCtrl *textCtrl5 = nullptr, *textCtrl7 = nullptr;
    wxSpinButton* spinButton1 = nullptr;
    wxButton* button1 = nullptr;
    wxLed *ledBitmapButton51 = nullptr, *ledBitmapButton47 = nullptr, *ledBitmapButton48 = nullptr,
          *ledBitmapButton49 = nullptr, *ledBitmapButton50 = nullptr;
    wxBitmapButton *bitmapButton51 = nullptr, *bitmapButton47 = nullptr, *bitmapButton45 = nullptr,
                   *bitmapButton48 = nullptr, *bitmapButton44 = nullptr, *bitmapButton49 = nullptr,
                   *bitmapButton46 = nullptr, *bitmapButton50 = nullptr, *bitmapButton55 = nullptr;
    wxBitmapButton *bitmapButton59 = nullptr, *bitmapButton60 = nullptr, *bitmapButton61 = nullptr;
    wxBitmapButton *bitmapButton37 = nullptr, *bitmapButton34 = nullptr;
    wxTextCtrl* textCtrl8 = nullptr;
    wxToggleButton *toggleButton4 = nullptr, *toggleButton5 = nullptr;
    wxChoice *choice5 = nullptr, *choice2 = nullptr;
    wxPanel *panel9 = nullptr, *panel10 = nullptr;
    wxLed *ledStaticText18 = nullptr, *ledStaticText19 = nullptr;
    wxStaticText *staticText18 = nullptr, *staticText19 = nullptr;
    wxCheckBox* checkBox1 = nullptr;
    wxStaticBitmap *staticBitmap1 = nullptr, *staticBitmap5 = nullptr;
    MessageMirror* listCtrl3 = nullptr;

    // ---- Diagnostics page -----------------------------------------------------------------
    wxPanel* panel5 = nullptr;
    wxBoxSizer* diagnosticsSizer = nullptr;
    wxCheckListBox *checkListBox2 = nullptr, *checkListBox1 = nullptr; // inputs, outputs
    wxStaticText *staticText1 = nullptr, *staticText10 = nullptr, *staticText11 = nullptr;
    wxTextCtrl *textCtrl2 = nullptr, *textCtrl3 = nullptr, *textCtrl4 = nullptr;
    wxBitmapButton *bitmapButton40 = nullptr, *bitmapButton41 = nullptr;
    wxPanel* panel14 = nullptr;
    wxStaticText *staticText6 = nullptr, *staticText14 = nullptr, *staticText16 = nullptr,
                 *staticText17 = nullptr;
    wxBitmapButton *bitmapButton39 = nullptr, *bitmapButton36 = nullptr;
    wxChoice* choice3 = nullptr;
    wxStaticText* staticText9 = nullptr;
    wxGauge* gauge1 = nullptr;
    wxLed *ledStaticText7 = nullptr, *ledStaticText8 = nullptr;
    wxStaticText *staticText7 = nullptr, *staticText8 = nullptr;
    wxCheckBox* checkBox2 = nullptr;
    wxStaticBitmap *staticBitmap4 = nullptr, *staticBitmap3 = nullptr;
    MessageMirror* listCtrl1 = nullptr;

    // ---- Custom page ----------------------------------------------------------------------
    wxPanel* panel4 = nullptr;
    wxBoxSizer* customSizer = nullptr;
    wxListCtrl* listCtrl5 = nullptr; // user macros
    wxBitmapButton *bitmapButton42 = nullptr, *bitmapButton43 = nullptr;
    wxPanel* panel13 = nullptr;
    wxBitmapButton *bitmapButton38 = nullptr, *bitmapButton35 = nullptr;
    wxChoice* choice4 = nullptr;
    wxLed *ledStaticText23 = nullptr, *ledStaticText22 = nullptr;
    wxStaticText *staticText23 = nullptr, *staticText22 = nullptr;
    wxStaticBitmap* staticBitmap8 = nullptr;
    MessageMirror* listCtrl6 = nullptr;

private:
    wxWindow* FindControlWindow(std::string_view name) const;

    void BuildProgramPage(PageBuilder& page);
    void BuildJogPage(PageBuilder& page);
    void BuildDiagnosticsPage(PageBuilder& page);
    void BuildCustomPage(PageBuilder& page);
    void AssembleNotebook();
    // Generated layout on top of the pages.
    void BuildMenus();
    void BuildStatusBar();
    // A status field that shows `text` whole.
    int StatusFieldWidth(const wxString& text) const;
    void BuildProgramFileDialog();
    void BuildFileDialogs();
    void CreateToolBar1();
    // Sizers fit the frame again; its smallest size stays 1024 x 600.
    void FitFrame();
    void BuildJogImages();
    void BuildMacroImages();
    // Event table and registry, from their tables in FrameBindings.cpp; ConnectEvents is defined
    // there, the other two in Talvex2Frame.cpp.
    void ConnectEvents();
    void SetJogArrowPictures();
    void RegisterControls();
    // What the registry writes besides its controls, and the menu items that follow rights.
    void SetRegistryFrameParts();
    // The hand-written part of the construction.
    void RunConstructionSequence();
    // The support object and the program update (FrameSupport.cpp).
    void CreateSupportObjects();
    // The function buttons' labels from the hotkey settings (FrameHotkeys.cpp).
    void ReadHotkeys();
    // A slider reaches the control registry as a picture button does.
    void ForwardSlider(wxSlider* slider);
    // The users' "SpecialGUIMode" for the registry.
    void ApplySpecialGuiMode();

    bool codeListSelectionBound_ = false;
    // The update command lets events through while it waits on its server: it runs once at a
    // time, and a close asked for meanwhile (2: one that cannot be refused) follows its end.
    bool updateCommandRunning_ = false;
    int closeAfterUpdate_ = 0;
    // The pages whose controls were measured once on screen (LayOutPage).
    std::set<const wxWindow*> measuredPages_;
    std::array<int, 5> statusFieldWidths_{};
    int statusTimeWidth_ = 0;
};

} // namespace talvex

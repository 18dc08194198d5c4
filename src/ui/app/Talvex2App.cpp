#include "ui/app/Talvex2App.h"

#include "core/Directories.h"
#include "core/GuiParameters.h"
#include "core/Logging.h"
#include "core/MessageBoxHook.h"
#include "core/MessageList.h"
#include "core/OwnFiles.h"
#include "core/ParameterFiles.h"
#include "core/Parameters.h"
#include "core/ProgramConstants.h"
#include "core/Translate.h"
#include "core/lang/LanguageCatalog.h"
#include "core/users/UserManagement.h"
#include "input/Hotkeys.h"
#include "io/Modbus.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "machine/MachineTimer.h"
#include "machine/SpindleMapping.h"
#include "machine/ToolTable.h"
#include "motionrules/LogicArray.h"
#include "platform/KeepAwake.h"
#include "ui/app/StarterMachine.h"
#include "ui/dialogs/config/LanguageChooser.h"
#include "ui/dialogs/setup/ParaFileDialog.h"
#include "ui/dialogs/users/LoginDialog.h"
#include "ui/dialogs/users/UserDialog.h"
#include "ui/main/control/Jogging.h"
#include "ui/main/frame/Talvex2Frame.h"
#include "ui/setup/SettingsFile.h"
#include "views/view3d/GCodeGrafic.h"

#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <vector>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

namespace talvex {

namespace {

constexpr int kAppLogMessage = kLogAlways | 3;

wxString AppText(std::string_view text)
{
    return wxString::FromUTF8(text.data(), text.size());
}

// The toolkit's own log lines join the program's log with its line format. Levels up to
// messages are always written; the toolkit's verbose and debug lines pass the filter.
class ProgramLogTarget : public wxLog {
protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override
    {
        int code = kAppLogMessage;
        if (level <= wxLOG_Error)
            code = kLogAlways | 1;
        else if (level == wxLOG_Warning)
            code = kLogAlways | 2;
        else if (level > wxLOG_Info)
            code = level == wxLOG_Progress || level == wxLOG_Status ? kAppLogMessage : 6;
        LogMessage(code, "%s", msg.utf8_string().c_str());
    }
};

// Core messages may come from worker threads; the box is shown in the GUI thread and the
// caller waits for it.
template <typename Result>
Result InGuiThread(std::function<Result()> show)
{
    if (wxIsMainThread() || !wxTheApp)
        return show();
    std::promise<Result> done;
    std::future<Result> answer = done.get_future();
    wxTheApp->CallAfter([&] { done.set_value(show()); });
    return answer.get();
}

void InstallBoxHandlers()
{
    SetMessageBoxHandler([](std::string_view caption, std::string_view text) {
        InGuiThread<int>([&] { return wxMessageBox(AppText(text), AppText(caption), wxOK | wxCENTRE); });
    });
    SetQuestionHandler([](std::string_view caption, std::string_view text) {
        return InGuiThread<bool>([&] {
            return wxMessageBox(AppText(text), AppText(caption), wxYES_NO | wxCENTRE | wxICON_QUESTION) == wxYES;
        });
    });
    SetFatalErrorHandler([](std::string_view caption, std::string_view text) {
        InGuiThread<int>([&] { return wxMessageBox(AppText(text), AppText(caption), wxOK | wxICON_ERROR); });
    });
}

// Saved window places and sizes are fitted to the displays of this session: the part of each
// that windows may take.
void InstallDisplayQuery()
{
    SetDisplayQuery([] {
        std::vector<ScreenRect> displays;
        for (unsigned i = 0; i < wxDisplay::GetCount(); ++i) {
            const wxRect area = wxDisplay(i).GetClientArea();
            displays.push_back({area.x, area.y, area.width, area.height});
        }
        return displays;
    });
}

// The dialogs of logins and accounts live as long as the process, over the main window.
wxWindow* UsersParent()
{
    auto* app = dynamic_cast<Talvex2App*>(wxTheApp);
    return app ? static_cast<wxWindow*>(app->MainFrame) : nullptr;
}

bool OtherParameterFilesHoldLines()
{
    for (int i = 0; i < kParamFileCount; ++i)
        if (ParamFile(i) != ParamFile::ParameterTable && GetParameterFile(ParamFile(i)).GetLineCount() > 0)
            return true;
    return false;
}

LoginDialogPort& StartupLoginPort()
{
    static LoginDialogPort port(UsersParent);
    return port;
}

AccountDialogs& StartupAccountDialogs()
{
    static AccountDialogs dialogs(GetUserManagement(), UsersParent);
    return dialogs;
}

} // namespace

// --- splash screen ---------------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(mySplashScreen, wxSplashScreen)
    EVT_CLOSE(mySplashScreen::OnClose)
wxEND_EVENT_TABLE()

mySplashScreen::mySplashScreen(const wxBitmap& picture, bool* alive)
    : wxSplashScreen(picture, wxSPLASH_CENTRE_ON_SCREEN | wxSPLASH_NO_TIMEOUT, 0, nullptr, wxID_ANY,
                     wxDefaultPosition, wxDefaultSize, wxSIMPLE_BORDER | wxFRAME_NO_TASKBAR | wxSTAY_ON_TOP),
      alive_(alive)
{
    *alive_ = true;
}

void mySplashScreen::OnClose(wxCloseEvent&)
{
    *alive_ = false;
    Destroy();
}

// --- application -----------------------------------------------------------------------------

Talvex2App::Talvex2App() = default;

Talvex2App::~Talvex2App() = default;

bool Talvex2App::OnInit()
{
    LogToolkitAssertions();
    // 1..4: baseline, keep awake, pictures, flags.
    MainFrame = nullptr;
    Splash = nullptr;
    InitCpuLoad();
    const std::string programName(kProgramName);
    const std::vector<std::string> awake = KeepSystemAwake(programName, "machine control");
    wxInitAllImageHandlers();
    IdleHandlerBound = FirstIdleDone = InitDone = false;
    KeyFilter = KeyRepeatFilter();
    // Core messages are real boxes from here on, "Fatal error" of the parameter files included.
    InstallBoxHandlers();
    InstallDisplayQuery();

    // 5, 6: one instance per user data folder, so runs with folders of their own never collide.
    const std::string dataDir = GetUserDataDir();
    // The user's umask stays in force: a world-writable folder would let others replace the log.
    std::error_code ec;
    std::filesystem::create_directories(dataDir, ec);
    // A lock the kernel holds for the process, not a process id read back from a file: two starts
    // at once (a double click twice) cannot both take it, nor one take the other's for stale.
    std::vector<std::string> unguarded; // folders whose file system takes no lock
    const FolderLock::Result instance = InstanceLock.Take(dataDir, kFolderLockName);
    if (instance == FolderLock::Result::kHeldElsewhere) {
        wxLogError("%s is already running", AppText(kProgramName));
        return false;
    }
    if (instance == FolderLock::Result::kUnavailable)
        unguarded.push_back(dataDir);
    // The configuration folder may be shared by users with data folders of their own: a second
    // program on it would write over the first one's changes. One that is the data folder as
    // well is locked already.
    const std::string configDir = GetConfigDir();
    std::filesystem::create_directories(configDir, ec);
    if (!std::filesystem::equivalent(configDir, dataDir, ec)) {
        const FolderLock::Result config = ConfigLock.Take(configDir, kFolderLockName);
        if (config == FolderLock::Result::kHeldElsewhere) {
            wxLogError("%s is already running on the configuration folder %s", AppText(kProgramName),
                       wxString::FromUTF8(configDir));
            InstanceLock.Release();
            return false;
        }
        if (config == FolderLock::Result::kUnavailable)
            unguarded.push_back(configDir);
    }
    // A relative start argument names a file of the folder the program was started in.
    StartFolder = std::filesystem::current_path(ec).string();
    if (!wxSetWorkingDirectory(wxString::FromUTF8(GetResourcesDir())))
        LogMessage(kLogAlways | 2, "cannot change into the resources folder %s", GetResourcesDir().c_str());

    // 7, 8: the log.
    OpenLog();
    wxLogMessage("start of log");
    for (const std::string& folder : unguarded)
        LogMessage(kLogAlways | 2, "no lock can be taken on the folder %s: a second program on it is not kept out",
                   folder.c_str());
    wxLogMessage("home directory: %s", wxString::FromUTF8(GetResourcesDir()));
    for (const std::string& line : awake)
        wxLogMessage("%s", wxString::FromUTF8(line));

    // 9..11: parameter files, a parameter set named on the command line, the machine settings.
    wxLogMessage("load parameter files");
    // A first start makes the files at once and stores its machine only at its end: a table
    // without an axis map is a first start cut short, and starts again.
    RemoveLeftTemporaries();
    const bool filesOpened = OpenParameterFiles();
    // A settings copy cut short at the last start left some files with that file's settings and
    // the others with their own: told below, unless this start copies the same file to its end.
    std::optional<CutStartupCopy> cutCopy = TakeCutStartupCopy();
    bool filesExisted = filesOpened && TableHoldsAMachine(GetParameterFile(ParamFile::ParameterTable));
    // A configured folder whose table alone was lost (unless a settings file named on the command
    // line brings the machine): its other files stay in force.
    const bool keptOtherFiles = filesOpened && !filesExisted && OtherParameterFilesHoldLines();
    std::string argument;
    // A settings file named on the command line goes into the parameter files before anything
    // is loaded from them; the main window reads its mapping and hotkeys from it as well.
    wxString paramSetName;
    if (WasCalledWithArgument(argument)) {
        StartupCopyReport copy;
        if (ImportSettings(argument, &copy)) {
            // Only a machine makes this a configured start: a lone tool list, hotkeys or macros
            // handed over, or a machine section without its axis map (a header alone, a file
            // cut short), still get the preset chooser or the starter machine. A machine section
            // whose axis map is cut short goes over the starter machine.
            if (!filesExisted && !copy.machine && copy.mapKept) {
                SetUpStarterMachine();
                ImportSettings(argument, &copy);
                filesExisted = TableHoldsAMachine(GetParameterFile(ParamFile::ParameterTable));
            }
            filesExisted = filesExisted || copy.machine;
            paramSetName = wxString::FromUTF8(argument);
            if (copy.mapKept)
                ShowMessageBox(Translate("Import Parameters"), AxisMapKeptNotice());
            if (const std::string skipped = SkippedNotice(copy.skipped); !skipped.empty())
                ShowMessageBox(Translate("Import Parameters"), skipped);
            if (!copy.unwritten.empty())
                ShowUnwrittenSettings(copy.unwritten);
            if (cutCopy && copy.unwritten.empty() && std::filesystem::absolute(argument, ec).string() == cutCopy->file)
                cutCopy.reset();
        } else {
            // Not a settings file: a first start still gets its preset or starter machine.
            ShowInvalidStartArgument(argument, copy.refusal);
        }
    }
    if (cutCopy)
        ShowMessageBox(Translate("Import Parameters"), CutStartupCopyNotice(*cutCopy));
    if (filesExisted)
        GetMachineSettings().Load(GetParameterFile(ParamFile::ParameterTable), true);
    RemoveLeftImportCopies(); // the folders are the settings' own now

    // 12, 13: splash screen.
    wxLogMessage("show splash screen");
    const wxString banner = wxString::FromUTF8(GetStlDir() + "/banner.png");
    wxBitmap picture;
    if (wxFileExists(banner)) {
        wxLogNull quiet;
        picture.LoadFile(banner, wxBITMAP_TYPE_PNG);
    }
    if (picture.IsOk()) {
        Splash = new mySplashScreen(picture, &SplashAlive);
        Yield(true);
    }

    // 14, 15: the stored settings; the main window makes the hotkey table. A first start over
    // existing files reads them too, so that nothing writes defaults over them later.
    if (filesExisted || filesOpened)
        LoadStoredSettings();

    // 16, 17: language and first start.
    ChooseLanguageIfNeeded(filesExisted);
    // The defaults chooser names the file it loaded; the starter machine comes from none.
    if (!filesExisted) {
        // A preset goes over the starter machine: one whose axis map is cut short keeps its axes.
        BuildStarterMachine();
        ParaFileDialog chooser(nullptr, SettingsTargets{&RealState(), nullptr, false});
        if (chooser.LoadDefaults() && GetAxisMap().UsedMask() != 0)
            paramSetName = wxString::FromUTF8(chooser.GetDefaultsFile());
        else
            SetUpStarterMachine();
        MachineTimer timer;
        timer.Tick(false);
        timer.ClearMaintenance();
    }

    // 18..21: users and the main window.
    wxLogMessage("Talvex2App::OnInit()");
    Parameters::SetStartupComplete();
    UserManagement& users = GetUserManagement();
    users.SetLoginPort(&StartupLoginPort());
    users.SetAccountDialogs(&StartupAccountDialogs());
    ParamSetName = paramSetName;
    CreateMainFrame();
    for (const std::string& folder : unguarded)
        Print(FormatTranslated("No lock can be taken on the folder %s: a second program started on it is not kept out.",
                               folder.c_str()));
    if (keptOtherFiles && !filesExisted)
        Print(Translate("The machine's parameters were missing: a first start was made, keeping the other settings "
                        "files."));
    wxLogMessage("InitMachine()");
    if (auto* receiver = dynamic_cast<UserChangeReceiver*>(MainFrame))
        users.SetMainFrame(receiver);
    if (MainFrame)
        MainFrame->InitMachine();
    // The hardware dialog and the main poll close the splash screen once they exist.
    CloseSplash();

    // 22..25.
    wxLogMessage("Init() ok");
    SetSystemTimer(10000);
    if (MainFrame)
        MainFrame->glCanvas1->EnableDrawing();
    EnableIdleHandler(true);
    const double load = GetCpuLoad();
    if (CpuLoadNeedsWarning(load))
        wxMessageBox(wxString::FromUTF8(CpuLoadWarningText(load)), wxMessageBoxCaptionStr, wxOK | wxCENTRE);
    users.StartupLogin();
    InitDone = true;
    return true;
}

void Talvex2App::OpenLog()
{
    const std::string file = PrepareLogFile(kLogFileName);
    LogFileStream = std::make_unique<LogFile>(file);
    if (LogFileStream->IsOpen()) {
        PreviousSink = SetLogSink(LogFileStream->Sink());
        LogSinkInstalled = true;
    } else {
        LogMessage(kLogAlways | 1, "cannot open the log file %s", file.c_str());
    }
    LogTarget = new ProgramLogTarget;
    PreviousLogTarget = wxLog::SetActiveTarget(LogTarget);
}

void Talvex2App::LoadStoredSettings()
{
    // The real machine's view is the one both back ends start from: demo mode takes its state
    // over when the simulation becomes active.
    MachineState& real = RealState();
    Parameters::LoadVariables(real, GetParameterFile(ParamFile::VariableTable));
    ParaFile& table = GetParameterFile(ParamFile::ParameterTable);
    const JogListOrder jogOrder = GetAxisParameters().Load(table);
    GetAxisMap().Read(table);
    SpindleMappingLoadAll(GetParameterFile(ParamFile::SpindleMapping));
    GetAxisParameters().LoadOffsets(table);
    GetToolTable().Load(GetParameterFile(ParamFile::ToolTable));
    real.LoadStateFromVarFile();
    ParaFile& gui = GetParameterFile(ParamFile::GuiSettings);
    GetGuiParameters().Load(gui);
    GetLogicArray().Load(GetParameterFile(ParamFile::LogicArray));
    GetModbus().LoadTable(GetParameterFile(ParamFile::ModbusTable));
    if (jogOrder.Moved()) {
        // Jog lists stored out of order: the saved jog choice follows its value, and both files
        // take the order now, so that no later start moves the choice a second time.
        MoveSavedJogChoice(GetGuiParameters(), jogOrder);
        GetAxisParameters().Save(table);
        GetGuiParameters().Save(gui);
        table.Write();
        gui.Write();
    }
}

void Talvex2App::ChooseLanguageIfNeeded(bool filesExisted)
{
    MachineSettings& settings = GetMachineSettings();
    if (filesExisted && !settings.Language.empty() && LoadLanguageCatalog(settings.Language))
        return;
    CloseSplash();
    const std::string caption = FormatTranslated("%s translation", std::string(kProgramName).c_str());
    if (ChooseLanguage(nullptr, wxString::FromUTF8(caption), settings.Language)) {
        ParaFile& table = GetParameterFile(ParamFile::ParameterTable);
        settings.Save(table, true);
        table.Write();
    }
}

void Talvex2App::CreateMainFrame()
{
    MainFrame = new Talvex2Frame(nullptr, ParamSetName);
    MainFrame->Bind(wxEVT_DESTROY, [this](wxWindowDestroyEvent& event) {
        if (event.GetEventObject() == MainFrame)
            MainFrame = nullptr;
        event.Skip();
    });
    MainFrame->Show();
    SetTopWindow(MainFrame);
}

int Talvex2App::OnExit()
{
    EnableIdleHandler(false);
    CloseSplash();
    if (LogTarget) {
        wxLogMessage("end of log");
        wxLog::SetActiveTarget(PreviousLogTarget);
        delete LogTarget;
        LogTarget = nullptr;
        PreviousLogTarget = nullptr;
    }
    if (LogSinkInstalled) {
        SetLogSink(std::move(PreviousSink));
        LogSinkInstalled = false;
    }
    LogFileStream.reset();
    InstanceLock.Release();
    ConfigLock.Release();
    return 0;
}

int Talvex2App::FilterEvent(wxEvent& event)
{
    const wxEventType type = event.GetEventType();
    KeyKind kind = KeyKind::kOther;
    if (type == wxEVT_CHAR_HOOK)
        kind = KeyKind::kKeyDown;
    else if (type == wxEVT_KEY_UP)
        kind = KeyKind::kKeyUp;
    Hotkeys* table = Hotkeys::Instance();
    if (kind == KeyKind::kOther || !table)
        return Event_Skip;
    auto& key = static_cast<wxKeyEvent&>(event);
    const int code = key.GetKeyCode();
    const bool inText = dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus()) != nullptr;
    switch (KeyFilter.Decide(table->IsEnabled(), kind, code, Hotkeys::IsBindableKey(code), inText)) {
    case KeyDecision::kPass: return Event_Skip;
    case KeyDecision::kSwallow: return Event_Processed;
    case KeyDecision::kDispatch:
        return table->DispatchEvent(code, key.GetModifiers(), kind == KeyKind::kKeyDown) ? Event_Processed
                                                                                          : Event_Skip;
    }
    return Event_Skip;
}

void Talvex2App::EnableIdleHandler(bool on)
{
    if (on && !IdleHandlerBound) {
        Bind(wxEVT_IDLE, &Talvex2App::OnIdle, this);
        IdleHandlerBound = true;
    } else if (!on && IdleHandlerBound) {
        Unbind(wxEVT_IDLE, &Talvex2App::OnIdle, this);
        IdleHandlerBound = false;
    }
}

void Talvex2App::OnIdle(wxIdleEvent& event)
{
    event.Skip();
    if (!MainFrame || MainFrame->IsBeingDeleted())
        return;
    MainFrame->UpdateCameraIdle();
    MainFrame->UpdateHandwheelDisplay();
    // The 3-D view draws its frames from here, spaced by its own clock.
    if (IdleHandlerBound && MainFrame->glCanvas1)
        MainFrame->glCanvas1->OnTimer();
    // The first-idle work needs the window on screen with its 3-D view drawn once, and none
    // of it is wanted once the window closes.
    if (!FirstIdleDone && InitDone && MainFrame->glCanvas1 && MainFrame->glCanvas1->HasRendered() &&
        MainFrame->MachineSide().state.CloseState == 0) {
        FirstIdleDone = true;
        MainFrame->OnFirstIdle();
        if (!MainFrame)
            return;
    }
    // A job file of the watched folder waits until the first-idle work is done.
    if (FirstIdleDone && MainFrame->JobFileFound())
        MainFrame->LoadWatchedFile();
    MainFrame->MachineSide().poll.ClearIdleTicks();
}

void Talvex2App::OnEventLoopEnter(wxEventLoopBase* loop)
{
    wxApp::OnEventLoopEnter(loop);
    if (MainFrame && !MainFrame->IsBeingDeleted() && !FrameDestroyed())
        MainFrame->StartFileWatcher();
}

void Talvex2App::CloseSplash()
{
    if (!SplashAlive)
        Splash = nullptr;
    if (Splash) {
        Splash->Destroy();
        Splash = nullptr;
        SplashAlive = false;
    }
}

bool Talvex2App::WasCalledWithArgument(std::string& path)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i].utf8_string();
        if (!argument.empty() && !StartFolder.empty() && std::filesystem::path(argument).is_relative())
            argument = (std::filesystem::path(StartFolder) / argument).string();
        arguments.push_back(std::move(argument));
    }
    return TakeStartArguments(arguments, path);
}

void Talvex2App::SetSystemTimer(unsigned)
{
    // Linux timers need no resolution request: sleeps and timer threads already run at
    // microsecond granularity.
    LogMessage(kAppLogMessage, "system timer: no resolution to set, the kernel's timers serve as they are");
}

wxAppConsole* CreateTalvex2App()
{
    wxAppConsole::CheckBuildOptions(WX_BUILD_OPTIONS_SIGNATURE, "talvex");
    return new Talvex2App;
}

} // namespace talvex

talvex::Talvex2App& wxGetApp()
{
    return *static_cast<talvex::Talvex2App*>(wxApp::GetInstance());
}

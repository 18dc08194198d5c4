#pragma once
// The application object: puts the process together at start-up (log, parameter files,
// settings, language, users, main window), filters key events for the hotkey table before any
// window sees them, and writes the last log line at the end.
#include "core/Logging.h"
#include "platform/FolderLock.h"
#include "ui/app/StartupSteps.h"
#include "ui/main/frame/FrameMachineSide.h"

#include <memory>
#include <string>
#include <wx/app.h>
#include <wx/log.h>
#include <wx/splash.h>

class wxKeyEvent;

namespace talvex {

class Talvex2Frame;

class mySplashScreen : public wxSplashScreen {
public:
    mySplashScreen(const wxBitmap& picture, bool* alive);
    void OnClose(wxCloseEvent& event);

private:
    bool* alive_;
    wxDECLARE_EVENT_TABLE();
};

class Talvex2App : public wxApp, public FrameAppPort {
public:
    Talvex2App();
    ~Talvex2App() override;

    bool OnInit() override;
    int OnExit() override;
    int FilterEvent(wxEvent& event) override;

    void EnableIdleHandler(bool on);
    void OnIdle(wxIdleEvent& event);
    // The main window's folder watcher needs a running loop: it starts with the first one.
    void OnEventLoopEnter(wxEventLoopBase* loop) override;
    void CloseSplash() override;
    // Forgets the key filter's last event (the modal guard, at its outermost level).
    void ClearKeyFilterMemory() override { KeyFilter = KeyRepeatFilter(); }
    // The command-line parameter set: true for a readable file (path set), else false (the
    // invalid-argument message for anything given that is not one).
    bool WasCalledWithArgument(std::string& path);
    // Resolution in 100 ns units.
    void SetSystemTimer(unsigned resolution);

    // The main window; cleared when it is destroyed.
    Talvex2Frame* MainFrame = nullptr;
    // The parameter-set name the main window was given.
    wxString ParamSetName;

    bool IdleHandlerBound = false;
    bool FirstIdleDone = false;
    bool InitDone = false;

private:
    void OpenLog();
    void LoadStoredSettings();
    void ChooseLanguageIfNeeded(bool filesExisted);
    void CreateMainFrame();

    std::unique_ptr<LogFile> LogFileStream;
    wxLog* LogTarget = nullptr; // owned while active
    wxLog* PreviousLogTarget = nullptr;
    bool LogSinkInstalled = false;
    LogSink PreviousSink;
    mySplashScreen* Splash = nullptr;
    bool SplashAlive = false;
    FolderLock InstanceLock; // the user data folder's
    FolderLock ConfigLock;
    std::string StartFolder; // the working folder the program was started in
    KeyRepeatFilter KeyFilter;
};

// The toolkit's application factory: checks the build options and makes a Talvex2App.
wxAppConsole* CreateTalvex2App();

} // namespace talvex

talvex::Talvex2App& wxGetApp();

#pragma once
// The start-up work that needs the main window on screen with its 3-D view drawn once: input
// device detection, the log-level and folder-rights warnings, the stored surface map, the reload
// of the last program and the maintenance reminder (which the shutdown asks again); and the
// start-up macro "Startup.txt". Without the toolkit; the window fills StartupPort. GUI thread
// only.
#include <string>

namespace talvex {

class GuiParameters;
class MachineSettings;
class MachineTimer;
struct MainWindowState;

class StartupPort {
public:
    virtual ~StartupPort() = default;
    // USB handwheels and remote controls.
    virtual void DetectHandwheels() = 0;
    // A centred box with an OK button.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
    // A centred question with Yes and No; empty labels keep the toolkit's. True for Yes.
    virtual bool AskYesNo(const std::string& text, const std::string& caption, const std::string& yesLabel,
                          const std::string& noLabel) = 0;
    // Loads the process-wide surface map from its file: true when the last run stored one
    // switched on.
    virtual bool LoadSurfaceMap() = 0;
    virtual void ShowSurfaceMap() = 0;
    virtual void UpdateOffset(bool init) = 0;
    virtual bool LoadNcFile(const std::string& name) = 0;
    virtual void StopTimer1() = 0;
    virtual void StartTimer1() = 0;
    // Opens a document with the program the desktop associates with it; false after its own
    // error box.
    virtual bool OpenDocument(const std::string& path) = 0;
    virtual void ExecuteCommand(const std::string& line) = 0;
};

class StartupChecks {
public:
    // The log level and categories the debug warning is about.
    static constexpr int kDebugLogCode = 0xDE6;

    // The timer may be null (no maintenance rules then).
    StartupChecks(StartupPort& port, MainWindowState& state, const MachineSettings& settings,
                  const GuiParameters& gui, MachineTimer* timer)
        : port_(port), state_(state), settings_(settings), gui_(gui), timer_(timer)
    {
    }

    // Once, at the first idle moment.
    void OnFirstIdle();
    // Asks about a due maintenance; "Remind me later" leaves it due.
    void CheckMaintenance();
    // After a release of the emergency stop and after a confirmed configuration change.
    void RunStartupMacro();
    // The configuration changed: the macro may run again.
    void ClearStartupMacroDone() { startupMacroDone_ = false; }

    bool FirstIdleRan() const { return firstIdleRan_; }
    bool StartupMacroDone() const { return startupMacroDone_; }

private:
    void OfferSurfaceMap();
    void ReloadLastJob();

    StartupPort& port_;
    MainWindowState& state_;
    const MachineSettings& settings_;
    const GuiParameters& gui_;
    MachineTimer* timer_;
    bool firstIdleRan_ = false;
    bool startupMacroDone_ = false;
};

} // namespace talvex

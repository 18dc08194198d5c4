#pragma once
// The main window's commands that open no setup dialog of their own: the user and language
// menu items, the power-off button, the actions hotkeys forward to the program page, and the
// configuration values the interpreter sees as letter variables. Without the toolkit; GUI
// thread only.
#include "core/Rights.h"

#include <string>

namespace talvex {

class MachineSettings;
class Parameters;
struct MainWindowState;

// What the commands need of the main window.
class MainActionsPort {
public:
    virtual ~MainActionsPort() = default;
    // True, after telling the operator, while the machine runs.
    virtual bool IsMachineRunning() = 0;
    // A right, with the no-rights message unless silent.
    virtual bool CheckRight(RightId right, bool silent) = 0;
    // The modal guard; always in pairs.
    virtual void SuspendInputDevices() = 0;
    virtual void ResumeInputDevices() = 0;
    // The user management's dialog, login (no user preselected) and logout.
    virtual void ShowUserDialog() = 0;
    virtual void Login() = 0;
    virtual void Logout() = 0;
    virtual void ApplyUserRights() = 0;
    // The logged-in user in the status bar; the program's line and time stay.
    virtual void ShowUserInStatusBar() = 0;
    virtual void EnableJogging() = 0;
    // The language chooser without a parent: changes and loads name; true when the operator
    // confirmed a language whose catalog loaded.
    virtual bool ChooseLanguage(const std::string& title, std::string& name) = 0;
    // The machine settings into "ParameterTable.txt" with the module addresses, written; empty,
    // or the box's text naming the file when it could not be written (told in the message list).
    virtual std::string SaveMachineSettings() = 0;
    // A message box without a parent, OK and centred.
    virtual void ShowMessage(const std::string& text, const std::string& caption) = 0;
    // The one road of a G-code line to the back end.
    virtual void ExecuteCommand(const std::string& line) = 0;
    // The program page's rewind button: whether it is usable, and its command.
    virtual bool IsRewindEnabled() = 0;
    virtual void Rewind() = 0;
    virtual void OpenMdiDialog() = 0;
};

class MainActions {
public:
    MainActions(MainActionsPort& port, MainWindowState& state, MachineSettings& settings)
        : port_(port), state_(state), settings_(settings)
    {
    }

    // "User...", "Login...", "Logout..." and "Language...".
    void MenuUsers();
    void MenuLogin();
    void MenuLogout();
    void MenuLanguage();
    // The power-off button: runs "Shutdown.txt" once and asks the main poll to close the window
    // when the machine has stopped.
    void PowerOff();
    // Hotkey actions.
    void RewindFromHotkey();
    void OpenMdi();

private:
    MainActionsPort& port_;
    MainWindowState& state_;
    MachineSettings& settings_;
};

} // namespace talvex

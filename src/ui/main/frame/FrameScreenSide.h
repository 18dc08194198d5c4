#pragma once
// The main window's screens, toolbar panels and small commands put together: the notebook,
// toolbar, statistics fields and user management behind the ports of ScreenPages and
// MainActions. Created by the window on first use; GUI thread only.
#include "ui/main/control/MainActions.h"
#include "ui/main/dialogs/OnScreenKeyboard.h"
#include "ui/main/pages/PageBlocks.h"
#include "ui/main/control/pages/ScreenPages.h"

#include <map>
#include <string>
#include <wx/bitmap.h>

namespace talvex {

class Talvex2Frame;

class FrameScreenSide final : public ScreenPagePort, public MainActionsPort {
public:
    explicit FrameScreenSide(Talvex2Frame& frame);
    FrameScreenSide(const FrameScreenSide&) = delete;
    FrameScreenSide& operator=(const FrameScreenSide&) = delete;

    ScreenPages pages;
    MainActions actions;
    OnScreenKeyboard keyboard;

    // A toolbar picture, normal or pressed; a blank one when the file is missing.
    const wxBitmap& ToolPicture(const std::string& file, bool pressed);

    // ScreenPagePort and MainActionsPort
    bool CheckRight(RightId right, bool silent) override;
    // ScreenPagePort
    void TurnBackTo(int page) override;
    void ShowScreenTool(int page) override;
    void SetActiveCoordDisplay(int page) override;
    void UpdateSoftLimits(bool on) override;
    void StartTimer1() override;
    void ShowHomeState() override;
    void ShowUserTime(const std::string& text) override;
    void ShowPartCount(const std::string& text) override;
    void UpdateCoordValues() override;
    MachineTimer* Timer() override;
    // MainActionsPort
    bool IsMachineRunning() override;
    void SuspendInputDevices() override;
    void ResumeInputDevices() override;
    void ShowUserDialog() override;
    void Login() override;
    void Logout() override;
    void ApplyUserRights() override;
    void ShowUserInStatusBar() override;
    void EnableJogging() override;
    bool ChooseLanguage(const std::string& title, std::string& name) override;
    std::string SaveMachineSettings() override;
    void ShowMessage(const std::string& text, const std::string& caption) override;
    void ExecuteCommand(const std::string& line) override;
    bool IsRewindEnabled() override;
    void Rewind() override;
    void OpenMdiDialog() override;

private:
    Talvex2Frame& frame_;
    PagePictures pictures_;
    std::map<std::string, wxBitmap> loaded_;
};

} // namespace talvex

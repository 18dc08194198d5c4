#pragma once
// The notebook's four screens and the program page's panels without the toolkit: the page rights
// and what each page fills at once when it is selected, the statistics resets of the diagnostics
// page, and how the program page shares its free height among the shown panels. GUI thread only.
#include "core/Rights.h"

#include <string>

namespace talvex {

class MachineTimer;
struct MainWindowState;

// The screens in notebook order.
enum ScreenPage : int { kPageProgram = 0, kPageJogSetup = 1, kPageDiagnostics = 2, kPageCustom = 3 };

// The part counter as shown: the variable's value truncated, clamped to the int range, NaN as 0.
int PartCountOf(double value);

// The right a screen needs; 0 for the program page (and any other), which needs none.
RightId ScreenPageRight(int page);

// What the page change needs of the main window.
class ScreenPagePort {
public:
    virtual ~ScreenPagePort() = default;
    // A right, with the no-rights message unless silent.
    virtual bool CheckRight(RightId right, bool silent) = 0;
    // The notebook shows the page again, without a further page event.
    virtual void TurnBackTo(int page) = 0;
    // Only this page's screen tool is pressed, with the pictures of the tools' states.
    virtual void ShowScreenTool(int page) = 0;
    // The coordinate display of this page is the one the poll refreshes; -1 none.
    virtual void SetActiveCoordDisplay(int page) = 0;
    // The soft-limit switches of the window and the state of the active back end.
    virtual void UpdateSoftLimits(bool on) = 0;
    virtual void StartTimer1() = 0;
    // The homing marks of the diagnostics page's coordinate display.
    virtual void ShowHomeState() = 0;
    virtual void ShowUserTime(const std::string& text) = 0;
    virtual void ShowPartCount(const std::string& text) = 0;
    virtual void UpdateCoordValues() = 0;
    // The window's statistics; null before they are made.
    virtual MachineTimer* Timer() = 0;
};

class ScreenPages {
public:
    ScreenPages(ScreenPagePort& port, MainWindowState& state) : port_(port), state_(state) {}

    // The notebook shows page, coming from previous. False when the page was refused: the
    // notebook and the screen tools are back on previous and nothing else changed.
    bool PageChanged(int page, int previous);
    // "Part Count" from #919 of the actual machine state.
    void UpdatePartCounter();
    // The statistics box's reset buttons, each behind its right.
    void ResetUserTimer();
    void ResetPartCounter();

private:
    ScreenPagePort& port_;
    MainWindowState& state_;
};

// The program page's three panels.
struct ScreenPanels {
    bool programList = true;
    bool grafic = true;
    bool camera = false;
};

struct PanelLayout {
    ScreenPanels shown;
    int share = 0;          // the height each shown panel gets
    int codeListHeight = 0; // the program code list's height within its share
};

// The free height of the view column (column height less the "Program" group's height and 21)
// divided among the shown panels. Without a camera the camera panel stays hidden; with nothing
// shown the program list comes back. Heights below zero are given as zero.
PanelLayout LayOutScreenPanels(ScreenPanels wanted, bool cameraAvailable, int columnHeight,
                               int programGroupHeight);

} // namespace talvex

/*
 * Gates a page selection on its right, then sets up the chosen page through the port, the window
 * state and the active machine state. A refused page is turned back before any of the new page's
 * setup runs. After a reset the diagnostics figures are read again from the timer or the part
 * counter variable, so the display follows the stored value. The panel layout is plain arithmetic
 * on its arguments.
 */
#include "ui/main/control/pages/ScreenPages.h"

#include "core/Logging.h"
#include "core/NumberText.h"
#include "machine/MachineState.h"
#include "machine/MachineTimer.h"
#include "ui/main/control/MainWindowState.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace talvex {

namespace {

constexpr int kPartCounterVar = 919;

} // namespace

int PartCountOf(double value)
{
    // The variable is any double a program may write.
    if (std::isnan(value))
        return 0;
    // Both int limits are exact as doubles, so the cast after clamping stays in range: 1e12 gives
    // 2147483647 and -2.7 gives -2.
    constexpr double kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    return static_cast<int>(std::clamp(value, kMin, kMax));
}

RightId ScreenPageRight(int page)
{
    switch (page) {
    case kPageJogSetup:
        return Rights::ScreenSetup;
    case kPageDiagnostics:
        return Rights::ScreenDiagnose;
    case kPageCustom:
        return Rights::ScreenCustom;
    default:
        return 0;
    }
}

bool ScreenPages::PageChanged(int page, int previous)
{
    const RightId right = ScreenPageRight(page);
    if (right != 0 && !port_.CheckRight(right, false)) {
        // The tools follow the page the notebook is back on, whichever road selected the page.
        port_.TurnBackTo(previous);
        port_.ShowScreenTool(previous);
        return false;
    }
    port_.ShowScreenTool(page);
    LogMessage(0x13, "UserAction: NotbookPageChange");
    // Cleared for every accepted page and set again only in the diagnostics case, so leaving that
    // page needs no step of its own.
    state_.DiagnosticsShown = false;
    switch (page) {
    case kPageProgram:
        // The program page always runs with soft limits on.
        ActiveState().SetSoftLimits(true);
        port_.SetActiveCoordDisplay(page);
        port_.UpdateSoftLimits(true);
        break;
    case kPageJogSetup:
        port_.SetActiveCoordDisplay(page);
        break;
    case kPageDiagnostics:
        port_.SetActiveCoordDisplay(page);
        port_.StartTimer1();
        state_.DiagnosticsShown = true;
        port_.ShowHomeState();
        if (MachineTimer* timer = port_.Timer())
            port_.ShowUserTime(timer->FormatUserRunTime());
        UpdatePartCounter();
        break;
    case kPageCustom:
        port_.SetActiveCoordDisplay(page);
        port_.UpdateSoftLimits(true);
        break;
    default:
        // An unknown page leaves no display active, so it returns before the coordinate refresh
        // below.
        port_.SetActiveCoordDisplay(-1);
        return true;
    }
    port_.UpdateCoordValues();
    return true;
}

void ScreenPages::UpdatePartCounter()
{
    port_.ShowPartCount(FormatInt(PartCountOf(ActiveState().GetVar(kPartCounterVar))));
}

void ScreenPages::ResetUserTimer()
{
    if (!port_.CheckRight(Rights::SpecialResetTimer, false))
        return;
    MachineTimer* timer = port_.Timer();
    if (!timer)
        return;
    timer->ClearUserRunTimer();
    port_.ShowUserTime(timer->FormatUserRunTime());
}

void ScreenPages::ResetPartCounter()
{
    if (!port_.CheckRight(Rights::SpecialResetPartCounter, false))
        return;
    ActiveState().SetVar(kPartCounterVar, 0);
    UpdatePartCounter();
}

PanelLayout LayOutScreenPanels(ScreenPanels wanted, bool cameraAvailable, int columnHeight,
                               int programGroupHeight)
{
    PanelLayout layout;
    layout.shown = wanted;
    if (!cameraAvailable)
        layout.shown.camera = false;
    int count = int{layout.shown.programList} + int{layout.shown.grafic} + int{layout.shown.camera};
    // Also reached when only the camera was wanted and there is none; it keeps the divisor below
    // from being zero.
    if (count == 0) {
        layout.shown.programList = true;
        count = 1;
    }
    // With a column of 600, a group of 100 and two panels, the share is 479 / 2 = 239 and the code
    // list gets 158.
    layout.share = std::max(0, (columnHeight - programGroupHeight - 21) / count);
    layout.codeListHeight = std::max(0, layout.share - 81);
    return layout;
}

} // namespace talvex

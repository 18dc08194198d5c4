/*
 * Refreshes the coordinate displays from the active back end and machine state, and passes on the
 * machine statistics. UpdateCoordValues transforms the machine position to work coordinates, then
 * compares feed, speed, voltage, load and tool with the values last shown and sends only changed
 * ones. Those remembered values are the state its calls share. StatisticsTick stands apart and
 * keeps nothing itself: it works on the timer, back end and view it is given.
 */
#include "ui/main/control/CoordRefresh.h"

#include "core/Logging.h"
#include "core/Translate.h"
#include "machine/BackEnd.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"
#include "machine/MachineTimer.h"
#include "machine/ToolTable.h"
#include "ui/main/control/Overrides.h"

#include <cmath>

namespace talvex {

namespace {

// NaN differs from everything, itself included.
bool Changed(double value, double shown)
{
    // Written as a negated equality so that a shown NaN forces the next value out. A value that is
    // itself NaN counts as changed on every call.
    return !(value == shown);
}

} // namespace

double CoordRefresh::GetFeedForDisplay() const
{
    BackEnd* backEnd = ActiveBackEnd();
    if (!backEnd)
        return 0;
    double feed = backEnd->GetFeed();
    // With DisplayOvr a feed of 1000 at 80 % shows as 800; without it, 1000 is shown.
    if (GetMachineSettings().DisplayOvr)
        feed *= overrides_.Feed() / 100.0;
    return feed;
}

double CoordRefresh::GetSpindleSpeedForDisplay() const
{
    BackEnd* backEnd = ActiveBackEnd();
    if (!backEnd)
        return 0;
    double speed = backEnd->GetSpindleSpeed();
    // The spindle percentage comes from the back end, while the feed percentage comes from
    // overrides_.
    if (GetMachineSettings().DisplayOvr)
        speed *= backEnd->GetSpindleOverride() / 100.0;
    return speed;
}

void CoordRefresh::GetWorkPosition(AxisVector& position)
{
    // Without a back end the default vector is transformed instead, so position is still assigned.
    AxisVector machine;
    if (BackEnd* backEnd = ActiveBackEnd())
        backEnd->GetActPos(machine);
    position = ActiveState().GetCurrTransformation().FromMachine(machine);
}

void CoordRefresh::ShowOnStatusDisplays(void (CoordView::*set)(double), double value)
{
    // Both displays get the value, not just the active one. A missing display is skipped.
    for (int index : {0, 1})
        if (CoordView* display = port_.Display(index))
            (display->*set)(value);
}

void CoordRefresh::UpdateCoordValues()
{
    // Returning here leaves the remembered values alone, so a change made meanwhile is still sent
    // once a display is active.
    CoordView* active = port_.ActiveDisplay();
    if (!active)
        return;
    BackEnd* backEnd = ActiveBackEnd();
    AxisVector position;
    if (backEnd)
        backEnd->GetActPos(position);
    port_.SetToolPosition(position, !port_.IsProgramRunning());
    MachineState& state = ActiveState();
    const Transformation& transformation = state.GetCurrTransformation();
    // The offset is logged only when SetPositions returns true, not on every refresh.
    if (active->SetPositions(transformation.FromMachine(position)))
        LogMessage(kLogTransformations | 4, "UpdateCoordValues Zo=%f tag=%d",
                   transformation.GetTotalOffset()[2], transformation.GetTag());

    const double feed = GetFeedForDisplay();
    if (Changed(feed, shownFeed_)) {
        shownFeed_ = feed;
        ShowOnStatusDisplays(&CoordView::SetFeed, feed);
    }
    const double speed = GetSpindleSpeedForDisplay();
    if (Changed(speed, shownSpeed_)) {
        shownSpeed_ = speed;
        ShowOnStatusDisplays(&CoordView::SetSpindleSpeed, speed);
    }
    if (plasma_) {
        // The programmed voltage, or with "DisplayOvr" the measured arc voltage.
        double volts = state.GetVarByLetter('V');
        if (GetMachineSettings().DisplayOvr && backEnd)
            volts = backEnd->GetSpindleAnalog();
        if (Changed(volts, shownPlasma_)) {
            shownPlasma_ = volts;
            ShowOnStatusDisplays(&CoordView::SetPlasmaVoltage, volts);
        }
    }
    // Without a back end the last load stays on the displays, unlike feed and speed, which go to
    // 0.
    if (loadShown_ && backEnd) {
        const double load = backEnd->GetAnalogInput(kVfdLoadInput);
        if (Changed(load, shownLoad_)) {
            shownLoad_ = load;
            ShowOnStatusDisplays(&CoordView::SetLoad, load);
        }
    }
    port_.UpdateOutputButtons(plasma_);

    // The tool must stay the last step: the early return would skip anything placed after it while
    // the tool is unchanged.
    const int tool = state.GetCurrToolNumber();
    if (tool == shownTool_)
        return;
    std::string text = "-";
    std::string tip = Translate("none");
    // Tool 7 without a table record gives "T7" and "Tool number 7"; tool 0 gives "-" and the
    // translated "none".
    if (tool > 0) {
        text = "T" + std::to_string(tool);
        ToolRecord record;
        if (GetToolTable().GetTool(record, tool, -1))
            tip = record.name;
        else
            tip = FormatTranslated("Tool number %d", tool);
    }
    port_.ShowTool(text, tip);
    shownTool_ = tool;
}

void StatisticsTick(MachineTimer* timer, BackEnd* backEnd, StatisticsView& view)
{
    if (!timer || !backEnd)
        return;
    // The times are counted before they are formatted, so the view includes this tick.
    timer->Tick(backEnd->IsRunning());
    view.ShowTimes(timer->FormatOperatingTime(), timer->FormatUserRunTime());
    // The back end clears its count: this tick must be its only reader.
    timer->AddTravel(backEnd->TakeTravelDistance());
    // Asked after this tick's time and travel have been added to the timer.
    if (timer->CheckLubeRequired())
        backEnd->StartLubePulse();
}

} // namespace talvex

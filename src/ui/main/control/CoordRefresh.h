#pragma once
// What the main window shows of the machine on every poll tick, without the toolkit: position,
// feed, speed, torch voltage, load and tool, each written only when it changed; and the
// one-second statistics tick of user time, total time, travel and lubrication.
// GUI thread only.
#include "core/AxisVector.h"
#include "views/CoordRules.h"

#include <climits>
#include <limits>
#include <string>

namespace talvex {

class BackEnd;
class MachineTimer;
class Overrides;

// The analog input of the spindle drive's load; its row shows only when the input is mapped.
inline constexpr int kVfdLoadInput = 80;

// One of the main window's four coordinate displays.
class CoordView {
public:
    virtual ~CoordView() = default;
    virtual void CreateAxisRows(const AxisFilter& filter) = 0;
    virtual void ShowStatusRows(bool feed, bool spindle, bool voltage, bool load) = 0;
    // False when no shown value changed.
    virtual bool SetPositions(const AxisVector& work) = 0;
    virtual void SetFeed(double feed) = 0;
    virtual void SetSpindleSpeed(double speed) = 0;
    virtual void SetPlasmaVoltage(double volts) = 0;
    virtual void SetLoad(double percent) = 0;
    virtual void SetHighlight(bool on) = 0;
    virtual void SetHighlight2(bool on) = 0;
};

class CoordRefreshPort {
public:
    virtual ~CoordRefreshPort() = default;
    // The display of the selected page; null while another page is selected.
    virtual CoordView* ActiveDisplay() = 0;
    // 0 Program, 1 Jog/Setup, 2 Diagnostics, 3 Custom.
    virtual CoordView* Display(int index) = 0;
    virtual bool IsProgramRunning() = 0;
    // The live tool of the 3-D view, machine coordinates.
    virtual void SetToolPosition(const AxisVector& machine, bool idle) = 0;
    // Spindle and coolant buttons, and the torch-height buttons of a plasma machine.
    virtual void UpdateOutputButtons(bool plasma) = 0;
    virtual void ShowTool(const std::string& text, const std::string& tip) = 0;
};

class CoordRefresh {
public:
    // The overrides scale feed and speed under "DisplayOvr".
    CoordRefresh(CoordRefreshPort& port, const Overrides& overrides) : port_(port), overrides_(overrides) {}

    // Set by the axis layout.
    void SetMachineLayout(bool plasma, bool loadShown)
    {
        plasma_ = plasma;
        loadShown_ = loadShown;
    }
    bool IsPlasma() const { return plasma_; }
    bool IsLoadShown() const { return loadShown_; }

    // The per-tick refresh; nothing at all without an active display.
    void UpdateCoordValues();
    // Per minute; with "DisplayOvr" times the overrides.
    double GetFeedForDisplay() const;
    double GetSpindleSpeedForDisplay() const;
    // The active back end's position in work coordinates of the transformation in force.
    static void GetWorkPosition(AxisVector& position);

private:
    void ShowOnStatusDisplays(void (CoordView::*set)(double), double value);

    CoordRefreshPort& port_;
    const Overrides& overrides_;
    bool plasma_ = false;
    bool loadShown_ = false;
    // NaN: the first tick writes every value.
    double shownFeed_ = std::numeric_limits<double>::quiet_NaN();
    double shownSpeed_ = std::numeric_limits<double>::quiet_NaN();
    double shownPlasma_ = std::numeric_limits<double>::quiet_NaN();
    double shownLoad_ = std::numeric_limits<double>::quiet_NaN();
    int shownTool_ = INT_MIN;
};

// The statistics timer's texts "DDD-hh:mm:ss  ".
class StatisticsView {
public:
    virtual ~StatisticsView() = default;
    virtual void ShowTimes(const std::string& total, const std::string& user) = 0;
};

// One second of statistics; nothing without a timer or a back end.
void StatisticsTick(MachineTimer* timer, BackEnd* backEnd, StatisticsView& view);

} // namespace talvex

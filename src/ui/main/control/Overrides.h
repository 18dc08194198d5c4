#pragma once
// The feed, spindle and torch-voltage overrides of the main window without the toolkit: their
// step rules and limits, feed hold and resume, and the stop key's abort of a direct action.
// The values go to the registry's sliders and to the active back end. GUI thread only.
#include "core/Rights.h"

namespace talvex {

class OverridePort {
public:
    virtual ~OverridePort() = default;
    // Asked silently: a missing right ignores the change.
    virtual bool CheckRight(RightId right) = 0;
    // Widget key 10002 feed, 10003 spindle, 10006 voltage.
    virtual void ShowOverride(int widgetKey, double percent) = 0;
    virtual void EnableJogging() = 0;
};

class Overrides {
public:
    static constexpr int kFeedWidget = 10002, kSpindleWidget = 10003, kVoltageWidget = 10006;
    static constexpr double kStartOverride = 100, kMaxOverride = 150, kMinVoltage = 50;

    // The action state is the main window's ActionState (MainWindowState.h).
    Overrides(OverridePort& port, int& actionState) : port_(port), actionState_(actionState) {}

    // Values that are not finite are ignored; feed and spindle are clamped to 0..150, the
    // voltage to 50..150 (a voltage near 0 would drive the torch into the plate).
    void SetFeedOverride(double percent);
    void SetSpindleOverride(double percent);
    void SetPlasmaOverride(double percent);
    // The spindle at 100 % without the right's check, sent also when it is 100 already: a
    // calibration must not measure an output the user's override still scales.
    void ResetSpindleOverride();
    void IncFeedOverride();
    void DecFeedOverride();
    void IncSpindleOverride();
    void DecSpindleOverride();
    void IncPlasmaOverride();
    void DecPlasmaOverride();
    // Stops an MDI line, macro or homing; otherwise holds the feed. A stop needs no right.
    void OnAbortOrFeedHold();
    void OnFeedResume();

    double Feed() const { return feed_; }
    double Spindle() const { return spindle_; }
    double Voltage() const { return voltage_; }
    double HeldFeed() const { return heldFeed_; }

private:
    void StoreFeed(double percent);

    OverridePort& port_;
    int& actionState_;
    double feed_ = kStartOverride, spindle_ = kStartOverride, voltage_ = kStartOverride;
    double heldFeed_ = 0; // the feed override saved by a hold; 0 none
};

} // namespace talvex

/*
 * Keeps the three override percentages and passes each accepted change to its slider and then to
 * the active back end. The step methods compute a target and go through the setters, which check
 * the right, ignore unchanged values and clamp. Hold and resume use StoreFeed directly, so they
 * need no right, and share heldFeed_ to bring the feed back.
 */
#include "ui/main/control/Overrides.h"

#include "core/Logging.h"
#include "machine/BackEnd.h"
#include "ui/main/control/Jogging.h"
#include "ui/main/control/MainWindowState.h"

#include <algorithm>
#include <cmath>

namespace talvex {

namespace {

constexpr int kLogOverride = kLogUserActions | 3;

double ClampOverride(double value, double low)
{
    return std::clamp(value, low, Overrides::kMaxOverride);
}

} // namespace

void Overrides::StoreFeed(double percent)
{
    if (!std::isfinite(percent) || percent == feed_)
        return;
    feed_ = ClampOverride(percent, 0);
    port_.ShowOverride(kFeedWidget, feed_);
    if (BackEnd* backEnd = ActiveBackEnd())
        backEnd->SetFeedOverride(feed_);
}

void Overrides::SetFeedOverride(double percent)
{
    if (port_.CheckRight(Rights::ActionOverrideFeed))
        StoreFeed(percent);
}

void Overrides::SetSpindleOverride(double percent)
{
    if (!port_.CheckRight(Rights::ActionOverrideSpindle) || !std::isfinite(percent) || percent == spindle_)
        return;
    spindle_ = ClampOverride(percent, 0);
    port_.ShowOverride(kSpindleWidget, spindle_);
    if (BackEnd* backEnd = ActiveBackEnd())
        backEnd->SetSpindleOverride(spindle_);
}

void Overrides::ResetSpindleOverride()
{
    spindle_ = 100;
    port_.ShowOverride(kSpindleWidget, spindle_);
    if (BackEnd* backEnd = ActiveBackEnd())
        backEnd->SetSpindleOverride(spindle_);
}

void Overrides::SetPlasmaOverride(double percent)
{
    if (!port_.CheckRight(Rights::ActionOverrideSpindle) || !std::isfinite(percent) || percent == voltage_)
        return;
    voltage_ = ClampOverride(percent, kMinVoltage);
    port_.ShowOverride(kVoltageWidget, voltage_);
    if (BackEnd* backEnd = ActiveBackEnd())
        backEnd->SetVoltageOverride(voltage_);
}

void Overrides::IncFeedOverride()
{
    // The fraction is dropped before stepping: 19.6 counts as 19 and goes to 20, while 99 goes to
    // 101 and 100 to 103.
    const double n = std::trunc(feed_);
    SetFeedOverride(std::min(n + (n <= 19 ? 1 : n <= 99 ? 2 : 3), kMaxOverride));
}

void Overrides::DecFeedOverride()
{
    const double n = std::trunc(feed_);
    SetFeedOverride(std::max(n - (n <= 19 ? 1 : n <= 99 ? 2 : 3), 0.0));
}

void Overrides::IncSpindleOverride()
{
    // The fraction is kept here: 99.5 goes to 101.5, and 149 is capped at 150.
    const double v = spindle_;
    SetSpindleOverride(std::min(v + (v < 20 ? 1 : v < 100 ? 2 : 3), kMaxOverride));
}

void Overrides::DecSpindleOverride()
{
    const double v = spindle_;
    SetSpindleOverride(std::max(v - (v < 20 ? 1 : v < 100 ? 2 : 3), 0.0));
}

void Overrides::IncPlasmaOverride()
{
    if (voltage_ < kMaxOverride)
        SetPlasmaOverride(voltage_ + 0.5);
}

void Overrides::DecPlasmaOverride()
{
    if (voltage_ > kMinVoltage)
        SetPlasmaOverride(voltage_ - 0.5);
}

void Overrides::OnAbortOrFeedHold()
{
    // Noted before the call, so the test below does not depend on the state the call leaves
    // behind.
    const bool homing = actionState_ == kActionHoming;
    if (StopDirectAction(actionState_, ActiveBackEnd())) {
        if (homing)
            port_.EnableJogging();
        return;
    }
    // At feed 0 a repeated hold must not overwrite the saved value with 0, or the resume would
    // have nothing to restore.
    if (feed_ <= 0)
        return;
    LogMessage(kLogOverride, "UserAction: FeedHold");
    heldFeed_ = feed_;
    StoreFeed(0);
}

void Overrides::OnFeedResume()
{
    if (heldFeed_ <= 0)
        return;
    LogMessage(kLogOverride, "UserAction: FeedResume");
    // A hold at 80 restores 80 here; clearing the saved value afterwards makes a second resume do
    // nothing.
    StoreFeed(heldFeed_);
    heldFeed_ = 0;
}

} // namespace talvex

/*
 * Finds at most one connected USB device and turns its events into jog, button and override calls
 * on the window. DetectUsbDevice hands back the device with its receiver enabled; from then on
 * each data event goes through RemoteControlEvents::Handle, which copies and checks the values
 * before anything acts on them. Axis changes go on to ChangeAxis, which switches the window's
 * handwheel mode first and starts the back end's jog only if that mode is on afterwards.
 * HandwheelJogParams stands apart from the event path and works out speed and step from the
 * process-wide axis parameters.
 */
#include "ui/main/control/UsbHandwheels.h"

#include "core/Logging.h"
#include "core/MessageList.h"
#include "core/Translate.h"
#include "input/RcEventData.h"
#include "input/USB_HandWheel.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/BackEnd.h"
#include "machine/MachineSettings.h"
#include "ui/main/control/Jogging.h"

#include <array>
#include <cmath>

namespace talvex {

namespace {

constexpr int kLogDetection = kLogUserActions | 2;
constexpr int kLogWheelJog = kLogUserActions | 3;
constexpr int kLogBadDeviceEvent = kLogAlways | 2;
// HandwheelSource of a USB handwheel.
constexpr int kUsbHandwheelSource = 3;
// GetType of a handwheel (2 is a remote control).
constexpr int kHandwheelType = 3;

} // namespace

// ---- detection ---------------------------------------------------------------------------

std::unique_ptr<USB_HandWheel> DetectUsbDevice(const std::vector<UsbDeviceCandidate>& candidates,
                                               wxEvtHandler* receiver, UsbDevicePort& port)
{
    // The table's order is the priority: the first device that reports a connection wins, even if
    // a later one is plugged in too.
    for (const UsbDeviceCandidate& candidate : candidates) {
        LogMessage(kLogDetection, "%s", candidate.checkLog);
        // Calling an empty std::function would throw, so a candidate without a factory is passed
        // over like one whose factory returned null.
        std::unique_ptr<USB_HandWheel> device = candidate.create ? candidate.create(receiver) : nullptr;
        if (!device)
            continue;
        device->Init();
        if (!device->IsConnected())
            continue; // destroyed here: its reader stops before the next one starts
        // Written only once the device is connected; a remote control leaves the stored source as
        // it was.
        if (candidate.handwheel)
            GetMachineSettings().HandwheelSource = kUsbHandwheelSource;
        LogMessage(kLogDetection, "%s", candidate.foundLog);
        Print(FormatTranslated("%s connected via USB", candidate.name));
        LogMessage(kLogDetection, "*RemoteControl IsOk == true");
        // The handler is bound before the receiver is enabled, so the first event already finds
        // it.
        port.BindDeviceEvents();
        device->EnableReceiver(true, receiver);
        return device;
    }
    port.ShowHandwheelNotConnected();
    port.ShowNoDeviceWarning();
    LogMessage(kLogDetection, "no handwheel found");
    return nullptr;
}

// ---- jog parameters ----------------------------------------------------------------------

bool HandwheelJogParams(const Jogging& jog, double& step, double& speed, int axis, int preset)
{
    // The range check comes before the axis is used as an index, and both outputs are assigned
    // only at the end, so a refusal leaves them untouched.
    if ((preset != 0 && preset != 1) || axis < 0 || axis > 8)
        return false;
    using Set = WheelSetting AxisParameters::*;
    // Both tables must keep the order linear 1, linear 2, rotary 1, rotary 2, because one index
    // serves both: preset 1 on a rotary axis gives 1 + 2 = 3, the second rotary set.
    static constexpr std::array<Set, 4> kSpeeds{&AxisParameters::WheelLinSpeed1, &AxisParameters::WheelLinSpeed2,
                                                &AxisParameters::WheelRotSpeed1, &AxisParameters::WheelRotSpeed2};
    static constexpr std::array<Set, 4> kSteps{&AxisParameters::WheelLinStep1, &AxisParameters::WheelLinStep2,
                                               &AxisParameters::WheelRotStep1, &AxisParameters::WheelRotStep2};
    const AxisParameters& p = GetAxisParameters();
    const std::size_t set = static_cast<std::size_t>(preset) + (IsRotaryAxisLetter(GetAxisMap().LetterOfAxis(axis)) ? 2 : 0);

    // A choice of 0 or more is an index into the jog speed list; a negative one selects the typed
    // value, so a typed 600 becomes 600 / 60.0 = 10 per second.
    const WheelSetting& speedSetting = p.*kSpeeds[set];
    // A typed value stands beside the speed list's entries, which are per minute.
    double newSpeed = speedSetting.choice >= 0 ? jog.JogSpeedOfIndex(speedSetting.choice) : speedSetting.value / 60.0;
    // 0 is also the rapid entry; a damaged value must not reach the back end.
    if (!std::isfinite(newSpeed) || newSpeed <= 0)
        newSpeed = p.Axes[static_cast<std::size_t>(axis)].MaxVelocity;

    // Unlike the speed, a step of 0 is accepted; a negative or non-finite one becomes 0 instead of
    // falling back to an axis value.
    const WheelSetting& stepSetting = p.*kSteps[set];
    double newStep = stepSetting.choice >= 0 ? jog.JogStepOfIndex(stepSetting.choice) : stepSetting.value;
    if (!std::isfinite(newStep) || newStep < 0)
        newStep = 0;
    // One configured step is spread over four: 0.1 becomes 0.025.
    if (p.WheelPitch4Steps)
        newStep /= 4;

    speed = newSpeed;
    step = newStep;
    return true;
}

// ---- events ------------------------------------------------------------------------------

void RemoteControlEvents::Handle(const RcEventData& event, USB_HandWheel* device)
{
    if (event.id != RC_DATA_EVENT)
        return;
    // A copy: the axis change may run a nested event loop.
    const int flags = event.flags;
    const int axis = event.axis;
    const int preset = event.presetIndex;
    const double jogSpeed = event.jogSpeed;
    const double jogStep = event.jogStep;
    const double feed = event.feedOverride;
    const double spindle = event.spindleOverride;
    const int button = event.button;
    const bool pressed = event.pressed;

    // A claim without a preset jogs with the speed and step the event carries.
    const bool carriesJog = (flags & kRcAxis) && axis >= 0 && preset != 0 && preset != 1;
    // Only values the event claims to carry are checked, so a stale number in an unflagged field
    // does no harm. Axis -1 is valid and means off. One bad value rejects the whole event,
    // including a button that came with it.
    const bool bad = ((flags & kRcAxis) && (axis < -1 || axis > 8)) ||
                     (((flags & kRcJogSpeed) || carriesJog) && !std::isfinite(jogSpeed)) ||
                     (((flags & kRcJogStep) || carriesJog) && !std::isfinite(jogStep)) ||
                     ((flags & kRcFeedOverride) && !std::isfinite(feed)) ||
                     ((flags & kRcSpindleOverride) && !std::isfinite(spindle));
    if (bad) {
        LogMessage(kLogBadDeviceEvent,
                   "USB device event ignored: flags 0x%02X, axis %d, speed %g, step %g, feed %g, spindle %g", flags,
                   axis, jogSpeed, jogStep, feed, spindle);
        return;
    }

    // Without a back end nothing counts as running. During a run the axis, speed and step parts
    // are skipped and not kept for later, while buttons and overrides below still act.
    BackEnd* backEnd = ActiveBackEnd();
    if (!(backEnd && backEnd->IsRunning())) {
        if (flags & kRcAxis) {
            if (inAxisChange_) {
                LogMessage(kLogWheelJog, "Handwheel axis change dropped: the previous one is still open");
                return;
            }
            inAxisChange_ = true;
            // The destructor clears the flag on every way out, an exception included; a flag left
            // set would drop all later axis changes.
            struct Clear {
                bool& flag;
                ~Clear() { flag = false; }
            } clear{inAxisChange_};
            ChangeAxis(axis, preset, jogStep, jogSpeed, device);
        }
        if (flags & kRcJogSpeed)
            port_.SetJogSpeed(jogSpeed);
        if (flags & kRcJogStep)
            port_.SetJogStep(jogStep);
    }
    if (flags & (kRcButton | kRcDerivedButton))
        port_.DispatchRemoteButton(button, pressed);
    if (flags & kRcFeedOverride)
        port_.SetFeedOverride(feed);
    if (flags & kRcSpindleOverride)
        port_.SetSpindleOverride(spindle);
}

// Step and speed are by-value copies, which PresetJogParams may overwrite without touching the
// event's values.
void RemoteControlEvents::ChangeAxis(int axis, int preset, double step, double speed, USB_HandWheel* device)
{
    port_.HandwheelMode(axis >= 0);
    // The homing question may have changed the back end meanwhile.
    BackEnd* backEnd = ActiveBackEnd();
    if (axis < 0) {
        if (backEnd)
            backEnd->HandwheelJog(false, 0, 0.0, 0.0, true);
        LogMessage(kLogWheelJog, "SetHandwheelJog Off");
        return;
    }
    // Only a handwheel that sends a negative preset keeps the step and speed of its event. A
    // remote control, a preset of 0 or more, or a device that is gone goes through
    // PresetJogParams, and a present device is then told the resulting step.
    if (!(device && device->GetType() == kHandwheelType && preset < 0)) {
        port_.PresetJogParams(step, speed, axis, preset);
        if (device)
            device->SetValue(step);
    }
    if (!GetAxisMap().IsAxisUsed(axis))
        return;
    // A refused homing question leaves the mode off: the wheel must not move the machine.
    if (!port_.IsHandwheelModeOn()) {
        LogMessage(kLogWheelJog, "SetHandwheelJog not sent: handwheel mode is off");
        return;
    }
    if (backEnd)
        backEnd->HandwheelJog(true, axis, step, speed, true);
    LogMessage(kLogWheelJog, "SetHandwheelJog On, Axis: %d, speed: %02f, step: %02f", axis, speed, step);
}

} // namespace talvex

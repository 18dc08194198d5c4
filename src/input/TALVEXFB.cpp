/*
 * Turns the reports of the two interfaces into events and back-end wheel counts. The switch report
 * keeps the axis, mode and speed setting, and the wheel report uses them when it starts a jog. A
 * change of those settings or a key edge stops an active jog, so the next wheel counts start one
 * with the current values. The claim that a jog was started is shared by both paths, by disabling
 * and by the loss of the device.
 */
#include "input/TALVEXFB.h"

#include "core/Logging.h"
#include "input/RCEvent.h"
#include "machine/AxisParameters.h"
#include "machine/BackEnd.h"

#include <algorithm>

namespace talvex {
namespace {

// Bytes 5, 6 and 7 of a first-interface report as one word: byte 5 low.
constexpr std::uint32_t Bit(int byte, unsigned mask)
{
    // Byte 6 with mask 0x01 gives 0x000100, and byte 7 with mask 0x40 gives 0x400000.
    return std::uint32_t(mask) << ((byte - 5) * 8);
}

// The keys in the order their edges are posted; an offset of 110 or 120 adds the axis.
struct KeyRow {
    std::uint32_t mask;
    int code;
};
constexpr KeyRow kKeys[9] = {
    {Bit(7, 0x40), 100}, {Bit(6, 0x01), 101}, {Bit(5, 0x04), 120}, {Bit(5, 0x40), 110}, {Bit(5, 0x20), 104},
    {Bit(5, 0x02), 105}, {Bit(5, 0x10), 106}, {Bit(5, 0x08), 107}, {Bit(7, 0x01), 108},
};

int AxisOfSwitches(unsigned char byte7)
{
    // The tests run in a fixed order and the first match wins: 0x18 gives axis 0, not 1. With none
    // of the four bits set there is no axis.
    if (byte7 & 0x10)
        return 0;
    if (byte7 & 0x08)
        return 1;
    if (byte7 & 0x20)
        return 2;
    if (byte7 & 0x04)
        return 3;
    return -1;
}

double Clamp(double percent)
{
    return std::clamp(percent, 0.0, 150.0);
}

} // namespace

TALVEXFB::TALVEXFB(wxEvtHandler* receiver, HidReaderEnv env) : HidHandWheelDriver(receiver, std::move(env))
{
    // The masks must be in place before the reader starts, because key edges are found by
    // comparing reports with them.
    for (std::size_t i = 0; i < keys_.size(); ++i)
        keys_[i] = HidKey{kKeys[i].mask};
    StartReader(3);
}

TALVEXFB::~TALVEXFB()
{
    // Stopped here and not left to the base class: the report handlers and the members they use
    // belong to this class and are gone once the base destructor runs.
    StopReader();
}

bool TALVEXFB::Init()
{
    return StartDevice("TALVEXFB", kVendorId, kProductId);
}

void TALVEXFB::EnableReceiver(bool on, wxEvtHandler* handler)
{
    wheelsEnabled_ = on;
    // Without the claim, the first usable wheel counts after enabling again start a new jog.
    if (!on)
        jogStarted_ = false;
    HidHandWheelDriver::EnableReceiver(on, handler);
}

bool TALVEXFB::GetJogParams(int speedSetting, bool stepMode, double maxVelocity, double& speed, double& step)
{
    static constexpr double kStepSteps[3] = {0.01, 0.1, 1.0};
    static constexpr double kContinuousSpeed[3] = {0.1, 0.5, 0.9};
    static constexpr double kContinuousStep[3] = {0.0025, 0.025, 0.045};
    // With a highest velocity of 3000, v is 2000. Setting 2 then gives speed 1000 and step 50 in
    // continuous mode, or speed 100 and step 0.1 in step mode.
    const double v = maxVelocity * 2.0 / 3.0;
    // Speed is left untouched here, and in step mode the step is too, so the caller must not use
    // them after false.
    if (speedSetting < 1 || speedSetting > 3) {
        if (!stepMode)
            step = 0.01;
        return false;
    }
    const auto i = static_cast<std::size_t>(speedSetting - 1);
    if (stepMode) {
        speed = v * 0.05;
        step = kStepSteps[i];
    } else {
        speed = v * kContinuousSpeed[i];
        // The floor matters for slow axes: at setting 1 it applies when v is below 4.
        step = std::max(0.01, v * kContinuousStep[i]);
    }
    return true;
}

void TALVEXFB::OnReport(const unsigned char* data, int length, std::uint32_t)
{
    if (length != kReportLength)
        return;
    bool changed = false;
    const int axis = AxisOfSwitches(data[7]);
    if (axis != axis_) {
        axis_ = axis;
        changed = true;
    }
    // Read as a level, not an edge: each report with this bit set puts the feed back to 100 and
    // posts it.
    if (data[7] & 0x02) {
        feed_ = 100.0;
        SendFeedOverride();
    }
    // A report without a mode or speed bit keeps the last setting. If several speed bits are set,
    // the later test wins, so 0x28 gives speed 3.
    bool stepMode = stepMode_;
    if (data[6] & 0x04)
        stepMode = false;
    if (data[6] & 0x40)
        stepMode = true;
    int speed = speedSetting_;
    if (data[6] & 0x20)
        speed = 1;
    if (data[6] & 0x10)
        speed = 2;
    if (data[6] & 0x08)
        speed = 3;
    if (stepMode != stepMode_ || speed != speedSetting_) {
        stepMode_ = stepMode;
        speedSetting_ = speed;
        changed = true;
    }
    BackEnd* backEnd = ActiveBackEnd();
    if (changed && backEnd && backEnd->IsHandwheelJogActive())
        StopJog();
    // Comes after the axis update, because the codes of two keys include the axis.
    ProcessButtons(data);
}

void TALVEXFB::ProcessButtons(const unsigned char* data)
{
    const std::uint32_t word = ButtonWord(data + 5);
    // Looks for an edge first, so that a report without one leaves a running jog alone and a
    // report with several stops it once, before the keys are posted.
    const bool anyEdge = std::any_of(keys_.begin(), keys_.end(),
                                     [word](const HidKey& k) { return ((word & k.mask) != 0) != k.pressed; });
    if (!anyEdge)
        return;
    BackEnd* backEnd = ActiveBackEnd();
    if (backEnd && backEnd->IsHandwheelJogActive())
        StopJog();
    ForEachEdge(keys_, word, [this](int i, HidKey& key) {
        // With axis 2 selected, the two axis keys give 112 and 122.
        int code = kKeys[i].code;
        if (code == 110 || code == 120)
            code += axis_;
        PostKeyEdge(key, code);
    });
}

void TALVEXFB::StopJog()
{
    // Cleared before the wait, so IsSwitchOn already answers false while the jog is ending.
    jogStarted_ = false;
    PostJogEnd();
    WaitForHandwheelJogEnd();
}

void TALVEXFB::SendFeedOverride()
{
    RCEvent event(RC_DATA_EVENT);
    event.SetFlags(kRcFeedOverride).SetFeedOverride(feed_.load());
    Post(event);
}

void TALVEXFB::SendSpindleOverride()
{
    RCEvent event(RC_DATA_EVENT);
    event.SetFlags(kRcSpindleOverride).SetSpindleOverride(spindle_.load());
    Post(event);
}

void TALVEXFB::OnSecondReport(const unsigned char* data, int length, std::uint32_t stamp)
{
    if (length != kReportLength || !wheelsEnabled_.load())
        return;
    BackEnd* backEnd = ActiveBackEnd();
    // The counts are signed bytes: 0xFF is one count backwards.
    const int jog = static_cast<signed char>(data[1]);
    if (jog != 0) {
        // The total grows even without an axis or back end; the back end is given this running
        // total, not the single count.
        wheelCounter_ += jog;
        if (axis_ >= 0 && axis_ <= 3 && backEnd) {
            const int time = static_cast<int>(stamp);
            backEnd->SetHandWheelPos(wheelCounter_, time, time);
            double speed = 0.0;
            double step = 0.0;
            const double maxVelocity = GetAxisParameters().Axes[static_cast<std::size_t>(axis_)].MaxVelocity;
            // Without a speed no jog is claimed: the back end moves nothing for the counts.
            if ((!jogStarted_.load() || !backEnd->IsHandwheelJogActive()) &&
                GetJogParams(speedSetting_, stepMode_, maxVelocity, speed, step)) {
                // The start is posted again with further counts until the back end reports the jog
                // active, and not again while it stays so.
                PostJogStart(axis_, step, speed);
                jogStarted_ = true;
            }
        }
    } else if (backEnd && backEnd->IsHandwheelJogActive()) {
        StopJog();
    }
    if (const int counts = static_cast<signed char>(data[2]); counts != 0) {
        // Three percent per count: from 100, two counts back give 94, and from 149 one count
        // forward stops at 150.
        feed_ = Clamp(feed_.load() + 3.0 * counts);
        SendFeedOverride();
    }
    if (const int counts = static_cast<signed char>(data[3]); counts != 0) {
        spindle_ = Clamp(spindle_.load() + 3.0 * counts);
        SendSpindleOverride();
    }
}

void TALVEXFB::OnDeviceLost()
{
    // The exchange reads and clears the claim in one step, so the end is posted only for a claimed
    // jog. Unlike StopJog, this does not wait for the jog to finish.
    if (jogStarted_.exchange(false)) {
        PostJogEnd();
    }
    ReleaseKeys(keys_);
}

} // namespace talvex

/*
 * Drives a handset with a wheel, an axis selector and eighteen keys. On an axis position the wheel
 * feeds its running count straight to the back end, and only the first count posts a claim on
 * jogging; on the other known positions it changes an override or is posted as a plain delta.
 * OnReport settles selector and wheel first, so ProcessButtons sees the new axis. Work on offsets
 * and jog parameters is handed to the GUI thread through the frame port. UpdateDisplay packs
 * positions, overrides and state into one block of 42 bytes.
 */
#include "input/USB_XHC.h"

#include "core/Geometry.h"
#include "core/Logging.h"
#include "input/RCEvent.h"
#include "machine/BackEnd.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"

#include <algorithm>

namespace talvex {
namespace {

// Entry i is key number i + 1 in the switch of ProcessButtons, so the order must match the cases
// there. The codes differ from each other, which lets one code name one key.
constexpr int kDeviceCodes[18] = {0x17, 0x16, 0x01, 0x02, 0x03, 0x04, 0x0C, 0x06, 0x07,
                                  0x08, 0x09, 0x0A, 0x0B, 0x05, 0x0D, 0x0E, 0x0F, 0x10};
constexpr int kSelectorA = 0x18, kSelectorSpindle = 0x14, kSelectorFeed = 0x15;

// -1 stands for no axis. An unknown code keeps the current axis instead of dropping it.
int Hb04AxisOfSelector(int code, int current)
{
    switch (code) {
    case 0x00:
    case kSelectorSpindle:
    case kSelectorFeed:
        return -1;
    case 0x11:
    case 0x12:
    case 0x13:
        return code - 0x11;
    case kSelectorA:
        return 3;
    default:
        return current;
    }
}

bool IsAxisSelector(int code)
{
    return (code >= 0x11 && code <= 0x13) || code == kSelectorA;
}

} // namespace

USB_XHC::USB_XHC(wxEvtHandler* receiver, HandWheelFramePort* frame, HidReaderEnv env)
    : HidHandWheelDriver(receiver, std::move(env)), frame_(frame)
{
    for (std::size_t i = 0; i < keys_.size(); ++i)
        keys_[i].deviceCode = kDeviceCodes[i];
    // Last, because reports may arrive from here on and the key codes must be in place by then.
    StartReader(2);
}

USB_XHC::~USB_XHC()
{
    StopReader();
}

bool USB_XHC::Init()
{
    return StartDevice("USB_XHC", kVendorId, kProductId);
}

void USB_XHC::EnableReceiver(bool on, wxEvtHandler* handler)
{
    HidHandWheelDriver::EnableReceiver(on, handler);
    // After a modal dialog the wheel's next count claims the jog again, without a selector move.
    jogStarted_ = false;
}

// Takes the first limit that is not below the step; the limits lie between the usual step sizes,
// so small rounding errors do not matter. 0.01 passes 0.005 and 0.0075 and stops at 0.015, giving
// 3; 0.1 gives 8, and everything above 0.75 gives 10.
int USB_XHC::StepCode(double s)
{
    static constexpr std::pair<double, int> kLimits[] = {{0.005, 0}, {0.0075, 2}, {0.015, 3}, {0.025, 4}, {0.035, 5},
                                                         {0.045, 6}, {0.075, 7},  {0.25, 8},  {0.75, 9}};
    for (auto [limit, code] : kLimits)
        if (s <= limit)
            return code;
    return 10;
}

// Moves the offset so that the axis reads half of its present program position while the machine
// stands still. With a plain shift of 100 and the machine at 140, the axis reads 40; the halved 20
// lies at machine 120, so the offset grows by 140 - 120 to 120 and the axis reads 20.
AxisVector USB_XHC::HalvedOffset(const Transformation& t, const AxisVector& machine, int axis)
{
    AxisVector work = t.FromMachine(machine);
    work[axis] /= 2.0;
    return t.GetTotalOffset() + (machine - t.ToMachine(work));
}

void USB_XHC::OnReport(const unsigned char* data, int length, std::uint32_t stamp)
{
    if (length != kReportLength)
        return;
    RCEvent event(RC_DATA_EVENT);
    int flags = 0;
    bool post = false;
    // The wheel byte is signed: 0xFF is one count backwards.
    const int delta = static_cast<signed char>(data[4]);
    const int selector = data[3];
    if (selector != selector_.load()) {
        axis_ = Hb04AxisOfSelector(selector, axis_.load());
        selector_ = selector;
        // A moved selector gives up the claim: axis -1 goes to the receivers, and the next count
        // on an axis position has to claim the jog again with the new axis.
        jogStarted_ = false;
        flags |= kRcAxis;
        event.SetAxis(-1);
        post = true;
    }
    if (delta != 0) {
        // Counts on every selector position and is never reset here. The back end gets this
        // running total, not the single delta.
        wheelCounter_ += delta;
        bool jog = false;
        if (selector == 0x00) {
            flags |= kRcWheelDelta;
            event.SetWheelDelta(delta);
            post = true;
        } else if (IsAxisSelector(selector)) {
            // Without a back end the counts are not passed on and no jog is claimed.
            if (BackEnd* backEnd = ActiveBackEnd()) {
                const int time = static_cast<int>(stamp);
                backEnd->SetHandWheelPos(wheelCounter_, time, time);
                jog = true;
            }
        } else if (selector == kSelectorFeed) {
            // One count changes the override by half a percent, so 100 and 3 counts give 101.5;
            // the result stays within 0 to 150.
            feed_ = std::clamp(feed_.load() + delta / 2.0, 0.0, 150.0);
            flags |= kRcFeedOverride;
            event.SetFeedOverride(feed_.load());
            post = true;
        } else if (selector == kSelectorSpindle) {
            spindle_ = std::clamp(spindle_.load() + delta / 2.0, 0.0, 150.0);
            flags |= kRcSpindleOverride;
            event.SetSpindleOverride(spindle_.load());
            post = true;
        }
        // Claims the jog once. Later counts reach the back end through SetHandWheelPos alone,
        // until a selector move, an acting key, a device loss or EnableReceiver clears the flag.
        if (jog && !jogStarted_.load()) {
            event.SetAxis(axis_.load()).SetPresetIndex(preset_.load());
            flags |= kRcAxis;
            event.SetFlags(flags);
            Post(event);
            jogStarted_ = true;
        }
    }
    event.SetFlags(flags);
    if (post)
        Post(event);
    ProcessButtons(data);
}

// The report names a single key, so at most one is down. When one code follows another directly,
// the release and the press come from the same pass, in table order and not in order of time.
void USB_XHC::ProcessButtons(const unsigned char* data)
{
    const int keyCode = data[1];
    const int selector = data[3];
    for (std::size_t i = 0; i < keys_.size(); ++i) {
        Key& key = keys_[i];
        const bool down = keyCode == key.deviceCode;
        if (down == key.down)
            continue;
        key.down = down;
        const int n = static_cast<int>(i) + 1;
        const int axis = axis_.load();
        RCEvent event(RC_DATA_EVENT);
        int flags = kRcButton;
        int button = 0;
        bool acts = false;
        switch (n) {
        case 1: // override reset
            if (selector == kSelectorSpindle) {
                spindle_ = 100.0;
                event.SetSpindleOverride(100.0);
                // Replaces the button flag, so on an override position this key is posted as an
                // override of 100 and not as a button.
                flags = kRcSpindleOverride;
            } else if (selector == kSelectorFeed) {
                feed_ = 100.0;
                event.SetFeedOverride(100.0);
                flags = kRcFeedOverride;
            }
            break;
        case 3:
            // The code carries the selected axis: axis 1 gives 201. Without an axis it is 0.
            button = axis >= 0 ? 200 + axis : 0;
            acts = true;
            break;
        case 8: // half
            if (down && axis >= 0)
                HalveAxis(axis);
            break;
        case 9:
            button = axis >= 0 ? 100 + axis : 0;
            break;
        case 15: // preset toggle
            // The preset changes on the release; the press only goes through the common code
            // below.
            if (down)
                break;
            preset_ = preset_.load() == 0 ? 1 : 0;
            if (axis >= 0 && frame_) {
                // The axis and preset are copied into the call, so a further toggle before it runs
                // cannot mix the values of two presets.
                const int preset = preset_.load();
                // The call holds no pointer to the driver: it may run after the driver is gone.
                frame_->CallInGuiThread([frame = frame_, shown = jogStep_, axis, preset] {
                    double step = 0.0;
                    double speed = 0.0;
                    frame->GetHandwheelJogParams(step, speed, axis, preset);
                    *shown = step;
                });
            }
            acts = true;
            break;
        default:
            button = n;
            acts = true;
            break;
        }
        // A release carries the code of its press, whatever the selector did meanwhile; a press
        // released at a device loss has had its release.
        if (down) {
            key.postedCode = button;
        } else {
            if (!key.posted)
                continue;
            button = key.postedCode;
        }
        key.posted = down;
        BackEnd* backEnd = ActiveBackEnd();
        // Keys marked as acting end a running handwheel jog first. The wait comes before the post,
        // so the button normally reaches the receivers after the back end has left jogging; if
        // that takes longer than kJogEndWaitMs, the button goes out all the same.
        if (acts && backEnd && backEnd->IsHandwheelJogActive()) {
            jogStarted_ = false;
            PostJogEnd();
            WaitForHandwheelJogEnd();
        }
        event.SetFlags(flags).SetButton(button).SetPressed(down);
        Post(event);
    }
}

void USB_XHC::HalveAxis(int axis)
{
    if (!frame_)
        return;
    // The offset belongs to the GUI thread, and changing it rebuilds the tool path there.
    frame_->CallInGuiThread([frame = frame_, axis] {
        // The position is read inside the call, so it belongs to the same moment as the
        // transformation it is combined with.
        AxisVector machine;
        if (BackEnd* backEnd = ActiveBackEnd())
            backEnd->GetActPos(machine);
        frame->ChangeOffsetTo(HalvedOffset(ActiveState().GetCurrTransformation(), machine, axis));
    });
}

void USB_XHC::OnDeviceLost()
{
    // The exchange reads and clears the claim in one step, so its end is posted once and only when
    // there was a claim.
    if (jogStarted_.exchange(false))
        PostJogEnd();
    // The keys stay down: still held when the device returns, they are not pressed again.
    for (Key& key : keys_) {
        if (key.posted)
            PostButton(kRcButton, key.postedCode, false);
        key.posted = false;
    }
}

bool USB_XHC::UpdateDisplay()
{
    // Layout: three fixed bytes, six coordinates of 4 bytes from 3, four 16-bit values from 27,
    // the state in 35 and the unit in 36. The remaining bytes stay zero.
    unsigned char block[42] = {0xFE, 0xFD, 0x0F};
    const double feedOverride = feed_.load();
    const double spindleOverride = spindle_.load();
    BackEnd* backEnd = ActiveBackEnd();
    // The back end's value is scaled by the override set on this handset, so 1000 at 50 % is shown
    // as 500.
    const double feed = backEnd ? backEnd->GetFeed() * feedOverride / 100.0 : 0.0;
    const double speed = backEnd ? backEnd->GetSpindleSpeed() * spindleOverride / 100.0 : 0.0;
    const bool inch = GetMachineSettings().DisplayInch;
    const MachineState& view = ActiveState();
    const bool homed = view.TestModalBit(9);

    AxisVector machine;
    if (backEnd)
        backEnd->GetActPos(machine);
    AxisVector work = view.GetCurrTransformation().FromMachine(machine);
    // Only axes 0 to 2 are converted; axis 3 is shown unchanged.
    if (inch)
        for (int i = 0; i < 3; ++i) {
            machine[i] = MmToInch(machine[i]);
            work[i] = MmToInch(work[i]);
        }
    // On the A position the fourth axis takes the place of the first one in both the work and the
    // machine rows.
    const int first = selector_.load() == kSelectorA ? 3 : 0;
    PutCoordinate(block + 3, work[first]);
    PutCoordinate(block + 7, work[1]);
    PutCoordinate(block + 11, work[2]);
    PutCoordinate(block + 15, machine[first]);
    PutCoordinate(block + 19, machine[1]);
    PutCoordinate(block + 23, machine[2]);
    PutValue16(block + 27, feedOverride);
    PutValue16(block + 29, spindleOverride);
    PutValue16(block + 31, feed);
    PutValue16(block + 33, speed);
    const int code = StepCode(jogStep_->load());
    // The step code is at most 10 and fills the low four bits, the state the high ones. A jog
    // claim hides the homed state: step 0.1 during a jog gives 8 + 0x60 = 0x68.
    block[35] = static_cast<unsigned char>(code + (jogStarted_.load() ? 0x60 : homed ? 0x50 : 0));
    block[36] = inch ? 0x80 : 0;
    return SendFeatureBlock(block, sizeof block, 6);
}

} // namespace talvex

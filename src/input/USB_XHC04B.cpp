/*
 * Turns the wheel's reports into running positions for the back end, jog claims and button events
 * for the receiver, and fills the display block from the same state. OnReport takes a report in a
 * fixed order: selector or wheel first, then the keys and the feed selector in ProcessButtons. A
 * jog claim therefore uses the feed selector and mode left by earlier reports. The claim flag
 * jogStarted_ lets one claim cover many counts until a stop, a lost device or EnableReceiver
 * clears it.
 */
#include "input/USB_XHC04B.h"

#include "core/Logging.h"
#include "input/RCEvent.h"
#include "machine/AxisParameters.h"
#include "machine/BackEnd.h"
#include "machine/MachineSettings.h"
#include "machine/MachineState.h"

#include <algorithm>

namespace talvex {
namespace {

constexpr int kFnKey = 0x0C;

// Codes 0x11 to 0x16 give axes 0 to 5, so 0x13 gives 2. Off gives -1, and an unknown code keeps
// the current axis.
int Xhc04bAxisOfSelector(int code, int current)
{
    if (code == USB_XHC04B::kAxisSelectorOff)
        return -1;
    if (code >= 0x11 && code <= 0x16)
        return code - 0x11;
    return current;
}

} // namespace

USB_XHC04B::USB_XHC04B(wxEvtHandler* receiver, HidReaderEnv env) : HidHandWheelDriver(receiver, std::move(env))
{
    StartReader(2);
}

USB_XHC04B::~USB_XHC04B()
{
    // The reader has to stop here: OnReport works on members of this class, which are gone by the
    // time the base destructor runs.
    StopReader();
}

bool USB_XHC04B::Init()
{
    if (!StartDevice("USB_XHC04B", kVendorId, kProductId))
        return false;
    ResetDisplay();
    return true;
}

void USB_XHC04B::EnableReceiver(bool on, wxEvtHandler* handler)
{
    HidHandWheelDriver::EnableReceiver(on, handler);
    // After a modal dialog the wheel's next count claims the jog again, without a selector move.
    jogStarted_ = false;
}

// Leaves speed and step untouched when it returns false. With a highest velocity of 3000, v is
// 2000; code 0x0F then gives speed 100 and step 0.1 in step mode, or speed 200 and step 10 in
// continuous mode.
bool USB_XHC04B::GetJogParams(int feedSelector, bool stepMode, double maxVelocity, double& speed, double& step)
{
    struct Row {
        int code;
        double stepSpeed, step, continuousSpeed;
    };
    static constexpr Row kRows[] = {
        {0x0D, 0.02, 0.001, 0.02}, {0x0E, 0.05, 0.01, 0.05}, {0x0F, 0.05, 0.1, 0.1}, {0x10, 0.05, 1.0, 0.3},
        {0x1A, 0.05, 1.0, 0.6},    {0x1B, 0.05, 1.0, 0.9},   {0x1C, 0.05, 1.0, 0.9},
    };
    const double v = maxVelocity * 2.0 / 3.0;
    for (const Row& row : kRows) {
        if (row.code != feedSelector)
            continue;
        if (stepMode) {
            speed = v * row.stepSpeed;
            step = row.step;
        } else {
            speed = v * row.continuousSpeed;
            // A continuous step is a twentieth of the speed; the floor of 0.01 takes over for
            // speeds below 0.2.
            step = std::max(0.01, speed * 0.05);
        }
        return true;
    }
    return false;
}

void USB_XHC04B::OnReport(const unsigned char* data, int length, std::uint32_t stamp)
{
    // The fixed length makes the reads up to data[6] valid.
    if (length != kReportLength)
        return;
    // The count is a signed byte: 0xFF is one count backwards, not 255.
    const int wheel = static_cast<signed char>(data[6]);
    LogMessage(0x84, "XHC06-Event: ID:%d, Btn1:%d, Btn2:%d, StepMode:%d, Wheel:%d, WheelMode:%d", data[0],
               data[2], data[3], data[4], wheel, data[5]);
    BackEnd* backEnd = ActiveBackEnd();
    if (data[5] != axisSelector_.load()) {
        axis_ = Xhc04bAxisOfSelector(data[5], axis_.load());
        axisSelector_ = data[5];
        StopJog(); // and the counts of this report go nowhere
    } else if (wheel != 0) {
        // The back end gets the running total, not the difference: counts 3 and then -1 are sent
        // as 3 and 2. The total also grows while the selector is off.
        wheelCounter_ += wheel;
        const int selector = axisSelector_.load();
        // This range also protects the index into Axes: axis_ was set from the same selector code
        // and so lies in 0..5.
        if (selector >= 0x11 && selector <= 0x16 && backEnd) {
            const int time = static_cast<int>(stamp);
            backEnd->SetHandWheelPos(wheelCounter_, time, time);
            double speed = 0.0;
            double step = 0.0;
            const int axis = axis_.load();
            const double maxVelocity = GetAxisParameters().Axes[static_cast<std::size_t>(axis)].MaxVelocity;
            // Before a known feed selector code there is no speed: no jog is claimed, and the back
            // end moves nothing for the counts.
            if (!jogStarted_ && GetJogParams(feedSelector_, stepMode_.load(), maxVelocity, speed, step)) {
                PostJogStart(axis, step, speed);
                jogStarted_ = true;
            }
        }
    }
    ProcessButtons(data);
}

// Clearing the claim lets a later count start a new jog. The end is posted before the wait, since
// the wait is for its effect.
void USB_XHC04B::StopJog()
{
    jogStarted_ = false;
    PostJogEnd();
    WaitForHandwheelJogEnd();
}

// The stored code matters when the axis changes during a press: key 1 pressed on axis 2 is
// released as 202 even if the selector has moved on. A second call does nothing.
void USB_XHC04B::ReleaseHeld()
{
    if (!held_)
        return;
    PostButton(kRcDerivedButton, heldCode_, false);
    held_ = false;
}

void USB_XHC04B::ProcessButtons(const unsigned char* data)
{
    int key = data[2];
    if (key == kFnKey) {
        key = data[3] >= 4 && data[3] <= 13 ? data[3] + 100 : 0;
        if (key != 0)
            fnLatch_ = true;
    } else if (fnLatch_) {
        // After an Fn combination the first report without Fn counts as no key. If Fn is lifted
        // first, the key still held is thus not taken at once for its plain function.
        key = 0;
        fnLatch_ = false;
    }

    // A held key's press is posted once, when it goes down; a new key first releases the old.
    bool acts = false;
    bool press = false;
    RCEvent event(RC_DATA_EVENT);
    if (key != lastKey_) {
        lastKey_ = key;
        ReleaseHeld();
        int flags = kRcButton;
        int code = key;
        press = true;
        switch (key) {
        case 0:
        case 12:
        case 112:
            press = false;
            break;
        case 1: {
            const int axis = axis_.load();
            // With the selector off the axis is -1, and the key is posted with code 0.
            code = axis >= 0 ? 200 + axis : 0;
            break;
        }
        case 14:
        case 15:
            // The mode keys only switch the mode used by the next claim and by the display; no
            // event is posted for them.
            stepMode_ = key == 15;
            press = false;
            break;
        case 104:
        case 105:
            // Steps are factors of 1.1 within 1..150: from 100 up they give 110, 121, 133.1,
            // 146.41 and 150. One step down from 150 gives about 136.4, so the way back meets
            // other values.
            feed_ = key == 104 ? std::min(150.0, feed_.load() * 1.1) : std::max(1.0, feed_.load() / 1.1);
            flags = kRcFeedOverride;
            event.SetFeedOverride(feed_.load());
            break;
        case 106:
        case 107:
            spindle_ = key == 106 ? std::min(150.0, spindle_.load() * 1.1) : std::max(1.0, spindle_.load() / 1.1);
            flags = kRcSpindleOverride;
            event.SetSpindleOverride(spindle_.load());
            break;
        default:
            // These keys end a running jog before their press goes out. Key 1, the mode keys and
            // the overrides leave it running.
            if ((key >= 2 && key <= 11) || key == 13 || key == 16 || (key >= 108 && key <= 111) || key == 113)
                acts = true;
            else
                press = false; // a code the device does not send
            break;
        }
        if (press) {
            event.SetFlags(flags).SetButton(code).SetPressed(true);
            held_ = true;
            heldCode_ = code;
        }
    }
    // Step and speed are fixed when the jog is claimed, so a new feed selector position has to end
    // the jog to take effect.
    if (data[4] != feedSelector_) {
        feedSelector_ = data[4];
        acts = true;
    }
    BackEnd* backEnd = ActiveBackEnd();
    if (acts && backEnd && backEnd->IsHandwheelJogActive())
        StopJog();
    // Posted last, so that the receiver gets the press after StopJog has finished.
    if (press)
        Post(event);
}

void USB_XHC04B::OnDeviceLost()
{
    if (jogStarted_) {
        jogStarted_ = false;
        PostJogEnd();
    }
    // The key stays the last one seen: still held when the device returns, it is not pressed again.
    ReleaseHeld();
}

bool USB_XHC04B::UpdateDisplay()
{
    unsigned char block[21] = {0xFE, 0xFD};
    PutValue16(block + 16, feed_.load());
    PutValue16(block + 18, spindle_.load());

    const MachineState& view = ActiveState();
    AxisVector shown;
    if (view.GetCurrTransNum() != 0) {
        shown = ProgramPosition(view);
    } else {
        if (BackEnd* backEnd = ActiveBackEnd())
            backEnd->GetActPos(shown);
        // With transformation number 0 the back end's actual position is shown, and this bit marks
        // it in the block.
        block[3] |= 0x80;
    }
    block[3] |= stepMode_.load() ? 1 : 2;
    // Axes 3 to 5 bring up the second group of three coordinates; with the selector off the first
    // group is shown.
    const std::size_t first = axis_.load() > 2 ? 3 : 0;
    // Only the first group is converted to inches, so 25.4 is shown as 1; the values of axes 3 to
    // 5 stay as they are.
    const bool inch = first == 0 && GetMachineSettings().DisplayInch;
    for (std::size_t i = 0; i < 3; ++i)
        PutCoordinate(block + 4 + 4 * i, inch ? shown[first + i] / 25.4 : shown[first + i]);
    return SendFeatureBlock(block, sizeof block, 6);
}

} // namespace talvex

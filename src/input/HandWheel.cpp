/*
 * Drives a handwheel with its keys, lamps and display as a state machine around state_. The key
 * methods change the state, switch its lamps and pass commands to the frame; Update, called
 * periodically, polls the wheel and panel inputs and sends the display text. Jogging runs beside
 * the state: jogging_ follows the enable key, and frame and back end are both told when a jog
 * starts or ends. The WheelEnaAlways setting decides whether keys need the enable key held or are
 * blocked during a jog.
 */
#include "input/HandWheel.h"

#include "core/AxisVector.h"
#include "core/NumberText.h"
#include "input/HotkeyTarget.h"
#include "io/IoModule.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/BackEnd.h"
#include "machine/MachineSettings.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>

namespace talvex {

namespace {

constexpr int kCountsPerDetent = 4;
// blink_ counts 0 to 14 and a blinking value is hidden above 7: 8 updates shown, 7 hidden, 600 ms
// in all at 40 ms each.
constexpr int kBlinkPeriod = 14;
constexpr int kBlinkHalf = 7;
constexpr int kPotMiddle = 500;
constexpr int kPotDeadBand = 5;
constexpr int kFirstDisplayCode = 0x7FFF;
constexpr int kNetRask4 = 1;
// One display line: letter, colon, 11 characters of value, a blank and a two-character unit, 16
// together.
constexpr int kLineChars = 16;
constexpr int kValueChars = 11;
// Three display lines of 16 characters each; the blanks keep the line breaks in place.
constexpr const char* kConfirmText = "Confirm start   with enable     button          ";

// The degree sign and a blank: two characters, as the display counts them.
const std::string kDegreeUnit = "\xC2\xB0 ";

// Characters of UTF-8 text (continuation bytes do not count).
int CharCount(const std::string& text)
{
    int count = 0;
    for (unsigned char c : text)
        if ((c & 0xC0) != 0x80)
            ++count;
    return count;
}

void PadLeft(std::string& text, int width)
{
    const int count = CharCount(text);
    if (count < width)
        text.insert(0, static_cast<std::size_t>(width - count), ' ');
}

void PadRight(std::string& text, int width)
{
    const int count = CharCount(text);
    if (count < width)
        text.append(static_cast<std::size_t>(width - count), ' ');
}

std::string Printed(const char* format, int value)
{
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

int Rounded(double value)
{
    return static_cast<int>(std::lround(value));
}

} // namespace

// Gives slots in axis order to the used axes marked for the handwheel until the slots run out. The
// unit is fixed here, so a later change of DisplayInch does not reach an existing object.
HandWheel::HandWheel(HotkeyTarget* frame, RaskModule* module) : frame_(frame), module_(module)
{
    const AxisMap& map = GetAxisMap();
    const AxisParameters& parameters = GetAxisParameters();
    int slot = 0;
    for (int axis = 0; axis < 9 && slot < kSlots; ++axis) {
        if (!map.IsAxisUsed(axis) || !parameters.Axes[axis].HandwheelAxis)
            continue;
        Slot& s = slots_[slot++];
        s.axis = axis;
        const std::string letter = map.GetLetter(axis);
        s.letter = letter.empty() ? ' ' : letter[0];
        if (IsRotaryAxisLetter(map.LetterOfAxis(axis)))
            s.unit = kDegreeUnit;
        else
            s.unit = GetMachineSettings().DisplayInch ? "in" : "mm";
    }
    GetMachineSettings().HandwheelSource = 1;
}

HandWheel::~HandWheel()
{
    GetMachineSettings().HandwheelSource = 0;
}

BackEnd* HandWheel::Back() const
{
    return ActiveBackEnd();
}

bool HandWheel::EnableAlways() const
{
    return GetAxisParameters().WheelEnaAlways;
}

bool HandWheel::Running() const
{
    BackEnd* backEnd = Back();
    return backEnd && backEnd->IsRunning();
}

void HandWheel::Led(int signal, bool on)
{
    if (BackEnd* backEnd = Back())
        backEnd->SetOutputBuffered(signal, on);
}

// Picks the lamps from state_ and selectedSlot_, so it must run before either moves to another
// mode or slot; afterwards the old lamps would stay lit.
void HandWheel::StateLedsOff()
{
    switch (state_) {
    case kAxisMode:
        Led(kFirstAxisLed + selectedSlot_, false);
        Led(kPresetLed, false);
        break;
    case kConfirm: Led(kStartLed, false); break;
    case kFeedMode: Led(kFeedLed, false); break;
    case kSpindleMode: Led(kSpindleLed, false); break;
    case kConfirmInFeed:
        Led(kStartLed, false);
        Led(kFeedLed, false);
        break;
    case kConfirmInSpindle:
        Led(kStartLed, false);
        Led(kSpindleLed, false);
        break;
    default: break;
    }
}

// --- modes ---------------------------------------------------------------------------------

void HandWheel::EnterAxisMode()
{
    state_ = kAxisMode;
    blink_ = 0;
    // Step and speed must be fetched before StartJog, which passes them on to the back end.
    if (frame_)
        frame_->GetHandwheelJogParams(jogStep_, jogSpeed_, SelectedAxis(), presetToggle_ ? 0 : 1);
    Led(kPresetLed, presetToggle_);
    Led(kFirstAxisLed + selectedSlot_, true);
    // With WheelEnaAlways the enable key may be down already, so no new press would come to start
    // the jog.
    if (EnableAlways() && enableHeld_)
        StartJog();
}

void HandWheel::NextSlot()
{
    // Only called with at least one axis, so the walk ends.
    do
        selectedSlot_ = (selectedSlot_ + 1) % kSlots;
    while (slots_[selectedSlot_].axis < 0);
}

bool HandWheel::HomingAgrees()
{
    if (frame_ && frame_->CheckHoming(true))
        return true;
    Reset(false);
    return false;
}

void HandWheel::StartJog()
{
    if (!frame_ || !frame_->HandwheelMode(true))
        return;
    if (BackEnd* backEnd = Back())
        backEnd->HandwheelJog(true, SelectedAxis(), jogStep_, jogSpeed_, true);
    jogging_ = true;
}

// Ends a running jog and falls back to kIdle; without one it does nothing, and the mode stays.
// Callers that need the mode must read state_ before calling.
void HandWheel::LeaveJog()
{
    if (!jogging_)
        return;
    if (frame_)
        frame_->HandwheelMode(false);
    if (BackEnd* backEnd = Back())
        backEnd->HandwheelJog(false, 0, 0.0, 0.0, true);
    jogging_ = false;
    StateLedsOff();
    state_ = kIdle;
}

void HandWheel::Reset(bool keepOverrideMode)
{
    if (keepOverrideMode && (state_ == kFeedMode || state_ == kSpindleMode))
        return;
    StateLedsOff();
    state_ = kIdle;
    // Emptying it makes Update send the code and the text again, even when the text has not
    // changed.
    lastText_.clear();
}

void HandWheel::Enable(bool on)
{
    enabled_ = on;
    if (!on)
        Reset(false);
}

void HandWheel::FeedOverrideOnStart()
{
    // FeedKey toggles, so calling it while feed mode is on would switch the mode off.
    if (state_ != kFeedMode && state_ != kConfirmInFeed)
        FeedKey();
}

void HandWheel::OnClose()
{
    Reset(false);
    if (BackEnd* backEnd = Back()) {
        backEnd->SetHandwheelCode(0);
        backEnd->SetHandwheelText(std::string());
    }
}

// --- keys ----------------------------------------------------------------------------------

void HandWheel::AxisButton()
{
    AxisModeKey(false);
}

void HandWheel::SpeedButton()
{
    AxisModeKey(true);
}

// The first press enters axis mode, after the homing check; further presses switch the preset or
// go to the next slot.
void HandWheel::AxisModeKey(bool speedKey)
{
    const bool axisMode = state_ == kAxisMode;
    if (EnableAlways()) {
        if (!enableHeld_ || Running())
            return;
        // Ends the jog on the old selection; EnterAxisMode then starts it again with the new one,
        // since the enable key is held here.
        if (axisMode)
            LeaveJog();
    } else if (jogging_ || Running()) {
        return;
    }
    // Without a handwheel axis there is no slot to select.
    if (!HasAxes())
        return;
    StateLedsOff();
    if (axisMode) {
        if (speedKey)
            presetToggle_ = !presetToggle_;
        else
            NextSlot();
    } else if (!HomingAgrees()) {
        return;
    }
    EnterAxisMode();
}

void HandWheel::ZeroButton()
{
    // Read first, because MayActEndingJog can end the jog and thereby set state_ to kIdle.
    const bool axisMode = state_ == kAxisMode;
    if (!MayActEndingJog() || !axisMode || !HasAxes())
        return;
    if (!Running() && frame_)
        frame_->ResetAxis(SelectedAxis());
    StateLedsOff();
    EnterAxisMode();
}

void HandWheel::FeedButton()
{
    if (MayActEndingJog())
        FeedKey();
}

void HandWheel::SpindleButton()
{
    if (MayActEndingJog())
        OverrideKey(kSpindleMode, kConfirmInSpindle, kSpindleLed);
}

// With WheelEnaAlways a key counts only while the enable key is held, and it ends the jog.
// Otherwise a jog blocks the key.
bool HandWheel::MayActEndingJog()
{
    if (!EnableAlways())
        return !jogging_;
    if (!enableHeld_)
        return false;
    LeaveJog();
    return true;
}

void HandWheel::FeedKey()
{
    OverrideKey(kFeedMode, kConfirmInFeed, kFeedLed);
}

// Switches an override mode on or off. kConfirm and confirmInMode swap, mode goes back to kIdle,
// and from any other state the key enters mode. The feed key pressed twice in kConfirm gives
// kConfirmInFeed, then kConfirm again.
void HandWheel::OverrideKey(int mode, int confirmInMode, int led)
{
    const int before = state_;
    StateLedsOff();
    blink_ = 0;
    if (before == kConfirm) {
        state_ = confirmInMode;
        Led(kStartLed, true);
        Led(led, true);
        // Turns made before the mode began must not count as override changes.
        CaptureWheel();
    } else if (before == mode) {
        state_ = kIdle;
    } else if (before == confirmInMode) {
        state_ = kConfirm;
        Led(kStartLed, true);
    } else {
        state_ = mode;
        Led(led, true);
        CaptureWheel();
    }
}

// In a confirm state the press cancels the pending start, during a run it stops, and otherwise it
// only asks for confirmation; the start itself comes from EnableButton.
void HandWheel::StartButton()
{
    if (EnableAlways() ? !(enableHeld_ || Running()) : jogging_)
        return;
    if (state_ == kConfirm || state_ == kConfirmInFeed || state_ == kConfirmInSpindle) {
        Reset(false);
        return;
    }
    if (Running()) {
        if (frame_)
            frame_->OnStopButton();
        return;
    }
    if (!frame_ || !frame_->IsJoggingEnabled())
        return;
    Reset(true);
    if (state_ == kFeedMode)
        state_ = kConfirmInFeed;
    else if (state_ == kSpindleMode)
        state_ = kConfirmInSpindle;
    else
        state_ = kConfirm;
    Led(kStartLed, true);
    // A NetRask4 has no separate confirmation: the held enable key confirms at once.
    if (module_ && module_->GetVariant() == kNetRask4 && EnableAlways())
        EnableButton(true);
}

void HandWheel::EnableButton(bool pressed)
{
    enableHeld_ = pressed;
    Led(kEnableLed, pressed);
    // The dead-man key: its release ends the wheel's jog whatever became of the state while it
    // was held (a panic or another key resets the state, not the jog).
    if (!pressed && jogging_ && state_ != kAxisMode) {
        jogging_ = false;
        if (frame_)
            frame_->HandwheelMode(false);
        if (BackEnd* backEnd = Back())
            backEnd->HandwheelJog(false, 0, 0.0, 0.0, true);
    }
    switch (state_) {
    case kAxisMode:
        // The jog follows the key: pressing starts it, releasing ends it, and state_ stays, so the
        // next press resumes on the same axis.
        jogging_ = pressed;
        blink_ = 0;
        if (frame_ && frame_->HandwheelMode(pressed))
            if (BackEnd* backEnd = Back())
                backEnd->HandwheelJog(pressed, SelectedAxis(), jogStep_, jogSpeed_, true);
        break;
    case kConfirm:
    case kConfirmInFeed:
    case kConfirmInSpindle:
        if (!pressed) {
            jogging_ = false;
            break;
        }
        Led(kStartLed, false);
        // Returns to the mode the confirmation was opened from, and does so before OnStartButton,
        // so calls back into this object see the settled state.
        state_ = state_ == kConfirm ? kIdle : state_ == kConfirmInFeed ? kFeedMode : kSpindleMode;
        if (frame_)
            frame_->OnStartButton();
        break;
    case kFeedMode:
        // Jumps to 100 % only from 50 % up: 60 becomes 100, 40 stays. With WheelEnaAlways the key
        // must be held for turning the wheel, so it cannot double as a reset.
        if (pressed && !EnableAlways() && frame_ && frame_->GetFeedOverride() >= 50.0)
            frame_->SetFeedOverride(100.0);
        break;
    case kSpindleMode:
        if (pressed && !EnableAlways() && frame_)
            frame_->SetSpindleOverride(100.0);
        break;
    default: jogging_ = false; break;
    }
}

void HandWheel::DoorButton()
{
    LeaveJog();
    if (EnableAlways() ? (!enableHeld_ || Running()) : (jogging_ || Running()))
        return;
    if (frame_)
        frame_->UnlockDoor();
}

void HandWheel::CoolantButton()
{
    if (EnableAlways() ? !enableHeld_ : jogging_)
        return;
    if (frame_)
        frame_->ToggleMFunction(8);
}

// With WheelEnaAlways, a press without the enable key acts as a stop instead of being ignored.
void HandWheel::GuardedByEnable(const std::function<void(HotkeyTarget&)>& action)
{
    if (!frame_)
        return;
    if (EnableAlways() && !enableHeld_)
        frame_->OnStopButton();
    else
        action(*frame_);
}

void HandWheel::OriginButton()
{
    GuardedByEnable([](HotkeyTarget& f) { f.OnZeroPos(); });
}

void HandWheel::ParkButton()
{
    GuardedByEnable([](HotkeyTarget& f) { f.OnParkPos(); });
}

void HandWheel::MeasureButton()
{
    GuardedByEnable([](HotkeyTarget& f) { f.InvokeUserMacro(1); });
}

void HandWheel::HomeButton()
{
    GuardedByEnable([](HotkeyTarget& f) { f.StartHoming(-1); });
}

void HandWheel::PanicButton()
{
    Reset(false);
}

// --- wheel and panel inputs ----------------------------------------------------------------

void HandWheel::CaptureWheel()
{
    if (BackEnd* backEnd = Back())
        wheelReference_ = backEnd->GetHandwheelCounter(kWheelCounter);
}

int HandWheel::TakeWheelDetents()
{
    BackEnd* backEnd = Back();
    if (!backEnd)
        return 0;
    const int counter = backEnd->GetHandwheelCounter(kWheelCounter);
    // Turns with the enable key released are swallowed, so they do not show up as a jump on the
    // next press.
    if (EnableAlways() && !enableHeld_) {
        wheelReference_ = counter;
        return 0;
    }
    // The module's counter wraps: the difference is taken modulo 2^32.
    const auto difference =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(counter) - static_cast<std::uint32_t>(wheelReference_));
    // Truncates toward zero: 3 counts either way give 0 and stay pending, 9 counts give 2. Across
    // the wrap, from 2147483647 to -2147483645, the difference is 4 and gives 1.
    const int detents = difference / kCountsPerDetent;
    // A reversal needs one count more than a continued turn.
    std::int32_t move = 0;
    if (detents > 0)
        move = kCountsPerDetent * detents - 1;
    else if (detents < 0)
        move = kCountsPerDetent * detents + 1;
    wheelReference_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(wheelReference_) +
                                                static_cast<std::uint32_t>(move));
    if (detents != 0)
        blink_ = 0;
    return detents;
}

namespace {

// The dead band of a potentiometer: a reading applies when it moved more than the band or sits
// exactly at the middle; inside the band it is only remembered while it gives the same percent.
bool TakePotReading(int reading, int percent, int& lastReading, int& lastPercent, bool apply,
                    const std::function<void(int)>& set)
{
    bool applied = false;
    // For the feed, from reading 300 (60 %), 303 would be 61 % but is ignored and 300 stays the
    // reference, while 306 applies 61 %. Moving from 497 to 500 applies 100 % although it is
    // inside the band.
    if (std::abs(reading - lastReading) > kPotDeadBand || reading == kPotMiddle) {
        if (percent != lastPercent) {
            // Without apply the percent is still stored, so the first pass only records where the
            // potentiometers stand and changes no override.
            if (apply) {
                set(percent);
                applied = true;
            }
            lastPercent = percent;
        }
        lastReading = reading;
    } else if (percent == lastPercent) {
        lastReading = reading;
    }
    return applied;
}

} // namespace

void HandWheel::ReadPanelInputs()
{
    BackEnd* backEnd = Back();
    if (!backEnd || !frame_ || (EnableAlways() && !enableHeld_))
        return;
    const int feed = backEnd->GetHandwheelCounter(kFeedPot);
    const int spindle = backEnd->GetHandwheelCounter(kSpindlePot);
    const int selector = backEnd->GetHandwheelCounter(kSpeedSelector);
    if (selector != lastSelector_) {
        frame_->SelectJogSpeed(selector);
        lastSelector_ = selector;
    }
    // The lower half spans 0 to 100 %, the upper half rises at half that slope, with 5 added to
    // round: 250 gives 50, 500 gives 100, 750 gives 125.
    const int feedPercent = feed <= kPotMiddle ? (2 * feed + 5) / 10 : (feed + 505) / 10;
    TakePotReading(feed, feedPercent, lastFeedReading_, lastFeedPercent_, potsReadOnce_,
                   [this](int percent) { frame_->SetFeedOverride(percent); });
    // One slope throughout: 0 gives 50 %, 500 gives 100, 1000 gives 150.
    const int spindlePercent = (spindle + 505) / 10;
    TakePotReading(spindle, spindlePercent, lastSpindleReading_, lastSpindlePercent_, potsReadOnce_,
                   [this](int percent) { frame_->SetSpindleOverride(percent); });
    potsReadOnce_ = true;
}

// --- display and the 40 ms update ----------------------------------------------------------

std::string HandWheel::AxisDisplay()
{
    AxisVector position;
    if (frame_)
        frame_->GetWorkPosition(position);
    std::string text;
    // Shows the group of three that holds the selected slot: 0 to 2 or 3 to 5. An unused slot
    // still fills its 16 characters, so the next lines stay in place.
    const int first = selectedSlot_ < 3 ? 0 : 3;
    for (int slot = first; slot < first + 3; ++slot) {
        const Slot& s = slots_[slot];
        if (s.axis < 0) {
            text.append(kLineChars, ' ');
            continue;
        }
        std::string value;
        // A hidden value stays empty and is padded to 11 blanks, so letter and unit do not move.
        if (!(state_ == kAxisMode && slot == selectedSlot_ && blink_ > kBlinkHalf))
            value = FormatFixed(position[s.axis], 4, false);
        PadLeft(value, kValueChars);
        text += s.letter;
        text += ':' + value + ' ' + s.unit;
    }
    return text;
}

std::string HandWheel::OverrideDisplay()
{
    const bool hide = blink_ > kBlinkHalf;
    // Twelve characters here and four of percent make one line of 16; the blanked percent is four
    // wide too.
    std::string text = Printed("S:%8d  ", frame_ ? Rounded(frame_->GetSpindleSpeedForDisplay()) : 0);
    if (state_ == kSpindleMode && hide)
        text += "    ";
    else
        text += Printed("%3d%%", frame_ ? Rounded(frame_->GetSpindleOverride()) : 0);
    text += Printed("F:%8d  ", frame_ ? Rounded(frame_->GetFeedForDisplay()) : 0);
    if (state_ == kFeedMode && hide)
        text += "    ";
    else
        text += Printed("%3d%%", frame_ ? Rounded(frame_->GetFeedOverride()) : 0);
    const Slot& s = slots_[selectedSlot_];
    text += s.letter;
    text += ": Step=" + FormatFixed(jogStep_, 4, true) + s.unit;
    PadRight(text, kDisplayChars);
    return text;
}

void HandWheel::OverrideByWheel(bool feed)
{
    if (!frame_)
        return;
    // Set every time, also without a detent.
    const int detents = TakeWheelDetents();
    if (feed)
        frame_->SetFeedOverride(frame_->GetFeedOverride() + detents);
    else
        frame_->SetSpindleOverride(frame_->GetSpindleOverride() + detents);
}

void HandWheel::Update()
{
    BackEnd* backEnd = Back();
    if (!backEnd)
        return;
    const bool running = backEnd->IsRunning();
    // The start lamp is written here only when running changes, so that a confirmation can use it
    // in between.
    if (running != lastRunning_) {
        Led(kStartLed, running);
        lastRunning_ = running;
    }
    std::string text;
    switch (state_) {
    case kIdle: text = AxisDisplay(); break;
    case kAxisMode:
        text = AxisDisplay();
        // The back end moves the axis; the detents only move the reference and the blink.
        TakeWheelDetents();
        break;
    case kFeedMode:
    case kSpindleMode:
        OverrideByWheel(state_ == kFeedMode);
        text = OverrideDisplay();
        break;
    case kConfirmInFeed:
    case kConfirmInSpindle:
        text = kConfirmText;
        OverrideByWheel(state_ == kConfirmInFeed);
        break;
    default: text = kConfirmText; break;
    }
    if (module_ && module_->GetVariant() == kNetRask4) {
        ReadPanelInputs();
        if (state_ == kConfirm || state_ == kConfirmInFeed) {
            if (blink_ == kBlinkHalf)
                Led(kStartLed, false);
            else if (blink_ == kBlinkPeriod)
                Led(kStartLed, true);
        }
    } else if (text != lastText_) {
        // Empty after Reset, so the code goes out ahead of the first text that follows.
        if (lastText_.empty())
            backEnd->SetHandwheelCode(kFirstDisplayCode);
        lastText_ = text;
        backEnd->SetHandwheelText(text);
    }
    // Held at 0 while disabled, so no value blinks.
    if (++blink_ > kBlinkPeriod || !enabled_)
        blink_ = 0;
}

} // namespace talvex

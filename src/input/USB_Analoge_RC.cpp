/*
 * Compares each report with the last values seen and posts only what changed: overrides, joystick
 * directions as derived buttons, and key edges. Selector, mode and axis pair together decide the
 * jog speeds and step, which are worked out again when one of them changes and then used by the
 * next joystick press. The display code reads the percentages, pair, mode and shift through
 * atomics and builds its report from them and the machine state.
 */
#include "input/USB_Analoge_RC.h"

#include "core/Logging.h"
#include "input/RCEvent.h"
#include "machine/AxisMap.h"
#include "machine/AxisParameters.h"
#include "machine/BackEnd.h"
#include "machine/MachineState.h"

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace talvex {
namespace {

// Indexes into the button table. Its rows 3, 7 and 11 have code 0, and row 3 is the shift key.
constexpr int kModeKey = 7;
constexpr int kPairKey = 11;

// +1 plus, -1 minus, 0 centre.
int Deflection(unsigned char value)
{
    // Both ends have a threshold: 0 to 100 and 128 to 228 count as centre.
    if (value >= 101 && value <= 127)
        return 1;
    if (value >= 229)
        return -1;
    return 0;
}

} // namespace

void RcAxisList::Build(const AxisMap& map)
{
    entries.clear();
    // A position in the list is not an axis number: with axes 0, 1 and 3 used, position 2 is axis
    // 3. An axis without a letter is shown as a question mark.
    for (int axis = 0; axis < 9; ++axis) {
        if (!map.IsAxisUsed(axis))
            continue;
        const std::string letter = map.GetLetter(axis);
        entries.push_back({letter.empty() ? '?' : letter[0], axis});
    }
}

USB_Analoge_RC::USB_Analoge_RC(wxEvtHandler* receiver, HidReaderEnv env)
    : HidHandWheelDriver(receiver, std::move(env))
{
    LogMessage(0x16, "*RemoteControl Constructor");
    // Mask, code and whether shift gives code + 100.
    static constexpr std::tuple<std::uint32_t, int, bool> kKeys[12] = {
        {0x000400, 1, false}, {0x000100, 2, false}, {0x000800, 3, true},  {0x000200, 0, false},
        {0x000004, 5, true},  {0x000001, 6, true},  {0x000008, 7, true},  {0x000002, 0, false},
        {0x000040, 9, true},  {0x000010, 10, true}, {0x000080, 11, true}, {0x000020, 0, false}};
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        buttons_[i].mask = std::get<0>(kKeys[i]);
        buttons_[i].code = std::get<1>(kKeys[i]);
        buttons_[i].shifted = std::get<2>(kKeys[i]);
    }
    // Built once, before the reader starts; report handling and display afterwards only read it.
    axisList_.Build(GetAxisMap());
    // The first report is compared with this value, so a byte that differs from it counts as a
    // change. The selector positions 0 to 5 do differ, so the speeds are worked out with the first
    // report.
    raw_.fill(0xAA);
    StartReader(1);
}

USB_Analoge_RC::~USB_Analoge_RC()
{
    LogMessage(0x16, "RemoteControl Destructor");
    // The handlers use members of this class, so the reader has to stop before they are destroyed.
    StopReader();
}

bool USB_Analoge_RC::Init()
{
    return StartDevice("Analoge RemoteControl", kVendorId, kProductId);
}

void USB_Analoge_RC::OnReport(const unsigned char* data, int length, std::uint32_t)
{
    if (length != kReportLength)
        return;
    // Feed and spindle changes of one report share one event, and the flags tell the receiver
    // which values are valid.
    RCEvent event(RC_DATA_EVENT);
    int flags = 0;
    if (data[1] != raw_[0]) {
        raw_[0] = data[1];
        flags |= kRcFeedOverride;
        // The byte range maps to 0 to 150 percent: 170 gives 100 and 255 gives 150.
        feedPercent_ = Interpolate(data[1], 0.0, 150.0);
        event.SetFeedOverride(feedPercent_.load());
    }
    if (data[2] != raw_[1]) {
        raw_[1] = data[2];
        flags |= kRcSpindleOverride;
        spindlePercent_ = Interpolate(data[2], 0.0, 150.0);
        event.SetSpindleOverride(spindlePercent_.load());
    }
    if (flags != 0) {
        event.SetFlags(flags);
        Post(event);
    }
    // Done before the joystick, so a direction in the same report already uses the new speed and
    // step.
    if (data[5] != raw_[4]) {
        raw_[4] = data[5];
        UpdateSpeeds();
    }
    bool moved = false;
    // Entry i holds report byte i + 1. The stick position is stored outside step mode too, where
    // it posts nothing.
    for (int i : {2, 3}) {
        if (data[i + 1] != raw_[static_cast<std::size_t>(i)]) {
            raw_[static_cast<std::size_t>(i)] = data[i + 1];
            moved = true;
        }
    }
    if (moved && stepMode_)
        JoystickStep();
    DecodeButtons(data);
}

void USB_Analoge_RC::JoystickStep()
{
    // X steps the first axis of the pair and Y the second. With pair 2, X to minus gives 124 and Y
    // to plus 121. A diagonal, or Y without a second axis, leaves the code at 0, which only
    // releases the direction held before.
    const int x = Deflection(raw_[2]);
    const int y = Deflection(raw_[3]);
    const int pair = pair_.load();
    int code = 0;
    bool xMoved = false, yMoved = false;
    if (x != 0 && y != 0) {
        xMoved = yMoved = true;
    } else if (x != 0) {
        xMoved = true;
        code = pair * 10 + (x > 0 ? 102 : 104);
    } else if (y != 0) {
        yMoved = true;
        if (pair + 1 < axisList_.Count())
            code = pair * 10 + (y > 0 ? 101 : 103);
    }
    // A stick held in one direction reports small changes of its value too; the same code is not
    // pressed again.
    if (code == lastCode_)
        return;
    const double speed = xMoved && yMoved ? std::min(speed1_, speed2_) : xMoved ? speed1_ : speed2_;
    // The old direction is released before a new one is pressed, so at most one derived button is
    // down.
    ReleaseJoystick();
    if (code == 0)
        return;
    // Speed and step reach the receiver only with a press, so only a press updates what it holds.
    RCEvent event(RC_DATA_EVENT);
    int flags = kRcDerivedButton;
    if (speed != lastSpeed_) {
        flags |= kRcJogSpeed;
        event.SetJogSpeed(speed);
        lastSpeed_ = speed;
    }
    if (jogStep_ != lastStep_) {
        flags |= kRcJogStep;
        event.SetJogStep(jogStep_);
        lastStep_ = jogStep_;
    }
    event.SetFlags(flags).SetButton(code).SetPressed(true);
    Post(event);
    lastCode_ = code;
}

void USB_Analoge_RC::ReleaseJoystick()
{
    // Uses the remembered code and not the current pair, so the release matches its press even
    // after the pair has changed.
    if (lastCode_ != 0)
        PostButton(kRcDerivedButton, lastCode_, false);
    lastCode_ = 0;
}

void USB_Analoge_RC::UpdateSpeeds()
{
    const AxisParameters& axes = GetAxisParameters();
    const int pair = pair_.load();
    const int count = axisList_.Count();
    const auto speedAt = [&](int position) {
        // A pair may lack its second axis when the number of used axes is odd; its speed is then
        // 0.
        return position < count
                   ? axes.Axes[static_cast<std::size_t>(axisList_.entries[position].axis)].MaxVelocity
                   : 0.0;
    };
    speed1_ = speedAt(pair);
    speed2_ = speedAt(pair + 1);
    jogStep_ = 0;
    // Outside step mode the speeds stay at the axis maximum and the step at 0.
    if (!stepMode_)
        return;
    // With a highest velocity of 3000, selector 0 gives speed 60 and step 0.001, and selector 2
    // gives speed 150 and step 0.1.
    double factor = 1.0;
    switch (raw_[4]) {
    case 0:
        factor = 0.02, jogStep_ = 0.001;
        break;
    case 1:
        factor = 0.05, jogStep_ = 0.01;
        break;
    case 2:
        factor = 0.05, jogStep_ = 0.1;
        break;
    case 3:
        factor = 0.05, jogStep_ = 1.0;
        break;
    case 4:
    case 5:
        factor = 0.05, jogStep_ = 10.0;
        break;
    default:
        break;
    }
    speed1_ *= factor;
    speed2_ *= factor;
}

void USB_Analoge_RC::EndHandwheelJog()
{
    BackEnd* backEnd = ActiveBackEnd();
    // Nothing is posted or waited for unless a back end has a handwheel jog active.
    if (!backEnd || !backEnd->IsHandwheelJogActive())
        return;
    PostJogEnd();
    WaitForHandwheelJogEnd();
}

void USB_Analoge_RC::DecodeButtons(const unsigned char* data)
{
    const std::uint32_t word = ButtonWord(data + 6);
    // Taken from the same word as the keys, so shift and a key that arrive in one report already
    // count together: code 3 becomes 103.
    const bool shift = (word & 0x200) != 0;
    shift_ = shift;
    ForEachEdge(buttons_, word, [&](int i, Button& b) {
        if (b.code != 0) {
            // A release carries the code of its press, whatever the shift key does meanwhile.
            PostKeyEdge(b, shift && b.shifted ? b.code + 100 : b.code);
            return;
        }
        // Mode and pair act on the press alone; otherwise the release would switch them a second
        // time.
        if (!b.pressed)
            return;
        if (i == kModeKey) {
            stepMode_ = !stepMode_;
            // Outside step mode stick movements are no longer evaluated, so a direction still held
            // would get no release later.
            if (!stepMode_)
                ReleaseJoystick();
        } else if (i == kPairKey) {
            // Steps through the list two at a time: with five used axes the pair starts at 0, 2, 4
            // and then 0 again.
            int pair = pair_.load() + 2;
            if (pair >= axisList_.Count())
                pair = 0;
            pair_ = pair;
            ReleaseJoystick();
        } else {
            return; // the shift key
        }
        // Must follow the change above, since the speeds are read from the new mode and pair.
        UpdateSpeeds();
        EndHandwheelJog();
    });
}

void USB_Analoge_RC::OnDeviceLost()
{
    ReleaseKeys(buttons_);
    // The stick may still be deflected when the device returns: it sends nothing until it moves.
    ReleaseJoystick();
}

bool USB_Analoge_RC::UpdateDisplay()
{
    BuildDisplay();
    return true;
}

void USB_Analoge_RC::BuildDisplay()
{
    MachineState& view = ActiveState();
    std::array<std::string, 3> lines{std::string(16, ' '), std::string(16, ' '), std::string(16, ' ')};
    const AxisVector program = ProgramPosition(view);
    const int pair = pair_.load();
    for (int k = 0; k < 2; ++k) {
        // A missing second axis leaves the left part of its line blank.
        if (pair + k >= axisList_.Count())
            continue;
        const RcAxisList::Entry& e = axisList_.entries[static_cast<std::size_t>(pair + k)];
        char text[64];
        // For letter X, 12.5 becomes X:  12.500, which is ten characters; a longer number widens
        // the text.
        std::snprintf(text, sizeof text, "%c:%8.3f", e.letter, program[e.axis]);
        PutText(lines[static_cast<std::size_t>(k)], 0, text, 11);
    }
    PutOverrides(lines[0], lines[1], feedPercent_.load(), spindlePercent_.load());
    PutToolAndSystem(lines[2], view);

    // The high byte goes to report byte 49 and the low byte to 50: spindle turning outside step
    // mode, with coolant and shift off, gives 0x0A and 0x00.
    std::uint16_t led = 0;
    const std::int32_t bits = view.GetModalBits();
    if (bits & ((1 << kModalSpindleCw) | (1 << kModalSpindleCcw)))
        led |= 0x0200;
    if (bits & ((1 << kModalCoolantMist) | (1 << kModalCoolantFlood)))
        led |= 0x0010;
    if (!stepMode_)
        led |= 0x0800;
    if (shift_)
        led |= 0x1000;

    std::array<unsigned char, kDisplayLength> report{};
    // The lines start at bytes 1, 17 and 33, so each must stay exactly 16 characters long or it
    // would run into what follows.
    for (std::size_t k = 0; k < 3; ++k)
        std::copy(lines[k].begin(), lines[k].end(), report.begin() + 1 + 16 * static_cast<std::ptrdiff_t>(k));
    report[49] = static_cast<unsigned char>(led >> 8);
    report[50] = static_cast<unsigned char>(led & 0xFF);
    report[51] = 13;
    // A changed report goes out at once. An unchanged one goes out when the count reaches kRepeat;
    // a change does not reset that count, so the repeat can follow a change sooner.
    if (report != sentReport_) {
        sentReport_ = report;
    } else if (++repeatCount_ >= kRepeat) {
        repeatCount_ = 0;
    } else {
        return;
    }
    // The buffer handed over is a copy, so sentReport_ stays as the value for the next comparison.
    std::array<unsigned char, kDisplayLength> copy = sentReport_;
    SendReport(copy.data(), kDisplayLength);
}

} // namespace talvex

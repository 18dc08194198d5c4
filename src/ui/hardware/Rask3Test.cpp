/*
 * Runs the handwheel test as a chain within each poll: input word to lamps, newly pressed bits to
 * one key state and its output mask, then key state and wheel count to the display text. Begin
 * must come before the first poll, as it sets the module id and opens the test again after End.
 */
#include "ui/hardware/Rask3Test.h"

#include <array>
#include <cstdio>

namespace talvex {

namespace {

constexpr std::uint32_t PinBit(int n)
{
    return 1U << n;
}

// Pins 1..12 but the enable panic input.
constexpr std::uint32_t kKeyLamps = 0x1FFEU & ~PinBit(Rask3Test::kEnablePanic);

// The zero byte is data, so the length is passed by sizeof, which is 3 here with no terminator.
constexpr char kClear[] = {'\xFF', '\x01', '\x00'};

// A key taken by a press and the module output pin it lights (0: none), earliest first.
struct PressedKeyLed {
    int pin;
    int output;
};
constexpr std::array<PressedKeyLed, 10> kPriority = {{{Rask3Test::kParkKey, 23},
                                               {Rask3Test::kCoolantKey, 24},
                                               {Rask3Test::kAxisKey, 14},
                                               {Rask3Test::kSpeedKey, 20},
                                               {Rask3Test::kStartKey, 13},
                                               {Rask3Test::kFeedKey, 21},
                                               {Rask3Test::kSpindleKey, 22},
                                               {Rask3Test::kZeroKey, 0},
                                               {Rask3Test::kMacro1Key, 25},
                                               {Rask3Test::kMacro2Key, 26}}};

} // namespace

void Rask3Test::Begin(std::uint32_t id)
{
    module_ = id;
    mask_ = 0;
    keyState_ = 0;
    ended_ = false;
    link_.WriteDisplay(module_, 0, kClear, sizeof kClear);
}

bool Rask3Test::Lamp(int pin) const
{
    return pin >= 1 && pin <= kMacro2Key && (lamps_ & PinBit(pin)) != 0;
}

void Rask3Test::Tick()
{
    if (ended_)
        return;
    link_.KeepAlive(module_, true);
    std::uint32_t word = 0;
    std::uint32_t raw = 0;
    if (link_.GetInputs(module_, raw)) {
        word = raw << 1;
        // A greyed lamp ignores switching, so the enable lamp shows its key again only from the
        // tick after the panic input clears.
        std::uint32_t shown = kKeyLamps;
        if (enableGreyed_)
            shown &= ~PinBit(kEnableKey);
        lamps_ = (lamps_ & ~shown) | (word & shown);
        enableGreyed_ = (word & PinBit(kEnablePanic)) != 0;
    }
    // Only bits that went from 0 to 1 count: previous 0x02 and word 0x06 give 0x04. After a failed
    // read word is 0, so nothing is taken.
    const std::uint32_t pressed = word & ~previous_;
    previous_ = word;
    TakePress(pressed);
    // Pin 13 is output bit 0: the start key's mask 0x2000 goes out as 0x0001.
    link_.SetOutputs(module_, static_cast<std::uint16_t>(mask_ >> 13));

    std::int32_t counter = 0;
    if (ReadWheelCounter(counter))
        wheelGauge_ = counter % 400;
    else
        counter = 0;
    const std::string text = DisplayBytes(keyState_, counter);
    link_.WriteDisplay(module_, kDisplayTextValue, text.data(), static_cast<int>(text.size()));
}

bool Rask3Test::ReadWheelCounter(std::int32_t& counter)
{
    return link_.GetActPos(module_, &counter, 1);
}

void Rask3Test::TakePress(std::uint32_t pressed)
{
    // Several keys may go down within one poll; the first row found wins and the rest are dropped,
    // because previous_ already holds them.
    for (const PressedKeyLed& key : kPriority) {
        if ((pressed & PinBit(key.pin)) == 0)
            continue;
        if (key.pin == kAxisKey) {
            // The first press shows the axis last selected; a further press in a row steps on,
            // from 5 back to 0.
            if (keyState_ == kAxisKey)
                axisIndex_ = (axisIndex_ + 1) % 6;
            mask_ = PinBit(key.output + axisIndex_);
        } else {
            mask_ = key.output != 0 ? PinBit(key.output) : 0U;
        }
        keyState_ = key.pin;
        return;
    }
}

void Rask3Test::End()
{
    if (ended_)
        return;
    ended_ = true;
    link_.SetOutputs(module_, 0);
    link_.WriteDisplay(module_, 0, kClear, sizeof kClear);
}

std::string Rask3Test::DisplayBytes(int keyState, std::int32_t counter)
{
    char text[64];
    // XXX holds the places of the header bytes, since a zero byte in the format would end it
    // early.
    const int n = std::snprintf(text, sizeof text, "XXXstate = %02d      pos = %03d       ", keyState,
                                static_cast<int>(counter));
    std::string bytes(text, static_cast<std::size_t>(n));
    bytes[0] = '\xFF';
    bytes[1] = '\x02';
    bytes[2] = '\0';
    return bytes;
}

} // namespace talvex

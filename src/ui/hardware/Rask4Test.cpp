/*
 * Polls the module and mirrors what it reads: keys to lamps and LEDs, position values to gauges.
 * The LEDs are worked out afresh from the word of the current poll, while lamps and gauges hold
 * the last good read. Begin gives the module id and must come before the first poll.
 */
#include "ui/hardware/Rask4Test.h"

#include <algorithm>
#include <cstdint>

namespace talvex {

namespace {

// The module LED (output bit) each key lights while it is held.
struct HeldKeyLed {
    int pin;
    int bit;
};
constexpr std::array<HeldKeyLed, 15> kKeyLeds = {{{1, 0},
                                              {37, 0},
                                              {30, 0},
                                              {10, 1},
                                              {36, 1},
                                              {34, 1},
                                              {35, 1},
                                              {11, 2},
                                              {9, 2},
                                              {31, 2},
                                              {12, 3},
                                              {8, 3},
                                              {32, 3},
                                              {33, 3},
                                              {6, 4}}};

bool Held(std::uint32_t word, int pin)
{
    return ((word >> Rask4Test::BitOfPin(pin)) & 1U) != 0;
}

// A potentiometer's 0..1000 as 0..100, rounded; wide enough for any word the module sends.
int Percent(std::int32_t raw)
{
    // 994 gives 99 and 995 gives 100; the sum is made in 64 bits because raw + 5 could overflow
    // 32.
    return static_cast<int>((std::int64_t{raw} + 5) / 10);
}

} // namespace

void Rask4Test::Begin(std::uint32_t id)
{
    module_ = id;
    ended_ = false;
}

bool Rask4Test::Lamp(int pin) const
{
    // The list is checked first because pins can share a bit: 23 is no key pin, yet it maps to bit
    // 23 just as pin 37 does.
    return std::find(kKeyPins.begin(), kKeyPins.end(), pin) != kKeyPins.end() && Held(word_, pin);
}

void Rask4Test::Tick()
{
    if (ended_)
        return;
    link_.KeepAlive(module_, true);
    std::uint32_t word = 0;
    std::uint32_t raw = 0;
    if (link_.GetInputs(module_, raw)) {
        word = raw << 1;
        word_ = word;
    }
    std::array<std::int32_t, 6> values{};
    if (link_.GetActPos(module_, values.data(), static_cast<int>(values.size()))) {
        feed_ = Percent(values[3]);
        spindle_ = Percent(values[4]);
        // Position 0 shows as 1; INT32_MAX stays INT32_MAX instead of overflowing.
        selector_ = static_cast<int>(std::min<std::int64_t>(std::int64_t{values[5]} + 1, INT32_MAX));
    }
    std::uint16_t outputs = 0;
    // Uses word, not word_: after a failed read it is 0 and the LEDs go out, though the lamps
    // stay.
    for (const HeldKeyLed& key : kKeyLeds)
        if (Held(word, key.pin))
            outputs = static_cast<std::uint16_t>(outputs | (1U << key.bit));
    outputs_ = outputs;
    link_.SetOutputs(module_, outputs_);
}

void Rask4Test::End()
{
    if (ended_)
        return;
    ended_ = true;
    link_.SetOutputs(module_, 0);
}

} // namespace talvex

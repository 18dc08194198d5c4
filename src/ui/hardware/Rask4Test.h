#pragma once
// The NetRask4 handwheel module's test without a window: each poll shows the fifteen keys on
// lamps and the feed and spindle potentiometers and the speed selector on gauges, and lights the
// module LED of every key held. It keeps no state between polls. After End nothing more is sent.
// GUI thread only.
#include "ui/hardware/ModuleLink.h"

#include <array>
#include <cstdint>

namespace talvex {

class Rask4Test {
public:
    // Key pins of the module, in the order the lamps are updated.
    static constexpr std::array<int, 15> kKeyPins = {11, 12, 1, 10, 9, 8, 37, 36, 31, 32, 30, 34, 33, 35, 6};

    explicit Rask4Test(ModuleLink& link) : link_(link) {}

    void Begin(std::uint32_t id);
    // A poll: forced keep-alive, the keys, the potentiometers and selector, the module LEDs.
    void Tick();
    // The test is over: all module LEDs off, and nothing sent after it.
    void End();
    bool Ended() const { return ended_; }

    // The lamp of key pin p: the key's state at the last read that worked.
    bool Lamp(int pin) const;
    // Potentiometers 0..1000 shown as 0..100, selector positions 0..7 as 1..8; a failed read
    // keeps them.
    int FeedGauge() const { return feed_; }
    int SpindleGauge() const { return spindle_; }
    int SelectorGauge() const { return selector_; }
    // The word of the module LEDs sent at the last poll.
    std::uint16_t OutputWord() const { return outputs_; }

    // Bit of pin p in the doubled input word (the word shifted left once).
    static int BitOfPin(int pin) { return pin < 30 ? pin : pin - 14; }

private:
    ModuleLink& link_;
    std::uint32_t module_ = 0;
    std::uint32_t word_ = 0;
    int feed_ = 0;
    int spindle_ = 0;
    int selector_ = 1;
    std::uint16_t outputs_ = 0;
    bool ended_ = false;
};

} // namespace talvex

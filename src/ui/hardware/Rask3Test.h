#pragma once
// The NetRask3 handwheel module's test without a window: each poll shows the keys on lamps and the
// wheel on a gauge, takes the newest key press, lights that key's module LED (the axis key steps
// through the six axis LEDs) and writes the key state and wheel count to the module's display.
// After End nothing more is sent, so a tick that was still pending cannot light an LED again.
// GUI thread only.
#include "ui/hardware/ModuleLink.h"

#include <cstdint>
#include <string>

namespace talvex {

class Rask3Test {
public:
    // Key pins of the module: bit p of the doubled input word (the word shifted left once).
    static constexpr int kStartKey = 1, kAxisKey = 2, kSpeedKey = 3, kFeedKey = 4, kSpindleKey = 5,
                         kEnableKey = 6, kEnablePanic = 7, kZeroKey = 8, kParkKey = 9, kCoolantKey = 10,
                         kMacro1Key = 11, kMacro2Key = 12;
    static constexpr int kDisplayTextValue = 0x7FFF;

    explicit Rask3Test(ModuleLink& link) : link_(link) {}

    // Before the poll: no key taken, no module LED lit, and the display cleared.
    void Begin(std::uint32_t id);
    // A poll: forced keep-alive, the keys, the outputs, the wheel and the display text.
    void Tick();
    // The test is over: all module LEDs off and the display cleared; nothing is sent after it.
    void End();
    bool Ended() const { return ended_; }

    // The lamp of key pin p: the state of its bit at the last read that worked. The enable lamp
    // (pin 6) is greyed while the enable panic input is set and keeps its state meanwhile.
    bool Lamp(int pin) const;
    bool EnableLampGreyed() const { return enableGreyed_; }
    // The pin of the press last taken (0: none yet), the output pins lit as bits 13..26, the axis
    // LED selected (0..5, kept for the test's life) and the wheel gauge (counter modulo 400).
    int KeyState() const { return keyState_; }
    std::uint32_t OutputMask() const { return mask_; }
    int AxisIndex() const { return axisIndex_; }
    int WheelGauge() const { return wheelGauge_; }

    // The display bytes of a text with this key state and counter: the write-text header FF 02 00,
    // then "state = ss      pos = ppp       ", 35 bytes and at most 43.
    static std::string DisplayBytes(int keyState, std::int32_t counter);

private:
    // Position value 0 of the module.
    bool ReadWheelCounter(std::int32_t& counter);
    void TakePress(std::uint32_t pressed);

    ModuleLink& link_;
    std::uint32_t module_ = 0;
    std::uint32_t lamps_ = 0;
    bool enableGreyed_ = false;
    // Keys held when the test opens are no presses.
    std::uint32_t previous_ = 0xFFFFFFFFU;
    int keyState_ = 0;
    std::uint32_t mask_ = 0;
    int axisIndex_ = 0;
    int wheelGauge_ = 0;
    bool ended_ = false;
};

} // namespace talvex

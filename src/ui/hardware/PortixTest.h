#pragma once
// The I/O extension module's test without a window: eight outputs switched as one word, their
// read-back (input bits 0..7) and the eight inputs (bits 8..15) as lamps. After End nothing more
// is sent, so a tick that was still pending cannot switch an output on again. GUI thread only.
#include "ui/hardware/ModuleLink.h"

#include <array>
#include <cstdint>

namespace talvex {

class PortixTest {
public:
    explicit PortixTest(ModuleLink& link) : link_(link) {}

    void SetModule(std::uint32_t id) { module_ = id; }
    // Output box n (1..8) ticked or not: the whole word is sent; other n change nothing.
    void SetOutput(int n, bool on);
    std::uint16_t OutputWord() const { return outputs_; }

    // A poll: forced keep-alive, then the input word; a failed read leaves the lamps.
    void Tick();
    // Lamp n (1..8) under output box n, and input lamp n.
    bool OutputLamp(int n) const { return Lamp(n - 1); }
    bool InputLamp(int n) const { return Lamp(n + 7); }

    // The test is over: all outputs off, and nothing sent after it.
    void End();
    bool Ended() const { return ended_; }

private:
    bool Lamp(int bit) const { return bit >= 0 && bit < 16 && lamps_[static_cast<std::size_t>(bit)]; }

    ModuleLink& link_;
    std::uint32_t module_ = 0;
    std::uint16_t outputs_ = 0;
    std::array<bool, 16> lamps_{};
    bool ended_ = false;
};

} // namespace talvex

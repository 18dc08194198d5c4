/*
 * Keeps the output word and sends it whole on each accepted switch, while polls turn input bits
 * into lamps.
 */
#include "ui/hardware/PortixTest.h"

namespace talvex {

void PortixTest::SetOutput(int n, bool on)
{
    if (ended_ || n < 1 || n > 8)
        return;
    // Box 1 is bit 0: n = 3 gives 0x0004, and unticking it clears that bit alone.
    const auto bit = static_cast<std::uint16_t>(1U << (n - 1));
    outputs_ = static_cast<std::uint16_t>(on ? outputs_ | bit : outputs_ & ~bit);
    link_.SetOutputs(module_, outputs_);
}

void PortixTest::Tick()
{
    if (ended_)
        return;
    link_.KeepAlive(module_, true);
    std::uint32_t word = 0;
    if (!link_.GetInputs(module_, word))
        return;
    for (std::size_t bit = 0; bit < lamps_.size(); ++bit)
        lamps_[bit] = (word >> bit) & 1U;
}

void PortixTest::End()
{
    if (ended_)
        return;
    ended_ = true;
    link_.SetOutputs(module_, 0);
}

} // namespace talvex

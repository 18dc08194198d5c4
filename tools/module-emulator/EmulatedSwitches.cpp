// Home switches, limit switches and the probe of an emulated module: input bits that follow
// where the drive channels stand, checked against the stop masks whenever the axes move.
#include "module-emulator/EmulatedModule.h"

#include "module-emulator/ModuleEmulator.h"

#include <algorithm>

namespace talvex::emu {

namespace {

bool NameStarts(const std::string& name, const char* prefix)
{
    return name.rfind(prefix, 0) == 0;
}

// Pin ranges of one module type: pins first..last read input bits bit.. upward.
struct PinRange {
    int first;
    int last;
    int bit;
};

int BitInRanges(std::initializer_list<PinRange> ranges, int pin)
{
    for (const PinRange& r : ranges)
        if (pin >= r.first && pin <= r.last)
            return r.bit + pin - r.first;
    return -1;
}

} // namespace

int InputBitOfPin(const std::string& name, int pin)
{
    // NetWix2 before NetWix, which it starts with.
    if (NameStarts(name, "NetWix2"))
        return BitInRanges({{20, 20, 1}, {21, 21, 3}, {22, 22, 2}, {23, 23, 0}, {24, 26, 4}, {27, 42, 8}}, pin);
    if (NameStarts(name, "NetWix"))
        return BitInRanges({{10, 10, 0}, {11, 11, 1}, {12, 12, 2}, {13, 13, 3}, {15, 15, 4}, {31, 31, 9}, {35, 35, 12}},
                           pin);
    if (NameStarts(name, "CncBrik"))
        return BitInRanges({{10, 13, 0}, {15, 15, 4}, {22, 29, 16}, {30, 33, 8}, {35, 35, 12}}, pin);
    if (NameStarts(name, "MicroBrik"))
        return BitInRanges({{10, 13, 0}, {15, 15, 4}, {35, 35, 12}}, pin);
    if (NameStarts(name, "NetPortix1"))
        return BitInRanges({{1, 16, 0}}, pin);
    if (NameStarts(name, "NetRask3"))
        return BitInRanges({{1, 12, 0}}, pin);
    if (NameStarts(name, "NetRask4"))
        return BitInRanges({{1, 1, 0}, {6, 6, 5}, {8, 12, 7}, {30, 37, 15}}, pin);
    return -1;
}

int EstopPinOf(const std::string& name)
{
    if (NameStarts(name, "NetWix2"))
        return 20;
    if (NameStarts(name, "NetWix") || NameStarts(name, "CncBrik") || NameStarts(name, "MicroBrik"))
        return 11;
    return -1;
}

void EmulatedModule::SetSwitch(int channel, SwitchRole role, const SwitchSpec& spec)
{
    std::lock_guard lock(mutex_);
    AdvanceLocked();
    channel = std::clamp(channel, 0, static_cast<int>(counts_.size()) - 1);
    // One probe per module; one switch of each other role per channel.
    std::erase_if(switches_, [&](const Switch& s) {
        return s.role == role && (role == SwitchRole::kProbe || s.channel == channel);
    });
    switches_.push_back({channel, role, spec, InputBitOfPin(identity_.name, spec.pin)});
    AxesMovedLocked();
    owner_.ChangedLocked();
}

void EmulatedModule::ClearSwitches()
{
    std::lock_guard lock(mutex_);
    AdvanceLocked();
    switches_.clear();
    owner_.ChangedLocked();
}

int32_t EmulatedModule::Travel(int channel)
{
    std::lock_guard lock(mutex_);
    AdvanceLocked();
    if (channel < 0 || channel >= static_cast<int>(counts_.size()))
        return 0;
    const auto c = static_cast<size_t>(channel);
    return WrappedCount(int64_t{counts_[c]} + origin_[c]);
}

uint32_t EmulatedModule::InputWordLocked() const
{
    uint32_t owned = 0;
    uint32_t active = 0;
    uint32_t closed = 0;
    for (const Switch& s : switches_) {
        if (s.bit < 0 || s.bit >= 24)
            continue;
        const uint32_t bit = 1u << s.bit;
        const auto c = static_cast<size_t>(s.channel);
        const int32_t travel = WrappedCount(int64_t{counts_[c]} + origin_[c]);
        const bool on = s.spec.side >= 0 ? travel >= s.spec.at : travel <= s.spec.at;
        owned |= bit;
        if (on)
            active |= bit;
        if (s.spec.normallyClosed)
            closed |= bit;
    }
    // Switches sharing a pin: any active one pulls it to its active level.
    const uint32_t level = (active & ~closed) | (closed & ~active);
    const uint32_t word = (inputs_ & ~owned) | (level & owned);
    // The I/O extension module's output pins read back as its first eight inputs.
    if (NameStarts(identity_.name, "NetPortix1"))
        return (word & ~0xFFu) | (outputs_ & 0xFFu);
    return word;
}

void EmulatedModule::AxesMovedLocked()
{
    if (!switches_.empty())
        CheckStopCondition();
}

} // namespace talvex::emu

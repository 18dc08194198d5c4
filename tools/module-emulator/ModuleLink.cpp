/*
 * Sorts numbered packets into run now, keep or refuse, and builds the acknowledgement bits from
 * the same state. Accept files early packets in eight slots picked by the low three bits of the
 * number and drains them once the gap closes. Reset must come first, since a link starts closed
 * and refuses everything.
 */
#include "module-emulator/ModuleLink.h"

namespace talvex::emu {

namespace {

// Compares across the 16-bit wrap: 2 is newer than 65534 because the difference is 4.
bool Newer(uint16_t a, uint16_t b)
{
    return static_cast<int16_t>(static_cast<uint16_t>(a - b)) > 0;
}

} // namespace

void ModuleLink::Reset()
{
    open_ = true;
    expected_ = 1;
    newest_ = 0;
    sn_ = 0;
    held_ = {};
}

ModuleLink::Arrival ModuleLink::Accept(uint16_t sn, std::span<const uint8_t> payload, std::vector<Packet>& ready)
{
    ready.clear();
    if (!open_)
        return Arrival::kClosed;
    const auto ahead = static_cast<int16_t>(static_cast<uint16_t>(sn - expected_));
    // Numbers expected_+1 to expected_+7 fall in different slots, so held packets cannot overwrite
    // each other.
    Held& slot = held_[sn & 7];
    Arrival arrival;
    if (ahead < 0 || (ahead > 0 && slot.valid && slot.packet.sn == sn)) {
        arrival = Arrival::kDuplicate;
    } else if (ahead == 0) {
        ready.push_back({sn, std::vector<uint8_t>(payload.begin(), payload.end())});
        ++expected_;
        // Packets held behind the gap follow in order.
        for (Held* next = &held_[expected_ & 7]; next->valid && next->packet.sn == expected_;
             next = &held_[expected_ & 7]) {
            ready.push_back(std::move(next->packet));
            *next = {};
            ++expected_;
        }
        arrival = Arrival::kExecuted;
    } else if (ahead < 8) {
        slot = {true, {sn, std::vector<uint8_t>(payload.begin(), payload.end())}};
        arrival = Arrival::kHeld;
    } else {
        return Arrival::kOutOfWindow;
    }
    if (Newer(sn, newest_))
        newest_ = sn;
    return arrival;
}

bool ModuleLink::Received(uint16_t sn) const
{
    // Everything before the next expected number has been executed (also the numbers
    // before 1 that a fresh link never sends).
    if (!Newer(sn, static_cast<uint16_t>(expected_ - 1)))
        return true;
    const Held& h = held_[sn & 7];
    return h.valid && h.packet.sn == sn;
}

uint8_t ModuleLink::Ab() const
{
    // Bit 0x80 stands for newest_ and lower bits for older numbers: with 1 to 3 executed, 4 absent
    // and 5 held, the result is 0xBF.
    uint8_t ab = 0;
    for (int k = 0; k < 8; ++k) {
        if (Received(static_cast<uint16_t>(newest_ - k)))
            ab |= static_cast<uint8_t>(0x80 >> k);
    }
    return ab;
}

} // namespace talvex::emu
